// Our task scorer: the flight window hands it one record with the task
// points and gets back the course distance, the legs, the task type and
// state, a result code and a result value.
//
// Scoring rules
// -------------
// Slots: 0 take-off, 1 start (S), 2 turnpoint 1 (T1), 3 turnpoint 2 (T2),
// 4 turnpoint 3 (T3, type 8) or closing point (C), 5 goal (G), 6 landing
// (L); slot 7 is written by the scorer only. Input: ftType, ftState and
// kind, longitude and latitude of slots 0..6.
//
// Missing point: a slot of kind 0 or at 0/0 (longitude and latitude both
// 0). No leg ever starts or ends at a missing point.
//
// Distances: geodesic on the WGS84 ellipsoid in kilometres.
//
// Type: a type outside 1..8 becomes 0; the state stays as given and every
// other output is 0. Otherwise the type is returned as given.
// State: outside 0..3 it becomes 3; types 1 and 8 (free distances) always
// give 3; type 3 (no turnpoint) gives 0 for states 1 and 2; types 2, 4 and
// 5 (one turnpoint) give 1 for state 2.
//
// Course of each type (the points in flying order):
//   1 S-G      2 S-T1-G      3 S-G      4 S-T1-G
//   5 S-T1-C   6, 7 S-T1-T2-C      8 S-T1-T2-T3-G
// Types 1 to 4 and 8 are open courses, 5 to 7 closed ones.
//
// Finished (state 3): every leg of the course is flown. Not finished (state
// s < 3): S and the first s turnpoints are reached, their legs are flown;
// then the progress toward the next point B counts: max(0, |AB| - |BL|)
// with A the last point reached and L the landing (0 without a landing
// position). The course ends at the first missing point: its legs before
// that point count, no leg to or beyond it and no progress when the point
// is missing before or at B, or when the landing is missing.
//
// Output slots: fpDist of a slot is the course leg ending at that point
// (0 for points not reached, for slots 1 and 6 and for points outside the
// course); slot 5 holds the last leg to the goal of a finished open course,
// or the progress of a task not finished. Slot 0's fpDist is the total,
// the sum of slots 1 to 6. fpKind of slots 1..6 is the kind given, except
// 0 for a missing point and for the goal of a finished closed course (not
// part of it). Slot 7 of a task not finished is the next point B (its kind,
// position and, as fpDist, its distance from the landing |BL|); for a finished task
// it is all 0, and so it is when B is missing.
//
// FAI rule (type 7): each leg of the triangle S-T1-T2-S at least 28 % of
// the perimeter: 25 x leg >= 7 x perimeter.
//
// ftResult = 10 x c + v: c 0 open course, 1 closed course, 2 a point of the
// course is missing (for a task not finished, also the landing); v 0 not finished, 1 finished and valid, 2 finished but
// not valid (a point missing, or a type 7 triangle failing the FAI rule).
// The flight window shows text 4231 + c, and for a finished task text 4230
// (v = 1) or 4234 (v = 2).
//
// ftValue: types 2 and 4, the course S-T1-G as a percentage of the straight
// distance S-G (0 when a point is missing or S and G coincide); 0 for the
// other types.
#pragma once

#include <cstddef>
#include <cstdint>

struct faiPointT {
  std::int32_t fpKind = 0;  // in for slots 0..6, out for 1..7
  std::int32_t fpUnused = 0;
  double fpLon = 0;   // degrees, east positive
  double fpLat = 0;   // degrees, north positive
  double fpDist = 0;  // out, km: slot 0 the total, else the leg ending here
};

struct faiTaskRecT {
  std::int32_t ftType = 0;   // in, out
  std::int32_t ftState = 0;  // in, out
  faiPointT ftPoint[8];
  std::int32_t ftResult = 0;  // out
  std::int32_t ftUnused = 0;
  double ftValue = 0;  // out
};

static_assert(sizeof(faiPointT) == 32, "task point layout");
static_assert(sizeof(faiTaskRecT) == 280, "task record layout");
static_assert(offsetof(faiTaskRecT, ftPoint) == 8 && offsetof(faiTaskRecT, ftResult) == 264 &&
                  offsetof(faiTaskRecT, ftValue) == 272,
              "task record offsets");

// Clears the record: every field 0.
void FaiInitTask(faiTaskRecT &rec);

// Scores the task in rec by the rules above.
void FaiCalcTask(faiTaskRecT &rec);

// The FAI rule on the three legs of a triangle (any unit): each leg at
// least 28 % of their sum, and the sum above 0.
bool FaiTriangleValid(double leg1, double leg2, double leg3);
