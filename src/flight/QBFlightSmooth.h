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

// How many samples on either side of a sample its value reaches through the
// smoothing by filterMode at recInt s: the neighbours SmoothCurve smooths
// over, 0 where it makes no curve.
int SmoothNeighbours(int recInt, int filterMode);

// Prepares the channels of a flight of more than 2 samples by filter mode:
// 0 altitude kept, climb the difference quotient; 1 spike test on the
// slopes and the climb from the neighbouring slopes; 2 and above spikes
// removed and the channels smoothed by SmoothCurve. The altitude departs
// where its bend (mode 1) or slope (above) leaves -150 .. 100 m/s, the speed
// where it changes by more than 100 km/h a second. A departure that comes
// back is a spike however long it lasts, decided from both sides: the
// values come back within that bound of the value before it, or the
// altitude jumps back to a value within reach of it at that climb over the
// time between; the samples of a spike lie on the straight line from the
// value before it to the value after it (a sensor that wrote 0 for
// minutes). A departure that never comes back is a step the channel
// follows from where it begins, unless it lasts to the end of the
// recording, is shorter than the recording before it and its level is none
// the values had before: then it is held to the end (a sensor that failed
// in the last minute). A climb-only recording (rmVarioSpeedEC) gets its
// altitude by summing the climb, shifted so that its highest point is
// flAMax. Flights without samples, with 2 or fewer, or with an interval
// below 1 s are left alone.
void SmoothChannels(flDataT &flight, int filterMode);
