// The track chart's values, extents, fit, hidden fixes, axis labels and
// course lines.
#include "flight/QBTrackGeom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FlightDrawFixture.h"
#include "app/QBCnvLib.h"
#include "platform/geodesy/Geoframe.h"

namespace {

// For one scope, sets the global units' coordinate format to `coord` and restores the whole saved
// units record on leaving, so each tick row runs under its own user's format and leaves nothing
// behind for the next row or test.
class CoordGuard {
 public:
  explicit CoordGuard(int coord) : saved_(Units()) { Units().CoordFormat = static_cast<std::uint8_t>(coord); }
  ~CoordGuard() { Units() = saved_; }

 private:
  qbUnitsT saved_;
};

// Inside the grid's area a position maps to grid kilometres and converts back within 1e-4 degrees;
// outside it the degrees pass through unchanged as chart values.
TEST(TrackChart, SwissGridOnlyInsideItsArea) {
  chartFrameT grid;
  grid.Coord = kCoordSwissGrid;
  double x = 0, y = 0;
  ChartPoint(7.4386, 46.9511, grid, x, y);  // Bern
  EXPECT_NEAR(x, 600.0, 1.0);
  EXPECT_NEAR(y, 200.0, 1.0);
  double lon = 0, lat = 0;
  ChartToWgs(x, y, grid, lon, lat);
  EXPECT_NEAR(lon, 7.4386, 1e-4);
  EXPECT_NEAR(lat, 46.9511, 1e-4);
  // A position outside the grid's area: x and y come back as the longitude and latitude
  // themselves.
  ChartPoint(13.4, 47.3, grid, x, y);
  EXPECT_EQ(x, 13.4);
  EXPECT_EQ(y, 47.3);
}

// A flight of three fixes: (lon, lat), 10 km east of it and 10 km north of
// it, measured on the ellipsoid.
std::unique_ptr<flDataT> EastAndNorthOf(double lon, double lat) {
  // KMtoWGS offsets the base by 10 km east (10, 0) and by 10 km north (0, 10), giving two legs of
  // equal ground length from fix 0.
  auto f = MakeFlight(3, 1);
  f->DataTypes.Include(dtTrackEC);
  double east[2] = {}, north[2] = {};
  KMtoWGS(lon, lat, 10, 0, east[0], east[1]);
  KMtoWGS(lon, lat, 0, 10, north[0], north[1]);
  f->Track()[0].trLon = lon, f->Track()[0].trLat = lat;
  f->Track()[1].trLon = east[0], f->Track()[1].trLat = east[1];
  f->Track()[2].trLon = north[0], f->Track()[2].trLat = north[1];
  return f;
}

TEST(TrackChart, OneChartUnitCoversTheSameGroundEastAndNorthInEveryFormat) {
  const struct {
    const char *name;
    int coord;
    double lon, lat;
  } rows[] = {
      {"Swiss grid", kCoordSwissGrid, 8.0, 47.0},
      {"decimal degrees", 1, 8.0, 47.0},
      {"degrees and minutes", 2, 8.0, 47.0},
      {"degrees, minutes and seconds", 3, -122.0, 37.5},
      {"UTM", kCoordUtm, 8.0, 47.0},
      {"UTM south", kCoordUtm, 18.4, -33.9},
      {"degrees far north", 1, 15.0, 69.0},
  };
  for (const auto &row : rows) {
    auto f = EastAndNorthOf(row.lon, row.lat);
    const trackPointsT t = TrackPoints(*f, row.coord);
    // Distances in chart units from fix 0 to the east fix and to the north fix; a ratio near 1
    // means one chart unit covers the same ground both ways, which degree formats only reach by
    // shortening longitude.
    const double east = std::hypot(t.X[1] - t.X[0], t.Y[1] - t.Y[0]);
    const double north = std::hypot(t.X[2] - t.X[0], t.Y[2] - t.Y[0]);
    EXPECT_NEAR(east / north, 1.0, 0.003) << row.name;
    // Back from chart values to the position (the Swiss grid's formulas
    // within a metre).
    double lon = 0, lat = 0;
    // Converting back uses the frame that TrackPoints chose, not the format alone, so zone and
    // longitude factor must travel with the points.
    ChartToWgs(t.X[1], t.Y[1], t.Frame, lon, lat);
    EXPECT_NEAR(lon, f->Track()[1].trLon, 1e-5) << row.name;
    EXPECT_NEAR(lat, f->Track()[1].trLat, 1e-5) << row.name;
  }
}

// Eleven fixes 0.1 degrees apart from 11.4 to 12.4 east; the frame takes zone 32, band T for the
// whole flight.
TEST(TrackChart, UtmFrameKeepsATrackAcrossAZoneBorderInOnePiece) {
  // 11.4 to 12.4 degrees east along 47 north: zone 32 ends at 12 degrees.
  auto f = MakeFlight(11, 1);
  AddTrack(*f, 11.4, 47.0, 0.1, 0.0);
  const trackPointsT t = TrackPoints(*f, kCoordUtm);
  EXPECT_EQ(t.Frame.Zone, 32);
  EXPECT_EQ(t.Frame.Band, 'T');
  // 0.1 degrees of longitude at 47 N is about 7.6 km, and every step keeps that, including the one
  // across 12 degrees, so the track has no jump at the zone border.
  for (std::size_t i = 1; i < t.X.size(); ++i) EXPECT_NEAR(t.X[i] - t.X[i - 1], 7.6, 0.1) << i;
  // Beyond the UTM band the flight is shown in degrees.
  auto arctic = MakeFlight(2, 1);
  // At 85 N, beyond the bands, the frame has zone 0 and the chart falls back to degrees.
  AddTrack(*arctic, 15.0, 85.0, 0.1, 0.0);
  EXPECT_EQ(TrackPoints(*arctic, kCoordUtm).Frame.Zone, 0);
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
  // A begin mark hides its own fix; the end mark's fix (6) is shown again. The begin mark at 8 has
  // no end, so fixes 8 and 9 stay hidden.
  const std::vector<bool> expected = {true, true, true, false, false, false, true, true, false, false};
  EXPECT_EQ(VisibleFixes(*f), expected);
  const trackPointsT t = TrackPoints(*f, 1);
  // The extents come from visible fixes only: XMax is fix 7 because 8 and 9 are hidden, and YMin
  // is the start's 46.0 rather than the 0 of fixes 3..5.
  EXPECT_DOUBLE_EQ(t.Extents.XMin, t.X[0]);
  EXPECT_DOUBLE_EQ(t.Extents.XMax, t.X[7]);
  EXPECT_DOUBLE_EQ(t.Extents.YMin, 46.0);
  EXPECT_DOUBLE_EQ(t.Extents.YMax, t.Y[7]);
}

TEST(TrackChart, EqualScaleFit) {
  chartBoxT e;
  e.Widen(8.0, 46.0);
  e.Widen(8.2, 46.05);
  const chartBoxT a = FitEqualScale(e, 400, 200);
  // 0.2 x 1.1 / 400 = 0.00055 per px beats 0.05 x 1.1 / 200.
  EXPECT_NEAR(a.XMax - a.XMin, 0.22, 1e-12);
  // The winning 0.00055 degrees per pixel over 200 px height gives 0.11, centred on the box's
  // middle.
  EXPECT_NEAR(a.YMax - a.YMin, 0.11, 1e-12);
  EXPECT_NEAR((a.XMin + a.XMax) / 2, 8.1, 1e-12);
  EXPECT_NEAR((a.YMin + a.YMax) / 2, 46.025, 1e-12);
  // One fix: a small area around it, never an empty axis.
  chartBoxT one;
  one.Widen(8.0, 46.0);
  // A one-point box with zero plot size must still give a non-empty range on both axes.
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
  // Axes of 100 x 50 units over a 200 x 100 px rect give 2 px per unit; y grows upward, so 0 lands
  // on the bottom edge (120) and 50 on the top (20).
  const chartBoxT a{0, 100, 0, 50, false};
  const flRectT r{10, 20, 210, 120};
  EXPECT_EQ(ChartPixel(a, r, 0, 0), (flPointT{10, 120}));
  EXPECT_EQ(ChartPixel(a, r, 100, 50), (flPointT{210, 20}));
  double x = 0, y = 0;
  // Pixel (110, 70) is 100 px right of the left edge and 50 px above the bottom edge, which maps
  // back to (50, 25).
  PixelToChart(a, r, 110, 70, x, y);
  EXPECT_DOUBLE_EQ(x, 50);
  EXPECT_DOUBLE_EQ(y, 25);
}

// A point inside or on the edge leaves the box alone; one outside re-centres it on the point at
// the same size, e.g. x 150 gives 100..200 and y -40 gives -65..-15.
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
  // A default-constructed box stays as it is whatever the point.
  EXPECT_EQ(FollowPoint(empty, 5, 5), empty);
}

