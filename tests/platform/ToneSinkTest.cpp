#include "platform/sound/UToneSink.h"

#include "support/FileNodes.h"
#include "support/TestSupport.h"

#include "support/StepToneClock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using qbtest::ReadFileBytes;
using qbtest::StepToneClock;
using qbtest::TempDir;

// Power of `freq` in the samples (Goertzel filter over the whole buffer).
double Power(const std::vector<uint8_t> &s, uint32_t rate, double freq) {
  const double w = 2 * std::acos(-1.0) * freq / rate, coeff = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (uint8_t v : s) {
    const double s0 = (double(v) - 128.0) + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// The strongest frequency between 100 and 4000 Hz: a 2 Hz scan over the
// first 0.1 s (10 Hz wide lobes), then a 0.05 Hz scan over all samples
// around its best step.
double StrongestFrequency(const std::vector<uint8_t> &s, uint32_t rate) {
  auto best = [&](const std::vector<uint8_t> &part, double from, double to, double step) {
    double bestF = from, bestP = -1;
    for (double f = from; f <= to; f += step) {
      const double p = Power(part, rate, f);
      if (p > bestP) bestP = p, bestF = f;
    }
    return bestF;
  };
  const std::vector<uint8_t> head(s.begin(), s.begin() + std::min<size_t>(s.size(), rate / 10));
  const double coarse = best(head, 100, 4000, 2);
  return best(s, coarse - 6, coarse + 6, 0.05);
}

// Rising crossings of the middle line: one per period of the tone.
int Periods(const std::vector<uint8_t> &s) {
  int n = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i - 1] < 128 && s[i] >= 128) ++n;
  return n + (!s.empty() && s[0] >= 128 ? 1 : 0);
}

TEST(ToneSink, WaveformIsTheEighteenStepSine) {
  const std::array<uint8_t, 18> want = {128, 171, 210, 238, 253, 253, 238, 210, 171,
                                        128, 85,  46,  18,  3,   3,   18,  46,  85};
  EXPECT_EQ(ToneWaveform(), want);
}

TEST(ToneSink, ThousandHertzForHalfASecondIsFiveHundredWholePeriods) {
  for (uint32_t rate : {18000u, 44100u, 48000u}) {
    BufferToneSinkCT sink(rate);
    ASSERT_TRUE(sink.Play(1000, 500));
    EXPECT_EQ(sink.Samples().size(), rate / 2) << rate;
    EXPECT_EQ(Periods(sink.Samples()), 500) << rate;
    EXPECT_TRUE(sink.EndsOnWholePeriod()) << rate;
    EXPECT_EQ(sink.VirtualNowMs(), 500);
  }
  // At 18 samples per period the table itself comes out, 500 times over.
  BufferToneSinkCT exact(18000);
  exact.Play(1000, 500);
  for (size_t i = 0; i < exact.Samples().size(); ++i)
    ASSERT_EQ(exact.Samples()[i], ToneWaveform()[i % 18]) << i;
}

TEST(ToneSink, PitchIsExactAtAnyRateAlsoThroughWav) {
  TempDir dir;
  for (uint32_t rate : {44100u, 48000u}) {
    for (uint32_t freq : {580u, 1131u, 2000u}) {
      BufferToneSinkCT sink(rate);
      ASSERT_TRUE(sink.Play(freq, 1000));
      EXPECT_NEAR(StrongestFrequency(sink.Samples(), rate), freq, 1.0) << freq << " Hz at " << rate;

      const std::string path = (dir.path() / ("tone" + std::to_string(freq) + ".wav")).string();
      ASSERT_EQ(WriteToneWav(path, {rate, sink.Samples()}), "");
      std::string error;
      const ToneWave back = ReadToneWav(path, error);
      ASSERT_EQ(error, "");
      EXPECT_EQ(back.rate, rate);
      EXPECT_EQ(back.samples, sink.Samples());
      EXPECT_NEAR(StrongestFrequency(back.samples, back.rate), freq, 1.0) << freq << " Hz from WAV";
    }
  }
}

