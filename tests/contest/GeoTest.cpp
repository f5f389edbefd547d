// Points, lines, distances, coordinates and the time scale.
#include <gtest/gtest.h>

#include <cmath>

#include "geo.h"

namespace {

using hm::geopoint;

struct DistanceCase {
  const char *name;
  double latA, lonA, latB, lonB;
  double km;
};

class DistanceKmTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(DistanceKmTest, GivesTheGreatCircleDistance) {
  const DistanceCase &c = GetParam();
  double d = hm::DistanceKm(geopoint(c.latA, c.lonA), geopoint(c.latB, c.lonB));
  ASSERT_FALSE(std::isnan(d));
  EXPECT_NEAR(d, c.km, 1e-6);
  EXPECT_NEAR(hm::DistanceKm(geopoint(c.latB, c.lonB), geopoint(c.latA, c.lonA)), c.km, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DistanceKmTest,
    ::testing::Values(DistanceCase{"OneDegreeOfLatitude", 47, 8, 48, 8, 6371 * M_PI / 180},
                      DistanceCase{"IdenticalPointsGiveZero", 47.123456, 8.654321, 47.123456, 8.654321, 0},
                      DistanceCase{"IdenticalPointsOnTheEquator", 0, 0, 0, 0, 0},
                      DistanceCase{"QuarterOfTheEquator", 0, 0, 0, 90, 6371 * M_PI / 2},
                      DistanceCase{"Antipodes", 0, 0, 0, 180, 6371 * M_PI}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DistanceNm, CloseFixesUseTheHaversineForm) {
  // 0.005 degrees of latitude are 0.3 arc minutes.
  EXPECT_NEAR(hm::DistanceNm(geopoint(47, 8), geopoint(47.005, 8)), 0.3, 1e-9);
  EXPECT_NEAR(hm::DistanceNm(geopoint(47, 8), geopoint(47, 8)), 0.0, 0.0);
}

TEST(DistanceNm, FarFixesUseTheLawOfCosines) {
  EXPECT_NEAR(hm::DistanceNm(geopoint(47, 8), geopoint(48, 9)),
              hm::DistanceKm(geopoint(47, 8), geopoint(48, 9)) / 6371 * 3437.7467707849396, 1e-9);
  EXPECT_NEAR(hm::DistanceNm(geopoint(0, 0), geopoint(1, 0.5)), hm::DistanceNm(geopoint(1, 0.5), geopoint(0, 0)),
              1e-9);
}

TEST(TimeDiff, IsTheAbsoluteDifference) {
  geopoint a, b;
  a.time = 1000;
  b.time = 1600;
  EXPECT_EQ(hm::TimeDiff(a, b), 600u);
  EXPECT_EQ(hm::TimeDiff(b, a), 600u);
}

struct SecondsCase {
  int year, month, day, hour, minute, second;
  std::uint32_t seconds;
};

class SecondsSince1990Test : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsSince1990Test, CountsFromTheStartOf1990) {
  const SecondsCase &c = GetParam();
  EXPECT_EQ(hm::SecondsSince1990(c.year, c.month, c.day, c.hour, c.minute, c.second), c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondsSince1990Test,
                         ::testing::Values(SecondsCase{1990, 1, 1, 0, 0, 0, 0}, SecondsCase{1990, 1, 2, 0, 0, 0, 86400},
                                           // 1990 and 1991 (730 days), January and a 29-day February 1992.
                                           SecondsCase{1992, 3, 1, 0, 0, 0, (730 + 31 + 29) * 86400u},
                                           SecondsCase{1992, 2, 29, 23, 59, 59, (730 + 31 + 28) * 86400u + 86399},
                                           // A year below 1990 counts as years after 1990.
                                           SecondsCase{7, 1, 1, 0, 0, 0, hm::SecondsSince1990(1997, 1, 1, 0, 0, 0)},
                                           // Nonsense dates never wrap around.
                                           SecondsCase{1990, 0, 0, 0, 0, 0, 0}, SecondsCase{1990, 1, 0, 0, 0, 0, 0}));

TEST(SplitSeconds1990, GivesEveryDateAndTimeBack) {
  const int samples[][6] = {{1990, 1, 1, 0, 0, 0},     {1990, 12, 31, 23, 59, 59}, {1992, 2, 29, 12, 0, 1},
                            {1999, 12, 31, 23, 59, 59}, {2000, 2, 29, 0, 0, 0},     {2000, 3, 1, 0, 0, 0},
                            {2007, 5, 1, 10, 11, 12},   {2024, 2, 9, 23, 43, 25},   {2100, 2, 28, 6, 7, 8},
                            {2100, 3, 1, 1, 2, 3}};
  for (const auto &s : samples) {
    hm::DateTime t = hm::SplitSeconds1990(hm::SecondsSince1990(s[0], s[1], s[2], s[3], s[4], s[5]));
    EXPECT_EQ(t.year, s[0]);
    EXPECT_EQ(t.month, s[1]);
    EXPECT_EQ(t.day, s[2]);
    EXPECT_EQ(t.hour, s[3]);
    EXPECT_EQ(t.minute, s[4]);
    EXPECT_EQ(t.second, s[5]);
  }
  // Every day of a leap year and the following year, at one second before midnight.
  for (std::uint32_t day = 0; day < 731; ++day) {
    std::uint32_t secs = hm::SecondsSince1990(2024, 1, 1, 0, 0, 0) + day * 86400 + 86399;
    hm::DateTime t = hm::SplitSeconds1990(secs);
    EXPECT_EQ(hm::SecondsSince1990(t.year, t.month, t.day, t.hour, t.minute, t.second), secs);
  }
}

TEST(LeapYears, FollowTheGregorianRule) {
  EXPECT_TRUE(hm::IsLeapYear(1992));
  EXPECT_TRUE(hm::IsLeapYear(2000));
  EXPECT_FALSE(hm::IsLeapYear(1900));
  EXPECT_FALSE(hm::IsLeapYear(2100));
  EXPECT_FALSE(hm::IsLeapYear(2023));
}

struct CoordinateCase {
  double value;
  bool latitude;
  const char *text;
};

class FormatIgcCoordinateTest : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(FormatIgcCoordinateTest, WritesTheBRecordForm) {
  EXPECT_EQ(hm::FormatIgcCoordinate(GetParam().value, GetParam().latitude), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatIgcCoordinateTest,
                         ::testing::Values(CoordinateCase{47.5, true, "4730000N"}, CoordinateCase{-47.5, true, "4730000S"},
                                           CoordinateCase{0.0, true, "0000000N"}, CoordinateCase{8.7583333333, false, "00845500E"},
                                           CoordinateCase{-122.5, false, "12230000W"},
                                           CoordinateCase{45.364800, true, "4521888N"},
                                           // 59.9999 minutes round up into the next degree.
                                           CoordinateCase{47.9999999, true, "4800000N"},
                                           CoordinateCase{-7.99999999, false, "00800000W"}));

TEST(SplitDegrees, CarriesSixtyMinutesIntoTheDegree) {
  hm::DegreesMinutes dm = hm::SplitDegrees(-47.0 - 30.5 / 60);
  EXPECT_EQ(dm.degrees, 47);
  EXPECT_EQ(dm.minutes, 30);
  EXPECT_EQ(dm.thousandths, 500);
  dm = hm::SplitDegrees(12.99999999);
  EXPECT_EQ(dm.degrees, 13);
  EXPECT_EQ(dm.minutes, 0);
  EXPECT_EQ(dm.thousandths, 0);
}

TEST(Geopoint, KeepsASecondAltitudeOnlyWhenOneIsGiven) {
  geopoint p;
  p.SetAltitudes(1200, hm::kUnitMetres, -9999.99);
  EXPECT_EQ(p.altitude, 1200);
  EXPECT_EQ(p.unit, hm::kUnitMetres);
  EXPECT_EQ(p.secondAltitude, hm::kNoSecondAltitude);
  p.SetAltitudes(1300, hm::kUnitFeet, 1150);
  EXPECT_EQ(p.secondAltitude, 1150);
  p.SetAltitudes(1400, hm::kUnitMetres, -10000);
  EXPECT_EQ(p.secondAltitude, 1150);
  EXPECT_EQ(p.altitude, 1400);
}

TEST(Geopoint, CloneKeepsEverythingButTheName) {
  geopoint p(47.1, 8.2);
  p.SetAltitudes(900, hm::kUnitFeet, 880);
  p.name = "WP 1";
  p.attribute1 = 7;
  p.attribute2 = 9;
  p.valid = 0;
  p.time = 12345;
  p.index = 17;
  geopoint c = p.Clone();
  EXPECT_EQ(c.name, "");
  EXPECT_EQ(c.latitude, 47.1);
  EXPECT_EQ(c.longitude, 8.2);
  EXPECT_EQ(c.altitude, 900);
  EXPECT_EQ(c.secondAltitude, 880);
  EXPECT_EQ(c.unit, hm::kUnitFeet);
  EXPECT_EQ(c.attribute1, 7);
  EXPECT_EQ(c.attribute2, 9);
  EXPECT_EQ(c.valid, 0);
  EXPECT_EQ(c.time, 12345u);
}

hm::GeoPointRef Point(double lat, double lon, double alt, int unit) {
  auto p = std::make_shared<geopoint>(lat, lon);
  p->SetAltitudes(alt, unit, hm::kNoSecondAltitude);
  return p;
}

TEST(Geoline, BoundsFollowPositionsAndAltitudesInMetres) {
  hm::geoline line;
  line.AddPoint(Point(47, 8, 1000, hm::kUnitMetres));
  line.AddPoint(Point(46.5, 9, 5000, hm::kUnitFeet));  // 1524 m
  line.AddPoint(Point(47.2, 7.5, 800, hm::kUnitMetres));
  EXPECT_TRUE(line.hasPoints);
  EXPECT_EQ(line.minCorner.latitude, 46.5);
  EXPECT_EQ(line.minCorner.longitude, 7.5);
  EXPECT_EQ(line.maxCorner.latitude, 47.2);
  EXPECT_EQ(line.maxCorner.longitude, 9);
  EXPECT_EQ(line.minCorner.altitude, 800);
  EXPECT_NEAR(line.maxCorner.altitude, 1524, 1e-9);
  EXPECT_EQ(line.maxCorner.unit, hm::kUnitMetres);
}

TEST(Geoline, PointsWithoutAltitudeUnitLeaveTheAltitudeCornersAlone) {
  hm::geoline line;
  line.AddPoint(Point(47, 8, 1000, hm::kUnitNone));
  line.AddPoint(Point(48, 9, -50, hm::kUnitNone));
  EXPECT_EQ(line.minCorner.altitude, 99999999.9);
  EXPECT_EQ(line.maxCorner.altitude, -99999999.9);
  EXPECT_EQ(line.maxCorner.latitude, 48);
}

TEST(Geoline, SharesPointsUnlessItOwnsCopies) {
  auto p = Point(47, 8, 1000, hm::kUnitMetres);
  p->name = "Abflug";
  hm::geoline shared(false), own(true);
  shared.AddPoint(p);
  own.AddPoint(p);
  EXPECT_EQ(shared.Points()[0], p);
  EXPECT_NE(own.Points()[0], p);
  EXPECT_EQ(own.Points()[0]->name, "");
  EXPECT_EQ(own.Points()[0]->latitude, 47);
}

TEST(NormaliseAltitudes, ConvertsFeetAddsTheOffsetAndMarksMissingValues) {
  hm::geoline line;
  auto metres = Point(47, 8, 0, hm::kUnitMetres);
  metres->secondAltitude = 1000.7;
  auto feet = Point(47, 8, 0, hm::kUnitFeet);
  feet->secondAltitude = 10000;  // 3048 m
  auto none = Point(47, 8, 0, hm::kUnitMetres);
  none->secondAltitude = -9999.95;
  auto negative = Point(47, 8, 0, hm::kUnitMetres);
  negative->secondAltitude = -20;
  for (const auto &p : {metres, feet, none, negative}) line.AddPoint(p);
  EXPECT_EQ(hm::NormaliseAltitudes(line, 100), 3148);
  EXPECT_NEAR(metres->secondAltitude, 1100.7, 1e-9);
  EXPECT_NEAR(feet->secondAltitude, 3148, 1e-9);
  EXPECT_EQ(feet->unit, hm::kUnitFeet);
  EXPECT_EQ(none->secondAltitude, hm::kNoSecondAltitude);
  EXPECT_EQ(negative->secondAltitude, -20);
}

TEST(MaxDetourPoint, FindsTheFarthestOutPointAndTakesTheEarliestOfEqualOnes) {
  std::vector<hm::GeoPointRef> pts = {Point(0, 0, 0, 0), Point(0.1, 0.5, 0, 0), Point(0, 1, 0, 0),
                                      Point(-0.1, 1.5, 0, 0), Point(0, 2, 0, 0)};
  double detour = -1;
  // Points 1 and 3 lie equally far off the chord of the whole line.
  EXPECT_EQ(hm::MaxDetourPoint(pts, 0, 4, detour), 1u);
  EXPECT_GT(detour, 0);
  EXPECT_EQ(hm::MaxDetourPoint(pts, 2, 4, detour), 3u);
}

TEST(MaxDetourPoint, GivesTheLastPositionWhenNothingLiesOffTheChord) {
  std::vector<hm::GeoPointRef> pts = {Point(0, 0, 0, 0), Point(0, 0, 0, 0), Point(0, 0, 0, 0)};
  double detour = -1;
  EXPECT_EQ(hm::MaxDetourPoint(pts, 0, 2, detour), 2u);
  EXPECT_EQ(detour, 0);
}

}  // namespace
