// The course planned on the place map, without its window: the points in
// course order, their texts, the table of legs, shares of the total and
// angles, the geometry of the drawing, and the course as a route to save.
//
// The course owns its points; a removed point leaves the course (and so
// every paint, hit test, table and export) before it is freed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/QBCourseExport.h"
#include "app/UWgsMap.h"

class routePointT {
 public:
  int Number = 0;  // place in the course, 1..n
  int AnchorX = 0, AnchorY = 0;  // the point in map pixels
  std::string Name;  // the place the point sits on; empty for a free position
  double Lon = 0, Lat = 0;
  int Elevation = 0;  // metres; 0 for a free position
  // The label box's size in pixels (the window measures it on its font).
  int Width = 24, Height = 18;

  // The name, else the position (no zero coordinates shown).
  std::string DisplayName() const;
  // The first three characters of the name ("WPT" without one), then the
  // elevation / 10 as three digits when above 0, else the number:
  // Alpenblick at 1234 m gives "Alp123", a free third point "WPT003".
  std::string ShortId() const;
  // "<short id>| <display name>".
  std::string LabelText() const;
  // The anchor; the label box stands on it, centred.
  void SetAnchor(int x, int y) {
    AnchorX = x;
    AnchorY = y;
  }
  void SetData(const std::string &name, int elevation, double lon, double lat);
  // The label box with its stem: left, top, width, height.
  bool Contains(int x, int y) const;
  int Left() const { return AnchorX - Width / 2; }
  int Top() const { return AnchorY - Height; }
};

// A grid of texts: row 0 the header, one row per point, the total last.
using courseTableT = std::vector<std::vector<std::string>>;

class courseT {
 public:
  bool Closed = false;

  const std::vector<std::unique_ptr<routePointT>> &Points() const { return points_; }
  int Count() const { return static_cast<int>(points_.size()); }
  bool Empty() const { return points_.empty(); }
  routePointT &At(int i) { return *points_[static_cast<size_t>(i)]; }
  const routePointT &At(int i) const { return *points_[static_cast<size_t>(i)]; }

  // A new point at the end, numbered n + 1.
  routePointT &Append();
  // Takes the point out of the course and frees it; false when it is not
  // one of the course's points. The rest are renumbered.
  bool Remove(const routePointT *point);
  // The index of the point; -1 when it is not in the course.
  int IndexOf(const routePointT *point) const;
  // The topmost point whose label box holds (x, y) (later points lie on
  // top); null when none.
  routePointT *HitTest(int x, int y) const;
  // Every anchor at its position's pixel on the map.
  void PlaceAnchors(const wgsDisplayMapT &map);

  // Leg i in km: from the previous point (the last for the first point of
  // a closed course, itself for an open one) to point i.
  std::vector<double> Legs() const;
  // The table of the tool window: header (texts 2111, 2112, 2189 without
  // "&", empty), per point number, "name, position", leg (empty for 0),
  // share "%.1f%%" (non-zero only) and angle "%.1f°" (closed: at every point;
  // open: at the inner points when not 0; only with more than two points);
  // then text 2031 and the total.
  courseTableT Table() const;
  // The points as waypoints of a route: id the short id, name the display
  // name; a closed course's return to its start is added by the saver.
  std::vector<CoursePointT> ForExport() const;

 private:
  void Renumber();
  std::vector<std::unique_ptr<routePointT>> points_;
};

// Saves the course as a route through the registered saver (a closed
// course returns to its start); nothing and false with fewer than two
// points, without a saver, or when the user cancelled.
bool ExportPlannedCourse(const courseT &course);

// One geometric element of a course drawing, in the order drawn.
struct courseShapeT {
  enum kindET { skSectorEC, skCrossLineEC, skFinishSectorEC } Kind;
  int Point;       // the point drawn at (index)
  int Prev, Next;  // its neighbours (index)
  double LengthKm;  // cross line length; sectors 1 km
};
// The sectors and the finish line of a course (more than one point): a
// sector at the start facing away from the second point; the finish (the
// start of a closed course reached from the last point, else the last
// point) with a cross line of the last leg's length (at least 1 km) and a
// sector; sectors at the inner points, and in a closed course at the last.
std::vector<courseShapeT> CourseShapes(const courseT &course);
