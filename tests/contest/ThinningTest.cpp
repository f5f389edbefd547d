// Thinning to the point budget and the speed filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The thinning as a scan over every fix of each segment makes it: the
// selection the tool's faster search must reproduce point for point.
std::vector<int> ThinnedByPlainScan(const hm::geoline &track, std::size_t count) {
  const auto &points = track.Points();
  struct Segment {
    double detour;
    std::size_t point, start, end;
  };
  auto order = [](const Segment &a, const Segment &b) {
    return a.detour != b.detour ? a.detour < b.detour : a.point > b.point;
  };
  std::vector<Segment> heap;
  auto push = [&](std::size_t start, std::size_t end) {
    if (end < start + 2) return;
    double detour = 0;
    std::size_t point = hm::MaxDetourIn(points, start, end, start + 1, end, detour);
    if (point == end) point = (start + end) / 2;
    heap.push_back({detour, point, start, end});
    std::push_heap(heap.begin(), heap.end(), order);
  };
  std::vector<std::size_t> kept{0, points.size() - 1};
  push(0, points.size() - 1);
  for (std::size_t n = 0; n < count && !heap.empty(); ++n) {
    std::pop_heap(heap.begin(), heap.end(), order);
    Segment s = heap.back();
    heap.pop_back();
    kept.push_back(s.point);
    push(s.point, s.end);
    push(s.start, s.point);
  }
  std::sort(kept.begin(), kept.end());
  std::vector<int> out;
  for (std::size_t k : kept) out.push_back(points[k]->index);
  return out;
}

// A made-up flight: glides between scattered turnpoints with circles between
// them, fixes every `seconds`, some fixes repeated in place.
std::vector<hm::GeoPointRef> Wandering(std::uint32_t seed, int fixes) {
  std::uint64_t state = seed;
  auto random = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  std::vector<hm::GeoPointRef> pts;
  double lat = 46.5, lon = 8.5;
  while (static_cast<int>(pts.size()) < fixes) {
    const double toLat = 46 + random(), toLon = 8 + random();
    const int steps = 5 + static_cast<int>(100 * random());
    for (int s = 0; s < steps; ++s) {
      lat += (toLat - lat) / (steps - s);
      lon += (toLon - lon) / (steps - s);
      pts.push_back(Fix(lat, lon, static_cast<std::uint32_t>(pts.size()) * 5, static_cast<int>(pts.size())));
      if (random() < 0.05) pts.push_back(Fix(lat, lon, static_cast<std::uint32_t>(pts.size()) * 5, static_cast<int>(pts.size())));
    }
    const int turns = static_cast<int>(4 * random());
    for (int s = 0; s < turns * 12; ++s) {
      const double a = s * 3.141592653589793 / 6;
      pts.push_back(Fix(lat + 0.001 * std::sin(a), lon + 0.0015 * (1 - std::cos(a)),
                        static_cast<std::uint32_t>(pts.size()) * 5, static_cast<int>(pts.size())));
    }
  }
  return pts;
}

TEST(ThinTrack, KeepsThePointsOfAScanOverEveryFix) {
  struct Case {
    std::string name;
    std::vector<hm::GeoPointRef> points;
  };
  std::vector<Case> cases;
  for (std::uint32_t seed : {1u, 2u, 3u}) cases.push_back({"wandering " + std::to_string(seed), Wandering(seed, 6000)});
  // Every fix on one meridian, and a grid of equal detours: ties everywhere.
  cases.push_back({"straight", Course({{46, 8}, {47, 8}}, 3000)});
  std::vector<hm::GeoPointRef> grid;
  for (int k = 0; k < 3000; ++k)
    grid.push_back(Fix(46 + 0.01 * (k % 7 == 3), 8 + 0.001 * (k / 7), static_cast<std::uint32_t>(k), k));
  cases.push_back({"grid", grid});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    hm::geoline track = Line(c.points);
    for (std::size_t count : {std::size_t{50}, std::size_t{512}, std::size_t{2048}}) {
      hm::ContestProgress progress;
      EXPECT_EQ(Kept(*hm::ThinTrack(track, count, 0, track.size() - 1, progress, 1, 1)),
                ThinnedByPlainScan(track, count))
          << count << " points";
    }
  }
}

TEST(ThinTrack, KeepsThePointsOfAScanOverEveryFixOnTheRealLogs) {
  QB_REQUIRE_SHARED_DATA("igc");
  for (const auto &file : qbtest::SharedDataFiles("igc", {".igc"})) {
    SCOPED_TRACE(file.filename().string());
    hm::ContestApp app;
    hm::TrackData data;
    data.fileName = file.string();
    hm::SilentMessages messages;
    ASSERT_EQ(data.ReadIgcFile(app, app.result, messages), 0);
    for (int mode = 0; mode <= 3; ++mode) {
      const std::size_t count = hm::ThinningCount(mode);
      if (data.track->size() <= count + 2) continue;
      hm::ContestProgress progress;
      EXPECT_EQ(Kept(*hm::ThinTrack(*data.track, count, 0, data.track->size() - 1, progress, 1, 1)),
                ThinnedByPlainScan(*data.track, count))
          << "mode " << mode;
    }
  }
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
        // A second fix of the same time repeats the fix before: it goes, and
        // speeds are measured past it (not 0 km/h between the two).
        SpeedCase{"SameTimeRepeatsTheFix", {{46, 0}, {46.001, 10}, {46.002, 10}, {46.003, 20}, {46.004, 30}}, {}, {1, 3}},
        SpeedCase{"AllOfOneSecond", {{46, 0}, {46.1, 0}, {46.2, 0}, {46.3, 0}, {46.4, 0}, {46.5, 0}}, {}, {}},
        // 1.0025 km in 18 s is 200.5 km/h, which counts as 200: not slower
        // than the limit, so both fixes of that step go; 199.5 km/h passes.
        SpeedCase{"ExactlyAtTheLimit",
                  {{46, 0}, {46.001, 10}, {46.002, 20}, {46.002 + 0.009015659, 38}, {46.003 + 0.009015659, 48},
                   {46.004 + 0.009015659, 58}},
                  {},
                  {1, 4}},
        SpeedCase{"JustUnderTheLimit",
                  {{46, 0}, {46.001, 10}, {46.002, 20}, {46.002 + 0.00897066, 38}, {46.003 + 0.00897066, 48},
                   {46.004 + 0.00897066, 58}},
                  {},
                  {1, 2, 3, 4}},
        // Speeds are measured to the list neighbours, not to the last kept fix.
        SpeedCase{"NeighboursInTheList",
                  {{46, 0}, {46.001, 10}, {46.010, 20}, {46.019, 30}, {46.020, 40}, {46.021, 50}},
                  {},
                  {4}},
        SpeedCase{"TooFewForAnything", {{46, 0}, {46.001, 10}}, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
