#include "platform/numerics/Numera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Numera, FixedVectors) {
  vecT a, b, r;
  VecSet(a, 1, 2, 3);
  VecSet(b, 4, 5, 6);
  VecCross(r, a, b);
  EXPECT_EQ(r, (vecT{-3, 6, -3}));
  VecCross(a, a, b);  // result into an argument
  EXPECT_EQ(a, (vecT{-3, 6, -3}));
  VecSet(a, 1, 2, 3);
  VecAdd(r, a, b);
  EXPECT_EQ(r, (vecT{5, 7, 9}));
  VecSub(r, a, b);
  EXPECT_EQ(r, (vecT{-3, -3, -3}));
  VecScale(r, a, -2);
  EXPECT_EQ(r, (vecT{-2, -4, -6}));
  VecSet(a, 2, 3, 6);
  EXPECT_EQ(VecLen(a), 7);
  VecNorm(r, a);
  EXPECT_NEAR(r[0], 2.0 / 7, 1e-15);
  EXPECT_NEAR(r[2], 6.0 / 7, 1e-15);

  vec2T p, q, s;
  VecSet2(p, 3, 4);
  EXPECT_EQ(VecLen2(p), 5);
  VecNorm2(s, p);
  EXPECT_EQ(s, (vec2T{0.6, 0.8}));
  VecSet2(q, 1, -1);
  VecAdd2(s, p, q);
  EXPECT_EQ(s, (vec2T{4, 3}));
  VecSub2(s, p, q);
  EXPECT_EQ(s, (vec2T{2, 5}));
  VecScale2(s, p, 0.5);
  EXPECT_EQ(s, (vec2T{1.5, 2}));

  vec4T w;
  VecSet4(w, 1, 1, 1, 1);
  EXPECT_EQ(VecLen4(w), 2);

  mat2T m;
  MatSet2(m, 1, 2, 3, 4);  // rows (1, 2) and (3, 4)
  EXPECT_NEAR(MatDet2(m), -2, 1e-15);
  MatSet2(m, 2, 4, 1, 2);
  EXPECT_EQ(MatDet2(m), 0);
}

// A zero vector has no direction: normalising gives zeros, not NaN.
TEST(Numera, NormOfZeroOrBrokenVector) {
  vecT r{9, 9, 9};
  VecNorm(r, vecT{0, 0, 0});
  EXPECT_EQ(r, (vecT{0, 0, 0}));
  vec2T s{9, 9};
  VecNorm2(s, vec2T{0, 0});
  EXPECT_EQ(s, (vec2T{0, 0}));
  VecNorm2(s, vec2T{kNaN, 1});
  EXPECT_EQ(s, (vec2T{0, 0}));
}

TEST(Numera, DynamicObjects) {
  dVecH v;
  DVecCreate(3, v);
  EXPECT_EQ(v->Count(), 3u);
  EXPECT_EQ(DVecGet(v, 2), 0.0);
  DVecFill(v, 1.5);
  DVecSet(v, 1, -2);
  EXPECT_EQ(DVecGet(v, 0), 1.5);
  EXPECT_EQ(DVecGet(v, 1), -2);
  EXPECT_THROW(DVecGet(v, 3), std::out_of_range);
  EXPECT_THROW(DVecSet(v, 3, 0), std::out_of_range);

  dMatH m;
  DMatCreate(2, 3, m);
  EXPECT_EQ(m->Rows(), 2u);
  EXPECT_EQ(m->Cols(), 3u);
  DMatSet(m, 1, 2, 7);
  EXPECT_EQ(DMatGet(m, 1, 2), 7);
  EXPECT_EQ(DMatGet(m, 0, 0), 0);
  EXPECT_THROW(DMatGet(m, 2, 0), std::out_of_range);
  EXPECT_THROW(DMatSet(m, 0, 3, 1), std::out_of_range);

  // A track longer than 65535 fixes still fits.
  DMatCreate(70000, 4, m);
  DMatSet(m, 69999, 3, 1);
  EXPECT_EQ(m->Rows(), 70000u);

  DVecDispose(v);
  DMatDispose(m);
  EXPECT_FALSE(v);
  EXPECT_THROW(DVecGet(v, 0), std::out_of_range);
  EXPECT_THROW(DMatGet(m, 0, 0), std::out_of_range);
}

// Builds a matrix and vector from rows.
void Build(std::initializer_list<std::initializer_list<double>> rows, std::initializer_list<double> rhs, dMatH &a,
           dVecH &b) {
  DMatCreate(rows.size(), rows.begin()->size(), a);
  size_t r = 0;
  for (const auto &row : rows) {
    size_t c = 0;
    for (double v : row) DMatSet(a, r, c++, v);
    ++r;
  }
  DVecCreate(rhs.size(), b);
  size_t i = 0;
  for (double v : rhs) DVecSet(b, i++, v);
}

