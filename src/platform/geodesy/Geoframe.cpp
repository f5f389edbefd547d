/*
 * Turns positions between WGS84 longitude and latitude in degrees and grids: the Swiss CH1903 grid
 * in km by swisstopo's approximate polynomials, UTM with the zone and band GeographicLib chooses,
 * UTM in a zone the caller gives, and km around a centre point (azimuthal equidistant). Also gives
 * geodesic distance, courses, a parallel's arc and the angle at a point. Each function checks its
 * input first and fails by returning false or zeros; outputs of the bool functions are written
 * only on success. Nothing is shared but constants.
 */
#include "platform/geodesy/Geoframe.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Math.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <exception>

namespace {

using GeographicLib::Geodesic;

// Both finite and the latitude within ±90; the longitude is not bounded here.
bool ValidPosition(double lon, double lat) {
  return std::isfinite(lon) && std::isfinite(lat) && std::fabs(lat) <= 90.0;
}

// The Swiss grid's area in grid km, and a coarse box in degrees that keeps
// far-away positions from folding back into it through the polynomials.
constexpr double kChEastMin = 435.0, kChEastMax = 885.0;
constexpr double kChNorthMin = 25.0, kChNorthMax = 345.0;
constexpr double kChLonMin = 0.0, kChLonMax = 15.0;
constexpr double kChLatMin = 43.0, kChLatMax = 50.0;

// Bounds inclusive, in grid km: Bern's 600/200 lies inside.
bool InChArea(double east, double north) {
  return east >= kChEastMin && east <= kChEastMax && north >= kChNorthMin && north <= kChNorthMax;
}

// UTM latitude bands of 8 degrees from 80 south; X also takes 80 to 84.
constexpr char kBands[] = "CDEFGHJKLMNPQRSTUVWX";

}  // namespace

// swisstopo, approximate formulas WGS84 -> CH1903: latitude and longitude in
// units of 10000" relative to Bern (169028.66", 26782.5").
bool WGStoCH(double lon, double lat, double &east, double &north) {
  // The degree box comes before the polynomials, and their result must still land in the grid's
  // area.
  if (!ValidPosition(lon, lat) || lon < kChLonMin || lon > kChLonMax || lat < kChLatMin || lat > kChLatMax)
    return false;
  // At Bern p = l = 0, so y = 600072.37 and x = 200147.07: east 600.07 km, north 200.15 km (y is
  // the easting, x the northing).
  const double p = (lat * 3600.0 - 169028.66) / 10000.0;
  const double l = (lon * 3600.0 - 26782.5) / 10000.0;
  const double y = 600072.37 + 211455.93 * l - 10938.51 * l * p - 0.36 * l * p * p - 44.54 * l * l * l;
  const double x = 200147.07 + 308807.95 * p + 3745.25 * l * l + 76.63 * p * p - 194.56 * l * l * p +
                   119.79 * p * p * p;
  if (!InChArea(y / 1000.0, x / 1000.0)) return false;
  east = y / 1000.0;
  north = x / 1000.0;
  return true;
}

// swisstopo, approximate formulas CH1903 -> WGS84: grid metres relative to
// Bern in units of 1000 km give longitude and latitude in units of 10000".
bool CHtoWGS(double east, double north, double &lon, double &lat) {
  if (!std::isfinite(east) || !std::isfinite(north) || !InChArea(east, north)) return false;
  // Grid km to metres less Bern's 600000/200000, in units of 1000 km: east 600, north 200 gives y
  // = x = 0.
  const double y = (east * 1000.0 - 600000.0) / 1000000.0;
  const double x = (north * 1000.0 - 200000.0) / 1000000.0;
  const double l = 2.6779094 + 4.728982 * y + 0.791484 * y * x + 0.1306 * y * x * x - 0.0436 * y * y * y;
  const double p = 16.9023892 + 3.238272 * x - 0.270978 * y * y - 0.002528 * x * x - 0.0447 * y * y * x -
                   0.0140 * x * x * x;
  // Times 100/36 turns units of 10000" into degrees: at y = x = 0, lon 7.43864 and lat 46.95108.
  lon = l * 100.0 / 36.0;
  lat = p * 100.0 / 36.0;
  return true;
}

