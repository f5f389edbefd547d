// The transform of the settings pages' airspace preview, without display:
// the bounds of the drawn outlines, the scale that fits them into the
// drawing with a 5 % margin, degrees to pixels and back, the pens of the
// outlines, and the airspaces that a rubber band catches. Degrees of
// longitude and latitude are used as they are, without a correction for
// the latitude; north is up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/FInstWaypoints.h"

// The smallest box around points; empty until a point is added.
struct PreviewBoundsT {
  double minLon = 180, maxLon = -180, minLat = 90, maxLat = -90;
  bool Empty() const { return minLon > maxLon || minLat > maxLat; }
  void Add(double lon, double lat);
  void Add(const InstBoundListCT &outline);
};

struct PreviewPointT {
  int x = 0, y = 0;
  friend bool operator==(const PreviewPointT &, const PreviewPointT &) = default;
};

class PreviewTransformT {
 public:
  // The transform that shows the bounds in a drawing of width x height
  // pixels: degrees per pixel the larger of the two spans per pixel, times
  // 1.05; the middle of the bounds at (width / 2, height / 2). Invalid
  // (scale 0) for empty bounds, bounds of one point, or a drawing without
  // pixels: then nothing is drawn and nothing is caught.
  static PreviewTransformT Fit(const PreviewBoundsT &bounds, int width, int height);

  bool Valid() const { return scale > 0; }
  // The pixel of a position, rounded half to even; (0, 0) when invalid.
  PreviewPointT Map(double lon, double lat) const;
  // The position of a pixel; false when invalid.
  bool Unmap(PreviewPointT p, double &lon, double &lat) const;

  int centreX = 0, centreY = 0;
  double centreLon = 0, centreLat = 0;
  double scale = 0;  // degrees per pixel
};

// A pen: colour and width in pixels.
struct PreviewPenT {
  uint8_t red = 0, green = 0, blue = 0;
  int width = 1;
  friend bool operator==(const PreviewPenT &, const PreviewPenT &) = default;
};

// The outline's pen: red when the airspace is selected in the tree or is
// the current node, else green when it is chosen for transfer, else
// silver; 2 pixels wide when chosen, else 1.
PreviewPenT AirspaceOutlinePen(bool selected, bool chosen);
// The pen of the current boundary item: blue, 2 pixels.
PreviewPenT BoundItemPen();

// A rubber band from one corner to the other (in any order).
struct PreviewRectT {
  PreviewPointT from, to;
  // At least 5 pixels wide and 5 high.
  bool Catches() const;
  bool Contains(PreviewPointT p) const;  // edges included
};

// The indexes of the outlines with at least one point inside the band, in
// order; none when the band is smaller than 5 x 5 pixels or the transform
// is invalid.
std::vector<std::size_t> OutlinesInBand(const std::vector<InstBoundListCT> &outlines, const PreviewTransformT &t,
                                        const PreviewRectT &band);
