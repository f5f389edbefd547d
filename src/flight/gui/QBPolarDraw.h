// Drawing of the polar graph on any device context: the screen, the
// clipboard picture and the printout. A function of (dc, rectangle, look,
// polar) without window state.
#pragma once

#include <array>

#include <wx/dc.h>
#include <wx/font.h>

#include "flight/QBPolarGraph.h"

class printerT;

// What the graph shows (the items of its popup menu) and how.
struct polarLookT {
  bool NormPolare = true;  // theoretical polar: speed axis shows horizontal speed
  bool ShowPoints = true;  // averaged points and instrument polar points
  bool ShowRawData = true; // measured points
  bool ShowRatio = true;   // glide-ratio axis and curve
  bool ShowOpt = true;     // optimums
  bool ManFit = false;     // manual fitting
  std::array<bool, 4> ShowIPol{};
  int DragMode = 0;        // the control point being dragged (1..3) or 4 the curve
  wxFont Font;
  const printerT *Printer = nullptr;  // set while printing: colour and width mapping
};

// The extent of "-99.9" in `font` on `dc`.
wxSize PolarLabelExtent(wxDC &dc, const wxFont &font);

// The axes of a graph of `width` × `height` pixels drawn on `dc` in the
// look's font.
polarAxesT PolarGraphAxes(wxDC &dc, const polarLookT &look, const polarModelT &model, int width, int height);

// Draws the graph into `rect` with the axes `axes` (from PolarGraphAxes,
// their area inside rect).
void DrawPolarGraph(wxDC &dc, const wxRect &rect, const polarLookT &look, const polarModelT &model,
                    const polarAxesT &axes);

// The formula texts of the text block (UTF-8): the lines above the model
// line, empty while fitting by hand.
std::vector<std::string> PolarFormulaLines(const polarModelT &model);