bool WGStoUTM(double lon, double lat, double &east, double &north, int32_t &zone, char &band) {
  // UTM ends at 84 north and 80 south; the polar caps belong to UPS.
  if (!ValidPosition(lon, lat) || lat < -80.0 || lat >= 84.0) return false;
  try {
    int z = 0;
    bool northp = false;
    double x = 0, y = 0;
    GeographicLib::UTMUPS::Forward(lat, lon, z, northp, x, y);
    // A zone outside UTM's (UPS's zone 0) is refused.
    if (z < GeographicLib::UTMUPS::MINUTMZONE || z > GeographicLib::UTMUPS::MAXUTMZONE) return false;
    // Band of 8 degrees counted from 80 south, clamped to 19 so 72 to 84 all give X: latitude 47
    // gives floor(127/8) = 15, 'T'; 83 gives 20, clamped to X.
    const int index = std::min(static_cast<int>(std::floor((lat + 80.0) / 8.0)), 19);
    east = x;
    north = y;
    zone = z;
    band = kBands[index];
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

bool UTMtoWGS(double east, double north, int32_t zone, char band, double &lon, double &lat) {
  if (zone < GeographicLib::UTMUPS::MINUTMZONE || zone > GeographicLib::UTMUPS::MAXUTMZONE) return false;
  if (!std::isfinite(east) || !std::isfinite(north)) return false;
  // A lower-case band is taken as upper case.
  const char b = (band >= 'a' && band <= 'z') ? static_cast<char>(band - 'a' + 'A') : band;
  // Only the 20 band letters are found; I, O and anything else fail.
  const char *pos = b ? std::char_traits<char>::find(kBands, 20, b) : nullptr;
  if (!pos) return false;
  // The band only picks the hemisphere, N and after north; it is not checked against the latitude
  // that comes out.
  const bool northp = b >= 'N';
  try {
    double la = 0, lo = 0;
    GeographicLib::UTMUPS::Reverse(zone, northp, east, north, la, lo);
    if (!ValidPosition(lo, la)) return false;
    lat = la;
    lon = lo;
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

namespace {

// Metres added to UTM eastings, and to southern northings.
constexpr double kFalseEasting = 500000.0, kFalseNorthingSouth = 10000000.0;

bool UtmZone(int32_t zone) {
  return zone >= GeographicLib::UTMUPS::MINUTMZONE && zone <= GeographicLib::UTMUPS::MAXUTMZONE;
}

// Zone 32 gives 9, zone 1 gives -177.
double CentralMeridian(int32_t zone) { return 6.0 * zone - 183.0; }

}  // namespace

bool WGStoUTMInZone(double lon, double lat, int32_t zone, bool south, double &east, double &north) {
  if (!UtmZone(zone) || !ValidPosition(lon, lat)) return false;
  const double lon0 = CentralMeridian(zone);
  // AngDiff folds the difference into ±180, so a point more than 60 degrees either way from the
  // zone's meridian is refused; the zone need not be the point's own.
  if (std::fabs(GeographicLib::Math::AngDiff(lon0, lon)) > 60.0) return false;
  double x = 0, y = 0;
  // UTM()'s transverse Mercator gives metres from the central meridian and the equator.
  GeographicLib::TransverseMercator::UTM().Forward(lon0, lat, lon, x, y);
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  east = x + kFalseEasting;
  // `south` adds the false northing whatever the latitude's sign.
  north = south ? y + kFalseNorthingSouth : y;
  return true;
}

bool UTMInZoneToWGS(double east, double north, int32_t zone, bool south, double &lon, double &lat) {
  if (!UtmZone(zone) || !std::isfinite(east) || !std::isfinite(north)) return false;
  double la = 0, lo = 0;
  // The false offsets come off before the projection is reversed.
  GeographicLib::TransverseMercator::UTM().Reverse(CentralMeridian(zone), east - kFalseEasting,
                                                  south ? north - kFalseNorthingSouth : north, la, lo);
  if (!ValidPosition(lo, la)) return false;
  lat = la;
  lon = lo;
  return true;
}

bool WGSDist(double lon1, double lat1, double lon2, double lat2, double &distKm, double &course1,
             double &course2) {
  if (!ValidPosition(lon1, lat1) || !ValidPosition(lon2, lat2)) return false;
  double s12 = 0, azi1 = 0, azi2 = 0;
  Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2);
  if (!std::isfinite(s12)) return false;
  distKm = s12 / 1000.0;
  // Azimuths of ±180 turned into 0..360: -90 gives 270; course2 is the direction of travel at the
  // second point.
  course1 = azi1 < 0 ? azi1 + 360.0 : azi1;
  course2 = azi2 < 0 ? azi2 + 360.0 : azi2;
  return true;
}

// Radius of the parallel: a cos(lat) / sqrt(1 - e2 sin2(lat)).
double WGSDistLat(double lon1, double lon2, double lat) {
  // Bad input gives 0 km.
  if (!std::isfinite(lon1) || !std::isfinite(lon2) || !std::isfinite(lat) || std::fabs(lat) > 90.0) return 0.0;
  const Geodesic &g = Geodesic::WGS84();
  // First eccentricity squared from the flattening.
  const double e2 = g.Flattening() * (2.0 - g.Flattening());
  double s = 0, c = 0;
  GeographicLib::Math::sincosd(lat, s, c);
  const double radius = g.EquatorialRadius() * c / std::sqrt(1.0 - e2 * s * s);
  // |lon2 - lon1| degrees in radians along the parallel, in km: one degree at the equator is about
  // 111.32 km.
  return radius * std::fabs(lon2 - lon1) * GeographicLib::Math::degree() / 1000.0;
}

double WGSAngle(double lon1, double lat1, double lon2, double lat2, double lon3, double lat3) {
  if (!ValidPosition(lon1, lat1) || !ValidPosition(lon2, lat2) || !ValidPosition(lon3, lat3)) return 0.0;
  const Geodesic &g = Geodesic::WGS84();
  double s21 = 0, a21 = 0, b21 = 0, s23 = 0, a23 = 0, b23 = 0;
  // Both azimuths start at the vertex, point 2.
  g.Inverse(lat2, lon2, lat1, lon1, s21, a21, b21);
  g.Inverse(lat2, lon2, lat3, lon3, s23, a23, b23);
  // No direction leads from a point to itself.
  if (!(s21 > 0) || !(s23 > 0)) return 0.0;
  // Between 0 and 180: azimuths 350 and 10 give 20.
  return std::fabs(GeographicLib::Math::AngDiff(a21, a23));
}

void WGStoKM(double lon0, double lat0, double lon, double lat, double &x, double &y) {
  // Zeroed first, so every failure gives 0,0, the same as the centre itself.
  x = y = 0.0;
  if (!ValidPosition(lon0, lat0) || !ValidPosition(lon, lat)) return;
  const GeographicLib::AzimuthalEquidistant proj(Geodesic::WGS84());
  double xm = 0, ym = 0, azi = 0, rk = 0;
  // x east and y north of the centre in metres, distances from the centre kept true.
  proj.Forward(lat0, lon0, lat, lon, xm, ym, azi, rk);
  if (!std::isfinite(xm) || !std::isfinite(ym)) return;
  x = xm / 1000.0;
  y = ym / 1000.0;
}

void KMtoWGS(double lon0, double lat0, double x, double y, double &lon, double &lat) {
  // As in WGStoKM, zeros on every failure; km are turned into metres for the projection.
  lon = lat = 0.0;
  if (!ValidPosition(lon0, lat0) || !std::isfinite(x) || !std::isfinite(y)) return;
  const GeographicLib::AzimuthalEquidistant proj(Geodesic::WGS84());
  double la = 0, lo = 0, azi = 0, rk = 0;
  proj.Reverse(lat0, lon0, x * 1000.0, y * 1000.0, la, lo, azi, rk);
  if (!ValidPosition(lo, la)) return;
  lat = la;
  lon = lo;
}
