// M000 flights: the list and one flight from the simulator through the
// download routine, and the flight directory read from a list.
#include "app/QBIdentity.h"
#include "instruments/FInstTimings.h"
#include "instruments/M000/FInstM0Download.h"
#include "sim/M000Sim/M000Rig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using qbsim::M0FaultT;
using qbsim::M0Rig;
using K = qbsim::M0FaultT::KindET;

namespace {

// A list line body as the instrument sends it; framed by the simulator.
std::string Long(int nr, const char *date, const char *start, const char *duration) {
  // Pads flight numbers below 10 to two digits, so Long(3, ...) gives "PTLTL,03,03,...". The date,
  // start and duration arrive as fields that are already formatted.
  return std::string("PTLTL,03,") + (nr < 10 ? "0" : "") + std::to_string(nr) + "," + date + "," + start + "," +
         duration;
}

// Joins the framed list sentences into a memory record's text and marks the record with the model
// type that ReadM0FlightDir checks.
instMemRecT ListRecord(int type, const std::vector<std::string> &bodies) {
  std::string text;
  for (const auto &b : bodies) text += qbsim::M0SimFrame(b);
  instMemRecT mem;
  mem.imType = static_cast<uint8_t>(type);
  mem.SetText(text);
  return mem;
}

// Dates arrive as day, month and two-digit year and read as "2009.07.15". Times read as seconds:
// 10:23:45 is 37425 and 01:02:03 is 3723.
TEST(M0FlightDir, LongLinesGiveStartAndDuration) {
  instMemRecT mem = ListRecord(20, {Long(0, "15,07,09", "10:23:45", "01:02:03"), Long(1, "16,07,09", "11:00:00", "00:30:00"),
                                    Long(2, "29,02,08", "12:00:00", "02:00:00")});
  flDirListT dir;
  ASSERT_EQ(ReadM0FlightDir(mem, dir), 3);
  EXPECT_EQ(dir[0].drDate, "2009.07.15");
  EXPECT_EQ(dir[0].drStart, 10 * 3600 + 23 * 60 + 45);
  EXPECT_EQ(dir[0].drDuration, 3723);
  // drFirst and drFlightNr both count the entries from 1, in list order.
  EXPECT_EQ(dir[0].drFirst, 1);
  EXPECT_EQ(dir[1].drFirst, 2);
  EXPECT_EQ(dir[2].drDate, "2008.02.29");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dir[i].drFlightNr, i + 1);
    EXPECT_EQ(dir[i].drRecMode, 2);
  }
}

// The short form has a date and a duration but no start time, and types 14 and 13 accept it.
TEST(M0FlightDir, ShortLinesOfTheSmallModelsHaveNoStart) {
  const std::vector<std::string> bodies{"PTLTL,03,00,15,07,09,01:02:03", "PTLTL,03,01,16,07,09,00:30:00"};
  // Checks the length of the short form, which is what sets it apart from the long form.
  ASSERT_EQ(qbsim::M0SimFrame(bodies[0]).size(), 33u + 2);  // 33 characters and CR LF
  for (int type : {14, 13}) {
    instMemRecT mem = ListRecord(type, bodies);
    flDirListT dir;
    ASSERT_EQ(ReadM0FlightDir(mem, dir), 2);
    // With no start time, drStart takes the entry's position in the list, 1 and 2.
    EXPECT_EQ(dir[0].drStart, 1);
    EXPECT_EQ(dir[1].drStart, 2);
    EXPECT_EQ(dir[0].drDuration, 3723);
    EXPECT_EQ(dir[1].drDuration, 1800);
  }
  // On a large model the same lines are no list lines.
  instMemRecT mem = ListRecord(20, bodies);
  flDirListT dir;
  EXPECT_EQ(ReadM0FlightDir(mem, dir), 0);
}

