// The map projection and the geometry of the course drawings.
#include "app/UWgsMap.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "platform/langmod/RuntimeFiles.h"
#include "support/TestSupport.h"
#include "platform/langmod/ULangLib.h"

namespace {

wgsDisplayMapT MapOf(double w, double s, double e, double n) {
  wgsDisplayMapT m;
  m.SetScreen(0, 0, 800, 600);
  m.SetArea(w, s, e, n);
  return m;
}

TEST(WgsDisplayMap, ANarrowAreaIsWidenedToTheScreen) {
  wgsDisplayMapT m;
  m.SetScreen(0, 0, 800, 600);
  m.SetArea(8, 46, 8, 47);
  // West = East = 8 became 7.9995 .. 8.0005, then the fit widened the
  // area to the screen's proportions around the centre.
  EXPECT_NEAR(m.CenterLon, 8.0, 1e-9);
  EXPECT_LT(m.West, 7.9995);
  EXPECT_GT(m.East, 8.0005);
  EXPECT_NEAR(m.WidthKm / m.HeightKm, 800.0 / 600.0, 1e-6);
  int x = 0, y = 0;
  m.WgsToScreen(m.CenterLon, m.CenterLat, x, y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
}

TEST(WgsDisplayMap, HistoryHoldsTenAreasAndUndoRestoresThem) {
  wgsDisplayMapT m = MapOf(8, 46, 9, 47);
  for (int i = 1; i <= 11; ++i) m.SetArea(8 + i * 0.01, 46, 9 + i * 0.01, 47);
  EXPECT_EQ(m.History().size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(m.Undo()) << i;
  EXPECT_FALSE(m.Undo());
  // The oldest area (8..9) was dropped; the oldest kept is the second one.
  EXPECT_NEAR(m.West, 8.01, 1e-3);

  // A bound of exactly 0 is not pushed.
  wgsDisplayMapT eq = MapOf(-1, 0, 1, 1);
  const std::size_t before = eq.History().size();
  eq.SetArea(-2, 1, 2, 2);
  EXPECT_EQ(eq.History().size(), before);
}

TEST(WgsDisplayMap, PanZoomAndConversions) {
  wgsDisplayMapT m = MapOf(8, 46, 9, 47);
  const double w = m.West, e = m.East;
  m.Pan(1, 0);
  EXPECT_NEAR(m.West, w + (e - w) / 5, 1e-9);
  EXPECT_NEAR(m.East, e + (e - w) / 5, 1e-9);

  wgsDisplayMapT p;
  p.SetScreen(0, 0, 1000, 1000);
  p.West = 8, p.East = 9, p.South = 9, p.North = 10;  // as the Part's example
  p.CenterLon = 8.5, p.CenterLat = 9.5;
  p.Pan(1, 0);
  EXPECT_NEAR(p.West, 8.2, 1e-9);
  EXPECT_NEAR(p.East, 9.2, 1e-9);

  wgsDisplayMapT z = MapOf(8, 46, 9, 47);
  const double width = z.East - z.West;
  for (double bad : {0.0, -1.0, std::nan("")}) {
    z.Zoom(bad);
    EXPECT_NEAR(z.East - z.West, width, 1e-12) << bad;
  }
  z.Zoom(2);
  EXPECT_NEAR(z.East - z.West, 2 * width, 1e-9);

  int x = 0, y = 0;
  double lon = 0, lat = 0;
  z.WgsToScreen(8.3, 46.7, x, y);
  z.ScreenToWgs(x, y, lon, lat);
  EXPECT_NEAR(lon, 8.3, 0.01);
  EXPECT_NEAR(lat, 46.7, 0.01);
  EXPECT_EQ(z.KmToPixels(z.PixelsToKm(123)), 123);
  double kx = 0, ky = 0;
  z.ScreenToKm(static_cast<int>(z.ScreenCenterX) + 10, static_cast<int>(z.ScreenCenterY) - 20, kx, ky);
  EXPECT_GT(kx, 0);
  EXPECT_GT(ky, 0);  // up on the screen is north
}

TEST(WgsDisplayMap, NiceStep) {
  struct Row {
    int min;
    double a, b, step;
  };
  const Row rows[] = {{5, 37, 120, 5}, {5, 120, 37, 5}, {2, 37, 120, 10}, {5, 0, 10, 0.1}, {3, 1000, 2000, 200}, {2, 1000, 2000, 500}};
  for (const Row &r : rows) EXPECT_DOUBLE_EQ(wgsDisplayMapT::NiceStep(r.min, r.a, r.b), r.step) << r.a << " " << r.b;
}

TEST(WgsDisplayMap, TaskPointLabels) {
  SetProgramDir(qbtest::SourceDir() / "data");
  ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
  EXPECT_EQ(TaskPointLabel(1, 2), "TP2");
  EXPECT_EQ(TaskPointLabel(-1, 2), "tp2");
  EXPECT_EQ(TaskPointLabel(0, 2), "");
  EXPECT_EQ(TaskPointLabel(2, 3), "SP");
  EXPECT_EQ(TaskPointLabel(1, 0), "TP");
  EXPECT_EQ(TaskPointLabel(99, 1), "");  // no such text: no label
  ReleaseLanguage();
  SetProgramDir({});
}

TEST(CourseGeometry, CirclePointAndDegenerateInputStayFinite) {
  vec3T p{};
  CirclePoint(p, {0, 0, 0}, {0, 0, 1}, -2, {1, 0, 0}, std::numbers::pi / 2);
  EXPECT_NEAR(p[0], 0, 1e-12);
  EXPECT_NEAR(p[1], 2, 1e-12);
  EXPECT_NEAR(p[2], 0, 1e-12);
  // Axis parallel to the direction: a fixed direction, no NaN.
  CirclePoint(p, {0, 0, 0}, {1, 0, 0}, 1, {1, 0, 0}, std::numbers::pi / 2);
  for (double v : p) EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), 1, 1e-12);

  wgsDisplayMapT m = MapOf(8, 46, 9, 47);
  screenPtT a, b;
  CrossLineEnds(m, 8.5, 46.5, 8.5, 46.5, 2, a, b);  // coincident points
  EXPECT_EQ(a.X, b.X);                             // a north-south line
  EXPECT_NE(a.Y, b.Y);
  CrossLineEnds(m, 8.2, 46.5, 8.5, 46.5, 2, a, b);  // heading east: the line runs north-south
  EXPECT_EQ(a.X, b.X);
  EXPECT_NEAR(std::abs(a.Y - b.Y), m.KmToPixels(2), 1);

  struct Row {
    const char *name;
    double lon1, lat1, lon3, lat3;
  };
  const Row rows[] = {{"normal", 8.2, 46.5, 8.5, 46.8},
                      {"neighbour on the point", 8.5, 46.5, 8.5, 46.8},
                      {"both on the point", 8.5, 46.5, 8.5, 46.5},
                      {"straight through", 8.2, 46.5, 8.8, 46.5}};
  for (const Row &r : rows) {
    const sectorT s = TurnpointSector(m, r.lon1, r.lat1, 8.5, 46.5, r.lon3, r.lat3, 1);
    EXPECT_GT(s.Radius, 0) << r.name;
    // The corners lie R x sqrt(2) from the point and 90 degrees apart.
    const double da = std::hypot(s.A.X - s.T.X, s.A.Y - s.T.Y), db = std::hypot(s.B.X - s.T.X, s.B.Y - s.T.Y);
    EXPECT_NEAR(da, s.Radius * std::sqrt(2.0), 1.5) << r.name;
    EXPECT_NEAR(db, s.Radius * std::sqrt(2.0), 1.5) << r.name;
    const double dot = (s.A.X - s.T.X) * (s.B.X - s.T.X) + (s.A.Y - s.T.Y) * (s.B.Y - s.T.Y);
    EXPECT_NEAR(dot / (da * db), 0, 0.03) << r.name;
  }
  // The sector faces away from the neighbours: west and north of the point
  // are the neighbours, so it opens to the south-east (x up, y down).
  const sectorT s = TurnpointSector(m, 8.2, 46.5, 8.5, 46.5, 8.5, 46.8, 1);
  EXPECT_GT((s.A.X + s.B.X) / 2, s.T.X);
  EXPECT_GT((s.A.Y + s.B.Y) / 2, s.T.Y);
}

}  // namespace
