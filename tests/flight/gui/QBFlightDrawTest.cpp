// The barogram, track chart and task graphic drawn into memory bitmaps and
// probed: a short span of pixels, never a single one, so dotted and
// smoothed lines are found wherever their dots fall.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../FlightDrawFixture.h"
#include "support/ChartLabelChecks.h"
#include "flight/QBFlightAnalysis.h"
#include "flight/QBIgcLib.h"
#include "flight/gui/QBFlightDraw.h"
#include "platform/geodesy/Geoframe.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiTest.h"
#include "support/PrintChecks.h"
#include "support/TestSupport.h"

namespace {

struct Rgb {
  int r, g, b;
};
constexpr Rgb kFuchsia{255, 0, 255}, kGreen{0, 128, 0}, kRed{255, 0, 0}, kTeal{0, 128, 128}, kBlue{0, 0, 255};
constexpr Rgb kBlack{0, 0, 0};

// A white bitmap drawn into by `paint`.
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
  bool Near(int x, int y, Rgb c, int tolerance = 40) const {
    if (x < 0 || y < 0 || x >= image_.GetWidth() || y >= image_.GetHeight()) return false;
    return std::abs(image_.GetRed(x, y) - c.r) <= tolerance && std::abs(image_.GetGreen(x, y) - c.g) <= tolerance &&
           std::abs(image_.GetBlue(x, y) - c.b) <= tolerance;
  }
  // Any pixel of colour c in the column x from y0 to y1.
  bool InColumn(int x, int y0, int y1, Rgb c, int tolerance = 40) const {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (int dx = -1; dx <= 1; ++dx)
        if (Near(x + dx, y, c, tolerance)) return true;
    return false;
  }
  void Save(const char *path) const { image_.SaveFile(path, wxBITMAP_TYPE_PNG); }
  // Any pixel that is not white inside the box.
  bool Inked(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (!Near(x, y, {255, 255, 255}, 8)) return true;
    return false;
  }

 private:
  wxBitmap bitmap_;
  wxImage image_;
};

// One graph of a flight over 600 x 200 pixels.
struct Graph {
  baroViewT view;
  flScaleT scale;
  flightLookT look;
  Graph(flDataT &f, int kind, std::int32_t min, std::int32_t max) {
    look.Font = wxFont(wxFontInfo(8));
    view.Flight = &f;
    view.Time.Rect = {40, 20, 640, 220};
    ScaleAxis(skTimeEC, f.flRStart, f.flRStart + f.flRTime, view.Time, view.Settings, view.Units);
    scale.Rect = view.Time.Rect;
    ScaleAxis(kind, min, max, scale, view.Settings, view.Units);
  }
  Canvas Draw(int kind) const {
    return Canvas(700, 260, [&](wxDC &dc) { DrawGraph(dc, look, view, kind, scale, 0, 0, {}); });
  }
};

class FlightDrawTest : public GuiTest {};

// The track chart of a flight over 500 x 400 pixels, fitted to its track
// at one scale.
struct Chart {
  trackPointsT points;
  trackChartT chart;
  flightLookT look;
  const flRectT rect{0, 0, 500, 400};
  flRectT plot;
  explicit Chart(const flDataT &f) : points(TrackPoints(f, 1)) {
    chart.Flight = &f;
    chart.Points = &points;
    look.Font = wxFont(wxFontInfo(8));
  }
  void Draw(wxDC &dc, const placeTextFnT &placeText = {}) {
    plot = ChartPlotRect(dc, rect, look);
    chart.Axes = FitEqualScale(points.Extents, plot.Width(), plot.Height());
    DrawTrackChart(dc, rect, look, chart, placeText);
  }
};

TEST_F(FlightDrawTest, TakeOffAndLandingLinesAtTheirSamples) {
  auto f = MakeFlight(3000, 1);
  for (std::size_t i = 0; i < 3000; ++i) f->Alti()[i] = 600;  // the curve keeps to the bottom
  f->AltMin = 600, f->AltMax = 2000;
  f->TOIdx = 500, f->LdIdx = 2400;
  Graph g(*f, skAltiEC, 600, 2000);
  const Canvas c = g.Draw(skAltiEC);
  for (std::int32_t i : {500, 2400}) {
    const int x = SampleX(g.view, i);
    EXPECT_TRUE(c.InColumn(x, 40, 120, kGreen)) << i;
  }
  EXPECT_FALSE(c.InColumn(SampleX(g.view, 1500), 40, 120, kGreen));
}

TEST_F(FlightDrawTest, AltitudeColourAt2500mWithFixedBands) {
  auto f = MakeFlight(600, 1);
  for (std::size_t i = 0; i < 600; ++i) f->Alti()[i] = 2500;
  f->AltMin = f->AltMax = 2500;
  Graph g(*f, skAltiEC, 2500, 2500);
  g.view.Settings.Alti = 1;
  const int y = ValueY(g.scale, 2500);
  const Canvas c = g.Draw(skAltiEC);
  EXPECT_TRUE(c.InColumn(SampleX(g.view, 300), y - 2, y + 2, kFuchsia, 30));
  EXPECT_TRUE(c.InColumn(SampleX(g.view, 300), y - 2, y + 2, kBlack, 60));  // the outline
}

