// The waypoint, route and airspace model: ids, radii, look-ups, boundary
// geometry, the removal of repeated boundary points and the tree lines.
#include "formats/FInstWaypoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/geodesy/Geoframe.h"

namespace {

struct IdCaseT {
  const char *name;
  int altitude;
  const char *id;
};
void PrintTo(const IdCaseT &c, std::ostream *os) { *os << '"' << c.name << "\" " << c.altitude; }

class MakeIdTest : public ::testing::TestWithParam<IdCaseT> {};

// Each row sets a waypoint's name and altitude and expects the id made from them on the first
// GetId call.
TEST_P(MakeIdTest, ThreeLettersAndAltitudeByTen) {
  InstWaypointCT wp;
  wp.name = GetParam().name;
  wp.altitude = GetParam().altitude;
  EXPECT_EQ(wp.GetId(), GetParam().id);
}

// The rows expect three letters of the trimmed name upper-cased ("WPT" for an empty name) and the
// altitude divided by ten and padded to three digits. For example, "Niesen" and 2362 give 236, so
// "NIE236", and 45 gives "004". 12345 gives "1234", and -50 gives "-005". -9 truncates to "000",
// and the tab and newline around "zug" are trimmed.
INSTANTIATE_TEST_SUITE_P(Rows, MakeIdTest,
                         ::testing::Values(IdCaseT{"", 0, "WPT000"}, IdCaseT{"Niesen", 2362, "NIE236"},
                                           IdCaseT{"  ab", 45, "AB004"}, IdCaseT{"Hohe Acht", 12345, "HOH1234"},
                                           IdCaseT{"Lac", -50, "LAC-005"}, IdCaseT{"x", -9, "X000"},
                                           IdCaseT{"\tzug\n", 1234, "ZUG123"}));

// The first GetId makes and keeps "WPT000" from the empty name; later changes to name or altitude
// leave it until MakeId is called.
TEST(InstWaypoint, IdIsKeptOnceMadeAndRenewedOnlyByMakeId) {
  InstWaypointCT wp;
  EXPECT_EQ(wp.GetId(), "WPT000");
  wp.name = "Fiesch";
  wp.altitude = 1050;
  EXPECT_EQ(wp.GetId(), "WPT000");
  wp.MakeId();
  EXPECT_EQ(wp.GetId(), "FIE105");
}

// The InstWaypointIntf setters write the same fields but do not renew the id; only the view's
// MakeId does. The getters read back the values just set.
TEST(InstWaypoint, PlaceDialogViewRenewsTheId) {
  InstWaypointCT wp;
  wp.name = "Old";
  EXPECT_EQ(wp.GetId(), "OLD000");
  InstWaypointIntf &view = wp;
  view.SetName("Niesen");
  view.SetAltitude(2362);
  view.SetLongitude(7.65);
  view.SetLatitude(46.65);
  EXPECT_EQ(wp.GetId(), "OLD000");
  view.MakeId();
  EXPECT_EQ(wp.GetId(), "NIE236");
  EXPECT_EQ(view.Name(), "Niesen");
  EXPECT_EQ(view.Altitude(), 2362);
  EXPECT_EQ(view.Longitude(), 7.65);
  EXPECT_EQ(view.Latitude(), 46.65);
}

// GetRadius reports at least 20 for a radius of 5, and Assign stores that raised value. Assign
// leaves the target's id empty. CreateCopy with true copies the id, making it on the source first;
// with false the copy's id stays empty.
TEST(InstWaypoint, RadiusIsAtLeastTwentyAlsoWhenCopied) {
  InstWaypointCT small;
  small.radius = 5;
  small.name = "Tiny";
  EXPECT_EQ(small.GetRadius(), 20);
  InstWaypointCT copy;
  copy.Assign(small);
  EXPECT_EQ(copy.radius, 20);
  EXPECT_TRUE(copy.id.empty()) << "Assign leaves the id";
  auto withId = InstWaypointCT::CreateCopy(small, true);
  EXPECT_EQ(withId->id, "TIN000");
  EXPECT_EQ(small.id, "TIN000") << "asking for the source's id makes it";
  EXPECT_TRUE(InstWaypointCT::CreateCopy(small, false)->id.empty());
}

// FindById matches ignoring case ("bra000" finds "BRA000"). It makes each waypoint's id in list
// order until the match, so the waypoint after it keeps an empty id. FindByName also ignores case
// but needs the whole name, so the prefix "Char" finds nothing.
TEST(InstWaypointList, FindByIdMakesTheIdsOfTheWaypointsPassed) {
  InstWaypointListCT list;
  for (const char *n : {"Alpha", "Bravo", "Charlie"}) {
    auto wp = std::make_shared<InstWaypointCT>();
    wp->name = n;
    list.push_back(wp);
  }
  EXPECT_EQ(list.FindById("bra000"), list[1]);
  EXPECT_EQ(list[0]->id, "ALP000");
  EXPECT_EQ(list[1]->id, "BRA000");
  EXPECT_TRUE(list[2]->id.empty()) << "the search stops at the match";
  EXPECT_EQ(list.FindById("nothing"), nullptr);
  EXPECT_EQ(list.FindByName("CHARLIE"), list[2]);
  EXPECT_EQ(list.FindByName("Char"), nullptr);
  EXPECT_EQ(list.FindByDisplayText(list[2]->GetDisplayText()), list[2]);
}

// The display text is the name, the point count in parentheses and a trailing space; the same
// pointer appearing twice is counted twice.
TEST(InstRoute, DisplayTextCountsRepeatedPoints) {
  InstRouteCT route;
  route.Name = "Dreieck";
  auto a = std::make_shared<InstWaypointCT>(), b = std::make_shared<InstWaypointCT>();
  route.Points = InstWaypointListCT();
  for (auto &p : {a, b, a}) route.Points.push_back(p);
  EXPECT_EQ(route.GetDisplayText(), "Dreieck (3) ");
  // The UTF-8 "ü" folds to "u", and the name is cut to its first 17 characters,
  // "Zurich-Gipfel-Run".
  route.Name = "Z\xC3\xBCrich-Gipfel-Rundflug-lang";
  EXPECT_EQ(route.GetDisplayText(), "Zurich-Gipfel-Run (3) ") << "accents folded, 17 characters";
}

// ---- Boundary geometry -------------------------------------------------------------

TEST(CirclePolygon, NineteenPointsFromDueEastCounterClockwiseClosed) {
  // The expected radius in degrees is the distance between the CHtoWGS conversions of grid points
  // (600,200) and (601,200), one grid unit apart.
  InstBoundCircleCT circle(8.0, 46.5, 1.0);
  InstBoundListCT points = CirclePolygon(circle);
  // 19 points means 18 steps of 20 degrees plus a repeat of the first point, which closes the
  // ring; point 9 lands at 180 degrees.
  ASSERT_EQ(points.size(), 19u);
  double lonA = 0, latA = 0, lonB = 0, latB = 0;
  ASSERT_TRUE(CHtoWGS(600, 200, lonA, latA));
  ASSERT_TRUE(CHtoWGS(601, 200, lonB, latB));
  const double r = std::hypot(lonB - lonA, latB - latA);
  EXPECT_NEAR(points[0]->Lon, 8.0 + r, 1e-12);
  EXPECT_NEAR(points[0]->Lat, 46.5, 1e-12);
  EXPECT_NEAR(points[9]->Lon, 8.0 - r, 1e-12) << "half way round: due west";
  EXPECT_GT(points[1]->Lat, 46.5) << "the second point lies north: counter-clockwise";
  EXPECT_EQ(points[18]->Lon, points[0]->Lon);
  EXPECT_EQ(points[18]->Lat, points[0]->Lat);
  for (const auto &p : points) {
    EXPECT_EQ(p->Kind, boundKindET::bkPointEC);
    // Every point lies at r from the centre measured straight in longitude and latitude degrees,
    // with no correction for latitude.
    EXPECT_NEAR(std::hypot(p->Lon - 8.0, p->Lat - 46.5), r, 1e-12);
  }
}

// Direction 1 turns counter-clockwise and 0 clockwise. sweepDeg is signed, negative for clockwise,
// and points counts both ends.
struct ArcCaseT {
  const char *label;
  std::uint8_t direction;
  double endAngleDeg;  // of the end point, the start lying due east
  std::size_t points;
  double sweepDeg;
};
void PrintTo(const ArcCaseT &c, std::ostream *os) { *os << c.label; }

class ArcPolylineTest : public ::testing::TestWithParam<ArcCaseT> {};

TEST_P(ArcPolylineTest, PointsAndSweep) {
  const ArcCaseT &c = GetParam();
  // The start lies 0.1 due east of the centre (10, 50), and the end lies 0.1 from the centre at
  // the row's angle.
  const double a = c.endAngleDeg * std::numbers::pi / 180;
  InstBoundArcCT arc(c.direction, 10, 50, 10.1, 50, 10 + 0.1 * std::cos(a), 50 + 0.1 * std::sin(a));
  InstBoundListCT pts = ArcPolyline(arc);
  ASSERT_EQ(pts.size(), c.points);
  EXPECT_NEAR(pts.front()->Lon, 10.1, 1e-12);
  EXPECT_NEAR(pts.front()->Lat, 50, 1e-12);
  // The sweep from the angle of the second point times the steps.
  const double step = std::atan2(pts[1]->Lat - 50, pts[1]->Lon - 10) * 180 / std::numbers::pi;
  // Since the start is at angle 0, the second point's angle is one step, and the whole sweep is
  // that step times the number of steps.
  const double sweep = step * static_cast<double>(c.points - 1);
  // Sweeps are compared up to whole multiples of 720 degrees.
  EXPECT_NEAR(std::remainder(sweep - c.sweepDeg, 720), 0, 1e-6);
  EXPECT_NEAR(pts.back()->Lon, arc.EndPoint.Lon, 1e-9);
  EXPECT_NEAR(pts.back()->Lat, arc.EndPoint.Lat, 1e-9);
}

// The rows' step counts fit at most 20 degrees per step and at least two steps: 360 gives 18, 270
// gives 14, 90 gives 5, and 10 or 0 give 2. An end equal to the start sweeps a full turn
// counter-clockwise but nothing clockwise.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArcPolylineTest,
    ::testing::Values(ArcCaseT{"FullTurnCounterClockwise", 1, 0, 19, 360}, ArcCaseT{"ZeroSweepClockwise", 0, 0, 3, 0},
                      ArcCaseT{"TenDegreesStillTwoSteps", 1, 10, 3, 10},
                      ArcCaseT{"QuarterCounterClockwise", 1, 90, 6, 90},
                      ArcCaseT{"QuarterClockwiseGoesTheLongWay", 0, 90, 15, -270},
                      ArcCaseT{"ClockwiseQuarter", 0, -90, 6, -90}),
    [](const auto &info) { return std::string(info.param.label); });

