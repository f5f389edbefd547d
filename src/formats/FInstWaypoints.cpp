#include "formats/FInstWaypoints.h"

#include <cmath>
#include <numbers>

#include "app/QBCnvLib.h"
#include "app/UWgsMap.h"
#include "formats/QBFormatText.h"
#include "platform/geodesy/Geoframe.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"
#include "util/UUtf8.h"

namespace {

constexpr int kFoldLen = 17;

// "-005" for -5, "123" for 123: at least three digits after the sign.
std::string ThreeDigits(int v) {
  std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : static_cast<long long>(v));
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return v < 0 ? "-" + digits : digits;
}

// The text with everything up to its first ":" replaced by a single ":"
// (a text without ":" gets one in front).
std::string AfterLabel(std::string_view text) {
  std::string t = TrimStr(text);
  const std::size_t colon = t.find(':');
  return ":" + (colon == std::string::npos ? t : t.substr(colon + 1));
}

// A position typed in a tree line, taken only when it lies on the globe,
// as the own airspace file keeps positions; else the old one stays
// ("8.0, 100.0" would be saved and not open again).
void TakePosition(std::string_view text, double &lon, double &lat) {
  double lo = lon, la = lat;
  StrToPosition(text, lo, la);
  if (std::fabs(lo) <= 180 && std::fabs(la) <= 90) {
    lon = lo;
    lat = la;
  }
}

bool SamePosition(const InstBoundItemCT &a, double lon, double lat) { return a.Lon == lon && a.Lat == lat; }

// Of two neighbours a (before) and b (after), the one to remove: 0 none,
// 1 a, 2 b.
int Meets(const InstBoundItemCT &a, const InstBoundItemCT &b) {
  using enum boundKindET;
  if (a.Kind == bkPointEC && b.Kind == bkPointEC) return SamePosition(a, b.Lon, b.Lat) ? 1 : 0;
  if (a.Kind == bkPointEC && b.Kind == bkArcEC) {
    const auto *arc = dynamic_cast<const InstBoundArcCT *>(&b);
    return arc && SamePosition(a, arc->StartPoint.Lon, arc->StartPoint.Lat) ? 1 : 0;
  }
  if (a.Kind == bkArcEC && b.Kind == bkPointEC) {
    const auto *arc = dynamic_cast<const InstBoundArcCT *>(&a);
    return arc && SamePosition(b, arc->EndPoint.Lon, arc->EndPoint.Lat) ? 2 : 0;
  }
  return 0;
}

}  // namespace

// ---- Waypoints --------------------------------------------------------------

std::shared_ptr<InstWaypointCT> InstWaypointCT::CreateCopy(InstWaypointCT &source, bool withId) {
  auto copy = std::make_shared<InstWaypointCT>();
  copy->Assign(source);
  if (withId) copy->id = source.GetId();
  return copy;
}

void InstWaypointCT::Assign(const InstWaypointCT &source) {
  name = source.name;
  lon = source.lon;
  lat = source.lat;
  altitude = source.altitude;
  radius = source.GetRadius();
}

const std::string &InstWaypointCT::GetId() {
  if (id.empty()) MakeId();
  return id;
}

void InstWaypointCT::MakeId() {
  const std::string trimmed = TrimStr(name);
  const std::string head = trimmed.empty() ? std::string("WPT") : UpperAscii(Utf8Prefix(trimmed, 3));
  id = head + ThreeDigits(altitude / 10);
}

std::string InstWaypointCT::GetDisplayText() const {
  return FoldAccentsUtf8(name, kFoldLen) + "; " + PositionToStr(false, lon, lat) + "; " +
         AltiToStr(altitude, true, true) + "; " + AltiToStr(GetRadius(), true, true);
}

InstWaypointPtr InstWaypointListCT::FindById(std::string_view text) {
  for (const auto &wp : *this)
    if (SameTextAscii(wp->GetId(), text)) return wp;
  return nullptr;
}

