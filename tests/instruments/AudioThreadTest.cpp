/*
 * Tests audio threads on a stepped clock, mostly by calling Cycle directly, and checks which tones
 * the player receives, when they start and what signals queue for the dispatcher. Each thread gets
 * its player, clock and dispatcher through a Deps triple, so a test can swap in players that
 * record, count or block. The later tests start the real thread and toggle activity, checking that
 * no wake-up is lost, that both outputs are stopped at the end, and that queued signals do not run
 * after destruction.
 */
#include "instruments/UAudioThread.h"

#include "support/StepToneClock.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using qbtest::StepToneClock;

// One PlayTone call, stamped with the clock's time when it was made. The equality operator lets
// whole call lists be compared, and the stream operator prints them on failure.
struct Played {
  int64_t at;
  uint32_t freq;
  int duration;
  uint8_t mode;
  bool operator==(const Played &o) const {
    return at == o.at && freq == o.freq && duration == o.duration && mode == o.mode;
  }
};

std::ostream &operator<<(std::ostream &os, const Played &p) {
  return os << "{" << p.at << " ms, " << p.freq << " Hz, " << p.duration << " ms, mode " << int(p.mode) << "}";
}

// Records every call; a tone takes its duration (plus `extraMs`) on the clock.
class RecordingPlayer : public TonePlayerIntf {
 public:
  explicit RecordingPlayer(StepToneClock &clock) : clock_(clock) {}
  // The call is recorded under the lock before the clock moves on, so at is the tone's start time.
  // Only a real tone, with a non-zero frequency and a positive duration, takes time. Stop calls
  // are recorded at no cost.
  bool PlayTone(uint32_t freq, int durationMs, uint8_t mode) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back({clock_.now, freq, durationMs, mode});
    }
    if (freq != 0 && durationMs > 0) clock_.SleepMs(durationMs + extraMs);
    return true;
  }
  // Returns a copy taken under the lock, so the test thread reads a consistent list while the
  // audio thread may still be appending.
  std::vector<Played> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Drops the stop calls, keeping only calls that make sound.
  std::vector<Played> Tones() {
    std::vector<Played> t;
    for (const auto &c : Calls())
      if (c.freq != 0 && c.duration > 0) t.push_back(c);
    return t;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }
  // Added to every real tone's time on the clock, to stand for a device that returns later than
  // the beep's end.
  int extraMs = 0;

 private:
  StepToneClock &clock_;
  std::mutex mutex_;
  std::vector<Played> calls_;
};

// clock is declared before player, so the reference player keeps is to a clock that already
// exists.
struct CycleRig {
  StepToneClock clock;
  RecordingPlayer player{clock};
  QueueToneDispatcherCT gui;
  AudioThreadCT::Deps deps() { return {&player, &clock, &gui}; }
};

// Each step clears the player, so only that cycle's tones count. On the way down, 61 still beeps
// and 60 stops. Afterwards, Vario 11 stays silent when reached from 50, but beeps when reached
// from 10.
TEST(AudioThread, HysteresisOfTheBaseCycle) {
  CycleRig rig;
  AudioL0ThreadCT t(true, rig.deps());
  t.SetGain(3);
  t.OnThreshold = 10;
  t.OffDelta = 50;
  t.ToneOutput = 2;
  t.Prepare();
  const struct {
    int vario;
    bool beeps;
  } steps[] = {{300, true}, {200, true}, {100, true}, {61, true}, {60, false}, {50, false}, {11, false},
               {1, false},  {0, false},  {5, false},  {10, false}, {11, true}, {100, true}, {150, true},
               {61, true},  {60, false}};
  for (const auto &s : steps) {
    rig.player.Clear();
    t.SetVario(s.vario);
    t.Cycle();
    EXPECT_EQ(!rig.player.Tones().empty(), s.beeps) << "Vario " << s.vario;
  }
}

// No output is selected here, so the player gets no call, yet each cycle still takes one period: 5
// × 78 = 390 ms. Each cycle also queues two signals, a start with frequency and length, then {0,
// 0}, which makes 10 in total.
TEST(AudioThread, SilentOutputKeepsTheRhythmAndStillSignals) {
  CycleRig rig;
  AudioL0ThreadCT t(true, rig.deps());
  t.SetGain(3);
  t.SetVario(800);
  std::vector<std::pair<int, int>> signals;
  t.SetOnTone([&](int f, int d) { signals.push_back({f, d}); });
  for (int i = 0; i < 5; ++i) t.Cycle();
  EXPECT_TRUE(rig.player.Calls().empty());
  EXPECT_EQ(rig.clock.now, 5 * 78);
  EXPECT_EQ(rig.gui.Drain(), 10);
  ASSERT_EQ(signals.size(), 10u);
  for (size_t i = 0; i < signals.size(); ++i)
    EXPECT_EQ(signals[i], (i % 2 == 0 ? std::pair<int, int>{1131, 39} : std::pair<int, int>{0, 0})) << i;
}

