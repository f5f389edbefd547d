// The IGC reader on every real log of the shared samples and on a generated
// 10-hour log at 1 s (36,000 fixes): the header pass, the whole conversion
// into a flight, and the resampling onto the recording interval; the
// conversion also of shared logs whose receiver went off or garbled
// records; and the cleaning of the fixes alone on logs of 1 to 24 hours at
// 1 s garbled ever more densely, whose cost grows with the fixes alone
// (the fit "IgcClean/...BigO" gives the time per fix).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "BenchSupport.h"
#include "flight/QBIgcClean.h"
#include "flight/QBIgcLib.h"
#include "support/IgcSpoil.h"

namespace {

// Ten hours of thermalling and gliding, one fix a second.
std::string GeneratedLog() {
  std::string text = "AXQB001\r\nHFDTE050624\r\nHFTZNTIMEZONE:2\r\nI013638OAT\r\n";
  const int n = 36000;
  text.reserve(static_cast<std::size_t>(n) * 42 + 100);
  double lat = 46.5, lon = 8.0;
  for (int i = 0; i < n; ++i) {
    int utc = 8 * 3600 + i;
    double phase = i / 40.0;
    lat += (i / 600 % 2 ? 2e-4 : 3e-5 * std::sin(phase)) / 60;
    lon += 3e-5 * std::cos(phase) / 60;
    int baro = static_cast<int>(1800 + 900 * std::sin(i / 1800.0) + 30 * std::sin(phase));
    char line[64];
    // Thousandths of a minute, rounded once: minutes of 60.000 are no fix.
    const long latT = std::lround(lat * 60000), lonT = std::lround(lon * 60000);
    std::snprintf(line, sizeof line, "B%02d%02d%02d%02ld%05ldN%03ld%05ldEA%05d%05d%03d\r\n", utc / 3600, utc / 60 % 60,
                  utc % 60, latT / 60000, latT % 60000, lonT / 60000, lonT % 60000, baro, baro + 40, 15 - baro / 200);
    text += line;
  }
  return text;
}

std::string ReadAll(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Parse(benchmark::State &state, const std::string &text) {
  for (auto _ : state) {
    IgcDataCT igc(text);
    benchmark::DoNotOptimize(igc.FixCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
  qbbench::ReportPeakMemory(state);
}

void Convert(benchmark::State &state, const std::string &text) {
  for (auto _ : state) {
    IgcDataCT igc(text);
    flDataT f;
    igc.FillFlData(f);
    benchmark::DoNotOptimize(f.ValCnt());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
  qbbench::ReportPeakMemory(state);
}

// The curve fit through every fix and the reading at each interval, also
// for logs whose fixes are regular (which the conversion leaves alone).
void Resample(benchmark::State &state, const std::string &text) {
  for (auto _ : state) {
    state.PauseTiming();
    IgcDataCT igc(text);
    flDataT f;
    igc.FillFlData(f);
    state.ResumeTiming();
    igc.Resample(f);
    benchmark::DoNotOptimize(f.ValCnt());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
  qbbench::ReportPeakMemory(state);
}

// `hours` of fixes at 1 s, flying on at 11 m/s, of which the records
// `garbled` names are each at its own place on the globe.
std::vector<IgcFixT> GarbledFixes(int hours, const std::function<bool(int)> &garbled) {
  std::vector<IgcFixT> fixes;
  std::uint32_t seed = 20240605;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return seed % below;
  };
  for (int i = 0; i < hours * 3600; ++i) {
    IgcFixT fix;
    fix.utc = (6 * 3600 + i) % 86400;
    fix.lat = static_cast<std::uint32_t>(46 * 60000 + 6 * (i % 60000));
    fix.lon = static_cast<std::uint32_t>(8 * 60000 + 6 * (i / 60000));
    if (garbled(i)) {
      fix.lat = next(90u * 60000u);
      fix.lon = next(180u * 60000u);
      fix.south = next(2) == 1;
      fix.west = next(2) == 1;
    }
    fixes.push_back(fix);
  }
  return fixes;
}

void Clean(benchmark::State &state, const std::function<bool(int)> &garbled) {
  const std::vector<IgcFixT> fixes = GarbledFixes(static_cast<int>(state.range(0)), garbled);
  for (auto _ : state) benchmark::DoNotOptimize(CleanIgcFixes(fixes).kept.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(fixes.size()) * state.iterations());
  state.SetComplexityN(static_cast<std::int64_t>(fixes.size()));
}

void RegisterAll(const std::string &name, const std::string &text) {
  benchmark::RegisterBenchmark(("IgcParse/" + name).c_str(), Parse, text)->Unit(benchmark::kMillisecond);
  // The resampling fits its curves on several threads: the figures of the
  // conversion and the resampling are taken on the wall clock.
  benchmark::RegisterBenchmark(("IgcConvert/" + name).c_str(), Convert, text)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(("IgcResample/" + name).c_str(), Resample, text)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

const int kRegistered = [] {
  RegisterAll("generated-10h-1s", GeneratedLog());
  const std::pair<const char *, std::function<bool(int)>> densities[] = {
      {"none", [](int) { return false; }},
      {"a burst of 8 every 60 s", [](int i) { return i % 60 >= 26 && i % 60 < 34; }},
      {"a burst of 8 every 30 s", [](int i) { return i % 30 >= 11 && i % 30 < 19; }},
      {"a burst of 8 every 16 s", [](int i) { return i % 16 >= 4 && i % 16 < 12; }},
      {"a burst of 30 every 60 s", [](int i) { return i % 60 >= 15 && i % 60 < 45; }},
      {"every other record", [](int i) { return i % 2 == 1; }},
  };
  for (const auto &[density, garbled] : densities)
    benchmark::RegisterBenchmark((std::string("IgcClean/garbled ") + density + "/hours").c_str(), Clean, garbled)
        ->Arg(1)
        ->Arg(3)
        ->Arg(6)
        ->Arg(12)
        ->Arg(24)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
  if (auto dir = qbbench::SharedDataDir(); !dir.empty() && std::filesystem::is_directory(dir / "igc")) {
    std::vector<std::filesystem::path> logs;
    for (const auto &e : std::filesystem::directory_iterator(dir / "igc")) {
      std::string ext = e.path().extension().string();
      if (ext == ".igc" || ext == ".IGC") logs.push_back(e.path());
    }
    std::sort(logs.begin(), logs.end());
    for (const auto &p : logs) RegisterAll(p.filename().string(), ReadAll(p));
    // The shared logs with the receiver off for minutes to an hour, or off
    // for good, off for its first or last minute and a half, or garbling
    // bursts of records (tests/support/IgcSpoil.h): the whole cleaning, not
    // the pass that keeps a log of no jump as it is.
    auto cleaned = [](const std::string &name) {
      for (const char *kind : {" off ", "500 km off", "3,000 km off", " of 8 records"})
        if (name.find(kind) != std::string::npos) return true;
      return false;
    };
    for (const qbtest::SpoiledIgcT &log : qbtest::SpoiledIgcLogs(dir / "igc"))
      if (cleaned(log.name))
        benchmark::RegisterBenchmark(("IgcConvert/" + log.name).c_str(), Convert, log.spoiled)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
  }
  return 0;
}();

}  // namespace
