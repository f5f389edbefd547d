// Axis ranges and steps by quantity and setting, and the label spacing.
#include "flight/QBScaleAxis.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One row of the range table: the quantity kind, the lowest and highest data value, the scale
// settings, the units, and the Min, Max and Step that ScaleAxis must produce from them.
struct AxisCase {
  const char *name;
  int kind;
  std::int32_t min, max;
  qbScalesT settings;
  qbUnitsT units;
  std::int32_t expMin, expMax, expStep;
};

// Positional arguments fill Alti, Vario, Speed, Time, PolVario, PolSpeed and Ratio in that order,
// and each one left out is 0, so S(0, 0, 0, 2) sets only Time to 2.
qbScalesT S(int alti = 0, int vario = 0, int speed = 0, int time = 0, int polVario = 0, int polSpeed = 0, int ratio = 0) {
  qbScalesT s;
  s.Alti = alti, s.Vario = vario, s.Speed = speed, s.Time = time;
  s.PolVario = polVario, s.PolSpeed = polSpeed, s.Ratio = ratio;
  return s;
}
// Rows that pass {} instead get a value-initialised units record.
qbUnitsT Imperial() {
  qbUnitsT u;
  u.AltiUnit = 1, u.VarioUnit = 1, u.SpeedUnit = 1, u.TempUnit = 1;
  return u;
}

TEST(ScaleAxis, RangesAndSteps) {
  // Noon in seconds, so the time rows start away from zero; with automatic time a 3 h span gets a
  // step of 600 and a Max one step past the data's end.
  const std::int32_t t0 = 12 * 3600;
  const AxisCase cases[] = {
      {"time 3 h automatic", skTimeEC, t0, t0 + 3 * 3600, S(), {}, t0, t0 + 3 * 3600 + 600, 600},
      {"time 3 h Time 1", skTimeEC, t0, t0 + 3 * 3600, S(0, 0, 0, 1), {}, t0, t0 + 3 * 3600 + 1800, 1800},
      {"time 3 h Time 2", skTimeEC, t0, t0 + 3 * 3600, S(0, 0, 0, 2), {}, t0, t0 + 4 * 3600, 3600},
      {"time 20 h", skTimeEC, 0, 20 * 3600, S(), {}, 0, 21 * 3600, 3600},
      {"time 3 days", skTimeEC, 0, 72 * 3600, S(), {}, 0, 72 * 3600 + 21600, 21600},
      {"altitude automatic", skAltiEC, 812, 2270, S(), {}, 700, 2300, 100},
      {"altitude setting 1", skAltiEC, 812, 2270, S(1), {}, 0, 3000, 100},
      {"altitude setting 2", skAltiEC, 812, 2270, S(2), {}, 0, 6000, 200},
      {"altitude feet", skAltiEC, 812, 2270, S(), Imperial(), 2400, 7600, 200},
      {"altitude feet setting 1", skAltiEC, 812, 2270, S(1), Imperial(), 0, 10000, 200},
      {"climb automatic", skVarioEC, -23, 41, S(), {}, -30, 50, 10},
      {"climb setting 2", skVarioEC, -23, 41, S(0, 2), {}, -100, 100, 10},
      {"climb ft/min setting 1", skVarioEC, -23, 41, S(0, 1), Imperial(), -10000, 10000, 2000},
      {"speed automatic", skSpeedEC, 3, 47, S(), {}, 0, 50, 5},
      {"speed setting 3", skSpeedEC, 3, 47, S(0, 0, 3), {}, 40, 240, 5},
      {"speed mph setting 1", skSpeedEC, 3, 47, S(0, 0, 1), Imperial(), 5, 35, 2},
      {"temperature", skTempEC, -3, 17, S(), {}, -5, 20, 5},
      {"temperature F", skTempEC, -3, 17, S(), Imperial(), 10, 70, 10},
      {"polar speed setting 2", skPolSpeedEC, 20, 50, S(0, 0, 0, 0, 0, 2), {}, 20, 120, 5},
      {"polar sink automatic", skPolSinkEC, -37, -8, S(), {}, -40, 0, 10},
      {"polar sink setting 1", skPolSinkEC, -37, -8, S(0, 0, 0, 0, 1), {}, -50, 0, 10},
      {"glide ratio 25", skRatioEC, 0, 25, S(), {}, 0, 26, 2},
      {"glide ratio 9", skRatioEC, 3, 9, S(), {}, 2, 10, 1},
      {"glide ratio 64", skRatioEC, 5, 64, S(), {}, 0, 70, 10},
      {"glide ratio setting 3", skRatioEC, 0, 25, S(0, 0, 0, 0, 0, 0, 3), {}, 0, 30, 5},
  };
  // Each case gets a fresh flScaleT over a 200 x 100 pixel rect, so no earlier Min, Max or Step
  // can leak into it.
  for (const AxisCase &c : cases) {
    flScaleT s;
    s.Rect = {0, 0, 200, 100};
    ScaleAxis(c.kind, c.min, c.max, s, c.settings, c.units);
    EXPECT_EQ(s.Min, c.expMin) << c.name;
    EXPECT_EQ(s.Max, c.expMax) << c.name;
    EXPECT_EQ(s.Step, c.expStep) << c.name;
    // Time and polar speed axes run across the rect's width, the others up its height; for
    // "altitude automatic" Scale is 100 / (2300 - 700) = 0.0625 px per metre.
    const int pixels = c.kind == skTimeEC || c.kind == skPolSpeedEC ? 200 : 100;
    EXPECT_DOUBLE_EQ(s.Scale, double(pixels) / (c.expMax - c.expMin)) << c.name;
  }
}

