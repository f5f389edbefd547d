// The contest tool's device downloads: a one-hour track (3,600 points) from
// each simulator, sent at its protocol's line rate. Counters: the share of
// the line rate that reached the tool from its first byte to its last, the
// times to the last byte and to the end of the transfer (the sentence
// protocol ends only at its idle time-out), and the CPU time of the
// receiving thread against the wall time.
// Then the IGC writer and the barograph merge on 36,000 points.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "contest/sim/DeviceSim.h"
#include "device/garmingps.h"
#include "device/gpstransfer.h"
#include "device/igcwriter.h"
#include "device/pmlrgps.h"
#include "device/velmargps.h"
#include "toolui.h"

namespace {

constexpr int kHourPoints = 3600;

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

using Clock = std::chrono::steady_clock;

// The system clock of the port, noting when bytes last came in.
class NotingClock : public hm::PortClock {
 public:
  long long NowSeconds() override { return hm::SystemPortClock().NowSeconds(); }
  void WaitReady(int fd, short events, int maxMs) override {
    pollfd p{fd, events, 0};
    if (poll(&p, 1, maxMs) > 0 && (p.revents & POLLIN)) {
      lastInput = Clock::now();
      if (firstInput == Clock::time_point{}) firstInput = lastInput;
    }
  }
  void Pause(int ms) override { hm::SystemPortClock().Pause(ms); }
  Clock::time_point firstInput{}, lastInput{};
};

// Runs one download and sets the counters; `baud` is the rate of the track.
void Download(benchmark::State &state, hmsim::DeviceSim &sim, hm::Cpi_Port &port, hm::Cpi_GpsDevice &device,
              int baud) {
  sim.SetPace(baud / 10);
  NotingClock clock;
  port.SetClock(clock);
  const double cpu0 = ThreadCpuSeconds();
  const auto start = Clock::now();
  std::vector<hm::GpsTrackPoint> points;
  hm::ReceiveTrack(device, points, 2030, {});
  const auto end = Clock::now();
  const auto lastByte = clock.lastInput;
  port.SetClock(hm::SystemPortClock());
  const double cpu = ThreadCpuSeconds() - cpu0;
  const double toLast = std::chrono::duration<double>(lastByte - start).count();
  // The line's time: from the first byte to the last (a logger's start
  // pause and line drain are no part of it).
  const double onLine = std::chrono::duration<double>(lastByte - clock.firstInput).count();
  const double toEnd = std::chrono::duration<double>(end - start).count();
  state.counters["points"] = static_cast<double>(points.size());
  state.counters["bytes"] = static_cast<double>(port.BytesRead());
  state.counters["line_rate_share_pct"] = 100.0 * static_cast<double>(port.BytesRead()) / onLine / (baud / 10.0);
  state.counters["s_to_last_byte"] = toLast;
  state.counters["s_to_end"] = toEnd;
  state.counters["cpu_pct_of_wall"] = 100.0 * cpu / toEnd;
  if (points.size() != kHourPoints) state.SkipWithError("not every point arrived");
}

void SentenceHour(benchmark::State &state) {
  std::string igc = "AXVMVIREO+ 12345\r\nHFDTE150607\r\nHFPLTPILOT:Hans Meier\r\n";
  for (int i = 0; i < kHourPoints; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "B%02d%02d%02d47%05dN008%05dEA0100001050\r\n", 10 + i / 3600, i / 60 % 60, i % 60,
                  i % 60000, (i * 2) % 60000);
    igc += line;
  }
  igc += "G0123456789\r\n";
  for (auto _ : state) {
    hmsim::SentenceSim sim({.igcText = igc});
    hm::Cpi_Velmar_Serialport port;
    port.SetDevicePath(sim.Device());
    hm::Cpi_Velmar_Gps device(port);
    Download(state, sim, port, device, 57600);
  }
}

void GarminHour(benchmark::State &state) {
  hmsim::GarminSim::Setup setup;
  for (int i = 0; i < kHourPoints; ++i)
    setup.trackData.push_back(hmsim::GarminSim::PointData(
        24, 47 + i * 1e-4, 8 + i * 1e-4, hmsim::GarminSim::GarminTime(2007, 6, 15, 10 + i / 3600, i / 60 % 60, i % 60),
        1000.0f, i == 0));
  for (auto _ : state) {
    hmsim::GarminSim sim(setup);
    hm::Cpi_Garmin_Serialport port;
    port.SetDevicePath(sim.Device());
    hm::Cpi_Garmin_Gps device(port);
    Download(state, sim, port, device, 9600);
  }
}