TEST_F(FlightDrawTest, MarksStandOnTheBottom) {
  auto f = MakeFlight(600, 1);
  f->SetmrkCnt(2);
  f->Mark()[0] = {100, mfEvent};
  f->Mark()[1] = {400, mfJoin};
  Graph g(*f, skAltiEC, 1000, 1000);
  const Canvas c = g.Draw(skAltiEC);
  const int bottom = g.scale.Rect.Bottom;
  EXPECT_TRUE(c.InColumn(SampleX(g.view, 100), bottom - 8, bottom - 2, kBlack, 60));
  EXPECT_FALSE(c.InColumn(SampleX(g.view, 250), bottom - 8, bottom - 2, kBlack, 60));
  const int y = ValueY(g.scale, 1000);
  EXPECT_TRUE(c.InColumn(SampleX(g.view, 400), y + 2, y + 4, kBlack, 60));  // the join box below the curve
}

TEST_F(FlightDrawTest, TemperatureLineOnlyWithItsRecordMode) {
  auto f = MakeFlight(600, 1, rmAltiSpeedEC);
  for (std::size_t i = 0; i < 600; ++i) f->Temp()[i] = 10;
  f->TempMin = 0, f->TempMax = 30;
  auto &extra = f->AddExtData(std::make_unique<FlExtDataCT>("outside", 3));
  extra.SetLength(600);
  for (std::int32_t i = 0; i < 600; ++i) extra.SetValue(i, 20);
  extra.Color = clTeal;
  Graph g(*f, skTempEC, 0, 30);
  const int x = SampleX(g.view, 300), yMain = ValueY(g.scale, 10), yExtra = ValueY(g.scale, 20);
  const Canvas without = g.Draw(skTempEC);
  EXPECT_TRUE(without.InColumn(x, yExtra - 1, yExtra + 1, kTeal));
  EXPECT_FALSE(without.InColumn(x, yMain - 2, yMain + 2, kBlack, 60));
  f->SetRecMode(rmAltiTempEC);
  const Canvas with = g.Draw(skTempEC);
  EXPECT_TRUE(with.InColumn(x, yMain - 2, yMain + 2, kBlack, 60));
}

TEST_F(FlightDrawTest, NoFixPointsAreAbsentFromTheChart) {
  // Eastward along 46.0 N, then north-east; fixes 40..59 without GPS fix
  // carry a made-up position north of the start, inside the extents.
  auto f = MakeFlight(100, 1);
  AddTrack(*f, 8.0, 46.0, 0.002, 0.0);
  for (std::size_t i = 60; i < 100; ++i) f->Track()[i].trLat = 46.0 + (i - 60) * 0.002;
  for (std::size_t i = 40; i < 60; ++i) f->Track()[i].trLon = 8.01, f->Track()[i].trLat = 46.06;
  f->SetmrkCnt(2);
  f->Mark()[0] = {40, mfNoFixBegin};
  f->Mark()[1] = {60, mfNoFixEnd};
  Chart chart(*f);
  const Canvas c(500, 400, [&](wxDC &dc) { chart.Draw(dc); });
  double hiddenX = 0, hiddenY = 0;
  ChartPoint(8.01, 46.06, chart.points.Frame, hiddenX, hiddenY);
  const flPointT hidden = ChartPixel(chart.chart.Axes, chart.plot, hiddenX, hiddenY);
  const flPointT shown = ChartPixel(chart.chart.Axes, chart.plot, chart.points.X[80], chart.points.Y[80]);
  EXPECT_TRUE(c.Inked(shown.X - 2, shown.Y - 2, shown.X + 2, shown.Y + 2));
  // Only the grid may cross the hidden fixes' spot.
  int coloured = 0;
  for (int y = hidden.Y - 3; y <= hidden.Y + 3; ++y)
    for (int x = hidden.X - 3; x <= hidden.X + 3; ++x)
      coloured += !c.Near(x, y, {255, 255, 255}, 8) && !c.Near(x, y, {192, 192, 192}, 8);
  EXPECT_EQ(coloured, 0);
}

