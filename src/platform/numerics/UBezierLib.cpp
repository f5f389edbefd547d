#include "platform/numerics/UBezierLib.h"

#include "platform/numerics/Numera.h"

#include <algorithm>
#include <cmath>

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

// Bernstein weights of degree 3 at u, by the recursion
// B(d, k) = B(d-1, k) (1 - u) + u B(d-1, k-1) unrolled step by step.
void CubicWeights(double u, double *w) {
  const double v = 1 - u;
  double w0 = 1, w1, w2, w3;
  w1 = u * w0;
  w0 *= v;
  w2 = u * w1;
  w1 = w1 * v + u * w0;
  w0 *= v;
  w3 = u * w2;
  w2 = w2 * v + u * w1;
  w1 = w1 * v + u * w0;
  w0 *= v;
  w[0] = w0;
  w[1] = w1;
  w[2] = w2;
  w[3] = w3;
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
  CubicWeights(SegmentU(c, s, Tp), w);
  const double *control = c.Control.data() + col * c.Control.rows() + 3 * s;
  double v = 0;
  for (int k = 0; k <= 3; ++k) v += w[k] * control[k];
  return v;
}

}  // namespace

bool BezierSplineCreate(const Eigen::MatrixXd &Points, std::uint16_t Degree, bezierSplineT &Curve) {
  const Eigen::Index n = Points.rows(), m = Points.cols();
  // The control rows below are the four of a cubic segment; another degree
  // would leave rows unset or overwrite the end points.
  if (n == 0 || m == 0 || Degree != 3) {
    BezierSplineFree(Curve);
    return false;
  }
  // A curve refitted through as many points keeps its storage: every value
  // below is written anew.

  // Element by element on the column-major storage, with sums and products
  // in the order the row expressions of the matrix library take them, so a
  // fit comes out bit for bit the same; a track of 36,000 fixes fits in a
  // few milliseconds instead of a tenth of a second of row temporaries.
  const double *pts = Points.data();
  auto P = [pts, n](Eigen::Index row, Eigen::Index col) { return pts[col * n + row]; };
  Curve.Degree = Degree;
  Curve.T.resize(n);
  double *T = Curve.T.data();
  // The running length stays in a register: read back from T it would wait
  // for its own store on every point.
  double length = 0;
  T[0] = length;
  if (m == 3) {
    const double *x = pts, *y = pts + n, *z = pts + 2 * n;
    for (Eigen::Index i = 1; i < n; ++i) {
      const double dx = x[i] - x[i - 1], dy = y[i] - y[i - 1], dz = z[i] - z[i - 1];
      double sum = dx * dx;
      sum = sum + dy * dy;
      sum = sum + dz * dz;
      length = length + std::sqrt(sum);
      T[i] = length;
    }
  } else {
    for (Eigen::Index i = 1; i < n; ++i) {
      double sum = 0;
      for (Eigen::Index c = 0; c < m; ++c) {
        const double d = P(i, c) - P(i - 1, c);
        sum = c == 0 ? d * d : sum + d * d;
      }
      length = length + std::sqrt(sum);
      T[i] = length;
    }
  }

  // Chord differences scaled by their parameter step.
  auto D = [&](Eigen::Index k, Eigen::Index c) {
    return (P(k + 1, c) - P(k, c)) * std::max(kMinStep, T[k + 1] - T[k]);
  };
  const Eigen::Index rows = 3 * (n - 1) + 1;
  Curve.Control.resize(rows, m);
  double *ctl = Curve.Control.data();
  auto Ctl = [ctl, rows](Eigen::Index row, Eigen::Index col) -> double & { return ctl[col * rows + row]; };
  if (n < 2) {
    Curve.Tangents.setZero(n, m);
    for (Eigen::Index c = 0; c < m; ++c) Ctl(0, c) = P(0, c);
    Curve.CachedSegment = 0;
    return true;
  }
  Curve.Tangents.resize(n, m);
  double *tan = Curve.Tangents.data();
  auto Tan = [tan, n](Eigen::Index row, Eigen::Index col) -> double & { return tan[col * n + row]; };

  // The tangent of point i before it is made a unit vector. Inner points
  // blend their two chords by the parameter steps; each end point mirrors
  // its neighbour's tangent about its chord. A two-point curve takes the
  // chord at both ends (each end would depend on the other): a straight line.
  auto innerTangent = [&](Eigen::Index i, Eigen::Index c) {
    const double f = (T[i] - T[i - 1]) / std::max(kMinStep, T[i + 1] - T[i - 1]);
    return D(i - 1, c) * (1 - f) + D(i, c) * f;
  };
  auto rawTangent = [&](Eigen::Index i, Eigen::Index c) {
    if (n == 2) return D(0, c);
    if (i == 0) return 2 * D(0, c) - innerTangent(1, c);
    if (i == n - 1) return 2 * D(n - 2, c) - innerTangent(n - 2, c);
    return innerTangent(i, c);
  };
  // One pass over the points: each tangent is made a unit vector and goes
  // into the control rows on both sides of its point while it is at hand.
  auto point = [&](Eigen::Index i) {
    double sum = 0;
    for (Eigen::Index c = 0; c < m; ++c) {
      const double t = rawTangent(i, c);
      Tan(i, c) = t;
      sum = c == 0 ? t * t : sum + t * t;
    }
    const double len = std::sqrt(sum);
    if (len > 0)  // a zero tangent stays zero
      for (Eigen::Index c = 0; c < m; ++c) Tan(i, c) /= len;
    const Eigen::Index b = 3 * i;
    const double hBefore = i > 0 ? (T[i] - T[i - 1]) / 3 : 0, hAfter = i + 1 < n ? (T[i + 1] - T[i]) / 3 : 0;
    for (Eigen::Index c = 0; c < m; ++c) {
      Ctl(b, c) = P(i, c);
      if (i > 0) Ctl(b - 1, c) = P(i, c) - hBefore * Tan(i, c);
      if (i + 1 < n) Ctl(b + 1, c) = P(i, c) + hAfter * Tan(i, c);
    }
  };
  point(0);
  if (m == 3) {
    // Three components (time and two values, as every curve of a flight
    // has): the inner points with the same operations in the same order as
    // point() takes them, kept in registers, and the step after a point
    // carried over as the step before the next.
    const double *x = pts, *y = pts + n, *z = pts + 2 * n;
    double *tx = tan, *ty = tan + n, *tz = tan + 2 * n;
    double *cx = ctl, *cy = ctl + rows, *cz = ctl + 2 * rows;
    double before = n > 1 ? std::max(kMinStep, T[1] - T[0]) : 0, hBefore = n > 1 ? (T[1] - T[0]) / 3 : 0;
    for (Eigen::Index i = 1; i + 1 < n; ++i) {
      const double f = (T[i] - T[i - 1]) / std::max(kMinStep, T[i + 1] - T[i - 1]);
      const double g = 1 - f;
      const double after = std::max(kMinStep, T[i + 1] - T[i]), hAfter = (T[i + 1] - T[i]) / 3;
      const double px = x[i], py = y[i], pz = z[i];
      double vx = (px - x[i - 1]) * before * g + (x[i + 1] - px) * after * f;
      double vy = (py - y[i - 1]) * before * g + (y[i + 1] - py) * after * f;
      double vz = (pz - z[i - 1]) * before * g + (z[i + 1] - pz) * after * f;
      double sum = vx * vx;
      sum = sum + vy * vy;
      sum = sum + vz * vz;
      const double len = std::sqrt(sum);
      if (len > 0) {
        vx /= len;
        vy /= len;
        vz /= len;
      }
      tx[i] = vx;
      ty[i] = vy;
      tz[i] = vz;
      const Eigen::Index b = 3 * i;
      cx[b] = px;
      cy[b] = py;
      cz[b] = pz;
      cx[b - 1] = px - hBefore * vx;
      cy[b - 1] = py - hBefore * vy;
      cz[b - 1] = pz - hBefore * vz;
      cx[b + 1] = px + hAfter * vx;
      cy[b + 1] = py + hAfter * vy;
      cz[b + 1] = pz + hAfter * vz;
      before = after;
      hBefore = hAfter;
    }
  } else {
    for (Eigen::Index i = 1; i + 1 < n; ++i) point(i);
  }
  if (n > 1) point(n - 1);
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
  CubicWeights(SegmentU(Curve, s, Tp), w);
  const Eigen::Index rows = Curve.Control.rows(), cols = Curve.Control.cols();
  V.resize(cols);
  for (Eigen::Index col = 0; col < cols; ++col) {
    const double *control = Curve.Control.data() + col * rows + 3 * s;
    double v = 0;
    for (int k = 0; k <= 3; ++k) v += w[k] * control[k];
    V[col] = v;
  }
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
  // A target on the value of a segment's end point (every whole second of a
  // log at 1 s) is the root the search below returns at once: there the
  // weights are exactly 1, 0, 0, 0 (and 0, 0, 0, 1 at the far end of a
  // segment not below the smallest step), so with finite control values the
  // segment's value is that point's value itself.
  const double *control = Curve.Control.data() + Component * Curve.Control.rows() + 3 * seg;
  if (std::isfinite(control[0]) && std::isfinite(control[1]) && std::isfinite(control[2]) &&
      std::isfinite(control[3])) {
    if (control[0] == Target) return Curve.T[seg];
    if (control[3] == Target && Curve.T[seg + 1] - Curve.T[seg] >= kMinStep) return Curve.T[seg + 1];
  }
  auto f = [&](double t) { return SegmentValue(Curve, seg, Component, t) - Target; };
  double rootValue = 0;
  if (!FindZeroOf(f, Curve.T[seg], Curve.T[seg + 1], kSolveTolerance, kSolveIterations, rootValue)) return Curve.T[0];
  return rootValue;
}

void BezierSplineFree(bezierSplineT &Curve) { Curve = bezierSplineT{}; }
