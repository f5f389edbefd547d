// Small numerics: fixed vectors of 2, 3 and 4 doubles, dynamic vectors and
// matrices, a linear (least-squares) solver, an extremum search and a root
// finder. Results go to the first argument where one is written.
#pragma once

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>

// Fixed vectors held by the caller: vecT has 3 elements, vec2T 2, vec4T 4.
using vec2T = std::array<double, 2>;
using vecT = std::array<double, 3>;
using vec4T = std::array<double, 4>;
// A 2 by 2 matrix, row by row: {m11, m12, m21, m22}.
using mat2T = std::array<double, 4>;

void VecSet(vecT &v, double x, double y, double z);
void VecSet2(vec2T &v, double x, double y);
void VecSet4(vec4T &v, double a, double b, double c, double d);

// Euclidean length.
double VecLen(const vecT &v);
double VecLen2(const vec2T &v);
double VecLen4(const vec4T &v);

// r := a divided by its length; a vector of length 0 (or not a number)
// gives the zero vector.
void VecNorm(vecT &r, const vecT &a);
void VecNorm2(vec2T &r, const vec2T &a);

void VecAdd(vecT &r, const vecT &a, const vecT &b);
void VecAdd2(vec2T &r, const vec2T &a, const vec2T &b);
void VecSub(vecT &r, const vecT &a, const vecT &b);
void VecSub2(vec2T &r, const vec2T &a, const vec2T &b);
// r := f times a.
void VecScale(vecT &r, const vecT &a, double f);
void VecScale2(vec2T &r, const vec2T &a, double f);
// r := a x b.
void VecCross(vecT &r, const vecT &a, const vecT &b);

// m := the matrix with rows (m11, m12) and (m21, m22).
void MatSet2(mat2T &m, double m11, double m12, double m21, double m22);
double MatDet2(const mat2T &m);

// Dynamic vector and matrix, indices from 0. The handle owns the object;
// Dispose (or the handle going out of scope) frees it.
class dVecT {
 public:
  explicit dVecT(size_t count) : data_(Eigen::VectorXd::Zero(static_cast<Eigen::Index>(count))) {}
  size_t Count() const { return static_cast<size_t>(data_.size()); }
  Eigen::VectorXd &Data() { return data_; }
  const Eigen::VectorXd &Data() const { return data_; }

 private:
  Eigen::VectorXd data_;
};

class dMatT {
 public:
  dMatT(size_t rows, size_t cols)
      : data_(Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(cols))) {}
  size_t Rows() const { return static_cast<size_t>(data_.rows()); }
  size_t Cols() const { return static_cast<size_t>(data_.cols()); }
  Eigen::MatrixXd &Data() { return data_; }
  const Eigen::MatrixXd &Data() const { return data_; }

 private:
  Eigen::MatrixXd data_;
};

using dVecH = std::unique_ptr<dVecT>;
using dMatH = std::unique_ptr<dMatT>;

// h := a new vector of count zeros / matrix of rows x cols zeros (an object
// h held before is freed).
void DVecCreate(size_t count, dVecH &h);
void DMatCreate(size_t rows, size_t cols, dMatH &h);
void DVecDispose(dVecH &h);
void DMatDispose(dMatH &h);

// Element access. An empty handle or an index outside the object throws
// std::out_of_range.
void DVecSet(const dVecH &h, size_t i, double value);
double DVecGet(const dVecH &h, size_t i);
void DVecFill(const dVecH &h, double value);
void DMatSet(const dMatH &h, size_t row, size_t col, double value);
double DMatGet(const dMatH &h, size_t row, size_t col);

// Result codes of SolveEquation.
inline constexpr int solveOk = 0;
inline constexpr int solveBadSize = -1;   // empty handle, or sizes that do not fit
inline constexpr int solveSingular = -2;  // no unique (least-squares) solution
inline constexpr int solveNotFinite = -3; // the system or its solution holds no numbers

// Solves a x = b, in the least-squares sense when a has more rows than
// columns. x must have as many elements as a has columns and is written
// only on success. Returns solveOk, or a negative code.
int SolveEquation(const dMatH &a, const dVecH &b, const dVecH &x);

// A function of one double; the caller's context goes into the closure.
using realFuncT = std::function<double(double)>;

// Mode 1: the largest value of f on [lo, hi]; any other mode: the smallest.
// x := its position (within tol when the extremum is not on a plateau),
// fx := f(x). The interval is first sampled, so of several local extremes
// the global one is found unless it is narrower than a 64th of the
// interval. Values that are not numbers never win.
void FindMinMax(const realFuncT &f, double lo, double hi, double tol, int mode, double &x, double &fx);

// A root of f in [lo, hi] within tol, in at most maxIter steps; f(lo) and
// f(hi) must differ in sign (or one of them be 0). True and x := the root,
// or false (x unchanged) when f does not change sign, a value is not a
// number, or the steps run out.
bool FindZero(const realFuncT &f, double lo, double hi, double tol, int maxIter, double &x);

// The same search for any callable, which the compiler can inline: a caller
// that solves once per sample of a long track saves the call through
// std::function at every step. Both give the same root bit for bit.
//
// Brent's method: inverse quadratic interpolation or secant steps while they
// make progress, bisection otherwise, always keeping the root bracketed
// between b (the best estimate) and c.
template <typename F>
bool FindZeroOf(F &&f, double lo, double hi, double tol, int maxIter, double &x) {
  double a = lo, b = hi;
  double fa = f(a), fb = f(b);
  if (std::isnan(fa) || std::isnan(fb)) return false;
  if (fa == 0) {
    x = a;
    return true;
  }
  if (fb == 0) {
    x = b;
    return true;
  }
  if ((fa > 0) == (fb > 0)) return false;
  if (!(tol > 0) || !std::isfinite(tol)) tol = 0.0;

  constexpr double kEps = std::numeric_limits<double>::epsilon();
  double c = a, fc = fa, d = b - a, e = d;
  for (int iter = 0; iter < maxIter; ++iter) {
    if ((fb > 0) == (fc > 0)) {
      c = a;
      fc = fa;
      d = e = b - a;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol1 = 2.0 * kEps * std::fabs(b) + 0.5 * tol;
    const double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0) {
      x = b;
      return true;
    }
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const double s = fb / fa;
      double p, q;
      if (a == c) {
        p = 2.0 * xm * s;
        q = 1.0 - s;
      } else {
        const double qq = fa / fc, r = fb / fc;
        p = s * (2.0 * xm * qq * (qq - r) - (b - a) * (r - 1.0));
        q = (qq - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0)
        q = -q;
      else
        p = -p;
      if (2.0 * p < std::min(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
    fb = f(b);
    if (std::isnan(fb)) return false;
  }
  return false;
}

