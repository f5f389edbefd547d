// The track chart's geometry without a window: chart values of positions
// (Swiss grid kilometres or degrees), the track's extents, the fit with one
// scale on both axes, the fixes hidden by stretches without GPS fix, the
// axis labels by the user's coordinate format, the waypoint colours and the
// course lines of the task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flight/QBBaroGeom.h"
#include "flight/QBGlobal.h"
#include "flight/QBScaleAxis.h"

// Coordinate formats (value Coord of the section Units).
constexpr int kCoordSwissGrid = 0;
constexpr int kCoordUtm = 4;

// The chart value of a position: Swiss grid kilometres (east, north) for a
// flight shown in the Swiss grid, else longitude and latitude. A position
// outside the grid's area keeps its degrees.
void ChartPoint(double lon, double lat, int flightCoord, double &x, double &y);
// The position of a chart value (the inverse of ChartPoint).
void ChartToWgs(double x, double y, int flightCoord, double &lon, double &lat);

// A rectangle in chart values.
struct chartBoxT {
  double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  bool Empty = true;
  void Widen(double x, double y);
  bool operator==(const chartBoxT &) const = default;
};

// Which fixes the chart shows: false from a no-fix-begin mark's sample up
// to (not including) the next mark's sample, or to the last sample after
// the last mark.
std::vector<bool> VisibleFixes(const flDataT &f);

// The chart values of every fix and the extents of the visible ones.
struct trackPointsT {
  std::vector<double> X, Y;
  std::vector<bool> Visible;
  chartBoxT Extents;
};
trackPointsT TrackPoints(const flDataT &f, int flightCoord);

// The axes of a chart `width` x `height` pixels showing `extents` with 10 %
// room and the same units per pixel on both axes (width and height at
// least 1; a box without extent shows a small area around its point).
chartBoxT FitEqualScale(const chartBoxT &extents, int width, int height);
// After a zoom to `zoomed`: both axes about their own centres with the
// larger of the two units per pixel.
chartBoxT EqualScaleZoom(const chartBoxT &zoomed, int width, int height);

// Pixel of a chart value inside `rect` showing `axes` (y upward).
flPointT ChartPixel(const chartBoxT &axes, const flRectT &rect, double x, double y);
// The axes after the cursor moved to chart values (x, y): unchanged while
// the point lies inside them, else moved (same ranges) to centre on it.
chartBoxT FollowPoint(const chartBoxT &axes, double x, double y);
// Chart value of a pixel.
void PixelToChart(const chartBoxT &axes, const flRectT &rect, int px, int py, double &x, double &y);

// The axis label of chart value `value` on the top axis (`isLon`) or the
// right axis, by the user's coordinate format `userCoord`: Swiss grid users
// see the value itself with three decimals (grid kilometres, or degrees for
// a flight shown in degrees), degree formats the coordinate text, UTM
// "zone easting" and "band northing" with the middle of the other axis.
std::string AxisLabel(bool isLon, double value, double otherMid, int userCoord);

// The chart colour of a waypoint kind.
flColorT WaypointColor(std::int32_t kind);

// Pens of the task's course lines and the graphic's legs.
enum legPenET { lpFlown, lpStopped, lpAhead };

// One line of the task's course over the chart.
struct courseLineT {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // chart values
  legPenET Pen = lpFlown;
};
// The course lines of the flight's task type and state through the start,
// turnpoints and goal found among the waypoints. Empty without a task type.
std::vector<courseLineT> CourseLines(const flDataT &f, int flightCoord);

// The label of waypoint i on the chart: TaskPointLabel with turnpoints
// numbered.
std::string WaypointLabel(const flDataT &f, std::size_t i);
