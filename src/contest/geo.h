// Points, lines, distances and the time scale of the contest tool.
// Everything here is plain computation: no files, no windows.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hm {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kEarthRadiusKm = 6371.0;
constexpr double kArcMinutesPerRadian = 3437.7467707849396;
// Second (pressure) altitude of a point that has none.
constexpr double kNoSecondAltitude = -9999.99;

// Units of a point's altitudes.
enum AltitudeUnit : int { kUnitNone = -1, kUnitMetres = 0, kUnitFeet = 1 };

// One fix of a track.
class geopoint {
 public:
  geopoint() = default;
  geopoint(double lat, double lon) : latitude(lat), longitude(lon) {}

  // The fixed tag of this kind of object.
  static const char *TypeName() { return "geopoint"; }

  // Stores the altitude and its unit; the second altitude only when it is
  // greater than -9999 (a smaller value keeps the one already held).
  void SetAltitudes(double alt, int altUnit, double secondAlt);

  // A new point with the same position, altitudes, unit, attributes, valid
  // flag and time, and an empty name.
  geopoint Clone() const;

  // Altitude in metres (feet converted); meaningless when unit is kUnitNone.
  double AltitudeMetres() const;

  int index = 0;                        // position among the parsed B records of the file
  double latitude = 0;                  // degrees, north positive
  double longitude = 0;                 // degrees, east positive
  double altitude = 0;                  // GPS altitude in `unit`
  double secondAltitude = kNoSecondAltitude;  // pressure altitude; kNoSecondAltitude = none
  int unit = kUnitNone;
  std::string name;
  int attribute1 = -1;
  int attribute2 = 0;
  int valid = 1;                        // 1 for a valid fix (IGC validity "A")
  std::uint32_t time = 0;               // seconds since 1990-01-01 00:00:00
};

using GeoPointRef = std::shared_ptr<geopoint>;

// A track or polyline: points in time order with their bounding box.
class geoline {
 public:
  // With `ownCopies` set, AddPoint stores a clone of the point it is given;
  // otherwise the line shares the given point (a thinned track shares the
  // points of its full track).
  explicit geoline(bool ownCopies = false);

  static const char *TypeName() { return "geoline"; }

  // Stores the point (or its clone), sets the has-points flag and extends the
  // bounds with it.
  void AddPoint(const GeoPointRef &point);

  // Widens the bounding box to the point's position and, when the point has
  // an altitude unit, to its altitude (compared in metres).
  void ExtendBounds(const geopoint &point);

  const std::vector<GeoPointRef> &Points() const { return points_; }
  std::vector<GeoPointRef> &Points() { return points_; }
  std::size_t size() const { return points_.size(); }
  bool empty() const { return points_.empty(); }
  void reserve(std::size_t n) { points_.reserve(n); }

  bool ownCopies;
  bool hasPoints = false;
  geopoint minCorner;   // smallest latitude, longitude and altitude seen
  geopoint maxCorner;   // largest latitude, longitude and altitude seen
  double rangeLow = -99999999.9;
  double rangeHigh = 99999999.9;

 private:
  std::vector<GeoPointRef> points_;
};

// Great-circle distance in kilometres by the spherical law of cosines on a
// sphere of 6371 km. Identical points give exactly 0.
double DistanceKm(const geopoint &a, const geopoint &b);

// The same law of cosines on values already in radians, with the cosines and
// sines of the latitudes given; bit-identical to DistanceKm for the same points.
inline double DistanceKmRad(double cosLatA, double sinLatA, double lonA, double cosLatB,
                            double sinLatB, double lonB);

// Great-circle distance in nautical miles (arc minutes): the law of cosines
// for points at least 0.01 degrees apart in both latitude and longitude, the
// haversine form for closer ones.
double DistanceNm(const geopoint &a, const geopoint &b);

// Absolute difference of the two times in seconds.
std::uint32_t TimeDiff(const geopoint &a, const geopoint &b);

// The list position between `first` (inclusive) and `last` (exclusive) whose
// detour DistanceNm(first, p) + DistanceNm(last, p) - DistanceNm(first, last)
// is largest; ties go to the earliest position. Returns `last` with
// `bestDetour` 0 when no detour is greater than 0.
std::size_t MaxDetourPoint(const std::vector<GeoPointRef> &points, std::size_t first,
                           std::size_t last, double &bestDetour);

// The same search with the detour measured against `first` and `last` but
// over the positions `from` (inclusive) to `to` (exclusive) only. Returns
// `last` with `bestDetour` 0 when no detour there is greater than 0.
std::size_t MaxDetourIn(const std::vector<GeoPointRef> &points, std::size_t first, std::size_t last,
                        std::size_t from, std::size_t to, double &bestDetour);

// A coordinate split into whole degrees, whole minutes and thousandths of a
// minute, rounded to the thousandth; 59.9996 minutes carry into the next degree.
struct DegreesMinutes {
  int degrees = 0;
  int minutes = 0;
  int thousandths = 0;
};
DegreesMinutes SplitDegrees(double value);

// The IGC B-record text of a coordinate: "4730000N" for 47.5 north,
// "00845500E" for 8.758333 east ("DDMMmmm" + N/S, "DDDMMmmm" + E/W).
std::string FormatIgcCoordinate(double value, bool isLatitude);

// Turns every point's second altitude into metres (feet times 0.3048), adds
// `offset` to positive values and marks values of -9999.9 or less as none.
// Returns the largest integer part of a normalised second altitude (at least 0).
int NormaliseAltitudes(geoline &line, double offset);

// Calendar date and time of day.
struct DateTime {
  int year = 1990, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Seconds since 1990-01-01 00:00:00. A year below 1990 counts as years after
// 1990 (7 gives 1997). Months outside 1 to 12 and times before 1990 are
// clamped so the result never wraps.
std::uint32_t SecondsSince1990(int year, int month, int day, int hour, int minute, int second);

// The date and time of a count of seconds since 1990-01-01 00:00:00.
DateTime SplitSeconds1990(std::uint32_t seconds);

// Gregorian leap year.
bool IsLeapYear(int year);

inline double DistanceKmRad(double cosLatA, double sinLatA, double lonA, double cosLatB,
                            double sinLatB, double lonB) {
  // The same point: the cosine can round just below 1, which would give some
  // centimetres instead of 0.
  if (lonA == lonB && sinLatA == sinLatB && cosLatA == cosLatB) return 0.0;
  double x = std::cos(lonA - lonB) * cosLatB * cosLatA + sinLatB * sinLatA;
  // Rounding can push the cosine of identical points just past 1.
  if (x > 1.0) x = 1.0;
  if (x < -1.0) x = -1.0;
  return kEarthRadiusKm * std::acos(x);
}

}  // namespace hm