// A start at radius 1 and an end at radius 3 give five steps. Point k is expected at radius 1 +
// 2k/5, so 1, 1.4, 1.8, 2.2, 2.6 and 3.
TEST(ArcPolyline, RadiusChangesLinearlyFromStartToEnd) {
  InstBoundArcCT arc(1, 0, 0, 1, 0, 0, 3);  // start 1 east, end 3 north: a quarter
  InstBoundListCT pts = ArcPolyline(arc);
  ASSERT_EQ(pts.size(), 6u);
  for (std::size_t k = 0; k < pts.size(); ++k)
    EXPECT_NEAR(std::hypot(pts[k]->Lon, pts[k]->Lat), 1 + 2.0 * static_cast<double>(k) / 5, 1e-12);
}

// ---- Removal of repeated points ------------------------------------------------------

// Items written as letters: A, B, C points at three places; "(AB)" an arc
// from A to B; "o" a circle at A; "u" a user item at A.
InstBoundListCT Items(const std::string &text) {
  // A maps to longitude 1, B to 2 and C to 3, all at latitude 40.
  auto pos = [](char c) { return std::pair<double, double>{c - 'A' + 1.0, 40.0}; };
  InstBoundListCT list;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      auto [sl, sa] = pos(text[i + 1]);
      auto [el, ea] = pos(text[i + 2]);
      // The arc's direction and centre are all zero; here only its start and end points matter.
      list.push_back(std::make_unique<InstBoundArcCT>(0, 0, 0, sl, sa, el, ea));
      // This lands on ")", and the loop's ++i then moves past it.
      i += 3;
    } else if (c == 'o') {
      // The circle is centred on A, so its position equals point A's.
      list.push_back(std::make_unique<InstBoundCircleCT>(1.0, 40.0, 1));
    } else if (c == 'u') {
      list.push_back(InstBoundItemCT::CreateText("DA 1,0,90", 1.0, 40.0));
    } else {
      auto [l, a] = pos(c);
      list.push_back(std::make_unique<InstBoundPointCT>(l, a));
    }
  }
  return list;
}

