// Smoothing of the recorded channels before the analysis.
#include "flight/QBFlightSmooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FlightTestData.h"

using qbtest::Channel;
using qbtest::FillFlight;
using qbtest::Flat;

namespace {

TEST(SmoothCurve, OnlyForFilterModesAboveZeroBelowThirtySeconds) {
  struct Row {
    int recInt, mode;
    bool curve;
  };
  const std::vector<double> x{0, 1, 2, 3}, y{5, 7, 6, 8};
  for (const Row &r : {Row{1, 0, false}, Row{1, -1, false}, Row{1, 1, true}, Row{4, 2, true}, Row{14, 2, true},
                       Row{29, 3, true}, Row{30, 2, false}, Row{60, 1, false}}) {
    SCOPED_TRACE(testing::Message() << r.recInt << "s mode " << r.mode);
    akimaCurveT c = SmoothCurve(r.recInt, r.mode, x, y);
    EXPECT_EQ(c != nullptr, r.curve);
  }
}

TEST(SmoothCurve, WiderWindowAtShorterIntervals) {
  // A lone bump is flattened most at 1 s, less at 10 s, least at 20 s.
  std::vector<double> x, y;
  for (int i = 0; i < 21; ++i) {
    x.push_back(i);
    y.push_back(i == 10 ? 100 : 0);
  }
  double peak[3];
  int k = 0;
  for (int recInt : {1, 10, 20}) {
    akimaCurveT c = SmoothCurve(recInt, 2, x, y);
    ASSERT_NE(c, nullptr);
    peak[k++] = AkimaCurveValue(c, 10.0);
  }
  EXPECT_LT(peak[0], peak[1]);
  EXPECT_LT(peak[1], peak[2]);
  EXPECT_LT(peak[2], 100.0);
}

struct AltiCase {
  const char *name;
  int recInt, mode;
  std::vector<int> alt;
  std::vector<int> wantAlt;    // empty: not checked
  std::vector<int> wantClimb;  // empty: not checked
};

void PrintTo(const AltiCase &c, std::ostream *os) { *os << c.name; }

class SmoothAltitude : public testing::TestWithParam<AltiCase> {};

TEST_P(SmoothAltitude, Channels) {
  const AltiCase &c = GetParam();
  flDataT f;
  FillFlight(f, rmAltiEC, c.recInt, c.alt);
  SmoothChannels(f, c.mode);
  if (!c.wantAlt.empty()) EXPECT_EQ(Channel(f.Alti()), c.wantAlt);
  if (!c.wantClimb.empty()) EXPECT_EQ(Channel(f.Vario()), c.wantClimb);
}

std::vector<int> Spike(int at, int height) {
  std::vector<int> v = Flat(12, 500);
  v[static_cast<std::size_t>(at)] += height;
  return v;
}

// v with `count` samples from `at` on set to `value`.
std::vector<int> Dropout(std::vector<int> v, std::size_t at, std::size_t count, int value) {
  std::fill(v.begin() + static_cast<std::ptrdiff_t>(at), v.begin() + static_cast<std::ptrdiff_t>(at + count), value);
  return v;
}

// n samples: `before` up to sample from - 1, `after` from sample to on, and
// the straight line between them, rounded halves to even.
std::vector<int> Bridge(int before, int after, int from, int to, int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) {
    const double at = i < from ? before : i >= to ? after : before + (after - before) * (i - from + 1.0) / (to - from + 1);
    v.push_back(static_cast<int>(std::nearbyint(at)));
  }
  return v;
}

// Levels one after the other: {value, count}, ...
std::vector<int> Levels(std::initializer_list<std::pair<int, int>> levels) {
  std::vector<int> v;
  for (auto [value, count] : levels) v.insert(v.end(), static_cast<std::size_t>(count), value);
  return v;
}

