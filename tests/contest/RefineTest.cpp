// The results refined on the whole track: against the exact optima of the
// real logs, against the independent reference on random tracks thinned hard,
// the same on one thread as on several, and what a cancel keeps.
#include <gtest/gtest.h>

#include <random>

#include "ContestTestSupport.h"
#include "ReferenceOptimiser.h"
#include "optimise.h"
#include "support/TestSupport.h"
#include "thinning.h"
#include "trackdata.h"

namespace {

using hm::ContestResult;
using hm::GeoPointRef;
using hmtest::Fix;

constexpr double kMetre = 0.001;

// Perimeter minus gap of a triangle, the distance of the free flight.
double Scored(const ContestResult &r, int type) { return r.courseLength[type] - r.closingGap[type]; }

// What every result must be: its numbers those of its five points, its
// points in time order, a triangle closed and of its shape.
void ExpectSoundResult(const ContestResult &r) {
  for (int type : {hm::kFaiTriangle, hm::kFlatTriangle, hm::kFreeDistance}) {
    if (!r.found[type]) continue;
    SCOPED_TRACE("type " + std::to_string(type));
    const auto &pl = r.pointLists[type];
    for (std::size_t m = 1; m < 5; ++m) EXPECT_LE(pl[m - 1].index, pl[m].index);
    const double scale = type == hm::kFaiTriangle ? r.factors.faiTriangle
                         : type == hm::kFlatTriangle ? r.factors.flatTriangle
                                                     : r.factors.freeDistance;
    EXPECT_NEAR(r.points[type], Scored(r, type) * scale, 1e-9);
    if (type == hm::kFreeDistance) {
      double d = hm::DistanceKm(pl[0], pl[1]) + hm::DistanceKm(pl[1], pl[2]) + hm::DistanceKm(pl[2], pl[3]) +
                 hm::DistanceKm(pl[3], pl[4]);
      EXPECT_NEAR(d, r.courseLength[type], 1e-9);
      continue;
    }
    EXPECT_LT(pl[1].index, pl[2].index);
    EXPECT_LT(pl[2].index, pl[3].index);
    const double a = hm::DistanceKm(pl[1], pl[2]), b = hm::DistanceKm(pl[2], pl[3]), c = hm::DistanceKm(pl[3], pl[1]);
    EXPECT_NEAR(a + b + c, r.courseLength[type], 1e-9);
    EXPECT_NEAR(hm::DistanceKm(pl[0], pl[4]), r.closingGap[type], 1e-9);
    EXPECT_TRUE(r.closed[type]);
    EXPECT_TRUE(hm::IsClosedTriangle(a + b + c, r.closingGap[type]));
    if (type == hm::kFaiTriangle) {
      EXPECT_TRUE(hm::IsFaiTriangle(a, b, c));
    }
  }
}

// The exact optima on the whole track (km; perimeter minus gap for the
// triangles), from an exact optimiser on the same sphere.
struct Optimum {
  const char *log;
  int lastMode;  // the finest accuracy mode checked (the long logs only in the quick ones)
  double free, flat, fai;
};

// KVE: small triangles at the start of a long straight flight, between the
// points that the coarse modes keep; RSU: an FAI triangle the kept points
// miss; RCL: a flat triangle they cut short.
const Optimum kOptima[] = {
    {"2003-05-31-0261-0.igc", 3, 231.149, 225.284, 225.284},
    {"2008-05-12-CGP-XDFE-01.igc", 3, 257.102, 254.753, 254.753},
    {"2008-07-28-XPG-KVE-02.igc", 3, 335.938, 1.816, 0.796},
    {"2024-06-05-XCT-RSU-01.igc", 1, 309.978, 301.544, 136.926},
    {"2024-06-16-XCT-RCL-01.igc", 1, 54.587, 48.491, 31.260},
};

class RefinedRealLogs : public ::testing::TestWithParam<int> {};

TEST_P(RefinedRealLogs, ReachTheExactOptimum) {
  QB_REQUIRE_SHARED_DATA("igc");
  const int mode = GetParam();
  // The table rounds to metres.
  const double floor = mode >= 2 ? 0.999 : 0.995;
  for (const Optimum &o : kOptima) {
    if (mode > o.lastMode) continue;
    const auto path = qbtest::SharedData("igc") / o.log;
    SCOPED_TRACE(std::string(o.log) + " mode " + std::to_string(mode));
    const auto data = hmtest::OptimisedLog(path, mode);
    ASSERT_NE(data, nullptr);
    const ContestResult &r = *data->result;
    ExpectSoundResult(r);
    const std::pair<int, double> expected[] = {
        {hm::kFreeDistance, o.free}, {hm::kFlatTriangle, o.flat}, {hm::kFaiTriangle, o.fai}};
    for (auto [type, optimum] : expected) {
      ASSERT_TRUE(r.found[type]) << "type " << type;
      EXPECT_GE(Scored(r, type), floor * optimum) << "type " << type;
      // The table rounds to metres, and the other optimiser reads the fixes
      // its own way: RCL's free distance comes out 2 m longer here.
      EXPECT_LE(Scored(r, type), optimum + 3 * kMetre) << "type " << type << ": beyond the exact optimum";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AccuracyModes, RefinedRealLogs, ::testing::Values(0, 1, 2, 3));

// A wandering track of `n` fixes a minute apart, with loops back towards the
// start so that triangles close.
std::vector<GeoPointRef> WanderingTrack(std::mt19937 &rng, int n) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<GeoPointRef> pts;
  double lat = 46, lon = 8, heading = unit(rng) * 6.283;
  std::uint32_t t = 1000000;
  for (int i = 0; i < n; ++i) {
    heading += (unit(rng) - 0.45) * 0.6;
    const double step = 0.001 + 0.004 * unit(rng);
    lat += step * std::cos(heading);
    lon += step * std::sin(heading) * 1.44;
    t += 20;
    pts.push_back(Fix(lat, lon, t, i));
  }
  return pts;
}

// The search on `kept`, then the refinement on `track`, on `threads` threads.
ContestResult SearchAndRefine(const std::vector<GeoPointRef> &kept, const std::vector<GeoPointRef> &track,
                              unsigned threads) {
  ContestResult r;
  hm::ContestProgress progress;
  EXPECT_EQ(r.OptimiseContest(kept, progress, threads), hm::OptimiseStatus::Done);
  r.RefineOnTrack(kept, track, progress, threads);
  return r;
}

std::vector<GeoPointRef> Thinned(const std::vector<GeoPointRef> &track, std::size_t count) {
  hm::geoline line;
  for (const auto &p : track) line.AddPoint(p);
  hm::ContestProgress progress;
  return hm::ThinTrack(line, count, 0, line.size() - 1, progress, 1, 1)->Points();
}

TEST(RefineOnTrack, NeverScoresLessThanTheSearchNorMoreThanTheOptimum) {
  std::mt19937 rng(19870213);
  for (int n = 0; n < 12; ++n) {
    const auto track = WanderingTrack(rng, 300 + 40 * n);
    const auto kept = Thinned(track, 24 + 4 * static_cast<std::size_t>(n));
    SCOPED_TRACE("track " + std::to_string(n));
    ContestResult searched;
    hm::ContestProgress progress;
    ASSERT_EQ(searched.OptimiseContest(kept, progress), hm::OptimiseStatus::Done);
    const ContestResult refined = SearchAndRefine(kept, track, 0);
    ExpectSoundResult(refined);
    std::vector<reftest::LatLon> ll;
    for (const auto &p : hm::SpeedFilter(track, 200)) ll.push_back({p->latitude, p->longitude});
    const reftest::ReferenceResult ref = reftest::Optimise(ll);
    EXPECT_GE(Scored(refined, hm::kFreeDistance), Scored(searched, hm::kFreeDistance));
    EXPECT_LE(Scored(refined, hm::kFreeDistance), ref.freeDistance + 1e-9);
    for (int type : {hm::kFaiTriangle, hm::kFlatTriangle}) {
      if (!searched.found[type]) continue;
      ASSERT_TRUE(refined.found[type]);
      EXPECT_GE(Scored(refined, type), Scored(searched, type)) << "type " << type;
      EXPECT_LE(Scored(refined, type), (type == hm::kFaiTriangle ? ref.bestFai : ref.bestTriangle) + 1e-9)
          << "type " << type;
    }
  }
}

// A glide of 60 km eastwards, then a small triangle of some 400 m on a
// side: kept points spread over the glide lie too far apart to hold it.
std::vector<GeoPointRef> GlideThenSmallTriangle() {
  std::vector<std::pair<double, double>> corners;
  for (int c = 0; c <= 8; ++c) corners.push_back({46.0, 7.0 + 0.1 * c});
  corners.push_back({46.004, 7.803});
  corners.push_back({45.999, 7.806});
  corners.push_back({46.0003, 7.8002});
  return hmtest::Course(corners, 40, 10);
}

TEST(RefineOnTrack, TrianglesAreTheBestOfTheWholeTrack) {
  struct Case {
    std::string name;
    std::vector<GeoPointRef> track;
    std::size_t keep;
  };
  std::vector<Case> cases = {
      {"glide then a small triangle, 12 kept", GlideThenSmallTriangle(), 12},
      {"glide then a small triangle, 48 kept", GlideThenSmallTriangle(), 48},
  };
  std::mt19937 rng(4711);
  for (int n = 0; n < 6; ++n) cases.push_back({"wandering " + std::to_string(n), WanderingTrack(rng, 400 + 60 * n), 16});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ContestResult r = SearchAndRefine(Thinned(c.track, c.keep), c.track, 0);
    ExpectSoundResult(r);
    std::vector<reftest::LatLon> ll;
    for (const auto &p : hm::SpeedFilter(c.track, 200)) ll.push_back({p->latitude, p->longitude});
    const reftest::ReferenceResult ref = reftest::Optimise(ll);
    ASSERT_EQ(r.found[hm::kFlatTriangle], ref.anyTriangle);
    ASSERT_EQ(r.found[hm::kFaiTriangle], ref.faiTriangle);
    if (ref.anyTriangle) {
      EXPECT_NEAR(Scored(r, hm::kFlatTriangle), ref.bestTriangle, 1e-6);
    }
    if (ref.faiTriangle) {
      EXPECT_NEAR(Scored(r, hm::kFaiTriangle), ref.bestFai, 1e-6);
    }
  }
}

// Every number and every point of the three results.
void ExpectSameResults(const ContestResult &a, const ContestResult &b) {
  EXPECT_EQ(a.found, b.found);
  EXPECT_EQ(a.courseLength, b.courseLength);
  EXPECT_EQ(a.closingGap, b.closingGap);
  EXPECT_EQ(a.points, b.points);
  EXPECT_EQ(a.closed, b.closed);
  EXPECT_EQ(a.resultType, b.resultType);
  for (int type = 0; type < 3; ++type)
    for (std::size_t m = 0; m < 5; ++m) EXPECT_EQ(a.pointLists[type][m].index, b.pointLists[type][m].index);
}

TEST(RefineOnTrack, OneThreadAndFourGiveTheSameResults) {
  std::mt19937 rng(20240605);
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE("track " + std::to_string(n));
    const auto track = WanderingTrack(rng, 2000 + 500 * n);
    const auto kept = Thinned(track, 400);
    ExpectSameResults(SearchAndRefine(kept, track, 1), SearchAndRefine(kept, track, 4));
  }
}

