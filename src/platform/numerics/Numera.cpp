/*
 * Implements the declared numerics on Eigen. Fixed std::array vectors are viewed in place as Eigen
 * vectors through In and Out, so results land directly in the caller's arrays. Dynamic vectors and
 * matrices live behind unique_ptr handles that Object checks before any element access; a bad
 * handle or index throws, while SolveEquation reports the same problems as result codes.
 * FindMinMax samples the interval and then refines by golden section, and FindZero forwards to the
 * FindZeroOf template.
 */
#include "platform/numerics/Numera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

template <size_t N>
Eigen::Map<const Eigen::Matrix<double, static_cast<int>(N), 1>> In(const std::array<double, N> &v) {
  return Eigen::Map<const Eigen::Matrix<double, static_cast<int>(N), 1>>(v.data());
}

template <size_t N>
Eigen::Map<Eigen::Matrix<double, static_cast<int>(N), 1>> Out(std::array<double, N> &v) {
  return Eigen::Map<Eigen::Matrix<double, static_cast<int>(N), 1>>(v.data());
}

template <size_t N>
void Normalize(std::array<double, N> &r, const std::array<double, N> &a) {
  const double len = In(a).norm();
  // A zero vector has no direction; dividing would fill r with NaN.
  if (!(len > 0) || !std::isfinite(len)) {
    r.fill(0.0);
    return;
  }
  Out(r) = In(a) / len;
}

// [[noreturn]] lets callers use it as a plain branch, with nothing after it.
[[noreturn]] void BadIndex(const char *what) { throw std::out_of_range(std::string(what) + ": index out of range"); }

template <typename H>
auto &Object(const H &h, const char *what) {
  if (!h) throw std::out_of_range(std::string(what) + ": no object");
  return *h;
}

}  // namespace

void VecSet(vecT &v, double x, double y, double z) { v = {x, y, z}; }
void VecSet2(vec2T &v, double x, double y) { v = {x, y}; }
void VecSet4(vec4T &v, double a, double b, double c, double d) { v = {a, b, c, d}; }

double VecLen(const vecT &v) { return In(v).norm(); }
double VecLen2(const vec2T &v) { return In(v).norm(); }
double VecLen4(const vec4T &v) { return In(v).norm(); }

void VecNorm(vecT &r, const vecT &a) { Normalize(r, a); }
void VecNorm2(vec2T &r, const vec2T &a) { Normalize(r, a); }

void VecAdd(vecT &r, const vecT &a, const vecT &b) { Out(r) = In(a) + In(b); }
void VecAdd2(vec2T &r, const vec2T &a, const vec2T &b) { Out(r) = In(a) + In(b); }
void VecSub(vecT &r, const vecT &a, const vecT &b) { Out(r) = In(a) - In(b); }
void VecSub2(vec2T &r, const vec2T &a, const vec2T &b) { Out(r) = In(a) - In(b); }
void VecScale(vecT &r, const vecT &a, double f) { Out(r) = In(a) * f; }
void VecScale2(vec2T &r, const vec2T &a, double f) { Out(r) = In(a) * f; }

void VecCross(vecT &r, const vecT &a, const vecT &b) {
  // r may be a or b itself.
  const Eigen::Vector3d c = In(a).cross(In(b));
  // The product is built in a temporary first; writing r component by component would change
  // inputs still needed when r is a or b.
  Out(r) = c;
}

void MatSet2(mat2T &m, double m11, double m12, double m21, double m22) { m = {m11, m12, m21, m22}; }

double MatDet2(const mat2T &m) {
  // The row-major map matches mat2T's row-by-row order: {1, 2, 3, 4} gives 1*4 - 2*3 = -2.
  return Eigen::Map<const Eigen::Matrix<double, 2, 2, Eigen::RowMajor>>(m.data()).determinant();
}

// Assigning a new unique_ptr frees the object held before.
void DVecCreate(size_t count, dVecH &h) { h = std::make_unique<dVecT>(count); }
void DMatCreate(size_t rows, size_t cols, dMatH &h) { h = std::make_unique<dMatT>(rows, cols); }
void DVecDispose(dVecH &h) { h.reset(); }
void DMatDispose(dMatH &h) { h.reset(); }

void DVecSet(const dVecH &h, size_t i, double value) {
  auto &v = Object(h, "DVecSet");
  if (i >= v.Count()) BadIndex("DVecSet");
  // The index was checked against Count, so the conversion to Eigen's signed index stays in range.
  v.Data()(static_cast<Eigen::Index>(i)) = value;
}

double DVecGet(const dVecH &h, size_t i) {
  const auto &v = Object(h, "DVecGet");
  if (i >= v.Count()) BadIndex("DVecGet");
  return v.Data()(static_cast<Eigen::Index>(i));
}