// `before` for `flat` samples, then a step to `step` and `count` samples
// that climb or glide on by `slope` a sample.
std::vector<int> StepThenSlope(int before, int flat, int step, int slope, int count) {
  std::vector<int> v = Flat(flat, before);
  for (int k = 0; k < count; ++k) v.push_back(step + k * slope);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SmoothAltitude,
    testing::Values(
        AltiCase{"mode0_keeps_altitude_and_takes_difference_quotient", 2, 0, {100, 110, 105, 130},
                 {100, 110, 105, 130}, {0, 50, -25, 125}},
        AltiCase{"mode0_keeps_a_spike", 1, 0, Spike(5, 300), Spike(5, 300), {}},
        AltiCase{"mode1_removes_a_spike", 1, 1, Spike(5, 300), Flat(12, 500), {}},
        AltiCase{"mode2_removes_a_spike", 1, 2, Spike(5, 300), Flat(12, 500), Flat(12, 0)},
        AltiCase{"mode2_removes_a_dip", 1, 2, Spike(5, -200), Flat(12, 500), Flat(12, 0)},
        AltiCase{"mode1_climb_from_neighbouring_slopes", 1, 1, {0, 2, 4, 6, 8}, {0, 2, 4, 6, 8}, {0, 20, 20, 20, 0}},
        AltiCase{"mode1_spike_at_the_end_repeats_the_climb", 1, 1, {0, 2, 4, 6, 400}, {0, 2, 4, 6, 6},
                 {0, 20, 20, 20, 20}},
        AltiCase{"mode1_tolerates_a_bend_up_to_100", 1, 1, {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 500, 500, 0}},
        AltiCase{"mode2_at_30s_only_recomputes_the_climb", 30, 2, {1000, 1030, 1000, 1060},
                 {1000, 1030, 1000, 1060}, {0, 10, -10, 20}},
        AltiCase{"two_samples_are_left_alone", 1, 2, {100, 900}, {100, 900}, {0, 0}},
        // Without the curve (30 s) the spike test shows alone: one sample
        // there is the most a spike lasts.
        AltiCase{"mode2_at_30s_removes_a_spike_of_one_sample", 30, 2, {500, 500, 5500, 500, 500},
                 Flat(5, 500), {}},
        AltiCase{"mode2_at_30s_follows_a_step", 30, 2, {500, 500, 5500, 5500, 5500}, {500, 500, 5500, 5500, 5500}, {}},
        AltiCase{"mode1_follows_a_step_of_300_m", 1, 1, {500, 500, 500, 500, 500, 500, 800, 800, 800, 800, 800, 800,
                                                       800, 800, 800, 800, 800, 800, 800},
                 {500, 500, 500, 500, 500, 500, 800, 800, 800, 800, 800, 800, 800, 800, 800, 800, 800, 800, 800}, {}},
        AltiCase{"mode1_removes_a_spike_of_3_samples", 1, 1, {500, 500, 500, 800, 800, 800, 500, 500, 500},
                 Flat(9, 500), {}},
        // Dropouts: a departure that comes back is a spike however long it
        // lasts; one to the end of the recording is held there.
        AltiCase{"mode2_removes_a_dropout_to_0_of_300_s", 1, 2, Dropout(Flat(400, 1500), 50, 300, 0), Flat(400, 1500),
                 Flat(400, 0)},
        AltiCase{"mode1_bridges_a_dropout_after_which_the_aircraft_is_higher", 1, 1,
                 Dropout(Dropout(Flat(20, 1000), 5, 10, 0), 15, 5, 1200), Bridge(1000, 1200, 5, 15, 20), {}},
        AltiCase{"mode2_holds_a_dropout_over_the_last_40_s", 1, 2, Dropout(Flat(200, 573), 160, 40, 0), Flat(200, 573),
                 Flat(200, 0)},
        AltiCase{"mode2_holds_a_dropout_over_the_first_12_s", 1, 2, Dropout(Flat(100, 1189), 0, 12, 0),
                 Flat(100, 1189), Flat(100, 0)},
        AltiCase{"mode1_follows_a_step_of_300_m_for_the_last_quarter", 1, 1, Dropout(Flat(20, 500), 15, 5, 800),
                 Dropout(Flat(20, 500), 15, 5, 800), {}},
        AltiCase{"mode1_holds_a_step_of_300_m_for_less_than_the_last_quarter", 1, 1, Dropout(Flat(21, 500), 17, 4, 800),
                 Flat(21, 500), {}},
        AltiCase{"mode1_follows_a_drop_to_the_end_to_a_level_flown_before", 1, 1,
                 {500, 550, 600, 650, 700, 750, 800, 800, 500, 500, 500, 500},
                 {500, 550, 600, 650, 700, 750, 800, 800, 500, 500, 500, 500}, {}},
        // The bound grows with the interval: 150 m/s up is a spike, 100 m/s
        // back is flown.
        AltiCase{"mode1_at_10s_a_spike_above_100_m_s", 10, 1, {500, 500, 500, 2000, 1500, 1500, 1500},
                 {500, 500, 500, 1000, 1500, 1500, 1500}, {}},
        AltiCase{"mode2_at_30s_a_spike_above_100_m_s", 30, 2, {500, 500, 500, 5000, 3500, 3500, 3500},
                 {500, 500, 500, 2000, 3500, 3500, 3500}, {}},
        AltiCase{"mode1_bridges_a_dropout_to_a_higher_level_within_reach", 1, 1, Levels({{1000, 8}, {0, 3}, {1400, 3}}),
                 Levels({{1000, 8}, {1100, 1}, {1200, 1}, {1300, 1}, {1400, 3}}), {}},
        AltiCase{"mode1_a_bend_no_glider_flies_takes_the_value_before", 1, 1, {510, 505, 500, 599, 480, 480},
                 {510, 505, 500, 500, 480, 480}, {}},
        // 105 m down in a second is a sink the bound lets pass, but here it
        // undoes a rise of 105 m it refused: the values jumped back.
        AltiCase{"mode2_a_rise_of_105_m_and_the_drop_back_are_a_spike", 1, 2, Levels({{500, 5}, {605, 3}, {500, 5}}),
                 Flat(13, 500), {}},
        AltiCase{"mode1_one_sample_off_and_a_way_back_at_the_bound", 1, 1, Levels({{500, 5}, {345, 1}, {445, 1}, {500, 5}}),
                 Levels({{500, 5}, {472, 1}, {445, 1}, {500, 5}}), {}},
        // Where both sides of a jump come back equally near, the shorter
        // side is the spike: the single 598, not the ten 737s flown before
        // the glide to 590.
        AltiCase{"mode1_the_shorter_side_of_a_jump_is_the_spike", 1, 1,
                 Levels({{745, 3}, {598, 1}, {737, 10}, {590, 10}}), Levels({{745, 3}, {741, 1}, {737, 10}, {590, 10}}),
                 {}},
        AltiCase{"mode1_the_nearer_side_of_a_jump_is_the_spike", 1, 1,
                 Levels({{745, 3}, {598, 1}, {737, 10}, {589, 10}}), Levels({{745, 3}, {741, 1}, {737, 10}, {589, 10}}),
                 {}},
        // Fixes 5 s apart on samples 1 s apart: the way into a dropout and
        // the way back are ramps, and the flight climbed meanwhile; the way
        // back ends where its ramp lands.
        AltiCase{"mode1_bridges_a_dropout_whose_ways_out_and_back_are_ramps", 1, 1,
                 Levels({{784, 5}, {627, 1}, {470, 1}, {314, 1}, {157, 1}, {0, 10}, {230, 1}, {460, 1}, {690, 1},
                         {920, 1}, {1150, 5}}),
                 Bridge(784, 1150, 5, 23, 28), {}},
        // The same ramp into a dropout to the end of the recording, from a
        // glide above a level flown before (take-off at 600 m, the last fix
        // at 826 m, 0 from 5 s later): the ramp's values pass that level,
        // but they lie between two fixes; the dropout is held at the last
        // fix.
        AltiCase{"mode1_holds_a_dropout_to_the_end_whose_way_in_is_a_ramp_past_a_level_flown_before", 1, 1,
                 Levels({{600, 200}, {900, 800}, {826, 1}, {661, 1}, {496, 1}, {330, 1}, {165, 1}, {0, 300}}),
                 Levels({{600, 200}, {900, 800}, {826, 305}}), {}},
        // A sensor that wrote 0 for 40 s, fixes 5 s apart: the way back from
        // the rest is a ramp within the bound sample by sample (88 m a
        // second), as far as the ground the flight came down to.
        AltiCase{"mode1_bridges_a_dropout_at_rest_whose_way_back_is_a_ramp_within_the_bound", 1, 1,
                 Levels({{900, 20}, {720, 1}, {540, 1}, {360, 1}, {180, 1}, {0, 40}, {88, 1}, {175, 1}, {263, 1},
                         {350, 1}, {438, 6}}),
                 Bridge(900, 438, 20, 68, 74), {}},
        // A first stretch at 0 left by a ramp of climbs beyond the bound
        // (fixes 5 s apart): the ramp's values come within the bound of the
        // 0, but the flight begins where the ramp lands.
        AltiCase{"mode1_holds_a_dropout_from_the_start_whose_way_out_is_a_ramp", 1, 1,
                 Levels({{0, 10}, {120, 1}, {240, 1}, {360, 1}, {480, 1}, {600, 100}}), Flat(114, 600), {}},
        // A step is followed though the flight later climbs or glides
        // through the level the step left: no jump leads back to it.
        AltiCase{"mode1_follows_a_step_of_200_m_the_glide_passes_back_through", 1, 1,
                 StepThenSlope(1000, 10, 1200, -20, 20), StepThenSlope(1000, 10, 1200, -20, 20), {}},
        AltiCase{"mode1_follows_a_step_of_minus_200_m_the_climb_passes_back_through", 1, 1,
                 StepThenSlope(1000, 10, 800, 15, 20), StepThenSlope(1000, 10, 800, 15, 20), {}},
        // A first side shorter than a quarter of the recording is flown
        // where the flight after the step passes its levels.
        AltiCase{"mode1_follows_a_step_after_a_short_start_at_a_level_flown_later", 1, 1,
                 StepThenSlope(1000, 5, 1200, -20, 20), StepThenSlope(1000, 5, 1200, -20, 20), {}},
        AltiCase{"mode1_follows_a_step_before_a_short_end_that_climbs_to_a_level_flown_before", 1, 1,
                 Levels({{900, 2}, {960, 2}, {1020, 2}, {1080, 2}, {1140, 2}, {1200, 8}, {700, 1}, {750, 1}, {800, 1},
                         {850, 1}, {900, 1}}),
                 Levels({{900, 2}, {960, 2}, {1020, 2}, {1080, 2}, {1140, 2}, {1200, 8}, {700, 1}, {750, 1}, {800, 1},
                         {850, 1}, {900, 1}}),
                 {}},
        AltiCase{"mode2_at_30s_follows_a_step_the_glide_passes_back_through", 30, 2,
                 StepThenSlope(500, 12, 5500, -150, 36), StepThenSlope(500, 12, 5500, -150, 36), {}},
        // A first side of exactly a quarter of the recording is no short
        // start: its ten values are not held at the 0 after them.
        AltiCase{"mode2_at_4s_a_first_side_of_a_quarter_of_the_recording_is_not_held", 4, 2,
                 Levels({{1133, 4}, {1125, 1}, {1113, 1}, {1105, 1}, {1113, 2}, {1121, 1}, {0, 30}}),
                 Levels({{1133, 2}, {1130, 1}, {1125, 1}, {1122, 1}, {1120, 1}, {1056, 1}, {946, 1}, {804, 1}, {641, 1},
                         {473, 1}, {311, 1}, {169, 1}, {61, 1}, {0, 26}}),
                 {}},
        // A first side shorter than a quarter whose level a glide at the
        // bound reaches from the side after it (129 m down in a second) is
        // flown: the step is followed, the first nine values kept.
        AltiCase{"mode1_follows_a_step_after_a_short_start_within_a_glide_of_the_side_after_it", 1, 1,
                 Levels({{1476, 2}, {1477, 2}, {1478, 1}, {1479, 3}, {1481, 1}, {1610, 1}, {1609, 1}, {1610, 1},
                         {1611, 1}, {1612, 1}, {1613, 1}, {1614, 1}, {1615, 21}}),
                 Levels({{1476, 2}, {1477, 2}, {1478, 1}, {1479, 3}, {1481, 1}, {1610, 1}, {1609, 1}, {1610, 1},
                         {1611, 1}, {1612, 1}, {1613, 1}, {1614, 1}, {1615, 21}}),
                 {}},
        // One stray value at the first fix, a dropout five seconds later: the
        // dropout is the spike, and the first value is held at the level
        // after it as it is without the dropout; the 822 m samples stay.
        AltiCase{"mode1_a_stray_first_value_before_a_dropout_is_held", 1, 1,
                 Levels({{520, 1}, {822, 4}, {0, 4}, {822, 11}}), Flat(20, 822), {}},
        AltiCase{"mode2_a_stray_first_value_before_a_dropout_is_held", 1, 2,
                 Levels({{520, 1}, {822, 4}, {0, 4}, {822, 11}}), Flat(20, 822), Flat(20, 0)},
        // An exact 0 from the start of the recording is a sensor not yet
        // awake: in every mode it takes the first real value, which fixes
        // 5 s apart reach by a ramp.
        AltiCase{"mode0_the_sensors_rest_at_the_start_takes_the_first_real_value", 1, 0,
                 Levels({{0, 6}, {95, 1}, {190, 1}, {284, 1}, {379, 1}, {474, 2}, {473, 5}, {480, 30}}),
                 Levels({{474, 12}, {473, 5}, {480, 30}}), {}},
        AltiCase{"mode2_at_20s_the_sensors_rest_at_the_start_is_no_dive",
                 20, 2, {0, 2401, 2391, 2396, 2402, 2388, 2368, 2344, 2306, 2295, 2288, 2250, 2200},
                 {2399, 2399, 2394, 2396, 2398, 2387, 2367, 2341, 2311, 2296, 2282, 2248, 2200}, {}}));

