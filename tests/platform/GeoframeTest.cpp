#include "platform/geodesy/Geoframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Dms(double d, double m, double s) { return d + m / 60.0 + s / 3600.0; }

// swisstopo's worked examples of the approximate formulas, and the grid
// origin in Bern as the same formulas give it.
TEST(Geoframe, SwissGridPublishedExamples) {
  double east = 0, north = 0;
  ASSERT_TRUE(WGStoCH(Dms(8, 43, 49.79), Dms(46, 2, 38.87), east, north));
  EXPECT_NEAR(east, 699.99976, 0.000005);   // y = 699 999.76 m
  EXPECT_NEAR(north, 99.99997, 0.000005);   // x =  99 999.97 m

  double lon = 0, lat = 0;
  ASSERT_TRUE(CHtoWGS(700.0, 100.0, lon, lat));
  EXPECT_NEAR(lon, Dms(8, 43, 49.80), 0.005 / 3600);  // 8° 43' 49.80"
  EXPECT_NEAR(lat, Dms(46, 2, 38.86), 0.005 / 3600);  // 46° 02' 38.86"

  ASSERT_TRUE(CHtoWGS(600.0, 200.0, lon, lat));
  EXPECT_NEAR(lon, 7.43863722222, 1e-9);
  EXPECT_NEAR(lat, 46.9510811111, 1e-9);
}

struct ChCase {
  const char *what;
  double lon, lat;
  bool inside;
  double roundTripM;  // largest distance there and back
};

TEST(Geoframe, SwissGridAreaAndRoundTrip) {
  // Each approximate formula is good to about a metre in Switzerland;
  // beyond the border the two drift apart a little more.
  const ChCase cases[] = {
      {"Fiesch", 8.1359, 46.4097, true, 2.5},      {"Geneva", 6.1432, 46.2044, true, 2.5},
      {"Müstair", 10.4477, 46.6233, true, 2.5},     {"Chiasso", 9.0317, 45.8328, true, 2.5},
      {"Annecy", 6.1296, 45.8992, true, 5},         {"Freiburg i.Br.", 7.8421, 47.999, true, 5},
      {"Paris", 2.3522, 48.8566, false, 0},         {"Vienna", 16.3738, 48.2082, false, 0},
      {"Milan far south", 9.19, 45.0, false, 0},    {"Munich", 11.582, 48.1351, false, 0},
      {"Sydney", 151.2093, -33.8688, false, 0},     {"not a number", kNaN, 46.0, false, 0},
      {"latitude 95", 8.0, 95.0, false, 0},
  };
  for (const auto &c : cases) {
    double east = -1, north = -1;
    EXPECT_EQ(WGStoCH(c.lon, c.lat, east, north), c.inside) << c.what;
    if (!c.inside) {
      EXPECT_EQ(east, -1) << c.what << ": output changed on failure";
      continue;
    }
    double lon = 0, lat = 0;
    ASSERT_TRUE(CHtoWGS(east, north, lon, lat)) << c.what;
    double km = 1, a1 = 0, a2 = 0;
    ASSERT_TRUE(WGSDist(lon, lat, c.lon, c.lat, km, a1, a2));
    EXPECT_LT(km * 1000.0, c.roundTripM) << c.what;
  }
  double lon = 5, lat = 6;
  for (auto [e, n] : {std::pair{400.0, 200.0}, {900.0, 200.0}, {600.0, 10.0}, {600.0, 360.0}, {kNaN, 200.0}})
    EXPECT_FALSE(CHtoWGS(e, n, lon, lat)) << e << " " << n;
  EXPECT_EQ(lon, 5);
  EXPECT_EQ(lat, 6);
}

struct UtmCase {
  const char *what;
  double lon, lat;
  int zone;
  char band;
  double east, north;  // 0: only the round trip is checked
};

