#include "thinning.h"

#include <algorithm>
#include <optional>
#include <queue>

namespace hm {

namespace {

struct Candidate {
  std::size_t point;  // the point that would be kept next
  double detour;      // its detour in nautical miles
  std::size_t segmentStart, segmentEnd;
};

// Larger detour first; of equal detours the earlier point.
struct CandidateOrder {
  bool operator()(const Candidate &a, const Candidate &b) const {
    if (a.detour != b.detour) return a.detour < b.detour;
    return a.point > b.point;
  }
};

// The inner point of the segment (start, end) with the largest detour. The
// search covers the inner points only: the ends are already kept, and the
// detour of an end point is a rounding remainder. Without any inner point of
// positive detour (a straight stretch) the middle point is taken, so every
// kept point is a new one. Empty when the segment has no inner point.
std::optional<Candidate> SplitCandidate(const std::vector<GeoPointRef> &points, std::size_t start,
                                        std::size_t end) {
  if (end < start + 2) return std::nullopt;
  double detour = 0;
  std::size_t point = MaxDetourIn(points, start, end, start + 1, end, detour);
  if (point == end) point = (start + end) / 2;
  return Candidate{point, detour, start, end};
}

int SpeedKmh(const geopoint &a, const geopoint &b) {
  std::uint32_t dt = TimeDiff(a, b);
  if (dt == 0) return 0;
  double v = DistanceKm(a, b) * 3600.0 / dt;
  return v >= 1e9 ? 1000000000 : static_cast<int>(v);
}

}  // namespace

std::unique_ptr<geoline> ThinTrack(const geoline &track, std::size_t count, std::size_t first,
                                   std::size_t last, ContestProgress &progress, int stepA, int stepB) {
  auto thinned = std::make_unique<geoline>(false);
  const auto &points = track.Points();
  if (points.empty()) return thinned;
  last = std::min(last, points.size() - 1);
  first = std::min(first, last);

  std::vector<std::size_t> selection{first};
  if (last != first) selection.push_back(last);
  std::priority_queue<Candidate, std::vector<Candidate>, CandidateOrder> heap;
  if (auto c = SplitCandidate(points, first, last)) heap.push(*c);
  for (std::size_t n = 0; n < count && !heap.empty(); ++n) {
    progress.ProgressCallback(stepA, stepB);
    if (progress.Cancelled()) break;
    Candidate c = heap.top();
    heap.pop();
    selection.push_back(c.point);
    if (auto right = SplitCandidate(points, c.point, c.segmentEnd)) heap.push(*right);
    if (auto left = SplitCandidate(points, c.segmentStart, c.point)) heap.push(*left);
  }
  std::sort(selection.begin(), selection.end());
  thinned->reserve(selection.size());
  for (std::size_t pos : selection) thinned->AddPoint(points[pos]);
  return thinned;
}

std::vector<GeoPointRef> SpeedFilter(const std::vector<GeoPointRef> &points, int speedLimit) {
  std::vector<GeoPointRef> kept;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    int previous = i == 0 ? 9999 : SpeedKmh(*points[i], *points[i - 1]);
    int next = i + 1 == n ? 9999 : SpeedKmh(*points[i], *points[i + 1]);
    if (previous < speedLimit && next < speedLimit && points[i]->valid != 0) kept.push_back(points[i]);
  }
  return kept;
}

}  // namespace hm
