// The contest results moved from the kept points of the thinned track onto
// every fix of the whole track: each turnpoint searched among the fixes
// between its kept neighbours, round after round until nothing improves.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

#include "optimise.h"
#include "tasks.h"
#include "thinning.h"

namespace hm {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The law of cosines is off by up to some decimetres on fixes a few metres
// apart, so the track length between two fixes may fall short of their
// distance by as much: jumps keep this much in hand.
constexpr double kSlack = 0.002;
// A window spans at most this many fixes on either side of its point.
constexpr std::size_t kMaxHalfWindow = 512;
// Above this many turnpoint triples a round moves one turnpoint at a time.
constexpr double kTripleBudget = 1 << 24;
// Rounds per result at most; each round improves the result, so this only
// bounds a pathological track.
constexpr int kMaxRounds = 200;

// The closest pair found between two runs of fixes.
struct Pair {
  double d = kInfinity;
  std::size_t s = 0, c = 0;
};

// A triangle on the whole track: start, turnpoints, finish (positions), its
// perimeter and closing gap.
struct Triangle {
  std::size_t at[5] = {0, 0, 0, 0, 0};
  double perimeter = 0, gap = 0;
  double Value() const { return perimeter - gap; }
};

// A free distance on the whole track: start, turnpoints, finish.
struct Course {
  std::size_t at[5] = {0, 0, 0, 0, 0};
  double distance = 0;
};

class TrackRefiner {
 public:
  // `track`: the filtered fixes; `kept`: the positions in it of the kept
  // points, ascending.
  TrackRefiner(const std::vector<GeoPointRef> &track, std::vector<std::size_t> kept)
      : n_(track.size()), kept_(std::move(kept)) {
    cosLat_.resize(n_);
    sinLat_.resize(n_);
    lon_.resize(n_);
    for (std::size_t i = 0; i < n_; ++i) {
      const double lat = track[i]->latitude * kDegToRad;
      cosLat_[i] = std::cos(lat);
      sinLat_[i] = std::sin(lat);
      lon_[i] = track[i]->longitude * kDegToRad;
    }
    cum_.assign(n_, 0.0);
    for (std::size_t m = 1; m < n_; ++m) cum_[m] = cum_[m - 1] + Dist(m - 1, m);
  }

  double Dist(std::size_t a, std::size_t b) const {
    return DistanceKmRad(cosLat_[a], sinLat_[a], lon_[a], cosLat_[b], sinLat_[b], lon_[b]);
  }

  // The fixes between the `reach`-th kept points before and after position w
  // (not counting w itself when it is kept), at most kMaxHalfWindow on
  // either side of w.
  std::pair<std::size_t, std::size_t> Window(std::size_t w, std::size_t reach = 1) const {
    const auto below = static_cast<std::size_t>(std::lower_bound(kept_.begin(), kept_.end(), w) - kept_.begin());
    const auto above = static_cast<std::size_t>(std::upper_bound(kept_.begin(), kept_.end(), w) - kept_.begin());
    std::size_t lo = below < reach ? 0 : kept_[below - reach];
    std::size_t hi = above + reach - 1 >= kept_.size() ? n_ - 1 : kept_[above + reach - 1];
    lo = std::max(lo, w > kMaxHalfWindow ? w - kMaxHalfWindow : 0);
    hi = std::min(hi, w + kMaxHalfWindow);
    return {lo, hi};
  }

  // The nearest fix to x among the positions from .. to (inclusive). A
  // distance changes by at most the track length flown, so the scan jumps
  // over stretches too short to get closer than the best so far.
  Pair Nearest(std::size_t x, std::size_t from, std::size_t to) const {
    Pair best;
    for (std::size_t m = from; m <= to;) {
      const double v = Dist(x, m);
      if (v < best.d) best = {v, x, m};
      m = Advance(m, v - best.d - kSlack, to);
    }
    return best;
  }

