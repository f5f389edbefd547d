// The drawing of the place map: graticule, places, legend, scale bar and
// the planned course, into any device context (the window, a bitmap for
// the clipboard, a printed page). No window state: what is drawn comes in
// as arguments, so tests draw into a memory bitmap.
#pragma once

#include <vector>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include "app/UWgsMap.h"
#include "util/gui/UPrtLib.h"
#include "logbook/QBCourseModel.h"
#include "logbook/QBPlMapModel.h"

// Colours (0xBBGGRR) and pen widths for the device drawn on: on paper
// from the printer object (PrintColor, PenWidth), on the screen as given.
struct plMapPaperT {
  plMapPaperT() = default;
  plMapPaperT(const printerT &printer) : Printer(&printer) {}  // NOLINT: paper takes the printer's mapping
  std::uint32_t Color(std::uint32_t c) const { return Printer ? Printer->PrintColor(c) : c; }
  int Pen(int width) const { return Printer ? Printer->PenWidth(width) : width; }
  const printerT *Printer = nullptr;
};

// Colours (0xBBGGRR) of the drawing.
namespace plMapColours {
inline constexpr std::uint32_t kGrid = 0x808080;
inline constexpr std::uint32_t kBothFill = 0x000080, kBothText = 0x800080;      // maroon, purple
inline constexpr std::uint32_t kStartFill = 0x00FF00, kStartText = 0x008000;    // lime, green
inline constexpr std::uint32_t kLandFill = 0xFFFF00, kLandText = 0xFF0000;      // aqua, blue
inline constexpr std::uint32_t kOtherFill = 0x00FF00, kOtherText = 0x808000;    // lime, teal
inline constexpr std::uint32_t kSelected = 0x0000FF;                            // red
inline constexpr std::uint32_t kCourse = 0x0000FF, kSector = 0x808000, kFinish = 0xFF0000;  // red, teal, blue
}  // namespace plMapColours

// The fill and text colour of a place by its kind.
void PlaceColours(const plMapPlaceT &place, std::uint32_t &fill, std::uint32_t &text);

// The whole map into `rect`: the graticule over all the rectangle shows
// (solid equator and prime meridian, dotted other lines, latitude labels
// and turned longitude labels, each a gap off its line), every place but
// the selected one, the selected place last in red and bold (when it is
// among `places`), legend and scale bar at the bottom left (moved up above
// the graticule's labels there), and the course when given and not empty.
// Every place's marker is drawn; texts keep off the markers of other
// places and off each other: a graticule label that would cover a marker
// is left out, a place's name stands right of its marker with its top on
// the place's height, else, where that leaves `rect` or comes near another
// text or marker, left of its marker, or with its bottom on the place's
// height right or left of it, else it is left out. The selected place's name, or that of `drawnOver` (a place the
// caller draws over the map afterwards), keeps its room. Marker sizes and
// pens grow on paper through `mapper`.
void DrawMap(wxDC &dc, const wxFont &font, const wgsDisplayMapT &map, const wxRect &rect,
             const std::vector<plMapPlaceT> &places, long long actual, const courseT *course,
             const plMapPaperT &mapper = {}, const plMapPlaceT *drawnOver = nullptr);

// The selected place alone, red with its name in bold (to the left of the
// place where it would run past the map's right edge): the window draws it
// over its cached map, so a change of selection repaints only the old and
// the new highlight.
void DrawSelectedPlace(wxDC &dc, const wxFont &font, const wgsDisplayMapT &map, const plMapPlaceT &place,
                       const plMapPaperT &mapper = {});

// The course: red line through its points (back to the start when
// closed), teal sectors, the blue finish line and sector, each point's
// label.
void DrawCourse(wxDC &dc, const wgsDisplayMapT &map, const courseT &course, const plMapPaperT &mapper = {});

// A point's label box with its stem, the stem's foot at (x, y).
void DrawRoutePointLabel(wxDC &dc, const routePointT &point, int x, int y, const plMapPaperT &mapper = {});
// The label box's size from its text measured in `font`: width max(text
// + 4, 24), height max(text + 4, 12) x 3 / 2.
void MeasureRoutePoint(wxDC &dc, const wxFont &font, routePointT &point);

// The symbol new route points are dragged from, drawn into a box.
void DrawRouteSymbol(wxDC &dc, const wxRect &box);