TEST(SmoothChannels, Mode2SmoothsBelowThirtySeconds) {
  flDataT f;
  const std::vector<int> zigzag{1000, 1030, 1000, 1060, 1000, 1030, 1000};
  FillFlight(f, rmAltiEC, 10, zigzag);
  SmoothChannels(f, 2);
  EXPECT_NE(Channel(f.Alti()), zigzag);
  // The climb follows the smoothed altitude, not the recorded one.
  for (std::size_t i = 1; i < zigzag.size(); ++i)
    EXPECT_NEAR(f.Vario()[i], (f.Alti()[i] - f.Alti()[i - 1]) * 10 / 10, 1) << i;
}

TEST(SmoothChannels, AuxiliaryChannels) {
  {
    SCOPED_TRACE("speed spike removed, constant kept");
    flDataT f;
    std::vector<int> speed = Flat(12, 30);
    speed[4] = 250;
    FillFlight(f, rmAltiSpeedEC, 1, Flat(12, 800), speed);
    SmoothChannels(f, 2);
    EXPECT_EQ(Channel(f.Speed()), Flat(12, 30));
  }
  {
    SCOPED_TRACE("mode 1 leaves the auxiliary channel");
    flDataT f;
    std::vector<int> temp{10, 12, -20, 11, 10};
    FillFlight(f, rmAltiTempEC, 1, Flat(5, 800), temp);
    SmoothChannels(f, 1);
    EXPECT_EQ(Channel(f.Temp()), temp);
  }
}