TEST(Numera, SolveSquareAndLeastSquares) {
  dMatH a;
  dVecH b, x;
  // 2x + y = 5, x - 3y = -1 -> (2, 1)
  Build({{2, 1}, {1, -3}}, {5, -1}, a, b);
  DVecCreate(2, x);
  ASSERT_EQ(SolveEquation(a, b, x), solveOk);
  EXPECT_NEAR(DVecGet(x, 0), 2, 1e-12);
  EXPECT_NEAR(DVecGet(x, 1), 1, 1e-12);

  // Line through (0,0), (1,1), (2,1): least squares y = x/2 + 1/6.
  Build({{0, 1}, {1, 1}, {2, 1}}, {0, 1, 1}, a, b);
  ASSERT_EQ(SolveEquation(a, b, x), solveOk);
  EXPECT_NEAR(DVecGet(x, 0), 0.5, 1e-12);
  EXPECT_NEAR(DVecGet(x, 1), 1.0 / 6, 1e-12);

  // The polar fit's shape: a cubic a3 x^3 + a2 x^2 + a1 x + a0 from five
  // points that lie on y = 2x^3 - x^2 + 3x - 4.
  Build({{-1, 1, -1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {8, 4, 2, 1}, {27, 9, 3, 1}}, {-10, -4, 0, 14, 50}, a, b);
  dVecH x4;
  DVecCreate(4, x4);
  ASSERT_EQ(SolveEquation(a, b, x4), solveOk);
  const double coeff[] = {2, -1, 3, -4};
  for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(DVecGet(x4, c), coeff[c], 1e-9) << c;
}

TEST(Numera, SolveFailuresAreNegativeAndLeaveX) {
  dMatH a;
  dVecH b, x;
  DVecCreate(2, x);
  DVecFill(x, 9);
  Build({{1, 2}, {2, 4}}, {1, 2}, a, b);
  EXPECT_EQ(SolveEquation(a, b, x), solveSingular);
  Build({{0, 0}, {0, 0}, {0, 0}}, {0, 0, 0}, a, b);
  EXPECT_EQ(SolveEquation(a, b, x), solveSingular);
  Build({{1, 2, 3}}, {1}, a, b);  // fewer rows than unknowns
  EXPECT_LT(SolveEquation(a, b, x), 0);
  Build({{1, 0}, {0, 1}}, {1, 2, 3}, a, b);
  EXPECT_EQ(SolveEquation(a, b, x), solveBadSize);
  Build({{1, 0}, {0, kNaN}}, {1, 2}, a, b);
  EXPECT_EQ(SolveEquation(a, b, x), solveNotFinite);
  dVecH none;
  EXPECT_EQ(SolveEquation(a, b, none), solveBadSize);
  EXPECT_EQ(DVecGet(x, 0), 9);
  EXPECT_EQ(DVecGet(x, 1), 9);
}

struct ExtremumCase {
  const char *what;
  realFuncT f;
  double lo, hi, tol;
  int mode;
  double x;
};

TEST(Numera, FindMinMaxTable) {
  const ExtremumCase cases[] = {
      {"parabola peak", [](double v) { return -(v - 2) * (v - 2) + 3; }, 0, 5, 1e-4, 1, 2},
      {"peak at the upper end", [](double v) { return v; }, -1, 4, 1e-4, 1, 4},
      {"peak at the lower end", [](double v) { return -v; }, -1, 4, 1e-4, 1, -1},
      // Two humps; the higher one is the narrower and lies second.
      {"global of two peaks", [](double v) { return std::exp(-(v - 0.2) * (v - 0.2) * 20) +
                                                    1.5 * std::exp(-(v - 1.3) * (v - 1.3) * 50); },
       -0.75, 1.75, 0.0005, 1, 1.3},
      {"interval given backwards", [](double v) { return std::sin(v); }, 3, 0, 1e-5, 1, std::numbers::pi / 2},
      {"minimum in mode 0", [](double v) { return (v - 1) * (v - 1); }, -3, 3, 1e-5, 0, 1},
      // Glide ratio of a cubic polar: best at the tangent from the origin.
      {"best glide", [](double v) { return v / (0.0025 * v * v - 0.11 * v + 1.9); }, 10, 40, 1.0 / 360, 1,
       std::sqrt(1.9 / 0.0025)},
      {"no number left of 1", [](double v) { return v < 1 ? kNaN : -v; }, 0, 3, 1e-4, 1, 1},
  };
  for (const auto &c : cases) {
    double x = 0, fx = 0;
    FindMinMax(c.f, c.lo, c.hi, c.tol, c.mode, x, fx);
    EXPECT_NEAR(x, c.x, c.tol) << c.what;
    EXPECT_EQ(fx, c.f(x)) << c.what;
  }
  double x = 0, fx = 0;
  FindMinMax([](double v) { return v * v; }, 2, 2, 0.001, 1, x, fx);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(fx, 4);
}

struct ZeroCase {
  const char *what;
  realFuncT f;
  double lo, hi;
  bool found;
  double x;
};

TEST(Numera, FindZeroTable) {
  const ZeroCase cases[] = {
      {"cosine", [](double v) { return std::cos(v); }, 0, 2, true, std::numbers::pi / 2},
      {"root at the lower end", [](double v) { return v - 1; }, 1, 3, true, 1},
      {"root at the upper end", [](double v) { return v - 3; }, 1, 3, true, 3},
      {"steep cubic", [](double v) { return v * v * v - 2 * v - 5; }, 2, 3, true, 2.0945514815423265},
      {"target beyond the end", [](double v) { return v - 5; }, 0, 3, false, 0},
      {"no sign change", [](double v) { return v * v + 1; }, -1, 1, false, 0},
      {"not a number", [](double) { return kNaN; }, -1, 1, false, 0},
      {"step function", [](double v) { return v < 0.3 ? -1.0 : 1.0; }, 0, 1, true, 0.3},
  };
  for (const auto &c : cases) {
    double x = -99;
    EXPECT_EQ(FindZero(c.f, c.lo, c.hi, 0.0005, 100, x), c.found) << c.what;
    if (c.found)
      EXPECT_NEAR(x, c.x, 0.0005) << c.what;
    else
      EXPECT_EQ(x, -99) << c.what;
  }
  // Too few steps for the tolerance.
  double x = -99;
  EXPECT_FALSE(FindZero([](double v) { return v < 0.123456 ? -1.0 : 1.0; }, 0, 1000, 1e-9, 3, x));
  EXPECT_EQ(x, -99);
}

}  // namespace