  // The farthest fix from x among the positions from .. to (inclusive),
  // with jumps over stretches too short to get farther than the best so far.
  Pair Farthest(std::size_t x, std::size_t from, std::size_t to) const {
    Pair best{-1, x, from};
    for (std::size_t m = from; m <= to;) {
      const double v = Dist(x, m);
      if (v > best.d) best = {v, x, m};
      m = Advance(m, best.d - v - kSlack, to);
    }
    return best;
  }

  // The closest pair with one fix in a0 .. a1 and one in b0 .. b1; the
  // outer scan jumps the same way, its nearest distance moving by at most
  // the track length flown.
  Pair Closest(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) const {
    Pair best;
    for (std::size_t s = a0; s <= a1;) {
      const Pair p = Nearest(s, b0, b1);
      if (p.d < best.d) best = p;
      s = Advance(s, p.d - best.d - kSlack, a1);
    }
    return best;
  }

  // The first position after m, up to `to`, whose track length from m
  // exceeds `length`; to + 1 when none does.
  std::size_t Advance(std::size_t m, double length, std::size_t to) const {
    if (!(length > 0)) return m + 1;
    const double target = cum_[m] + length;
    const auto first = cum_.begin() + static_cast<std::ptrdiff_t>(m + 1);
    const auto last = cum_.begin() + static_cast<std::ptrdiff_t>(to + 1);
    return static_cast<std::size_t>(std::upper_bound(first, last, target) - cum_.begin());
  }

  std::size_t Size() const { return n_; }

 private:
  std::size_t n_;
  std::vector<std::size_t> kept_;
  std::vector<double> cosLat_, sinLat_, lon_;
  std::vector<double> cum_;  // track length from the first fix
};

// One triangle result being refined; each round searches the windows of its
// current turnpoints.
class TriangleRefinement {
 public:
  TriangleRefinement(const TrackRefiner &r, const Triangle &start, bool fai) : best(start), r_(r), fai_(fai) {}

  // One round; true when it found a better triangle. A round that finds
  // nothing between the nearest kept points looks once more between the
  // second and the fourth nearest before the triangle counts as final.
  bool Round() {
    for (std::size_t reach : {1, 2, 4})
      if (Search(reach)) return true;
    return false;
  }

  Triangle best;

 private:
  bool Search(std::size_t reach) {
    const auto [lo1, hi1] = r_.Window(best.at[1], reach);
    const auto [lo2, hi2] = r_.Window(best.at[2], reach);
    const auto [lo3, hi3] = r_.Window(best.at[3], reach);
    Gaps(lo1, hi1, lo3, hi3);
    const double w1 = static_cast<double>(hi1 - lo1 + 1), w2 = static_cast<double>(hi2 - lo2 + 1),
                 w3 = static_cast<double>(hi3 - lo3 + 1);
    const double before = best.Value();
    if (w1 * w2 * w3 <= kTripleBudget)
      Triples(lo1, hi1, lo2, hi2, lo3, hi3);
    else
      OneAtATime(lo1, hi1, lo2, hi2, lo3, hi3);
    return best.Value() > before;
  }

