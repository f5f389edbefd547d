#include "optimise.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include <sys/mman.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// A table of floats, left uncleared, in huge pages where the system gives
// them (far fewer page faults on tables of tens of megabytes).
struct FreeTable {
  void operator()(float *cells) const { std::free(cells); }
};
using Table = std::unique_ptr<float[], FreeTable>;

Table NewTable(std::size_t count) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t bytes = (count * sizeof(float) + kHugePage - 1) / kHugePage * kHugePage;
  void *cells = std::aligned_alloc(kHugePage, bytes);
  if (!cells) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(cells, bytes, MADV_HUGEPAGE);
#endif
  return Table(static_cast<float *>(cells));
}

// The search reads distances from a table of 32-bit floats. Decisions that lie
// this close (relative to the perimeter) to the FAI or the closing limit are
// taken again with the distances in double precision.
constexpr double kBorderline = 1e-6;

// The bounds a block of second turnpoints is tested against (see
// VisitPair): it is visited when s2Up = b0 + c0 + 2r reaches flatNeed, or when
// FAI triangles may improve (faiRoom) and s2Up reaches faiNeed, b0 + c0 - 2r
// stays within faiSides and min(uUp, wUp) reaches faiShare, with
// uUp = 0.72 b0 - 0.28 c0 + r and wUp = 0.72 c0 - 0.28 b0 + r; b0 and c0 are
// the distances of the block's centre from the first and third turnpoint,
// r its radius plus the safety margin.
struct BlockNeeds {
  double flatNeed, faiNeed, faiSides, faiShare;
  bool faiRoom;
  double safety, a28;  // 0.28 a
};

// Passes over the blocks from `blockNo` on up to the first one to visit,
// raising fUp to the largest s2Up and shapeUp to the largest
// min(uUp, wUp) - 0.28 a of the blocks passed. Returns the block to visit, or
// `end` when there is none. The wider forms test several blocks at once in
// the same arithmetic, so they pass the same blocks with the same maxima.
using PassBlocksFn = std::size_t (*)(const float *toI, const float *toK, const double *radius, std::size_t blockNo,
                                      std::size_t end, const BlockNeeds &needs, double &fUp, double &shapeUp);

std::size_t PassBlocksOneByOne(const float *toI, const float *toK, const double *radius, std::size_t blockNo,
                               std::size_t end, const BlockNeeds &needs, double &fUp, double &shapeUp) {
  for (; blockNo < end; ++blockNo) {
    const double r = radius[blockNo] + needs.safety;
    const double b0 = toI[blockNo], c0 = toK[blockNo];
    const double s2Up = b0 + c0 + 2 * r;
    const double uUp = 0.72 * b0 - 0.28 * c0 + r, wUp = 0.72 * c0 - 0.28 * b0 + r;
    const bool faiMay = needs.faiRoom && s2Up >= needs.faiNeed && b0 + c0 - 2 * r <= needs.faiSides &&
                        std::min(uUp, wUp) >= needs.faiShare;
    if (!(s2Up < needs.flatNeed && !faiMay)) break;
    fUp = std::max(fUp, s2Up);
    shapeUp = std::max(shapeUp, std::min(uUp, wUp) - needs.a28);
  }
  return blockNo;
}

#ifdef __SSE2__
// Two floats from any address (4-byte aligned is enough) into the low half of
// a vector; the 64-bit load used takes unaligned addresses.
inline __m128 LoadTwoFloats(const float *p) {
  return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)));
}

