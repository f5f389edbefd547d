// A WGS84 area mapped onto a screen rectangle in pixels and back, with
// zoom, pan and an undo history of ten areas; and the geometry of the
// course drawings (task point labels, a point on a circle in space).
//
// Projection: a position becomes km east and north of the area's centre
// (azimuthal equidistant, platform/geodesy), then pixels about the screen
// centre at `Scale` pixels per km (y grows downwards).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

class wgsDisplayMapT {
 public:
  // The screen rectangle in pixels; fits the area without widening.
  void SetScreen(double left, double top, double right, double bottom);
  // The area in degrees: pushes the current one on the history (when all
  // four bounds are non-zero), clamps to -180..180 / -80..80, widens a
  // span below 0.001 degree, recentres and fits (widening the area to the
  // screen when a bound was changed).
  void SetArea(double west, double south, double east, double north);
  // Restores the newest area of the history; False when it is empty.
  bool Undo();
  // Shifts the area by a fifth of its width (east for dx > 0) and height
  // (north for dy > 0); only the signs count.
  void Pan(int dx, int dy);
  // The area about its centre times `factor` (above 1 shows more); a
  // factor of 0 or less changes nothing.
  void Zoom(double factor);

  void WgsToScreen(double lon, double lat, int &x, int &y) const;
  void ScreenToWgs(int x, int y, double &lon, double &lat) const;
  void WgsToKm(double lon, double lat, double &x, double &y) const;
  void KmToWgs(double x, double y, double &lon, double &lat) const;
  void KmToScreen(double kx, double ky, int &x, int &y) const;
  void ScreenToKm(int x, int y, double &kx, double &ky) const;
  int KmToPixels(double km) const;
  double PixelsToKm(int pixels) const;

  // The smallest area (degrees) that holds every pixel of the screen
  // rectangle (left, top)-(right, bottom): its whole edge is walked, since
  // the projection bends parallels and meridians; a pole on it gives that
  // latitude limit and every longitude, as does an edge across the 180th
  // meridian. Latitudes stay within -80..80.
  void BoundsOf(int left, int top, int right, int bottom, double &west, double &south, double &east,
                double &north) const;
  // The same for the whole screen: what the map shows.
  void ScreenBounds(double &west, double &south, double &east, double &north) const;

  // A round grid step for the smaller of two extents: 10^n, 10^n / 2 or
  // 10^n / 5 (n = trunc(log10)), the first giving at least `minSteps`
  // steps; else 10^(n-1).
  static double NiceStep(int minSteps, double extent1, double extent2);

  double West = 0, CenterLon = 0, East = 0;
  double South = 0, CenterLat = 0, North = 0;
  double ScreenLeft = 0, ScreenCenterX = 0, ScreenRight = 0;
  double ScreenTop = 0, ScreenCenterY = 0, ScreenBottom = 0;
  double WidthKm = 0, HeightKm = 0;
  double Scale = 0;  // pixels per km; 1 when it cannot be computed

  struct areaT {
    double West, South, East, North;
  };
  static constexpr std::size_t kHistory = 10;
  const std::deque<areaT> &History() const { return history_; }

 private:
  void Fit(bool widen);
  bool Clamp();
  std::deque<areaT> history_;
};

// The short label of a task point: the part in parentheses of text 4220 +
// abs(kind) ("TP", "SP", "G"), upper case for kind > 0, lower case for
// kind < 0, with `number` appended for turnpoints (abs(kind) = 1, number >
// 0): "TP2", "tp2"; empty for kind 0 or a text without parentheses.
std::string TaskPointLabel(std::int32_t kind, int number);

// P = centre + |radius| (cos(angle) dir + sin(angle) unit(axis x dir)).
// An axis parallel to dir (or zero) takes the fixed direction that is
// perpendicular to dir in the x-y plane (or x), so P is never NaN.
using vec3T = std::array<double, 3>;
void CirclePoint(vec3T &p, const vec3T &centre, const vec3T &axis, double radius, const vec3T &dir, double angle);

// Screen geometry of the course drawings (pixels).
struct screenPtT {
  int X = 0, Y = 0;
  bool operator==(const screenPtT &) const = default;
};
// The ends of a cross line `lengthKm` long centred on point 2, across the
// direction from point 1 to point 2 on the screen; coincident points take
// the direction west to east (a north-south line).
void CrossLineEnds(const wgsDisplayMapT &map, double lon1, double lat1, double lon2, double lat2, double lengthKm,
                   screenPtT &a, screenPtT &b);
// The 90-degree sector at point 2 facing away from its neighbours 1 and 3:
// the corners A and B (R x sqrt(2) from T) and the arc radius R in pixels.
// A neighbour on the turnpoint is left out of the bisector; a straight-
// through turnpoint faces to the right of the way in; with no neighbour at
// all it faces north.
struct sectorT {
  screenPtT A, T, B;
  int Radius = 0;
};
sectorT TurnpointSector(const wgsDisplayMapT &map, double lon1, double lat1, double lon2, double lat2, double lon3,
                        double lat3, double radiusKm);