TEST(M0FlightDir, BadLinesAndSubstitutes) {
  // Five lines give three entries. The line too short for a list line is dropped and one more is
  // dropped. Impossible dates still give an entry, with a substitute date.
  instMemRecT mem = ListRecord(8, {Long(0, "15,13,09", "10:00:00", "01:00:00"),   // month 13
                                   "PTLTL,garbage",                               // too short
                                   Long(1, "31,04,09", "10:00:00", "01:00:00"),   // 31 April
                                   Long(2, "01,05,09", "00:00:00", "01:00:00"),   // start 0
                                   Long(3, "01,05,09", "1x:00:00", "01:00:00")});  // no number
  flDirListT dir;
  ASSERT_EQ(ReadM0FlightDir(mem, dir), 3);
  EXPECT_EQ(dir[0].drDate, "1111.11.11");
  EXPECT_EQ(dir[1].drDate, "1111.11.11");
  // Flight numbers count only the kept entries, so the second kept line is flight 2.
  EXPECT_EQ(dir[1].drFlightNr, 2);
  // 40271 s is 11:11:11 on the clock.
  EXPECT_EQ(dir[2].drStart, 40271);
  EXPECT_EQ(dir[2].drFirst, 3);
  // Wrong types and empty records give nothing.
  instMemRecT other = ListRecord(16, {Long(0, "15,07,09", "10:00:00", "01:00:00")});
  EXPECT_EQ(ReadM0FlightDir(other, dir), 0);
  instMemRecT empty;
  empty.imType = 20;
  EXPECT_EQ(ReadM0FlightDir(empty, dir), 0);
}

TEST(M0FlightDir, StopsAtOneHundredEntries) {
  std::vector<std::string> bodies;
  // The flight numbers wrap at 100 through i % 100 across 130 lines. The directory stops after 100
  // entries, the last being flight 100.
  for (int i = 0; i < 130; ++i) bodies.push_back(Long(i % 100, "15,07,09", "10:00:00", "01:00:00"));
  instMemRecT mem = ListRecord(20, bodies);
  flDirListT dir;
  EXPECT_EQ(ReadM0FlightDir(mem, dir), 100);
  EXPECT_EQ(dir[99].drFlightNr, 100);
}

class M0Download : public ::testing::Test {
 protected:
  // Points the data folder at a temporary directory, with the trailing slash that path joins need,
  // so the flight copy lands there. The destructor restores the old folder.
  M0Download() {
    savedDataDir_ = qbPaths.DataDir;
    qbPaths.DataDir = dir_.path().string() + "/";
  }
  ~M0Download() override { qbPaths.DataDir = savedDataDir_; }
  qbsim::ScopedLangTexts texts{qbsim::kM0Texts};
  ScopedInstTimingScale scale{0.1};
  qbtest::TempDir dir_;
  std::string savedDataDir_;
};

// A flight of 4 headers (time zone 2), the given B fixes and the given G lines; Flight(5, 2) makes
// 11 lines.
std::vector<std::string> Flight(int fixes, int gLines) {
  std::vector<std::string> lines{"AVOVU001", "HFDTE150709", "HFTZNTIMEZONE:2", "HFPLTPILOT:Test"};
  for (int i = 0; i < fixes; ++i) lines.push_back("B1000004700849N00818478EA0123401300");
  for (int i = 0; i < gLines; ++i) lines.push_back("G0123456789ABCDEF");
  return lines;
}

