// The contest optimisation: for one track, the free distance over three
// turnpoints, the flat triangle and the FAI triangle, with their points by the
// chosen factor set.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "contestapp.h"
#include "geo.h"
#include "toolui.h"

namespace hm {

// Factors of the three result kinds.
struct FactorSet {
  double freeDistance = 1.0;
  double flatTriangle = 1.2;
  double faiTriangle = 1.4;
};

// Factor set 0: XC factors 1.0, 1.2, 1.4; any other set: OLC factors 1.5, 1.75, 2.0.
FactorSet FactorsOf(int factorSet);

// Points kept by the thinning in an accuracy mode: 0 -> 512, 1 -> 1024,
// 2 -> 2048, 3 -> 4096, anything else 512.
std::size_t ThinningCount(int accuracyMode);

// True when a triangle with these sides counts as FAI triangle: every side
// at least 28 per cent of the perimeter (25 x side >= 7 x perimeter).
bool IsFaiTriangle(double a, double b, double c);

// True when a triangle of this perimeter is closed by this gap: the gap is at
// most a fifth of the perimeter.
bool IsClosedTriangle(double perimeter, double gap);

enum class OptimiseStatus {
  Done,          // the result is filled
  TooFewPoints,  // fewer than 3 points passed the speed filter: no result
  Cancelled,     // the user stopped the work: no result
};

// The three results of one optimisation; index by ResultType.
class ContestResult {
 public:
  std::array<double, 3> points{};        // scored distance times factor
  std::array<double, 3> courseLength{};  // FAI perimeter, flat perimeter, free distance (km)
  std::array<double, 3> closingGap{};    // FAI gap, flat gap, 0 (km)
  // Whether a result of the type exists: a triangle only when one closes.
  std::array<bool, 3> found{};
  int speedLimit = 200;
  int resultType = kFaiTriangle;         // best type; MakeResult switches it
  std::array<bool, 2> closed{};          // FAI closed, flat closed
  std::string igcPath;
  std::string igcSource;
  std::string contestPathWord = "holc-i";
  std::string writerTag = "LXHM Software: Hollowmap by Pennwick\r\n";
  // By type: start, turnpoint 1, 2, 3, finish.
  std::array<std::array<geopoint, 5>, 3> pointLists{};
  FactorSet factors;
  std::size_t filteredPoints = 0;        // points that passed the speed filter

  // Filters `points` by speed and validity, then finds the three results and
  // the best type. Progress goes through `progress`, which may also cancel.
  // The search runs on `threads` threads (every core when 0); any number of
  // threads gives the same result.
  OptimiseStatus OptimiseContest(const std::vector<GeoPointRef> &points, ContestProgress &progress,
                                 unsigned threads = 0);

  // Moves the results of OptimiseContest on `kept` (the thinned track) onto
  // every fix of `track`, the whole track they were thinned from: each
  // turnpoint, start and finish is searched among the fixes between the kept
  // points before and after it (a triangle's closing gap among all fixes
  // before its first and after its third turnpoint), round after round until
  // no result improves, with the speed filter, the closing and FAI limits and
  // the flat result replaced by the FAI one when that scores more. A result
  // changes only when the whole track gives more points, so none ever scores
  // less. A cancel keeps what the rounds finished so far found. Results on
  // `threads` threads (every core when 0) are the same for any number.
  void RefineOnTrack(const std::vector<GeoPointRef> &kept, const std::vector<GeoPointRef> &track,
                     ContestProgress &progress, unsigned threads = 0);
};

// The type with the most points among the results found; equal points keep
// the FAI triangle before the flat one and a triangle before the free
// distance. -1 when no result was found.
int BestResultType(const ContestResult &result);

}  // namespace hm
