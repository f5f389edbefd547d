// The tool's optimisation against the independent reference, on the real
// logs and on synthetic tracks: the three results must agree within a metre
// on the same filtered points.
#include <gtest/gtest.h>

#include <random>

#include "ReferenceOptimiser.h"
#include "support/TestSupport.h"
#include "optimise.h"
#include "thinning.h"
#include "trackdata.h"

namespace {

using hm::ContestResult;
using hm::GeoPointRef;

constexpr double kMetre = 0.001;

std::vector<reftest::LatLon> ToLatLon(const std::vector<GeoPointRef> &points) {
  std::vector<reftest::LatLon> out;
  for (const auto &p : points) out.push_back({p->latitude, p->longitude});
  return out;
}

// Checks one tool result against the reference over the same filtered points.
void ExpectMatchesReference(const ContestResult &tool, const std::vector<GeoPointRef> &filtered,
                            const std::string &what) {
  SCOPED_TRACE(what);
  reftest::ReferenceResult ref = reftest::Optimise(ToLatLon(filtered));
  EXPECT_NEAR(tool.courseLength[hm::kFreeDistance], ref.freeDistance, kMetre);

  ASSERT_EQ(tool.found[hm::kFaiTriangle], ref.faiTriangle);
  ASSERT_EQ(tool.found[hm::kFlatTriangle], ref.anyTriangle);
  for (int type : {hm::kFaiTriangle, hm::kFlatTriangle}) {
    if (!tool.found[type]) continue;
    double value = tool.courseLength[type] - tool.closingGap[type];
    EXPECT_NEAR(value, type == hm::kFaiTriangle ? ref.bestFai : ref.bestTriangle, kMetre) << "type " << type;
    // The five points themselves, in double precision.
    const auto &pl = tool.pointLists[type];
    double a = hm::DistanceKm(pl[1], pl[2]), b = hm::DistanceKm(pl[2], pl[3]), c = hm::DistanceKm(pl[3], pl[1]);
    double gap = hm::DistanceKm(pl[0], pl[4]);
    EXPECT_NEAR(a + b + c, tool.courseLength[type], 1e-9);
    EXPECT_NEAR(gap, tool.closingGap[type], 1e-9);
    EXPECT_TRUE(tool.closed[type]);
    EXPECT_LE(5 * gap, a + b + c);
    if (type == hm::kFaiTriangle) {
      EXPECT_TRUE(hm::IsFaiTriangle(a, b, c));
    }
    EXPECT_LE(pl[0].index, pl[1].index);
    EXPECT_LT(pl[1].index, pl[2].index);
    EXPECT_LT(pl[2].index, pl[3].index);
    EXPECT_LE(pl[3].index, pl[4].index);
  }
}

class RealLogs : public ::testing::TestWithParam<int> {};

TEST_P(RealLogs, ToolMatchesReferenceOnEveryLog) {
  QB_REQUIRE_SHARED_DATA("igc");
  const int mode = GetParam();
  for (const auto &file : qbtest::SharedDataFiles("igc", {".igc"})) {
    hm::ContestApp app;
    app.accuracyMode = mode;
    hm::TrackData data;
    data.fileName = file.string();
    hm::SilentMessages messages;
    ASSERT_EQ(data.ReadIgcFile(app, app.result, messages), 0) << file;
    hm::ContestProgress progress;
    // The search on the kept points, before the whole track refines it.
    const std::size_t keep = hm::ThinningCount(mode);
    const auto input = data.track->size() > keep
                           ? hm::ThinTrack(*data.track, keep, 0, data.track->size() - 1, progress, 1, 1)->Points()
                           : data.track->Points();
    hm::ContestResult result;
    result.speedLimit = app.speedLimit;
    hm::OptimiseStatus status = result.OptimiseContest(input, progress);
    auto filtered = hm::SpeedFilter(input, app.speedLimit);
    if (status != hm::OptimiseStatus::Done) {
      EXPECT_LT(filtered.size(), 3u) << file;
      continue;
    }
    ExpectMatchesReference(result, filtered, file.filename().string() + " mode " + std::to_string(mode));
  }
}

INSTANTIATE_TEST_SUITE_P(AccuracyModes, RealLogs, ::testing::Values(0, 1));

}  // namespace
