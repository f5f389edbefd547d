#include "optimise.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "tasks.h"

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

// The best results of a search so far: values as the float tables give them,
// with their index tuples.
struct Best {
  double free = 0;
  Tuple freeTuple;
  double fai = 0, flat = 0;
  Tuple faiTuple, flatTuple;
  bool faiFound = false, flatFound = false;
};

// The best values any thread has found, for the jumps of all of them.
struct SharedBounds {
  std::atomic<double> free{0}, fai{0}, flat{0};
};

// First turnpoints searched as one task: their third turnpoints are visited
// together, so a row of the table is read once per block.
constexpr std::size_t kBlock = 16;

class Optimiser {
 public:
  Optimiser(const std::vector<GeoPointRef> &points, ContestProgress &progress, unsigned threads)
      : P_(points), N_(points.size()), progress_(progress), threads_(ThreadsFor(threads)) {}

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
    // Jumps are mostly short: a few single steps, then gallop and halve the
    // last stride.
    const double target = cum_[j] + length;
    std::size_t lo = j + 1;
    for (int step = 0; step < 6; ++step) {
      if (lo + 1 >= N_) return N_;
      if (cum_[lo + 1] >= target) return lo + 1;
      ++lo;
    }
    std::size_t stride = 1;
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
    long hi = static_cast<long>(k) - 1;  // cum_[hi] > target
    for (int step = 0; step < 6; ++step) {
      if (hi == 0) return -1;
      if (cum_[static_cast<std::size_t>(hi - 1)] <= target) return hi - 1;
      --hi;
    }
    long stride = 1;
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

  // Runs task(first, last) over the positions 0 .. count - 1 in blocks of
  // `block` on the worker threads; after each block, report(first, last) on
  // this thread gives its progress and says whether to go on.
  template <class Task, class Report>
  bool OverBlocks(std::size_t count, std::size_t block, const Task &task, const Report &report) {
    const std::size_t blocks = (count + block - 1) / block;
    return RunTasks(
        blocks, threads_, [&](std::size_t b) { task(b * block, std::min(count, (b + 1) * block)); },
        [&](std::size_t b) { return report(b * block, std::min(count, (b + 1) * block)); });
  }

  // One progress step per position; false (and no further step) once the
  // user cancelled.
  bool StepRows(std::size_t first, std::size_t last) {
    for (std::size_t r = first; r < last; ++r) {
      progress_.ProgressCallback(1, 1);
      if (progress_.Cancelled()) return false;
    }
    return true;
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
    // Row i fills D[i][j] and D[j][i] for j > i: no two rows write the same cell.
    std::vector<double> rowLargest(N_, 0.0);
    const bool built = OverBlocks(
        N_, kBlock,
        [&](std::size_t first, std::size_t last) {
          for (std::size_t i = first; i < last; ++i) {
            double largest = 0;
            for (std::size_t j = i + 1; j < N_; ++j) {
              float d = static_cast<float>(Exact(i, j));
              D_[i * N_ + j] = d;
              D_[j * N_ + i] = d;
              largest = std::max(largest, static_cast<double>(d));
            }
            rowLargest[i] = largest;
          }
        },
        [&](std::size_t first, std::size_t last) { return StepRows(first, last); });
    if (!built) return false;
    const double largest = *std::max_element(rowLargest.begin(), rowLargest.end());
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

    // G[r][c]: the smallest distance from a point up to r to a point from c
    // on. First each row's smallest distance from c on, then the smallest of
    // those down each column.
    G_.assign(N_ * N_, 0.0f);
    const bool rows = OverBlocks(
        N_, kBlock,
        [&](std::size_t first, std::size_t last) {
          for (std::size_t r = first; r < last; ++r) {
            float *row = &G_[r * N_];
            float carried = D(r, N_ - 1);
            for (std::size_t c = N_; c-- > r;) {
              carried = std::min(carried, D(r, c));
              row[c] = carried;
            }
          }
        },
        [&](std::size_t first, std::size_t last) { return StepRows(first, last); });
    if (!rows) return false;
    constexpr std::size_t kColumns = 256;
    OverBlocks(
        N_, kColumns,
        [&](std::size_t c0, std::size_t c1) {
          for (std::size_t r = 1; r < c1; ++r)
            for (std::size_t c = std::max(c0, r); c < c1; ++c)
              G_[r * N_ + c] = std::min(G_[r * N_ + c], G_[(r - 1) * N_ + c]);
        },
        [](std::size_t, std::size_t) { return true; });
    progress_.ProgressCallback(0, -1);

    // F[k]: the farthest point from k on.
    F_.assign(N_, 0);
    OverBlocks(
        N_, kBlock,
        [&](std::size_t first, std::size_t last) {
          for (std::size_t k = first; k < last; ++k) {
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
          }
        },
        [&](std::size_t first, std::size_t last) {
          for (std::size_t k = first; k < last; ++k)
            if (k % 3 == 0) progress_.ProgressCallback(1, 1);
          return true;
        });
    // far_[m]: the longest distance between two points from m on.
    far_.assign(N_ + 1, 0.0);
    for (std::size_t m = N_; m-- > 0;) far_[m] = std::max(far_[m + 1], static_cast<double>(D(m, F_[m])));
    return true;
  }

