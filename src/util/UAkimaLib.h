// Akima's interpolating cubic y(x) through points with ascending x, with an
// optional smoothing of the y values by a weighted moving mean. The flight
// window smooths a recorded channel by building a curve over the sample
// times and reading it back at every sample time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// One node: the point and the cubic of the interval that begins there,
// y = a0 + a1 d + a2 d^2 + a3 d^3 with d = x - node x.
struct akimaNodeT {
  double x = 0;
  double y = 0;          // the value the curve passes through (smoothed when asked)
  double tolerance = 0;  // smoothing limit given at creation (negative: none)
  double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
};

struct akimaCurveRecT {
  std::int32_t count = 0;         // number of points
  std::int32_t cachedIndex = 0;   // node of the last evaluation
  std::vector<akimaNodeT> nodes;  // one per point, in point order
};

// The curve, owned by the caller; empty means "none".
using akimaCurveT = std::unique_ptr<akimaCurveRecT>;

// Builds the curve through (X[i], Y[i]). X must ascend strictly.
// Window > 0 first smooths each y by the weighted mean of up to Window
// neighbours on each side (weight 1 - (distance / (Window x mean spacing))
// ^ Exponent, negative weights count 0); Tolerance >= 0 limits how far a
// smoothed y may move from the raw one. Returns none when X and Y differ in
// length or are empty. One point gives a constant, two points a straight
// line; repeated x values give no division by zero (their slope counts 0).
akimaCurveT AkimaCurveCreate(std::span<const double> X, std::span<const double> Y, int Window, double Exponent,
                             double Tolerance);

// The curve's value at X: the cubic of the last node at or before X (the
// first interval's cubic before the first point, the last interval's beyond
// the last point). 0 for a null Curve. Moves the cached node, which makes
// calls in ascending (or descending) order cheap.
double AkimaCurveValue(akimaCurveRecT *Curve, double X);
inline double AkimaCurveValue(const akimaCurveT &Curve, double X) { return AkimaCurveValue(Curve.get(), X); }

// Releases the curve and leaves Curve empty (an empty Curve stays empty).
void AkimaCurveFree(akimaCurveT &Curve);
