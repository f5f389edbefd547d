// The place map and the course planner without their window: the map's
// query over the host list, the area's moves, the place under a pixel,
// the course's texts, table, drawing elements and export.
#include <gtest/gtest.h>

#include <cmath>

#include "LogBookTestEnv.h"
#include "app/QBCourseExport.h"
#include "logbook/LogBookDb.h"
#include "logbook/QBCourseModel.h"
#include "logbook/QBPlMapModel.h"
#include "platform/geodesy/Geoframe.h"
#include "support/LogBookFixture.h"

namespace {

// Seven places: two lack a coordinate (3 at longitude 0, 4 at latitude
// 0); 7 lies 0.0001° beside 1 and sorts first by name.
class PlaceMap : public LogBookDisplayTest {
 protected:
  // Builds a fresh log book file holding the seven places, then opens its tables, a place list
  // over them and a map model whose screen is 400 by 300 pixels. Every test starts from all seven
  // rows with no filter and with the model's default area.
  void SetUp() override {
    LogBookDisplayTest::SetUp();
    file_ = (dir_.path() / "log.qbdb").string();
    qbtest::MakeEmptyLogBook(file_);
    lb_.OpenDatabase(file_);
    db::Database &d = lb_.db;
    qbtest::AddPlace(d, {1, "Alpha", 0, 1500, 7.5, 46.5, true, false, ""});
    qbtest::AddPlace(d, {2, "Bravo", 0, 600, 7.6, 46.6, false, true, ""});
    qbtest::AddPlace(d, {3, "Greenwich", 0, 50, 0.0, 46.5, true, false, ""});
    qbtest::AddPlace(d, {4, "Equator", 0, 10, 7.7, 0.0, true, false, ""});
    qbtest::AddPlace(d, {5, "Charlie", 0, 900, 7.7, 46.7, true, true, ""});
    qbtest::AddPlace(d, {6, "Delta", 0, 800, 7.8, 46.4, false, false, ""});
    qbtest::AddPlace(d, {7, "Aardvark", 0, 1400, 7.5001, 46.5001, true, false, ""});
    lb_.OpenTables();
    list_ = std::make_unique<qbDbListT>(dbListET::dlPlaceEC, lb_.db);
    list_->Open();
    model_ = std::make_unique<plMapModelT>(lb_.db);
    model_->Map.SetScreen(0, 0, 400, 300);
  }
  // The filter is parsed from its stored text and must give that same text back before its
  // condition goes to the list. A text that did not round-trip would make the shown places depend
  // on the parse rather than on the test's filter.
  void Filter(const std::string &stored) {
    dbFilterT f(list_->FilterFields(), stored);
    ASSERT_EQ(f.GetText(), stored);
    list_->SetCondition(f.Condition());
    list_->Refresh();
  }
  // Requeries the model from the list on every call, so a new area or filter is always seen; the
  // result keeps the model's own order.
  std::vector<long long> Shown() {
    model_->Requery(*list_);
    std::vector<long long> out;
    for (const plMapPlaceT &p : model_->Places()) out.push_back(p.nr);
    return out;
  }

