// The contest optimisation: factors, budgets, the FAI and closing limits, the
// results on shaped tracks, and the search against the independent reference
// on random tracks.
#include <gtest/gtest.h>

#include <random>

#include "ContestTestSupport.h"
#include "ReferenceOptimiser.h"
#include "optimise.h"
#include "thinning.h"
#include "trackdata.h"

namespace {

using hmtest::Course;
using hmtest::Fix;

constexpr double kMetre = 0.001;

TEST(FactorsOf, GivesTheXcAndTheOlcFactors) {
  hm::FactorSet xc = hm::FactorsOf(0), olc = hm::FactorsOf(1);
  EXPECT_EQ(xc.freeDistance, 1.0);
  EXPECT_EQ(xc.flatTriangle, 1.2);
  EXPECT_EQ(xc.faiTriangle, 1.4);
  EXPECT_EQ(olc.freeDistance, 1.5);
  EXPECT_EQ(olc.flatTriangle, 1.75);
  EXPECT_EQ(olc.faiTriangle, 2.0);
}

TEST(ThinningCount, FollowsTheAccuracyMode) {
  EXPECT_EQ(hm::ThinningCount(0), 512u);
  EXPECT_EQ(hm::ThinningCount(1), 1024u);
  EXPECT_EQ(hm::ThinningCount(2), 2048u);
  EXPECT_EQ(hm::ThinningCount(3), 4096u);
  EXPECT_EQ(hm::ThinningCount(4), 512u);
  EXPECT_EQ(hm::ThinningCount(-1), 512u);
}

TEST(TriangleLimits, ALegOfExactly28PerCentIsFai) {
  EXPECT_TRUE(hm::IsFaiTriangle(28, 36, 36));
  EXPECT_TRUE(hm::IsFaiTriangle(36, 28, 36));
  EXPECT_TRUE(hm::IsFaiTriangle(36, 36, 28));
  EXPECT_FALSE(hm::IsFaiTriangle(27.999, 36.001, 36));
  EXPECT_FALSE(hm::IsFaiTriangle(36, 36.001, 27.999));
  EXPECT_TRUE(hm::IsFaiTriangle(1, 1, 1));
}

TEST(TriangleLimits, AGapOfExactlyAFifthCloses) {
  EXPECT_TRUE(hm::IsClosedTriangle(100, 20));
  EXPECT_TRUE(hm::IsClosedTriangle(100, 0));
  EXPECT_FALSE(hm::IsClosedTriangle(100, 20.000001));
}

// Optimises `pts` with the factor set and returns the result.
hm::ContestResult Optimise(const std::vector<hm::GeoPointRef> &pts, int factorSet = 0) {
  hm::ContestResult r;
  r.factors = hm::FactorsOf(factorSet);
  hm::ContestProgress progress;
  EXPECT_EQ(r.OptimiseContest(pts, progress), hm::OptimiseStatus::Done);
  return r;
}

reftest::ReferenceResult Reference(const std::vector<hm::GeoPointRef> &pts) {
  std::vector<reftest::LatLon> ll;
  for (const auto &p : hm::SpeedFilter(pts, 200)) ll.push_back({p->latitude, p->longitude});
  return reftest::Optimise(ll);
}

TEST(OptimiseContest, AStraightTrackGivesItsLengthAndNoTriangle) {
  auto pts = Course({{46, 8}, {46.5, 8.5}}, 80);
  hm::ContestResult r = Optimise(pts);
  // The speed filter drops the first and the last fix.
  EXPECT_NEAR(r.courseLength[hm::kFreeDistance], hm::DistanceKm(*pts[1], *pts[79]), kMetre);
  EXPECT_EQ(r.closingGap[hm::kFreeDistance], 0);
  EXPECT_TRUE(r.found[hm::kFreeDistance]);
  EXPECT_FALSE(r.found[hm::kFaiTriangle]);
  EXPECT_FALSE(r.found[hm::kFlatTriangle]);
  EXPECT_EQ(r.resultType, hm::kFreeDistance);
  EXPECT_EQ(r.pointLists[hm::kFreeDistance][0].index, 1);
  EXPECT_EQ(r.pointLists[hm::kFreeDistance][4].index, 79);
  EXPECT_EQ(r.filteredPoints, 79u);
}

// Round an almost equilateral triangle of about 140 km back to the start.
std::vector<hm::GeoPointRef> FaiTrack() { return Course({{46, 8}, {46, 8.6}, {46.4, 8.3}, {46.001, 8.001}}, 40); }

TEST(OptimiseContest, AClosedFaiTriangleIsTheBestResult) {
  auto pts = FaiTrack();
  hm::ContestResult r = Optimise(pts);
  ASSERT_TRUE(r.found[hm::kFaiTriangle]);
  EXPECT_TRUE(r.closed[hm::kFaiTriangle]);
  double sides = hm::DistanceKm(*pts[40], *pts[80]) + hm::DistanceKm(*pts[80], *pts[0]) +
                 hm::DistanceKm(*pts[0], *pts[40]);
  // The speed filter drops the first fix, which was the first corner.
  EXPECT_NEAR(r.courseLength[hm::kFaiTriangle] - r.closingGap[hm::kFaiTriangle], sides, 5.0);
  EXPECT_EQ(r.pointLists[hm::kFaiTriangle][2].index, 40);
  EXPECT_EQ(r.pointLists[hm::kFaiTriangle][3].index, 80);
  EXPECT_EQ(r.resultType, hm::kFaiTriangle);
  // The FAI triangle is also the best flat one.
  EXPECT_EQ(r.courseLength[hm::kFlatTriangle], r.courseLength[hm::kFaiTriangle]);
  EXPECT_EQ(r.closingGap[hm::kFlatTriangle], r.closingGap[hm::kFaiTriangle]);
  EXPECT_EQ(r.pointLists[hm::kFlatTriangle][2].index, r.pointLists[hm::kFaiTriangle][2].index);
  reftest::ReferenceResult ref = Reference(pts);
  EXPECT_NEAR(r.courseLength[0] - r.closingGap[0], ref.bestFai, kMetre);
  EXPECT_NEAR(r.courseLength[2], ref.freeDistance, kMetre);
}

struct FactorCase {
  int factorSet;
  int type;
  double factor;
};

class FactorTest : public ::testing::TestWithParam<FactorCase> {};

TEST_P(FactorTest, PointsAreTheScoredDistanceTimesTheFactor) {
  hm::ContestResult r = Optimise(FaiTrack(), GetParam().factorSet);
  int t = GetParam().type;
  ASSERT_TRUE(r.found[t]);
  EXPECT_NEAR(r.points[t], (r.courseLength[t] - r.closingGap[t]) * GetParam().factor, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(BothSets, FactorTest,
                         ::testing::Values(FactorCase{0, hm::kFreeDistance, 1.0}, FactorCase{0, hm::kFlatTriangle, 1.2},
                                           FactorCase{0, hm::kFaiTriangle, 1.4}, FactorCase{1, hm::kFreeDistance, 1.5},
                                           FactorCase{1, hm::kFlatTriangle, 1.75},
                                           FactorCase{1, hm::kFaiTriangle, 2.0}));

TEST(OptimiseContest, TheClosingGapMayStartBeforeTheFirstTurnpointAndEndBeforeTheLastFix) {
  // From the start west to the first turnpoint, round the triangle back to the
  // start, then 3 km on into the triangle: the closing gap runs from the start
  // to the fix back at it, neither the first turnpoint nor the last fix.
  auto pts = Course({{46, 8}, {46, 7.9}, {46, 8.6}, {46.4, 8.3}, {46.0001, 8.0001}, {46.02, 8.03}}, 40);
  hm::ContestResult r = Optimise(pts);
  ASSERT_TRUE(r.found[hm::kFaiTriangle]);
  EXPECT_LT(r.closingGap[hm::kFaiTriangle], 0.5);
  EXPECT_LT(r.pointLists[hm::kFaiTriangle][0].index, 10);
  EXPECT_EQ(r.pointLists[hm::kFaiTriangle][1].index, 40);
  EXPECT_EQ(r.pointLists[hm::kFaiTriangle][4].index, 160);
  EXPECT_NEAR(r.courseLength[0] - r.closingGap[0], Reference(pts).bestFai, kMetre);
}

TEST(OptimiseContest, AFlatTriangleBeatsASmallerFaiTriangle) {
  // A long thin triangle: 60 + 60 + 25 km, the short side 17 %.
  auto pts = Course({{46, 8}, {46, 8.78}, {46.22, 8.39}, {46.0005, 8.0005}}, 40);
  hm::ContestResult r = Optimise(pts);
  reftest::ReferenceResult ref = Reference(pts);
  ASSERT_TRUE(r.found[hm::kFlatTriangle]);
  EXPECT_FALSE(hm::IsFaiTriangle(hm::DistanceKm(r.pointLists[1][1], r.pointLists[1][2]),
                                 hm::DistanceKm(r.pointLists[1][2], r.pointLists[1][3]),
                                 hm::DistanceKm(r.pointLists[1][3], r.pointLists[1][1])));
  EXPECT_NEAR(r.courseLength[1] - r.closingGap[1], ref.bestTriangle, kMetre);
  EXPECT_EQ(r.found[hm::kFaiTriangle], ref.faiTriangle);
  if (ref.faiTriangle) {
    EXPECT_NEAR(r.courseLength[0] - r.closingGap[0], ref.bestFai, kMetre);
  }
  EXPECT_GT(r.courseLength[1] - r.closingGap[1], r.courseLength[0] - r.closingGap[0]);
}

// Start, three corners and a finish with the fixes between them, and one
// extra fix at each end for the speed filter to drop.
std::vector<hm::GeoPointRef> Corners(const std::vector<std::pair<double, double>> &corners) {
  std::vector<std::pair<double, double>> all = corners;
  all.insert(all.begin(), corners.front());
  all.push_back(corners.back());
  return Course(all, 4, 300);
}

// Finds the first parameter from 0 up (in steps of 0.05) at which `holds`
// no longer holds for the reference, then by bisection the turning point to
// the last bit of a double, and checks that the tool agrees on both sides.
template <typename Track, typename Holds, typename Found>
void CheckBoundary(Track track, Holds holds, Found found) {
  double lo = 0, hi = 0.05;
  ASSERT_TRUE(holds(Reference(track(lo))));
  while (hi < 3 && holds(Reference(track(hi)))) {
    lo = hi;
    hi += 0.05;
  }
  ASSERT_FALSE(holds(Reference(track(hi))));
  for (int n = 0; n < 200 && lo < hi; ++n) {
    double mid = lo + (hi - lo) / 2;
    if (mid <= lo || mid >= hi) break;
    (holds(Reference(track(mid))) ? lo : hi) = mid;
  }
  EXPECT_TRUE(found(Optimise(track(lo))));
  EXPECT_FALSE(found(Optimise(track(hi))));
}

TEST(OptimiseContest, TheClosingLimitIsTakenInDoublePrecision) {
  // The finish moves from the start towards the third corner.
  auto track = [](double t) {
    return Corners({{46, 8}, {46, 8.6}, {46.45, 8.3}, {46 + 0.45 * t, 8 + 0.3 * t}});
  };
  CheckBoundary(
      track, [](const reftest::ReferenceResult &r) { return r.anyTriangle; },
      [](const hm::ContestResult &r) { return r.found[hm::kFlatTriangle] && r.closed[hm::kFlatTriangle]; });
}

TEST(OptimiseContest, TheFaiLimitIsTakenInDoublePrecision) {
  // The third corner moves towards the first leg, flattening the triangle.
  auto track = [](double t) { return Corners({{46, 8}, {46, 8.6}, {46.45 - 0.4 * t, 8.3}, {46, 8}}); };
  CheckBoundary(
      track, [](const reftest::ReferenceResult &r) { return r.faiTriangle; },
      [](const hm::ContestResult &r) { return r.found[hm::kFaiTriangle]; });
}

TEST(OptimiseContest, TooFewPointsLeaveNoResult) {
  auto pts = Course({{46, 8}, {46.01, 8.01}}, 3);  // four fixes, two pass the filter
  hm::ContestResult r;
  hm::ContestProgress progress;
  EXPECT_EQ(r.OptimiseContest(pts, progress), hm::OptimiseStatus::TooFewPoints);
  EXPECT_EQ(r.filteredPoints, 2u);
  EXPECT_FALSE(r.found[hm::kFreeDistance]);

  hm::TrackData data;
  data.track = std::make_unique<hm::geoline>();
  for (const auto &p : pts) data.track->AddPoint(p);
  hmtest::RecordingMessages messages;
  EXPECT_EQ(data.RunOptimisation(hm::ContestApp(), progress, messages), hm::OptimiseStatus::TooFewPoints);
  EXPECT_EQ(data.result, nullptr);
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes[0].text, "Zu wenige gültige Trackpunkte (2) für die Optimierung!");
  EXPECT_EQ(messages.boxes[0].icon, hm::MessageIcon::Error);
}

TEST(OptimiseContest, ReportsProgressForEveryFirstTurnpointAndStopsWhenCancelled) {
  auto pts = FaiTrack();
  hm::ContestResult r;
  hmtest::CountingProgress progress;
  ASSERT_EQ(r.OptimiseContest(pts, progress), hm::OptimiseStatus::Done);
  std::size_t n = r.filteredPoints;
  // One step per table row twice, and one per first turnpoint.
  EXPECT_GE(progress.stepsB, static_cast<int>(3 * n - 2));

  hm::TrackData data;
  data.track = std::make_unique<hm::geoline>();
  for (const auto &p : pts) data.track->AddPoint(p);
  hmtest::CountingProgress cancelling;
  cancelling.cancelAfter = 150;
  hm::SilentMessages messages;
  EXPECT_EQ(data.RunOptimisation(hm::ContestApp(), cancelling, messages), hm::OptimiseStatus::Cancelled);
  EXPECT_EQ(data.result, nullptr);
  EXPECT_EQ(cancelling.calls, 150);
}

TEST(OptimiseContest, EveryPointOnOneSpotGivesZero) {
  std::vector<hm::GeoPointRef> pts;
  for (int i = 0; i < 10; ++i) pts.push_back(Fix(46, 8, 60u * static_cast<unsigned>(i), i));
  hm::ContestResult r = Optimise(pts);
  EXPECT_EQ(r.courseLength[hm::kFreeDistance], 0);
  // A triangle of no size scores nothing: there is no triangle result.
  EXPECT_FALSE(r.found[hm::kFlatTriangle]);
  EXPECT_FALSE(r.found[hm::kFaiTriangle]);
  EXPECT_EQ(r.resultType, hm::kFreeDistance);
}

// Fixes heaped on the launch and on the landing spot, with a straight glide
// between them along a meridian: every split of the glide into four legs
// scores the same, within a rounding or exactly (no glide at all: more than
// a million equal choices).
TEST(OptimiseContest, HeapsOfEqualFixesGiveTheGlideOnAnyNumberOfThreads) {
  struct Case {
    int heap, glideFixes;
  };
  for (const Case &c : {Case{30, 90}, Case{400, 90}, Case{150, 0}}) {
    SCOPED_TRACE("heaps of " + std::to_string(c.heap) + " fixes, glide of " + std::to_string(c.glideFixes));
    std::vector<hm::GeoPointRef> pts;
    std::uint32_t t = 1000000;
    int index = 0;
    for (int i = 0; i < c.heap; ++i) pts.push_back(Fix(46.0, 8.0, t += 10, index++));
    for (int i = 1; i <= c.glideFixes; ++i) pts.push_back(Fix(46.0 + 0.002 * i, 8.0, t += 10, index++));
    for (int i = 0; i < c.heap; ++i) pts.push_back(Fix(46.0 + 0.002 * c.glideFixes, 8.0, t += 10, index++));
    const double glide = hm::DistanceKm(*pts.front(), *pts.back());
    hm::ContestResult one, four;
    hm::ContestProgress progress;
    ASSERT_EQ(one.OptimiseContest(pts, progress, 1), hm::OptimiseStatus::Done);
    ASSERT_EQ(four.OptimiseContest(pts, progress, 4), hm::OptimiseStatus::Done);
    EXPECT_NEAR(one.courseLength[hm::kFreeDistance], glide, 1e-6);
    const auto &pl = one.pointLists[hm::kFreeDistance];
    for (std::size_t p = 1; p < pl.size(); ++p) EXPECT_LE(pl[p - 1].index, pl[p].index);
    EXPECT_LT(pl[1].index, pl[2].index);
    EXPECT_LT(pl[2].index, pl[3].index);
    for (std::size_t p = 0; p < pl.size(); ++p) EXPECT_EQ(pl[p].index, four.pointLists[hm::kFreeDistance][p].index);
    EXPECT_EQ(one.courseLength, four.courseLength);
  }
}

// Random tracks: a wandering glider, and fixes jumping about a small area
// (many closed triangles near both limits).
std::vector<hm::GeoPointRef> RandomTrack(std::mt19937 &rng, bool wandering) {
  std::uniform_int_distribution<int> count(8, 160);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int n = count(rng);
  std::vector<hm::GeoPointRef> pts;
  double lat = 46, lon = 8, heading = unit(rng) * 6.283;
  std::uint32_t t = 1000000;
  for (int i = 0; i < n; ++i) {
    if (wandering) {
      heading += (unit(rng) - 0.5) * 1.5;
      double step = 0.002 + 0.015 * unit(rng);
      lat += step * std::cos(heading);
      lon += step * std::sin(heading) * 1.44;
      t += 60;
    } else {
      lat = 46 + 0.1 * unit(rng);
      lon = 8 + 0.14 * unit(rng);
      t += 600;
    }
    pts.push_back(Fix(lat, lon, t, i));
  }
  return pts;
}

TEST(OptimiseContest, MatchesTheReferenceOnRandomTracks) {
  std::mt19937 rng(20070501);
  for (int n = 0; n < 120; ++n) {
    auto pts = RandomTrack(rng, n % 2 == 0);
    hm::ContestResult r = Optimise(pts);
    reftest::ReferenceResult ref = Reference(pts);
    SCOPED_TRACE("track " + std::to_string(n) + " of " + std::to_string(pts.size()) + " fixes");
    EXPECT_NEAR(r.courseLength[hm::kFreeDistance], ref.freeDistance, kMetre);
    ASSERT_EQ(r.found[hm::kFaiTriangle], ref.faiTriangle);
    ASSERT_EQ(r.found[hm::kFlatTriangle], ref.anyTriangle);
    if (ref.faiTriangle) {
      EXPECT_NEAR(r.courseLength[0] - r.closingGap[0], ref.bestFai, kMetre);
    }
    if (ref.anyTriangle) {
      EXPECT_NEAR(r.courseLength[1] - r.closingGap[1], ref.bestTriangle, kMetre);
    }
  }
}

}  // namespace