InstWaypointPtr InstWaypointListCT::FindByName(std::string_view text) const {
  for (const auto &wp : *this)
    if (SameTextAscii(wp->name, text)) return wp;
  return nullptr;
}

InstWaypointPtr InstWaypointListCT::FindByDisplayText(std::string_view text) const {
  for (const auto &wp : *this)
    if (SameTextAscii(wp->GetDisplayText(), text)) return wp;
  return nullptr;
}

std::string InstRouteCT::GetDisplayText() const {
  return FoldAccentsUtf8(Name, kFoldLen) + " (" + std::to_string(Points.size()) + ") ";
}

// ---- Boundary items ------------------------------------------------------------

std::unique_ptr<InstBoundItemCT> InstBoundItemCT::CreateText(std::string text, double lon, double lat) {
  auto item = std::make_unique<InstBoundItemCT>(lon, lat);
  item->Kind = boundKindET::bkUserEC;
  item->Text = std::move(text);
  return item;
}

void InstBoundItemCT::Assign(const InstBoundItemCT &source) {
  Kind = source.Kind;
  Text = source.Text;
  Lon = source.Lon;
  Lat = source.Lat;
}

std::unique_ptr<InstBoundItemCT> InstBoundItemCT::Clone() const { return std::make_unique<InstBoundItemCT>(*this); }

std::unique_ptr<InstBoundItemCT> InstBoundPointCT::Clone() const { return std::make_unique<InstBoundPointCT>(*this); }

std::string InstBoundItemCT::GetDisplayText(int index) const {
  const std::string n = std::to_string(index + 1);
  if (Kind == boundKindET::bkUserEC) return "u" + n + ": " + Text;
  return "p" + n + ": " + PositionToStr(true, Lon, Lat);
}

void InstBoundItemCT::SetDisplayText(int, std::string_view text) {
  if (Kind != boundKindET::bkPointEC) return;
  TakePosition(TrimStr(AfterLabel(text).substr(1)), Lon, Lat);
}

InstBoundCircleCT::InstBoundCircleCT(double lon, double lat, double radiusKm)
    : InstBoundItemCT(lon, lat), RadiusKm(radiusKm) {
  Kind = boundKindET::bkCircleEC;
}

void InstBoundCircleCT::Assign(const InstBoundItemCT &source) {
  InstBoundItemCT::Assign(source);
  if (const auto *circle = dynamic_cast<const InstBoundCircleCT *>(&source)) RadiusKm = circle->RadiusKm;
}

std::unique_ptr<InstBoundItemCT> InstBoundCircleCT::Clone() const { return std::make_unique<InstBoundCircleCT>(*this); }

std::string InstBoundCircleCT::GetDisplayText(int index) const {
  return "c" + std::to_string(index + 1) + ": " + PositionToStr(true, Lon, Lat) + "; " +
         DistToStr(RoundToIntClamped(RadiusKm * 1000), true, true);
}

void InstBoundCircleCT::SetDisplayText(int, std::string_view text) {
  const std::string t = AfterLabel(text);
  TakePosition(TrimStr(ExtractWord(":;", t, 1)), Lon, Lat);
  // A radius the model cannot keep (the own file would not read back)
  // leaves the old one.
  if (const double km = StrToDist(TrimStr(ExtractWord(":;", t, 2))) / 1000.0; IsCircleRadius(km)) RadiusKm = km;
}

InstBoundArcCT::InstBoundArcCT(std::uint8_t direction, double centreLon, double centreLat, double startLon,
                               double startLat, double endLon, double endLat)
    : InstBoundItemCT(centreLon, centreLat),
      StartPoint(startLon, startLat),
      EndPoint(endLon, endLat),
      Direction(direction) {
  Kind = boundKindET::bkArcEC;
}

void InstBoundArcCT::Assign(const InstBoundItemCT &source) {
  InstBoundItemCT::Assign(source);
  if (const auto *arc = dynamic_cast<const InstBoundArcCT *>(&source)) {
    Direction = arc->Direction;
    StartPoint = InstBoundPointCT(arc->StartPoint.Lon, arc->StartPoint.Lat);
    EndPoint = InstBoundPointCT(arc->EndPoint.Lon, arc->EndPoint.Lat);
  }
}

