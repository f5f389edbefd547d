// The airspace preview's transform, pens and rubber band.
#include "instruments/FInstAirspacePreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Bounds spanning two corners, built through the same Add the preview uses.
PreviewBoundsT Box(double lon0, double lat0, double lon1, double lat1) {
  PreviewBoundsT b;
  b.Add(lon0, lat0);
  b.Add(lon1, lat1);
  return b;
}

// Bounds without extent, or a drawing with zero or negative width or height, must give an invalid
// transform. Unmap on it returns false, and Map on it gives (0, 0).
TEST(AirspacePreview, NothingToShowGivesNoTransform) {
  const struct {
    const char *name;
    PreviewBoundsT bounds;
    int width, height;
  } rows[] = {
      {"NoPoints", PreviewBoundsT{}, 200, 100},
      {"OnePoint", Box(8, 47, 8, 47), 200, 100},
      {"NoWidth", Box(7, 46, 9, 47), 0, 100},
      {"NoHeight", Box(7, 46, 9, 47), 200, 0},
      {"NegativeSize", Box(7, 46, 9, 47), -5, 100},
  };
  for (const auto &r : rows) {
    const PreviewTransformT t = PreviewTransformT::Fit(r.bounds, r.width, r.height);
    EXPECT_FALSE(t.Valid()) << r.name;
    double lon = 1, lat = 1;
    EXPECT_FALSE(t.Unmap({10, 10}, lon, lat)) << r.name;
    EXPECT_EQ(t.Map(8, 47), (PreviewPointT{0, 0})) << r.name;
  }
}

TEST(AirspacePreview, FitsWithFivePercentMarginNorthUp) {
  // 2 degrees over 200 pixels and 1 degree over 100: 0.01 degrees a pixel,
  // times 1.05.
  const PreviewTransformT t = PreviewTransformT::Fit(Box(7, 46, 9, 47), 200, 100);
  ASSERT_TRUE(t.Valid());
  EXPECT_DOUBLE_EQ(t.scale, 0.0105);
  EXPECT_EQ(t.centreX, 100);
  EXPECT_EQ(t.centreY, 50);
  // The middle of the box maps to the middle pixel, (100, 50).
  EXPECT_EQ(t.Map(8, 46.5), (PreviewPointT{100, 50}));
  EXPECT_EQ(t.Map(9, 47), (PreviewPointT{195, 2}));  // 95.24 and 47.62 pixels off the middle
  EXPECT_EQ(t.Map(7, 46), (PreviewPointT{5, 98}));
  // The taller span decides: 1 degree over 25 pixels.
  const PreviewTransformT tall = PreviewTransformT::Fit(Box(7, 46, 7.1, 47), 201, 25);
  EXPECT_DOUBLE_EQ(tall.scale, 0.042);
  EXPECT_EQ(tall.centreX, 100);
  double lon = 0, lat = 0;
  // Mapping to whole pixels and back must land within half a pixel's worth of degrees of the
  // start.
  ASSERT_TRUE(tall.Unmap(tall.Map(7.05, 46.5), lon, lat));
  EXPECT_NEAR(lon, 7.05, tall.scale / 2);
  EXPECT_NEAR(lat, 46.5, tall.scale / 2);
}

TEST(AirspacePreview, Pens) {
  const struct {
    bool selected, chosen;
    PreviewPenT pen;
  } rows[] = {{true, true, {255, 0, 0, 2}},
              {true, false, {255, 0, 0, 1}},
              {false, true, {0, 128, 0, 2}},
              {false, false, {192, 192, 192, 1}}};
  // Selected outlines are red whether chosen or not, and unchosen ones that are not selected are
  // grey. The fourth value is 2 for chosen and 1 otherwise.
  for (const auto &r : rows) EXPECT_EQ(AirspaceOutlinePen(r.selected, r.chosen), r.pen) << r.selected << r.chosen;
  EXPECT_EQ(BoundItemPen(), (PreviewPenT{0, 0, 255, 2}));
}

// Turns lon/lat pairs into a list of boundary points in the given order.
InstBoundListCT Outline(std::initializer_list<std::pair<double, double>> points) {
  InstBoundListCT list;
  for (const auto &[lon, lat] : points) list.push_back(std::make_unique<InstBoundPointCT>(lon, lat));
  return list;
}

// An outline is caught only if one of its points maps inside the band. The outline drawn around
// all the points is never caught by its interior, and the empty one is never caught. Corner order
// does not matter, and a point on the edge counts. A band only 4 pixels across in either direction
// catches nothing, even one around a point.
TEST(AirspacePreview, RubberBandCatchesOutlinesWithAPointInside) {
  std::vector<InstBoundListCT> outlines;
  outlines.push_back(Outline({{7, 46}, {7.2, 46}, {7.2, 46.2}}));          // lower left
  outlines.push_back(Outline({{8.9, 46.9}, {9, 47}}));                     // upper right
  outlines.push_back(Outline({{6.9, 45.9}, {9.1, 45.9}, {9.1, 47.1}}));    // around all, no point inside
  outlines.push_back(InstBoundListCT{});                                   // no points
  PreviewBoundsT bounds;
  for (const auto &o : outlines) bounds.Add(o);
  const PreviewTransformT t = PreviewTransformT::Fit(bounds, 200, 100);
  const PreviewPointT ll = t.Map(7, 46), ur = t.Map(9, 47);
  const struct {
    const char *name;
    PreviewRectT band;
    std::vector<std::size_t> caught;
  } rows[] = {
      {"FourByForty", {{ll.x - 2, ll.y - 20}, {ll.x + 2, ll.y + 20}}, {}},
      {"FortyByFour", {{ll.x - 20, ll.y - 2}, {ll.x + 20, ll.y + 2}}, {}},
      {"AroundLowerLeft", {{ll.x + 5, ll.y + 5}, {ll.x - 5, ll.y - 5}}, {0}},
      {"EdgeCounts", {{ur.x, ur.y}, {ur.x - 5, ur.y + 5}}, {1}},
      {"Middle", {{t.Map(8, 46.5).x - 10, t.Map(8, 46.5).y - 10}, {t.Map(8, 46.5).x + 10, t.Map(8, 46.5).y + 10}}, {}},
      {"Everything", {{-1000, -1000}, {1000, 1000}}, {0, 1, 2}},
  };
  for (const auto &r : rows) EXPECT_EQ(OutlinesInBand(outlines, t, r.band), r.caught) << r.name;
  // A default transform is not valid, so even a band covering everything catches nothing.
  EXPECT_TRUE(OutlinesInBand(outlines, PreviewTransformT{}, {{-1000, -1000}, {1000, 1000}}).empty());
}

TEST(AirspacePreview, CircleAloneFillsTheDrawing) {
  InstAirspaceCT a;
  a.Bounds.push_back(std::make_unique<InstBoundCircleCT>(8, 47, 10));
  PreviewBoundsT bounds;
  // The bounds come from the circle's polygon. The circle's own centre alone would be a single
  // point, which the first test shows gives no transform.
  bounds.Add(a.GetPolygon());
  const PreviewTransformT t = PreviewTransformT::Fit(bounds, 300, 300);
  ASSERT_TRUE(t.Valid());
  int left = 300, right = 0;
  for (const auto &p : a.GetPolygon()) {
    left = std::min(left, t.Map(p->Lon, p->Lat).x);
    right = std::max(right, t.Map(p->Lon, p->Lat).x);
  }
  // 300 / 1.05 = 285.7 pixels across.
  EXPECT_NEAR(right - left, 286, 1);
  EXPECT_NEAR((left + right) / 2, 150, 1);
}

}  // namespace
