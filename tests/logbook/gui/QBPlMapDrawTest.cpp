// The place map drawn into memory bitmaps and probed at the projected
// positions: place colours by kind, the selected place, places without a
// position, the graticule, and the course's line, sectors and finish.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "app/QBCnvLib.h"
#include "logbook/gui/QBPlMapDraw.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"
#include "support/ChartLabelChecks.h"
#include "support/DisplaySettingsGuard.h"
#include "support/GuiTest.h"
#include "support/PrintChecks.h"
#include "support/TestSupport.h"

namespace {

struct Rgb {
  int r, g, b;
};
constexpr Rgb kWhite{255, 255, 255}, kGrey{128, 128, 128}, kRed{255, 0, 0}, kMaroon{128, 0, 0},
    kLime{0, 255, 0}, kAqua{0, 255, 255}, kTeal{0, 128, 128}, kBlue{0, 0, 255};

class Canvas {
 public:
  Canvas(int w, int h, const std::function<void(wxDC &)> &paint) : bitmap_(w, h, 24) {
    wxMemoryDC dc(bitmap_);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    paint(dc);
    dc.SelectObject(wxNullBitmap);
    image_ = bitmap_.ConvertToImage();
  }
  bool Near(int x, int y, Rgb c, int tol = 30) const {
    if (x < 0 || y < 0 || x >= image_.GetWidth() || y >= image_.GetHeight()) return false;
    return std::abs(image_.GetRed(x, y) - c.r) <= tol && std::abs(image_.GetGreen(x, y) - c.g) <= tol &&
           std::abs(image_.GetBlue(x, y) - c.b) <= tol;
  }
  // Pixels of colour c in the square of radius r around (x, y).
  int CountAround(int x, int y, int r, Rgb c, int tol = 30) const {
    int n = 0;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) n += Near(x + dx, y + dy, c, tol) ? 1 : 0;
    return n;
  }
  void Save(const std::string &path) const { image_.SaveFile(path, wxBITMAP_TYPE_PNG); }

 private:
  wxBitmap bitmap_;
  wxImage image_;
};

class PlaceMapDraw : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    Units() = qbUnitsT{};
    Units().CoordFormat = 1;
    SetCnvLocale(CnvLocaleT{});
    LangLoadErrorT err;
    SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / "QBWResEN.lng", &err));
    map_.SetScreen(0, 0, 600, 450);
    map_.SetArea(7, 46, 8, 47);
  }
  Canvas Draw(const std::vector<plMapPlaceT> &places, long long actual, const courseT *course = nullptr) {
    return Canvas(600, 450, [&](wxDC &dc) {
      DrawMap(dc, wxFont(wxFontInfo(8)), map_, wxRect(0, 0, 600, 450), places, actual, course);
    });
  }
  wxPoint At(double lon, double lat) const {
    int x = 0, y = 0;
    map_.WgsToScreen(lon, lat, x, y);
    return {x, y};
  }

  DisplaySettingsGuard settings_;
  wgsDisplayMapT map_;
};

TEST_F(PlaceMapDraw, EachKindInItsFillAndTheSelectedInRed) {
  struct Row {
    plMapPlaceT place;
    Rgb fill;
  } rows[] = {
      {{1, "Both", 7.2, 46.2, 0, true, true}, kMaroon},
      {{2, "Start", 7.4, 46.3, 0, true, false}, kLime},
      {{3, "Land", 7.6, 46.4, 0, false, true}, kAqua},
      {{4, "Other", 7.8, 46.5, 0, false, false}, kLime},
      {{5, "Picked", 7.3, 46.7, 0, true, false}, kRed},  // selected
  };
  std::vector<plMapPlaceT> places;
  for (const Row &r : rows) places.push_back(r.place);
  const Canvas c = Draw(places, 5);
  for (const Row &r : rows) {
    const wxPoint p = At(r.place.lon, r.place.lat);
    // The marker's inside (the black frame around it left out).
    EXPECT_GE(c.CountAround(p.x, p.y, 1, r.fill, 20), 4) << r.place.name;
  }
  // Unselected, the same place is lime again.
  const Canvas plain = Draw(places, 0);
  const wxPoint p = At(7.3, 46.7);
  EXPECT_EQ(plain.CountAround(p.x, p.y, 1, kRed, 20), 0);
  EXPECT_GE(plain.CountAround(p.x, p.y, 1, kLime, 20), 4);
}