  // Start values: the free distance over the quarters of the track and two
  // triangles over its sixths and thirds, so the search prunes from the start.
  void Seeds() {
    const std::size_t n = N_;
    Best &b = seed_;
    b.free = D(3 * n / 4, n - 1) + D(n / 4, n / 2) + D(n / 2, 3 * n / 4) + D(0, n / 4);
    b.freeTuple = {0, n / 4, n / 2, 3 * n / 4, n - 1};
    double wholeGap = Exact(0, n - 1);
    auto seed = [&](std::size_t t1, std::size_t t2, std::size_t t3, bool onlyWhenBetter) {
      double a = Exact(t1, t2), c2 = Exact(t2, t3), c = Exact(t3, t1);
      double p = a + c2 + c;
      double value = p - wholeGap;
      if (!IsClosedTriangle(p, wholeGap) || !(value > 0)) return;
      Tuple tuple{0, t1, t2, t3, n - 1};
      bool fai = IsFaiTriangle(a, c2, c);
      double &best = fai ? b.fai : b.flat;
      if (onlyWhenBetter && !(value > best)) return;
      best = value;
      (fai ? b.faiTuple : b.flatTuple) = tuple;
      (fai ? b.faiFound : b.flatFound) = true;
    };
    seed(n / 6, n / 2, 5 * n / 6, false);
    seed(0, n / 3, 2 * n / 3, true);
    bounds_.free = b.free;
    bounds_.fai = b.fai;
    bounds_.flat = b.flat;
    progress_.ProgressCallback(0, -1);
  }

  // The search of one block of first turnpoints: its own best results (which
  // start as the seeds), and jumps that also use what the other blocks found.
  class BlockSearch {
   public:
    BlockSearch(const Optimiser &o, SharedBounds &shared) : best(o.seed_), o_(o), shared_(shared) {}

    void Run(std::size_t first, std::size_t last);

    Best best;

   private:
    double FreeBound() const { return std::max(best.free, shared_.free.load(std::memory_order_relaxed)); }
    double FaiBound() const { return std::max(best.fai, shared_.fai.load(std::memory_order_relaxed)); }
    double TriangleBound() const {
      return std::max({best.fai, best.flat, shared_.fai.load(std::memory_order_relaxed),
                       shared_.flat.load(std::memory_order_relaxed)});
    }
    void Consider(std::size_t i, std::size_t j, std::size_t k, double a, double b, double c, double g);
    struct FirstTurnpoint {
      std::size_t i;
      double L1;          // longest first leg into i
      std::size_t sStar;  // its start
      long nextK;         // the next third turnpoint to visit; below i + 2 when done
    };
    long VisitPair(const FirstTurnpoint &t, std::size_t k);

    const Optimiser &o_;
    SharedBounds &shared_;
  };

