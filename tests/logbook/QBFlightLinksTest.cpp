// The log book's places, pilots and gliders as the flight analysis reaches
// them, on the small record log book.
#include <gtest/gtest.h>

#include "RecordTestEnv.h"
#include "flight/QBFlightAnalysis.h"
#include "logbook/QBFlightLinks.h"
#include "platform/geodesy/Geoframe.h"

// The fixture's lb_ is the small record log book that every test here wraps in a qbLogBookLinksT.
class FlightLinksTest : public RecordBook {};

TEST_F(FlightLinksTest, PlaceInfoGivesPositionAndElevationOfStoredPlacesOnly) {
  qbLogBookLinksT links(lb_);
  struct Row {
    int nr;
    bool found;
    double lon, lat;
    int elev;
  };
  // Numbers -1, 0 and 99 must find nothing. Places 1, 3 and 7 must give their stored longitude,
  // latitude and elevation, and place 7's elevation is 0.
  const Row rows[] = {
      {-1, false, 0, 0, 0}, {0, false, 0, 0, 0}, {99, false, 0, 0, 0},
      {1, true, 7.6514, 46.6453, 2336}, {3, true, 6.7347, 44.8203, 2360}, {7, true, 8.0, 46.0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.nr);
    auto info = links.PlaceInfo(r.nr);
    // ASSERT rather than EXPECT: if presence differs from the row, the test ends before info is
    // dereferenced.
    ASSERT_EQ(info.has_value(), r.found);
    if (!r.found) continue;
    EXPECT_DOUBLE_EQ(info->lon, r.lon);
    EXPECT_DOUBLE_EQ(info->lat, r.lat);
    EXPECT_EQ(info->elevation, r.elev);
  }
}

TEST_F(FlightLinksTest, NearestPlaceWithinFourHundredMetres) {
  qbLogBookLinksT links(lb_);
  flPlacesIntf &places = links;
  // Col d'Izoard stands alone; the Niesen and Wimmis are 3.5 km apart.
  struct Row {
    double northKm;
    int expected;
  };
  // Offsets are measured from place 3's coordinates. At 0, 300 m north and 390 m south the point
  // lies inside the 0.4 km radius and finds place 3. At 500 m north and 2 km south it finds none,
  // which is answered as 0.
  for (const Row &r : {Row{0.0, 3}, Row{0.3, 3}, Row{-0.39, 3}, Row{0.5, 0}, Row{-2.0, 0}}) {
    SCOPED_TRACE(r.northKm);
    double lon = 0, lat = 0;
    KMtoWGS(6.7347, 44.8203, 0, r.northKm, lon, lat);
    EXPECT_EQ(places.FindNearestPlace(lon, lat, 0.4), r.expected);
  }
}

TEST_F(FlightLinksTest, PeopleTexts) {
  qbLogBookLinksT links(lb_);
  flPeopleIntf &people = links;
  // The flag false gives the name with its bracketed addition, and true gives the name alone.
  // Numbers with no stored pilot or glider give empty text.
  EXPECT_EQ(people.GetPilotText(1, false), "Anna Keller (CH-4711)");
  EXPECT_EQ(people.GetPilotText(1, true), "Anna Keller");
  EXPECT_EQ(people.GetPilotText(9, false), "");
  EXPECT_EQ(people.GetGliderText(3, false), "Mantra M7 (PG)");
  EXPECT_EQ(people.GetGliderText(3, true), "Mantra M7");
  EXPECT_EQ(people.GetGliderText(8, true), "");
  EXPECT_EQ(links.GetPlaceText(1, 0, 0), "Niesen");
}

// A GPS flight from the Col d'Izoard: take-off fix 300 m from the place
// gets it, 500 m away gets none; the landing and a waypoint likewise.
TEST_F(FlightLinksTest, NearestPlacesOfAFlightThroughTheLogBook) {
  qbLogBookLinksT links(lb_);
  struct Row {
    double takeoffKm, landingKm;
    int start, landing;
  };
  // The row's take-off offset is applied to fix 2 and its landing offset to fix 8. A place is
  // expected only for the offsets under 0.4 km.
  for (const Row &r : {Row{0.3, 0.5, 3, 0}, Row{0.5, 0.3, 0, 3}, Row{0.0, 0.39, 3, 3}}) {
    SCOPED_TRACE(testing::Message() << r.takeoffKm << " / " << r.landingKm);
    flDataT f;
    f.SetRecMode(rmAltiEC);
    f.RecInt = 10;
    f.SetValCnt(10);
    f.DataTypes.Include(dtTrackEC);
    // All ten fixes start 10 s apart at one position far from the places the rows expect, so only
    // the fixes moved below can match.
    for (int i = 0; i < 10; ++i) f.Track()[static_cast<std::size_t>(i)] = {10 * i, 6.5, 44.5};
    double lon = 0, lat = 0;
    KMtoWGS(6.7347, 44.8203, r.takeoffKm, 0, lon, lat);
    f.Track()[2] = {20, lon, lat};
    KMtoWGS(6.7347, 44.8203, 0, -r.landingKm, lon, lat);
    f.Track()[8] = {80, lon, lat};
    // TOIdx and LdIdx point AssignNearestPlaces at the two moved fixes.
    f.TOIdx = 2;
    f.LdIdx = 8;
    f.SetWPCnt(3);
    // Waypoint 1 takes the landing's offset, measured from place 2's coordinates. It matches place
    // 2 exactly in the rows whose landing also matches.
    KMtoWGS(7.6389, 46.6760, r.landingKm, 0, lon, lat);
    f.WP()[1] = {0, 1, 40, 0, 0, 0, lon, lat};
    AssignNearestPlaces(f, links);
    EXPECT_EQ(f.flSPlace(), r.start);
    EXPECT_EQ(f.flLPlace(), r.landing);
    EXPECT_EQ(f.WP()[1].wpPlNr, r.landing == 3 ? 2 : 0) << "Wimmis at the landing's distance";
  }
}
