// The polar model: the PADATA blob, averaging, the fit and its Bezier form,
// the instrument polars, the optimums, the value grid and the speed-to-fly
// table.
#include "flight/QBPolarModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "app/QBCnvLib.h"

namespace {

// Converts km/h to m/s, as 36 * kKmh is 10.
constexpr double kKmh = 1 / 3.6;

// Reads a little-endian 16-bit word at byte offset at: bytes 0x34, 0x12 give 0x1234.
unsigned Word(const std::string &b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | (static_cast<unsigned>(static_cast<std::uint8_t>(b[at + 1])) << 8);
}

// ---- blob ------------------------------------------------------------------------------

struct BlobCase {
  const char *name;
  double v, s;
  unsigned expV;
  int expS;
};

// Each point takes 5 bytes: a signed sink word at 174 in steps of 0.001 m/s, an airspeed word at
// 176 in steps of 0.005 m/s, and a flag byte at 178. 10.003 / 0.005 = 2000.6 rounds to 2001. Exact
// halves go to even: 2.5 gives 2 and -0.5 gives 0. Values beyond a field clamp to its limits, so
// 400 m/s becomes 65535 and -40 m/s becomes -32768.
TEST(PolarBlob, PointsAreStoredToTheNearestStepAndClampedToTheirFields) {
  const BlobCase cases[] = {
      {"10.002 m/s down", 10.002, -1.2344, 2000, -1234},
      {"10.003 m/s up", 10.003, -1.2346, 2001, -1235},
      {"half step to even", 0.0125, -0.0005, 2, 0},
      {"airspeed beyond the field", 400, -1, 65535, -1000},
      {"negative airspeed", -3, -1, 0, -1000},
      {"sink beyond the field", 10, -40, 2000, -32768},
      {"climb beyond the field", 10, 40, 2000, 32767},
  };
  for (const BlobCase &c : cases) {
    paDataT d;
    d.Points.emplace_back(true, c.v, c.s);
    const std::string b = WritePolarBlob(d);
    // One point gives 180 bytes and three give 190, so the size is 175 plus 5 per point.
    ASSERT_EQ(b.size(), 180u) << c.name;
    EXPECT_EQ(static_cast<std::int16_t>(Word(b, 174)), c.expS) << c.name;
    EXPECT_EQ(Word(b, 176), c.expV) << c.name;
  }
}

// The first four bytes hold the blob's whole length as a 32-bit value, and the word at 172 holds
// the point count. A flag byte is 0 for an active point and 1 for a switched-off one, and a 0 byte
// ends the blob. Read values may differ by half a storage step. Writing them again gives the same
// bytes, since they round back onto the same steps.
TEST(PolarBlob, RoundTripKeepsModelBlockPointsAndFlags) {
  paDataT d;
  d.Coef = {0.001, -0.05, 0.6, -3.2};
  d.Bezier = {12.5, 5.5, -1.4, 8.3, -0.6, 14.0, -2.9};
  d.Reserved[0] = 7;
  d.Reserved[79] = 9;
  d.Points = {{true, 8.0, -1.1}, {false, 9.5, -1.25}, {true, 11.005, -1.5}};
  const std::string b = WritePolarBlob(d);
  ASSERT_EQ(b.size(), PolarBlobSize(3));
  EXPECT_EQ(Word(b, 0) | (Word(b, 2) << 16), 190u);
  EXPECT_EQ(Word(b, 172), 3u);
  EXPECT_EQ(b[178], 0);
  EXPECT_EQ(b[183], 1);
  EXPECT_EQ(b.back(), 0);

  paDataT back;
  ReadPolarBlob(b, back, "Test");
  EXPECT_EQ(back.Coef, d.Coef);
  EXPECT_EQ(back.Bezier, d.Bezier);
  EXPECT_EQ(back.Reserved, d.Reserved);
  ASSERT_EQ(back.Points.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(back.Points[i].V, d.Points[i].V, 0.0025) << i;
    EXPECT_NEAR(back.Points[i].S, d.Points[i].S, 0.0005) << i;
    EXPECT_EQ(back.Points[i].Active, d.Points[i].Active) << i;
  }
  EXPECT_EQ(WritePolarBlob(back), b);
}

// Flag bytes 3 and 1 switch their points off, while 2 and 0x80 leave them on.
TEST(PolarBlob, OnlyBitZeroOfTheFlagsSwitchesOff) {
  paDataT d;
  d.Points = {{true, 8, -1}, {true, 9, -1}, {true, 10, -1}, {true, 11, -1}};
  std::string b = WritePolarBlob(d);
  const std::uint8_t flags[] = {3, 2, 1, 0x80};
  for (int i = 0; i < 4; ++i) b[178 + 5 * i] = static_cast<char>(flags[i]);
  paDataT back;
  ReadPolarBlob(b, back, "x");
  EXPECT_FALSE(back.Points[0].Active);
  EXPECT_TRUE(back.Points[1].Active);
  EXPECT_FALSE(back.Points[2].Active);
  EXPECT_TRUE(back.Points[3].Active);
}

// Each truncated blob must throw EPolarDataError with the polar's name in its message, leaving
// Points empty and Coef as it was. The three cuts are: 183 bytes ends just before the second flag,
// 100 bytes ends before the count at 172, and a count of 3 needs 189 bytes but gets 188.
TEST(PolarBlob, ShortBlobIsRefusedNamingThePolarAndLeavesTheRecord) {
  paDataT d;
  d.Points = {{true, 8, -1}, {true, 9, -1}};
  const std::string good = WritePolarBlob(d);
  // Cut before the last point's flag; before the count; the count says more.
  std::string more = good;
  more[172] = 3;
  for (const std::string &bad : {good.substr(0, 183), good.substr(0, 100), more.substr(0, 188)}) {
    paDataT back;
    back.Coef = {1, 2, 3, 4};
    try {
      ReadPolarBlob(bad, back, "Ridge 3");
      ADD_FAILURE() << bad.size();
    } catch (const EPolarDataError &e) {
      EXPECT_NE(std::string(e.what()).find("Ridge 3"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(back.Points.empty());
    EXPECT_EQ(back.Coef, (std::array<double, 4>{1, 2, 3, 4}));
  }
  // The trailing byte is not needed.
  paDataT back;
  // Two points need 184 bytes, which is one short of the 185 written.
  ReadPolarBlob(good.substr(0, good.size() - 1), back, "x");
  EXPECT_EQ(back.Points.size(), 2u);
}

// ---- averaging -------------------------------------------------------------------------

TEST(PolarAverage, GroupsEqualAirspeedsWithMeanAndSampleDeviation) {
  // Points with equal airspeed form one group, and the switched-off 9 m/s point is left out, so
  // that group is just -1.0 with deviation 0. The 10 m/s group averages -1.4, -1.0 and -1.2 to
  // -1.2; its sample deviation is sqrt((0.04 + 0.04 + 0) / 2) = 0.2.
  polarModelT m;
  m.Data.Points = {{true, 10, -1.4}, {true, 9, -1.0}, {true, 10, -1.0}, {false, 9, -0.2},
                   {true, 10, -1.2}, {true, 12, -1.6}};
  m.AveragePoints();
  const paDataT &d = m.Data;
  ASSERT_EQ(d.Averaged.size(), 3u);
  EXPECT_DOUBLE_EQ(d.Averaged[0].V, 9);
  EXPECT_DOUBLE_EQ(d.Averaged[0].S, -1.0);
  EXPECT_DOUBLE_EQ(d.Averaged[0].Sigma, 0);
  EXPECT_NEAR(d.Averaged[1].S, -1.2, 1e-12);
  EXPECT_NEAR(d.Averaged[1].Sigma, 0.2, 1e-12);
  EXPECT_DOUBLE_EQ(d.Averaged[2].S, -1.6);
  // The switched-off point counts nowhere: not the least sink, not the range.
  EXPECT_DOUBLE_EQ(d.SOpt[0], -1.0);
  EXPECT_DOUBLE_EQ(d.Stats[3], -1.0);
  EXPECT_DOUBLE_EQ(d.Stats[2], -1.6);
  // Stats[0] is the horizontal speed at least sink, sqrt(9² - (-1.0)²) = sqrt(80).
  EXPECT_NEAR(d.Stats[0], std::sqrt(81 - 1.0), 1e-12);
  // Sorted: airspeed up, sink down within one airspeed.
  EXPECT_DOUBLE_EQ(d.Points[0].S, -0.2);
  EXPECT_DOUBLE_EQ(d.Points[2].S, -1.0);
  EXPECT_DOUBLE_EQ(d.Points[4].S, -1.4);
  // Zero speeds filled from the points.
  EXPECT_DOUBLE_EQ(d.VMin, 9);
  EXPECT_DOUBLE_EQ(d.VMax, 12);
  EXPECT_DOUBLE_EQ(d.SMin, -1.0);
}

// With no points, averaging touches nothing. With every point off, it zeroes Stats, and the fit
// returns -11 and puts defaults in place. Those defaults are a sink range down to -4 and a ratio
// of 7, VMin 15 and VMax 50 km/h, and a Bezier from 20 km/h ending at -3.5 m/s. Its b[0] equals
// the summed lengths of the two control segments.
TEST(PolarAverage, NoPointsLeaveEverythingAndAllOffGetTheDefaultsAtTheFit) {
  polarModelT m;
  m.Data.Stats = {1, 2, 3, 4, 5, 6};
  m.Data.VOpt = {7, 8};
  m.AveragePoints();
  EXPECT_EQ(m.Data.Stats, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(m.Data.VOpt, (std::array<double, 2>{7, 8}));

  polarModelT off;
  off.Data.Points = {{false, 9, -1}, {false, 10, -1.1}};
  off.AveragePoints();
  EXPECT_EQ(off.Data.Stats, (std::array<double, 6>{}));
  off.FitPolar();
  EXPECT_EQ(off.Data.Stat, -11);
  EXPECT_EQ(off.Data.Stats, (std::array<double, 6>{0, 0, -4, 0, 0, 7}));
  EXPECT_NEAR(off.Data.VMin * 3.6, 15, 1e-12);
  EXPECT_NEAR(off.Data.VMax * 3.6, 50, 1e-12);
  const auto &b = off.Data.WorkBezier;
  EXPECT_NEAR(b[1] * 3.6, 20, 1e-12);
  EXPECT_DOUBLE_EQ(b[6], -3.5);
  EXPECT_NEAR(b[0], std::hypot(b[1] - b[3], b[2] - b[4]) + std::hypot(b[3] - b[5], b[4] - b[6]), 1e-12);
}

TEST(PolarBezier, TwoAveragedPointsGiveControlPointsButNoFit) {
  polarModelT m;
  m.Data.Points = {{true, 8, -1.0}, {true, 14, -2.0}};
  m.AveragePoints();
  m.FitPolar();
  EXPECT_EQ(m.Data.Stat, -11);
  const auto &b = m.Data.WorkBezier;
  const double f = std::sqrt(63.0), g = std::sqrt(192.0);
  EXPECT_NEAR(b[0], std::hypot(g - f, 1.0), 1e-12);
  EXPECT_NEAR(b[1], f, 1e-12);
  EXPECT_DOUBLE_EQ(b[2], -1.0);
  EXPECT_NEAR(b[3], f + (g - f) / 3, 1e-12);
  EXPECT_DOUBLE_EQ(b[4], -0.5);
  EXPECT_NEAR(b[5], g, 1e-12);
  EXPECT_DOUBLE_EQ(b[6], -2.0);
}

// ---- fit -------------------------------------------------------------------------------

double Cubic(const std::array<double, 4> &c, double x) { return ((c[0] * x + c[1]) * x + c[2]) * x + c[3]; }

// At the fit's fixed point every step is zero: Σ e³·xᵏ = 0 for k = 0..3.
void ExpectFixedPoint(const std::vector<double> &x, const std::vector<double> &y, const std::array<double, 4> &c) {
  for (int k = 0; k <= 3; ++k) {
    double sum = 0, scale = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double e = Cubic(c, x[i]) - y[i];
      sum += e * e * e * std::pow(x[i], k);
      scale += std::abs(e * e * e) * std::pow(x[i], k);
    }
    // Each sum is judged against 5% of its own term magnitudes, and 1e-9 allows for all-zero
    // residuals.
    EXPECT_LE(std::abs(sum), 0.05 * scale + 1e-9) << "k " << k;
  }
}

TEST(PolarFit, NoisyCubicReachesTheFixedPointOfTheIteration) {
  const std::array<double, 4> truth = {-0.0015, 0.04, -0.42, 0.35};
  // A fixed seed keeps the 21 noisy samples, spaced 0.5 from 6 to 16, the same on every run.
  std::mt19937 gen(42);
  std::normal_distribution<double> noise(0, 0.05);
  std::vector<double> x, y;
  for (double v = 6; v <= 16; v += 0.5) {
    x.push_back(v);
    y.push_back(Cubic(truth, v) + noise(gen));
  }
  std::array<double, 4> c;
  ASSERT_EQ(FitPolarCubic(x, y, c), 0);
  ExpectFixedPoint(x, y, c);
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(Cubic(c, x[i]), Cubic(truth, x[i]), 0.15) << x[i];
}

// Fewer than four points, or collinear points, still yield status 0 and a curve through every
// point within 0.02; two points give -11.
TEST(PolarFit, RankDeficientSystemsStillGiveACurve) {
  struct Case {
    const char *name;
    std::vector<double> x, y;
  };
  const Case cases[] = {
      {"three points", {7, 10, 14}, {-1.0, -1.1, -2.2}},
      {"points on a line", {7, 9, 11, 13}, {-0.9, -1.3, -1.7, -2.1}},
      {"three points on a line", {8, 10, 12}, {-1, -1.5, -2}},
  };
  for (const Case &c : cases) {
    std::array<double, 4> coef;
    ASSERT_EQ(FitPolarCubic(c.x, c.y, coef), 0) << c.name;
    for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(Cubic(coef, c.x[i]), c.y[i], 0.02) << c.name << " " << i;
  }
  std::array<double, 4> coef;
  EXPECT_EQ(FitPolarCubic({7, 9}, {-1, -1.2}, coef), -11);
}

// Points of a polar: sinks of S(Vh) = −0.02·Vh² + 0.36·Vh − 2.62 with least
// sink −1.0 m/s at Vh 9 m/s and best glide at Vh √131.
polarModelT KnownPolar() {
  polarModelT m;
  for (double vh = 6; vh <= 16; vh += 1) {
    const double s = -0.02 * vh * vh + 0.36 * vh - 2.62;
    // Each point stores airspeed sqrt(Vh² + S²), so that averaging's horizontal speed recovers the
    // Vh of the formula for the eleven speeds from 6 to 16.
    m.Data.Points.emplace_back(true, std::sqrt(vh * vh + s * s), s);
  }
  m.AveragePoints();
  m.FitPolar();
  return m;
}

// The fit is in horizontal speed, so the cubic term is near 0 and the quadratic near -0.02.
// ROpt[1] is Vh divided by the sink magnitude at best glide. The Bezier ends sit on the cubic at
// Vh 6 and 16, and finite-difference slopes check that P1 lies on both end tangents.
TEST(PolarFit, FittedCurveGetsItsBezierFormDeviationAndOptimums) {
  polarModelT m = KnownPolar();
  const paDataT &d = m.Data;
  ASSERT_EQ(d.Stat, 0);
  EXPECT_NEAR(d.Coef[0], 0, 1e-4);
  EXPECT_NEAR(d.Coef[1], -0.02, 2e-3);
  EXPECT_LT(d.Dev[2], 0.01);
  EXPECT_NEAR(d.VOpt[0], 9, 0.05);
  EXPECT_NEAR(d.SOpt[0], -1.0, 0.005);
  EXPECT_NEAR(d.VOpt[1], std::sqrt(131.0), 0.05);
  EXPECT_NEAR(d.ROpt[1], std::sqrt(131.0) / (0.04 * 131 - 0.36 * std::sqrt(131.0) + 2.62 - 0.02 * 131), 0.01);
  EXPECT_DOUBLE_EQ(d.Stats[3], d.SOpt[0]);
  EXPECT_DOUBLE_EQ(d.Stats[5], d.ROpt[1]);
  // Bezier ends on the cubic; P1 where the end tangents meet.
  const auto &b = d.WorkBezier;
  EXPECT_NEAR(b[1], 6, 1e-9);
  EXPECT_NEAR(b[2], m.CubicSink(6), 1e-12);
  EXPECT_NEAR(b[5], 16, 1e-9);
  const double slope0 = (m.CubicSink(6.001) - m.CubicSink(6)) / 0.001;
  EXPECT_NEAR(b[4] - b[2], slope0 * (b[3] - b[1]), 1e-3);
  const double slope2 = (m.CubicSink(16) - m.CubicSink(15.999)) / 0.001;
  EXPECT_NEAR(b[6] - b[4], slope2 * (b[5] - b[3]), 1e-3);
}

TEST(PolarCurve, AirspeedSearchAndCurveSwitchByKind) {
  polarModelT m = KnownPolar();
  // The search finds the curve point whose airspeed, hypot(Vh, S), is 10.
  const polarPointT p = m.PointAtAirspeed(10);
  EXPECT_NEAR(std::hypot(p.Vh, p.S), 10, 0.01);
  EXPECT_NEAR(p.S, m.CubicSink(p.Vh), 1e-12);
  // The Bezier form of the same curve follows it closely.
  m.Data.Stat = kPolarManual;
  for (double vh : {7.0, 10.0, 14.0}) EXPECT_NEAR(m.SinkAt(vh), -0.02 * vh * vh + 0.36 * vh - 2.62, 0.05) << vh;
  const polarPointT q = m.PointAtAirspeed(10);
  EXPECT_NEAR(std::hypot(q.Vh, q.S), 10, 0.01);
  // Speeds near the middle of the curve, where the search's first step
  // already lands within its tolerance.
  m.Data.Stat = 0;
  for (double vh : {11.0, 11.001, 10.999, 11.002, 6.0, 16.0, 18.0})
    EXPECT_NEAR(m.BezierSink(vh), m.CubicSink(vh), 0.001) << vh;
  m.Data.Stat = -1;
  EXPECT_EQ(m.SinkAt(10), 0);
  EXPECT_EQ(m.PointAtAirspeed(10).Vh, 0);
}

TEST(PolarCurve, NoGlideRatioWhereTheCurveDoesNotSink) {
  polarModelT m;
  m.Data.Stat = 0;
  m.Data.Coef = {0, 0, -0.5, 4};  // crosses zero sink at Vh 8
  // Sink is -0.5·Vh + 4, which climbs at Vh 4 and is zero at 8, so both give 0; at 10 the sink is
  // -1 and the ratio is 10 / 1.
  EXPECT_EQ(m.RatioAt(4), 0);
  EXPECT_EQ(m.RatioAt(8), 0);
  EXPECT_NEAR(m.RatioAt(10), 10.0, 1e-12);
}

// ---- optimums and tables ---------------------------------------------------------------

TEST(PolarOptimums, SearchStaysInsideTheAveragedRange) {
  polarModelT m;
  for (double vh : {10.0, 12.0, 14.0, 16.0}) m.Data.Points.emplace_back(true, vh, -0.1 * vh);
  m.AveragePoints();
  m.Data.Stat = 0;
  m.Data.Coef = {0, 0, -0.1, 0};  // least sink at the slowest point
  m.CalcOptimums();
  EXPECT_NEAR(m.Data.VOpt[0], m.Data.Averaged.front().HorizontalSpeed(), 1.0 / 360);
}

// Row 0 holds wind headings from -40 to +40 km/h in steps of 5, with zero wind at column 9 left
// blank. Column 0 holds air sink from 0 to 4.0 m/s in steps of 0.5, with 0 left blank. Results
// above VMax show as VMax followed by a plus.
TEST(PolarTables, SpeedToFlyAtNoWindIsBestGlideAndStrongHeadwindCapped) {
  polarModelT m = KnownPolar();
  m.Data.VMin = 25 * kKmh;
  m.Data.VMax = 60 * kKmh;
  const auto t = m.CalcSpeedToFly();
  ASSERT_EQ(t.size(), 10u);
  ASSERT_EQ(t[0].size(), 18u);
  EXPECT_TRUE(m.TableValid);
  EXPECT_EQ(m.Wind, 0);
  EXPECT_EQ(t[0][0], "m/s, km/h");
  EXPECT_EQ(t[0][9], "");
  EXPECT_EQ(t[0][10], "+5.0");
  EXPECT_EQ(t[0][1], "-40.0");
  EXPECT_EQ(t[1][0], "");
  EXPECT_EQ(t[2][0], "0.5");
  // Cell (9, 1): the airspeed of best glide.
  const double vh = std::sqrt(131.0), s = -0.02 * 131 + 0.36 * vh - 2.62;
  EXPECT_EQ(t[1][9], SpeedToStr(std::hypot(vh, s) * 3.6, false, false));
  // Head wind 40 km/h in air sinking 4 m/s: faster than VMax.
  EXPECT_EQ(t[9][1], "60.0+");
  // Tail wind: slower than without wind.
  EXPECT_LT(std::stod(t[1][17]), std::stod(t[1][9]));

  polarModelT none;
  none.Data.Stat = -1;
  EXPECT_TRUE(none.CalcSpeedToFly().empty());
}

// Rows 1 and 6 hold VMin and VMax, row 3 the least sink and row 4 best glide. Columns 1 to 4 give
// airspeed, horizontal speed, sink in tenths with two decimals, and ratio.
TEST(PolarTables, ValueGridRowsFollowTheCurve) {
  polarModelT m = KnownPolar();
  m.Data.VMin = 25 * kKmh;
  m.Data.VMax = 60 * kKmh;
  const auto g = m.FillPolarGrid();
  ASSERT_EQ(g.size(), 7u);
  EXPECT_EQ(g[1][1], "25.0");
  EXPECT_EQ(g[6][1], "60.0");
  const polarPointT p = m.PointAtAirspeed(25 * kKmh);
  EXPECT_EQ(g[1][2], SpeedToStr(p.Vh * 3.6, false, false));
  EXPECT_EQ(g[3][3], VarioToStrDec(m.Data.SOpt[0] * 10, 2, false, false));
  EXPECT_EQ(g[4][4], RatioToStr(m.Data.ROpt[1]));
}

// ---- instrument polars -----------------------------------------------------------------

TEST(PolarInstrument, FitNeedsFourAirspeeds) {
  struct Case {
    int last;  // last index with a value, from index 0
    bool fitted;
  };
  for (const Case c : {Case{2, false}, Case{3, true}, Case{20, true}}) {
    polarModelT m;
    instPolarRecT &r = m.InstPolars[1].Rec;
    r.ipValid = true;
    for (int k = 0; k <= c.last; ++k) r.ipSink[k] = static_cast<std::int16_t>(-8 - k);
    m.FitInstPolar(2);
    EXPECT_EQ(m.InstPolars[1].Fitted, c.fitted) << c.last;
    if (c.fitted) {
      EXPECT_NEAR(Cubic(m.InstPolars[1].Cubic, InstPolarAirspeed(1)), -0.9, 0.05);
    }
  }
}

// Indexes 5 to 15 are the ones whose airspeeds fall between 30 and 50 km/h; each holds lround(sink
// * 10) and the rest stay 0. ipFirstSpeed and ipLastSpeed are in km/h, and ipMin and ipMax are the
// extremes over the filled indexes.
TEST(PolarInstrument, SendFillsTheSpeedsBetweenVMinAndVMax) {
  polarModelT m = KnownPolar();
  m.Data.VMin = 30 * kKmh;
  m.Data.VMax = 50 * kKmh;
  m.FillInstPolarForSend(3);
  const instPolarRecT &r = m.InstPolars[2].Rec;
  EXPECT_TRUE(r.ipValid);
  for (int k = 0; k < kInstPolarSinks; ++k) {
    if (k >= 5 && k <= 15) {
      const polarPointT p = m.PointAtAirspeed(InstPolarAirspeed(k));
      EXPECT_EQ(r.ipSink[k], std::lround(p.S * 10)) << k;
      EXPECT_NE(r.ipSink[k], 0) << k;
    } else {
      EXPECT_EQ(r.ipSink[k], 0) << k;
    }
  }
  EXPECT_EQ(r.ipFirstSpeed, 30);
  EXPECT_EQ(r.ipLastSpeed, 50);
  EXPECT_EQ(r.ipMax, *std::max_element(r.ipSink.begin() + 5, r.ipSink.begin() + 16));
  EXPECT_EQ(r.ipMin, *std::min_element(r.ipSink.begin() + 5, r.ipSink.begin() + 16));

  // A sink beyond a byte is clamped, not wrapped.
  polarModelT steep;
  steep.Data.Stat = 0;
  // A constant -20 m/s is -200 tenths, which clamps to -128.
  steep.Data.Coef = {0, 0, 0, -20};
  steep.Data.VMin = 30 * kKmh;
  steep.Data.VMax = 34 * kKmh;
  steep.FillInstPolarForSend(1);
  EXPECT_EQ(steep.InstPolars[0].Rec.ipSink[5], -128);
  EXPECT_EQ(steep.InstPolars[0].Rec.ipMin, -128);
}

// An invalid record makes the call return false. Setting Coef[0] to 5 shows that the refit
// replaces the old coefficients. Indexes 3 to 20 become 18 points, the first at 26 km/h, and VMin
// follows that first point.
TEST(PolarInstrument, ApplyMakesTheTableThePointsAndRefits) {
  polarModelT m = KnownPolar();
  m.Data.Coef[0] = 5;
  EXPECT_FALSE(m.ApplyInstPolar(1));
  instPolarRecT &r = m.InstPolars[0].Rec;
  r.ipValid = true;
  for (int k = 3; k <= 20; ++k) r.ipSink[k] = static_cast<std::int16_t>(-10 - (k - 8) * (k - 8) / 4);
  ASSERT_TRUE(m.ApplyInstPolar(1));
  EXPECT_EQ(m.Data.Points.size(), 18u);
  EXPECT_NEAR(m.Data.Points.front().V * 3.6, 26, 1e-9);
  EXPECT_DOUBLE_EQ(m.Data.Points.front().S, r.ipSink[3] / 10.0);
  EXPECT_EQ(m.Data.Stat, 0);
  EXPECT_NEAR(m.Data.VMin * 3.6, 26, 1e-9);
  EXPECT_LT(m.Data.Dev[2], 0.1);
}

}  // namespace