std::unique_ptr<InstBoundItemCT> InstBoundArcCT::Clone() const { return std::make_unique<InstBoundArcCT>(*this); }

std::string InstBoundArcCT::GetDisplayText(int index) const {
  return "a" + std::to_string(index + 1) + ": " + PositionToStr(true, Lon, Lat) + "; " +
         PositionToStr(true, StartPoint.Lon, StartPoint.Lat) + "; " + PositionToStr(true, EndPoint.Lon, EndPoint.Lat) +
         "; " + (Direction == 1 ? "-" : "+");
}

void InstBoundArcCT::SetDisplayText(int, std::string_view text) {
  const std::string t = AfterLabel(text);
  TakePosition(TrimStr(ExtractWord(":;", t, 1)), Lon, Lat);
  TakePosition(TrimStr(ExtractWord(":;", t, 2)), StartPoint.Lon, StartPoint.Lat);
  TakePosition(TrimStr(ExtractWord(":;", t, 3)), EndPoint.Lon, EndPoint.Lat);
  const std::string dir = TrimStr(ExtractWord(":;", t, 4));
  Direction = dir.starts_with('-') ? 1 : 0;
}

int BoundRecordCount(const InstBoundListCT &bounds) {
  int count = 0;
  for (const auto &item : bounds) count += item->Kind == boundKindET::bkArcEC ? 3 : 1;
  return count;
}

InstBoundListCT CirclePolygon(const InstBoundCircleCT &circle) {
  // Degrees per km, measured east of the Swiss grid's origin; the old
  // instruments draw with the same factor on both axes.
  double lonA = 0, latA = 0, lonB = 0, latB = 0;
  CHtoWGS(600, 200, lonA, latA);
  CHtoWGS(600 + circle.RadiusKm, 200, lonB, latB);
  const double r = std::hypot(lonB - lonA, latB - latA);
  const vec3T centre{circle.Lon, circle.Lat, 0}, dir{1, 0, 0}, axis{0, 0, 1};
  InstBoundListCT points;
  for (int k = 0; k <= 18; ++k) {
    vec3T p{};
    CirclePoint(p, centre, axis, r, dir, k * 20.0 * std::numbers::pi / 180.0);
    points.push_back(std::make_unique<InstBoundPointCT>(p[0], p[1]));
  }
  // sin(2 pi) is not quite 0: the ring closes on its first point exactly.
  points.back()->Lon = points.front()->Lon;
  points.back()->Lat = points.front()->Lat;
  return points;
}

InstBoundListCT ArcPolyline(const InstBoundArcCT &arc) {
  const double sx = arc.StartPoint.Lon - arc.Lon, sy = arc.StartPoint.Lat - arc.Lat;
  const double ex = arc.EndPoint.Lon - arc.Lon, ey = arc.EndPoint.Lat - arc.Lat;
  const double r1 = std::hypot(sx, sy), r2 = std::hypot(ex, ey);
  const double a1 = std::atan2(sy, sx), a2 = std::atan2(ey, ex);
  constexpr double kTwoPi = 2 * std::numbers::pi;
  double sweep;
  if (arc.Direction == 1)
    sweep = a2 > a1 ? a2 - a1 : a2 - a1 + kTwoPi;
  else
    sweep = a2 > a1 ? a2 - a1 - kTwoPi : a2 - a1;
  int n = static_cast<int>(std::lround(std::fabs(sweep) / (20.0 * std::numbers::pi / 180.0)));
  if (n < 2) n = 2;
  const double angleStep = sweep / n, radiusStep = (r2 - r1) / n;
  InstBoundListCT points;
  for (int k = 0; k <= n; ++k) {
    const double r = r1 + k * radiusStep, a = a1 + k * angleStep;
    points.push_back(std::make_unique<InstBoundPointCT>(arc.Lon + r * std::cos(a), arc.Lat + r * std::sin(a)));
  }
  return points;
}

