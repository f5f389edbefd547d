// The beep each instrument family makes for a climb rate: frequency, beep
// length and the time from one beep's start to the next, as pure functions
// of the settings shown in the family's settings window.
#pragma once

#include <cstdint>

struct ToneShapeT {
  int frequency = 0;        // Hz
  uint32_t toneLength = 0;  // ms
  uint32_t period = 0;      // ms, beep start to beep start
};

// L000 series. `gain` indexes the gain list (0..5) and `beepStyle` the beep
// styles (0..4: long/short beep with acoustic scale, long, short, medium);
// values outside are clamped to the nearest end, so a field read from a
// memory image or an empty selection (-1) never indexes past the tables.
ToneShapeT RecomputeL0Tone(int vario, int gain, int beepStyle);

// M000 family: `vario` is taken within 0..800 cm/s.
ToneShapeT RecomputeM0Tone(int vario, int baseFrequency, double modulation, int rateFactor);

struct N0ToneParamsT {
  int sinkBaseFrequency = 496;
  int riseBaseFrequency = 608;
  int frequencyGain = 3;
  int pitchGain = 6;
  int dutyMode = 0;  // 0: 50/50, 1: 60/40, 2: 40/60, 3 and others: automatic
};

// N000 series; the period runs in steps of 1000/128 ms between 10 and 128
// steps.
ToneShapeT RecomputeN0Tone(int vario, const N0ToneParamsT &p);
