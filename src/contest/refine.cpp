// The contest results moved from the kept points of the thinned track onto
// every fix of the whole track: a branch and bound over ranges of fixes,
// seeded with the results of the search on the kept points, that finds the
// best free distance, flat and FAI triangle of the whole track.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "optimise.h"
#include "tasks.h"
#include "thinning.h"

namespace hm {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Bounds come from boxes around the fixes' unit vectors and chord lengths,
// the distances themselves from the law of cosines, which is off by up to
// some decimetres on fixes close together: every bound keeps this much (km)
// in hand per distance it adds up.
constexpr double kSlack = 0.001;
// Fixes in a range that is not split further.
constexpr std::size_t kLeaf = 8;
// A free distance's turnpoint is searched at most this many fixes on either
// side of where it is.
constexpr std::size_t kMaxHalfWindow = 256;
// Ranges handed out to the threads per thread.
constexpr std::size_t kTasksPerThread = 48;

struct Box {
  double lo[3] = {kInfinity, kInfinity, kInfinity};
  double hi[3] = {-kInfinity, -kInfinity, -kInfinity};
  void Add(const Box &b) {
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], b.lo[d]);
      hi[d] = std::max(hi[d], b.hi[d]);
    }
  }
};

// Kilometres on the sphere of a chord of the unit sphere.
double ChordKm(double chord2) {
  const double half = std::sqrt(chord2) / 2;
  return 2 * kEarthRadiusKm * std::asin(std::min(1.0, half));
}

// The longest distance between a point of one box and a point of the other,
// with the slack added.
double MaxKm(const Box &a, const Box &b) {
  double c2 = 0;
  for (int d = 0; d < 3; ++d) {
    const double e = std::max(a.hi[d] - b.lo[d], b.hi[d] - a.lo[d]);
    c2 += e * e;
  }
  return ChordKm(c2) + kSlack;
}

// The shortest distance between them, less the slack (never below 0).
double MinKm(const Box &a, const Box &b) {
  double c2 = 0;
  for (int d = 0; d < 3; ++d) {
    const double e = std::max({0.0, a.lo[d] - b.hi[d], b.lo[d] - a.hi[d]});
    c2 += e * e;
  }
  return std::max(0.0, ChordKm(c2) - kSlack);
}

// A range of fixes lo .. hi (inclusive) and the box around them; its halves
// are nodes of their own unless it holds kLeaf fixes or fewer.
struct Node {
  std::size_t lo = 0, hi = 0;
  int left = -1, right = -1;
  Box box;
  bool Leaf() const { return left < 0; }
  std::size_t Size() const { return hi - lo + 1; }
};

// A pair of fixes and their distance.
struct Pair {
  double d = kInfinity;
  std::size_t s = 0, f = 0;
};

// The filtered fixes of the whole track with their unit vectors and the tree
// of ranges over them.
class Track {
 public:
  // `kept`: the positions in `fixes` of the kept points, ascending.
  Track(const std::vector<GeoPointRef> &fixes, std::vector<std::size_t> kept)
      : n_(fixes.size()), kept_(std::move(kept)) {
    cosLat_.resize(n_);
    sinLat_.resize(n_);
    lon_.resize(n_);
    xyz_.resize(3 * n_);
    for (std::size_t i = 0; i < n_; ++i) {
      const double lat = fixes[i]->latitude * kDegToRad, lon = fixes[i]->longitude * kDegToRad;
      cosLat_[i] = std::cos(lat);
      sinLat_[i] = std::sin(lat);
      lon_[i] = lon;
      xyz_[3 * i] = cosLat_[i] * std::cos(lon);
      xyz_[3 * i + 1] = cosLat_[i] * std::sin(lon);
      xyz_[3 * i + 2] = sinLat_[i];
    }
    nodes_.reserve(2 * (n_ / kLeaf + 1) + 1);
    Build(0, n_ - 1);
  }

  std::size_t Size() const { return n_; }

