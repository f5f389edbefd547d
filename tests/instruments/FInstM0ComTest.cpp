// The M000 sentence protocol against the simulator: framing, replies with
// flow-control bytes and faults, identification, memory reads and writes,
// the flight list and a flight.
#include "instruments/FInstTimings.h"
#include "instruments/M000/FInstM0Com.h"
#include "sim/M000Sim/M000Rig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qbsim::M0FaultT;
using qbsim::M0Rig;
using K = qbsim::M0FaultT::KindET;

namespace {

// The expected frame is built here from the XOR of every body character, printed as two lower-case
// hex digits with "%02x". The assertion therefore checks M0Frame's layout ("$", body, "*", digits,
// CR LF) against a computed checksum rather than a stored constant.
TEST(M0Frame, ChecksumIsTheXorOfTheBodyInLowerCaseHex) {
  // "PTLSNP," : P^T^L^S^N^P^, = 0x7c
  uint8_t x = 0;
  for (char c : std::string("PTLSNP,")) x ^= static_cast<uint8_t>(c);
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02x", x);
  EXPECT_EQ(M0Frame("PTLSNP,"), std::string("$PTLSNP,*") + digits + "\r\n");
  // The protocol's framer and the simulator's framer must agree, since each side checks the
  // checksums of the other; a body with hex digits in it is framed the same by both.
  EXPECT_EQ(M0Frame("PTLMEMR,005C"), qbsim::M0SimFrame("PTLMEMR,005C"));
}

// One case for M0SentenceBody: raw text as it comes from the port and the body it must yield. An
// empty body means the text holds no acceptable sentence.
struct BodyCaseT {
  const char *name;
  std::string text;
  std::string body;
};
// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const BodyCaseT &c, std::ostream *os) { *os << c.name; }

class M0Body : public ::testing::TestWithParam<BodyCaseT> {};
TEST_P(M0Body, VerifiesTheFirstSentence) { EXPECT_EQ(M0SentenceBody(GetParam().text), GetParam().body); }

// Frames a body with checksum digits chosen by the caller, so a case can carry a checksum that
// does not match its body.
std::string WithDigits(const std::string &body, const char *digits) { return "$" + body + "*" + digits + "\r\n"; }

// Rejected are input without a "$", nothing between "$" and "*", a "*" before the "$", a
// mismatched checksum and empty input. Accepted are lower- and upper-case checksum digits (the
// simulator's second argument set to true gives upper case) and noise bytes before the "$". Of two
// sentences, only the first is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, M0Body,
    ::testing::Values(BodyCaseT{"NoDollar", "PTLSNP,*7c\r\n", ""},
                      BodyCaseT{"StarRightAfterDollar", "$*00\r\n", ""},
                      BodyCaseT{"StarBeforeDollar", "*00$PTL,", ""},
                      BodyCaseT{"WrongChecksum", WithDigits("PTLCONF,1", "00"), ""},
                      BodyCaseT{"Empty", "", ""},
                      BodyCaseT{"LowerCase", qbsim::M0SimFrame("PTLCONF,1"), "PTLCONF,1"},
                      BodyCaseT{"UpperCase", qbsim::M0SimFrame("PTLMEMR,0000,AB", true), "PTLMEMR,0000,AB"},
                      BodyCaseT{"SecondSentenceIgnored",
                                qbsim::M0SimFrame("PTLA,1") + qbsim::M0SimFrame("PTLB,2"), "PTLA,1"},
                      BodyCaseT{"NoiseBefore", "xx" + qbsim::M0SimFrame("PTLA,1"), "PTLA,1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(M0ModelWord, MapsWordAndFirmwareToTheType) {
  struct RowT {
    const char *word, *firmware;
    int type;
  };
  // Firmware is compared as text, so for M060 "10.00" sorts below "2.00" and gives 13 like "1.99",
  // while "2.00" gives 8. Words match with their case: "n060" gives 0 though "N060" gives 20.
  // Unknown and empty words give 0, and both "LARKSPU+" and "LARKSPUR+" give 19.
  const RowT rows[] = {{"M060", "1.99", 13}, {"M060", "2.00", 8},     {"M060", "10.00", 13},  // text compare
                       {"M040", "3.00", 13}, {"VIREO", "1.50", 14},   {"KESTRIX", "2.10", 9},
                       {"LARKSPUR", "", 14}, {"N060", "3.23", 20},    {"N080", "1.0", 22},
                       {"AEROSTAT+", "", 22}, {"VIREO+", "", 21},     {"N040", "", 18},
                       {"LARKSPU+", "", 19}, {"LARKSPUR+", "", 19},   {"ENGINE+", "", 25},
                       {"n060", "3.23", 0},  {"ZEPHYR", "3.23", 0},   {"", "", 0}};
  for (const RowT &r : rows)
    EXPECT_EQ(M0TypeOfModelWord(r.word, r.firmware), r.type) << r.word << " " << r.firmware;
}

// A protocol object on the rig's port, opened and identified.
struct Session {
  // Only builds the protocol object on the rig's port name; each test still starts the transfer
  // and calls Identify itself.
  explicit Session(M0Rig &rig) : com(rig.PortName()) {}
  TDlgInstM0Com com;
};

class M0Protocol : public ::testing::Test {
 protected:
  // For the fixture's life, the message texts that the protocol and the rig look up come from the
  // M000 set.
  qbsim::ScopedLangTexts texts{qbsim::kM0Texts};
  // Every protocol wait runs at a tenth of its length, so silence faults time out quickly. The
  // M0Pauses test below runs without this fixture to see the real lengths.
  ScopedInstTimingScale scale{0.1};
};

TEST_F(M0Protocol, PortSettingsAre57600WithoutHandshake) {
  M0Rig rig;
  {
    // The block ends the protocol object before the settings the rig recorded are checked.
    TDlgInstM0Com com(rig.PortName());
    com.Transfer().Start();
    ASSERT_TRUE(com.Identify());
    com.Transfer().Finish();
  }
  EXPECT_EQ(rig.seen.baud, br57600);
  EXPECT_EQ(rig.seen.rts, rtsDisable);
  EXPECT_EQ(rig.seen.dtr, dtrDisable);
  // The idle time is read through InstTimings(), so the check follows the fixture's 0.1 scale
  // rather than a fixed number of milliseconds.
  EXPECT_EQ(rig.seen.idleMs, InstTimings().Ms(500));
}

TEST_F(M0Protocol, IdentifyAsksUntilAKnownModelAnswers) {
  M0Rig rig(qbsim::M0Profile(8, "2.20"));
  // The simulator answers the first three identifications with a word of no known model. The fault
  // also keeps it silent on the first two PTLSNP requests, so Identify must keep asking through
  // both.
  rig.sim.SetUnknownModelTries(3);
  rig.sim.AddFault({K::silenceEC, "PTLSNP", 2, 0});
  Session s(rig);
  s.com.Transfer().Start();
  ASSERT_TRUE(s.com.Identify());
  EXPECT_EQ(s.com.InstType, 8);
  EXPECT_EQ(s.com.Firmware, "2.20");
  EXPECT_EQ(s.com.SerialNr, 1008);
  // Two silent, one unknown word (the silent ones had one too), one known.
  EXPECT_EQ(rig.sim.IdentifyCount(), 4);
  // A second call does not ask again.
  EXPECT_TRUE(s.com.Identify());
  // Still 4: after a success, Identify keeps the model it found and sends no further request.
  EXPECT_EQ(rig.sim.IdentifyCount(), 4);
  // None of the repeated requests reached the simulator as a malformed sentence.
  EXPECT_TRUE(rig.sim.FramingErrors().empty());
}

TEST_F(M0Protocol, CancelEndsAFruitlessSearch) {
  M0Rig rig;
  // The model is never known, so only the cancel can end the search; the rig reports a cancel at
  // its 40th look.
  rig.sim.SetUnknownModelTries(1000000);
  rig.cancelAtLook = 40;
  Session s(rig);
  s.com.Transfer().Start();
  EXPECT_FALSE(s.com.Identify());
  EXPECT_EQ(s.com.InstType, 0);
  // The search sent repeated identifications before the cancel stopped it, and InstType stays 0 on
  // failure.
  EXPECT_GT(rig.sim.IdentifyCount(), 1);
}

TEST_F(M0Protocol, PortThatCannotBeOpenedEndsTheSearchAtOnce) {
  M0Rig rig;
  // The port name now resolves to a path that does not exist, so opening the port fails.
  qbsim::ScopedComPort broken(M0Rig::kPort, "/nonexistent/ttyQBm0");
  rig.cancelAtLook = 40;  // the user's cancel, should the search go on instead
  {
    Session s(rig);
    s.com.Transfer().Start();
    EXPECT_FALSE(s.com.Identify());
    EXPECT_FALSE(s.com.IsCancelled()) << "searched on a port that cannot open";
    // The transfer's error names both the port and the path it resolved to.
    EXPECT_EQ(s.com.Transfer().GetError(), "Port COM78 (/nonexistent/ttyQBm0): no such port");
    s.com.Transfer().Finish();
  }
  // No identification reached the simulator, and the rig recorded a single wait.
  EXPECT_EQ(rig.sim.IdentifyCount(), 0);
  EXPECT_EQ(rig.seen.waits, 1);
}

// Replies that must read as the same body, and replies that must read as
// none: each fault on the memory reply of address 0x0008.
struct ReplyCaseT {
  // Each case has a test name, the fault put on the reply, and whether ReadMemory must still
  // return all 16 bytes.
  const char *name;
  K kind;
  bool readable;
};
void PrintTo(const ReplyCaseT &c, std::ostream *os) { *os << c.name; }

class M0Reply : public M0Protocol, public ::testing::WithParamInterface<ReplyCaseT> {};

TEST_P(M0Reply, ReadMemoryTakesCleanRepliesAndFailsOnBrokenOnes) {
  const ReplyCaseT &c = GetParam();
  M0Rig rig;
  rig.sim.SetMemory(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  // The fault hits the reply to the request for address 0x0008, the second request of this 16-byte
  // read from 0.
  rig.sim.AddFault({c.kind, "PTLMEMR,0008", 1, 0, -1, 3});
  Session s(rig);
  s.com.Transfer().Start();
  ASSERT_TRUE(s.com.Identify());
  // The 0xEE fill makes any byte the read leaves unwritten show up against the simulator's memory.
  std::vector<uint8_t> buffer(16, 0xEE);
  const int n = s.com.ReadMemory(0, buffer.data(), 16);
  if (c.readable) {
    EXPECT_EQ(n, 16);
    EXPECT_EQ(buffer, rig.sim.Memory(0, 16));
  } else {
    EXPECT_EQ(n, -1);
    // On failure, FailedAddress holds the address of the request whose reply failed.
    EXPECT_EQ(s.com.FailedAddress, 8u);
  }
}

// Replies fail with a wrong checksum, garbled text, a dropped or cut reply, a NUL in the body, or
// no reply at all. They read as the same body with upper-case checksum digits, with XON or XOFF
// inside the body, with no XON at the end, or when they come late but within the idle time.
INSTANTIATE_TEST_SUITE_P(Faults, M0Reply,
                         ::testing::Values(ReplyCaseT{"WrongChecksum", K::wrongChecksumEC, false},
                                           ReplyCaseT{"UpperChecksum", K::upperChecksumEC, true},
                                           ReplyCaseT{"Garbled", K::garbleEC, false},
                                           ReplyCaseT{"Dropped", K::dropEC, false},
                                           ReplyCaseT{"CutInHalf", K::cutEC, false},
                                           ReplyCaseT{"NulInBody", K::nulEC, false},
                                           ReplyCaseT{"XonInBody", K::xonEC, true},
                                           ReplyCaseT{"XoffInBody", K::xoffEC, true},
                                           ReplyCaseT{"NoTrailingXon", K::noXonEC, true},
                                           ReplyCaseT{"Silence", K::silenceEC, false},
                                           ReplyCaseT{"LateButWithinTheIdleTime", K::lateEC, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(M0Protocol, ReadMemoryRequestCounts) {
  M0Rig rig;
  Session s(rig);
  s.com.Transfer().Start();
  ASSERT_TRUE(s.com.Identify());
  // Each pair is a byte count and the number of PTLMEMR requests it must take: 1 byte takes 1, 8
  // bytes take 2, and 453 bytes take 57. Requests are counted as the growth of the simulator's
  // body log across the call.
  for (auto [count, requests] : std::vector<std::pair<int, int>>{{1, 1}, {8, 2}, {453, 57}}) {
    const size_t before = rig.sim.Bodies().size();
    std::vector<uint8_t> buffer(static_cast<size_t>(count));
    EXPECT_EQ(s.com.ReadMemory(0, buffer.data(), count), count);
    const std::vector<std::string> bodies = rig.sim.Bodies();
    EXPECT_EQ(bodies.size() - before, static_cast<size_t>(requests)) << count;
    // Every read from address 0 begins with a request for 0000, written as four hex digits.
    EXPECT_EQ(bodies[before], "PTLMEMR,0000");
    EXPECT_EQ(buffer, rig.sim.Memory(0, static_cast<uint32_t>(count)));
  }
}

TEST_F(M0Protocol, WriteMemoryGoesInChunksOfEight) {
  M0Rig rig;
  Session s(rig);
  s.com.Transfer().Start();
  ASSERT_TRUE(s.com.Identify());
  std::vector<uint8_t> bytes;
  // The 17 bytes 0xA0 to 0xB0 differ from each other, so each written byte is visible in the
  // request text.
  for (int i = 0; i < 17; ++i) bytes.push_back(static_cast<uint8_t>(0xA0 + i));
  const size_t before = rig.sim.Bodies().size();
  EXPECT_EQ(s.com.WriteMemory(0x100, bytes.data(), 17), 17);
  const std::vector<std::string> bodies = rig.sim.Bodies();
  ASSERT_EQ(bodies.size() - before, 3u);
  // Each chunk is "PTLMEMW", the start address as four hex digits, the byte count, and then the
  // bytes as two upper-case hex digits each. The 17 bytes at 0x100 go as 8 at 0100, 8 at 0108 and
  // 1 at 0110.
  EXPECT_EQ(bodies[before], "PTLMEMW,0100,8,A0,A1,A2,A3,A4,A5,A6,A7");
  EXPECT_EQ(bodies[before + 1], "PTLMEMW,0108,8,A8,A9,AA,AB,AC,AD,AE,AF");
  EXPECT_EQ(bodies[before + 2], "PTLMEMW,0110,1,B0");
  EXPECT_EQ(rig.sim.Memory(0x100, 17), bytes);
}

TEST_F(M0Protocol, AnUnansweredWriteGivesMinusTheBytesWalked) {
  M0Rig rig;
  // The first write request for 0x0108 goes unanswered.
  rig.sim.AddFault({K::silenceEC, "PTLMEMW,0108", 1});
  Session s(rig);
  s.com.Transfer().Start();
  ASSERT_TRUE(s.com.Identify());
  std::vector<uint8_t> bytes(17, 0x55);
  // Trace: the chunk at 0x100 is answered (8 bytes) and the chunk at 0x108 is not. The bytes
  // walked include the failed chunk, 8 + 8 = 16, so the result is -16 and FailedAddress is the
  // failed chunk's start.
  EXPECT_EQ(s.com.WriteMemory(0x100, bytes.data(), 17), -16);
  EXPECT_EQ(s.com.FailedAddress, 0x108u);
}

TEST_F(M0Protocol, SendAndWaitAckTakesTheBareAcknowledgement) {
  M0Rig rig;
  Session s(rig);
  s.com.Transfer().Start();
  ASSERT_TRUE(s.com.Identify());
  // With no fault the reply is a bare acknowledgement, and the call returns true.
  EXPECT_TRUE(s.com.SendAndWaitAck("PTLWPX,,"));
  rig.sim.AddFault({K::silenceEC, "PTLRTX", 1});
  EXPECT_FALSE(s.com.SendAndWaitAck("PTLRTX,,"));  // gives up after the silence
}

// Builds a flight as IGC-style lines: an A line, date and pilot headers, an optional time zone
// header, a glider type header, one B fix per index with the index in the time field, and two G
// lines. Without the zone header that is 4 + fixes + 2 lines.
std::vector<std::string> Flight(int fixes, bool withZone) {
  std::vector<std::string> lines{"AVOVU001", "HFDTE150709", "HFPLTPILOT:Test"};
  if (withZone) lines.push_back("HFTZNTIMEZONE:3");
  lines.push_back("HFGTYGLIDERTYPE:Kite");
  for (int i = 0; i < fixes; ++i) {
    char b[64];
    std::snprintf(b, sizeof b, "B1%05d4700849N00818478EA0123401300", i);
    lines.emplace_back(b);
  }
  lines.push_back("GABCDEF");
  lines.push_back("G123456");
  return lines;
}

TEST_F(M0Protocol, AFlightWithoutTimeZoneGetsTheInstrumentsOffset) {
  struct RowT {
    int offset;
    bool withZone;
    int fixes;
    bool ok;
    const char *inserted;
  };
  // Each row gives the simulator's UTC offset, whether the flight has its own time zone header,
  // its fixes, whether reception must succeed, and the header expected to be inserted (null for
  // none). The offset shows in hours with ":00", and a negative one keeps its sign, as in "-5:00".
  const RowT rows[] = {{2, false, 20, true, "HPTZNUTCOFFSET:2:00"},
                       {-5, false, 20, true, "HPTZNUTCOFFSET:-5:00"},
                       {2, true, 20, true, nullptr},
                       {2, false, 3, false, "HPTZNUTCOFFSET:2:00"}};  // 9 lines + the record
  for (const RowT &r : rows) {
    M0Rig rig;
    rig.sim.SetUtcOffset(r.offset);
    // The rig holds two flights, and ReceiveFlight(2) must fetch the second.
    rig.sim.flights = {Flight(1, false), Flight(r.fixes, r.withZone)};
    Session s(rig);
    s.com.Transfer().Start();
    ASSERT_TRUE(s.com.Identify());
    const bool ok = s.com.ReceiveFlight(2);
    // Request 0 is the identification. Request 1 asks for flight 2 by its zero-based number in two
    // digits, "01".
    EXPECT_EQ(rig.sim.Bodies()[1], "PTLTR,01");
    std::vector<std::string> expected = Flight(r.fixes, r.withZone);
    // Without the zone header the lines are A, date, pilot and glider type, so index 4 is right
    // after them.
    if (r.inserted) expected.insert(expected.begin() + 4, r.inserted);  // after the last H line
    EXPECT_EQ(s.com.Lines, expected) << r.offset;
    // Reception succeeds only with more than ten lines. With 20 fixes and no zone header there are
    // 4 + 20 + 2 + 1 = 27 lines. With 3 fixes there are 4 + 3 + 2 + 1 = 10, which fails even
    // though the lines are kept.
    EXPECT_EQ(ok, expected.size() > 10 && r.ok) << r.offset;
  }
}

TEST_F(M0Protocol, AFlightOfTenLinesFails) {
  M0Rig rig;
  // The flight already has a time zone header, so nothing is inserted and its ten lines stay ten.
  std::vector<std::string> lines{"AVOVU001", "HFDTE150709", "HFTZNTIMEZONE:0"};
  for (int i = 0; i < 7; ++i) lines.push_back("B1000004700849N00818478EA0123401300");
  rig.sim.flights = {lines};
  Session s(rig);
  s.com.Transfer().Start();
  ASSERT_TRUE(s.com.Identify());
  EXPECT_FALSE(s.com.ReceiveFlight(1));
  // The ten lines received stay in Lines even though the call fails.
  EXPECT_EQ(s.com.Lines.size(), 10u);
  // One more line makes eleven, and the same session then receives the flight.
  lines.push_back("GABC");
  rig.sim.flights = {lines};
  EXPECT_TRUE(s.com.ReceiveFlight(1));
}

TEST_F(M0Protocol, FlightListCollectsEveryLine) {
  M0Rig rig;
  rig.sim.flightList = {"PTLTL,03,00,15,07,09,10:23:45,01:02:03", "PTLTL,03,01,16,07,09,11:00:00,00:30:00",
                        "PTLTL,03,02,17,07,09,12:00:00,02:00:00"};
  Session s(rig);
  s.com.Transfer().Start();
  ASSERT_TRUE(s.com.Identify());
  ASSERT_TRUE(s.com.ReceiveFlightList());
  ASSERT_EQ(s.com.Lines.size(), 3u);
  // List lines are kept as received sentences without CR LF: "$", the body, "*" and the checksum
  // digits. The digits are cut here from the simulator's frame, after the "$", the body and the
  // "*".
  EXPECT_EQ(s.com.Lines[1], "$" + rig.sim.flightList[1] + "*" + qbsim::M0SimFrame(rig.sim.flightList[1]).substr(
                                                                   rig.sim.flightList[1].size() + 2, 2));
  rig.sim.flightList.clear();
  // An empty flight list makes ReceiveFlightList fail.
  EXPECT_FALSE(s.com.ReceiveFlightList());
}

// The pauses of the protocol at their real length, from the rig's
// timeline: 20 ms after each sentence, then 20 ms before the
// identification's reply and 10 ms before a memory reply.
TEST(M0Pauses, RealScale) {
  // No timing scale is set here, so the rig's timeline shows the pauses at full length.
  qbsim::ScopedLangTexts texts{qbsim::kM0Texts};
  M0Rig rig;
  Session s(rig);
  s.com.Transfer().Start();
  ASSERT_TRUE(s.com.Identify());
  uint8_t b[8];
  ASSERT_EQ(s.com.ReadMemory(0, b, 1), 1);
  s.com.SendAndWaitAck("PTLWPX,,");
  // There is one group per request: the send, the 20 ms pause after the sentence, then the wait
  // before the reply. Identification needs a single request with this rig, and the
  // acknowledgement's wait shows as 150 ms.
  const std::vector<std::string> expected{"tx", "sleep 20", "sleep 20", "tx", "sleep 20", "sleep 10",
                                          "tx", "sleep 20", "sleep 150"};
  EXPECT_EQ(rig.timeline, expected);
}

}  // namespace
