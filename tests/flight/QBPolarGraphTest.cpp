// The polar graph's geometry: axes, mapping, clip test, drag rules, and the
// printout's page areas and line advance.
#include "flight/QBPolarGraph.h"

#include <gtest/gtest.h>

namespace {

// kKmh converts km/h to m/s, so 36 * kKmh is 10 m/s; the tests write speeds in km/h, but the
// model's VMin and VMax hold m/s.
constexpr double kKmh = 1 / 3.6;

polarAxisInputT Input(int w = 600, int h = 400) {
  polarAxisInputT in;
  in.Width = w;
  in.Height = h;
  in.TextW = 30;
  in.TextH = 13;
  return in;
}

// Each case gives an envelope and stats, then the rounded axis limits expected. Speed gets a
// margin below and above: 20-45 km/h becomes 15-50. Sink is in tenths of m/s and always ends at 0
// with step 10; -3.7 gives -40, while -4.0 on a step still gets one more step down to -50. The
// ratio step grows with its span: 2 for 2-25, 1 for 2-9, 10 for 0-61.4.
TEST(PolarAxes, AutomaticRanges) {
  struct Case {
    const char *name;
    double vmin, vmax;  // km/h
    double sinkLo;      // m/s
    double ratioLo, ratioHi;
    int speedMin, speedMax, speedStep, sinkMin, ratioMin, ratioMax, ratioStep;
  };
  const Case cases[] = {
      {"20-45 km/h, -3.7 m/s, ratio 2-25", 20, 45, -3.7, 2, 25, 15, 50, 5, -40, 0, 26, 2},
      {"-4.0 m/s, ratio 2-9", 20, 45, -4.0, 2, 9, 15, 50, 5, -50, 1, 10, 1},
      {"slow, ratio 30", 8, 31, -1.2, 4, 31, 0, 35, 5, -20, 0, 35, 5},
      {"ratio 60", 20, 60, -1.2, 0, 61.4, 15, 65, 5, -20, 0, 70, 10},
  };
  for (const Case &c : cases) {
    polarModelT m;
    m.Data.VMin = c.vmin * kKmh;
    m.Data.VMax = c.vmax * kKmh;
    m.Data.Stats = {0, 0, c.sinkLo, -0.8, c.ratioLo, c.ratioHi};
    const polarAxesT a = CalcPolarAxes(m, Input(), qbScalesT{}, qbUnitsT{});
    EXPECT_EQ(a.Speed.Min, c.speedMin) << c.name;
    EXPECT_EQ(a.Speed.Max, c.speedMax) << c.name;
    EXPECT_EQ(a.Speed.Step, c.speedStep) << c.name;
    EXPECT_EQ(a.Sink.Min, c.sinkMin) << c.name;
    EXPECT_EQ(a.Sink.Max, 0) << c.name;
    EXPECT_EQ(a.Sink.Step, 10) << c.name;
    EXPECT_EQ(a.Ratio.Min, c.ratioMin) << c.name;
    EXPECT_EQ(a.Ratio.Max, c.ratioMax) << c.name;
    EXPECT_EQ(a.Ratio.Step, c.ratioStep) << c.name;
  }
}

// The plot rect sits inside the 600x400 canvas at 43,26 to 557,387. Scale is pixels per axis unit:
// 514 pixels over the 20-50 km/h speed axis, and 361 pixels over the 30 tenths of the -30..0 sink
// axis. Without the ratio axis the right margin shrinks, and Right moves out to 587.
TEST(PolarAxes, AreaAndShownInstrumentPolars) {
  polarModelT m;
  m.Data.VMin = 25 * kKmh;
  m.Data.VMax = 45 * kKmh;
  m.Data.Stats = {0, 0, -2, -1, 0, 8};
  polarAxisInputT in = Input();
  polarAxesT a = CalcPolarAxes(m, in, qbScalesT{}, qbUnitsT{});
  EXPECT_EQ(a.Speed.Rect, (flRectT{43, 26, 557, 387}));
  EXPECT_EQ(a.Sink.Rect, a.Speed.Rect);
  EXPECT_DOUBLE_EQ(a.Speed.Scale, 514.0 / (50 - 20));
  EXPECT_DOUBLE_EQ(a.Sink.Scale, 361.0 / 30);
  in.ShowRatio = false;
  EXPECT_EQ(CalcPolarAxes(m, in, qbScalesT{}, qbUnitsT{}).Speed.Rect.Right, 587);

  // An instrument polar only widens the axes once its ShowInst flag is set; its 20-70 km/h then
  // gives a 15-75 speed axis, and its -45 minimum gives a sink axis down to -50.
  instPolarRecT &r = m.InstPolars[2].Rec;
  r.ipValid = true;
  r.ipFirstSpeed = 20;
  r.ipLastSpeed = 70;
  r.ipMin = -45;
  r.ipMax = -8;
  a = CalcPolarAxes(m, in, qbScalesT{}, qbUnitsT{});
  EXPECT_EQ(a.Speed.Max, 50);  // not shown
  in.ShowInst[2] = true;
  a = CalcPolarAxes(m, in, qbScalesT{}, qbUnitsT{});
  EXPECT_EQ(a.Speed.Min, 15);
  EXPECT_EQ(a.Speed.Max, 75);
  EXPECT_EQ(a.Sink.Min, -50);
}

// Labels go every n ticks, where n ticks of 2 * 3.0 = 6 pixels first clear the 13 pixel text: 2
// ticks span 12 pixels, 3 span 18, so n is 3; at 30 pixels per tick every tick gets a label.
TEST(PolarAxes, LabelsSkipWhereTicksAreCloserThanALabel) {
  EXPECT_EQ(LabelSpacing(13, 2, 3.0), 3);  // p 6, h 13: ticks 0, 3, 6, ...
  EXPECT_EQ(LabelSpacing(13, 10, 3.0), 1);
}

// The round trip in metric and imperial units only needs to agree within rounding to whole pixels.
// The three exact checks pin corners: 20 km/h at zero sink is the rect's top left, ratio 9 at 50
// km/h is its top right, and -3 m/s is its bottom.
TEST(PolarMapping, ToScreenAndBackInEachUnit) {
  polarModelT m;
  m.Data.VMin = 25 * kKmh;
  m.Data.VMax = 45 * kKmh;
  m.Data.Stats = {0, 0, -2, -1, 0, 8};
  qbUnitsT imperial;
  imperial.SpeedUnit = 1;
  imperial.VarioUnit = 1;
  for (const qbUnitsT &u : {qbUnitsT{}, imperial}) {
    const polarAxesT a = CalcPolarAxes(m, Input(), qbScalesT{}, u);
    const polarPixelT p = PolarToScreen(a, skPolSinkEC, -1.5, 10, u);
    const polarValueT v = PolarFromScreen(a, p.X, p.Y, u);
    EXPECT_NEAR(v.Speed, 10, 0.05);
    EXPECT_NEAR(v.Sink, -1.5, 0.02);
  }
  const polarAxesT a = CalcPolarAxes(m, Input(), qbScalesT{}, qbUnitsT{});
  EXPECT_EQ(PolarToScreen(a, skPolSinkEC, 0, 20 * kKmh, qbUnitsT{}), (polarPixelT{43, 26}));
  EXPECT_EQ(PolarToScreen(a, skRatioEC, 9, 50 * kKmh, qbUnitsT{}), (polarPixelT{557, 26}));
  EXPECT_EQ(PolarToScreen(a, skPolSinkEC, -3, 20 * kKmh, qbUnitsT{}).Y, 387);
}

// A zero-sized rect leaves both scales zero, and the reverse mapping then returns 0 for both
// values instead of dividing.
TEST(PolarMapping, AxisWithoutScaleNeverDivides) {
  polarAxesT a;
  a.Speed.Rect = a.Sink.Rect = {10, 10, 10, 10};
  const polarValueT v = PolarFromScreen(a, 50, 50, qbUnitsT{});
  EXPECT_EQ(v.Speed, 0);
  EXPECT_EQ(v.Sink, 0);
}

// Left and top edges count as visible. The cases also show x 109 and y 219 as hidden, so visible x
// runs 10..108 and y runs 20..218.
TEST(PolarMapping, ClipTest) {
  const flRectT r{10, 20, 110, 220};
  struct Case {
    int x, y;
    bool visible;
  };
  const Case cases[] = {{50, 50, true},   {10, 50, true},  {110, 50, false},   {50, 20, true},  {50, 220, false},
                        {9, 50, false},   {111, 50, false}, {50, 19, false},  {50, 221, false}, {11, 21, true},
                        {108, 218, true}, {109, 50, false}, {50, 219, false}};
  for (const Case &c : cases) EXPECT_EQ(PolarPointVisible(r, {c.x, c.y}), c.visible) << c.x << "," << c.y;
}

// The array holds a value at b[0], then P0, P1 and P2 as (horizontal speed, sink) pairs, and which
// picks 1..3 for P0..P2. A point dragged past a neighbour's speed takes that neighbour along to
// the same speed. Dragged below both neighbours, it pulls their sinks down with it, and P0 or P2
// lifted above P1 lifts P1. b[0] stays 0 throughout. ShiftPolarCurve adds (1, -0.5) to each point
// and leaves b[0] alone.
TEST(PolarDrag, ControlPointsKeepTheirOrder) {
  struct Case {
    const char *name;
    int which;
    double vh, s;
    std::array<double, 7> expected;
  };
  const std::array<double, 7> start = {0, 6, -1.5, 9, -0.5, 14, -3};
  const Case cases[] = {
      {"P1 left of P0 pulls P0", 2, 5, -0.6, {0, 5, -1.5, 5, -0.6, 14, -3}},
      {"P1 below P0 and P2 pulls both", 2, 10, -4, {0, 6, -4, 10, -4, 14, -4}},
      {"P0 right of P2 pushes P1 and P2", 1, 15, -1, {0, 15, -1, 15, -0.5, 15, -3}},
      {"P0 above P1 lifts P1", 1, 6, -0.2, {0, 6, -0.2, 9, -0.2, 14, -3}},
      {"P2 left of P0 pulls both", 3, 5, -3.5, {0, 5, -1.5, 5, -0.5, 5, -3.5}},
      {"P2 above P1 lifts P1", 3, 14, -0.3, {0, 6, -1.5, 9, -0.3, 14, -0.3}},
  };
  for (const Case &c : cases) {
    std::array<double, 7> b = start;
    MovePolarControlPoint(b, c.which, c.vh, c.s);
    EXPECT_EQ(b, c.expected) << c.name;
  }
  std::array<double, 7> b = start;
  ShiftPolarCurve(b, 1, -0.5);
  EXPECT_EQ(b, (std::array<double, 7>{0, 7, -2, 10, -1, 15, -3.5}));
}

// The page is 1000 by 1500 with a margin of 40. Portrait puts two 500x500 areas on top and the
// graph below down to 1660, or to 1300 when the table takes the bottom 400. Landscape uses a left
// column 330 wide and the graph right of it, inset by 40. There the second area is empty, and a
// table takes the bottom 600.
TEST(PolarPrint, PageAreas) {
  const flRectT page{100, 200, 1100, 1700};  // W 1000, H 1500
  struct Case {
    const char *name;
    bool table, portrait;
    polarPrintAreasT expected;
  };
  const Case cases[] = {
      {"portrait",
       false,
       true,
       {flRectT{100, 200, 600, 700}, flRectT{600, 200, 1100, 700}, flRectT{100, 700, 1100, 1660}, flRectT{}}},
      {"portrait with table",
       true,
       true,
       {flRectT{100, 200, 600, 700}, flRectT{600, 200, 1100, 700}, flRectT{100, 700, 1100, 1300},
        flRectT{100, 1300, 1100, 1700}}},
      {"landscape", false, false, {flRectT{100, 200, 430, 1700}, flRectT{}, flRectT{430, 240, 1100, 1660}, flRectT{}}},
      {"landscape with table",
       true,
       false,
       {flRectT{100, 200, 430, 1100}, flRectT{}, flRectT{430, 240, 1100, 1100}, flRectT{100, 1100, 1100, 1700}}},
  };
  for (const Case &c : cases) EXPECT_EQ(CalcPolarPrintLayout(c.table, page, c.portrait, 40), c.expected) << c.name;
}

}  // namespace
