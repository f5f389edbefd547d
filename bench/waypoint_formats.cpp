// Waypoint and airspace files at the size of a big competition set: 10,000
// waypoints with 50 routes of 20 points each, written and read in GPX, KML
// and SeeYou; 2,000 OpenAir airspaces of points, circles and arcs read, and
// their own XML file written and read; one airspace of n distinct points
// followed by n copies of one point (the removal of repeated points, for n
// up to 120,000: a 6 MB file).
#include <cmath>
#include <cstdio>

#include "BenchSupport.h"
#include "formats/QBAirspaceFormats.h"
#include "formats/QBWaypointFormats.h"

namespace {

// Each waypoint gets a distinct name containing a two-byte UTF-8 letter, an altitude of 400 to
// 4,399 m and a radius of 200 to 999. Positions form rows of 100 columns, 0.045 degrees apart in
// longitude and 0.012 in latitude, and the i * 1e-7 term gives every waypoint its own longitude.
// For i = 250: column 50, row 2, lon 5.9 + 2.25 + 0.000025 = 8.150025, lat 45.824.
InstWaypointDataT MakeWaypoints() {
  InstWaypointDataT data;
  for (int i = 0; i < 10000; ++i) {
    auto wp = std::make_shared<InstWaypointCT>();
    char name[48];
    std::snprintf(name, sizeof name, "Gipfel %05d \xC3\xBC""ber dem Tal", i);
    wp->name = name;
    wp->altitude = 400 + (i * 37) % 4000;
    wp->lon = 5.9 + (i % 100) * 0.045 + i * 1e-7;
    wp->lat = 45.8 + (i / 100) * 0.012;
    wp->radius = 200 + i % 800;
    data.Waypoints.push_back(wp);
  }
  for (int r = 0; r < 50; ++r) {
    auto route = std::make_shared<InstRouteCT>();
    route->Name = "Route " + std::to_string(r + 1);
    // Routes hold shared pointers to waypoints in the list, picked by (r * 197 + k * 503) % 10000:
    // route 1's third point (r = 1, k = 2) is waypoint 1203. One waypoint can appear in several
    // routes.
    for (int k = 0; k < 20; ++k) route->Points.push_back(data.Waypoints[(r * 197 + k * 503) % 10000]);
    data.Routes.push_back(route);
  }
  return data;
}

const InstWaypointDataT &Waypoints() {
  // Built on the first call and shared by every later benchmark in this file.
  static const InstWaypointDataT data = MakeWaypoints();
  return data;
}

// Writes |v| as degrees, whole minutes and rounded seconds, with the degrees zero-padded to
// degDigits, then the hemisphere letter chosen by sign. Example: Dms(6.5, 'E', 'W', 3) gives
// "006:30:00 E".
std::string Dms(double v, char pos, char neg, int degDigits) {
  const double a = std::fabs(v);
  const int d = static_cast<int>(a), m = static_cast<int>((a - d) * 60);
  const int s = static_cast<int>(std::lround(((a - d) * 60 - m) * 60)) % 60;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*d:%02d:%02d %c", degDigits, d, m, s, v >= 0 ? pos : neg);
  return buf;
}

std::string Coord(double lat, double lon) { return Dms(lat, 'N', 'S', 2) + " " + Dms(lon, 'E', 'W', 3); }

// 2,000 airspaces: mostly polygons of 12 points, every fifth a circle, every
// seventh with two arcs.
std::string MakeOpenAir() {
  // Centres lie on a grid of 50 latitudes by 40 longitudes, 0.1 degrees apart, starting at 45 N 6
  // E. Lines end in CR LF, and ceilings run from FL60 to FL159.
  std::string text = "* generated\r\n";
  for (int i = 0; i < 2000; ++i) {
    const double lat = 45 + (i % 50) * 0.1, lon = 6 + (i / 50) * 0.1;
    text += "AC D\r\nAN Airspace " + std::to_string(i) + "\r\nAL GND\r\nAH FL" + std::to_string(60 + i % 100) + "\r\n";
    if (i % 5 == 0) {
      // Circle radii run from 1.5 to 9.5. The continue skips the polygon and the arcs, so an
      // airspace whose number is a multiple of 35 is a circle without arcs.
      text += "V X=" + Coord(lat, lon) + "\r\nDC " + std::to_string(1 + i % 9) + ".5\r\n";
      continue;
    }
    for (int k = 0; k < 12; ++k) {
      // 0.5236 rad is about 30 degrees, so the 12 points go once round an ellipse 0.03 degrees
      // high and 0.04 wide.
      const double a = k * 0.5236;
      text += "DP " + Coord(lat + 0.03 * std::sin(a), lon + 0.04 * std::cos(a)) + "\r\n";
    }
    if (i % 7 == 0) {
      // Two arcs around the centre: first counterclockwise (D=-), then clockwise (D=+), each from
      // the first listed point to the second.
      text += "V D=-\r\nV X=" + Coord(lat, lon) + "\r\n";
      text += "DB " + Coord(lat, lon + 0.05) + ", " + Coord(lat + 0.05, lon) + "\r\n";
      text += "V D=+\r\nDB " + Coord(lat + 0.05, lon) + ", " + Coord(lat, lon - 0.05) + "\r\n";
    }
  }
  return text;
}

// Only Write is timed; file_bytes is the size of the last text written.
void WriteBench(benchmark::State &state, const WaypointFormatCT &format) {
  NullOperationCT op;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = format.Write(Waypoints(), op);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  qbbench::ReportPeakMemory(state);
}

// The file is written once before the loop so that only Read is timed. A fresh data set on each
// pass keeps waypoints from piling up.
void ReadBench(benchmark::State &state, const WaypointFormatCT &format) {
  NullOperationCT op;
  const std::string text = format.Write(Waypoints(), op);
  std::size_t count = 0;
  for (auto _ : state) {
    InstWaypointDataT data;
    format.Read(text, "bench", data, op);
    count = data.Waypoints.size();
    benchmark::DoNotOptimize(data.Routes.data());
  }
  state.counters["waypoints"] = static_cast<double>(count);
  qbbench::ReportPeakMemory(state);
}

void BM_GpxWrite(benchmark::State &s) { WriteBench(s, GpxFormatCT()); }
void BM_GpxRead(benchmark::State &s) { ReadBench(s, GpxFormatCT()); }
void BM_KmlWrite(benchmark::State &s) { WriteBench(s, KmlFormatCT()); }
void BM_KmlRead(benchmark::State &s) { ReadBench(s, KmlFormatCT()); }
void BM_SeeYouWrite(benchmark::State &s) { WriteBench(s, SeeYouFormatCT()); }
void BM_SeeYouRead(benchmark::State &s) { ReadBench(s, SeeYouFormatCT()); }

void BM_OpenAirRead(benchmark::State &state) {
  const std::string text = MakeOpenAir();
  std::size_t count = 0;
  for (auto _ : state) {
    InstAirspaceListCT list;
    ReadOpenAir(text, "bench", list);
    count = list.size();
  }
  state.counters["airspaces"] = static_cast<double>(count);
  qbbench::ReportPeakMemory(state);
}

// The airspaces are read once, outside the timing; only the XML writer runs in the loop.
void BM_Va5Write(benchmark::State &state) {
  InstAirspaceListCT list;
  ReadOpenAir(MakeOpenAir(), "bench", list);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string xml = WriteAirspaceXml(list);
    bytes = xml.size();
    benchmark::DoNotOptimize(xml.data());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  qbbench::ReportPeakMemory(state);
}

// Reads back the XML written from the 2,000 OpenAir airspaces; the count shows how many survive
// the round trip.
void BM_Va5Read(benchmark::State &state) {
  InstAirspaceListCT list;
  ReadOpenAir(MakeOpenAir(), "bench", list);
  const std::string xml = WriteAirspaceXml(list);
  std::size_t count = 0;
  for (auto _ : state) {
    InstAirspaceListCT back;
    ReadAirspaceXml(xml, "bench", back);
    count = back.size();
  }
  state.counters["airspaces"] = static_cast<double>(count);
  qbbench::ReportPeakMemory(state);
}

// One airspace: n points on a spiral, then n more at the last one's place.
std::string MakeRepeatedPoints(int n) {
  // Latitude climbs 2e-5 degrees per point, and longitude cycles through 600 values 0.001 apart;
  // both are written as degrees and decimal minutes. Point 700 is "DP 45:30.840 N 006:36.000 E".
  // The second loop appends n copies of point n - 1.
  std::string text = "AC D\nAN Repeated\n";
  text.reserve(static_cast<std::size_t>(n) * 52);
  char line[64];
  auto add = [&](int i) {
    const double lat = 45.5 + i * 2e-5, lon = 6.5 + (i % 600) * 1e-3;
    const int la = static_cast<int>(lat), lo = static_cast<int>(lon);
    std::snprintf(line, sizeof line, "DP %02d:%06.3f N %03d:%06.3f E\n", la, (lat - la) * 60, lo, (lon - lo) * 60);
    text += line;
  };
  for (int i = 0; i < n; ++i) add(i);
  for (int i = 0; i < n; ++i) add(n - 1);
  return text;
}

void BM_OpenAirRepeatedPoints(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::string text = MakeRepeatedPoints(n);
  std::size_t kept = 0;
  for (auto _ : state) {
    InstAirspaceListCT list;
    ReadOpenAir(text, "bench", list);
    // The size of the single airspace's Bounds after reading: how many of the 2n points remain.
    kept = list.front()->Bounds.size();
  }
  state.counters["points_kept"] = static_cast<double>(kept);
  state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
  // Together with Complexity() at registration, this lets the library fit the running time over
  // the four values of n.
  state.SetComplexityN(n);
  qbbench::ReportPeakMemory(state);
}

}  // namespace

BENCHMARK(BM_GpxWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpxRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KmlWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KmlRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeeYouWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeeYouRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAirRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Va5Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Va5Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAirRepeatedPoints)
    ->Arg(15000)
    ->Arg(30000)
    ->Arg(60000)
    ->Arg(120000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
