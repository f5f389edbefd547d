// Storing and reading back flights in a log book: each flight is one
// transaction of its row (with a 1 MB recorded-data blob, compressed in the
// layer) and its point rows.
//
// The number of flights is QB_BENCH_FLIGHTS (default 200; the full size is
// 10000, which writes several GB into the temporary folder):
//   QB_BENCH_FLIGHTS=10000 build/bench/bench_logbook_store
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "converter/UDbTables.h"
#include "logbook/LogBookDb.h"
#include "logbook/UDbLib.h"

namespace {

namespace fs = std::filesystem;

// Each flight writes this many point rows, and the rows counters add them to the one flight row.
constexpr int kPointsPerFlight = 20;
constexpr size_t kBlobSize = 1 << 20;

// atoi returns 0 for missing or non-numeric text, so that case, like zero or a negative number,
// falls back to 200.
int FlightCount() {
  const char *env = std::getenv("QB_BENCH_FLIGHTS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 200;
}

// A temporary folder for the whole run, removed at the end.
struct BenchDir {
  fs::path path = fs::temp_directory_path() / ("qb_bench_logbook_" + std::to_string(getpid()));
  BenchDir() { fs::create_directories(path); }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // BM_StoreFlights writes this single file, and BM_ReadFlights and BM_FreeFlightNumber later read
  // what it left.
  std::string File() const { return (path / "Quillbar.qbdb").string(); }
};

BenchDir &Dir() {
  static BenchDir dir;
  return dir;
}

// Recorded data shaped like a flight: a 16-byte header, then samples of a
// slowly wandering altitude and speed, then 20-byte track records of slowly
// moving positions, with sensor noise in the low bits.
std::string FlightBlob(unsigned seed) {
  // A fixed seed gives the same bytes on every run. The first 16 bytes stay zero as the header.
  std::mt19937 rng(seed);
  std::string s(kBlobSize, '\0');
  int alt = 1500, speed = 30;
  int lon = 7000000, lat = 46000000;
  size_t i = 16;
  // The first third holds 3-byte samples: altitude low byte, altitude high byte, then speed low
  // byte. Altitude moves by -3..+3 and speed by -1..+1 per step.
  while (i + 20 <= kBlobSize / 3) {
    alt += static_cast<int>(rng() % 7) - 3;
    speed += static_cast<int>(rng() % 3) - 1;
    s[i++] = static_cast<char>(alt & 0xFF);
    s[i++] = static_cast<char>(alt >> 8);
    s[i++] = static_cast<char>(speed & 0xFF);
  }
  // The rest holds 20-byte records. Longitude and latitude are each four bytes, low byte first,
  // and move by -20..+20. Byte 8 holds the altitude low byte and byte 9 holds 4 noise bits. The
  // last 10 bytes of each record and any tail shorter than 20 bytes stay zero.
  while (i + 20 <= kBlobSize) {
    lon += static_cast<int>(rng() % 41) - 20;
    lat += static_cast<int>(rng() % 41) - 20;
    for (int k = 0; k < 4; ++k) s[i + k] = static_cast<char>((lon >> (8 * k)) & 0xFF);
    for (int k = 0; k < 4; ++k) s[i + 4 + k] = static_cast<char>((lat >> (8 * k)) & 0xFF);
    s[i + 8] = static_cast<char>(alt & 0xFF);
    s[i + 9] = static_cast<char>(rng() & 0x0F);
    i += 20;
  }
  return s;
}

const std::vector<std::string> &Blobs() {
  // Eight blobs are built once. Flights take blob f % 8, so stored content repeats every eight
  // flights.
  static const std::vector<std::string> blobs = [] {
    std::vector<std::string> b;
    for (unsigned k = 0; k < 8; ++k) b.push_back(FlightBlob(k + 1));
    return b;
  }();
  return blobs;
}

void BM_StoreFlights(benchmark::State &state) {
  const int flights = FlightCount();
  const auto &blobs = Blobs();
  long long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    // Removing the file first starts each iteration from an empty log book. The error_code absorbs
    // the case of no file.
    fs::remove(Dir().File(), ec);
    CreateEmptyLogBook(Dir().File());
    LogBookDbT book;
    book.OpenDatabase(Dir().File());
    book.OpenTables();
    state.ResumeTiming();
    // Flights are numbered 1..flights, which are the keys BM_ReadFlights looks up.
    for (int f = 1; f <= flights; ++f) {
      db::Transaction t(book.db);
      db::Table &fl = book.tbFlight;
      fl.Append();
      fl.FieldByName("FLNR").SetInteger(f);
      fl.FieldByName("FLNUM").SetInteger(f);
      // Dates range over 2024.07.10..29 and start hours over 9..16.
      fl.FieldByName("FLDATE").SetString("2024.07." + std::to_string(10 + f % 20));
      fl.FieldByName("FLSTIME").SetString(std::to_string(9 + f % 8) + ":05:00");
      fl.FieldByName("FLTIME").SetInteger(3600 + f % 1000);
      fl.FieldByName("FLDIST").SetInteger(25000 + f);
      fl.FieldByName("FLMEMO").SetString("Benchmark flight " + std::to_string(f));
      fl.FieldByName("FLDATA").SetBytes(blobs[static_cast<size_t>(f) % blobs.size()]);
      fl.FieldByName("FLVERS").SetInteger(2);
      fl.Post();
      for (int p = 0; p < kPointsPerFlight; ++p)
        book.StoreFlightPoint(f, 0, p * 600, p == 0 ? 4 : 1, 7.0 + p * 0.01, 46.0 + p * 0.01);
      t.Commit();
      rows += 1 + kPointsPerFlight;
    }
    state.PauseTiming();
    book.Close();
    state.ResumeTiming();
  }
  // The file size is taken after the last iteration.
  double bytes = static_cast<double>(fs::file_size(Dir().File()));
  state.counters["flights"] = flights;
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  // Dividing rows by 21 recovers the number of flights. Each flight counts 1 MiB, expressed in
  // units of 1e6 bytes.
  state.counters["blob_MB_per_s"] =
      benchmark::Counter(static_cast<double>(rows / (1 + kPointsPerFlight)) * kBlobSize / 1e6,
                         benchmark::Counter::kIsRate);
  state.counters["file_MB"] = bytes / 1e6;
  // A value below 1 means the stored file is smaller than the raw blobs. For example, 200 flights
  // in a 100e6-byte file give about 0.48.
  state.counters["stored_per_plain"] = bytes / (static_cast<double>(flights) * kBlobSize);
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_StoreFlights)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ReadFlights(benchmark::State &state) {
  const int flights = FlightCount();
  long long rows = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    LogBookDbT book;
    book.OpenDatabase(Dir().File());
    book.OpenTables();
    for (int f = 1; f <= flights; ++f) {
      // Any missing flight aborts the run, for example when a different QB_BENCH_FLIGHTS was used
      // for storing.
      if (!book.tbFlight.FindKey({db::Value(f)})) {
        state.SkipWithError("a stored flight is missing");
        return;
      }
      bytes += book.tbFlight.FieldByName("FLDATA").AsString().size();
      // Limits the point table to flight f's keys. Each visited point counts one row, and the
      // flight itself counts one more.
      auto [low, high] = FlightPointKeyRange(f);
      book.tbPoint.SetRange({db::Value(low)}, {db::Value(high)});
      for (; !book.tbPoint.Eof(); book.tbPoint.Next()) {
        benchmark::DoNotOptimize(book.tbPoint.FieldByName("POLONGI").AsFloat());
        ++rows;
      }
      ++rows;
    }
    book.tbPoint.CancelRange();
  }
  // Each read blob must come back at its full 1 MiB on every iteration, or the result is marked as
  // an error.
  if (bytes != static_cast<size_t>(flights) * kBlobSize * state.iterations())
    state.SkipWithError("a blob came back with another size");
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.counters["blob_MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_ReadFlights)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One new flight number over the full flight table (a walk of the whole index).
void BM_FreeFlightNumber(benchmark::State &state) {
  LogBookDbT book;
  book.OpenDatabase(Dir().File());
  book.OpenTables();
  // Searches the IXNR index of the flight table for an unused FLNR.
  for (auto _ : state) benchmark::DoNotOptimize(GetFreeNumber("IXNR", "FLNR", book.tbFlight));
  state.counters["flights"] = book.tbFlight.RecordCount();
}
BENCHMARK(BM_FreeFlightNumber)->Unit(benchmark::kMillisecond);

}  // namespace
