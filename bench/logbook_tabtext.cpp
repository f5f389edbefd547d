// Tab-separated text of the log book lists: the export of a flight list of
// 10,000 flights as the list shows it, the import of a file of 10,000
// places into an empty place table (rows per second), of 1,000, 3,000 and
// 10,000 places without numbers into a log book of 14 places (each new
// place takes the lowest free number), and a file of one line of 40 MB
// (the pieces it is cut into, and its whole import).
//   build/bench/bench_logbook_tabtext
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "../tests/support/LogBookFixture.h"
#include "BenchSupport.h"
#include "app/QBCnvLib.h"
#include "logbook/QBDbExport.h"
#include "logbook/QBDbImport.h"
#include "logbook/QBDbaseModel.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"
#include "util/UFileReplace.h"

namespace {

namespace fs = std::filesystem;

// Used as the flight count of the exported log book and as the row count of the place file.
constexpr int kRows = 10000;

// The constructor also loads the English language module and sets CoordFormat 1. This global setup
// shapes coordinate texts and happens on the first Dir() call, before any benchmark reads or
// writes.
struct BenchDir {
  fs::path dir = fs::temp_directory_path() / ("qb_bench_tabtext_" + std::to_string(getpid()));
  BenchDir() {
    fs::create_directories(dir);
    SetPrimaryLangModule(LangModuleCT::LoadFile(fs::path(QB_SOURCE_DIR) / "data" / "QBWResEN.lng"));
    Units().CoordFormat = 1;
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

BenchDir &Dir() {
  static BenchDir d;
  return d;
}

void BM_ExportFlights(benchmark::State &state) {
  const std::string file = (Dir().dir / "flights.qbdb").string();
  // The generated log book is made once per folder and reused by later runs of this benchmark.
  if (!fs::exists(file)) qbtest::MakeGeneratedLogBook(file, kRows, 7);
  LogBookDbT lb;
  lb.OpenDatabase(file);
  lb.OpenTables();
  qbDbListT list(dbListET::dlFlightEC, lb.db);
  list.Open();
  const std::vector<db::Field *> fields = ExportFields(list);
  const std::string out = (Dir().dir / "QBFLIGHT.txt").string();
  NullOperationCT op;
  // Every iteration rewrites the same output file. The file_KiB counter reads its size after the
  // last iteration.
  for (auto _ : state) benchmark::DoNotOptimize(ExportTabText(out, list.Query(), fields, {}, op).rows);
  // Counts kRows per iteration, not the rows the export reports.
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["file_KiB"] = static_cast<double>(fs::file_size(out)) / 1024;
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_ExportFlights)->Unit(benchmark::kMillisecond)->UseRealTime();

// Imports the place file `text` into a fresh copy of the log book `seed`
// (the copy and its opening outside the time); the rows read.
int ImportPlacesIntoCopy(benchmark::State &state, const std::string &seed, const std::string &text) {
  // Copying the seed each time starts every import from the same table. Without it, later
  // iterations would meet the rows imported before.
  state.PauseTiming();
  const std::string file = (Dir().dir / "import.qbdb").string();
  fs::copy_file(seed, file, fs::copy_options::overwrite_existing);
  LogBookDbT lb;
  lb.OpenDatabase(file);
  lb.OpenTables();
  qbDbListT list(dbListET::dlPlaceEC, lb.db);
  list.Open();
  dbImportContextT ctx(lb);
  NullOperationCT op;
  state.ResumeTiming();
  return ImportTabText(text, list, ctx, op).rows;
}

void BM_ImportPlaces(benchmark::State &state) {
  const std::string text = (Dir().dir / "QBPLACE.txt").string();
  // The header names the place columns, and lines end in CRLF. Coordinates sit in one PLCOORD
  // field.
  std::string bytes = "PLNR\tCNABBR\tPLNAME\tPLELEV\tPLCOORD\tPLSTART\tPLLAND\tPLDATA\t\r\n";
  // For example, i = 150 gives number 250, "650 m", longitude 7.000000 and latitude 45.512000,
  // since std::to_string prints six decimals. Start is X when i % 3 == 0 and landing is X when i %
  // 3 == 1.
  for (int i = 0; i < kRows; ++i)
    bytes += std::to_string(100 + i) + "\tCH\tPlace " + std::to_string(i) + "\t" + std::to_string(500 + i % 2500) + " m\t" +
             std::to_string(6.0 + 0.02 * (i % 100)) + "\u00b0E, " + std::to_string(45.5 + 0.012 * (i / 100)) +
             "\u00b0N\t" + (i % 3 == 0 ? "X" : "-") + "\t" + (i % 3 == 1 ? "X" : "-") + "\t\t\r\n";
  WriteFileReplacing(text, bytes);
  const std::string seed = (Dir().dir / "empty.qbdb").string();
  // The seed is made once, with country 41 under the abbreviation CH, which every row's CNABBR
  // column names.
  if (!fs::exists(seed)) {
    qbtest::MakeEmptyLogBook(seed);
    LogBookDbT lb;
    lb.OpenDatabase(seed);
    qbtest::AddCountry(lb.db, 41, "Switzerland", "CH");
  }
  for (auto _ : state) benchmark::DoNotOptimize(ImportPlacesIntoCopy(state, seed, text));
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_ImportPlaces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportUnnumberedPlaces(benchmark::State &state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string text = (Dir().dir / "unnumbered.txt").string();
  // There is no PLNR column, and longitude and latitude come as separate plain decimal columns.
  std::string bytes = "PLNAME\tPLELEV\tPLLONGI\tPLLATI\r\n";
  // Longitudes run over 6.00..7.99 in 200 steps. Latitude rises by 0.01 every 200 rows, up to
  // 45.49 for 10000 rows.
  for (int i = 0; i < rows; ++i)
    bytes += "Imported " + std::to_string(i) + "\t" + std::to_string(500 + i % 2500) + "\t" +
             std::to_string(6.0 + 0.01 * (i % 200)) + "\t" + std::to_string(45.0 + 0.01 * (i / 200)) + "\r\n";
  WriteFileReplacing(text, bytes);
  const std::string seed = (Dir().dir / "generated.qbdb").string();
  if (!fs::exists(seed)) qbtest::MakeGeneratedLogBook(seed, 50, 7);
  for (auto _ : state) benchmark::DoNotOptimize(ImportPlacesIntoCopy(state, seed, text));
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) * state.iterations(), benchmark::Counter::kIsRate);
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_ImportUnnumberedPlaces)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One line of 40 MB after the header, of two-byte letters.
const std::string &LongLineFile() {
  // Built once: a 15-byte header followed by two-byte sequences until the size reaches 40 MiB,
  // then CRLF. The text has no tab, so it forms a single field under CNNAME.
  static const std::string bytes = [] {
    std::string b = "CNNAME\tCNABBR\r\n";
    b.reserve(40u << 20);
    while (b.size() < (40u << 20)) b += "\xC3\xA4";
    return b + "\r\n";
  }();
  return bytes;
}

void BM_CutOneLongLine(benchmark::State &state) {
  const std::string &bytes = LongLineFile();
  std::size_t rows = 0;
  // rows holds the number of pieces from the last iteration.
  for (auto _ : state) rows = TabTextRows(bytes).size();
  state.counters["rows"] = static_cast<double>(rows);
  // Counts 40 MB for each iteration.
  state.counters["MB_per_s"] = benchmark::Counter(40.0 * state.iterations(), benchmark::Counter::kIsRate);
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_CutOneLongLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportOneLongLine(benchmark::State &state) {
  const std::string text = (Dir().dir / "long.txt").string();
  // The file is rewritten on each call of the benchmark. The log book below is created only if it
  // is absent.
  WriteFileReplacing(text, LongLineFile());
  const std::string file = (Dir().dir / "long.qbdb").string();
  if (!fs::exists(file)) qbtest::MakeEmptyLogBook(file);
  LogBookDbT lb;
  lb.OpenDatabase(file);
  lb.OpenTables();
  // The country list matches the header's CNNAME and CNABBR columns.
  qbDbListT list(dbListET::dlCntryEC, lb.db);
  list.Open();
  int rows = 0;
  for (auto _ : state) {
    // A new import context and operation are used per iteration over the same open log book.
    dbImportContextT ctx(lb);
    NullOperationCT op;
    rows = ImportTabText(text, list, ctx, op).rows;
  }
  state.counters["rows"] = rows;
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_ImportOneLongLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
