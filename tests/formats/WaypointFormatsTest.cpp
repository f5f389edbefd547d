// The waypoint and route files: each reader on a hand-made file with exact
// values, the edge cases of each format, a round trip per writer, and every
// reader refusing the files of the others.
#include "formats/QBWaypointFormats.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <set>

#include "sim/SimLang.h"
#include "support/TestSupport.h"
#include "platform/geodesy/Geoframe.h"
#include "util/UParseError.h"

namespace fs = std::filesystem;

namespace {

// Reads a waypoint fixture as raw bytes from the source tree, so each reader gets the file exactly
// as stored, line ends and encoding included.
std::string Fixture(const std::string &name) {
  return qbtest::ReadFileBytes(qbtest::SourceDir() / "tests/formats/data/waypoints" / name);
}

// Builds a waypoint without an id; the default radius of 400 matches the radius the readers are
// expected to give when a file carries none.
InstWaypointPtr Wp(const char *name, int altitude, double lon, double lat, int radius = 400) {
  auto wp = std::make_shared<InstWaypointCT>();
  wp->name = name;
  wp->altitude = altitude;
  wp->lon = lon;
  wp->lat = lat;
  wp->radius = radius;
  return wp;
}

// Two waypoints and one route of both.
InstWaypointDataT TwoAndRoute() {
  // The first waypoint has no id of its own, so writers must produce one, and its name holds
  // double quotes that quoting formats have to escape.
  InstWaypointDataT data;
  data.Waypoints.push_back(Wp("Fiesch \"Landeplatz\"", 1050, 8.13, 46.41, 250));
  // The second waypoint covers the awkward numbers: a tiny negative longitude that must not print
  // in exponent form or lose digits, a southern latitude, altitude 0 and a radius of 5, which is
  // below what GPX keeps. Its id holds a blank.
  data.Waypoints.push_back(Wp("Z\xC3\xBCrich-Kloten", 0, -0.000125, -33.5, 5));
  data.Waypoints[1]->id = "ZRH 01";
  auto route = std::make_shared<InstRouteCT>();
  // The route name holds an ampersand and non-ASCII bytes, both of which XML writers must escape
  // or encode.
  route->Name = "Hin & zur\xC3\xBC""ck";
  route->Points.push_back(data.Waypoints[0]);
  route->Points.push_back(data.Waypoints[1]);
  data.Routes.push_back(route);
  return data;
}

// A waypoint read back from a file against the one written.
void ExpectWrittenWaypoint(const InstWaypointCT &back, InstWaypointCT &written) {
  // The written side is compared through GetId() rather than its id field, because the first
  // waypoint of TwoAndRoute has no id set and the writers put out whatever GetId() yields.
  EXPECT_EQ(back.id, written.GetId());
  EXPECT_EQ(back.name, written.name);
  EXPECT_EQ(back.lon, written.lon);
  EXPECT_EQ(back.lat, written.lat);
  EXPECT_EQ(back.altitude, written.altitude);
}

// ---- The own file's INI form --------------------------------------------------------

TEST(WaypointIni, FirstKeyWinsHeadersSkippedRoutePointsAreTheFilesWaypoints) {
  // Installs the note text under its key for the scope of the test, so the note in Notes can be
  // compared word for word.
  qbsim::ScopedLangTexts texts("6300=Route %s: the point %s is no waypoint of this file and was left out.\n");
  InstWaypointDataT data;
  ASSERT_TRUE(ReadWaypointIni(Fixture("old_ini.vw5"), data));
  // Two of the fixture's lines share a key in different case, and the route names a point that no
  // waypoint has; neither may add a waypoint of its own.
  ASSERT_EQ(data.Waypoints.size(), 3u) << "a route point no waypoint names adds none";
  EXPECT_EQ(data.Waypoints[0]->id, "FIE105");
  EXPECT_EQ(data.Waypoints[0]->name, "Fiesch");
  EXPECT_DOUBLE_EQ(data.Waypoints[0]->lon, 8.13);
  EXPECT_DOUBLE_EQ(data.Waypoints[0]->lat, 46.41);
  EXPECT_EQ(data.Waypoints[0]->altitude, 1050);
  EXPECT_EQ(data.Waypoints[0]->radius, 250);
  EXPECT_EQ(data.Waypoints[1]->radius, 400) << "no fifth field: the default radius";
  EXPECT_EQ(data.Waypoints[2]->id, "fie105");
  EXPECT_EQ(data.Waypoints[2]->name, "Fiesch") << "a repeated key reads the first line's value";
  ASSERT_EQ(data.Routes.size(), 1u);
  EXPECT_EQ(data.Routes[0]->Name, "Task");
  // FIE105, EGG286, ABCDEF (no such waypoint), then the empty field ends it.
  ASSERT_EQ(data.Routes[0]->Points.size(), 2u);
  // Route points are expected to share the waypoint objects themselves, not copies, so a route
  // point carries the waypoint's position and radius.
  EXPECT_EQ(data.Routes[0]->Points[0], data.Waypoints[0]) << "the waypoint itself, with its position";
  EXPECT_EQ(data.Routes[0]->Points[1], data.Waypoints[1]);
  // The left-out point is reported once in Notes, with the route name and the missing id filled
  // into the installed text.
  EXPECT_EQ(data.Notes,
            std::vector<std::string>{"Route Task: the point ABCDEF is no waypoint of this file and was left out."});
}

// Route points by id (any case) or, in hand-written files, by name; never a
// point at 0/0 for an id the file does not hold.
TEST(WaypointIni, RoutePointsTakeTheirWaypointsPositions) {
  qbsim::ScopedLangTexts texts("6300=Route %s: the point %s is no waypoint of this file and was left out.\n");
  // The route lists an upper-case id, a lower-case id, a waypoint name and an unknown id. A second
  // route consists only of an unknown id.
  const std::string ini = "[waypoints]\nNIE236=Niesen,7.651,46.645,2362\nFIE105=Fiesch,8.13,46.41,1050\n"
                          "[routes]\nTask=NIE236,fie105,Niesen,XYZ999\nLost=ABC\n";
  InstWaypointDataT data;
  ASSERT_TRUE(ReadWaypointIni(ini, data));
  ASSERT_EQ(data.Waypoints.size(), 2u);
  ASSERT_EQ(data.Routes.size(), 2u);
  const InstWaypointListCT &task = data.Routes[0]->Points;
  ASSERT_EQ(task.size(), 3u);
  EXPECT_EQ(task[0], data.Waypoints[0]);
  EXPECT_EQ(task[1], data.Waypoints[1]);
  // Niesen is found by its name, not its id, and yields the same shared waypoint as NIE236.
  EXPECT_EQ(task[2], data.Waypoints[0]);
  // Every point must lie more than one degree away from 0/0, which catches a point built for an
  // unknown id with a default position.
  for (const auto &p : task) EXPECT_GT(std::fabs(p->lon) + std::fabs(p->lat), 1) << p->name;
  EXPECT_TRUE(data.Routes[1]->Points.empty()) << "a route of unknown ids stays, without points";
  // The notes come in file order, one for each unknown point.
  EXPECT_EQ(data.Notes, (std::vector<std::string>{
                            "Route Task: the point XYZ999 is no waypoint of this file and was left out.",
                            "Route Lost: the point ABC is no waypoint of this file and was left out."}));
}

TEST(WaypointIni, HeaderOnlyIsSuccessWithoutWaypoints) {
  InstWaypointDataT data;
  // A header line whose value has the field names is skipped; a section with only that line still
  // counts as a readable file.
  EXPECT_TRUE(ReadWaypointIni("[waypoints]\n<WPID>=Name,Lon,Lat,Alt,Radius\n", data));
  EXPECT_TRUE(data.Waypoints.empty());
  // GPX text and an empty string make the INI reader return false instead of throwing; the own
  // format relies on this to try GPX next.
  EXPECT_FALSE(ReadWaypointIni("<?xml version=\"1.0\"?><gpx/>", data));
  EXPECT_FALSE(ReadWaypointIni("", data));
}

TEST(OwnWaypointFormat, GpxInAVw5FileReadsAsGpx) {
  InstWaypointDataT data;
  NullOperationCT op;
  // The .vw5 file name does not force the INI form: GPX content under that name reads as GPX, with
  // the same five waypoints as the GPX reader test below.
  OwnWaypointFormatCT().Read(Fixture("old_namespace.gpx"), "own.vw5", data, op);
  EXPECT_EQ(data.Waypoints.size(), 5u);
}

// ---- GPX -------------------------------------------------------------------------------

TEST(GpxReader, OlderFileWithItsEdgeCases) {
  InstWaypointDataT data;
  // The fixture uses an older GPX namespace, so the reader must not depend on the current one.
  ASSERT_TRUE(ReadGpxWaypoints(Fixture("old_namespace.gpx"), "old.gpx", data));
  // FIE105, ONLY, WPT000, DIRECT (BAD is skipped), then NEW from the route.
  ASSERT_EQ(data.Waypoints.size(), 5u);
  const InstWaypointCT &fiesch = *data.Waypoints[0];
  EXPECT_EQ(fiesch.id, "FIE105");
  EXPECT_EQ(fiesch.name, "Fiesch");
  EXPECT_EQ(fiesch.altitude, 1050);
  EXPECT_EQ(fiesch.radius, 250) << "an unprefixed radius of an older file";
  const InstWaypointCT &only = *data.Waypoints[1];
  EXPECT_EQ(only.id, "ONLY");
  // Without a desc element, the name element gives both the id and the name.
  EXPECT_EQ(only.name, "ONLY") << "without desc the name text is the name too";
  EXPECT_DOUBLE_EQ(only.lat, 46.5) << "\",\" as decimal point";
  EXPECT_EQ(only.radius, 400);
  const InstWaypointCT &none = *data.Waypoints[2];
  EXPECT_EQ(none.id, "WPT000");
  EXPECT_EQ(none.name, "WPT000");
  // A negative elevation (-12 in the fixture) is expected to read as 0.
  EXPECT_EQ(none.altitude, 0) << "ele -12";
  EXPECT_EQ(data.Waypoints[3]->name, "DIRECT");
  // If the point has its own radius child as well as another radius, the child wins.
  EXPECT_EQ(data.Waypoints[3]->radius, 33) << "a radius child of the point comes first";
  EXPECT_EQ(data.Waypoints[4]->id, "NEW");
  ASSERT_EQ(data.Routes.size(), 1u);
  EXPECT_EQ(data.Routes[0]->Name, "R0103");
  // The route has three points: two match earlier waypoints and one adds the fifth waypoint, NEW.
  EXPECT_EQ(data.Routes[0]->Points.size(), 3u);
}

TEST(GpxWriter, RoundTripKeepsWaypointsAndMatchesRoutePoints) {
  InstWaypointDataT data = TwoAndRoute();
  const std::string gpx = WriteGpxWaypoints(data);
  // The writer must declare GPX 1.1 through both the namespace and the version attribute.
  EXPECT_NE(gpx.find("xmlns=\"http://www.topografix.com/GPX/1/1\""), std::string::npos);
  EXPECT_NE(gpx.find("version=\"1.1\""), std::string::npos);
  InstWaypointDataT back;
  ASSERT_TRUE(ReadGpxWaypoints(gpx, "back.gpx", back));
  // Route points are written with the ids of existing waypoints, so reading them back matches them
  // and adds no waypoints.
  ASSERT_EQ(back.Waypoints.size(), 2u) << "route points match the waypoints: none added";
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ExpectWrittenWaypoint(*back.Waypoints[i], *data.Waypoints[i]);
  }
  EXPECT_EQ(back.Waypoints[0]->radius, 250);
  // The radius of 5 is raised to the minimum of 20 when written, so the round trip does not keep
  // it.
  EXPECT_EQ(back.Waypoints[1]->radius, 20) << "a radius below 20 comes back as 20";
  ASSERT_EQ(back.Routes.size(), 1u);
  EXPECT_EQ(back.Routes[0]->Name, data.Routes[0]->Name);
  ASSERT_EQ(back.Routes[0]->Points.size(), 2u);
  EXPECT_EQ(back.Routes[0]->Points[1]->id, "ZRH 01");
}

