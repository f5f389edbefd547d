// The contest optimisation in every accuracy mode on every real log: time of
// the three result kinds together and the threads used, the points of the
// three kinds (XC factors) and their share of the log's exact optimum, the
// points kept after thinning and filtering, the size of the optimiser's tables and the peak
// memory of the run. The largest log the tool accepts (1,000,000 fixes, made
// up here) is measured from reading the file to the result, in the start-up
// accuracy mode and the finest one, and its thinning alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "BenchSupport.h"
#include "tasks.h"
#include "thinning.h"
#include "trackdata.h"

namespace {

// Resets the kernel's peak-memory mark of this process, so that each run
// reports its own peak; false where the kernel does not allow it.
bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear);
}

// The peak resident memory (VmHWM) in KiB, or the process-wide peak.
long PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return qbbench::PeakRssKiB();
}

// The exact optima of the shared logs on the whole track (km; perimeter
// minus gap for the triangles), from an exact optimiser on the same sphere.
struct Optimum {
  double free, flat, fai;
};
const std::map<std::string, Optimum> kOptima = {
    {"2003-05-31-0261-0.igc", {231.149, 225.284, 225.284}},
    {"2008-05-12-CGP-XDFE-01.igc", {257.102, 254.753, 254.753}},
    {"2008-07-28-XPG-KVE-02.igc", {335.938, 1.816, 0.796}},
    {"2024-02-09-XFH-000-01.IGC", {169.471, 169.261, 169.261}},
    {"2024-06-05-XCT-RSU-01.igc", {309.978, 301.544, 136.926}},
    {"2024-06-16-XCT-RCL-01.igc", {54.587, 48.491, 31.260}},
    {"20241007TZN.igc", {0.773, 0.738, 0.736}},
    {"lad_lod_extensions.igc", {3.331, 0.575, 0.482}},
};

// Per cent of `optimum`, to 0.01 %.
double PerCent(double value, double optimum) { return std::round(value / optimum * 10000) / 100; }

// The three kinds on `threads` threads; where the log's exact optima are
// known, each kind's share of its optimum in per cent.
void Optimise(benchmark::State &state, const std::string &path, int mode, unsigned threads) {
  hm::ContestApp app;
  app.accuracyMode = mode;
  hm::TrackData data;
  data.threads = threads;
  data.fileName = path;
  hm::SilentMessages messages;
  if (data.ReadIgcFile(app, app.result, messages) != 0) {
    state.SkipWithError("the log cannot be read");
    return;
  }
  hm::ContestProgress progress;
  hm::OptimiseStatus status = hm::OptimiseStatus::Done;
  ResetPeakMemory();
  for (auto _ : state) status = data.RunOptimisation(app, progress, messages);
  if (status != hm::OptimiseStatus::Done) {
    state.SkipWithError("no result");
    return;
  }
  const hm::ContestResult &r = *data.result;
  const double n = static_cast<double>(r.filteredPoints);
  state.counters["fixes"] = static_cast<double>(data.track->size());
  state.counters["points_used"] = n;
  state.counters["free_pts"] = r.points[hm::kFreeDistance];
  state.counters["flat_pts"] = r.found[hm::kFlatTriangle] ? r.points[hm::kFlatTriangle] : 0;
  state.counters["fai_pts"] = r.found[hm::kFaiTriangle] ? r.points[hm::kFaiTriangle] : 0;
  state.counters["tables_MiB"] = 2 * n * n * 4 / (1024.0 * 1024.0);
  state.counters["peak_rss_KiB"] = static_cast<double>(PeakMemoryKiB());
  state.counters["threads"] = hm::ThreadsFor(threads);
  auto known = kOptima.find(std::filesystem::path(path).filename().string());
  if (known != kOptima.end()) {
    auto scored = [&r](int type) { return r.found[type] ? r.courseLength[type] - r.closingGap[type] : 0.0; };
    state.counters["free_pct"] = PerCent(scored(hm::kFreeDistance), known->second.free);
    state.counters["flat_pct"] = PerCent(scored(hm::kFlatTriangle), known->second.flat);
    state.counters["fai_pct"] = PerCent(scored(hm::kFaiTriangle), known->second.fai);
  }
}

