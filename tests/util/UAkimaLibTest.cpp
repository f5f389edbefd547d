#include "util/UAkimaLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double Line(double x) { return 2 * x + 1; }

std::vector<double> Apply(const std::vector<double> &xs, double (*f)(double)) {
  std::vector<double> ys;
  for (double x : xs) ys.push_back(f(x));
  return ys;
}

// x = 0..10, y = 0 but 4 at x = 5.
struct Spike {
  std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<double> y{0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0};
};

TEST(UAkimaLib, NoneCases) {
  const std::vector<double> x{0, 1, 2}, y{0, 1};
  akimaCurveT curve = AkimaCurveCreate(x, y, 0, 0, -1);
  EXPECT_EQ(curve, nullptr);
  EXPECT_EQ(AkimaCurveValue(curve, 1.0), 0.0);
  AkimaCurveFree(curve);
  EXPECT_EQ(curve, nullptr);
  EXPECT_EQ(AkimaCurveCreate(std::vector<double>{}, std::vector<double>{}, 0, 0, -1), nullptr);

  curve = AkimaCurveCreate(x, x, 0, 0, -1);
  ASSERT_NE(curve, nullptr);
  AkimaCurveFree(curve);
  EXPECT_EQ(curve, nullptr);
}

// Points on a line give that line between them and beyond both ends.
TEST(UAkimaLib, StraightLineIsExact) {
  const std::vector<std::vector<double>> spacings{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0.5, 2, 2.2, 5, 9}, {-3, 1, 1.5}};
  for (const auto &xs : spacings) {
    akimaCurveT curve = AkimaCurveCreate(xs, Apply(xs, Line), 0, 0, -1);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->count, static_cast<int>(xs.size()));
    ASSERT_EQ(curve->nodes.size(), xs.size());
    for (double x = xs.front() - 5; x <= xs.back() + 5; x += 0.37)
      EXPECT_NEAR(AkimaCurveValue(curve, x), Line(x), 1e-9) << x;
  }
}

// Every window on evenly spaced points is symmetric, so a line survives
// smoothing of any width and shape.
TEST(UAkimaLib, SmoothingKeepsAnEvenLine) {
  std::vector<double> xs;
  for (int i = 0; i < 20; ++i) xs.push_back(10.0 * i);
  const std::vector<double> ys = Apply(xs, Line);
  for (int window : {2, 3, 5, 100})
    for (double exponent : {0.5, 1.0, 2.0}) {
      akimaCurveT curve = AkimaCurveCreate(xs, ys, window, exponent, -1);
      ASSERT_NE(curve, nullptr);
      for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(curve->nodes[i].y, ys[i], 1e-9) << window;
      for (double x = -15; x < 205; x += 7.5) EXPECT_NEAR(AkimaCurveValue(curve, x), Line(x), 1e-9) << window;
    }
}

// With even spacing the outermost neighbours of a full window lie w x mean
// away and get weight 0: window 1 changes nothing, window 2 with exponent 1
// weighs the next neighbours 1/2.
TEST(UAkimaLib, SmoothingWeights) {
  const Spike s;
  akimaCurveT one = AkimaCurveCreate(s.x, s.y, 1, 1.0, -1);
  for (std::size_t i = 0; i < s.x.size(); ++i) EXPECT_NEAR(one->nodes[i].y, s.y[i], 1e-12) << i;

  akimaCurveT two = AkimaCurveCreate(s.x, s.y, 2, 1.0, -1);
  const double expected[] = {0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 0};
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    EXPECT_NEAR(two->nodes[i].y, expected[i], 1e-12) << i;
    EXPECT_NEAR(AkimaCurveValue(two, s.x[i]), expected[i], 1e-12) << i;  // the curve passes the smoothed points
  }

  // Exponent 2: the next neighbours weigh 1 - (1/2)^2 = 3/4.
  akimaCurveT square = AkimaCurveCreate(s.x, s.y, 2, 2.0, -1);
  EXPECT_NEAR(square->nodes[5].y, 4 / 2.5, 1e-12);
  EXPECT_NEAR(square->nodes[4].y, 0.75 * 4 / 2.5, 1e-12);
  EXPECT_NEAR(square->nodes[3].y, 0, 1e-12);
}