// Ticks of an axis: round values of what the labels show, a step that
// leaves the labels room. Each label is written as the chart's marks write
// a position (a "." whatever the locale, no sign, the hemisphere letter),
// to just the digits its step needs.
TEST(TrackChart, TicksAtRoundValuesByCoordinateFormat) {
  // Chart x is longitude times LonFactor, so the table's tick values are chart units while labels
  // read the longitude: 4.0 with factor 0.5 reads "8.0°E".
  chartFrameT grid, utm, degrees, west, utmDegrees;
  grid.Coord = kCoordSwissGrid;
  utm.Coord = kCoordUtm, utm.Zone = 32, utm.Band = 'T';
  degrees.Coord = 1, degrees.LonFactor = 0.5;  // chart x = longitude / 2
  west.Coord = 1, west.LonFactor = 0.8;         // chart x = longitude x 0.8
  // A UTM user's flight in degrees (no zone at its middle).
  utmDegrees.Coord = kCoordUtm;
  const struct {
    const char *name;
    const chartFrameT *frame;
    int userCoord;
    bool east;
    double lo, hi, pixelsPerUnit;
    int minPixels;
    std::vector<chartTickT> ticks;
  } rows[] = {
      {"grid km every 2 km", &grid, kCoordSwissGrid, true, 598.3, 606.9, 30, 60,
       {{600, "600"}, {602, "602"}, {604, "604"}, {606, "606"}}},
      {"grid every 500 m", &grid, kCoordSwissGrid, false, 199.8, 201.2, 100, 40,
       {{200, "200.0"}, {200.5, "200.5"}, {201, "201.0"}}},
      {"UTM easting every 5 km with zone and band", &utm, kCoordUtm, true, 492.0, 506.1, 40, 90,
       {{495, "32T 495000"}, {500, "32T 500000"}, {505, "32T 505000"}}},
      {"UTM northing every km", &utm, kCoordUtm, false, 5163.2, 5166.5, 40, 30,
       {{5164, "5164000"}, {5165, "5165000"}, {5166, "5166000"}}},
      {"UTM northing every 100 m", &utm, kCoordUtm, false, 5163.95, 5164.25, 400, 30,
       {{5164.0, "5164000"}, {5164.1, "5164100"}, {5164.2, "5164200"}}},
      {"decimal degrees east, chart x shortened", &degrees, 1, true, 3.99, 4.11, 1000, 45,
       {{4.0, "8.0°E"}, {4.05, "8.1°E"}, {4.1, "8.2°E"}}},
      {"decimal degrees north", &degrees, 1, false, 46.98, 47.13, 400, 30, {{47.0, "47.0°N"}, {47.1, "47.1°N"}}},
      {"decimal degrees every degree", &degrees, 1, false, 36.5, 39.5, 100, 60,
       {{37, "37°N"}, {38, "38°N"}, {39, "39°N"}}},
      {"decimal degrees every 0.05 degrees", &degrees, 1, false, 46.99, 47.11, 500, 20,
       {{47.0, "47.00°N"}, {47.05, "47.05°N"}, {47.1, "47.10°N"}}},
      {"degrees and minutes every degree", &degrees, 2, false, 47.5, 49.5, 100, 60,
       {{48, "48°00'N"}, {49, "49°00'N"}}},
      {"whole minutes", &degrees, 2, false, 47.01, 47.06, 1200, 18,
       {{47.0 + 1 / 60.0, "47°01'N"}, {47.0 + 2 / 60.0, "47°02'N"}, {47.0 + 3 / 60.0, "47°03'N"}}},
      {"minutes every 5", &degrees, 2, true, 3.99, 4.06, 1200, 45, {{4.0, "8°00'E"}, {4.0 + 2.5 / 60, "8°05'E"}}},
      {"minutes every half", &degrees, 2, false, 47.0, 47.018, 6000, 45,
       {{47.0, "47°00.0'N"}, {47.0 + 0.5 / 60, "47°00.5'N"}, {47.0 + 1 / 60.0, "47°01.0'N"}}},
      {"seconds every 30", &degrees, 3, false, 46.999, 47.02, 6000, 45,
       {{47.0, "47°00'00\"N"}, {47.0 + 30 / 3600.0, "47°00'30\"N"}, {47.0 + 60 / 3600.0, "47°01'00\"N"}}},
      {"west of Greenwich and across it", &degrees, 1, true, -0.06, 0.06, 1000, 45,
       {{-0.05, "0.1°W"}, {0.0, "0.0°E"}, {0.05, "0.1°E"}}},
      // As the positions abroad read beside them: "118.114917°W", never
      // "-118,500".
      {"Swiss grid user abroad, west", &west, kCoordSwissGrid, true, -95.3, -93.9, 100, 40,
       {{-95.2, "119.0°W"}, {-94.8, "118.5°W"}, {-94.4, "118.0°W"}, {-94.0, "117.5°W"}}},
      {"Swiss grid user abroad, north", &west, kCoordSwissGrid, false, 37.65, 38.05, 250, 45,
       {{37.8, "37.8°N"}, {38.0, "38.0°N"}}},
      {"Swiss grid user abroad, a flight of a few hundred metres", &degrees, kCoordSwissGrid, false, 32.0928,
       32.0962, 100000, 30,
       {{32.093, "32.0930°N"},
        {32.0935, "32.0935°N"},
        {32.094, "32.0940°N"},
        {32.0945, "32.0945°N"},
        {32.095, "32.0950°N"},
        {32.0955, "32.0955°N"},
        {32.096, "32.0960°N"}}},
      {"Swiss grid user abroad, east", &degrees, kCoordSwissGrid, true, 38.35195, 38.35305, 100000, 60,
       {{38.352, "76.704°E"}, {38.353, "76.706°E"}}},
      // Zoomed in further than the marks show: a tick per last digit.
      {"UTM northing every metre", &utm, kCoordUtm, false, 5164.0, 5164.0021, 100000, 30,
       {{5164.0, "5164000"}, {5164.001, "5164001"}, {5164.002, "5164002"}}},
      {"decimal degrees every millionth", &degrees, 1, false, 47.0000001, 47.0000021, 100000000, 30,
       {{47.000001, "47.000001°N"}, {47.000002, "47.000002°N"}}},
      {"UTM user's degrees every 5 millionths", &utmDegrees, kCoordUtm, false, 47.00001, 47.00005, 1e7, 30,
       {{47.000015, "47.000015°N"},
        {47.00002, "47.000020°N"},
        {47.000025, "47.000025°N"},
        {47.00003, "47.000030°N"},
        {47.000035, "47.000035°N"},
        {47.00004, "47.000040°N"},
        {47.000045, "47.000045°N"},
        {47.00005, "47.000050°N"}}},
      {"no extent", &grid, kCoordSwissGrid, true, 600, 600, 30, 60, {}},
  };
  const CnvLocaleT before = GetCnvLocale();
  CnvLocaleT comma;
  comma.DecimalSeparator = ',';
  // The table runs under the current locale and again with a comma separator, and the expected
  // labels are the same both times.
  for (const CnvLocaleT &locale : {before, comma}) {
    SetCnvLocale(locale);
    for (const auto &row : rows) {
      // ChartTicks runs with the user's format also set globally, as the window would have it.
      CoordGuard user(row.userCoord);
      const auto ticks =
          ChartTicks(row.east, row.lo, row.hi, row.pixelsPerUnit, row.minPixels, *row.frame, row.userCoord);
      // A count mismatch is reported, yet the common prefix is still compared so the differing
      // labels show.
      EXPECT_EQ(ticks.size(), row.ticks.size()) << row.name;
      for (std::size_t i = 0; i < std::min(ticks.size(), row.ticks.size()); ++i) {
        EXPECT_NEAR(ticks[i].Value, row.ticks[i].Value, 1e-9) << row.name << " " << i;
        EXPECT_EQ(ticks[i].Label, row.ticks[i].Label) << row.name << " " << i << " decimal " << locale.DecimalSeparator;
      }
    }
  }
  // Restores the locale so later tests see what was there before.
  SetCnvLocale(before);
}

