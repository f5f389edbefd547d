/*
 * Builds a planned course's label texts, leg table, export waypoints and drawing shapes from the
 * list of points the course owns. Append and Remove renumber the points, so Number always follows
 * list order from 1. Legs measures every leg on the WGS ellipsoid and feeds both Table's distances
 * and shares and CourseShapes' finish line. HitTest and Contains work on the anchors that
 * PlaceAnchors last took from the map.
 */
#include "logbook/QBCourseModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/QBCnvLib.h"
#include "platform/geodesy/Geoframe.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"

namespace {

// A menu text without its accelerator mark ("&Total" gives "Total").
std::string NoAmp(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  return s;
}

// A failed or non-finite distance counts as 0 km, so one bad position adds nothing to the total
// instead of turning it into NaN.
double LegKm(const routePointT &a, const routePointT &b) {
  double km = 0, c1 = 0, c2 = 0;
  if (!WGSDist(a.Lon, a.Lat, b.Lon, b.Lat, km, c1, c2) || !std::isfinite(km)) return 0;
  return km;
}

}  // namespace

std::string routePointT::DisplayName() const { return Name.empty() ? PositionToStr(false, Lon, Lat) : Name; }

std::string routePointT::ShortId() const {
  // Three characters, not bytes: a name beginning with "Ö" keeps the letter whole.
  std::string head;
  if (Name.empty()) {
    head = "WPT";
  } else {
    const std::string name = DisplayName();
    int chars = 0;
    size_t i = 0;
    // Each step passes one lead byte and the UTF-8 continuation bytes after it (10xxxxxx), so i
    // stops after the third whole character or at the end of a shorter name: "Öhringen" gives i =
    // 4 and "Öhr".
    while (i < name.size() && chars < 3) {
      ++i;
      while (i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) ++i;
      ++chars;
    }
    head = name.substr(0, i);
  }
  char digits[16];
  // "%.3d" pads to at least three digits but never cuts: 1234 m gives "123", 12345 m gives "1234",
  // and an elevation of 0 or less uses the place number instead.
  std::snprintf(digits, sizeof digits, "%.3d", Elevation > 0 ? Elevation / 10 : Number);
  return head + digits;
}

std::string routePointT::LabelText() const { return ShortId() + "| " + DisplayName(); }

void routePointT::SetData(const std::string &name, int elevation, double lon, double lat) {
  Name = name;
  Elevation = elevation;
  Lon = lon;
  Lat = lat;
}

bool routePointT::Contains(int x, int y) const {
  // The box runs from Top down to the anchor row, with the left and top edges inside and the right
  // and bottom edges outside.
  return x >= Left() && x < Left() + Width && y >= Top() && y < AnchorY;
}

routePointT &courseT::Append() {
  points_.push_back(std::make_unique<routePointT>());
  Renumber();
  return *points_.back();
}

int courseT::IndexOf(const routePointT *point) const {
  for (size_t i = 0; i < points_.size(); ++i)
    if (points_[i].get() == point) return static_cast<int>(i);
  return -1;
}

bool courseT::Remove(const routePointT *point) {
  const int i = IndexOf(point);
  if (i < 0) return false;
  points_.erase(points_.begin() + i);
  Renumber();
  return true;
}

routePointT *courseT::HitTest(int x, int y) const {
  for (auto it = points_.rbegin(); it != points_.rend(); ++it)
    if ((*it)->Contains(x, y)) return it->get();
  return nullptr;
}

void courseT::PlaceAnchors(const wgsDisplayMapT &map) {
  for (auto &p : points_) {
    int x = 0, y = 0;
    map.WgsToScreen(p->Lon, p->Lat, x, y);
    p->SetAnchor(x, y);
  }
}

void courseT::Renumber() {
  for (size_t i = 0; i < points_.size(); ++i) points_[i]->Number = static_cast<int>(i) + 1;
}

