/*
 * Runs the vario tone loop on its own thread and passes beep notices to the GUI through a
 * dispatcher. Execute calls Prepare, then repeats Cycle followed by a wait that holds while the
 * thread is inactive, and calls Finish at the end. Setters on the GUI thread store atomics or
 * family parameters under paramMutex_ and recompute shape_, which Cycle reads as one snapshot per
 * cycle. NotifyTone posts calls through a shared OnToneSlot, so a cleared or destroyed owner turns
 * late calls into no-ops. The L0, M0 and N0 families supply Compute, and N0 also overrides Cycle
 * and Finish.
 */
#include "instruments/UAudioThread.h"

#include "util/UWinLib.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include <wx/app.h>

void QueueToneDispatcherCT::Post(std::function<void()> call) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::move(call));
}

int QueueToneDispatcherCT::Drain() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping under the lock runs the calls unlocked; calls posted while they run wait for the
    // next Drain.
    calls.swap(calls_);
  }
  for (auto &c : calls) c();
  return int(calls.size());
}

size_t QueueToneDispatcherCT::Pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_.size();
}

void AppToneDispatcherCT::Post(std::function<void()> call) {
  wxAppConsole *app = wxAppConsole::GetInstance();
  // Without an application object the call is dropped.
  if (!app) return;
  std::weak_ptr<int> alive = alive_;
  // The weak pointer expires when the dispatcher is destroyed, so a call still queued in the event
  // loop then does nothing.
  app->CallAfter([alive, call = std::move(call)] {
    if (alive.lock()) call();
  });
}

AudioThreadCT::AudioThreadCT(const std::string &className, Deps deps)
    : clock_(deps.clock ? *deps.clock : SteadyToneClockCT::Instance()),
      className_(className),
      player_(deps.player ? deps.player : &DefaultToneOutput()),
      dispatcher_(deps.dispatcher) {}

AudioThreadCT::~AudioThreadCT() { Shutdown(); }

void AudioThreadCT::Shutdown() {
  // Clearing OnTone first lets any call already posted find an empty slot.
  SetOnTone(nullptr);
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    // Set under waitMutex_ so that a thread that has just tested the wait predicate cannot miss
    // the wakeup.
    terminated_ = true;
  }
  terminateFlag_ = true;
  wake_.notify_all();
  // A second call, as from the base destructor after a family destructor, finds the thread already
  // joined.
  if (thread_.joinable()) thread_.join();
}

void AudioThreadCT::Start() {
  // Refuses a second start and any start after Shutdown.
  if (thread_.joinable() || terminateFlag_) return;
  thread_ = std::thread([this] { Execute(); });
  // Time-critical where the system allows it; a refusal leaves the normal
  // priority.
  sched_param sp{};
  sp.sched_priority = sched_get_priority_max(SCHED_FIFO);
  pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &sp);
}

void AudioThreadCT::SetVario(int value) {
  // exchange returns the old rate, so an unchanged rate skips the recompute.
  if (vario_.exchange(value) != value) Recompute();
}

void AudioThreadCT::SetActive(bool value) {
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    active_ = value;
  }
  // Only true wakes the thread; false takes effect at the next wait.
  if (value) wake_.notify_all();
}

void AudioThreadCT::SetOnTone(OnToneFn fn) {
  std::lock_guard<std::mutex> lock(onTone_->mutex);
  onTone_->fn = std::move(fn);
}

ToneShapeT AudioThreadCT::Shape() const {
  std::lock_guard<std::mutex> lock(paramMutex_);
  return shape_;
}

void AudioThreadCT::Recompute() {
  std::lock_guard<std::mutex> lock(paramMutex_);
  shape_ = Compute(vario_);
}

void AudioThreadCT::NotifyTone(int frequency, int duration) {
  if (!dispatcher_) return;
  // The call holds the slot, not the thread object: once the owner cleared
  // OnTone (or is gone) a late call finds nothing to run.
  std::shared_ptr<OnToneSlot> slot = onTone_;
  dispatcher_->Post([slot, frequency, duration] {
    OnToneFn fn;
    {
      std::lock_guard<std::mutex> lock(slot->mutex);
      fn = slot->fn;
    }
    // fn runs outside the slot lock, so a callback may call SetOnTone without deadlocking.
    if (fn) fn(frequency, duration);
  });
}

void AudioThreadCT::SleepRestOfPeriod(int64_t startMs, uint32_t period) {
  // A beep longer than its period leaves nothing to sleep, never a
  // wrapped-around wait.
  const int64_t left = int64_t(period) - (clock_.NowMs() - startMs);
  if (left > 0) clock_.SleepMs(left);
}

void AudioThreadCT::Prepare() {
  Play(0, 0, 0);
  Recompute();
}

void AudioThreadCT::Cycle() {
  const int64_t start = clock_.NowMs();
  const ToneShapeT t = Shape();
  const int vario = vario_;
  const uint8_t out = ToneOutput;
  const int sink = SinkThreshold;
  // Hysteresis: with OnThreshold 50 and OffDelta -30, a vario of 150 beeps and lowers threshold_
  // to 20, 30 still beeps, 10 is silent with threshold_ kept at 20, and 0 resets it to 50.
  if (vario > threshold_) {
    if (vario > 100) threshold_ = OnThreshold + OffDelta;
    if (vario > 0) {
      NotifyTone(t.frequency, int(t.toneLength));
      if (out != 0)
        Play(uint32_t(std::max(t.frequency, 0)), int(t.toneLength), out);
      else
        clock_.SleepMs(t.toneLength);
      NotifyTone(0, 0);
    }
    SleepRestOfPeriod(start, t.period);
  } else {
    if (vario < 1) threshold_ = OnThreshold.load();
    if (sink != 0 && vario < sink) {
      // Output 0 is silent: the sink tone is a wait of its length.
      if (out != 0)
        Play(uint32_t(std::max(t.frequency, 0)), 500, out);
      else
        clock_.SleepMs(500);
    } else {
      // With a sink tone configured, a zero-frequency play ends it before the idle wait.
      if (sink != 0) Play(0, 0, out);
      clock_.SleepMs(200);
    }
  }
}

