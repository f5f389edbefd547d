#include "platform/sound/UToneOutput.h"

#include "util/UWinLib.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

ToneOutputCT::ToneOutputCT(CardOpener openCard, std::string speakerDevice, ToneClockIntf &clock)
    : openCard_(std::move(openCard)), speakerDevice_(std::move(speakerDevice)), clock_(clock), silent_(clock) {}

ToneOutputCT::~ToneOutputCT() { EndBeepThread(); }

ToneSinkIntf *ToneOutputCT::Card() {
  std::lock_guard<std::mutex> lock(cardMutex_);
  // Opening a missing device is slow (the sound system scans for devices),
  // so a failure is not tried again on every beep.
  if (!cardTried_) {
    cardTried_ = true;
    if (openCard_) card_ = openCard_();
  }
  return card_.get();
}

bool ToneOutputCT::PlayTone(uint32_t freq, int durationMs, uint8_t mode) {
  if (mode == 1) return PlaySpeakerTone(freq, durationMs);
  if (PlayDirectSoundTone(freq, durationMs) || PlayWaveTone(freq, durationMs)) return true;
  if (mode == 2) {
    silent_.Play(freq, durationMs);
    return false;
  }
  return PlaySpeakerTone(freq, durationMs);
}

bool ToneOutputCT::PlayDirectSoundTone(uint32_t freq, int durationMs) {
  ToneSinkIntf *card = Card();
  if (!card) return false;
  if (freq == 0 || durationMs <= 0) {
    card->Stop();
    return true;
  }
  card->Play(freq, durationMs);
  card->Stop();
  return true;
}

bool ToneOutputCT::PlayWaveTone(uint32_t freq, int durationMs) {
  ToneSinkIntf *card = Card();
  if (!card) return false;
  if (freq == 0 || durationMs <= 0) {
    card->Stop();
    return false;
  }
  return card->Play(freq, durationMs);
}

// One tone event on the speaker device: `freq` Hz, 0 for silence.
bool ToneOutputCT::SpeakerDeviceTone(uint32_t freq) {
  // Appending changes nothing on the device and keeps every event in a
  // file that stands in for it.
  const int fd = open(speakerDevice_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  input_event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = EV_SND;
  ev.code = SND_TONE;
  ev.value = int32_t(freq);
  const bool ok = write(fd, &ev, sizeof ev) == ssize_t(sizeof ev);
  close(fd);
  return ok;
}

// The system beep: the speaker device when it can be written, else the
// sound card, else a silent wait.
bool ToneOutputCT::SystemBeep(uint32_t freq, int durationMs) {
  if (freq == 0 || durationMs <= 0) {
    SpeakerDeviceTone(0);
    return true;
  }
  if (SpeakerDeviceTone(freq)) {
    clock_.SleepMs(durationMs);
    SpeakerDeviceTone(0);
    return true;
  }
  if (ToneSinkIntf *card = Card()) {
    card->Play(freq, durationMs);
    card->Stop();
    return true;
  }
  return silent_.Play(freq, durationMs);
}

void ToneOutputCT::EndBeepThread() {
  if (!beepThread_.joinable()) return;
  beepStop_ = true;
  beepThread_.join();
  beepStop_ = false;
}

bool ToneOutputCT::PlaySpeakerTone(uint32_t freq, int durationMs) {
  EndBeepThread();
  // An endless tone of frequency 0 is silence: switched off, no thread.
  if (durationMs == -1 && freq != 0) {
    beepThread_ = std::thread([this, freq] {
      SetDebugThreadName("BeepThread_" + std::to_string(long(syscall(SYS_gettid))));
      while (!beepStop_) SystemBeep(freq, 20);
    });
    return false;
  }
  return SystemBeep(freq, durationMs);
}

ToneOutputCT &DefaultToneOutput() {
  static ToneOutputCT output;
  return output;
}
