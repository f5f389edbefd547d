// Writes the seed files of the old-format harnesses with the test-side
// writers: object streams of versions 2, 3, 5 and 6 and a report, plain and
// packed flight texts, text flight lists.
//
//   legacy_fuzz_seeds <folder>   (makes <folder>/legacy_objects, ...)
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/LegacyWriters.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
namespace lw = qbtest::legacy;

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 1;
  }
  const fs::path root = argv[1];
  auto put = [&](const char *harness, const std::string &name, const std::string &bytes) {
    fs::create_directories(root / harness);
    qbtest::WriteFileBytes(root / harness / name, bytes);
  };
  lw::FlightW f;
  f.number = 3;
  f.pilot = "Anna Beispiel";
  f.licence = "L1";
  f.date = "01.07.96";
  f.recStart = "12:00:00";
  f.recDuration = "0:30:00";
  f.instrument = "12 V";
  f.start = lw::PlaceW{"Start", 1500, 140, 650};
  f.land = lw::PlaceW{"Land", 600, 130, 640};
  f.glider = lw::GliderW{"Wing", 1};
  f.distance = 3;
  std::vector<lw::PointW> points;
  for (int i = 0; i < 24; ++i) points.push_back({0.25 * i, 1500.0 - 10 * i + (i == 5 ? 4825 : 0), 0, static_cast<std::uint8_t>(i == 9)});
  const std::vector<lw::TimedPlaceW> wps = {{5, lw::PlaceW{"TP", 1200, 135, 645}}, {6, std::nullopt}};
  for (std::uint16_t v : {2, 3, 5, 6})
    put("legacy_objects", "version" + std::to_string(v) + ".flt", lw::ObjectFile(v, f, points, wps));
  lw::ReportW rep;
  rep.altitudes = {1000, 1012.5, 1100, 5975, 1100, 1200, 0, 1300, 1312.5};
  put("legacy_objects", "report.flt", lw::ReportFile(5, lw::ReportLines(rep)));
  rep.metres = false;
  put("legacy_objects", "report_feet.flt", lw::ReportFile(2, lw::ReportLines(rep)));

  lw::FlightTextW t;
  t.lines = lw::FlightTextHeader();
  t.plainSamples = {"40", "44", "0", "abc", "253", "48", "254", "50", "254"};
  put("legacy_flight_text", "plain.txt", lw::FlightText(t));
  t.packed = true;
  t.packedSamples = "\x28\x2C\xFF\x30\x31\x1A\x28";
  put("legacy_flight_text", "packed.txt", lw::FlightText(t));
  t.byteCountDelta = 3;
  put("legacy_flight_text", "wrong_count.txt", lw::FlightText(t));

  lw::FlightListW l;
  for (int i = 0; i < 40; ++i) l.samples.push_back({1000 + 5 * i, 20 + i});
  l.header = lw::FlightListHeader("5", "6", "1995", 15);
  put("legacy_flight_list", "list.txt", lw::FlightList(l));
  l.header = lw::FlightListHeader("15", "12", "95", 0);
  put("legacy_flight_list", "interval0.txt", lw::FlightList(l));
  return 0;
}