  // The fixes between the `reach`-th kept points before and after position w
  // (not counting w itself when it is kept), at most kMaxHalfWindow on
  // either side of w.
  std::pair<std::size_t, std::size_t> Window(std::size_t w, std::size_t reach) const {
    const auto below = static_cast<std::size_t>(std::lower_bound(kept_.begin(), kept_.end(), w) - kept_.begin());
    const auto above = static_cast<std::size_t>(std::upper_bound(kept_.begin(), kept_.end(), w) - kept_.begin());
    std::size_t lo = below < reach ? 0 : kept_[below - reach];
    std::size_t hi = above + reach - 1 >= kept_.size() ? n_ - 1 : kept_[above + reach - 1];
    lo = std::max(lo, w > kMaxHalfWindow ? w - kMaxHalfWindow : 0);
    hi = std::min(hi, w + kMaxHalfWindow);
    return {lo, hi};
  }

  const Node &At(int node) const { return nodes_[static_cast<std::size_t>(node)]; }
  static constexpr int kRoot = 0;

  double Dist(std::size_t a, std::size_t b) const {
    return DistanceKmRad(cosLat_[a], sinLat_[a], lon_[a], cosLat_[b], sinLat_[b], lon_[b]);
  }

  Box PointBox(std::size_t i) const {
    Box b;
    for (int d = 0; d < 3; ++d) b.lo[d] = b.hi[d] = xyz_[3 * i + static_cast<std::size_t>(d)];
    return b;
  }

  // The closest pair of a fix up to x and a fix from y on (x < y); ties keep
  // the pair found first in a fixed order, so the pair depends on x and y
  // alone. The pairs are compared by their chords, which order them as the
  // distances do.
  Pair Closest(std::size_t x, std::size_t y) const {
    Pair best{Chord2(x, y), x, y};
    ClosestIn(kRoot, kRoot, x, y, best);
    best.d = Dist(best.s, best.f);
    return best;
  }

  // The farthest fix from x among from .. to (inclusive); ties keep the
  // first found.
  Pair Farthest(std::size_t x, std::size_t from, std::size_t to) const {
    Pair best{Dist(x, from), x, from};
    FarthestIn(kRoot, PointBox(x), x, from, to, best);
    return best;
  }

 private:
  int Build(std::size_t lo, std::size_t hi) {
    const int id = static_cast<int>(nodes_.size());
    Node node;
    node.lo = lo;
    node.hi = hi;
    nodes_.push_back(node);
    Box box;
    if (hi - lo + 1 <= kLeaf) {
      for (std::size_t i = lo; i <= hi; ++i) box.Add(PointBox(i));
    } else {
      const std::size_t mid = lo + (hi - lo + 1) / 2;
      const int left = Build(lo, mid - 1);
      const int right = Build(mid, hi);
      nodes_[static_cast<std::size_t>(id)].left = left;
      nodes_[static_cast<std::size_t>(id)].right = right;
      box = At(left).box;
      box.Add(At(right).box);
    }
    nodes_[static_cast<std::size_t>(id)].box = box;
    return id;
  }

  double Chord2(std::size_t a, std::size_t b) const {
    const double dx = xyz_[3 * a] - xyz_[3 * b], dy = xyz_[3 * a + 1] - xyz_[3 * b + 1],
                 dz = xyz_[3 * a + 2] - xyz_[3 * b + 2];
    return dx * dx + dy * dy + dz * dz;
  }

  static double MinChord2(const Box &a, const Box &b) {
    double c2 = 0;
    for (int d = 0; d < 3; ++d) {
      const double e = std::max({0.0, a.lo[d] - b.hi[d], b.lo[d] - a.hi[d]});
      c2 += e * e;
    }
    return c2;
  }

  // `best.d` holds the squared chord here.
  void ClosestIn(int si, int fi, std::size_t x, std::size_t y, Pair &best) const {
    const Node &s = At(si), &f = At(fi);
    if (s.lo > x || f.hi < y) return;
    if (MinChord2(s.box, f.box) >= best.d) return;
    if (s.Leaf() && f.Leaf()) {
      for (std::size_t i = s.lo; i <= std::min(s.hi, x); ++i)
        for (std::size_t j = std::max(f.lo, y); j <= f.hi; ++j) {
          const double d = Chord2(i, j);
          if (d < best.d) best = {d, i, j};
        }
      return;
    }
    // Split the larger range; the nearer half first.
    const bool splitS = f.Leaf() || (!s.Leaf() && s.Size() >= f.Size());
    int a[2][2];
    if (splitS) {
      a[0][0] = s.left, a[0][1] = fi, a[1][0] = s.right, a[1][1] = fi;
    } else {
      a[0][0] = si, a[0][1] = f.left, a[1][0] = si, a[1][1] = f.right;
    }
    const double d0 = MinChord2(At(a[0][0]).box, At(a[0][1]).box), d1 = MinChord2(At(a[1][0]).box, At(a[1][1]).box);
    const int first = d1 < d0 ? 1 : 0;
    ClosestIn(a[first][0], a[first][1], x, y, best);
    ClosestIn(a[1 - first][0], a[1 - first][1], x, y, best);
  }

