// An N079 routine against the simulator, without windows: the port number
// points at the simulator, the routine gets the headless transfer on a
// virtual clock that the simulator follows. Before the clock lets virtual
// time pass it waits until the simulator has answered what it received, so
// the outcome does not depend on how the threads are scheduled. What the
// transfer showed stays readable after the routine freed it.
#pragma once

#include "app/QBIdentity.h"
#include "instruments/FInstTransfer.h"
#include "sim/N079Sim/N079Sim.h"
#include "sim/SimLang.h"
#include "sim/SimTransfer.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qbsim {

inline const char *const kN079Texts =
    "81=Receiving data\n"
    "82=Sending data\n"
    "83=Port error %d\n"
    "88=Write error\n"
    "1212=Instrument settings\n"
    "1528=Connecting\n"
    "1529=Switch the instrument on\n"
    "1530=Connected\n"
    "1531=Reading flights\n"
    "1533=Reading settings\n"
    "1534=Writing settings\n"
    "1536=Reading waypoints\n"
    "1537=Writing waypoints\n"
    "1544=Could not load '%s'.\n"
    "1551=Waiting for the instrument\n"
    "1552=Firmware %s or later is needed.\n"
    "1560=The file does not exist.\n"
    "1859=No XML (%d:%d): %s|No XML text (%d:%d): %s\n"
    "1861=Address %d|Parameter %d|Read from %d\n"
    "1862=Incomplete answer|No answer|Bad waypoint line: %s|Write enable failed\n"
    "1869=No %s|%s: %d bytes for %d\n"
    "6250=Port %s: %s\n"
    "30410=A folder|No folder to write into|Name too long|Link loop\n"
    "30411=System error %d\n"
    "30412=Cannot write '%s': %s.\n"
    "6252=no such port\n";

struct N079SeenT {
  std::string caption;
  std::vector<std::string> messages, errors;
  int waits = 0;
  int progress = 0, progressMax = 0;
  bool marquee = false;
  uint32_t baud = 0;
  TRtsControl rts = rtsEnable;
  TDtrControl dtr = dtrEnable;
  uint32_t idleMs = 0;
  std::vector<unsigned> pauses;  // every sleep of the protocol, in ms
};

// Virtual time that waits for the simulator before it passes: every line
// the port wrote has reached the simulator, and its answer has reached the
// port's side. Then the outcome does not depend on how the threads are
// scheduled.
class N079SimClock : public TComClock {
 public:
  // What the simulator received before belongs to earlier transfers.
  N079SimClock(N079Sim &sim, std::vector<unsigned> &pauses)
      : sim_(sim), pauses_(pauses), written_(sim.LinesReceived()) {}
  uint64_t NowMs() override { return now_; }
  // The port wrote one line.
  void PortWrote() { ++written_; }
  void Wait(int fd, short events, unsigned maxMs) override {
    if (fd < 0) pauses_.push_back(maxMs);
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((sim_.LinesReceived() < written_ || !sim_.Idle()) && std::chrono::steady_clock::now() < cap)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    bool ready = false;
    if (events) {
      pollfd p{fd, events, 0};
      ready = poll(&p, 1, 0) > 0;
    }
    now_ += ready ? 1 : maxMs;
    sim_.AdvanceTo(now_);
  }

 private:
  N079Sim &sim_;
  std::vector<unsigned> &pauses_;
  uint64_t now_ = 1000;
  std::size_t written_;
};

class N079Rig {
 public:
  static constexpr int kPort = 79;

  explicit N079Rig(int model = 23) : sim(model), texts_(kN079Texts), com_(kPort, sim.Device()) {
    sim.portReads = &portReads_;
    SetVarioPort(kPort);
    before_ = SetInstTransferFactory([this](const std::string &name) { return Make(name); });
  }
  ~N079Rig() {
    SetInstTransferFactory(std::move(before_));
    SetVarioPort(0);
  }
  N079Rig(const N079Rig &) = delete;
  N079Rig &operator=(const N079Rig &) = delete;

  std::atomic<uint64_t> portReads_{0};  // outlives the simulator's thread
  N079Sim sim;
  std::optional<int> cancelAtLook;  // the user cancels at this idle look
  N079SeenT seen;
  int looks = 0;

 private:
  class Transfer : public SimTransfer {
   public:
    Transfer(N079Rig &rig, const std::string &name) : SimTransfer(name), rig_(rig) {}
    ~Transfer() override {
      N079SeenT &s = rig_.seen;
      s.caption = Caption();
      s.messages = messages;
      s.errors = errors;
      s.waits = waits;
      s.progress = GetProgress();
      s.progressMax = GetProgressMax();
      s.baud = Port().Settings().Dcb().BaudRate;
      s.rts = Port().FlowCtrl().RxRtsControl();
      s.dtr = Port().FlowCtrl().RxDtrControl();
      s.idleMs = Port().Timeouts().ReadTotalMultiplier;
    }
    void SetMarquee(bool on) override {
      SimTransfer::SetMarquee(on);
      rig_.seen.marquee = rig_.seen.marquee || on;
    }

   private:
    N079Rig &rig_;
  };

  std::unique_ptr<InstTransferCT> Make(const std::string &name) {
    auto t = std::make_unique<Transfer>(*this, name);
    auto pump = std::make_shared<HookPump>();
    Transfer *raw = t.get();
    pump->onPoll = [this, raw](int) {
      ++looks;
      if (cancelAtLook && looks == *cancelAtLook) raw->Cancel();
    };
    seen.pauses.clear();
    auto clock = std::make_shared<N079SimClock>(sim, seen.pauses);
    TComPort::TxStateEvent onTx = t->Port().OnTx;
    t->Port().OnTx = [clock, onTx](TComPort &port, bool txEmpty) {
      if (txEmpty) clock->PortWrote();
      if (onTx) onTx(port, txEmpty);
    };
    TComPort::RxStateEvent onRx = t->Port().OnRx;
    t->Port().OnRx = [this, onRx](TComPort &port, uint32_t requested, uint32_t received, uint32_t available) {
      if (available > 0) ++portReads_;
      if (onRx) onRx(port, requested, received, available);
    };
    t->Port().SetClock(clock);
    t->Port().SetEventPump(pump);
    return t;
  }

  ScopedLangTexts texts_;
  ScopedComPort com_;
  instTransferFactoryT before_;
};

}  // namespace qbsim
