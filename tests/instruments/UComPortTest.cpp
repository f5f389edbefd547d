// The serial port against simulators on a pseudo-terminal.
#include "platform/serial/UComPort.h"
#include "platform/serial/UComBaud.h"
#include "platform/serial/UComTermios.h"
#include "sim/SimPty.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <memory>
#include <string>
#include <vector>

using qbsim::HookPump;
using qbsim::PtyPair;
using qbsim::ScopedComPort;
using qbsim::ScriptSim;
using qbsim::VirtualClock;

namespace {

constexpr int kPort = 77;

// A port on COM77, which the test points at a pseudo-terminal, with a
// virtual clock and a pump whose hook the test sets.
struct PortOnPty {
  explicit PortOnPty(const std::string &device) : com(kPort, device) {
    port.SetPort(kPort);
    port.SetClock(clock);
    port.SetEventPump(pump);
    port.Timeouts().ReadTotalMultiplier = 300;
  }
  ScopedComPort com;
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
  std::shared_ptr<HookPump> pump = std::make_shared<HookPump>();
  TComPort port;
};

struct RxEvent {
  uint32_t requested, received, available;
  uint64_t at;
};

// Records the port's receive events with their virtual time.
std::vector<RxEvent> *RecordRx(PortOnPty &p, std::vector<RxEvent> &events) {
  p.port.OnRx = [&events, clock = p.clock](TComPort &, uint32_t req, uint32_t rec, uint32_t avail) {
    events.push_back({req, rec, avail, clock->NowMs()});
  };
  return &events;
}

TEST(ComSettings, FlowControlBitsFollowTheProperties) {
  TComSettings settings;
  TFlowCtrl flow(settings);
  EXPECT_EQ(settings.Dcb().Flags, 0x1011u);
  flow.SetTxDsrFlow(true);
  EXPECT_EQ(settings.Dcb().Flags & 0x8, 0x8u);
  flow.SetTxDsrFlow(false);
  EXPECT_EQ(settings.Dcb().Flags, 0x1011u);

  struct Case {
    const char *what;
    std::function<void(TFlowCtrl &)> set;
    uint32_t flags;
  };
  const Case cases[] = {
      {"dtr disable", [](TFlowCtrl &f) { f.SetRxDtrControl(dtrDisable); }, 0x1001},
      {"dtr handshake", [](TFlowCtrl &f) { f.SetRxDtrControl(dtrHandshake); }, 0x1021},
      {"rts disable", [](TFlowCtrl &f) { f.SetRxRtsControl(rtsDisable); }, 0x0011},
      {"rts handshake", [](TFlowCtrl &f) { f.SetRxRtsControl(rtsHandshake); }, 0x2011},
      {"rts toggle", [](TFlowCtrl &f) { f.SetRxRtsControl(rtsToggle); }, 0x3011},
      {"xon/xoff", [](TFlowCtrl &f) { f.SetXonXoff(true); }, 0x1311},
      {"cts flow", [](TFlowCtrl &f) { f.SetTxCtsFlow(true); }, 0x1015},
      {"dsr sensitivity", [](TFlowCtrl &f) { f.SetRxDsrSensivity(true); }, 0x1051},
      {"continue on xoff", [](TFlowCtrl &f) { f.SetTxContinueXoff(true); }, 0x1091},
  };
  for (const auto &c : cases) {
    TComSettings s;
    TFlowCtrl f(s);
    c.set(f);
    EXPECT_EQ(s.Dcb().Flags, c.flags) << c.what;
  }
}

TEST(ComSettings, RatesAndFraming) {
  TComSettings s;
  EXPECT_EQ(s.BaudRate(), br9600);
  EXPECT_EQ(s.DataBits(), db8);
  EXPECT_EQ(s.XonChar(), 17);
  EXPECT_EQ(s.XoffChar(), 19);
  for (int i = br110; i <= br256000; ++i) {
    s.SetBaudRate(i);
    EXPECT_EQ(s.BaudRate(), i);
    EXPECT_EQ(s.Dcb().BaudRate, BaudRateValue(i));
  }
  s.Dcb().BaudRate = 1000;
  EXPECT_EQ(s.BaudRate(), 15);
  s.SetBaudRate(15);  // outside the table: no change
  EXPECT_EQ(s.Dcb().BaudRate, 1000u);
  s.SetDataBits(db7);
  EXPECT_EQ(s.Dcb().ByteSize, 7);
}

TEST(ComPort, PortNumberAndName) {
  TComPort port;
  port.SetPortName("com7");
  EXPECT_EQ(port.Port(), 7);
  port.SetPort(12);
  EXPECT_EQ(port.PortName(), "COM12");
  port.SetPortName("/dev/ttyUSB0");
  EXPECT_EQ(port.Port(), 12);
  EXPECT_EQ(port.PortName(), "/dev/ttyUSB0");
  EXPECT_THROW(port.SetPortName("COMx"), std::invalid_argument);
}

TEST(ComPort, ClosedPortDoesNothing) {
  TComPort port;
  int events = 0;
  port.OnTx = [&](TComPort &, bool) { ++events; };
  port.OnRx = [&](TComPort &, uint32_t, uint32_t, uint32_t) { ++events; };
  char buf[4];
  EXPECT_EQ(port.Write("abc", 3), 0u);
  EXPECT_EQ(port.Read(buf, 4), 0u);
  port.PurgeRx();
  port.ResetLines();
  EXPECT_EQ(events, 0);
}

TEST(ComPort, OpenFailuresNameTheCall) {
  ScopedComPort com(kPort, "/nonexistent/ttyQB0");
  TComPort port;
  port.SetPort(kPort);
  try {
    port.Open();
    FAIL() << "opened a missing device";
  } catch (const EComPort &e) {
    EXPECT_EQ(e.Code(), ENOENT);
    EXPECT_EQ(std::string(e.what()), "OpenPort.CreateFile Error 2: No such file or directory");
  }
  EXPECT_FALSE(port.IsOpen());

  TComPort unnumbered;
  unnumbered.SetPortName("COM250");  // no device has this number
  EXPECT_THROW(unnumbered.Open(), EComPort);

  ScopedComPort notATerminal(kPort + 1, "/dev/null");
  TComPort nullPort;
  nullPort.SetPort(kPort + 1);
  try {
    nullPort.Open();
    FAIL() << "opened a device that is no terminal";
  } catch (const EComPort &e) {
    EXPECT_EQ(e.Code(), ENOTTY);
  }
}

TEST(ComPort, SecondPortOnTheSameDeviceIsRefused) {
  PtyPair pty;
  ScopedComPort com(kPort, pty.SlavePath());
  TComPort first, second;
  first.SetPort(kPort);
  second.SetPort(kPort);
  first.Open();
  try {
    second.Open();
    FAIL() << "device opened twice";
  } catch (const EComPort &e) {
    EXPECT_EQ(e.Code(), EBUSY);
    EXPECT_NE(std::string(e.what()).find("OpenPort.CreateFile Error 16"), std::string::npos);
  }
  first.Close();
  EXPECT_NO_THROW(second.Open());
}

TEST(ComPort, RefusesWhatTheTerminalInterfaceCannotDo) {
  struct Case {
    const char *what;
    std::function<void(TComPort &)> set;
  };
  const Case cases[] = {
      {"4 data bits", [](TComPort &p) { p.Settings().SetDataBits(db4); }},
      {"1.5 stop bits", [](TComPort &p) { p.Settings().SetStopBits(sbOne_5); }},
      {"DTR handshake", [](TComPort &p) { p.FlowCtrl().SetRxDtrControl(dtrHandshake); }},
      {"DSR output flow control", [](TComPort &p) { p.FlowCtrl().SetTxDsrFlow(true); }},
      {"DSR sensitivity", [](TComPort &p) { p.FlowCtrl().SetRxDsrSensivity(true); }},
      {"error replacement character", [](TComPort &p) { p.Settings().SetErrorChar('?'); }},
  };
  PtyPair pty;
  for (const auto &c : cases) {
    PortOnPty p(pty.SlavePath());
    c.set(p.port);
    try {
      p.port.Open();
      FAIL() << c.what << " accepted";
    } catch (const EComPort &e) {
      std::string msg = e.what();
      EXPECT_EQ(msg.rfind("OpenPort.SetCommState Error 22: ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.what), std::string::npos) << msg;
    }
    EXPECT_FALSE(p.port.IsOpen()) << c.what;
  }
}

struct FramingCase {
  int rate;
  TDataBits bits;
  TParity parity;
  TStopBits stop;
  bool cts;
  tcflag_t size, parityFlags;
};
const FramingCase kFramings[] = {
    {br57600, db8, ptNone, sbOne, false, CS8, 0},
    {br9600, db7, ptEven, sbTwo, true, CS7, PARENB},
    {br4800, db6, ptOdd, sbOne, false, CS6, PARENB | PARODD},
    {br115200, db5, ptMark, sbOne, false, CS5, PARENB | PARODD | CMSPAR},
    {br2400, db8, ptSpace, sbTwo, false, CS8, PARENB | CMSPAR},
};

void SetFraming(TComPort &port, const FramingCase &c) {
  port.Settings().SetBaudRate(c.rate);
  port.Settings().SetDataBits(c.bits);
  port.Settings().SetParity(c.parity);
  port.Settings().SetStopBits(c.stop);
  port.FlowCtrl().SetTxCtsFlow(c.cts);
}

void ExpectRaw(const termios &t) {
  // No echo, no line editing, no XON/XOFF, no byte changes, polling reads.
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST(ComTermios, BlockBecomesRawTerminalSettings) {
  for (const auto &c : kFramings) {
    TComPort port;
    SetFraming(port, c);
    termios t{};
    t.c_lflag = ECHO | ICANON;
    t.c_iflag = ICRNL | IXON;
    DcbToTermios(port.Settings().Dcb(), t);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.rate;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags) << c.rate;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop == sbTwo) << c.rate;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.cts) << c.rate;
    EXPECT_EQ(cfgetospeed(&t), StandardSpeed(BaudRateValue(c.rate)));
    ExpectRaw(t);
  }
  // XON/XOFF only when asked, with the block's characters.
  TComPort port;
  port.FlowCtrl().SetXonXoff(true);
  termios t{};
  DcbToTermios(port.Settings().Dcb(), t);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
  EXPECT_EQ(t.c_cc[VSTART], 17);
  EXPECT_EQ(t.c_cc[VSTOP], 19);
}

TEST(ComPort, LineSettingsReadBackFromTheDevice) {
  // A pseudo-terminal keeps 8 data bits whatever it is told, and no parity
  // switch; rate, stop bits, parity kind and flow control it keeps.
  PtyPair pty;
  for (const auto &c : kFramings) {
    PortOnPty p(pty.SlavePath());
    SetFraming(p.port, c);
    p.port.Open();
    termios t{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), StandardSpeed(BaudRateValue(c.rate)));
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parityFlags & (PARODD | CMSPAR)) << c.rate;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop == sbTwo) << c.rate;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.cts) << c.rate;
    ExpectRaw(t);
  }
  // Rates outside the classic constants go through the arbitrary-rate call.
  PortOnPty p(pty.SlavePath());
  p.port.Settings().SetBaudRate(br14400);
  p.port.Open();
  EXPECT_EQ(GetArbitraryBaud(pty.SlaveFd()), 14400u);
  // New settings on an open port apply at once.
  TComSettings faster;
  faster.SetBaudRate(br56000);
  p.port.SetSettings(faster);
  EXPECT_EQ(GetArbitraryBaud(pty.SlaveFd()), 56000u);
}

