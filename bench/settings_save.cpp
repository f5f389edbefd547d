// Saving the program's settings at close: one save of every program value
// (SaveGlobals), on a settings file that already
// holds `range(0)` KiB of other values (list layouts, filters, instrument
// settings), at most 64 KiB each. The file is read once and written once
// per save, so the time grows with the file, not with the number of values.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"

namespace {

namespace fs = std::filesystem;

void BM_SaveSettings(benchmark::State &state) {
  const fs::path home = fs::temp_directory_path() / ("qb_bench_settings_" + std::to_string(getpid()));
  fs::create_directories(home);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  {
    qbIniFileT ini(qbreg::kKeyQuillbar);
    RegStoreCT::UpdateScope fill(ini);
    const std::string value(RegStoreCT::kMaxValueBytes, 'v');
    for (long kib = 0, i = 0; kib < state.range(0); kib += 64, ++i)
      ini.WriteString("Vario\\Stored", "Value" + std::to_string(i), value);
    fill.Commit();
  }
  for (auto _ : state) SaveGlobals();
  ReleaseGlobals();
  qbbench::ReportPeakMemory(state);
  std::error_code ec;
  fs::remove_all(home, ec);
}
BENCHMARK(BM_SaveSettings)->Arg(64)->Arg(1024)->Arg(16384)->Unit(benchmark::kMillisecond);

}  // namespace
