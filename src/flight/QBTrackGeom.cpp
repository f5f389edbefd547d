#include "flight/QBTrackGeom.h"

#include <algorithm>
#include <cmath>

#include "app/QBCnvLib.h"
#include "app/UWgsMap.h"
#include "platform/geodesy/Geoframe.h"
#include "util/UCnvLib.h"

namespace {

// The ground length of a degree of longitude against one of latitude at
// (lon, lat); kept above 0.01 near the poles.
double LonFactorAt(double lon, double lat) {
  const double lo = std::clamp(lat - 0.5, -90.0, 90.0), hi = std::clamp(lat + 0.5, -90.0, 90.0);
  double kmLat = 0, c1 = 0, c2 = 0;
  if (!WGSDist(lon, lo, lon, hi, kmLat, c1, c2) || !(kmLat > 0)) return 1;
  const double kmLon = WGSDistLat(lon, lon + 1, lat);
  return std::max(kmLon / (kmLat / (hi - lo)), 0.01);
}

bool HasPosition(const flWPRecT &w) { return w.wpLon != 0 || w.wpLat != 0; }

}  // namespace

chartFrameT ChartFrame(const flDataT &f, int flightCoord) {
  chartFrameT frame;
  frame.Coord = flightCoord;
  if (flightCoord == kCoordSwissGrid) return frame;
  chartBoxT box;
  const auto track = f.Track();
  const std::vector<bool> visible = VisibleFixes(f);
  for (std::size_t i = 0; i < track.size(); ++i)
    if (i >= visible.size() || visible[i]) box.Widen(track[i].trLon, track[i].trLat);
  if (box.Empty)
    for (const flWPRecT &w : f.WP())
      if (HasPosition(w)) box.Widen(w.wpLon, w.wpLat);
  const double lon = box.Empty ? 0 : (box.XMin + box.XMax) / 2, lat = box.Empty ? 0 : (box.YMin + box.YMax) / 2;
  if (flightCoord == kCoordUtm) {
    double e = 0, n = 0;
    if (WGStoUTM(lon, lat, e, n, frame.Zone, frame.Band)) {
      frame.South = lat < 0;
      return frame;
    }
    frame.Zone = 0;
  }
  frame.LonFactor = LonFactorAt(lon, lat);
  return frame;
}

void ChartPoint(double lon, double lat, const chartFrameT &frame, double &x, double &y) {
  x = lon;
  y = lat;
  if (frame.Coord == kCoordSwissGrid) {
    double e = 0, n = 0;
    if (WGStoCH(lon, lat, e, n)) x = e, y = n;
  } else if (frame.Zone > 0) {
    double e = 0, n = 0;
    if (WGStoUTMInZone(lon, lat, frame.Zone, frame.South, e, n)) x = e / 1000, y = n / 1000;
  } else {
    x = lon * frame.LonFactor;
  }
}

void ChartToWgs(double x, double y, const chartFrameT &frame, double &lon, double &lat) {
  lon = x;
  lat = y;
  if (frame.Coord == kCoordSwissGrid) {
    double lo = 0, la = 0;
    if (CHtoWGS(x, y, lo, la)) lon = lo, lat = la;
  } else if (frame.Zone > 0) {
    double lo = 0, la = 0;
    if (UTMInZoneToWGS(x * 1000, y * 1000, frame.Zone, frame.South, lo, la)) lon = lo, lat = la;
  } else {
    lon = x / frame.LonFactor;
  }
}

void chartBoxT::Widen(double x, double y) {
  if (Empty) {
    XMin = XMax = x;
    YMin = YMax = y;
    Empty = false;
    return;
  }
  XMin = std::min(XMin, x), XMax = std::max(XMax, x);
  YMin = std::min(YMin, y), YMax = std::max(YMax, y);
}

