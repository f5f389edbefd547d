// The IGC writer of downloaded points and the barograph merge: the written
// lines, the golden file, the tool's own reading with a valid signature, and
// the merge's alignment, interpolation and failure handling.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "contest/ContestTestSupport.h"
#include "device/igcwriter.h"
#include "igcfile.h"

namespace {

using hm::GpsTrackPoint;

// Every point is dated 2007-06-15, the same day as the HFDTE150607 date records used below, so fix
// times from both sources fall on one clock.
GpsTrackPoint Point(int hour, int minute, int second, double lat, double lon, double gps, double baro) {
  GpsTrackPoint p;
  p.year = 2007;
  p.month = 6;
  p.day = 15;
  p.hour = hour;
  p.minute = minute;
  p.second = second;
  p.latitude = lat;
  p.longitude = lon;
  p.gpsAltitude = gps;
  p.baroAltitude = baro;
  return p;
}

// A short flight near 47 N 8 E, one fix every 20 seconds from 10:00:00.
std::vector<GpsTrackPoint> Flight(int count) {
  std::vector<GpsTrackPoint> points;
  for (int i = 0; i < count; ++i) {
    // Seconds since 10:00:00 are split into clock fields; for example i = 4 gives s = 80, which is
    // written as 10:01:20. The GPS altitude is 1000 + i and there is no barometric altitude.
    const int s = 20 * i;
    points.push_back(Point(10 + s / 3600, s / 60 % 60, s % 60, 47.0 + 0.002 * i, 8.0 + 0.003 * i, 1000 + i,
                           hm::kNoBaroAltitude));
  }
  return points;
}

// The surname holds a UTF-8 ü, and the reader must give it back byte for byte as the pilot's name.
hm::IgcHeaderTexts Texts() {
  hm::IgcHeaderTexts t;
  t.model = "Garmin GPS II Plus (97)";
  t.version = "3.30";
  t.surname = "M\xC3\xBCller";
  t.firstName = "Hans";
  t.glider = "Mentor 2";
  t.callsign = "HB-123";
  t.classText = "3";
  t.site = "Fiesch";
  t.timeZone = "+01:00";
  t.region = "Switzerland";
  return t;
}

// Splits only on CR LF. Text after the last CR LF is dropped, and empty lines stay as empty
// strings.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(IgcWriter, GoldenFileIsReadBackWithAValidSignature) {
  qbtest::TempDir dir;
  const std::string path = (dir / "temp.igc").string();
  hmtest::RecordingMessages boxes;
  // The range 1 to 6 includes both ends, so six of the eight points are written and the first one
  // is Flight point 1: latitude 47.002, altitude 1001, as checked below.
  ASSERT_EQ(hm::WriteIgcFile(path, Flight(8), 1, 6, Texts(), boxes), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  const std::string written = qbtest::ReadFileBytes(path);
  // A byte-for-byte comparison, so any change to the header, the record order or the signature
  // means the golden file must be written again.
  EXPECT_EQ(written, qbtest::ReadFileBytes(hmtest::TestData("device_written.igc")));

  hm::IgcRecordParser parser;
  hm::ResultRecord record;
  std::string pilot;
  std::unique_ptr<hm::geoline> track;
  // Reading the file with the tool's own reader and getting kGoodGRecord shows that the written G
  // record verifies against the written lines.
  EXPECT_EQ(hm::ReadIgcTrack(path, parser, record, pilot, track, boxes), 0);
  EXPECT_EQ(record.gRecordState, hm::kGoodGRecord);
  EXPECT_EQ(record.dateText, "15.06.2007");
  EXPECT_EQ(record.name, "M\xC3\xBCller");
  EXPECT_EQ(record.startPlace, "Fiesch");
  ASSERT_EQ(track->size(), 6u);
  EXPECT_NEAR(track->Points().front()->latitude, 47.002, 1e-5);
  EXPECT_EQ(track->Points().front()->altitude, 1001);
}

TEST(IgcWriter, HeaderAndAltitudeFields) {
  struct Row {
    const char *name;
    std::string site, region;
    double baro, gps;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The last ten digits of a B record are the pressure altitude and then the GNSS altitude, five
  // digits each. 812.6 appears as 00812, 9999.9 as 09999 and 1.5 as 00001. A missing barometer is
  // written as 00000, and so is a GNSS altitude of 10000. An empty site becomes None, and an empty
  // region leaves out its line.
  const Row rows[] = {
      {"no barometer", "Fiesch", "Switzerland", hm::kNoBaroAltitude, 812.6,
       {"HPSITSite:Fiesch", "HPSITRegion:Switzerland", "B1000004700000N00800000EA0000000812"}, {}},
      {"zero and 10000", "", "", 0, 10000, {"HPSITSite:None", "B1000004700000N00800000EA0000000000"}, {"HPSITRegion:"}},
      {"both altitudes", "Fiesch", "", 9999.9, 1.5, {"B1000004700000N00800000EA0999900001"}, {"HPSITRegion:"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    hm::IgcHeaderTexts texts = Texts();
    texts.site = row.site;
    texts.region = row.region;
    // The range 0 to 0 writes exactly the one point given.
    const std::string text = hm::IgcFileText({Point(10, 0, 0, 47, 8, row.gps, row.baro)}, 0, 0, texts);
    const std::vector<std::string> lines = Lines(text);
    // The glider model goes into the glider type, the call sign into the glider id.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "HPGTYGlidertype:Mentor 2"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "HPGIDGliderID:HB-123"), lines.end());
    for (const std::string &line : row.present)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    for (const std::string &prefix : row.absent)
      for (const std::string &line : lines) EXPECT_NE(line.rfind(prefix, 0), 0u) << line;
  }
  // The range 2 to 3 reaches past the last of three points (index 2), so no text is produced at
  // all.
  EXPECT_EQ(hm::IgcFileText(Flight(3), 2, 3, Texts()), "");
}

TEST(IgcWriter, FailedWriteShowsTheBoxAndKeepsTheOldFile) {
  qbtest::TempDir dir;
  hmtest::RecordingMessages boxes;
  const std::string missingFolder = (dir / "no-folder" / "temp.igc").string();
  // Failure is reported as 8 and exactly one box, captioned "Fehler !" and naming the path.
  // Nothing is created, not even the folder.
  EXPECT_EQ(hm::WriteIgcFile(missingFolder, Flight(3), 0, 2, Texts(), boxes), 8);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Fehler !");
  EXPECT_NE(boxes.boxes[0].text.find(missingFolder), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(missingFolder));

  // A folder in the file's place: the box, not a result pointing at a file
  // that was never written.
  boxes.boxes.clear();
  // Opening a directory for writing fails, so the same result 8 and box are expected, and the
  // directory must stay in place.
  const std::filesystem::path folder = dir / "temp.igc";
  std::filesystem::create_directory(folder);
  EXPECT_EQ(hm::WriteIgcFile(folder.string(), Flight(3), 0, 2, Texts(), boxes), 8);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// ---------------------------------------------------------------------------
// Barograph merge

// A barogram point at a time of 2007-06-15 with a pressure altitude.
hm::GeoPointRef Baro(int hour, int minute, int second, double metres, int unit = hm::kUnitMetres) {
  // The time uses SecondsSince1990 so that it can be compared with the fix times of a log dated
  // 2007-06-15.
  auto p = std::make_shared<hm::geopoint>(0, 0);
  p->SetAltitudes(-9999.99, unit, metres);
  p->time = hm::SecondsSince1990(2007, 6, 15, hour, minute, second);
  return p;
}

// Builds a B record at a fixed position from the given five-character pressure and GNSS fields.
// The record is 35 characters, which fits the 64-byte buffer.
std::string FixLine(int hour, int minute, int second, const char *pressure, const char *gnss) {
  char line[64];
  std::snprintf(line, sizeof line, "B%02d%02d%02d4700000N00800000EA%s%s", hour, minute, second, pressure, gnss);
  return line;
}

// Models a log from another logger with fixes at 09:59:50, 10:00:00, 10:00:05, 10:00:10 and
// 10:00:30. The 10:00:05 fix carries a pressure altitude of 777 and a GNSS altitude of 0.
std::string LoggerFile(const char *dateRecord, bool withL) {
  std::string text = "AXXX other logger\r\n";
  text += std::string(dateRecord) + "\r\n";
  text += "HFPLTPILOT:Hans Meier\r\n";
  text += FixLine(9, 59, 50, "00000", "00900") + "\r\n";
  text += FixLine(10, 0, 0, "00000", "01000") + "\r\n";
  text += FixLine(10, 0, 5, "00777", "00000") + "\r\n";
  text += FixLine(10, 0, 10, "00000", "01100") + "\r\n";
  text += FixLine(10, 0, 30, "00000", "01200") + "\r\n";
  if (withL) text += "LXXX note\r\n";
  text += "GOTHERSIGNATURE\r\n";
  return text;
}

std::vector<std::string> Fixes(const std::string &text) {
  std::vector<std::string> out;
  for (const std::string &line : Lines(text))
    if (!line.empty() && line[0] == 'B') out.push_back(line);
  return out;
}

// Three barogram points, 10 s apart, at 500, 600 and 620 m.
hm::geoline Barogram() {
  hm::geoline line;
  line.AddPoint(Baro(10, 0, 0, 500));
  line.AddPoint(Baro(10, 0, 10, 600));
  line.AddPoint(Baro(10, 0, 20, 620));
  return line;
}

TEST(Barograph, MergeInterpolatesMovesAndMarks) {
  // With offset 0, the fixes inside the barogram take its altitude: 10:00:05 gets 550, halfway
  // between 500 and 600. Fixes outside it get 00000, and the 777 of the zero-GNSS fix moves into
  // the GNSS field. With the automatic offset, from either date record, the barogram shifts 10 s,
  // so 10:00:10 gets 500, 10:00:30 gets 620 and 10:00:05 falls before it.
  struct Row {
    const char *name;
    const char *dateRecord;
    long long offset;
    std::vector<std::string> fixes;
  };
  // The barogram's last point (10:00:20) meets the file's last fix (10:00:30)
  // with automatic alignment: 10 seconds later on the file's clock.
  const Row rows[] = {
      {"manual offset 0", "HFDTE150607", 0,
       {FixLine(9, 59, 50, "00000", "00900"), FixLine(10, 0, 0, "00500", "01000"),
        FixLine(10, 0, 5, "00550", "00777"), FixLine(10, 0, 10, "00600", "01100"),
        FixLine(10, 0, 30, "00000", "01200")}},
      {"automatic from HFDTE", "HFDTE150607", hm::kAutomaticOffset,
       {FixLine(9, 59, 50, "00000", "00900"), FixLine(10, 0, 0, "00000", "01000"),
        FixLine(10, 0, 5, "00000", "00777"), FixLine(10, 0, 10, "00500", "01100"),
        FixLine(10, 0, 30, "00620", "01200")}},
      {"automatic from HPDTE", "HPDTE150607", hm::kAutomaticOffset,
       {FixLine(9, 59, 50, "00000", "00900"), FixLine(10, 0, 0, "00000", "01000"),
        FixLine(10, 0, 5, "00000", "00777"), FixLine(10, 0, 10, "00500", "01100"),
        FixLine(10, 0, 30, "00620", "01200")}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    qbtest::TempDir dir;
    const std::string path = hmtest::WriteText(dir, "flight.igc", LoggerFile(row.dateRecord, true));
    hmtest::RecordingMessages boxes;
    // The merge rewrites the file in place and returns 0.
    ASSERT_EQ(hm::MergeBarograph(path, row.offset, Barogram(), boxes), 0);
    const std::string merged = qbtest::ReadFileBytes(path);
    EXPECT_EQ(Fixes(merged), row.fixes);
    const std::vector<std::string> lines = Lines(merged);
    ASSERT_GE(lines.size(), 3u);
    // The merge's mark goes before the file's own L records. The foreign G record is replaced by a
    // new signature as the last line.
    EXPECT_EQ(lines[lines.size() - 3], "LXHM Velmar Barograph hinzugef\xFCgt");
    EXPECT_EQ(lines[lines.size() - 2], "LXXX note");
    EXPECT_EQ(lines.back()[0], 'G');
    EXPECT_NE(lines.back(), "GOTHERSIGNATURE");
    // No working file stays beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  }
}

TEST(Barograph, MergedFileOfThisToolKeepsAValidSignature) {
  qbtest::TempDir dir;
  const std::string path = (dir / "temp.igc").string();
  hmtest::RecordingMessages boxes;
  // The range 0 to 7 writes all eight fixes. The barogram climbs 300 ft in 300 s, so 1 ft per
  // second.
  ASSERT_EQ(hm::WriteIgcFile(path, Flight(8), 0, 7, Texts(), boxes), 0);
  hm::geoline barogram;
  barogram.AddPoint(Baro(10, 0, 0, 3000, hm::kUnitFeet));
  barogram.AddPoint(Baro(10, 5, 0, 3300, hm::kUnitFeet));
  ASSERT_EQ(hm::MergeBarograph(path, 0, barogram, boxes), 0);
  const std::vector<std::string> fixes = Fixes(qbtest::ReadFileBytes(path));
  ASSERT_EQ(fixes.size(), 8u);
  // 3000 ft = 914.4 m; 20 s later 3020 ft = 920.496 m.
  EXPECT_EQ(fixes[0].substr(25, 10), "0091401000");
  EXPECT_EQ(fixes[1].substr(25, 10), "0092001001");

  hm::IgcRecordParser parser;
  hm::ResultRecord record;
  std::string pilot;
  std::unique_ptr<hm::geoline> track;
  EXPECT_EQ(hm::ReadIgcTrack(path, parser, record, pilot, track, boxes), 0);
  // After the merge, the tool's own file still verifies, so the new G record covers the changed B
  // records.
  EXPECT_EQ(record.gRecordState, hm::kGoodGRecord);
}

TEST(Barograph, FileWithoutLRecordsGetsNoMark) {
  qbtest::TempDir dir;
  const std::string path = hmtest::WriteText(dir, "flight.igc", LoggerFile("HFDTE150607", false));
  hmtest::RecordingMessages boxes;
  ASSERT_EQ(hm::MergeBarograph(path, 0, Barogram(), boxes), 0);
  // Without L records in the source, the merge adds no L line of its own.
  for (const std::string &line : Lines(qbtest::ReadFileBytes(path))) EXPECT_NE(line[0], 'L') << line;
}

TEST(Barograph, FailuresLeaveTheFileUntouched) {
  qbtest::TempDir dir;
  const std::string original = LoggerFile("HFDTE150607", true);
  const std::string path = hmtest::WriteText(dir, "flight.igc", original);
  hmtest::RecordingMessages boxes;
  // A file the user made read-only is read, and stays as it is.
  namespace fs = std::filesystem;
  // Read permission only, so the merge can read the file but not replace it. It must give 8 and
  // the read-only sentence in its box.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(hm::MergeBarograph(path, 0, Barogram(), boxes), 8);
  EXPECT_EQ(qbtest::ReadFileBytes(path), original);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Fehler !");
  EXPECT_NE(boxes.boxes[0].text.find("\nSie ist schreibgeschützt."), std::string::npos) << boxes.boxes[0].text;
  // Owner rights are restored so the calls below fail for their own reasons rather than the
  // permission.
  fs::permissions(path, fs::perms::owner_all);

  // A missing file and an empty barogram both give 8. The existing file keeps its original bytes.
  EXPECT_EQ(hm::MergeBarograph((dir / "missing.igc").string(), 0, Barogram(), boxes), 8);
  EXPECT_EQ(hm::MergeBarograph(path, 0, hm::geoline(), boxes), 8);
  EXPECT_EQ(qbtest::ReadFileBytes(path), original);

  // A FIFO under the name is refused without being opened.
  qbtest::GuardedFifo fifo(dir / "fifo.igc");
  boxes.boxes.clear();
  EXPECT_EQ(hm::MergeBarograph(fifo.path().string(), 0, Barogram(), boxes), 8);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("FIFO"), std::string::npos) << boxes.boxes[0].text;
  // Zero opens shows the FIFO is refused from its file type alone. Opening a FIFO for reading
  // would block until a writer appeared.
  EXPECT_EQ(fifo.Opens(), 0);
}

}  // namespace
