#include "optimise.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "thinning.h"

namespace hm {

FactorSet FactorsOf(int factorSet) {
  if (factorSet == 0) return FactorSet{1.0, 1.2, 1.4};
  return FactorSet{1.5, 1.75, 2.0};
}

std::size_t ThinningCount(int accuracyMode) {
  switch (accuracyMode) {
    case 1: return 1024;
    case 2: return 2048;
    case 3: return 4096;
    default: return 512;
  }
}

bool IsFaiTriangle(double a, double b, double c) {
  double p = a + b + c;
  return 25 * a >= 7 * p && 25 * b >= 7 * p && 25 * c >= 7 * p;
}

bool IsClosedTriangle(double perimeter, double gap) { return 5 * gap <= perimeter; }

namespace {

// The search reads distances from a table of 32-bit floats. Decisions that lie
// this close (relative to the perimeter) to the FAI or the closing limit are
// taken again with the distances in double precision.
constexpr double kBorderline = 1e-6;

struct Tuple {
  std::size_t start = 0, t1 = 0, t2 = 0, t3 = 0, finish = 0;
};

struct Gap {
  double gap;
  std::size_t start, finish;
};

class Optimiser {
 public:
  Optimiser(const std::vector<GeoPointRef> &points, ContestProgress &progress)
      : P_(points), N_(points.size()), progress_(progress) {}

  // Fills `out`; false when the user cancelled.
  bool Run(ContestResult &out) {
    if (!BuildTables()) return false;
    Seeds();
    if (!Search()) return false;
    Results(out);
    return true;
  }

 private:
  float D(std::size_t i, std::size_t j) const { return D_[i * N_ + j]; }
  float G(std::size_t r, std::size_t c) const { return G_[r * N_ + c]; }

  // DistanceKm of the points i and j, from the cached sines and cosines.
  double Exact(std::size_t i, std::size_t j) const {
    return DistanceKmRad(cosLat_[i], sinLat_[i], lon_[i], cosLat_[j], sinLat_[j], lon_[j]);
  }

  // The first position after j whose track length from j reaches `length`:
  // no position before it can have gained `length` on a value that moves by
  // at most the distance flown. j + 1 when the next step alone may do it; N
  // when no position can.
  std::size_t Forward(std::size_t j, double length) const {
    if (!(length > step_[j])) return j + 1;
    // Jumps are mostly short: gallop from j, then halve the last stride.
    const double target = cum_[j] + length;
    std::size_t lo = j + 1, stride = 1;
    while (lo + stride < N_ && cum_[lo + stride] < target) {
      lo += stride;
      stride *= 2;
    }
    std::size_t hi = std::min(lo + stride, N_);  // cum_[lo] < target; cum_[hi] >= target or hi == N
    while (hi - lo > 1) {
      std::size_t mid = lo + (hi - lo) / 2;
      if (cum_[mid] < target) lo = mid; else hi = mid;
    }
    return hi;
  }

  // The same backwards: the last position before k whose track length to k
  // reaches `length`; -1 when none does.
  long Back(std::size_t k, double length) const {
    if (k == 0) return -1;
    if (!(length > step_[k - 1])) return static_cast<long>(k) - 1;
    const double target = cum_[k] - length;
    // Find the last position p < k with cum_[p] <= target.
    long hi = static_cast<long>(k) - 1, stride = 1;  // cum_[hi] > target
    while (hi - stride >= 0 && cum_[static_cast<std::size_t>(hi - stride)] > target) {
      hi -= stride;
      stride *= 2;
    }
    long lo = std::max(hi - stride, -1L);  // cum_[lo] <= target, or lo == -1
    while (hi - lo > 1) {
      long mid = lo + (hi - lo) / 2;
      if (cum_[static_cast<std::size_t>(mid)] > target) hi = mid; else lo = mid;
    }
    return lo;
  }

