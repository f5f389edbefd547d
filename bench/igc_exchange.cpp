// The IGC exchange on a long flight: the KML of 36,000 fixes with coloured
// tracks in the air and on the ground and the animation, the merge of a
// 1 s IGC into a flight of 36,000 samples, and the match of a 5-point claim
// along 36,000 fixes. The KML's size is reported as a counter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "flight/QBFlightKml.h"
#include "flight/QBIgcMerge.h"
#include "flight/QBOlcClaim.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"

namespace {

constexpr int kFixes = 36000;

// A 10 h flight at 1 s: a slow spiral with climbs between -5 and +5 m/s.
void MakeLongFlight(flDataT &f, int recInt) {
  f.SetRecMode(rmAltiSpeedEC);
  f.DataTypes.Include(dtTrackEC);
  f.RecInt = recInt;
  f.flDate = "2024.06.05";
  f.flRStart = f.flSTime = 9 * 3600;
  f.SetValCnt(kFixes);
  for (int i = 0; i < kFixes; ++i) {
    const double a = i * 0.01;
    f.Alti()[i] = static_cast<std::int16_t>(1500 + 800 * std::sin(i * 0.0005));
    f.Vario()[i] = static_cast<std::int16_t>(50 * std::sin(a));
    f.Track()[i] = {i * recInt, 8 + 0.3 * i / kFixes + 0.01 * std::cos(a), 46.5 + 0.01 * std::sin(a)};
  }
  f.VarioMax = 50;
  f.VarioMin = -50;
  f.LdIdx = kFixes - 1;
  f.SetWPCnt(2);
  f.WP()[0].wpKind = wkTakeoffEC;
  f.WP()[1] = {0, wkLandingEC, kFixes - 1, 0, 0, 0, 0, 0};
}

void LoadTexts() {
  static bool done = false;
  if (done) return;
  SetProgramDir(std::filesystem::path(QB_SOURCE_DIR) / "data");
  InitLanguage("QBWRESEN.DLL");
  done = true;
}

void BM_KmlColoredTracks(benchmark::State &state) {
  LoadTexts();
  flDataT f;
  MakeLongFlight(f, 1);
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = TFlight(f).KmlText({3, 1});
    size = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["kml_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_KmlColoredTracks)->Unit(benchmark::kMillisecond);

void BM_MergeIgcIntoLongFlight(benchmark::State &state) {
  flDataT igc;
  MakeLongFlight(igc, 1);
  for (auto _ : state) {
    state.PauseTiming();
    flDataT f;
    f.SetRecMode(rmAltiEC);
    f.RecInt = 1;
    f.flRStart = igc.flRStart;
    f.SetValCnt(kFixes);
    state.ResumeTiming();
    MergeIgcFlight(f, igc, 0);
    benchmark::DoNotOptimize(f.Track().data());
  }
}
BENCHMARK(BM_MergeIgcIntoLongFlight)->Unit(benchmark::kMillisecond);

void BM_MatchClaimAlongLongFlight(benchmark::State &state) {
  flDataT f;
  MakeLongFlight(f, 1);
  std::vector<flWPRecT> points;
  for (int k : {1000, 8000, 16000, 24000, 35000}) {
    flWPRecT p{};
    p.wpLon = f.Track()[k].trLon;
    p.wpLat = f.Track()[k].trLat;
    points.push_back(p);
  }
  for (auto _ : state) benchmark::DoNotOptimize(MatchClaimPoints(f, points));
}
BENCHMARK(BM_MatchClaimAlongLongFlight)->Unit(benchmark::kMillisecond);

}  // namespace