std::string Letters(const InstBoundListCT &list) {
  std::string out;
  for (const auto &item : list) {
    // The longitude truncated to an integer gives back the letter that Items used.
    auto letter = [](double lon) { return static_cast<char>('A' + static_cast<int>(lon) - 1); };
    switch (item->Kind) {
      case boundKindET::bkArcEC: {
        // An arc prints as its start and end letters, so it reads back in the same notation that
        // built it.
        const auto &a = dynamic_cast<const InstBoundArcCT &>(*item);
        out += std::string("(") + letter(a.StartPoint.Lon) + letter(a.EndPoint.Lon) + ")";
        break;
      }
      case boundKindET::bkCircleEC:
        out += 'o';
        break;
      case boundKindET::bkUserEC:
        out += 'u';
        break;
      case boundKindET::bkPointEC:
        out += letter(item->Lon);
        break;
    }
  }
  return out;
}

struct DupCaseT {
  const char *before, *after;
};
void PrintTo(const DupCaseT &c, std::ostream *os) { *os << '"' << c.before << '"'; }

class RemoveDuplicatesTest : public ::testing::TestWithParam<DupCaseT> {};

TEST_P(RemoveDuplicatesTest, Rows) {
  InstAirspaceCT space;
  space.Bounds = Items(GetParam().before);
  space.RemoveDuplicates();
  EXPECT_EQ(Letters(space.Bounds), GetParam().after) << GetParam().before;
}

