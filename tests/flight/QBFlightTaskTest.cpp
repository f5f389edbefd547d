// Legs of the waypoints, the flight distance, the task block and its
// scoring, and the rows and hint of the task grids.
#include "flight/QBFlightTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "FlightTestData.h"
#include "app/QBCnvLib.h"
#include "flight/QBFlightAnalysis.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"
#include "support/DisplaySettingsGuard.h"
#include "support/FakeFlightLinks.h"
#include "support/TestSupport.h"
#include "util/UCnvLib.h"

namespace {

constexpr double kKmPerDegreeAtEquator = 111.319490793;

// Longitude of a point on the equator x km east of longitude 1.
double EqLon(double km) { return 1.0 + km / kKmPerDegreeAtEquator; }
// Latitude of the waypoints "on the equator": a waypoint at latitude 0 is
// never the position a leg starts from, so they lie just north of it.
constexpr double kEq = 1e-9;

flWPRecT Wp(int kind, int time, double lon, double lat, int place = 0) {
  flWPRecT w;
  w.wpKind = kind;
  w.wpTime = time;
  w.wpLon = lon;
  w.wpLat = lat;
  w.wpPlNr = place;
  return w;
}

class FlightTask : public testing::Test {
 protected:
  void SetUp() override {
    Units() = qbUnitsT{};
    Units().CoordFormat = 1;
    SetCnvLocale(CnvLocaleT{});
    LangLoadErrorT err;
    SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / "QBWResEN.lng", &err));
    ASSERT_NE(PrimaryLangModule(), nullptr) << err.text;
  }
  // A flight without samples with these waypoints.
  void SetWaypoints(std::vector<flWPRecT> wps) {
    f.SetWPCnt(static_cast<std::uint16_t>(wps.size()));
    for (std::size_t i = 0; i < wps.size(); ++i) f.WP()[i] = wps[i];
  }

  DisplaySettingsGuard settings_;
  qbtest::FakeFlightLinks links;
  flDataT f;
};

// With only a take-off and a landing waypoint, flDist comes from the track fixes between TOIdx and
// LdIdx; the second half adds a turnpoint to show the legs then take over.
TEST_F(FlightTask, TrackDistanceRoundsTheSumOnce) {
  // Fixes 111.319 m apart on the equator; 6 steps from take-off (2) to
  // landing (8) count round(6 x 111.319) = 668 m, not 6 x 111 m.
  qbtest::FillFlight(f, rmAltiEC, 1, qbtest::Flat(12, 500));
  f.DataTypes.Include(dtTrackEC);
  // Each fix lies 0.001 degree of longitude east of the one before on the equator and takes its
  // index as its time, so neighbouring fixes are about 111.319 m apart.
  for (int i = 0; i < 12; ++i) f.Track()[static_cast<std::size_t>(i)] = {i, 1.0 + i * 0.001, 0.0};
  f.TOIdx = 2;
  f.LdIdx = 8;
  SetWaypoints({Wp(4, 1, 1.0, 0), Wp(5, 9, 1.1, 0)});
  ScoreTask(f, links);
  EXPECT_EQ(f.flDist, 668);

  // A turnpoint 5 km east of longitude 1 makes three waypoints, so the course is scored from the
  // legs instead of the track.
  SetWaypoints({Wp(4, 1, 1.0, kEq), Wp(1, 5, EqLon(5), kEq), Wp(5, 9, 1.1, kEq)});
  ScoreTask(f, links);
  EXPECT_NE(f.flDist, 668) << "three waypoints: the legs count, not the track";
}

