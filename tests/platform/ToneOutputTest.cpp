#include "platform/sound/UToneOutput.h"

#include "support/TestSupport.h"

#include "support/StepToneClock.h"

#include <gtest/gtest.h>
#include <linux/input.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using qbtest::ReadFileBytes;
using qbtest::StepToneClock;
using qbtest::TempDir;

// The tone events written to a stand-in for the speaker device.
std::vector<int> SpeakerTones(const std::filesystem::path &file) {
  const std::string bytes = ReadFileBytes(file);
  std::vector<int> tones;
  for (size_t at = 0; at + sizeof(input_event) <= bytes.size(); at += sizeof(input_event)) {
    input_event ev;
    std::memcpy(&ev, bytes.data() + at, sizeof ev);
    if (ev.type == EV_SND && ev.code == SND_TONE) tones.push_back(ev.value);
  }
  return tones;
}

struct Rig {
  TempDir dir;
  StepToneClock clock;
  BufferToneSinkCT *card = nullptr;
  int opens = 0;
  std::filesystem::path speaker;
  std::unique_ptr<ToneOutputCT> out;

  Rig(bool withCard, bool withSpeaker) {
    speaker = dir / "speaker";
    if (withSpeaker) std::ofstream(speaker).flush();
    out = std::make_unique<ToneOutputCT>(
        [this, withCard]() -> std::unique_ptr<ToneSinkIntf> {
          ++opens;
          if (!withCard) return nullptr;
          auto sink = std::make_unique<BufferToneSinkCT>(44100);
          card = sink.get();
          return sink;
        },
        withSpeaker ? speaker.string() : (dir / "no-speaker").string(), clock);
  }
  size_t CardTones() const { return card ? card->Tones().size() : 0; }
};

TEST(ToneOutput, Routing) {
  const struct {
    const char *name;
    bool card, speaker;
    uint8_t mode;
    bool result;
    size_t cardTones;
    std::vector<int> speakerTones;
    int64_t clockMs;  // time the silent or speaker route kept
  } rows[] = {
      {"no device, mode 0: silent, duration kept", false, false, 0, false, 0, {}, 300},
      {"no device, mode 1", false, false, 1, false, 0, {}, 300},
      {"no device, mode 2", false, false, 2, false, 0, {}, 300},
      {"card, mode 0", true, true, 0, true, 1, {}, 0},
      {"card, mode 2", true, true, 2, true, 1, {}, 0},
      {"speaker device, mode 1", true, true, 1, true, 0, {800, 0}, 300},
      {"no card, mode 0 falls to the speaker", false, true, 0, true, 0, {800, 0}, 300},
      {"speaker missing, mode 1 beeps on the card", true, false, 1, true, 1, {}, 0},
  };
  for (const auto &r : rows) {
    Rig rig(r.card, r.speaker);
    EXPECT_EQ(rig.out->PlayTone(800, 300, r.mode), r.result) << r.name;
    EXPECT_EQ(rig.CardTones(), r.cardTones) << r.name;
    if (r.cardTones) {
      EXPECT_EQ(rig.card->Tones()[0].freq, 800u) << r.name;
      EXPECT_EQ(rig.card->Tones()[0].durationMs, 300) << r.name;
    }
    if (r.speaker) EXPECT_EQ(SpeakerTones(rig.speaker), r.speakerTones) << r.name;
    EXPECT_EQ(rig.clock.now, r.clockMs) << r.name;
  }
}

TEST(ToneOutput, StopsAndAFailedCardIsOpenedOnce) {
  Rig card(true, false);
  EXPECT_TRUE(card.out->PlayDirectSoundTone(0, 500));
  EXPECT_FALSE(card.out->PlayWaveTone(1000, 0));
  EXPECT_TRUE(card.out->PlayTone(0, 0, 2));
  EXPECT_EQ(card.CardTones(), 0u);
  EXPECT_GE(card.card->Stops(), 3);
  EXPECT_EQ(card.clock.now, 0);

  Rig none(false, false);
  for (int i = 0; i < 5; ++i) none.out->PlayTone(700, 10, 0);
  EXPECT_EQ(none.opens, 1);
  EXPECT_EQ(none.clock.now, 50);
  EXPECT_FALSE(ToneOutputCT::CanUsePortIO());
}

bool ThreadNamed(const std::string &prefix) {
  for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(ToneOutput, EndlessSpeakerToneRunsUntilTheNextCall) {
  Rig rig(false, true);
  EXPECT_FALSE(rig.out->PlaySpeakerTone(900, -1));
  EXPECT_TRUE(rig.out->BeepThreadRunning());
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (SpeakerTones(rig.speaker).size() < 6 && std::chrono::steady_clock::now() < cap)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(ThreadNamed("BeepThread_"));
  // The next call ends the beep thread first, then switches the speaker off.
  EXPECT_TRUE(rig.out->PlaySpeakerTone(0, 0));
  EXPECT_FALSE(rig.out->BeepThreadRunning());
  const std::vector<int> tones = SpeakerTones(rig.speaker);
  ASSERT_GE(tones.size(), 6u);
  for (size_t i = 0; i + 1 < tones.size(); ++i) EXPECT_EQ(tones[i], i % 2 == 0 ? 900 : 0) << i;
  EXPECT_EQ(tones.back(), 0);
  // 20 ms beeps on the clock.
  EXPECT_EQ(rig.clock.now % 20, 0);
  EXPECT_GE(rig.clock.now, 60);
}

TEST(ToneOutput, WithoutASoundDeviceTheDurationIsKept) {
  auto probe = OpenPortAudioToneSink();
  if (probe) GTEST_SKIP() << "a sound device is present";
  TempDir dir;
  StepToneClock clock;
  ToneOutputCT out(OpenPortAudioToneSink, (dir / "no-speaker").string(), clock);
  EXPECT_FALSE(out.PlayTone(1000, 250, 0));
  EXPECT_FALSE(out.PlayTone(1000, 250, 2));
  EXPECT_EQ(clock.now, 500);
}

}  // namespace