// Four blocks at a time in two pairs of doubles.
std::size_t PassBlocksSse2(const float *toI, const float *toK, const double *radius, std::size_t blockNo,
                           std::size_t end, const BlockNeeds &needs, double &fUp, double &shapeUp) {
  __m128d fUp2 = _mm_set1_pd(fUp), shape2 = _mm_set1_pd(shapeUp);
  const __m128d safety = _mm_set1_pd(needs.safety), a28 = _mm_set1_pd(needs.a28);
  const __m128d k72 = _mm_set1_pd(0.72), k28 = _mm_set1_pd(0.28);
  const __m128d flatNeed = _mm_set1_pd(needs.flatNeed), faiNeed = _mm_set1_pd(needs.faiNeed);
  const __m128d faiSides = _mm_set1_pd(needs.faiSides), faiShare = _mm_set1_pd(needs.faiShare);
  const __m128d faiRoom = _mm_castsi128_pd(_mm_set1_epi32(needs.faiRoom ? -1 : 0));
  auto fold = [&] {
    fUp = std::max({fUp, _mm_cvtsd_f64(fUp2), _mm_cvtsd_f64(_mm_unpackhi_pd(fUp2, fUp2))});
    shapeUp = std::max({shapeUp, _mm_cvtsd_f64(shape2), _mm_cvtsd_f64(_mm_unpackhi_pd(shape2, shape2))});
  };
  for (; blockNo + 4 <= end; blockNo += 4) {
    const __m128 bI = _mm_loadu_ps(toI + blockNo), cK = _mm_loadu_ps(toK + blockNo);
    __m128d s2Up[2], shape[2];
    int visit = 0;
    for (int h = 0; h < 2; ++h) {
      const __m128d b0 = _mm_cvtps_pd(h == 0 ? bI : _mm_movehl_ps(bI, bI));
      const __m128d c0 = _mm_cvtps_pd(h == 0 ? cK : _mm_movehl_ps(cK, cK));
      const __m128d r = _mm_add_pd(_mm_loadu_pd(radius + blockNo + 2 * h), safety);
      const __m128d r2 = _mm_add_pd(r, r);
      const __m128d sum = _mm_add_pd(b0, c0);
      s2Up[h] = _mm_add_pd(sum, r2);
      const __m128d uUp = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(k72, b0), _mm_mul_pd(k28, c0)), r);
      const __m128d wUp = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(k72, c0), _mm_mul_pd(k28, b0)), r);
      const __m128d least = _mm_min_pd(uUp, wUp);
      shape[h] = _mm_sub_pd(least, a28);
      __m128d faiMay = _mm_and_pd(faiRoom, _mm_cmpge_pd(s2Up[h], faiNeed));
      faiMay = _mm_and_pd(faiMay, _mm_cmple_pd(_mm_sub_pd(sum, r2), faiSides));
      faiMay = _mm_and_pd(faiMay, _mm_cmpge_pd(least, faiShare));
      visit |= _mm_movemask_pd(_mm_or_pd(_mm_cmpge_pd(s2Up[h], flatNeed), faiMay)) << (2 * h);
    }
    if (visit != 0) {
      // The blocks before the first to visit are passed.
      fold();
      alignas(16) double lanes[2][4];
      _mm_store_pd(lanes[0], s2Up[0]);
      _mm_store_pd(lanes[0] + 2, s2Up[1]);
      _mm_store_pd(lanes[1], shape[0]);
      _mm_store_pd(lanes[1] + 2, shape[1]);
      const int first = __builtin_ctz(static_cast<unsigned>(visit));
      for (int l = 0; l < first; ++l) {
        fUp = std::max(fUp, lanes[0][l]);
        shapeUp = std::max(shapeUp, lanes[1][l]);
      }
      return blockNo + static_cast<std::size_t>(first);
    }
    fUp2 = _mm_max_pd(fUp2, _mm_max_pd(s2Up[0], s2Up[1]));
    shape2 = _mm_max_pd(shape2, _mm_max_pd(shape[0], shape[1]));
  }
  fold();
  return PassBlocksOneByOne(toI, toK, radius, blockNo, end, needs, fUp, shapeUp);
}
#endif

// What a triangle over one block of second turnpoints is tested against
// before the search considers it (see BlockSearch::Consider): side a, gap g,
// the b + c that closes it, the best FAI value and the best of both kinds.
struct PointNeeds {
  double a, g, closeNeed, bestFai, bestAny, a28;
};

// Whether BlockSearch::Consider may take the triangle with legs b and c: its
// own first tests, in the same arithmetic, pass. A triangle near the closing
// or the FAI limit always may (Consider decides it in double precision).
inline bool MayTake(double b, double c, const PointNeeds &needs) {
  const double a = needs.a, g = needs.g;
  if (!(b + c >= needs.closeNeed)) return false;
  const double p = a + b + c;
  const double value = p - needs.g;
  if (!(value > needs.bestFai)) return false;
  const double minLeg = std::min({a, b, c});
  if (std::fabs(5 * g - p) <= kBorderline * p || std::fabs(25 * minLeg - 7 * p) <= 25 * kBorderline * p) return true;
  return IsClosedTriangle(p, g) && (IsFaiTriangle(a, b, c) || value > needs.bestAny);
}

// The second turnpoints first .. last - 1 (at most 32) of one block: raises
// fUp to the largest b + c and shapeUp to the largest FAI shape margin
// min(0.72b - 0.28c, 0.72c - 0.28b) - 0.28a; returns the points MayTake
// accepts as bits from first on.
using PointCandidatesFn = std::uint32_t (*)(const float *rowI, const float *rowK, std::size_t first,
                                             std::size_t last, const PointNeeds &needs, double &fUp, double &shapeUp);

std::uint32_t PointCandidatesOneByOne(const float *rowI, const float *rowK, std::size_t first, std::size_t last,
                                      const PointNeeds &needs, double &fUp, double &shapeUp) {
  std::uint32_t taken = 0;
  for (std::size_t j = first; j < last; ++j) {
    const double b = rowI[j], c = rowK[j];
    fUp = std::max(fUp, b + c);
    if (MayTake(b, c, needs)) taken |= std::uint32_t{1} << (j - first);
    shapeUp = std::max(shapeUp, std::min(0.72 * b - 0.28 * c, 0.72 * c - 0.28 * b) - needs.a28);
  }
  return taken;
}