  bool BuildTables() {
    cosLat_.resize(N_);
    sinLat_.resize(N_);
    lon_.resize(N_);
    for (std::size_t i = 0; i < N_; ++i) {
      double lat = P_[i]->latitude * kDegToRad;
      cosLat_[i] = std::cos(lat);
      sinLat_[i] = std::sin(lat);
      lon_[i] = P_[i]->longitude * kDegToRad;
    }
    D_.assign(N_ * N_, 0.0f);
    double largest = 0;
    for (std::size_t i = 0; i < N_; ++i) {
      for (std::size_t j = i + 1; j < N_; ++j) {
        float d = static_cast<float>(Exact(i, j));
        D_[i * N_ + j] = d;
        D_[j * N_ + i] = d;
        largest = std::max(largest, static_cast<double>(d));
      }
      progress_.ProgressCallback(1, 1);
      if (progress_.Cancelled()) return false;
    }
    progress_.ProgressCallback(0, -1);
    // cum_[m]: the track length from point 0 to point m.
    cum_.assign(N_, 0.0);
    step_.assign(N_, 0.0);
    for (std::size_t m = 1; m < N_; ++m) {
      step_[m - 1] = D(m - 1, m);
      cum_[m] = cum_[m - 1] + step_[m - 1];
    }
    // Float distances carry a relative error of about 6e-8; the margin keeps
    // every skip clear of it and of the borderline band, plus one metre.
    safety_ = 1e-3 + 4 * kBorderline * std::max(largest, cum_.back());

    // G[r][c]: the smallest distance from a point up to r to a point from c on.
    G_.assign(N_ * N_, 0.0f);
    for (std::size_t r = 0; r < N_; ++r) {
      for (std::size_t c = N_; c-- > r;) {
        float v = D(r, c);
        if (c + 1 < N_) v = std::min(v, G_[r * N_ + c + 1]);
        if (r > 0) v = std::min(v, G_[(r - 1) * N_ + c]);
        G_[r * N_ + c] = v;
      }
      progress_.ProgressCallback(1, 1);
      if (progress_.Cancelled()) return false;
    }
    progress_.ProgressCallback(0, -1);

    // F[k]: the farthest point from k on.
    F_.assign(N_, 0);
    for (std::size_t k = N_; k-- > 0;) {
      double best = 0;
      F_[k] = k;
      for (long j = static_cast<long>(N_) - 1; j >= static_cast<long>(k);) {
        double v = D(k, static_cast<std::size_t>(j));
        if (v >= best) {
          best = v;
          F_[k] = static_cast<std::size_t>(j);
        }
        j = Back(static_cast<std::size_t>(j), best - v - safety_);
      }
      if (k % 3 == 0) progress_.ProgressCallback(1, 1);
    }
    return true;
  }

  // Start values: the free distance over the quarters of the track and two
  // triangles over its sixths and thirds, so the search prunes from the start.
  void Seeds() {
    const std::size_t n = N_;
    freeBest_ = D(3 * n / 4, n - 1) + D(n / 4, n / 2) + D(n / 2, 3 * n / 4) + D(0, n / 4);
    freeTuple_ = {0, n / 4, n / 2, 3 * n / 4, n - 1};
    double wholeGap = Exact(0, n - 1);
    auto seed = [&](std::size_t t1, std::size_t t2, std::size_t t3, bool onlyWhenBetter) {
      double a = Exact(t1, t2), b = Exact(t2, t3), c = Exact(t3, t1);
      double p = a + b + c;
      double value = p - wholeGap;
      if (!IsClosedTriangle(p, wholeGap) || !(value > 0)) return;
      Tuple tuple{0, t1, t2, t3, n - 1};
      bool fai = IsFaiTriangle(a, b, c);
      double &best = fai ? faiBest_ : flatBest_;
      if (onlyWhenBetter && !(value > best)) return;
      best = value;
      (fai ? faiTuple_ : flatTuple_) = tuple;
      (fai ? faiFound_ : flatFound_) = true;
    };
    seed(n / 6, n / 2, 5 * n / 6, false);
    seed(0, n / 3, 2 * n / 3, true);
    progress_.ProgressCallback(0, -1);
  }

