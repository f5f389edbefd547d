// A full memory download per family from its simulator, paced like the
// instrument's line (9600 baud, 960 bytes a second, unless a case says
// otherwise). One iteration a case: the time runs from the first byte on
// the line to the download routine's return; the counter line_rate_pct is
// the image bytes per second over the line's rate, in percent (100: the
// routine keeps up with the line and ends with it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "app/QBIdentity.h"
#include "instruments/FInstTransfer.h"
#include "instruments/K060/FInstK060.h"
#include "instruments/L000/QBL0Lib.h"
#include "instruments/M000/FInstM0Download.h"
#include "instruments/M000/FInstM0SysData.h"
#include "instruments/N000/QBN0Lib.h"
#include "instruments/N079/QBN079Download.h"
#include "instruments/NV/FInstNV.h"
#include "sim/DumpSim/DumpSim.h"
#include "sim/K060Sim/K060Image.h"
#include "sim/M000Sim/M000Sim.h"
#include "sim/MemSim/MemImages.h"
#include "sim/MemSim/MemSim.h"
#include "sim/N079Sim/N079Sim.h"
#include "sim/NVSim/NVDump.h"
#include "sim/SimLang.h"
#include "sim/SimTransfer.h"
#include "support/TestSupport.h"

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

// ---- M000: sentences at 57,600 baud (5760 bytes a second) ----------------------

const char *const kM0Texts = "81=Receive\n1528=Search\n1529=Flights\n1530=Found\n1531=Reading\n1532=Settings\n"
                             "1533=Reading settings\n88=Error\n";

// The simulator answers at once, paced like the line; the transfer runs on
// the system clock at the real timings.
struct M0Bench {
  explicit M0Bench(qbsim::M0ProfileT profile) : sim(profile), com(kPort, sim.Device()) {
    sim.SetPaced(true);
    SetVarioPort(kPort);
    before = SetInstTransferFactory(
        [](const std::string &name) -> std::unique_ptr<InstTransferCT> { return std::make_unique<qbsim::SimTransfer>(name); });
  }
  ~M0Bench() {
    SetInstTransferFactory(std::move(before));
    SetVarioPort(0);
  }
  qbsim::M000Sim sim;
  qbsim::ScopedComPort com;
  instTransferFactoryT before;
};

// A one-hour flight, a fix a second, with its time-zone record.
std::vector<std::string> HourFlight() {
  std::vector<std::string> lines{"AVOVU001", "HFDTE150709", "HFTZNTIMEZONE:2", "HFPLTPILOT:Bench"};
  char b[64];
  for (int i = 0; i < 3600; ++i) {
    std::snprintf(b, sizeof b, "B%02d%02d%02d4700849N00818478EA0123401300", 10 + i / 3600, i / 60 % 60, i % 60);
    lines.emplace_back(b);
  }
  lines.push_back("G0123456789ABCDEF");
  return lines;
}

// From the first byte of the flight on the line to the routine's return,
// the end silence included; line_rate_pct: the flight's bytes a second
// over 5760, in percent.
void BM_M000(benchmark::State &state) {
  qbsim::ScopedLangTexts texts(kM0Texts);
  const std::vector<std::string> flight = HourFlight();
  size_t bytes = 0;
  for (const auto &l : flight) bytes += l.size() + 2;
  // The copy of the fetched flight goes to a folder of its own.
  qbtest::TempDir dataDir;
  const std::string savedDataDir = qbPaths.DataDir;
  qbPaths.DataDir = dataDir.path().string() + "/";
  for (auto _ : state) {
    M0Bench bench(qbsim::M0Profile(20, "3.23"));
    bench.sim.flights = {flight};
    instMemRecT mem;
    const int result = DownloadM0Memory(mem, 1);
    const auto end = std::chrono::steady_clock::now();
    const auto start = bench.sim.AnswerStart("PTLTR");
    if (result != 0 || !start || mem.Used() < bytes) {
      state.SkipWithError("download failed");
      break;
    }
    const double seconds = std::chrono::duration<double>(end - *start).count();
    state.SetIterationTime(seconds);
    state.counters["line_rate_pct"] = static_cast<double>(bytes) / seconds / 5760.0 * 100.0;
  }
  qbPaths.DataDir = savedDataDir;
}

// The 453-byte settings read: the whole receive against the pauses the
// protocol takes (identification 20 + 20 ms, each of the 57 memory
// requests 20 + 10 ms) plus the line time of every byte both ways;
// overhead_pct is the time above that budget.
void BM_M000Settings(benchmark::State &state) {
  qbsim::ScopedLangTexts texts(kM0Texts);
  for (auto _ : state) {
    M0Bench bench(qbsim::M0Profile(20, "3.23"));
    InstM0SysDataCT doc([] { return 20; });
    const auto start = std::chrono::steady_clock::now();
    const bool ok = doc.ReceiveFromInstrument("COM" + std::to_string(kPort));
    const auto end = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("settings read failed");
      break;
    }
    const double seconds = std::chrono::duration<double>(end - start).count();
    const double pauses = (20 + 20 + 57 * (20 + 10)) / 1000.0;
    const double lineBytes = static_cast<double>(bench.sim.Received().size()) + 44 * 57 + 33;  // answers: XOFF, sentence, XON
    const double budget = pauses + lineBytes / 5760.0;
    state.SetIterationTime(seconds);
    state.counters["budget_s"] = budget;
    state.counters["overhead_pct"] = (seconds / budget - 1.0) * 100.0;
  }
}

}  // namespace

BENCHMARK(BM_M000)->Name("Download/M000")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_M000Settings)->Name("Settings/M000")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_K060)->Name("Download/K060")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_N079)->Name("Download/N079")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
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
