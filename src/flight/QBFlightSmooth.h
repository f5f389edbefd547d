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

// Whether the altitude changes from `before` to `after` in one interval of
// recInt s as no glider flies, either way: a rise of more than 100 m/s, or
// a drop of more than 100 m/s, which undoes a rise the bound refuses though
// a glider may sink up to 150 m/s.
bool AltitudeJumps(double before, double after, int recInt);

// Prepares the channels of a flight of more than 2 samples by filter mode:
// 0 altitude kept, climb the difference quotient; 1 spikes removed, then
// the climb from the neighbouring slopes, a sample whose bend no glider
// flies taking the value and climb before it; 2 and above spikes removed and
// the channels smoothed by SmoothCurve. The altitude departs where its slope
// leaves -150 .. 100 m/s, the speed where it changes by more than 100 km/h a
// second. A departure that comes back is a spike however long it lasts,
// decided from both sides: the values jump back (changes beyond that bound
// either way, all one way, as a ramp between fixes farther apart than the
// samples jumps, towards the value it left, to a value within reach of it
// over the time between and, after more than one sample, no nearer the
// level the way in landed at, and the next value follows; after a single
// sample the next value following the one before it), unless the values
// before the jump come back to the value after it sooner and no farther
// from it:
// then they are the spike. A departure that rests at one value (a sensor
// without a value writes 0 for minutes) also ends where a ramp no longer
// than its way in leaves the rest towards the value it left by more than
// that bound allows one sample, to a value within reach of it (the values
// between two fixes farther apart than the samples, each within the
// bound). The samples of a spike lie on the straight line across it (a
// sensor that wrote 0 for minutes). A flight that climbs or
// glides back through the level a departure left does not jump: a
// departure that never jumps back is a step the channel follows from where
// it begins, unless one side of it lasts less than a quarter of the
// recording from its start or to its end and none of its values comes
// within that bound of a value the other side had: that side takes the
// value next to it (a sensor without a value when the logger started, or
// failed in the last minute); a first value that jumps from the next and
// meets the levels after it only in their spikes (a stray value at the
// first fix, then a dropout) is held so too. In every mode an exact 0 from
// the first sample on, with the ramp to the first real value where the
// fixes lie farther apart than the samples, within the first quarter of
// the recording, is a sensor not yet awake and takes that value; the curve
// of mode 2 stays within the lowest and highest value it goes through. A
// climb-only recording (rmVarioSpeedEC) gets
// its altitude by summing the climb, shifted so that its highest point is
// flAMax. Flights without samples, with 2 or fewer, or with an interval
// below 1 s are left alone.
void SmoothChannels(flDataT &flight, int filterMode);
