// Thinning to the point budget and the speed filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ContestTestSupport.h"
#include "optimise.h"
#include "thinning.h"
#include "trackdata.h"

namespace {

using hmtest::Course;
using hmtest::Fix;

hm::geoline Line(const std::vector<hm::GeoPointRef> &pts) {
  hm::geoline line;
  for (const auto &p : pts) line.AddPoint(p);
  return line;
}

// Positions of the kept points in the full track.
std::vector<int> Kept(const hm::geoline &thinned) {
  std::vector<int> out;
  for (const auto &p : thinned.Points()) out.push_back(p->index);
  return out;
}

TEST(ThinTrack, KeepsTheBudgetPlusBothEndsInTrackOrder) {
  // A zigzag of 401 fixes.
  std::vector<std::pair<double, double>> corners;
  for (int c = 0; c <= 20; ++c) corners.push_back({46 + (c % 2) * 0.05 + c * 0.001, 8 + c * 0.05});
  hm::geoline track = Line(Course(corners, 20));
  hmtest::CountingProgress progress;
  auto thinned = hm::ThinTrack(track, 50, 0, track.size() - 1, progress, 1, 1);
  std::vector<int> kept = Kept(*thinned);
  ASSERT_EQ(kept.size(), 52u);
  EXPECT_EQ(kept.front(), 0);
  EXPECT_EQ(kept.back(), 400);
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  EXPECT_EQ(std::set<int>(kept.begin(), kept.end()).size(), kept.size());
  // Every corner of the zigzag is among the first points kept.
  for (int c = 0; c <= 20; ++c) EXPECT_TRUE(std::count(kept.begin(), kept.end(), c * 20)) << "corner " << c;
  // The thinned line shares the track's points and owns none.
  EXPECT_FALSE(thinned->ownCopies);
  EXPECT_EQ(thinned->Points()[1], track.Points()[static_cast<std::size_t>(kept[1])]);
  EXPECT_EQ(progress.calls, 50);
  EXPECT_EQ(thinned->minCorner.latitude, track.minCorner.latitude);
}

TEST(ThinTrack, SplitsTheSegmentWithTheFarthestPointFirst) {
  // One spike at fix 30 of a straight east-west line.
  auto pts = Course({{46, 8}, {46, 9}}, 60);
  pts[30]->latitude = 46.2;
  hm::geoline track = Line(pts);
  hm::ContestProgress progress;
  EXPECT_EQ(Kept(*hm::ThinTrack(track, 1, 0, 60, progress, 1, 1)), (std::vector<int>{0, 30, 60}));
}

TEST(ThinTrack, TakesTheEarlierOfTwoEqualDetours) {
  // Fixes 10 and 30 at the same spot off the line: exactly equal detours.
  auto pts = Course({{0, 8}, {0, 9}}, 40);
  for (int at : {10, 30}) {
    pts[static_cast<std::size_t>(at)]->latitude = 0.1;
    pts[static_cast<std::size_t>(at)]->longitude = 8.5;
  }
  hm::geoline track = Line(pts);
  hm::ContestProgress progress;
  EXPECT_EQ(Kept(*hm::ThinTrack(track, 1, 0, 40, progress, 1, 1)), (std::vector<int>{0, 10, 40}));
}

TEST(ThinTrack, AStraightTrackStillGivesDistinctPoints) {
  // Every fix on one meridian: no detour anywhere.
  hm::geoline track = Line(Course({{46, 8}, {47, 8}}, 100));
  hm::ContestProgress progress;
  std::vector<int> kept = Kept(*hm::ThinTrack(track, 10, 0, 100, progress, 1, 1));
  ASSERT_EQ(kept.size(), 12u);
  EXPECT_EQ(std::set<int>(kept.begin(), kept.end()).size(), 12u);
}

TEST(ThinTrack, NeverKeepsMorePointsThanTheTrackHas) {
  hm::geoline track = Line(Course({{46, 8}, {46.1, 8.1}, {46, 8.2}}, 3));
  hm::ContestProgress progress;
  EXPECT_EQ(Kept(*hm::ThinTrack(track, 50, 0, track.size() - 1, progress, 1, 1)),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(ThinTrack, StopsWhenCancelled) {
  hm::geoline track = Line(Course({{46, 8}, {46.1, 8.1}, {46, 8.2}}, 100));
  hmtest::CountingProgress progress;
  progress.cancelAfter = 5;
  auto thinned = hm::ThinTrack(track, 50, 0, track.size() - 1, progress, 1, 1);
  EXPECT_EQ(progress.calls, 5);
  EXPECT_EQ(thinned->size(), 6u);
}

TEST(RunOptimisation, ThinsOnlyTracksLongerThanTheModesBudget) {
  // 3501 fixes of a zigzag.
  std::vector<std::pair<double, double>> corners;
  for (int c = 0; c <= 35; ++c) corners.push_back({46 + (c % 2) * 0.1, 8 + c * 0.02});
  auto pts = Course(corners, 100, 5);
  for (int mode : {0, 3}) {
    hm::ContestApp app;
    app.accuracyMode = mode;
    hm::TrackData data;
    data.track = std::make_unique<hm::geoline>(Line(pts));
    // Stop right after the thinning: its outcome is all this test needs.
    hmtest::CountingProgress progress;
    progress.cancelAfter = mode == 0 ? 513 : 1;
    hm::SilentMessages messages;
    EXPECT_EQ(data.RunOptimisation(app, progress, messages), hm::OptimiseStatus::Cancelled);
    if (mode == 0) {
      ASSERT_NE(data.thinned, nullptr);
      EXPECT_EQ(data.thinned->size(), 514u);
      EXPECT_EQ(progress.rangeA, 16 * 512);
      EXPECT_EQ(progress.rangeB, 512);
    } else {
      EXPECT_EQ(data.thinned, nullptr);
      EXPECT_EQ(progress.rangeA, 16 * 3501);
      EXPECT_EQ(progress.rangeB, 3501);
    }
  }
}

struct SpeedCase {
  const char *name;
  std::vector<std::pair<double, std::uint32_t>> fixes;  // latitude on meridian 8, time
  std::vector<int> invalid;                              // positions with validity "V"
  std::vector<int> kept;
};

class SpeedFilterTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedFilterTest, KeepsSlowValidFixes) {
  const SpeedCase &c = GetParam();
  std::vector<hm::GeoPointRef> pts;
  for (const auto &f : c.fixes) pts.push_back(Fix(f.first, 8, f.second, static_cast<int>(pts.size())));
  for (int v : c.invalid) pts[static_cast<std::size_t>(v)]->valid = 0;
  std::vector<int> kept;
  for (const auto &p : hm::SpeedFilter(pts, 200)) kept.push_back(p->index);
  EXPECT_EQ(kept, c.kept);
}

// 0.001 degrees of latitude are 111 m; 0.009 degrees 1 km.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedFilterTest,
    ::testing::Values(
        SpeedCase{"EndsNeverPass", {{46, 0}, {46.001, 10}, {46.002, 20}, {46.003, 30}}, {}, {1, 2}},
        SpeedCase{"InvalidFixGoes", {{46, 0}, {46.001, 10}, {46.002, 20}, {46.003, 30}, {46.004, 40}}, {2}, {1, 3}},
        // 1 km in 10 s is 360 km/h: both fixes of the jump go.
        SpeedCase{"JumpRemovesBothFixes",
                  {{46, 0}, {46.001, 10}, {46.002, 20}, {46.011, 30}, {46.012, 40}, {46.013, 50}},
                  {},
                  {1, 4}},
        // Two fixes of the same time count as 0 km/h.
        SpeedCase{"SameTimeIsNoSpeed", {{46, 0}, {46.001, 10}, {46.002, 10}, {46.003, 20}, {46.004, 30}}, {}, {1, 2, 3}},
        // Speeds are measured to the list neighbours, not to the last kept fix.
        SpeedCase{"NeighboursInTheList",
                  {{46, 0}, {46.001, 10}, {46.010, 20}, {46.019, 30}, {46.020, 40}, {46.021, 50}},
                  {},
                  {4}},
        SpeedCase{"TooFewForAnything", {{46, 0}, {46.001, 10}}, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
