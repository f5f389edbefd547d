// Importing the previous generation's flight files into a log book: 1000
// generated files of each old format (object stream, printed report, flight
// text, text flight list), each file one transaction, into a new log book.
// Reports files per second and the peak resident memory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "converter/UDbTables.h"
#include "logbook/LogBookDb.h"
#include "logbook/QBLegacyWriter.h"
#include "support/LegacyWriters.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace lw = qbtest::legacy;

// Each iteration imports all 1000 files of one type, and the files_per_s counter is built on this
// count.
constexpr int kFiles = 1000;

// The folder name carries the process id, so runs side by side get separate folders. remove_all
// takes an error_code, so a failed cleanup is ignored rather than thrown from the destructor.
struct BenchDir {
  fs::path path = fs::temp_directory_path() / ("qb_bench_legacy_" + std::to_string(getpid()));
  BenchDir() { fs::create_directories(path); }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A function-local static is built on first use and removed at program exit, so the generated
// files and log books stay for the whole run.
BenchDir &Dir() {
  static BenchDir dir;
  return dir;
}

// Has 240 points with a first value of 0.25·k and a second of 1000 + (7k + i) % 300, which stays
// within 1000..1299. For example, i = 5 and k = 1 give 0.25 and 1012, so each file's curve
// differs.
std::vector<lw::PointW> Barogram(int i) {
  std::vector<lw::PointW> p;
  for (int k = 0; k < 240; ++k) p.push_back({0.25 * k, 1000.0 + ((k * 7 + i) % 300), 0, 0});
  return p;
}

// The date is dd.mm.96, with the day 1 + i % 28 and the month 1 + (i / 28) % 12, each padded to
// two digits. For example, i = 30 gives "03.02.96". Dates repeat every 336 files.
std::string FileOf(int type, int i) {
  const std::string day = std::to_string(1 + i % 28), month = std::to_string(1 + i / 28 % 12);
  const std::string date = (day.size() < 2 ? "0" : "") + day + "." + (month.size() < 2 ? "0" : "") + month + ".96";
  switch (type) {
    case 1: {
      lw::FlightW f;
      f.number = static_cast<std::uint16_t>(i + 1);
      // Pilot, start, landing, glider and turn-point names cycle with i % 20, % 30, % 10 and % 40,
      // so many files name the same records.
      f.pilot = "Pilot " + std::to_string(i % 20);
      f.licence = "L" + std::to_string(i % 20);
      f.date = date;
      f.recStart = "11:00:00";
      f.recDuration = "1:00:00";
      f.instrument = std::to_string(100 + i % 5) + " V";
      f.start = lw::PlaceW{"Start " + std::to_string(i % 30), 1500, 46.5, 8.0 + 0.01 * (i % 30)};
      f.land = lw::PlaceW{"Land " + std::to_string(i % 30), 600, 46.4, 8.0 + 0.01 * (i % 30)};
      f.glider = lw::GliderW{"Wing " + std::to_string(i % 10), static_cast<std::uint16_t>(i % 4)};
      f.distance = 10;
      return lw::ObjectFile(6, f, Barogram(i), {{20, lw::PlaceW{"TP " + std::to_string(i % 40), 2000, 46.45, 8.2}}});
    }
    case 2: {
      lw::ReportW r;
      r.number = i % 999;
      r.date = date;
      // The altitudes run from 1000 to 1487.5 in steps of 12.5, shifted by i.
      for (int k = 0; k < 240; ++k) r.altitudes.push_back(1000 + 12.5 * ((k + i) % 40));
      return lw::ReportFile(5, lw::ReportLines(r));
    }
    case 3: {
      lw::FlightTextW t;
      t.lines = lw::FlightTextHeader();
      t.lines[0] = date;
      // Even files are packed and odd files are plain. Both sample lists are filled, with values
      // in 40..59.
      t.packed = i % 2 == 0;
      for (int k = 0; k < 240; ++k) {
        const int v = 40 + (k + i) % 20;
        t.plainSamples.push_back(std::to_string(v));
        t.packedSamples += static_cast<char>(v);
      }
      return lw::FlightText(t);
    }
    // Covers type 4 and any other type.
    default: {
      lw::FlightListW l;
      for (int k = 0; k < 240; ++k) l.samples.push_back({1000 + (k + i) % 300, 30});
      l.header = lw::FlightListHeader(day, month, "1996", 15);
      return lw::FlightList(l);
    }
  }
}

// The files of a type, written once.
const std::vector<std::string> &Files(int type) {
  // Has five slots, so a type from 1 to 4 indexes its slot directly.
  static std::vector<std::string> files[5];
  std::vector<std::string> &v = files[type];
  // Files are written only on the first call for a type. The benchmark calls this before its loop,
  // so writing stays outside the timing.
  if (v.empty())
    for (int i = 0; i < kFiles; ++i) {
      const fs::path p = Dir().path / ("t" + std::to_string(type) + "_" + std::to_string(i));
      qbtest::WriteFileBytes(p, FileOf(type, i));
      v.push_back(p.string());
    }
  return v;
}

void BM_ImportLegacyFiles(benchmark::State &state) {
  const int type = static_cast<int>(state.range(0));
  const std::vector<std::string> &files = Files(type);
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A run counter gives every iteration a new log book file.
    const std::string book = (Dir().path / ("book" + std::to_string(type) + "_" + std::to_string(run++) + ".qbdb")).string();
    CreateEmptyLogBook(book);
    LogBookDbT lb;
    lb.OpenDatabase(book);
    lb.OpenTables();
    dbImportContextT ctx(lb);
    NullOperationCT op;
    // Only the import loop is timed. Creating, opening, closing and removing the log book happen
    // while timing is paused.
    state.ResumeTiming();
    for (const std::string &f : files) ImportLegacyFile(type, f, ctx, op);
    state.PauseTiming();
    lb.Close();
    fs::remove(book);
    state.ResumeTiming();
  }
  // kIsRate divides the files imported over all iterations by the elapsed time, which is wall time
  // here because of UseRealTime.
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(files.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  qbbench::ReportPeakMemory(state);
}

// 1 object stream, 2 printed report, 3 flight text, 4 text flight list.
BENCHMARK(BM_ImportLegacyFiles)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
