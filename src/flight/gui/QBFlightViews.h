// The flight window's drawings: the barogram page (three graphs with their
// scale strips, the cursor read-out, range, zoom and scrolling, and the
// track chart beside them) and the task graphic on the data page. Both are
// views of the window's flight: it tells them when the flight changed.
#pragma once

#include <cstdint>

class TMDIFlight;
class wxDC;
class wxWindow;

// Adds the barogram page and the data page's task graphic to `window`.
void AttachFlightViews(TMDIFlight &window);

// The barogram's curve ticks: climb graph, track chart, speed or
// temperature as the auxiliary graph.
struct flightCurvesT {
  bool Vario = true, Track = true, Speed = false, Temp = false;
};
// The ticks of the window's barogram page (the defaults without one).
flightCurvesT FlightCurves(TMDIFlight &window);

// The barogram's selected range: shown, and its two samples.
struct baroRangeT {
  bool Shown = false;
  std::int32_t A = 0, B = 0;
};
baroRangeT BarogramRange(TMDIFlight &window);

// The barogram page (null when the window has none).
wxWindow *BarogramPage(TMDIFlight &window);
// Draws the barogram page as it stands into `dc` (the page's client size):
// each scale and graph at its place, the track chart at its bounds when
// shown. False without a barogram page.
bool DrawBarogramPicture(TMDIFlight &window, wxDC &dc);

// The data page's task graphic box (null when missing).
wxWindow *TaskGraphicBox(TMDIFlight &window);
// Draws the task graphic into a square of `side` pixels.
void DrawTaskGraphicPicture(TMDIFlight &window, wxDC &dc, int side);
