/*
 * Bounds collect outline points, Fit turns bounds and a drawing size into a transform, and Map and
 * Unmap convert between degrees and pixels with it. OutlinesInBand maps every point through the
 * same transform to pick the outlines a rubber band catches, and the pens are chosen from state
 * flags alone.
 */
#include "instruments/FInstAirspacePreview.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// std::nearbyint rounds half to even in the default rounding mode; clamping keeps the cast defined
// for values beyond int.
int RoundPixel(double v) {
  const double r = std::nearbyint(v);
  constexpr double kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  return static_cast<int>(std::clamp(r, kMin, kMax));
}

}  // namespace

// The initial values are inverted, so the first point sets all four edges to itself.
void PreviewBoundsT::Add(double lon, double lat) {
  minLon = std::min(minLon, lon);
  maxLon = std::max(maxLon, lon);
  minLat = std::min(minLat, lat);
  maxLat = std::max(maxLat, lat);
}

void PreviewBoundsT::Add(const InstBoundListCT &outline) {
  for (const auto &p : outline) Add(p->Lon, p->Lat);
}

PreviewTransformT PreviewTransformT::Fit(const PreviewBoundsT &bounds, int width, int height) {
  PreviewTransformT t;
  if (bounds.Empty() || width <= 0 || height <= 0) return t;
  // Example: a span of 2° by 1° in a 200 x 200 drawing gives max(0.01, 0.005) × 1.05 = 0.0105
  // degrees per pixel.
  const double scale =
      std::max((bounds.maxLon - bounds.minLon) / width, (bounds.maxLat - bounds.minLat) / height) * 1.05;
  // Written as a negation so that NaN also fails, as does a zero span from a single point.
  if (!(scale > 0) || !std::isfinite(scale)) return t;
  t.scale = scale;
  // Integer division: a width of 201 puts the centre at 100.
  t.centreX = width / 2;
  t.centreY = height / 2;
  t.centreLon = (bounds.minLon + bounds.maxLon) / 2;
  t.centreLat = (bounds.minLat + bounds.maxLat) / 2;
  return t;
}

PreviewPointT PreviewTransformT::Map(double lon, double lat) const {
  if (!Valid()) return {};
  // Rows grow downward while latitude grows north, hence the subtraction; with the scale above, 1°
  // east of the centre is 95.2 pixels, so x is centreX + 95.
  return {centreX + RoundPixel((lon - centreLon) / scale), centreY - RoundPixel((lat - centreLat) / scale)};
}

bool PreviewTransformT::Unmap(PreviewPointT p, double &lon, double &lat) const {
  if (!Valid()) return false;
  // Unmap inverts Map without rounding, so the position of a mapped point differs from the
  // original by up to half a pixel times the scale.
  lon = centreLon + (p.x - centreX) * scale;
  lat = centreLat - (p.y - centreY) * scale;
  return true;
}

PreviewPenT AirspaceOutlinePen(bool selected, bool chosen) {
  const int width = chosen ? 2 : 1;
  if (selected) return {255, 0, 0, width};
  if (chosen) return {0, 128, 0, width};
  return {192, 192, 192, width};
}

PreviewPenT BoundItemPen() { return {0, 0, 255, 2}; }

bool PreviewRectT::Catches() const { return std::abs(to.x - from.x) >= 5 && std::abs(to.y - from.y) >= 5; }

bool PreviewRectT::Contains(PreviewPointT p) const {
  return p.x >= std::min(from.x, to.x) && p.x <= std::max(from.x, to.x) && p.y >= std::min(from.y, to.y) &&
         p.y <= std::max(from.y, to.y);
}

std::vector<std::size_t> OutlinesInBand(const std::vector<InstBoundListCT> &outlines, const PreviewTransformT &t,
                                        const PreviewRectT &band) {
  std::vector<std::size_t> caught;
  if (!t.Valid() || !band.Catches()) return caught;
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    // A point counts when its rounded pixel falls inside the band, edges included.
    const bool inside = std::any_of(outlines[i].begin(), outlines[i].end(),
                                    [&](const auto &p) { return band.Contains(t.Map(p->Lon, p->Lat)); });
    if (inside) caught.push_back(i);
  }
  return caught;
}
