// The cursor read-out, the zoom drag and the scrolling of the time axis.
#include "flight/QBFlightReadout.h"

#include <gtest/gtest.h>

#include "FlightDrawFixture.h"
#include "app/QBCnvLib.h"

namespace {

struct UnitsGuard {
  qbUnitsT saved = Units();
  ~UnitsGuard() { Units() = saved; }
};

// One hour at 1 s climbing 0.5 m/s, axis 12:00..13:10 on 700 px.
struct ReadoutFixture {
  std::unique_ptr<flDataT> f = MakeFlight(3600, 1);
  baroViewT view;
  ReadoutFixture() {
    for (std::size_t i = 0; i < 3600; ++i) {
      f->Alti()[i] = static_cast<std::int16_t>(1000 + i / 2);
      f->Vario()[i] = 5;
      f->Speed()[i] = 36;
    }
    f->TOIdx = 60, f->LdIdx = 3500;
    f->flSTime = f->flRStart + 60;
    view.Flight = f.get();
    view.Time.Rect = {0, 0, 700, 100};
    ScaleAxis(skTimeEC, f->flRStart, f->flRStart + f->flRTime, view.Time, {}, {});
  }
};

TEST(CursorReadout, RangeOfTenMinutes) {
  UnitsGuard guard;
  Units() = {};
  ReadoutFixture x;
  // Shift-drag from 12:00:00 to 12:10:00.
  const readoutT r = CursorReadout(x.view, 0, 600, 1);
  EXPECT_EQ(r.DayTime, "12:10:00");
  EXPECT_EQ(r.FlightTime, "0:09:00");
  EXPECT_TRUE(r.Airborne);
  EXPECT_EQ(r.FlightTimeDiff, "0:10:00");
  EXPECT_EQ(r.Alti, "1300");
  EXPECT_EQ(r.AltiDiff, "300");
  EXPECT_EQ(r.VarioDiff, "0.5");  // 300 m in 600 s
  EXPECT_TRUE(r.HasAux);
  EXPECT_EQ(r.AuxDiff, "--");     // climbing: no glide ratio
  EXPECT_FALSE(r.HasTrack);
  // Backwards: negative time, same sample: empty difference and no climb.
  const readoutT back = CursorReadout(x.view, 600, 0, 1);
  EXPECT_EQ(back.FlightTimeDiff, "-0:10:00");
  EXPECT_EQ(back.FlightTime, "-0:01:00");
  EXPECT_FALSE(back.Airborne);
  EXPECT_EQ(back.VarioDiff, "-0.5");
  const readoutT same = CursorReadout(x.view, 100, 100, 1);
  EXPECT_EQ(same.FlightTimeDiff, "");
  EXPECT_EQ(same.VarioDiff, "0.0");
}

TEST(CursorReadout, GlideRatioAndTrack) {
  UnitsGuard guard;
  Units() = {};
  Units().CoordFormat = 0;  // a Swiss-grid user: this flight is shown in degrees
  ReadoutFixture x;
  x.f->Vario()[700] = -12;
  x.f->Speed()[700] = 36;
  AddTrack(*x.f, 13.0, 47.0, 0.0, 0.0001);
  const readoutT r = CursorReadout(x.view, 600, 700, 1);
  EXPECT_EQ(r.AuxDiff, "8.3");
  EXPECT_EQ(r.Vario, "-1.2");
  EXPECT_FALSE(r.Climbing);
  ASSERT_TRUE(r.HasTrack);
  EXPECT_EQ(r.Dist, "1.1");  // 0.01 degree of latitude: about 1112 m
  EXPECT_NE(r.Pos2.find("47.070000"), std::string::npos) << r.Pos2;
  EXPECT_EQ(Units().CoordFormat, 0);  // the user's choice is back
  EXPECT_EQ(GlideRatioText(40, -10), "11.1");
  // The chart's read-out of a flight shown in degrees for a Swiss-grid user.
  EXPECT_EQ(ChartPositionText(13.5, 47.25, chartFrameT{}).find("13.500000"), 0u);
  EXPECT_EQ(Units().CoordFormat, 0);
  EXPECT_EQ(GlideRatioText(40, 0), "--");
}

TEST(TimeZoom, DragRules) {
  struct Case {
    int x0, x1;
    zoomActionET expected;
  } const cases[] = {{100, 103, zaNothing}, {100, 104, zaNothing}, {100, 96, zaNothing},
                     {100, 105, zaZoomIn},  {200, 100, zaWholeFlight}};
  for (const Case &c : cases) EXPECT_EQ(ZoomDragAction(c.x0, c.x1), c.expected) << c.x0 << ".." << c.x1;
}

TEST(TimeZoom, ZoomAndScroll) {
  ReadoutFixture x;
  const flScaleT z = ZoomedTimeAxis(x.view, 100, 200, {0, 13, 695, 187});
  EXPECT_EQ(z.Rect, (flRectT{0, 13, 695, 187}));
  EXPECT_EQ(z.Min, 43200 + 600);
  EXPECT_EQ(z.Step, 60);
  EXPECT_EQ(z.Max, 43200 + 1260);
  // The whole axis cannot scroll: it already spans the widened recording.
  flScaleT whole = x.view.Time;
  EXPECT_FALSE(ScrollTimeAxis(*x.f, whole, -600));
  EXPECT_EQ(whole, x.view.Time);
  flScaleT t = z;
  EXPECT_TRUE(ScrollTimeAxis(*x.f, t, 300));
  EXPECT_EQ(t.Min, 43200 + 300);
  EXPECT_EQ(t.Max - t.Min, z.Max - z.Min);
  EXPECT_TRUE(ScrollTimeAxis(*x.f, t, 10000));  // stops at the recording's start
  EXPECT_EQ(t.Min, 43200);
  EXPECT_FALSE(ScrollTimeAxis(*x.f, t, 60));
  EXPECT_TRUE(ScrollTimeAxis(*x.f, t, -100000));  // and at its end, widened to a step
  EXPECT_EQ(t.Max, 43200 + 3660);
}

}  // namespace
