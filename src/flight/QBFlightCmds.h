// The rules of the flight window's commands without a window: inserting
// and deleting waypoints, what the barogram's popup offers at the cursor,
// the enabled states of the edit and waypoint commands, the choice of the
// auxiliary curve, and the time typed into the waypoint dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "flight/QBGlobal.h"

// Inserts `point` before waypoint `a` (0 .. WPCnt); false when `a` lies
// outside or the list is full.
bool InsertWaypoint(flDataT &f, std::int32_t a, const flWPRecT &point);
// Deletes waypoint `index`; false when there is none.
bool DeleteWaypoint(flDataT &f, std::int32_t index);

// A new waypoint at the barogram cursor: its time the cursor time (seconds
// since take-off) and, with a track, the position of the sample there.
flWPRecT NewWaypointAtCursor(const flDataT &f, std::int32_t cursorTime);
// A new waypoint before waypoint `a` on the data page: the mean time of
// waypoints a - 1 and a.
flWPRecT NewWaypointBetween(const flDataT &f, std::int32_t a);

// What the barogram's popup offers at sample `sample`.
struct baroPopupT {
  std::int32_t CursorTime = 0;  // seconds since take-off
  std::int32_t K = 0;           // waypoint selected (grid row K + 1)
  bool Near = false;            // the cursor within 30 s of waypoint K
  bool CanEdit = false;         // edit and delete
  bool CanInsert = false;
};
baroPopupT BaroPopup(const flDataT &f, std::int32_t sample);

// The focus and page that decide the window's command states.
enum flightPageET { fpData, fpBaro, fpOther };
enum flightFocusET { ffNone, ffEdit, ffMemo, ffCombo, ffWaypointGrid, ffOtherGrid, ffTaskGraphic };
struct flightMenuInputT {
  flightPageET Page = fpData;
  flightFocusET Focus = ffNone;
  bool ClipboardText = false;
  bool ClipboardFlight = false;
  bool Modified = false;
  recModeET RecMode = rmNoneEC;
  bool HasTrack = false;
  std::int32_t GridRow = 0;     // current row of the waypoint grid (1 = take-off)
  std::int32_t WaypointCount = 0;
};
struct flightMenuStateT {
  bool ViewData = false, ViewBaro = false;
  bool Save = false, Import = false;
  bool Cut = false, Copy = false, CopyText = false, CopyGraphic = false, Paste = false;
  bool WaypointDelete = false, WaypointEdit = false, WaypointInsert = false, WaypointImport = false;
  bool ZoomOff = false;
  bool operator==(const flightMenuStateT &) const = default;
};
flightMenuStateT FlightMenuState(const flightMenuInputT &in);

// The auxiliary curve after a click on the speed or the temperature item:
// the item's tick flips; the two are never both ticked.
void ToggleAuxCurve(bool clickedSpeed, bool &speedOn, bool &tempOn);

// The time typed into the waypoint dialog ("12.30.00", "12,30", "12 30"
// read as 12:30:00) as a waypoint time: the time of day less `dayOffset`
// (what the waypoint grid adds to show a waypoint's time of day); nullopt
// unless it lies strictly between the neighbours' times.
std::optional<std::int32_t> ReadWaypointTime(std::string_view text, const flWPRecT &prev, const flWPRecT &next,
                                             std::int32_t dayOffset = 0);
// What the waypoint grid adds to a waypoint's time to show its time of day.
std::int32_t WaypointDayOffset(const flDataT &f);