TEST(GpxWriter, NumbersIgnoreTheProcessLocale) {
  // setlocale returns a pointer to storage that the next call may overwrite, so the name is copied
  // into a string before the locale is changed.
  const char *old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  // With a comma-decimal locale in force, printf-style formatting would write 46,41; the writer
  // must ignore the process locale.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no comma-decimal locale installed";
  InstWaypointDataT data = TwoAndRoute();
  const std::string gpx = WriteGpxWaypoints(data);
  InstWaypointDataT back;
  ReadGpxWaypoints(gpx, "back.gpx", back);
  // The locale is restored before any assertion runs, so a failing ASSERT cannot return early and
  // leave the comma locale in place for later tests.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_NE(gpx.find("lat=\"46.41\" lon=\"8.13\""), std::string::npos);
  ASSERT_EQ(back.Waypoints.size(), 2u);
  // Exact equality shows that the reader also parsed the tiny value under the comma locale without
  // losing digits.
  EXPECT_EQ(back.Waypoints[1]->lon, -0.000125);
}

// ---- KML ---------------------------------------------------------------------------------

TEST(KmlReader, WaypointsAndRouteTuplesOverLinesAndGaps) {
  InstWaypointDataT data;
  // The fixture's route is split over several line strings and has gaps between its coordinate
  // tuples.
  ASSERT_TRUE(ReadKmlWaypoints(Fixture("task.kml"), "task.kml", data));
  // Numeric, RP22_Task (NoPoint is skipped), then RP21_Task and RP23_Task
  // from the route.
  ASSERT_EQ(data.Waypoints.size(), 4u);
  // The placemark id in the file is an escaped form, since XML ids cannot start with a digit, and
  // it must decode back to 123.
  EXPECT_EQ(data.Waypoints[0]->id, "123") << "an escaped placemark id reads back unchanged";
  EXPECT_EQ(data.Waypoints[0]->name, "Numeric");
  EXPECT_EQ(data.Waypoints[0]->radius, 750);
  EXPECT_EQ(data.Waypoints[0]->altitude, 500);
  EXPECT_EQ(data.Waypoints[1]->name, "RP22_Task");
  // A route tuple whose point name matches an existing placemark takes that placemark's waypoint
  // and position; the other tuples become new waypoints with RP ids.
  EXPECT_EQ(data.Waypoints[1]->lon, 8.2) << "a waypoint of the route's point name takes its position";
  EXPECT_EQ(data.Waypoints[1]->lat, 46.2);
  EXPECT_EQ(data.Waypoints[1]->altitude, 3);
  EXPECT_EQ(data.Waypoints[2]->id, "RP21");
  EXPECT_EQ(data.Waypoints[2]->name, "RP21_Task");
  EXPECT_EQ(data.Waypoints[3]->altitude, 1201);
  ASSERT_EQ(data.Routes.size(), 1u) << "a placemark without line gives no route";
  // Three points expected: a tuple after a gap or after the end of one line must still be counted.
  ASSERT_EQ(data.Routes[0]->Points.size(), 3u) << "no tuple is lost after a gap or a line end";
  EXPECT_EQ(data.Routes[0]->Points[2]->id, "RP23");
  EXPECT_EQ(data.Routes[0]->Points[2]->lon, 8.3);
}