// The ring wraps, so in "AABA" the last A repeats the first. A point at an arc's start or end is
// dropped ("A(AB)B" gives "(AB)"). Arcs are never merged with each other. Circles and user items
// are never matched, even when they sit on the same position ("Ao", "uA").
INSTANTIATE_TEST_SUITE_P(Rows, RemoveDuplicatesTest,
                         ::testing::Values(DupCaseT{"", ""}, DupCaseT{"A", "A"}, DupCaseT{"AA", "A"},
                                           DupCaseT{"AAAB", "AB"}, DupCaseT{"AABA", "AB"}, DupCaseT{"ABCA", "ABC"},
                                           DupCaseT{"A(AB)B", "(AB)"}, DupCaseT{"C(AB)B", "C(AB)"},
                                           DupCaseT{"(AB)(BC)", "(AB)(BC)"}, DupCaseT{"Ao", "Ao"},
                                           DupCaseT{"uA", "uA"}, DupCaseT{"AoA", "Ao"}, DupCaseT{"BA(AB)", "(AB)"},
                                           DupCaseT{"ABB", "AB"}));

// The removal as the rule reads: after each removal the look starts again
// with (last, first). The model's one-pass removal must leave the very same
// items (compared by address, not only by position).
void RemoveByRestarting(std::vector<const InstBoundItemCT *> &bounds) {
  // The result says which item goes: 1 removes a (a point equal to the next point, or a point at
  // the next arc's start), and 2 removes b (a point at the previous arc's end). All other pairs
  // give 0.
  auto meets = [](const InstBoundItemCT &a, const InstBoundItemCT &b) {
    using enum boundKindET;
    auto at = [](const InstBoundItemCT &p, double lon, double lat) { return p.Lon == lon && p.Lat == lat; };
    if (a.Kind == bkPointEC && b.Kind == bkPointEC) return at(a, b.Lon, b.Lat) ? 1 : 0;
    if (a.Kind == bkPointEC && b.Kind == bkArcEC) {
      const auto &arc = dynamic_cast<const InstBoundArcCT &>(b);
      return at(a, arc.StartPoint.Lon, arc.StartPoint.Lat) ? 1 : 0;
    }
    if (a.Kind == bkArcEC && b.Kind == bkPointEC) {
      const auto &arc = dynamic_cast<const InstBoundArcCT &>(a);
      return at(b, arc.EndPoint.Lon, arc.EndPoint.Lat) ? 2 : 0;
    }
    return 0;
  };
  bool removed = true;
  // Fewer than two items leave nothing to compare, so an empty or one-item ring stays as it is.
  while (removed && bounds.size() >= 2) {
    removed = false;
    const std::size_t n = bounds.size();
    for (std::size_t step = 0; step < n && !removed; ++step) {
      // Step 0 looks at the wrap pair (last, first), and each later step looks at the next
      // adjacent pair in order. With two items, both orders of the pair are checked.
      const std::size_t a = step == 0 ? n - 1 : step - 1, b = step == 0 ? 0 : step;
      const int which = meets(*bounds[a], *bounds[b]);
      if (which == 0) continue;
      // After one erase the for loop ends, and the while loop starts again from the wrap pair on
      // the shortened ring.
      bounds.erase(bounds.begin() + static_cast<std::ptrdiff_t>(which == 1 ? a : b));
      removed = true;
    }
  }
}