std::vector<bool> VisibleFixes(const flDataT &f) {
  const auto n = static_cast<std::size_t>(f.ValCnt());
  std::vector<bool> visible(n, true);
  const auto marks = f.Mark();
  for (std::size_t m = 0; m < marks.size(); ++m) {
    if (!(marks[m].mkFlags & mfNoFixBegin)) continue;
    const std::size_t from = marks[m].mkIndex;
    const std::size_t to = m + 1 < marks.size() ? marks[m + 1].mkIndex : n;
    for (std::size_t i = from; i < std::min(to, n); ++i) visible[i] = false;
  }
  return visible;
}

trackPointsT TrackPoints(const flDataT &f, int flightCoord) {
  trackPointsT t;
  t.Frame = ChartFrame(f, flightCoord);
  const auto track = f.Track();
  t.Visible = VisibleFixes(f);
  t.X.resize(track.size());
  t.Y.resize(track.size());
  for (std::size_t i = 0; i < track.size(); ++i) {
    ChartPoint(track[i].trLon, track[i].trLat, t.Frame, t.X[i], t.Y[i]);
    if (t.Visible[i]) t.Extents.Widen(t.X[i], t.Y[i]);
  }
  return t;
}

chartBoxT FitEqualScale(const chartBoxT &e, int width, int height) {
  const double w = std::max(width, 1), h = std::max(height, 1);
  double upp = std::max((e.XMax - e.XMin) * 1.1 / w, (e.YMax - e.YMin) * 1.1 / h);
  // A single fix: about a hundredth of a unit across the larger side.
  if (!(upp > 0)) upp = 0.01 / std::max(w, h);
  const double cx = (e.XMin + e.XMax) / 2, cy = (e.YMin + e.YMax) / 2;
  chartBoxT a;
  a.XMin = cx - w * upp / 2, a.XMax = cx + w * upp / 2;
  a.YMin = cy - h * upp / 2, a.YMax = cy + h * upp / 2;
  a.Empty = false;
  return a;
}

chartBoxT EqualScaleZoom(const chartBoxT &z, int width, int height) {
  const double w = std::max(width, 1), h = std::max(height, 1);
  const double half = std::max((z.XMax - z.XMin) / w, (z.YMax - z.YMin) / h) / 2;
  const double cx = (z.XMin + z.XMax) / 2, cy = (z.YMin + z.YMax) / 2;
  chartBoxT a;
  a.XMin = cx - w * half, a.XMax = cx + w * half;
  a.YMin = cy - h * half, a.YMax = cy + h * half;
  a.Empty = false;
  return a;
}

flPointT ChartPixel(const chartBoxT &a, const flRectT &r, double x, double y) {
  const double sx = a.XMax > a.XMin ? r.Width() / (a.XMax - a.XMin) : 0;
  const double sy = a.YMax > a.YMin ? r.Height() / (a.YMax - a.YMin) : 0;
  return {r.Left + static_cast<int>(std::lround((x - a.XMin) * sx)),
          r.Bottom - static_cast<int>(std::lround((y - a.YMin) * sy))};
}

void PixelToChart(const chartBoxT &a, const flRectT &r, int px, int py, double &x, double &y) {
  x = r.Width() > 0 ? a.XMin + (px - r.Left) * (a.XMax - a.XMin) / r.Width() : a.XMin;
  y = r.Height() > 0 ? a.YMin + (r.Bottom - py) * (a.YMax - a.YMin) / r.Height() : a.YMin;
}

