// The place map over a log book of 10,000 places (a grid over the Alps,
// generated once per run): the requery and drawing of an area that holds
// about 1,000 places and of the world view with all of them
// (milliseconds), the place under a pixel (microseconds), and a change of
// selection as the window paints it: the cached map under the two small
// highlight regions and the new highlight (microseconds).
//   xvfb-run -a build/bench/bench_draw_place_map
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "../tests/support/LogBookFixture.h"
#include "BenchSupport.h"
#include "app/QBCnvLib.h"
#include "logbook/LogBookDb.h"
#include "logbook/QBDbaseModel.h"
#include "logbook/QBPlMapModel.h"
#include "logbook/gui/QBPlMapDraw.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPlaces = 10000;
constexpr int kWidth = 1000, kHeight = 750;
// 32 x 32 places of the grid: about 1,000.
constexpr plAreaT kArea = {5.999, 45.499, 6.621, 45.871};

struct BenchBook {
  fs::path dir = fs::temp_directory_path() / ("qb_bench_placemap_" + std::to_string(getpid()));
  std::string file;
  BenchBook() {
    fs::create_directories(dir);
    file = (dir / "Quillbar.qbdb").string();
    qbtest::MakeEmptyLogBook(file);
    LogBookDbT lb;
    lb.OpenDatabase(file);
    db::Transaction tx(lb.db);
    // 100 x 100 places from 6 E / 45.5 N, 0.02 by 0.012 degrees apart.
    for (int i = 0; i < kPlaces; ++i) {
      qbtest::FixturePlaceT p;
      p.nr = 1 + i;
      p.name = "Place " + std::to_string(i);
      p.elev = 500 + i % 2500;
      p.lon = 6.0 + 0.02 * (i % 100);
      p.lat = 45.5 + 0.012 * (i / 100);
      p.start = i % 3 == 0;
      p.land = i % 3 == 1;
      qbtest::AddPlace(lb.db, p);
    }
    tx.Commit();
    SetPrimaryLangModule(LangModuleCT::LoadFile(fs::path(QB_SOURCE_DIR) / "data" / "QBWResEN.lng"));
    Units().CoordFormat = 1;
  }
  ~BenchBook() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

BenchBook &Book() {
  static BenchBook book;
  return book;
}

// The log book open with its place list, and a map of kWidth x kHeight.
struct MapFixture {
  LogBookDbT lb;
  std::unique_ptr<qbDbListT> list;
  std::unique_ptr<plMapModelT> model;
  MapFixture() {
    lb.OpenDatabase(Book().file);
    lb.OpenTables();
    list = std::make_unique<qbDbListT>(dbListET::dlPlaceEC, lb.db);
    list->Open();
    model = std::make_unique<plMapModelT>(lb.db);
    model->Map.SetScreen(0, 0, kWidth, kHeight);
  }
};

void RequeryAndPaint(benchmark::State &state, const plAreaT &area) {
  MapFixture f;
  f.model->SetArea(area);
  wxBitmap bitmap(kWidth, kHeight, 24);
  const wxFont font(wxFontInfo(9));
  for (auto _ : state) {
    f.model->Requery(*f.list);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    DrawMap(dc, font, f.model->Map, wxRect(0, 0, kWidth, kHeight), f.model->Places(), 0, nullptr);
  }
  state.counters["places"] = static_cast<double>(f.model->Places().size());
  qbbench::ReportPeakMemory(state);
}

void BM_RequeryAndPaintArea(benchmark::State &state) { RequeryAndPaint(state, kArea); }
BENCHMARK(BM_RequeryAndPaintArea)->Unit(benchmark::kMillisecond);

void BM_RequeryAndPaintWorld(benchmark::State &state) { RequeryAndPaint(state, kWorldArea); }
BENCHMARK(BM_RequeryAndPaintWorld)->Unit(benchmark::kMillisecond);

void BM_PlaceAt(benchmark::State &state) {
  MapFixture f;
  f.model->SetArea(kArea);
  f.model->Requery(*f.list);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
  long found = 0;
  for (auto _ : state) found += f.model->PlaceAt(x(rng), y(rng)) != nullptr;
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlaceAt)->Unit(benchmark::kMicrosecond);

void BM_SelectionChange(benchmark::State &state) {
  MapFixture f;
  f.model->SetArea(kArea);
  f.model->Requery(*f.list);
  const wxFont font(wxFontInfo(9));
  wxBitmap cache(kWidth, kHeight, 24), screen(kWidth, kHeight, 24);
  {
    wxMemoryDC dc(cache);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    DrawMap(dc, font, f.model->Map, wxRect(0, 0, kWidth, kHeight), f.model->Places(), 0, nullptr);
  }
  wxMemoryDC cacheDc(cache), dc(screen);
  const auto &places = f.model->Places();
  size_t i = 0;
  for (auto _ : state) {
    const plMapPlaceT &before = places[i % places.size()], &after = places[(i + 37) % places.size()];
    ++i;
    // The window repaints the old and the new highlight's regions.
    for (const plMapPlaceT *p : {&before, &after}) {
      int x = 0, y = 0;
      f.model->Map.WgsToScreen(p->lon, p->lat, x, y);
      const wxSize te = dc.GetTextExtent(wxString::FromUTF8(p->name.c_str()));
      const wxRect r(x - 5, y - 5, te.x + 12, te.y + 6);
      wxDCClipper clip(dc, r);
      dc.Blit(r.x, r.y, r.width, r.height, &cacheDc, r.x, r.y);
      if (p == &after) DrawSelectedPlace(dc, font, f.model->Map, *p);
    }
  }
}
BENCHMARK(BM_SelectionChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  wxApp::SetInstance(new wxApp);
  int wxArgc = 1;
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
