// IGC reading, the stationary-fix filter, the header fields and the tool's
// own G record.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "ContestTestSupport.h"
#include "igcfile.h"
#include "support/IgcCleanCases.h"
#include "support/IgcLogEnds.h"
#include "support/IgcSpoil.h"

namespace {

using hmtest::RecordingMessages;

struct BRecordCase {
  const char *name;
  const char *line;
  bool parses;
  double lat = 0, lon = 0;
  int valid = 0;
  double gps = 0, pressure = 0;
  int hour = 0, minute = 0, second = 0;
};

class ParseBRecordTest : public ::testing::TestWithParam<BRecordCase> {};

TEST_P(ParseBRecordTest, ReadsEveryFieldOrRejectsTheLine) {
  const BRecordCase &c = GetParam();
  hm::IgcRecordParser parser;
  parser.year = 2007;
  parser.month = 5;
  parser.day = 1;
  parser.counter = 41;
  auto p = parser.ParseBRecord(c.line);
  ASSERT_EQ(p.has_value(), c.parses);
  if (!c.parses) {
    EXPECT_EQ(parser.counter, 41);
    return;
  }
  EXPECT_NEAR(p->latitude, c.lat, 1e-12);
  EXPECT_NEAR(p->longitude, c.lon, 1e-12);
  EXPECT_EQ(p->valid, c.valid);
  EXPECT_EQ(p->altitude, c.gps);
  EXPECT_EQ(p->secondAltitude, c.pressure);
  EXPECT_EQ(p->unit, hm::kUnitMetres);
  EXPECT_EQ(p->time, hm::SecondsSince1990(2007, 5, 1, c.hour, c.minute, c.second));
  EXPECT_EQ(p->index, 41);
  EXPECT_EQ(parser.counter, 42);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseBRecordTest,
    ::testing::Values(
        BRecordCase{"NorthWest", "B1101355206343N00006198WA0058700558", true, 52 + 6.343 / 60, -(6.198 / 60), 1, 558,
                    587, 11, 1, 35},
        BRecordCase{"SouthEast", "B2343253351234S15112345EA0012300456", true, -(33 + 51.234 / 60),
                    151 + 12.345 / 60, 1, 456, 123, 23, 43, 25},
        BRecordCase{"InvalidFix", "B0747164521888N00633473EV0242702427", true, 45 + 21.888 / 60, 6 + 33.473 / 60, 0,
                    2427, 2427, 7, 47, 16},
        BRecordCase{"NegativeAltitudes", "B0747164521888N00633473EA-0012-0034", true, 45 + 21.888 / 60,
                    6 + 33.473 / 60, 1, -34, -12, 7, 47, 16},
        BRecordCase{"WithLineEnd", "B0747164521888N00633473EA0242702427\r\n", true, 45 + 21.888 / 60,
                    6 + 33.473 / 60, 1, 2427, 2427, 7, 47, 16},
        BRecordCase{"WithExtensions", "B0747164521888N00633473EA02427024270123456", true, 45 + 21.888 / 60,
                    6 + 33.473 / 60, 1, 2427, 2427, 7, 47, 16},
        // The extremes of the earth are places.
        BRecordCase{"NorthPoleDateLine", "B0000009000000N18000000WA0000000000", true, 90, -180, 1, 0, 0, 0, 0, 0},
        BRecordCase{"LastSecondOfTheDay", "B2359594521888N00633473EA0242702427", true, 45 + 21.888 / 60,
                    6 + 33.473 / 60, 1, 2427, 2427, 23, 59, 59},
        // No place or time of day: a garbled record, taken for none.
        BRecordCase{"LatitudeBeyond90", "B1101359906343N00006198WA0058700558", false},
        BRecordCase{"LatitudeJustBeyond90", "B1101359000001N00006198WA0058700558", false},
        BRecordCase{"LongitudeBeyond180", "B1101355206343N18000001WA0058700558", false},
        BRecordCase{"LatitudeMinutes60", "B1101355260000N00006198WA0058700558", false},
        BRecordCase{"LongitudeMinutes60", "B1101355206343N00060000WA0058700558", false},
        BRecordCase{"Hour24", "B2400005206343N00006198WA0058700558", false},
        BRecordCase{"Second60", "B1101605206343N00006198WA0058700558", false},
        BRecordCase{"LetterInLatitude", "B11013552O6343N00006198WA0058700558", false},
        BRecordCase{"BlankInTime", "B11 1355206343N00006198WA0058700558", false},
        BRecordCase{"NoHemisphere", "B1101355206343X00006198WA0058700558", false},
        // A validity other than "A" or "V": a broken record, no fix.
        BRecordCase{"ValidityX", "B1101355206343N00006198WX0058700558", false},
        BRecordCase{"ValidityDigit", "B1101355206343N00006198W00058700558", false},
        // Too short to hold the GPS altitude: never read past the end.
        BRecordCase{"MissingLastDigit", "B0747164521888N00633473EA024270242", false},
        BRecordCase{"ShortWithLineEnd", "B0747164521888N00633473EA02427\r\n", false},
        BRecordCase{"NotAFix", "H0747164521888N00633473EA0242702427", false}, BRecordCase{"Empty", "", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HeaderValue, TakesTheTextAfterOneColonUpToTheLineEnd) {
  EXPECT_EQ(hm::HeaderValue("HFPLTPILOT:Hans Muster", 10), "Hans Muster");
  EXPECT_EQ(hm::HeaderValue("HFDTE310503", 5), "310503");
  EXPECT_EQ(hm::HeaderValue("HOSITSite:Fiesch\r\n", 9), "Fiesch");
  EXPECT_EQ(hm::HeaderValue("HFPLTPILOT::Two", 10), ":Two");
  EXPECT_EQ(hm::HeaderValue("HFSITSite:", 9), "");
  EXPECT_EQ(hm::HeaderValue("HFDTE", 5), "");
  EXPECT_EQ(hm::HeaderValue("HFDTE", 50), "");
}

TEST(GRecordCrc, IsTheStandardCrc32) {
  EXPECT_EQ(hm::GRecordCrc("123456789"), 0xCBF43926u);
  EXPECT_EQ(hm::GRecordCrc(""), 0u);
}

TEST(GRecordSubstitute, LeavesTheFirstCharacterAndChainsReplacements) {
  std::string text = "000";
  hm::GRecordSubstitute(text);
  // Position 1 (odd) maps "0" to "K"; position 2 (even) maps "0" to "7",
  // which a later test maps to "E", which a later one maps to "8".
  EXPECT_EQ(text, "0K8");
  text = "F";
  hm::GRecordSubstitute(text);
  EXPECT_EQ(text, "F");
  text = "";
  hm::GRecordSubstitute(text);
  EXPECT_EQ(text, "");
}

// The lines of the golden signed file, as the tool's writer gets them.
const std::vector<std::string> &SignedLines() {
  static const std::vector<std::string> lines = {
      "AXHM GPSmap 60, 4.00,Hollowmap 2007.1\r\n", "HPDTE010507\r\n", "HPPLTPilot:Anna Maria Muster\r\n",
      "HPGIDGliderID:Sigma 8\r\n", "HPCCLCompetitionclass:3\r\n", "HPGTYGlidertype:HB-123\r\n",
      "HFGPSGPS:GPSmap 60\r\n", "HFRFWFirmwareversion:4.00\r\n", "HFDTM100GPSDatum:WGS-1984\r\n",
      "HPTZNTimezone: 00:00\r\n", "HPSITSite:Fiesch\r\n", "B1000004625000N00808000EA0200002100\r\n",
      "B1001004625500N00808500EA0205002150\r\n", "B1002004626000N00809000EA0210002200\r\n",
      "B1003004626500N00809500EA0215002250\r\n", "B1004004627000N00810000EA0220002300\r\n",
      "B1005004627500N00810500EA0225002350\r\n", "B1006004628000N00811000EA0230002400\r\n",
      "LXHM Hollowmap 2007.1\r\n"};
  return lines;
}

TEST(IgcLineWriter, WritesTheGoldenSignedFile) {
  std::ostringstream out;
  hm::IgcLineWriter writer(out);
  for (const auto &line : SignedLines()) ASSERT_EQ(writer.WriteIgcLine(line), 0);
  ASSERT_EQ(writer.WriteGRecord(1, 5, 2007), 0);
  EXPECT_EQ(out.str(), qbtest::ReadFileBytes(hmtest::TestData("signed_flight.igc")));
  EXPECT_EQ(hm::GRecordLine(writer.Digest(), 1, 5, 2007), "GBN1VAN4T1NAT1X8HAHAW1Z8L");
  // L and G lines stay out of the digest; line ends too.
  EXPECT_EQ(writer.Digest().find("LXHM"), std::string::npos);
  EXPECT_EQ(writer.Digest().find('\r'), std::string::npos);
}

TEST(IgcLineWriter, ReportsAWriteError) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  hm::IgcLineWriter writer(out);
  EXPECT_EQ(writer.WriteIgcLine("HPDTE010507\r\n"), 8);
  EXPECT_EQ(writer.WriteGRecord(1, 5, 2007), 8);
}

struct ReadOutcome {
  int code = -1;
  hm::ResultRecord record;
  std::string pilot;
  std::unique_ptr<hm::geoline> track;
  RecordingMessages messages;
};

std::unique_ptr<ReadOutcome> Read(const std::string &path) {
  auto out = std::make_unique<ReadOutcome>();
  hm::IgcRecordParser parser;
  out->code = hm::ReadIgcTrack(path, parser, out->record, out->pilot, out->track, out->messages);
  return out;
}

std::string Join(const std::vector<std::string> &lines) {
  std::string text;
  for (const auto &l : lines) text += l;
  return text;
}

TEST(ReadIgcTrack, AcceptsTheToolsOwnSignature) {
  auto r = Read(hmtest::TestData("signed_flight.igc").string());
  EXPECT_EQ(r->code, 0);
  EXPECT_EQ(r->record.gRecordState, hm::kGoodGRecord);
  EXPECT_TRUE(r->messages.boxes.empty());
  EXPECT_EQ(r->record.dateText, "01.05.2007");
  EXPECT_EQ(r->record.flightYear, 2007);
  EXPECT_EQ(r->record.flightMonth, 5);
  EXPECT_EQ(r->record.flightDay, 1);
  EXPECT_EQ(r->record.startPlace, "Fiesch");
  EXPECT_EQ(r->record.firstName, "Anna Maria");
  EXPECT_EQ(r->record.name, "Muster");
  EXPECT_EQ(r->pilot, "Anna Maria Muster");
  EXPECT_EQ(r->record.timeText, "10:00 - 10:06");
  EXPECT_EQ(r->record.hasAltitude, 1);
  ASSERT_EQ(r->track->size(), 7u);
  EXPECT_EQ(r->track->Points()[6]->index, 6);
  EXPECT_EQ(r->track->Points()[0]->time, hm::SecondsSince1990(2007, 5, 1, 10, 0, 0));
  EXPECT_NEAR(r->track->minCorner.latitude, 46 + 25.0 / 60, 1e-12);
  EXPECT_NEAR(r->track->maxCorner.longitude, 8 + 11.0 / 60, 1e-12);
}

TEST(ReadIgcTrack, LineEndsDoNotChangeTheSignature) {
  qbtest::TempDir dir;
  std::string text = qbtest::ReadFileBytes(hmtest::TestData("signed_flight.igc"));
  std::string lf;
  for (char c : text)
    if (c != '\r') lf += c;
  auto r = Read(hmtest::WriteText(dir, "lf.igc", lf));
  EXPECT_EQ(r->record.gRecordState, hm::kGoodGRecord);
  EXPECT_TRUE(r->messages.boxes.empty());
}

TEST(ReadIgcTrack, AChangedFixBreaksTheSignatureWithTwoWarnings) {
  qbtest::TempDir dir;
  std::string text = qbtest::ReadFileBytes(hmtest::TestData("signed_flight.igc"));
  std::size_t at = text.find("B1003004626500N");
  text.replace(at + 14, 1, "S");
  auto r = Read(hmtest::WriteText(dir, "changed.igc", text));
  EXPECT_EQ(r->code, 0);
  EXPECT_EQ(r->record.gRecordState, hm::kBadGRecord);
  ASSERT_EQ(r->messages.boxes.size(), 2u);
  EXPECT_EQ(r->messages.boxes[0].text, "ACHTUNG!\nDiese IGC Datei wurde verändert\nund hat keinen gültigen G-Record!");
  EXPECT_EQ(r->messages.boxes[0].caption, "Message");
  EXPECT_TRUE(r->messages.boxes[0].centred);
  EXPECT_EQ(r->messages.boxes[1].text, "ACHTUNG!\nDiese IGC Datei wurde manipuliert!\n");
}

TEST(ReadIgcTrack, AnotherWritersGRecordIsNotChecked) {
  qbtest::TempDir dir;
  std::string text = qbtest::ReadFileBytes(hmtest::TestData("signed_flight.igc"));
  text.replace(text.find("Hollowmap 2007.1"), 9, "OtherTool");
  auto r = Read(hmtest::WriteText(dir, "other.igc", text));
  EXPECT_EQ(r->record.gRecordState, hm::kForeignGRecord);
  EXPECT_TRUE(r->messages.boxes.empty());
}

TEST(ReadIgcTrack, WarnsOnceWhenThereIsNoGRecord) {
  qbtest::TempDir dir;
  std::vector<std::string> lines = SignedLines();
  auto r = Read(hmtest::WriteText(dir, "unsigned.igc", Join(lines)));
  EXPECT_EQ(r->code, 0);
  EXPECT_EQ(r->record.gRecordState, hm::kNoGRecord);
  ASSERT_EQ(r->messages.boxes.size(), 1u);
  EXPECT_EQ(r->messages.boxes[0].text, "ACHTUNG!\nDiese IGC Datei enthält keinen G-Record!");
  EXPECT_EQ(r->messages.boxes[0].caption, "Message");
}

TEST(ReadIgcTrack, DropsStationaryFixesAndRejectsTooFewPoints) {
  qbtest::TempDir dir;
  // Six fixes; the 2nd repeats the 1st place and the 5th the 4th: the first of
  // each pair goes.
  std::string text =
      "AXXX\r\nHFDTE010507\r\n"
      "B1000004625000N00808000EA0200002100\r\n"
      "B1000014625000N00808000EA0200002100\r\n"
      "B1001004625500N00808500EA0205002150\r\n"
      "B1002004626000N00809000EA0210002200\r\n"
      "B1002014626000N00809000EA0210002200\r\n"
      "B1003004626500N00809500EA0215002250\r\n";
  auto r = Read(hmtest::WriteText(dir, "short.igc", text));
  EXPECT_EQ(r->code, 4);
  ASSERT_EQ(r->track->size(), 4u);
  EXPECT_EQ(r->track->Points()[0]->index, 1);
  EXPECT_EQ(r->track->Points()[2]->index, 4);
  ASSERT_EQ(r->messages.boxes.size(), 2u);  // no G record, too few points
  EXPECT_EQ(r->messages.boxes[1].text,
            "Nicht genügend Trackpunkte (4)!\n(Achtung: stationäre Punkte wurde wegoptimiert)");
  EXPECT_EQ(r->messages.boxes[1].caption, "Fehler !");
  EXPECT_EQ(r->messages.boxes[1].icon, hm::MessageIcon::Error);
}

// A name that holds no file the tool may read: refused before it is
// opened or read (a FIFO would wait for a writer, a device never end), with
// the box naming the file and the reason.
TEST(ReadIgcTrack, AFileThatCannotBeOpenedGivesEight) {
  qbtest::TempDir dir;
  qbtest::GuardedFifo fifo(dir / "fifo.igc");
  std::filesystem::create_symlink("/dev/null", dir / "device.igc");
  std::filesystem::create_directory(dir / "folder.igc");
  // Sparse: a reader that read it would still end.
  qbtest::WriteFileBytes(dir / "big.igc", "");
  std::filesystem::resize_file(dir / "big.igc", hm::kMostIgcBytes + 1);
  const struct {
    std::string path;
    const char *why;
  } cases[] = {
      {(dir / "missing.igc").string(), "Die Datei existiert nicht."},
      {fifo.path().string(), "FIFO"},
      {(dir / "device.igc").string(), "Gerät"},
      {(dir / "folder.igc").string(), "Ordner"},
      {(dir / "big.igc").string(), "größer als 134217728 Bytes"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    auto r = Read(c.path);
    EXPECT_EQ(r->code, 8);
    ASSERT_EQ(r->messages.boxes.size(), 1u);
    EXPECT_EQ(r->messages.boxes[0].text.rfind("IGC Datei " + c.path + " kann nicht geöffnet werden!\n", 0), 0u)
        << r->messages.boxes[0].text;
    EXPECT_NE(r->messages.boxes[0].text.find(c.why), std::string::npos) << r->messages.boxes[0].text;
    EXPECT_EQ(r->messages.boxes[0].caption, "Fehler !");
    EXPECT_EQ(r->track, nullptr);
  }
  EXPECT_EQ(fifo.Opens(), 0);
}

TEST(ReadIgcTrack, AnEmptyPathReadsNothing) {
  auto r = Read("");
  EXPECT_EQ(r->code, 0);
  EXPECT_EQ(r->track, nullptr);
  EXPECT_TRUE(r->messages.boxes.empty());
}

std::string FiveFixes() {
  return "B1000004625000N00808000EA0200002100\r\n"
         "B1001004625500N00808500EA0205002150\r\n"
         "B1002004626000N00809000EA0210002200\r\n"
         "B1003004626500N00809500EA0215002250\r\n"
         "B1004004627000N00810000EA0220002300\r\n";
}

struct HeaderCase {
  const char *name;
  const char *headers;
  const char *date, *firstName, *lastName, *site, *birthday;
};

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, FillsTheFlightHeader) {
  const HeaderCase &c = GetParam();
  qbtest::TempDir dir;
  hm::IgcRecordParser parser;
  ReadOutcome out;
  out.record.firstName = "Kept";
  out.code = hm::ReadIgcTrack(hmtest::WriteText(dir, "h.igc", std::string("AXXX\r\n") + c.headers + FiveFixes()),
                              parser, out.record, out.pilot, out.track, out.messages);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.record.dateText, c.date);
  EXPECT_EQ(out.record.firstName, c.firstName);
  EXPECT_EQ(out.record.name, c.lastName);
  EXPECT_EQ(out.record.startPlace, c.site);
  EXPECT_EQ(out.record.birthday, c.birthday);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTest,
    ::testing::Values(
        HeaderCase{"ShortDate", "HFDTE310503\r\n", "31.05.2003", "Kept", "", "", ""},
        HeaderCase{"LongDate", "HFDTEDATE:310503,01\r\n", "31.05.2003", "Kept", "", "", ""},
        // A date that is not six digits of a real day is left out.
        HeaderCase{"ShortDateValue", "HFDTE3105\r\n", "", "Kept", "", "", ""},
        HeaderCase{"MonthThirteen", "HFDTE311303\r\n", "", "Kept", "", "", ""},
        HeaderCase{"ThreeWordPilot", "HFPLTPILOTINCHARGE:Reto Ivan Clenin\r\n", "", "Reto Ivan", "Clenin", "", ""},
        HeaderCase{"OneWordPilot", "HFPLTPILOT:UNREGISTERED\r\n", "", "Kept", "UNREGISTERED", "", ""},
        HeaderCase{"LowerCaseRecord", "hfpltpilot:Anna Muster\r\n", "", "Kept", "", "", ""},
        HeaderCase{"MixedCaseKeyword", "HFPltPilot:Anna Muster\r\n", "", "Anna", "Muster", "", ""},
        HeaderCase{"Site", "HOSITSite:Nove Sady (CZ)\r\n", "", "Kept", "", "Nove Sady (CZ)", ""},
        HeaderCase{"SiteWithoutColon", "HFSITSITEFiesch\r\n", "", "Kept", "", "", ""},
        HeaderCase{"Birthday", "HPDOBBirthday:120370\r\n", "", "Kept", "", "", "120370"},
        HeaderCase{"Latin1Pilot", "HFPLTPILOT:J\xFCrg M\xFCller\r\n", "", "J\xC3\xBCrg", "M\xC3\xBCller", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A file holds one log: an A record or a date record after a fix begins
// another log run into the file (two files joined, a logger that appends
// its next flight), which is not read: the track, date, pilot and signature
// are the first log's, and the second's date never moves fixes on by days.
TEST(ReadIgcTrack, AFileHoldsOneLog) {
  qbtest::TempDir dir;
  const std::string signedLog = qbtest::ReadFileBytes(hmtest::TestData("signed_flight.igc"));
  const std::string next = "HFDTE020507\r\nHFPLTPILOT:Otto Zweit\r\n" + FiveFixes();
  for (const auto &[what, text] : {std::pair{"a second log", signedLog + "AXXX next\r\n" + next},
                                   std::pair{"a second log whose A record is lost", signedLog + next},
                                   std::pair{"a second log from a long date record",
                                             signedLog + "HFDTEDATE:020507,01\r\n" + FiveFixes()}}) {
    SCOPED_TRACE(what);
    auto r = Read(hmtest::WriteText(dir, "two.igc", text));
    EXPECT_EQ(r->code, 0);
    EXPECT_EQ(r->record.gRecordState, hm::kGoodGRecord);
    EXPECT_TRUE(r->messages.boxes.empty());
    EXPECT_EQ(r->record.dateText, "01.05.2007");
    EXPECT_EQ(r->pilot, "Anna Maria Muster");
    EXPECT_EQ(r->record.timeText, "10:00 - 10:06");
    ASSERT_EQ(r->track->size(), 7u);
    EXPECT_EQ(r->track->Points()[6]->time, hm::SecondsSince1990(2007, 5, 1, 10, 6, 0));
  }
  // The date header of a log without one, after its first fix: the log's
  // date, that fix's too, and the log goes on.
  auto r = Read(hmtest::WriteText(dir, "late-date.igc",
                                  "AXXX\r\nB0000014620000N00800000EA0200002100\r\nHFDTE010507\r\n" + FiveFixes()));
  EXPECT_EQ(r->code, 0);
  ASSERT_EQ(r->track->size(), 6u);
  EXPECT_EQ(r->track->Points()[0]->time, hm::SecondsSince1990(2007, 5, 1, 0, 0, 1));
  EXPECT_EQ(r->track->Points()[5]->time, hm::SecondsSince1990(2007, 5, 1, 10, 4, 0));
  EXPECT_EQ(r->record.dateText, "01.05.2007");
}

// A log ends only where another begins (the cases the log book's reader is
// tested with): date headers written late, again or at midnight are part
// of the log and move none of its fixes to another day; an A record, or a
// date header of another date whose fixes do not go on from the log's,
// ends it, and the headers after it are not the log's.
TEST(ReadIgcTrack, ALogEndsOnlyWhereAnotherBegins) {
  qbtest::TempDir dir;
  for (const qbtest::LogEndCaseT &c : qbtest::LogEndCases()) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const std::string &line : c.lines) text += line + "\r\n";
    auto r = Read(hmtest::WriteText(dir, "log.igc", text));
    EXPECT_EQ(r->code, 0);
    const std::size_t size = r->track ? r->track->size() : 0;
    EXPECT_EQ(size, static_cast<std::size_t>(c.fixes));
    if (size != static_cast<std::size_t>(c.fixes)) continue;
    const auto &points = r->track->Points();
    EXPECT_EQ(points.front()->time, hm::SecondsSince1990(c.year, c.month, c.day, 23, 59, 55));
    EXPECT_EQ(static_cast<long>(points.back()->time - points.front()->time), c.duration);
    char date[16];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", c.day, c.month, c.year);
    EXPECT_EQ(r->record.dateText, date);
    EXPECT_EQ(r->pilot, c.pilot);
    EXPECT_EQ(r->record.firstName + r->record.name, c.pilot);
  }
}

TEST(ReadIgcTrack, ALongRecordIsOneLine) {
  qbtest::TempDir dir;
  // The tail of a long L record must not be taken for a fix.
  std::string text = "AXXX\r\nHFDTE010507\r\nL" + std::string(1022, 'x') + "B1000004625000N00808000EA0200002100\r\n" +
                     FiveFixes();
  auto r = Read(hmtest::WriteText(dir, "long.igc", text));
  ASSERT_EQ(r->code, 0);
  EXPECT_EQ(r->track->size(), 5u);
}

TEST(ReadIgcTrack, CountsTheAltitudesOfTheFixes) {
  qbtest::TempDir dir;
  std::string noAltitude;
  std::istringstream in(FiveFixes());
  for (std::string line; std::getline(in, line);) noAltitude += line.substr(0, 30) + "00000\r\n";
  auto r = Read(hmtest::WriteText(dir, "no-alt.igc", "AXXX\r\nHFDTE010507\r\n" + noAltitude));
  ASSERT_EQ(r->code, 0);
  EXPECT_EQ(r->record.hasAltitude, 0);
}

// The cases the log book's reader is tested with (tests/flight/
// QBIgcCleanTest.cpp): both keep the same fixes. Positions as the B records
// give them: degrees and thousandths of a minute.
TEST(CleanIgcFixes, TheCasesOfBothReaders) {
  for (const qbtest::CleanCaseT &c : qbtest::CleanCases()) {
    SCOPED_TRACE(c.name);
    std::vector<hm::RawFix> fixes;
    for (const qbtest::CleanFixT &f : c.fixes) {
      const long lat = 47 * 60000 + f.north, lon = 8 * 60000 + f.east;
      fixes.push_back({lat / 60000 + (lat % 60000 / 1000 + lat % 1000 / 1000.0) / 60.0,
                       lon / 60000 + (lon % 60000 / 1000 + lon % 1000 / 1000.0) / 60.0,
                       static_cast<std::uint32_t>(hm::SecondsSince1990(2007, 5, 1, 0, 0, 0) + f.utc), f.valid == 'A'});
    }
    EXPECT_EQ(hm::CleanIgcFixes(fixes).kept, c.kept);
  }
}

// A log garbled into thousands of parts: a minute of flight, 12,000 records
// at places thousands of km apart, and an hour later a minute from the
// first one's place. The search for the receiver's parts settles it: no fix
// of either real minute goes, and every garbled record does (as in the log
// book's reader).
TEST(CleanIgcFixes, AGarbledLogIsSettledAndNoRealFixGoes) {
  const std::uint32_t start = hm::SecondsSince1990(2007, 5, 1, 10, 0, 0);
  std::vector<hm::RawFix> fixes;
  for (int i = 0; i < 60; ++i) fixes.push_back({47 + i / 10000.0, 8, start + i, true});
  for (int i = 0; i < 12000; ++i)
    fixes.push_back({-static_cast<double>((i * 7919L) % (90 * 60000)) / 60000.0,
                     static_cast<double>((i * 104729L) % (180 * 60000)) / 60000.0, start + 60 + i, true});
  for (int i = 0; i < 60; ++i) fixes.push_back({47 + i / 10000.0, 8, start + 60 + 12000 + 3600 + i, true});
  const std::vector<std::size_t> kept = hm::CleanIgcFixes(fixes).kept;
  std::size_t real = 0;
  for (std::size_t at : kept) real += at < 60 || at >= 12060;
  EXPECT_EQ(real, 120u);
  EXPECT_EQ(kept.size(), 120u) << "garbled records kept";
}

// The fixes of a log whose B records come in the order given.
struct FixOrderCase {
  const char *name;
  std::vector<const char *> times;  // "HHMMSS" of each B record, all at other places
  std::vector<int> kept;            // B-record numbers of the fixes kept
  std::vector<int> dayOf;           // for each kept fix: days after the flight date
};

class FixOrderTest : public ::testing::TestWithParam<FixOrderCase> {};

TEST_P(FixOrderTest, KeepsOnlyFixesAfterTheFixBefore) {
  const FixOrderCase &c = GetParam();
  std::string text = "AXXX\r\nHFDTE010507\r\n";
  for (std::size_t k = 0; k < c.times.size(); ++k) {
    // Each fix 0.01 minutes of latitude (18 m) north of the one before.
    char line[256];
    std::snprintf(line, sizeof line, "B%s4625%03zuN00808000EA0200002100\r\n", c.times[k], 100 + k * 10);
    text += line;
  }
  qbtest::TempDir dir;
  auto r = Read(hmtest::WriteText(dir, "order.igc", text));
  ASSERT_NE(r->track, nullptr);
  std::vector<int> kept;
  for (const auto &p : r->track->Points()) kept.push_back(p->index);
  EXPECT_EQ(kept, c.kept);
  for (std::size_t k = 0; k < kept.size() && k < c.dayOf.size(); ++k) {
    const char *t = c.times[static_cast<std::size_t>(kept[k])];
    auto two = [t](int at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    EXPECT_EQ(r->track->Points()[k]->time, hm::SecondsSince1990(2007, 5, 1 + c.dayOf[k], two(0), two(2), two(4)))
        << "fix " << kept[k];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixOrderTest,
    ::testing::Values(
        FixOrderCase{"RisingTimes", {"100000", "100010", "100020", "100030", "100040"}, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}},
        // Fixes of one second at several places would be a jump of no duration.
        FixOrderCase{"AllOfOneSecond", {"100000", "100000", "100000", "100000", "100000", "100000"}, {0}, {0}},
        FixOrderCase{"ARepeatedSecond", {"100000", "100010", "100010", "100020", "100030", "100040"},
                     {0, 1, 3, 4, 5}, {0, 0, 0, 0, 0}},
        FixOrderCase{"AStepBack", {"100000", "100010", "100020", "100005", "100030", "100040"}, {0, 1, 2, 4, 5},
                     {0, 0, 0, 0, 0}},
        // A course flown backwards in time: every fix comes before the first.
        FixOrderCase{"Reversed", {"100040", "100030", "100020", "100010", "100000"}, {0}, {0}},
        // Past UTC midnight the clock starts again at 00:00:00: the next day.
        FixOrderCase{"AcrossUtcMidnight", {"235940", "235950", "000000", "000010", "000020"}, {0, 1, 2, 3, 4},
                     {0, 0, 1, 1, 1}},
        FixOrderCase{"AStepBackJustAfterMidnight", {"235950", "000000", "235955", "000010", "000020"}, {0, 1, 3, 4},
                     {0, 1, 1, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadIgcTrack, ReadsLinesEndedByCarriageReturnsAlone) {
  qbtest::TempDir dir;
  std::string text = qbtest::ReadFileBytes(hmtest::TestData("signed_flight.igc"));
  std::string cr;
  for (char c : text)
    if (c != '\n') cr += c;
  auto r = Read(hmtest::WriteText(dir, "cr.igc", cr));
  EXPECT_EQ(r->code, 0);
  ASSERT_EQ(r->track->size(), 7u);
  EXPECT_EQ(r->record.dateText, "01.05.2007");
  EXPECT_EQ(r->record.gRecordState, hm::kGoodGRecord);
  EXPECT_TRUE(r->messages.boxes.empty());
}

TEST(ReadIgcTrack, RefusesALogOfMoreThanAMillionFixes) {
  qbtest::TempDir dir;
  for (std::size_t fixes : {hm::kMostFixes, hm::kMostFixes + 1}) {
    SCOPED_TRACE(fixes);
    std::string text = "AXXX\r\nHFDTE010507\r\n";
    text.reserve(fixes * 37 + 64);
    char line[256];
    for (std::size_t k = 0; k < fixes; ++k) {
      // One fix a second over 12 days, 1.85 m apart.
      const std::size_t t = k % 86400;
      std::snprintf(line, sizeof line, "B%02zu%02zu%02zu%02zu%05zuN00808000EA0200002100\r\n", t / 3600, t / 60 % 60,
                    t % 60, 46 + k / 60000, k % 60000);
      text += line;
    }
    auto r = Read(hmtest::WriteText(dir, "long.igc", text));
    if (fixes == hm::kMostFixes) {
      EXPECT_EQ(r->code, 0);
      ASSERT_NE(r->track, nullptr);
      EXPECT_EQ(r->track->size(), fixes);
    } else {
      EXPECT_EQ(r->code, 8);
      EXPECT_EQ(r->track, nullptr);
      ASSERT_FALSE(r->messages.boxes.empty());
      EXPECT_EQ(r->messages.boxes.back().text,
                "Die IGC Datei " + (dir / "long.igc").string() + " hat mehr als 1000000 Fixe und wird nicht berechnet!");
      EXPECT_EQ(r->messages.boxes.back().caption, "Fehler !");
    }
  }
}

struct RealLog {
  const char *file;
  int gState;
  const char *date, *firstName, *name, *site;
};

class RealIgcFiles : public ::testing::TestWithParam<RealLog> {};

TEST_P(RealIgcFiles, ReadWithTheirHeaders) {
  QB_REQUIRE_SHARED_DATA("igc");
  const RealLog &c = GetParam();
  auto r = Read((qbtest::SharedData("igc") / c.file).string());
  ASSERT_EQ(r->code, 0);
  EXPECT_GE(r->track->size(), 5u);
  EXPECT_EQ(r->record.gRecordState, c.gState);
  EXPECT_EQ(r->record.dateText, c.date);
  EXPECT_EQ(r->record.firstName, c.firstName);
  EXPECT_EQ(r->record.name, c.name);
  EXPECT_EQ(r->record.startPlace, c.site);
  for (std::size_t i = 1; i < r->track->size(); ++i)
    EXPECT_GT(r->track->Points()[i]->index, r->track->Points()[i - 1]->index);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RealIgcFiles,
    ::testing::Values(RealLog{"2003-05-31-0261-0.igc", hm::kNoGRecord, "31.05.2003", "Philippe", "Barnier", ""},
                      RealLog{"2008-07-28-XPG-KVE-02.igc", hm::kForeignGRecord, "28.07.2008", "Karel",
                              "Vejchodsk\xC3\xBD", "Nove Sady (CZ)"},
                      RealLog{"2024-06-05-XCT-RSU-01.igc", hm::kForeignGRecord, "05.06.2024", "Reavis",
                              "Sutphin-Gray", "Walts Point"},
                      RealLog{"2024-02-09-XFH-000-01.IGC", hm::kForeignGRecord, "09.02.2024", "Adam Osten", "", "Tawonga gap,AU"},
                      RealLog{"flight_with_middle_landing.igc", hm::kNoGRecord, "09.03.2019", "", "Anonymous", ""},
                      RealLog{"20241007TZN.igc", hm::kForeignGRecord, "07.10.2024", "Stefan", "Walter",
                              "Bir_Billing_Golf Cour"}),
    [](const auto &info) {
      std::string n = info.param.file;
      for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Shared logs with their date record changed, written again before their G
// record, late and again at their midnight crossing, or followed by another
// log from its date record on: the date, the G record, the start place and
// the track of the log itself. Zero or empty: not checked.
TEST(ReadIgcTrack, SharedLogsWithDateRecordsChangedAgainOrRunTogether) {
  QB_REQUIRE_SHARED_DATA("igc");
  using namespace qbtest::spoildetail;
  const auto folder = qbtest::SharedData("igc");
  const std::vector<std::string> tzn = Lines(qbtest::spoildetail::Read(folder / "20241007TZN.igc"));
  const std::vector<std::string> lad = Lines(qbtest::spoildetail::Read(folder / "lad_lod_extensions.igc"));
  const std::vector<std::string> rsu = Lines(qbtest::spoildetail::Read(folder / "2024-06-05-XCT-RSU-01.igc"));
  ASSERT_FALSE(tzn.empty() || lad.empty() || rsu.empty());
  auto dateLine = [](const std::vector<std::string> &lines) {
    std::size_t at = 0;
    while (at < lines.size() && !lines[at].starts_with("HFDTE")) ++at;
    return at;
  };
  std::vector<std::string> tznDecember = tzn;
  tznDecember[dateLine(tzn)] = "HFDTE071224";
  // The date record again right before the G record.
  std::vector<std::string> tznAgain = tzn;
  std::size_t g = 0;
  while (g < tzn.size() && !tzn[g].starts_with('G')) ++g;
  ASSERT_LT(g, tzn.size());
  tznAgain.insert(tznAgain.begin() + static_cast<std::ptrdiff_t>(g), "HFDTE071024");
  // lad_lod_extensions (20.02.2023, from 16:46:59, its site "?") after TZN
  // (07.10.2024 to 06:30:05), its date record first, its A record lost.
  std::vector<std::string> tznLad = tzn;
  tznLad.push_back("HFDTEDATE:200223,03");
  for (std::size_t li = 1; li < lad.size(); ++li)
    if (li != dateLine(lad)) tznLad.push_back(lad[li]);
  // RSU's date record after its 5th fix, and the next day's between
  // 23:59:59 and 00:00:00.
  std::vector<std::string> rsuLate = rsu;
  {
    const std::string date = rsuLate[dateLine(rsuLate)];
    rsuLate.erase(rsuLate.begin() + static_cast<std::ptrdiff_t>(dateLine(rsuLate)));
    rsuLate.insert(rsuLate.begin() + static_cast<std::ptrdiff_t>(FixLines(rsuLate)[4]) + 1, date);
    const std::vector<std::size_t> fixes = FixLines(rsuLate);
    std::size_t at = 1;
    while (Utc(rsuLate[fixes[at]]) >= Utc(rsuLate[fixes[at - 1]])) ++at;
    rsuLate.insert(rsuLate.begin() + static_cast<std::ptrdiff_t>(fixes[at]), "HFDTE060624");
  }
  const struct {
    const char *what;
    const std::vector<std::string> &lines;
    const char *date;
    int gState;
    const char *site;
    std::size_t points;
    const char *time;
  } rows[] = {
      {"TZN dated 07.12.2024", tznDecember, "07.12.2024", hm::kForeignGRecord, "Bir_Billing_Golf Cour", 0, ""},
      {"TZN with its date record again before its G record", tznAgain, "07.10.2024", hm::kForeignGRecord,
       "Bir_Billing_Golf Cour", 0, ""},
      {"TZN, then lad_lod_extensions from its date record without its A record", tznLad, "07.10.2024",
       hm::kForeignGRecord, "Bir_Billing_Golf Cour", 0, ""},
      {"RSU with its date record after the 5th fix and the next day's at its midnight crossing", rsuLate, "05.06.2024",
       hm::kForeignGRecord, "Walts Point", 35949, "16:49 - 02:50"},
  };
  qbtest::TempDir dir;
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    auto out = Read(hmtest::WriteText(dir, "log.igc", qbtest::spoildetail::Join(r.lines)));
    ASSERT_EQ(out->code, 0);
    EXPECT_EQ(out->record.dateText, r.date);
    EXPECT_EQ(out->record.gRecordState, r.gState);
    EXPECT_EQ(out->record.startPlace, r.site);
    if (r.points > 0) EXPECT_EQ(out->track->size(), r.points);
    if (*r.time) EXPECT_EQ(out->record.timeText, r.time);
  }
}

}  // namespace