// Traces the leg rules: a waypoint at 0/0 has no position, kind 0 is skipped, a negative kind
// gives no leg, and the first and last waypoints become take-off and landing.
TEST_F(FlightTask, WaypointLegs) {
  f.flTime = 3600;
  // The first waypoint is replaced by the start place's position and time 1; the last becomes the
  // landing at flTime + 1 = 3601.
  SetWaypoints({Wp(0, 0, 0, 0), Wp(1, 601, 0, 0), Wp(0, 700, EqLon(50), kEq), Wp(1, 1801, EqLon(10), kEq),
                Wp(-1, 2000, EqLon(30), kEq), Wp(0, 0, EqLon(20), kEq)});
  f.flSTime = 36000;
  // Place 5 lies on longitude 1, so the take-off gets its position, and the legs to the points 10
  // and 20 km east come out as 10000 m each.
  links.AddPlace(5, "Start", EqLon(0), kEq, 400);
  f.SetSPlace(5);
  ScoreTask(f, links);
  auto wp = f.WP();
  // The first and last waypoints became take-off and landing.
  EXPECT_EQ(wp[0].wpKind, 4);
  EXPECT_EQ(wp[0].wpTime, 1);
  EXPECT_EQ(wp[0].wpPlNr, 5);
  EXPECT_DOUBLE_EQ(wp[0].wpLon, EqLon(0)) << "position of the start place";
  EXPECT_EQ(wp[5].wpKind, 5);
  EXPECT_EQ(wp[5].wpTime, 3601);
  struct Row {
    int dist, time, speed;
  };
  // Leg times run from the previous timed waypoint while speeds use the leg's own span: the
  // landing leg is 3601 - 2000 = 1601 s, but its speed is 10 km over 3601 - 1801 = 1800 s, which
  // is 20000 m/h.
  const Row want[] = {
      {0, 0, 0},
      {0, 600, 0},               // at 0/0: no distance, not the previous position
      {0, 0, 0},                 // kind 0 is skipped (values as they were)
      {10000, 1200, 20000},      // from take-off: 10 km in 1800 s
      {0, 0, 0},                 // negative kind: no leg, but its time counts
      {10000, 1601, 20000},      // from the last positive point with a position
  };
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(wp[i].wpLegDist, want[i].dist);
    EXPECT_EQ(wp[i].wpLegTime, want[i].time);
    EXPECT_EQ(wp[i].wpLegSpeed, want[i].speed);
  }
  // flDist is the sum of the two 10 km legs.
  EXPECT_EQ(f.flDist, 20000);
}

// FindTaskPoint searches the waypoints from *next for the kind asked; on a hit it sets *next past
// the match.
TEST_F(FlightTask, FindTaskPoint) {
  links.AddPlace(8, "TP place", 7.5, 46.5, 900);
  SetWaypoints({Wp(4, 1, 7, 46), Wp(-1, 10, 7.1, 46), Wp(2, 20, 7.2, 46), Wp(1, 30, 7.3, 46, 8), Wp(3, 40, 7.4, 46),
                Wp(5, 50, 7.6, 46)});
  int next = 0;
  // A search for kind 1 also accepts kind -1, so index 1 matches first and next becomes 2.
  flWPRecT w = FindTaskPoint(f, links, 1, &next, nullptr);
  EXPECT_EQ(w.wpKind, -1) << "a turnpoint search takes kind -1";
  EXPECT_EQ(next, 2);
  // The search resumes at index 2, skips kind 2 and stops at index 3; since that waypoint names
  // place 8, the result takes the place's position.
  w = FindTaskPoint(f, links, 1, &next, nullptr);
  EXPECT_EQ(w.wpTime, 30);
  EXPECT_EQ(w.wpLon, 7.5) << "position from the place";
  EXPECT_EQ(f.WP()[3].wpLon, 7.3) << "the waypoint itself stays";
  EXPECT_EQ(next, 4);
  next = 0;
  // No waypoint has kind -6, so the result is an all-zero record and next keeps its value.
  w = FindTaskPoint(f, links, -6, &next, nullptr);
  EXPECT_EQ(w.wpKind, 0);
  EXPECT_EQ(w.wpLon, 0);
  EXPECT_EQ(next, 0) << "not found: next stays";
  const flWPRecT def = f.WP()[5];
  // A default is given but index 4 (kind 3) is found first, so the default is not used.
  w = FindTaskPoint(f, links, 3, &next, &def);
  EXPECT_EQ(w.wpTime, 40);
  next = 5;
  // Starting at index 5 finds no kind 3, so the default landing record comes back with its kind
  // set to 3.
  w = FindTaskPoint(f, links, 3, &next, &def);
  EXPECT_EQ(w.wpKind, 3);
  EXPECT_EQ(w.wpTime, 50) << "the default with the kind asked";
  next = 0;
  w = FindTaskPoint(f, links, 2, &next, nullptr);
  EXPECT_EQ(w.wpTime, 20) << "other kinds match exactly";
}

