/*
 * Checks the three tone-shape functions as pure tables: each maps a Vario value and its settings
 * to a frequency, a tone length and a period, with no thread or clock involved. The rows aim at
 * the edges, namely settings clamped into range, Vario limits, rounding and duty choices, and each
 * row's name states the case it covers.
 */
#include "instruments/UAudioTone.h"

#include <gtest/gtest.h>

namespace {

struct L0Row {
  const char *name;
  int vario, gain, style;
  int frequency;
  uint32_t toneLength, period;
};

// At Vario 0, gain 7 gives the same 333 / 666 as gain 3, while the clamped low row gives 357 /
// 714.
TEST(AudioTone, L0Table) {
  const L0Row rows[] = {
      {"gain/style below the tables clamp to 0", 0, -1, -1, 580, 357, 714},
      {"gain/style above the tables clamp to 5/4", 0, 7, 7, 580, 333, 666},
      {"gain 3 at zero", 0, 3, 0, 580, 333, 666},
      {"gain 3 at V1: rate 128", 800, 3, 0, 1131, 39, 78},
      {"gain 3 past V1 stays at 128", 1200, 3, 2, 1407, 47, 78},
      {"style 0, n div 50 odd: 60 %", 150, 3, 0, 683, 166, 277},
      {"style 0, n div 50 even: 50 %", 250, 3, 0, 752, 100, 200},
      {"style 1, n div 50 odd: 40 %", 150, 3, 1, 683, 111, 277},
      {"gain 0 at 528: b = 22.5 rounds away to 23", 528, 0, 4, 944, 94, 188},
      {"sink: rate at zero, lower pitch", -300, 3, 2, 373, 400, 666},
  };
  for (const auto &r : rows) {
    const ToneShapeT t = RecomputeL0Tone(r.vario, r.gain, r.style);
    EXPECT_EQ(t.frequency, r.frequency) << r.name;
    EXPECT_EQ(t.toneLength, r.toneLength) << r.name;
    EXPECT_EQ(t.period, r.period) << r.name;
  }
}

struct M0Row {
  const char *name;
  int vario, base;
  double modulation;
  int rateFactor;
  int frequency;
  uint32_t toneLength, period;
};

// The three negative rows differ only in rate factor and give the same shape. Likewise, Vario 1000
// gives exactly the shape of 800.
TEST(AudioTone, M0Table) {
  const M0Row rows[] = {
      {"negative computes as 0, rate factor 0", -50, 700, 0.5, 0, 700, 400, 800},
      {"negative computes as 0, rate factor 100", -50, 700, 0.5, 100, 700, 400, 800},
      {"negative computes as 0, rate factor 255", -50, 700, 0.5, 255, 700, 400, 800},
      {"1000 computes as 800", 1000, 700, 0.5, 100, 900, 3, 4},
      {"800 itself", 800, 700, 0.5, 100, 900, 3, 4},
      {"mid climb", 400, 500, 1.0, 20, 800, 26, 37},
      {"weak climb", 250, 650, 0.3, 60, 713, 13, 20},
  };
  for (const auto &r : rows) {
    const ToneShapeT t = RecomputeM0Tone(r.vario, r.base, r.modulation, r.rateFactor);
    EXPECT_EQ(t.frequency, r.frequency) << r.name;
    EXPECT_EQ(t.toneLength, r.toneLength) << r.name;
    EXPECT_EQ(t.period, r.period) << r.name;
  }
}

struct N0Row {
  const char *name;
  int vario, frequencyGain, pitchGain, dutyMode;
  int frequency;
  uint32_t toneLength, period;
};

// At Vario 300 the period is 203 in every duty row. Mode 1 gives a 125 ms tone and mode 2 gives 78
// ms. Automatic mode picks 125 here, but 62 of a 78 ms period at Vario -100. Mode 7 is expected to
// act as automatic.
TEST(AudioTone, N0Table) {
  const N0Row rows[] = {
      {"pitch gain 6 at 0: s 128", 0, 3, 6, 0, 608, 500, 1000},
      {"pitch gain 10 at 275: s 40, 312.5 to even", 275, 3, 10, 0, 765, 156, 312},
      {"w exactly 0: s 128", -75, 3, 6, 0, 479, 500, 1000},
      {"negative step count raised to 10", -300, 3, 6, 0, 426, 39, 78},
      {"w just below 0 raised to 10", -80, 3, 6, 0, 477, 39, 78},
      {"strong climb: s at least 10", 1200, 3, 6, 0, 1292, 39, 78},
      {"duty 60/40", 300, 3, 6, 1, 779, 125, 203},
      {"duty 40/60", 300, 3, 6, 2, 779, 78, 203},
      {"automatic duty", 300, 3, 6, 3, 779, 125, 203},
      {"automatic duty, short period", -100, 3, 6, 3, 473, 62, 78},
      {"unknown duty mode is automatic", 50, 3, 6, 7, 636, 328, 602},
      {"frequency gain 5", 150, 5, 6, 0, 750, 164, 336},
  };
  for (const auto &r : rows) {
    // Only the three tested fields are set; every other parameter keeps the default of
    // N0ToneParamsT.
    N0ToneParamsT p;
    p.frequencyGain = r.frequencyGain;
    p.pitchGain = r.pitchGain;
    p.dutyMode = r.dutyMode;
    const ToneShapeT t = RecomputeN0Tone(r.vario, p);
    EXPECT_EQ(t.frequency, r.frequency) << r.name;
    EXPECT_EQ(t.toneLength, r.toneLength) << r.name;
    EXPECT_EQ(t.period, r.period) << r.name;
  }
}

}  // namespace
