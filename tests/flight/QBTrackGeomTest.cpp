// The track chart's values, extents, fit, hidden fixes, axis labels and
// course lines.
#include "flight/QBTrackGeom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FlightDrawFixture.h"
#include "app/QBCnvLib.h"
#include "platform/geodesy/Geoframe.h"

namespace {

class CoordGuard {
 public:
  explicit CoordGuard(int coord) : saved_(Units()) { Units().CoordFormat = static_cast<std::uint8_t>(coord); }
  ~CoordGuard() { Units() = saved_; }

 private:
  qbUnitsT saved_;
};

TEST(TrackChart, SwissGridOnlyInsideItsArea) {
  double x = 0, y = 0;
  ChartPoint(7.4386, 46.9511, kCoordSwissGrid, x, y);  // Bern
  EXPECT_NEAR(x, 600.0, 1.0);
  EXPECT_NEAR(y, 200.0, 1.0);
  double lon = 0, lat = 0;
  ChartToWgs(x, y, kCoordSwissGrid, lon, lat);
  EXPECT_NEAR(lon, 7.4386, 1e-4);
  EXPECT_NEAR(lat, 46.9511, 1e-4);
  ChartPoint(13.4, 47.3, 1, x, y);
  EXPECT_EQ(x, 13.4);
  EXPECT_EQ(y, 47.3);
}

TEST(TrackChart, NoFixStretchesAreHiddenAndDoNotWidenTheExtents) {
  auto f = MakeFlight(10, 1);
  AddTrack(*f, 8.0, 46.0, 0.01, 0.005);
  // Fixes 3..5 had no GPS fix and carry 0/0.
  for (std::size_t i = 3; i <= 5; ++i) f->Track()[i].trLon = f->Track()[i].trLat = 0;
  f->SetmrkCnt(3);
  f->Mark()[0] = {3, mfNoFixBegin};
  f->Mark()[1] = {6, mfNoFixEnd};
  f->Mark()[2] = {8, mfNoFixBegin};  // the last mark: hidden to the end
  const std::vector<bool> expected = {true, true, true, false, false, false, true, true, false, false};
  EXPECT_EQ(VisibleFixes(*f), expected);
  const trackPointsT t = TrackPoints(*f, 1);
  EXPECT_DOUBLE_EQ(t.Extents.XMin, 8.0);
  EXPECT_DOUBLE_EQ(t.Extents.XMax, 8.07);
  EXPECT_DOUBLE_EQ(t.Extents.YMin, 46.0);
}

TEST(TrackChart, EqualScaleFit) {
  chartBoxT e;
  e.Widen(8.0, 46.0);
  e.Widen(8.2, 46.05);
  const chartBoxT a = FitEqualScale(e, 400, 200);
  // 0.2 x 1.1 / 400 = 0.00055 per px beats 0.05 x 1.1 / 200.
  EXPECT_NEAR(a.XMax - a.XMin, 0.22, 1e-12);
  EXPECT_NEAR(a.YMax - a.YMin, 0.11, 1e-12);
  EXPECT_NEAR((a.XMin + a.XMax) / 2, 8.1, 1e-12);
  EXPECT_NEAR((a.YMin + a.YMax) / 2, 46.025, 1e-12);
  // One fix: a small area around it, never an empty axis.
  chartBoxT one;
  one.Widen(8.0, 46.0);
  const chartBoxT b = FitEqualScale(one, 0, 0);
  EXPECT_GT(b.XMax, b.XMin);
  EXPECT_GT(b.YMax, b.YMin);
  // A zoom rectangle becomes one scale about its centre.
  chartBoxT z{0, 10, 0, 2, false};
  const chartBoxT zz = EqualScaleZoom(z, 100, 100);
  EXPECT_DOUBLE_EQ(zz.XMin, 0);
  EXPECT_DOUBLE_EQ(zz.XMax, 10);
  EXPECT_DOUBLE_EQ(zz.YMin, -4);
  EXPECT_DOUBLE_EQ(zz.YMax, 6);
}

TEST(TrackChart, PixelsAndBack) {
  const chartBoxT a{0, 100, 0, 50, false};
  const flRectT r{10, 20, 210, 120};
  EXPECT_EQ(ChartPixel(a, r, 0, 0), (flPointT{10, 120}));
  EXPECT_EQ(ChartPixel(a, r, 100, 50), (flPointT{210, 20}));
  double x = 0, y = 0;
  PixelToChart(a, r, 110, 70, x, y);
  EXPECT_DOUBLE_EQ(x, 50);
  EXPECT_DOUBLE_EQ(y, 25);
}

TEST(TrackChart, CursorOutsideTheAxesMovesThemToIt) {
  const chartBoxT a{0, 100, 0, 50, false};
  struct caseT {
    const char *name;
    double x, y;
    chartBoxT expected;
  } const cases[] = {
      {"inside", 30, 20, a},
      {"on the edge", 100, 0, a},
      {"right of it", 150, 25, {100, 200, 0, 50, false}},
      {"below and left", -10, -40, {-60, 40, -65, -15, false}},
  };
  for (const caseT &c : cases) EXPECT_EQ(FollowPoint(a, c.x, c.y), c.expected) << c.name;
  chartBoxT empty;
  EXPECT_EQ(FollowPoint(empty, 5, 5), empty);
}

TEST(TrackChart, AxisLabelsByCoordinateFormat) {
  // A Swiss-grid user flying abroad: the flight is shown in degrees, and the
  // labels are those degrees with three decimals.
  CoordGuard swiss(kCoordSwissGrid);
  EXPECT_EQ(AxisLabel(true, 13.25, 47.0, kCoordSwissGrid), "13.250");
  EXPECT_EQ(AxisLabel(false, 600.5, 600.0, kCoordSwissGrid), "600.500");
  {
    CoordGuard degrees(1);
    EXPECT_EQ(AxisLabel(true, 13.25, 47.0, 1), LonToStr(13.25));
    EXPECT_EQ(AxisLabel(false, 47.5, 13.0, 1), LatToStr(47.5));
  }
  double e = 0, n = 0;
  std::int32_t zone = 0;
  char band = 0;
  ASSERT_TRUE(WGStoUTM(9.0, 47.0, e, n, zone, band));
  EXPECT_EQ(AxisLabel(true, 9.0, 47.0, kCoordUtm), std::to_string(zone) + " " + std::to_string(std::lround(e)));
  ASSERT_TRUE(WGStoUTM(8.5, 47.25, e, n, zone, band));
  EXPECT_EQ(AxisLabel(false, 47.25, 8.5, kCoordUtm), std::string(1, band) + " " + std::to_string(std::lround(n)));
}

// A flight with start, three turnpoints and goal at distinct positions.
std::unique_ptr<flDataT> TaskFlight(int type, int state) {
  auto f = MakeFlight(10, 1);
  f->flTaNr = type;
  f->flTaSucc = state;
  f->SetWPCnt(7);
  f->WP()[0] = Waypoint(wkTakeoffEC, 0, 8.0, 46.0);
  f->WP()[1] = Waypoint(wkStartEC, 10, 8.1, 46.0);
  f->WP()[2] = Waypoint(wkTurnpointEC, 20, 8.2, 46.1);
  f->WP()[3] = Waypoint(wkTurnpointEC, 30, 8.3, 46.0);
  f->WP()[4] = Waypoint(wkTurnpointEC, 40, 8.4, 46.1);
  f->WP()[5] = Waypoint(wkGoalEC, 50, 8.5, 46.0);
  f->WP()[6] = Waypoint(wkLandingEC, 60, 8.6, 46.0);
  return f;
}

TEST(TrackChart, CourseLinesByTypeAndState) {
  struct Case {
    int type, state;
    std::vector<legPenET> pens;
    double lastX2;  // where the course ends
  } const cases[] = {
      {ttNoneEC, 3, {}, 0},
      {ttStraightEC, 3, {lpFlown}, 8.5},
      {ttStraightEC, 0, {lpStopped}, 8.5},
      {ttViaTPEC, 1, {lpFlown, lpFlown}, 8.5},
      {ttOlcEC, 3, {lpFlown, lpFlown, lpFlown, lpFlown}, 8.5},
      {ttGoalEC, 1, {lpStopped}, 8.5},
      {ttGoalViaTPEC, 3, {lpFlown, lpFlown}, 8.5},
      {ttGoalViaTPEC, 0, {lpStopped, lpAhead}, 8.5},
      {ttTriangleEC, 1, {lpFlown, lpStopped, lpAhead}, 8.1},
      {ttFaiTriangleEC, 2, {lpFlown, lpFlown, lpStopped}, 8.1},
      {ttFaiTriangleEC, 3, {lpFlown, lpFlown, lpFlown}, 8.1},
  };
  for (const Case &c : cases) {
    auto f = TaskFlight(c.type, c.state);
    const auto lines = CourseLines(*f, 1);
    std::vector<legPenET> pens;
    for (const auto &l : lines) pens.push_back(l.Pen);
    EXPECT_EQ(pens, c.pens) << c.type << "/" << c.state;
    if (!lines.empty()) {
      EXPECT_DOUBLE_EQ(lines.front().X1, 8.1) << c.type;  // from the start point
      EXPECT_DOUBLE_EQ(lines.back().X2, c.lastX2) << c.type;
    }
  }
  // Without a start point the take-off starts; without a goal the landing ends.
  auto f = TaskFlight(ttStraightEC, 3);
  f->WP()[1].wpKind = wkWaypointEC;
  f->WP()[5].wpKind = wkWaypointEC;
  const auto lines = CourseLines(*f, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0].X1, 8.0);
  EXPECT_DOUBLE_EQ(lines[0].X2, 8.6);
}

TEST(TrackChart, WaypointColours) {
  const flColorT expected[] = {0x808080, 0x0000FF, 0x00FF00, 0xFF00FF, 0x008000, 0xFF0000, 0x0000FF, 0};
  for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(WaypointColor(kind), expected[kind]) << kind;
  EXPECT_EQ(WaypointColor(-1), 0u);
}

}  // namespace
