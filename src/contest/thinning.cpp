#include "thinning.h"

#include <algorithm>
#include <cmath>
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

// The farthest-out point of a stretch of the track, found without looking at
// every point: a tree over runs of consecutive fixes gives each run a centre
// and an angular radius that holds all its fixes, so the detour of every fix
// of a run is at most dist(a, centre) + dist(b, centre) + 2 radius - dist(a, b).
// Runs whose bound cannot beat the best detour found so far are passed over;
// the fixes of the others are measured with DistanceNm exactly as a plain scan
// over every fix would, so the point and its detour are the plain scan's.
class DetourSearch {
 public:
  explicit DetourSearch(const std::vector<GeoPointRef> &points) : points_(points) {
    if (!points.empty()) Build(0, points.size());
  }

  // The inner point of (first, last) with the largest detour DistanceNm(first,
  // p) + DistanceNm(last, p) - DistanceNm(first, last), the earliest of equal
  // ones; `last` with `bestDetour` 0 when no detour is greater than 0 (the
  // answer of MaxDetourIn(points, first, last, first + 1, last, bestDetour)).
  std::size_t Find(std::size_t first, std::size_t last, double &bestDetour) const {
    const geopoint &a = *points_[first], &b = *points_[last];
    Query q{a, b, Unit(a), Unit(b), DistanceNm(a, b), first + 1, last, last, 0};
    if (first + 1 < last) Visit(q, 0);
    bestDetour = q.bestDetour;
    return q.best;
  }

 private:
  struct Vec {
    double x = 0, y = 0, z = 0;
  };
  struct Node {
    std::size_t lo = 0, hi = 0;  // the fixes [lo, hi)
    std::size_t right = 0;  // index of the second child; the first follows the node; 0 for a run
    Vec sum;                // sum of the fixes' unit vectors
    Vec centre;             // unit vector
    double radius = 0;      // angle from the centre that holds every fix (radians)
  };
  struct Query {
    const geopoint &a, &b;
    Vec ua, ub;
    double direct;
    std::size_t from, to;  // the fixes searched: [from, to)
    std::size_t best;
    double bestDetour;
  };

  // Runs of this many fixes are measured one by one.
  static constexpr std::size_t kRun = 16;
  // The bounds are taken this much wider (nautical miles, about 2 mm) than
  // exact, which covers every rounding of DistanceNm and of the bound itself
  // by far.
  static constexpr double kBoundMargin = 1e-6;

  static Vec Unit(const geopoint &p) {
    double lat = p.latitude * kDegToRad, lon = p.longitude * kDegToRad;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  }

  // The angle between two unit vectors, accurate also for small angles.
  static double Angle(const Vec &u, const Vec &v) {
    double cx = u.y * v.z - u.z * v.y, cy = u.z * v.x - u.x * v.z, cz = u.x * v.y - u.y * v.x;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), u.x * v.x + u.y * v.y + u.z * v.z);
  }

  std::size_t Build(std::size_t lo, std::size_t hi) {
    const std::size_t at = nodes_.size();
    Node fresh;
    fresh.lo = lo;
    fresh.hi = hi;
    nodes_.push_back(fresh);
    Vec sum;
    double radius = 0;
    bool leaf = hi - lo <= kRun;
    std::size_t left = 0, right = 0;
    if (leaf) {
      for (std::size_t p = lo; p < hi; ++p) {
        Vec u = Unit(*points_[p]);
        sum = {sum.x + u.x, sum.y + u.y, sum.z + u.z};
      }
    } else {
      const std::size_t mid = lo + (hi - lo) / 2;
      left = Build(lo, mid);
      right = Build(mid, hi);
      const Vec &l = nodes_[left].sum, &r = nodes_[right].sum;
      sum = {l.x + r.x, l.y + r.y, l.z + r.z};
    }
    const double norm = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    Vec centre{1, 0, 0};
    if (norm > 1e-9 * static_cast<double>(hi - lo)) {
      centre = {sum.x / norm, sum.y / norm, sum.z / norm};
      if (leaf) {
        for (std::size_t p = lo; p < hi; ++p) radius = std::max(radius, Angle(centre, Unit(*points_[p])));
      } else {
        for (std::size_t child : {left, right})
          radius = std::max(radius, Angle(centre, nodes_[child].centre) + nodes_[child].radius);
      }
      radius += 1e-12;
    } else {
      radius = 4;  // fixes all round the globe: no useful centre
    }
    Node &node = nodes_[at];
    node.right = right;
    node.sum = sum;
    node.centre = centre;
    node.radius = radius;
    return at;
  }

  double Bound(const Query &q, const Node &node) const {
    return (Angle(q.ua, node.centre) + Angle(q.ub, node.centre) + 2 * node.radius) * kArcMinutesPerRadian -
           q.direct + kBoundMargin;
  }

  void Visit(Query &q, std::size_t at) const {
    const Node &node = nodes_[at];
    if (node.hi <= q.from || node.lo >= q.to) return;
    if (node.right == 0) {
      const std::size_t end = std::min(node.hi, q.to);
      for (std::size_t p = std::max(node.lo, q.from); p < end; ++p) {
        double detour = DistanceNm(q.a, *points_[p]) + DistanceNm(q.b, *points_[p]) - q.direct;
        // The plain scan keeps the earliest of equal detours.
        if (detour > q.bestDetour || (detour == q.bestDetour && q.bestDetour > 0 && p < q.best)) {
          q.bestDetour = detour;
          q.best = p;
        }
      }
      return;
    }
    std::size_t first = at + 1, second = node.right;
    double firstBound = Bound(q, nodes_[first]), secondBound = Bound(q, nodes_[second]);
    // The more promising child first: a good detour found early passes over more runs.
    if (secondBound > firstBound) {
      std::swap(first, second);
      std::swap(firstBound, secondBound);
    }
    if (firstBound > 0 && firstBound >= q.bestDetour) Visit(q, first);
    if (secondBound > 0 && secondBound >= q.bestDetour) Visit(q, second);
  }

  const std::vector<GeoPointRef> &points_;
  std::vector<Node> nodes_;
};

