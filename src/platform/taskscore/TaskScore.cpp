/*
 * Scores one task record in place. FaiCalcTask clears the outputs, takes the course slots for the
 * type from Course and the state from NormalState, then sums the geodesic legs of the points
 * reached. For a task not finished, it adds progress toward the next point. Finally it packs the
 * course kind and validity into ftResult. Present decides which points count, and Dist measures
 * each leg.
 */
#include "platform/taskscore/TaskScore.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/geodesy/Geoframe.h"

namespace {

// kTP3 and kClosing share slot 4: type 8 uses it as the third turnpoint, and closed courses use it
// as the closing point.
enum Slot { kTakeoff = 0, kStart = 1, kTP1 = 2, kTP2 = 3, kTP3 = 4, kClosing = 4, kGoal = 5, kLanding = 6, kNext = 7 };

// A point at exactly 0/0 counts as missing even when its kind is set.
bool Present(const faiPointT &p) { return p.fpKind != 0 && !(p.fpLon == 0 && p.fpLat == 0); }

double Dist(const faiPointT &a, const faiPointT &b) {
  double d = 0, c1 = 0, c2 = 0;
  // Gives 0 when WGSDist returns false, so such a leg adds nothing.
  return WGSDist(a.fpLon, a.fpLat, b.fpLon, b.fpLat, d, c1, c2) ? d : 0;
}

// The slots of the course in flying order, and how many of them are
// turnpoints (between the first and the last).
std::vector<int> Course(int type) {
  switch (type) {
    case 1:
    case 3:
      return {kStart, kGoal};
    case 2:
    case 4:
      return {kStart, kTP1, kGoal};
    case 5:
      return {kStart, kTP1, kClosing};
    case 6:
    case 7:
      return {kStart, kTP1, kTP2, kClosing};
    case 8:
      return {kStart, kTP1, kTP2, kTP3, kGoal};
    default:
      return {};
  }
}

int NormalState(int type, int state) {
  if (state < 0 || state > 3) state = 3;
  switch (type) {
    case 1:
    case 8:
      return 3;
    case 3:
      return state == 3 ? 3 : 0;
    case 2:
    case 4:
    case 5:
      // With one turnpoint, state 2 would claim a second turnpoint, so it drops to 1.
      return state == 2 ? 1 : state;
    default:
      return state;
  }
}

}  // namespace

void FaiInitTask(faiTaskRecT &rec) { std::memset(&rec, 0, sizeof rec); }

bool FaiTriangleValid(double leg1, double leg2, double leg3) {
  const double perimeter = leg1 + leg2 + leg3;
  if (!(perimeter > 0)) return false;
  const double shortest = std::min({leg1, leg2, leg3});
  // This is "the shortest leg is at least 28 % of the perimeter" without a division: legs 3, 3, 4
  // give 75 >= 70 and pass; legs 2, 4, 4 give 50 < 70 and fail.
  return 25 * shortest >= 7 * perimeter;
}

void FaiCalcTask(faiTaskRecT &rec) {
  faiPointT *p = rec.ftPoint;
  // Every output is cleared first, so nothing from an earlier call remains.
  for (int m = 0; m < 8; ++m) p[m].fpDist = 0;
  p[kNext].fpKind = 0;
  p[kNext].fpLon = p[kNext].fpLat = 0;
  rec.ftResult = 0;
  rec.ftValue = 0;

  const std::vector<int> course = Course(rec.ftType);
  if (course.empty()) {
    rec.ftType = 0;
    // For an unknown type, the kinds of slots 1..7 are cleared while take-off and ftState are
    // kept.
    for (int m = 1; m < 8; ++m) p[m].fpKind = 0;
    return;
  }
  rec.ftState = NormalState(rec.ftType, rec.ftState);
  const bool finished = rec.ftState == 3;
  const bool closed = rec.ftType >= 5 && rec.ftType <= 7;

  // The first missing point of the course ends it.
  std::size_t present = 0;
  while (present < course.size() && Present(p[course[present]])) ++present;
  bool missing = present < course.size();
  for (int slot : course)
    if (!Present(p[slot])) p[slot].fpKind = 0;

  // Points reached: all when finished, else the start and `state` turnpoints.
  const std::size_t reached = finished ? course.size() : std::min<std::size_t>(1 + rec.ftState, course.size() - 1);
  // A missing point cuts the legs short, even among the points reached.
  const std::size_t flown = std::min(reached, present);
  double total = 0;
  for (std::size_t i = 1; i < flown; ++i) {
    const double leg = Dist(p[course[i - 1]], p[course[i]]);
    p[course[i]].fpDist = leg;
    total += leg;
  }

  if (!finished) {
    const int b = course[reached];
    const bool landing = Present(p[kLanding]);
    // Without a landing no progress counts, and the result reports a missing point.
    if (!landing) missing = true;
    if (Present(p[b])) {
      p[kNext].fpKind = p[b].fpKind;
      p[kNext].fpLon = p[b].fpLon;
      p[kNext].fpLat = p[b].fpLat;
      if (landing) p[kNext].fpDist = Dist(p[b], p[kLanding]);
    }
    // Progress toward B from the last point reached, as long as the course
    // up to B is whole.
    if (present > reached && landing) {
      // Here present > reached, so every point up to and including B is present. Progress is |AB|
      // - |BL|, floored at 0: with |AB| = 50 and |BL| = 20 it adds 30.
      const double progress = std::max(0.0, Dist(p[course[reached - 1]], p[b]) - p[kNext].fpDist);
      p[kGoal].fpDist = progress;
      total += progress;
    }
  } else if (closed) {
    // A closed course ends at C, so the goal slot is not part of it.
    p[kGoal].fpKind = 0;
  }
  p[0].fpDist = total;

  bool valid = !missing;
  // The triangle rule is checked only when all four course points are present.
  if (rec.ftType == 7 && present == course.size())
    valid = valid && FaiTriangleValid(Dist(p[kStart], p[kTP1]), Dist(p[kTP1], p[kTP2]), Dist(p[kTP2], p[kClosing]));
  // Example: a finished closed course with every point present and valid gives 10 x 1 + 1 = 11; a
  // finished course with a missing point gives 22.
  const int c = missing ? 2 : closed ? 1 : 0;
  const int v = finished ? (valid ? 1 : 2) : 0;
  rec.ftResult = 10 * c + v;

  if ((rec.ftType == 2 || rec.ftType == 4) && Present(p[kStart]) && Present(p[kTP1]) && Present(p[kGoal])) {
    const double straight = Dist(p[kStart], p[kGoal]);
    // Example: S-T1 = 30, T1-G = 40 and S-G = 50 give (30 + 40) / 50 x 100 = 140.
    if (straight > 0) rec.ftValue = (Dist(p[kStart], p[kTP1]) + Dist(p[kTP1], p[kGoal])) / straight * 100;
  }
}
