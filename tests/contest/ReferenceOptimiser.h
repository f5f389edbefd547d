// An independent optimiser for checking the tool's search: dynamic
// programming for the free distance and a brute-force scan of every triple of
// turnpoints (with the exact closing gap) for the triangles. Slow (cubic in
// the number of points) and plain on purpose.
#pragma once
#include <cstddef>
#include <vector>

namespace reftest {

struct LatLon {
  double lat = 0, lon = 0;  // degrees
};

// Law of cosines on a 6371 km sphere, the formula the contest scores with;
// 0 for the same point.
double SphereKm(const LatLon &a, const LatLon &b);

struct ReferenceResult {
  double freeDistance = 0;  // km over start, three turnpoints, finish in time order
  bool anyTriangle = false;  // some triangle closes
  double bestTriangle = 0;   // perimeter minus gap of the best closed triangle of any kind
  bool faiTriangle = false;  // some FAI triangle closes
  double bestFai = 0;        // perimeter minus gap of the best closed FAI triangle
};

// Turnpoints i < j < k; the start at or before i and the finish at or after
// k; closed when the gap is at most a fifth of the perimeter; FAI when every
// side is at least 28 % of the perimeter (25 x side >= 7 x perimeter). A
// triangle counts only when it scores more than 0.
ReferenceResult Optimise(const std::vector<LatLon> &points);

}  // namespace reftest
