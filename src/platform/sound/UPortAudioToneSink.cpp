// The sound card through PortAudio: one blocking output stream on the
// default device at the device's own rate, opened once and kept open.
#include "platform/sound/UToneSink.h"

#include <portaudio.h>

#include <mutex>

namespace {

class PortAudioToneSinkCT final : public ToneSinkIntf {
 public:
  PortAudioToneSinkCT(PaStream *stream, uint32_t rate) : stream_(stream), phase_(rate) {}
  ~PortAudioToneSinkCT() override {
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);
    Pa_Terminate();
  }

  bool Play(uint32_t freq, int durationMs) override {
    if (freq == 0 || durationMs <= 0) {
      Stop();
      return true;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (Pa_IsStreamActive(stream_) != 1 && Pa_StartStream(stream_) != paNoError) return false;
    phase_.Restart();
    size_t left = ToneSampleCount(phase_.Rate(), durationMs);
    // Written in slices of about 20 ms; the write blocks while the device
    // plays, so the call lasts as long as the tone.
    const size_t slice = phase_.Rate() / 50 + 1;
    std::vector<uint8_t> buf;
    while (left > 0) {
      const size_t n = left < slice ? left : slice;
      buf.clear();
      phase_.Render(freq, n, buf);
      PaError e = Pa_WriteStream(stream_, buf.data(), unsigned(n));
      if (e != paNoError && e != paOutputUnderflowed) return false;
      left -= n;
    }
    return true;
  }

  void Stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Pa_IsStreamActive(stream_) == 1) Pa_StopStream(stream_);
  }

 private:
  PaStream *stream_;
  TonePhaseCT phase_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<ToneSinkIntf> OpenPortAudioToneSink() {
  if (Pa_Initialize() != paNoError) return nullptr;
  const PaDeviceIndex dev = Pa_GetDefaultOutputDevice();
  const PaDeviceInfo *info = dev == paNoDevice ? nullptr : Pa_GetDeviceInfo(dev);
  if (!info) {
    Pa_Terminate();
    return nullptr;
  }
  PaStreamParameters out{};
  out.device = dev;
  out.channelCount = 1;
  out.sampleFormat = paUInt8;
  out.suggestedLatency = info->defaultLowOutputLatency;
  const uint32_t rate = info->defaultSampleRate >= 8000 ? uint32_t(info->defaultSampleRate) : 44100;
  PaStream *stream = nullptr;
  if (Pa_OpenStream(&stream, nullptr, &out, rate, paFramesPerBufferUnspecified, paNoFlag, nullptr, nullptr) !=
      paNoError) {
    Pa_Terminate();
    return nullptr;
  }
  return std::make_unique<PortAudioToneSinkCT>(stream, rate);
}