TEST(InstAirspace, RemovalLeavesWhatTheRestartingLookLeavesOnEveryShortRing) {
  // Every ring of up to 6 items of: points at A and B, arcs A-B, B-A and
  // A-A, a circle and a user item; runs across the ring's end, runs
  // between arcs, rings of one position only.
  const std::vector<std::string> symbols = {"A", "B", "(AB)", "(BA)", "(AA)", "o", "u"};
  // The seven symbols over lengths 0 to 6 give 1 + 7 + 49 + 343 + 2401 + 16807 + 117649 = 137257
  // rings, which the final check bounds from below.
  std::size_t rings = 0;
  for (std::size_t len = 0; len <= 6; ++len) {
    // digit works as a base-7 counter, with its first entry as the lowest digit.
    std::vector<std::size_t> digit(len, 0);
    for (;;) {
      std::string text;
      for (std::size_t d : digit) text += symbols[d];
      InstAirspaceCT space;
      space.Bounds = Items(text);
      std::vector<const InstBoundItemCT *> expected;
      // Addresses are taken before either removal, so a survivor that is a different object at the
      // same position still fails.
      for (const auto &item : space.Bounds) expected.push_back(item.get());
      RemoveByRestarting(expected);
      space.RemoveDuplicates();
      std::vector<const InstBoundItemCT *> got;
      for (const auto &item : space.Bounds) got.push_back(item.get());
      ASSERT_EQ(got, expected) << '"' << text << "\" -> \"" << Letters(space.Bounds) << '"';
      ++rings;
      std::size_t d = 0;
      while (d < len && ++digit[d] == symbols.size()) digit[d++] = 0;
      if (d == len) break;
    }
  }
  EXPECT_GT(rings, 100000u);
}

TEST(InstAirspace, PolygonJoinsPointsCirclesAndArcsAndSkipsUserItems) {
  InstAirspaceCT space;
  space.Bounds = Items("Au(BC)o");
  InstBoundListCT poly = space.GetPolygon();
  // Point A gives one point, the user item none, the arc its polyline and the circle 19 points.
  ASSERT_EQ(poly.size(), 1u + 0 + ArcPolyline(dynamic_cast<InstBoundArcCT &>(*space.Bounds[2])).size() + 19);
  EXPECT_EQ(poly[0]->Lon, 1.0);
  // The arc's polyline starts at its start point B, longitude 2, right after A.
  EXPECT_NEAR(poly[1]->Lon, 2.0, 1e-12) << "the arc begins at its start point";
  for (const auto &p : poly) EXPECT_EQ(p->Kind, boundKindET::bkPointEC);
  EXPECT_EQ(space.Bounds.size(), 4u) << "the airspace keeps its items";
}

TEST(InstBoundItem, AssignCopiesTheFieldsOfItsClass) {
  InstBoundArcCT source(1, 1, 2, 3, 4, 5, 6);
  InstBoundArcCT target(0, 0, 0, 0, 0, 0, 0);
  target.Assign(source);
  EXPECT_EQ(Letters(InstBoundListCT()), "");
  // The arc constructor takes direction, centre longitude and latitude, start and end, so
  // target.Lat is the centre latitude 2.
  EXPECT_EQ(target.Direction, 1);
  EXPECT_EQ(target.StartPoint.Lon, 3);
  EXPECT_EQ(target.EndPoint.Lat, 6);
  EXPECT_EQ(target.Lat, 2);
  InstBoundCircleCT circle(7, 8, 2.5), other(0, 0, 0);
  other.Assign(circle);
  EXPECT_EQ(other.RadiusKm, 2.5);
  EXPECT_EQ(other.Lon, 7);
  // The circle takes the arc's Kind and position, but RadiusKm is not overwritten.
  other.Assign(source);  // an arc into a circle: the common fields only
  EXPECT_EQ(other.Kind, boundKindET::bkArcEC);
  EXPECT_EQ(other.RadiusKm, 2.5);
}

TEST(InstBoundList, RecordsThreePerArc) {
  // Point 1, arc 3, circle 1 and user item 1 add up to 6.
  EXPECT_EQ(BoundRecordCount(Items("A(BC)ou")), 6);
  EXPECT_EQ(BoundRecordCount(InstBoundListCT()), 0);
}

// ---- Tree lines ----------------------------------------------------------------------

