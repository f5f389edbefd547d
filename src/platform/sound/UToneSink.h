// Tone outputs: a sink plays one frequency for a duration and returns when
// the tone has ended. The pitch comes from an 18-step waveform table read
// through a phase accumulator at the output's own sample rate, so a tone
// sounds at its exact frequency whatever rate the output runs at.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Time as the tone code sees it, injectable so that tests run on a virtual
// clock. NowMs is monotonic; SleepMs returns at once for ms <= 0.
class ToneClockIntf {
 public:
  virtual ~ToneClockIntf() = default;
  virtual int64_t NowMs() = 0;
  virtual void SleepMs(int64_t ms) = 0;
};

// The steady system clock.
class SteadyToneClockCT final : public ToneClockIntf {
 public:
  int64_t NowMs() override;
  void SleepMs(int64_t ms) override;
  // One shared instance for callers that do not inject a clock.
  static SteadyToneClockCT &Instance();
};

// One period of the waveform: 18 unsigned 8-bit samples,
// 128 + round(sin(k * 20 degrees) * 127), halves to even.
const std::array<uint8_t, 18> &ToneWaveform();

// Reads the waveform at `rate` samples per second. Each tone starts at the
// beginning of the table; the accumulator is exact integer arithmetic, so
// 1000 Hz at 44100 samples/s for 500 ms ends on a whole period.
class TonePhaseCT {
 public:
  explicit TonePhaseCT(uint32_t rate);
  void Restart() { acc_ = 0; }
  // Appends `count` samples of `freq` Hz to `out`.
  void Render(uint32_t freq, size_t count, std::vector<uint8_t> &out);
  uint32_t Rate() const { return rate_; }
  // True when the samples rendered since Restart end on a period boundary.
  bool AtPeriodStart() const { return acc_ == 0; }

 private:
  uint32_t rate_;
  uint64_t acc_ = 0;  // position in the table in units of 1/rate step
};

// Number of samples of `durationMs` at `rate` (rounded to nearest).
size_t ToneSampleCount(uint32_t rate, int durationMs);

// A tone output. Play blocks for the tone's length; frequency 0 or a
// duration of 0 or less stops the output at once. True when the output
// played or stopped the tone; False when there is nothing to play on (the
// silent sink still keeps the duration).
class ToneSinkIntf {
 public:
  virtual ~ToneSinkIntf() = default;
  virtual bool Play(uint32_t freq, int durationMs) = 0;
  virtual void Stop() = 0;
};

// Renders into memory on a virtual clock: for tests and WAV files.
class BufferToneSinkCT final : public ToneSinkIntf {
 public:
  struct ToneRecord {
    int64_t startMs;
    uint32_t freq;
    int durationMs;
  };
  explicit BufferToneSinkCT(uint32_t rate = 44100) : phase_(rate) {}
  bool Play(uint32_t freq, int durationMs) override;
  void Stop() override { ++stops_; }

  const std::vector<uint8_t> &Samples() const { return samples_; }
  const std::vector<ToneRecord> &Tones() const { return tones_; }
  int Stops() const { return stops_; }
  int64_t VirtualNowMs() const { return nowMs_; }
  uint32_t Rate() const { return phase_.Rate(); }
  bool EndsOnWholePeriod() const { return phase_.AtPeriodStart(); }

 private:
  TonePhaseCT phase_;
  std::vector<uint8_t> samples_;
  std::vector<ToneRecord> tones_;
  int stops_ = 0;
  int64_t nowMs_ = 0;
};

// No device: each tone keeps its duration on the clock and reports False.
class SilentToneSinkCT final : public ToneSinkIntf {
 public:
  explicit SilentToneSinkCT(ToneClockIntf &clock = SteadyToneClockCT::Instance()) : clock_(clock) {}
  bool Play(uint32_t freq, int durationMs) override;
  void Stop() override {}
  int64_t KeptMs() const { return keptMs_; }

 private:
  ToneClockIntf &clock_;
  int64_t keptMs_ = 0;
};

// The default output device through PortAudio, one stream kept open.
// Empty when no device opens.
std::unique_ptr<ToneSinkIntf> OpenPortAudioToneSink();

// 8-bit unsigned mono PCM in a RIFF/WAVE file.
struct ToneWave {
  uint32_t rate = 0;
  std::vector<uint8_t> samples;
};

// Writes `wave` to `path` in place of the file there (util/UFileReplace.h);
// empty on success, else the error text naming the file (and what stands
// there when it is no regular file).
std::string WriteToneWav(const std::string &path, const ToneWave &wave);
// The largest file ReadToneWav takes: hours of samples at any rate we play.
inline constexpr uint64_t kMaxToneWavBytes = 256ull << 20;
// Reads a file written by WriteToneWav (or any 8-bit mono PCM WAV). On a
// broken or different file, or a name that holds no regular file (a FIFO,
// a device), `error` gets the reason and the result is empty.
ToneWave ReadToneWav(const std::string &path, std::string &error);
