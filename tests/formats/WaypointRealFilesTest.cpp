// Real files: every shared airspace and waypoint file reads, with counts,
// names, limits and positions checked; the waypoints go through the GPX and
// KML writers, whose files must validate against the published schemas and
// read back in two independent programs with the same count, names and
// positions; the SeeYou writer's file reads in one of them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "formats/QBAirspaceFormats.h"
#include "formats/QBWaypointFormats.h"
#include "support/ProcessCapture.h"
#include "support/TestSupport.h"

namespace {

using qbtest::HaveProgram;
using qbtest::RunCapture;

// A point as another program reports it.
struct SeenPointT {
  // The order is name, then longitude, then latitude, which differs from the converter's column
  // order.
  std::string name;
  double lon = 0, lat = 0;
};

// The fields of one line of comma-separated values (quotes doubled inside).
std::vector<std::string> CsvLine(const std::string &line) {
  // It starts with one empty field, so an empty line still yields one field.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      // Inside quotes a doubled quote is a literal quote; any other quote toggles the quoted
      // state.
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

// The waypoints another converter reads from a file, as a table of
// name, latitude, longitude.
std::vector<SeenPointT> ReadByConverter(const std::string &inputFormat, const std::string &file) {
  std::string out;
  // The converter writes its table to standard output, with times in UTC.
  EXPECT_EQ(RunCapture({"gpsbabel", "-i", inputFormat, "-f", file, "-o", "unicsv,utc=0", "-F", "-"}, out), 0);
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = CsvLine(line);
  // Columns are found by header name, not by position; -1 means the column is absent.
  auto column = [&header](const char *name) {
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return static_cast<int>(i);
    return -1;
  };
  const int nameCol = column("Name"), latCol = column("Latitude"), lonCol = column("Longitude");
  std::vector<SeenPointT> points;
  if (nameCol < 0 || latCol < 0 || lonCol < 0) {
    ADD_FAILURE() << "unexpected table: " << out.substr(0, 200);
    return points;
  }
  while (std::getline(in, line)) {
    const std::vector<std::string> f = CsvLine(line);
    // Rows too short to hold all three columns are skipped.
    if (static_cast<int>(f.size()) <= std::max({nameCol, latCol, lonCol})) continue;
    points.push_back({f[nameCol], std::stod(f[lonCol]), std::stod(f[latCol])});
  }
  return points;
}

// The point features of a layer as the geodata library's tool lists them.
std::vector<SeenPointT> ReadByGeodataTool(const std::string &file, const std::string &layer,
                                          const std::string &nameField) {
  std::string out;
  EXPECT_EQ(RunCapture({"ogrinfo", "-ro", "-q", file, layer}, out), 0);
  std::vector<SeenPointT> points;
  std::istringstream in(out);
  std::string line, name;
  // The attribute lines of a feature are indented two spaces and tagged with their type.
  const std::string nameKey = "  " + nameField + " (String) = ";
  while (std::getline(in, line)) {
    // The name is cleared at each new feature, so a feature without a name field gets no name from
    // the one before.
    if (line.starts_with("OGRFeature(")) name.clear();
    if (line.starts_with(nameKey)) name = line.substr(nameKey.size());
    const std::size_t point = line.find("POINT");
    if (point == std::string::npos) continue;
    // The coordinates follow the opening parenthesis after POINT, x first, so longitude and then
    // latitude.
    std::istringstream coords(line.substr(line.find('(', point) + 1));
    SeenPointT p;
    p.name = name;
    coords >> p.lon >> p.lat;
    points.push_back(p);
  }
  return points;
}

// The first points seen are the waypoints; with more allowed, further
// points may follow (a task's points that the program lists after them).
void ExpectSame(const std::vector<SeenPointT> &seen, const InstWaypointDataT &data, bool byId, double tolerance,
                bool moreAllowed = false) {
  if (moreAllowed)
    ASSERT_GE(seen.size(), data.Waypoints.size());
  else
    ASSERT_EQ(seen.size(), data.Waypoints.size());
  for (std::size_t i = 0; i < data.Waypoints.size(); ++i) {
    SCOPED_TRACE(i);
    const InstWaypointCT &wp = *data.Waypoints[i];
    // With byId the seen name must equal the waypoint's id, otherwise its name.
    EXPECT_EQ(seen[i].name, byId ? wp.id : wp.name);
    EXPECT_NEAR(seen[i].lon, wp.lon, tolerance);
    EXPECT_NEAR(seen[i].lat, wp.lat, tolerance);
  }
}

InstWaypointDataT ReadCup(const std::filesystem::path &file) {
  InstWaypointDataT data;
  NullOperationCT op;
  SeeYouFormatCT().Read(qbtest::ReadFileBytes(file), file.string(), data, op);
  return data;
}

// ---- Airspaces --------------------------------------------------------------------------

TEST(RealAirspaceFiles, EveryFileReadsWithItsAirspaces) {
  QB_REQUIRE_SHARED_DATA("airspace");
  const auto files = qbtest::SharedDataFiles("airspace", {".txt", ".openair"});
  // Exactly two files are expected; the else branch below takes whichever is not the German one.
  ASSERT_EQ(files.size(), 2u);
  for (const auto &file : files) {
    SCOPED_TRACE(file.string());
    InstAirspaceListCT list;
    NullOperationCT op;
    OpenAirFormatCT().Read(qbtest::ReadFileBytes(file), file.string(), list, op);
    for (const auto &a : list) EXPECT_FALSE(a->Bounds.empty()) << a->Name;
    if (file.filename() == "2026_03_Airspace_Germany_OA1.txt") {
      ASSERT_EQ(list.size(), 678u);
      const InstAirspaceCT &first = *list[0];
      EXPECT_EQ(first.Name, "EDR PEENEMUENDE (NOTAM): R");
      EXPECT_EQ(first.Description, "5000ft MSL; GND");
      ASSERT_EQ(first.Bounds.size(), 6u) << "seven points, the last on the first";
      // Degrees, minutes and seconds convert to decimal degrees: 54 + 10/60 + 15/3600.
      EXPECT_DOUBLE_EQ(first.Bounds[0]->Lat, 54 + 10 / 60.0 + 15 / 3600.0);
      EXPECT_DOUBLE_EQ(first.Bounds[0]->Lon, 13 + 41 / 60.0 + 37 / 3600.0);
      int circles = 0, arcs = 0;
      for (const auto &a : list)
        for (const auto &b : a->Bounds) {
          circles += b->Kind == boundKindET::bkCircleEC;
          arcs += b->Kind == boundKindET::bkArcEC;
        }
      EXPECT_EQ(circles, 122);
      EXPECT_EQ(arcs, 302);
    } else {
      ASSERT_EQ(list.size(), 58u);
      EXPECT_EQ(list[0]->Name, "DOLSKO 1 TMA (1/4): D");
      EXPECT_EQ(list[0]->Description, "FL135; FL195");
      EXPECT_DOUBLE_EQ(list[0]->Bounds[0]->Lat, 45 + 37 / 60.0 + 56 / 3600.0);
      EXPECT_DOUBLE_EQ(list[0]->Bounds[0]->Lon, 13 + 55 / 60.0 + 8 / 3600.0);
      const InstAirspaceCT &last = *list.back();
      EXPECT_EQ(last.Name, "Luka Koper TRA: UNC");
      EXPECT_EQ(last.Description, "GND; 1600ft AMSL");
      ASSERT_EQ(last.Bounds.size(), 1u);
      // The radius of 1.56 is multiplied by 1.852, the kilometres in a nautical mile.
      EXPECT_DOUBLE_EQ(dynamic_cast<const InstBoundCircleCT &>(*last.Bounds[0]).RadiusKm, 1.56 * 1.852);
    }
    // Through the own file and back, nothing changes.
    const std::string xml = WriteAirspaceXml(list);
    InstAirspaceListCT back;
    ASSERT_TRUE(ReadAirspaceXml(xml, "back.va5", back));
    ASSERT_EQ(back.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Bound counts are asserted before names, so a failure is reported with the airspace's name.
      ASSERT_EQ(back[i]->Bounds.size(), list[i]->Bounds.size()) << list[i]->Name;
      EXPECT_EQ(back[i]->Name, list[i]->Name);
      EXPECT_EQ(back[i]->Description, list[i]->Description);
    }
  }
}

// ---- Waypoints ----------------------------------------------------------------------------

TEST(RealWaypointFiles, EveryFileReadsWithItsWaypointsAndTask) {
  QB_REQUIRE_SHARED_DATA("waypoints");
  const auto files = qbtest::SharedDataFiles("waypoints", {".cup"});
  ASSERT_EQ(files.size(), 2u);
  for (const auto &file : files) {
    SCOPED_TRACE(file.string());
    InstWaypointDataT data = ReadCup(file);
    if (file.filename() == "2018_Hotzenwaldwettbewerb_V3.cup") {
      ASSERT_EQ(data.Waypoints.size(), 252u);
      EXPECT_TRUE(data.Routes.empty());
      const InstWaypointCT &first = *data.Waypoints[0];
      EXPECT_EQ(first.name, "000_Huetten Hotz");
      // The code field is kept as the id exactly as given, "0", not made from the name.
      EXPECT_EQ(first.id, "0");
      // The expected position is degrees plus decimal minutes over 60.
      EXPECT_NEAR(first.lat, 47 + 37.983 / 60, 1e-12);
      EXPECT_NEAR(first.lon, 7 + 56.467 / 60, 1e-12);
      EXPECT_EQ(first.altitude, 873);
      EXPECT_EQ(data.Waypoints.back()->name, "999_Ziel Hotz");
      EXPECT_EQ(data.Waypoints.back()->altitude, 1150);
    } else {
      ASSERT_EQ(data.Waypoints.size(), 4u);
      EXPECT_EQ(data.Waypoints[1]->name, "Wendepunkt");
      EXPECT_EQ(data.Waypoints[1]->altitude, 280);
      EXPECT_NEAR(data.Waypoints[1]->lat, 49 + 10.471 / 60, 1e-12);
      ASSERT_EQ(data.Routes.size(), 1u) << "the Options and ObsZone lines are no tasks";
      const InstRouteCT &task = *data.Routes[0];
      EXPECT_EQ(task.Name, "709 km \xC2\xB7 Dreieck \xC2\xB7 DMSt \xC2\xB7 Aachen Stolberg TV_282915");
      // The task's first and last points are the same waypoint, so five points include the closing
      // one.
      ASSERT_EQ(task.Points.size(), 5u) << "the open take-off and landing are skipped";
      const char *names[] = {"Aachen Stolberg TV", "Wendepunkt", "Helmstadter Berg", "Linnich Station",
                             "Aachen Stolberg TV"};
      for (int i = 0; i < 5; ++i) EXPECT_EQ(task.Points[i]->name, names[i]);
    }
  }
}

TEST(RealWaypointFiles, WrittenGpxAndKmlValidateAndReadBackElsewhere) {
  QB_REQUIRE_SHARED_DATA("waypoints");
  QB_REQUIRE_SHARED_DATA("xsd");
  if (!HaveProgram("xmllint", "--version")) GTEST_SKIP() << "xmllint not installed";
  const bool converter = HaveProgram("gpsbabel", "-V"), geodata = HaveProgram("ogrinfo", "--version");
  // Both readers are required, so each written file is checked by two independent programs.
  if (!converter || !geodata) GTEST_SKIP() << "gpsbabel or ogrinfo missing (tools/deps.sh installs them)";
  const auto xsd = qbtest::SharedData("xsd");
  qbtest::TempDir dir;
  for (const auto &file : qbtest::SharedDataFiles("waypoints", {".cup"})) {
    SCOPED_TRACE(file.string());
    InstWaypointDataT data = ReadCup(file);
    const std::string stem = file.stem().string();
    const std::string gpx = (dir / (stem + ".gpx")).string(), kml = (dir / (stem + ".kml")).string(),
                      cup = (dir / (stem + ".cup")).string();
    qbtest::WriteFileBytes(gpx, WriteGpxWaypoints(data));
    qbtest::WriteFileBytes(kml, WriteKmlWaypoints(data));
    qbtest::WriteFileBytes(cup, WriteSeeYou(data));

    std::string out;
    // "--nonet" stops xmllint fetching anything over the network, so only the local schema copies
    // are used.
    EXPECT_EQ(RunCapture({"xmllint", "--noout", "--nonet", "--schema", (xsd / "gpx-1.1.xsd").string(), gpx}, out, true), 0)
        << out;
    EXPECT_EQ(RunCapture({"xmllint", "--noout", "--nonet", "--schema", (xsd / "kml22gx.xsd").string(), kml}, out, true), 0)
        << out;

    {
      SCOPED_TRACE("GPX");
      // GPX waypoints are named by id. The converter's table carries fewer digits than the geodata
      // tool's output, hence the looser tolerance.
      ExpectSame(ReadByConverter("gpx", gpx), data, true, 1e-6);
      ExpectSame(ReadByGeodataTool(gpx, "waypoints", "name"), data, true, 1e-12);
    }
    {
      SCOPED_TRACE("KML");
      std::vector<SeenPointT> seen = ReadByConverter("kml", kml);
      // KML placemarks carry the waypoint's name rather than its id.
      ExpectSame(seen, data, false, 1e-6);
      ExpectSame(ReadByGeodataTool(kml, "Waypoints", "Name"), data, false, 1e-12);
    }
    {
      SCOPED_TRACE("SeeYou");
      // The converter names a point by its code; it lists a task's open
      // ends ("???") as points after the waypoints.
      ExpectSame(ReadByConverter("cup", cup), data, true, 0.001 / 60, true);
    }
  }
}

}  // namespace