// ---- Airspaces -------------------------------------------------------------------

std::string InstAirspaceCT::GetDisplayText(int part) const {
  switch (part) {
    case 0:
      return FoldAccentsUtf8(Name, kFoldLen);
    case 1:
      return GetLangStr(1631) + ": " + FoldAccentsUtf8(Description, kFoldLen);
    case 2:
      return GetLangStr(1632) + ": " + DistToStr(WarnDist, true, true);
    default:
      return {};
  }
}

void InstAirspaceCT::SetDisplayText(int part, std::string_view text) {
  std::string t = TrimStr(text);
  if (part == 0) {
    if (!t.empty()) Name = t;
    return;
  }
  if (part != 1 && part != 2) return;
  t = TrimStr(AfterLabel(t));
  const std::string value = TrimStr(std::string_view(t).substr(1));
  if (part == 1)
    Description = value;
  else
    WarnDist = StrToDist(value);
}

void InstAirspaceCT::RemoveDuplicates() {
  // One pass over the ring instead of a restart after every removal; the
  // result is the same. A removal only ever takes a point, so the items
  // between removals fall into runs of neighbouring points at one position
  // (the pair rule). Removing a point of a run makes its neighbours meet as
  // the point met them, and two runs never merge: the item that parts them
  // stays or has another position. So each run keeps only its last point
  // (in ring order), and loses that one too when an arc ending at the
  // run's position comes before the run or an arc starting there follows
  // it. A ring of nothing but points at one position keeps its first item,
  // as the restarts from (last, first) leave it.
  const std::size_t n = Bounds.size();
  if (n < 2) return;
  // Item i and the one after it are points at one position.
  std::vector<bool> samePointNext(n);
  bool wholeRing = true;
  for (std::size_t i = 0; i < n; ++i) {
    const InstBoundItemCT &a = *Bounds[i], &b = *Bounds[(i + 1) % n];
    samePointNext[i] = a.Kind == boundKindET::bkPointEC && b.Kind == boundKindET::bkPointEC && Meets(a, b) != 0;
    wholeRing = wholeRing && samePointNext[i];
  }
  if (wholeRing) {
    Bounds.resize(1);
    return;
  }
  std::vector<bool> keep(n, true);
  for (std::size_t last = 0; last < n; ++last) {
    if (samePointNext[last]) {
      keep[last] = false;  // a later point of its run stays instead
      continue;
    }
    if (Bounds[last]->Kind != boundKindET::bkPointEC) continue;
    // The run ends at `last`: walk back to its first point.
    std::size_t first = last;
    while (samePointNext[(first + n - 1) % n]) first = (first + n - 1) % n;
    const InstBoundItemCT &before = *Bounds[(first + n - 1) % n], &after = *Bounds[(last + 1) % n];
    if (Meets(before, *Bounds[first]) != 0 || Meets(*Bounds[last], after) != 0) keep[last] = false;
  }
  std::size_t to = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (keep[i]) Bounds[to++] = std::move(Bounds[i]);
  Bounds.resize(to);
}

InstBoundListCT InstAirspaceCT::GetPolygon() const {
  InstBoundListCT result;
  auto take = [&result](InstBoundListCT part) {
    for (auto &p : part) result.push_back(std::move(p));
  };
  for (const auto &item : Bounds) {
    switch (item->Kind) {
      case boundKindET::bkPointEC:
        result.push_back(std::make_unique<InstBoundPointCT>(item->Lon, item->Lat));
        break;
      case boundKindET::bkCircleEC:
        if (const auto *c = dynamic_cast<const InstBoundCircleCT *>(item.get())) take(CirclePolygon(*c));
        break;
      case boundKindET::bkArcEC:
        if (const auto *a = dynamic_cast<const InstBoundArcCT *>(item.get())) take(ArcPolyline(*a));
        break;
      case boundKindET::bkUserEC:
        break;
    }
  }
  return result;
}
