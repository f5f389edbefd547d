// Tone output routes: the PC speaker (through the kernel's speaker input
// device) and the sound card, chosen by an output mode. Every call returns
// when its tone has ended, except the endless speaker tone.
#pragma once

#include "platform/sound/UToneSink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// What plays the tones of the tone threads: output mode 1 the PC speaker,
// 2 the sound card, any other value the sound card, else the speaker.
// True when an output played (or stopped) the tone.
class TonePlayerIntf {
 public:
  virtual ~TonePlayerIntf() = default;
  virtual bool PlayTone(uint32_t freq, int durationMs, uint8_t mode) = 0;
};

class ToneOutputCT final : public TonePlayerIntf {
 public:
  using CardOpener = std::function<std::unique_ptr<ToneSinkIntf>()>;

  // The PC speaker's tone device of the kernel.
  static constexpr const char *kSpeakerDevice = "/dev/input/by-path/platform-pcspkr-event-spkr";

  // `openCard` opens the sound card (empty result: no device); it is called
  // at the first sound-card tone and, after a failure, not again. Tests pass
  // a buffer sink, a file for `speakerDevice` and a virtual clock.
  explicit ToneOutputCT(CardOpener openCard = OpenPortAudioToneSink, std::string speakerDevice = kSpeakerDevice,
                        ToneClockIntf &clock = SteadyToneClockCT::Instance());
  // Ends a running endless speaker tone.
  ~ToneOutputCT() override;
  ToneOutputCT(const ToneOutputCT &) = delete;
  ToneOutputCT &operator=(const ToneOutputCT &) = delete;

  // Mode 1: speaker. Mode 2: the sound card's first route, else its second;
  // when neither plays, the duration is still kept. Other modes: the sound
  // card, else the speaker. Without any device the duration is kept and the
  // result is False.
  bool PlayTone(uint32_t freq, int durationMs, uint8_t mode) override;

  // Speaker: duration -1 sounds until the next speaker call (a beep thread
  // named "BeepThread_<id>" repeats 20 ms beeps) and returns False; 0 or a
  // frequency of 0 switches the speaker off. Through the speaker device when
  // it can be written, else through the sound card, else silently.
  bool PlaySpeakerTone(uint32_t freq, int durationMs);
  // Sound card, first route: frequency or duration 0 only stops; False
  // without a device.
  bool PlayDirectSoundTone(uint32_t freq, int durationMs);
  // Sound card, second route: frequency or duration 0 stops and returns
  // False (no tone is open); False without a device.
  bool PlayWaveTone(uint32_t freq, int durationMs);
  // Direct timer-port access: never on this system.
  static bool CanUsePortIO() { return false; }

  bool BeepThreadRunning() const { return beepThread_.joinable(); }

 private:
  ToneSinkIntf *Card();
  bool SystemBeep(uint32_t freq, int durationMs);
  bool SpeakerDeviceTone(uint32_t freq);
  void EndBeepThread();

  CardOpener openCard_;
  std::string speakerDevice_;
  ToneClockIntf &clock_;
  std::mutex cardMutex_;
  bool cardTried_ = false;
  std::unique_ptr<ToneSinkIntf> card_;
  SilentToneSinkCT silent_;
  std::thread beepThread_;
  std::atomic<bool> beepStop_{false};
};

// The program's one tone output (PortAudio, the real speaker device).
ToneOutputCT &DefaultToneOutput();