// Seen from far away (the world view) places of one valley fall on one
// spot: the first name is written, the others do not print over it; apart,
// every name shows.
TEST_F(PlaceMapDraw, NamesOnOneSpotAreWrittenOnce) {
  map_.SetArea(-180, -80, 180, 80);
  const std::vector<plMapPlaceT> one = {{1, "Niesen", 7.6514, 46.6453, 0, true, false}};
  std::vector<plMapPlaceT> valley = one;
  valley.push_back({2, "Niesen Kulm", 7.6515, 46.6454, 0, true, false});
  valley.push_back({3, "Wimmis", 7.6389, 46.6760, 0, true, false});
  const Canvas single = Draw(one, 0), crowded = Draw(valley, 0);
  const wxPoint p = At(7.6514, 46.6453);
  int differ = 0;
  for (int y = p.y - 4; y < p.y + 20; ++y)
    for (int x = p.x - 4; x < p.x + 100; ++x) differ += single.Near(x, y, kWhite, 0) != crowded.Near(x, y, kWhite, 0);
  EXPECT_EQ(differ, 0) << "names printed over each other";
  // Apart (the valley close up) each name is written.
  map_.SetArea(7.5, 46.5, 7.8, 46.8);
  const Canvas near = Draw({valley[0], valley[2]}, 0), alone = Draw({valley[0]}, 0);
  const wxPoint w = At(7.6389, 46.6760);
  int text = 0;
  for (int y = w.y; y < w.y + 14; ++y)
    for (int x = w.x + 4; x < w.x + 40; ++x) text += !near.Near(x, y, kWhite, 60) && alone.Near(x, y, kWhite, 60);
  EXPECT_GT(text, 10) << "Wimmis written";
}

// The legend and the scale bar keep above the longitude labels at the
// bottom; a name keeps off the markers of places beside it and inside the
// map at its right edge; no text runs into another.
TEST_F(PlaceMapDraw, TextsKeepClearOfEachOtherAndOfTheMarkers) {
  const std::vector<plMapPlaceT> places = {
      {1, "101_Hinterzarten", 7.30, 46.50, 0, true, false},
      {2, "Feldberg", 7.33, 46.50, 0, true, true},
      {3, "Titisee", 7.36, 46.505, 0, false, true},
      {4, "Rand am Ostende", 7.99, 46.70, 0, true, false},
      {5, "Ganz unten", 7.50, 46.01, 0, false, false},
  };
  const wxRect rect(0, 0, 600, 450);
  const qbtest::DrawnPageT drawn = qbtest::DrawnOnBitmap(rect.GetSize(), [&](wxDC &dc) {
    DrawMap(dc, wxFont(wxFontInfo(8)), map_, rect, places, 0, nullptr);
  });
  EXPECT_EQ(qbtest::TextFaults(drawn, rect.width, rect.height), "");
  std::set<std::string> lonLabels;
  bool legend = false, edge = false;
  for (const auto &t : drawn.texts) {
    if (t.turned) lonLabels.insert(t.text);
    legend = legend || t.text.rfind(GetLangStr(4350), 0) == 0;
    edge = edge || t.text == "Rand am Ostende";
  }
  // The map shows 6.5 to 8.5 degrees east: the labels of 7 and 8 stay,
  // that of 7.5 would cover the marker of "Ganz unten".
  EXPECT_EQ(lonLabels, (std::set<std::string>{"7.0°E", "8.0°E"}));
  EXPECT_TRUE(legend);
  EXPECT_TRUE(edge) << "a name at the map's right edge is written inside it";
}