TEST(KmlWriter, RoundTripWithOwnIds) {
  InstWaypointDataT data = TwoAndRoute();
  data.Waypoints.push_back(Wp("Copy", 10, 1, 2));
  // This id repeats the second waypoint's id and contains a blank, so the writer must invent a
  // distinct, valid XML id that still decodes back to ZRH 01.
  data.Waypoints[2]->id = "ZRH 01";  // a duplicate, and no valid XML id
  data.Waypoints.push_back(Wp("Sea", 0, 3, 4));
  // This id already looks like an escaped form, so the escaping must stay reversible and not
  // decode it into something else.
  data.Waypoints[3]->id = "id.41";  // looks escaped
  const std::string kml = WriteKmlWaypoints(data);
  // Both altitude modes are expected in the output; which one a placemark gets is up to the
  // writer.
  EXPECT_NE(kml.find("<altitudeMode>relativeToGround</altitudeMode>"), std::string::npos);
  EXPECT_NE(kml.find("<altitudeMode>absolute</altitudeMode>"), std::string::npos);
  // The route line is written as lon,lat,alt tuples separated by blanks, and tessellate comes
  // before the coordinates.
  EXPECT_LT(kml.find("<tessellate>"), kml.find("<coordinates>8.13,46.41,1050 -0.000125,-33.5,0</coordinates>"));
  InstWaypointDataT back;
  ASSERT_TRUE(ReadKmlWaypoints(kml, "back.kml", back));
  // The four written placemarks read back first; the two tuples of the route line are then added
  // as extra waypoints.
  ASSERT_EQ(back.Waypoints.size(), 4u + 2u) << "route tuples become RP waypoints";
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectWrittenWaypoint(*back.Waypoints[i], *data.Waypoints[i]);
    // The radius is compared with GetRadius(), the value the writer puts out, rather than with the
    // stored field.
    EXPECT_EQ(back.Waypoints[i]->radius, data.Waypoints[i]->GetRadius());
  }
  ASSERT_EQ(back.Routes.size(), 1u);
  // Route-made waypoints are named RP11_ followed by the route name.
  EXPECT_EQ(back.Routes[0]->Points[0]->name, "RP11_" + data.Routes[0]->Name);
}

