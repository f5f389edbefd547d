/*
 * Applies the flight window's waypoint and command rules to a flDataT without any window.
 * InsertWaypoint and DeleteWaypoint change the count and shift the entries of the WP() view so the
 * list keeps its order. The NewWaypoint functions only build a record, which the caller then
 * inserts. BaroPopup turns a barogram sample into a cursor time and picks a waypoint near it, and
 * FlightMenuState maps page, focus and clipboard to enabled flags. ReadWaypointTime subtracts the
 * offset that WaypointDayOffset computes, so a typed time of day becomes a stored waypoint time.
 */
#include "flight/QBFlightCmds.h"

#include <algorithm>
#include <limits>
#include <string>

#include "util/UCnvLib.h"

bool InsertWaypoint(flDataT &f, std::int32_t a, const flWPRecT &point) {
  const std::int32_t count = f.WPCnt();
  // An `a` equal to the count appends at the end. The count check keeps the 16-bit count from
  // wrapping past 65535.
  if (a < 0 || a > count || count >= std::numeric_limits<std::uint16_t>::max()) return false;
  // The count grows first so that WP() spans the new slot. move_backward copies the last entry
  // first, so nothing is overwritten. For example, with count 3 and a 1, entries 1 and 2 move to 2
  // and 3, and the point lands at 1.
  f.SetWPCnt(static_cast<std::uint16_t>(count + 1));
  auto wp = f.WP();
  std::move_backward(wp.begin() + a, wp.begin() + count, wp.begin() + count + 1);
  wp[static_cast<std::size_t>(a)] = point;
  return true;
}

bool DeleteWaypoint(flDataT &f, std::int32_t index) {
  const std::int32_t count = f.WPCnt();
  if (index < 0 || index >= count) return false;
  auto wp = f.WP();
  // Entries after `index` shift down while the view still covers the old last slot; the count
  // drops afterwards, which discards that slot.
  std::move(wp.begin() + index + 1, wp.end(), wp.begin() + index);
  f.SetWPCnt(static_cast<std::uint16_t>(count - 1));
  return true;
}

flWPRecT NewWaypointAtCursor(const flDataT &f, std::int32_t cursorTime) {
  flWPRecT w;
  w.wpTime = cursorTime;
  if (f.DataTypes.Has(dtTrackEC) && f.RecInt > 0 && !f.Track().empty()) {
    // Cursor times count from take-off and the track counts from the record start, so adding
    // flSTime - flRStart and dividing by RecInt gives the sample. For example, flSTime 36000,
    // flRStart 35940, cursor 120 and RecInt 2 give (60 + 120) / 2 = 90. A cursor beyond the track
    // takes its last sample.
    const std::int32_t i = std::clamp((f.flSTime - f.flRStart + cursorTime) / f.RecInt, 0,
                                      static_cast<std::int32_t>(f.Track().size()) - 1);
    w.wpLon = f.Track()[static_cast<std::size_t>(i)].trLon;
    w.wpLat = f.Track()[static_cast<std::size_t>(i)].trLat;
  }
  return w;
}

flWPRecT NewWaypointBetween(const flDataT &f, std::int32_t a) {
  flWPRecT w;
  const auto wp = f.WP();
  const std::int32_t n = static_cast<std::int32_t>(wp.size());
  // Outside 1 .. n - 1 the time stays at the record's default.
  if (a >= 1 && a < n) w.wpTime = (wp[static_cast<std::size_t>(a - 1)].wpTime + wp[static_cast<std::size_t>(a)].wpTime) / 2;
  return w;
}

baroPopupT BaroPopup(const flDataT &f, std::int32_t sample) {
  baroPopupT p;
  // This is the inverse of the sample lookup in NewWaypointAtCursor: sample 90 at RecInt 2, with
  // the record start 60 s before take-off, gives 120 s.
  p.CursorTime = f.RecInt * sample + f.flRStart - f.flSTime;
  const auto wp = f.WP();
  const std::int32_t n = static_cast<std::int32_t>(wp.size());
  // K is the first waypoint whose time plus 15 s reaches the cursor; when none does, K stays 0.
  for (std::int32_t i = 0; i < n; ++i)
    if (wp[static_cast<std::size_t>(i)].wpTime + 15 >= p.CursorTime) {
      p.K = i;
      break;
    }
  if (n == 0) return p;
  p.Near = std::abs(p.CursorTime - wp[static_cast<std::size_t>(p.K)].wpTime) < 30;
  // Edit excludes the first and the last waypoint; insert needs the cursor away from waypoint K
  // and K past the first.
  p.CanEdit = p.Near && p.K > 0 && p.K < n - 1;
  p.CanInsert = !p.Near && p.K > 0;
  return p;
}

flightMenuStateT FlightMenuState(const flightMenuInputT &in) {
  flightMenuStateT s;
  const bool data = in.Page == fpData, baro = in.Page == fpBaro;
  s.ViewData = data;
  s.ViewBaro = baro;
  s.Save = in.Modified;
  s.Import = in.RecMode != rmNoneEC;
  s.Cut = in.Focus == ffEdit || in.Focus == ffMemo;
  s.Copy = baro || s.Cut || in.Focus == ffCombo || in.Focus == ffWaypointGrid || in.Focus == ffOtherGrid;
  s.CopyText = baro;
  s.CopyGraphic = baro || in.Focus == ffTaskGraphic;
  // On the data page, pasting needs clipboard text and an edit or memo focus; on other pages it
  // needs a flight on the clipboard.
  s.Paste = data ? in.ClipboardText && s.Cut : in.ClipboardFlight;
  const bool grid = data && in.Focus == ffWaypointGrid;
  // GridRow counts from 1, so row > 1 leaves out the first waypoint and row < count leaves out the
  // last.
  s.WaypointDelete = grid && in.GridRow > 1 && in.GridRow < in.WaypointCount;
  // `grid` already requires the data page, so Edit always equals Delete.
  s.WaypointEdit = data && s.WaypointDelete;
  s.WaypointInsert = grid && in.GridRow > 1;
  s.WaypointImport = in.HasTrack;
  s.ZoomOff = baro;
  return s;
}

void ToggleAuxCurve(bool clickedSpeed, bool &speedOn, bool &tempOn) {
  // The references pick which flag flips. Switching one on clears the other; switching one off
  // leaves the other as it is.
  bool &clicked = clickedSpeed ? speedOn : tempOn;
  bool &other = clickedSpeed ? tempOn : speedOn;
  clicked = !clicked;
  if (clicked) other = false;
}

std::optional<std::int32_t> ReadWaypointTime(std::string_view text, const flWPRecT &prev, const flWPRecT &next,
                                             std::int32_t dayOffset) {
  std::string s(text);
  // '.', ',' and ' ' all become ':' before TimeStrToSec reads the text. A result equal to a
  // neighbour's time is rejected.
  std::replace_if(s.begin(), s.end(), [](char c) { return c == '.' || c == ',' || c == ' '; }, ':');
  const std::int32_t t = TimeStrToSec(s) - dayOffset;
  if (t > prev.wpTime && t < next.wpTime) return t;
  return std::nullopt;
}

// With no waypoints the offset is flSTime itself.
std::int32_t WaypointDayOffset(const flDataT &f) { return f.flSTime - (f.WPCnt() > 0 ? f.WP().front().wpTime : 0); }
