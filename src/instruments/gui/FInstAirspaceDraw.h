// The airspace preview of the settings pages, drawn into any device
// context: the outlines of the drawn airspaces fitted into a rectangle
// (FInstAirspacePreview's transform and pens), and the current boundary
// item on top in blue.
#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>

#include "instruments/FInstAirspacePreview.h"

struct AirspaceLookT {
  wxColour Background = *wxWHITE;
};

// One drawn airspace: selected in the tree (or the tree's current node)
// and chosen for transfer pick its pen.
struct AirspaceDrawItemT {
  const InstAirspaceCT *Airspace = nullptr;
  bool Selected = false, Chosen = false;
};

struct AirspacePreviewDataT {
  std::vector<AirspaceDrawItemT> Airspaces;
  // The boundary item of the tree's current node; null for none.
  const InstBoundItemCT *CurrentItem = nullptr;
};

// Fills rect with the background and draws the airspaces' outlines, each
// closed back to its first point (the selected ones over the others), then
// the current item: a point as a
// 5 x 5 square, a circle or an arc as its open polyline. Returns the
// transform used (pixels relative to rect's corner); an invalid transform
// (no points, a single point, an empty rect) draws nothing but the
// background.
PreviewTransformT DrawAirspacePreview(wxDC &dc, const wxRect &rect, const AirspaceLookT &look,
                                      const AirspacePreviewDataT &data);