TEST(KmlIds, EscapedFormsAreUniqueValidAndReversible) {
  std::set<std::string> used;
  // taken only sees the ids produced so far, because each result is inserted after
  // KmlIdFromWaypointId returns; a repeat such as the second ABC123 or 123 must therefore get a
  // different form.
  auto taken = [&used](const std::string &s) { return used.count(s) != 0; };
  // The inputs include an empty id, a single blank, an inner blank, an id that looks escaped,
  // non-ASCII bytes and two repeats.
  for (const char *id : {"ABC123", "123", "", " ", "ABC123", "a b", "id.41", "x\xC3\xBC", "123"}) {
    const std::string kmlId = KmlIdFromWaypointId(id, taken);
    SCOPED_TRACE(kmlId);
    EXPECT_TRUE(used.insert(kmlId).second) << "unique";
    ASSERT_FALSE(kmlId.empty());
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(kmlId[0])) || kmlId[0] == '_');
    // Only ASCII letters, digits, dot, underscore and hyphen may appear; a blank or a raw
    // non-ASCII byte would fail here.
    for (char c : kmlId) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-');
    // Even a deduplicated form must decode to the original id, so both 123 entries come back as
    // 123.
    EXPECT_EQ(WaypointIdFromKmlId(kmlId), id);
  }
}

// ---- SeeYou --------------------------------------------------------------------------------

TEST(SeeYouReader, WaypointsTasksAndTheLinesAroundThem) {
  InstWaypointDataT data;
  ASSERT_TRUE(ReadSeeYou(Fixture("runde.cup"), "runde.cup", data));
  // The file has four waypoint lines; one is too short to hold a position and is skipped without
  // an error.
  ASSERT_EQ(data.Waypoints.size(), 3u) << "the short line without position is skipped";
  EXPECT_EQ(data.Waypoints[0]->name, "Fiesch");
  EXPECT_EQ(data.Waypoints[0]->id, "FIE") << "a quoted code is read without its quotes";
  // Latitude is ddmm.mmm: 4624.600N is 46 degrees plus 24.6 minutes, about 46.41.
  EXPECT_NEAR(data.Waypoints[0]->lat, 46 + 24.6 / 60, 1e-12);
  EXPECT_NEAR(data.Waypoints[0]->lon, 8 + 7.8 / 60, 1e-12);
  EXPECT_EQ(data.Waypoints[0]->altitude, 1050);
  // .cup waypoint lines carry no radius, so the default of 400 applies.
  EXPECT_EQ(data.Waypoints[0]->radius, 400);
  EXPECT_EQ(data.Waypoints[1]->id, "EGG");
  // Feet are converted to metres: 9413.0 times 0.3048 is 2869.08, stored as 2869.
  EXPECT_EQ(data.Waypoints[1]->altitude, 2869) << "9413.0ft in metres";
  // In the file, doubled quotes in the name stand for one quote, and runs of blanks become one
  // blank.
  EXPECT_EQ(data.Waypoints[2]->name, "Ost \"Punkt\" Zwei") << "doubled quotes, blanks reduced";
  EXPECT_DOUBLE_EQ(data.Waypoints[2]->lat, -46);
  EXPECT_DOUBLE_EQ(data.Waypoints[2]->lon, -1);
  EXPECT_EQ(data.Waypoints[2]->altitude, 0);
  ASSERT_EQ(data.Routes.size(), 1u) << "Options and ObsZone lines are no tasks";
  const InstRouteCT &task = *data.Routes[0];
  EXPECT_EQ(task.Name, "Runde");
  ASSERT_EQ(task.Points.size(), 3u) << "\"???\", \"\" and unknown names add nothing, \"\" ends nothing";
  EXPECT_EQ(task.Points[0]->name, "Fiesch");
  EXPECT_EQ(task.Points[2]->name, "Fiesch");
  EXPECT_TRUE(task.Points[0]->id.empty()) << "copies without id";
  // Task points are copies of the waypoints without their id, not the shared waypoint objects,
  // unlike in the INI and GPX readers.
  EXPECT_NE(task.Points[0], data.Waypoints[0]);
}

