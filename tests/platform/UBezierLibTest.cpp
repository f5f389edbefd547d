#include "platform/numerics/UBezierLib.h"

#include "support/TestSupport.h"
#include "util/UNumText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

Eigen::MatrixXd Rows(std::initializer_list<std::initializer_list<double>> rows) {
  Eigen::MatrixXd m(static_cast<Eigen::Index>(rows.size()), static_cast<Eigen::Index>(rows.begin()->size()));
  Eigen::Index r = 0;
  for (const auto &row : rows) {
    Eigen::Index c = 0;
    for (double v : row) m(r, c++) = v;
    ++r;
  }
  return m;
}

bool AllFinite(const Eigen::MatrixXd &m) { return m.allFinite(); }

TEST(UBezierLib, StraightLineThroughCollinearPoints) {
  bezierSplineT curve;
  ASSERT_TRUE(BezierSplineCreate(Rows({{0, 0}, {1, 1}, {2, 2}}), 3, curve));
  const double r2 = std::sqrt(2.0);
  ASSERT_EQ(curve.T.size(), 3);
  EXPECT_DOUBLE_EQ(curve.T[0], 0);
  EXPECT_DOUBLE_EQ(curve.T[1], r2);
  EXPECT_DOUBLE_EQ(curve.T[2], 2 * r2);
  ASSERT_EQ(curve.Control.rows(), 7);
  EXPECT_NEAR(curve.Control(1, 0), 1.0 / 3, 1e-12);
  EXPECT_NEAR(curve.Control(2, 1), 2.0 / 3, 1e-12);
  EXPECT_NEAR(curve.Tangents(0, 0), 1 / r2, 1e-12);

  Eigen::VectorXd v;
  EXPECT_EQ(BezierSplineEval(curve, v, 2.121), 1);
  ASSERT_EQ(v.size(), 2);
  EXPECT_NEAR(v[0], 1.5, 1e-3);
  EXPECT_NEAR(v[1], 1.5, 1e-3);
  BezierSplineEval(curve, v, 1.5 * r2);
  EXPECT_NEAR(v[0], 1.5, 1e-12);
  // Before the start and beyond the end the end segments' polynomials go on.
  EXPECT_EQ(BezierSplineEval(curve, v, -r2), 0);
  EXPECT_NEAR(v[0], -1, 1e-12);
  EXPECT_NEAR(v[1], -1, 1e-12);
  EXPECT_EQ(BezierSplineEval(curve, v, 4 * r2), 1);
  EXPECT_NEAR(v[0], 4, 1e-12);
}

// A bent track (time, altitude): the curve passes every point, and each
// join is smooth (the control rows either side of a point are in line).
TEST(UBezierLib, PassesThePointsWithSmoothJoins) {
  const Eigen::MatrixXd pts = Rows({{0, 100}, {1, 102}, {2, 101}, {3, 105}, {5, 110}, {6, 109}});
  bezierSplineT curve;
  ASSERT_TRUE(BezierSplineCreate(pts, 3, curve));
  Eigen::VectorXd v;
  for (Eigen::Index i = 0; i < pts.rows(); ++i) {
    BezierSplineEval(curve, v, curve.T[i]);
    EXPECT_NEAR((v - pts.row(i).transpose()).norm(), 0, 1e-9) << i;
    EXPECT_NEAR(curve.Tangents.row(i).norm(), 1, 1e-12) << i;
  }
  for (Eigen::Index i = 1; i + 1 < pts.rows(); ++i) {
    const Eigen::RowVectorXd in = curve.Control.row(3 * i) - curve.Control.row(3 * i - 1);
    const Eigen::RowVectorXd out = curve.Control.row(3 * i + 1) - curve.Control.row(3 * i);
    EXPECT_NEAR(in(0) * out(1) - in(1) * out(0), 0, 1e-9) << i;  // parallel
    EXPECT_GT(in.dot(out), 0) << i;                              // same direction
  }
}

