#include "geo.h"

#include <algorithm>
#include <cmath>

#include "numtext.h"

namespace hm {

namespace {
constexpr double kFeetToMetres = 0.3048;
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int MonthLength(int year, int month) {
  return month == 2 && IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

double ToMetres(double value, int unit) { return unit == kUnitFeet ? value * kFeetToMetres : value; }

geopoint Corner(double lat, double lon, double alt) {
  geopoint p(lat, lon);
  p.altitude = alt;
  p.unit = kUnitMetres;
  return p;
}
}  // namespace

void geopoint::SetAltitudes(double alt, int altUnit, double secondAlt) {
  altitude = alt;
  unit = altUnit;
  if (secondAlt > -9999) secondAltitude = secondAlt;
}

geopoint geopoint::Clone() const {
  geopoint p = *this;
  p.name.clear();
  return p;
}

double geopoint::AltitudeMetres() const { return ToMetres(altitude, unit); }

geoline::geoline(bool ownCopiesFlag)
    : ownCopies(ownCopiesFlag),
      minCorner(Corner(90, 180, 99999999.9)),
      maxCorner(Corner(-90, -180, -99999999.9)) {}

void geoline::AddPoint(const GeoPointRef &point) {
  if (!point) return;
  points_.push_back(ownCopies ? std::make_shared<geopoint>(point->Clone()) : point);
  hasPoints = true;
  ExtendBounds(*points_.back());
}

void geoline::ExtendBounds(const geopoint &p) {
  minCorner.latitude = std::min(minCorner.latitude, p.latitude);
  minCorner.longitude = std::min(minCorner.longitude, p.longitude);
  maxCorner.latitude = std::max(maxCorner.latitude, p.latitude);
  maxCorner.longitude = std::max(maxCorner.longitude, p.longitude);
  if (p.unit == kUnitNone) return;
  double alt = p.AltitudeMetres();
  if (alt < minCorner.AltitudeMetres()) {
    minCorner.altitude = alt;
    minCorner.unit = kUnitMetres;
  }
  if (alt > maxCorner.AltitudeMetres()) {
    maxCorner.altitude = alt;
    maxCorner.unit = kUnitMetres;
  }
}

double DistanceKm(const geopoint &a, const geopoint &b) {
  double latA = a.latitude * kDegToRad, latB = b.latitude * kDegToRad;
  return DistanceKmRad(std::cos(latA), std::sin(latA), a.longitude * kDegToRad, std::cos(latB),
                       std::sin(latB), b.longitude * kDegToRad);
}

double DistanceNm(const geopoint &a, const geopoint &b) {
  double latA = a.latitude * kDegToRad, latB = b.latitude * kDegToRad;
  double lonA = a.longitude * kDegToRad, lonB = b.longitude * kDegToRad;
  double dLat = std::fabs(a.latitude - b.latitude);
  double dLon = std::fabs(a.longitude - b.longitude);
  if (1.0 - dLat <= 0.99 && 1.0 - dLon <= 0.99) {
    double x = std::cos(lonA - lonB) * std::cos(latB) * std::cos(latA) + std::sin(latB) * std::sin(latA);
    x = std::clamp(x, -1.0, 1.0);
    return std::acos(x) * kArcMinutesPerRadian;
  }
  double sLon = std::sin((lonA - lonB) / 2), sLat = std::sin((latA - latB) / 2);
  double h = sLon * sLon * std::cos(latB) * std::cos(latA) + sLat * sLat;
  h = std::clamp(h, 0.0, 1.0);
  return 2 * std::asin(std::sqrt(h)) * kArcMinutesPerRadian;
}

std::uint32_t TimeDiff(const geopoint &a, const geopoint &b) {
  return a.time > b.time ? a.time - b.time : b.time - a.time;
}

std::size_t MaxDetourPoint(const std::vector<GeoPointRef> &points, std::size_t first,
                           std::size_t last, double &bestDetour) {
  return MaxDetourIn(points, first, last, first, last, bestDetour);
}

std::size_t MaxDetourIn(const std::vector<GeoPointRef> &points, std::size_t first, std::size_t last,
                        std::size_t from, std::size_t to, double &bestDetour) {
  bestDetour = 0;
  std::size_t best = last;
  if (last >= points.size() || first > last) return best;
  const geopoint &a = *points[first];
  const geopoint &b = *points[last];
  double direct = DistanceNm(a, b);
  for (std::size_t p = from; p < to && p < points.size(); ++p) {
    double detour = DistanceNm(a, *points[p]) + DistanceNm(b, *points[p]) - direct;
    if (detour > bestDetour) {
      bestDetour = detour;
      best = p;
    }
  }
  return best;
}

DegreesMinutes SplitDegrees(double value) {
  double absValue = std::fabs(value);
  DegreesMinutes out;
  out.degrees = static_cast<int>(absValue);
  long long thousandths = std::llround((absValue - out.degrees) * 60000.0);
  // 59.9996' rounds to 60.000': that is the next degree's 00.000'.
  if (thousandths >= 60000) {
    thousandths -= 60000;
    ++out.degrees;
  }
  out.minutes = static_cast<int>(thousandths / 1000);
  out.thousandths = static_cast<int>(thousandths % 1000);
  return out;
}

std::string FormatIgcCoordinate(double value, bool isLatitude) {
  DegreesMinutes dm = SplitDegrees(value);
  std::string text = PadInt(dm.degrees, isLatitude ? 2 : 3) + PadInt(dm.minutes, 2) + PadInt(dm.thousandths, 3);
  if (isLatitude) return text + (value < 0 ? "S" : "N");
  return text + (value < 0 ? "W" : "E");
}

int NormaliseAltitudes(geoline &line, double offset) {
  int largest = 0;
  for (auto &p : line.Points()) {
    double x = p->secondAltitude;
    if (x > -9999.9) {
      if (p->unit == kUnitFeet) x *= kFeetToMetres;
      if (x > 0) x += offset;
    } else {
      x = kNoSecondAltitude;
    }
    p->secondAltitude = x;
    largest = std::max(largest, static_cast<int>(x));
  }
  return largest;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::uint32_t SecondsSince1990(int year, int month, int day, int hour, int minute, int second) {
  int y = year >= 1990 ? year - 1990 : year;
  if (y < 0) y = 0;
  long long seconds = second + 60LL * minute + 3600LL * hour;
  long long days = 0;
  for (int yr = 1990; yr < 1990 + y; ++yr) days += IsLeapYear(yr) ? 366 : 365;
  int lastMonth = std::clamp(month, 1, 13);
  for (int m = 1; m < lastMonth; ++m) days += MonthLength(1990 + y, m);
  days += day - 1;
  seconds += days * 86400;
  if (seconds < 0) return 0;
  if (seconds > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(seconds);
}

DateTime SplitSeconds1990(std::uint32_t secondsIn) {
  DateTime dt;
  std::uint64_t rest = secondsIn;
  int year = 1990;
  for (;;) {
    std::uint64_t len = IsLeapYear(year) ? 31622400u : 31536000u;
    if (rest < len) break;
    rest -= len;
    ++year;
  }
  int month = 1;
  while (month < 12) {
    std::uint64_t len = static_cast<std::uint64_t>(MonthLength(year, month)) * 86400u;
    if (rest < len) break;
    rest -= len;
    ++month;
  }
  dt.year = year;
  dt.month = month;
  dt.day = static_cast<int>(rest / 86400) + 1;
  rest %= 86400;
  dt.hour = static_cast<int>(rest / 3600);
  dt.minute = static_cast<int>(rest % 3600 / 60);
  dt.second = static_cast<int>(rest % 60);
  return dt;
}

}  // namespace hm