TEST(Geoframe, UtmZonesBandsAndValues) {
  const UtmCase cases[] = {
      // The converter's published example: 33.3 44.4 -> 38n 444140.54 3684706.36.
      {"Baghdad", 44.4, 33.3, 38, 'S', 444140.54, 3684706.36},
      {"Cape Town", 18.4, -33.9, 34, 'H', 259583.22, 6245888.05},
      {"Norway exception", 4.0, 61.0, 32, 'V', 0, 0},
      {"Svalbard exception", 10.0, 78.0, 33, 'X', 0, 0},
      {"Fiesch", 8.1359, 46.4097, 32, 'T', 0, 0},
      {"band C at 80 south", 0.0, -80.0, 31, 'C', 0, 0},
      {"band X above 80 north", 20.0, 83.9, 33, 'X', 0, 0},
      {"band W just below 72", 20.0, 71.99, 34, 'W', 0, 0},
      {"band N at the equator", -63.0, 0.0, 20, 'N', 0, 0},
      {"band M just south", -63.0, -0.01, 20, 'M', 0, 0},
  };
  for (const auto &c : cases) {
    double east = 0, north = 0;
    int32_t zone = 0;
    char band = '?';
    ASSERT_TRUE(WGStoUTM(c.lon, c.lat, east, north, zone, band)) << c.what;
    EXPECT_EQ(zone, c.zone) << c.what;
    EXPECT_EQ(band, c.band) << c.what;
    if (c.east != 0) {
      EXPECT_NEAR(east, c.east, 0.005) << c.what;
      EXPECT_NEAR(north, c.north, 0.005) << c.what;
    }
    double lon = 0, lat = 0;
    ASSERT_TRUE(UTMtoWGS(east, north, zone, band, lon, lat)) << c.what;
    EXPECT_NEAR(lon, c.lon, 1e-9) << c.what;
    EXPECT_NEAR(lat, c.lat, 1e-9) << c.what;
    // Lower-case band letters are read too.
    ASSERT_TRUE(UTMtoWGS(east, north, zone, static_cast<char>(band - 'A' + 'a'), lon, lat)) << c.what;
    EXPECT_NEAR(lat, c.lat, 1e-9) << c.what;
  }
}

TEST(Geoframe, UtmRejects) {
  double east = 1, north = 2;
  int32_t zone = 3;
  char band = 'Q';
  for (auto [lon, lat] : {std::pair{0.0, 84.0}, {0.0, -80.01}, {0.0, 90.0}, {kNaN, 10.0}, {10.0, kNaN}})
    EXPECT_FALSE(WGStoUTM(lon, lat, east, north, zone, band)) << lon << " " << lat;
  EXPECT_EQ(zone, 3);
  EXPECT_EQ(band, 'Q');

  double lon = 7, lat = 8;
  EXPECT_FALSE(UTMtoWGS(444140.54, 3684706.36, 0, 'S', lon, lat));
  EXPECT_FALSE(UTMtoWGS(444140.54, 3684706.36, 61, 'S', lon, lat));
  for (char bad : {'I', 'O', 'A', 'B', 'Y', 'Z', '1', '\0'})
    EXPECT_FALSE(UTMtoWGS(444140.54, 3684706.36, 38, bad, lon, lat)) << bad;
  EXPECT_FALSE(UTMtoWGS(-5e6, 3684706.36, 38, 'S', lon, lat));
  EXPECT_FALSE(UTMtoWGS(444140.54, kNaN, 38, 'S', lon, lat));
  EXPECT_EQ(lon, 7);
  EXPECT_EQ(lat, 8);
}

struct DistCase {
  const char *what;
  double lon1, lat1, lon2, lat2;
  double km, course1, course2;
};

