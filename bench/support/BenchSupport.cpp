#include "BenchSupport.h"

#include <sys/resource.h>
#include <cstdlib>

namespace qbbench {

std::filesystem::path SharedDataDir() {
  if (const char *env = std::getenv("QB_SHARED_DATA"); env && *env) {
    std::filesystem::path p(env);
    return std::filesystem::is_directory(p) ? p : std::filesystem::path();
  }
  std::filesystem::path p = std::filesystem::path(QB_SOURCE_DIR) / ".." / "shared" / "data";
  return std::filesystem::is_directory(p) ? std::filesystem::canonical(p) : std::filesystem::path();
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void ReportPeakMemory(benchmark::State &state) {
  state.counters["peak_rss_KiB"] = benchmark::Counter(static_cast<double>(PeakRssKiB()));
}

}  // namespace qbbench
