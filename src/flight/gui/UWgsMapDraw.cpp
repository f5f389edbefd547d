#include "flight/gui/UWgsMapDraw.h"

#include <cmath>

namespace {
wxColour Colour(std::uint32_t c) { return wxColour(static_cast<unsigned long>(c & 0xFFFFFF)); }
}  // namespace

void DrawCrossLine(wxDC &dc, const wgsDisplayMapT &map, const colourPenMapT &mapper, std::uint32_t colour, double lon1,
                   double lat1, double lon2, double lat2, double lengthKm) {
  screenPtT a, b;
  CrossLineEnds(map, lon1, lat1, lon2, lat2, lengthKm, a, b);
  dc.SetPen(wxPen(Colour(mapper.Color(colour)), 1, wxPENSTYLE_DOT_DASH));
  dc.DrawLine(a.X, a.Y, b.X, b.Y);
}

void DrawTurnpointSector(wxDC &dc, const wgsDisplayMapT &map, const colourPenMapT &mapper, std::uint32_t colour,
                         double lon1, double lat1, double lon2, double lat2, double lon3, double lat3, double radiusKm) {
  const sectorT s = TurnpointSector(map, lon1, lat1, lon2, lat2, lon3, lat3, radiusKm);
  dc.SetPen(wxPen(Colour(mapper.Color(colour)), mapper.Pen(1), wxPENSTYLE_SOLID));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawLine(s.A.X, s.A.Y, s.T.X, s.T.Y);
  dc.DrawLine(s.T.X, s.T.Y, s.B.X, s.B.Y);
  if (s.Radius <= 0) return;
  // The arc's ends lie on the sides at radius R (the sides are R x sqrt(2)).
  auto onArc = [&](const screenPtT &p) {
    const double dx = p.X - s.T.X, dy = p.Y - s.T.Y, l = std::hypot(dx, dy);
    return l > 0 ? wxPoint(static_cast<int>(std::lround(s.T.X + dx / l * s.Radius)),
                           static_cast<int>(std::lround(s.T.Y + dy / l * s.Radius)))
                 : wxPoint(s.T.X, s.T.Y);
  };
  const wxPoint a = onArc(s.A), b = onArc(s.B);
  // wx draws counter-clockwise as seen on the screen: start where that
  // sweep is the short (90-degree) one.
  const long cross = static_cast<long>(a.x - s.T.X) * (b.y - s.T.Y) - static_cast<long>(a.y - s.T.Y) * (b.x - s.T.X);
  if (cross < 0)
    dc.DrawArc(a, b, wxPoint(s.T.X, s.T.Y));
  else
    dc.DrawArc(b, a, wxPoint(s.T.X, s.T.Y));
}
