// Samples and pixels, altitude and climb colours, graph layout, grids,
// marks and curves of the barogram.
#include "flight/QBBaroGeom.h"

#include <gtest/gtest.h>

#include <map>

#include "FlightDrawFixture.h"
#include "platform/langmod/ULangLib.h"

namespace {

// The kind texts that the task point labels come from.
class ScopedLabels {
 public:
  ScopedLabels() {
    SetPrimaryLangModule(LangModuleCT::Parse(
        "@LanguageName=Test\n@LanguageId=1033\n4221=Turnpoint (TP)\n4222=Start point (SP)\n4223=Goal (G)\n"
        "4224=Take-off (TO)\n4225=Landing (LD)\n",
        "test.lng"));
  }
  ~ScopedLabels() { ReleaseLanguage(); }
};

constexpr flColorT Rgb(int r, int g, int b) { return flColorT(r) | (flColorT(g) << 8) | (flColorT(b) << 16); }

// A view of `f` with the time axis over `width` pixels and the altitude
// axis over 100 pixels.
struct ViewFixture {
  baroViewT view;
  flScaleT alti;
  ViewFixture(flDataT &f, int width = 1000) {
    view.Flight = &f;
    view.Time.Rect = {0, 0, width, 100};
    std::int32_t lo = 0, hi = 0;
    ChannelRange(f, skTimeEC, lo, hi);
    ScaleAxis(skTimeEC, lo, hi, view.Time, view.Settings, view.Units);
    alti.Rect = {0, 0, width, 100};
    ChannelRange(f, skAltiEC, lo, hi);
    ScaleAxis(skAltiEC, lo, hi, alti, view.Settings, view.Units);
  }
};

TEST(BaroSamples, SampleAtRoundsAndClamps) {
  auto f = MakeFlight(100, 2);
  const std::int32_t t0 = f->flRStart;
  EXPECT_EQ(SampleAt(*f, t0, true), 0);
  EXPECT_EQ(SampleAt(*f, t0 + 3, false), 2);   // 1.5 samples: halves away from the start
  EXPECT_EQ(SampleAt(*f, t0 - 3, false), -2);
  EXPECT_EQ(SampleAt(*f, t0 - 3, true), 0);
  EXPECT_EQ(SampleAt(*f, t0 + 1000, true), 99);
  EXPECT_EQ(SampleTime(*f, 10), t0 + 20);
  f->RecInt = 0;  // no interval: never a division by it
  EXPECT_EQ(SampleAt(*f, t0 + 50, true), 0);
  auto empty = MakeFlight(0, 1);
  EXPECT_EQ(SampleAt(*empty, empty->flRStart + 5, true), 0);
}

TEST(BaroSamples, PixelAndSampleMeet) {
  auto f = MakeFlight(3600, 1);  // one hour, axis 12:00..13:10 with 600 s steps
  ViewFixture v(*f, 700);
  EXPECT_EQ(v.view.Time.Min, 43200);
  EXPECT_EQ(v.view.Time.Max, 43200 + 4200);
  for (std::int32_t i : {0, 1, 599, 1800, 3599}) {
    const int x = SampleX(v.view, i);
    // A pixel spans 6 samples: the sample under the pixel is within 3 of it.
    EXPECT_NEAR(PixelSample(v.view, skAltiEC, x).Index, i, 3) << i;
  }
  EXPECT_EQ(PixelSample(v.view, skAltiEC, -50).Index, 0);
  EXPECT_EQ(PixelSample(v.view, skAltiEC, 5000).Index, 3599);
  f->Alti()[1800] = 1234;
  EXPECT_EQ(PixelSample(v.view, skAltiEC, SampleX(v.view, 1800)).Value, 1234);
}

TEST(BaroSamples, PointsStayInsideTheRect) {
  auto f = MakeFlight(10, 1);
  f->Alti()[3] = 5000;   // far above the axis
  f->Alti()[4] = -200;   // below it
  ViewFixture v(*f);
  EXPECT_EQ(SamplePoint(v.view, skAltiEC, v.alti, 3).Y, 0);
  EXPECT_EQ(SamplePoint(v.view, skAltiEC, v.alti, 4).Y, 100);
  EXPECT_EQ(SamplePoint(v.view, skTimeEC, v.alti, 4).Y, v.view.Time.Rect.Bottom);
  // Corrected altitude unless raw.
  v.view.Corrected = [](int, int a) { return a + 100; };
  EXPECT_LT(SamplePoint(v.view, skAltiEC, v.alti, 0).Y, SamplePoint(v.view, skAltiEC, v.alti, 0, true).Y);
}

TEST(BaroColors, AltitudeBands) {
  struct Case {
    std::int32_t alt;
    int setting;
    std::int32_t altMax;
    flColorT expected;
  } const cases[] = {
      {2500, 1, 0, Rgb(255, 0, 255)},      // band 5 starts at fuchsia
      {2750, 1, 0, Rgb(223, 96, 223)},     // halfway to silver
      {3000, 1, 0, Rgb(192, 192, 192)},    // above the sixth band
      {9000, 2, 0, Rgb(192, 192, 192)},
      {0, 0, 600, Rgb(0, 0, 255)},         // automatic band: at least 100 m
      {-50, 0, 600, Rgb(0, 0, 255)},       // below 0 counts as 0
      {150, 0, 600, Rgb(0, 255, 127)},     // 600 / 6 = 100: band 1 halfway to lime
      {1500, 2, 0, Rgb(0, 255, 127)},      // band 1000: aqua halfway to lime
  };
  for (const Case &c : cases) EXPECT_EQ(AltitudeColor(c.alt, c.setting, c.altMax), c.expected) << c.alt;
}

TEST(BaroColors, ClimbStaysInRangeAndFullAtZeroLimit) {
  struct Case {
    std::int32_t v;
    int setting;
    std::int32_t vmin, vmax;
    flColorT expected;
  } const cases[] = {
      {0, 1, 0, 0, Rgb(192, 192, 192)},
      {50, 1, 0, 0, Rgb(255, 0, 0)},
      {-50, 1, 0, 0, Rgb(0, 0, 255)},
      {25, 1, 0, 0, Rgb(224, 96, 96)},
      {80, 1, 0, 0, Rgb(255, 0, 0)},       // beyond the fixed limit
      {-300, 2, 0, 0, Rgb(0, 0, 255)},
      {-12, 0, 0, 30, Rgb(0, 0, 255)},     // no sink recorded: full strength
      {12, 0, -30, 0, Rgb(255, 0, 0)},     // no climb recorded
      {15, 0, -30, 30, Rgb(224, 96, 96)},  // automatic limits
  };
  for (const Case &c : cases) EXPECT_EQ(ClimbColor(c.v, c.setting, c.vmin, c.vmax), c.expected) << c.v;
}

TEST(BaroLayout, GraphHeights) {
  struct Case {
    int h;
    bool vario, aux;
    baroHeightsT expected;
  } const cases[] = {
      {600, true, true, {300, 150, 150}},
      {601, true, true, {300, 150, 151}},
      {600, true, false, {400, 200, 0}},
      {600, false, true, {400, 0, 200}},
      {100, false, true, {67, 0, 33}},
      {600, false, false, {600, 0, 0}},
  };
  for (const Case &c : cases) EXPECT_EQ(BaroHeights(c.h, c.vario, c.aux), c.expected) << c.h << c.vario << c.aux;
  EXPECT_EQ(GraphRect(300, 200, 13), (flRectT{0, 13, 295, 187}));
}

TEST(BaroGrid, TimeTicksStopAtTheRightEdge) {
  auto f = MakeFlight(3600, 1);
  ViewFixture v(*f, 700);  // 12:00..13:10, 600 s = 100 px
  const auto ticks = TimeGrid(v.view.Time, v.view.Time.Min, v.view.Time.Max, 40);
  ASSERT_EQ(ticks.size(), 7u);  // 12:00 .. 13:00; 13:10 lies on the right edge
  EXPECT_FALSE(ticks[0].Line);
  EXPECT_TRUE(ticks[1].Line);
  EXPECT_EQ(ticks[1].X, 100);
  EXPECT_EQ(ticks[6].Time, 43200 + 3600);
  for (const auto &t : ticks) EXPECT_TRUE(t.Label);  // 60 px labels fit in 100 px
  const auto tight = TimeGrid(v.view.Time, v.view.Time.Min, v.view.Time.Max, 100);  // 150 px
  EXPECT_TRUE(tight[0].Label);
  EXPECT_FALSE(tight[1].Label);
  EXPECT_TRUE(tight[2].Label);
  flScaleT none;
  EXPECT_TRUE(TimeGrid(none, 0, 100, 10).empty());
}

// Time labels stand at round times of day, whatever time the recording
// starts at: 12h20, 12h40 or 13h00, 14h00, never 12h10, 13h10.
TEST(BaroGrid, TimeLabelsAtRoundTimes) {
  constexpr std::int32_t kH = 3600, kM = 60;
  // Times from `from` up to `to` every `every` seconds.
  auto times = [](std::int32_t from, std::int32_t to, std::int32_t every) {
    std::vector<std::int32_t> out;
    for (std::int32_t t = from; t <= to; t += every) out.push_back(t);
    return out;
  };
  const struct {
    const char *name;
    std::int32_t start, end;  // of the recording
    int width, labelWidth;
    std::vector<std::int32_t> labelled;
  } cases[] = {
      // 12h10 to 15h10 on 700 px: a 10-minute step 39 px wide.
      {"two steps a label", 12 * kH + 13 * kM + 20, 15 * kH + 5 * kM, 700, 40,
       times(12 * kH + 20 * kM, 15 * kH, 20 * kM)},
      {"four steps a label: every hour", 12 * kH + 13 * kM + 20, 15 * kH + 5 * kM, 700, 100,
       times(13 * kH, 15 * kH, kH)},
      {"every step", 12 * kH + 13 * kM + 20, 15 * kH + 5 * kM, 700, 10, times(12 * kH + 10 * kM, 15 * kH, 10 * kM)},
      // 16h30 to 3h00 the next day in half hours.
      {"over midnight", 16 * kH + 49 * kM, 26 * kH + 50 * kM, 700, 40, times(17 * kH, 26 * kH, kH)},
      // Three and a half days on 400 px in 6-hour steps 28.6 px wide: a
      // label every two days.
      {"beyond a day: whole days", 0, 300000, 400, 100, {0, 2 * 24 * kH}},
  };
  for (const auto &c : cases) {
    flScaleT time;
    time.Rect = {0, 0, c.width, 100};
    ScaleAxis(skTimeEC, c.start, c.end, time, qbScalesT{}, qbUnitsT{});
    std::vector<std::int32_t> labelled;
    for (const timeTickT &t : TimeGrid(time, time.Min, time.Max, c.labelWidth))
      if (t.Label) labelled.push_back(t.Time);
    EXPECT_EQ(labelled, c.labelled) << c.name;
  }
}

TEST(BaroGrid, ClimbZeroLine) {
  flScaleT s;
  s.Rect = {0, 0, 100, 80};
  ScaleAxis(skVarioEC, -23, 41, s, {}, {});  // -30..50, 1 px per unit
  const auto lines = ValueGrid(s, 25);         // every third step from -30
  std::vector<int> ys;
  bool zero = false;
  for (const auto &g : lines) {
    ys.push_back(g.Y);
    zero |= g.Zero && g.Y == 50;
  }
  EXPECT_TRUE(zero);
  EXPECT_EQ(ys, (std::vector<int>{50, 20}));  // 0 and +30; -30 and +50 are the ends
}

TEST(BaroMarks, ShapesByFlag) {
  auto f = MakeFlight(100, 1);
  f->SetmrkCnt(7);
  auto m = f->Mark();
  m[0] = {0, mfDataStart};        // hides filler only
  m[1] = {10, mfEvent};
  m[2] = {20, mfRange};
  m[3] = {30, mfRange};
  m[4] = {40, mfJoin};
  m[5] = {50, mfNoFixBegin};
  m[6] = {60, mfNoFixEnd};
  ViewFixture v(*f, 1000);
  const auto shapes = MarkShapes(v.view, v.alti, 1);
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(shapes[0].Kind, markShapeT::Event);
  EXPECT_EQ(shapes[0].Box.Bottom, 100);
  EXPECT_EQ(shapes[0].Box.Top, 90);
  EXPECT_EQ(shapes[1].Kind, markShapeT::Range);
  EXPECT_EQ(shapes[1].Box.Left, SampleX(v.view, 20));
  EXPECT_EQ(shapes[1].Box.Right, SampleX(v.view, 30));
  EXPECT_EQ(shapes[2].Kind, markShapeT::Join);
  EXPECT_EQ(shapes[3].Kind, markShapeT::NoFix);
  EXPECT_EQ(shapes[3].Box.Left, SampleX(v.view, 50));
  EXPECT_EQ(shapes[3].Box.Right, SampleX(v.view, 60));
}

TEST(BaroCurves, TemperatureNeedsItsRecordMode) {
  auto f = MakeFlight(50, 1, rmAltiSpeedEC);
  for (std::size_t i = 0; i < 50; ++i) f->Temp()[i] = static_cast<std::int16_t>(i % 7);
  ViewFixture v(*f);
  flScaleT temp;
  temp.Rect = {0, 0, 1000, 100};
  ScaleAxis(skTempEC, 0, 7, temp, {}, {});
  EXPECT_TRUE(ChannelCurve(v.view, skTempEC, temp, 0, 49).Runs.empty());
  f->SetRecMode(rmAltiTempEC);
  EXPECT_FALSE(ChannelCurve(v.view, skTempEC, temp, 0, 49).Runs.empty());
  // An extra temperature channel is drawn whatever the record mode.
  f->SetRecMode(rmAltiSpeedEC);
  auto &extra = f->AddExtData(std::make_unique<FlExtDataCT>("outside", 3));
  extra.SetLength(50);
  extra.SetValue(20, 5);
  EXPECT_FALSE(ExtraCurve(v.view, extra, temp, 0, 49).Runs.empty());
}

TEST(BaroCurves, RunsOfOneColourAndHiddenFiller) {
  auto f = MakeFlight(300, 1);
  for (std::size_t i = 0; i < 300; ++i) f->Alti()[i] = static_cast<std::int16_t>(1000 + (i < 150 ? i : 300 - i));
  f->AltMin = 1000, f->AltMax = 1150;
  ViewFixture v(*f, 3000);  // 10 px per sample
  v.view.Settings.Alti = 2;  // 1000 m bands: colour changes every 4 m
  const curveT c = ChannelCurve(v.view, skAltiEC, v.alti, 0, 299);
  EXPECT_TRUE(c.Outline);
  EXPECT_EQ(c.Width, 2);
  std::size_t segments = 0;
  for (const auto &run : c.Runs) {
    ASSERT_GE(run.Points.size(), 2u);
    segments += run.Points.size() - 1;
  }
  EXPECT_EQ(segments, 299u);
  EXPECT_LT(c.Runs.size(), 299u);  // neighbours of one colour share a run
  // A data-start mark hides the samples before it.
  f->SetmrkCnt(1);
  f->Mark()[0] = {100, mfDataStart};
  const curveT hidden = ChannelCurve(v.view, skAltiEC, v.alti, 0, 299);
  // The first segment drawn ends at the mark's sample.
  EXPECT_EQ(hidden.Runs.front().Points.front().X, SampleX(v.view, 99));
  EXPECT_EQ(hidden.Runs.front().Points[1].X, SampleX(v.view, 100));
}

TEST(BaroCurves, SpeedIsZeroOnTheGround) {
  auto f = MakeFlight(20, 1);
  for (std::size_t i = 0; i < 20; ++i) f->Speed()[i] = 30;
  f->TOIdx = 5, f->LdIdx = 14;
  ViewFixture v(*f);
  flScaleT speed;
  speed.Rect = {0, 0, 1000, 100};
  ScaleAxis(skSpeedEC, 0, 30, speed, {}, {});
  const curveT c = ChannelCurve(v.view, skSpeedEC, speed, 0, 19);
  int groundY = ValueY(speed, 0), airY = ValueY(speed, 30);
  for (const auto &run : c.Runs)
    for (const auto &p : run.Points) {
      const bool air = p.X >= SampleX(v.view, 5) && p.X <= SampleX(v.view, 14);
      EXPECT_EQ(p.Y, air ? airY : groundY) << p.X;
    }
}

TEST(BaroWaypoints, PlacesAndLabels) {
  ScopedLabels labels;
  auto f = MakeFlight(1000, 1);
  f->TOIdx = 10, f->LdIdx = 990;
  f->SetWPCnt(5);
  f->WP()[0] = Waypoint(wkTakeoffEC, 0);
  f->WP()[1] = Waypoint(wkTurnpointEC, 301);
  f->WP()[2] = Waypoint(-1, 400);  // a copied closing point is left out
  f->WP()[3] = Waypoint(wkTurnpointEC, 601);
  f->WP()[4] = Waypoint(wkLandingEC, 900);
  ViewFixture v(*f, 1200);
  auto wps = BaroWaypoints(v.view, v.alti);
  ASSERT_EQ(wps.size(), 4u);
  EXPECT_EQ(wps[0].At.X, SampleX(v.view, 10));
  EXPECT_EQ(wps[1].At.X, SampleX(v.view, 300));
  EXPECT_EQ(wps[0].Label, "TO");
  EXPECT_EQ(wps[1].Label, "TP1");
  EXPECT_EQ(wps[2].Label, "TP2");
  EXPECT_EQ(wps[3].At.X, SampleX(v.view, 990));
}

}  // namespace

