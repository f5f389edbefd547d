#include "app/UWgsMap.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/geodesy/Geoframe.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"

void wgsDisplayMapT::SetScreen(double left, double top, double right, double bottom) {
  ScreenLeft = left;
  ScreenTop = top;
  ScreenRight = right;
  ScreenBottom = bottom;
  ScreenCenterX = (left + right) / 2;
  ScreenCenterY = (top + bottom) / 2;
  Fit(false);
}

bool wgsDisplayMapT::Clamp() {
  const double w = West, s = South, e = East, n = North;
  West = std::clamp(West, -180.0, 180.0);
  East = std::clamp(East, -180.0, 180.0);
  South = std::clamp(South, -80.0, 80.0);
  North = std::clamp(North, -80.0, 80.0);
  if (East - West < 0.001) {
    West = (East + West - 0.001) / 2;
    East = West + 0.001;
  }
  if (North - South < 0.001) {
    South = (North + South - 0.001) / 2;
    North = South + 0.001;
  }
  return w != West || s != South || e != East || n != North;
}

void wgsDisplayMapT::SetArea(double west, double south, double east, double north) {
  if (West != 0 && South != 0 && East != 0 && North != 0) {
    history_.push_back({West, South, East, North});
    while (history_.size() > kHistory) history_.pop_front();
  }
  West = west;
  South = south;
  East = east;
  North = north;
  const bool changed = Clamp();
  CenterLon = (West + East) / 2;
  CenterLat = (South + North) / 2;
  Fit(changed);
}

bool wgsDisplayMapT::Undo() {
  if (history_.empty()) return false;
  const areaT a = history_.back();
  history_.pop_back();
  West = a.West;
  South = a.South;
  East = a.East;
  North = a.North;
  CenterLon = (West + East) / 2;
  CenterLat = (South + North) / 2;
  Fit(false);
  return true;
}

void wgsDisplayMapT::Pan(int dx, int dy) {
  const double sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
  const double w = (East - West) / 5 * sx, h = (North - South) / 5 * sy;
  SetArea(West + w, South + h, East + w, North + h);
}

void wgsDisplayMapT::Zoom(double factor) {
  if (!(factor > 0)) return;
  const double hw = (East - West) / 2 * factor, hh = (North - South) / 2 * factor;
  SetArea(CenterLon - hw, CenterLat - hh, CenterLon + hw, CenterLat + hh);
}

void wgsDisplayMapT::Fit(bool widen) {
  const double before = Scale;
  double dist = 0, c1 = 0, c2 = 0;
  if (!WGSDist(CenterLon, South, CenterLon, North, dist, c1, c2)) dist = 0;
  HeightKm = dist;
  const double vScale = HeightKm != 0 ? (ScreenBottom - ScreenTop) / HeightKm : 1;
  const double parallel = South > 0 ? South : North < 0 ? North : 0.0;
  WidthKm = WGSDistLat(West, East, parallel);
  const double hScale = WidthKm != 0 ? (ScreenRight - ScreenLeft) / WidthKm : 1;
  Scale = std::min(vScale, hScale);
  if (Scale == 0 || !std::isfinite(Scale)) {
    Scale = 1;
    return;
  }
  // The map is drawn in the projection about the centre, which bends the
  // area's edges (a parallel north of the centre rises towards the area's
  // corners): the scale shrinks until every point of the edges lies on the
  // screen, so the whole area shows.
  const double halfW = (ScreenRight - ScreenLeft) / 2, halfH = (ScreenBottom - ScreenTop) / 2;
  if (halfW > 0 && halfH > 0) {
    constexpr int kSteps = 16;
    for (int i = 0; i <= kSteps; ++i) {
      const double t = static_cast<double>(i) / kSteps;
      const double lon = West + t * (East - West), lat = South + t * (North - South);
      for (auto [px, py] : {std::pair{lon, South}, {lon, North}, {West, lat}, {East, lat}}) {
        double kx = 0, ky = 0;
        WgsToKm(px, py, kx, ky);
        if (std::abs(kx) * Scale > halfW) Scale = halfW / std::abs(kx);
        if (std::abs(ky) * Scale > halfH) Scale = halfH / std::abs(ky);
      }
    }
  }
  if (!widen || Scale == before) return;
  WidthKm = (ScreenRight - ScreenLeft) / Scale;
  HeightKm = (ScreenBottom - ScreenTop) / Scale;
  double lon = 0, lat = 0;
  ScreenToWgs(static_cast<int>(std::lround(ScreenCenterX)), static_cast<int>(std::lround(ScreenTop)), lon, lat);
  const double north = lat;
  ScreenToWgs(static_cast<int>(std::lround(ScreenCenterX)), static_cast<int>(std::lround(ScreenBottom)), lon, lat);
  const double south = lat;
  // The row of the parallel used for the width.
  int rowX = 0, row = 0;
  if (South > 0)
    row = static_cast<int>(std::lround(ScreenBottom));
  else if (North < 0)
    row = static_cast<int>(std::lround(ScreenTop));
  else
    WgsToScreen(CenterLon, 0, rowX, row);
  double west = 0, east = 0;
  ScreenToWgs(static_cast<int>(std::lround(ScreenLeft)), row, west, lat);
  ScreenToWgs(static_cast<int>(std::lround(ScreenRight)), row, east, lat);
  West = west;
  East = east;
  North = north;
  South = south;
  Clamp();
  CenterLon = (West + East) / 2;
  CenterLat = (South + North) / 2;
}

