// The flight window's log book work on a long GPS flight: 36,000 fixes at
// 1 s with a track and three extra channels, five waypoints and an FAI
// triangle task. "LoadAndAnalyse" reads the stored flight (row, points,
// both blobs) and runs the whole analysis of an opened window: smoothing in
// filter mode 2, take-off and landing, nearest places, altitude
// correction, statistics, legs, track distance and scoring. "Store" writes
// it back as Save does (row, points and blobs in one transaction).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "flight/QBFlightAnalysis.h"
#include "flight/QBFlightBlob.h"
#include "flight/QBFlightSmooth.h"
#include "logbook/QBFlightLinks.h"
#include "logbook/QBFlightStoreDb.h"
#include "support/LogBookFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFixes = 36000;

struct BenchLogBook {
  fs::path dir = fs::temp_directory_path() / ("qb_bench_flight_window_" + std::to_string(getpid()));
  LogBookDbT book;
  std::unique_ptr<flDataT> flight;
  flDataT recorded;
  int nr = 0;

  BenchLogBook() {
    fs::create_directories(dir);
    const std::string file = (dir / "Quillbar.qbdb").string();
    qbtest::MakeEmptyLogBook(file);
    book.OpenDatabase(file);
    qbtest::AddPlace(book.db, {1, "Niesen", 0, 2336, 7.6514, 46.6453, true, false, ""});
    qbtest::AddPlace(book.db, {2, "Wimmis", 0, 630, 7.6389, 46.6760, false, true, ""});
    book.OpenTables();
    flight = MakeFlight();
    FlightDataFromBlob(FlightDataToBlob(*flight), recorded);
    FlightStoreDbT store(book);
    store.StoreFlight(*flight, "bench", false, &recorded);
    nr = flight->flNr;
  }
  ~BenchLogBook() {
    book.Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A triangle of about 60 km flown at about 30 km/h with thermals on the way.
  static std::unique_ptr<flDataT> MakeFlight() {
    auto f = std::make_unique<flDataT>();
    f->flDate = "2024.07.14";
    f->flRStart = 10 * 3600;
    f->flNum = 1;
    f->flTaNr = ttFaiTriangleEC;
    f->flTaSucc = 3;
    f->flTaFact = 100;
    f->SetRecMode(rmAltiSpeedEC);
    f->RecInt = 1;
    f->SetValCnt(kFixes);
    f->DataTypes.Include(dtTrackEC);
    const double corners[4][2] = {{7.6514, 46.6453}, {7.95, 46.78}, {8.05, 46.52}, {7.6389, 46.6760}};
    for (int i = 0; i < kFixes; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const double t = static_cast<double>(i) / kFixes * 3;
      const int leg = std::min(2, static_cast<int>(t));
      const double u = t - leg;
      f->Track()[k] = {i, corners[leg][0] + u * (corners[leg + 1][0] - corners[leg][0]),
                       corners[leg][1] + u * (corners[leg + 1][1] - corners[leg][1])};
      f->Alti()[k] = static_cast<std::int16_t>(i < 60 || i > kFixes - 60 ? (i < 60 ? 2340 : 640)
                                                                           : 1800 + 700 * std::sin(i / 900.0));
      f->Speed()[k] = static_cast<std::int16_t>(i < 60 || i > kFixes - 60 ? 0 : 25 + (i / 37) % 20);
    }
    for (const char *name : {"{4072,GPS altitude}", "{4073,ground speed}", "{4075,outside/envelope temperature}"}) {
      auto &c = f->AddExtData(std::make_unique<FlExtDataCT>(name, 1));
      c.SetLength(kFixes);
      for (int i = 0; i < kFixes; ++i) c.SetValue(i, static_cast<std::int16_t>(f->Alti()[static_cast<std::size_t>(i)] + 12));
    }
    f->SetmrkCnt(3);
    f->Mark()[0] = {100, mfStart};
    f->Mark()[1] = {12000, mfEvent};
    f->Mark()[2] = {24000, mfEvent};
    f->SetWPCnt(5);
    f->WP()[0] = {0, wkTakeoffEC, 1, 0, 0, 0, corners[0][0], corners[0][1]};
    f->WP()[1] = {0, wkTurnpointEC, kFixes / 3, 0, 0, 0, corners[1][0], corners[1][1]};
    f->WP()[2] = {0, wkTurnpointEC, 2 * kFixes / 3, 0, 0, 0, corners[2][0], corners[2][1]};
    f->WP()[3] = {0, wkGoalEC, kFixes - 10, 0, 0, 0, corners[3][0], corners[3][1]};
    f->WP()[4] = {0, wkLandingEC, kFixes - 1, 0, 0, 0, corners[3][0], corners[3][1]};
    return f;
  }
};

BenchLogBook &Book() {
  static BenchLogBook book;
  return book;
}

void LoadAndAnalyse(benchmark::State &state) {
  BenchLogBook &b = Book();
  FlightStoreDbT store(b.book);
  qbLogBookLinksT links(b.book);
  for (auto _ : state) {
    flDataT f;
    store.LoadFlight(b.nr, f);
    SmoothChannels(f, 2);
    DetectTakeoffLanding(f, 2);
    benchmark::DoNotOptimize(RecomputeFlight(f, links, 1));
    benchmark::DoNotOptimize(f.flDist);
  }
}
BENCHMARK(LoadAndAnalyse)->Unit(benchmark::kMillisecond);

void Store(benchmark::State &state) {
  BenchLogBook &b = Book();
  FlightStoreDbT store(b.book);
  for (auto _ : state) store.StoreFlight(*b.flight, "bench", false, &b.recorded);
}
BENCHMARK(Store)->Unit(benchmark::kMillisecond);

}  // namespace
