// Helpers shared by the benchmark programs.
#pragma once
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace qbbench {

// The folder of the real sample files (../shared/data beside the project, or
// $QB_SHARED_DATA); empty when it is absent.
std::filesystem::path SharedDataDir();

// Peak resident memory of this process in KiB (getrusage).
long PeakRssKiB();

// Adds the "peak_rss_KiB" counter to a benchmark's report.
void ReportPeakMemory(benchmark::State &state);

}  // namespace qbbench