TEST(UAkimaLib, ToleranceLimitsTheSmoothing) {
  const Spike s;
  struct Case {
    double tolerance;
    double y4, y5;
  };
  const Case cases[] = {{0.5, 0.5, 3.5}, {-1, 1, 2}, {0, 0, 4}, {10, 1, 2}};
  for (const auto &c : cases) {
    akimaCurveT curve = AkimaCurveCreate(s.x, s.y, 2, 1.0, c.tolerance);
    EXPECT_NEAR(curve->nodes[4].y, c.y4, 1e-12) << c.tolerance;
    EXPECT_NEAR(curve->nodes[5].y, c.y5, 1e-12) << c.tolerance;
    EXPECT_NEAR(curve->nodes[6].y, c.y4, 1e-12) << c.tolerance;
    EXPECT_DOUBLE_EQ(curve->nodes[5].tolerance, c.tolerance);
  }
}

// Akima's curve does not overshoot a step: flat parts stay flat, and the
// step itself is the cubic with level ends.
TEST(UAkimaLib, StepWithoutOvershoot) {
  const std::vector<double> x{0, 1, 2, 3, 4, 5}, y{0, 0, 0, 1, 1, 1};
  akimaCurveT curve = AkimaCurveCreate(x, y, 0, 0, -1);
  EXPECT_DOUBLE_EQ(AkimaCurveValue(curve, 0.5), 0);
  EXPECT_DOUBLE_EQ(AkimaCurveValue(curve, 1.5), 0);
  EXPECT_NEAR(AkimaCurveValue(curve, 2.25), 3 * 0.0625 - 2 * 0.015625, 1e-12);
  EXPECT_NEAR(AkimaCurveValue(curve, 2.5), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(AkimaCurveValue(curve, 3.5), 1);
  EXPECT_DOUBLE_EQ(AkimaCurveValue(curve, 4.5), 1);
  EXPECT_DOUBLE_EQ(AkimaCurveValue(curve, 7), 1);
}

TEST(UAkimaLib, PassesThroughEveryPointAndCachesTheNode) {
  const std::vector<double> x{0, 0.7, 1.1, 2.5, 3, 4.2, 6};
  std::vector<double> y;
  for (double v : x) y.push_back(std::sin(v) * 100);
  akimaCurveT curve = AkimaCurveCreate(x, y, 0, 0, -1);
  for (std::size_t k = 0; k < x.size(); ++k) {
    EXPECT_NEAR(AkimaCurveValue(curve, x[k]), y[k], 1e-9) << k;
    // The cubic that begins at node k serves its x (the last node has none).
    EXPECT_EQ(curve->cachedIndex, static_cast<int>(std::min(k, x.size() - 2))) << k;
  }
  // Descending evaluation walks the cached node back.
  AkimaCurveValue(curve, 6.5);
  EXPECT_EQ(curve->cachedIndex, 5);
  AkimaCurveValue(curve, 1.0);
  EXPECT_EQ(curve->cachedIndex, 1);
  AkimaCurveValue(curve, -2.0);
  EXPECT_EQ(curve->cachedIndex, 0);
  // Before the first point the first interval's cubic goes on.
  const akimaNodeT &n0 = curve->nodes[0];
  const double d = -2.0;
  EXPECT_DOUBLE_EQ(AkimaCurveValue(curve, d), ((n0.a3 * d + n0.a2) * d + n0.a1) * d + n0.a0);
}

TEST(UAkimaLib, FewPointsAndRepeatedX) {
  const std::vector<double> one{5}, oneY{3};
  akimaCurveT c1 = AkimaCurveCreate(one, oneY, 3, 2, -1);
  EXPECT_DOUBLE_EQ(AkimaCurveValue(c1, -10), 3);
  EXPECT_DOUBLE_EQ(AkimaCurveValue(c1, 10), 3);

  const std::vector<double> two{0, 2}, twoY{1, 5};
  akimaCurveT c2 = AkimaCurveCreate(two, twoY, 3, 2, -1);
  EXPECT_DOUBLE_EQ(AkimaCurveValue(c2, 1), 3);
  EXPECT_DOUBLE_EQ(AkimaCurveValue(c2, 3), 7);

  const std::vector<double> rx{0, 1, 1, 2, 3, 3, 4}, ry{0, 1, 2, 3, 4, 5, 6};
  for (int window : {0, 2}) {
    akimaCurveT c = AkimaCurveCreate(rx, ry, window, 1.0, -1);
    for (double x = -1; x <= 5; x += 0.25) EXPECT_TRUE(std::isfinite(AkimaCurveValue(c, x))) << x;
  }
  const std::vector<double> same{2, 2, 2, 2};
  const std::vector<double> sameY{1, 2, 3, 4};
  akimaCurveT flat = AkimaCurveCreate(same, sameY, 2, 0.5, -1);
  EXPECT_TRUE(std::isfinite(AkimaCurveValue(flat, 2)));
}

}  // namespace
