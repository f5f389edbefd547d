#include "flight/QBTrackGeom.h"

#include <algorithm>
#include <cmath>

#include "app/QBCnvLib.h"
#include "app/UWgsMap.h"
#include "platform/geodesy/Geoframe.h"
#include "util/UCnvLib.h"

void ChartPoint(double lon, double lat, int flightCoord, double &x, double &y) {
  x = lon;
  y = lat;
  if (flightCoord != kCoordSwissGrid) return;
  double e = 0, n = 0;
  if (WGStoCH(lon, lat, e, n)) x = e, y = n;
}

void ChartToWgs(double x, double y, int flightCoord, double &lon, double &lat) {
  lon = x;
  lat = y;
  if (flightCoord != kCoordSwissGrid) return;
  double lo = 0, la = 0;
  if (CHtoWGS(x, y, lo, la)) lon = lo, lat = la;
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
  const auto track = f.Track();
  t.Visible = VisibleFixes(f);
  t.X.resize(track.size());
  t.Y.resize(track.size());
  for (std::size_t i = 0; i < track.size(); ++i) {
    ChartPoint(track[i].trLon, track[i].trLat, flightCoord, t.X[i], t.Y[i]);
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

std::string AxisLabel(bool isLon, double value, double otherMid, int userCoord) {
  if (userCoord == kCoordSwissGrid) return FloatToLocalStr(3, value);
  if (userCoord == kCoordUtm) {
    double e = 0, n = 0;
    std::int32_t zone = 0;
    char band = 0;
    const bool ok = isLon ? WGStoUTM(value, otherMid, e, n, zone, band) : WGStoUTM(otherMid, value, e, n, zone, band);
    if (!ok) return FloatToLocalStr(6, value);
    if (isLon) return std::to_string(zone) + " " + std::to_string(std::lround(e));
    return std::string(1, band) + " " + std::to_string(std::lround(n));
  }
  return isLon ? LonToGridStr(value) : LatToGridStr(value);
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

bool HasPosition(const flWPRecT &w) { return w.wpLon != 0 || w.wpLat != 0; }

// The pen of leg `n` (0 the first) for task state `state`.
legPenET LegPen(int n, int state) { return state > n ? lpFlown : state == n ? lpStopped : lpAhead; }

}  // namespace

std::vector<courseLineT> CourseLines(const flDataT &f, int flightCoord) {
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
      ChartPoint(prev->wpLon, prev->wpLat, flightCoord, line.X1, line.Y1);
      ChartPoint(w->wpLon, w->wpLat, flightCoord, line.X2, line.Y2);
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
