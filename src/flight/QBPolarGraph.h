// The geometry of the polar graph, without a device: its three axes (speed
// kind 5, sink kind 6, ratio kind 7), the mapping between polar values and
// pixels, the clip test, the rules of dragging the Bezier control points,
// and the page areas and line advance of the polar printout.
#pragma once

#include <array>

#include "app/QBCnvLib.h"
#include "app/QBSetup.h"
#include "flight/QBPolarModel.h"
#include "flight/QBScaleAxis.h"

// The three axes of one graph; their Rect is the same graph area.
struct polarAxesT {
  flScaleT Speed;  // user's speed unit
  flScaleT Sink;   // tenths of the user's vario unit
  flScaleT Ratio;  // glide ratio
};

// What the axes depend on besides the polar.
struct polarAxisInputT {
  int Width = 0, Height = 0;     // the drawing's size in pixels
  int TextW = 0, TextH = 0;      // extent of "-99.9" in the font
  bool ShowRatio = true;         // the ratio axis takes TextW on the right
  std::array<bool, 4> ShowInst{};  // instrument polars shown
};

// Computes the three axes: the area (TextW + TextH, 2·TextH) to (Width −
// TextH [− TextW], Height − TextH), the ranges from the polar's speeds,
// Stats and the shown instrument polars, the scales of `scales`.
polarAxesT CalcPolarAxes(const polarModelT &model, const polarAxisInputT &in, const qbScalesT &scales,
                         const qbUnitsT &units);

// A pixel.
struct polarPixelT {
  int X = 0, Y = 0;
  bool operator==(const polarPixelT &) const = default;
};

// Kind 6: value is a sink in m/s; kind 7: a glide ratio. speed in m/s.
polarPixelT PolarToScreen(const polarAxesT &axes, int kind, double value, double speed, const qbUnitsT &units);
// The speed (m/s) and sink (m/s) of a pixel; 0 on an axis without scale.
struct polarValueT {
  double Speed = 0, Sink = 0;
};
polarValueT PolarFromScreen(const polarAxesT &axes, int x, int y, const qbUnitsT &units);
// The clip test of a point against the graph area.
bool PolarPointVisible(const flRectT &area, polarPixelT p);

// Drag modes of manual fitting: 0 none, 1..3 the control points P0..P2, 4
// the whole curve.
// Puts control point `which` (1..3) of `bezier` at (vh, s) and keeps the
// order of the three points.
void MovePolarControlPoint(std::array<double, 7> &bezier, int which, double vh, double s);
// Moves the three control points by (dvh, ds).
void ShiftPolarCurve(std::array<double, 7> &bezier, double dvh, double ds);

// ---- printout ----------------------------------------------------------------------

// Areas 0 and 1 (text), 2 (graph), 3 (table); an unused area is empty.
using polarPrintAreasT = std::array<flRectT, 4>;
polarPrintAreasT CalcPolarPrintLayout(bool withTable, const flRectT &page, bool portrait, int lineHeight);