// The speed of a fix dropped between two others runs up on a ramp and drops
// back: 27, 96, 164, then 27 again. A spike of the speed is a run of
// samples that comes back, however long it lasts; the speed after the drop
// is one the channel had before the ramp, so the drop is a step the channel
// follows, and no value is held to the landing. A change of 100 km/h in a
// second is flown; one of 101 km/h that lasts through the last fifth of
// the recording is held there.
TEST(SmoothChannels, SpeedSpikesComeBackStepsAreFollowed) {
  struct Row {
    const char *what;
    std::vector<int> speed;
    std::vector<int> want;  // empty: 27 km/h from sample 45 on
  };
  auto with = [](std::vector<int> v, std::size_t at, std::vector<int> values) {
    for (int x : values) v[at++] = x;
    return v;
  };
  const std::vector<int> cruise = Flat(60, 27);
  const Row rows[] = {
      {"a ramp to 164 km/h and down again", with(cruise, 20, {96, 164}), {}},
      {"250 km/h for 5 s", with(cruise, 20, {250, 250, 250, 250, 250}), cruise},
      {"250 km/h for 10 s", with(cruise, 20, Flat(10, 250)), cruise},
      {"250 km/h for 11 s", with(cruise, 20, Flat(11, 250)), cruise},
      {"250 km/h for 30 s", with(cruise, 20, Flat(30, 250)), cruise},
      {"101 km/h more for the last 12 s", with(cruise, 48, Flat(12, 128)), cruise},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    flDataT f;
    FillFlight(f, rmAltiSpeedEC, 1, Flat(60, 800), r.speed);
    SmoothChannels(f, 2);
    const std::vector<int> speed = Channel(f.Speed());
    if (!r.want.empty()) {
      EXPECT_EQ(speed, r.want);
    } else {
      for (std::size_t i = 45; i < speed.size(); ++i) EXPECT_EQ(speed[i], 27) << "sample " << i;
    }
  }
  flDataT f;
  FillFlight(f, rmAltiSpeedEC, 1, Flat(60, 800), with(cruise, 40, Flat(20, 127)));
  SmoothChannels(f, 2);
  EXPECT_EQ(f.Speed()[0], 27);
  EXPECT_EQ(f.Speed()[59], 127) << "100 km/h more in a second is flown";
}