  // gap_[(t1 - lo1) * w3 + (t3 - lo3)]: the closing gap of turnpoints t1 < t3.
  void Gaps(std::size_t lo1, std::size_t hi1, std::size_t lo3, std::size_t hi3) {
    lo1_ = lo1;
    lo3_ = lo3;
    w3_ = hi3 - lo3 + 1;
    const std::size_t n = r_.Size(), w1 = hi1 - lo1 + 1;
    // Starts before the first window with finishes after the third.
    const Pair outside = lo1 > 0 && hi3 + 1 < n ? r_.Closest(0, lo1 - 1, hi3 + 1, n - 1) : Pair{};
    // From the end of the third window down: the best pair with the start
    // before the first window.
    std::vector<Pair> before(w3_);
    Pair carried = outside;
    for (std::size_t c = hi3 + 1; c-- > lo3;) {
      if (lo1 > 0) {
        Pair p = r_.Nearest(c, 0, lo1 - 1);
        if (p.d < carried.d) carried = {p.d, p.c, c};
      }
      before[c - lo3] = carried;
    }
    gap_.assign(w1 * w3_, Pair{});
    std::vector<Pair> rows = before;  // per t3: the best pair with the start up to t1
    for (std::size_t s = lo1; s <= hi1; ++s) {
      Pair row = hi3 + 1 < n ? r_.Nearest(s, hi3 + 1, n - 1) : Pair{};
      if (row.d < kInfinity) row = {row.d, s, row.c};
      for (std::size_t c = hi3 + 1; c-- > lo3;) {
        if (c > s) {
          const double d = r_.Dist(s, c);
          if (d < row.d) row = {d, s, c};
        }
        Pair &carry = rows[c - lo3];
        if (row.d < carry.d) carry = row;
        gap_[(s - lo1) * w3_ + (c - lo3)] = carry;
      }
    }
  }

  const Pair &GapOf(std::size_t t1, std::size_t t3) const { return gap_[(t1 - lo1_) * w3_ + (t3 - lo3_)]; }

  // Takes the triangle t1 < t2 < t3 with legs a = |t1 t2|, b = |t2 t3|,
  // c = |t3 t1| when it closes, has the shape asked for and scores more.
  void Offer(std::size_t t1, std::size_t t2, std::size_t t3, double a, double b, double c) {
    const Pair &g = GapOf(t1, t3);
    const double p = a + b + c;
    if (!(p - g.d > best.Value())) return;
    if (!IsClosedTriangle(p, g.d)) return;
    if (fai_ && !IsFaiTriangle(a, b, c)) return;
    best.at[0] = g.s;
    best.at[1] = t1;
    best.at[2] = t2;
    best.at[3] = t3;
    best.at[4] = g.c;
    best.perimeter = p;
    best.gap = g.d;
  }

  void Triples(std::size_t lo1, std::size_t hi1, std::size_t lo2, std::size_t hi2, std::size_t lo3,
               std::size_t hi3) {
    const std::size_t w2 = hi2 - lo2 + 1, w3 = hi3 - lo3 + 1;
    std::vector<double> legB(w2 * w3, 0.0);  // |t2 t3|
    for (std::size_t t2 = lo2; t2 <= hi2; ++t2)
      for (std::size_t t3 = std::max(lo3, t2 + 1); t3 <= hi3; ++t3) legB[(t2 - lo2) * w3 + (t3 - lo3)] = r_.Dist(t2, t3);
    std::vector<double> legA(w2, 0.0);
    for (std::size_t t1 = lo1; t1 <= hi1; ++t1) {
      for (std::size_t t2 = std::max(lo2, t1 + 1); t2 <= hi2; ++t2) legA[t2 - lo2] = r_.Dist(t1, t2);
      for (std::size_t t3 = std::max(lo3, t1 + 2); t3 <= hi3; ++t3) {
        const double c = r_.Dist(t3, t1);
        for (std::size_t t2 = std::max(lo2, t1 + 1); t2 <= hi2 && t2 < t3; ++t2)
          Offer(t1, t2, t3, legA[t2 - lo2], legB[(t2 - lo2) * w3 + (t3 - lo3)], c);
      }
    }
  }

  // Each turnpoint over its window with the other two held, until none moves.
  void OneAtATime(std::size_t lo1, std::size_t hi1, std::size_t lo2, std::size_t hi2, std::size_t lo3,
                  std::size_t hi3) {
    for (bool moved = true; moved;) {
      const double before = best.Value();
      std::size_t t1 = best.at[1], t2 = best.at[2], t3 = best.at[3];
      for (std::size_t m = std::max(lo2, t1 + 1); m <= hi2 && m < t3; ++m)
        Offer(t1, m, t3, r_.Dist(t1, m), r_.Dist(m, t3), r_.Dist(t3, t1));
      t2 = best.at[2];
      for (std::size_t m = lo1; m <= hi1 && m < t2; ++m) Offer(m, t2, t3, r_.Dist(m, t2), r_.Dist(t2, t3), r_.Dist(t3, m));
      t1 = best.at[1];
      for (std::size_t m = std::max(lo3, t2 + 1); m <= hi3; ++m)
        Offer(t1, t2, m, r_.Dist(t1, t2), r_.Dist(t2, m), r_.Dist(m, t1));
      moved = best.Value() > before;
    }
  }

