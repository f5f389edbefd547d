// The N079 line protocol against the simulator: the identity, parameter
// reads and writes, multi-line answers, the pauses and the transfer
// sequence.
#include "instruments/FInstTimings.h"
#include "instruments/N079/QBN079Com.h"
#include "sim/N079Sim/N079Rig.h"

#include <gtest/gtest.h>

#include <ostream>

using qbsim::N079Rig;

namespace {

// The decimal word splits as thousands, hundreds digit and last two digits: 65535 gives 65, 5 and
// 35; the last part always has two digits, e.g. 2005 ends in 05.
TEST(N079Firmware, WordAsText) {
  const struct {
    uint16_t word;
    const char *text;
  } rows[] = {{1121, "1.1.21"}, {65535, "65.5.35"}, {0, "0.0.00"}, {2005, "2.0.05"}, {1999, "1.9.99"}};
  for (const auto &r : rows) EXPECT_EQ(FirmwareToStr(r.word), r.text) << r.word;
}

struct IdentCaseT {
  const char *name;
  int model;  // of the simulator
  // Simulator faults that change the form of the identity answer.
  bool lfOnly, padded;
  int expected;  // 0: not recognised, the user cancels
};
void PrintTo(const IdentCaseT &c, std::ostream *os) { *os << c.name; }

class N079Connect : public ::testing::TestWithParam<IdentCaseT> {};

TEST_P(N079Connect, TakesOnlyTheExactIdentity) {
  const IdentCaseT &c = GetParam();
  // Shortens the transfer's waits for this test's scope so the retries finish quickly.
  ScopedInstTimingScale fast(0.01);
  N079Rig rig(c.model);
  rig.sim.faults.identLfOnly = c.lfOnly;
  rig.sim.faults.identPadded = c.padded;
  // The model byte is 1 only for type 24; serial 4711 and firmware word 1121 are the same for
  // every case.
  rig.sim.SetIdentity(4711, c.model == 24 ? 1 : 0, 1121);
  rig.sim.Start();
  // The rig cancels at look 6, so an unrecognised identity ends as cancelled instead of asking
  // forever.
  rig.cancelAtLook = 6;
  uint8_t model = 0;
  bool stepsRan = false;
  // The steps run only once the instrument is connected, so stepsRan and model tell whether the
  // identity was taken.
  const N079TransferResultT r = RunN079Transfer({}, [&](TDlgInstN079Com &dlg) {
    stepsRan = true;
    model = dlg.GetModel();
  });
  EXPECT_EQ(r.connected, c.expected != 0);
  EXPECT_EQ(stepsRan, c.expected != 0);
  EXPECT_EQ(model, c.expected);
  EXPECT_TRUE(r.error.empty());
  if (c.expected == 0) {
    EXPECT_TRUE(r.cancelled);
    // Without an answer it keeps asking.
    int identifies = 0;
    // ACT_BD_00 is the identify request; two or more show the program kept asking.
    for (const std::string &q : rig.sim.Requests()) identifies += q == "ACT_BD_00";
    EXPECT_GE(identifies, 2);
  } else {
    // The model came with the identity: PA 1 is not read.
    for (const std::string &q : rig.sim.Requests()) EXPECT_NE(q, "RPA_01");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, N079Connect,
                         ::testing::Values(IdentCaseT{"LfOnly", 23, true, false, 0},
                                           IdentCaseT{"Padded", 23, false, true, 0},
                                           IdentCaseT{"N079", 23, false, false, 23},
                                           IdentCaseT{"Plain", 24, false, false, 24}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(N079Connect, SilentInstrumentWaitsUntilCancel) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  // With no answer at all the transfer neither reports an error nor opens a wait, and only the
  // cancel ends it.
  rig.sim.faults.silent = true;
  rig.sim.Start();
  rig.cancelAtLook = 5;
  bool stepsRan = false;
  const N079TransferResultT r = RunN079Transfer({}, [&](TDlgInstN079Com &) { stepsRan = true; });
  EXPECT_FALSE(r.connected);
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(stepsRan);
  EXPECT_TRUE(rig.seen.errors.empty());
  EXPECT_EQ(rig.seen.waits, 0);
}

TEST(N079Connect, PortThatCannotBeOpenedEndsAtOnce) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.Start();
  // The port is mapped to a path that doesn't exist, so opening fails and the transfer ends with
  // that message after one wait and no request sent.
  qbsim::ScopedComPort broken(N079Rig::kPort, "/nonexistent/ttyQBn79");
  rig.cancelAtLook = 40;  // the user's cancel, should the wait go on instead
  bool stepsRan = false;
  const N079TransferResultT r = RunN079Transfer({}, [&](TDlgInstN079Com &) { stepsRan = true; });
  EXPECT_FALSE(r.connected);
  EXPECT_FALSE(r.cancelled) << "waited for a port that cannot open";
  EXPECT_FALSE(stepsRan);
  EXPECT_EQ(r.error, "Port COM79 (/nonexistent/ttyQBn79): no such port");
  EXPECT_EQ(rig.seen.waits, 1);
  EXPECT_TRUE(rig.sim.Requests().empty());
}

TEST(N079Transfer, PortAndMessagesOfTheSequence) {
  // No timing scale here, so the recorded pauses are full length.
  N079Rig rig;
  rig.sim.SetIdentity(4711, 0, 1121);
  rig.sim.Start();
  N079TransferPlanT plan;
  plan.actionText = 1531;
  const N079TransferResultT r = RunN079Transfer(plan, [](TDlgInstN079Com &) {});
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(rig.seen.caption, "Receiving data (COM79)");
  // The last message joins the connected instrument's name with the plan's action text.
  EXPECT_EQ(rig.seen.messages,
            (std::vector<std::string>{"Connecting...\r\rWaiting for the instrument", "Waiting for the instrument...",
                                      "Connected: N079 GPS\rReading flights..."}));
  // Expected port settings: 57600 baud, RTS and DTR off, a 500 ms idle time-out.
  EXPECT_EQ(rig.seen.baud, 57600u);
  EXPECT_EQ(rig.seen.rts, rtsDisable);
  EXPECT_EQ(rig.seen.dtr, dtrDisable);
  EXPECT_EQ(rig.seen.idleMs, 500u);
  EXPECT_TRUE(rig.seen.marquee);
  // At full scale: the identify action's 40 ms.
  EXPECT_EQ(rig.seen.pauses, std::vector<unsigned>{40});
}

// A step's exception is caught: the transfer stays connected, its text becomes the error and Ok()
// is false.
TEST(N079Transfer, AnExceptionOfAStepStandsInTheErrorLine) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.Start();
  const N079TransferResultT r =
      RunN079Transfer({}, [](TDlgInstN079Com &) { throw std::runtime_error("the step failed"); });
  EXPECT_TRUE(r.connected);
  EXPECT_EQ(r.error, "the step failed");
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(rig.seen.waits, 1);  // the dialog waits for the user
}

// ---- parameter reads

struct ReadCaseT {
  const char *name;
  const char *request;  // what the program sends
  // An empty string makes the simulator stay silent.
  const char *answer;   // raw answer of the instrument; null: the simulator's own
  bool ok;
  std::string bytes;
};
void PrintTo(const ReadCaseT &c, std::ostream *os) { *os << c.name; }

class N079ReadParam : public ::testing::TestWithParam<ReadCaseT> {};

TEST_P(N079ReadParam, ValueFromTheThirdField) {
  const ReadCaseT &c = GetParam();
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  // FA 0x1C holds one byte and FA 8 two, so the Byte and Word cases read these values.
  rig.sim.fa[0x1C] = {1, "\x64"};
  rig.sim.fa[8] = {2, std::string("\x58\x02", 2)};
  if (c.answer) rig.sim.rawAnswers[c.request] = c.answer;
  rig.sim.Start();
  bool ok = false;
  // Pre-filled with 9s so each case shows the read replaces the buffer, even when it fails.
  TBytes value{9, 9};
  // The parameter number is the hex after "RFA_", e.g. "RFA_1C" is 28.
  const uint8_t nr = static_cast<uint8_t>(std::stoi(std::string(c.request).substr(4), nullptr, 16));
  RunN079Transfer({}, [&](TDlgInstN079Com &dlg) { ok = dlg.ReadParam(kN079TableFA, nr, value); });
  EXPECT_EQ(ok, c.ok);
  EXPECT_EQ(std::string(value.begin(), value.end()), c.bytes);
  // The last request sent must be the read itself.
  EXPECT_EQ(rig.sim.Requests().back(), c.request);
}

// In "RFA_09_583" the third field has an odd digit count and the last digit is dropped, giving
// 0x58; in "5G" the G is skipped and 5 gives 0x05; text around "No Par" reads as success with no
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, N079ReadParam,
    ::testing::Values(ReadCaseT{"NoPar", "RFA_06", nullptr, false, ""},
                      ReadCaseT{"Silence", "RFA_07", "", false, ""},
                      ReadCaseT{"Word", "RFA_08", nullptr, true, std::string("\x58\x02", 2)},
                      ReadCaseT{"Byte", "RFA_1C", nullptr, true, "\x64"},
                      ReadCaseT{"OddDigitLost", "RFA_09", "RFA_09_583\r\n", true, "\x58"},
                      ReadCaseT{"TextAroundNoPar", "RFA_0A", "xx No Par\r\n", true, ""},
                      ReadCaseT{"NonHexSkipped", "RFA_0B", "RFA_0B_5G\r\n", true, "\x05"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(N079Identity, ShortPaValuesCountAsNoAnswer) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.SetIdentity(0x12345678, 7, 1121);
  // PA answers too short to hold a value give serial -1 and an empty firmware text.
  rig.sim.faults.shortPaValues = true;
  rig.sim.Start();
  int32_t serial = 0;
  std::string firmware = "x";
  RunN079Transfer({}, [&](TDlgInstN079Com &dlg) {
    serial = dlg.GetSerial();
    firmware = dlg.GetFirmware();
  });
  EXPECT_EQ(serial, -1);
  EXPECT_EQ(firmware, "");
}

TEST(N079Identity, SerialModelAndFirmwareAreAskedOnce) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.SetIdentity(0x00012345, 1, 65535);
  rig.sim.Start();
  int32_t serial = 0;
  std::string firmware;
  RunN079Transfer({}, [&](TDlgInstN079Com &dlg) {
    serial = dlg.GetSerial();
    firmware = dlg.GetFirmware();
    dlg.GetSerial();
    dlg.GetFirmware();
  });
  EXPECT_EQ(serial, 0x12345);
  EXPECT_EQ(firmware, "65.5.35");
  int reads = 0;
  // Four calls make only two PA reads, so the identity values are kept after the first asking.
  for (const std::string &q : rig.sim.Requests()) reads += q.starts_with("RPA_");
  EXPECT_EQ(reads, 2);
}

// ---- writes

struct WriteCaseT {
  const char *name;
  // enable sends the write-enable action first; noEcho and altered are simulator faults in the
  // echo of the write.
  bool enable, noEcho, altered;
  bool ok;
};
void PrintTo(const WriteCaseT &c, std::ostream *os) { *os << c.name; }

class N079WriteParam : public ::testing::TestWithParam<WriteCaseT> {};

TEST_P(N079WriteParam, TrueOnlyForTheExactEcho) {
  const WriteCaseT &c = GetParam();
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.fa[8] = {2, std::string("\x20\x03", 2)};
  rig.sim.faults.noEcho = c.noEcho;
  rig.sim.faults.alteredEcho = c.altered;
  rig.sim.Start();
  bool ok = false;
  RunN079Transfer({}, [&](TDlgInstN079Com &dlg) {
    if (c.enable) {
      dlg.SendAction(n079act::kWriteEnable, 0, 40);
      // The write-enable answer is read before writing so its lines don't mix with the write's
      // echo.
      dlg.ReadLines(true);
    }
    const uint8_t v[] = {0x58, 0x02};
    ok = dlg.WriteParam(8, v);
  });
  EXPECT_EQ(ok, c.ok);
  // The request carries the number and the bytes in hex, in the order given.
  EXPECT_EQ(rig.sim.Requests().back(), "WFA_08_5802");
}

INSTANTIATE_TEST_SUITE_P(Cases, N079WriteParam,
                         ::testing::Values(WriteCaseT{"NotAllowed", false, false, false, false},
                                           WriteCaseT{"NoEcho", true, true, false, false},
                                           WriteCaseT{"AlteredEcho", true, false, true, false},
                                           WriteCaseT{"Echoed", true, false, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- multi-line answers

TEST(N079ReadLines, JoinsLongLinesAndSplitsAtEveryLineEnd) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  const std::string longLine(600, 'B');
  // CR LF, a lone CR and a lone LF each end a line; the test expects the 600-character line whole,
  // "  0;a  " trimmed, and neither the first line nor the closing "Done" among the lines.
  rig.sim.rawAnswers["ACT_20_00"] = "Flight;x\r\n" + longLine + "\r\n  0;a  \rDone\n";
  rig.sim.Start();
  std::vector<std::string> lines;
  bool ok = false;
  RunN079Transfer({}, [&](TDlgInstN079Com &dlg) {
    ok = dlg.ReadFlightList();
    lines = dlg.Lines();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(lines, (std::vector<std::string>{longLine, "0;a"}));
}

TEST(N079ReadLines, SilenceGivesFalse) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.Start();
  bool ok = true;
  RunN079Transfer({}, [&](TDlgInstN079Com &dlg) {
    // 0x77 gets no answer from the simulator, so the read finds no lines.
    dlg.SendAction(0x77, 0, 40);
    ok = dlg.ReadLines(false);
  });
  EXPECT_FALSE(ok);
}

TEST(N079ReadLines, AnAnswerAfterTheIdleTimeOutIsNotWaitedFor) {
  ScopedInstTimingScale fast(0.01);
  N079Rig rig;
  rig.sim.Start();
  bool ok = true;
  RunN079Transfer({}, [&](TDlgInstN079Com &dlg) {
    // The delay is set after connecting so only the flight list answer comes late.
    rig.sim.lateMs = 2000;  // far beyond the 5 ms idle time-out
    ok = dlg.ReadFlightList();
  });
  EXPECT_FALSE(ok);
}

}  // namespace