std::vector<double> courseT::Legs() const {
  std::vector<double> legs(points_.size(), 0.0);
  for (size_t i = 0; i < points_.size(); ++i) {
    // The first point of an open course is measured from itself, so legs[0] is 0 and shows as an
    // empty share; for a closed course it is measured from the last point.
    const routePointT *prev = i > 0 ? points_[i - 1].get() : Closed ? points_.back().get() : points_[0].get();
    legs[i] = LegKm(*prev, *points_[i]);
  }
  return legs;
}

courseTableT courseT::Table() const {
  courseTableT t;
  t.push_back({NoAmp(GetLangStr(2111)), NoAmp(GetLangStr(2112)), NoAmp(GetLangStr(2189)), ""});
  const std::vector<double> legs = Legs();
  double total = 0;
  for (double l : legs) total += l;
  const size_t n = points_.size();
  for (size_t i = 0; i < n; ++i) {
    const routePointT &p = *points_[i];
    std::vector<std::string> row(4);
    row[0] = std::to_string(p.Number);
    row[1] = (p.Name.empty() ? std::string() : p.Name + ", ") + PositionToStr(false, p.Lon, p.Lat);
    // The leg is passed in whole metres: 2.3456 km gives 2346.
    row[2] = DistToStr(static_cast<int>(std::lround(legs[i] * 1000)), true, false);
    std::string share, angle;
    if (n > 2) {
      // Neighbours wrap around the list; at the ends of an open course the angle is computed but
      // then dropped below.
      const routePointT &prev = *points_[i > 0 ? i - 1 : n - 1];
      const routePointT &next = *points_[i + 1 < n ? i + 1 : 0];
      const double a = WGSAngle(prev.Lon, prev.Lat, p.Lon, p.Lat, next.Lon, next.Lat);
      const bool inner = i > 0 && i + 1 < n;
      if (std::isfinite(a) && (Closed || (inner && a != 0))) angle = FloatToLocalStr(1, a) + "°";
    }
    // Legs of 0, 3 and 1 km give a total of 4 and shares of none, "75.0%" and "25.0%"; a total of
    // 0 gives no shares at all.
    const double s = total > 0 ? legs[i] * 100 / total : 0;
    if (s != 0 && std::isfinite(s)) share = FloatToLocalStr(1, s) + "%";
    row[3] = share.empty() ? angle : angle.empty() ? share : share + ", " + angle;
    t.push_back(std::move(row));
  }
  t.push_back({"", NoAmp(GetLangStr(2031)), DistToStr(static_cast<int>(std::lround(total * 1000)), true, false), ""});
  return t;
}

std::vector<CoursePointT> courseT::ForExport() const {
  std::vector<CoursePointT> out;
  for (const auto &p : points_) {
    CoursePointT c;
    c.name = p->DisplayName();
    c.altitude = p->Elevation;
    c.lon = p->Lon;
    c.lat = p->Lat;
    c.id = p->ShortId();
    out.push_back(std::move(c));
  }
  return out;
}

bool ExportPlannedCourse(const courseT &course) {
  if (course.Count() < 2) return false;
  return ExportCourse(course.ForExport(), course.Closed);
}

std::vector<courseShapeT> CourseShapes(const courseT &course) {
  std::vector<courseShapeT> out;
  const int n = course.Count();
  if (n < 2) return out;
  using K = courseShapeT;
  out.push_back({K::skSectorEC, 0, 1, 1, 1});
  // Open course with 4 points: finish 3, reached from 2, across legs[3]. Closed: finish 0, reached
  // from 3, across legs[0], which is the closing leg.
  const int finish = course.Closed ? 0 : n - 1;
  const int before = course.Closed ? n - 1 : n - 2;
  const std::vector<double> legs = course.Legs();
  const double lastLeg = course.Closed ? legs[0] : legs[static_cast<size_t>(n - 1)];
  out.push_back({K::skCrossLineEC, finish, before, before, std::max(lastLeg, 1.0)});
  out.push_back({K::skFinishSectorEC, finish, before, before, 1});
  for (int i = 1; i + 1 < n; ++i) out.push_back({K::skSectorEC, i, i - 1, i + 1, 1});
  // With two points, a closed course gets a sector at point 1 whose neighbours are both point 0.
  if (course.Closed) out.push_back({K::skSectorEC, n - 1, n - 2, 0, 1});
  return out;
}
