// What the log book makes of every shared IGC log and of every spoil of it
// (bench/support/IgcSideBySide.h), one line each: the flight as the flight
// window analyses it (smoothing, take-off and landing, statistics) and the
// length of its track. Built with the benchmarks and run by hand, on two
// builds side by side, in the flight windows' filter mode (0, 1, 2; 2 when
// not given):
//   bench_igc_side_by_side [folder of the logs] [filter mode] > lines.txt
// Columns: log | spoil | place | take-off | landing | duration s | lowest m |
// highest m | gain m | highest climb m/s | track km (or the error).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "BenchSupport.h"
#include "IgcSideBySide.h"
#include "flight/QBFlightAnalysis.h"
#include "flight/QBFlightSmooth.h"
#include "flight/QBIgcLib.h"

namespace {

std::string Clock(long s) {
  s = (s % 86400 + 86400) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

std::string Figures(const std::string &text, int filterMode) {
  try {
    IgcDataCT igc(text);
    flDataT f;
    igc.FillFlData(f);
    if (f.RecMode() == rmNoneEC) return "no samples";
    SmoothChannels(f, filterMode);
    DetectTakeoffLanding(f, filterMode);
    CalcStatistics(f, 0);
    double km = 0;
    const auto track = f.Track();
    for (int i = f.TOIdx + 1; i <= f.LdIdx && i < static_cast<int>(track.size()); ++i)
      km += PointDistance(track[i - 1].trLon, track[i - 1].trLat, track[i].trLon, track[i].trLat);
    char line[256];
    std::snprintf(line, sizeof line, "%s | %s | %d | %d | %d | %d | %.1f | %.2f", Clock(f.flSTime).c_str(),
                  Clock(f.flSTime + f.flTime).c_str(), f.flTime, f.AltMin, f.AltMax, f.flAGain, f.VarioMax / 10.0, km);
    return line;
  } catch (const std::exception &e) {
    return std::string("error: ") + e.what();
  }
}

}  // namespace

int main(int argc, char **argv) {
  const std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1]) : qbbench::SharedDataDir() / "igc";
  const int filterMode = argc > 2 ? std::atoi(argv[2]) : 2;
  return qbbench::sbs::PrintEach(folder, [filterMode](const std::string &text) { return Figures(text, filterMode); });
}