  // Every first turnpoint with every third turnpoint from the end down and
  // every second turnpoint between, block by block on the worker threads.
  // Each block keeps its own best results; they are merged in block order,
  // earlier blocks winning ties, so that the result does not depend on the
  // number of threads: a jump only passes over values below what some block
  // has found, less the safety margin, so every value that ends up best is
  // visited however the blocks interleave.
  bool Search() {
    const std::size_t firsts = N_ - 2;
    const std::size_t blocks = (firsts + kBlock - 1) / kBlock;
    std::vector<Best> found(blocks, seed_);
    const bool done = RunTasks(
        blocks, threads_,
        [&](std::size_t b) {
          BlockSearch search(*this, bounds_);
          search.Run(b * kBlock, std::min(firsts, (b + 1) * kBlock));
          found[b] = search.best;
        },
        [&](std::size_t b) {
          for (std::size_t i = b * kBlock; i < std::min(firsts, (b + 1) * kBlock); ++i) {
            progress_.ProgressCallback(10, 1);
            if (progress_.Cancelled()) return false;
          }
          return true;
        });
    if (!done) return false;
    best_ = seed_;
    for (const Best &b : found) {
      if (b.free > best_.free) {
        best_.free = b.free;
        best_.freeTuple = b.freeTuple;
      }
      if (b.faiFound && (!best_.faiFound || b.fai > best_.fai)) {
        best_.fai = b.fai;
        best_.faiTuple = b.faiTuple;
        best_.faiFound = true;
      }
      if (b.flatFound && (!best_.flatFound || b.flat > best_.flat)) {
        best_.flat = b.flat;
        best_.flatTuple = b.flatTuple;
        best_.flatFound = true;
      }
    }
    return true;
  }