TEST(ComPort, ReadEndsWhenTheLineIdlesAfterTheLastChunk) {
  PtyPair pty;
  PortOnPty p(pty.SlavePath());
  p.port.Open();
  std::vector<RxEvent> rx;
  RecordRx(p, rx);
  // Three chunks, 200 virtual ms apart: the whole read lasts far longer than
  // the 300 ms idle time-out, yet only the silence after the last ends it.
  ::write(pty.MasterFd(), "AAA", 3);
  ASSERT_TRUE(pty.WaitSlaveQueued(3));
  uint64_t lastSent = 0;
  int sent = 1;
  p.pump->onPoll = [&](int) {
    if (sent < 3 && p.clock->NowMs() >= 1000 + 200u * sent) {
      ::write(pty.MasterFd(), sent == 1 ? "BBBB" : "CC", sent == 1 ? 4 : 2);
      lastSent = p.clock->NowMs();
      ++sent;
    }
  };
  char buf[64] = {};
  uint32_t n = p.port.Read(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), "AAABBBBCC");
  ASSERT_GE(rx.size(), 4u);
  const RxEvent &lastChunk = rx[rx.size() - 2];
  EXPECT_EQ(lastChunk.received, 7u);
  EXPECT_EQ(lastChunk.available, 2u);
  EXPECT_GE(lastSent, 1400u);
  EXPECT_GT(p.clock->NowMs() - lastChunk.at, 300u);
  EXPECT_LE(p.clock->NowMs() - lastChunk.at, 311u);
  // The final event reports the count with nothing available.
  EXPECT_EQ(rx.back().requested, 64u);
  EXPECT_EQ(rx.back().received, 9u);
  EXPECT_EQ(rx.back().available, 0u);
  // The owner window is raised once per read, however often the read polls.
  EXPECT_EQ(p.pump->raised, 0);  // no owner window set
  p.port.ParentWnd = &p;
  p.pump->onPoll = nullptr;
  int polls = p.pump->polls;
  EXPECT_EQ(p.port.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(p.pump->raised, 1);
  EXPECT_GT(p.pump->polls - polls, 10);
}

