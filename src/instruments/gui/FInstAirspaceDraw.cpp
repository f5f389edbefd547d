/*
 * Draws an airspace preview into a rectangle and returns the mapping it used. It fills the
 * background, gathers every airspace outline, fits one transform to their combined bounds, draws
 * each outline closed with the unselected ones first, then draws the current bound item: a circle
 * or arc as a line, a point as a small square.
 */
#include "instruments/gui/FInstAirspaceDraw.h"

#include <wx/brush.h>
#include <wx/pen.h>

namespace {

wxPen MakePen(const PreviewPenT &pen) { return wxPen(wxColour(pen.red, pen.green, pen.blue), pen.width); }

// Each point is mapped by the transform and moved by the rect's origin; the extra reserved slot is
// for the closing point.
std::vector<wxPoint> Pixels(const InstBoundListCT &outline, const PreviewTransformT &t, const wxRect &rect) {
  std::vector<wxPoint> points;
  points.reserve(outline.size() + 1);
  for (const auto &item : outline) {
    const PreviewPointT p = t.Map(item->Lon, item->Lat);
    points.emplace_back(rect.x + p.x, rect.y + p.y);
  }
  return points;
}

}  // namespace

PreviewTransformT DrawAirspacePreview(wxDC &dc, const wxRect &rect, const AirspaceLookT &look,
                                      const AirspacePreviewDataT &data) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(look.Background));
  dc.DrawRectangle(rect);

  std::vector<InstBoundListCT> outlines;
  outlines.reserve(data.Airspaces.size());
  PreviewBoundsT bounds;
  for (const auto &a : data.Airspaces) {
    // A missing airspace gets an empty outline, so indices stay aligned with data.Airspaces.
    outlines.push_back(a.Airspace ? a.Airspace->GetPolygon() : InstBoundListCT{});
    bounds.Add(outlines.back());
  }
  const PreviewTransformT t = PreviewTransformT::Fit(bounds, rect.width, rect.height);
  // Without a valid transform only the background is drawn.
  if (!t.Valid()) return t;

  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // The selected outlines last, so that no other covers them.
  for (const bool selectedPass : {false, true})
    for (std::size_t i = 0; i < outlines.size(); ++i) {
      if (data.Airspaces[i].Selected != selectedPass) continue;
      std::vector<wxPoint> points = Pixels(outlines[i], t, rect);
      if (points.empty()) continue;
      // The first point is repeated to close the outline.
      points.push_back(points.front());
      dc.SetPen(MakePen(AirspaceOutlinePen(data.Airspaces[i].Selected, data.Airspaces[i].Chosen)));
      dc.DrawLines(static_cast<int>(points.size()), points.data());
    }

  const InstBoundItemCT *item = data.CurrentItem;
  if (!item) return t;
  dc.SetPen(MakePen(BoundItemPen()));
  InstBoundListCT line;
  if (const auto *circle = dynamic_cast<const InstBoundCircleCT *>(item)) {
    line = CirclePolygon(*circle);
  } else if (const auto *arc = dynamic_cast<const InstBoundArcCT *>(item)) {
    line = ArcPolyline(*arc);
  } else if (item->Kind == boundKindET::bkPointEC) {
    const PreviewPointT p = t.Map(item->Lon, item->Lat);
    // A 5 by 5 square centred on the point, from 2 pixels before it to 2 after; other item kinds
    // leave the line empty and draw nothing.
    dc.DrawRectangle(rect.x + p.x - 2, rect.y + p.y - 2, 5, 5);
    return t;
  }
  const std::vector<wxPoint> points = Pixels(line, t, rect);
  if (points.size() >= 2) dc.DrawLines(static_cast<int>(points.size()), points.data());
  return t;
}
