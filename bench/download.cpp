// A full memory download per family from its simulator, paced like the
// instrument's 9600 baud line (960 bytes a second). One iteration a case:
// the time runs from the first byte on the line to the download routine's
// return; the counter line_rate_pct is the image bytes per second over 960,
// in percent (100: the routine keeps up with the line and ends with it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/QBIdentity.h"
#include "instruments/FInstTransfer.h"
#include "instruments/K060/FInstK060.h"
#include "instruments/L000/QBL0Lib.h"
#include "instruments/N000/QBN0Lib.h"
#include "instruments/NV/FInstNV.h"
#include "sim/DumpSim/DumpSim.h"
#include "sim/K060Sim/K060Image.h"
#include "sim/MemSim/MemImages.h"
#include "sim/MemSim/MemSim.h"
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

void BM_K060(benchmark::State &state) { RunDownload(state, K060FullImage(), DownloadK060Memory); }
void BM_NV(benchmark::State &state) { RunDownload(state, NVFullDump(), DownloadNVMemory); }

}  // namespace

BENCHMARK(BM_K060)->Name("Download/K060")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_NV)->Name("Download/NV")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- the memory instruments: the image and the whole data memory, each
// area paced by the simulator; the protocol's own pauses between them.
namespace {

void RunMemDownload(benchmark::State &state, qbsim::MemSimSeriesET series, const qbsim::MemImageT &image,
                    int (*download)(instMemRecT &, bool)) {
  qbsim::ScopedLangTexts texts("81=Receive\n1213=Settings\n1502=Waiting\n1503=Receiving\n1506=Check\n1508=Damaged\n1551=Waking\n");
  const std::vector<uint8_t> block = image.Block();
  for (auto _ : state) {
    qbsim::MemSim sim(series, image.image, image.ring);
    sim.SetPaced(true);
    qbsim::ScopedComPort com(kPort, sim.Device());
    SetVarioPort(kPort);
    auto before = SetInstTransferFactory(
        [](const std::string &name) -> std::unique_ptr<InstTransferCT> { return std::make_unique<qbsim::SimTransfer>(name); });
    instMemRecT mem;
    const int result = download(mem, true);
    const auto end = std::chrono::steady_clock::now();
    SetInstTransferFactory(std::move(before));
    SetVarioPort(0);
    const auto first = sim.FirstAreaByteTime();
    if (result != 0 || mem.Used() != block.size() || !first) {
      state.SkipWithError("download failed");
      break;
    }
    const double seconds = std::chrono::duration<double>(end - *first).count();
    state.SetIterationTime(seconds);
    state.counters["line_rate_pct"] = static_cast<double>(block.size()) / seconds / 960.0 * 100.0;
  }
}

qbsim::MemImageT L0Full() {
  qbsim::MemImageT image = qbsim::L0Image(4, 7, {});  // memory code 7: 61,440 bytes
  for (size_t i = 0; i < image.ring.size(); ++i) image.ring[i] = static_cast<uint8_t>(i * 7);
  return image;
}

qbsim::MemImageT N0Full() {
  qbsim::MemImageT image = qbsim::N0Image(16, 0xF, {});  // 64,256 bytes
  for (size_t i = 0; i < image.ring.size(); ++i) image.ring[i] = static_cast<uint8_t>(i * 5);
  return image;
}

void BM_L000(benchmark::State &state) { RunMemDownload(state, qbsim::MemSimSeriesET::L0, L0Full(), DownloadL0Memory); }
void BM_N000(benchmark::State &state) { RunMemDownload(state, qbsim::MemSimSeriesET::N0, N0Full(), DownloadN0Memory); }

}  // namespace

BENCHMARK(BM_L000)->Name("Download/L000")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_N000)->Name("Download/N000")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
