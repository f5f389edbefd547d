// An M000 transfer against the simulator, without windows: the port number
// points at the simulator, every transfer the routines make is the headless
// stand-in on a virtual clock, and the port's idle looks drive the
// simulator. The rig keeps a timeline of the port's writes and of every
// pause the protocol took, and what the transfer showed after it is gone.
#pragma once

#include "app/QBIdentity.h"
#include "instruments/FInstTransfer.h"
#include "sim/M000Sim/M000Sim.h"
#include "sim/SimLang.h"
#include "sim/SimTransfer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qbsim {

// The language texts the M000 transfers show, as short English stand-ins.
inline const char *const kM0Texts =
    "81=Receive\n"
    "82=Send\n"
    "83=Port error %d\n"
    "88=Write error\n"
    "1528=Searching\n"
    "1529=Flights\n"
    "1530=Found\n"
    "1531=Reading flights\n"
    "1532=Settings\n"
    "1533=Reading settings\n"
    "1534=Writing settings\n"
    "1535=Read error\n"
    "1536=Reading waypoints\n"
    "1537=Writing waypoints\n"
    "1538=Reading routes\n"
    "1539=Writing routes\n"
    "1540=Wrong model\n"
    "1541=Image %s, instrument %s\n"
    "1623=Reading airspaces\n"
    "1624=Writing airspaces\n"
    "1633=Firmware %s needed\n"
    "1634=Too many airspaces\n"
    "1635=%d selected, room for %d\n"
    "1636=Airspace %s\n"
    "1637=Memory full\n"
    "1638=%d records needed, %d free\n"
    "1639=Answer %d for %s\n"
    "1650=Instrument error %d\n"
    "1860=No data|No <Instrument>|No <Value>|Address %s\n"
    "1861=Address %d|Parameter %d|Read from %d\n"
    "1866=Arc end without centre: %s|Unknown airspace line: %s|Airspace %s: unknown boundary\n"
    "6250=Port %s: %s\n"
    "6252=no such port\n"
    "30410=A folder|No folder to write into|Name too long|Link loop\n"
    "30411=System error %d\n"
    "30412=Cannot write '%s': %s.\n";

struct M0SeenT {
  std::string caption;
  std::vector<std::string> messages, errors;
  int waits = 0;
  int baud = 0;
  TRtsControl rts = rtsEnable;
  TDtrControl dtr = dtrEnable;
  uint32_t idleMs = 0;
  uint64_t endMs = 0;  // the port clock when the transfer went
};

class M0Rig {
 public:
  static constexpr int kPort = 78;

  explicit M0Rig(M0ProfileT profile = {}) : sim(profile), com_(kPort, sim.Device()) {
    SetVarioPort(kPort);
    before_ = SetInstTransferFactory([this](const std::string &name) { return Make(name); });
  }
  ~M0Rig() {
    SetInstTransferFactory(std::move(before_));
    SetVarioPort(0);
  }
  M0Rig(const M0Rig &) = delete;
  M0Rig &operator=(const M0Rig &) = delete;

  std::string PortName() const { return "COM" + std::to_string(kPort); }

  M000Sim sim;
  M0SeenT seen;
  // "tx" for each sentence the port wrote, "sleep <ms>" for each pause.
  std::vector<std::string> timeline;
  // The port clock's time at each sentence written (ms).
  std::vector<uint64_t> txTimes;
  std::optional<int> cancelAtLook;  // the user cancels at this idle look
  int looks = 0;
  int writes = 0;

 private:
  class Clock : public VirtualClock {
   public:
    explicit Clock(M0Rig &rig) : rig_(rig) {}
    void Wait(int fd, short events, unsigned maxMs) override {
      if (fd < 0 && events == 0) rig_.timeline.push_back("sleep " + std::to_string(maxMs));
      VirtualClock::Wait(fd, events, maxMs);
    }

   private:
    M0Rig &rig_;
  };

  class Transfer : public SimTransfer {
   public:
    Transfer(M0Rig &rig, const std::string &name) : SimTransfer(name), rig_(rig) {}
    ~Transfer() override {
      M0SeenT &s = rig_.seen;
      s.caption = Caption();
      s.messages = messages;
      s.errors = errors;
      s.waits = waits;
      s.baud = Port().Settings().BaudRate();
      s.rts = Port().FlowCtrl().RxRtsControl();
      s.dtr = Port().FlowCtrl().RxDtrControl();
      s.idleMs = Port().Timeouts().ReadTotalMultiplier;
      s.endMs = Port().Clock()->NowMs();
    }

   private:
    M0Rig &rig_;
  };

  std::unique_ptr<InstTransferCT> Make(const std::string &name) {
    auto t = std::make_unique<Transfer>(*this, name);
    auto pump = std::make_shared<HookPump>();
    Transfer *raw = t.get();
    pump->onPoll = [this, raw](int) {
      ++looks;
      if (cancelAtLook && looks == *cancelAtLook) raw->Cancel();
      sim.PortIdle(writes);
    };
    TComPort &port = t->Port();
    port.SetClock(std::make_shared<Clock>(*this));
    port.SetEventPump(pump);
    auto inner = port.OnTx;
    port.OnTx = [this, inner](TComPort &p, bool empty) {
      if (inner) inner(p, empty);
      if (empty) {
        ++writes;
        timeline.push_back("tx");
        txTimes.push_back(p.Clock()->NowMs());
      }
    };
    return t;
  }

  ScopedComPort com_;
  instTransferFactoryT before_;
};

}  // namespace qbsim