TEST(SmoothChannels, ClimbOnlyRecordingReachesItsMaximum) {
  // 10 samples of +2 m/s, then 10 of -1 m/s: the highest point is sample 9.
  std::vector<int> climb = Flat(10, 20);
  for (int i = 0; i < 10; ++i) climb.push_back(-10);
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    flDataT f;
    FillFlight(f, rmVarioSpeedEC, 5, climb, Flat(20, 40));
    f.flAMax = 2100;
    SmoothChannels(f, mode);
    const auto alt = Channel(f.Alti());
    EXPECT_EQ(*std::max_element(alt.begin(), alt.end()), 2100);
    EXPECT_GT(alt[9], alt[0]);
    EXPECT_GT(alt[9], alt[19]);
  }
  flDataT f;
  FillFlight(f, rmVarioSpeedEC, 5, climb);
  f.flAMax = 2100;
  SmoothChannels(f, 1);
  // Summed by MulDiv: 0, then +10 m a sample up to sample 9, -5 m after.
  EXPECT_EQ(f.Alti()[0], 2100 - 90);
  EXPECT_EQ(f.Alti()[9], 2100);
  EXPECT_EQ(f.Alti()[19], 2100 - 50);
}

TEST(SmoothChannels, DamagedIntervalLeavesTheFlightAlone) {
  flDataT f;
  FillFlight(f, rmAltiEC, 0, {100, 500, 100, 300});
  SmoothChannels(f, 1);
  SmoothChannels(f, 2);
  EXPECT_EQ(Channel(f.Alti()), (std::vector<int>{100, 500, 100, 300}));
}

}  // namespace
