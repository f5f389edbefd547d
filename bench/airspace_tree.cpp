// The airspace page's work on a document of 2,000 airspaces: rebuilding the
// tree's roots, the outlines of every airspace (GetPolygon), and the
// transform of one preview (bounds, fit and every point mapped). Each
// should stay under 50 ms; the peak resident memory is reported.
#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchSupport.h"
#include "instruments/FInstAirspacePreview.h"
#include "instruments/FInstAirspaceTree.h"

namespace {

constexpr int kAirspaces = 2000;

// Airspaces over the Alps: polygons of 12 points, every fourth a circle
// and every fifth a polygon closed by an arc.
InstAirspacesCT &Document() {
  static InstAirspacesCT d;
  static const bool filled = [] {
    d.Busy = false;
    d.SetFileName("bench.va5");
    for (int i = 0; i < kAirspaces; ++i) {
      auto a = std::make_unique<InstAirspaceCT>("CTR " + std::to_string(kAirspaces - i), "D 1500m", 200);
      const double lon = 6 + (i % 50) * 0.08, lat = 45.8 + (i / 50) * 0.04;
      if (i % 4 == 0) {
        a->Bounds.push_back(std::make_unique<InstBoundCircleCT>(lon, lat, 5));
      } else {
        for (int k = 0; k < 12; ++k) {
          const double angle = k * 2 * M_PI / 12;
          a->Bounds.push_back(std::make_unique<InstBoundPointCT>(lon + 0.03 * std::cos(angle), lat + 0.02 * std::sin(angle)));
        }
        if (i % 5 == 0)
          a->Bounds.push_back(std::make_unique<InstBoundArcCT>(0, lon, lat, lon + 0.03, lat, lon, lat + 0.02));
      }
      d.Airspaces.push_back(std::move(a));
    }
    return true;
  }();
  (void)filled;
  return d;
}

void BM_TreeRebuild(benchmark::State &state) {
  AirspaceTreeModelCT model(Document());
  NullOperationCT op;
  for (auto _ : state) benchmark::DoNotOptimize(model.Roots(op));
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_TreeRebuild)->Unit(benchmark::kMillisecond);

void BM_Outlines(benchmark::State &state) {
  for (auto _ : state) {
    std::size_t points = 0;
    for (const auto &a : Document().Airspaces) points += a->GetPolygon().size();
    benchmark::DoNotOptimize(points);
  }
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_Outlines)->Unit(benchmark::kMillisecond);

void BM_PreviewTransform(benchmark::State &state) {
  std::vector<InstBoundListCT> outlines;
  for (const auto &a : Document().Airspaces) outlines.push_back(a->GetPolygon());
  for (auto _ : state) {
    PreviewBoundsT bounds;
    for (const auto &o : outlines) bounds.Add(o);
    const PreviewTransformT t = PreviewTransformT::Fit(bounds, 800, 500);
    long sum = 0;
    for (const auto &o : outlines)
      for (const auto &p : o) {
        const PreviewPointT px = t.Map(p->Lon, p->Lat);
        sum += px.x + px.y;
      }
    benchmark::DoNotOptimize(sum);
  }
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_PreviewTransform)->Unit(benchmark::kMillisecond);

}  // namespace