// A triangle with no turnpoint: the turnpoint slots Task[2] and Task[3] stay empty, and the
// closing point Task[4] copies the start with time -1.
TEST_F(FlightTask, TriangleWithoutTurnpoints) {
  f.flTime = 3600;
  SetWaypoints({Wp(4, 1, EqLon(0), 0), Wp(5, 3601, EqLon(2), 0)});
  f.flTaNr = ttTriangleEC;
  f.flTaSucc = 3;
  ScoreTask(f, links);
  const auto &t = f.Task;
  for (int m : {2, 3}) {
    EXPECT_EQ(t[m].wpKind, 0) << m;
    EXPECT_EQ(t[m].wpLon, 0) << m;
    EXPECT_EQ(t[m].wpTime, 0) << m;
  }
  EXPECT_EQ(t[4].wpKind, -6);
  EXPECT_EQ(t[4].wpLon, t[1].wpLon);
  EXPECT_EQ(t[4].wpTime, -1);
  EXPECT_EQ(t[1].wpKind, 2) << "the start is a copy of the take-off";
  EXPECT_EQ(f.flDist, 0);
  // TaskRes 22 is the result that TaskHint reports as a missing task point (see Hints).
  EXPECT_EQ(f.TaskRes, 22);
}

// With no goal waypoint, Task[5] becomes a goal of kind 3 at the landing's position and time, and
// the distance is the 30 km to the landing.
TEST_F(FlightTask, GoalTaskWithoutGoalWaypoint) {
  f.flTime = 3600;
  SetWaypoints({Wp(4, 1, EqLon(0), 0), Wp(1, 900, EqLon(9), 0), Wp(5, 3601, EqLon(30), 0)});
  f.flTaNr = ttGoalEC;
  f.flTaSucc = 3;
  ScoreTask(f, links);
  EXPECT_EQ(f.Task[5].wpKind, 3);
  EXPECT_EQ(f.Task[5].wpLon, EqLon(30));
  EXPECT_EQ(f.Task[5].wpTime, 3601);
  EXPECT_EQ(f.flDist, 30000);
  EXPECT_EQ(f.TaskRes, 1);
}

// An out-and-return flight scored twice: first with the declared success lowered because only one
// turnpoint exists, then fully.
TEST_F(FlightTask, OutAndReturnScoredAndShown) {
  f.flTime = 3600;
  f.flSTime = 36000;
  SetWaypoints({Wp(4, 1, EqLon(0), 0), Wp(1, 1801, EqLon(20), 0), Wp(5, 3601, EqLon(1), 0)});
  f.flTaNr = ttOutReturnEC;
  f.flTaSucc = 2;  // one turnpoint only: becomes 1
  ScoreTask(f, links);
  EXPECT_EQ(f.flTaSucc, 1);
  EXPECT_EQ(f.TaskRes, 10);
  // 20 km out to the turnpoint, then the landing at 1 km is 19 km closer to home.
  EXPECT_EQ(f.flDist, 20000 + 19000) << "the leg out and the progress home";

  // With success 3 the full 2 x 20 km course counts, and TaskRes becomes 11.
  f.flTaSucc = 3;
  ScoreTask(f, links);
  EXPECT_EQ(f.flDist, 40000);
  EXPECT_EQ(f.TaskRes, 11);
  const auto &t = f.Task;
  EXPECT_EQ(t[2].wpLegDist, 20000);
  EXPECT_EQ(t[2].wpLegTime, 1800);
  // 20 km in 1800 s is 40 km/h, stored as 40000 m/h.
  EXPECT_EQ(t[2].wpLegSpeed, 40000);
  EXPECT_EQ(t[4].wpLegDist, 20000);
  EXPECT_EQ(t[4].wpLegTime, 0) << "the closing point has no time";
  EXPECT_EQ(t[6].wpLegTime, 1800);

  // Legs with no time leave the time and speed cells empty. The closing row reads "cp".
  const flGridRowsT want{
      {"Leg", "Leg distance", "Leg time", "Leg speed"},
      {"TO-SP", "0.0 km", "", ""},
      {"SP-TP1", "20.0 km", "0:30:00", "40.0 km/h"},
      {"TP1-cp", "20.0 km", "", ""},
      {"TP1-LA", "0.0 km", "0:30:00", ""},
  };
  EXPECT_EQ(TaskDetailsRows(f), want);
  EXPECT_EQ(TaskHint(f), "Closed course.\nThe task is valid.\n|");

  // Clock times are flSTime + wpTime - 1: 36000 + 1801 - 1 = 37800 s, which is 10:30:00. With a
  // task, this grid has no leg columns.
  const flGridRowsT points{
      {"", "Time", "Place"},
      {"TO", "10:00:00", PositionToStr(false, EqLon(0), 0)},
      {"TP1", "10:30:00", PositionToStr(false, EqLon(20), 0)},
      {"LA", "11:00:00", PositionToStr(false, EqLon(1), 0)},
  };
  EXPECT_EQ(WaypointRows(f, links), points);
}

