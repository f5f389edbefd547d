#include "instruments/UAudioTone.h"

#include "util/UMulDiv.h"

#include <algorithm>
#include <cmath>

namespace {

// Whole-number rounding of the suite: halves go to even (2.5 -> 2).
int RoundEven(double v) { return int(std::nearbyint(v)); }

struct L0GainRow {
  int r0, r1, v1;  // beeps per 10 s at zero and at most; climb (cm/s div 2) of the most
};
constexpr L0GainRow kL0Gains[6] = {{14, 98, 305},  {15, 128, 600}, {15, 128, 500},
                                   {15, 128, 400}, {15, 128, 300}, {15, 128, 200}};
constexpr int kL0Duty[5] = {60, 40, 60, 40, 50};
constexpr int kL0F0 = 580, kL0FN = 1200, kL0FD = 450;

}  // namespace

ToneShapeT RecomputeL0Tone(int vario, int gain, int beepStyle) {
  const L0GainRow &g = kL0Gains[std::clamp(gain, 0, 5)];
  const int style = std::clamp(beepStyle, 0, 4);
  const int n = vario / 2;
  // Styles 0 and 1 change the duty every 1 m/s (the acoustic scale).
  const int duty = (style >= 2 || (n / 50) % 2 != 0) ? kL0Duty[style] : 50;
  int rate;
  if (n <= 0)
    rate = g.r0;
  else if (n >= g.v1)
    rate = g.r1;
  else if (std::clamp(gain, 0, 5) != 0)
    rate = g.r0 + MulDiv(n, g.r1 - g.r0, g.v1);
  else {
    // Gain 0 follows the instrument's own curve; MulDiv's rounding of the
    // halves (22.5 -> 23) is part of it.
    const int b = MulDiv(1, 9008 - n * 1280 / 50, 100);
    rate = MulDiv(1, 1280, b + 1);
  }
  ToneShapeT t;
  t.period = uint32_t(10000 / std::max(rate, 1));
  t.toneLength = uint32_t(MulDiv(int32_t(t.period), duty, 100));
  t.frequency = kL0F0 + MulDiv(n, kL0FN - kL0F0, kL0FD);
  return t;
}

ToneShapeT RecomputeM0Tone(int vario, int baseFrequency, double modulation, int rateFactor) {
  const double a = std::clamp(vario, 0, 800);
  const double d = std::min(a / 20 + 50, 100.0);
  const double g = 20 / (a * rateFactor / 15500 + 0.025);
  ToneShapeT t;
  t.frequency = RoundEven(modulation * a * (1 - a / 1600) + baseFrequency);
  t.period = uint32_t(std::max(RoundEven(g), 0));
  t.toneLength = uint32_t(std::max(RoundEven(g * d / 100), 0));
  return t;
}

ToneShapeT RecomputeN0Tone(int vario, const N0ToneParamsT &p) {
  const double v = vario / 100.0;
  ToneShapeT t;
  t.frequency = vario < 0 ? RoundEven((v * p.frequencyGain / 64 + 1) * p.sinkBaseFrequency)
                          : RoundEven((v * p.frequencyGain / 32 + 1) * p.riseBaseFrequency);
  const double w = v + p.pitchGain * 2 / 16.0;
  double s = 128;
  // Clamped before rounding: w near 0 gives a step count far past any int.
  if (w != 0) s = std::nearbyint(std::clamp(p.pitchGain * 16 / w, 10.0, 128.0));
  double q;
  switch (p.dutyMode) {
    case 0:
      q = (s - std::nearbyint(s / 2)) / s;
      break;
    case 1:
      q = (s - std::nearbyint(s * 0.375)) / s;
      break;
    case 2:
      q = 1 - (s - std::nearbyint(s * 0.375)) / s;
      break;
    default:
      q = (s - std::nearbyint(s / 2) + 3) / s;
      break;
  }
  const int period = RoundEven(1000 / (128 / s));
  t.period = uint32_t(period);
  t.toneLength = uint32_t(std::max(RoundEven(period * q), 0));
  return t;
}