#ifdef __SSE2__
// Two points at a time, the last one alone.
std::uint32_t PointCandidatesSse2(const float *rowI, const float *rowK, std::size_t first, std::size_t last,
                                  const PointNeeds &needs, double &fUp, double &shapeUp) {
  const __m128d a = _mm_set1_pd(needs.a), g = _mm_set1_pd(needs.g);
  const __m128d closeNeed = _mm_set1_pd(needs.closeNeed), bestFai = _mm_set1_pd(needs.bestFai);
  const __m128d bestAny = _mm_set1_pd(needs.bestAny), a28 = _mm_set1_pd(needs.a28);
  const __m128d k72 = _mm_set1_pd(0.72), k28 = _mm_set1_pd(0.28);
  const __m128d seven = _mm_set1_pd(7), twentyFive = _mm_set1_pd(25);
  const __m128d border = _mm_set1_pd(kBorderline), border25 = _mm_set1_pd(25 * kBorderline);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  const __m128d a25 = _mm_mul_pd(twentyFive, a), g5 = _mm_mul_pd(_mm_set1_pd(5), g);
  __m128d fUp2 = _mm_set1_pd(fUp), shape2 = _mm_set1_pd(shapeUp);
  std::uint32_t taken = 0;
  std::size_t j = first;
  for (; j + 2 <= last; j += 2) {
    const __m128d b = _mm_cvtps_pd(LoadTwoFloats(rowI + j));
    const __m128d c = _mm_cvtps_pd(LoadTwoFloats(rowK + j));
    const __m128d s2 = _mm_add_pd(b, c);
    fUp2 = _mm_max_pd(fUp2, s2);
    const __m128d u = _mm_sub_pd(_mm_mul_pd(k72, b), _mm_mul_pd(k28, c));
    const __m128d w = _mm_sub_pd(_mm_mul_pd(k72, c), _mm_mul_pd(k28, b));
    shape2 = _mm_max_pd(shape2, _mm_sub_pd(_mm_min_pd(u, w), a28));
    const __m128d p = _mm_add_pd(_mm_add_pd(a, b), c);
    const __m128d value = _mm_sub_pd(p, g);
    const __m128d p7 = _mm_mul_pd(seven, p);
    const __m128d first2 = _mm_and_pd(_mm_cmpge_pd(s2, closeNeed), _mm_cmpgt_pd(value, bestFai));
    const __m128d minLeg = _mm_min_pd(_mm_min_pd(a, b), c);
    const __m128d nearClose = _mm_cmple_pd(_mm_and_pd(_mm_sub_pd(g5, p), magnitude), _mm_mul_pd(border, p));
    const __m128d faiMargin = _mm_sub_pd(_mm_mul_pd(twentyFive, minLeg), p7);
    const __m128d nearFai = _mm_cmple_pd(_mm_and_pd(faiMargin, magnitude), _mm_mul_pd(border25, p));
    const __m128d closed = _mm_cmple_pd(g5, p);
    __m128d fai = _mm_cmpge_pd(a25, p7);
    fai = _mm_and_pd(fai, _mm_cmpge_pd(_mm_mul_pd(twentyFive, b), p7));
    fai = _mm_and_pd(fai, _mm_cmpge_pd(_mm_mul_pd(twentyFive, c), p7));
    const __m128d better = _mm_or_pd(fai, _mm_cmpgt_pd(value, bestAny));
    const __m128d may = _mm_and_pd(first2, _mm_or_pd(_mm_or_pd(nearClose, nearFai), _mm_and_pd(closed, better)));
    taken |= static_cast<std::uint32_t>(_mm_movemask_pd(may)) << (j - first);
  }
  fUp = std::max({fUp, _mm_cvtsd_f64(fUp2), _mm_cvtsd_f64(_mm_unpackhi_pd(fUp2, fUp2))});
  shapeUp = std::max({shapeUp, _mm_cvtsd_f64(shape2), _mm_cvtsd_f64(_mm_unpackhi_pd(shape2, shape2))});
  if (j < last) taken |= PointCandidatesOneByOne(rowI, rowK, j, last, needs, fUp, shapeUp) << (j - first);
  return taken;
}
#endif

// The largest of 0 and x[m] + y[m] over m = first .. last - 1.
using LargestSumFn = double (*)(const double *x, const float *y, std::size_t first, std::size_t last);

double LargestSumOneByOne(const double *x, const float *y, std::size_t first, std::size_t last) {
  double largest = 0;
  for (std::size_t m = first; m < last; ++m) largest = std::max(largest, x[m] + y[m]);
  return largest;
}

// The position of the first largest of y[0] .. y[last - 1] with its value;
// position 0 and value 0 when none is above 0.
using FirstLargestFn = std::size_t (*)(const float *y, std::size_t last, double &value);

[[maybe_unused]] std::size_t FirstLargestOneByOne(const float *y, std::size_t last, double &value) {
  double best = 0;
  std::size_t at = 0;
  for (std::size_t m = 0; m < last; ++m)
    if (y[m] > best) {
      best = y[m];
      at = m;
    }
  value = best;
  return at;
}