TEST(ScaleAxis, ZoomedTimeKeepsFineStep) {
  flScaleT s;
  s.Rect = {0, 0, 600, 100};
  s.Min = 43200, s.Max = 54000;  // an axis already shown
  // With Time setting 2 a 3 h span gets a 3600 step, yet this 30-minute span over a 600 px width
  // expects 60 s steps, and Max lands one step past the end: 1800 + 60.
  ScaleAxis(skTimeEC, 43200, 43200 + 1800, s, S(0, 0, 0, 2), {});
  EXPECT_EQ(s.Step, 60);
  EXPECT_EQ(s.Min, 43200);
  EXPECT_EQ(s.Max, 43200 + 1860);
}

TEST(ScaleAxis, EmptyRangeHasNoScale) {
  // A graph without height.
  flScaleT s;
  // Zero height and equal data bounds: the axis still gets a Min (labelled "400") but no pixels
  // per unit.
  s.Rect = {0, 0, 100, 0};
  ScaleAxis(skAltiEC, 500, 500, s, S(), {});
  EXPECT_EQ(s.Scale, 0.0);  // no height
  // A zero scale makes the spacing the int maximum, so label stepping cannot divide by zero.
  EXPECT_EQ(LabelSpacing(12, s.Step, s.Scale), std::numeric_limits<int>::max());
  const auto labels = ScaleLabels(skAltiEC, s, 12, {});
  ASSERT_EQ(labels.size(), 1u);  // only the first step, no division by 0
  EXPECT_EQ(labels[0].Text, "400");
}

TEST(ScaleAxis, LabelsSkipToFit) {
  flScaleT s;
  s.Rect = {0, 10, 50, 110};
  ScaleAxis(skVarioEC, -23, 41, s, S(), {});  // -30..50, 10 per 12.5 px
  const auto metric = ScaleLabels(skVarioEC, s, 14, {});
  // 14 px labels need every second step: -3.0, -1.0, 1.0, 3.0, 5.0.
  ASSERT_EQ(metric.size(), 5u);
  EXPECT_EQ(metric[0].Text, "-3.0");
  // The -30 tick sits on the rect's bottom (110); 7 is added to that.
  EXPECT_EQ(metric[0].Y, 110 + 7);
  EXPECT_EQ(metric[4].Text, "5.0");
  // 50 lies 80 units above -30, and at 1.25 px per unit that is 100 px higher.
  EXPECT_EQ(metric[4].Y, 110 + 7 - 100);
  s.Rect = {0, 10, 50, 110};
  // The rect is set again before the second ScaleAxis; with ft/min and setting 1 the rows table
  // gives -10000..10000 in steps of 2000.
  ScaleAxis(skVarioEC, -23, 41, s, S(0, 1), Imperial());
  const auto feet = ScaleLabels(skVarioEC, s, 14, Imperial());
  EXPECT_EQ(feet.front().Text, "-1000");
}

}  // namespace
