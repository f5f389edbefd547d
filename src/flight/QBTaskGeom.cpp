/*
 * Builds the task graphic's geometry. The builder's constructor fits all placed waypoints into
 * rect with one pixels-per-degree scale and writes into the given taskGraphicT, so it runs first,
 * and an Empty result ends the work. TaskGraphic then reads task block slots 1 to 5 as S, T1, T2,
 * C and G. By the task type and state (flTaSucc) it adds legs, partial legs with their arcs,
 * sectors and finish marks. Last, every placed waypoint becomes a point, linked to the previous
 * placed point of kind 0 or more.
 */
#include "flight/QBTaskGeom.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/UWgsMap.h"

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// Both coordinates must be non-zero, so a waypoint with a zero longitude or latitude counts as not
// placed.
bool Placed(const flWPRecT &w) { return w.wpLon != 0 && w.wpLat != 0; }

struct vecT {
  double X = 0, Y = 0;  // paper orientation: y upward
};

// The y difference is negated because pixel y grows downward.
vecT Between(flPointT from, flPointT to) { return {double(to.X - from.X), double(from.Y - to.Y)}; }
double Length(vecT v) { return std::hypot(v.X, v.Y); }
double AngleDeg(vecT v) { return std::atan2(v.Y, v.X) * kRadToDeg; }
vecT Unit(vecT v) {
  const double l = Length(v);
  // A zero vector is returned for zero length, and callers test its Length.
  return l > 0 ? vecT{v.X / l, v.Y / l} : vecT{};
}

class builderT {
 public:
  builderT(const flDataT &f, taskGraphicT &g, const flRectT &rect) : f_(f), g_(g) {
    // The bounds start inverted so the first placed waypoint sets them.
    double lonMin = 180, lonMax = -180, latMin = 90, latMax = -90;
    for (const flWPRecT &w : f.WP()) {
      if (!Placed(w)) continue;
      lonMin = std::min(lonMin, w.wpLon), lonMax = std::max(lonMax, w.wpLon);
      latMin = std::min(latMin, w.wpLat), latMax = std::max(latMax, w.wpLat);
      g.Empty = false;
    }
    if (g.Empty) return;
    // The margin is a tenth of the larger span, at least 0.01 degree. For spans of 0.5 and 0.3
    // degrees in a 300x200 rect, m is 0.05 and range is 0.6, so Scale is 200/0.6 ≈ 333.3 and
    // MarginPx is 17.
    m_ = std::max(0.01, 0.1 * std::max(latMax - latMin, lonMax - lonMin));
    const double range = std::max(latMax - latMin, lonMax - lonMin) + 2 * m_;
    // The smaller side makes the square range fit both ways; longitude gets the same scale as
    // latitude.
    g.Scale = std::min(rect.Height(), rect.Width()) / range;
    g.MarginPx = static_cast<int>(std::lround(m_ * g.Scale));
    cLon_ = (lonMin + lonMax) / 2, cLat_ = (latMin + latMax) / 2;
    cx_ = (rect.Left + rect.Right) / 2.0, cy_ = (rect.Top + rect.Bottom) / 2.0;
  }

  flPointT Pixel(double lon, double lat) const {
    return {static_cast<int>(std::lround((lon - cLon_) * g_.Scale + cx_)),
            static_cast<int>(std::lround(cy_ - (lat - cLat_) * g_.Scale))};
  }

  // Task block entry as a point for legs: a place number of 0 or more and a
  // position.
  std::optional<flPointT> Task(int slot) const {
    const flWPRecT &w = f_.Task[static_cast<std::size_t>(slot)];
    // A negative place number or an unplaced entry gives nullopt, which Leg, Partial and Sector
    // skip.
    if (w.wpPlNr < 0 || !Placed(w)) return std::nullopt;
    return Pixel(w.wpLon, w.wpLat);
  }

  void Leg(std::optional<flPointT> a, std::optional<flPointT> b, bool flown) {
    if (a && b) g_.Legs.push_back({*a, *b, flown});
  }

  // The leg a-b flown up to where it would have turned toward the goal.
  void Partial(std::optional<flPointT> a, std::optional<flPointT> b, std::optional<flPointT> goal) {
    if (!a || !b) return;
    if (!goal) {
      Leg(a, b, false);
      return;
    }
    // q lies on b-a at the shorter of the distances to a and to the goal. With a 100 px left of b
    // and the goal 40 px above: r is 40, a-q is flown, q-b is not, and the arc starts at 180
    // degrees.
    const vecT ba = Between(*b, *a), bg = Between(*b, *goal);
    const double r = std::min(Length(ba), Length(bg));
    const vecT u = Unit(ba);
    const flPointT q{b->X + static_cast<int>(std::lround(u.X * r)), b->Y - static_cast<int>(std::lround(u.Y * r))};
    if (q != *a) g_.Legs.push_back({*a, q, true});
    g_.Legs.push_back({q, *b, false});
    const int radius = static_cast<int>(std::lround(r));
    if (radius <= 0) return;
    // The shorter way from the direction to a to the direction to the goal;
    // straight on (a, b and the goal in a row) turns counter-clockwise.
    const double from = AngleDeg(ba);
    // The difference is reduced to -180..180. In the example, 90 - 180 gives -90, a clockwise
    // quarter.
    double sweep = std::remainder(AngleDeg(bg) - from, 360.0);
    if (std::abs(std::abs(sweep) - 180.0) < 1e-9) sweep = 180.0;
    g_.Arcs.push_back({*b, radius, from, sweep});
  }