TEST_F(FlightDrawTest, WaypointLabelsOnScreenKeepClearOfEachOther) {
  // A declared task gives take-off and start at one place; here two
  // turnpoints, the goal and the landing lie beside it in the chart's
  // corner, so six labels of two lines each want the same spot.
  auto f = MakeFlight(100, 1);
  AddTrack(*f, 8.0, 46.0, 0.002, 0.001);
  f->SetWPCnt(7);
  f->WP()[0] = Waypoint(wkTakeoffEC, 0, 8.0, 46.0, 1);
  f->WP()[1] = Waypoint(wkStartEC, 0, 8.0, 46.0, 1);
  f->WP()[2] = Waypoint(wkTurnpointEC, 20, 8.0006, 46.0002, 2);
  f->WP()[3] = Waypoint(wkTurnpointEC, 50, 8.1, 46.05, 3);
  f->WP()[4] = Waypoint(wkTurnpointEC, 70, 8.0003, 45.9998, 4);
  f->WP()[5] = Waypoint(wkGoalEC, 90, 8.001, 46.0005, 5);
  f->WP()[6] = Waypoint(wkLandingEC, 99, 8.001, 46.0005, 5);
  Chart chart(*f);
  const placeTextFnT place = [](const flWPRecT &w, int) { return "Place " + std::to_string(w.wpPlNr); };
  const qbtest::DrawnPageT drawn = qbtest::DrawnOnBitmap({500, 400}, [&](wxDC &dc) { chart.Draw(dc, place); });
  // Every waypoint's label once; triangles on one another share a label.
  int labels = 0;
  for (const qbtest::DrawnTextT &t : drawn.texts)
    for (std::size_t at = t.text.find('('); at != std::string::npos; at = t.text.find('(', at + 1)) ++labels;
  EXPECT_EQ(labels, 7);
  // Texts only: on screen the grid runs under the labels.
  qbtest::DrawnPageT texts;
  texts.texts = drawn.texts;
  EXPECT_EQ(qbtest::TextFaults(texts, 500, 400), "");
  EXPECT_EQ(qbtest::LineFaults(drawn), "");
}

// Labels of drawn marks that stand further than `lines` line heights from
// the mark drawn last before them (for turned texts: further beside it),
// or that lines run through; `isLabel` picks the labels among the texts.
std::string LabelFaults(const qbtest::DrawnPageT &drawn, double lines,
                        const std::function<bool(const qbtest::DrawnTextT &)> &isLabel) {
  std::string out = qbtest::LineFaults(drawn);
  for (const qbtest::DrawnTextT &t : drawn.texts) {
    if (!isLabel(t)) continue;
    const qbtest::DrawnMarkT *mark = qbtest::MarkBefore(drawn, t);
    if (!mark) {
      out += "no mark before " + t.text + "\n";
      continue;
    }
    const auto [dx, dy] = qbtest::Apart(*mark, t);
    if ((t.turned ? dx : std::max(dx, dy)) > lines * t.line)
      out += t.text + " stands " + std::to_string(dx) + "," + std::to_string(dy) + " from its mark\n";
  }
  return out;
}

// A take-off in the middle of its thermal: the track circles the take-off
// three times before it leaves east; the landing lies at its end. Each
// label stands beside its triangle, the track runs through none.
TEST_F(FlightDrawTest, TrackChartLabelsStandBesideTheirTriangleClearOfTheTrack) {
  auto f = MakeFlight(200, 1);
  f->AltMax = 3000;  // the track in colour, not the light grid's silver
  f->DataTypes.Include(dtTrackEC);
  for (std::size_t i = 0; i < 200; ++i) {
    auto &fix = f->Track()[i];
    const double a = 2 * M_PI * static_cast<double>(i) / 40;
    fix.trLon = i < 120 ? 8.0 + 0.01 * std::cos(a) : 8.01 + 0.002 * static_cast<double>(i - 120);
    fix.trLat = i < 120 ? 46.0 + 0.007 * std::sin(a) : 46.0;
  }
  f->SetWPCnt(2);
  f->WP()[0] = Waypoint(wkTakeoffEC, 0, 8.0, 46.0, 1);
  f->WP()[1] = Waypoint(wkLandingEC, 199, 8.168, 46.0, 2);
  Chart chart(*f);
  const placeTextFnT place = [](const flWPRecT &w, int) { return "Meadow by the lake " + std::to_string(w.wpPlNr); };
  const qbtest::DrawnPageT drawn = qbtest::DrawnOnBitmap({500, 400}, [&](wxDC &dc) { chart.Draw(dc, place); });
  int labels = 0;
  EXPECT_EQ(LabelFaults(drawn, 5,
                        [&labels](const qbtest::DrawnTextT &t) {
                          labels += t.text.rfind("(", 0) == 0;
                          return t.text.rfind("(", 0) == 0 || t.text.rfind("Meadow ", 0) == 0;
                        }),
            "");
  EXPECT_EQ(labels, 2);
}