// Values from the geodesic library's published examples and WGS84's
// defining figures.
TEST(Geoframe, GeodesicDistances) {
  const DistCase cases[] = {
      {"JFK-LHR example", -73.8, 40.6, -0.5, 51.6, 5551.759400319, 51.198882845580, 107.821776735514},
      {"one degree on the equator", 0, 0, 1, 0, 111.319490793274, 90, 90},
      {"quarter meridian", 0, 0, 0, 90, 10001.965729313, 0, 0},
      {"same point", 8.1, 46.4, 8.1, 46.4, 0, 180, 180},
      {"westwards", 1, 0, 0, 0, 111.319490793274, 270, 270},
  };
  for (const auto &c : cases) {
    double km = -1, a1 = -1, a2 = -1;
    ASSERT_TRUE(WGSDist(c.lon1, c.lat1, c.lon2, c.lat2, km, a1, a2)) << c.what;
    EXPECT_NEAR(km, c.km, 1e-9) << c.what;
    if (c.km > 0) {
      EXPECT_NEAR(a1, c.course1, 1e-9) << c.what;
      EXPECT_NEAR(a2, c.course2, 1e-9) << c.what;
    }
  }
  double km = -1, a1 = 0, a2 = 0;
  EXPECT_FALSE(WGSDist(0, 91, 0, 0, km, a1, a2));
  EXPECT_FALSE(WGSDist(kNaN, 0, 0, 0, km, a1, a2));
  EXPECT_FALSE(WGSDist(0, 0, 0, -kNaN, km, a1, a2));
  EXPECT_EQ(km, -1);
}

TEST(Geoframe, DistanceAlongParallel) {
  EXPECT_NEAR(WGSDistLat(0, 1, 0), 111.319490793274, 1e-9);
  EXPECT_NEAR(WGSDistLat(7, 5, 0), 2 * 111.319490793274, 1e-9);
  // A degree of longitude at 60 degrees: 55.80 km (published tables).
  EXPECT_NEAR(WGSDistLat(10, 11, 60), 55.80, 0.005);
  EXPECT_NEAR(WGSDistLat(10, 11, -60), 55.80, 0.005);
  EXPECT_NEAR(WGSDistLat(10, 11, 90), 0.0, 1e-12);
  EXPECT_EQ(WGSDistLat(10, 11, 91), 0.0);
  EXPECT_EQ(WGSDistLat(kNaN, 11, 45), 0.0);
}

struct AngleCase {
  const char *what;
  double lon1, lat1, lon2, lat2, lon3, lat3;
  double angle;
};

TEST(Geoframe, AngleAtMiddlePoint) {
  const AngleCase cases[] = {
      {"north and east at the equator", 0, 1, 0, 0, 1, 0, 90},
      {"straight along the equator", -1, 0, 0, 0, 1, 0, 180},
      {"back the same way", 1, 0, 0, 0, 2, 0, 0},
      {"middle on the first point", 0, 0, 0, 0, 1, 0, 0},
      {"middle on the third point", 0, 1, 1, 0, 1, 0, 0},
      {"not a number", kNaN, 0, 0, 0, 1, 0, 0},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(WGSAngle(c.lon1, c.lat1, c.lon2, c.lat2, c.lon3, c.lat3), c.angle, 1e-6) << c.what;
}

TEST(Geoframe, KilometreOffsetsInvert) {
  const double lon0 = 8.1359, lat0 = 46.4097;
  double x = 1, y = 1;
  WGStoKM(lon0, lat0, lon0, lat0, x, y);
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  for (auto [lon, lat] : {std::pair{8.5, 46.4097}, {8.1359, 47.0}, {6.0, 45.0}, {10.5, 47.8}, {-3.0, 40.0}}) {
    WGStoKM(lon0, lat0, lon, lat, x, y);
    double lonBack = 0, latBack = 0;
    KMtoWGS(lon0, lat0, x, y, lonBack, latBack);
    EXPECT_NEAR(lonBack, lon, 1e-9);
    EXPECT_NEAR(latBack, lat, 1e-9);
    // Distance from the reference point is the geodesic distance.
    double km = 0, a1 = 0, a2 = 0;
    ASSERT_TRUE(WGSDist(lon0, lat0, lon, lat, km, a1, a2));
    EXPECT_NEAR(std::hypot(x, y), km, 1e-6);
  }
  WGStoKM(lon0, lat0, 9.0, lat0, x, y);
  EXPECT_GT(x, 0);
  WGStoKM(lon0, lat0, lon0, 46.0, x, y);
  EXPECT_LT(y, 0);
  EXPECT_NEAR(x, 0, 1e-9);

  WGStoKM(lon0, 91, 8, 46, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  double lon = 1, lat = 1;
  KMtoWGS(lon0, lat0, kNaN, 1, lon, lat);
  EXPECT_EQ(lon, 0);
  EXPECT_EQ(lat, 0);
}

}  // namespace