// An FAI triangle declared with success 1: the rows name the goal legs after the closing leg, and
// the legs are scored toward the turnpoint the course missed.
TEST_F(FlightTask, UnfinishedTaskRowsNameTheMissedPoint) {
  f.flTime = 3600;
  SetWaypoints({Wp(4, 1, EqLon(0), 0), Wp(1, 1000, EqLon(20), 0), Wp(1, 2000, EqLon(40), 0),
                Wp(5, 3601, EqLon(30), 0)});
  f.flTaNr = ttFaiTriangleEC;
  f.flTaSucc = 1;
  ScoreTask(f, links);
  const flGridRowsT rows = TaskDetailsRows(f);
  std::vector<std::string> labels;
  for (std::size_t i = 1; i < rows.size(); ++i) labels.push_back(rows[i][0]);
  // Task[7] is the TP2 row the flight did not reach: TP2 at 40 km lies 10 km from the landing at
  // 30 km.
  EXPECT_EQ(labels, (std::vector<std::string>{"TO-SP", "SP-TP1", "TP1-TP2", "TP2-cp", "TP1-G", "G-LA", "TP2-G"}));
  EXPECT_EQ(f.Task[7].wpKind, 1);
  EXPECT_EQ(f.Task[7].wpLegDist, 10000) << "TP2 is 10 km from the landing";
  EXPECT_EQ(f.Task[5].wpLegDist, 10000) << "progress: 20 km toward TP2, 10 km short";
}

// Each row sets the task type, flTaSucc, TaskRes, TaskVal and the three triangle leg lengths, then
// compares the whole hint. Every hint ends in "|".
TEST_F(FlightTask, Hints) {
  struct Row {
    int type, state, res;
    double value;
    std::array<int, 3> legs;
    const char *want;
  };
  // TaskVal 125.4 is shown as 125 %. The legs 30000/30000/40000 make up 100 km, so they read 30 /
  // 30 / 40 %. State 1 drops the validity line.
  const Row rows[] = {
      {0, 3, 0, 0, {0, 0, 0}, "|"},
      {1, 3, 1, 0, {0, 0, 0}, "|"},
      {5, 3, 11, 0, {0, 0, 0}, "Closed course.\nThe task is valid.\n|"},
      {5, 3, 12, 0, {0, 0, 0}, "Closed course.\nThe task is not valid as declared.\n|"},
      {5, 1, 10, 0, {0, 0, 0}, "Closed course.\n|"},
      {3, 3, 22, 0, {0, 0, 0}, "A task point is missing: the course ends before it.\nThe task is not valid as declared.\n|"},
      {2, 3, 1, 125.4, {0, 0, 0}, "Course via the turnpoint: 125 % of the straight distance\n|"},
      {4, 0, 0, 100, {0, 0, 0}, "Open course.\nCourse via the turnpoint: 100 % of the straight distance\n|"},
      {7, 3, 11, 0, {30000, 30000, 40000},
       "Closed course.\nThe task is valid.\nLegs: 30.0 % / 30.0 % / 40.0 % of the triangle\n|"},
      {6, 3, 11, 0, {0, 0, 0}, "Closed course.\nThe task is valid.\n|"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.type << "/" << r.state << "/" << r.res);
    f.flTaNr = r.type;
    f.flTaSucc = r.state;
    f.TaskRes = r.res;
    f.TaskVal = r.value;
    // f is reused across rows, so every row writes all three legs; otherwise a row's legs would
    // still be there for the next row.
    for (int i = 0; i < 3; ++i) f.Task[static_cast<std::size_t>(2 + i)].wpLegDist = r.legs[static_cast<std::size_t>(i)];
    EXPECT_EQ(TaskHint(f), r.want);
  }
}