TEST(UBezierLib, SolveForTime) {
  const Eigen::MatrixXd pts = Rows({{0, 100}, {1, 102}, {2, 101}, {3, 105}, {5, 110}, {6, 109}});
  bezierSplineT curve;
  ASSERT_TRUE(BezierSplineCreate(pts, 3, curve));
  const double tEnd = curve.T[curve.T.size() - 1];

  EXPECT_DOUBLE_EQ(BezierSplineSolve(curve, 0, 0, tEnd, 0), 0);  // the first point
  EXPECT_DOUBLE_EQ(BezierSplineSolve(curve, 0, 0, tEnd, 6), tEnd);  // the last point
  EXPECT_DOUBLE_EQ(BezierSplineSolve(curve, 0, 0, tEnd, 7.5), tEnd);  // beyond it: still the last
  EXPECT_DOUBLE_EQ(BezierSplineSolve(curve, 0, 0, tEnd, -1), 0);     // before the first
  EXPECT_DOUBLE_EQ(BezierSplineSolve(curve, 5, 0, tEnd, 2), 0);      // no such component
  EXPECT_DOUBLE_EQ(BezierSplineSolve(curve, -1, 0, tEnd, 2), 0);

  // Ascending then descending targets move the cached segment both ways.
  std::vector<double> targets;
  for (double t = 0; t <= 6; t += 0.25) targets.push_back(t);
  for (double t = 5.9; t >= 0; t -= 0.3) targets.push_back(t);
  Eigen::VectorXd v;
  for (double target : targets) {
    const double p = BezierSplineSolve(curve, 0, 0, tEnd, target);
    EXPECT_GE(p, 0);
    EXPECT_LE(p, tEnd);
    BezierSplineEval(curve, v, p);
    EXPECT_NEAR(v[0], target, 0.0005) << target;
  }
}

