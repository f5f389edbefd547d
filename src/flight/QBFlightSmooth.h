// Preparing the recorded channels of a flight before its analysis: spikes
// removed, the altitude (or, for a climb-only recording, the climb)
// smoothed by an Akima curve, and the climb (or altitude) channel computed
// from the other.
#pragma once

#include <span>

#include "flight/QBGlobal.h"
#include "util/UAkimaLib.h"

// The smoothing curve through (X, Y) for a recording at recInt seconds:
// none when filterMode <= 0 or recInt >= 30 (samples that far apart are
// left as they are); otherwise a curve smoothed over 5 neighbours
// (exponent 2) below 5 s, 3 (exponent 1) below 15 s, 2 (exponent 0.5)
// below 30 s, without a limit on the change.
akimaCurveT SmoothCurve(int recInt, int filterMode, std::span<const double> X, std::span<const double> Y);

// Prepares the channels of a flight of more than 2 samples by filter mode:
// 0 altitude kept, climb the difference quotient; 1 spike test on the
// slopes and the climb from the neighbouring slopes; 2 and above spikes
// removed and the channels smoothed by SmoothCurve. A spike is a run of
// samples that jump away from the value before them (a bend or slope of the
// altitude beyond -150 .. 100 m/s, a speed change above 100 km/h a second)
// and come back within 10 s, at least one sample; its samples take the
// value before it. A jump the values do not come back from in that time is
// a step and stays. A climb-only recording
// (rmVarioSpeedEC) gets its altitude by summing the climb, shifted so that
// its highest point is flAMax. Flights without samples, with 2 or fewer,
// or with an interval below 1 s are left alone.
void SmoothChannels(flDataT &flight, int filterMode);