// A flight with start, three turnpoints and goal at distinct positions.
std::unique_ptr<flDataT> TaskFlight(int type, int state) {
  // The waypoints sit at longitudes 8.0 to 8.6 in steps of 0.1, so a line's X1 or X2 shows which
  // waypoint it starts or ends at. The Task entries are left unset.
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

// Each case lists one pen per drawn leg, in order, and the x where the last leg ends; the triangle
// cases end at 8.1, the start.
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
    // With a default frame the expected X values are plain longitudes.
    const auto lines = CourseLines(*f, chartFrameT{});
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
  // With start and goal turned into plain waypoints, the course runs from the take-off (8.0) to
  // the landing (8.6).
  f->WP()[1].wpKind = wkWaypointEC;
  f->WP()[5].wpKind = wkWaypointEC;
  const auto lines = CourseLines(*f, chartFrameT{});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0].X1, 8.0);
  EXPECT_DOUBLE_EQ(lines[0].X2, 8.6);
}

TEST(TrackChart, WaypointColours) {
  const flColorT expected[] = {0x808080, 0x0000FF, 0x00FF00, 0xFF00FF, 0x008000, 0xFF0000, 0x0000FF, 0};
  // Kinds 0..7 each map to the listed colour; kind -1 gives 0.
  for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(WaypointColor(kind), expected[kind]) << kind;
  EXPECT_EQ(WaypointColor(-1), 0u);
}

}  // namespace