  qbtest::TempDir dir_;
  std::string file_;
  LogBookDbT lb_;
  std::unique_ptr<qbDbListT> list_;
  std::unique_ptr<plMapModelT> model_;
};

using Nrs = std::vector<long long>;

// The area is west, south, east, north. Places 3 and 4 lack a position and drop out; Aardvark (7)
// sorts first by name in the list but comes last here, because the map orders by place number.
TEST_F(PlaceMap, ShowsTheListsPlacesWithAPositionInsideTheAreaByNumber) {
  model_->SetArea({7, 46, 8, 47});
  EXPECT_EQ(Shown(), (Nrs{1, 2, 5, 6, 7}));
  EXPECT_EQ(list_->Query().RecordCount(), 7) << "the list still holds the places without a position";
  model_->SetArea(kWorldArea);
  EXPECT_EQ(Shown(), (Nrs{1, 2, 5, 6, 7})) << "longitude 0 or latitude 0 is never shown";

  // Start places are 1, 3, 4, 5 and 7; 3 and 4 have no position, which leaves 1, 5 and 7.
  Filter("(PLSTART = true)");
  EXPECT_EQ(Shown(), (Nrs{1, 5, 7}));
  Filter("(PLSTART = false) AND (PLLAND = false)");
  EXPECT_EQ(Shown(), (Nrs{6}));
  // An OR in the list's filter keeps to the area: Charlie lies outside.
  Filter("(PLLAND = true) OR (PLSTART = true)");
  // The window 7.4..7.65, 46.3..46.65 holds 1, 2 and 7. Charlie is a start place, so it would pass
  // the OR on its own; it is missing only because the area bounds hold for the whole OR and not
  // for one side of it.
  model_->SetArea({7.4, 46.3, 7.65, 46.65});
  EXPECT_EQ(Shown(), (Nrs{1, 2, 7}));
}

// Rounding to four decimals: 7.123456 gives 7.1235, 8.99996 gives 9.0 and 46.00004 gives 46.0. The
// bounds are bound parameters, so the literal never shows up in the WHERE line; the last four
// parameters are west, east, south, north.
TEST_F(PlaceMap, BoundsAreBoundValuesRoundedToFourDecimals) {
  Filter("(PLSTART = true)");
  const plMapSqlT sql = MapQuerySql(*list_, {7.123456, 46.00004, 8.99996, 47.5});
  ASSERT_EQ(sql.lines.size(), 10u);
  EXPECT_EQ(sql.lines[8].find("7.12"), std::string::npos) << sql.lines[8];
  EXPECT_EQ(sql.lines[8].rfind("WHERE (", 0), 0u) << "the list's condition in parentheses: " << sql.lines[8];
  EXPECT_EQ(sql.lines[9], "ORDER BY tbPl.PLNR");
  ASSERT_GE(sql.params.size(), 4u);
  const size_t n = sql.params.size();
  EXPECT_DOUBLE_EQ(sql.params[n - 4].AsFloat(), 7.1235);  // west
  EXPECT_DOUBLE_EQ(sql.params[n - 3].AsFloat(), 9.0);     // east
  EXPECT_DOUBLE_EQ(sql.params[n - 2].AsFloat(), 46.0);    // south
  EXPECT_DOUBLE_EQ(sql.params[n - 1].AsFloat(), 47.5);    // north
  // The map query is a copy: the list's own SQL keeps no position condition.
  EXPECT_EQ(list_->Query().SQL()[8].find("PLLONGI"), std::string::npos) << "the list itself is not changed";
}

TEST_F(PlaceMap, AllTakesTheExtentOfThePlacesWithAPosition) {
  // Longitudes 7.5..7.8 and latitudes 46.4..46.7 are each 0.3 wide, so a tenth is 0.03 on each
  // side, giving 7.47..7.83 and 46.37..46.73.
  const plAreaT a = model_->AllArea(*list_);
  // Longitudes 7.5 .. 7.8, latitudes 46.4 .. 46.7, a tenth added each side.
  EXPECT_NEAR(a[0], 7.47, 1e-9);
  EXPECT_NEAR(a[1], 46.37, 1e-9);
  EXPECT_NEAR(a[2], 7.83, 1e-9);
  EXPECT_NEAR(a[3], 46.73, 1e-9);

  // No place with a position: the smallest area around 0, 0.
  lb_.db.Execute("UPDATE QBPLACE SET PLLONGI = 0");
  list_->Refresh();
  const plAreaT none = model_->AllArea(*list_);
  EXPECT_EQ(none, (plAreaT{0, 0, 0, 0}));
  model_->SetArea(none);
  EXPECT_LE(model_->Map.West, 0);
  EXPECT_GE(model_->Map.East, 0);
  EXPECT_GT(model_->Map.East - model_->Map.West, 0);
  EXPECT_LT(model_->Map.East - model_->Map.West, 0.01);
  EXPECT_TRUE(Shown().empty());
}

// Places 1 and 7 share nearly one pixel, so the hit must be chosen by number, which picks 1.
TEST_F(PlaceMap, PlaceAtTakesTheFirstByNumberWithinThreePixels) {
  model_->SetArea({7, 46, 8, 47});
  model_->Requery(*list_);
  int x = 0, y = 0;
  model_->Map.WgsToScreen(7.5, 46.5, x, y);
  int x7 = 0, y7 = 0;
  model_->Map.WgsToScreen(7.5001, 46.5001, x7, y7);
  // Guards the fixture: if the two places fell on different pixels, the rows below would not test
  // the choice by number.
  ASSERT_LE(std::abs(x7 - x), 1) << "the fixture needs both places on nearly one pixel";
  struct Row {
    int dx, dy;
    long long nr;
  } rows[] = {{0, 0, 1}, {-3, 0, 1}, {0, -3, 1}, {3, 0, 0}, {0, 3, 0}, {2, 2, 1}, {-3, -3, 1}, {4, 0, 0}};
  // The square around the click is x - 3 .. x + 2: a place 3 pixels left
  // of (or above) the click is inside, one 3 pixels right (or below) is not.
  for (const Row &r : rows) {
    // The place lies dx, dy pixels from the click.
    const plMapPlaceT *p = model_->PlaceAt(x - r.dx, y - r.dy);
    EXPECT_EQ(p ? p->nr : 0, r.nr) << r.dx << "," << r.dy;
  }
  // Place 3 is not in the model, so the pixel of its stored coordinate finds nothing.
  int x3 = 0, y3 = 0;
  model_->Map.WgsToScreen(0.0, 46.5, x3, y3);
  EXPECT_EQ(model_->PlaceAt(x3, y3), nullptr);

  // The map moves (a pan, a resize) without a new query: the pixels follow.
  model_->SetArea({7.3, 46.3, 7.7, 46.6});
  int nx = 0, ny = 0;
  model_->Map.WgsToScreen(7.5, 46.5, nx, ny);
  ASSERT_GT(std::abs(nx - x) + std::abs(ny - y), 10);
  ASSERT_NE(model_->PlaceAt(nx, ny), nullptr);
  EXPECT_EQ(model_->PlaceAt(nx, ny)->nr, 1);
  // A resize without a query also has to move the hit spot.
  model_->Map.SetScreen(0, 0, 800, 600);
  model_->Map.WgsToScreen(7.5, 46.5, nx, ny);
  ASSERT_NE(model_->PlaceAt(nx, ny), nullptr);
  EXPECT_EQ(model_->PlaceAt(nx, ny)->nr, 1);
}

// The area is 1° by 1°, so a tenth is 0.1. For a place at 8.5 east, east becomes 8.6 and west 7.6;
// for a place 47.2 north, north becomes 47.3 and south 46.3. A place inside the area, even on its
// edge, gives no shift.
TEST(PlaceMapArea, ShiftToShowKeepsTheSizeAndPutsThePlaceATenthInside) {
  const plAreaT a = {7, 46, 8, 47};
  struct Row {
    double lon, lat;
    plAreaT want;
  } rows[] = {
      {8.5, 46.5, {7.6, 46, 8.6, 47}},    // east of the area
      {6.0, 46.5, {5.9, 46, 6.9, 47}},    // west
      {7.5, 47.2, {7, 46.3, 8, 47.3}},    // north
      {7.5, 45.0, {7, 44.9, 8, 45.9}},    // south
      {9.0, 45.0, {8.1, 44.9, 9.1, 45.9}},  // south-east
  };
  for (const Row &r : rows) {
    const auto got = ShiftedToShow(a, r.lon, r.lat);
    ASSERT_TRUE(got) << r.lon << "," << r.lat;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((*got)[i], r.want[i], 1e-9) << r.lon << "," << r.lat << " bound " << i;
  }
  EXPECT_FALSE(ShiftedToShow(a, 7.5, 46.5));
  EXPECT_FALSE(ShiftedToShow(a, 8.0, 47.0)) << "on the edge is inside";

  // Through the map object the size stays too.
  wgsDisplayMapT m;
  m.SetScreen(0, 0, 400, 300);
  m.SetArea(7, 46, 8, 47);
  const double w = m.East - m.West, h = m.North - m.South;
  const auto s = ShiftedToShow({m.West, m.South, m.East, m.North}, m.East + 0.5, 46.5);
  m.SetArea((*s)[0], (*s)[1], (*s)[2], (*s)[3]);
  EXPECT_NEAR(m.East - m.West, w, w * 1e-3);
  EXPECT_NEAR(m.North - m.South, h, h * 1e-3);
}

// With a zero-size release, Shift means zoom in and Ctrl means zoom out. Each click starts from a
// fresh copy of the map. After ZoomedAbout the clicked position must stay within 2 pixels of its
// pixel, and the width must be the factor times the old width, within 2 %.
TEST(PlaceMapArea, ZoomAboutTheClickKeepsItsPixel) {
  for (auto [factor, shift, ctrl] : {std::tuple{kZoomInFactor, true, false}, {kZoomOutFactor, false, true}}) {
    EXPECT_EQ(ReleaseAction(shift, ctrl, 0, 0), shift ? mapReleaseET::mrZoomInEC : mapReleaseET::mrZoomOutEC);
    wgsDisplayMapT m;
    m.SetScreen(0, 0, 400, 300);
    m.SetArea(7, 46, 8, 47);
    const double w = m.East - m.West;
    for (auto [px, py] : {std::pair{100, 80}, {320, 250}}) {
      wgsDisplayMapT z = m;
      double lon = 0, lat = 0;
      z.ScreenToWgs(px, py, lon, lat);
      const plAreaT a = ZoomedAbout({z.West, z.South, z.East, z.North}, lon, lat, factor);
      z.SetArea(a[0], a[1], a[2], a[3]);
      int x = 0, y = 0;
      z.WgsToScreen(lon, lat, x, y);
      EXPECT_NEAR(x, px, 2) << factor;
      EXPECT_NEAR(y, py, 2) << factor;
      EXPECT_NEAR(z.East - z.West, w * factor, w * factor * 0.02) << factor;
    }
  }
}

// Without modifiers, a zero width or zero height selects and even 1 by 1 zooms to the rectangle.
// With a modifier the size does not matter, and Shift wins over Ctrl.
TEST(PlaceMapArea, ReleaseActions) {
  struct Row {
    bool shift, ctrl;
    int w, h;
    mapReleaseET want;
  } rows[] = {
      {false, false, 0, 0, mapReleaseET::mrSelectEC},
      {false, false, 0, 40, mapReleaseET::mrSelectEC},  // a drag of zero width selects
      {false, false, 40, 0, mapReleaseET::mrSelectEC},
      {false, false, 1, 1, mapReleaseET::mrZoomRectEC},
      {true, false, 40, 40, mapReleaseET::mrZoomInEC},
      {false, true, 40, 40, mapReleaseET::mrZoomOutEC},
      {true, true, 0, 0, mapReleaseET::mrZoomInEC},
  };
  for (const Row &r : rows)
    EXPECT_EQ(ReleaseAction(r.shift, r.ctrl, r.w, r.h), r.want) << r.shift << r.ctrl << " " << r.w << "x" << r.h;
}

// The rectangle is half the screen wide, so the area has to hold all four of its corners and still
// be narrower than the map.
TEST(PlaceMapArea, DispAreaHoldsTheRectanglesCorners) {
  wgsDisplayMapT m;
  m.SetScreen(0, 0, 400, 300);
  m.SetArea(7, 46, 8, 47);
  const plAreaT a = DispArea(m, 100, 50, 300, 200);
  for (auto [x, y] : {std::pair{100, 50}, {300, 50}, {100, 200}, {300, 200}}) {
    double lon = 0, lat = 0;
    m.ScreenToWgs(x, y, lon, lat);
    EXPECT_GE(lon, a[0] - 1e-9);
    EXPECT_LE(lon, a[2] + 1e-9);
    EXPECT_GE(lat, a[1] - 1e-9);
    EXPECT_LE(lat, a[3] + 1e-9);
  }
  EXPECT_LT(a[2] - a[0], m.East - m.West);
}

// ---------------------------------------------------------------- the course

class Course : public LogBookDisplayTest {
 protected:
  // Returns the course's own point; the Remove test compares these references by address.
  routePointT &Add(const char *name, int elev, double lon, double lat) {
    routePointT &p = course_.Append();
    p.SetData(name, elev, lon, lat);
    return p;
  }
  // Rounds the WGS distance to whole metres and formats it with the same DistToStr call as the
  // table cells, so the texts can be compared exactly.
  static std::string Km(double lon1, double lat1, double lon2, double lat2) {
    double km = 0, c1 = 0, c2 = 0;
    WGSDist(lon1, lat1, lon2, lat2, km, c1, c2);
    return DistToStr(static_cast<int>(std::lround(km * 1000)), true, false);
  }
  courseT course_;
};

// From the rows: the id is the first three characters of the name (or WPT when there is none) and
// then three digits. The digits are the elevation divided by ten (1234 gives 123, 5 gives 000), or
// else the point number when the elevation is negative or the point is free at 0 (12 gives 012). Ö
// counts as one character.
TEST_F(Course, PointTexts) {
  struct Row {
    const char *name;
    int elev, number;
    const char *shortId;
  } rows[] = {
      {"Alpenblick", 1234, 1, "Alp123"},
      {"", 0, 3, "WPT003"},
      {"", 2000, 2, "WPT200"},  // a free point with an elevation keeps it
      {"Öschinen", 1600, 1, "Ösc160"},  // characters, not bytes
      {"Ab", 5, 4, "Ab000"},
      {"Niesen", -20, 12, "Nie012"},
  };
  for (const Row &r : rows) {
    routePointT p;
    p.Number = r.number;
    p.SetData(r.name, r.elev, 7.5, 46.5);
    EXPECT_EQ(p.ShortId(), r.shortId) << r.name;
  }
  routePointT free;
  free.Number = 3;
  free.SetData("", 0, 7.5, 46.25);
  // A free point shows as its position, and its label puts the short id before it.
  EXPECT_EQ(free.DisplayName(), PositionToStr(false, 7.5, 46.25));
  EXPECT_EQ(free.LabelText(), "WPT003| " + free.DisplayName());
}

// The table holds a header, one row per point and a Total row, so three points give five rows.
TEST_F(Course, ThreePointsOpenAndClosed) {
  Add("A", 1000, 7.0, 46.0);
  Add("B", 1100, 7.1, 46.0);
  Add("", 0, 7.1, 46.1);
  const std::string ab = Km(7.0, 46.0, 7.1, 46.0), bc = Km(7.1, 46.0, 7.1, 46.1), ca = Km(7.1, 46.1, 7.0, 46.0);

  courseTableT t = course_.Table();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], (std::vector<std::string>{"No.", "Name", "Distance", ""}));
  EXPECT_EQ(t[1][0], "1");
  EXPECT_EQ(t[1][1], "A, " + PositionToStr(false, 7.0, 46.0));
  EXPECT_EQ(t[1][2], "") << "an open course's first point has no leg";
  EXPECT_EQ(t[1][3], "") << "no share and no angle";
  EXPECT_EQ(t[2][2], ab);
  EXPECT_NE(t[2][3].find(", "), std::string::npos) << "share and angle at B: " << t[2][3];
  EXPECT_NE(t[2][3].find("°"), std::string::npos);
  EXPECT_EQ(t[3][1], PositionToStr(false, 7.1, 46.1)) << "a free point shows its position only";
  EXPECT_EQ(t[3][2], bc);
  EXPECT_EQ(t[3][3].find("°"), std::string::npos) << "no angle at the finish: " << t[3][3];
  EXPECT_EQ(t[4][1], "Total");

  course_.Closed = true;
  t = course_.Table();
  EXPECT_EQ(t[1][2], ca) << "the closing leg C to A stands in A's row";
  for (int r = 1; r <= 3; ++r) EXPECT_NE(t[r][3].find("°"), std::string::npos) << "angle in row " << r;
  // The shares add up to 100 %.
  double sum = 0;
  // stod reads only the leading share of the "share, angle" cell.
  for (int r = 1; r <= 3; ++r) sum += std::stod(t[r][3]);
  EXPECT_NEAR(sum, 100.0, 0.2);
  // The right angle at B (lon steps east, then north).
  EXPECT_NE(t[2][3].find("90."), std::string::npos) << t[2][3];
}

