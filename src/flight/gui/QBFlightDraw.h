// The flight's drawings as functions of (dc, rect, look, data) with no
// window state: the barogram's scale strips and graphs, the track chart
// with its course lines, and the task graphic. The same functions paint the
// screen, the printed page and the clipboard picture; the look says which
// (colours and pen widths go through the printer's mapping when printing).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/font.h>

#include "flight/QBBaroGeom.h"
#include "flight/QBTaskGeom.h"
#include "flight/QBTrackGeom.h"

class printerT;

// How to paint: the font, whether for paper, the chart's grid colour and
// the size of marks.
struct flightLookT {
  wxFont Font;
  const printerT *Printer = nullptr;  // set while printing: colour and width mapping
  flColorT GridColor = 0xC0C0C0;      // the chart's grid (button face on screen)
  int Unit = 1;                       // device pixels of one mark pixel

  bool Printing() const { return Printer != nullptr; }
  wxColour Color(flColorT c) const;
  int Width(int w) const;
};

// The text of a waypoint's place (empty when it has none) at a detail
// level; the drawings show its position then.
using placeTextFnT = std::function<std::string(const flWPRecT &point, int detail)>;

// The title of a channel's axis: texts 4041..4044 with the unit label.
std::string ChannelTitle(int kind);
// Its short form for a strip too short for it: texts 1895 (speed) and
// 1896 (temperature) with the unit label; empty for altitude and climb,
// whose titles are short.
std::string ChannelShortTitle(int kind);

// The scale strip of channel `kind` in `strip`: the rotated title and the
// names of the visible extra channels of that kind at its left, the labels
// at its right edge at the heights of `scale`. A title longer than the
// strip is high is set smaller (down to two thirds), else shortened
// (ChannelShortTitle, ShortSideTitle), else set as small as it takes;
// never cut.
void DrawScale(wxDC &dc, const flRectT &strip, const flightLookT &look, const baroViewT &view, int kind,
               const flScaleT &scale);

// The graph of channel `kind` on `scale` (its rect) from time `start` to
// `end` (0 and 0: the whole time axis): background, grids, time labels
// (altitude graph), take-off and landing, marks and waypoints (altitude
// graph), the extra channels and the channel's curve. Waypoint labels and
// places (PlaceLabel) keep clear of the curves, the lines, the marks and
// each other.
void DrawGraph(wxDC &dc, const flightLookT &look, const baroViewT &view, int kind, const flScaleT &scale,
               std::int32_t start, std::int32_t end, const placeTextFnT &placeText);

// What the track chart shows.
struct trackChartT {
  const flDataT *Flight = nullptr;
  const trackPointsT *Points = nullptr;  // in the frame of the flight's format
  chartBoxT Axes;
  int FlightCoord = 1;  // the flight's coordinate format
  int UserCoord = 1;
  correctedAltFnT Corrected;
  int AltiSetting = 0;
};
// The plot area of a chart in `rect`: room for the axis labels at the top
// and right.
flRectT ChartPlotRect(wxDC &dc, const flRectT &rect, const flightLookT &look);
// The ticks that DrawTrackChart draws on the top axis (`east`) or the
// right axis of the chart in `rect`: round values of the user's coordinate
// format, far enough apart for their labels (ChartTicks).
std::vector<chartTickT> TrackChartTicks(wxDC &dc, const flRectT &rect, const flightLookT &look,
                                        const trackChartT &chart, bool east);
// Draws the track chart into `rect`: grid and axis labels, the track's
// points and line in altitude colours (hidden fixes left out), first and
// last fix, the task's course lines, the waypoints with their labels
// beside them clear of the track, the course and each other (on a white
// room over the track where it leaves no place; without the place where
// other labels leave no room for it), the event marks. No axis label
// stands twice; those of the right axis keep below the top axis's row.
void DrawTrackChart(wxDC &dc, const flRectT &rect, const flightLookT &look, const trackChartT &chart,
                    const placeTextFnT &placeText);

// Draws the task graphic of `f` into `rect`, each waypoint's label beside
// it clear of the graphic's lines and the other labels (on a white room
// over the lines where they leave no place; without the place where other
// labels leave no room for it); nothing when no waypoint has a position.
void DrawTaskGraphic(wxDC &dc, const flRectT &rect, const flightLookT &look, const flDataT &f,
                     const placeTextFnT &placeText);