// Without a task, the waypoint grid carries the leg columns itself; the header and three waypoints
// make 4 rows.
TEST_F(FlightTask, WaypointGridWithoutTask) {
  links.AddPlace(3, "Izoard", 6.7347, 44.8203, 2360);
  f.flTime = 1200;
  f.flSTime = 50000;
  f.SetSPlace(3);
  f.SetLPlace(77);
  SetWaypoints({Wp(4, 1, 6.7347, 44.8203), Wp(1, 601, 6.8, 44.9), Wp(5, 1201, 6.9, 44.9)});
  ScoreTask(f, links);
  const flGridRowsT rows = WaypointRows(f, links);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"", "Time", "Place", "Leg distance", "Leg time", "Leg speed"}));
  EXPECT_EQ(rows[1][0], "TO");
  // flSTime 50000 + 1 - 1 = 50000 s, which is 13:53:20. The turnpoint adds 600 s, giving 14:03:20.
  EXPECT_EQ(rows[1][1], "13:53:20");
  // A known place is shown as its name followed by its altitude.
  EXPECT_EQ(rows[1][2], "Izoard 2360 m");
  EXPECT_EQ(rows[1][3], "") << "no leg before the take-off";
  EXPECT_EQ(rows[2][0], "TP1");
  EXPECT_EQ(rows[2][1], "14:03:20");
  EXPECT_EQ(rows[2][4], "0:10:00");
  EXPECT_EQ(rows[3][2], PositionToStr(false, 6.9, 44.9)) << "landing place 77 does not exist";
  EXPECT_EQ(rows[3][3], DistToStr(f.WP()[2].wpLegDist, true, false));
}

// TaskFactorPercent rounds the factor times 100, so 1.256 gives 126. TaskPointsText applies that
// percentage to metres and prints km with two decimals: 12345 x 1.20 = 14814 m, shown as "14.81".
TEST_F(FlightTask, FactorAndPoints) {
  EXPECT_EQ(TaskFactorPercent(1.5), 150);
  EXPECT_EQ(TaskFactorPercent(1.0), 100);
  EXPECT_EQ(TaskFactorPercent(1.256), 126);
  EXPECT_EQ(TaskPointsText(42000, 100), "42.00");
  EXPECT_EQ(TaskPointsText(42000, 150), "63.00");
  EXPECT_EQ(TaskPointsText(12345, 120), "14.81");
  CnvLocaleT comma;
  comma.DecimalSeparator = ',';
  // The decimal separator comes from the conversion locale, which SetUp resets before the next
  // test.
  SetCnvLocale(comma);
  EXPECT_EQ(TaskPointsText(42000, 150), "63,00");
}