// The inner point of the segment (start, end) with the largest detour. The
// search covers the inner points only: the ends are already kept, and the
// detour of an end point is a rounding remainder. Without any inner point of
// positive detour (a straight stretch) the middle point is taken, so every
// kept point is a new one. Empty when the segment has no inner point.
std::optional<Candidate> SplitCandidate(const DetourSearch &search, std::size_t start, std::size_t end) {
  if (end < start + 2) return std::nullopt;
  double detour = 0;
  std::size_t point = search.Find(start, end, detour);
  if (point == end) point = (start + end) / 2;
  return Candidate{point, detour, start, end};
}

// Whole km/h between two fixes of different times.
int SpeedKmh(const geopoint &a, const geopoint &b) {
  double v = DistanceKm(a, b) * 3600.0 / TimeDiff(a, b);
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

  const DetourSearch search(points);
  std::vector<std::size_t> selection{first};
  if (last != first) selection.push_back(last);
  std::priority_queue<Candidate, std::vector<Candidate>, CandidateOrder> heap;
  if (auto c = SplitCandidate(search, first, last)) heap.push(*c);
  for (std::size_t n = 0; n < count && !heap.empty(); ++n) {
    progress.ProgressCallback(stepA, stepB);
    if (progress.Cancelled()) break;
    Candidate c = heap.top();
    heap.pop();
    selection.push_back(c.point);
    if (auto right = SplitCandidate(search, c.point, c.segmentEnd)) heap.push(*right);
    if (auto left = SplitCandidate(search, c.segmentStart, c.point)) heap.push(*left);
  }
  std::sort(selection.begin(), selection.end());
  thinned->reserve(selection.size());
  for (std::size_t pos : selection) thinned->AddPoint(points[pos]);
  return thinned;
}

std::vector<GeoPointRef> SpeedFilter(const std::vector<GeoPointRef> &points, int speedLimit) {
  // A fix with the time of the fix before it is that fix again ("B1000004625000N..." twice, or
  // a second place at the same second): only the first counts, and speeds are measured past the others.
  std::vector<const GeoPointRef *> timed;
  timed.reserve(points.size());
  for (const auto &p : points)
    if (timed.empty() || (*timed.back())->time != p->time) timed.push_back(&p);
  std::vector<GeoPointRef> kept;
  const std::size_t n = timed.size();
  for (std::size_t i = 0; i < n; ++i) {
    const geopoint &p = **timed[i];
    int previous = i == 0 ? 9999 : SpeedKmh(p, **timed[i - 1]);
    int next = i + 1 == n ? 9999 : SpeedKmh(p, **timed[i + 1]);
    if (previous < speedLimit && next < speedLimit && p.valid != 0) kept.push_back(*timed[i]);
  }
  return kept;
}

}  // namespace hm