  // The closing gap of turnpoints t1 and t3: the shortest distance from a
  // point up to t1 to a point from t3 on, in double precision. The float
  // table picks the pairs that can be the shortest; ties keep the first pair
  // found (starts ascending, finishes descending). `progressAfter` (when set)
  // says after which start a progress step is due; `progress` is then the
  // progress to step.
  Gap ExactGap(std::size_t t1, std::size_t t3, bool (*progressAfter)(std::size_t) = nullptr) const {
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
    const Best &b = best_;
    out.found = {b.faiFound, b.flatFound, true};
    struct Triangle {
      double perimeter = 0;
      Gap gap{0, 0, 0};
      Tuple tuple;
    };
    Triangle fai, flat;
    if (b.faiFound) {
      const Tuple &t = b.faiTuple;
      fai.perimeter = Exact(t.t1, t.t2) + Exact(t.t3, t.t1) + Exact(t.t2, t.t3);
      progress_.ProgressCallback(0, -1);
      fai.gap = ExactGap(t.t1, t.t3, [](std::size_t s) { return s % 3 == 2; });
      fai.tuple = t;
    }
    if (b.flatFound) {
      const Tuple &u = b.flatTuple;
      flat.perimeter = Exact(u.t1, u.t2) + Exact(u.t3, u.t2) + Exact(u.t1, u.t3);
      if (b.faiFound && u.t1 == b.faiTuple.t1 && u.t3 == b.faiTuple.t3)
        flat.gap = fai.gap;
      else
        flat.gap = ExactGap(u.t1, u.t3, [](std::size_t s) { return s % 2 == 0; });
      flat.tuple = u;
    }
    // An FAI triangle is also a flat one: it stands as the flat result when
    // it scores more.
    if (b.faiFound && (!b.flatFound || fai.perimeter - fai.gap.gap > flat.perimeter - flat.gap.gap)) {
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

    const Tuple &f = b.freeTuple;
    double distance = Exact(f.start, f.t1) + Exact(f.t3, f.finish) + Exact(f.t2, f.t3) + Exact(f.t1, f.t2);
    out.courseLength[kFreeDistance] = distance;
    out.closingGap[kFreeDistance] = 0;
    out.pointLists[kFreeDistance] = {*P_[f.start], *P_[f.t1], *P_[f.t2], *P_[f.t3], *P_[f.finish]};
    out.points[kFreeDistance] = factors.freeDistance * distance;
    out.resultType = BestResultType(out);
  }

  const std::vector<GeoPointRef> &P_;
  const std::size_t N_;
  ContestProgress &progress_;
  const unsigned threads_;
  std::vector<double> cosLat_, sinLat_, lon_;
  std::vector<float> D_, G_;
  std::vector<std::size_t> F_;
  std::vector<double> far_;   // longest distance between two points from m on
  std::vector<double> cum_;   // track length from point 0
  std::vector<double> step_;  // distance to the next point
  double safety_ = 1e-3;

  Best seed_, best_;
  SharedBounds bounds_;
};

// A triangle i < j < k whose float legs are a = |ik|, b = |ij|, c = |jk| and
// whose gap is g; it may be closed. Replaces the block's best of its kind when
// it scores more: an FAI triangle the FAI best, any other triangle the best
// triangle of either kind (an FAI triangle is also a flat one).
void Optimiser::BlockSearch::Consider(std::size_t i, std::size_t j, std::size_t k, double a, double b, double c,
                                      double g) {
  double p = a + b + c;
  double value = p - g;
  if (!(value > best.fai)) return;
  bool closed = IsClosedTriangle(p, g);
  bool fai = IsFaiTriangle(a, b, c);
  double minLeg = std::min({a, b, c});
  if (std::fabs(5 * g - p) <= kBorderline * p || std::fabs(25 * minLeg - 7 * p) <= 25 * kBorderline * p) {
    double ad = o_.Exact(i, k), bd = o_.Exact(i, j), cd = o_.Exact(j, k);
    Gap exact = o_.ExactGap(i, k);
    p = ad + bd + cd;
    value = p - exact.gap;
    closed = IsClosedTriangle(p, exact.gap);
    fai = IsFaiTriangle(ad, bd, cd);
  }
  if (!closed) return;
  if (fai) {
    if (value > best.fai) {
      best.fai = value;
      best.faiTuple = {i, i, j, k, k};
      best.faiFound = true;
      RaiseTo(shared_.fai, value);
    }
  } else if (value > std::max(best.fai, best.flat)) {
    best.flat = value;
    best.flatTuple = {i, i, j, k, k};
    best.flatFound = true;
    RaiseTo(shared_.flat, value);
  }
}

// A distance to a point changes by at most the track length flown from it,
// so ranges of indices where no value can reach what it must beat are jumped:
// b + c moves by at most twice the length flown by the second turnpoint; per
// length flown by the third turnpoint the free distance's last two legs move
// by at most 2, a triangle's perimeter minus gap by 3, its closing slack
// p - 5g by 7, the FAI limit 25a/7 - g by 25/7 + 1 and the FAI shape margin
// by 1. The jumps over the third turnpoint use upper bounds over every second
// turnpoint, the skipped ones included. A first turnpoint i is left out
// altogether when even the longest legs it allows cannot beat the best
// results: legs from i reach at most |i F[i]|, legs between later points at
// most the longest distance among them.
void Optimiser::BlockSearch::Run(std::size_t first, std::size_t last) {
  const Optimiser &o = o_;
  const std::size_t n = o.N_;
  constexpr double kFaiLimit = 25.0 / 7.0;
  std::vector<FirstTurnpoint> block;
  for (std::size_t i = first; i < last; ++i) {
    FirstTurnpoint t{i, 0, 0, static_cast<long>(n) - 1};
    for (std::size_t s = 0; s < i;) {
      double v = o.D(s, i);
      if (v > t.L1) {
        t.L1 = v;
        t.sStar = s;
      }
      s = o.Forward(s, t.L1 - v - o.safety_);
    }
    // Both maxima come from jumps that keep the safety margin in hand.
    const double reach = o.D(i, o.F_[i]) + o.safety_, later = o.far_[i + 1] + o.safety_;
    const bool freeRoom = t.L1 + reach + 2 * later >= FreeBound() - o.safety_;
    const double perimeter = 2 * reach + later;
    const bool triangleRoom = perimeter >= TriangleBound() - o.safety_ ||
                              std::min(perimeter, kFaiLimit * reach) >= FaiBound() - o.safety_;
    if (freeRoom || triangleRoom) block.push_back(t);
  }
  for (;;) {
    long k = -1;
    for (const auto &t : block)
      if (t.nextK >= static_cast<long>(t.i) + 2) k = std::max(k, t.nextK);
    if (k < 0) break;
    for (auto &t : block)
      if (t.nextK == k && k >= static_cast<long>(t.i) + 2) t.nextK = VisitPair(t, static_cast<std::size_t>(k));
  }
}

// The turnpoints t.i and k with every second turnpoint between; returns the
// next third turnpoint worth a visit.
long Optimiser::BlockSearch::VisitPair(const FirstTurnpoint &t, std::size_t k) {
  const Optimiser &o = o_;
  const std::size_t n = o.N_;
  const std::size_t i = t.i;
  const double L1 = t.L1;
  const double safety = o.safety_;
  constexpr double kFaiLimit = 25.0 / 7.0;  // an FAI perimeter is at most 25/7 of each side
  const float *rowI = &o.D_[i * n];
  const float *rowK = &o.D_[k * n];
  const double a = rowI[k];
  const double g = o.G(i, k);
  const double L3 = o.D(k, o.F_[k]);
  const double L5 = 5 * g - a;  // b + c from here on closes the triangle
  // What b + c must reach (less the safety margin) to improve the free
  // distance, a flat triangle or an FAI triangle; an FAI triangle only
  // where its side a leaves room for one, and only with b and c at least
  // 28 % of the perimeter: u = 0.72b - 0.28c and w = 0.72c - 0.28b (each
  // moving by at most the length flown) must reach 0.28a.
  const double freeNeed = FreeBound() - L1 - L3 - safety;
  const double closeNeed = (5 * g - a * (1 + kBorderline)) / (1 + kBorderline);
  const double faiShare = 0.28 * a - safety;
  bool faiRoom = false;
  double flatNeed = 0, faiNeed = 0;
  auto thresholds = [&] {
    const double fai = FaiBound();
    faiRoom = kFaiLimit * a - g > fai - safety;
    flatNeed = std::max(L5, TriangleBound() - (a - g)) - safety;
    faiNeed = std::max(L5, fai - (a - g)) - safety;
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
      const double before = best.fai + best.flat;
      Consider(i, j, k, a, b, c, g);
      if (best.fai + best.flat != before) thresholds();
    }
    const double u = 0.72 * b - 0.28 * c, w = 0.72 * c - 0.28 * b;
    const double shape = std::min(u, w) - 0.28 * a;
    // Twice the track length the second turnpoint must move on.
    double twice = std::min(freeNeed, flatNeed) - s2;
    if (faiRoom) twice = std::min(twice, std::max(faiNeed - s2, 2 * std::max(faiShare - u, faiShare - w)));
    if (twice <= 2 * o.step_[j]) {
      shapeUp = std::max(shapeUp, shape);
      ++j;
      continue;
    }
    const std::size_t next = o.Forward(j, twice / 2);
    const double skipped = o.cum_[std::min(next, n) - 1] - o.cum_[j];
    fUp = std::max(fUp, s2 + 2 * skipped);
    shapeUp = std::max(shapeUp, shape + skipped);
    j = next;
  }
  fUp = std::max(fUp, f);
  if (L1 + L3 + f > best.free) {
    best.free = L1 + L3 + f;
    best.freeTuple = {t.sStar, i, jStar, k, o.F_[k]};
    RaiseTo(shared_.free, best.free);
  }
  // Track length the third turnpoint may move back before a result can improve.
  const double fai = FaiBound(), triangle = TriangleBound();
  const double value = fUp + a - g;
  const double close = (-(fUp + a - 5 * g) - safety) / 7;
  const double freeLen = (FreeBound() - L1 - L3 - fUp - safety) / 2;
  const double flatLen = std::max((triangle - value - safety) / 3, close);
  const double faiLen = std::max({(fai - value - safety) / 3, close,
                                  (fai - (kFaiLimit * a - g) - safety) / (kFaiLimit + 1), -shapeUp - safety});
  return o.Back(k, std::min({freeLen, flatLen, faiLen}));
}

}  // namespace

OptimiseStatus ContestResult::OptimiseContest(const std::vector<GeoPointRef> &input, ContestProgress &progress,
                                              unsigned threads) {
  std::vector<GeoPointRef> filtered = SpeedFilter(input, speedLimit);
  filteredPoints = filtered.size();
  found = {false, false, false};
  if (filtered.size() < 3) return OptimiseStatus::TooFewPoints;
  Optimiser optimiser(filtered, progress, threads);
  if (!optimiser.Run(*this)) {
    found = {false, false, false};
    return OptimiseStatus::Cancelled;
  }
  return OptimiseStatus::Done;
}

}  // namespace hm