TEST(ToneSink, FrequencyOrDurationZeroStopsAtOnce) {
  const struct {
    uint32_t freq;
    int duration;
  } stops[] = {{0, 500}, {1000, 0}, {0, 0}, {1000, -1}};
  for (const auto &c : stops) {
    BufferToneSinkCT sink;
    EXPECT_TRUE(sink.Play(c.freq, c.duration));
    EXPECT_TRUE(sink.Samples().empty());
    EXPECT_EQ(sink.VirtualNowMs(), 0);
    EXPECT_EQ(sink.Stops(), 1);
  }
}

TEST(ToneSink, SilentSinkKeepsTheDurationAndReportsFalse) {
  StepToneClock clock;
  SilentToneSinkCT sink(clock);
  EXPECT_FALSE(sink.Play(700, 120));
  EXPECT_FALSE(sink.Play(0, 300));
  EXPECT_FALSE(sink.Play(700, 0));
  EXPECT_EQ(clock.now, 120);
  EXPECT_EQ(sink.KeptMs(), 120);
}

TEST(ToneSink, BrokenWavFilesGiveAnErrorAndNoSamples) {
  TempDir dir;
  std::string good;
  {
    const std::string path = (dir.path() / "good.wav").string();
    ASSERT_EQ(WriteToneWav(path, {8000, std::vector<uint8_t>(101, 200)}), "");
    good = ReadFileBytes(path);
    ASSERT_EQ(good.size(), 44u + 102u);  // odd data is padded to an even length
  }
  std::string sixteenBit = good;
  sixteenBit[34] = 16;
  std::string longData = good;
  longData[40] = char(0xF0);
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "hello world, not a wave"},
      {"cut header", good.substr(0, 30)},
      {"16-bit", sixteenBit},
      {"data past end", longData},
  };
  for (const auto &c : cases) {
    const auto path = (dir.path() / "bad.wav").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    std::string error;
    const ToneWave w = ReadToneWav(path, error);
    EXPECT_NE(error, "") << c.name;
    EXPECT_TRUE(w.samples.empty()) << c.name;
  }
  std::string error;
  ReadToneWav((dir.path() / "missing.wav").string(), error);
  EXPECT_NE(error, "");
}

// A named pipe or a device under the name of a tone file, or where a link of
// that name points: the write is refused naming what stands there and puts
// nothing into it; the read refuses a pipe or device without opening it.
TEST(ToneSink, WavFilesOntoPipesOrDevicesAreRefusedNamingThem) {
  TempDir dir;
  using K = qbtest::SpecialNodeT::KindET;
  for (const K kind : {K::kFifo, K::kDevice}) {
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(qbtest::SpecialNodeT::CaseName(kind, throughLink));
      qbtest::SpecialNodeT node(dir.path() / "node", kind);
      if (!node.MadeOrSaySkipped()) continue;
      const std::string path = node.Written(throughLink, dir.path() / "tone.wav").string();
      // Another end for the pipe: a writer that opens it goes on at once.
      const int reader = kind == K::kFifo ? ::open(node.Path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
      const std::string written = WriteToneWav(path, {8000, std::vector<uint8_t>(100, 128)});
      std::string inPipe;
      for (char c; reader >= 0 && ::read(reader, &c, 1) == 1;) inPipe += c;
      if (reader >= 0) ::close(reader);
      const std::string kindWords = kind == K::kFifo ? "a named pipe (FIFO)" : "a device";
      EXPECT_NE(written.find(path), std::string::npos) << written;
      EXPECT_NE(written.find(kindWords), std::string::npos) << written;
      EXPECT_EQ(inPipe, "");
      EXPECT_TRUE(node.Unchanged());
      if (throughLink) fs::remove(path);
    }
  }
  using S = qbtest::StandInFile::KindET;
  for (const S kind : {S::kFifo, S::kDevice}) {
    const fs::path path = dir.path() / "in.wav";
    qbtest::StandInFile standIn(path, kind);
    std::string error;
    const ToneWave back = ReadToneWav(path.string(), error);
    EXPECT_NE(error.find(kind == S::kFifo ? "it is a FIFO" : "it is a device"), std::string::npos) << error;
    EXPECT_TRUE(back.samples.empty());
    EXPECT_TRUE(standIn.Unchanged());
  }
}

}  // namespace