// The fourth cycle starts at 3 × 78 = 234. It ends at 234 + 39 + 1000 = 1273, with no extra wait,
// even though its period would have ended at 312.
TEST(AudioThread, BeepsStartOnePeriodApartAndALongBeepNeverWaits) {
  CycleRig rig;
  AudioL0ThreadCT t(true, rig.deps());
  t.SetGain(3);
  t.SetVario(800);
  t.ToneOutput = 2;
  for (int i = 0; i < 3; ++i) t.Cycle();
  EXPECT_EQ(rig.player.Tones(), (std::vector<Played>{{0, 1131, 39, 2}, {78, 1131, 39, 2}, {156, 1131, 39, 2}}));
  // A device that takes a second longer than the beep: the next cycle starts
  // at once, no wait for a negative rest of the period.
  rig.player.extraMs = 1000;
  t.Cycle();
  EXPECT_EQ(rig.clock.now, 234 + 39 + 1000);
}

// Each row gets a fresh rig, so the clock starts at 0. Below -200 the sink tone plays for 500 ms.
// Above it, the only call stops the output and the cycle waits 200 ms. With silent output the
// clock still moves the tone's 500 ms.
TEST(AudioThread, SinkToneBelowTheSinkThreshold) {
  const struct {
    const char *name;
    int vario;
    uint8_t out;
    std::vector<Played> calls;
    int64_t took;
  } rows[] = {
      {"below: 500 ms sink tone", -300, 2, {{0, 373, 500, 2}}, 500},
      {"above: output stopped, 200 ms wait", -100, 2, {{0, 0, 0, 2}}, 200},
      {"below, silent output: a wait of the tone's length", -300, 0, {}, 500},
  };
  for (const auto &r : rows) {
    CycleRig rig;
    AudioL0ThreadCT t(true, rig.deps());
    t.SetGain(3);
    t.SetBeepStyle(2);
    t.SinkThreshold = -200;
    t.ToneOutput = r.out;
    t.SetVario(r.vario);
    t.Cycle();
    EXPECT_EQ(rig.player.Calls(), r.calls) << r.name;
    EXPECT_EQ(rig.clock.now, r.took) << r.name;
  }
}

TEST(AudioThread, N0DoubleBeepOnlyUnderItsFourConditions) {
  // Default N000 settings: Vario 200 gives a 133 ms beep every 273 ms, 400 a
  // 78 ms beep, 100 a 211 ms beep.
  const struct {
    const char *name;
    bool scale;
    uint8_t out;
    int vario;
    std::vector<Played> tones;
  } rows[] = {
      {"all four: double beep", true, 2, 200, {{0, 722, 50, 2}, {100, 722, 33, 2}}},
      {"no scale beep", false, 2, 200, {{0, 722, 133, 2}}},
      {"silent output", true, 0, 200, {}},
      {"tone shorter than 111 ms", true, 2, 400, {{0, 836, 78, 2}}},
      {"odd Vario div 100", true, 2, 100, {{0, 665, 211, 2}}},
  };
  // Whether the beep is single, double or silent, one cycle takes exactly the period, and exactly
  // two signals are pending.
  for (const auto &r : rows) {
    CycleRig rig;
    AudioN0ThreadCT t(true, rig.deps());
    t.ScaleBeep = r.scale;
    t.ToneOutput = r.out;
    t.SetVario(r.vario);
    t.Cycle();
    EXPECT_EQ(rig.player.Tones(), r.tones) << r.name;
    EXPECT_EQ(rig.clock.now, int64_t(t.Shape().period)) << r.name;
    EXPECT_EQ(rig.gui.Pending(), 2u) << r.name;
  }
}