// The whole world, as the map opens: the parallels crowd towards the poles
// and the meridians' labels meet at the date line; a label that would run
// into another is left out, on a small window and on a large one.
TEST_F(PlaceMapDraw, OnTheWholeWorldNoGridLabelRunsIntoAnother) {
  const std::vector<plMapPlaceT> places = {{1, "Niesen", 7.65, 46.65, 0, true, false},
                                           {2, "Fiesch", 8.14, 46.40, 0, false, true}};
  for (const wxSize size : {wxSize(600, 450), wxSize(1250, 780)}) {
    wgsDisplayMapT map;
    map.SetScreen(0, 0, size.x, size.y);
    map.SetArea(kWorldArea[0], kWorldArea[1], kWorldArea[2], kWorldArea[3]);
    const wxRect rect(size);
    const qbtest::DrawnPageT drawn = qbtest::DrawnOnBitmap(size, [&](wxDC &dc) {
      DrawMap(dc, wxFont(wxFontInfo(8)), map, rect, places, 2, nullptr);
    });
    EXPECT_EQ(qbtest::TextFaults(drawn, rect.width, rect.height), "") << size.x << "x" << size.y;
    int parallels = 0;
    for (const auto &t : drawn.texts) parallels += !t.turned && t.text.find("°N") != std::string::npos ? 1 : 0;
    EXPECT_GE(parallels, 3) << "the parallels keep labels where there is room";
  }
}

// The grid's labels read as the places' positions are written, to just
// the digits the grid's step needs ("46.05°N", "46°03'N", never
// "46.050000°N" or "46°03.0000'N"), in every coordinate format the
// settings offer (the Swiss grid's and UTM's in decimal degrees), from a
// degree's lines down to a thousandth's, with a decimal comma in the
// locale.
TEST_F(PlaceMapDraw, GridLabelsReadAsThePositionsWithTheDigitsTheStepNeeds) {
  CnvLocaleT comma;
  comma.DecimalSeparator = ',';
  SetCnvLocale(comma);
  const struct {
    double west, south, east, north;
  } areas[] = {{5, 45, 10, 48}, {7, 46, 7.2, 46.15}, {7.4, 46.5, 7.41, 46.507}};
  for (int coord = 0; coord <= 4; ++coord)
    for (const auto &a : areas) {
      Units().CoordFormat = static_cast<std::uint8_t>(coord == 0 || coord == 4 ? 1 : coord);
      const std::string position = PositionToStr(true, a.west, a.south);
      Units().CoordFormat = static_cast<std::uint8_t>(coord);
      SCOPED_TRACE("coordinate format " + std::to_string(coord) + " from " + position);
      wgsDisplayMapT map;
      map.SetScreen(0, 0, 600, 450);
      map.SetArea(a.west, a.south, a.east, a.north);
      const qbtest::DrawnPageT drawn = qbtest::DrawnOnBitmap({600, 450}, [&](wxDC &dc) {
        DrawMap(dc, wxFont(wxFontInfo(8)), map, wxRect(0, 0, 600, 450), {}, 0, nullptr);
      });
      std::vector<qbtest::DrawnTextT> meridians, parallels;
      for (const auto &t : drawn.texts)
        if (t.turned)
          meridians.push_back(t);
        else if (t.text.rfind(GetLangStr(4350), 0) != 0 && t.text.rfind(GetLangStr(4351), 0) != 0)
          parallels.push_back(t);
      std::sort(meridians.begin(), meridians.end(), [](const auto &x, const auto &y) { return x.left < y.left; });
      std::sort(parallels.begin(), parallels.end(), [](const auto &x, const auto &y) { return x.top > y.top; });
      std::vector<std::string> lon, lat;
      for (const auto &t : meridians) lon.push_back(t.text);
      for (const auto &t : parallels) lat.push_back(t.text);
      EXPECT_GE(lon.size(), 2u);
      EXPECT_GE(lat.size(), 2u);
      EXPECT_EQ(qbtest::AxisLabelFaults(lon, true, position), "");
      EXPECT_EQ(qbtest::AxisLabelFaults(lat, false, position), "");
    }
}