  // A triangle i < j < k whose float legs are a = |ik|, b = |ij|, c = |jk| and
  // whose gap is g; it may be closed. Replaces the best of its kind when it
  // scores more: an FAI triangle the FAI best, any other triangle the best
  // triangle of either kind (an FAI triangle is also a flat one).
  void Consider(std::size_t i, std::size_t j, std::size_t k, double a, double b, double c, double g) {
    double p = a + b + c;
    double value = p - g;
    if (!(value > faiBest_)) return;
    bool closed = IsClosedTriangle(p, g);
    bool fai = IsFaiTriangle(a, b, c);
    double minLeg = std::min({a, b, c});
    if (std::fabs(5 * g - p) <= kBorderline * p || std::fabs(25 * minLeg - 7 * p) <= 25 * kBorderline * p) {
      double ad = Exact(i, k), bd = Exact(i, j), cd = Exact(j, k);
      Gap exact = ExactGap(i, k, nullptr);
      p = ad + bd + cd;
      value = p - exact.gap;
      closed = IsClosedTriangle(p, exact.gap);
      fai = IsFaiTriangle(ad, bd, cd);
    }
    if (!closed) return;
    if (fai) {
      if (value > faiBest_) {
        faiBest_ = value;
        faiTuple_ = {i, i, j, k, k};
        faiFound_ = true;
      }
    } else if (value > std::max(faiBest_, flatBest_)) {
      flatBest_ = value;
      flatTuple_ = {i, i, j, k, k};
      flatFound_ = true;
    }
  }