void wgsDisplayMapT::WgsToKm(double lon, double lat, double &x, double &y) const { WGStoKM(CenterLon, CenterLat, lon, lat, x, y); }
void wgsDisplayMapT::KmToWgs(double x, double y, double &lon, double &lat) const { KMtoWGS(CenterLon, CenterLat, x, y, lon, lat); }

void wgsDisplayMapT::KmToScreen(double kx, double ky, int &x, int &y) const {
  x = static_cast<int>(std::lround(kx * Scale + ScreenCenterX));
  y = static_cast<int>(std::lround(ScreenCenterY - ky * Scale));
}

void wgsDisplayMapT::ScreenToKm(int x, int y, double &kx, double &ky) const {
  const double s = Scale != 0 ? Scale : 1;
  kx = (x - ScreenCenterX) / s;
  ky = (ScreenCenterY - y) / s;
}

void wgsDisplayMapT::WgsToScreen(double lon, double lat, int &x, int &y) const {
  double kx = 0, ky = 0;
  WgsToKm(lon, lat, kx, ky);
  KmToScreen(kx, ky, x, y);
}

void wgsDisplayMapT::ScreenToWgs(int x, int y, double &lon, double &lat) const {
  double kx = 0, ky = 0;
  ScreenToKm(x, y, kx, ky);
  KmToWgs(kx, ky, lon, lat);
}

void wgsDisplayMapT::BoundsOf(int left, int top, int right, int bottom, double &west, double &south, double &east,
                              double &north) const {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  west = 180, east = -180, south = 80, north = -80;
  bool acrossDateLine = false;
  double lastLon = 0;
  bool first = true;
  auto take = [&](int x, int y) {
    double lon = 0, lat = 0;
    ScreenToWgs(x, y, lon, lat);
    if (!first && std::abs(lon - lastLon) > 180) acrossDateLine = true;
    first = false;
    lastLon = lon;
    west = std::min(west, lon), east = std::max(east, lon);
    south = std::min(south, lat), north = std::max(north, lat);
  };
  // Around the edge, a point every few pixels (the corners included).
  const int w = right - left, h = bottom - top;
  const int nx = std::clamp(w / 4, 1, 1000), ny = std::clamp(h / 4, 1, 1000);
  for (int i = 0; i <= nx; ++i) take(left + w * i / nx, top);
  for (int i = 1; i <= ny; ++i) take(right, top + h * i / ny);
  for (int i = 1; i <= nx; ++i) take(right - w * i / nx, bottom);
  for (int i = 1; i <= ny; ++i) take(left, bottom - h * i / ny);
  auto holds = [&](double lat) {
    int x = 0, y = 0;
    WgsToScreen(0, lat, x, y);
    double lon = 0, back = 0;
    ScreenToWgs(x, y, lon, back);
    return x >= left && x <= right && y >= top && y <= bottom && std::abs(back - lat) < 1;
  };
  if (holds(90)) north = 80, west = -180, east = 180;
  if (holds(-90)) south = -80, west = -180, east = 180;
  if (acrossDateLine) west = -180, east = 180;
  south = std::clamp(south, -80.0, 80.0);
  north = std::clamp(north, -80.0, 80.0);
}

void wgsDisplayMapT::ScreenBounds(double &west, double &south, double &east, double &north) const {
  BoundsOf(static_cast<int>(std::lround(ScreenLeft)), static_cast<int>(std::lround(ScreenTop)),
           static_cast<int>(std::lround(ScreenRight)), static_cast<int>(std::lround(ScreenBottom)), west, south, east,
           north);
}

int wgsDisplayMapT::KmToPixels(double km) const { return static_cast<int>(std::lround(km * Scale)); }
double wgsDisplayMapT::PixelsToKm(int pixels) const { return pixels / (Scale != 0 ? Scale : 1); }

