// Vario tone simulation: a thread that beeps as an instrument would for the
// climb rate the pilot sets on a settings window's sound page. The window
// writes the parameters from the GUI thread; the tone thread reads them once
// per cycle (atomics, and one guarded snapshot of the computed tone).
#pragma once

#include "instruments/UAudioTone.h"
#include "platform/sound/UToneOutput.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Runs a call on the GUI thread later. The tone thread never waits for it.
class ToneDispatcherIntf {
 public:
  virtual ~ToneDispatcherIntf() = default;
  virtual void Post(std::function<void()> call) = 0;
};

// Keeps posted calls until Drain runs them (tests have no event loop).
class QueueToneDispatcherCT final : public ToneDispatcherIntf {
 public:
  void Post(std::function<void()> call) override;
  // Runs the calls posted so far on the caller's thread; returns how many.
  int Drain();
  size_t Pending();

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

// The program's event loop (CallAfter on the application object). Calls
// still pending when the dispatcher goes are dropped, not run.
class AppToneDispatcherCT final : public ToneDispatcherIntf {
 public:
  void Post(std::function<void()> call) override;

 private:
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Beep start (frequency, length ms) and end (0, 0), on the GUI thread.
using OnToneFn = std::function<void(int frequency, int duration)>;

class AudioThreadCT {
 public:
  struct Deps {
    TonePlayerIntf *player = nullptr;          // default: DefaultToneOutput()
    ToneClockIntf *clock = nullptr;            // default: the steady clock
    ToneDispatcherIntf *dispatcher = nullptr;  // required for OnTone
  };

  // Ends the thread: OnTone is cleared first (a pending call then does
  // nothing), the thread is told to end, woken and joined.
  virtual ~AudioThreadCT();
  AudioThreadCT(const AudioThreadCT &) = delete;
  AudioThreadCT &operator=(const AudioThreadCT &) = delete;

  // Starts the tone thread (once); the constructors of the families do it
  // unless created suspended.
  void Start();

  int Vario() const { return vario_; }
  // Stores a changed climb rate (cm/s) and recomputes the tone.
  void SetVario(int value);
  bool Active() const { return active_; }
  // True wakes a waiting thread; False lets it wait at the end of its cycle.
  void SetActive(bool value);

  std::atomic<uint8_t> ToneOutput{0};     // PlayTone mode; 0 is silent
  std::atomic<int> SinkThreshold{0};      // cm/s; 0 = no sink tone
  std::atomic<int> OnThreshold{0};        // cm/s
  std::atomic<int> OffDelta{0};           // cm/s
  void SetOnTone(OnToneFn fn);

  // The computed tone (one consistent snapshot).
  ToneShapeT Shape() const;
  int CurrentThreshold() const { return threshold_; }

  // One cycle as the thread runs it, and the start and end steps; the thread
  // calls them, tests call them directly on a virtual clock.
  void Prepare();
  virtual void Cycle();
  virtual void Finish();

 protected:
  AudioThreadCT(const std::string &className, Deps deps);
  // Sets the computed tone from the parameters.
  // Called with paramMutex_ held; the base class computes no tone.
  virtual ToneShapeT Compute(int) const { return {}; }
  void Recompute();
  // Must be the first thing a final class's destructor does.
  void Shutdown();

  // Stores a changed family parameter and recomputes; an equal value
  // changes nothing.
  template <class T>
  void SetParam(T &field, T value) {
    {
      std::lock_guard<std::mutex> lock(paramMutex_);
      if (field == value) return;
      field = value;
    }
    Recompute();
  }

  void NotifyTone(int frequency, int duration);
  void SleepRestOfPeriod(int64_t startMs, uint32_t period);
  bool Play(uint32_t freq, int durationMs, uint8_t mode) { return player_->PlayTone(freq, durationMs, mode); }

  ToneClockIntf &clock_;
  std::atomic<int> threshold_{0};
  mutable std::mutex paramMutex_;  // guards the families' parameters and shape_

 private:
  void Execute();

  std::string className_;
  TonePlayerIntf *player_;
  ToneDispatcherIntf *dispatcher_;
  std::atomic<int> vario_{0};
  ToneShapeT shape_;

  struct OnToneSlot {
    std::mutex mutex;
    OnToneFn fn;
  };
  std::shared_ptr<OnToneSlot> onTone_ = std::make_shared<OnToneSlot>();

  std::mutex waitMutex_;
  std::condition_variable wake_;
  bool active_ = false;      // guarded by waitMutex_
  bool terminated_ = false;  // guarded by waitMutex_
  std::atomic<bool> terminateFlag_{false};
  std::thread thread_;
};

class AudioL0ThreadCT final : public AudioThreadCT {
 public:
  explicit AudioL0ThreadCT(bool createSuspended, Deps deps = {});
  ~AudioL0ThreadCT() override { Shutdown(); }
  void SetGain(int value);
  void SetBeepStyle(int value);

 protected:
  ToneShapeT Compute(int vario) const override;

 private:
  int gain_ = 0, beepStyle_ = 0;
};

class AudioM0ThreadCT final : public AudioThreadCT {
 public:
  explicit AudioM0ThreadCT(bool createSuspended, Deps deps = {});
  ~AudioM0ThreadCT() override { Shutdown(); }
  void SetBaseFrequency(int value);
  void SetModulation(double value);
  void SetRateFactor(int value);

 protected:
  ToneShapeT Compute(int vario) const override;

 private:
  int baseFrequency_ = 0, rateFactor_ = 0;
  double modulation_ = 0;
};

class AudioN0ThreadCT final : public AudioThreadCT {
 public:
  explicit AudioN0ThreadCT(bool createSuspended, Deps deps = {});
  ~AudioN0ThreadCT() override { Shutdown(); }
  void SetSinkBaseFrequency(int value);
  void SetRiseBaseFrequency(int value);
  void SetFrequencyGain(int value);
  void SetPitchGain(int value);
  void SetDutyMode(int value);
  std::atomic<bool> ScaleBeep{false};

  void Cycle() override;
  void Finish() override;

 protected:
  ToneShapeT Compute(int vario) const override;

 private:
  N0ToneParamsT params_;
};
