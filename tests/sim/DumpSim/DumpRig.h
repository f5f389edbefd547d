// A download routine against a dump simulator, without windows: the port
// number points at the simulator, the family routine gets the headless
// transfer with a virtual clock, and the port's idle looks drive the
// simulator (the button is pressed at the second look, after the port
// opened). What the transfer showed stays readable after the routine freed
// it.
#pragma once

#include "app/QBIdentity.h"
#include "instruments/FInstTransfer.h"
#include "sim/DumpSim/DumpSim.h"
#include "sim/SimLang.h"
#include "sim/SimTransfer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qbsim {

inline const char *const kDumpTexts =
    "81=Receive data\n"
    "83=Port error %d\n"
    "1501=Start the transfer on the instrument\n"
    "1503=Receiving data\n"
    "1505=No memory dump received.\n"
    "1506=Check the &instrument and the cable.\n";

struct TransferSeenT {
  std::string caption;
  std::vector<std::string> messages, errors;
  int waits = 0;
  int progressMax = 0;
  TRtsControl rts = rtsEnable;
  TDtrControl dtr = dtrDisable;
  uint32_t idleMs = 0;
};

class DumpRig {
 public:
  static constexpr int kPort = 77;

  DumpRig() : com_(kPort, sim.Device()) {
    SetVarioPort(kPort);
    before_ = SetInstTransferFactory([this](const std::string &name) { return Make(name); });
  }
  ~DumpRig() {
    SetInstTransferFactory(std::move(before_));
    SetVarioPort(0);
  }
  DumpRig(const DumpRig &) = delete;
  DumpRig &operator=(const DumpRig &) = delete;

  DumpSim sim;
  DumpPlanT plan;                  // pressed at the second idle look
  bool press = true;               // false: the instrument stays silent
  std::optional<int> cancelAtLook;  // the user cancels at this look
  TransferSeenT seen;
  int looks = 0;

 private:
  class Transfer : public SimTransfer {
   public:
    Transfer(DumpRig &rig, const std::string &name) : SimTransfer(name), rig_(rig) {}
    ~Transfer() override {
      TransferSeenT &s = rig_.seen;
      s.caption = Caption();
      s.messages = messages;
      s.errors = errors;
      s.waits = waits;
      s.progressMax = GetProgressMax();
      s.rts = Port().FlowCtrl().RxRtsControl();
      s.dtr = Port().FlowCtrl().RxDtrControl();
      s.idleMs = Port().Timeouts().ReadTotalMultiplier;
    }

   private:
    DumpRig &rig_;
  };

  std::unique_ptr<InstTransferCT> Make(const std::string &name) {
    auto t = std::make_unique<Transfer>(*this, name);
    auto pump = std::make_shared<HookPump>();
    Transfer *raw = t.get();
    pump->onPoll = [this, raw](int) {
      ++looks;
      if (looks == 2 && press) sim.Press(plan);
      if (cancelAtLook && looks == *cancelAtLook) raw->Cancel();
      sim.PortIdle();
    };
    t->Port().SetClock(std::make_shared<VirtualClock>());
    t->Port().SetEventPump(pump);
    return t;
  }

  ScopedComPort com_;
  instTransferFactoryT before_;
};

// One download case: what the instrument sends and what must come of it.
struct DumpCaseT {
  const char *name;
  std::string bytes;
  size_t stopAfter = std::string::npos;
  std::vector<DumpPlanT::GapT> gaps;
  int result;        // of the download routine
  bool errorShown;   // the error line of a start that is no dump
};

inline void PrintTo(const DumpCaseT &c, std::ostream *os) { *os << c.name; }

// Runs a family's download against the case and checks what every dump
// shares: the result, the whole image or no block, the error line (and the
// wait for the user only then) and the two messages. Returns the image.
inline instMemRecT RunDumpCase(const DumpCaseT &c, int (*download)(instMemRecT &)) {
  ScopedLangTexts texts(kDumpTexts);
  DumpRig rig;
  rig.plan.bytes = c.bytes;
  rig.plan.stopAfter = c.stopAfter;
  rig.plan.gaps = c.gaps;
  instMemRecT mem;
  EXPECT_EQ(download(mem), c.result);
  if (c.result == 0) {
    EXPECT_TRUE(mem.HasBlock());
    EXPECT_EQ(std::string(mem.UsedText()), c.bytes);
  } else {
    EXPECT_FALSE(mem.HasBlock());
    EXPECT_EQ(mem.Used(), 0u);
  }
  if (c.errorShown) {
    EXPECT_EQ(rig.seen.errors,
              std::vector<std::string>{"No memory dump received.\nCheck the instrument and the cable."});
    EXPECT_EQ(rig.seen.waits, 1);  // waits for the user
  } else {
    EXPECT_TRUE(rig.seen.errors.empty());
    EXPECT_EQ(rig.seen.waits, 0);  // closes at once
  }
  EXPECT_EQ(rig.seen.caption, "Receive data (COM77)");
  EXPECT_EQ(rig.seen.messages,
            (std::vector<std::string>{"Start the transfer on the instrument...", "Receiving data..."}));
  return mem;
}

}  // namespace qbsim
