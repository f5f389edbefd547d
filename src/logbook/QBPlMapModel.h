// The place map without its window: the places of a place list inside a
// map area, the area's moves (zoom about a point, zoom to a rectangle,
// shift to show a place, the extent of every place), the place under a
// pixel and the selected place.
//
// The map reads the host list's statement with conditions of its own
// added: the list's WHERE line in parentheses, places with both
// coordinates non-zero, and the area's bounds bound as values, never
// pasted into the text. A filter holding OR therefore keeps its meaning.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/UWgsMap.h"
#include "logbook/QBDbaseModel.h"
#include "platform/db/DbQuery.h"

// A place as the map draws it.
struct plMapPlaceT {
  long long nr = 0;
  std::string name;  // display text: placeholders resolved
  double lon = 0, lat = 0;
  int elev = 0;
  bool start = false, land = false;
};

// West, south, east, north in degrees.
using plAreaT = std::array<double, 4>;

// The map's statement over the host list: its lines 0..7, line 8 the
// list's WHERE clause in parentheses AND both coordinates non-zero AND the
// area (the bounds rounded to 4 decimals), line 9 ordered by place number.
// Params: the list's own values, then west, east, south, north.
struct plMapSqlT {
  std::vector<std::string> lines;
  std::vector<db::Value> params;
};
plMapSqlT MapQuerySql(const qbDbListT &list, const plAreaT &area);
// The statement of the extent of the list's places with a position:
// min/max of longitude and latitude under the list's conditions.
plMapSqlT AllQuerySql(const qbDbListT &list);

// The area with its size kept, shifted so that (lon, lat) lies a tenth of
// the extent inside the edge it crossed; empty when it lies inside.
std::optional<plAreaT> ShiftedToShow(const plAreaT &area, double lon, double lat);
// The area scaled by `factor` about (lon, lat): that point keeps its place
// relative to the edges.
plAreaT ZoomedAbout(const plAreaT &area, double lon, double lat, double factor);
// The extent (min/max longitude and latitude) grown by a tenth on each side.
plAreaT GrownExtent(double minLon, double minLat, double maxLon, double maxLat);

// What the release of the left button after a press on the map does.
enum class mapReleaseET {
  mrZoomInEC,    // Shift: zoom 0.75 about the released point
  mrZoomOutEC,   // Ctrl: zoom out about it (kZoomOutFactor)
  mrZoomRectEC,  // a drag at least one pixel wide and high: zoom to it
  mrSelectEC,    // a click: select the place under the point
};
// The smallest area that holds every pixel of a screen rectangle.
plAreaT DispArea(const wgsDisplayMapT &map, int left, int top, int right, int bottom);

mapReleaseET ReleaseAction(bool shift, bool ctrl, int dragWidth, int dragHeight);
// Zoom factors of Shift and Ctrl and of the + and - buttons. Zooming out
// undoes zooming in: 1 / 0.75 (a factor of 1.25 would leave the area 6 %
// smaller after + and -).
inline constexpr double kZoomInFactor = 0.75, kZoomOutFactor = 1 / kZoomInFactor;
// The world view.
inline constexpr plAreaT kWorldArea = {-180, -80, 180, 80};

class plMapModelT {
 public:
  explicit plMapModelT(db::Database &db);

  wgsDisplayMapT Map;

  plAreaT Area() const { return {Map.West, Map.South, Map.East, Map.North}; }
  // What the map shows: the area and what the screen holds around it.
  plAreaT View() const;
  void SetArea(const plAreaT &a) { Map.SetArea(a[0], a[1], a[2], a[3]); }

  // Reads the places of the list that the map shows (View). An engine
  // error is passed on and the places read before stay.
  void Requery(const qbDbListT &list);
  // The area of every place of the list with a position (All), grown by a
  // tenth on each side; (0, 0, 0, 0) when no place has one (SetArea widens
  // it to its smallest span around 0, 0).
  plAreaT AllArea(const qbDbListT &list) const;
  // The places read, ordered by place number.
  const std::vector<plMapPlaceT> &Places() const { return places_; }
  // Queries run so far (tests, benchmark).
  long Requeries() const { return requeries_; }

  // The first place (by number) whose projected point lies within 3 pixels
  // of (x, y): the square x - 3 .. x + 2; null when none.
  const plMapPlaceT *PlaceAt(int x, int y) const;
  // The place with that number among those read; null when none.
  const plMapPlaceT *Find(long long nr) const;

  // The selected place: its number (0 none), position and name; position
  // and name stay when the selection is cleared.
  long long Actual = 0;
  double SelLon = 0, SelLat = 0;
  std::string SelName;

 private:
  // The places' pixels, made again when the map or the places changed.
  const std::vector<std::pair<int, int>> &Pixels() const;

  db::Database &db_;
  std::vector<plMapPlaceT> places_;
  long requeries_ = 0;
  mutable std::vector<std::pair<int, int>> pixels_;
  mutable std::array<double, 9> pixelsKey_{};
  mutable long pixelsQuery_ = -1;
};
