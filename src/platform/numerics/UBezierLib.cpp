#include "platform/numerics/UBezierLib.h"

#include "platform/numerics/Numera.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kMinStep = 1e-12;  // smallest parameter step divided by
constexpr double kSolveTolerance = 0.0005;
constexpr int kSolveIterations = 100;

int PointCount(const bezierSplineT &c) { return static_cast<int>(c.T.size()); }

// Segment of parameter Tp: the cached one when Tp lies in it, else by
// search (segment 0 before the start, the last segment beyond the end).
int FindSegment(const bezierSplineT &c, double Tp) {
  const int n = PointCount(c);
  if (n < 2) return 0;
  const int s = std::clamp(c.CachedSegment, 0, n - 2);
  if (c.T[s] <= Tp && Tp <= c.T[s + 1]) return s;
  if (Tp <= c.T[0]) return 0;
  if (Tp >= c.T[n - 1]) return n - 2;
  // The first i >= 1 with Tp <= T[i] gives segment i - 1; T never
  // decreases, so a binary search finds the same i.
  const double *first = c.T.data() + 1, *last = c.T.data() + n;
  const int i = static_cast<int>(std::lower_bound(first, last, Tp) - c.T.data());
  return i - 1;
}

// Bernstein weights of degree d at u, built by the recursion
// B(d, k) = B(d-1, k) (1 - u) + u B(d-1, k-1).
void BernsteinWeights(int d, double u, double *w) {
  w[0] = 1;
  for (int j = 1; j <= d; ++j) {
    w[j] = u * w[j - 1];
    for (int k = j - 1; k >= 1; --k) w[k] = w[k] * (1 - u) + u * w[k - 1];
    w[0] *= 1 - u;
  }
}

double SegmentU(const bezierSplineT &c, int s, double Tp) {
  const double step = c.T[s + 1] - c.T[s];
  // A segment between two equal points has all its control rows there;
  // extrapolating it by a huge u would only amplify rounding errors.
  if (step < kMinStep) return std::clamp((Tp - c.T[s]) / kMinStep, 0.0, 1.0);
  return (Tp - c.T[s]) / step;
}

// Component col of segment s at parameter Tp.
double SegmentValue(const bezierSplineT &c, int s, int col, double Tp) {
  double w[4];
  BernsteinWeights(3, SegmentU(c, s, Tp), w);
  double v = 0;
  for (int k = 0; k <= 3; ++k) v += w[k] * c.Control(3 * s + k, col);
  return v;
}

}  // namespace

bool BezierSplineCreate(const Eigen::MatrixXd &Points, std::uint16_t Degree, bezierSplineT &Curve) {
  BezierSplineFree(Curve);
  const Eigen::Index n = Points.rows(), m = Points.cols();
  // The control rows below are the four of a cubic segment; another degree
  // would leave rows unset or overwrite the end points.
  if (n == 0 || m == 0 || Degree != 3) return false;

  Curve.Degree = Degree;
  Curve.T.setZero(n);
  for (Eigen::Index i = 1; i < n; ++i) Curve.T[i] = Curve.T[i - 1] + (Points.row(i) - Points.row(i - 1)).norm();

  // Chord differences scaled by their parameter step.
  auto D = [&](Eigen::Index k) -> Eigen::RowVectorXd {
    return (Points.row(k + 1) - Points.row(k)) * std::max(kMinStep, Curve.T[k + 1] - Curve.T[k]);
  };
  Curve.Tangents.setZero(n, m);
  if (n == 2) {
    // Each end tangent of a two-point curve would depend on the other: use
    // the chord for both, a straight line.
    Curve.Tangents.row(0) = Curve.Tangents.row(1) = D(0);
  } else if (n > 2) {
    for (Eigen::Index i = 1; i < n - 1; ++i) {
      const double f = (Curve.T[i] - Curve.T[i - 1]) / std::max(kMinStep, Curve.T[i + 1] - Curve.T[i - 1]);
      Curve.Tangents.row(i) = D(i - 1) * (1 - f) + D(i) * f;
    }
    Curve.Tangents.row(0) = 2 * D(0) - Curve.Tangents.row(1);
    Curve.Tangents.row(n - 1) = 2 * D(n - 2) - Curve.Tangents.row(n - 2);
  }
  for (Eigen::Index i = 0; i < n; ++i) {
    const double len = Curve.Tangents.row(i).norm();
    if (len > 0) Curve.Tangents.row(i) /= len;  // a zero tangent stays zero
  }

  Curve.Control.setZero(3 * (n - 1) + 1, m);
  Curve.Control.row(0) = Points.row(0);
  for (Eigen::Index i = 0; i + 1 < n; ++i) {
    const Eigen::Index b = 3 * i, e = 3 * (i + 1);
    const double h = (Curve.T[i + 1] - Curve.T[i]) / 3;
    Curve.Control.row(b) = Points.row(i);
    Curve.Control.row(e) = Points.row(i + 1);
    Curve.Control.row(b + 1) = Points.row(i) + h * Curve.Tangents.row(i);
    Curve.Control.row(e - 1) = Points.row(i + 1) - h * Curve.Tangents.row(i + 1);
  }
  Curve.CachedSegment = 0;
  return true;
}