#ifdef __SSE2__
double LargestSumSse2(const double *x, const float *y, std::size_t first, std::size_t last) {
  __m128d largest2 = _mm_setzero_pd();
  std::size_t m = first;
  for (; m + 2 <= last; m += 2) {
    const __m128d ym = _mm_cvtps_pd(LoadTwoFloats(y + m));
    largest2 = _mm_max_pd(largest2, _mm_add_pd(_mm_loadu_pd(x + m), ym));
  }
  return std::max({LargestSumOneByOne(x, y, m, last), _mm_cvtsd_f64(largest2),
                   _mm_cvtsd_f64(_mm_unpackhi_pd(largest2, largest2))});
}

// The largest value four at a time, then its first position.
std::size_t FirstLargestSse2(const float *y, std::size_t last, double &value) {
  __m128 largest4 = _mm_setzero_ps();
  std::size_t m = 0;
  for (; m + 4 <= last; m += 4) largest4 = _mm_max_ps(largest4, _mm_loadu_ps(y + m));
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, largest4);
  float largest = 0;
  for (float lane : lanes) largest = std::max(largest, lane);
  for (; m < last; ++m) largest = std::max(largest, y[m]);
  value = largest;
  if (!(largest > 0)) return 0;
  std::size_t at = 0;
  while (y[at] != largest) ++at;
  return at;
}
#endif

// The forms of the search's inner loops this build runs: pairs of doubles
// where the processor has them (every x86-64 one), else one at a time.
struct Kernels {
  PassBlocksFn pass;
  PointCandidatesFn points;
  LargestSumFn largestSum;
  FirstLargestFn firstLargest;
};