TEST_F(M0Download, TheListThenAFlight) {
  M0Rig rig(qbsim::M0Profile(20, "3.23"));
  rig.sim.flightList = {Long(0, "15,07,09", "10:23:45", "01:02:03"), Long(1, "16,07,09", "11:00:00", "00:30:00"),
                        Long(2, "17,07,09", "12:00:00", "02:00:00")};
  rig.sim.flights = {Flight(12, 2), Flight(15, 2), Flight(12, 0)};
  instMemRecT mem;
  // Flight number 0 downloads the list, and a result of 0 means success. The record takes the
  // model type and serial of the identified instrument.
  ASSERT_EQ(DownloadM0Memory(mem, 0), 0);
  EXPECT_EQ(mem.imType, 20);
  EXPECT_EQ(mem.imSerial, 1020);
  flDirListT dir;
  ASSERT_EQ(ReadM0FlightDir(mem, dir), 3);
  EXPECT_EQ(rig.seen.caption, "Receive (COM78)");
  // The first message is the search, and the last one names the found model, its firmware and its
  // serial.
  EXPECT_EQ(rig.seen.messages.front(), "Searching...\r\rFlights");
  EXPECT_EQ(rig.seen.messages.back(), "Found: N060 GPS Vers.3.23, #1020\rReading flights...");

  instMemRecT flight;
  // Flight 2 is requested as "01", its zero-based number.
  ASSERT_EQ(DownloadM0Memory(flight, 2), 0);
  EXPECT_EQ(rig.sim.Bodies().back(), "PTLTR,01");
  std::vector<std::string> expected = Flight(15, 2);
  // Two L lines with the product's name and version go in just before the two G lines.
  expected.insert(expected.end() - 2, {"L   " + qbIdentity.ProductName, "L   " + qbIdentity.VersionText});
  std::string text;
  for (const auto &l : expected) text += l + "\r\n";
  EXPECT_EQ(std::string(flight.UsedText()), text);
  // The record's text, with each line ending in CR LF, is also written as qbM000.igc in the data
  // folder.
  EXPECT_EQ(qbtest::ReadFileBytes(dir_ / "qbM000.igc"), text);

  // A flight without signature lines gets no L lines.
  instMemRecT plain;
  ASSERT_EQ(DownloadM0Memory(plain, 3), 0);
  // Flight 3 has no G lines, so no L line is inserted.
  EXPECT_EQ(std::string(plain.UsedText()).find("\r\nL   "), std::string::npos);
}

// A flight whose copy in the data folder cannot be written: the transfer's
// error names the copy and why.
TEST_F(M0Download, AFlightCopyThatCannotBeWrittenIsNamedWithWhy) {
  M0Rig rig(qbsim::M0Profile(20, "3.23"));
  rig.sim.flightList = {Long(0, "15,07,09", "10:23:45", "01:02:03")};
  rig.sim.flights = {Flight(12, 2)};
  // The data folder now names a subfolder that does not exist, so the copy cannot be written while
  // the download itself goes ahead.
  qbPaths.DataDir = (dir_ / "fehlt").string() + "/";
  instMemRecT flight;
  DownloadM0Memory(flight, 1);
  EXPECT_EQ(rig.seen.errors, std::vector<std::string>{"Cannot write '" + qbPaths.DataDir +
                                                      "qbM000.igc': No folder to write into."});
}

TEST_F(M0Download, FailuresLeaveNoBlock) {
  struct RowT {
    const char *name;
    int flightNr;
    M0FaultT fault;
    // Empty means no cancel; otherwise the rig reports a cancel at that look.
    std::optional<int> cancelAt;
    int result;
    bool error;
  };
  // A silent list gives 0 with an error, and a late list that gets cancelled gives -2 with no
  // error. A flight cut to 10 lines gives -2 with an error, as does a flight number the instrument
  // lacks.
  const RowT rows[] = {
      {"ListSilent", 0, {K::silenceEC, "PTLTL", -1}, {}, 0, true},
      {"ListCancelled", 0, {K::lateEC, "PTLTL", -1, 0, -1, 1000}, 4, -2, false},
      {"FlightCut", 1, {K::dropEC, "PTLTR", 1, 0, 3}, {}, -2, true},  // 10 lines left
      {"FlightMissing", 5, {K::silenceEC, "PTLNONE", 1}, {}, -2, true},
  };
  for (const RowT &r : rows) {
    SCOPED_TRACE(r.name);
    M0Rig rig(qbsim::M0Profile(8, "2.20"));
    rig.sim.flightList = {Long(0, "15,07,09", "10:23:45", "01:02:03")};
    std::vector<std::string> eleven = Flight(5, 2);
    rig.sim.flights = {eleven};
    // Eleven lines is just long enough, so losing one line to the fault leaves ten, and the
    // download must fail.
    ASSERT_EQ(eleven.size(), 11u);
    rig.sim.AddFault(r.fault);
    rig.cancelAtLook = r.cancelAt;
    instMemRecT mem;
    EXPECT_EQ(DownloadM0Memory(mem, r.flightNr), r.result);
    // No failure leaves a block in the record.
    EXPECT_FALSE(mem.HasBlock());
    EXPECT_EQ(rig.seen.errors.empty(), !r.error);
  }
}

}  // namespace
