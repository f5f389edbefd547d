// The transfer without its window: port set-up, error line, progress, lamps,
// marquee, cancel and finish.
#include "instruments/FInstTimings.h"
#include "instruments/FInstTransfer.h"
#include "sim/SimLang.h"
#include "sim/SimPty.h"
#include "sim/SimTransfer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

using qbsim::ScopedComPort;
using qbsim::SimTransfer;

namespace {

const char *const kTexts =
    "84=Transmission error (code %d):\n"
    "6250=The serial port %s could not be opened: %s.\n"
    "6251=no serial port is chosen in the settings\n"
    "6252=the port does not exist on this computer\n"
    "6253=another program is using it\n"
    "6254=access is denied\n"
    "6255=the device is not a serial port\n";

constexpr int kPort = 78;

TEST(InstTransfer, NewTransferSetsUpItsPort) {
  ScopedInstTimingScale fast(0.1);
  SimTransfer t("COM5");
  TComPort &p = t.Port();
  EXPECT_EQ(p.Port(), 5);
  EXPECT_EQ(p.RxBuffer, 65536u);
  EXPECT_EQ(p.TxBuffer, 65536u);
  EXPECT_EQ(p.FlowCtrl().RxRtsControl(), rtsHandshake);
  EXPECT_EQ(p.FlowCtrl().RxDtrControl(), dtrDisable);
  EXPECT_EQ(p.Settings().Dcb().Flags, 0x2001u);
  EXPECT_EQ(p.Settings().BaudRate(), br9600);
  EXPECT_EQ(p.Settings().DataBits(), db8);
  EXPECT_EQ(p.Settings().StopBits(), sbOne);
  EXPECT_EQ(p.Settings().Parity(), ptNone);
  EXPECT_EQ(p.Timeouts().ReadTotalMultiplier, 50u);  // 500 ms, scaled
  EXPECT_EQ(p.Timeouts().WriteTotalMultiplier, 50u);
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(t.GetProgressMax(), 100);
}

TEST(InstTransfer, PortThatCannotOpenShowsTheErrorAndFinishWaits) {
  qbsim::ScopedLangTexts texts(kTexts);
  ScopedComPort com(kPort, "/nonexistent/ttyQB1");
  {
    SimTransfer t("COM" + std::to_string(kPort));
    t.Start();
    EXPECT_TRUE(t.IsRunning());
    EXPECT_EQ(InstTransfersRunning(), 1);
    EXPECT_FALSE(t.Port().IsOpen());
    EXPECT_EQ(t.GetError(),
              "The serial port COM78 (/nonexistent/ttyQB1) could not be opened: the port does not exist on this "
              "computer.");
    EXPECT_FALSE(t.OpenPort());
    EXPECT_EQ(t.errors.size(), 2u);
    t.Finish();
    EXPECT_EQ(t.waits, 1);
    EXPECT_EQ(t.closes, 1);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(InstTransfersRunning(), 0);
  }
  // A transfer dropped while it runs does not keep the count up.
  {
    SimTransfer t("COM" + std::to_string(kPort));
    t.Start();
    EXPECT_EQ(InstTransfersRunning(), 1);
  }
  EXPECT_EQ(InstTransfersRunning(), 0);
}

// The error line of a port that cannot be opened names the port and says
// why in words, for the causes a pilot meets.
TEST(InstTransfer, PortThatCannotOpenIsNamedWithTheReason) {
  qbsim::ScopedLangTexts texts(kTexts);
  qbsim::PtyPair pty;
  TComPort holder;  // another program's hold on the device
  {
    ScopedComPort com(kPort, pty.SlavePath());
    holder.SetPort(kPort);
    holder.Open();
  }
  struct CaseT {
    const char *name;
    std::string portName, device;  // device "": the port's own number
    std::string error;
  };
  const std::string pts = pty.SlavePath();
  const CaseT cases[] = {
      {"no port chosen", "COM0", "", "The serial port COM0 could not be opened: no serial port is chosen in the settings."},
      {"missing device", "COM78", "/nonexistent/ttyQB3",
       "The serial port COM78 (/nonexistent/ttyQB3) could not be opened: the port does not exist on this computer."},
      {"not a terminal", "COM78", "/dev/null",
       "The serial port COM78 (/dev/null) could not be opened: the device is not a serial port."},
      {"held by another", "COM78", pts,
       "The serial port COM78 (" + pts + ") could not be opened: another program is using it."},
  };
  for (const CaseT &c : cases) {
    std::unique_ptr<ScopedComPort> com;
    if (!c.device.empty()) com = std::make_unique<ScopedComPort>(kPort, c.device);
    SimTransfer t(c.portName);
    t.Start();
    EXPECT_FALSE(t.Port().IsOpen()) << c.name;
    EXPECT_EQ(t.GetError(), c.error) << c.name;
    EXPECT_FALSE(t.OpenPort()) << c.name;
    EXPECT_EQ(t.GetError(), c.error) << c.name;
  }
  // Causes that the tests cannot make: refused access, and one without a
  // text of its own, which the system names.
  TComPort port;
  port.SetPort(5);
  EXPECT_EQ(PortOpenErrorText(port, EComPort("OpenPort.CreateFile Error", EACCES)),
            "The serial port COM5 could not be opened: access is denied.");
  EXPECT_EQ(PortOpenErrorText(port, EComPort("OpenPort.SetCommState Error", EIO)),
            "The serial port COM5 could not be opened: Input/output error.");
}

TEST(InstTransfer, ReadsMoveTheBarAndTheLamps) {
  qbsim::ScriptSim sim;
  sim.On("R", "0123");  // the first chunk of the answer
  ScopedComPort com(kPort, sim.Device());
  SimTransfer t("COM" + std::to_string(kPort));
  t.Start();
  ASSERT_TRUE(t.Port().IsOpen());
  EXPECT_EQ(t.GetError(), "");
  t.SetMessage("Reading the memory");
  EXPECT_EQ(t.TxLamp(), LampET::lpOffEC);
  t.Port().WriteStr("R");
  EXPECT_EQ(t.TxLamp(), LampET::lpDoneEC);

  std::vector<std::pair<LampET, int>> seen;
  auto onRx = t.Port().OnRx;
  t.Port().OnRx = [&](TComPort &port, uint32_t req, uint32_t rec, uint32_t avail) {
    onRx(port, req, rec, avail);
    seen.emplace_back(t.RxLamp(), t.GetProgress());
  };
  // The second chunk goes out once the read has taken the first and waits
  // for more, so the read sees the half-way state under any load.
  auto pump = std::make_shared<qbsim::HookPump>();
  bool secondSent = false;
  pump->onPoll = [&](int) {
    if (!secondSent && !seen.empty()) {
      secondSent = true;
      sim.Send("456789");
    }
  };
  t.Port().SetEventPump(pump);
  char buf[200];
  t.Port().Timeouts().ReadTotalMultiplier = 20000;  // a cap only: the read ends with its 10 bytes
  EXPECT_EQ(t.Port().Read(buf, 10), 10u);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), std::make_pair(LampET::lpOffEC, 0));  // before the first chunk
  EXPECT_EQ(seen[1].first, LampET::lpActiveEC);
  EXPECT_EQ(seen.back(), std::make_pair(LampET::lpDoneEC, 10));
  EXPECT_EQ(t.GetProgressMax(), 100);  // never shrinks

  t.Port().Timeouts().ReadTotalMultiplier = 20;
  EXPECT_EQ(t.Port().Read(buf, 200), 0u);
  EXPECT_EQ(t.GetProgressMax(), 200);  // grows to what a read asks for
  EXPECT_EQ(t.GetProgress(), 0);
  EXPECT_EQ(t.RxLamp(), LampET::lpOffEC);

  t.Finish();
  EXPECT_EQ(t.waits, 0);  // no error: closes at once
  EXPECT_EQ(t.closes, 1);
  EXPECT_FALSE(t.Port().IsOpen());
  EXPECT_EQ(t.messages, (std::vector<std::string>{"Reading the memory"}));
}