  // The sector at p opening away from a and b, along the bisector.
  void Sector(std::optional<flPointT> p, std::optional<flPointT> a, std::optional<flPointT> b, bool finish = false) {
    if (!p) return;
    const vecT ua = a ? Unit(Between(*p, *a)) : vecT{};
    const vecT ub = b ? Unit(Between(*p, *b)) : vecT{};
    // The negated sum of the unit vectors points away from both neighbours along their bisector.
    vecT d{-(ua.X + ub.X), -(ua.Y + ub.Y)};
    if (Length(d) < 1e-9) {
      // Straight through p: to the right of the way in; no way in: north.
      const vecT in = Length(ua) > 0 ? vecT{-ua.X, -ua.Y} : vecT{-ub.X, -ub.Y};
      // (in.Y, -in.X) turns the way in a quarter clockwise, with y up.
      d = Length(in) > 0 ? vecT{in.Y, -in.X} : vecT{0, 1};
    }
    g_.Sectors.push_back({*p, g_.MarginPx, AngleDeg(d), finish});
  }

  // The finish mark after the leg a-p: a blue sector away from a and a line
  // across the leg, m on each side.
  void Finish(std::optional<flPointT> a, std::optional<flPointT> p) {
    if (!p) return;
    // Passing a twice points the sector straight away from a.
    Sector(p, a, a, true);
    vecT u = a ? Unit(Between(*a, *p)) : vecT{};
    if (Length(u) == 0) u = {0, 1};
    const double m = g_.MarginPx;
    // (-u.Y, u.X) is perpendicular to the leg, and the y sign is flipped for pixels.
    const int dx = static_cast<int>(std::lround(-u.Y * m)), dy = static_cast<int>(std::lround(u.X * m));
    g_.FinishLines.push_back({{p->X - dx, p->Y + dy}, {p->X + dx, p->Y - dy}});
  }

 private:
  const flDataT &f_;
  taskGraphicT &g_;
  double m_ = 0, cLon_ = 0, cLat_ = 0, cx_ = 0, cy_ = 0;
};

}  // namespace

taskGraphicT TaskGraphic(const flDataT &f, const flRectT &rect) {
  taskGraphicT g;
  builderT b(f, g, rect);
  if (g.Empty) return g;

  const auto S = b.Task(1), T1 = b.Task(2), T2 = b.Task(3), C = b.Task(4), G = b.Task(5);
  // The state picks the partial leg: legs before it are flown and legs after it are not. Two-leg
  // tasks are fully flown from 2, triangles from 3.
  const int state = f.flTaSucc;
  switch (f.flTaNr) {
    case ttStraightEC:
      b.Leg(S, G, true);
      b.Sector(S, G, G);
      break;
    case ttViaTPEC:
      b.Leg(S, T1, true);
      b.Leg(T1, G, true);
      b.Sector(S, T1, T1);
      b.Sector(T1, S, G);
      break;
    case ttGoalEC:
      if (state >= 3)
        b.Leg(S, C, true);
      else
        b.Partial(S, C, G);
      b.Sector(S, C, C);
      b.Finish(S, C);
      break;
    case ttGoalViaTPEC:
    case ttOutReturnEC:
      if (state == 0) {
        b.Partial(S, T1, G);
        b.Leg(T1, C, false);
      } else if (state == 1) {
        b.Leg(S, T1, true);
        b.Partial(T1, C, G);
      } else {
        b.Leg(S, T1, true);
        b.Leg(T1, C, true);
      }
      if (f.flTaNr == ttGoalViaTPEC) {
        b.Sector(S, T1, T1);
        b.Sector(T1, S, C);
        b.Finish(T1, C);
      } else {
        b.Sector(T1, S, S);
        b.Finish(T1, S);
      }
      break;
    case ttTriangleEC:
    case ttFaiTriangleEC:
      if (state == 0) {
        b.Partial(S, T1, G);
        b.Leg(T1, T2, false);
        b.Leg(T2, S, false);
      } else if (state == 1) {
        b.Leg(S, T1, true);
        b.Partial(T1, T2, G);
        b.Leg(T2, S, false);
      } else if (state == 2) {
        b.Leg(S, T1, true);
        b.Leg(T1, T2, true);
        b.Partial(T2, S, G);
      } else {
        b.Leg(S, T1, true);
        b.Leg(T1, T2, true);
        b.Leg(T2, S, true);
      }
      b.Sector(S, T1, T1);
      b.Sector(T1, S, T2);
      b.Sector(T2, T1, S);
      b.Finish(T2, S);
      break;
    case ttOlcEC:
      b.Leg(S, T1, true);
      b.Leg(T1, T2, true);
      b.Leg(T2, C, true);
      b.Leg(C, G, true);
      break;
    default:
      break;
  }

  const auto wp = f.WP();
  int turnpoints = 0;
  std::optional<flPointT> previous;
  for (std::size_t i = 0; i < wp.size(); ++i) {
    // Turnpoints are counted before the placement check, so unplaced ones still advance the
    // numbering.
    if (wp[i].wpKind == wkTurnpointEC) ++turnpoints;
    if (!Placed(wp[i])) continue;
    tgPointT p;
    p.Index = i;
    p.At = b.Pixel(wp[i].wpLon, wp[i].wpLat);
    p.Kind = wp[i].wpKind;
    p.Label = p.Kind != 0 ? TaskPointLabel(p.Kind, turnpoints) : std::string();
    if (previous) {
      p.LineFromPrevious = true;
      p.Previous = *previous;
    }
    // Points of negative kind are drawn, but no line starts from them.
    if (p.Kind >= 0) previous = p.At;
    g.Points.push_back(std::move(p));
  }
  return g;
}
