// A 36,000-fix flight (ten hours at 1 s): its barogram (three graphs at
// 1280 x 800) and its track chart painted into memory bitmaps, and the
// flight copied as text. Run under xvfb-run.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "flight/QBFlightClip.h"
#include "flight/gui/QBFlightDraw.h"

namespace {

constexpr std::int32_t kFixes = 36000;

// Thermals and glides along a wandering track.
std::unique_ptr<flDataT> LongFlight() {
  auto f = std::make_unique<flDataT>();
  f->SetRecMode(rmAltiSpeedEC);
  f->RecInt = 1;
  f->flRStart = 9 * 3600;
  f->flRTime = kFixes;
  f->flSTime = f->flRStart + 300;
  f->flTime = kFixes - 600;
  f->SetValCnt(kFixes);
  f->DataTypes.Include(dtTrackEC);
  double alt = 1200, lon = 8.0, lat = 46.5;
  std::int32_t amin = 99999, amax = -99999, vmin = 0, vmax = 0;
  for (std::int32_t i = 0; i < kFixes; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Climb swings between -2.9 and 2.1 with a period of about 1,131 fixes, so climbs and sinks
    // alternate; at i = 283 the sine is near 1, giving 2.1 and a stored vario of 21.
    const double climb = 2.5 * std::sin(i / 180.0) - 0.4;
    // The clamp keeps altitude between 600 and 3200, well inside the int16 range of the cast
    // below.
    alt = std::clamp(alt + climb, 600.0, 3200.0);
    // Slow terms with periods of about 12,600 and 15,700 fixes set the drift, and the small term
    // with a period of about 250 fixes adds circling.
    lon += 0.00012 * std::cos(i / 2000.0) + 0.00003 * std::sin(i / 40.0);
    lat += 0.00008 * std::sin(i / 2500.0) + 0.00003 * std::cos(i / 40.0);
    f->Alti()[k] = static_cast<std::int16_t>(alt);
    f->Vario()[k] = static_cast<std::int16_t>(climb * 10);
    f->Speed()[k] = static_cast<std::int16_t>(35 + 10 * std::cos(i / 300.0));
    f->Track()[k] = {i, lon, lat};
    // Minima and maxima are taken from the stored, truncated int16 values, so the ranges match the
    // arrays exactly; the vario range starts at 0 and so always includes zero.
    amin = std::min<std::int32_t>(amin, f->Alti()[k]), amax = std::max<std::int32_t>(amax, f->Alti()[k]);
    vmin = std::min<std::int32_t>(vmin, f->Vario()[k]), vmax = std::max<std::int32_t>(vmax, f->Vario()[k]);
  }
  f->AltMin = amin, f->AltMax = amax, f->VarioMin = vmin, f->VarioMax = vmax;
  f->SpeedMin = 25, f->SpeedMax = 45;
  f->TOIdx = 300, f->LdIdx = kFixes - 300;
  return f;
}

void BM_Barogram(benchmark::State &state) {
  auto f = LongFlight();
  flightLookT look;
  look.Font = wxFont(wxFontInfo(9));
  baroViewT view;
  view.Flight = f.get();
  // A 60 px strip on the left holds the scales, leaving 1220 px for the graphs.
  const int strip = 60, width = 1280 - strip;
  const baroHeightsT h = BaroHeights(800, true, true);
  const int kinds[] = {skAltiEC, skVarioEC, skSpeedEC};
  const int heights[] = {h.Alti, h.Vario, h.Aux};
  flScaleT scales[3];
  int top = 0;
  // The time rectangle is laid out for the graph width, then shifted right by the strip so that it
  // lines up with the graphs.
  view.Time.Rect = GraphRect(width, h.Alti, 14);
  view.Time.Rect.Left += strip, view.Time.Rect.Right += strip;
  std::int32_t lo = 0, hi = 0;
  ChannelRange(*f, skTimeEC, lo, hi);
  ScaleAxis(skTimeEC, lo, hi, view.Time, view.Settings, view.Units);
  for (int g = 0; g < 3; ++g) {
    // Each band is inset 14 px at top and bottom and ends 5 px short of the right edge; top
    // accumulates, so the three bands stack down the 800 px.
    scales[g].Rect = {strip, top + 14, 1280 - 5, top + heights[g] - 14};
    ChannelRange(*f, kinds[g], lo, hi);
    ScaleAxis(kinds[g], lo, hi, scales[g], view.Settings, view.Units);
    top += heights[g];
  }
  wxBitmap bitmap(1280, 800, 24);
  for (auto _ : state) {
    // wxWidgets lets a bitmap be selected into only one memory DC at a time, so each iteration
    // selects it afresh and deselects it at the end.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    for (int g = 0; g < 3; ++g) {
      DrawScale(dc, {0, scales[g].Rect.Top, strip, scales[g].Rect.Bottom}, look, view, kinds[g], scales[g]);
      DrawGraph(dc, look, view, kinds[g], scales[g], 0, 0, {});
    }
    dc.SelectObject(wxNullBitmap);
  }
}
BENCHMARK(BM_Barogram)->Unit(benchmark::kMillisecond);

void BM_TrackChart(benchmark::State &state) {
  auto f = LongFlight();
  flightLookT look;
  look.Font = wxFont(wxFontInfo(9));
  // The track points are built once, outside the timing; chart.Points refers to this local, which
  // outlives the loop.
  const trackPointsT points = TrackPoints(*f, 1);
  trackChartT chart;
  chart.Flight = f.get();
  chart.Points = &points;
  wxBitmap bitmap(640, 800, 24);
  const flRectT rect{0, 0, 640, 800};
  for (auto _ : state) {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The plot rectangle depends on the DC, so it and the fitted axes are computed inside the
    // timed loop.
    const flRectT plot = ChartPlotRect(dc, rect, look);
    chart.Axes = FitEqualScale(points.Extents, plot.Width(), plot.Height());
    DrawTrackChart(dc, rect, look, chart, {});
    dc.SelectObject(wxNullBitmap);
  }
}
BENCHMARK(BM_TrackChart)->Unit(benchmark::kMillisecond);

void BM_CopyAsText(benchmark::State &state) {
  auto f = LongFlight();
  for (auto _ : state) benchmark::DoNotOptimize(FlightText(*f));
}
BENCHMARK(BM_CopyAsText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  wxApp::SetInstance(new wxApp);
  int wxArgc = 1;
  // Only the program name goes to wxWidgets, so the benchmark flags reach benchmark::Initialize
  // alone.
  char *wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