TEST(ComPort, TerminatorCountsOnlyAsTheLastByteOfAChunk) {
  struct Case {
    std::vector<std::string> chunks;
    std::string expected;
  };
  const Case cases[] = {
      {{"OK\r"}, "OK\r"},                    // ends the read at once
      {{"OK\rNEXT"}, "OK\rNEXT"},            // in the middle: read goes on to the idle end
      {{"OK\rNE", "XT\r", "MORE"}, "OK\rNEXT\r"},
      {{"ABCDEFGH"}, "ABCD"},                // count reached before any terminator
  };
  PtyPair pty;
  for (const auto &c : cases) {
    PortOnPty p(pty.SlavePath());
    p.port.Open();
    size_t next = 0;
    auto sendNext = [&] {
      const std::string &s = c.chunks[next++];
      ::write(pty.MasterFd(), s.data(), s.size());
      ASSERT_TRUE(pty.WaitSlaveQueued(s.size()));
    };
    sendNext();
    p.pump->onPoll = [&](int) {
      if (next < c.chunks.size()) sendNext();
    };
    char buf[16] = {};
    const char cr = '\r';
    uint32_t count = c.expected == "ABCD" ? 4 : sizeof buf;
    uint32_t n = p.port.Read(buf, count, &cr);
    EXPECT_EQ(std::string(buf, n), c.expected) << c.chunks[0];
    p.port.PurgeRx();
  }
}

