// The vario library interface against the fake library built by the tests,
// the barogram built from its samples, and the track export texts.
#include <gtest/gtest.h>

#include "contest/ContestTestSupport.h"
#include "device/variolib.h"
#include "trackexport.h"

namespace {

// Writes the flight description text as vario.txt in dir and returns the path it was written to;
// the tests pass that path as the device path.
std::string Script(const qbtest::TempDir &dir, const std::string &text) {
  return hmtest::WriteText(dir, "vario.txt", text);
}

TEST(VarioLibrary, FlightsAreListedNewestFirstWithoutEmptyEntries) {
  qbtest::TempDir dir;
  // The middle line is the only one whose start altitude field is 0, and it is the entry the
  // expectations below leave out of the listing.
  const std::string device = Script(dir,
                                    "2007.06.14 36000 600 500 0 10 1 500\n"
                                    "2007.06.15 40000 11225 0 0 10 1 500\n"
                                    "2007.06.15 45000 3600 700 0 10 1 700\n");
  hmtest::RecordingMessages boxes;
  // ReadVarioFlights returns every raw entry the library reports, here all three; the filtering
  // and the newest-first order come only from ListedFlights.
  std::optional<hm::VarioMemory> memory = hm::ReadVarioFlights(HM_FAKE_VARIO_LIBRARY, device, boxes);
  ASSERT_TRUE(memory);
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_EQ(memory->entries.size(), 3u);
  const std::vector<hm::VarioFlight> flights = hm::ListedFlights(memory->entries);
  ASSERT_EQ(flights.size(), 2u);
  // Index keeps the raw entry position: entry 2 (2007.06.15, start 45000 s = 12:30) comes before
  // entry 0 (2007.06.14).
  EXPECT_EQ(flights[0].index, 2);
  EXPECT_EQ(flights[0].date, "2007.06.15");
  EXPECT_EQ(flights[0].start, 45000);
  EXPECT_EQ(flights[1].index, 0);
  EXPECT_EQ(flights[1].duration, 600);
}

TEST(VarioLibrary, FormatHms) {
  // 11225 s = 3 h (10800) + 7 min (420) + 5 s gives "3:07:05". Hours are not padded, but minutes
  // and seconds always take two digits.
  const std::pair<long, const char *> rows[] = {{11225, "3:07:05"}, {0, "0:00:00"}, {45000, "12:30:00"}, {59, "0:00:59"}};
  for (const auto &[seconds, text] : rows) EXPECT_EQ(hm::FormatHms(seconds), text) << seconds;
}

TEST(VarioLibrary, MissingLibraryOrFunctionGetsItsBox) {
  qbtest::TempDir dir;
  // The count field 2 matches the two samples 500 and 510, so only a missing library or a missing
  // function can make a row fail.
  const std::string device = Script(dir, "2007.06.15 36000 600 500 0 10 2 500 510\n");
  struct Row {
    std::string library;
    bool listed;
    std::string box;
  };
  // The first two rows fail at loading: one is a path in the empty temp folder and one is a bare
  // name. The third row loads the library, but it lacks the flight data call, so the listing works
  // and only the barogram fails.
  const Row rows[] = {
      {(dir / "VL000DLL.so").string(), false, "Das DLL 'VL000DLL.dll' kann nicht eingebunden werden!"},
      {"VL000DLL.so", false, "Das DLL 'VL000DLL.dll' kann nicht eingebunden werden!"},
      {HM_PARTIAL_VARIO_LIBRARY, true, "Function not supported"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.library);
    hmtest::RecordingMessages boxes;
    std::optional<hm::VarioMemory> memory = hm::ReadVarioFlights(row.library, device, boxes);
    ASSERT_EQ(memory.has_value(), row.listed);
    if (memory) {
      ASSERT_EQ(memory->entries.size(), 1u);
      EXPECT_FALSE(hm::ReadVarioBarogram(row.library, *memory, memory->entries[0], boxes));
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // Only the prefix is compared, so the box may carry more text after the expected words.
    EXPECT_EQ(boxes.boxes[0].text.substr(0, row.box.size()), row.box);
    EXPECT_EQ(boxes.boxes[0].caption, "Fehler !");
  }
}

TEST(VarioLibrary, BarogramFromAltitudesOrFromVarioSamples) {
  qbtest::TempDir dir;
  const std::string device = Script(dir,
                                    "2007.06.15 86390 30 500 0 10 3 500 -520 540\n"
                                    "2007.06.16 36000 30 500 3 10 4 0 20 15 -40\n");
  hmtest::RecordingMessages boxes;
  std::optional<hm::VarioMemory> memory = hm::ReadVarioFlights(HM_FAKE_VARIO_LIBRARY, device, boxes);
  ASSERT_TRUE(memory);
  ASSERT_EQ(memory->entries.size(), 2u);

  std::optional<hm::VarioBarogram> plain = hm::ReadVarioBarogram(HM_FAKE_VARIO_LIBRARY, *memory, memory->entries[0], boxes);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->line->size(), 3u);
  const auto &p = plain->line->Points();
  EXPECT_EQ(p[1]->secondAltitude, 520);  // the negative sample made positive
  EXPECT_EQ(p[0]->time, hm::SecondsSince1990(2007, 6, 15, 23, 59, 50));
  // Samples past midnight run into the next day.
  EXPECT_EQ(p[2]->time, hm::SecondsSince1990(2007, 6, 16, 0, 0, 10));
  // The barogram fills only the second altitude; the primary altitude stays at the no-value
  // marker.
  EXPECT_EQ(p[0]->altitude, hm::kNoSecondAltitude);

  std::optional<hm::VarioBarogram> computed =
      hm::ReadVarioBarogram(HM_FAKE_VARIO_LIBRARY, *memory, memory->entries[1], boxes);
  ASSERT_TRUE(computed);
  // 500, then +20 m, +15 m, -40 m (tenths of m/s times 10 s).
  std::vector<double> altitudes;
  for (const auto &q : computed->line->Points()) altitudes.push_back(q->secondAltitude);
  EXPECT_EQ(altitudes, (std::vector<double>{500, 520, 535, 495}));
  // largestComputed is the peak of the computed altitudes (535), not the last one (495).
  EXPECT_EQ(computed->largestComputed, 535);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(VarioLibrary, SampleCountBeyondTheSamplesIsRefused) {
  qbtest::TempDir dir;
  // The count field claims 500 samples while only two follow, so the barogram read must be refused
  // instead of running past the samples it was given.
  const std::string device = Script(dir, "2007.06.15 36000 30 500 0 10 500 500 510\n");
  hmtest::RecordingMessages boxes;
  std::optional<hm::VarioMemory> memory = hm::ReadVarioFlights(HM_FAKE_VARIO_LIBRARY, device, boxes);
  ASSERT_TRUE(memory);
  EXPECT_FALSE(hm::ReadVarioBarogram(HM_FAKE_VARIO_LIBRARY, *memory, memory->entries.at(0), boxes));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Fehler !");
}

// ---------------------------------------------------------------------------

hm::geoline Track(int count, double altitude = 1000, double second = hm::kNoSecondAltitude) {
  hm::geoline line;
  for (int i = 0; i < count; ++i) {
    // Each point moves 0.0001 degrees in both latitude and longitude from 47/8, and every point
    // gets the same altitude in metres and the same second altitude.
    auto p = std::make_shared<hm::geopoint>(47.0 + i * 0.0001, 8.0 + i * 0.0001);
    p->SetAltitudes(altitude, hm::kUnitMetres, second);
    line.AddPoint(p);
  }
  return line;
}

TEST(TrackExport, NamesAndTargets) {
  // Either kind of folder separator is stripped, and only the last extension goes: "flight.v2.igc"
  // gives "flight.v2", and a name without a dot stays as it is.
  EXPECT_EQ(hm::ExportBaseName("C:\\flights\\2007-06-15.igc"), "2007-06-15");
  EXPECT_EQ(hm::ExportBaseName("/home/hans/flight.v2.igc"), "flight.v2");
  EXPECT_EQ(hm::ExportBaseName("flight"), "flight");
  EXPECT_TRUE(hm::IsHtmlTarget("/tmp/track.html.txt"));
  EXPECT_FALSE(hm::IsHtmlTarget("/tmp/track.kml"));
  // Month and day are zero-padded to two digits: 2007, 5, 1 gives "20070501".
  EXPECT_EQ(hm::FormatDateText(2007, 5, 1), "20070501");
  // The expected steps fit the point count divided by 300 with the remainder dropped and at least
  // 1: 351 gives 1, 700 gives 2, 3300 gives 11.
  const std::pair<std::size_t, std::size_t> steps[] = {{350, 1}, {351, 1}, {700, 2}, {3300, 11}};
  for (const auto &[points, step] : steps) EXPECT_EQ(hm::MapPointStep(points), step) << points;
}

TEST(TrackExport, KmlDocumentListsEveryPoint) {
  hm::geoline track = Track(2, 1234.9);
  // 1000 ft is 304.8 m and shows as 304 in the coordinates below, just as 1234.9 m shows as 1234,
  // so altitudes are converted to metres and then truncated.
  track.Points()[1]->SetAltitudes(1000, hm::kUnitFeet, hm::kNoSecondAltitude);
  // The '&' in the target name must come out as "&amp;" in the name element, and the date is
  // written as 2007-05-01.
  const std::string kml = hm::KmlDocument(2007, 5, 1, "/tmp/a&b.kml", track);
  EXPECT_NE(kml.find("<kml xmlns=\"http://earth.google.com/kml/2.0\">"), std::string::npos);
  EXPECT_NE(kml.find("<name>2007-05-01 /tmp/a&amp;b.kml</name>"), std::string::npos);
  EXPECT_NE(kml.find("        <coordinates>\n  8.000000,47.000000,1234\n  8.000100,47.000100,304\n"
                     "        </coordinates>\n"),
            std::string::npos);
  // The document must end exactly with "</kml>\n", which is 7 characters.
  EXPECT_EQ(kml.rfind("</kml>\n"), kml.size() - 7);
}

TEST(TrackExport, MapFragmentThinsPointsAndUsesTheSecondAltitude) {
  struct Row {
    int points;
    std::size_t polyline;
  };
  // With step 1, 350 points give 350 GPoints. With step 2, 700 points give 350. With step 11, 3300
  // points give 300.
  for (const Row &row : {Row{350, 350}, Row{700, 350}, Row{3300, 300}}) {
    const std::string html = hm::MapFragment(Track(row.points));
    std::size_t count = 0;
    for (std::size_t at = html.find("\t                  new GPoint("); at != std::string::npos;
         at = html.find("\t                  new GPoint(", at + 1))
      ++count;
    EXPECT_EQ(count, row.polyline) << row.points;
  }
  // The primary altitude -9999 is passed over: the launch text shows the second altitude 812.6
  // truncated to 812. Launch is the first point and landing the third one, at +0.0002.
  const std::string html = hm::MapFragment(Track(3, -9999, 812.6));
  EXPECT_NE(html.find("Startplatz:<br/>812 m.&uuml;.M."), std::string::npos);
  EXPECT_NE(html.find("var launch = new GPoint(8.000000,47.000000);"), std::string::npos);
  EXPECT_NE(html.find("var landing = new GPoint(8.000200,47.000200);"), std::string::npos);
}

}  // namespace
