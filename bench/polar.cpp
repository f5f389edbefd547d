// The polar model: fitting 100 averaged points (noisy, so the iteration
// runs to its 250-step limit), the speed-to-fly table (153 searches), and
// averaging and fitting 20,000 points taken from a flight.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "flight/QBPolarModel.h"
#include "flight/QBPolarPoints.h"

namespace {

double Sink(double vh) { return -0.0015 * vh * vh * vh + 0.04 * vh * vh - 0.42 * vh + 0.35; }

// n points at n distinct airspeeds from 6 to 16 m/s horizontal, with noise.
paValListT Points(int n, unsigned seed, double sigma = 0.05) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0, sigma);
  paValListT l;
  for (int i = 0; i < n; ++i) {
    const double vh = 6 + 10.0 * i / (n - 1);
    const double s = Sink(vh) + noise(gen);
    l.emplace_back(true, std::sqrt(vh * vh + s * s), s);
  }
  return l;
}

// The fit of 100 averaged points: as it settles, and run to its limit of
// 250 steps.
void BM_Fit100AveragedPoints(benchmark::State &state) {
  const paValListT points = Points(100, 7);
  std::vector<double> x, y;
  for (const paValT &p : points) {
    x.push_back(p.HorizontalSpeed());
    y.push_back(p.S);
  }
  std::array<double, 4> coef;
  int steps = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FitPolarCubic(x, y, coef, &steps, state.range(0) ? 0.0 : 0.001));
  }
  state.counters["steps"] = steps;
}
BENCHMARK(BM_Fit100AveragedPoints)->Arg(0)->Arg(1)->ArgName("all_steps")->Unit(benchmark::kMillisecond);

void BM_SpeedToFlyTable(benchmark::State &state) {
  polarModelT m;
  m.Data.Points = Points(40, 3);
  m.AveragePoints();
  m.FitPolar();
  m.Data.VMin = 25 / 3.6;
  m.Data.VMax = 60 / 3.6;
  if (state.range(0) == 1) m.Data.Stat = kPolarManual;
  for (auto _ : state) benchmark::DoNotOptimize(m.CalcSpeedToFly());
}
BENCHMARK(BM_SpeedToFlyTable)->Arg(0)->Arg(1)->ArgName("bezier")->Unit(benchmark::kMillisecond);

// A flight at 1 s with 20,000 samples of speeds 20..60 km/h in steps, and
// climbs of the polar's sink; its points averaged and fitted.
void BM_PointsFromFlightAveragedAndFitted(benchmark::State &state) {
  flDataT f;
  f.SetRecMode(rmVarioSpeedEC);
  f.RecInt = 1;
  f.SetValCnt(20000);
  f.flRStart = 0;
  f.flSTime = 0;
  f.flTime = 19999;
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> jitter(-1, 1);
  for (int i = 0; i < 20000; ++i) {
    const int kmh = 20 + (i / 500) % 41;
    f.Speed()[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(kmh);
    f.Vario()[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(Sink(kmh / 3.6) * 10) + jitter(gen));
  }
  polarFilterT filter;
  std::size_t points = 0;
  for (auto _ : state) {
    polarModelT m;
    ChoosePolarPointsFromFlight(f, filter, m.Data.Points);
    m.AveragePoints();
    m.FitPolar();
    points = m.Data.Points.size();
    benchmark::DoNotOptimize(m.Data.Coef);
  }
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_PointsFromFlightAveragedAndFitted)->Unit(benchmark::kMillisecond);

}  // namespace
