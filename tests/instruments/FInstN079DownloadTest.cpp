// The N079 flights: the flight directory of a list text, the list and a
// flight fetched from the simulator, and the program lines of the IGC copy.
#include "instruments/FInstTimings.h"
#include "instruments/N079/QBN079Download.h"
#include "sim/N079Sim/N079Rig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

using qbsim::N079Rig;

namespace {

// The reference day handed to ReadN079FlightDir; the cases resolve two-digit years against its
// year, so changing it can move a year such as 86 into another century.
const qbDateT kToday{2026, 12, 13};

// Wraps a list text as a memory record of type 23, the type the download gives a flight list, so
// ReadN079FlightDir can be fed plain text without the simulator.
instMemRecT ListOf(const std::string &text) {
  instMemRecT mem;
  mem.imType = 23;
  mem.SetText(text);
  return mem;
}

// One list line and the flDirRecT values expected from it; an empty date marks an entry that gets
// no date, with all other expected values zero.
struct DirCaseT {
  const char *name;
  const char *line;
  int flightNr;
  const char *date;
  int start, utc, duration, altMax, altMin, varioMax, varioMin;
};
void PrintTo(const DirCaseT &c, std::ostream *os) { *os << c.name; }

class N079FlightDir : public ::testing::TestWithParam<DirCaseT> {};

// Each line gets the CRLF a list line ends with, and exactly one entry must come of it. The flight
// number is the first field plus one (0 gives 1, 7 gives 8) even when nothing else reads, and the
// record mode is 2 for a dated entry and 0 for one without a date.
TEST_P(N079FlightDir, EntryOfAListLine) {
  const DirCaseT &c = GetParam();
  flDirListT dir;
  ASSERT_EQ(ReadN079FlightDir(ListOf(std::string(c.line) + "\r\n"), dir, kToday), 1);
  const flDirRecT &d = dir[0];
  EXPECT_EQ(d.drFlightNr, c.flightNr);
  EXPECT_EQ(d.drDate, c.date);
  EXPECT_EQ(d.drStart, c.start);
  EXPECT_EQ(d.drUtcOffset, c.utc);
  EXPECT_EQ(d.drDuration, c.duration);
  EXPECT_EQ(d.drAltMax, c.altMax);
  EXPECT_EQ(d.drAltMin, c.altMin);
  EXPECT_EQ(d.drVarioMax, c.varioMax);
  EXPECT_EQ(d.drVarioMin, c.varioMin);
  EXPECT_EQ(d.drRecMode, *c.date ? 2 : 0);
}

// Worked numbers of Full: start 10:31:05 is 10*3600+31*60+5 = 37865 s, duration 01:12:40 is 4360
// s, and vario 4.6 and -1.26 are kept in tenths as 46 and -13. An impossible day or an hour of 25
// leaves the whole entry but its number empty; unreadable vario fields such as "a" and "-" give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, N079FlightDir,
    ::testing::Values(
        DirCaseT{"DateDoesNotExist", "4;26.02.30;10:31:05;2;01:12:40;x;2411;1502;4.6;-1.26", 5, "", 0, 0, 0, 0, 0, 0, 0},
        DirCaseT{"TimeDoesNotRead", "4;26.07.14;25:31:05;2;01:12:40;x;2411;1502;4.6;-1.26", 5, "", 0, 0, 0, 0, 0, 0, 0},
        DirCaseT{"NoFields", "7", 8, "", 0, 0, 0, 0, 0, 0, 0},
        DirCaseT{"Full", "0;26.07.14;10:31:05;2;01:12:40;x;2411;1502;4.6;-1.26", 1, "2026.07.14", 37865, 2, 4360, 2411,
                 1502, 46, -13},
        // 25 h do not read as a time of day: the parts are added up.
        DirCaseT{"DurationOver24h", "1;26.07.14;10:31:05;0;25:10:00;;100;50;0.25;-0.35", 2, "2026.07.14", 37865, 0, 90600,
                 100, 50, 2, -4},
        // Two-digit years: 86 lies more than 40 years ahead of 2026.
        DirCaseT{"LastCentury", "2;86.01.02;00:00:00;-1;00:00:59;;0;0;0;0", 3, "1986.01.02", 0, -1, 59, 0, 0, 0, 0},
        DirCaseT{"LeapDay", "3;24.02.29;23:59:59;0;00:01:00;;0;0;a;-", 4, "2024.02.29", 86399, 0, 60, 0, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty text gives no entries; 130 lines stop at kFlDirCount, and dir[99] holding flight 100
// shows the entries keep list order. The last call shows that a line whose fields do not read
// still takes a slot, and that a line with only five fields still gets its date.
TEST(N079FlightDir, CountsEveryLineUpToTheDirectorysRoom) {
  flDirListT dir;
  EXPECT_EQ(ReadN079FlightDir(ListOf(""), dir, kToday), 0);
  std::string text;
  for (int i = 0; i < 130; ++i) text += std::to_string(i) + ";26.07.14;10:00:00;0;01:00:00;;1;1;1;1\r\n";
  EXPECT_EQ(ReadN079FlightDir(ListOf(text), dir, kToday), kFlDirCount);
  EXPECT_EQ(dir[99].drFlightNr, 100);
  EXPECT_EQ(ReadN079FlightDir(ListOf("x\r\n0;26.07.14;10:00:00;0;01:00:00\r\n"), dir, kToday), 2);
  EXPECT_EQ(dir[0].drDate, "");
  EXPECT_EQ(dir[1].drDate, "2026.07.14");
}

// The semicolon and the CR each end a field, so index 3, after the CR, is an empty field; blanks
// and the tab around a field are trimmed, and an empty field between two semicolons reads as "".
TEST(N079ListField, EveryDelimiterEndsAField) {
  EXPECT_EQ(GetListField(" a ;;\tc\r", 0), "a");
  EXPECT_EQ(GetListField(" a ;;\tc\r", 1), "");
  EXPECT_EQ(GetListField(" a ;;\tc\r", 2), "c");
  EXPECT_EQ(GetListField(" a ;;\tc\r", 3), "");
}

struct InsertCaseT {
  const char *name;
  std::vector<std::string> before, after;
};
void PrintTo(const InsertCaseT &c, std::ostream *os) { *os << c.name; }

class N079ProgramLines : public ::testing::TestWithParam<InsertCaseT> {};

// The product name and version go in as "L   " lines just before the final run of G lines;
// ClosingRun shows that a G line followed by B lines is not that run. Without G lines, with only G
// lines, or with no lines at all, the lines stay as they were.
TEST_P(N079ProgramLines, BeforeTheClosingGRun) {
  std::vector<std::string> lines = GetParam().before;
  InsertN079ProgramLines(lines, "Quillbar", "Version 1.0");
  EXPECT_EQ(lines, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, N079ProgramLines,
    ::testing::Values(InsertCaseT{"NoGLines", {"AVOV", "B1"}, {"AVOV", "B1"}},
                      InsertCaseT{"OnlyGLines", {"G1", "G2"}, {"G1", "G2"}},
                      InsertCaseT{"Empty", {}, {}},
                      InsertCaseT{"ClosingRun",
                                  {"AVOV", "G0", "B1", "G1", "G2"},
                                  {"AVOV", "G0", "B1", "L   Quillbar", "L   Version 1.0", "G1", "G2"}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- against the simulator

class N079Download : public ::testing::Test {
 protected:
  // The global paths and identity are saved here and restored in TearDown, so each test may change
  // them. The data folder becomes the temporary folder, where a fetched flight's qbN079.igc copy
  // lands. The product name carries a UTF-8 registered sign, which the flight test expects as the
  // single byte 0xAE.
  void SetUp() override {
    savedPaths_ = qbPaths;
    savedIdentity_ = qbIdentity;
    qbPaths.DataDir = dir_.path().string() + "/";
    qbIdentity.ProductName = "Quillbar\xC2\xAE";
    qbIdentity.VersionText = "Version 1.0, Dec. 13th 2026";
    rig.sim.SetIdentity(0x00051234, 0, 1121);
    rig.sim.flightList = {"0;26.07.14;10:31:05;2;01:12:40;x;2411;1502;4.6;-1.26",
                          "1;26.07.15;11:00:00;2;00:30:00;x;900;800;1.0;-1.0"};
    // The second flight ends with the two G lines before which the program lines go.
    rig.sim.flights = {"AVOV001\r\nB1\r\nG1\r\n", "AVOV002\r\nHFDTE150726\r\nB2\r\nB3\r\nGAB\r\nGCD\r\n"};
  }
  void TearDown() override {
    qbPaths = savedPaths_;
    qbIdentity = savedIdentity_;
  }

  qbtest::TempDir dir_;
  N079Rig rig;
  pathSettingsT savedPaths_;
  productIdentityT savedIdentity_;
};

// Flight number 0 asks for the list. The record takes type 23 and the serial's low 16 bits
// (0x00051234 gives 0x1234); each list line ends in CRLF, and Size is one more than Used, one byte
// past the text.
TEST_F(N079Download, ListAsTextWithTypeAndSerial) {
  rig.sim.Start();
  instMemRecT mem;
  ASSERT_EQ(DownloadN079Memory(mem, 0), 0);
  EXPECT_EQ(mem.imType, 23);
  EXPECT_EQ(mem.imSerial, 0x1234);
  EXPECT_EQ(std::string(mem.UsedText()), rig.sim.flightList[0] + "\r\n" + rig.sim.flightList[1] + "\r\n");
  EXPECT_EQ(mem.Size(), mem.Used() + 1);
  flDirListT dir;
  EXPECT_EQ(ReadN079FlightDir(mem, dir, kToday), 2);
  EXPECT_EQ(rig.seen.caption, "Receiving data (COM79)");
  EXPECT_EQ(rig.seen.messages.front(), "Connecting...\r\rSwitch the instrument on");
  EXPECT_EQ(rig.seen.messages.back(), "Connected: N079 GPS\rReading flights...");
  // identify, PA 0, the list's 500 ms
  EXPECT_EQ(rig.seen.pauses, (std::vector<unsigned>{40, 40, 500}));
}

// The timing scale of 0.01 shortens the waits; an empty list still gives a record of size 1 with
// nothing used.
TEST_F(N079Download, EmptyListGivesAnEmptyText) {
  ScopedInstTimingScale fast(0.01);
  rig.sim.flightList.clear();
  rig.sim.Start();
  instMemRecT mem;
  ASSERT_EQ(DownloadN079Memory(mem, 0), 0);
  EXPECT_EQ(mem.Used(), 0u);
  EXPECT_EQ(mem.Size(), 1u);
}

// Flight 2 is asked for as ACT_21_01, one less than its number. The same bytes, with the program
// lines and the registered sign as the single byte 0xAE, are both in the record and in qbN079.igc.
TEST_F(N079Download, FlightGetsTheProgramLinesAndItsCopy) {
  rig.sim.Start();
  instMemRecT mem;
  ASSERT_EQ(DownloadN079Memory(mem, 2), 0);
  const std::string expected =
      "AVOV002\r\nHFDTE150726\r\nB2\r\nB3\r\nL   Quillbar\xAE\r\nL   Version 1.0, Dec. 13th 2026\r\nGAB\r\nGCD\r\n";
  EXPECT_EQ(std::string(mem.UsedText()), expected);
  EXPECT_EQ(qbtest::ReadFileBytes(dir_ / "qbN079.igc"), expected);
  EXPECT_EQ(rig.sim.Requests().back(), "ACT_21_01");
  // identify, PA 0, the flight's 500 ms; then the idle end of the answer.
  EXPECT_EQ(rig.seen.pauses, (std::vector<unsigned>{40, 40, 500}));
}

// A silent instrument and a cancel at the fourth look give -2 with no block, and imType stays 0,
// unlike the failures below, which leave 23.
TEST_F(N079Download, CancelWinsAndLeavesNothing) {
  ScopedInstTimingScale fast(0.01);
  rig.sim.faults.silent = true;
  rig.sim.Start();
  rig.cancelAtLook = 4;
  instMemRecT mem;
  EXPECT_EQ(DownloadN079Memory(mem, 0), -2);
  EXPECT_FALSE(mem.HasBlock());
  EXPECT_EQ(mem.imType, 0);
}

struct FetchFaultT {
  const char *name;
  std::function<void(qbsim::N079Sim &)> fault;
  int flightNr;
  const char *error;  // "" none
};
void PrintTo(const FetchFaultT &c, std::ostream *os) { *os << c.name; }

class N079DownloadFault : public N079Download, public ::testing::WithParamInterface<FetchFaultT> {};

// Each failure gives -1 and no block, while the type is already set to 23; an error is shown once,
// or not at all when an answer is just missing.
TEST_P(N079DownloadFault, NoBlockAndItsError) {
  const FetchFaultT &c = GetParam();
  ScopedInstTimingScale fast(0.01);
  c.fault(rig.sim);
  rig.sim.Start();
  instMemRecT mem;
  EXPECT_EQ(DownloadN079Memory(mem, c.flightNr), -1);
  EXPECT_FALSE(mem.HasBlock());
  EXPECT_EQ(mem.imType, 23);
  EXPECT_EQ(rig.seen.errors, *c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
}

// ACT_20_00 is the list request and ACT_21_00 the request for flight 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, N079DownloadFault,
    ::testing::Values(
        FetchFaultT{"CutList", [](qbsim::N079Sim &s) { s.faults.cutAnswers = true; }, 0, "Incomplete answer"},
        FetchFaultT{"NoListAnswer", [](qbsim::N079Sim &s) { s.rawAnswers["ACT_20_00"] = ""; }, 0, ""},
        FetchFaultT{"NoFlightAnswer", [](qbsim::N079Sim &s) { s.rawAnswers["ACT_21_00"] = ""; }, 1, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The data folder does not exist, so the copy cannot be written; the fetched flight is dropped and
// the single error names the full path.
TEST_F(N079Download, UnwritableCopyIsAnError) {
  ScopedInstTimingScale fast(0.01);
  qbPaths.DataDir = (dir_.path() / "missing" / "").string();
  rig.sim.Start();
  instMemRecT mem;
  EXPECT_EQ(DownloadN079Memory(mem, 1), -1);
  EXPECT_FALSE(mem.HasBlock());
  ASSERT_EQ(rig.seen.errors.size(), 1u);
  EXPECT_EQ(rig.seen.errors[0], "Cannot write '" + qbPaths.DataDir + "qbN079.igc': No folder to write into.");
}

}  // namespace

namespace {

// After RegisterN079InstRoutines, types 23 and 24 both have all four slots. The local Unregister
// clears the family in its destructor, so a failed assertion that returns early still leaves the
// table empty. The directory read from the downloaded list feeds its first flight number, 1, to
// fetch, which returns flight 1's text.
TEST_F(N079Download, ServesBothTypesThroughTheTypeTable) {
  ScopedInstTimingScale fast(0.01);
  rig.sim.Start();
  RegisterN079InstRoutines();
  struct Unregister {
    ~Unregister() { RegisterInstFamily(InstFamilyET::ifN079EC, {}); }
  } unregister;
  for (int type : {23, 24}) {
    const instSlotsT &slots = InstSlots(type);
    EXPECT_TRUE(slots.download && slots.readDir && slots.fetch && slots.readDownloadDir) << type;
  }
  instMemRecT mem;
  ASSERT_EQ(InstSlots(23).download(mem), 0);
  flDirListT dir;
  EXPECT_EQ(InstSlots(23).readDownloadDir(mem, dir), 2);
  EXPECT_EQ(dir[1].drFlightNr, 2);
  instMemRecT flight;
  ASSERT_EQ(InstSlots(23).fetch(flight, dir[0].drFlightNr), 0);
  EXPECT_EQ(std::string(flight.UsedText()).substr(0, 9), "AVOV001\r\n");
}

}  // namespace
