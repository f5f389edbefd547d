// The track chart's geometry without a window: chart values of positions
// (to scale in every coordinate format), the track's extents, the fit with
// one scale on both axes, the fixes hidden by stretches without GPS fix,
// the axis ticks and labels by the user's coordinate format, the waypoint
// colours and the course lines of the task.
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

// How positions become chart values, by the flight's coordinate format, so
// that one chart unit covers the same ground east and north:
//   Swiss grid   grid kilometres (a position outside the grid's area keeps
//                its degrees);
//   UTM          kilometres of easting and northing, every position in the
//                zone (and hemisphere) of the track's middle;
//   degrees      latitude, and longitude times LonFactor: the length of a
//                degree of longitude against one of latitude at the
//                track's middle latitude (0.68 at 47 degrees north).
struct chartFrameT {
  int Coord = 1;         // the flight's coordinate format
  std::int32_t Zone = 0;  // UTM: the zone of the chart values; 0: degrees
  char Band = 0;         // UTM: the latitude band of the middle
  bool South = false;    // UTM: northings with the southern false northing
  double LonFactor = 1;  // degrees: chart x per degree of longitude
};
// The frame of a flight shown in format `flightCoord`: its middle is the
// middle of the visible track fixes, else of the waypoints with a
// position. A UTM flight whose middle has no UTM zone (beyond 84 degrees
// north or 80 south) is shown in degrees.
chartFrameT ChartFrame(const flDataT &f, int flightCoord);

// The chart value of a position in `frame`.
void ChartPoint(double lon, double lat, const chartFrameT &frame, double &x, double &y);
// The position of a chart value (the inverse of ChartPoint).
void ChartToWgs(double x, double y, const chartFrameT &frame, double &lon, double &lat);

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

// The chart values of every fix in the flight's frame and the extents of
// the visible ones.
struct trackPointsT {
  chartFrameT Frame;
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

// One tick of an axis: its chart value and its label.
struct chartTickT {
  double Value = 0;
  std::string Label;
  bool operator==(const chartTickT &) const = default;
};
// The ticks of the top axis (`east`) or the right axis from chart value
// `lo` to `hi` at `pixelsPerUnit`, at least `minPixels` apart, at round
// values of what the labels show. Each label writes its position as the
// chart's marks write one (a "." for the decimals, no sign, the hemisphere
// letter), to just the digits the axis's step needs:
//   Swiss grid frame  kilometres, 1, 2 or 5 times a power of ten ("600",
//                     "600.5", "600.001");
//   UTM frame         the same steps, labelled in metres as positions show
//                     them: "32T 496000" on the top axis (zone and band of
//                     the middle, easting), "5166000" on the right;
//   degrees           by the user's format `userCoord`: decimal degrees in
//                     steps of 1, 2 or 5 times a power of ten ("47°N",
//                     "47.05°N"), degrees and minutes in whole minutes (1,
//                     2, 5, 10, 15, 30) or their decimal parts ("47°05'N",
//                     "47°05.5'N"), degrees, minutes and seconds in whole
//                     seconds or minutes likewise ("47°05'00\"N"). A Swiss
//                     grid or UTM user's flight shown in degrees (abroad,
//                     beyond the UTM zones) is labelled in decimal degrees,
//                     as its positions read.
// A step is never finer than the marks' format shows, so no label stands
// twice (a flight of a few metres in decimal degrees gets a tick every
// millionth of a degree, however few). Empty when the axis has no extent
// or no scale.
std::vector<chartTickT> ChartTicks(bool east, double lo, double hi, double pixelsPerUnit, int minPixels,
                                   const chartFrameT &frame, int userCoord);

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
std::vector<courseLineT> CourseLines(const flDataT &f, const chartFrameT &frame);

// The label of waypoint i on the chart: TaskPointLabel with turnpoints
// numbered.
std::string WaypointLabel(const flDataT &f, std::size_t i);