TEST(SeeYouReader, UnreadableCoordinateNamesItsLine) {
  InstWaypointDataT data;
  const std::string text = "name,code,country,lat,lon,elev,style\r\n\"A\",A,,4600.000N,00700.000E,1m,1\r\n"
                           "\"B\",B,,46N,00700.000E,1m,1\r\n";
  try {
    ReadSeeYou(text, "b.cup", data);
    FAIL() << "no error";
  } catch (const EParseError &e) {
    EXPECT_EQ(e.Source(), "b.cup");
    // Line numbers count from 1 and include the header, and the raw line is reported without its
    // CR LF.
    EXPECT_EQ(e.Line(), 3u);
    EXPECT_EQ(e.RawLine(), "\"B\",B,,46N,00700.000E,1m,1");
  }
}

struct SeeYouCoordCaseT {
  double value;
  const char *lat, *lon;
};
// gtest prints a parameter through this overload in failure messages and test names.
void PrintTo(const SeeYouCoordCaseT &c, std::ostream *os) { *os << c.value; }

class SeeYouCoordTest : public ::testing::TestWithParam<SeeYouCoordCaseT> {};

TEST_P(SeeYouCoordTest, Texts) {
  // Worked case: 5.123 degrees is 5 degrees plus 7.38 minutes, so 0507.380N; longitude uses three
  // degree digits, so 00507.380E.
  EXPECT_EQ(SeeYouLatToStr(GetParam().value), GetParam().lat);
  EXPECT_EQ(SeeYouLonToStr(GetParam().value), GetParam().lon);
}

// 46.9999999 gives 59.999994 minutes, which rounds to 60.000 and must carry into 47 degrees.
// -0.0001 gives 0.006 minutes and must still get S and W, although the degree part is zero.
INSTANTIATE_TEST_SUITE_P(Rows, SeeYouCoordTest,
                         ::testing::Values(SeeYouCoordCaseT{5.123, "0507.380N", "00507.380E"},
                                           SeeYouCoordCaseT{-7.5, "0730.000S", "00730.000W"},
                                           SeeYouCoordCaseT{0, "0000.000N", "00000.000E"},
                                           SeeYouCoordCaseT{46.9999999, "4700.000N", "04700.000E"},
                                           SeeYouCoordCaseT{-0.0001, "0000.006S", "00000.006W"},
                                           SeeYouCoordCaseT{89.5, "8930.000N", "08930.000E"}));

TEST(SeeYouWriter, RoundTripAndEmptyTask) {
  InstWaypointDataT data = TwoAndRoute();
  auto empty = std::make_shared<InstRouteCT>();
  empty->Name = "Leer";
  data.Routes.push_back(empty);
  const std::string cup = WriteSeeYou(data);
  EXPECT_NE(cup.find("\"Leer\",\"???\",\"???\"\r\n"), std::string::npos);
  // The altitude is written with one decimal and an m suffix, and quotes inside the name are
  // doubled.
  EXPECT_NE(cup.find("\"Fiesch \"\"Landeplatz\"\"\",FIE105,,4624.600N,00807.800E,1050.0m,1,,,,\r\n"),
            std::string::npos);
  // The non-ASCII letter is written as a single code page 1252 byte, not as UTF-8.
  EXPECT_NE(cup.find("\"Z\xFCrich-Kloten\""), std::string::npos) << "code page 1252";
  InstWaypointDataT back;
  ASSERT_TRUE(ReadSeeYou(cup, "back.cup", back));
  ASSERT_EQ(back.Waypoints.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.Waypoints[i]->name, data.Waypoints[i]->name);
    EXPECT_EQ(back.Waypoints[i]->id, data.Waypoints[i]->GetId());
    // The tolerance is one thousandth of a minute, the last digit of ddmm.mmm.
    EXPECT_NEAR(back.Waypoints[i]->lat, data.Waypoints[i]->lat, 0.001 / 60);
    EXPECT_NEAR(back.Waypoints[i]->lon, data.Waypoints[i]->lon, 0.001 / 60);
    EXPECT_EQ(back.Waypoints[i]->altitude, data.Waypoints[i]->altitude);
    // The written radii of 250 and 5 are lost, because .cup waypoint lines carry none; both read
    // back as 400.
    EXPECT_EQ(back.Waypoints[i]->radius, 400);
  }
  ASSERT_EQ(back.Routes.size(), 2u);
  ASSERT_EQ(back.Routes[0]->Points.size(), 2u);
  EXPECT_EQ(back.Routes[0]->Points[1]->name, data.Waypoints[1]->name);
  EXPECT_TRUE(back.Routes[1]->Points.empty());
}