TEST_F(PlaceMapDraw, GraticuleInGreyWithASolidPrimeMeridian) {
  // Half a degree: lines every 0.1 degree.
  const Canvas c = Draw({}, 0);
  // A sloped line is smoothed over two pixel rows: grey between 128 and
  // about 200, with no tint.
  int greyOnLine = 0;
  const wxPoint p = At(7.5, 46.5);
  for (int dx = -60; dx <= 60; ++dx) {
    bool grey = false;
    for (int dy = -1; dy <= 1; ++dy) grey = grey || c.Near(p.x + dx, p.y + dy, {164, 164, 164}, 40);
    greyOnLine += grey ? 1 : 0;
  }
  EXPECT_GT(greyOnLine, 20) << "the dotted parallel 46.5";
  // Around the prime meridian and the equator the lines are solid.
  map_.SetArea(-1, -1, 1, 1);
  const Canvas z = Draw({}, 0);
  const wxPoint o = At(0, 0);
  int solid = 0;
  for (int dy = -100; dy <= 100; ++dy) solid += z.Near(o.x, o.y + dy, kGrey, 10) || z.Near(o.x - 1, o.y + dy, kGrey, 10) ? 1 : 0;
  EXPECT_GT(solid, 190) << "solid prime meridian";
}

TEST_F(PlaceMapDraw, CourseLineSectorsAndFinish) {
  courseT course;
  course.Append().SetData("A", 1000, 7.2, 46.3);
  course.Append().SetData("B", 1000, 7.8, 46.3);
  course.Append().SetData("C", 1000, 7.5, 46.8);
  course.Closed = false;
  map_.SetArea(7.1, 46.2, 7.9, 46.9);
  const Canvas c = Draw({}, 0, &course);
  // The red line half way from A to B.
  const wxPoint m = At(7.5, 46.3);
  EXPECT_GT(c.CountAround(m.x, m.y, 3, kRed, 40), 3);
  // Teal sector at B (the inner turnpoint), facing away from A and C:
  // 1 km to its south-east lies on or inside its arc.
  const wxPoint b = At(7.8, 46.3);
  const int r = map_.KmToPixels(1.0);
  ASSERT_GT(r, 5);
  EXPECT_GT(c.CountAround(b.x, b.y, r + 2, kTeal, 40), 5);
  // The finish at C: a blue cross line and sector.
  const wxPoint f = At(7.5, 46.8);
  EXPECT_GT(c.CountAround(f.x, f.y, r + 2, kBlue, 40), 5);
  // Closed: the finish moves to A.
  course.Closed = true;
  const Canvas closed = Draw({}, 0, &course);
  const wxPoint a = At(7.2, 46.3);
  EXPECT_GT(closed.CountAround(a.x, a.y, r + 2, kBlue, 40), 5);
  // The closing leg C to A is red half way.
  const wxPoint ca = At(7.35, 46.55);
  EXPECT_GT(closed.CountAround(ca.x, ca.y, 4, kRed, 40), 3);
  EXPECT_EQ(c.CountAround(ca.x, ca.y, 4, kRed, 40), 0) << "an open course does not return";
}

TEST_F(PlaceMapDraw, DegenerateCoursesDrawWithoutFault) {
  courseT course;
  course.Append().SetData("A", 1000, 7.5, 46.5);
  course.Append().SetData("A", 1000, 7.5, 46.5);
  for (bool closed : {false, true}) {
    course.Closed = closed;
    const Canvas c = Draw({}, 0, &course);
    const wxPoint a = At(7.5, 46.5);
    EXPECT_GT(c.CountAround(a.x, a.y, map_.KmToPixels(1.0) + 2, kBlue, 40), 0);
  }
}

}  // namespace
