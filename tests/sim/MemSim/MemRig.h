// A memory-instrument routine against the simulator, without windows: the
// configured port points at the simulator, the routines get the headless
// transfer on the system clock with the protocol's pauses shrunk (the idle
// time-outs stay long enough for a loaded machine), message boxes are
// answered by the test, and what the transfers showed stays readable.
#pragma once

#include "app/QBIdentity.h"
#include "instruments/FInstTimings.h"
#include "instruments/FInstTransfer.h"
#include "sim/MemSim/MemImages.h"
#include "sim/MemSim/MemSim.h"
#include "sim/SimLang.h"
#include "sim/SimTransfer.h"
#include "support/RecordingDialogs.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qbsim {

inline const char *const kMemTexts =
    "81=Receive data\n"
    "82=Send data\n"
    "83=Port error %d\n"
    "87=Cancelled.\n"
    "88=Read-back differs.\n"
    "89=Needs an L060.\n"
    "1213=Reading settings\n"
    "1502=Waiting for the instrument\n"
    "1503=Receiving the memory\n"
    "1506=Check the &instrument and the cable.\n"
    "1508=Data incomplete or damaged.\n"
    "1551=Waking the instrument\n"
    "1557=Made for %s, connected: %s. Write?\n"
    "1558=Overwrite all memory?\n"
    "6250=Port %s: %s\n"
    "6252=no such port\n";

// What one transfer showed.
struct MemTransferSeenT {
  std::string caption;
  std::vector<std::string> messages, errors;
  int waits = 0;
  uint32_t idleMs = 0;
};

class MemRig {
 public:
  static constexpr int kPort = 78;
  static constexpr const char *kPortName = "COM78";

  // realTiming: the protocol's pauses as they are (the test asserts them).
  MemRig(MemSimSeriesET series, const MemImageT &image, bool realTiming = false)
      : sim(series, image.image, image.ring), texts_(kMemTexts), com_(kPort, sim.Device()), saved_(InstTimings()) {
    SetVarioPort(kPort);
    if (!realTiming) {
      InstTimingsT &t = InstTimings();
      t.scale = 0.01;
      // Scaled by 0.01 too: 1.5 s and 2 s of idle time-out.
      t.memL0ProbeIdleMs = 150000;
      t.memN0WakeIdleMs = 200000;
    }
    before_ = SetInstTransferFactory([this](const std::string &name) { return Make(name); });
  }
  ~MemRig() {
    SetInstTransferFactory(std::move(before_));
    InstTimings() = saved_;
    SetVarioPort(0);
  }
  MemRig(const MemRig &) = delete;
  MemRig &operator=(const MemRig &) = delete;

  MemSim sim;
  qbtest::ScopedRecordingDialogs dialogs;
  std::vector<MemTransferSeenT> seen;  // one per transfer, in order
  // Runs on every event poll of the running transfer; may cancel it.
  std::function<void(SimTransfer &)> onPoll;
  // When each write on the port ended (steady clock, ms), in order: the
  // pauses between commands as the program made them.
  std::vector<double> writeEnds;

  // Every error line shown by any transfer.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto &s : seen) out.insert(out.end(), s.errors.begin(), s.errors.end());
    return out;
  }

 private:
  class Pump : public TComEventPump {
   public:
    Pump(MemRig &rig, SimTransfer &t) : rig_(rig), t_(t) {}
    void RaiseOwner(void *) override {}
    void ProcessEvents() override {
      if (rig_.onPoll) rig_.onPoll(t_);
    }

   private:
    MemRig &rig_;
    SimTransfer &t_;
  };
  class Transfer : public SimTransfer {
   public:
    Transfer(MemRig &rig, const std::string &name) : SimTransfer(name), rig_(rig) {}
    ~Transfer() override {
      MemTransferSeenT s;
      s.caption = Caption();
      s.messages = messages;
      s.errors = errors;
      s.waits = waits;
      s.idleMs = Port().Timeouts().ReadTotalMultiplier;
      rig_.seen.push_back(s);
    }

   private:
    MemRig &rig_;
  };

  std::unique_ptr<InstTransferCT> Make(const std::string &name) {
    auto t = std::make_unique<Transfer>(*this, name);
    t->Port().SetEventPump(std::make_shared<Pump>(*this, *t));
    TComPort::TxStateEvent bound = t->Port().OnTx;
    t->Port().OnTx = [this, bound](TComPort &port, bool empty) {
      if (bound) bound(port, empty);
      if (empty)
        writeEnds.push_back(std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    };
    return t;
  }

  ScopedLangTexts texts_;
  ScopedComPort com_;
  InstTimingsT saved_;
  instTransferFactoryT before_;
};

}  // namespace qbsim