// Texts that need quoting or lose their line breaks: each waypoint is written
// on one line and reads back whole, and a task finds it by its name.
struct SeeYouTextCaseT {
  const char *label;
  const char *name, *code;
  const char *line;                // the waypoint line written
  const char *nameBack, *codeBack;  // what reads back
};
void PrintTo(const SeeYouTextCaseT &c, std::ostream *os) { *os << c.label; }

class SeeYouTextRoundTrip : public ::testing::TestWithParam<SeeYouTextCaseT> {};

// The route is named like the first waypoint, so the test also checks that the task name survives
// the same quoting and flattening.
TEST_P(SeeYouTextRoundTrip, OneLineEachAndReadBackWhole) {
  const SeeYouTextCaseT &c = GetParam();
  InstWaypointDataT data;
  data.Waypoints.push_back(Wp(c.name, 1234, 7.5, 46.5));
  data.Waypoints[0]->id = c.code;
  data.Waypoints.push_back(Wp("After", 500, 8, 47));
  data.Waypoints[1]->id = "AFT";
  auto route = std::make_shared<InstRouteCT>();
  route->Name = c.name;
  route->Points.push_back(data.Waypoints[0]);
  route->Points.push_back(data.Waypoints[1]);
  data.Routes.push_back(route);

  const std::string cup = WriteSeeYou(data);
  // Searching with a leading CR LF makes sure the written line starts a line of its own: a line
  // break left in the name would split it. 46.5 and 7.5 give 4630.000N and 00730.000E.
  EXPECT_NE(cup.find(std::string("\r\n") + c.line + ",4630.000N,00730.000E,1234.0m,1,,,,\r\n"), std::string::npos)
      << cup;
  InstWaypointDataT back;
  ASSERT_TRUE(ReadSeeYou(cup, "back.cup", back));
  ASSERT_EQ(back.Waypoints.size(), 2u) << cup;
  EXPECT_EQ(back.Waypoints[0]->name, c.nameBack);
  EXPECT_EQ(back.Waypoints[0]->id, c.codeBack);
  EXPECT_EQ(back.Waypoints[0]->altitude, 1234);
  // The second waypoint must keep its id: a stray line break or unclosed quote in the first line
  // would merge or spill into the next one.
  EXPECT_EQ(back.Waypoints[1]->id, "AFT") << "the next line is a line of its own";
  ASSERT_EQ(back.Routes.size(), 1u);
  EXPECT_EQ(back.Routes[0]->Name, c.nameBack);
  ASSERT_EQ(back.Routes[0]->Points.size(), 2u);
  EXPECT_EQ(back.Routes[0]->Points[0]->name, c.nameBack);
}

// A field that holds a quote or a comma is quoted, with inner quotes doubled. An LF or a CR LF
// pair becomes one blank, in the name and in the code. A plain code is written without quotes.
// Each case is named after its label.
INSTANTIATE_TEST_SUITE_P(
    Rows, SeeYouTextRoundTrip,
    ::testing::Values(
        SeeYouTextCaseT{"Plain", "Niesen", "NIE236", "\"Niesen\",NIE236,", "Niesen", "NIE236"},
        SeeYouTextCaseT{"QuoteInCode", "Five", "5\"", "\"Five\",\"5\"\"\",", "Five", "5\""},
        SeeYouTextCaseT{"CommaInName", "Niesen, Kulm", "NIE,1", "\"Niesen, Kulm\",\"NIE,1\",", "Niesen, Kulm",
                        "NIE,1"},
        SeeYouTextCaseT{"LineBreakInName", "Niesen\nKulm", "NIE", "\"Niesen Kulm\",NIE,", "Niesen Kulm", "NIE"},
        SeeYouTextCaseT{"CrLfInNameAndCode", "Niesen\r\nKulm \"Top\"", "N\r\nK", "\"Niesen Kulm \"\"Top\"\"\",N K,",
                        "Niesen Kulm \"Top\"", "N K"}),
    [](const auto &info) { return std::string(info.param.label); });