namespace {

TEST(BaroCurves, ManySamplesPerPixelKeepTheirExtremes) {
  // 20 samples per pixel column, zigzagging between 900 and 1100 m.
  auto f = MakeFlight(2000, 1);
  for (std::size_t i = 0; i < 2000; ++i) f->Alti()[i] = static_cast<std::int16_t>(i % 7 == 3 ? 1100 : i % 5 == 1 ? 900 : 1000);
  f->AltMin = 900, f->AltMax = 1100;
  ViewFixture v(*f, 100);
  const curveT c = ChannelCurve(v.view, skAltiEC, v.alti, 0, 1999);
  std::map<int, std::pair<int, int>> drawn;  // column -> lowest and highest y
  std::size_t points = 0;
  for (const auto &run : c.Runs)
    for (const auto &p : run.Points) {
      auto [it, added] = drawn.try_emplace(p.X, p.Y, p.Y);
      it->second.first = std::min(it->second.first, p.Y);
      it->second.second = std::max(it->second.second, p.Y);
      ++points;
    }
  const int yHigh = ValueY(v.alti, 1100), yLow = ValueY(v.alti, 900);
  for (const auto &[x, span] : drawn) {
    if (x == drawn.begin()->first || x == drawn.rbegin()->first) continue;
    EXPECT_EQ(span.first, yHigh) << x;
    EXPECT_EQ(span.second, yLow) << x;
  }
  EXPECT_LT(points, 2000u / 3);  // a few points per column, not one per sample
}

// A side title too long for its strip shortens to the code in parentheses
// that ends it; a title without one has no short form here.
TEST(BaroTitles, ShortFormIsTheCodeInParentheses) {
  const std::pair<const char *, const char *> cases[] = {
      {"ground speed (GSP)", "GSP"},
      {"Geschwindigkeit \u00fcber Grund (GSP)", "GSP"},
      {"GPS altitude (GPA) (GPA2)", "GPA2"},
      {"Speed [km/h]", ""},
      {"(GSP)", ""},
      {"empty ()", ""},
      {"open (GSP", ""},
      {"", ""},
  };
  for (const auto &[title, shortForm] : cases) EXPECT_EQ(ShortSideTitle(title), shortForm) << title;
}

}  // namespace
