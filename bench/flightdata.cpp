// The flight model with a 10-hour flight at 1 s (36,000 samples): writing and
// reading its component stream, its extra-channel blob, and copying it.
#include <cmath>

#include "BenchSupport.h"
#include "flight/QBGlobal.h"

namespace {

// At a recording interval of 1 s, 36,000 samples make ten hours.
constexpr int kSamples = 36000;

std::unique_ptr<flDataT> MakeLongFlight() {
  auto f = std::make_unique<flDataT>();
  f->flDate = "2024.06.05";
  f->RecInt = 1;
  f->flRStart = 36000;
  // The recorded time is one less than the sample count, 35,999 s.
  f->flRTime = kSamples - 1;
  f->SetRecMode(rmAltiSpeedEC);
  f->DataTypes.Include(dtTrackEC);
  f->SetValCnt(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    // Altitude swings between 700 and 2300, vario saw-tooths from -25 to 24, and speed from 30 to
    // 49.
    f->Alti()[i] = static_cast<std::int16_t>(1500 + 800 * std::sin(i / 900.0));
    f->Vario()[i] = static_cast<std::int16_t>(i % 50 - 25);
    f->Speed()[i] = static_cast<std::int16_t>(30 + i % 20);
    f->Track()[i] = {i, 8.0 + i * 1e-5, 46.5 + std::sin(i / 3000.0) * 0.2};
  }
  f->SetmrkCnt(40);
  // The 40 marks lie 900 samples apart, from 0 to 35,100, inside the flight and within the uint16
  // range.
  for (int m = 0; m < 40; ++m) f->Mark()[m] = {static_cast<std::uint16_t>(m * 900), mfEvent};
  // Kinds 1 and 2 add two extra channels, each a 0 to 2999 saw-tooth over all samples.
  for (std::uint8_t kind : {1, 2}) {
    auto &ch = f->AddExtData(std::make_unique<FlExtDataCT>(kind == 1 ? "{4072,GPS altitude}" : "{4073,ground speed}", kind));
    ch.SetLength(kSamples);
    for (int i = 0; i < kSamples; ++i) ch.SetValue(i, static_cast<std::int16_t>(i % 3000));
  }
  return f;
}

void BM_WriteComponent(benchmark::State &state) {
  auto f = MakeLongFlight();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string s = WriteComponent(*f);
    bytes = s.size();
    benchmark::DoNotOptimize(s.data());
  }
  // Every iteration writes the same stream, so the last size times the iteration count gives the
  // bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_WriteComponent)->Unit(benchmark::kMillisecond);

void BM_ReadComponent(benchmark::State &state) {
  // The stream is written once outside the timing, and the temporary flight is dropped right
  // after.
  const std::string s = WriteComponent(*MakeLongFlight());
  for (auto _ : state) {
    auto f = ReadComponent(s);
    benchmark::DoNotOptimize(f.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(s.size()) * state.iterations());
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_ReadComponent)->Unit(benchmark::kMillisecond);

void BM_ExtDataBlobRoundTrip(benchmark::State &state) {
  auto f = MakeLongFlight();
  for (auto _ : state) {
    std::string blob;
    // The flight saves its channels to the blob and loads them back into itself, and both steps
    // are timed.
    f->SaveExtData(blob);
    f->LoadExtData(blob);
    benchmark::DoNotOptimize(blob.data());
  }
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_ExtDataBlobRoundTrip)->Unit(benchmark::kMillisecond);

// The clipboard copy: shares the arrays, copies the header and the channels.
void BM_CreateCopy(benchmark::State &state) {
  auto f = MakeLongFlight();
  for (auto _ : state) {
    auto copy = flDataT::CreateCopy(*f);
    benchmark::DoNotOptimize(copy.get());
  }
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_CreateCopy)->Unit(benchmark::kMicrosecond);

// A copy that is then resized gets its own arrays: the full sample copy.
void BM_CopyAndResize(benchmark::State &state) {
  auto f = MakeLongFlight();
  for (auto _ : state) {
    auto copy = flDataT::CreateCopy(*f);
    // Growing by one sample to 36,001 makes the copy get its own arrays, as the comment above
    // describes.
    copy->SetValCnt(kSamples + 1);
    benchmark::DoNotOptimize(copy.get());
  }
  qbbench::ReportPeakMemory(state);
}
BENCHMARK(BM_CopyAndResize)->Unit(benchmark::kMillisecond);

}  // namespace