  void FarthestIn(int id, const Box &point, std::size_t x, std::size_t from, std::size_t to, Pair &best) const {
    const Node &nd = At(id);
    if (nd.hi < from || nd.lo > to) return;
    if (MaxKm(point, nd.box) <= best.d) return;
    if (nd.Leaf()) {
      for (std::size_t i = std::max(from, nd.lo); i <= std::min(to, nd.hi); ++i) {
        const double d = Dist(x, i);
        if (d > best.d) best = {d, x, i};
      }
      return;
    }
    const double l = MaxKm(point, At(nd.left).box), r = MaxKm(point, At(nd.right).box);
    if (r > l) {
      FarthestIn(nd.right, point, x, from, to, best);
      FarthestIn(nd.left, point, x, from, to, best);
    } else {
      FarthestIn(nd.left, point, x, from, to, best);
      FarthestIn(nd.right, point, x, from, to, best);
    }
  }

  std::size_t n_;
  std::vector<std::size_t> kept_;
  std::vector<double> cosLat_, sinLat_, lon_, xyz_;
  std::vector<Node> nodes_;
};

// Three ranges for the first, second and third turnpoint and the upper
// bound of what any choice within them scores.
struct Candidate {
  int r[3] = {Track::kRoot, Track::kRoot, Track::kRoot};
  double bound = kInfinity;
};

// The best result of one kind: value, its turnpoints and its start and
// finish; `found` false while only the seed's value stands.
struct Found {
  double value = 0;
  std::size_t at[5] = {0, 0, 0, 0, 0};
  bool found = false;

  // Whether the turnpoints t1, t2, t3 with `v` replace this result: a higher
  // value, or the same value with turnpoints earlier in time, so that the
  // result is the same whatever order the ranges are searched in.
  bool TakenBy(double v, std::size_t t1, std::size_t t2, std::size_t t3) const {
    if (v != value) return v > value;
    if (!found) return false;
    return std::make_tuple(t1, t2, t3) < std::make_tuple(at[1], at[2], at[3]);
  }
};

enum class Kind { Flat, Fai };

// One search of one kind over the whole track.
class Search {
 public:
  Search(const Track &track, Kind kind, double seed) : t_(track), kind_(kind), seed_(seed), shared_(seed) {}

  // Runs on `threads` threads; after each finished range of work `step` is
  // called on this thread and returns whether to go on. The result: the best
  // that beats the seed (found false when none does, or after a stop that
  // came before any range finished that had one).
  Found Run(unsigned threads, const std::function<bool()> &step) {
    Found best;
    best.value = seed_;
    std::vector<Candidate> tasks = Frontier(threads);
    std::vector<Found> results(tasks.size());
    std::vector<char> finished(tasks.size(), 0);
    RunTasks(
        tasks.size(), threads,
        [&](std::size_t k) {
          Worker w(*this);
          results[k] = w.Run(tasks[k]);
        },
        [&](std::size_t k) {
          finished[k] = 1;
          if (step()) return true;
          stop_ = true;
          return false;
        });
    for (std::size_t k = 0; k < tasks.size(); ++k) {
      const Found &f = results[k];
      if (finished[k] && f.found && best.TakenBy(f.value, f.at[1], f.at[2], f.at[3])) best = f;
    }
    return best;
  }