void DVecFill(const dVecH &h, double value) { Object(h, "DVecFill").Data().setConstant(value); }

void DMatSet(const dMatH &h, size_t row, size_t col, double value) {
  auto &m = Object(h, "DMatSet");
  if (row >= m.Rows() || col >= m.Cols()) BadIndex("DMatSet");
  m.Data()(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(col)) = value;
}

double DMatGet(const dMatH &h, size_t row, size_t col) {
  const auto &m = Object(h, "DMatGet");
  if (row >= m.Rows() || col >= m.Cols()) BadIndex("DMatGet");
  return m.Data()(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(col));
}

int SolveEquation(const dMatH &a, const dVecH &b, const dVecH &x) {
  // Empty handles are reported as a code here, not thrown.
  if (!a || !b || !x) return solveBadSize;
  const Eigen::MatrixXd &A = a->Data();
  const Eigen::VectorXd &B = b->Data();
  // A 3 by 2 system needs a b of 3 elements and an x of 2.
  if (A.rows() == 0 || A.cols() == 0 || B.size() != A.rows() || x->Data().size() != A.cols()) return solveBadSize;
  if (!A.allFinite() || !B.allFinite()) return solveNotFinite;
  // Column-pivoting QR solves square systems and gives the least-squares
  // solution of tall ones; its rank tells a singular system.
  const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(A);
  // The rank cannot exceed the row count, so a system with more columns than rows is reported as
  // singular too.
  if (qr.rank() < A.cols()) return solveSingular;
  const Eigen::VectorXd sol = qr.solve(B);
  if (!sol.allFinite()) return solveNotFinite;
  // x is written only here, so every failure leaves it unchanged.
  x->Data() = sol;
  return solveOk;
}

void FindMinMax(const realFuncT &f, double lo, double hi, double tol, int mode, double &x, double &fx) {
  if (lo > hi) std::swap(lo, hi);
  // Negating f for modes other than 1 lets the single "larger score wins" rule find a minimum as
  // well.
  const double sign = mode == 1 ? 1.0 : -1.0;
  // Compares by sign * f; a value that is no number never wins.
  auto score = [&](double v) {
    const double y = f(v);
    return std::make_pair(std::isnan(y) ? -std::numeric_limits<double>::infinity() : sign * y, y);
  };
  // Equal bounds, or a NaN bound, return f(lo) without any search.
  if (!(hi > lo)) {
    x = lo;
    fx = f(lo);
    return;
  }
  // The default is a billionth of the width: [0, 10] gives 1e-8.
  if (!(tol > 0) || !std::isfinite(tol)) tol = (hi - lo) * 1e-9;

  // 1. Sample the interval to find the neighbourhood of the global extremum.
  constexpr int kSamples = 64;
  const double step = (hi - lo) / kSamples;
  int best = 0;
  auto bestScore = score(lo);
  for (int i = 1; i <= kSamples; ++i) {
    // The last sample is hi itself, not lo + 64 * step, which rounding could move off hi.
    const double v = i == kSamples ? hi : lo + i * step;
    const auto s = score(v);
    // Strict comparison: on a tie, the earlier sample stays.
    if (s.first > bestScore.first) {
      best = i;
      bestScore = s;
    }
  }
  double bestX = best == kSamples ? hi : lo + best * step;

  // 2. Golden-section search between the neighbouring samples.
  const double invPhi = (std::sqrt(5.0) - 1.0) / 2.0;
  // One step to either side of the best sample, clipped to the interval: best = 0 gives [lo, lo +
  // step].
  double a = std::max(lo, bestX - step), b = std::min(hi, bestX + step);
  double c = b - invPhi * (b - a), d = a + invPhi * (b - a);
  auto sc = score(c), sd = score(d);
  for (int i = 0; i < 200 && b - a > tol; ++i) {
    // Each step keeps one interior point and its score, so only one new evaluation of f is needed;
    // ties keep the left part.
    if (sc.first >= sd.first) {
      b = d;
      d = c;
      sd = sc;
      c = b - invPhi * (b - a);
      sc = score(c);
    } else {
      a = c;
      c = d;
      sc = sd;
      d = a + invPhi * (b - a);
      sd = score(d);
    }
  }
  const double mid = 0.5 * (a + b);
  const auto sm = score(mid);
  // 3. A sampled point (an interval end, for a monotonic f) may still be better.
  if (sm.first > bestScore.first) {
    bestX = mid;
    bestScore = sm;
  }
  x = bestX;
  fx = bestScore.second;
}

bool FindZero(const realFuncT &f, double lo, double hi, double tol, int maxIter, double &x) {
  // Forwarding to the template gives both entry points the same steps and the same root.
  return FindZeroOf(f, lo, hi, tol, maxIter, x);
}