  // One first turnpoint after the other; for each, the third turnpoint runs
  // down from the end and the second through the points between. A distance
  // to a point changes by at most the track length flown from it, so ranges of
  // indices where no value can reach what it must beat are jumped: b + c moves
  // by at most twice the length flown by the second turnpoint; per length
  // flown by the third turnpoint the free distance's last two legs move by at
  // most 2, a triangle's perimeter minus gap by 3, its closing slack p - 5g by
  // 7, the FAI limit 25a/7 - g by 25/7 + 1 and the FAI shape margin by 1.
  // The jumps over the third
  // turnpoint use an upper bound of b + c over every second turnpoint, the
  // skipped included.
  bool Search() {
    const std::size_t n = N_;
    constexpr double kFaiLimit = 25.0 / 7.0;  // an FAI perimeter is at most 25/7 of each side
    for (std::size_t i = 0; i + 2 < n; ++i) {
      // Longest first leg into i.
      double L1 = 0;
      std::size_t sStar = 0;
      for (std::size_t s = 0; s < i;) {
        double v = D(s, i);
        if (v > L1) {
          L1 = v;
          sStar = s;
        }
        s = Forward(s, L1 - v - safety_);
      }
      const float *rowI = &D_[i * n];
      for (long kk = static_cast<long>(n) - 1; kk >= static_cast<long>(i) + 2;) {
        const std::size_t k = static_cast<std::size_t>(kk);
        const float *rowK = &D_[k * n];
        const double a = rowI[k];
        const double g = G(i, k);
        const double L3 = D(k, F_[k]);
        const double L5 = 5 * g - a;  // b + c from here on closes the triangle
        // An FAI triangle can only improve where its side a leaves room for one.
        // What b + c must reach (less the safety margin) to improve the free
        // distance, a flat triangle or an FAI triangle; an FAI triangle only
        // where its side a leaves room for one, and only with b and c at least
        // 28 % of the perimeter: u = 0.72b - 0.28c and w = 0.72c - 0.28b (each
        // moving by at most the length flown) must reach 0.28a.
        const double freeNeed = freeBest_ - L1 - L3 - safety_;
        const double closeNeed = (5 * g - a * (1 + kBorderline)) / (1 + kBorderline);
        const double faiShare = 0.28 * a + safety_;
        bool faiRoom = false;
        double flatNeed = 0, faiNeed = 0;
        auto thresholds = [&] {
          faiRoom = kFaiLimit * a - g > faiBest_ - safety_;
          flatNeed = std::max(L5, std::max(faiBest_, flatBest_) - (a - g)) - safety_;
          faiNeed = std::max(L5, faiBest_ - (a - g)) - safety_;
        };
        thresholds();
        // f: the largest b + c seen; fUp and shapeUp: upper bounds of b + c
        // and of the FAI shape margin min(u, w) - 0.28a over every second
        // turnpoint, the skipped ones included.
        double f = 0, fUp = 0;
        double shapeUp = -std::numeric_limits<double>::infinity();
        std::size_t jStar = i + 1;
        for (std::size_t j = i + 1; j < k;) {
          const double b = rowI[j], c = rowK[j];
          const double s2 = b + c;
          if (s2 > f) {
            f = s2;
            jStar = j;
          }
          if (s2 >= closeNeed) {
            const double before = faiBest_ + flatBest_;
            Consider(i, j, k, a, b, c, g);
            if (faiBest_ + flatBest_ != before) thresholds();
          }
          const double u = 0.72 * b - 0.28 * c, w = 0.72 * c - 0.28 * b;
          const double shape = std::min(u, w) - 0.28 * a;
          // Twice the track length the second turnpoint must move on.
          double twice = std::min(freeNeed, flatNeed) - s2;
          if (faiRoom) twice = std::min(twice, std::max(faiNeed - s2, 2 * std::max(faiShare - u, faiShare - w)));
          if (twice <= 2 * step_[j]) {
            shapeUp = std::max(shapeUp, shape);
            ++j;
            continue;
          }
          const std::size_t next = Forward(j, twice / 2);
          const double skipped = cum_[std::min(next, n) - 1] - cum_[j];
          fUp = std::max(fUp, s2 + 2 * skipped);
          shapeUp = std::max(shapeUp, shape + skipped);
          j = next;
        }
        fUp = std::max(fUp, f);
        if (L1 + L3 + f > freeBest_) {
          freeBest_ = L1 + L3 + f;
          freeTuple_ = {sStar, i, jStar, k, F_[k]};
        }
        // Track length the third turnpoint may move back before a result can improve.
        const double value = fUp + a - g;
        const double close = (-(fUp + a - 5 * g) - safety_) / 7;
        const double freeLen = (freeBest_ - L1 - L3 - fUp - safety_) / 2;
        const double flatLen = std::max((std::max(faiBest_, flatBest_) - value - safety_) / 3, close);
        const double faiLen = std::max({(faiBest_ - value - safety_) / 3, close,
                                        (faiBest_ - (kFaiLimit * a - g) - safety_) / (kFaiLimit + 1),
                                        -shapeUp - safety_});
        kk = Back(k, std::min({freeLen, flatLen, faiLen}));
      }
      progress_.ProgressCallback(10, 1);
      if (progress_.Cancelled()) return false;
    }
    return true;
  }

  // The closing gap of turnpoints t1 and t3: the shortest distance from a
  // point up to t1 to a point from t3 on, in double precision. The float
  // table picks the pairs that can be the shortest; ties keep the first pair
  // found (starts ascending, finishes descending). `progressAfter` (when set)
  // says after which start a progress step is due.
  Gap ExactGap(std::size_t t1, std::size_t t3, bool (*progressAfter)(std::size_t)) {
    Gap best{Exact(t1, t3), t1, t3};
    const double limit = static_cast<double>(G(t1, t3)) * (1 + 4 * kBorderline) + 1e-6;
    for (std::size_t s = 0; s <= t1; ++s) {
      const float *row = &D_[s * N_];
      for (std::size_t c = N_; c-- > t3;) {
        if (row[c] > limit) continue;
        double d = Exact(s, c);
        if (d < best.gap) best = {d, s, c};
      }
      if (progressAfter && progressAfter(s)) progress_.ProgressCallback(1, 1);
    }
    return best;
  }