// With two points the second carries the whole distance, so its share is 100.0 % and no angle is
// shown.
TEST_F(Course, TwoPointsAndDegenerateCourses) {
  Add("A", 1000, 7.0, 46.0);
  Add("B", 1100, 7.1, 46.0);
  courseTableT t = course_.Table();
  EXPECT_EQ(t[1][3], "");
  EXPECT_EQ(t[2][3], "100.0%") << "no angle with two points";

  // Two points on one place: 0 km legs show nothing, the total 0 divides nothing.
  courseT same;
  same.Append().SetData("A", 1000, 7.0, 46.0);
  same.Append().SetData("A", 1000, 7.0, 46.0);
  for (bool closed : {false, true}) {
    same.Closed = closed;
    t = same.Table();
    for (size_t r = 1; r + 1 < t.size(); ++r) {
      EXPECT_EQ(t[r][2], "") << closed;
      EXPECT_EQ(t[r][3], "") << closed;
    }
    EXPECT_EQ(t.back()[2], "");
    for (const courseShapeT &s : CourseShapes(same)) EXPECT_TRUE(std::isfinite(s.LengthKm));
  }
  // A point dropped onto its neighbour: no NaN in shares or angles.
  courseT three;
  three.Append().SetData("A", 1000, 7.0, 46.0);
  three.Append().SetData("A", 1000, 7.0, 46.0);
  three.Append().SetData("C", 900, 7.1, 46.1);
  three.Closed = true;
  for (const auto &row : three.Table())
    for (const std::string &cell : row) EXPECT_EQ(cell.find("nan"), std::string::npos) << cell;
}