int BezierSplineEval(bezierSplineT &Curve, Eigen::VectorXd &V, double Tp) {
  const int n = PointCount(Curve);
  if (n == 0 || Curve.Control.rows() == 0) {
    V.resize(0);
    return -1;
  }
  if (n == 1) {
    V = Curve.Control.row(0).transpose();
    Curve.CachedSegment = 0;
    return 0;
  }
  const int s = FindSegment(Curve, Tp);
  Curve.CachedSegment = s;
  double w[4];
  BernsteinWeights(3, SegmentU(Curve, s, Tp), w);
  V.setZero(Curve.Control.cols());
  for (int k = 0; k <= 3; ++k) V += w[k] * Curve.Control.row(3 * s + k).transpose();
  return s;
}

double BezierSplineSolve(bezierSplineT &Curve, int Component, double TLow, double THigh, double Target) {
  const int n = PointCount(Curve);
  if (n == 0) return 0;
  if (n == 1 || Component < 0 || Component >= Curve.Control.cols()) return Curve.T[0];
  auto value = [&](int row) { return Curve.Control(row, Component); };
  const int lastSeg = n - 2;

  int seg = -1;
  if (Target <= value(3)) {
    seg = 0;
  } else if (Target >= value(3 * (n - 1))) {
    // Beyond the last point the curve has no root: that is the last point,
    // not the first.
    if (Target > value(3 * (n - 1))) return Curve.T[n - 1];
    seg = lastSeg;
  } else {
    const int s = std::clamp(Curve.CachedSegment, 0, lastSeg);
    const double lo = value(3 * s), hi = value(3 * (s + 1));
    auto holds = [&](int i) { return value(3 * i) <= Target && Target <= value(3 * (i + 1)); };
    if (lo <= Target && Target <= hi) {
      seg = s;
    } else if (Target > hi) {
      const int to = FindSegment(Curve, THigh);
      for (int i = s + 1; i <= to && seg < 0; ++i)
        if (holds(i)) seg = i;
    } else {
      const int from = FindSegment(Curve, TLow);
      for (int i = from; i <= s - 1 && seg < 0; ++i)
        if (holds(i)) seg = i;
    }
  }
  if (seg < 0) return Curve.T[0];

  Curve.CachedSegment = seg;
  auto f = [&](double t) { return SegmentValue(Curve, seg, Component, t) - Target; };
  double rootValue = 0;
  const std::optional<double> root =
      FindZero(f, Curve.T[seg], Curve.T[seg + 1], kSolveTolerance, kSolveIterations, rootValue)
          ? std::optional<double>(rootValue)
          : std::nullopt;
  return root ? *root : Curve.T[0];
}

void BezierSplineFree(bezierSplineT &Curve) { Curve = bezierSplineT{}; }
