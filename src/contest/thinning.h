// The two reductions of a track before the contest optimisation: thinning to
// a point budget by largest detour, and the speed filter.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "geo.h"
#include "toolui.h"

namespace hm {

// Keeps `count` points of `track` between the list positions `first` and
// `last` (inclusive, both always kept) besides those two: the remaining
// segment whose farthest-out inner point has the largest detour
// (DistanceNm) is split at that point next; equal detours split the earlier
// point first, and a segment whose inner points all lie on its chord is split
// at its middle point. Returns a line that shares the kept points, in track
// order: count + 2 points, or every point from first to last when there are
// not that many. Calls progress.ProgressCallback(stepA, stepB) once per kept
// point; a cancel request ends the thinning early with the points chosen so far.
// The farthest-out point of a segment is found through a tree of bounds over
// runs of fixes, built once in O(N): a split opens only the runs whose bound
// can beat the best fix found so far, so a segment costs far less than a scan
// over all its fixes (a million fixes thin in a second or two, where circles
// that widen as the track goes on took minutes). The points kept are exactly
// those of a scan over every fix (MaxDetourIn).
std::unique_ptr<geoline> ThinTrack(const geoline &track, std::size_t count, std::size_t first,
                                   std::size_t last, ContestProgress &progress, int stepA, int stepB);

// The points that are valid fixes and were reached and left slower than
// `speedLimit` km/h, in input order. A point with the same time as the point
// before it repeats that fix: it is left out and is nobody's neighbour. Speeds
// are measured to the neighbours in the remaining list (km per hour truncated
// to whole numbers, so a speed of exactly the limit is too fast); the first
// and the last point have no neighbour on one side, which counts as 9999 km/h.
std::vector<GeoPointRef> SpeedFilter(const std::vector<GeoPointRef> &points, int speedLimit);

}  // namespace hm