  void Results(ContestResult &out) {
    const FactorSet &factors = out.factors;
    out.found = {faiFound_, flatFound_, true};
    struct Triangle {
      double perimeter = 0;
      Gap gap{0, 0, 0};
      Tuple tuple;
    };
    Triangle fai, flat;
    if (faiFound_) {
      const Tuple &t = faiTuple_;
      fai.perimeter = Exact(t.t1, t.t2) + Exact(t.t3, t.t1) + Exact(t.t2, t.t3);
      progress_.ProgressCallback(0, -1);
      fai.gap = ExactGap(t.t1, t.t3, [](std::size_t s) { return s % 3 == 2; });
      fai.tuple = t;
    }
    if (flatFound_) {
      const Tuple &u = flatTuple_;
      flat.perimeter = Exact(u.t1, u.t2) + Exact(u.t3, u.t2) + Exact(u.t1, u.t3);
      if (faiFound_ && u.t1 == faiTuple_.t1 && u.t3 == faiTuple_.t3)
        flat.gap = fai.gap;
      else
        flat.gap = ExactGap(u.t1, u.t3, [](std::size_t s) { return s % 2 == 0; });
      flat.tuple = u;
    }
    // An FAI triangle is also a flat one: it stands as the flat result when
    // it scores more.
    if (faiFound_ && (!flatFound_ || fai.perimeter - fai.gap.gap > flat.perimeter - flat.gap.gap)) {
      flat = fai;
      out.found[kFlatTriangle] = true;
    }
    auto fill = [&](int type, const Triangle &tri, double factor) {
      if (!out.found[type]) return;
      out.courseLength[type] = tri.perimeter;
      out.closingGap[type] = tri.gap.gap;
      out.closed[type] = IsClosedTriangle(tri.perimeter, tri.gap.gap);
      out.pointLists[type] = {*P_[tri.gap.start], *P_[tri.tuple.t1], *P_[tri.tuple.t2], *P_[tri.tuple.t3],
                              *P_[tri.gap.finish]};
      out.points[type] = (tri.perimeter - tri.gap.gap) * factor;
    };
    fill(kFaiTriangle, fai, factors.faiTriangle);
    fill(kFlatTriangle, flat, factors.flatTriangle);

    const Tuple &f = freeTuple_;
    double distance = Exact(f.start, f.t1) + Exact(f.t3, f.finish) + Exact(f.t2, f.t3) + Exact(f.t1, f.t2);
    out.courseLength[kFreeDistance] = distance;
    out.closingGap[kFreeDistance] = 0;
    out.pointLists[kFreeDistance] = {*P_[f.start], *P_[f.t1], *P_[f.t2], *P_[f.t3], *P_[f.finish]};
    out.points[kFreeDistance] = factors.freeDistance * distance;

    // Equal points keep the FAI triangle before the flat one and a triangle
    // before the free distance.
    int best = -1;
    for (int type : {kFaiTriangle, kFlatTriangle, kFreeDistance})
      if (out.found[type] && (best < 0 || out.points[type] > out.points[best])) best = type;
    out.resultType = best;
  }

  const std::vector<GeoPointRef> &P_;
  const std::size_t N_;
  ContestProgress &progress_;
  std::vector<double> cosLat_, sinLat_, lon_;
  std::vector<float> D_, G_;
  std::vector<std::size_t> F_;
  std::vector<double> cum_;   // track length from point 0
  std::vector<double> step_;  // distance to the next point
  double safety_ = 1e-3;

  double freeBest_ = 0;
  Tuple freeTuple_;
  double faiBest_ = 0, flatBest_ = 0;
  Tuple faiTuple_, flatTuple_;
  bool faiFound_ = false, flatFound_ = false;
};

}  // namespace

OptimiseStatus ContestResult::OptimiseContest(const std::vector<GeoPointRef> &input,
                                              ContestProgress &progress) {
  std::vector<GeoPointRef> filtered = SpeedFilter(input, speedLimit);
  filteredPoints = filtered.size();
  found = {false, false, false};
  if (filtered.size() < 3) return OptimiseStatus::TooFewPoints;
  Optimiser optimiser(filtered, progress);
  if (!optimiser.Run(*this)) {
    found = {false, false, false};
    return OptimiseStatus::Cancelled;
  }
  return OptimiseStatus::Done;
}

}  // namespace hm