void AudioThreadCT::Finish() {
  Play(0, 0, 2);
  Play(0, 0, 1);
}

void AudioThreadCT::Execute() {
  SetDebugThreadName(className_ + "_" + std::to_string(long(syscall(SYS_gettid))));
  Prepare();
  // terminateFlag_ is checked only between cycles, so a shutdown during a cycle waits until that
  // cycle's sleeps are over.
  while (!terminateFlag_) {
    Cycle();
    std::unique_lock<std::mutex> lock(waitMutex_);
    wake_.wait(lock, [this] { return active_ || terminated_; });
  }
  Finish();
}

// L000

AudioL0ThreadCT::AudioL0ThreadCT(bool createSuspended, Deps deps) : AudioThreadCT("AudioL0ThreadCT", deps) {
  // Called here, not in the base constructor, so the family's Compute is used; Shape is valid even
  // for a suspended thread.
  Recompute();
  if (!createSuspended) Start();
}

void AudioL0ThreadCT::SetGain(int value) { SetParam(gain_, value); }

void AudioL0ThreadCT::SetBeepStyle(int value) { SetParam(beepStyle_, value); }

ToneShapeT AudioL0ThreadCT::Compute(int vario) const { return RecomputeL0Tone(vario, gain_, beepStyle_); }

// M000

AudioM0ThreadCT::AudioM0ThreadCT(bool createSuspended, Deps deps) : AudioThreadCT("AudioM0ThreadCT", deps) {
  Recompute();
  if (!createSuspended) Start();
}

void AudioM0ThreadCT::SetBaseFrequency(int value) { SetParam(baseFrequency_, value); }

void AudioM0ThreadCT::SetModulation(double value) { SetParam(modulation_, value); }

void AudioM0ThreadCT::SetRateFactor(int value) { SetParam(rateFactor_, value); }

ToneShapeT AudioM0ThreadCT::Compute(int vario) const {
  return RecomputeM0Tone(vario, baseFrequency_, modulation_, rateFactor_);
}

// N000

AudioN0ThreadCT::AudioN0ThreadCT(bool createSuspended, Deps deps) : AudioThreadCT("AudioN0ThreadCT", deps) {
  Recompute();
  if (!createSuspended) Start();
}

void AudioN0ThreadCT::SetSinkBaseFrequency(int value) { SetParam(params_.sinkBaseFrequency, value); }
void AudioN0ThreadCT::SetRiseBaseFrequency(int value) { SetParam(params_.riseBaseFrequency, value); }
void AudioN0ThreadCT::SetFrequencyGain(int value) { SetParam(params_.frequencyGain, value); }
void AudioN0ThreadCT::SetPitchGain(int value) { SetParam(params_.pitchGain, value); }
void AudioN0ThreadCT::SetDutyMode(int value) { SetParam(params_.dutyMode, value); }

ToneShapeT AudioN0ThreadCT::Compute(int vario) const { return RecomputeN0Tone(vario, params_); }

void AudioN0ThreadCT::Cycle() {
  const int64_t start = clock_.NowMs();
  const ToneShapeT t = Shape();
  const int vario = Vario();
  const uint8_t out = ToneOutput;
  const int sink = SinkThreshold;
  // Negative frequencies are clamped to 0 before they reach the player.
  const uint32_t freq = uint32_t(std::max(t.frequency, 0));
  if (vario > threshold_) {
    const int off = OnThreshold + OffDelta;
    if (vario > off) threshold_ = off;
    // A beep at a vario of 0 or below is played but not notified.
    if (vario > 0) NotifyTone(t.frequency, int(t.toneLength));
    // Scale beep on even hundreds: 250 gives 2 and takes this path, 350 gives 3 and does not; 50 +
    // 50 + (length - 100) keeps the full tone length, and 111 ms leaves at least 11 ms for the
    // rest.
    if (ScaleBeep && out != 0 && t.toneLength >= 111 && (vario / 100) % 2 == 0) {
      // The scale beep: a short beep, a pause, then the rest of the tone.
      Play(freq, 50, out);
      clock_.SleepMs(50);
      Play(freq, int(t.toneLength) - 100, out);
    } else if (out != 0) {
      Play(freq, int(t.toneLength), out);
    } else {
      clock_.SleepMs(t.toneLength);
    }
    NotifyTone(0, 0);
    SleepRestOfPeriod(start, t.period);
  } else {
    // Unlike the base class, N0 resets the threshold as soon as vario falls to OnThreshold or
    // below.
    if (vario <= OnThreshold) threshold_ = OnThreshold.load();
    // Without a sink threshold or with a silent output there is only the idle wait.
    if (sink == 0 || out == 0) {
      clock_.SleepMs(200);
    } else if (vario < sink) {
      Play(freq, 500, out);
    } else {
      Play(0, 0, out);
      clock_.SleepMs(200);
    }
  }
}

void AudioN0ThreadCT::Finish() { Play(0, 0, 2); }