TEST(RefineOnTrack, OneThreadAndFourGiveTheSameClaimOnARealLog) {
  QB_REQUIRE_SHARED_DATA("igc");
  for (int mode : {0, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ContestResult results[2];
    for (int k = 0; k < 2; ++k) {
      hm::ContestApp app;
      app.accuracyMode = mode;
      hm::TrackData data;
      data.threads = k == 0 ? 1 : 4;
      data.fileName = (qbtest::SharedData("igc") / "2008-07-28-XPG-KVE-02.igc").string();
      hm::SilentMessages messages;
      ASSERT_EQ(data.ReadIgcFile(app, app.result, messages), 0);
      hm::ContestProgress progress;
      ASSERT_EQ(data.RunOptimisation(app, progress, messages), hm::OptimiseStatus::Done);
      results[k] = *data.result;
    }
    ExpectSameResults(results[0], results[1]);
  }
}

// Cancels at the first step of the refinement, the only step that moves
// gauge A alone.
class CancelInRefinement : public hm::ContestProgress {
 public:
  void ProgressCallback(int a, int b) override {
    if (a == 1 && b == 0) cancelled = true;
  }
  bool Cancelled() const override { return cancelled; }
  bool cancelled = false;
};

TEST(RefineOnTrack, ACancelDuringTheRefinementKeepsTheSearchResult) {
  std::mt19937 rng(7);
  const auto track = WanderingTrack(rng, 1500);
  hm::TrackData data;
  data.track = std::make_unique<hm::geoline>();
  for (const auto &p : track) data.track->AddPoint(p);
  CancelInRefinement progress;
  hm::SilentMessages messages;
  ASSERT_EQ(data.RunOptimisation(hm::ContestApp(), progress, messages), hm::OptimiseStatus::Done);
  ASSERT_TRUE(progress.cancelled) << "the refinement ran";
  ASSERT_NE(data.result, nullptr);
  ExpectSoundResult(*data.result);

  ContestResult searched;
  hm::ContestProgress plain;
  ASSERT_EQ(searched.OptimiseContest(data.thinned->Points(), plain), hm::OptimiseStatus::Done);
  for (int type : {hm::kFaiTriangle, hm::kFlatTriangle, hm::kFreeDistance}) {
    ASSERT_EQ(data.result->found[type], searched.found[type]);
    if (searched.found[type]) {
      EXPECT_GE(Scored(*data.result, type), Scored(searched, type)) << type;
    }
  }
}

TEST(OptimiseContest, OneThreadAndFourGiveTheSameResults) {
  std::mt19937 rng(1990);
  for (int n = 0; n < 20; ++n) {
    SCOPED_TRACE("track " + std::to_string(n));
    const auto track = WanderingTrack(rng, 100 + 60 * n);
    ContestResult one, four;
    hm::ContestProgress progress;
    ASSERT_EQ(one.OptimiseContest(track, progress, 1), hm::OptimiseStatus::Done);
    ASSERT_EQ(four.OptimiseContest(track, progress, 4), hm::OptimiseStatus::Done);
    ExpectSameResults(one, four);
  }
}

}  // namespace