// Remove answers false for a point the course does not hold. It renumbers the rest (C becomes 2)
// and leaves the remaining objects where they were.
TEST_F(Course, RemoveRenumbersAndForgetsThePoint) {
  routePointT &a = Add("A", 1000, 7.0, 46.0);
  routePointT &b = Add("B", 1100, 7.1, 46.0);
  routePointT &c = Add("C", 1200, 7.2, 46.0);
  routePointT stranger;
  EXPECT_FALSE(course_.Remove(&stranger));
  EXPECT_TRUE(course_.Remove(&b));
  ASSERT_EQ(course_.Count(), 2);
  EXPECT_EQ(&course_.At(0), &a);
  EXPECT_EQ(&course_.At(1), &c);
  EXPECT_EQ(c.Number, 2);
  EXPECT_EQ(course_.IndexOf(&b), -1);
  // Hit test: the label box stands on the anchor; later points lie on top.
  a.SetAnchor(100, 100);
  c.SetAnchor(105, 100);
  // The point at 103, 95 lies in both label boxes, and the later point, C, wins. The point at 90,
  // 90 is outside C's box, so A is found.
  EXPECT_EQ(course_.HitTest(103, 95), &c);
  EXPECT_EQ(course_.HitTest(100, 100), nullptr) << "the anchor row is below the box";
  EXPECT_EQ(course_.HitTest(90, 90), &a);
}

