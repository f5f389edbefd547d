// Waypoints, routes and airspaces as the instrument settings windows keep
// them, read and write them in files and exchange them with instruments.
//
// Positions are WGS84 decimal degrees (longitude east-positive, latitude
// north-positive); altitudes, waypoint radii and warning distances whole
// metres; circle radii kilometres. Texts are UTF-8.
//
// Waypoints are shared: a waypoint list holds them as shared_ptr, and a
// route's points are the same objects (or waypoints of their own that a
// file reader made for the route), so clearing a list never leaves a route
// with a freed point.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/InstWaypointIntf.h"

// Radius of a new waypoint, and the smallest radius GetRadius answers.
inline constexpr int kDefaultWaypointRadius = 400;
inline constexpr int kMinWaypointRadius = 20;

class InstWaypointItemCT {
 public:
  virtual ~InstWaypointItemCT() = default;
};

class InstWaypointCT : public InstWaypointItemCT, public InstWaypointIntf {
 public:
  std::string id;  // short identifier; empty until GetId makes it
  std::string name;
  int altitude = 0;
  int radius = kDefaultWaypointRadius;
  double lon = 0, lat = 0;

  InstWaypointCT() = default;
  // A copy of source (Assign); with withId the id is source.GetId().
  static std::shared_ptr<InstWaypointCT> CreateCopy(InstWaypointCT &source, bool withId);

  // Name, position, altitude and GetRadius of source; the id stays.
  virtual void Assign(const InstWaypointCT &source);
  // The id, made by MakeId first when it is empty.
  const std::string &GetId();
  void SetId(const std::string &value) { id = value; }
  // The first three characters of the trimmed name upper-cased ("WPT" for
  // an empty name), then the altitude / 10 with at least three digits:
  // Niesen at 2362 m gives "NIE236", -50 m gives "WPT-005".
  void MakeId() override;
  // The radius, but at least kMinWaypointRadius.
  int GetRadius() const { return radius < kMinWaypointRadius ? kMinWaypointRadius : radius; }
  // "name; position; altitude; radius": the name with accents folded (at
  // most 17 characters), the position and both distances in the user's
  // units. The settings trees show it; the GPX reader matches route
  // points by it.
  std::string GetDisplayText() const;

  // The place dialog's view.
  std::string Name() const override { return name; }
  int Altitude() const override { return altitude; }
  double Longitude() const override { return lon; }
  double Latitude() const override { return lat; }
  void SetName(const std::string &value) override { name = value; }
  void SetAltitude(int metres) override { altitude = metres; }
  void SetLongitude(double value) override { lon = value; }
  void SetLatitude(double value) override { lat = value; }
};

using InstWaypointPtr = std::shared_ptr<InstWaypointCT>;

// A list of shared waypoints, in order.
class InstWaypointListCT : public std::vector<InstWaypointPtr> {
 public:
  // The first waypoint whose id (made where missing: asking makes the ids
  // of the waypoints passed over) equals text ignoring case; null when none.
  InstWaypointPtr FindById(std::string_view text);
  // The first waypoint whose name equals text ignoring case; null when none.
  InstWaypointPtr FindByName(std::string_view text) const;
  // The first waypoint whose display text equals text ignoring case; null
  // when none.
  InstWaypointPtr FindByDisplayText(std::string_view text) const;
};

class InstRouteCT : public InstWaypointItemCT {
 public:
  std::string Name;
  InstWaypointListCT Points;  // one waypoint may stand several times
  // "name (count) ": the name folded to 17 characters and the number of
  // points, repetitions included; the blank at the end belongs to it.
  std::string GetDisplayText() const;
};

using InstRoutePtr = std::shared_ptr<InstRouteCT>;
using InstRouteListCT = std::vector<InstRoutePtr>;

// ---- Boundary items of an airspace ------------------------------------------

enum class boundKindET : std::uint8_t { bkUserEC = 0, bkPointEC = 1, bkCircleEC = 2, bkArcEC = 3 };

// Where a new boundary item stands.
inline constexpr double kNewBoundLon = 8.308, kNewBoundLat = 47.014;

class InstBoundItemCT : public InstWaypointItemCT {
 public:
  boundKindET Kind = boundKindET::bkPointEC;
  std::string Text;  // a user item's line, kept as it was read
  double Lon = kNewBoundLon, Lat = kNewBoundLat;  // the centre of circles and arcs

  InstBoundItemCT() = default;
  InstBoundItemCT(double lon, double lat) : Lon(lon), Lat(lat) {}
  // A user item: a line held unchanged, at the reference position that was
  // current when it was read.
  static std::unique_ptr<InstBoundItemCT> CreateText(std::string text, double lon, double lat);

  // Kind, text and position of source; the subclasses add their own fields
  // when source is of their class.
  virtual void Assign(const InstBoundItemCT &source);
  // A new item of the same class equal to this one.
  virtual std::unique_ptr<InstBoundItemCT> Clone() const;