// Each thread lives in its own scope, so its destruction has run before the calls are checked. The
// M0 thread stops output 2 and then output 1; the N0 thread stops only output 2.
TEST(AudioThread, BothOutputsStoppedAtTheEnd) {
  CycleRig rig;
  {
    AudioM0ThreadCT t(true, rig.deps());
    t.Finish();
  }
  EXPECT_EQ(rig.player.Calls(), (std::vector<Played>{{0, 0, 0, 2}, {0, 0, 0, 1}}));
  rig.player.Clear();
  {
    AudioN0ThreadCT t(true, rig.deps());
    t.Finish();
  }
  EXPECT_EQ(rig.player.Calls(), (std::vector<Played>{{0, 0, 0, 2}}));
}

// Polls every millisecond against the real clock for up to 30 seconds. It returns false rather
// than hanging, so the ASSERT around it fails cleanly.
template <class Pred>
bool WaitFor(Pred pred) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > cap) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Counts tones and keeps the last calls: the thread runs freely on the
// virtual clock here, far too many calls to keep.
class CountingPlayer : public TonePlayerIntf {
 public:
  // The count is atomic, so the test thread can read it without the lock. last_ shifts by one on
  // each call, keeping the final two. The time field stays 0, because no clock is read here.
  bool PlayTone(uint32_t freq, int durationMs, uint8_t mode) override {
    if (freq != 0 && durationMs > 0) ++tones;
    std::lock_guard<std::mutex> lock(mutex_);
    last_[0] = last_[1];
    last_[1] = {0, freq, durationMs, mode};
    return true;
  }
  std::array<Played, 2> Last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
  }
  std::atomic<int> tones{0};

 private:
  std::mutex mutex_;
  std::array<Played, 2> last_{};
};

// 200 toggles end on i = 199, which is inactive. The single activation after them must then bring
// more than two new tones within the time cap. Resetting after the last round must end with stop
// calls for output 2 and then output 1.
TEST(AudioThread, ActivateAndDeactivateInATightLoopLosesNoWakeUp) {
  StepToneClock clock;
  CountingPlayer player;
  // No dispatcher: nothing drains signals here.
  auto t = std::make_unique<AudioL0ThreadCT>(false, AudioThreadCT::Deps{&player, &clock, nullptr});
  t->SetGain(3);
  t->SetVario(800);
  t->ToneOutput = 2;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 200; ++i) t->SetActive(i % 2 == 0);
    // Left inactive, the thread stops at the end of a cycle; one activation
    // must bring the beeps back.
    t->SetActive(true);
    const int before = player.tones;
    ASSERT_TRUE(WaitFor([&] { return player.tones > before + 2; })) << round;
    t->SetActive(false);
  }
  t.reset();
  EXPECT_EQ(player.Last()[0], (Played{0, 0, 0, 2}));
  EXPECT_EQ(player.Last()[1], (Played{0, 0, 0, 1}));
}

// Blocks a beep until released, so the owner is destroyed while it plays.
class HeldPlayer : public TonePlayerIntf {
 public:
  // Stop calls return at once. A real tone marks playing_, wakes WaitPlaying, then blocks until
  // Release, holding the audio thread inside PlayTone.
  bool PlayTone(uint32_t freq, int durationMs, uint8_t) override {
    if (freq == 0 || durationMs <= 0) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    playing_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return released_; });
    return true;
  }
  void WaitPlaying() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return playing_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool playing_ = false, released_ = false;
};

// The order matters. The owner thread starts destroying while the beep is held, Release lets the
// beep end, and destroyed is set only once reset has returned. The signal still queued is drained
// after that, so any callback it ran would be counted.
TEST(AudioThread, DestroyWhileABeepPlaysAndASignalIsQueued) {
  StepToneClock clock;
  HeldPlayer player;
  QueueToneDispatcherCT gui;
  std::atomic<int> signalsAfterDestroy{0};
  std::atomic<bool> destroyed{false};
  auto t = std::make_unique<AudioN0ThreadCT>(true, AudioThreadCT::Deps{&player, &clock, &gui});
  t->SetVario(300);
  t->ToneOutput = 2;
  t->SetOnTone([&](int, int) {
    if (destroyed) ++signalsAfterDestroy;
  });
  t->SetActive(true);
  t->Start();
  player.WaitPlaying();
  EXPECT_GE(gui.Pending(), 1u);  // the beep's start signal, never run
  std::thread owner([&] {
    t.reset();
    destroyed = true;
  });
  player.Release();
  owner.join();
  gui.Drain();
  EXPECT_EQ(signalsAfterDestroy, 0);
}

}  // namespace