 private:
  // The upper bound of a candidate, -infinity when no choice within it can
  // be valid or beat the seed.
  double Bound(const Candidate &c, const std::function<double(std::size_t, std::size_t)> &gapBelow) const {
    const Node &a = t_.At(c.r[0]), &b = t_.At(c.r[1]), &d = t_.At(c.r[2]);
    // t1 < t2 < t3 with each in its range.
    const std::size_t t2 = std::max(b.lo, a.lo + 1);
    if (t2 > b.hi || t2 + 1 > d.hi) return -kInfinity;
    const double u12 = MaxKm(a.box, b.box), u23 = MaxKm(b.box, d.box);
    const double u31 = MaxKm(d.box, a.box);
    double p = u12 + u23 + u31;
    if (kind_ == Kind::Fai) {
      const double l12 = MinKm(a.box, b.box), l23 = MinKm(b.box, d.box), l31 = MinKm(d.box, a.box);
      // Each side at least 28 % of the perimeter: 18 x side >= 7 x the other two.
      if (18 * u12 < 7 * (l23 + l31) || 18 * u23 < 7 * (l12 + l31) || 18 * u31 < 7 * (l12 + l23)) return -kInfinity;
      p = std::min(p, 25.0 / 7.0 * std::min({u12, u23, u31}));
    }
    if (p < shared_.load(std::memory_order_relaxed)) return p;
    // The closing gap of any t1 up to a.hi and t3 from d.lo on is at least
    // that of a.hi and d.lo (less the slack: the closest pairs are picked by
    // their chords).
    const double g = a.hi < d.lo ? std::max(0.0, gapBelow(a.hi, d.lo) - kSlack) : 0.0;
    if (5 * g > p) return -kInfinity;
    return p - g;
  }

  // Splits candidates breadth first until there are enough for the threads,
  // in a fixed order, the most promising first.
  std::vector<Candidate> Frontier(unsigned threads) {
    std::unordered_map<std::uint64_t, Pair> memo;
    auto gap = [&](std::size_t x, std::size_t y) { return GapOf(memo, x, y).d; };
    std::vector<Candidate> now;
    Candidate root;
    root.bound = Bound(root, gap);
    if (!(root.bound >= seed_)) return {};
    now.push_back(root);
    const std::size_t wanted = kTasksPerThread * std::max(1u, threads);
    while (now.size() < wanted) {
      std::vector<Candidate> next;
      bool split = false;
      for (const Candidate &c : now) {
        const int widest = Widest(c);
        if (widest < 0) {
          next.push_back(c);
          continue;
        }
        split = true;
        for (int half : {t_.At(c.r[widest]).left, t_.At(c.r[widest]).right}) {
          Candidate h = c;
          h.r[widest] = half;
          h.bound = Bound(h, gap);
          if (h.bound >= seed_) next.push_back(h);
        }
      }
      now.swap(next);
      if (!split) break;
    }
    std::stable_sort(now.begin(), now.end(), [](const Candidate &x, const Candidate &y) { return x.bound > y.bound; });
    return now;
  }

  // The range of the candidate to split (the one with the most fixes, the
  // earliest of equal ones); -1 when all are leaves.
  int Widest(const Candidate &c) const {
    int widest = -1;
    std::size_t size = 0;
    for (int m = 0; m < 3; ++m) {
      const Node &nd = t_.At(c.r[m]);
      if (!nd.Leaf() && nd.Size() > size) {
        size = nd.Size();
        widest = m;
      }
    }
    return widest;
  }

  // The closing gap of turnpoints x < y, remembered in `memo`.
  Pair GapOf(std::unordered_map<std::uint64_t, Pair> &memo, std::size_t x, std::size_t y) const {
    const std::uint64_t key = (static_cast<std::uint64_t>(x) << 32) | static_cast<std::uint64_t>(y);
    auto it = memo.find(key);
    if (it != memo.end()) return it->second;
    const Pair p = t_.Closest(x, y);
    memo.emplace(key, p);
    return p;
  }
  // Depth first below one candidate, with its own memory of closing gaps.
  class Worker {
   public:
    explicit Worker(Search &s) : s_(s), t_(s.t_) { best_.value = s.seed_; }