// A flight that glides down and lands in the valley: the curve runs flat
// near the graph's bottom at the landing, where the landing's place would
// run up its time line. The place stands above the curve beside its line,
// each label beside its square, the curve runs through none.
TEST_F(FlightDrawTest, BarogramPlacesAndLabelsStandClearOfTheCurve) {
  auto f = MakeFlight(600, 10);
  for (std::size_t i = 0; i < 600; ++i) f->Alti()[i] = i < 500 ? 1500 - static_cast<int>(i) * 8 / 5 : 700;
  f->AltMin = 700, f->AltMax = 1500;
  f->TOIdx = 20, f->LdIdx = 500;
  f->flSTime = f->flRStart;
  f->SetWPCnt(2);
  f->WP()[0] = Waypoint(wkTakeoffEC, 200, 8.0, 46.0, 1);
  f->WP()[1] = Waypoint(wkLandingEC, 5000, 8.1, 46.0, 2);
  SetPrimaryLangModule(
      LangModuleCT::Parse("@LanguageName=Test\n@LanguageId=1033\n4224=Take-off (TO)\n4225=Landing (LA)\n", "test.lng"));
  Graph g(*f, skAltiEC, 700, 1500);
  const placeTextFnT place = [](const flWPRecT &w, int) { return "Landing field " + std::to_string(w.wpPlNr); };
  const qbtest::DrawnPageT drawn = qbtest::DrawnOnBitmap(
      {700, 260}, [&](wxDC &dc) { DrawGraph(dc, g.look, g.view, skAltiEC, g.scale, 0, 0, place); });
  ReleaseLanguage();
  int places = 0, labels = 0;
  EXPECT_EQ(LabelFaults(drawn, 3,
                        [&](const qbtest::DrawnTextT &t) {
                          places += t.turned;
                          labels += t.text == "TO" || t.text == "LA";
                          return t.turned || t.text == "TO" || t.text == "LA";
                        }),
            "");
  EXPECT_EQ(places, 2);
  EXPECT_EQ(labels, 2);
  qbtest::DrawnPageT texts;
  texts.texts = drawn.texts;
  EXPECT_EQ(qbtest::TextFaults(texts, 700, 260), "");
}

// A scale strip shorter than its titles: each title is set smaller (down
// to two thirds), then shortened, then set as small as it takes; it stays
// inside the strip, whole.
TEST_F(FlightDrawTest, SideTitlesFitTheirStripWhole) {
  SetPrimaryLangModule(
      LangModuleCT::Parse("@LanguageName=Test\n@LanguageId=1033\n4043=Speed [%s]\n1895=Spd. [%s]\n", "test.lng"));
  auto f = MakeFlight(600, 1);
  f->DataTypes.Include(dtSpeedEC);
  auto &gsp = f->AddExtData(std::make_unique<FlExtDataCT>("ground speed (GSP)", 2));
  gsp.SetLength(600);
  Graph g(*f, skSpeedEC, 0, 60);
  // The extra channel's name as wide as it is drawn (one point larger).
  wxBitmap probe(10, 10, 24);
  wxMemoryDC measure(probe);
  wxFont bigger = g.look.Font;
  bigger.SetPointSize(g.look.Font.GetPointSize() + 1);
  measure.SetFont(bigger);
  const int full = measure.GetTextExtent("ground speed (GSP)").GetWidth();
  struct Case {
    double share;  // of the name's width
    const char *name;
  };
  const Case cases[] = {{1.5, "ground speed (GSP)"}, {0.8, "ground speed (GSP)"}, {0.4, "GSP"}, {0.2, "GSP"}};
  for (const Case &c : cases) {
    const int height = static_cast<int>(full * c.share);
    const flRectT strip{0, 10, 80, 10 + height};
    const qbtest::DrawnPageT drawn = qbtest::DrawnOnBitmap(
        {120, height + 20}, [&](wxDC &dc) { DrawScale(dc, strip, g.look, g.view, skSpeedEC, g.scale); });
    std::vector<std::string> titles;
    for (const qbtest::DrawnTextT &t : drawn.texts) {
      if (!t.turned) continue;
      titles.push_back(t.text);
      EXPECT_GE(t.top, strip.Top - 0.5) << c.share << " " << t.text;
      EXPECT_LE(t.bottom, strip.Bottom + 0.5) << c.share << " " << t.text;
    }
    ASSERT_EQ(titles.size(), 2u) << c.share;
    EXPECT_TRUE(titles[0] == ChannelTitle(skSpeedEC) || titles[0] == ChannelShortTitle(skSpeedEC))
        << c.share << " " << titles[0];
    EXPECT_EQ(titles[1], c.name) << c.share;
    for (const std::string &t : drawn.cut) EXPECT_EQ(std::count(titles.begin(), titles.end(), t), 0) << c.share;
  }
  ReleaseLanguage();
}

TEST_F(FlightDrawTest, WaypointPlacesOnTheBarogramKeepClearOfEachOther) {
  // Take-off and start at one moment and one place, goal and landing the
  // same at the end: each moment's place runs up its time line once.
  auto f = MakeFlight(100, 1);
  AddTrack(*f, 8.0, 46.0, 0.002, 0.001);
  f->TOIdx = 10, f->LdIdx = 90;
  f->SetWPCnt(5);
  f->WP()[0] = Waypoint(wkTakeoffEC, 10, 8.02, 46.01, 1);
  f->WP()[1] = Waypoint(wkStartEC, 11, 8.02, 46.01, 1);
  f->WP()[2] = Waypoint(wkTurnpointEC, 50, 8.1, 46.05, 2);
  f->WP()[3] = Waypoint(wkGoalEC, 91, 8.18, 46.09, 3);
  f->WP()[4] = Waypoint(wkLandingEC, 91, 8.18, 46.09, 3);
  Graph g(*f, skAltiEC, 600, 2000);
  const placeTextFnT place = [](const flWPRecT &w, int) { return "Place " + std::to_string(w.wpPlNr); };
  const qbtest::DrawnPageT drawn = qbtest::DrawnOnBitmap(
      {700, 260}, [&](wxDC &dc) { DrawGraph(dc, g.look, g.view, skAltiEC, g.scale, 0, 0, place); });
  int places = 0;
  for (const qbtest::DrawnTextT &t : drawn.texts) places += t.text.rfind("Place ", 0) == 0;
  EXPECT_EQ(places, 3);
  qbtest::DrawnPageT texts;
  texts.texts = drawn.texts;
  EXPECT_EQ(qbtest::TextFaults(texts, 700, 260), "");
}

