// The task scorer's rules: type x state x geometry, missing points, the
// closing point and the FAI triangle at its 28 % boundary.
#include "platform/taskscore/TaskScore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/geodesy/Geoframe.h"

namespace {

constexpr double kKmPerDegreeAtEquator = 111.319490793;  // WGS84 a x pi / 180

struct Pt {
  int kind = 0;
  double lon = 0, lat = 0;
};

// A point on the equator x km east of longitude 1 (distances along the
// equator are exact).
Pt E(int kind, double x) { return {kind, 1.0 + x / kKmPerDegreeAtEquator, 0.0}; }
// A point x km east and y km north of 8 E / 46 N.
Pt K(int kind, double x, double y) {
  Pt p{kind, 0, 0};
  KMtoWGS(8.0, 46.0, x, y, p.lon, p.lat);
  return p;
}
const Pt kMissing{};

// Slots 0..6: take-off, start, T1, T2, T3 or closing point, goal, landing.
using Slots = std::vector<Pt>;

// On the equator: take-off and start at 0, T1 40, T2 70, T3 100, goal 120,
// landing 110 km.
Slots Line(int closingKind = 1, double closingX = 100) {
  return {E(4, 0), E(2, 0), E(1, 40), E(1, 70), E(closingKind, closingX), E(3, 120), E(5, 110)};
}
Slots With(Slots s, int slot, Pt p) {
  s[static_cast<std::size_t>(slot)] = p;
  return s;
}
// Triangle near 8 E / 46 N: start 0/0, T1 30/0, T2 15/26 km; legs 30, 30.02,
// 30.02 km. Closing point = start.
Slots FaiTriangle(double landX = 0, double landY = 0) {
  return {K(4, 0, 0), K(2, 0, 0), K(1, 30, 0), K(1, 15, 26), K(-6, 0, 0), K(3, landX, landY), K(5, landX, landY)};
}
// Flat triangle: legs 40, 5.39, 38.33 km; the short leg is 6 % of 83.7 km.
Slots FlatTriangle() {
  return {K(4, 0, 0), K(2, 0, 0), K(1, 40, 0), K(1, 38, 5), K(-6, 0, 0), K(3, 0, 0), K(5, 0, 0)};
}

struct ScoreCase {
  const char *name;
  int type, state;
  Slots slots;
  int wantType, wantState, wantResult;
  double wantTotal;
  std::vector<std::pair<int, double>> legs;  // slot, fpDist
  std::optional<std::pair<int, double>> slot7;  // kind, fpDist; none: slot 7 all 0
  std::vector<std::pair<int, int>> kinds = {};  // slot, fpKind out
  double wantValue = 0;
};

void PrintTo(const ScoreCase &c, std::ostream *os) { *os << c.name; }

class TaskScoreRules : public testing::TestWithParam<ScoreCase> {};

TEST_P(TaskScoreRules, Scores) {
  const ScoreCase &c = GetParam();
  faiTaskRecT rec;
  std::memset(&rec, 0x5A, sizeof rec);  // the init must clear it all
  FaiInitTask(rec);
  rec.ftType = c.type;
  rec.ftState = c.state;
  for (std::size_t m = 0; m < c.slots.size(); ++m) {
    rec.ftPoint[m].fpKind = c.slots[m].kind;
    rec.ftPoint[m].fpLon = c.slots[m].lon;
    rec.ftPoint[m].fpLat = c.slots[m].lat;
  }
  FaiCalcTask(rec);
  EXPECT_EQ(rec.ftType, c.wantType);
  EXPECT_EQ(rec.ftState, c.wantState);
  EXPECT_EQ(rec.ftResult, c.wantResult);
  EXPECT_NEAR(rec.ftPoint[0].fpDist, c.wantTotal, 0.01);
  for (auto [slot, dist] : c.legs) EXPECT_NEAR(rec.ftPoint[slot].fpDist, dist, 0.01) << "slot " << slot;
  double sum = 0;
  for (int m = 1; m <= 6; ++m) sum += rec.ftPoint[m].fpDist;
  EXPECT_NEAR(sum, rec.ftPoint[0].fpDist, 1e-9) << "the total is the sum of the legs";
  if (c.slot7) {
    EXPECT_EQ(rec.ftPoint[7].fpKind, c.slot7->first);
    EXPECT_NEAR(rec.ftPoint[7].fpDist, c.slot7->second, 0.01);
  } else {
    EXPECT_EQ(rec.ftPoint[7].fpKind, 0);
    EXPECT_EQ(rec.ftPoint[7].fpDist, 0.0);
  }
  for (auto [slot, kind] : c.kinds) EXPECT_EQ(rec.ftPoint[slot].fpKind, kind) << "slot " << slot;
  EXPECT_NEAR(rec.ftValue, c.wantValue, 0.01);
}

const double kFai = 30 + 2 * 30.0167;  // perimeter of FaiTriangle

INSTANTIATE_TEST_SUITE_P(
    Rules, TaskScoreRules,
    testing::Values(
        // Rejected and normalised types and states.
        ScoreCase{"type_9_becomes_none", 9, 3, Line(), 0, 3, 0, 0, {{5, 0}}, std::nullopt, {{2, 0}, {5, 0}}},
        ScoreCase{"negative_type_becomes_none", -1, 3, Line(), 0, 3, 0, 0, {}, std::nullopt},
        ScoreCase{"state_outside_0_to_3_becomes_finished", 3, 7, Line(), 3, 3, 1, 120, {{5, 120}}, std::nullopt},
        ScoreCase{"negative_state_becomes_finished", 3, -1, Line(), 3, 3, 1, 120, {}, std::nullopt},
        // 1: free straight distance, always finished.
        ScoreCase{"type1_state0_is_finished", 1, 0, Line(), 1, 3, 1, 120, {{1, 0}, {2, 0}, {5, 120}, {6, 0}},
                  std::nullopt},
        ScoreCase{"type1_state2_is_finished", 1, 2, Line(), 1, 3, 1, 120, {}, std::nullopt},
        // 2: via one turnpoint; the value is the course against the straight line.
        ScoreCase{"type2_finished", 2, 3, Line(), 2, 3, 1, 120, {{2, 40}, {5, 80}}, std::nullopt, {}, 100},
        ScoreCase{"type2_turnpoint_behind_the_start", 2, 3, With(Line(), 2, E(1, -30)), 2, 3, 1, 180,
                  {{2, 30}, {5, 150}}, std::nullopt, {}, 150},
        ScoreCase{"type2_state2_has_one_turnpoint", 2, 2, Line(), 2, 1, 0, 40 + 70, {{2, 40}, {5, 70}},
                  std::make_pair(3, 10.0), {}, 100},
        ScoreCase{"type2_state0_progress_toward_T1", 2, 0, With(Line(), 6, E(5, 30)), 2, 0, 0, 30,
                  {{2, 0}, {5, 30}}, std::make_pair(1, 10.0), {}, 100},
        // 3: to goal, no turnpoint.
        ScoreCase{"type3_finished", 3, 3, Line(), 3, 3, 1, 120, {{5, 120}}, std::nullopt},
        ScoreCase{"type3_state1_is_not_finished", 3, 1, Line(), 3, 0, 0, 110, {{5, 110}}, std::make_pair(3, 10.0)},
        ScoreCase{"type3_state2_is_not_finished", 3, 2, Line(), 3, 0, 0, 110, {}, std::make_pair(3, 10.0)},
        ScoreCase{"type3_goal_is_the_landing", 3, 3, With(Line(), 5, E(3, 110)), 3, 3, 1, 110, {{5, 110}},
                  std::nullopt},
        ScoreCase{"type3_landed_behind_the_start", 3, 0, With(Line(), 6, E(5, -20)), 3, 0, 0, 0, {{5, 0}},
                  std::make_pair(3, 140.0)},
        ScoreCase{"type3_no_landing_position_no_progress", 3, 0, With(Line(), 6, kMissing), 3, 0, 20, 0, {},
                  std::make_pair(3, 0.0)},
        // 4: to goal via one turnpoint.
        ScoreCase{"type4_finished", 4, 3, Line(), 4, 3, 1, 120, {{2, 40}, {5, 80}}, std::nullopt, {}, 100},
        ScoreCase{"type4_state1", 4, 1, Line(), 4, 1, 0, 110, {{2, 40}, {5, 70}}, std::make_pair(3, 10.0), {},
                  100},
        ScoreCase{"type4_state2_has_one_turnpoint", 4, 2, Line(), 4, 1, 0, 110, {}, std::make_pair(3, 10.0), {},
                  100},
        ScoreCase{"type4_state0_landed_past_T1", 4, 0, Line(), 4, 0, 0, 0, {{2, 0}, {5, 0}}, std::make_pair(1, 70.0),
                  {}, 100},
        ScoreCase{"type4_state3_missing_turnpoint", 4, 3, With(Line(), 2, kMissing), 4, 3, 22, 0, {{2, 0}, {5, 0}},
                  std::nullopt, {{2, 0}}, 0},
        // 5: out and return, closing point in slot 4.
        ScoreCase{"type5_finished", 5, 3, Line(-6, 0), 5, 3, 11, 80, {{2, 40}, {4, 40}, {5, 0}}, std::nullopt,
                  {{4, -6}, {5, 0}}},
        ScoreCase{"type5_closing_point_apart_from_start", 5, 3, Line(-6, 5), 5, 3, 11, 75, {{4, 35}}, std::nullopt},
        ScoreCase{"type5_state1_progress_home", 5, 1, With(Line(-6, 0), 6, E(5, 10)), 5, 1, 10, 70,
                  {{2, 40}, {4, 0}, {5, 30}}, std::make_pair(-6, 10.0), {{5, 3}}},
        ScoreCase{"type5_state2_has_one_turnpoint", 5, 2, With(Line(-6, 0), 6, E(5, 10)), 5, 1, 10, 70, {},
                  std::make_pair(-6, 10.0)},
        ScoreCase{"type5_state0", 5, 0, With(Line(-6, 0), 6, E(5, 15)), 5, 0, 10, 15, {{2, 0}, {5, 15}},
                  std::make_pair(1, 25.0)},
        // 6 and 7: triangles.
        ScoreCase{"type6_finished", 6, 3, FaiTriangle(), 6, 3, 11, kFai, {{2, 30}, {3, 30.0167}, {4, 30.0167}},
                  std::nullopt, {{5, 0}}},
        ScoreCase{"type6_flat_triangle_needs_no_rule", 6, 3, FlatTriangle(), 6, 3, 11, 40 + 5.3852 + 38.3275, {},
                  std::nullopt},
        ScoreCase{"type6_without_turnpoints", 6, 3, With(With(FaiTriangle(), 2, kMissing), 3, kMissing), 6, 3, 22,
                  0, {{2, 0}, {3, 0}, {4, 0}}, std::nullopt, {{2, 0}, {3, 0}}},
        ScoreCase{"type6_second_turnpoint_missing", 6, 3, With(FaiTriangle(), 3, kMissing), 6, 3, 22, 30,
                  {{2, 30}, {3, 0}, {4, 0}}, std::nullopt},
        ScoreCase{"type6_state1_missing_T2_no_progress", 6, 1, With(FaiTriangle(), 3, kMissing), 6, 1, 20, 30,
                  {{5, 0}}, std::nullopt},
        ScoreCase{"type7_fai_finished", 7, 3, FaiTriangle(), 7, 3, 11, kFai, {}, std::nullopt},
        ScoreCase{"type7_flat_triangle_fails_the_rule", 7, 3, FlatTriangle(), 7, 3, 12, 40 + 5.3852 + 38.3275, {},
                  std::nullopt},
        ScoreCase{"type7_flat_triangle_not_finished", 7, 1, FlatTriangle(), 7, 1, 10, 40, {{3, 0}, {5, 0}},
                  std::make_pair(1, 38.3275)},
        ScoreCase{"type7_state2_landed_near_home", 7, 2, FaiTriangle(3, 4), 7, 2, 10, 30 + 30.0167 + 30.0167 - 5,
                  {{2, 30}, {3, 30.0167}, {4, 0}, {5, 30.0167 - 5}}, std::make_pair(-6, 5.0)},
        ScoreCase{"type7_state0_landed_at_T1", 7, 0, FaiTriangle(30, 0), 7, 0, 10, 30, {{2, 0}, {5, 30}},
                  std::make_pair(1, 0.0)},
        // 8: three turnpoints, always finished.
        ScoreCase{"type8", 8, 0, Line(), 8, 3, 1, 120, {{2, 40}, {3, 30}, {4, 30}, {5, 20}}, std::nullopt},
        ScoreCase{"type8_T2_missing", 8, 3, With(Line(), 3, kMissing), 8, 3, 22, 40, {{2, 40}, {3, 0}, {4, 0}},
                  std::nullopt, {{3, 0}, {4, 1}}},
        // A kind given but no position: never a leg to 0 N 0 E.
        ScoreCase{"all_zero_turnpoint_is_missing", 2, 3, With(Line(), 2, Pt{1, 0, 0}), 2, 3, 22, 0, {{2, 0}},
                  std::nullopt, {{2, 0}}},
        ScoreCase{"missing_start", 3, 3, With(Line(), 1, Pt{2, 0, 0}), 3, 3, 22, 0, {}, std::nullopt, {{1, 0}}},
        ScoreCase{"missing_goal", 3, 3, With(Line(), 5, kMissing), 3, 3, 22, 0, {}, std::nullopt}));

TEST(FaiTriangle, TwentyEightPercentBoundary) {
  struct Row {
    double a, b, c;
    bool valid;
  };
  const Row rows[] = {
      {28, 36, 36, true},      {36, 28, 36, true},    {36, 36, 28, true},      {27.999, 36, 36.001, false},
      {28, 44, 28, true},      {27.9, 44.2, 27.9, false}, {1, 1, 1, true},     {0, 0, 0, false},
      {50, 25, 25, false},      {50, 50, 0, false},
  };
  for (const Row &r : rows) EXPECT_EQ(FaiTriangleValid(r.a, r.b, r.c), r.valid) << r.a << " " << r.b << " " << r.c;
}

TEST(FaiInitTask, ClearsEveryByte) {
  faiTaskRecT rec;
  std::memset(&rec, 0xFF, sizeof rec);
  FaiInitTask(rec);
  const auto *bytes = reinterpret_cast<const unsigned char *>(&rec);
  for (std::size_t i = 0; i < sizeof rec; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

}  // namespace