// A GPX waypoint whose name (the code) holds a quote and whose description
// (the name) two lines: written as SeeYou and read back, none is lost.
TEST(SeeYouWriter, GpxWaypointsSurviveTheWayThroughSeeYou) {
  // In GPX the name element holds the code and desc holds the name. Here the code contains a quote
  // and the name an LF, both of which the .cup writer must handle.
  const std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\">\n"
      "<wpt lat=\"46.645\" lon=\"7.651\"><ele>2362</ele><name>5\"</name><desc>Niesen\nKulm</desc></wpt>\n"
      "<wpt lat=\"46.41\" lon=\"8.13\"><ele>1050</ele><name>FIE105</name><desc>Fiesch</desc></wpt>\n"
      "</gpx>\n";
  InstWaypointDataT read;
  ASSERT_TRUE(ReadGpxWaypoints(gpx, "in.gpx", read));
  ASSERT_EQ(read.Waypoints.size(), 2u);
  InstWaypointDataT back;
  ASSERT_TRUE(ReadSeeYou(WriteSeeYou(read), "out.cup", back));
  ASSERT_EQ(back.Waypoints.size(), 2u);
  EXPECT_EQ(back.Waypoints[0]->id, "5\"");
  EXPECT_EQ(back.Waypoints[0]->name, "Niesen Kulm");
  EXPECT_NEAR(back.Waypoints[0]->lat, 46.645, 0.001 / 60);
  EXPECT_EQ(back.Waypoints[0]->altitude, 2362);
  EXPECT_EQ(back.Waypoints[1]->id, "FIE105");
  EXPECT_EQ(back.Waypoints[1]->name, "Fiesch");
}

// ---- CompeGPS ------------------------------------------------------------------------------

TEST(CompeGpsReader, WaypointsRoutesAndRadius) {
  InstWaypointDataT data;
  ASSERT_TRUE(ReadCompeGps(Fixture("fiesch.wpt"), "fiesch.wpt", data));
  // A W line that has no position is skipped rather than treated as an error.
  ASSERT_EQ(data.Waypoints.size(), 2u) << "a W line without position is skipped";
  EXPECT_EQ(data.Waypoints[0]->id, "FIESCH");
  EXPECT_EQ(data.Waypoints[0]->name, "Fiesch Landeplatz");
  EXPECT_DOUBLE_EQ(data.Waypoints[0]->lat, 46.41);
  EXPECT_DOUBLE_EQ(data.Waypoints[0]->lon, 8.13);
  EXPECT_EQ(data.Waypoints[0]->altitude, 1050);
  EXPECT_EQ(data.Waypoints[0]->radius, 250);
  EXPECT_EQ(data.Waypoints[1]->id, "EGG2869");
  // When no text follows the altitude word, the name falls back to the id.
  EXPECT_EQ(data.Waypoints[1]->name, "EGG2869") << "nothing follows the altitude, whose text is in the id too";
  EXPECT_DOUBLE_EQ(data.Waypoints[1]->lon, -8.082);
  // An unreadable radius value leaves the default radius in place.
  EXPECT_EQ(data.Waypoints[1]->radius, 400) << "an unreadable radius changes nothing";
  ASSERT_EQ(data.Routes.size(), 1u);
  EXPECT_EQ(data.Routes[0]->Name, "Fiesch Task");
  EXPECT_EQ(data.Routes[0]->Points.size(), 2u);
}

TEST(CompeGpsReader, RadiusLineBeforeAnyWaypointIsIgnored) {
  InstWaypointDataT data;
  // The lower-case w line sets a radius, but no waypoint comes before it, so it changes nothing
  // and the following W line keeps 400.
  EXPECT_TRUE(ReadCompeGps("w Waypoint,0,-1.0,16777215,255,1,7,,250.0\nW  A A 1.5N 2.5E x x 100 Alpha\n", "a.wpt",
                           data));
  ASSERT_EQ(data.Waypoints.size(), 1u);
  EXPECT_EQ(data.Waypoints[0]->radius, 400);
  EXPECT_EQ(data.Waypoints[0]->name, "Alpha");
}

TEST(CompeGpsReader, TheNameIsWhatFollowsTheAltitudeWord) {
  struct Row {
    const char *line, *name;
    int altitude;
  };
  // The id can look like a number, a time or a coordinate, so the name must be located by field
  // position rather than by its look. The second row has extra blanks and a fractional altitude
  // that truncates to 2362. In the third row the altitude word is a time, and the expected
  // altitude is 0. The fourth row has nothing after the altitude, so the id becomes the name.
  const Row rows[] = {
      {"W 2362 A 46.645N 7.651E 27-MAR-62 00:00:00 2362 Niesen Kulm", "Niesen Kulm", 2362},
      {"W  NIESEN  A 46.645N 7.651E 27-MAR-62 00:00:00   2362.000000   Niesen 2362  ", "Niesen 2362", 2362},
      {"W 00:00:00 A 46.645N 7.651E 27-MAR-62 00:00:00 00:00:00 x", "x", 0},
      {"W 46.645N A 46.645N 7.651E 27-MAR-62 00:00:00 900", "46.645N", 900},
  };
  for (const Row &r : rows) {
    InstWaypointDataT data;
    ASSERT_TRUE(ReadCompeGps(r.line, "n.wpt", data)) << r.line;
    ASSERT_EQ(data.Waypoints.size(), 1u) << r.line;
    EXPECT_EQ(data.Waypoints[0]->name, r.name) << r.line;
    EXPECT_EQ(data.Waypoints[0]->altitude, r.altitude) << r.line;
  }
}

