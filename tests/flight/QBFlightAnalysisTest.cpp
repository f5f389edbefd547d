// Take-off and landing, altitude correction, statistics, coordinate format
// and the distance between two positions.
#include "flight/QBFlightAnalysis.h"

#include <gtest/gtest.h>

#include "FlightTestData.h"
#include "support/FakeFlightLinks.h"

using qbtest::FillFlight;
using qbtest::Flat;

namespace {

// ---- Take-off and landing ---------------------------------------------------------

struct DetectCase {
  const char *name;
  recModeET mode;
  int filterMode;
  std::vector<int> alt;
  std::vector<int> speed;
  std::uint8_t flags;
  int sTime;  // flSTime before the detection (fixed start only)
  int wantTO, wantLd;
  int recInt = 10;  // s
};

void PrintTo(const DetectCase &c, std::ostream *os) { *os << c.name; }

std::vector<int> Climb(std::vector<int> v, int from, std::vector<int> values) {
  for (std::size_t i = 0; i < values.size(); ++i) v[static_cast<std::size_t>(from) + i] = values[i];
  return v;
}

// Ground at 500 m, airborne from sample 4 to 13 of 20, landed at 430 m: take-off
// is the last sample on the ground (3), landing the last one in the air (13).
const std::vector<int> kFlight =
    Climb(Flat(20, 500), 4, {520, 600, 700, 750, 700, 650, 600, 550, 500, 450, 430});
const std::vector<int> kFlightLanded = Climb(kFlight, 15, {430, 430, 430, 430, 430});
// 30 samples: on the ground at 500 m up to sample 11, airborne to sample 21,
// landed at 430 m; flying at 30 km/h.
const std::vector<int> kLate =
    Climb(Climb(Flat(30, 500), 12, {520, 600, 700, 750, 700, 650, 600, 550, 500, 450}), 22, Flat(8, 430));
const std::vector<int> kLateSpeed = Climb(Flat(30, 0), 12, Flat(10, 30));
// The same speeds with a receiver on the ground that jitters by a few km/h.
const std::vector<int> kLateJitter =
    Climb(Climb(kLateSpeed, 0, {0, 2, 0, 4, 1, 3, 0, 5, 2, 1, 3, 0}), 22, {0, 3, 1, 4, 2, 5, 1, 3});
// 60 samples of 1 s: on the ground at 500 m up to sample 14, airborne at
// 30 km/h to sample 29, landed at 430 m with the speed jittering.
const std::vector<int> kShort = Climb(Climb(Flat(60, 500), 15, {520, 560, 600, 640, 660, 650, 620, 590, 560, 530,
                                                                  500, 480, 460, 445, 435}),
                                      30, Flat(30, 430));
const std::vector<int> kShortSpeed = Climb(Climb(Flat(60, 2), 15, Flat(15, 30)), 40, {0, 5, 1, 7, 3});
// The ground after the landing 150 m higher from sample 45 on (a pressure
// sensor set again), as recorded, and as the curve of filter mode 2 at 1 s
// spreads it over its neighbours.
const std::vector<int> kShortStepUp = Climb(kShort, 45, Flat(15, 580));
const std::vector<int> kShortStepUpSmoothed =
    Climb(kShortStepUp, 41, {438, 453, 472, 494, 516, 538, 557, 572});
// A ground receiver at 20 s wandering by 30 m before the take-off at
// sample 9, its first fix 25 m higher, as filter mode 1 keeps it and as
// the curve of mode 2 spreads it.
const std::vector<int> kWander = Climb(Flat(30, 2150), 0, {2452, 2438, 2433, 2407, 2409, 2413, 2415, 2409, 2410, 2409, 2401,
                                                           2391, 2396, 2402, 2388, 2368, 2344, 2306, 2295, 2288, 2250, 2200});
const std::vector<int> kWanderSmoothed = Climb(kWander, 0, {2454, 2440, 2429, 2412, 2409, 2413, 2414, 2410, 2410, 2408});
const std::vector<int> kWanderSpeed = Climb(Climb(Flat(30, 1), 0, {0, 2, 7, 6, 5}), 10, Flat(13, 30));

class DetectTakeoff : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectTakeoff, Samples) {
  const DetectCase &c = GetParam();
  flDataT f;
  FillFlight(f, c.mode, c.recInt, c.alt, c.speed);
  f.flRStart = 36000;
  f.flFlags = c.flags;
  f.flSTime = c.sTime;
  DetectTakeoffLanding(f, c.filterMode);
  EXPECT_EQ(f.TOIdx, c.wantTO);
  EXPECT_EQ(f.LdIdx, c.wantLd);
  const int count = static_cast<int>(c.alt.size());
  EXPECT_EQ(f.flTime, (c.wantLd - c.wantTO) * c.recInt);
  EXPECT_EQ(f.flRTime, (count - 1) * c.recInt);
  EXPECT_EQ(f.flSTime, c.flags & 1 ? c.sTime : 36000 + c.recInt * c.wantTO);
  EXPECT_EQ(f.TOAlt, c.alt[static_cast<std::size_t>(c.wantTO)]);
  EXPECT_EQ(f.LdAlt, c.alt[static_cast<std::size_t>(c.wantLd)]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DetectTakeoff,
    testing::Values(
        DetectCase{"all_on_the_ground", rmAltiEC, 2, Flat(20, 500), {}, 0, 0, 0, 19},
        DetectCase{"flight_in_the_middle", rmAltiEC, 2, kFlightLanded, {}, 0, 0, 3, 13},
        DetectCase{"take_off_in_the_last_two_samples_discarded", rmAltiEC, 2,
                   Climb(Flat(20, 500), 19, {560}), {}, 0, 0, 0, 18},
        DetectCase{"jitter_of_10m_is_take_off_in_mode_0", rmAltiEC, 0, Climb(Flat(20, 500), 6, {510}), {}, 0, 0,
                   5, 6},
        DetectCase{"jitter_of_10m_is_take_off_in_mode_2", rmAltiEC, 2, Climb(Flat(20, 500), 6, {510}), {}, 0, 0,
                   5, 6},
        DetectCase{"jitter_of_10m_is_no_take_off_in_mode_1", rmAltiEC, 1, Climb(Flat(20, 500), 6, {510}), {}, 0,
                   0, 0, 19},
        DetectCase{"speed_above_15_is_take_off", rmAltiSpeedEC, 2, Flat(20, 500),
                   Climb(Flat(20, 0), 3, {16, 30, 30, 30, 16}), 0, 0, 2, 7},
        DetectCase{"speed_of_15_is_not", rmAltiSpeedEC, 2, Flat(20, 500), Flat(20, 15), 0, 0, 0, 19},
        DetectCase{"start_fixed_by_the_recording", rmAltiEC, 2, kFlightLanded, {}, 1, 36000 + 75, 7, 13},
        DetectCase{"fixed_start_at_the_end_discarded", rmAltiEC, 2, kFlightLanded, {}, 1, 36000 + 185, 0, 13},
        DetectCase{"landing_in_the_first_two_samples_discarded", rmAltiEC, 2, Climb(Flat(20, 500), 0, {470}), {},
                   0, 0, 0, 19},
        DetectCase{"one_sample", rmAltiEC, 2, {700}, {}, 0, 0, 0, 0},
        // A single fix at either end (at 10 s it reaches 3 samples through
        // the smoothing, fading away from the end) moves neither take-off
        // nor landing; a movement that does not fade, or lasts longer, does.
        DetectCase{"flight_with_ground_before_and_after", rmAltiSpeedEC, 2, kLate, kLateSpeed, 0, 0, 11, 21},
        DetectCase{"a_last_fix_off_moves_no_landing", rmAltiSpeedEC, 2, kLate, Climb(kLateSpeed, 27, {10, 20, 40}),
                   0, 0, 11, 21},
        DetectCase{"a_first_fix_off_moves_no_take_off", rmAltiSpeedEC, 2, kLate, Climb(kLateSpeed, 1, {40, 20, 10}),
                   0, 0, 11, 21},
        DetectCase{"a_last_altitude_off_moves_no_landing", rmAltiSpeedEC, 2, Climb(kLate, 27, {433, 440, 460}),
                   kLateSpeed, 0, 0, 11, 21},
        DetectCase{"a_movement_growing_away_from_the_end_is_a_landing", rmAltiSpeedEC, 2, kLate,
                   Climb(kLateSpeed, 27, {40, 20, 16}), 0, 0, 11, 29},
        DetectCase{"a_movement_longer_than_a_fix_reaches_is_a_landing", rmAltiSpeedEC, 2, kLate,
                   Climb(kLateSpeed, 26, {20, 20, 20, 20}), 0, 0, 11, 29},
        DetectCase{"an_altitude_wandering_at_the_start_is_a_take_off", rmAltiSpeedEC, 2, Climb(kLate, 0, {510, 520, 515}),
                   kLateSpeed, 0, 0, 0, 21},
        DetectCase{"a_first_altitude_off_by_6_m_moves_no_take_off", rmAltiSpeedEC, 2, Climb(kLate, 0, {506, 505, 503}),
                   kLateSpeed, 0, 0, 11, 21},
        DetectCase{"a_last_altitude_rising_and_falling_is_a_landing", rmAltiSpeedEC, 2, Climb(kLate, 27, {433, 460, 440}),
                   kLateSpeed, 0, 0, 11, 28},
        // Without smoothing (mode 0, or samples 30 s apart) a fix reaches
        // its own sample alone.
        DetectCase{"mode_0_a_last_altitude_off_moves_no_landing", rmAltiSpeedEC, 0, Climb(kLate, 29, {455}), kLateSpeed, 0,
                   0, 11, 21},
        DetectCase{"mode_0_a_first_altitude_off_moves_no_take_off", rmAltiSpeedEC, 0, Climb(kLate, 0, {525}), kLateSpeed, 0,
                   0, 11, 21},
        DetectCase{"at_30_s_a_last_altitude_off_moves_no_landing", rmAltiSpeedEC, 2, Climb(kLate, 29, {455}), kLateSpeed, 0,
                   0, 11, 21, 30},
        DetectCase{"at_30_s_a_last_fix_off_moves_no_landing", rmAltiSpeedEC, 1, kLate, Climb(kLateSpeed, 29, {40}), 0, 0,
                   11, 21, 30},
        // A receiver on the ground jitters by a few km/h: at rest all the same.
        DetectCase{"a_first_altitude_off_with_the_ground_speed_jittering", rmAltiSpeedEC, 2, Climb(kLate, 0, {525, 512, 505}),
                   kLateJitter, 0, 0, 11, 21},
        DetectCase{"a_last_altitude_off_with_the_ground_speed_jittering", rmAltiSpeedEC, 2, Climb(kLate, 27, {435, 445, 460}),
                   kLateJitter, 0, 0, 11, 21},
        // Fixes farther apart than the samples: an end fix reaches the
        // samples up to the next fix, here five and four.
        DetectCase{"mode_0_a_first_fix_off_reaching_five_samples_moves_no_take_off", rmAltiSpeedEC, 0,
                   Climb(kLate, 0, {525, 520, 515, 510, 505}), kLateSpeed, 0, 0, 11, 21},
        DetectCase{"mode_1_a_last_fix_off_reaching_four_samples_moves_no_landing", rmAltiSpeedEC, 1,
                   Climb(kLate, 26, {442, 454, 466, 478}), kLateSpeed, 0, 0, 11, 21},
        // A lasting step of the altitude on the ground, faster than a glider
        // climbs, moves neither take-off nor landing, in any filter mode.
        DetectCase{"mode_0_a_step_on_the_ground_after_the_landing_moves_no_landing", rmAltiSpeedEC, 0, kShortStepUp,
                   kShortSpeed, 0, 0, 14, 29, 1},
        DetectCase{"mode_1_a_step_on_the_ground_after_the_landing_moves_no_landing", rmAltiSpeedEC, 1, kShortStepUp,
                   kShortSpeed, 0, 0, 14, 29, 1},
        DetectCase{"mode_2_a_smoothed_step_on_the_ground_after_the_landing_moves_no_landing", rmAltiSpeedEC, 2,
                   kShortStepUpSmoothed, kShortSpeed, 0, 0, 14, 29, 1},
        DetectCase{"mode_1_a_step_down_on_the_ground_before_the_take_off_moves_no_take_off", rmAltiSpeedEC, 1,
                   Climb(kShort, 0, Flat(8, 650)), kShortSpeed, 0, 0, 14, 29, 1},
        // Where the samples the first fix does not reach still move (the
        // ground receiver wandering), the log moved: the take-off is where
        // the log without that fix has it, not the flight's start.
        DetectCase{"mode_1_a_first_fix_off_before_a_wandering_ground_is_passed_over_no_farther", rmAltiSpeedEC, 1, kWander,
                   kWanderSpeed, 0, 0, 1, 22, 20},
        DetectCase{"mode_2_a_first_fix_off_before_a_wandering_ground_is_passed_over_no_farther", rmAltiSpeedEC, 2,
                   kWanderSmoothed, kWanderSpeed, 0, 0, 0, 22, 20},
        // A movement fading away from the start longer than the ground after
        // it lasts is a take-off.
        DetectCase{"a_fading_movement_longer_than_the_rest_after_it_is_a_take_off", rmAltiSpeedEC, 0,
                   Climb(kLate, 0, {580, 570, 560, 550, 540, 530, 520, 510}), kLateSpeed, 0, 0, 0, 21},
        // The first fix 26 m off at 1 s: its way shows in the speed of the
        // next fix, which the samples up to it rise to where that fix comes
        // seconds later; the fix after it falls back. As the fixes put it on
        // the grid, and spread unevenly by the smoothing of mode 2, below
        // 15 km/h and above it again, or over two peaks: no take-off.
        DetectCase{"mode_0_a_first_fix_off_4_s_before_the_next_moves_no_take_off", rmAltiSpeedEC, 0, kShort,
                   Climb(kShortSpeed, 0, {0, 6, 12, 17, 23, 12, 2}), 0, 0, 14, 29, 1},
        DetectCase{"mode_2_a_first_fix_off_spread_below_15_km_h_and_above_it_again_moves_no_take_off", rmAltiSpeedEC, 2,
                   kShort, Climb(kShortSpeed, 0, {0, 12, 16, 14, 21, 15, 6, 2}), 0, 0, 14, 29, 1},
        DetectCase{"mode_2_a_first_fix_off_spread_over_two_peaks_moves_no_take_off", rmAltiSpeedEC, 2, kShort,
                   Climb(kShortSpeed, 0, {0, 19, 25, 24, 25, 22, 17, 12, 7, 4, 2}), 0, 0, 14, 29, 1},
        // A way from the start that lasts longer than the ground after it is
        // the take-off, whatever its speed.
        DetectCase{"a_speed_from_the_start_longer_than_the_rest_after_it_is_a_take_off", rmAltiSpeedEC, 2, kShort,
                   Climb(kShortSpeed, 0, {0, 10, 20, 30, 40, 40, 40, 35, 30, 25, 20}), 0, 0, 1, 29, 1}));

TEST(DetectTakeoffLanding, NothingWithoutRecordModeOrSamples) {
  flDataT f;
  f.flTime = 600;
  f.flSTime = 43200;
  f.TOIdx = 3;
  DetectTakeoffLanding(f, 2);
  EXPECT_EQ(f.flTime, 600);
  EXPECT_EQ(f.flSTime, 43200);
  EXPECT_EQ(f.TOIdx, 3);

  FillFlight(f, rmAltiEC, 10, {});
  DetectTakeoffLanding(f, 2);
  EXPECT_EQ(f.TOIdx, 0);
  EXPECT_EQ(f.LdIdx, 0);
  EXPECT_EQ(f.flTime, 0);
  EXPECT_EQ(f.flSTime, 43200);
  f.flAMax = 1500;
  CalcStatistics(f, 1);
  EXPECT_EQ(f.AltMax, 0);
  EXPECT_EQ(f.AltMin, 0);
  EXPECT_EQ(f.flAMax, 0);
}

// ---- Altitude correction ----------------------------------------------------------

struct CorrectionCase {
  const char *name;
  int toElev, ldElev;  // place elevations, 0 unknown (no place)
  int toIdx, ldIdx, toAlt, ldAlt;
  int wantOffset;
  double wantDrift;
  int wantADiff, wantTOElev, wantLdElev;
  std::vector<std::pair<int, int>> corrected;  // sample index, correction added to a recorded altitude
};

void PrintTo(const CorrectionCase &c, std::ostream *os) { *os << c.name; }

class Correction : public testing::TestWithParam<CorrectionCase> {};

TEST_P(Correction, OffsetDriftAndCorrectedAltitude) {
  const CorrectionCase &c = GetParam();
  qbtest::FakeFlightLinks links;
  flDataT f;
  FillFlight(f, rmAltiEC, 10, Flat(200, 0));
  if (c.toElev) {
    links.AddPlace(5, "Start", 7.5, 46.5, c.toElev);
    f.SetSPlace(5);
  }
  if (c.ldElev) {
    links.AddPlace(6, "Landing", 7.6, 46.6, c.ldElev);
    f.SetLPlace(6);
  }
  f.TOIdx = c.toIdx;
  f.LdIdx = c.ldIdx;
  f.TOAlt = c.toAlt;
  f.LdAlt = c.ldAlt;
  CorrectAltitude(f, links);
  EXPECT_EQ(f.AltOffset, c.wantOffset);
  EXPECT_DOUBLE_EQ(f.AltDrift, c.wantDrift);
  EXPECT_EQ(f.flADiff, c.wantADiff);
  EXPECT_EQ(f.TOElev, c.wantTOElev);
  EXPECT_EQ(f.LdElev, c.wantLdElev);
  for (auto [i, add] : c.corrected) EXPECT_EQ(CorrectedAltitude(f, i, 1000), 1000 + add) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Correction,
    testing::Values(
        CorrectionCase{"both_places_known", 500, 400, 10, 110, 520, 430, -20, -0.1, 100, 500, 400,
                       {{0, -20}, {9, -20}, {10, -21}, {60, -26}, {109, -31}, {110, -31}, {199, -31}}},
        CorrectionCase{"both_places_known_499_399", 499, 399, 10, 110, 520, 430, -21, -0.1, 100, 499, 399,
                       {{9, -21}, {10, -22}, {110, -32}}},
        CorrectionCase{"halves_round_to_even", 500, 400, 0, 100, 500, 450, 0, -0.5, 100, 500, 400,
                       {{1, 0}, {3, -2}, {5, -2}, {7, -4}, {150, -50}}},
        CorrectionCase{"start_place_only", 500, 0, 10, 110, 520, 430, -20, 0, 90, 520, 430, {{0, -20}, {150, -20}}},
        CorrectionCase{"landing_place_only", 0, 400, 10, 110, 520, 430, -30, 0, 90, 520, 430, {{60, -30}}},
        CorrectionCase{"no_place", 0, 0, 10, 110, 520, 430, 0, 0, 90, 520, 430, {{60, 0}}},
        CorrectionCase{"take_off_is_landing", 500, 400, 0, 0, 520, 520, -20, 0, 100, 500, 400, {{0, -20}}}));

TEST(CorrectAltitude, NoOffsetWithoutRecordMode) {
  qbtest::FakeFlightLinks links;
  links.AddPlace(5, "Start", 7.5, 46.5, 900);
  flDataT f;
  f.SetSPlace(5);
  f.TOAlt = 0;
  CorrectAltitude(f, links);
  EXPECT_EQ(f.AltOffset, 0);
  EXPECT_EQ(f.flADiff, 0);  // the start place alone: take-off minus landing altitude
}

// ---- Statistics ---------------------------------------------------------------------

TEST(CalcStatistics, ExtremesAndGainBetweenTakeoffAndLanding) {
  flDataT f;
  //                      0    1    2    3    4    5    6    7
  FillFlight(f, rmAltiSpeedEC, 10, {900, 500, 600, 550, 700, 650, 450, 100}, {0, 20, 40, 35, 50, 30, 10, 90});
  const std::vector<int> climb{5, 30, 10, -5, 15, -5, -20, -99};
  for (std::size_t i = 0; i < climb.size(); ++i) f.Vario()[i] = static_cast<std::int16_t>(climb[i]);
  f.TOIdx = 1;
  f.LdIdx = 6;
  f.AltOffset = -20;
  EXPECT_EQ(CalcStatistics(f, 2), 2);
  EXPECT_EQ(f.AltMax, 680);
  EXPECT_EQ(f.AltMin, 430);
  EXPECT_EQ(f.flAMax, 680);
  EXPECT_EQ(f.flAGain, 100 + 150);
  EXPECT_EQ(f.VarioMax, 30);
  EXPECT_EQ(f.VarioMin, -20);
  EXPECT_EQ(f.SpeedMax, 50);
  EXPECT_EQ(f.SpeedMin, 0);  // minima never above 0
  EXPECT_EQ(f.TempMax, 0);   // no temperature channel
}

TEST(CalcStatistics, GainCountsTheDrift) {
  flDataT f;
  FillFlight(f, rmAltiEC, 10, Flat(11, 1000));
  f.TOIdx = 0;
  f.LdIdx = 10;
  f.AltDrift = 1.0;
  CalcStatistics(f, 1);
  EXPECT_EQ(f.flAGain, 10);
  EXPECT_EQ(f.AltMax, 1010);
  EXPECT_EQ(f.AltMin, 1000);
  EXPECT_EQ(f.VarioMax, 0);  // maxima never below 0
}

TEST(CalcStatistics, CoordinateFormat) {
  struct Row {
    const char *name;
    int setting;
    double lon, lat;  // the track's second fix
    double wpLon, wpLat;
    bool track;
    int want;
  };
  const Row rows[] = {
      {"swiss_user_swiss_flight", 0, 7.65, 46.65, 7.6, 46.6, true, 0},
      {"swiss_user_flight_abroad", 0, 13.0, 47.5, 7.6, 46.6, true, 1},
      {"swiss_user_waypoint_abroad", 0, 7.65, 46.65, 6.73, 44.82, true, 1},
      {"swiss_user_no_fix_is_no_position", 0, 0, 0, 0, 0, true, 0},
      {"track_not_tested_without_track", 0, 13.0, 47.5, 7.6, 46.6, false, 0},
      {"utm_user_stays", 4, 13.0, 47.5, 0, 0, true, 4},
      {"degree_user_stays", 2, 7.65, 46.65, 0, 0, true, 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    flDataT f;
    FillFlight(f, rmAltiEC, 10, {500, 600, 500});
    if (r.track) f.DataTypes.Include(dtTrackEC);
    for (auto &t : f.Track()) {
      t.trLon = 7.6;
      t.trLat = 46.6;
    }
    f.Track()[1].trLon = r.lon;
    f.Track()[1].trLat = r.lat;
    f.SetWPCnt(2);
    f.WP()[1].wpLon = r.wpLon;
    f.WP()[1].wpLat = r.wpLat;
    f.TOIdx = 0;
    f.LdIdx = 2;
    EXPECT_EQ(CalcStatistics(f, r.setting), r.want);
  }
  flDataT manual;
  manual.SetWPCnt(2);
  manual.WP()[0].wpLon = 13.0;
  manual.WP()[0].wpLat = 47.5;
  EXPECT_EQ(CalcStatistics(manual, 0), 1) << "a flight without record mode has its waypoints tested";
}

// ---- Nearest places ---------------------------------------------------------------

TEST(AssignNearestPlaces, OnlyEmptyPlacesOfGpsFlights) {
  qbtest::FakeFlightLinks links;
  links.AddPlace(1, "Niesen", 7.6514, 46.6453, 2336);
  links.AddPlace(2, "Wimmis", 7.6389, 46.6760, 630);
  flDataT f;
  FillFlight(f, rmAltiEC, 10, {2336, 2000, 630});
  f.SetWPCnt(3);
  f.WP()[1] = {0, 1, 10, 0, 0, 0, 7.6390, 46.6761};
  f.WP()[2] = {9, 1, 10, 0, 0, 0, 7.6390, 46.6761};
  f.Track()[0] = {0, 7.6515, 46.6452};
  f.Track()[2] = {20, 7.6388, 46.6759};
  f.TOIdx = 0;
  f.LdIdx = 2;
  AssignNearestPlaces(f, links);
  EXPECT_EQ(f.flSPlace(), 0) << "no track: nothing assigned";
  EXPECT_EQ(links.nearestCalls, 0);

  f.DataTypes.Include(dtTrackEC);
  f.SetLPlace(7);
  AssignNearestPlaces(f, links);
  EXPECT_EQ(f.flSPlace(), 1);
  EXPECT_EQ(f.flLPlace(), 7) << "a place already set stays";
  EXPECT_EQ(f.WP()[1].wpPlNr, 2);
  EXPECT_EQ(f.WP()[2].wpPlNr, 9);
}

// ---- Positions ----------------------------------------------------------------------

TEST(PointDistance, KilometresOrZeroForNoPosition) {
  struct Row {
    double lon1, lat1, lon2, lat2, want;
  };
  const Row rows[] = {
      {0, 0, 7.6, 46.6, 0},      {7.6, 46.6, 0, 0, 0},        {7.6, 95, 7.6, 46.6, 0},
      {0, 0, 0, 0, 0},           {0, 0, 0, 1, 0},             {0, 1, 0, 2, 110.5751},
      {10, 0, 11, 0, 111.3195},  {7.6, 46.6, 7.6, 46.6, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.lon1 << "/" << r.lat1 << " " << r.lon2 << "/" << r.lat2);
    EXPECT_NEAR(PointDistance(r.lon1, r.lat1, r.lon2, r.lat2), r.want, 5e-4);
  }
}

TEST(GetPlacePosition, OnlyFromAnExistingPlace) {
  qbtest::FakeFlightLinks links;
  links.AddPlace(3, "Izoard", 6.7347, 44.8203, 2360);
  for (int nr : {-3, 0, 4}) {
    double lon = 1.5, lat = 2.5;
    GetPlacePosition(links, nr, lon, lat);
    EXPECT_EQ(lon, 1.5) << nr;
    EXPECT_EQ(lat, 2.5) << nr;
  }
  double lon = 1.5, lat = 2.5;
  GetPlacePosition(links, 3, lon, lat);
  EXPECT_EQ(lon, 6.7347);
  EXPECT_EQ(lat, 44.8203);
}

}  // namespace
