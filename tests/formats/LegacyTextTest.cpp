// The old flight texts (plain and packed samples, the byte count of line 1,
// Ctrl-Z, malformed numbers, OEM texts) and text flight lists (markers,
// header block padding, duration and end, the blob of record mode 2, the
// blob limit), read from files written by the test-side writers.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "app/QBCnvLib.h"
#include "formats/QBFileFormat.h"
#include "formats/QBLegacyText.h"
#include "support/LegacyWriters.h"
#include "support/TestSupport.h"
#include "util/UCnvLib.h"

namespace fs = std::filesystem;
namespace lw = qbtest::legacy;

namespace {

class LegacyText : public ::testing::Test {
 protected:
  // Each test starts from a default-constructed conversion locale, so no earlier test's locale
  // changes how numbers and texts are read.
  void SetUp() override { SetCnvLocale(CnvLocaleT{}); }
};

// packed chooses between the byte-per-sample form and one number per sample.
lw::FlightTextW Text(bool packed) {
  lw::FlightTextW t;
  t.lines = lw::FlightTextHeader();
  t.packed = packed;
  return t;
}

legacyFileT ReadText(const std::string &bytes, bool expect = true) {
  legacyFileT out;
  // Imports from memory under the name f.txt and checks the returned bool against expect.
  EXPECT_EQ(ImportLegacyFlightText(bytes, "f.txt", out), expect);
  return out;
}

std::vector<double> Alts(const legacyFileT &f) {
  std::vector<double> a;
  for (const legacySampleT &s : f.samples) a.push_back(s.altitude);
  return a;
}

TEST_F(LegacyText, HeaderFieldsOfAFlightText) {
  auto t = Text(false);
  t.lines[12] = "Wind";  // line 14
  t.plainSamples = {"40", "44"};
  const legacyFileT f = ReadText(lw::FlightText(t));
  const legacyFlightRecT &r = f.rec;
  EXPECT_EQ(r.date, "12.06.95");
  EXPECT_EQ(r.date2, "12.06.95");
  EXPECT_EQ(r.pilotName, "Hans M\xC3\xBCller");  // OEM code page 850 to UTF-8
  EXPECT_EQ(r.licence, "unknown");
  EXPECT_EQ(r.instrument, "4711 K060");
  EXPECT_EQ(r.recStart, "10:15:00");
  EXPECT_EQ(r.startPlace.name, "Fiesch");
  EXPECT_EQ(r.recEnd, "11:17:05");
  EXPECT_EQ(r.landPlace.name, "Brig");
  // The memo joins its two lines with " - ".
  EXPECT_EQ(r.memo, "Thermik gut - Wind");
  EXPECT_EQ(r.distance, 12.5);
  EXPECT_EQ(r.recDuration, "1:02:05");
  EXPECT_EQ(r.altMaxStored, 2400);
  EXPECT_EQ(r.climbMaxStored, 3.2);
  EXPECT_EQ(r.altDrift, 1.0);
  EXPECT_TRUE(f.waypoints.empty());
  EXPECT_TRUE(f.blob.empty());

  // Texts are cut to 30 old characters; a memo line alone needs no separator.
  t.lines[1] = std::string(40, 'P');
  t.lines[7] = "";
  t.lines[12] = "Nur Zeile 14";
  const legacyFileT g = ReadText(lw::FlightText(t));
  EXPECT_EQ(g.rec.pilotName, std::string(30, 'P'));
  EXPECT_EQ(g.rec.memo, "Nur Zeile 14");
}

TEST_F(LegacyText, PlainSamplesSkipZeroAndWordsKeepingTheSpacing) {
  auto t = Text(false);
  // Each number is multiplied by 25: 40, 44 and 48 give 1000, 1100 and 1200, and 41.5 gives
  // 1037.5. "0", "abc" and "-3" give no sample.
  t.plainSamples = {"40", "44", "0", "abc", "48", "-3", "41.5"};
  const legacyFileT f = ReadText(lw::FlightText(t));
  EXPECT_EQ(Alts(f), (std::vector<double>{1000, 1100, 1200, 1037.5}));
  ASSERT_EQ(f.samples.size(), 4u);
  // Times count only the kept samples, 0.25 apart, leaving no gaps where entries were skipped.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(f.samples[i].time, 0.25 * static_cast<double>(i));
}

TEST_F(LegacyText, PackedSamplesMarkersAndCtrlZ) {
  auto t = Text(true);
  // Bytes x 25: 0x28 gives 1000, 0x2C 1100, 0xFF the marker, 0x30 1200, and 0x00 no sample. 0x1A
  // (Ctrl-Z) ends the samples, so the last 0x28 is never read.
  t.packedSamples = std::string("\x28\x2C\xFF\x30\x00\x1A\x28", 7);
  const legacyFileT f = ReadText(lw::FlightText(t));
  // 255 is the marker 6375: an event inside a range at the previous altitude.
  EXPECT_EQ(Alts(f), (std::vector<double>{1000, 1100, 1100, 1200}));
  EXPECT_EQ(f.samples[2].mark & 3, 3);
  // The line ends of the sample part are samples too.
  t.packedSamples = "\x01\r\n";
  // 1, 13 and 10 times 25 give 25, 325 and 250.
  EXPECT_EQ(Alts(ReadText(lw::FlightText(t))), (std::vector<double>{25, 325, 250}));
}

// A marker byte in the first sample marks it and takes the altitude after
// it; the barogram reads as without it.
TEST_F(LegacyText, AMarkerInTheFirstPackedSample) {
  struct Row {
    const char *what;
    std::string bytes;
    std::vector<double> alts;
    double altMax;
    int firstMark;
  };
  const Row rows[] = {
      {"with FD", std::string("\xFD\x28\x28\x2C\x30\x30\x28"), {1000, 1000, 1000, 1100, 1200, 1200, 1000}, 1201.25,
       1},
      {"without FD", std::string("\x28\x28\x2C\x30\x30\x28"), {1000, 1000, 1100, 1200, 1200, 1000}, 1201, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    auto t = Text(true);
    t.packedSamples = r.bytes;
    const legacyFileT f = ReadText(lw::FlightText(t));
    EXPECT_EQ(Alts(f), r.alts);
    // The highest corrected altitude: altitude + drift 1 m/min x time.
    EXPECT_EQ(f.rec.corrAltMax, r.altMax);
    ASSERT_FALSE(f.samples.empty());
    EXPECT_EQ(f.samples[0].mark, r.firstMark);
  }
}

TEST_F(LegacyText, AByteCountThatDoesNotMatchGivesNoSamples) {
  for (int delta : {-1, 1}) {
    auto t = Text(false);
    t.plainSamples = {"40", "44"};
    t.byteCountDelta = delta;
    const legacyFileT f = ReadText(lw::FlightText(t));
    EXPECT_TRUE(f.samples.empty()) << delta;
    EXPECT_EQ(f.rec.pilotName, "Hans M\xC3\xBCller");
    EXPECT_EQ(f.rec.beginOffset, 0);
  }
}

TEST_F(LegacyText, NotAFlightTextAndMalformedNumbers) {
  // A first line that is not the flight text's marker, or an empty input, returns false.
  ReadText("VEX  14 123\r\n", false);
  ReadText("", false);
  legacyFileT out;
  EXPECT_FALSE(ImportLegacyFlightText(std::string("/nonexistent/file.txt"), out));
  for (int line : {12, 13}) {
    auto t = Text(false);
    t.lines[static_cast<std::size_t>(line - 2)] = "zwei";
    try {
      ImportLegacyFlightText(lw::FlightText(t), "bad.txt", out);
      FAIL() << line;
    } catch (const ELegacyFileError &e) {
      EXPECT_EQ(e.Line(), static_cast<std::size_t>(line));
      EXPECT_EQ(e.Source(), "bad.txt");
    }
  }
  // A distance that is no number is 0; a file that ends early leaves the rest empty.
  auto t = Text(false);
  t.lines[8] = "weit";
  EXPECT_EQ(ReadText(lw::FlightText(t)).rec.distance, 0);
  // A file cut after the pilot line keeps what was read and leaves the later fields empty.
  const legacyFileT cut = ReadText("VEL  14 100\r\n12.06.95\r\nPilot\r\n");
  EXPECT_EQ(cut.rec.pilotName, "Pilot");
  EXPECT_EQ(cut.rec.recStart, "");
}

TEST_F(LegacyText, MoreSamplesThanACollectionHoldsEndTheImport) {
  auto t = Text(true);
  // 16381 samples is one more than a collection takes, so the import stops with 214; 16380 fits
  // exactly.
  t.packedSamples = std::string(16381, 'A');
  legacyFileT out;
  try {
    ImportLegacyFlightText(lw::FlightText(t), "big.txt", out);
    FAIL();
  } catch (const ECollectionError &e) {
    EXPECT_EQ(e.RunTimeError(), 214);
  }
  t.packedSamples.resize(16380);
  EXPECT_EQ(ReadText(lw::FlightText(t)).samples.size(), 16380u);
}

// ---------------------------------------------------------------- text flight list

legacyFileT ReadList(const std::string &bytes, bool expect = true) {
  legacyFileT out;
  // Imports a text flight list from memory under the name l.txt.
  EXPECT_EQ(ImportLegacyFlightList(bytes, "l.txt", out), expect);
  return out;
}

TEST_F(LegacyText, FlightListDateAndTimePadding) {
  struct Case {
    const char *day, *month, *year, *hour, *minute, *date, *start;
  } cases[] = {
      {"5", "6", "1995", "9", "5", "05.06.95", "09:05:00"},
      {"15", "12", "95", "10", "30", "15.12.95", "10:30:00"},
      {"", "1", "2003", "", "", "0.01.03", "0:0:00"},
  };
  // The day and month are padded to two digits and the year keeps its last two. An empty day
  // becomes "0", and an empty hour and minute give "0:0" without padding.
  for (const Case &c : cases) {
    lw::FlightListW l;
    l.samples = {{1000, 20}};
    l.header = lw::FlightListHeader(c.day, c.month, c.year, 15);
    l.header[3] = c.hour;
    l.header[4] = c.minute;
    const legacyFileT f = ReadList(lw::FlightList(l));
    EXPECT_EQ(f.rec.date, c.date) << c.year;
    EXPECT_EQ(f.rec.recStart, c.start) << c.year;
  }
}

// The blob of record mode 2 built byte by byte from the layout.
std::string ModeTwoBlob(const std::vector<std::pair<int, int>> &samples, int interval) {
  // 16 fixed bytes plus 3 per sample. The header is a 4-byte low-first size that counts the whole
  // blob, mode 2, a zero byte, the interval, the count and a zero word; then come the 16-bit
  // altitude and speed byte of each sample, then 4 zero bytes.
  const std::size_t size = 16 + 3 * samples.size();
  std::string b;
  for (int i = 0; i < 4; ++i) b += static_cast<char>((size >> (8 * i)) & 0xFF);
  b += '\x02';
  b += '\x00';
  b += lw::U16(static_cast<std::uint16_t>(interval)) + lw::U16(static_cast<std::uint16_t>(samples.size())) + lw::U16(0);
  for (const auto &[alt, speed] : samples) {
    b += lw::U16(static_cast<std::uint16_t>(alt));
    b += static_cast<char>(speed);
  }
  return b + std::string(4, '\0');
}

TEST_F(LegacyText, FlightListOfAnHourAt15Seconds) {
  lw::FlightListW l;
  // 240 samples x 15 s = 3600 s, so 10:30 plus one hour ends at 11:30, with endOffset 60 minutes.
  for (int i = 0; i < 240; ++i) l.samples.push_back({1000 + i, 20 + i % 50});
  l.header = lw::FlightListHeader("5", "6", "1995", 15);
  const legacyFileT f = ReadList(lw::FlightList(l));
  const legacyFlightRecT &r = f.rec;
  EXPECT_EQ(r.recDuration, "01:00:00");
  EXPECT_EQ(r.recStart, "10:30:00");
  EXPECT_EQ(r.recEnd, "11:30:00");
  EXPECT_EQ(r.beginOffset, 0);
  EXPECT_EQ(r.endOffset, 60);
  EXPECT_EQ(r.pilotName, "Erika Muster");
  EXPECT_EQ(r.startPlace.name, "Fiesch");
  EXPECT_EQ(r.landPlace.name, "Brig");
  // The start and land elevations are the first and last sample altitudes, 1000 and 1000 + 239.
  EXPECT_EQ(r.startPlace.elevation, 1000);
  EXPECT_EQ(r.landPlace.elevation, 1239);
  EXPECT_EQ(r.distance, 25);
  EXPECT_EQ(r.memo, "Erster Teil\rZweiter Teil");
  EXPECT_EQ(r.altMaxStored, 2400);
  EXPECT_EQ(r.climbMax, 3.5);
  EXPECT_EQ(r.climbMaxStored, 0);
  EXPECT_EQ(r.flightNumber, 0);
  // The samples go into the blob rather than into samples.
  EXPECT_TRUE(f.samples.empty());
  EXPECT_EQ(f.blob, ModeTwoBlob(l.samples, 15));
}

TEST_F(LegacyText, FlightListDurationsAndNoBlob) {
  struct Case {
    int samples, interval;
    const char *duration, *end;
    bool blob;
  } cases[] = {
      {0, 15, "0", "10:30:00", false},    {10, 0, "0", "10:30:00", false},  {5, 1, "00:00:05", "10:30:05", true},
      {745, 5, "01:02:05", "11:32:05", true}, {2, 3600, "02:00:00", "12:30:00", true},
  };
  for (const Case &c : cases) {
    lw::FlightListW l;
    for (int i = 0; i < c.samples; ++i) l.samples.push_back({500, 30});
    l.header = lw::FlightListHeader("1", "7", "98", c.interval);
    const legacyFileT f = ReadList(lw::FlightList(l));
    EXPECT_EQ(f.rec.recDuration, c.duration) << c.samples << "x" << c.interval;
    EXPECT_EQ(f.rec.recEnd, c.end) << c.samples << "x" << c.interval;
    EXPECT_EQ(!f.blob.empty(), c.blob) << c.samples << "x" << c.interval;
  }
  // Over midnight the end lies on the next day.
  lw::FlightListW late;
  for (int i = 0; i < 240; ++i) late.samples.push_back({500, 20});
  late.header = lw::FlightListHeader("1", "7", "98", 15);
  // 23:30 plus one hour ends at 00:30, while endOffset still counts 60 minutes.
  late.header[3] = "23";
  const legacyFileT f = ReadList(lw::FlightList(late));
  EXPECT_EQ(f.rec.recEnd, "00:30:00");
  EXPECT_EQ(f.rec.endOffset, 60);
}

TEST_F(LegacyText, FlightListSampleWords) {
  // Digits before letters are read: "850m 30km" gives 850 and 30, "abc 12" gives 0 and 12. The two
  // -1111 lines begin the header, whose first five lines give day, month, year, hour and minute.
  const std::string bytes = "850m 30km\r\nabc 12\r\n32767 255\r\n-1111\r\n-1111\r\n1\r\n2\r\n95\r\n10\r\n00\r\n";
  const legacyFileT f = ReadList(bytes);
  // 850 and 30; no digits give 0; the largest altitude and speed stored.
  EXPECT_TRUE(f.blob.empty());  // the interval line is missing: 0
  const std::string withInterval = bytes + "P\r\nA\r\nB\r\n1\r\nm1\r\nm2\r\nx\r\n100\r\n1.5\r\n10\r\n";
  EXPECT_EQ(ReadList(withInterval).blob, ModeTwoBlob({{850, 30}, {0, 12}, {32767, 255}}, 10));
}

// Two samples and the standard header (15 s, 10:30), with header line
// `headerLine` (1-based, file line 5 + headerLine; 0: none) replaced by
// `text`, and the second sample line (file line 2) by `sample` when given.
std::string ListWith(int headerLine, const std::string &text, const std::string &sample = {}) {
  lw::FlightListW l;
  l.samples = {{1000, 20}, {1010, 25}};
  l.header = lw::FlightListHeader("5", "6", "1995", 15);
  if (headerLine > 0) l.header[static_cast<std::size_t>(headerLine - 1)] = text;
  std::string bytes = lw::FlightList(l);
  // Replaces the seven characters "1010 25" of the second sample line.
  if (!sample.empty()) bytes.replace(bytes.find("1010 25"), 7, sample);
  return bytes;
}

struct ListRefusalT {
  const char *label;
  std::string bytes;
  std::size_t line;
  std::string raw;
  const char *reason;  // a part of the error's reason
};
// Lets gtest print a case by its label instead of its raw bytes.
std::ostream &operator<<(std::ostream &os, const ListRefusalT &r) { return os << r.label; }

// The distance bound, 2147483 km, is the largest whose metres fit in 32 bits: 2147483 x 1000 =
// 2147483000, while 2147484 x 1000 exceeds 2147483647. A control byte before the digits is passed
// over, so "\x01" "30" is read as 30.
const ListRefusalT kListRefusals[] = {
    // A fuzz finding: the start's seconds, clamped to the smallest 32-bit
    // number, overflowed the end time's arithmetic.
    {"StartHourFarBelowZero", "-1111\n-1111\n\n\n\n-1115115", 6, "-1115115", "the hour -1115115 lies outside 0 to 23"},
    {"StartHourOf24", ListWith(4, "24"), 9, "24", "the hour 24 lies outside 0 to 23"},
    {"NegativeStartHour", ListWith(4, " -3"), 9, " -3", "the hour -3 lies outside"},
    {"StartHourBeyond64Bits", ListWith(4, "99999999999999999999h"), 9, "99999999999999999999h",
     "the hour 99999999999999999999 lies outside"},
    {"StartHourAfterAControlByte", ListWith(4, "\x01" "30"), 9, "\x01" "30", "the hour 30 lies outside"},
    {"StartMinuteOf60", ListWith(5, "60"), 10, "60", "the minute 60 lies outside 0 to 59"},
    {"DistanceBeyondTheMetresOfTheRow", ListWith(9, "2147484"), 14, "2147484",
     "the distance 2147484 lies outside -2147483 to 2147483 km"},
    {"HighestAltitudeBeyond32Bits", ListWith(13, "2147483648"), 18, "2147483648",
     "the highest altitude 2147483648 lies outside -2147483648 to 2147483647 m"},
    {"IntervalBeyond16Bits", ListWith(15, "32768"), 20, "32768", "the interval 32768 lies outside -32768 to 32767 s"},
    {"IntervalBeyond64Bits", ListWith(15, "-99999999999999999999"), 20, "-99999999999999999999",
     "the interval -99999999999999999999 lies outside"},
    {"SampleAltitudeBeyond16Bits", ListWith(0, "", "32768 25"), 2, "32768 25", "the altitude 32768 lies outside 0 to 32767"},
    {"SampleAltitudeBeyond64Bits", ListWith(0, "", "123456789012345678901234 25"), 2, "123456789012345678901234 25",
     "the altitude 123456789012345678901234 lies outside"},
    {"SampleSpeedAboveAByte", ListWith(0, "", "1010 256km"), 2, "1010 256km", "the speed 256 lies outside 0 to 255"},
};

class LegacyListRefusal : public ::testing::TestWithParam<ListRefusalT> {};

// A value that does not fit where it goes refuses the file at its line; the
// same file with the value in range is read.
TEST_P(LegacyListRefusal, NamesTheLineOfTheValue) {
  // An out-of-range value throws ELegacyRefused, carrying the source, the file line, that line's
  // raw text and a reason.
  const ListRefusalT &r = GetParam();
  legacyFileT out;
  try {
    ImportLegacyFlightList(r.bytes, "l.txt", out);
    FAIL() << "read";
  } catch (const ELegacyRefused &e) {
    EXPECT_EQ(e.Source(), "l.txt");
    EXPECT_EQ(e.Line(), r.line);
    EXPECT_EQ(e.RawLine(), r.raw);
    EXPECT_NE(e.Reason().find(r.reason), std::string::npos) << e.Reason();
  }
}

// Each instantiation is named by its label.
INSTANTIATE_TEST_SUITE_P(OutOfRange, LegacyListRefusal, ::testing::ValuesIn(kListRefusals),
                         [](const auto &info) { return std::string(info.param.label); });

// The largest values that fit: 65535 samples at 32767 s are 2147385345 s
// (24853 days and 23:55:45), started at 23:59.
TEST_F(LegacyText, FlightListOfTheLargestValuesThatFit) {
  std::string bytes;
  for (int i = 0; i < 65535; ++i) bytes += "32767 255\r\n";
  lw::FlightListW l;
  l.header = lw::FlightListHeader("5", "6", "1995", 32767);
  l.header[3] = "23";
  l.header[4] = "59";
  l.header[8] = "2147483";
  l.header[12] = "-2147483648";
  const legacyFileT f = ReadList(bytes + lw::FlightList(l));
  // 2147385345 s is 24853 days and 23:55:45. The duration keeps only the part within a day, and
  // 23:59 + 23:55:45 = 47:54:45 wraps to 23:54:45. endOffset is 23 x 60 + 55 + 0.75 = 1435.75
  // minutes.
  EXPECT_EQ(f.rec.recStart, "23:59:00");
  EXPECT_EQ(f.rec.recDuration, "23:55:45");
  EXPECT_EQ(f.rec.recEnd, "23:54:45");
  EXPECT_EQ(f.rec.endOffset, 1435.75);
  EXPECT_EQ(f.rec.distance, 2147483);
  EXPECT_EQ(f.rec.altMaxStored, -2147483648.0);
  // The start elevation is the first sample's altitude, 32767.
  EXPECT_EQ(f.rec.startPlace.elevation, 32767);
  ASSERT_EQ(f.blob.size(), 16u + 3 * 65535);
  // Bytes 6 and 7 of the blob hold the interval; bytes 12 to 14 hold the first sample, altitude
  // 32767 and speed 0xFF.
  EXPECT_EQ(f.blob.substr(6, 2), lw::U16(32767));
  EXPECT_EQ(f.blob.substr(12, 3), lw::U16(32767) + "\xFF");
  // Negative intervals and distances fit too: no samples, a distance below 0.
  l.header = lw::FlightListHeader("5", "6", "1995", -32768);
  l.header[8] = "-2147483";
  const legacyFileT g = ReadList("1000 20\r\n" + lw::FlightList(l));
  EXPECT_TRUE(g.blob.empty());
  EXPECT_EQ(g.rec.recDuration, "0");
  EXPECT_EQ(g.rec.distance, -2147483);
}

TEST_F(LegacyText, FlightListsThatAreNotImportable) {
  // Samples with no header block, a single -1111 line, or two -1111 lines with no header each
  // return false.
  ReadList("1000 20\r\n2000 30\r\n", false);
  ReadList("1000 20\r\n-1111\r\nskipped\r\n", false);
  ReadList("1000 20\r\n-1111\r\n-1111\r\n", false);
  legacyFileT out;
  EXPECT_FALSE(ImportLegacyFlightList(std::string("/nonexistent/list.txt"), out));
}

TEST_F(LegacyText, AFurtherHeaderBlockOverwritesTheFirst) {
  lw::FlightListW l;
  l.samples = {{1000, 20}, {1010, 20}};
  l.header = lw::FlightListHeader("1", "2", "97", 15);
  auto second = lw::FlightListHeader("3", "4", "98", 30);
  second[5] = "Zweiter Pilot";
  // A further -1111 line starts a second header block after the first.
  std::string bytes = lw::FlightList(l) + "-1111\r\n";
  for (const std::string &h : second) bytes += h + "\r\n";
  const legacyFileT f = ReadList(bytes);
  EXPECT_EQ(f.rec.date, "03.04.98");
  EXPECT_EQ(f.rec.pilotName, "Zweiter Pilot");
  // The duration uses the second block's interval: 2 samples x 30 s = 1 minute.
  EXPECT_EQ(f.rec.recDuration, "00:01:00");
}

TEST_F(LegacyText, ABlobOfMoreThan65535SamplesRefusesTheFile) {
  std::string bytes;
  for (int i = 0; i < 65536; ++i) bytes += "1 1\r\n";
  lw::FlightListW l;
  l.header = lw::FlightListHeader("1", "2", "97", 1);
  const std::string tail = lw::FlightList(l);
  legacyFileT out;
  // 65536 samples overflow the blob's count, which refuses the file.
  EXPECT_THROW(ImportLegacyFlightList(bytes + tail, "l.txt", out), ELegacyRefused);
  // Dropping the first 5-byte line "1 1\r\n" leaves 65535 samples, which fit. out is reused from
  // the refused call.
  EXPECT_TRUE(ImportLegacyFlightList(bytes.substr(5) + tail, "l.txt", out));
  EXPECT_EQ(out.blob.size(), 16u + 3 * 65535);
}

// Every cut of every fixture reads or refuses without reading past its end.
TEST_F(LegacyText, EveryCutReadsOrRefuses) {
  auto plain = Text(false);
  plain.plainSamples = {"40", "44", "0", "48"};
  auto packed = Text(true);
  packed.packedSamples = "\x28\x2C\xFF\x30";
  lw::FlightListW l;
  l.samples = {{1000, 20}, {1010, 25}, {1020, 30}};
  l.header = lw::FlightListHeader("5", "6", "1995", 15);
  for (const std::string &whole : {lw::FlightText(plain), lw::FlightText(packed)})
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
      legacyFileT out;
      try {
        ImportLegacyFlightText(std::string_view(whole).substr(0, cut), "t.txt", out);
      } catch (const ELegacyFileError &) {
      }
    }
  const std::string list = lw::FlightList(l);
  for (std::size_t cut = 0; cut <= list.size(); ++cut) {
    legacyFileT out;
    // List cuts catch nothing, so every prefix of a list must return without throwing.
    ImportLegacyFlightList(std::string_view(list).substr(0, cut), "l.txt", out);
  }
}

// The registry tells the three old kinds apart by their content and reads
// each into the writer's record; a file of none of them is refused.
TEST_F(LegacyText, TheRegistryReadsEachOldKind) {
  qbtest::TempDir dir;
  auto text = Text(false);
  text.plainSamples = {"40"};
  lw::FlightListW list;
  list.samples = {{1000, 20}};
  list.header = lw::FlightListHeader("5", "6", "1995", 15);
  lw::FlightW flight;
  flight.pilot = "Obj";
  const std::pair<std::string, std::string> cases[] = {
      {"Old flight file", lw::ObjectFile(6, flight, {{0, 1000, 0, 0}})},
      {"Old flight text", lw::FlightText(text)},
      {"Old flight list", lw::FlightList(list)},
  };
  for (const auto &[name, bytes] : cases) {
    // All three are written to the same name, flight.txt, so only the content can choose the
    // format.
    const fs::path p = dir / "flight.txt";
    qbtest::WriteFileBytes(p, bytes);
    legacyFileT file;
    NullOperationCT op;
    // ReadWithFormat returns the format row that read the file, and its name must be the expected
    // kind.
    const FormatEntryT &row = ReadWithFormat(FileFormats(), FormatDataET::fdLogBookEC, p, file, op);
    EXPECT_EQ(row.name, name);
    EXPECT_FALSE(file.rec.pilotName.empty()) << name;
  }
  // Text that begins like the object signature but holds no header object is refused with
  // EParseError, and so is plain text.
  qbtest::WriteFileBytes(dir / "other.flt", "VTK060 without its header object");
  legacyFileT file;
  NullOperationCT op;
  EXPECT_THROW(ReadWithFormat(FileFormats(), FormatDataET::fdLogBookEC, dir / "other.flt", file, op), EParseError);
  qbtest::WriteFileBytes(dir / "plain.txt", "just a text\r\n");
  EXPECT_THROW(ReadWithFormat(FileFormats(), FormatDataET::fdLogBookEC, dir / "plain.txt", file, op), EParseError);
}

}  // namespace