// Analysing a flight a second time (as when it is opened again) changes
// none of the fields the log book stores.
TEST_F(FlightTask, SecondAnalysisChangesNoStoredField) {
  // A flight from place 1 to place 2 whose waypoints have no positions; it is run through
  // take-off/landing detection and recomputation twice, and the stored fields must match.
  links.AddPlace(1, "Niesen", 7.6514, 46.6453, 2336);
  links.AddPlace(2, "Wimmis", 7.6389, 46.6760, 630);
  std::vector<int> alt = qbtest::Flat(40, 2300);
  // Samples 5 to 14 climb 40 m each, up to 2700 m; from sample 15 on they sink 55 m each, down to
  // 1600 m at sample 34. The last five samples sit at 600 m.
  for (int i = 5; i < 35; ++i) alt[static_cast<std::size_t>(i)] = 2300 + (i < 15 ? 40 * (i - 4) : 400 - 55 * (i - 14));
  for (int i = 35; i < 40; ++i) alt[static_cast<std::size_t>(i)] = 600;
  qbtest::FillFlight(f, rmAltiEC, 20, alt);
  f.DataTypes.Include(dtTrackEC);
  // At the Niesen up to the take-off (4), at Wimmis from the landing (34) on.
  for (int i = 0; i < 40; ++i) {
    // s runs from 0 at sample 4 to 1 at sample 34 and is clamped outside that range, so the track
    // moves in a straight line from one place to the other.
    const double s = std::clamp((i - 4) / 30.0, 0.0, 1.0);
    f.Track()[static_cast<std::size_t>(i)] = {20 * i, 7.6514 + s * (7.6389 - 7.6514), 46.6453 + s * (46.6760 - 46.6453)};
  }
  f.flRStart = 40000;
  SetWaypoints({Wp(4, 1, 0, 0), Wp(1, 300, 7.70, 46.66), Wp(5, 0, 0, 0)});
  f.flTaNr = ttViaTPEC;
  f.flTaSucc = 3;
  DetectTakeoffLanding(f, 2);
  RecomputeFlight(f, links, 1);
  ASSERT_EQ(f.flSPlace(), 1);
  ASSERT_EQ(f.flLPlace(), 2);
  // Guards that the first pass left a nonzero AltDrift, so the second pass runs under the same
  // conditions as a reopened flight.
  ASSERT_NE(f.AltDrift, 0.0);
  // Collects the stored fields in one vector. Positions are scaled by 1e8 and truncated, so they
  // compare as integers to about 1e-8 degree.
  auto stored = [](const flDataT &x) {
    std::vector<long long> v{x.flSPlace(), x.flLPlace(), x.flTime, x.flSTime, x.flRTime, x.flADiff, x.flAMax,
                             x.flAGain, x.flDist, x.flTaNr, x.flTaSucc, x.flVMax, x.flVMin};
    for (const flWPRecT &w : x.WP()) {
      v.push_back(w.wpPlNr);
      v.push_back(w.wpKind);
      v.push_back(w.wpTime);
      v.push_back(static_cast<long long>(w.wpLon * 1e8));
      v.push_back(static_cast<long long>(w.wpLat * 1e8));
    }
    return v;
  };
  const auto first = stored(f);
  DetectTakeoffLanding(f, 2);
  RecomputeFlight(f, links, 1);
  EXPECT_EQ(stored(f), first);
}

}  // namespace

namespace {

// The formatted hint texts of both language modules take their numbers.
TEST(FlightTaskTexts, HintNumbersInEveryLanguage) {
  // f is a fresh flight in each module pass, so only the fields set here shape the hint.
  DisplaySettingsGuard settings;
  SetCnvLocale(CnvLocaleT{});
  for (const char *module : {"QBWResEN.lng", "QBWResGE.lng"}) {
    SCOPED_TRACE(module);
    LangLoadErrorT err;
    SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / module, &err));
    ASSERT_NE(PrimaryLangModule(), nullptr) << err.text;
    flDataT f;
    f.flTaNr = ttGoalViaTPEC;
    f.TaskVal = 125.4;
    EXPECT_NE(TaskHint(f).find("125 %"), std::string::npos) << TaskHint(f);
    f.flTaNr = ttFaiTriangleEC;
    f.flTaSucc = 3;
    f.TaskRes = 11;
    f.Task[2].wpLegDist = 30000;
    f.Task[3].wpLegDist = 30000;
    f.Task[4].wpLegDist = 40000;
    const std::string hint = TaskHint(f);
    EXPECT_NE(hint.find("30.0 % / 30.0 % / 40.0 %"), std::string::npos) << hint;
    // The hint must hold exactly one "|" and no "%" followed directly by a period.
    EXPECT_EQ(hint.find("%."), std::string::npos) << hint;
    EXPECT_EQ(std::count(hint.begin(), hint.end(), '|'), 1) << hint;
  }
}

}  // namespace