double wgsDisplayMapT::NiceStep(int minSteps, double e1, double e2) {
  const double m = std::min(e1, e2);
  const int n = m > 0 ? static_cast<int>(std::trunc(std::log10(m))) : 0;
  const double p = std::pow(10.0, n);
  for (double step : {p, p / 2, p / 5})
    if (std::nearbyint(m / step) >= minSteps) return step;
  return std::pow(10.0, n - 1);
}

std::string TaskPointLabel(std::int32_t kind, int number) {
  if (kind == 0) return {};
  const std::string text = GetLangStr(4220 + std::abs(kind));
  const auto open = text.find('('), close = text.find(')', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return {};
  std::string label = text.substr(open + 1, close - open - 1);
  label = kind > 0 ? UpperAscii(label) : LowerAscii(label);
  if (std::abs(kind) == 1 && number > 0) label += std::to_string(number);
  return label;
}

void CirclePoint(vec3T &p, const vec3T &c, const vec3T &axis, double radius, const vec3T &dir, double angle) {
  vec3T n{axis[1] * dir[2] - axis[2] * dir[1], axis[2] * dir[0] - axis[0] * dir[2], axis[0] * dir[1] - axis[1] * dir[0]};
  double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(len > 1e-12) || !std::isfinite(len)) {
    // No plane from axis and dir: the perpendicular of dir in the x-y
    // plane, or x when dir is vertical or zero.
    const double h = std::hypot(dir[0], dir[1]);
    n = h > 1e-12 ? vec3T{-dir[1] / h, dir[0] / h, 0} : vec3T{1, 0, 0};
    len = 1;
  }
  const double r = std::abs(radius), ca = std::cos(angle), sa = std::sin(angle);
  for (int i = 0; i < 3; ++i) p[i] = c[i] + r * (ca * dir[i] + sa * n[i] / len);
}

namespace {

struct v2T {
  double x = 0, y = 0;
};
v2T Unit(v2T v) {
  const double l = std::hypot(v.x, v.y);
  return l > 1e-9 && std::isfinite(l) ? v2T{v.x / l, v.y / l} : v2T{};
}
bool IsZero(v2T v) { return v.x == 0 && v.y == 0; }
int R(double v) { return static_cast<int>(std::lround(std::isfinite(v) ? v : 0)); }

}  // namespace

void CrossLineEnds(const wgsDisplayMapT &map, double lon1, double lat1, double lon2, double lat2, double lengthKm,
                   screenPtT &a, screenPtT &b) {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  map.WgsToScreen(lon1, lat1, x1, y1);
  map.WgsToScreen(lon2, lat2, x2, y2);
  v2T d = Unit({static_cast<double>(x2 - x1), static_cast<double>(y2 - y1)});
  if (IsZero(d)) d = {1, 0};
  const v2T n{-d.y, d.x};
  const double half = map.KmToPixels(lengthKm) / 2.0;
  a = {R(x2 - n.x * half), R(y2 - n.y * half)};
  b = {R(x2 + n.x * half), R(y2 + n.y * half)};
}

sectorT TurnpointSector(const wgsDisplayMapT &map, double lon1, double lat1, double lon2, double lat2, double lon3,
                        double lat3, double radiusKm) {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
  map.WgsToScreen(lon1, lat1, x1, y1);
  map.WgsToScreen(lon2, lat2, x2, y2);
  map.WgsToScreen(lon3, lat3, x3, y3);
  const v2T u = Unit({static_cast<double>(x1 - x2), static_cast<double>(y1 - y2)});
  const v2T v = Unit({static_cast<double>(x3 - x2), static_cast<double>(y3 - y2)});
  v2T w = Unit({-(u.x + v.x) / 2, -(u.y + v.y) / 2});
  if (IsZero(w)) {
    const v2T in = !IsZero(u) ? u : v;
    w = IsZero(in) ? v2T{0, -1} : v2T{in.y, -in.x};
  }
  v2T p = std::abs(w.x) > std::abs(w.y) ? v2T{w.y, -w.x} : v2T{-w.y, w.x};
  if (w.x * p.y - w.y * p.x > 0) p = {-p.x, -p.y};
  sectorT s;
  s.Radius = map.KmToPixels(radiusKm);
  s.T = {x2, y2};
  s.A = {R(x2 + s.Radius * (w.x - p.x)), R(y2 + s.Radius * (w.y - p.y))};
  s.B = {R(x2 + s.Radius * (w.x + p.x)), R(y2 + s.Radius * (w.y + p.y))};
  return s;
}