// With one point there is nothing to draw. The open course puts a start sector on point 0, a cross
// line and a finish sector on the last point, and a sector with both neighbours on each inner
// point. The closed course moves the finish to point 0, with point 2 as its neighbour, and gives
// point 2 a sector whose next is point 0.
TEST_F(Course, ShapesOfOpenAndClosedCourses) {
  using K = courseShapeT;
  Add("A", 0, 7.0, 46.0);
  EXPECT_TRUE(CourseShapes(course_).empty());
  Add("B", 0, 7.1, 46.0);
  Add("C", 0, 7.1, 46.1);
  auto kinds = [](const std::vector<courseShapeT> &v) {
    std::vector<std::tuple<int, int, int, int>> out;
    for (const courseShapeT &s : v) out.emplace_back(s.Kind, s.Point, s.Prev, s.Next);
    return out;
  };
  using T = std::vector<std::tuple<int, int, int, int>>;
  EXPECT_EQ(kinds(CourseShapes(course_)), (T{{K::skSectorEC, 0, 1, 1},
                                             {K::skCrossLineEC, 2, 1, 1},
                                             {K::skFinishSectorEC, 2, 1, 1},
                                             {K::skSectorEC, 1, 0, 2}}));
  course_.Closed = true;
  EXPECT_EQ(kinds(CourseShapes(course_)), (T{{K::skSectorEC, 0, 1, 1},
                                             {K::skCrossLineEC, 0, 2, 2},
                                             {K::skFinishSectorEC, 0, 2, 2},
                                             {K::skSectorEC, 1, 0, 2},
                                             {K::skSectorEC, 2, 1, 0}}));
}