TEST(InstTransfer, LineErrorsNameTheirBits) {
  qbsim::ScopedLangTexts texts(kTexts);
  const std::pair<uint32_t, const char *> cases[] = {
      {0x11, "BREAK RXOVER "},
      {0x20, "TXERROR "},
      {0xFFFF, "BREAK DNS FRAME IOE MODE OOP OVERRUN PTO RXOVER RXPARITY TXFULL TXERROR XOFFHOLD "},
      {0x80, ""},
  };
  for (const auto &[bits, names] : cases) EXPECT_EQ(InstTransferCT::LineErrorNames(bits), names) << bits;
  SimTransfer t("COM1");
  t.DoOnError(0x11);
  EXPECT_EQ(t.GetError(), "Transmission error (code 17):\nBREAK RXOVER ");
}

TEST(InstTransfer, MarqueeStopsTheBarFollowingReads) {
  SimTransfer t("COM1");
  t.SetProgressMax(50);
  t.SetProgress(10);
  t.DoOnRx(40, 20, 0);
  EXPECT_EQ(t.GetProgress(), 20);
  t.SetMarquee(true);
  EXPECT_TRUE(t.MarqueeRunning());
  t.SetProgress(30);  // ignored while it runs
  t.SetProgressMax(70);
  EXPECT_EQ(t.GetProgress(), 20);
  EXPECT_EQ(t.GetProgressMax(), 50);
  t.SetMarquee(false);
  EXPECT_FALSE(t.MarqueeRunning());
  EXPECT_FALSE(t.ProgressFollowsReads());
  t.DoOnRx(400, 300, 0);  // reads no longer move the bar
  EXPECT_EQ(t.GetProgress(), 20);
  EXPECT_EQ(t.GetProgressMax(), 50);
  t.SetProgress(45);
  EXPECT_EQ(t.GetProgress(), 45);
}