    Found Run(const Candidate &start) {
      auto gap = [&](std::size_t x, std::size_t y) { return s_.GapOf(gaps_, x, y).d; };
      std::vector<Candidate> stack{start};
      while (!stack.empty() && !s_.stop_.load(std::memory_order_relaxed)) {
        const Candidate c = stack.back();
        stack.pop_back();
        if (c.bound < Floor()) continue;
        const int widest = s_.Widest(c);
        if (widest < 0) {
          Leaves(c);
          continue;
        }
        Candidate h[2] = {c, c};
        h[0].r[widest] = t_.At(c.r[widest]).left;
        h[1].r[widest] = t_.At(c.r[widest]).right;
        for (Candidate &x : h) x.bound = s_.Bound(x, gap);
        // The more promising half on top.
        const int top = h[1].bound > h[0].bound ? 1 : 0;
        if (h[1 - top].bound >= Floor()) stack.push_back(h[1 - top]);
        if (h[top].bound >= Floor()) stack.push_back(h[top]);
      }
      return best_;
    }

   private:
    // What a candidate's bound must reach to hold a result at least as good
    // as the best so far (equal ones are searched for the tie rule).
    double Floor() const { return std::max(best_.value, s_.shared_.load(std::memory_order_relaxed)); }

    void Take(double v, std::size_t s, std::size_t t1, std::size_t t2, std::size_t t3, std::size_t f) {
      best_.value = v;
      best_.at[0] = s;
      best_.at[1] = t1;
      best_.at[2] = t2;
      best_.at[3] = t3;
      best_.at[4] = f;
      best_.found = true;
      RaiseTo(s_.shared_, v);
    }

    // Every choice of fixes within three ranges of at most kLeaf fixes.
    void Leaves(const Candidate &c) {
      const Node &a = t_.At(c.r[0]), &b = t_.At(c.r[1]), &d = t_.At(c.r[2]);
      double legA[kLeaf][kLeaf], legB[kLeaf][kLeaf];  // |t1 t2|, |t2 t3|
      for (std::size_t t1 = a.lo; t1 <= a.hi; ++t1)
        for (std::size_t t2 = std::max(b.lo, t1 + 1); t2 <= b.hi; ++t2) legA[t1 - a.lo][t2 - b.lo] = t_.Dist(t1, t2);
      for (std::size_t t2 = b.lo; t2 <= b.hi; ++t2)
        for (std::size_t t3 = std::max(d.lo, t2 + 1); t3 <= d.hi; ++t3) legB[t2 - b.lo][t3 - d.lo] = t_.Dist(t2, t3);
      for (std::size_t t1 = a.lo; t1 <= a.hi; ++t1) {
        for (std::size_t t3 = std::max(d.lo, t1 + 2); t3 <= d.hi; ++t3) {
          const std::size_t t2From = std::max(b.lo, t1 + 1), t2To = std::min(b.hi, t3 - 1);
          if (t2From > t2To) continue;
          TriangleLeaves(t1, t3, t2From, t2To, b.lo, d.lo, legA[t1 - a.lo], legB);
        }
      }
    }

    void TriangleLeaves(std::size_t t1, std::size_t t3, std::size_t from, std::size_t to, std::size_t bLo,
                        std::size_t dLo, const double *legA, const double (*legB)[kLeaf]) {
      const double c = t_.Dist(t3, t1);
      const bool fai = s_.kind_ == Kind::Fai;
      double most = -kInfinity;
      for (std::size_t t2 = from; t2 <= to; ++t2) {
        const double a = legA[t2 - bLo], b = legB[t2 - bLo][t3 - dLo];
        if (fai && !IsFaiTriangle(a, b, c)) continue;
        most = std::max(most, a + b + c);
      }
      if (most < Floor()) return;
      const Pair g = s_.GapOf(gaps_, t1, t3);
      for (std::size_t t2 = from; t2 <= to; ++t2) {
        const double a = legA[t2 - bLo], b = legB[t2 - bLo][t3 - dLo];
        if (fai && !IsFaiTriangle(a, b, c)) continue;
        const double p = a + b + c;
        if (!IsClosedTriangle(p, g.d)) continue;
        const double v = p - g.d;
        if (best_.TakenBy(v, t1, t2, t3)) Take(v, g.s, t1, t2, t3, g.f);
      }
    }

    Search &s_;
    const Track &t_;
    Found best_;
    std::unordered_map<std::uint64_t, Pair> gaps_;
  };

  const Track &t_;
  const Kind kind_;
  const double seed_;
  std::atomic<double> shared_;  // the best value any worker has found
  std::atomic<bool> stop_{false};
};

