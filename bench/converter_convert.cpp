// Converting a generated old log book of 10,000 flights (QB_BENCH_FLIGHTS
// to change the number): every flight with its memo text and recorded-data
// blob in the memo file, a point row per flight, and a few places, pilots,
// gliders and polars.
//   build/bench/bench_converter_convert
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "converter/QBConvert.h"

// The old log books are written by the test-side writer of dBase tables.
#include "support/DbfWriter.h"
#include "support/OldLogbook.h"

namespace {

namespace fs = std::filesystem;
using namespace qbtest;

constexpr size_t kBlobSize = 4096;

int FlightCount() {
  const char *env = std::getenv("QB_BENCH_FLIGHTS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 10000;
}

struct BenchDir {
  fs::path path = fs::temp_directory_path() / ("qb_bench_convert_" + std::to_string(getpid()));
  BenchDir() { fs::create_directories(path / "old"); }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Recorded data of a flight: slowly wandering values with noise.
std::string FlightBlob(std::mt19937 &rng) {
  std::string s(kBlobSize, '\0');
  int v = 1500;
  for (char &c : s) {
    v += static_cast<int>(rng() % 7) - 3;
    c = static_cast<char>(v ^ static_cast<int>(rng() & 0x0F));
  }
  return s;
}

void WriteOldLogBook(const fs::path &folder, int flights) {
  OldLogbook book = SampleOldLogbook();
  std::mt19937 rng(42);
  auto &fl = book.Table("QBFLIGHT");
  auto &po = book.Table("QBPOINT");
  for (int f = 10; f < 10 + flights; ++f) {
    fl.AddNamed({{"FLNR", Int(f)},
                 {"FLNUM", Int(f)},
                 {"FLDATE", Text("2006.07." + std::to_string(10 + f % 20))},
                 {"FLSTIME", Text(std::to_string(9 + f % 8) + ":05:00")},
                 {"FLTIME", Int(3600 + f % 1000)},
                 {"FLAMAX", Int(2000 + f % 900)},
                 {"FLDIST", Int(25000 + f)},
                 {"FLPINR", Int(1)},
                 {"FLGLNR", Int(1 + f % 2)},
                 {"FLSPLNR", Int(1)},
                 {"FLLPLNR", Int(2)},
                 {"FLMEMO", MemoText("Flug " + std::to_string(f) + ": Thermik über dem Grat, Basis 3200 m.")},
                 {"FLDATA", Blob(FlightBlob(rng))},
                 {"FLVERS", Int(3)}});
    char key[24];
    std::snprintf(key, sizeof key, "%05d0000000", f);
    po.Add({Text(key), Int(1), Int(1), Real(8.12 + f * 1e-5, 10), Real(46.4 + f * 1e-5, 10)});
  }
  book.Write(folder);
}

void BM_ConvertOldLogBook(benchmark::State &state) {
  const int flights = FlightCount();
  BenchDir dir;
  WriteOldLogBook(dir.path / "old", flights);
  const std::string destination = (dir.path / "new" / "Quillbar.qbdb").string();
  long records = 0;
  for (auto _ : state) {
    DbConverterCT converter;
    if (!converter.ConvertDatabase((dir.path / "old").string(), destination))
      state.SkipWithError("the conversion failed");
    records = converter.TotalRecords();
  }
  state.counters["flights"] = flights;
  state.counters["records"] = static_cast<double>(records);
  state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.counters["file_MB"] = static_cast<double>(fs::file_size(destination)) / 1e6;
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_ConvertOldLogBook)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
