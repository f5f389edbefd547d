// Waypoint insert and delete, the barogram popup, the command states, the
// auxiliary curve switch and the waypoint dialog's time.
#include "flight/QBFlightCmds.h"

#include <gtest/gtest.h>

#include "FlightDrawFixture.h"

namespace {

// Take-off at 0 s, turnpoints at 600 and 1200 s, landing at 1800 s after
// take-off; the recording starts 60 s before take-off.
std::unique_ptr<flDataT> FourPoints() {
  // One sample per second, so sample = 60 + seconds after take-off.
  auto f = MakeFlight(2000, 1);
  f->flSTime = f->flRStart + 60;
  f->SetWPCnt(4);
  f->WP()[0] = Waypoint(wkTakeoffEC, 0);
  f->WP()[1] = Waypoint(wkTurnpointEC, 600);
  f->WP()[2] = Waypoint(wkTurnpointEC, 1200);
  f->WP()[3] = Waypoint(wkLandingEC, 1800);
  return f;
}

// Each case places the cursor somewhere on the barogram and names the waypoint index K that the
// popup targets and whether it may be edited or a point inserted before it.
TEST(BaroPopupTest, NearestWaypointRules) {
  struct Case {
    const char *name;
    std::int32_t cursor;  // seconds after take-off
    std::int32_t k;
    bool edit, insert;
  } const cases[] = {
      {"10 s after a turnpoint", 610, 1, true, false},
      {"20 s after it: the next one", 620, 2, false, true},
      {"20 s before a turnpoint", 1180, 2, true, false},
      {"within take-off's 15 s", 5, 0, false, false},
      {"after the landing", 1900, 0, false, false},
      {"near the landing", 1790, 3, false, false},
  };
  auto f = FourPoints();
  for (const Case &c : cases) {
    // The recording starts 60 s before take-off at 1 s per sample, so the cursor sample is the
    // cursor time plus 60.
    const std::int32_t sample = c.cursor + 60;
    const baroPopupT p = BaroPopup(*f, sample);
    EXPECT_EQ(p.CursorTime, c.cursor) << c.name;
    EXPECT_EQ(p.K, c.k) << c.name;
    EXPECT_EQ(p.CanEdit, c.edit) << c.name;
    EXPECT_EQ(p.CanInsert, c.insert) << c.name;
  }
}

// Waypoint 2 is moved to 1201 s so that the midpoint, (600 + 1201) / 2 = 900.5, shows that the new
// time is truncated to 900.
TEST(WaypointCommands, InsertAndDelete) {
  auto f = FourPoints();
  f->WP()[2].wpTime = 1201;
  const flWPRecT between = NewWaypointBetween(*f, 2);
  EXPECT_EQ(between.wpTime, 900);
  ASSERT_TRUE(InsertWaypoint(*f, 2, between));
  ASSERT_EQ(f->WPCnt(), 5);
  const std::int32_t times[] = {0, 600, 900, 1201, 1800};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(f->WP()[i].wpTime, times[i]);
  // Deleting index 1 (600 s) shifts the later points down one place: 900 becomes index 1 and 1800
  // index 3.
  ASSERT_TRUE(DeleteWaypoint(*f, 1));
  ASSERT_EQ(f->WPCnt(), 4);
  EXPECT_EQ(f->WP()[1].wpTime, 900);
  EXPECT_EQ(f->WP()[3].wpTime, 1800);
  // With four points left, index 4 lies past the end for deleting and 5 past the end for
  // inserting; both return false and the count stays at 4.
  EXPECT_FALSE(DeleteWaypoint(*f, 4));
  EXPECT_FALSE(InsertWaypoint(*f, 5, between));
  EXPECT_EQ(f->WPCnt(), 4);
}

TEST(WaypointCommands, NewPointAtTheCursorTakesTheFix) {
  auto f = FourPoints();
  AddTrack(*f, 8.0, 46.0, 0.001, 0.0);
  // At 1 s per sample with a 60 s lead-in, 100 s after take-off is sample 160, whose longitude is
  // 8.0 + 160 × 0.001.
  const flWPRecT w = NewWaypointAtCursor(*f, 100);  // sample 160
  EXPECT_EQ(w.wpTime, 100);
  EXPECT_DOUBLE_EQ(w.wpLon, 8.0 + 160 * 0.001);
  EXPECT_EQ(w.wpKind, 0);
  auto noTrack = FourPoints();
  // Without a track the new point has no position and its longitude stays 0.
  EXPECT_EQ(NewWaypointAtCursor(*noTrack, 100).wpLon, 0);
}

TEST(FlightMenu, StatesByPageAndFocus) {
  struct Case {
    const char *name;
    flightMenuInputT in;
    flightMenuStateT expected;
  };
  // Every input starts with four waypoints and text on the clipboard, so Paste depends only on
  // page and focus.
  auto in = [](flightPageET page, flightFocusET focus, std::int32_t row = 0) {
    flightMenuInputT i;
    i.Page = page, i.Focus = focus, i.GridRow = row, i.WaypointCount = 4;
    i.ClipboardText = true;
    return i;
  };
  // Builds the expected state by switching on the listed bool members through member pointers; all
  // others stay false.
  auto st = [](std::initializer_list<bool flightMenuStateT::*> on) {
    flightMenuStateT s;
    for (auto m : on) s.*m = true;
    return s;
  };
  using S = flightMenuStateT;
  // Grid rows count from 1, so with four waypoints row 1 is take-off, row 2 a turnpoint and row 4
  // the landing; only a turnpoint may be deleted or edited, and the landing still allows an insert
  // before it.
  const Case cases[] = {
      {"edit focused", in(fpData, ffEdit), st({&S::ViewData, &S::Cut, &S::Copy, &S::Paste})},
      {"combo focused", in(fpData, ffCombo), st({&S::ViewData, &S::Copy})},
      {"grid on a turnpoint", in(fpData, ffWaypointGrid, 2),
       st({&S::ViewData, &S::Copy, &S::WaypointDelete, &S::WaypointEdit, &S::WaypointInsert})},
      {"grid on take-off", in(fpData, ffWaypointGrid, 1), st({&S::ViewData, &S::Copy})},
      {"grid on landing", in(fpData, ffWaypointGrid, 4), st({&S::ViewData, &S::Copy, &S::WaypointInsert})},
      {"task graphic", in(fpData, ffTaskGraphic), st({&S::ViewData, &S::CopyGraphic})},
      {"barogram, text only on the clipboard", in(fpBaro, ffNone),
       st({&S::ViewBaro, &S::Copy, &S::CopyText, &S::CopyGraphic, &S::ZoomOff})},
  };
  for (const Case &c : cases) EXPECT_EQ(FlightMenuState(c.in), c.expected) << c.name;
  flightMenuInputT baro = in(fpBaro, ffNone);
  // A flight on the clipboard, unsaved changes, an altitude recording mode and a track add Save,
  // Import, Paste and WaypointImport to the barogram page.
  baro.ClipboardFlight = true, baro.Modified = true, baro.RecMode = rmAltiEC, baro.HasTrack = true;
  EXPECT_EQ(FlightMenuState(baro), st({&S::ViewBaro, &S::Save, &S::Import, &S::Copy, &S::CopyText, &S::CopyGraphic,
                                       &S::Paste, &S::WaypointImport, &S::ZoomOff}));
}

TEST(AuxCurve, SpeedAndTemperatureExcludeEachOther) {
  struct Case {
    bool speed, temp, clickSpeed, expSpeed, expTemp;
  } const cases[] = {
      {false, true, true, true, false},   // speed while temperature shown
      {true, false, false, false, true},
      {true, false, true, false, false},  // unticking leaves none
      {false, false, false, false, true},
  };
  // ToggleAuxCurve flips the clicked curve and switches the other one off whenever the clicked one
  // ends up on; clicking the shown curve leaves neither.
  for (const Case &c : cases) {
    bool speed = c.speed, temp = c.temp;
    ToggleAuxCurve(c.clickSpeed, speed, temp);
    EXPECT_EQ(speed, c.expSpeed);
    EXPECT_EQ(temp, c.expTemp);
  }
}

// The neighbours lie at 40000 s (11:06:40) and 50000 s (13:53:20); 12:30:00 is 45000 s.
TEST(WaypointDialogTime, TypedForms) {
  const flWPRecT prev = Waypoint(0, 40000), next = Waypoint(0, 50000);
  struct Case {
    const char *text;
    std::optional<std::int32_t> expected;
  } const cases[] = {
      {"12.30.00", 45000}, {"12,30", 45000}, {"12 30 30", 45030}, {"12:30:00", 45000},
      {"11:06:40", std::nullopt},  // the previous point's time
      {"13:53:20", std::nullopt},  // the next point's time
      {"9:00", std::nullopt},      {"abc", std::nullopt},
  };
  // Dot, comma, blank and colon all separate the fields, and missing seconds count as 0; a time
  // equal to either neighbour's, or outside them like 9:00, or unreadable text yields no value.
  for (const Case &c : cases) EXPECT_EQ(ReadWaypointTime(c.text, prev, next), c.expected) << c.text;
}

}  // namespace
