// Rhythm of the vario tone: the L000 tone thread (gain 3, switch-on at
// 10 cm/s) plays 100 beeps on the silent output with the real clock, at a
// climb of 8 m/s (period 78 ms) and 0.2 m/s (period 555 ms). Each beep's
// start is compared with the previous start plus the period; the counters
// give the median and largest deviation in ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "instruments/UAudioThread.h"

namespace {

// Takes the time of each beep start as the tone thread posts its signal.
class StampingDispatcher : public ToneDispatcherIntf {
 public:
  explicit StampingDispatcher(size_t wanted) : wanted_(wanted) {}
  void Post(std::function<void()>) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Starts and ends alternate; only the starts are kept.
    if (posts_++ % 2 == 0 && starts_.size() < wanted_) {
      starts_.push_back(std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
      if (starts_.size() == wanted_) done_.notify_all();
    }
  }
  std::vector<double> Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return starts_.size() >= wanted_; });
    return starts_;
  }

 private:
  size_t wanted_;
  size_t posts_ = 0;
  std::vector<double> starts_;
  std::mutex mutex_;
  std::condition_variable done_;
};

void BM_ToneRhythm(benchmark::State &state) {
  const int vario = int(state.range(0));
  std::vector<double> devs;
  for (auto _ : state) {
    // No sound card and no speaker device: the silent output keeps each
    // beep's length on the real clock.
    ToneOutputCT silent([] { return std::unique_ptr<ToneSinkIntf>(); }, "/nonexistent/speaker");
    StampingDispatcher stamps(101);
    AudioL0ThreadCT t(true, {&silent, nullptr, &stamps});
    t.SetGain(3);
    t.OnThreshold = 10;
    t.SetVario(vario);
    t.ToneOutput = 2;
    t.SetOnTone([](int, int) {});
    const double period = t.Shape().period;
    t.SetActive(true);
    t.Start();
    const std::vector<double> starts = stamps.Wait();
    for (size_t i = 1; i < starts.size(); ++i) devs.push_back(std::fabs(starts[i] - starts[i - 1] - period));
    state.counters["period_ms"] = period;
  }
  std::sort(devs.begin(), devs.end());
  state.counters["median_dev_ms"] = devs.empty() ? 0 : devs[devs.size() / 2];
  state.counters["max_dev_ms"] = devs.empty() ? 0 : devs.back();
}

BENCHMARK(BM_ToneRhythm)->Arg(800)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