// A task of `type` in `state` over start S, turn points T1 and T2 and goal
// G near 46 N 8 E, each a waypoint with place number 1 to 4.
std::unique_ptr<flDataT> TaskFlight(int type, int state) {
  auto f = MakeFlight(10, 1);
  f->flTaNr = type, f->flTaSucc = state;
  const flWPRecT s = Waypoint(wkStartEC, 10, 8.0, 46.0, 1), t1 = Waypoint(wkTurnpointEC, 20, 8.2, 46.2, 2);
  const flWPRecT t2 = Waypoint(wkTurnpointEC, 30, 8.4, 46.0, 3), g = Waypoint(wkGoalEC, 40, 8.2, 46.02, 4);
  f->SetWPCnt(4);
  f->WP()[0] = s, f->WP()[1] = t1, f->WP()[2] = t2, f->WP()[3] = g;
  f->Task[1] = s, f->Task[2] = t1, f->Task[3] = t2, f->Task[4] = s, f->Task[5] = g;
  return f;
}

// The texts of the task points in a test language.
void SetTaskLanguage() {
  SetPrimaryLangModule(LangModuleCT::Parse("@LanguageName=Test\n@LanguageId=1033\n4221=Turnpoint (TP)\n"
                                           "4222=Start point (SP)\n4223=Goal (G)\n",
                                           "test.lng"));
}

flightLookT SmallLook() {
  flightLookT look;
  look.Font = wxFont(wxFontInfo(8));
  return look;
}

TEST_F(FlightDrawTest, TaskGraphicOfEveryTypeAndState) {
  SetTaskLanguage();
  const flightLookT look = SmallLook();
  const flRectT rect{0, 0, 300, 300};
  for (int type = 0; type <= 8; ++type)
    for (int state = 0; state <= 3; ++state) {
      const auto f = TaskFlight(type, state);
      const taskGraphicT geo = TaskGraphic(*f, rect);
      const Canvas c(300, 300, [&](wxDC &dc) { DrawTaskGraphic(dc, rect, look, *f, {}); });
      // Every flown leg is solid red in its middle.
      for (const tgLegT &leg : geo.Legs) {
        if (!leg.Flown || std::abs(leg.A.X - leg.B.X) + std::abs(leg.A.Y - leg.B.Y) < 10) continue;
        const int mx = (leg.A.X + leg.B.X) / 2, my = (leg.A.Y + leg.B.Y) / 2;
        EXPECT_TRUE(c.InColumn(mx, my - 2, my + 2, kRed)) << type << "/" << state;
      }
      if (type != ttFaiTriangleEC || state != 1) continue;
      // Type 7, state 1: T2-S not flown: red dashes with gaps along its
      // middle, away from the texts at its ends.
      const tgLegT &back = geo.Legs[3];
      ASSERT_EQ(back.A.Y, back.B.Y);
      int red = 0, blank = 0;
      for (int x = back.B.X + 80; x <= back.A.X - 80; ++x) (c.Near(x, back.A.Y, kRed, 60) ? red : blank)++;
      EXPECT_GT(red, 10);
      EXPECT_GT(blank, 5);
      // The teal arc of the partial leg, the sectors and the blue finish mark at S.
      const tgArcT &arc = geo.Arcs.at(0);
      const double mid = (arc.StartDeg + arc.SweepDeg / 2) * M_PI / 180;
      const int ax = arc.Centre.X + static_cast<int>(std::lround(arc.Radius * std::cos(mid)));
      const int ay = arc.Centre.Y - static_cast<int>(std::lround(arc.Radius * std::sin(mid)));
      EXPECT_TRUE(c.InColumn(ax, ay - 3, ay + 3, kTeal, 70));
      const tgSectorT &finish = geo.Sectors.at(3);
      const double d = finish.DirDeg * M_PI / 180;
      const int fx = finish.Centre.X + static_cast<int>(std::lround(finish.Radius * 0.5 * std::cos(d)));
      const int fy = finish.Centre.Y - static_cast<int>(std::lround(finish.Radius * 0.5 * std::sin(d)));
      EXPECT_TRUE(c.Inked(fx - 3, fy - 3, fx + 3, fy + 3));
      EXPECT_TRUE(c.InColumn(geo.FinishLines[0].first.X, geo.FinishLines[0].first.Y - 2, geo.FinishLines[0].first.Y + 2,
                             kBlue, 60));
    }
  ReleaseLanguage();
}