TEST(ComPort, ZeroCountReturnsAtOnceWithTheFinalEvent) {
  PtyPair pty;
  PortOnPty p(pty.SlavePath());
  p.port.Open();
  std::vector<RxEvent> rx;
  RecordRx(p, rx);
  char buf[1];
  EXPECT_EQ(p.port.Read(buf, 0), 0u);
  ASSERT_EQ(rx.size(), 1u);
  EXPECT_EQ(rx[0].requested, 0u);
  EXPECT_EQ(rx[0].received, 0u);
  EXPECT_EQ(rx[0].available, 0u);
  EXPECT_EQ(p.pump->polls, 0);
}

TEST(ComPort, CancelEndsTheRunningReadAndEveryLaterOneAfterOneChunk) {
  PtyPair pty;
  PortOnPty p(pty.SlavePath());
  p.port.Timeouts().ReadTotalMultiplier = 100000;  // only the cancel can end it
  p.port.Open();
  ::write(pty.MasterFd(), "12", 2);
  ASSERT_TRUE(pty.WaitSlaveQueued(2));
  p.pump->onPoll = [&](int polls) {
    if (polls == 3) p.port.Cancel();  // the cancel button, pressed inside the read
  };
  char buf[64];
  EXPECT_EQ(p.port.Read(buf, sizeof buf), 2u);
  EXPECT_TRUE(p.port.IsCancelled());
  EXPECT_EQ(p.pump->polls, 3);

  // Later reads take what is queued, in one chunk, and stop.
  ::write(pty.MasterFd(), "345", 3);
  ASSERT_TRUE(pty.WaitSlaveQueued(3));
  EXPECT_EQ(p.port.Read(buf, sizeof buf), 3u);
  EXPECT_EQ(std::string(buf, 3), "345");
  EXPECT_EQ(p.port.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(p.pump->polls, 4);  // one look at the events, no waiting
}

TEST(ComPort, PurgeAndResetDiscardWhatIsQueued) {
  PtyPair pty;
  PortOnPty p(pty.SlavePath());
  p.port.Open();
  char buf[16];
  for (auto discard : {+[](TComPort &port) { port.PurgeRx(); }, +[](TComPort &port) { port.ResetLines(); }}) {
    ::write(pty.MasterFd(), "stale", 5);
    ASSERT_TRUE(pty.WaitSlaveQueued(5));
    discard(p.port);
    EXPECT_EQ(pty.SlaveQueued(), 0u);
    ::write(pty.MasterFd(), "new", 3);
    ASSERT_TRUE(pty.WaitSlaveQueued(3));
    uint32_t n = p.port.Read(buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), "new");
  }
  p.port.PurgeTx();  // nothing waits on a pseudo-terminal; must not disturb the port
  EXPECT_TRUE(p.port.IsOpen());
}

