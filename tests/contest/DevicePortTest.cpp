// The contest tool's serial channel on a pseudo-terminal: opening, the
// whole-second idle time-out, reply gathering, writes that the device holds
// back, the line settings the device sees, and the dump.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "contest/sim/DeviceSim.h"
#include "device/cpiport.h"
#include "support/FileNodes.h"
#include "support/TestSupport.h"

namespace {

using hm::Cpi_SerialPort;
using hm::pw_exception;

// Records what it gets and never answers.
class SilentSim : public hmsim::DeviceSim {
 public:
  SilentSim() { Start(); }
  ~SilentSim() override { Stop(); }

 protected:
  void OnBytes(std::string_view) override {}
};

// A clock whose every wait lasts one whole second.
class SecondStepClock : public hm::PortClock {
 public:
  long long NowSeconds() override { return now; }
  void WaitReady(int, short, int) override { ++now; }
  void Pause(int ms) override { now += ms / 1000; }
  long long now = 100;
};

template <class Port>
std::unique_ptr<Port> OpenOn(const std::string &device, hm::PortClock &clock) {
  auto port = std::make_unique<Port>();
  port->SetDevicePath(device);
  port->SetParameters(9600, hm::kParityNone, 8, hm::kOneStopBit, false);
  port->SetClock(clock);
  port->Open();
  return port;
}

// An open port on the simulator's device, on the simulator's virtual clock.
template <class Port = Cpi_SerialPort>
struct SimLine {
  SimLine(const hmsim::DeviceSim &sim, int baud) : clock(sim, port) {
    port.SetDevicePath(sim.Device());
    port.SetParameters(baud, hm::kParityNone, 8, hm::kOneStopBit, false);
    port.SetClock(clock);
    port.Open();
  }
  Port port;
  hmsim::SimPortClock clock;
};

TEST(DevicePort, OpenFailuresGiveTheirStatusCodeAndText) {
  Cpi_SerialPort port;
  port.SetDevicePath("/dev/no-such-port-here");
  port.SetParameters(9600, 0, 8, 1, false);
  try {
    port.Open();
    FAIL() << "opened a missing device";
  } catch (const pw_exception &e) {
    EXPECT_EQ(e.Code(), -2004);
    EXPECT_EQ(port.Status(), hm::kPortMissing);
    EXPECT_EQ(e.Text(), "Open COM port failed; /dev/no-such-port-here does not exist (2)");
  }
  EXPECT_FALSE(port.IsOpen());

  SilentSim sim;
  SecondStepClock clock;
  auto first = OpenOn<Cpi_SerialPort>(sim.Device(), clock);
  Cpi_SerialPort second;
  second.SetDevicePath(sim.Device());
  second.SetParameters(9600, 0, 8, 1, false);
  try {
    second.Open();
    FAIL() << "a device in use opened twice";
  } catch (const pw_exception &e) {
    EXPECT_EQ(e.Code(), -2005);
    EXPECT_EQ(second.Status(), hm::kPortBusy);
  }
  // Once the first one lets go, the device opens again.
  first->Close();
  EXPECT_NO_THROW(second.Open());
}

// A channel that notes which modem lines it lowers (a pseudo-terminal has none).
class LineNotingPort : public Cpi_SerialPort {
 public:
  std::vector<int> lowered;

 protected:
  void LowerModemLines(int lines) override {
    lowered.push_back(lines);
    Cpi_SerialPort::LowerModemLines(lines);
  }
};

TEST(DevicePort, OpenLowersDtrAndRtsUnlessRtsCarriesTheHandshake) {
  SilentSim sim;
  SecondStepClock clock;
  for (const bool hardwareFlow : {false, true}) {
    LineNotingPort port;
    port.SetDevicePath(sim.Device());
    port.SetParameters(9600, hm::kParityNone, 8, hm::kOneStopBit, hardwareFlow);
    port.SetClock(clock);
    ASSERT_TRUE(port.Open()) << hardwareFlow;
    EXPECT_EQ(port.lowered, std::vector<int>{hardwareFlow ? TIOCM_DTR : TIOCM_DTR | TIOCM_RTS}) << hardwareFlow;
    port.Close();
  }
}

TEST(DevicePort, IdleTimeOutCountsWholeSecondsFromTheLastByte) {
  SilentSim sim;
  SecondStepClock clock;
  auto port = OpenOn<Cpi_SerialPort>(sim.Device(), clock);
  const long long start = clock.now;
  try {
    port->ReadTerminated("\r\n");
    FAIL() << "no time-out";
  } catch (const pw_exception &e) {
    EXPECT_EQ(e.Code(), 2018);
    EXPECT_FALSE(e.IsError());
  }
  EXPECT_EQ(port->Status(), hm::kPortTimeout);
  // 30 tenths: 3 seconds are not more than the time-out, 4 are.
  EXPECT_EQ(clock.now - start, 4);
}

TEST(DevicePort, ReplyGatheringFindsSplitTerminatorsAndGrows) {
  SilentSim sim;
  SimLine line(sim, 9600);
  auto &port = line.port;
  const std::string longText(5000, 'x');
  sim.Send(longText + "\r");
  sim.Send("\nnext\r\n");
  auto reply = port.ReadTerminated("\r\n");
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, longText + "\r\n");
  reply = port.ReadTerminated("\r\n");
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, "next\r\n");
}