std::vector<hmsim::PmlrSim::Point> LoggerHour() {
  std::vector<hmsim::PmlrSim::Point> points;
  for (int i = 0; i < kHourPoints; ++i)
    points.push_back({hmsim::PmlrSim::LoggerTime(2007, 6, 15, 10 + i / 3600, i / 60 % 60, i % 60), 47 + i * 1e-4,
                      8 + i * 1e-4, 10000, 0x40});
  return points;
}

void MlrHour(benchmark::State &state) {
  for (auto _ : state) {
    hmsim::PmlrSim sim({.points = LoggerHour(), .pointsPerBlock = 50, .expectedBaud = 38400});
    hm::Cpi_RUAG_Serialport port;
    port.SetDevicePath(sim.Device());
    hm::Cpi_MLR_Gps device(port);
    Download(state, sim, port, device, 38400);
  }
}

void RuagHour(benchmark::State &state) {
  for (auto _ : state) {
    hmsim::PmlrSim sim({.points = LoggerHour(), .pointsPerBlock = 50, .expectedBaud = 57600});
    hm::Cpi_RUAG_Serialport port;
    port.SetDevicePath(sim.Device());
    hm::Cpi_RUAG_Gps device(port);
    Download(state, sim, port, device, 57600);
  }
}

BENCHMARK(SentenceHour)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(GarminHour)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(MlrHour)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(RuagHour)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---------------------------------------------------------------------------

constexpr int kLongPoints = 36000;

std::vector<hm::GpsTrackPoint> LongTrack() {
  std::vector<hm::GpsTrackPoint> points;
  for (int i = 0; i < kLongPoints; ++i) {
    hm::GpsTrackPoint p;
    p.year = 2007, p.month = 6, p.day = 15;
    p.hour = 6 + i / 3600, p.minute = i / 60 % 60, p.second = i % 60;
    p.latitude = 47 + i * 1e-5, p.longitude = 8 + i * 1e-5;
    p.gpsAltitude = 1000 + i % 500, p.baroAltitude = hm::kNoBaroAltitude;
    points.push_back(p);
  }
  return points;
}

void WriteIgc36000(benchmark::State &state) {
  const auto points = LongTrack();
  const std::string path = (std::filesystem::temp_directory_path() / "hm_bench_write.igc").string();
  hm::SilentMessages messages;
  for (auto _ : state) benchmark::DoNotOptimize(hm::WriteIgcFile(path, points, 0, kLongPoints - 1, {}, messages));
  state.SetItemsProcessed(state.iterations() * kLongPoints);
  std::filesystem::remove(path);
}

void MergeBarograph36000(benchmark::State &state) {
  const auto points = LongTrack();
  const std::string path = (std::filesystem::temp_directory_path() / "hm_bench_merge.igc").string();
  hm::SilentMessages messages;
  hm::geoline barogram;
  for (int i = 0; i < kLongPoints; ++i) {
    auto p = std::make_shared<hm::geopoint>(0, 0);
    p->SetAltitudes(hm::kNoSecondAltitude, hm::kUnitMetres, 900 + i % 700);
    p->time = hm::SecondsSince1990(2007, 6, 15, 6, 0, 0) + static_cast<std::uint32_t>(i);
    barogram.AddPoint(p);
  }
  for (auto _ : state) {
    state.PauseTiming();
    hm::WriteIgcFile(path, points, 0, kLongPoints - 1, {}, messages);
    state.ResumeTiming();
    benchmark::DoNotOptimize(hm::MergeBarograph(path, 0, barogram, messages));
  }
  state.SetItemsProcessed(state.iterations() * kLongPoints);
  std::filesystem::remove(path);
}

BENCHMARK(WriteIgc36000)->Unit(benchmark::kMillisecond);
BENCHMARK(MergeBarograph36000)->Unit(benchmark::kMillisecond);

}  // namespace
