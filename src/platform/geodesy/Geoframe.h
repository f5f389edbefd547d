// Geodesy of WGS84 positions: distances and angles on the ellipsoid, the
// Swiss national grid (CH1903/LV03), UTM and local kilometre offsets.
//
// Positions are longitude and latitude in decimal degrees, east and north
// positive. No function throws; failures are false results, and the
// outputs of a failed call keep the values the caller gave them.
#pragma once

#include <cstdint>

// Swiss grid east and north in km (false origin 600 km east, 200 km north)
// by swisstopo's approximate formulas (about 1 m within Switzerland).
// False outside the grid's area: east 435 to 885 km, north 25 to 345 km,
// that is Switzerland with about 50 km around it.
bool WGStoCH(double lon, double lat, double &east, double &north);
// The inverse: false when east/north lie outside the grid's area.
bool CHtoWGS(double east, double north, double &lon, double &lat);

// UTM easting and northing in metres, zone 1..60 (with the Norwegian and
// Svalbard exceptions) and latitude band letter C..X (no I or O; X spans
// 72 to 84 degrees north). False outside 80 south to 84 north or for a
// position that is no position.
bool WGStoUTM(double lon, double lat, double &east, double &north, int32_t &zone, char &band);
// The inverse; the band letter (either case) only tells the hemisphere, N
// and above north. False for a zone outside 1..60, a letter that is no UTM
// band, or coordinates outside the zone's range.
bool UTMtoWGS(double east, double north, int32_t zone, char band, double &lon, double &lat);

// Easting and northing in metres of (lon, lat) in the transverse Mercator
// of UTM zone `zone` (1..60) whatever zone the position lies in, so that a
// track across a zone border stays in one piece: easting with the false
// 500 km; northing from the equator (negative south of it), plus the false
// 10000 km when `south`. False for a zone outside 1..60, a position that is
// no position, or one more than 60 degrees of longitude from the zone.
bool WGStoUTMInZone(double lon, double lat, int32_t zone, bool south, double &east, double &north);
// The inverse for the same zone and hemisphere.
bool UTMInZoneToWGS(double east, double north, int32_t zone, bool south, double &lon, double &lat);

// Geodesic distance in km between two positions, and the courses in degrees
// (clockwise from north) at the first point towards the second and at the
// second point onwards. False for a position that is no position (latitude
// beyond 90 degrees, not a number).
bool WGSDist(double lon1, double lat1, double lon2, double lat2, double &distKm, double &course1,
             double &course2);

// km between two longitudes along the parallel lat (the difference taken as
// given, not wrapped); 0 for invalid input.
double WGSDistLat(double lon1, double lon2, double lat);

// Angle in degrees (0 to 180) at the second point between the geodesics to
// the first and the third point; 0 when the second point coincides with one
// of the others or for invalid input.
double WGSAngle(double lon1, double lat1, double lon2, double lat2, double lon3, double lat3);

// Offset x east and y north in km of (lon, lat) from the reference point
// (lon0, lat0), in an azimuthal equidistant projection around the reference
// point (distance and direction from it are exact). Both 0 for invalid input.
void WGStoKM(double lon0, double lat0, double lon, double lat, double &x, double &y);
// The inverse for the same reference point; both 0 for invalid input.
void KMtoWGS(double lon0, double lat0, double x, double y, double &lon, double &lat);
