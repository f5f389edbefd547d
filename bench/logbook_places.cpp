// Places of a log book of 10,000 places (generated once per run over the
// Alps, about 1.3 km apart): the nearest place to a position and the text
// of a place, as the flight analysis asks for them for every waypoint
// (microseconds per call), and the opening of the place dialog's model on
// it: the place list read, the record of the current place loaded and
// shown, and a move of the list (milliseconds).
//   build/bench/bench_logbook_places
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "../tests/support/LogBookFixture.h"
#include "BenchSupport.h"
#include "app/QBCnvLib.h"
#include "logbook/QBPlaceModel.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPlaces = 10000;

struct BenchBook {
  fs::path dir = fs::temp_directory_path() / ("qb_bench_places_" + std::to_string(getpid()));
  std::string file;
  BenchBook() {
    fs::create_directories(dir);
    file = (dir / "Quillbar.qbdb").string();
    qbtest::MakeGeneratedLogBook(file, 200, 5);
    LogBookDbT lb;
    lb.OpenDatabase(file);
    db::Transaction tx(lb.db);
    // A grid of 100 x 100 places from 6 E / 45.5 N, 0.02 degrees apart.
    for (int i = 0; i < kPlaces; ++i) {
      qbtest::FixturePlaceT p;
      p.nr = 100 + i;
      p.name = "Place " + std::to_string(i);
      p.country = 41;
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

void BM_FindNearestPlace(benchmark::State &state) {
  LogBookDbT lb;
  lb.OpenDatabase(Book().file);
  lb.OpenTables();
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> lon(6.0, 8.0), lat(45.5, 46.7);
  long found = 0;
  for (auto _ : state) {
    found += FindNearestPlace(lb, lon(rng), lat(rng), 0.4) != 0;
  }
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_FindNearestPlace)->Unit(benchmark::kMicrosecond);

void BM_GetPlaceText(benchmark::State &state) {
  LogBookDbT lb;
  lb.OpenDatabase(Book().file);
  lb.OpenTables();
  std::mt19937 rng(4);
  std::uniform_int_distribution<int> nr(100, 100 + kPlaces - 1);
  const int detail = static_cast<int>(state.range(0));
  std::size_t chars = 0;
  for (auto _ : state) chars += GetPlaceText(lb, nr(rng), 1200, detail).size();
  benchmark::DoNotOptimize(chars);
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_GetPlaceText)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_OpenPlaceDialogModel(benchmark::State &state) {
  LogBookDbT lb;
  lb.OpenDatabase(Book().file);
  lb.OpenTables();
  for (auto _ : state) {
    qbDbListT places(dbListET::dlPlaceEC, lb.db);
    places.Open(5000);
    qbPlaceModelT model(lb, places);
    model.PreferredFormat = 4;
    model.ListDataChanged();
    places.Query().Next();
    model.Source().Changed();
    model.ListDataChanged();
    benchmark::DoNotOptimize(model.Edit(qbPlaceModelT::eLon).text);
  }
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_OpenPlaceDialogModel)->Unit(benchmark::kMillisecond);

}  // namespace
