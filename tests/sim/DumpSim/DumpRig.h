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

#include <memory>
#include <optional>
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

}  // namespace qbsim
