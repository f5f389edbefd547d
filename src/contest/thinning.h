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
std::unique_ptr<geoline> ThinTrack(const geoline &track, std::size_t count, std::size_t first,
                                   std::size_t last, ContestProgress &progress, int stepA, int stepB);

// The points that are valid fixes and were reached and left slower than
// `speedLimit` km/h, in input order. Speeds are measured to the neighbours in
// the input list (km per hour truncated to whole numbers; 0 for two fixes of
// the same time); the first and the last point have no neighbour on one side,
// which counts as 9999 km/h.
std::vector<GeoPointRef> SpeedFilter(const std::vector<GeoPointRef> &points, int speedLimit);

}  // namespace hm