// Repeated points give zero-length chords and tangents without a NaN.
TEST(UBezierLib, RepeatedPointsAreGuarded) {
  bezierSplineT curve;
  ASSERT_TRUE(BezierSplineCreate(Rows({{0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {2, 3}}), 3, curve));
  EXPECT_TRUE(AllFinite(curve.Tangents));
  EXPECT_TRUE(AllFinite(curve.Control));
  Eigen::VectorXd v;
  for (double t = -1; t < 5; t += 0.1) {
    BezierSplineEval(curve, v, t);
    EXPECT_TRUE(v.allFinite()) << t;
  }
  for (double target : {0.0, 0.5, 1.0, 1.5, 2.0}) {
    const double p = BezierSplineSolve(curve, 0, 0, curve.T[5], target);
    EXPECT_TRUE(std::isfinite(p));
    BezierSplineEval(curve, v, p);
    EXPECT_NEAR(v[0], target, 0.001) << target;
  }

  bezierSplineT still;
  ASSERT_TRUE(BezierSplineCreate(Rows({{4, 4}, {4, 4}, {4, 4}}), 3, still));
  BezierSplineEval(still, v, 0.5);
  EXPECT_DOUBLE_EQ(v[0], 4);
  EXPECT_TRUE(AllFinite(still.Tangents));
}

TEST(UBezierLib, FewPointsAndBadArguments) {
  bezierSplineT two;
  ASSERT_TRUE(BezierSplineCreate(Rows({{0, 10}, {4, 13}}), 3, two));
  Eigen::VectorXd v;
  BezierSplineEval(two, v, 2.5);  // half the chord of length 5
  EXPECT_NEAR(v[0], 2, 1e-12);
  EXPECT_NEAR(v[1], 11.5, 1e-12);
  EXPECT_NEAR(BezierSplineSolve(two, 0, 0, 5, 2), 2.5, 0.0005);

  bezierSplineT one;
  ASSERT_TRUE(BezierSplineCreate(Rows({{7, 8, 9}}), 3, one));
  EXPECT_EQ(BezierSplineEval(one, v, 3), 0);
  EXPECT_EQ(v, Eigen::Vector3d(7, 8, 9));
  EXPECT_EQ(BezierSplineSolve(one, 0, 0, 0, 7), 0);

  bezierSplineT curve;
  EXPECT_FALSE(BezierSplineCreate(Eigen::MatrixXd(0, 2), 3, curve));
  EXPECT_FALSE(BezierSplineCreate(Rows({{0, 0}, {1, 1}}), 2, curve));
  EXPECT_EQ(curve.Degree, 0);
  EXPECT_EQ(BezierSplineEval(curve, v, 1), -1);
  EXPECT_EQ(v.size(), 0);
  EXPECT_EQ(BezierSplineSolve(curve, 0, 0, 1, 1), 0);

  ASSERT_TRUE(BezierSplineCreate(Rows({{0, 0}, {1, 1}, {2, 2}}), 3, curve));
  BezierSplineEval(curve, v, 2.5);
  EXPECT_EQ(curve.CachedSegment, 1);
  BezierSplineFree(curve);
  EXPECT_EQ(curve.Degree, 0);
  EXPECT_EQ(curve.T.size(), 0);
  EXPECT_EQ(curve.Control.size(), 0);
  EXPECT_EQ(curve.CachedSegment, 0);
}

// Fixes of B records: seconds since the first fix, latitude, longitude.
Eigen::MatrixXd ReadIgcTrack(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::array<double, 3>> fixes;
  std::string line;
  long long day = 0, lastSecs = -1, firstSecs = -1;
  while (std::getline(in, line)) {
    if (line.size() < 35 || line[0] != 'B') continue;
    auto num = [&](std::size_t pos, std::size_t len) { return ParseIntDot(std::string_view(line).substr(pos, len)); };
    auto hh = num(1, 2), mm = num(3, 2), ss = num(5, 2), latD = num(7, 2), latM = num(9, 5), lonD = num(15, 3),
         lonM = num(18, 5);
    if (!hh || !mm || !ss || !latD || !latM || !lonD || !lonM) continue;
    long long secs = *hh * 3600 + *mm * 60 + *ss + day;
    if (lastSecs >= 0 && secs < lastSecs) secs += 86400, day += 86400;  // past midnight UTC
    if (firstSecs < 0) firstSecs = secs;
    if (secs <= lastSecs) continue;  // the time component must grow
    lastSecs = secs;
    double lat = *latD + *latM / 60000.0, lon = *lonD + *lonM / 60000.0;
    if (line[14] == 'S') lat = -lat;
    if (line[23] == 'W') lon = -lon;
    fixes.push_back({static_cast<double>(secs - firstSecs), lat, lon});
  }
  Eigen::MatrixXd m(static_cast<Eigen::Index>(fixes.size()), 3);
  for (std::size_t i = 0; i < fixes.size(); ++i)
    for (int c = 0; c < 3; ++c) m(static_cast<Eigen::Index>(i), c) = fixes[i][c];
  return m;
}

// Real flights: solving every whole second of the track finds that time,
// and the position read there stays within the flight's area.
TEST(UBezierLib, ResamplesRealTracks) {
  QB_REQUIRE_SHARED_DATA("igc");
  int files = 0;
  for (const auto &file : qbtest::SharedDataFiles("igc", {".igc"})) {
    const Eigen::MatrixXd track = ReadIgcTrack(file);
    if (track.rows() < 10) continue;
    ++files;
    bezierSplineT curve;
    ASSERT_TRUE(BezierSplineCreate(track, 3, curve)) << file;
    const double tEnd = curve.T[curve.T.size() - 1];
    const double duration = track(track.rows() - 1, 0);
    const double latMin = track.col(1).minCoeff() - 0.01, latMax = track.col(1).maxCoeff() + 0.01;
    Eigen::VectorXd v;
    for (double t = 0; t <= duration; t += 1) {
      const double p = BezierSplineSolve(curve, 0, 0, tEnd, t);
      BezierSplineEval(curve, v, p);
      ASSERT_NEAR(v[0], t, 0.001) << file.filename() << " at " << t;
      ASSERT_GE(v[1], latMin) << file.filename() << " at " << t;
      ASSERT_LE(v[1], latMax) << file.filename() << " at " << t;
    }
    EXPECT_DOUBLE_EQ(BezierSplineSolve(curve, 0, 0, tEnd, duration + 10), tEnd);
  }
  if (files == 0) GTEST_SKIP() << "no IGC file with a track";
}

// Curves of three components take a path of their own. A fourth
// component that stays 0 adds exactly nothing to any chord or tangent, so
// the general path must give the same bits in the first three columns:
// random tracks with repeated points, equal times and steps below the
// smallest step divided by.
TEST(UBezierLib, ThreeComponentsGiveTheBitsOfTheGeneralPath) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  for (int n : {1, 2, 3, 4, 17, 500}) {
    Eigen::MatrixXd three(n, 3), four = Eigen::MatrixXd::Zero(n, 4);
    double t = 0, lat = 47, lon = 8;
    for (int i = 0; i < n; ++i) {
      const double r = next();
      if (r > 0.2) t += std::floor(next() * 3);  // repeated and equal times too
      if (r > 0.1) lat += (next() - 0.5) * 1e-3;
      if (r > 0.5) lon += (next() - 0.5) * 1e-13;  // below the smallest step
      three.row(i) << t, lat, lon;
      four.row(i).head(3) = three.row(i);
    }
    bezierSplineT a, b;
    ASSERT_TRUE(BezierSplineCreate(three, 3, a));
    ASSERT_TRUE(BezierSplineCreate(four, 3, b));
    for (Eigen::Index i = 0; i < n; ++i) EXPECT_EQ(a.T[i], b.T[i]) << n << " points, T " << i;
    for (Eigen::Index c = 0; c < 3; ++c) {
      for (Eigen::Index i = 0; i < n; ++i) EXPECT_EQ(a.Tangents(i, c), b.Tangents(i, c)) << n << " points, tangent " << i;
      for (Eigen::Index r = 0; r < a.Control.rows(); ++r)
        EXPECT_EQ(a.Control(r, c), b.Control(r, c)) << n << " points, control row " << r << " column " << c;
    }
  }
}

}  // namespace