TEST(InstBoundItem, TreeLinesReadBackWithAnyPrefix) {
  InstBoundCircleCT circle(8.25, 46.75, 3.5);
  // The line's number is the index plus one, so index 2 gives "c3: ".
  const std::string line = circle.GetDisplayText(2);
  EXPECT_EQ(line.rfind("c3: ", 0), 0u) << line;
  InstBoundCircleCT back(0, 0, 0);
  // Reading skips everything up to the first colon, so a different prefix still reads back.
  back.SetDisplayText(0, "x:" + line.substr(line.find(':') + 1));
  EXPECT_NEAR(back.Lon, 8.25, 1e-4);
  EXPECT_NEAR(back.Lat, 46.75, 1e-4);
  EXPECT_DOUBLE_EQ(back.RadiusKm, 3.5);

  InstBoundArcCT arc(1, 8, 46, 8.1, 46, 8, 46.1);
  InstBoundArcCT arcBack(0, 0, 0, 0, 0, 0, 0);
  arcBack.SetDisplayText(0, arc.GetDisplayText(0));
  EXPECT_EQ(arcBack.Direction, 1);
  EXPECT_NEAR(arcBack.StartPoint.Lon, 8.1, 1e-4);
  EXPECT_NEAR(arcBack.EndPoint.Lat, 46.1, 1e-4);
  // Direction 1 is written as a trailing "-", and the "+" line below reads back as direction 0.
  EXPECT_EQ(arc.GetDisplayText(0).substr(0, 4), "a1: ");
  EXPECT_EQ(arc.GetDisplayText(0).back(), '-');

  InstBoundPointCT point(7.5, 46.5);
  InstBoundPointCT pointBack;
  pointBack.SetDisplayText(0, point.GetDisplayText(0));
  EXPECT_NEAR(pointBack.Lon, 7.5, 1e-4);
  EXPECT_NEAR(pointBack.Lat, 46.5, 1e-4);

  // A position off the globe, which the own airspace file would not open
  // again, keeps the old one; the other parts of the line are taken.
  pointBack.SetDisplayText(0, "p1: 8.0, 100.0");
  EXPECT_NEAR(pointBack.Lat, 46.5, 1e-4);
  // The grid-like centre is refused and the old longitude kept, but the radius 2.0 is still read.
  back.SetDisplayText(0, "c1: 596900, 200000; 2.0 km");
  EXPECT_NEAR(back.Lon, 8.25, 1e-4);
  EXPECT_DOUBLE_EQ(back.RadiusKm, 2);
  arcBack.SetDisplayText(0, "a1: 8.0, 46.0; 8.2, 46.0; 181.0, 46.1; +");
  // The valid start is read, and the end with longitude 181 keeps its old 8.0.
  EXPECT_NEAR(arcBack.StartPoint.Lon, 8.2, 1e-4);
  EXPECT_NEAR(arcBack.EndPoint.Lon, 8.0, 1e-4);
  EXPECT_EQ(arcBack.Direction, 0);

  auto user = InstBoundItemCT::CreateText("DA 2,0,90", 1, 2);
  // A user item shows "u" with the index plus one and its stored text unchanged.
  EXPECT_EQ(user->GetDisplayText(4), "u5: DA 2,0,90");
  user->SetDisplayText(4, "p: 3, 4");
  EXPECT_EQ(user->Lon, 1) << "a user item keeps its line and place";
}

TEST(InstAirspace, TreeLinesReadBack) {
  InstAirspaceCT space("Z\xC3\xBCrich TMA", "GND; FL100", 200);
  // Index 0 is the name with accents folded to ASCII; index 3 has no line and gives an empty
  // string.
  EXPECT_EQ(space.GetDisplayText(0), "Zurich TMA");
  EXPECT_EQ(space.GetDisplayText(3), "");
  InstAirspaceCT back;
  EXPECT_EQ(back.Name, "<name>");
  back.SetDisplayText(0, "  ");
  EXPECT_EQ(back.Name, "<name>") << "an empty name keeps the old one";
  back.SetDisplayText(0, " Bern CTR ");
  EXPECT_EQ(back.Name, "Bern CTR");
  // The description is the text after the colon, trimmed at both ends.
  back.SetDisplayText(1, "Klasse: GND; 1500 m ");
  EXPECT_EQ(back.Description, "GND; 1500 m");
  back.SetDisplayText(2, space.GetDisplayText(2));
  EXPECT_EQ(back.WarnDist, 200);
  // The number after the colon is multiplied by 1000 (1.5 gives 1500), which is why the line
  // written for 200 reads back as 200.
  back.SetDisplayText(2, "anything: 1.5");
  EXPECT_EQ(back.WarnDist, 1500);
}

}  // namespace
