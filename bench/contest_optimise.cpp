// The contest optimisation in every accuracy mode on every real log: time,
// the points of the three result kinds (XC factors), the points kept after
// thinning and filtering, the size of the optimiser's tables and the peak
// memory of the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include "BenchSupport.h"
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

void Optimise(benchmark::State &state, const std::string &path, int mode) {
  hm::ContestApp app;
  app.accuracyMode = mode;
  hm::TrackData data;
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
}

const bool kRegistered = [] {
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
  for (const auto &log : logs)
    for (int mode = 0; mode <= 3; ++mode)
      benchmark::RegisterBenchmark(("Optimise/" + log.filename().string() + "/mode" + std::to_string(mode)).c_str(),
                                   Optimise, log.string(), mode)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->UseRealTime();
  return true;
}();

}  // namespace