// The task graphic's labels stand beside their points, clear of the legs,
// sectors and lines of every task type and state, on screen and without
// the places.
TEST_F(FlightDrawTest, TaskGraphicLabelsStandBesideTheirPointsClearOfTheLines) {
  SetTaskLanguage();
  const flightLookT look = SmallLook();
  const flRectT rect{0, 0, 300, 300};
  const placeTextFnT place = [](const flWPRecT &w, int) { return "Place " + std::to_string(w.wpPlNr); };
  for (int type = 0; type <= 8; ++type)
    for (int state = 0; state <= 3; ++state) {
      const auto f = TaskFlight(type, state);
      const qbtest::DrawnPageT drawn =
          qbtest::DrawnOnBitmap({300, 300}, [&](wxDC &dc) { DrawTaskGraphic(dc, rect, look, *f, place); });
      int labels = 0;
      EXPECT_EQ(LabelFaults(drawn, 3,
                            [&labels](const qbtest::DrawnTextT &t) {
                              labels += t.text.rfind("(", 0) == 0;
                              return t.text.rfind("(", 0) == 0;
                            }),
                "")
          << type << "/" << state;
      EXPECT_EQ(labels, 4) << type << "/" << state;
      qbtest::DrawnPageT texts;
      texts.texts = drawn.texts;
      EXPECT_EQ(qbtest::TextFaults(texts, 300, 300), "") << type << "/" << state;
    }
  ReleaseLanguage();
}

TEST_F(FlightDrawTest, TaskGraphicWithoutPositionsDrawsNothing) {
  auto f = MakeFlight(10, 1);
  f->flTaNr = ttFaiTriangleEC;
  f->SetWPCnt(3);
  flightLookT look;
  look.Font = wxFont(wxFontInfo(8));
  const Canvas c(100, 100, [&](wxDC &dc) { DrawTaskGraphic(dc, {0, 0, 100, 100}, look, *f, {}); });
  EXPECT_FALSE(c.Inked(0, 0, 99, 99));
}

// A triangle near 47 N 8 E as a flight: from A 0.25 degrees east along the
// parallel to B, back to the meridian of A 0.15 degrees further north (C),
// and home; 60 fixes a leg, all at 1000 m.
std::unique_ptr<flDataT> TriangleFlight(const double a[2], const double b[2], const double c[2]) {
  constexpr int kLeg = 60;
  auto f = MakeFlight(3 * kLeg + 1, 1);
  f->AltMax = 3000;  // 1000 m in a colour of its own, not the grid's silver
  f->DataTypes.Include(dtTrackEC);
  const double *corners[] = {a, b, c, a};
  for (int leg = 0; leg < 3; ++leg)
    for (int k = 0; k <= kLeg; ++k) {
      const double t = static_cast<double>(k) / kLeg;
      auto &fix = f->Track()[static_cast<std::size_t>(leg * kLeg + k)];
      fix.trLon = corners[leg][0] + (corners[leg + 1][0] - corners[leg][0]) * t;
      fix.trLat = corners[leg][1] + (corners[leg + 1][1] - corners[leg][1]) * t;
    }
  return f;
}

// A step of 1, 2 or 5 times a power of ten, or 15 or 30.
bool NiceNumber(double x) {
  if (!(x > 0)) return false;
  const double m = x / std::pow(10.0, std::floor(std::log10(x) + 1e-9));
  for (double nice : {1.0, 2.0, 5.0, 10.0})
    if (std::abs(m - nice) < 1e-6) return true;
  return std::abs(x - 15) < 1e-6 || std::abs(x - 30) < 1e-6;
}

