// A full memory download per family from its simulator, paced like the
// instrument's line (9600 baud, 960 bytes a second, unless a case says
// otherwise). One iteration a case: the time runs from the first byte on
// the line to the download routine's return; the counter line_rate_pct is
// the image bytes per second over the line's rate, in percent (100: the
// routine keeps up with the line and ends with it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <string>

#include "app/QBIdentity.h"
#include "instruments/FInstTransfer.h"
#include "instruments/K060/FInstK060.h"
#include "instruments/N079/QBN079Download.h"
#include "instruments/NV/FInstNV.h"
#include "sim/DumpSim/DumpSim.h"
#include "sim/K060Sim/K060Image.h"
#include "sim/N079Sim/N079Sim.h"
#include "sim/NVSim/NVDump.h"
#include "sim/SimLang.h"
#include "sim/SimTransfer.h"

namespace {

constexpr int kPort = 79;

void RunDownload(benchmark::State &state, const std::string &image, int (*download)(instMemRecT &)) {
  qbsim::ScopedLangTexts texts("81=Receive\n1501=Start\n1503=Receiving\n1505=No dump\n1506=Check\n");
  for (auto _ : state) {
    qbsim::DumpSim sim;
    qbsim::ScopedComPort com(kPort, sim.Device());
    SetVarioPort(kPort);
    // The pilot presses the button once the port is open and waiting.
    auto before = SetInstTransferFactory([&sim, &image](const std::string &name) -> std::unique_ptr<InstTransferCT> {
      auto t = std::make_unique<qbsim::SimTransfer>(name);
      auto pump = std::make_shared<qbsim::HookPump>();
      pump->onPoll = [&sim, &image](int polls) {
        if (polls == 1) {
          qbsim::DumpPlanT plan;
          plan.bytes = image;
          plan.paced = true;
          sim.Press(plan);
        }
      };
      t->Port().SetEventPump(pump);
      return t;
    });
    instMemRecT mem;
    const int result = download(mem);
    const auto end = std::chrono::steady_clock::now();
    SetInstTransferFactory(std::move(before));
    SetVarioPort(0);
    if (result != 0 || mem.Used() != image.size() || !sim.FirstByteTime()) {
      state.SkipWithError("download failed");
      break;
    }
    const double seconds = std::chrono::duration<double>(end - *sim.FirstByteTime()).count();
    state.SetIterationTime(seconds);
    state.counters["line_rate_pct"] = static_cast<double>(image.size()) / seconds / 960.0 * 100.0;
  }
}

std::string K060FullImage() {
  qbsim::K060ImageT image("1234");
  for (size_t i = 374; i < qbsim::K060ImageT::kSize; ++i) image.Bytes()[i] = static_cast<char>(40 + i % 20);
  return image.Bytes();
}

std::string NVFullDump() {
  qbsim::NVDumpT d;
  d.serial = 77;
  // 65,536 bytes: the 53-byte header, 21,827 samples and a 2-byte tail.
  for (int i = 0; i < 21827; ++i) d.samples.push_back({static_cast<uint16_t>(800 + i % 400), 30});
  d.tail = "\x01\x02";
  return d.Bytes();
}

// One hour of fixes at one a second as the N079 sends its IGC text, paced
// like its 57,600 baud line (5,760 bytes a second). The time runs from the
// first byte of the flight to the routine's return, so the silence that
// ends the answer counts.
void BM_N079(benchmark::State &state) {
  qbsim::ScopedLangTexts texts("81=Receive\n1528=Connecting\n1529=Switch on\n1530=Connected\n1531=Reading\n1551=Waiting\n");
  std::string igc = "AVOV001 N079\r\nHFDTE130726\r\n";
  for (int i = 0; i < 3600; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "B%02d%02d%02d4630%03dN00715%03dEA%05d%05d\r\n", 10 + i / 3600, i / 60 % 60, i % 60,
                  i % 1000, (i * 7) % 1000, 1000 + i % 900, 1010 + i % 900);
    igc += line;
  }
  igc += "GABCDEF0123456789\r\n";
  const std::filesystem::path dataDir = std::filesystem::temp_directory_path() / "qb_bench_n079";
  std::filesystem::create_directories(dataDir);
  const pathSettingsT savedPaths = qbPaths;
  qbPaths.DataDir = dataDir.string() + "/";
  for (auto _ : state) {
    qbsim::N079Sim sim;
    sim.SetIdentity(4711, 0, 1121);
    sim.flights = {igc};
    sim.bytesPerSecond = 5760;
    sim.Start();
    qbsim::ScopedComPort com(kPort, sim.Device());
    SetVarioPort(kPort);
    auto before = SetInstTransferFactory(
        [](const std::string &name) -> std::unique_ptr<InstTransferCT> { return std::make_unique<qbsim::SimTransfer>(name); });
    instMemRecT mem;
    const int result = DownloadN079Memory(mem, 1);
    const auto end = std::chrono::steady_clock::now();
    SetInstTransferFactory(std::move(before));
    SetVarioPort(0);
    if (result != 0 || mem.Used() < igc.size() || !sim.FlightAnswerStart()) {
      state.SkipWithError("download failed");
      break;
    }
    const double seconds = std::chrono::duration<double>(end - *sim.FlightAnswerStart()).count();
    state.SetIterationTime(seconds);
    state.counters["line_rate_pct"] = static_cast<double>(igc.size()) / seconds / 5760.0 * 100.0;
  }
  qbPaths = savedPaths;
  std::filesystem::remove_all(dataDir);
}

void BM_K060(benchmark::State &state) { RunDownload(state, K060FullImage(), DownloadK060Memory); }
void BM_NV(benchmark::State &state) { RunDownload(state, NVFullDump(), DownloadNVMemory); }

}  // namespace

BENCHMARK(BM_K060)->Name("Download/K060")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_N079)->Name("Download/N079")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_NV)->Name("Download/NV")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