// A free distance on the whole track: start, turnpoints, finish.
struct Course {
  std::size_t at[5] = {0, 0, 0, 0, 0};
  double distance = 0;
};

// The free distance moved onto the whole track: the three turnpoints over
// the fixes between their kept neighbours (and once more between the second
// neighbours when that finds nothing), by the longest path through these
// windows, the start and finish the farthest fixes before and after; round
// after round until the course gets no longer.
class CourseRefinement {
 public:
  CourseRefinement(const Track &t, const Course &start) : best(start), t_(t) {}

  // One round; true when it found a longer course.
  bool Round() {
    for (std::size_t reach : {1, 2})
      if (Search(reach)) return true;
    return false;
  }

  Course best;

 private:
  bool Search(std::size_t reach) {
    const std::size_t n = t_.Size();
    std::size_t lo[4] = {0, 0, 0, 0}, hi[4] = {0, 0, 0, 0};
    for (int m = 1; m < 4; ++m) std::tie(lo[m], hi[m]) = t_.Window(best.at[m], reach);
    // length[m][x]: the longest path over points 0 .. m ending at x of window
    // m; from[m][x]: the point before x on it.
    std::vector<double> length[4];
    std::vector<std::size_t> from[4];
    length[1].assign(hi[1] - lo[1] + 1, 0.0);
    from[1].assign(length[1].size(), 0);
    for (std::size_t x = lo[1]; x <= hi[1]; ++x) {
      const Pair start = t_.Farthest(x, 0, x);
      length[1][x - lo[1]] = start.d;
      from[1][x - lo[1]] = start.f;
    }
    for (int m = 2; m < 4; ++m) {
      length[m].assign(hi[m] - lo[m] + 1, -kInfinity);
      from[m].assign(length[m].size(), 0);
      for (std::size_t x = lo[m]; x <= hi[m]; ++x) {
        double &bestHere = length[m][x - lo[m]];
        for (std::size_t y = lo[m - 1]; y <= hi[m - 1] && y < x; ++y) {
          const double before = length[m - 1][y - lo[m - 1]];
          if (before == -kInfinity) continue;
          const double v = before + t_.Dist(y, x);
          if (v > bestHere) {
            bestHere = v;
            from[m][x - lo[m]] = y;
          }
        }
      }
    }
    std::size_t at[5] = {0, 0, 0, 0, 0};
    double value = -kInfinity;
    for (std::size_t x = lo[3]; x <= hi[3]; ++x) {
      const double before = length[3][x - lo[3]];
      if (before == -kInfinity) continue;
      const Pair finish = t_.Farthest(x, x, n - 1);
      if (before + finish.d > value) {
        value = before + finish.d;
        at[3] = x;
        at[4] = finish.f;
      }
    }
    if (!(value > best.distance)) return false;
    for (int m = 3; m > 0; --m) at[m - 1] = from[m][at[m] - lo[m]];
    // The legs again in the order a result adds them up.
    Course c;
    std::copy(at, at + 5, c.at);
    c.distance = t_.Dist(at[0], at[1]) + t_.Dist(at[3], at[4]) + t_.Dist(at[2], at[3]) + t_.Dist(at[1], at[2]);
    // Rounding alone is no improvement.
    if (!(c.distance > best.distance + 1e-9)) return false;
    best = c;
    return true;
  }

  const Track &t_;
};

}  // namespace

int BestResultType(const ContestResult &r) {
  int best = -1;
  for (int type : {kFaiTriangle, kFlatTriangle, kFreeDistance})
    if (r.found[type] && (best < 0 || r.points[type] > r.points[best])) best = type;
  return best;
}