TEST_F(FlightDrawTest, TrackChartIsToScaleWithTicksAtRoundValuesInEveryFormat) {
  const double a[2] = {8.0, 47.0}, b[2] = {8.25, 47.0}, c[2] = {8.0, 47.15};
  double eastKm = 0, northKm = 0, c1 = 0, c2 = 0;
  ASSERT_TRUE(WGSDist(a[0], a[1], b[0], b[1], eastKm, c1, c2));
  ASSERT_TRUE(WGSDist(a[0], a[1], c[0], c[1], northKm, c1, c2));
  auto f = TriangleFlight(a, b, c);
  const flColorT track = AltitudeColor(1000, 0, f->AltMax);
  const Rgb trackRgb{static_cast<int>(track & 0xFF), static_cast<int>((track >> 8) & 0xFF),
                     static_cast<int>((track >> 16) & 0xFF)};
  const qbUnitsT saved = Units();
  for (int coord = 0; coord <= 4; ++coord) {
    Units().CoordFormat = static_cast<std::uint8_t>(coord);
    const trackPointsT points = TrackPoints(*f, coord);
    trackChartT chart;
    chart.Flight = f.get();
    chart.Points = &points;
    chart.FlightCoord = chart.UserCoord = coord;
    flightLookT look;
    look.Font = wxFont(wxFontInfo(8));
    const flRectT rect{0, 0, 800, 600};
    flRectT plot;
    std::vector<chartTickT> east, north;
    const Canvas canvas(800, 600, [&](wxDC &dc) {
      plot = ChartPlotRect(dc, rect, look);
      chart.Axes = FitEqualScale(points.Extents, plot.Width(), plot.Height());
      DrawTrackChart(dc, rect, look, chart, {});
      east = TrackChartTicks(dc, rect, look, chart, true);
      north = TrackChartTicks(dc, rect, look, chart, false);
    });
    // The drawn triangle, measured: its width is the leg A-B, its height
    // the leg A-C.
    int x0 = plot.Right, x1 = plot.Left, y0 = plot.Bottom, y1 = plot.Top;
    for (int y = plot.Top; y <= plot.Bottom; ++y)
      for (int x = plot.Left; x <= plot.Right; ++x)
        if (canvas.Near(x, y, trackRgb, 12)) {
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    ASSERT_GT(x1 - x0, 100) << coord;
    ASSERT_GT(y1 - y0, 100) << coord;
    const double kmPerPixelEast = eastKm / (x1 - x0), kmPerPixelNorth = northKm / (y1 - y0);
    EXPECT_NEAR(kmPerPixelEast / kmPerPixelNorth, 1.0, 0.02) << "coordinate format " << coord;

    // Ticks: evenly spaced whole multiples of a round step of what the
    // labels show; those of the top axis with their grid lines.
    for (bool isEast : {true, false}) {
      const std::vector<chartTickT> &ticks = isEast ? east : north;
      ASSERT_GE(ticks.size(), 2u) << coord;
      const bool degrees = coord >= 1 && coord <= 3;
      const double perUnit = degrees && isEast ? 1 / points.Frame.LonFactor : 1;
      const double step = (ticks[1].Value - ticks[0].Value) * perUnit;
      for (const chartTickT &t : ticks) {
        const double steps = t.Value * perUnit / step;
        EXPECT_NEAR(steps, std::round(steps), 1e-6) << coord << " " << t.Label;
        if (isEast) {
          const int x = ChartPixel(chart.Axes, plot, t.Value, chart.Axes.YMin).X;
          EXPECT_TRUE(canvas.InColumn(x, plot.Top + 1, plot.Top + 20, {192, 192, 192}, 8)) << coord << " " << t.Label;
        }
      }
      const bool nice = coord == 2   ? NiceNumber(step * 60) || NiceNumber(step)
                        : coord == 3 ? NiceNumber(step * 3600) || NiceNumber(step * 60) || NiceNumber(step)
                                     : NiceNumber(step);
      EXPECT_TRUE(nice) << coord << " step " << step;
    }
    if (coord == kCoordUtm) {
      // Zone and band of the middle, then the easting in metres; northings
      // in metres.
      EXPECT_EQ(east.front().Label.rfind("32T ", 0), 0u) << east.front().Label;
      EXPECT_EQ(std::stoll(east.front().Label.substr(4)) % 100, 0) << east.front().Label;
      EXPECT_EQ(std::stoll(north.front().Label) % 100, 0) << north.front().Label;
    }
  }
  Units() = saved;
}

// The track chart of every shared log in every coordinate format the
// settings offer, at the sizes of a small, a middle and a large window, in
// German with a decimal comma: the labels drawn on each axis are those of
// its ticks, written as the positions of the flight are written (a Swiss
// grid user's flight abroad in decimal degrees, "118.5°W", never
// "-118,500"), to just the digits their step needs, evenly apart, none
// twice.
TEST_F(FlightDrawTest, TrackChartAxesOfTheSharedLogsReadAsTheirPositions) {
  QB_REQUIRE_SHARED_DATA("igc");
  SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / "QBWResGE.lng"));
  const CnvLocaleT locale = GetCnvLocale();
  CnvLocaleT german;
  german.DecimalSeparator = ',';
  SetCnvLocale(german);
  const qbUnitsT saved = Units();
  const flightLookT look = SmallLook();
  // The last: the chart of a main window of 640 x 480.
  const wxSize sizes[] = {{300, 220}, {560, 420}, {1000, 760}, {236, 292}};
  for (const auto &log : qbtest::SharedDataFiles("igc", {".igc", ".IGC"})) {
    flDataT f;
    IgcDataCT::CreateFromFile(log.string())->FillFlData(f);
    const auto track = f.Track();
    if (track.empty()) continue;
    for (int coord = 0; coord <= 4; ++coord) {
      Units().CoordFormat = static_cast<std::uint8_t>(coord);
      const int flightCoord = CalcStatistics(f, coord);
      const trackPointsT points = TrackPoints(f, flightCoord);
      const std::size_t first = static_cast<std::size_t>(
          std::find(points.Visible.begin(), points.Visible.end(), true) - points.Visible.begin());
      ASSERT_LT(first, track.size()) << log.filename();
      const std::string position = PositionToStr(true, track[first].trLon, track[first].trLat);
      trackChartT chart;
      chart.Flight = &f;
      chart.Points = &points;
      chart.FlightCoord = flightCoord;
      chart.UserCoord = coord;
      for (const wxSize size : sizes) {
        SCOPED_TRACE(log.filename().string() + " coordinate format " + std::to_string(coord) + " " +
                     std::to_string(size.x) + "x" + std::to_string(size.y) + " beside " + position);
        const flRectT rect{0, 0, size.x, size.y};
        flRectT plot;
        std::vector<chartTickT> ticks[2];
        const qbtest::DrawnPageT drawn = qbtest::DrawnOnBitmap(size, [&](wxDC &dc) {
          plot = ChartPlotRect(dc, rect, look);
          chart.Axes = FitEqualScale(points.Extents, plot.Width(), plot.Height());
          DrawTrackChart(dc, rect, look, chart, {});
          ticks[0] = TrackChartTicks(dc, rect, look, chart, true);
          ticks[1] = TrackChartTicks(dc, rect, look, chart, false);
        });
        for (const bool east : {true, false}) {
          std::vector<std::string> all;
          for (const chartTickT &t : ticks[east ? 0 : 1]) all.push_back(t.Label);
          EXPECT_GE(all.size(), 1u) << (east ? "top" : "right");
          EXPECT_EQ(qbtest::AxisLabelFaults(all, east, position), "");
          // What stands above the plot is the top axis's, what stands
          // right of it the right axis's: each one of its ticks.
          std::size_t shown = 0;
          for (const qbtest::DrawnTextT &t : drawn.texts) {
            const bool above = t.bottom <= plot.Top, right = t.left >= plot.Right;
            if (east ? !above : !right || above) continue;
            ++shown;
            EXPECT_NE(std::find(all.begin(), all.end(), t.text), all.end()) << "drawn \"" << t.text << "\"";
          }
          EXPECT_GE(shown, 1u) << (east ? "top" : "right");
        }
      }
    }
  }
  Units() = saved;
  SetCnvLocale(locale);
  ReleaseLanguage();
}