TEST(InstTransfer, CancelEndsARunningReadForGood) {
  qbsim::EchoSim sim;
  ScopedComPort com(kPort, sim.Device());
  SimTransfer t("COM" + std::to_string(kPort));
  auto pump = std::make_shared<qbsim::HookPump>();
  pump->onPoll = [&](int polls) {
    if (polls == 2) t.Cancel();
  };
  t.Port().SetEventPump(pump);
  t.Port().Timeouts().ReadTotalMultiplier = 100000;
  t.Start();
  char buf[8];
  EXPECT_EQ(t.Port().Read(buf, sizeof buf), 0u);
  EXPECT_TRUE(t.IsCancelled());
  EXPECT_TRUE(t.Port().IsCancelled());
  t.SetError("stopped");
  t.Finish();  // the error waits for the user, who already cancelled
  EXPECT_EQ(t.waits, 1);
  EXPECT_FALSE(t.Port().IsOpen());
}

TEST(InstTransfer, WaitForTheUserProcessesEventsUntilCancelled) {
  // The plain transfer waits through the port's event pump.
  struct Plain : InstTransferCT {
    using InstTransferCT::InstTransferCT;
  };
  ScopedInstTimingScale fast(0.05);
  Plain t("COM1");
  auto pump = std::make_shared<qbsim::HookPump>();
  pump->onPoll = [&](int polls) {
    if (polls == 5) t.Cancel();
  };
  t.Port().SetEventPump(pump);
  t.SetError("Something failed");
  t.Finish();
  EXPECT_EQ(pump->polls, 5);
  EXPECT_TRUE(t.IsCancelled());

  Plain silent("COM1");  // no pump: nobody to ask, Finish returns
  silent.SetError("x");
  silent.Finish();
  EXPECT_FALSE(silent.IsCancelled());
}

// A protocol or a download that only knows the long-work operation sees the
// transfer's message line as its text and the error line as its error.
TEST(InstTransfer, IsTheOperationOfItsProtocol) {
  SimTransfer t("COM1");
  OperationIntf &op = t;
  op.SetText("Reading flight 3 of 7");
  EXPECT_EQ(t.Message(), "Reading flight 3 of 7");
  op.SetProgressMax(7);
  op.SetProgress(3);
  EXPECT_EQ(t.GetProgressMax(), 7);
  EXPECT_EQ(t.GetProgress(), 3);
  op.ShowError("");
  EXPECT_EQ(t.GetError(), "") << "an empty error is none";
  op.ShowError("The instrument does not answer.");
  op.ShowError("A second error");
  EXPECT_EQ(t.GetError(), "The instrument does not answer.") << "the first error stays";
  EXPECT_EQ(t.errors, std::vector<std::string>{"The instrument does not answer."});
  EXPECT_FALSE(op.IsCancelled());
  t.Cancel();
  EXPECT_TRUE(op.IsCancelled());
}

TEST(InstTimings, ScaledTimes) {
  InstTimingsT t;
  EXPECT_EQ(t.Ms(500), 500u);
  t.scale = 0.01;
  EXPECT_EQ(t.Ms(500), 5u);
  EXPECT_EQ(t.Ms(10), 1u);  // never 0 for a wait that exists
  EXPECT_EQ(t.Ms(0), 0u);
  t.scale = 2;
  EXPECT_EQ(t.Ms(300), 600u);
}

}  // namespace
