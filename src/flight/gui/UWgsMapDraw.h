// The course on a map: cross lines and turnpoint sectors drawn on any
// device context. On paper the colours and pens come from the printer
// object (PrintColor, PenWidth); on the screen they stay as given.
#pragma once

#include <cstdint>

#include <wx/dc.h>

#include "app/UWgsMap.h"
#include "util/gui/UPrtLib.h"

// Colours (0xBBGGRR) and pen widths for the device drawn on.
struct colourPenMapT {
  colourPenMapT() = default;
  colourPenMapT(const printerT &printer) : Printer(&printer) {}  // NOLINT: paper takes the printer's mapping
  std::uint32_t Color(std::uint32_t c) const { return Printer ? Printer->PrintColor(c) : c; }
  int Pen(int width) const { return Printer ? Printer->PenWidth(width) : width; }
  const printerT *Printer = nullptr;
};

// A dash-dot line of width 1, `lengthKm` long, centred on point 2 across
// the direction from point 1 to point 2.
void DrawCrossLine(wxDC &dc, const wgsDisplayMapT &map, const colourPenMapT &mapper, std::uint32_t colour, double lon1,
                   double lat1, double lon2, double lat2, double lengthKm);
// The 90-degree sector at point 2 facing away from points 1 and 3: the two
// sides and the arc of radius `radiusKm`.
void DrawTurnpointSector(wxDC &dc, const wgsDisplayMapT &map, const colourPenMapT &mapper, std::uint32_t colour,
                         double lon1, double lat1, double lon2, double lat2, double lon3, double lat3, double radiusKm);