// The track chart of every shared log in every coordinate format as the
// flight window of a main window of 640 x 480 draws it (236 x 292 pixels
// in the window's font), the places written as positions: no text covers
// another or leaves the chart, no line runs through a text, and each axis
// shows a label. A short axis finds a round value to label, a label at the
// chart's edge moves inside it, and the labels of marks on one another
// spread over more lines where one line finds no room.
TEST_F(FlightDrawTest, TrackChartOfTheSmallestWindowKeepsEveryTextClearAndEveryAxisLabelled) {
  QB_REQUIRE_SHARED_DATA("igc");
  SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / "QBWResGE.lng"));
  const qbUnitsT saved = Units();
  flightLookT look;
  look.Font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  look.GridColor = 0xE0E0E0;
  const wxSize size(236, 292);
  const flRectT rect{0, 0, size.x, size.y};
  for (const auto &log : qbtest::SharedDataFiles("igc", {".igc", ".IGC"})) {
    flDataT f;
    IgcDataCT::CreateFromFile(log.string())->FillFlData(f);
    if (f.Track().empty()) continue;
    for (int coord = 0; coord <= 4; ++coord) {
      SCOPED_TRACE(log.filename().string() + " coordinate format " + std::to_string(coord));
      Units().CoordFormat = static_cast<std::uint8_t>(coord);
      const int flightCoord = CalcStatistics(f, coord);
      const trackPointsT points = TrackPoints(f, flightCoord);
      trackChartT chart;
      chart.Flight = &f;
      chart.Points = &points;
      chart.FlightCoord = flightCoord;
      chart.UserCoord = coord;
      flRectT plot;
      const qbtest::DrawnPageT drawn = qbtest::DrawnOnBitmap(size, [&](wxDC &dc) {
        plot = ChartPlotRect(dc, rect, look);
        chart.Axes = FitEqualScale(points.Extents, plot.Width(), plot.Height());
        DrawTrackChart(dc, rect, look, chart, {});
      });
      // On screen the light grid runs under the texts.
      qbtest::DrawnPageT texts;
      texts.texts = drawn.texts;
      EXPECT_EQ(qbtest::TextFaults(texts, size.x, size.y), "");
      EXPECT_EQ(qbtest::LineFaults(drawn), "");
      const auto labelled = [&](bool east) {
        return std::count_if(drawn.texts.begin(), drawn.texts.end(), [&](const qbtest::DrawnTextT &t) {
          return east ? t.bottom <= plot.Top : t.left >= plot.Right && t.bottom > plot.Top;
        });
      };
      EXPECT_GE(labelled(true), 1) << "top axis";
      EXPECT_GE(labelled(false), 1) << "right axis";
    }
  }
  Units() = saved;
  ReleaseLanguage();
}

}  // namespace
