// The task graphic's legs, partial legs, sectors, finish marks and points.
#include "flight/QBTaskGeom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FlightDrawFixture.h"

namespace {

const flRectT kRect{0, 0, 200, 200};

// Waypoints and a task block S, T1, T2, C, G: S (8.0, 46.0), T1 (8.2, 46.2),
// T2 (8.4, 46.0), C on S (on G for types 3 and 4), G (8.2, 46.02): the goal
// lies nearer to every corner than the legs are long, so partial legs are partial.
std::unique_ptr<flDataT> TaskFlight(int type, int state) {
  auto f = MakeFlight(10, 1);
  f->flTaNr = type;
  f->flTaSucc = state;
  const flWPRecT s = Waypoint(wkStartEC, 10, 8.0, 46.0, 1), t1 = Waypoint(wkTurnpointEC, 20, 8.2, 46.2, 2);
  const flWPRecT t2 = Waypoint(wkTurnpointEC, 30, 8.4, 46.0, 3), g = Waypoint(wkGoalEC, 40, 8.2, 46.02, 4);
  f->SetWPCnt(4);
  f->WP()[0] = s, f->WP()[1] = t1, f->WP()[2] = t2, f->WP()[3] = g;
  f->Task[1] = s, f->Task[2] = t1, f->Task[3] = t2, f->Task[4] = s, f->Task[5] = g;
  if (type == ttGoalEC || type == ttGoalViaTPEC) f->Task[4] = g;
  return f;
}

bool Inside(flPointT p) { return p.X > -1000 && p.X < 1000 && p.Y > -1000 && p.Y < 1000; }

TEST(TaskGraphic, NothingWithoutPositions) {
  auto f = MakeFlight(10, 1);
  f->flTaNr = ttFaiTriangleEC;
  f->SetWPCnt(3);
  f->WP()[1] = Waypoint(wkTurnpointEC, 100);  // 0/0 everywhere
  const taskGraphicT g = TaskGraphic(*f, kRect);
  EXPECT_TRUE(g.Empty);
  EXPECT_TRUE(g.Legs.empty());
  EXPECT_TRUE(g.Points.empty());
}

TEST(TaskGraphic, ZeroPositionDoesNotWidenTheExtents) {
  auto f = MakeFlight(10, 1);
  f->SetWPCnt(3);
  f->WP()[0] = Waypoint(wkTakeoffEC, 0, 8.0, 46.0);
  f->WP()[1] = Waypoint(wkWaypointEC, 10, 0, 46.1);  // half a position: left out
  f->WP()[2] = Waypoint(wkLandingEC, 20, 8.2, 46.0);
  const taskGraphicT g = TaskGraphic(*f, kRect);
  ASSERT_EQ(g.Points.size(), 2u);
  // 0.2 degrees + 2 x 0.02 margin over 200 px.
  EXPECT_NEAR(g.Scale, 200 / 0.24, 1e-9);
  EXPECT_EQ(g.Points[0].At, (flPointT{17, 100}));
  EXPECT_EQ(g.Points[1].At, (flPointT{183, 100}));
  EXPECT_TRUE(g.Points[1].LineFromPrevious);
  EXPECT_EQ(g.Points[1].Previous, g.Points[0].At);
}

TEST(TaskGraphic, FaiTriangleStoppedAtTheFirstTurnpoint) {
  auto f = TaskFlight(ttFaiTriangleEC, 1);
  const taskGraphicT g = TaskGraphic(*f, kRect);
  const flPointT S = g.Points[0].At, T1 = g.Points[1].At, T2 = g.Points[2].At;
  // S-T1 flown; T1-T2 flown up to r before T2, then not flown; T2-S not flown.
  ASSERT_EQ(g.Legs.size(), 4u);
  EXPECT_EQ(g.Legs[0], (tgLegT{S, T1, true}));
  EXPECT_EQ(g.Legs[1].A, T1);
  EXPECT_TRUE(g.Legs[1].Flown);
  EXPECT_EQ(g.Legs[2].B, T2);
  EXPECT_FALSE(g.Legs[2].Flown);
  EXPECT_EQ(g.Legs[3], (tgLegT{T2, S, false}));
  // The arc around T2 has the radius of the part not flown.
  ASSERT_EQ(g.Arcs.size(), 1u);
  EXPECT_EQ(g.Arcs[0].Centre, T2);
  const double notFlown = std::hypot(g.Legs[2].B.X - g.Legs[2].A.X, g.Legs[2].B.Y - g.Legs[2].A.Y);
  EXPECT_NEAR(g.Arcs[0].Radius, notFlown, 1.5);
  // Sectors at S, T1, T2 and the finish mark at S.
  ASSERT_EQ(g.Sectors.size(), 4u);
  EXPECT_EQ(g.Sectors[0].Centre, S);
  EXPECT_EQ(g.Sectors[1].Centre, T1);
  EXPECT_EQ(g.Sectors[2].Centre, T2);
  EXPECT_TRUE(g.Sectors[3].Finish);
  EXPECT_EQ(g.Sectors[3].Centre, S);
  ASSERT_EQ(g.FinishLines.size(), 1u);
  // T1 is the top corner: its sector opens upward, away from S and T2.
  EXPECT_NEAR(g.Sectors[1].DirDeg, 90, 1);
}

TEST(TaskGraphic, EveryTypeAndStateStaysDefined) {
  struct Case {
    int type;
    std::size_t flownLegs[4];  // by state 0..3
    std::size_t sectors;
  } const cases[] = {
      {ttStraightEC, {1, 1, 1, 1}, 1},   {ttViaTPEC, {2, 2, 2, 2}, 2},   {ttGoalEC, {1, 1, 1, 1}, 2},
      {ttGoalViaTPEC, {1, 2, 2, 2}, 3},  {ttOutReturnEC, {1, 2, 2, 2}, 2}, {ttTriangleEC, {1, 2, 3, 3}, 4},
      {ttFaiTriangleEC, {1, 2, 3, 3}, 4}, {ttOlcEC, {4, 4, 4, 4}, 0},
  };
  for (const Case &c : cases)
    for (int state = 0; state < 4; ++state) {
      auto f = TaskFlight(c.type, state);
      const taskGraphicT g = TaskGraphic(*f, kRect);
      std::size_t flown = 0;
      for (const tgLegT &l : g.Legs) {
        flown += l.Flown;
        EXPECT_TRUE(Inside(l.A) && Inside(l.B)) << c.type << "/" << state;
      }
      EXPECT_EQ(flown, c.flownLegs[state]) << c.type << "/" << state;
      EXPECT_EQ(g.Sectors.size(), c.sectors) << c.type << "/" << state;
      for (const tgSectorT &s : g.Sectors) EXPECT_TRUE(std::isfinite(s.DirDeg)) << c.type;
      for (const tgArcT &a : g.Arcs) EXPECT_TRUE(std::isfinite(a.StartDeg) && std::isfinite(a.SweepDeg)) << c.type;
    }
}

TEST(TaskGraphic, CoincidentAndCollinearPoints) {
  // Every task point on one spot: sectors face north, no arc, nothing NaN.
  auto f = TaskFlight(ttFaiTriangleEC, 0);
  for (auto &w : f->Task) w.wpLon = 8.0, w.wpLat = 46.0;
  const taskGraphicT same = TaskGraphic(*f, kRect);
  for (const tgSectorT &s : same.Sectors) EXPECT_DOUBLE_EQ(s.DirDeg, 90);
  EXPECT_TRUE(same.Arcs.empty());
  // S, T1 and the goal in a row with the goal beyond T1: the arc turns the
  // half circle counter-clockwise.
  auto r = TaskFlight(ttGoalViaTPEC, 0);
  r->Task[1].wpLon = 8.0, r->Task[1].wpLat = 46.0;
  r->Task[2].wpLon = 8.2, r->Task[2].wpLat = 46.0;
  r->Task[5].wpLon = 8.4, r->Task[5].wpLat = 46.0;
  r->Task[4] = r->Task[5];
  const taskGraphicT row = TaskGraphic(*r, kRect);
  ASSERT_EQ(row.Arcs.size(), 1u);
  EXPECT_DOUBLE_EQ(row.Arcs[0].SweepDeg, 180);
  EXPECT_NEAR(std::remainder(row.Arcs[0].StartDeg - 180, 360), 0, 1e-9);  // from the direction back to S
  // The sector at T1 between S and C straight through: to the right of the way in.
  EXPECT_NEAR(std::remainder(row.Sectors[1].DirDeg + 90, 360), 0, 1e-9);
}

TEST(TaskGraphic, LegNeedsPlaceNumberAndPosition) {
  auto f = TaskFlight(ttViaTPEC, 3);
  f->Task[2].wpPlNr = -1;  // T1 without a usable place
  const taskGraphicT g = TaskGraphic(*f, kRect);
  EXPECT_TRUE(g.Legs.empty());
}

}  // namespace
