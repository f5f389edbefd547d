/*
 * Turns tone requests into waiting time or 8-bit samples. The steady clock and its shared instance
 * serve sinks that wait in real time. The waveform table, read through the phase accumulator,
 * renders samples, and the buffer sink uses it to write each tone into memory while advancing a
 * virtual clock. The silent sink only sleeps. WriteToneWav and ReadToneWav move such samples to
 * and from a RIFF file, building and parsing its little-endian fields with PutLe and GetLe.
 */
#include "platform/sound/UToneSink.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

#include "util/UFileReplace.h"
#include "util/UInputFile.h"

int64_t SteadyToneClockCT::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyToneClockCT::SleepMs(int64_t ms) {
  // A wait of zero or less returns at once and never reaches sleep_for.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SteadyToneClockCT &SteadyToneClockCT::Instance() {
  // A function-local static is built on the first call, and that first construction is
  // thread-safe.
  static SteadyToneClockCT clock;
  return clock;
}

const std::array<uint8_t, 18> &ToneWaveform() {
  static const std::array<uint8_t, 18> table = [] {
    std::array<uint8_t, 18> t{};
    const double pi = std::acos(-1.0);
    // Step k is k times 20 degrees, so the 18 entries cover one full sine period. The sine times
    // 127 lies in -127..127, so every entry lies in 1..255.
    for (int k = 0; k < 18; ++k)
      t[k] = uint8_t(128 + std::nearbyint(std::sin(k * 20.0 * pi / 180.0) * 127.0));
    return t;
  }();
  return table;
}

// A rate of 0 becomes 1, so Render never divides by zero.
TonePhaseCT::TonePhaseCT(uint32_t rate) : rate_(rate == 0 ? 1 : rate) {}

void TonePhaseCT::Render(uint32_t freq, size_t count, std::vector<uint8_t> &out) {
  const auto &table = ToneWaveform();
  const uint64_t wrap = uint64_t(rate_) * 18;
  // Positions run from 0 to wrap-1: 18 table entries of rate_ units each. The step is reduced
  // below wrap so that one subtraction is enough. Example: 1000 Hz at 44100 gives wrap 793800 and
  // step 18000; after 22050 samples acc_ reaches 396900000, exactly 500 wraps, so it ends at 0.
  const uint64_t step = (uint64_t(freq) * 18) % wrap;
  out.reserve(out.size() + count);
  for (size_t i = 0; i < count; ++i) {
    // acc_ stays below wrap, so acc_ / rate_ is always 0..17.
    out.push_back(table[acc_ / rate_]);
    acc_ += step;
    if (acc_ >= wrap) acc_ -= wrap;
  }
}

size_t ToneSampleCount(uint32_t rate, int durationMs) {
  if (durationMs <= 0) return 0;
  // Adding 500 before dividing rounds to the nearest sample: 44100 samples/s for 500 ms gives
  // (22050000 + 500) / 1000 = 22050.
  return size_t((uint64_t(rate) * uint64_t(durationMs) + 500) / 1000);
}

bool BufferToneSinkCT::Play(uint32_t freq, int durationMs) {
  // A stop request is counted through Stop and still reports success.
  if (freq == 0 || durationMs <= 0) {
    Stop();
    return true;
  }
  // The record starts at the virtual time before this tone, and the clock then moves on by the
  // duration, so tones sit back to back.
  tones_.push_back({nowMs_, freq, durationMs});
  // Each tone starts at the beginning of the table, wherever the previous tone ended.
  phase_.Restart();
  phase_.Render(freq, ToneSampleCount(phase_.Rate(), durationMs), samples_);
  nowMs_ += durationMs;
  return true;
}

bool SilentToneSinkCT::Play(uint32_t freq, int durationMs) {
  // Only a real tone waits and adds to keptMs_. A stop returns at once, and the result is false
  // either way.
  if (freq != 0 && durationMs > 0) {
    clock_.SleepMs(durationMs);
    keptMs_ += durationMs;
  }
  return false;
}

namespace {

void PutLe(std::string &s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

uint32_t GetLe(const std::string &s, size_t at, int bytes) {
  uint32_t v = 0;
  // Reads from the highest byte down, so the first byte ends up lowest: bytes 01 02 give 0x0201.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(s[at + i]);
  return v;
}

}  // namespace

std::string WriteToneWav(const std::string &path, const ToneWave &wave) {
  // The RIFF size field holds 36 plus the data length, which must fit in 32 bits.
  if (wave.samples.size() > 0xFFFFFFFFull - 36) return "too many samples for a WAV file";
  const uint32_t n = uint32_t(wave.samples.size());
  std::string h;
  h += "RIFF";
  // The RIFF size counts everything after its own field: 36 header bytes, the data, and a pad byte
  // when n is odd.
  PutLe(h, 36 + n + (n & 1), 4);
  h += "WAVEfmt ";
  PutLe(h, 16, 4);
  PutLe(h, 1, 2);  // PCM
  PutLe(h, 1, 2);  // mono
  PutLe(h, wave.rate, 4);
  PutLe(h, wave.rate, 4);  // bytes per second
  PutLe(h, 1, 2);          // block align
  PutLe(h, 8, 2);          // bits per sample
  h += "data";
  PutLe(h, n, 4);
  h.append(reinterpret_cast<const char *>(wave.samples.data()), n);
  // A chunk of odd length gets a zero pad byte. The pad is counted in the RIFF size but not in the
  // data size.
  if (n & 1) h += '\0';
  try {
    WriteFileReplacing(path, h);
  } catch (const std::system_error &e) {
    return e.what();
  }
  return {};
}

ToneWave ReadToneWav(const std::string &path, std::string &error) {
  error.clear();
  const inputFileT in = ReadInputFile(path, kMaxToneWavBytes);
  if (!in.ok()) {
    error = "cannot open " + path + ": " + in.reason;
    return {};
  }
  const std::string &s = in.bytes;
  // Only the two tags are checked; the RIFF size field is ignored.
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) {
    error = path + ": not a WAV file";
    return {};
  }
  ToneWave wave;
  bool haveFmt = false;
  size_t at = 12;
  while (at + 8 <= s.size()) {
    const std::string id = s.substr(at, 4);
    const uint64_t len = GetLe(s, at + 4, 4);
    const size_t body = at + 8;
    // body never exceeds s.size() here, so the subtraction cannot wrap, and a chunk that runs past
    // the end is rejected before its body is read.
    if (len > s.size() - body) {
      error = path + ": chunk \"" + id + "\" runs past the end of the file";
      return {};
    }
    if (id == "fmt ") {
      if (len < 16) {
        error = path + ": format chunk too short";
        return {};
      }
      const uint32_t format = GetLe(s, body, 2), channels = GetLe(s, body + 2, 2), bits = GetLe(s, body + 14, 2);
      wave.rate = GetLe(s, body + 4, 4);
      if (format != 1 || channels != 1 || bits != 8 || wave.rate == 0) {
        error = path + ": not 8-bit mono PCM";
        return {};
      }
      haveFmt = true;
    } else if (id == "data") {
      if (!haveFmt) {
        error = path + ": sample data before the format chunk";
        return {};
      }
      // Only the first data chunk is returned; any chunk after it is never read.
      wave.samples.assign(s.begin() + std::ptrdiff_t(body), s.begin() + std::ptrdiff_t(body + len));
      return wave;
    }
    // Skips the body and the pad byte of an odd chunk. A pad that lies past the end simply ends
    // the loop.
    at = body + size_t(len) + (len & 1);
  }
  error = path + ": no sample data";
  return {};
}