  // The tree line of the item at index (0-based): "u1: text", "p1: lon, lat",
  // "c1: lon, lat; 1.0 km", "a1: centre; start; end; +".
  virtual std::string GetDisplayText(int index) const;
  // Reads such a line back (any prefix before the first ":" is accepted);
  // a missing or unreadable part reads as the position and distance
  // parsers give it, but a position off the globe (longitude beyond 180,
  // latitude beyond 90) keeps the old one and a circle keeps its radius
  // when the new one is no IsCircleRadius, as the own airspace file keeps
  // them. User items do not change.
  virtual void SetDisplayText(int index, std::string_view text);
};

class InstBoundPointCT : public InstBoundItemCT {
 public:
  using InstBoundItemCT::InstBoundItemCT;
  std::unique_ptr<InstBoundItemCT> Clone() const override;
};

class InstBoundCircleCT : public InstBoundItemCT {
 public:
  double RadiusKm = 0;
  InstBoundCircleCT(double lon, double lat, double radiusKm);
  void Assign(const InstBoundItemCT &source) override;
  std::unique_ptr<InstBoundItemCT> Clone() const override;
  std::string GetDisplayText(int index) const override;
  void SetDisplayText(int index, std::string_view text) override;
};

class InstBoundArcCT : public InstBoundItemCT {
 public:
  InstBoundPointCT StartPoint, EndPoint;
  std::uint8_t Direction = 0;  // 0 clockwise ("+"), 1 counter-clockwise ("-")
  InstBoundArcCT(std::uint8_t direction, double centreLon, double centreLat, double startLon, double startLat,
                 double endLon, double endLat);
  void Assign(const InstBoundItemCT &source) override;
  std::unique_ptr<InstBoundItemCT> Clone() const override;
  std::string GetDisplayText(int index) const override;
  void SetDisplayText(int index, std::string_view text) override;
};

using InstBoundListCT = std::vector<std::unique_ptr<InstBoundItemCT>>;

// The number of instrument records the items need: 3 per arc, 1 per other item.
int BoundRecordCount(const InstBoundListCT &bounds);

// 19 points around the circle, the first due east of the centre, turning
// counter-clockwise, the last equal to the first. The radius in degrees is
// the length of 1 km east at the Swiss grid's origin times RadiusKm, on
// both axes.
InstBoundListCT CirclePolygon(const InstBoundCircleCT &circle);
// The largest radius a circle of the model may have, in km: CirclePolygon
// measures it east of the Swiss grid's origin, and the grid ends 285 km
// east of it (a larger circle would be drawn with a radius of some 47
// degrees).
inline constexpr double kMaxCircleRadiusKm = 285;
// Whether km is a radius the model keeps: 0 to kMaxCircleRadiusKm.
inline bool IsCircleRadius(double km) { return km >= 0 && km <= kMaxCircleRadiusKm; }
// n + 1 points from the arc's start to its end around its centre, one per
// about 20 degrees of sweep (n at least 2), the distance from the centre
// changing linearly from the start's to the end's. Start and end at the
// same angle sweep a full turn counter-clockwise and nothing clockwise.
InstBoundListCT ArcPolyline(const InstBoundArcCT &arc);

// ---- Airspaces -------------------------------------------------------------------

inline constexpr int kDefaultWarnDist = 200;

class InstAirspaceCT : public InstWaypointItemCT {
 public:
  std::string Name = "<name>";
  std::string Description;  // class and limits, free text
  InstBoundListCT Bounds;
  int WarnDist = kDefaultWarnDist;  // metres
  bool Selected = true;  // only selected airspaces are saved and sent

  InstAirspaceCT() = default;
  InstAirspaceCT(std::string name, std::string description, int warnDist)
      : Name(std::move(name)), Description(std::move(description)), WarnDist(warnDist) {}

  // Line `part` of the airspace in the settings tree: 0 the name, 1 the
  // class and limits, 2 the warning distance; empty for other parts.
  std::string GetDisplayText(int part) const;
  // Reads a line back: part 0 a name (an empty text keeps the old one),
  // 1 the description and 2 the warning distance after the first ":".
  void SetDisplayText(int part, std::string_view text);

  // Removes items that repeat their neighbour's position: of two equal
  // points the first, a point before an arc that starts on it, a point
  // after an arc that ends on it. The pair (last, first) is looked at
  // first, then (1st, 2nd) onwards; after each removal the look starts
  // again with (last, first). A, A, B, A ends as A, B. Takes time in
  // proportion to the number of items.
  void RemoveDuplicates();
  // The points that draw the airspace: points as they are, circles and
  // arcs as CirclePolygon and ArcPolyline give them; user items give none.
  InstBoundListCT GetPolygon() const;
};

using InstAirspaceListCT = std::vector<std::unique_ptr<InstAirspaceCT>>;

// What a waypoint file holds.
struct InstWaypointDataT {
  InstWaypointListCT Waypoints;
  InstRouteListCT Routes;
  // What the reader left out of the file, one line each for the user
  // ("Route Task: the point FIE999 is no waypoint of this file ...");
  // empty when it took everything.
  std::vector<std::string> Notes;
};