TEST(ComPort, WriteReachesTheInstrumentBetweenTheTxEvents) {
  qbsim::EchoSim sim;
  PortOnPty p(sim.Device());
  p.port.Open();
  std::vector<bool> tx;
  p.port.OnTx = [&](TComPort &, bool empty) { tx.push_back(empty); };
  uint32_t errors = 0;
  p.port.OnError = [&](TComPort &, uint32_t e) { errors |= e; };
  std::string frame("\x00\x11\x13\xff\r\n", 6);  // XON, XOFF and CR pass unchanged
  EXPECT_EQ(p.port.WriteStr(frame), 6u);
  EXPECT_EQ(tx, (std::vector<bool>{false, true}));
  ASSERT_TRUE(sim.WaitReceived(6));
  EXPECT_EQ(sim.Received(), frame);
  ASSERT_TRUE(sim.Pty().WaitSlaveQueued(6));
  char buf[16];
  uint32_t n = p.port.Read(buf, 6);
  EXPECT_EQ(std::string(buf, n), frame);
  EXPECT_EQ(errors, 0u);
}

TEST(ComPort, WriteThatTheLineCannotTakeEndsShortWithAnError) {
  // Nobody reads the other end: the terminal's buffer fills and the write
  // runs into its time limit (here 50 virtual ms in all).
  PtyPair pty;
  PortOnPty p(pty.SlavePath());
  p.port.Timeouts().WriteTotalMultiplier = 0;
  p.port.Timeouts().WriteTotalConstant = 50;
  p.port.Open();
  std::vector<bool> tx;
  p.port.OnTx = [&](TComPort &, bool empty) { tx.push_back(empty); };
  std::vector<uint32_t> errors;
  p.port.OnError = [&](TComPort &, uint32_t e) { errors.push_back(e); };
  const std::string big(1 << 20, 'x');
  uint32_t n = p.port.WriteStr(big);
  EXPECT_GT(n, 0u);
  EXPECT_LT(n, big.size());
  EXPECT_EQ(errors, (std::vector<uint32_t>{0x20}));
  EXPECT_EQ(tx, (std::vector<bool>{false, true}));
}

TEST(ComPort, ScriptedInstrumentAnswersInChunks) {
  ScriptSim sim;
  sim.On("ID?\r", {{"VL", {}}, {"060 1234\r", std::chrono::milliseconds(30)}});
  ScopedComPort com(kPort, sim.Device());
  TComPort port;  // the system clock and no pump, as a transfer without window
  port.SetPort(kPort);
  port.Timeouts().ReadTotalMultiplier = 2000;
  port.Open();
  port.ResetLines();
  port.WriteStr("ID?\r");
  char buf[32];
  const char cr = '\r';
  uint32_t n = port.Read(buf, sizeof buf, &cr);
  EXPECT_EQ(std::string(buf, n), "VL060 1234\r");
  EXPECT_EQ(sim.Answers(), 1);
  // An unknown request gets no answer: the read ends on the idle time-out.
  port.Timeouts().ReadTotalMultiplier = 50;
  port.WriteStr("XX\r");
  EXPECT_EQ(port.Read(buf, sizeof buf, &cr), 0u);
}

}  // namespace