  const TrackRefiner &r_;
  const bool fai_;
  std::vector<Pair> gap_;
  std::size_t lo1_ = 0, lo3_ = 0, w3_ = 0;
};

// The free distance being refined: the five points over their windows in
// time order, by the longest path through the windows.
class CourseRefinement {
 public:
  CourseRefinement(const TrackRefiner &r, const Course &start) : best(start), r_(r) {}

  // One round; true when it found a longer course. As with a triangle, the
  // wider windows are searched only when the nearest find nothing.
  bool Round() {
    for (std::size_t reach : {1, 2, 4})
      if (Search(reach)) return true;
    return false;
  }

  Course best;

 private:
  bool Search(std::size_t reach) {
    const std::size_t n = r_.Size();
    std::size_t lo[5], hi[5];
    for (int m = 1; m < 4; ++m) std::tie(lo[m], hi[m]) = r_.Window(best.at[m], reach);
    // length[m][x]: the longest path over points 0 .. m ending at x of window
    // m; the start is the farthest fix before the first turnpoint, the finish
    // the farthest after the third.
    std::vector<double> length[5];
    std::vector<std::size_t> from[5];
    length[1].assign(hi[1] - lo[1] + 1, 0.0);
    from[1].assign(length[1].size(), 0);
    for (std::size_t x = lo[1]; x <= hi[1]; ++x) {
      const Pair start = r_.Farthest(x, 0, x);
      length[1][x - lo[1]] = start.d;
      from[1][x - lo[1]] = start.c;
    }
    for (int m = 2; m < 4; ++m) {
      length[m].assign(hi[m] - lo[m] + 1, -kInfinity);
      from[m].assign(length[m].size(), 0);
      for (std::size_t x = lo[m]; x <= hi[m]; ++x) {
        double &bestHere = length[m][x - lo[m]];
        for (std::size_t y = lo[m - 1]; y <= hi[m - 1] && y <= x; ++y) {
          const double before = length[m - 1][y - lo[m - 1]];
          if (before == -kInfinity) continue;
          const double v = before + r_.Dist(y, x);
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
      const Pair finish = r_.Farthest(x, x, n - 1);
      if (before + finish.d > value) {
        value = before + finish.d;
        at[3] = x;
        at[4] = finish.c;
      }
    }
    if (!(value > best.distance)) return false;
    for (int m = 3; m > 0; --m) at[m - 1] = from[m][at[m] - lo[m]];
    // The legs again in the order a result adds them up.
    Course c;
    std::copy(at, at + 5, c.at);
    c.distance = r_.Dist(at[0], at[1]) + r_.Dist(at[3], at[4]) + r_.Dist(at[2], at[3]) + r_.Dist(at[1], at[2]);
    if (!(c.distance > best.distance)) return false;
    best = c;
    return true;
  }

  const TrackRefiner &r_;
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
  TrackRefiner refiner(whole, keptAt);

  // The five points of a result on the whole track, in time order; none when
  // a point did not pass the filter there.
  auto located = [&](int type) -> std::optional<std::array<std::size_t, 5>> {
    std::array<std::size_t, 5> at{};
    for (int m = 0; m < 5; ++m) {
      auto p = position(pointLists[type][static_cast<std::size_t>(m)].index);
      if (!p) return std::nullopt;
      at[static_cast<std::size_t>(m)] = *p;
    }
    if (!std::is_sorted(at.begin(), at.end())) return std::nullopt;
    return at;
  };

  std::optional<TriangleRefinement> fai, flat;
  std::optional<CourseRefinement> course;
  for (int type : {kFaiTriangle, kFlatTriangle}) {
    if (!found[type] || !closed[type]) continue;
    auto at = located(type);
    if (!at) continue;
    Triangle t;
    std::copy(at->begin(), at->end(), t.at);
    t.perimeter = refiner.Dist(t.at[1], t.at[2]) + refiner.Dist(t.at[2], t.at[3]) + refiner.Dist(t.at[3], t.at[1]);
    t.gap = refiner.Dist(t.at[0], t.at[4]);
    (type == kFaiTriangle ? fai : flat).emplace(refiner, t, type == kFaiTriangle);
  }
  if (auto at = located(kFreeDistance)) {
    Course c;
    std::copy(at->begin(), at->end(), c.at);
    c.distance = courseLength[kFreeDistance];
    course.emplace(refiner, c);
  }

  // Rounds of the three results side by side; each result's rounds follow
  // each other, so every thread count gives the same results.
  bool active[3] = {fai.has_value(), flat.has_value(), course.has_value()};
  bool cancelled = false;
  for (int round = 0; round < kMaxRounds && !cancelled && (active[0] || active[1] || active[2]); ++round) {
    std::vector<int> now;
    for (int k = 0; k < 3; ++k)
      if (active[k]) now.push_back(k);
    bool improved[3] = {false, false, false};
    const bool finished = RunTasks(
        now.size(), std::min<unsigned>(ThreadsFor(threads), 3),
        [&](std::size_t t) {
          const int k = now[t];
          improved[k] = k == 0 ? fai->Round() : k == 1 ? flat->Round() : course->Round();
        },
        [&](std::size_t) {
          progress.ProgressCallback(1, 0);
          return !progress.Cancelled();
        });
    // A cancelled round keeps what the finished rounds found.
    if (!finished) cancelled = true;
    for (int k = 0; k < 3; ++k) active[k] = active[k] && improved[k];
  }

  auto take = [&](int type, const Triangle &t, double factor) {
    courseLength[type] = t.perimeter;
    closingGap[type] = t.gap;
    closed[type] = true;
    for (int m = 0; m < 5; ++m) pointLists[type][static_cast<std::size_t>(m)] = *whole[t.at[m]];
    points[type] = t.Value() * factor;
  };
  // Only a better result replaces the one of the search.
  if (fai && fai->best.Value() > courseLength[kFaiTriangle] - closingGap[kFaiTriangle])
    take(kFaiTriangle, fai->best, factors.faiTriangle);
  if (flat && flat->best.Value() > courseLength[kFlatTriangle] - closingGap[kFlatTriangle])
    take(kFlatTriangle, flat->best, factors.flatTriangle);
  // An FAI triangle is also a flat one: it stands as the flat result when it
  // scores more.
  if (found[kFaiTriangle] &&
      courseLength[kFaiTriangle] - closingGap[kFaiTriangle] > courseLength[kFlatTriangle] - closingGap[kFlatTriangle]) {
    courseLength[kFlatTriangle] = courseLength[kFaiTriangle];
    closingGap[kFlatTriangle] = closingGap[kFaiTriangle];
    closed[kFlatTriangle] = closed[kFaiTriangle];
    pointLists[kFlatTriangle] = pointLists[kFaiTriangle];
    points[kFlatTriangle] = (courseLength[kFaiTriangle] - closingGap[kFaiTriangle]) * factors.flatTriangle;
    found[kFlatTriangle] = true;
  }
  if (course && course->best.distance > courseLength[kFreeDistance]) {
    courseLength[kFreeDistance] = course->best.distance;
    for (int m = 0; m < 5; ++m) pointLists[kFreeDistance][static_cast<std::size_t>(m)] = *whole[course->best.at[m]];
    points[kFreeDistance] = course->best.distance * factors.freeDistance;
  }
  resultType = BestResultType(*this);
}

}  // namespace hm