#ifdef __SSE2__
constexpr Kernels kKernels{PassBlocksSse2, PointCandidatesSse2, LargestSumSse2, FirstLargestSse2};
#else
constexpr Kernels kKernels{PassBlocksOneByOne, PointCandidatesOneByOne, LargestSumOneByOne, FirstLargestOneByOne};
#endif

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
    searchFree_ = !BestFreeDistance();
    TrianglesOfCentres();
    if (!Search()) return false;
    if (!searchFree_ && freeFound_.free > best_.free) {
      best_.free = freeFound_.free;
      best_.freeTuple = freeFound_.freeTuple;
    }
    Results(out);
    return true;
  }

 private:
  float D(std::size_t i, std::size_t j) const { return D_[i * N_ + j]; }
  // G holds the columns c >= r of each row r only, rows one after another.
  std::size_t GRow(std::size_t r) const { return r * N_ - r * (r + 1) / 2; }
  float G(std::size_t r, std::size_t c) const { return G_[GRow(r) + c]; }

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
    // The tables of a short track take less time than starting the threads.
    constexpr std::size_t kThreadedPoints = 512;
    return RunTasks(
        blocks, N_ >= kThreadedPoints ? threads_ : 1,
        [&](std::size_t b) { task(b * block, std::min(count, (b + 1) * block)); },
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
    // Both tables are written before they are read (G only from the diagonal
    // on), so they start uncleared: each page is touched once, by its writer.
    D_ = NewTable(N_ * N_);
    // Row i fills D[i][j] for j > i; then tiles of D[j][i] are copied from
    // there.
    std::vector<double> rowLargest(N_, 0.0);
    const bool built = OverBlocks(
        N_, kBlock,
        [&](std::size_t first, std::size_t last) {
          for (std::size_t i = first; i < last; ++i) {
            double largest = 0;
            float *row = &D_[i * N_];
            row[i] = 0.0f;
            for (std::size_t j = i + 1; j < N_; ++j) {
              float d = static_cast<float>(Exact(i, j));
              row[j] = d;
              largest = std::max(largest, static_cast<double>(d));
            }
            rowLargest[i] = largest;
          }
        },
        [&](std::size_t first, std::size_t last) { return StepRows(first, last); });
    if (!built) return false;
    constexpr std::size_t kTile = 64;
    OverBlocks(
        N_, kTile,
        [&](std::size_t c0, std::size_t c1) {
          // Rows r > c of the columns c0 .. c1 - 1, through squares of 16 x 16
          // held apart: cells down a column lie a row (about 16 KiB) apart and
          // fall into few cache sets, so walked cell by cell they would keep
          // evicting each other's lines.
          constexpr std::size_t kSquare = 16;
          float square[kSquare][kSquare];
          for (std::size_t cs = c0; cs < c1; cs += kSquare) {
            const std::size_t ce = std::min(c1, cs + kSquare);
            for (std::size_t rs = cs; rs < N_; rs += kSquare) {
              const std::size_t re = std::min(N_, rs + kSquare);
              for (std::size_t c = cs; c < ce; ++c)
                for (std::size_t r = std::max(rs, c + 1); r < re; ++r) square[c - cs][r - rs] = D_[c * N_ + r];
              for (std::size_t r = rs; r < re; ++r)
                for (std::size_t c = cs; c < std::min(ce, r); ++c) D_[r * N_ + c] = square[c - cs][r - rs];
            }
          }
        },
        [](std::size_t, std::size_t) { return true; });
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
    G_ = NewTable(N_ * (N_ + 1) / 2);
    const bool rows = OverBlocks(
        N_, kBlock,
        [&](std::size_t first, std::size_t last) {
          for (std::size_t r = first; r < last; ++r) {
            float *row = &G_[GRow(r)];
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
              G_[GRow(r) + c] = std::min(G_[GRow(r) + c], G_[GRow(r - 1) + c]);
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
    // Each block of kBlock points: a centre, and the distance from it to the
    // farthest point of the block.
    centre_.assign((N_ + kBlock - 1) / kBlock, 0);
    radius_.assign(centre_.size(), 0.0);
    for (std::size_t blockNo = 0; blockNo < centre_.size(); ++blockNo) {
      const std::size_t first = blockNo * kBlock, last = std::min(N_, first + kBlock);
      const std::size_t c = first + (last - first) / 2;
      centre_[blockNo] = c;
      for (std::size_t m = first; m < last; ++m) radius_[blockNo] = std::max(radius_[blockNo], double{D(c, m)});
    }
    // toCentre_[m][B]: the distance from point m to the centre of block B.
    toCentre_.resize(N_ * centre_.size());
    OverBlocks(
        N_, kBlock,
        [&](std::size_t first, std::size_t last) {
          for (std::size_t m = first; m < last; ++m)
            for (std::size_t blockNo = 0; blockNo < centre_.size(); ++blockNo)
              toCentre_[m * centre_.size() + blockNo] = D(m, centre_[blockNo]);
        },
        [](std::size_t, std::size_t) { return true; });
    // far_[m]: the longest distance between two points from m on.
    far_.assign(N_ + 1, 0.0);
    farLeg_.assign(N_, 0.0);
    for (std::size_t m = N_; m-- > 0;) {
      farLeg_[m] = D(m, F_[m]);
      far_[m] = std::max(far_[m + 1], farLeg_[m]);
    }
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

  // A first look at the triangles over the centres of the blocks alone, so
  // that the search prunes from its first block on: the best closed triangle
  // and the best closed FAI triangle found there, then the best of each kind
  // over the points of the blocks around the corners of those, only raise the
  // bounds the blocks prune with (a pruned value lies below the value of a
  // triangle that exists), never the results. Triangles near the closing or
  // the FAI limit are left out: the search decides those in double precision.
  void TrianglesOfCentres() {
    const std::size_t blocks = centre_.size();
    if (blocks < 3) return;
    struct Corners {
      double value = 0;
      std::size_t ib = 0, jb = 0, kb = 0;
    };
    std::vector<Corners> faiOf(blocks), anyOf(blocks);
    OverBlocks(
        blocks, 1,
        [&](std::size_t first, std::size_t) {
          const std::size_t i = centre_[first];
          const float *rowI = &toCentre_[i * blocks];
          for (std::size_t kb = first + 2; kb < blocks; ++kb) {
            const std::size_t k = centre_[kb];
            const float *rowK = &toCentre_[k * blocks];
            const double a = rowI[kb], g = G(i, k);
            for (std::size_t jb = first + 1; jb < kb; ++jb) {
              const double b = rowI[jb], c = rowK[jb];
              const double p = a + b + c;
              if (!(5 * g < p * (1 - 4 * kBorderline))) continue;
              const double value = p - g;
              if (value > anyOf[first].value) anyOf[first] = {value, first, jb, kb};
              const double shortest = std::min({a, b, c});
              if (25 * shortest > 7 * p * (1 + 4 * kBorderline) && value > faiOf[first].value)
                faiOf[first] = {value, first, jb, kb};
            }
          }
        },
        [](std::size_t, std::size_t) { return true; });
    auto best = [](const std::vector<Corners> &of) {
      return *std::max_element(of.begin(), of.end(),
                               [](const Corners &x, const Corners &y) { return x.value < y.value; });
    };
    const Corners fai = best(faiOf), any = best(anyOf);
    RaiseTo(bounds_.fai, std::max(fai.value, fai.value > 0 ? TriangleNear(fai, true) : 0.0));
    RaiseTo(bounds_.flat, std::max(any.value, any.value > 0 ? TriangleNear(any, false) : 0.0));
  }

  // The best closed triangle (an FAI one when `fai`) with its corners in the
  // blocks ib, jb and kb or next to them, valued as the search values it
  // (float legs a = |ik|, b = |ij|, c = |jk|, gap from the gap table); 0 when
  // none. Triangles near the limits are left out as over the centres.
  template <class Corners>
  double TriangleNear(const Corners &at, bool fai) const {
    auto from = [](std::size_t b) { return (b > 0 ? b - 1 : 0) * kBlock; };
    auto to = [this](std::size_t b) { return std::min(N_, (b + 2) * kBlock); };
    double best = 0;
    for (std::size_t i = from(at.ib); i < to(at.ib); ++i)
      for (std::size_t k = std::max(from(at.kb), i + 2); k < to(at.kb); ++k) {
        const double a = D(i, k), g = G(i, k);
        for (std::size_t j = std::max(from(at.jb), i + 1); j < std::min(k, to(at.jb)); ++j) {
          const double b = D(i, j), c = D(j, k);
          const double p = a + b + c;
          if (!(5 * g < p * (1 - 4 * kBorderline))) continue;
          if (fai && !(25 * std::min({a, b, c}) > 7 * p * (1 + 4 * kBorderline))) continue;
          best = std::max(best, p - g);
        }
      }
    return best;
  }

  // The free distance without visiting every pair of turnpoints. Into each
  // second turnpoint j the best first leg plus the leg to j, and out of it the
  // leg on plus the best last leg, bound every value through j; only the few
  // triples whose bound lies within a rounding of the largest can hold the
  // best value. Those are valued as the pair search values them (first and
  // last leg, then the middle two) and the winner is the one the pair search
  // keeps: the earliest block of first turnpoints, then the latest third
  // turnpoint, the earliest first turnpoint, the longest middle legs and the
  // earliest second turnpoint. False, with nothing decided, when too many
  // triples lie that close (points heaped on one spot): the pair search then
  // finds the free distance as well.
  bool BestFreeDistance() {
    const std::size_t n = N_;
    const std::size_t firsts = n - 2;  // first turnpoints 0 .. n - 3
    std::vector<double> L1(firsts, 0.0), L3(n, 0.0), into(n, 0.0), out(n, 0.0);
    std::vector<std::size_t> sStar(firsts, 0);
    const Kernels &kernels = kKernels;
    for (std::size_t k = 0; k < n; ++k) L3[k] = D(k, F_[k]);
    OverBlocks(
        firsts, kBlock,
        [&](std::size_t first, std::size_t last) {
          for (std::size_t i = first; i < last; ++i) sStar[i] = kernels.firstLargest(&D_[i * n], i, L1[i]);
        },
        [](std::size_t, std::size_t) { return true; });
    OverBlocks(
        n, kBlock,
        [&](std::size_t first, std::size_t last) {
          for (std::size_t j = std::max<std::size_t>(first, 1); j < std::min(last, n - 1); ++j) {
            const float *row = &D_[j * n];
            into[j] = kernels.largestSum(L1.data(), row, 0, j);
            out[j] = kernels.largestSum(L3.data(), row, j + 1, n);
          }
        },
        [](std::size_t, std::size_t) { return true; });
    double top = 0;
    for (std::size_t j = 1; j + 1 < n; ++j) top = std::max(top, into[j] + out[j]);
    // Far wider than the rounding of four legs added in another order.
    const double floor = top - 1e-12 * (top + 1);

    struct Winner {
      bool set = false;
      double value = 0, middle = 0;
      std::size_t i = 0, j = 0, k = 0;
    } w;
    auto before = [&](double value, double middle, std::size_t i, std::size_t j, std::size_t k) {
      if (!w.set || value != w.value) return !w.set || value > w.value;
      if (i != w.i || k != w.k) {
        if (i / kBlock != w.i / kBlock) return i / kBlock < w.i / kBlock;
        if (k != w.k) return k > w.k;
        return i < w.i;
      }
      if (middle != w.middle) return middle > w.middle;
      return j < w.j;
    };
    constexpr std::size_t kMostTriples = std::size_t{1} << 20;
    std::size_t triples = 0;
    std::vector<std::size_t> firstsNear, thirdsNear;
    for (std::size_t j = 1; j + 1 < n; ++j) {
      if (into[j] + out[j] < floor) continue;
      const float *row = &D_[j * n];
      firstsNear.clear();
      thirdsNear.clear();
      for (std::size_t i = 0; i < j; ++i)
        if (L1[i] + row[i] >= floor - out[j]) firstsNear.push_back(i);
      for (std::size_t k = j + 1; k < n; ++k)
        if (row[k] + L3[k] >= floor - into[j]) thirdsNear.push_back(k);
      triples += firstsNear.size() * thirdsNear.size();
      if (triples > kMostTriples) return false;
      for (std::size_t i : firstsNear)
        for (std::size_t k : thirdsNear) {
          const double b = row[i], c = row[k];
          const double middle = b + c;
          const double value = L1[i] + L3[k] + middle;
          if (before(value, middle, i, j, k)) w = {true, value, middle, i, j, k};
        }
    }
    if (!w.set) return false;
    freeFound_.free = w.value;
    freeFound_.freeTuple = {sStar[w.i], w.i, w.j, w.k, F_[w.k]};
    return true;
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
    bool TrianglesMayImprove(std::size_t i0, std::size_t i1, std::size_t k0, std::size_t k1) const;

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
  Table D_;  // N x N
  Table G_;  // its upper triangle, diagonal included
  std::vector<std::size_t> F_;
  std::vector<double> far_;   // longest distance between two points from m on
  std::vector<double> farLeg_;  // by point m: the distance to F[m]
  std::vector<std::size_t> centre_;  // by block of kBlock points: its middle point
  std::vector<double> radius_;       // and the distance from it to the farthest
  std::vector<float> toCentre_;      // by point and block: distance to the block's centre
  std::vector<double> cum_;   // track length from point 0
  std::vector<double> step_;  // distance to the next point
  double safety_ = 1e-3;

  Best seed_, best_;
  SharedBounds bounds_;
  // Whether the search over turnpoint pairs also looks for the free distance
  // (only when BestFreeDistance could not settle it), and what that found.
  bool searchFree_ = true;
  Best freeFound_;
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
// most the longest distance among them. When the free distance is settled
// beforehand (BestFreeDistance), only triangles are searched: whole blocks of
// third and of second turnpoints are then passed over by the bounds of their
// blocks' centres and radii (TrianglesMayImprove, VisitPair).
void Optimiser::BlockSearch::Run(std::size_t first, std::size_t last) {
  const Optimiser &o = o_;
  const std::size_t n = o.N_;
  constexpr double kFaiLimit = 25.0 / 7.0;
  std::vector<FirstTurnpoint> block;
  for (std::size_t i = first; i < last; ++i) {
    FirstTurnpoint t{i, 0, 0, static_cast<long>(n) - 1};
    for (std::size_t s = 0; o.searchFree_ && s < i;) {
      double v = o.D(s, i);
      if (v > t.L1) {
        t.L1 = v;
        t.sStar = s;
      }
      s = o.Forward(s, t.L1 - v - o.safety_);
    }
    // Both maxima come from jumps that keep the safety margin in hand.
    const double reach = o.D(i, o.F_[i]) + o.safety_, later = o.far_[i + 1] + o.safety_;
    const bool freeRoom = o.searchFree_ && t.L1 + reach + 2 * later >= FreeBound() - o.safety_;
    const double perimeter = 2 * reach + later;
    const bool triangleRoom = perimeter >= TriangleBound() - o.safety_ ||
                              std::min(perimeter, kFaiLimit * reach) >= FaiBound() - o.safety_;
    if (freeRoom || triangleRoom) block.push_back(t);
  }
  long boundedBlock = -1;
  for (;;) {
    long k = -1;
    for (const auto &t : block)
      if (t.nextK >= static_cast<long>(t.i) + 2) k = std::max(k, t.nextK);
    if (k < 0) break;
    // Once per block of third turnpoints: when no triangle of this block of
    // first turnpoints and that block can beat the best, none is visited.
    if (!o.searchFree_ && k / static_cast<long>(kBlock) != boundedBlock) {
      boundedBlock = k / static_cast<long>(kBlock);
      const std::size_t k0 = static_cast<std::size_t>(boundedBlock) * kBlock;
      if (!TrianglesMayImprove(block.front().i, block.back().i, k0, std::min(n - 1, k0 + kBlock - 1))) {
        for (auto &t : block)
          if (t.nextK >= static_cast<long>(k0)) t.nextK = static_cast<long>(k0) - 1;
        continue;
      }
    }
    for (auto &t : block)
      if (t.nextK == k && k >= static_cast<long>(t.i) + 2) t.nextK = VisitPair(t, static_cast<std::size_t>(k));
  }
}

// Whether a triangle with its first turnpoint in the block of i0 and its third
// in the block of k0 may score more than the best found. Every point of a
// block lies within the block's radius of its centre, so the side a is at most
// the distance of the centres plus both radii, the other two sides together
// at most the longest |ci j| + |j ck| over every second turnpoint j plus both
// radii, and each of them at most the longest of those legs plus both radii;
// the gap is at least the one of the last first turnpoint and the first third
// one. A perimeter bound below five gaps closes no triangle.
bool Optimiser::BlockSearch::TrianglesMayImprove(std::size_t i0, std::size_t i1, std::size_t k0,
                                                 std::size_t k1) const {
  const Optimiser &o = o_;
  const std::size_t n = o.N_;
  constexpr float kFaiLimit = 25.0f / 7.0f;
  const std::size_t ci = o.centre_[i0 / kBlock], ck = o.centre_[k0 / kBlock];
  const float *rowI = &o.D_[ci * n];
  const float *rowK = &o.D_[ck * n];
  const float moved = static_cast<float>(o.radius_[i0 / kBlock] + o.radius_[k0 / kBlock] + o.safety_);
  const float a = rowI[ck] + moved;
  float sides = 0, fai = 0;
  std::size_t j = i0 + 1;
#ifdef __SSE2__
  // Four second turnpoints at a time, in the same arithmetic.
  {
    const __m128 a4 = _mm_set1_ps(a), moved4 = _mm_set1_ps(moved), limit4 = _mm_set1_ps(kFaiLimit);
    __m128 sides4 = _mm_setzero_ps(), fai4 = _mm_setzero_ps();
    for (; j + 4 <= k1; j += 4) {
      const __m128 b = _mm_add_ps(_mm_loadu_ps(rowI + j), moved4), c = _mm_add_ps(_mm_loadu_ps(rowK + j), moved4);
      sides4 = _mm_max_ps(sides4, _mm_add_ps(b, c));
      const __m128 shortest = _mm_min_ps(_mm_min_ps(a4, b), c);
      fai4 = _mm_max_ps(fai4, _mm_min_ps(_mm_add_ps(_mm_add_ps(a4, b), c), _mm_mul_ps(limit4, shortest)));
    }
    alignas(16) float lanes[2][4];
    _mm_store_ps(lanes[0], sides4);
    _mm_store_ps(lanes[1], fai4);
    for (int l = 0; l < 4; ++l) {
      sides = std::max(sides, lanes[0][l]);
      fai = std::max(fai, lanes[1][l]);
    }
  }
#endif
  for (; j < k1; ++j) {
    const float b = rowI[j] + moved, c = rowK[j] + moved;
    sides = std::max(sides, b + c);
    fai = std::max(fai, std::min(a + b + c, kFaiLimit * std::min({a, b, c})));
  }
  const double perimeter = (a + sides) * (1 + 1e-6);
  const double g = k0 >= i1 ? o.G(i1, k0) : 0.0;
  if (perimeter < 5 * g - o.safety_) return false;
  const double value = perimeter - g;
  return value >= TriangleBound() - o.safety_ || fai * (1 + 1e-6) - g >= FaiBound() - o.safety_;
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
  const double L3 = o.farLeg_[k];
  const double L5 = 5 * g - a;  // b + c from here on closes the triangle
  // What b + c must reach (less the safety margin) to improve the free
  // distance, a flat triangle or an FAI triangle; an FAI triangle only
  // where its side a leaves room for one, and only with b and c at least
  // 28 % of the perimeter: u = 0.72b - 0.28c and w = 0.72c - 0.28b (each
  // moving by at most the length flown) must reach 0.28a.
  const double freeNeed =
      o.searchFree_ ? FreeBound() - L1 - L3 - safety : std::numeric_limits<double>::infinity();
  const double closeNeed = (5 * g - a * (1 + kBorderline)) / (1 + kBorderline);
  const double faiShare = 0.28 * a - safety;
  // Side a is at least 28 % of an FAI perimeter: b + c at most 18/7 of it
  // (with the band taken again in double precision and the safety margin).
  const double faiSides = (kFaiLimit - 1) * a + 25 * kBorderline * kFaiLimit * a + safety;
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
  if (!o.searchFree_) {
    // Triangles alone: block by block of second turnpoints. Each point of a
    // block lies within the block's radius of its centre, which bounds both
    // legs and the FAI shape margins u and w of all of them; a block that
    // can improve nothing is passed over, the others are visited point by
    // point.
    const float *centresI = &o.toCentre_[i * o.centre_.size()];
    const float *centresK = &o.toCentre_[k * o.centre_.size()];
    const double a28 = 0.28 * a;
    const Kernels &kernels = kKernels;
    std::size_t blockNo = (i + 1) / kBlock;
    const std::size_t endBlock = (k + kBlock - 1) / kBlock;
    // Most blocks are passed over; the bounds may tighten after each one
    // visited.
    while (blockNo < endBlock) {
      const BlockNeeds needs{flatNeed, faiNeed, faiSides, faiShare, faiRoom, safety, a28};
      blockNo = kernels.pass(centresI, centresK, o.radius_.data(), blockNo, endBlock, needs, fUp, shapeUp);
      if (blockNo == endBlock) break;
      // The points Consider may take, found together; it is then given them
      // in their order (a better result found on the way only raises what
      // the later ones must beat, so none left out could have been taken).
      const std::size_t firstJ = std::max(i + 1, blockNo * kBlock), last = std::min(k, (blockNo + 1) * kBlock);
      const PointNeeds points{a, g, closeNeed, best.fai, std::max(best.fai, best.flat), a28};
      for (std::uint32_t taken = kernels.points(rowI, rowK, firstJ, last, points, fUp, shapeUp); taken != 0;
           taken &= taken - 1) {
        const std::size_t j = firstJ + static_cast<std::size_t>(__builtin_ctz(taken));
        const double before = best.fai + best.flat;
        Consider(i, j, k, a, rowI[j], rowK[j], g);
        if (best.fai + best.flat != before) thresholds();
      }
      ++blockNo;
    }
  }
  for (std::size_t j = i + 1; o.searchFree_ && j < k;) {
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
    if (faiRoom)
      twice = std::min(twice, std::max({faiNeed - s2, 2 * std::max(faiShare - u, faiShare - w), s2 - faiSides}));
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
  if (o.searchFree_ && L1 + L3 + f > best.free) {
    best.free = L1 + L3 + f;
    best.freeTuple = {t.sStar, i, jStar, k, o.F_[k]};
    RaiseTo(shared_.free, best.free);
  }
  // Track length the third turnpoint may move back before a result can improve.
  const double fai = FaiBound(), triangle = TriangleBound();
  const double value = fUp + a - g;
  const double close = (-(fUp + a - 5 * g) - safety) / 7;
  const double freeLen = o.searchFree_ ? (FreeBound() - L1 - L3 - fUp - safety) / 2
                                       : std::numeric_limits<double>::infinity();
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