TEST(DevicePort, WhatCameBeforeAnOpeningOrADiscardIsNeverReadAsTheNextReply) {
  enum class Step { Reopen, SendWhileClosed, Discard };
  struct Row {
    const char *what;
    Step step;
  };
  const Row rows[] = {
      {"a late reply waiting in the driver at a reopen", Step::Reopen},
      {"a reply sent while the port was closed", Step::SendWhileClosed},
      {"a reply read ahead with the one before it, then a discard", Step::Discard},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    SilentSim sim;
    SimLine line(sim, 9600);
    auto &port = line.port;
    switch (row.step) {
      case Step::Reopen:
        sim.Send("stale\r\n");
        port.Close();
        port.Open();
        break;
      case Step::SendWhileClosed:
        port.Close();
        sim.Send("stale\r\n");
        port.Open();
        break;
      case Step::Discard:
        sim.Send("taken\r\nstale\r\n");
        ASSERT_EQ(port.ReadTerminated("\r\n").value_or(""), "taken\r\n");
        EXPECT_EQ(port.DiscardInput(), 7u);
        break;
    }
    sim.Send("fresh\r\n");
    EXPECT_EQ(port.ReadTerminated("\r\n").value_or(""), "fresh\r\n");
  }
}

TEST(DevicePort, WriteGoesOutOnceAndSwitchesTheRateTheDeviceSees) {
  SilentSim sim;
  SimLine line(sim, 4800);
  auto &port = line.port;
  EXPECT_EQ(sim.SlaveBaud(), 4800);
  EXPECT_FALSE(sim.SlaveXonXoff());
  EXPECT_EQ(port.Write("$PMLR,06,00,02A9\r\n", 18), 18);
  ASSERT_TRUE(port.SetBaudRate(38400, 0));
  EXPECT_EQ(sim.SlaveBaud(), 38400);
  EXPECT_EQ(port.BaudRate(), 38400);
  port.Close();
  ASSERT_TRUE(sim.WaitReceived(18));
  EXPECT_EQ(sim.Received(), "$PMLR,06,00,02A9\r\n");
}

TEST(DevicePort, DevicesXoffWithoutXonCannotStallAWrite) {
  SilentSim sim;
  SimLine<hm::Cpi_Velmar_Serialport> line(sim, 57600);
  auto &port = line.port;
  EXPECT_TRUE(sim.SlaveXonXoff());
  sim.SendControl(19);
  // The marker after the XOFF: once it is read, the XOFF has taken effect.
  sim.Send("M\r\n");
  ASSERT_EQ(port.ReadTerminated("\r\n").value_or(""), "M\r\n");
  const std::string request = "$PTLIGC,*26\r\n";
  EXPECT_EQ(port.Write(request.data(), static_cast<int>(request.size())), 0);
  EXPECT_EQ(port.Status(), hm::kPortWriteFailed);
  port.Close();
  EXPECT_EQ(sim.Received(), "");
}

TEST(DevicePort, WaitForFindsThePatternOrTimesOut) {
  SilentSim sim;
  SimLine line(sim, 9600);
  auto &port = line.port;
  auto &clock = line.clock;
  sim.Send("noise OK\r\nrest");
  EXPECT_TRUE(port.WaitFor("OK\r\n"));
  // What follows the pattern stays for the next read.
  unsigned char rest[8] = {};
  EXPECT_EQ(port.Read(rest, 8), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(rest), 4), "rest");
  const std::uint64_t before = clock.NowMs();
  EXPECT_FALSE(port.WaitFor("OK"));
  EXPECT_GT(clock.NowMs() - before, 3000u);
}

TEST(DevicePort, DumpHoldsTracesAndBytesInHex) {
  qbtest::TempDir dir;
  const std::string dump = (dir / "gpsio.dmp").string();
  {
    Cpi_SerialPort port;
    port.OpenDump(true, dump);
    port.Trace("Cpi_SerialPort::Read()");
    port.TraceHex("A\x01\xff", 3);
    port.CloseDump();
    port.Trace("not written");
  }
  EXPECT_EQ(qbtest::ReadFileBytes(dump), "Cpi_SerialPort::Read()\n41 01 ff \nA  .  .  \n");
}

// A named pipe or a device where the dump belongs stays as it is and gets
// none of the traces; the transfer goes on without waiting on the pipe.
TEST(DevicePort, ADumpOntoAPipeOrDeviceLeavesIt) {
  qbtest::TempDir dir;
  using K = qbtest::SpecialNodeT::KindET;
  for (const K kind : {K::kFifo, K::kDevice}) {
    SCOPED_TRACE(qbtest::SpecialNodeT::Name(kind));
    qbtest::SpecialNodeT node(dir / "gpsio.dmp", kind);
    if (!node.MadeOrSaySkipped()) continue;
    // Another end for the pipe: a writer that opens it goes on at once.
    const int reader = kind == K::kFifo ? ::open(node.Path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    {
      Cpi_SerialPort port;
      port.OpenDump(true, node.Path().string());
      port.Trace("Cpi_SerialPort::Read()");
      port.TraceHex("A\x01\xff", 3);
    }
    std::string inPipe;
    for (char c; reader >= 0 && ::read(reader, &c, 1) == 1;) inPipe += c;
    if (reader >= 0) ::close(reader);
    EXPECT_EQ(inPipe, "");
    EXPECT_TRUE(node.Unchanged());
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"gpsio.dmp"}) << "a working file stays";
  }
}

}  // namespace