// A made-up flight of `fixes` fixes, one a second (the day rolls over every
// 86,400 fixes): glides at about 36 km/h between turnpoints scattered over a
// 100 km square near 46 N 8 E, with a few minutes of circling (100 m across)
// after each glide. The same numbers on every machine (own random sequence).
void WriteSyntheticLog(const std::filesystem::path &path, long fixes) {
  std::ofstream out(path, std::ios::binary);
  out << "AXXX001 made-up flight\r\nHFDTE010624\r\nHFPLTPILOT:Bench Pilot\r\n";
  std::uint64_t seed = 12345;
  auto random = [&seed] {  // uniform in [0, 1)
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  const double kmPerDegLat = 111.2, kmPerDegLon = 111.2 * std::cos(46.5 * 0.017453292519943295);
  double x = 50, y = 50;  // km east and north of 46 N 8 E
  long written = 0;
  char line[256];
  auto fix = [&] {
    const long t = written % 86400;
    const double lat = 46 + y / kmPerDegLat, lon = 8 + x / kmPerDegLon;
    const long latT = std::lround(lat * 60000), lonT = std::lround(lon * 60000);
    std::snprintf(line, sizeof line, "B%02ld%02ld%02ld%02ld%05ldN%03ld%05ldEA%05d%05d\r\n", t / 3600, t / 60 % 60,
                  t % 60, latT / 60000, latT % 60000, lonT / 60000, lonT % 60000, 1500, 1500);
    out << line;
    ++written;
  };
  while (written < fixes) {
    const double tx = 100 * random(), ty = 100 * random();
    const double len = std::hypot(tx - x, ty - y);
    const long steps = std::max(1L, static_cast<long>(len / 0.01));  // 10 m a second
    const double dx = (tx - x) / steps, dy = (ty - y) / steps;
    for (long s = 0; s < steps && written < fixes; ++s) {
      x += dx;
      y += dy;
      fix();
    }
    const long circling = 60 + static_cast<long>(600 * random());
    const double cx = x, cy = y - 0.05;
    for (long s = 1; s <= circling && written < fixes; ++s) {
      const double a = s * 2 * 3.141592653589793 / 30 + 3.141592653589793 / 2;
      x = cx + 0.05 * std::cos(a);
      y = cy + 0.05 * std::sin(a);
      fix();
    }
  }
}

// Reading, thinning and optimising the made-up log of `fixes` fixes.
void OptimiseLargest(benchmark::State &state, long fixes, int mode) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("hollowmap-bench-" + std::to_string(fixes) + ".igc");
  WriteSyntheticLog(path, fixes);
  ResetPeakMemory();
  hm::OptimiseStatus status = hm::OptimiseStatus::Done;
  hm::TrackData data;
  for (auto _ : state) {
    hm::ContestApp app;
    app.accuracyMode = mode;
    data = hm::TrackData();
    data.fileName = path.string();
    hm::SilentMessages messages;
    if (data.ReadIgcFile(app, app.result, messages) != 0) {
      state.SkipWithError("the log cannot be read");
      break;
    }
    hm::ContestProgress progress;
    status = data.RunOptimisation(app, progress, messages);
  }
  std::filesystem::remove(path);
  if (!data.result || status != hm::OptimiseStatus::Done) {
    state.SkipWithError("no result");
    return;
  }
  state.counters["fixes"] = static_cast<double>(data.track->size());
  state.counters["free_pts"] = data.result->points[hm::kFreeDistance];
  state.counters["peak_rss_KiB"] = static_cast<double>(PeakMemoryKiB());
}

// The thinning alone of the made-up log of `fixes` fixes to the budget of
// `mode`, the log read beforehand.
void ThinLargest(benchmark::State &state, long fixes, int mode) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("hollowmap-bench-thin-" + std::to_string(fixes) + ".igc");
  WriteSyntheticLog(path, fixes);
  hm::ContestApp app;
  hm::TrackData data;
  data.fileName = path.string();
  hm::SilentMessages messages;
  const int read = data.ReadIgcFile(app, app.result, messages);
  std::filesystem::remove(path);
  if (read != 0) {
    state.SkipWithError("the log cannot be read");
    return;
  }
  std::size_t kept = 0;
  for (auto _ : state) {
    hm::ContestProgress progress;
    kept = hm::ThinTrack(*data.track, hm::ThinningCount(mode), 0, data.track->size() - 1, progress, 1, 1)->size();
  }
  state.counters["fixes"] = static_cast<double>(data.track->size());
  state.counters["kept"] = static_cast<double>(kept);
}

// The thinning of a million fixes circling 2,000 times with the circles
// widening from 100 m to 60 km (a thermal drifting out): each segment's
// farthest fix lies near one of its ends, the hard case for a plain scan.
void ThinWideningCircles(benchmark::State &state, int mode) {
  hm::geoline track;
  const long n = 1000000;
  track.reserve(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n, a = t * 2000, r = 0.001 + 0.3 * t;
    auto p = std::make_shared<hm::geopoint>(46 + r * std::sin(a), 8 + r * std::cos(a));
    p->time = static_cast<std::uint32_t>(i);
    p->index = static_cast<int>(i);
    track.AddPoint(p);
  }
  for (auto _ : state) {
    hm::ContestProgress progress;
    benchmark::DoNotOptimize(hm::ThinTrack(track, hm::ThinningCount(mode), 0, track.size() - 1, progress, 1, 1));
  }
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("ThinWideningCircles/1000000/mode2", ThinWideningCircles, 2)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseRealTime();
  for (int mode : {2, 3})
    benchmark::RegisterBenchmark(("ThinLargest/1000000/mode" + std::to_string(mode)).c_str(), ThinLargest, 1000000L,
                                 mode)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
  for (int mode : {2, 3})
    benchmark::RegisterBenchmark(("OptimiseLargest/1000000/mode" + std::to_string(mode)).c_str(), OptimiseLargest,
                                 1000000L, mode)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
  std::filesystem::path dir = qbbench::SharedDataDir() / "igc";
  std::vector<std::filesystem::path> logs;
  std::error_code ec;
  if (!qbbench::SharedDataDir().empty() && std::filesystem::is_directory(dir, ec)) {
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
      std::string ext = entry.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (entry.is_regular_file() && ext == ".igc") logs.push_back(entry.path());
    }
  }
  std::sort(logs.begin(), logs.end());
  // Four threads, the machine the times are promised for; the finest mode
  // also on one thread.
  for (const auto &log : logs)
    for (int mode = 0; mode <= 4; ++mode) {
      const unsigned threads = mode == 4 ? 1 : 4;
      const int accuracy = std::min(mode, 3);
      const std::string name = "Optimise/" + log.filename().string() + "/mode" + std::to_string(accuracy) +
                               "/threads" + std::to_string(threads);
      // CPU time of every thread of the process, the workers' included.
      benchmark::RegisterBenchmark(name.c_str(), Optimise, log.string(), accuracy, threads)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->MeasureProcessCPUTime()
          ->UseRealTime();
    }
  return true;
}();

}  // namespace
