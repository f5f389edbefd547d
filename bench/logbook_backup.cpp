// Backup into a ZIP archive and pack of a large log book (about 1 GB by
// default: flights with recorded data that does not compress), in MB of
// the log book per second, with the peak memory of each run, which stays
// far below the file's size (the copy streams into the archive).
// The size in MB comes from QB_BENCH_LOGBOOK_MB (default 1024):
//   QB_BENCH_LOGBOOK_MB=200 build/bench/bench_logbook_backup
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "../tests/support/LogBookFixture.h"
#include "BenchSupport.h"
#include "logbook/QBDbBackup.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFlightDataBytes = 1 << 20;

long SizeMb() {
  const char *text = std::getenv("QB_BENCH_LOGBOOK_MB");
  const long mb = text ? std::atol(text) : 0;
  return mb > 0 ? mb : 1024;
}

// Peak resident memory since the last reset (VmHWM), in KiB.
long PeakSinceResetKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return qbbench::PeakRssKiB();
}

// Starts a new peak (Linux: "5" to clear_refs resets VmHWM).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct BigBook {
  fs::path dir = fs::temp_directory_path() / ("qb_bench_backup_" + std::to_string(getpid()));
  std::string file;
  double mb = 0;
  BigBook() {
    fs::create_directories(dir);
    file = (dir / "Quillbar.qbdb").string();
    qbtest::MakeGeneratedLogBook(file, 100, 2);
    LogBookDbT lb;
    lb.OpenDatabase(file);
    std::mt19937_64 rng(11);
    const long flights = SizeMb();
    db::Transaction tx(lb.db);
    for (long i = 0; i < flights; ++i) {
      qbtest::FixtureFlightT f;
      f.nr = static_cast<int>(1000 + i);
      f.num = f.nr;
      f.date = "2024.06.01";
      f.stime = "10:00:00";
      f.time = 3600;
      f.data.resize(kFlightDataBytes);
      for (size_t b = 0; b + 8 <= f.data.size(); b += 8) {
        const std::uint64_t v = rng();
        std::memcpy(&f.data[b], &v, 8);
      }
      qbtest::AddFlight(lb.db, f);
    }
    tx.Commit();
    lb.Close();
    mb = static_cast<double>(fs::file_size(file)) / (1 << 20);
  }
  ~BigBook() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

BigBook &Book() {
  static BigBook b;
  return b;
}

void BM_Backup(benchmark::State &state) {
  BigBook &book = Book();
  const fs::path archive = book.dir / "backup.zip";
  long peak = 0;
  for (auto _ : state) {
    db::Database d;
    d.SetFileName(book.file);
    d.Connect();
    NullOperationCT op;
    const std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    ResetPeak();
    BackupLogBook(d, archive, now, op);
    peak = std::max(peak, PeakSinceResetKiB());
  }
  state.counters["logbook_MB"] = book.mb;
  state.counters["MB_per_s"] = benchmark::Counter(book.mb * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / (1 << 20);
  state.counters["peak_rss_KiB"] = static_cast<double>(peak);
}
BENCHMARK(BM_Backup)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_Pack(benchmark::State &state) {
  BigBook &book = Book();
  long peak = 0;
  for (auto _ : state) {
    db::Database d;
    d.SetFileName(book.file);
    NullOperationCT op;
    ResetPeak();
    PackLogBook(d, op);
    peak = std::max(peak, PeakSinceResetKiB());
  }
  state.counters["logbook_MB"] = book.mb;
  state.counters["MB_per_s"] = benchmark::Counter(book.mb * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_rss_KiB"] = static_cast<double>(peak);
}
BENCHMARK(BM_Pack)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
