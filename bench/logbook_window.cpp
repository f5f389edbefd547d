// The flight list of the database window over a log book of 10,000 flights
// (generated once per run, with recorded data and notes): opening it,
// sorting it by three columns, applying a filter, and the texts of one
// screen of rows as the grid draws them. Each reports the peak resident
// memory of the process so far.
//   build/bench/bench_logbook_window
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "../tests/support/LogBookFixture.h"
#include "BenchSupport.h"
#include "logbook/QBDbaseModel.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFlights = 10000;
constexpr int kScreenRows = 40;

// The log book for the whole run, removed at the end.
struct BenchBook {
  fs::path dir = fs::temp_directory_path() / ("qb_bench_window_" + std::to_string(getpid()));
  std::string file;
  BenchBook() {
    fs::create_directories(dir);
    file = (dir / "Quillbar.qbdb").string();
    qbtest::MakeGeneratedLogBook(file, kFlights, 11);
    SetPrimaryLangModule(LangModuleCT::LoadFile(fs::path(QB_SOURCE_DIR) / "data" / "QBWResEN.lng"));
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

void BM_OpenFlightList(benchmark::State &state) {
  const std::string &file = Book().file;
  long rows = 0;
  for (auto _ : state) {
    LogBookDbT lb;
    lb.OpenDatabase(file);
    lb.OpenTables();
    qbDbListT flights(dbListET::dlFlightEC, lb.db);
    flights.Open();
    rows = flights.Query().RecordCount();
    if (flights.Query().LazyReads() != 0) state.SkipWithError("the open read recorded data");
  }
  state.counters["rows"] = static_cast<double>(rows);
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_OpenFlightList)->Unit(benchmark::kMillisecond);

// Sorting by a column: from the newest-first order to the column's order.
void BM_SortFlightList(benchmark::State &state, const char *column) {
  LogBookDbT lb;
  lb.OpenDatabase(Book().file);
  qbDbListT flights(dbListET::dlFlightEC, lb.db);
  flights.Open(kFlights / 2);
  const int by = flights.DefIndexOf(column);
  const int back = flights.DefIndexOf("FLDATE");
  for (auto _ : state) {
    if (!flights.Sort(by)) state.SkipWithError("the sort did not change the order");
    state.PauseTiming();
    flights.Sort(back);
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(flights.Query().RecordCount());
  qbbench::ReportPeakMemory(state);
}
BENCHMARK_CAPTURE(BM_SortFlightList, take_off_time, "FLSTIME")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortFlightList, pilot, "flPilot")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortFlightList, take_off_place, "flSPlace")->Unit(benchmark::kMillisecond);

// A filter with a wildcard, an OR and a time of day.
void BM_FilterFlightList(benchmark::State &state) {
  LogBookDbT lb;
  lb.OpenDatabase(Book().file);
  qbDbListT flights(dbListET::dlFlightEC, lb.db);
  flights.Open();
  dbFilterT filter(flights.FilterFields(), "(GLNAME = Ma*) .OR. (FLSTIME < 10:00:00) AND (FLDIST > 50000)");
  long rows = 0;
  for (auto _ : state) {
    flights.SetCondition(filter.Condition());
    flights.Refresh();
    rows = flights.Query().RecordCount();
    state.PauseTiming();
    flights.SetCondition({});
    flights.Refresh();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_FilterFlightList)->Unit(benchmark::kMillisecond);

// The display texts of one screen of rows at the end of the list, read as
// the grid reads them (notes and recorded data by key, once per row).
void BM_ScreenOfRows(benchmark::State &state) {
  LogBookDbT lb;
  lb.OpenDatabase(Book().file);
  qbDbListT flights(dbListET::dlFlightEC, lb.db);
  flights.Open();
  std::vector<db::Field *> fields;
  for (const qbGridColumnT &c : flights.Layout().Columns)
    if (c.Visible)
      if (db::Field *f = flights.FieldOf(c.Field)) fields.push_back(f);
  size_t chars = 0;
  for (auto _ : state) {
    state.PauseTiming();
    flights.Refresh();  // a fresh list: nothing read by key yet
    state.ResumeTiming();
    for (int r = kFlights - kScreenRows; r < kFlights; ++r) {
      flights.Query().GotoBookmark(r);
      for (db::Field *f : fields) chars += f->DisplayText().size();
    }
  }
  benchmark::DoNotOptimize(chars);
  state.counters["rows_read_by_key"] = static_cast<double>(flights.Query().LazyReads());
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_ScreenOfRows)->Unit(benchmark::kMillisecond);

}  // namespace