// A single point returns false without calling the saver. Three points call it once, with the
// short ids and the closed flag. Once the saver is reset to nullptr the export fails. Bravo at 600
// m becomes Bra060.
TEST_F(Course, ExportGivesTheShortIdsAndTheKindOfCourse) {
  std::vector<std::vector<CoursePointT>> saved;
  std::vector<bool> closed;
  SetCourseExport([&](const std::vector<CoursePointT> &c, bool cl) {
    saved.push_back(c);
    closed.push_back(cl);
    return true;
  });
  Add("Alpenblick", 1234, 7.0, 46.0);
  EXPECT_FALSE(ExportPlannedCourse(course_)) << "one point exports nothing";
  EXPECT_TRUE(saved.empty());
  Add("Bravo", 600, 7.1, 46.0);
  Add("", 0, 7.1, 46.1);
  course_.Closed = true;
  EXPECT_TRUE(ExportPlannedCourse(course_));
  SetCourseExport(nullptr);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(closed[0]);
  ASSERT_EQ(saved[0].size(), 3u);
  EXPECT_EQ(saved[0][0].id, "Alp123");
  EXPECT_EQ(saved[0][0].name, "Alpenblick");
  EXPECT_EQ(saved[0][0].altitude, 1234);
  EXPECT_EQ(saved[0][1].id, "Bra060");
  EXPECT_EQ(saved[0][2].id, "WPT003");
  EXPECT_EQ(saved[0][2].name, PositionToStr(false, 7.1, 46.1));
  EXPECT_FALSE(ExportPlannedCourse(course_)) << "no saver registered";
}

}  // namespace