// ---- SwissMap 50 ---------------------------------------------------------------------------

TEST(SwissMapReader, GpsSymbolsAsWaypointsAndRoutes) {
  InstWaypointDataT data;
  ASSERT_TRUE(ReadSwissMapWaypoints(Fixture("points.smo"), "points.smo", data));
  ASSERT_EQ(data.Waypoints.size(), 3u);
  EXPECT_EQ(data.Waypoints[0]->id, "WPT001");
  EXPECT_EQ(data.Waypoints[0]->name, "Bern Origin");
  double lon = 0, lat = 0;
  // The expected position is computed with the same conversion from the grid values 600 and 200,
  // so the test checks which point is read rather than the conversion itself.
  ASSERT_TRUE(CHtoWGS(600, 200, lon, lat));
  EXPECT_DOUBLE_EQ(data.Waypoints[0]->lon, lon);
  EXPECT_DOUBLE_EQ(data.Waypoints[0]->lat, lat);
  EXPECT_EQ(data.Waypoints[1]->id, "RPT002");
  // A route point without a note is named after its id.
  EXPECT_EQ(data.Waypoints[1]->name, "RPT002");
  ASSERT_EQ(data.Routes.size(), 1u);
  EXPECT_EQ(data.Routes[0]->Name, "Tour");
  EXPECT_EQ(data.Routes[0]->Points.size(), 2u);
}

TEST(SwissMapReader, RouteWithoutNoteIsNamedRt1) {
  InstWaypointDataT data;
  std::string text = "Type3=GPS\nGPS3_Route=2\n";
  // Builds three route points at y = 601000, 602000 and 603000, all with x = 200000, and gives the
  // route no note.
  for (int k = 1; k <= 3; ++k)
    text += "GPS3_Point" + std::to_string(k) + "y=60" + std::to_string(k) + "000\nGPS3_Point" + std::to_string(k) +
            "x=200000\n";
  ASSERT_TRUE(ReadSwissMapWaypoints(text, "r.smo", data));
  ASSERT_EQ(data.Routes.size(), 1u);
  // Without a note the route is named RT1, and its points are named RPT001 to RPT003 in order.
  EXPECT_EQ(data.Routes[0]->Name, "RT1");
  ASSERT_EQ(data.Routes[0]->Points.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(data.Routes[0]->Points[k]->name, "RPT00" + std::to_string(k + 1));
}

TEST(SwissMapReader, PointWithoutEastingIsAnErrorOfItsLine) {
  InstWaypointDataT data;
  try {
    ReadSwissMapWaypoints("Type1=GPS\nGPS1_Point1x=200000\n", "x.smo", data);
    FAIL() << "no error";
  } catch (const EParseError &e) {
    EXPECT_EQ(e.Line(), 2u);
    EXPECT_EQ(e.RawLine(), "GPS1_Point1x=200000");
  }
}

// ---- Not this format ---------------------------------------------------------------------

// Every format refuses each hand-made file of the other formats with one
// parse error (the own format reads GPX, as it must).
TEST(WaypointFormats, EachRefusesTheOthersFiles) {
  // Each format is paired with its own fixture. The own format is listed with the INI fixture,
  // although it also reads GPX.
  const std::pair<const char *, std::unique_ptr<WaypointFormatCT>> formats[] = {
      {"old_ini.vw5", std::make_unique<OwnWaypointFormatCT>()},
      {"fiesch.wpt", std::make_unique<CompeGpsFormatCT>()},
      {"runde.cup", std::make_unique<SeeYouFormatCT>()},
      {"old_namespace.gpx", std::make_unique<GpxFormatCT>()},
      {"points.smo", std::make_unique<SwissMapWaypointFormatCT>()},
      {"task.kml", std::make_unique<KmlFormatCT>()},
  };
  // An airspace file is added as a foreign text that matches none of the waypoint formats.
  const std::string airspaceDir = (qbtest::SourceDir() / "tests/formats/data/airspace").string();
  NullOperationCT op;
  for (const auto &[own, format] : formats) {
    InstWaypointDataT mine;
    // A format must read its own fixture without throwing; this also shows that the later throws
    // come from the content and not from a broken setup.
    EXPECT_NO_THROW(format->Read(Fixture(own), own, mine, op)) << own;
    std::vector<std::pair<std::string, std::string>> others;
    // The unique_ptr is bound only to satisfy the structured binding; only the file name is used.
    for (const auto &[file, unused] : formats)
      if (std::string(file) != own) others.emplace_back(file, Fixture(file));
    others.emplace_back("zurich.txt", qbtest::ReadFileBytes(airspaceDir + "/zurich.txt"));
    for (const auto &[file, bytes] : others) {
      // The own format reads GPX by design, so that one pair is left out instead of being expected
      // to throw.
      if (std::string(own) == "old_ini.vw5" && file == "old_namespace.gpx") continue;
      SCOPED_TRACE(std::string(own) + " reading " + file);
      InstWaypointDataT data;
      // A fresh data object for each file ensures that nothing read earlier affects the next
      // attempt.
      EXPECT_THROW(format->Read(bytes, file, data, op), EParseError);
    }
  }
}

}  // namespace