namespace {

// The first step of `steps` (ascending) of at least `raw`; beyond the
// last, 1, 2 or 5 times a power of ten.
double StepOf(const std::vector<double> &steps, double raw) {
  for (double step : steps)
    if (step >= raw) return step;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

// 1, 2 and 5 times the powers of ten from 10^from to 10^to, times `unit`.
void AddDecimalSteps(std::vector<double> &steps, int from, int to, double unit) {
  for (int e = from; e <= to; ++e)
    for (double m : {1.0, 2.0, 5.0}) steps.push_back(m * std::pow(10.0, e) * unit);
}

// The round steps of an axis in degrees by the labels' degree format.
double DegreeStep(double raw, int format) {
  constexpr double kMinute = 1.0 / 60, kSecond = 1.0 / 3600;
  std::vector<double> steps;
  if (format == 2) {
    AddDecimalSteps(steps, -4, -1, kMinute);
    for (double m : {1, 2, 5, 10, 15, 30}) steps.push_back(m * kMinute);
  } else if (format == 3) {
    AddDecimalSteps(steps, -2, -1, kSecond);
    for (double m : {1, 2, 5, 10, 15, 30}) steps.push_back(m * kSecond);
    for (double m : {1, 2, 5, 10, 15, 30}) steps.push_back(m * kMinute);
  } else {
    return StepOf({}, raw);
  }
  for (double d : {1, 2, 5, 10, 15, 30, 45, 90}) steps.push_back(d);
  return StepOf(steps, raw);
}

bool DegreeFrame(const chartFrameT &frame) { return frame.Coord != kCoordSwissGrid && frame.Zone == 0; }

// The degree format of the labels of a degree frame: the user's, decimal
// degrees for a Swiss grid user (whose positions abroad read so) and for
// a UTM user (whose positions without a zone read as degrees).
int LabelDegreeFormat(int userCoord) { return userCoord >= 1 && userCoord <= 3 ? userCoord : 1; }

// The label of a tick at `value` in label units (kilometres or degrees) on
// an axis of `step`: written as the marks on the chart write a position
// (dots, no sign, the hemisphere letter), to the digits the step needs.
std::string TickLabel(bool east, double value, double step, const chartFrameT &frame, int userCoord) {
  if (frame.Coord == kCoordSwissGrid) return AxisCoordToStr(east, value, kCoordSwissGrid, step);
  if (frame.Zone > 0) {
    const std::string metres = std::to_string(std::llround(value * 1000));
    return east ? std::to_string(frame.Zone) + std::string(1, frame.Band) + " " + metres : metres;
  }
  return AxisCoordToStr(east, value, LabelDegreeFormat(userCoord), step);
}

// The finest step that the marks' format tells apart, in label units:
// metres of the grid and of UTM, the user's degree format's last decimal
// ("47.123456°N", "47°07.4074'N", "47°07'24.44\"N").
double LabelResolution(const chartFrameT &frame, int userCoord) {
  if (!DegreeFrame(frame)) return 0.001;
  const int format = LabelDegreeFormat(userCoord);
  const double unit = format == 2 ? 1.0 / 60 : format == 3 ? 1.0 / 3600 : 1;
  return std::pow(10.0, -DefaultDegDecimals(format)) * unit;
}

}  // namespace

std::vector<chartTickT> ChartTicks(bool east, double lo, double hi, double pixelsPerUnit, int minPixels,
                                   const chartFrameT &frame, int userCoord) {
  std::vector<chartTickT> out;
  if (!(hi > lo) || !(pixelsPerUnit > 0)) return out;
  // Label units (kilometres, degrees) per chart unit.
  const double perUnit = DegreeFrame(frame) && east ? 1 / frame.LonFactor : 1;
  // Never finer than the labels show: two ticks would carry one label.
  const double raw =
      std::max(std::max(minPixels, 1) / (pixelsPerUnit / perUnit), LabelResolution(frame, userCoord));
  const double step = DegreeFrame(frame) ? DegreeStep(raw, LabelDegreeFormat(userCoord)) : StepOf({}, raw);
  const double first = std::ceil(lo * perUnit / step), last = std::floor(hi * perUnit / step);
  // A step at least minPixels wide leaves room for so many ticks.
  if (!(last - first < 10000)) return out;
  for (double i = first; i <= last; ++i) {
    const double value = i * step;
    out.push_back({value / perUnit, TickLabel(east, value, step, frame, userCoord)});
  }
  return out;
}

flColorT WaypointColor(std::int32_t kind) {
  switch (kind) {
    case 0:
      return 0x808080;
    case 1:
    case 6:
      return 0x0000FF;
    case 2:
      return 0x00FF00;
    case 3:
      return 0xFF00FF;
    case 4:
      return 0x008000;
    case 5:
      return 0xFF0000;
    default:
      return 0;
  }
}

namespace {

// The pen of leg `n` (0 the first) for task state `state`.
legPenET LegPen(int n, int state) { return state > n ? lpFlown : state == n ? lpStopped : lpAhead; }

}  // namespace

std::vector<courseLineT> CourseLines(const flDataT &f, const chartFrameT &frame) {
  std::vector<courseLineT> out;
  if (f.flTaNr == ttNoneEC) return out;
  const auto wp = f.WP();
  const flWPRecT *start = nullptr, *goal = nullptr;
  std::vector<const flWPRecT *> tps;
  for (const flWPRecT &w : wp)
    if (w.wpKind == wkStartEC) start = &w;
  if (!start)
    for (const flWPRecT &w : wp)
      if (w.wpKind == wkTakeoffEC) {
        start = &w;
        break;
      }
  for (const flWPRecT &w : wp)
    if (w.wpKind == wkTurnpointEC && tps.size() < 3) tps.push_back(&w);
  for (const flWPRecT &w : wp)
    if (w.wpKind == wkGoalEC) goal = &w;
  if (!goal)
    for (const flWPRecT &w : wp)
      if (w.wpKind == wkLandingEC) {
        goal = &w;
        break;
      }
  const flWPRecT *tp1 = tps.size() > 0 ? tps[0] : nullptr;
  const flWPRecT *tp2 = tps.size() > 1 ? tps[1] : nullptr;
  const flWPRecT *tp3 = tps.size() > 2 ? tps[2] : nullptr;

  // The path as points, each with the pen of the line that ends there.
  std::vector<std::pair<const flWPRecT *, legPenET>> path;
  const int state = f.flTaSucc;
  legPenET pen = LegPen(0, state);
  auto to = [&](const flWPRecT *w) { path.emplace_back(w, pen); };
  switch (f.flTaNr) {
    case ttStraightEC:
    case ttViaTPEC:
    case ttOlcEC:
      to(start);
      if (f.flTaNr != ttStraightEC) to(tp1);
      if (f.flTaNr == ttOlcEC) to(tp2), to(tp3);
      to(goal);
      break;
    case ttGoalEC:
    case ttGoalViaTPEC:
    case ttOutReturnEC:
      to(start);
      if (f.flTaNr == ttGoalViaTPEC) to(tp1);
      pen = LegPen(1, state);
      to(goal);
      break;
    case ttTriangleEC:
    case ttFaiTriangleEC:
      to(start);
      to(tp1);
      pen = LegPen(1, state);
      to(tp2);
      pen = LegPen(2, state);
      to(start);
      break;
    default:
      return out;
  }
  const flWPRecT *prev = nullptr;
  for (auto [w, p] : path) {
    if (!w || !HasPosition(*w)) continue;
    if (prev) {
      courseLineT line;
      ChartPoint(prev->wpLon, prev->wpLat, frame, line.X1, line.Y1);
      ChartPoint(w->wpLon, w->wpLat, frame, line.X2, line.Y2);
      line.Pen = p;
      out.push_back(line);
    }
    prev = w;
  }
  return out;
}

std::string WaypointLabel(const flDataT &f, std::size_t i) {
  const auto wp = f.WP();
  if (i >= wp.size()) return {};
  int turnpoints = 0;
  for (std::size_t j = 0; j <= i; ++j)
    if (wp[j].wpKind == wkTurnpointEC) ++turnpoints;
  return TaskPointLabel(wp[i].wpKind, turnpoints);
}

chartBoxT FollowPoint(const chartBoxT &axes, double x, double y) {
  if (axes.Empty || (x >= axes.XMin && x <= axes.XMax && y >= axes.YMin && y <= axes.YMax)) return axes;
  chartBoxT moved = axes;
  const double dx = x - (axes.XMin + axes.XMax) / 2, dy = y - (axes.YMin + axes.YMax) / 2;
  moved.XMin += dx, moved.XMax += dx, moved.YMin += dy, moved.YMax += dy;
  return moved;
}