void ContestResult::RefineOnTrack(const std::vector<GeoPointRef> &kept, const std::vector<GeoPointRef> &track,
                                  ContestProgress &progress, unsigned threads) {
  if (!found[kFreeDistance]) return;
  const std::vector<GeoPointRef> whole = SpeedFilter(track, speedLimit);
  if (whole.size() < 3) return;
  // Positions on the whole track by the fixes' numbers in the file.
  std::vector<std::pair<int, std::size_t>> byIndex(whole.size());
  for (std::size_t m = 0; m < whole.size(); ++m) byIndex[m] = {whole[m]->index, m};
  std::sort(byIndex.begin(), byIndex.end());
  auto position = [&](int index) -> std::optional<std::size_t> {
    auto it = std::lower_bound(byIndex.begin(), byIndex.end(), std::pair<int, std::size_t>{index, 0});
    if (it == byIndex.end() || it->first != index) return std::nullopt;
    return it->second;
  };
  std::vector<std::size_t> keptAt;
  for (const auto &p : SpeedFilter(kept, speedLimit))
    if (auto at = position(p->index)) keptAt.push_back(*at);
  std::sort(keptAt.begin(), keptAt.end());
  keptAt.erase(std::unique(keptAt.begin(), keptAt.end()), keptAt.end());
  const Track t(whole, keptAt);
  const unsigned workers = ThreadsFor(threads);
  bool cancelled = false;
  auto step = [&] {
    progress.ProgressCallback(1, 0);
    cancelled = cancelled || progress.Cancelled();
    return !cancelled;
  };
  auto scored = [&](int type) { return found[type] && closed[type] ? courseLength[type] - closingGap[type] : 0.0; };

  // A triangle of the search replaced by a better one of the whole track.
  auto take = [&](int type, const Found &f, double factor) {
    const double perimeter = t.Dist(f.at[1], f.at[2]) + t.Dist(f.at[2], f.at[3]) + t.Dist(f.at[3], f.at[1]);
    const double gap = t.Dist(f.at[0], f.at[4]);
    // Rounding alone is no improvement.
    if (!(perimeter - gap > scored(type) + 1e-9)) return;
    courseLength[type] = perimeter;
    closingGap[type] = gap;
    closed[type] = true;
    found[type] = true;
    for (int m = 0; m < 5; ++m) pointLists[type][static_cast<std::size_t>(m)] = *whole[f.at[m]];
    points[type] = (perimeter - gap) * factor;
  };
  // After a cancel only the kinds the search found are kept, improved.
  auto wanted = [&](int type) { return !cancelled || found[type]; };

  const Found fai = Search(t, Kind::Fai, scored(kFaiTriangle)).Run(workers, step);
  if (fai.found && wanted(kFaiTriangle)) take(kFaiTriangle, fai, factors.faiTriangle);
  if (!cancelled) {
    // An FAI triangle is also a flat one: only a better triangle of any
    // shape replaces the better of the two.
    const Found flat = Search(t, Kind::Flat, std::max(scored(kFlatTriangle), scored(kFaiTriangle))).Run(workers, step);
    if (flat.found && wanted(kFlatTriangle)) take(kFlatTriangle, flat, factors.flatTriangle);
  }
  if (found[kFaiTriangle] && closed[kFaiTriangle] && scored(kFaiTriangle) > scored(kFlatTriangle)) {
    courseLength[kFlatTriangle] = courseLength[kFaiTriangle];
    closingGap[kFlatTriangle] = closingGap[kFaiTriangle];
    closed[kFlatTriangle] = closed[kFaiTriangle];
    pointLists[kFlatTriangle] = pointLists[kFaiTriangle];
    points[kFlatTriangle] = scored(kFaiTriangle) * factors.flatTriangle;
    found[kFlatTriangle] = true;
  }

  // The free distance: its five points on the whole track, in time order.
  std::optional<Course> start = Course{};
  for (int m = 0; m < 5 && start; ++m) {
    const auto at = position(pointLists[kFreeDistance][static_cast<std::size_t>(m)].index);
    if (at && (m == 0 || *at >= start->at[m - 1]))
      start->at[m] = *at;
    else
      start.reset();
  }
  if (start && !cancelled) {
    start->distance = courseLength[kFreeDistance];
    CourseRefinement course(t, *start);
    for (int round = 0; !cancelled && course.Round(); ++round) step();
    if (course.best.distance > courseLength[kFreeDistance]) {
      courseLength[kFreeDistance] = course.best.distance;
      for (int m = 0; m < 5; ++m)
        pointLists[kFreeDistance][static_cast<std::size_t>(m)] = *whole[course.best.at[m]];
      points[kFreeDistance] = course.best.distance * factors.freeDistance;
    }
  }
  resultType = BestResultType(*this);
}

}  // namespace hm
