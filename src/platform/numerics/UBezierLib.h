// A piecewise cubic Bezier curve through points of any number of
// components, parameterised by the chord length, with smooth joins. It can
// be evaluated at a parameter and solved for the parameter at which one
// component (typically time) reaches a value. The IGC resampling fits one
// curve through the fixes and reads it at every whole recording interval.
#pragma once

#include <Eigen/Core>

#include <cstdint>

struct bezierSplineT {
  std::uint16_t Degree = 0;  // 3 for every curve built; 0 when empty
  Eigen::VectorXd T;         // n parameters: 0, then the cumulative chord length
  Eigen::MatrixXd Tangents;  // n x m: a unit tangent per point (0 where it has no direction)
  Eigen::MatrixXd Control;   // (Degree (n - 1) + 1) x m; segment i uses rows Degree i .. Degree (i + 1)
  int CachedSegment = 0;     // the segment found last
};

// Fits the curve through Points (one row per point, one column per
// component) into Curve. Returns false, leaving Curve empty, when Points has
// no row or no column or Degree is not 3. Repeated points give zero-length
// chords and tangents; they are guarded, never divided by. Two points give
// a straight line, one point a curve that stays there.
bool BezierSplineCreate(const Eigen::MatrixXd &Points, std::uint16_t Degree, bezierSplineT &Curve);

// V := the curve at parameter Tp (a parameter before 0 or beyond the last
// one continues the first or last segment's polynomial). Returns the
// segment used and caches it; -1 with an empty V for an empty curve.
int BezierSplineEval(bezierSplineT &Curve, Eigen::VectorXd &V, double Tp);

// The parameter at which Component of the curve equals Target, for a
// component that grows along the curve, searching from the cached segment
// towards the segment of THigh (or of TLow), with a tolerance of 0.0005 in
// the parameter. Target at or below the first point's value gives the first
// parameter, at or beyond the last point's value the last parameter. Gives
// the first parameter when no segment holds Target or no root is found
// (also for a Component out of range); 0 for an empty curve.
double BezierSplineSolve(bezierSplineT &Curve, int Component, double TLow, double THigh, double Target);

// Releases the curve's vectors and matrices and zeroes it.
void BezierSplineFree(bezierSplineT &Curve);
