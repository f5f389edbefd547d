#include "flight/QBIgcClean.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <utility>


namespace {

constexpr std::int64_t kDay = 86400;

// ---- Time order ----------------------------------------------------------------

// The record of the median time among the last three continued (the last
// one while fewer are): a single record out of sequence among them is
// never the one a time is taken from.
std::size_t MedianOfLastThree(const std::vector<std::int64_t> &times) {
  const std::size_t n = times.size();
  if (n < 3) return n - 1;
  std::size_t a = n - 3, b = n - 2, c = n - 1;
  if (times[a] < times[b] && times[b] < times[c]) return b;  // the usual case
  if (times[a] > times[b]) std::swap(a, b);
  if (times[b] > times[c]) std::swap(b, c);
  if (times[a] > times[b]) std::swap(a, b);
  return b;
}

// The UTC times of day of the fixes from `from` on continued from the
// first, in s: each record's time is taken the shorter way round the clock
// from a record before it (a step of exactly 12 hours counts forward), so
// 23:59:58 followed by 00:00:03 is 5 s on. That record is the one of the
// median time among the last three: a record whose clock jumped, even by
// some 12 hours, moves the times of none after it.
void ContinuedTimes(const std::vector<IgcFixT> &fixes, std::size_t from, std::vector<std::int64_t> &times) {
  times.clear();
  times.reserve(fixes.size() - from);
  times.push_back(0);
  for (std::size_t i = from + 1; i < fixes.size(); ++i) {
    const std::size_t ref = MedianOfLastThree(times);
    // Both times of day lie in 0 .. 86399.
    std::int64_t step = static_cast<std::int64_t>(fixes[i].utc) - fixes[from + ref].utc;
    if (step > kDay / 2) step -= kDay;
    if (step <= -kDay / 2) step += kDay;
    times.push_back(times[ref] + step);
  }
}

// The positions of the largest set of times that rise from one to the
// next, of the earliest records among sets of that size, into `kept`; most
// logs rise throughout and keep every fix. runFrom and latest are memory
// to work in.
void RisingTimes(const std::vector<std::int64_t> &times, std::vector<std::size_t> &kept,
                 std::vector<std::size_t> &runFrom, std::vector<std::int64_t> &latest) {
  const std::size_t n = times.size();
  kept.clear();
  if (std::adjacent_find(times.begin(), times.end(), std::greater_equal<>()) == times.end()) {
    kept.resize(n);
    std::iota(kept.begin(), kept.end(), std::size_t{0});
    return;
  }
  // runFrom[i]: the most rising times that start with time i. Found from
  // the end: latest[k] is the latest time that starts a run of k + 1 rising
  // times among those seen, and those times fall with k.
  runFrom.resize(n);
  latest.clear();
  for (std::size_t i = n; i-- > 0;) {
    auto at = std::lower_bound(latest.begin(), latest.end(), times[i], std::greater<>());
    runFrom[i] = static_cast<std::size_t>(at - latest.begin()) + 1;
    if (at == latest.end())
      latest.push_back(times[i]);
    else
      *at = times[i];
  }
  std::size_t need = latest.size();
  for (std::size_t i = 0; i < n && need > 0; ++i) {
    if (runFrom[i] != need || (!kept.empty() && times[i] <= times[kept.back()])) continue;
    kept.push_back(i);
    --need;
  }
}

// ---- Reach ----------------------------------------------------------------------

// A fix in time order for the reach test.
struct PlaceT {
  std::int64_t time = 0;  // s
  std::uint32_t lat = 0, lon = 0;
  bool south = false, west = false;
};

bool SamePlace(const PlaceT &a, const PlaceT &b) {
  return a.lat == b.lat && a.lon == b.lon && a.south == b.south && a.west == b.west;
}

// Great-circle distance on a sphere of 6371 km (haversine), within 0.6 % of
// the WGS84 geodesic. The contest tool tests reach with the same formula on
// the same degrees, so that both programs keep the same fixes.
double SphereKm(double lat1, double lon1, double lat2, double lon2) {
  constexpr double rad = 0.017453292519943295;
  const double s1 = std::sin((lat2 - lat1) * rad / 2), s2 = std::sin((lon2 - lon1) * rad / 2);
  const double h = s1 * s1 + std::cos(lat1 * rad) * std::cos(lat2 * rad) * s2 * s2;
  return 2 * 6371.0 * std::asin(std::sqrt(std::min(1.0, h)));
}

// True when the position of `to` can be reached from that of `from`, held
// since `since` (s), at kIgcGlitchKmh in whole km/h (below 300.5 km/h) on
// the sphere; the same position always can. Most fixes lie so close that
// the L-shaped way along the meridian and the parallel already fits (at
// least the sphere's 111.2 km a degree), which costs no trigonometry.
bool Reachable(const PlaceT &from, std::int64_t since, const PlaceT &to) {
  auto signedOf = [](std::uint32_t v, bool negative) {
    return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  };
  const std::int64_t dLat = signedOf(to.lat, to.south) - signedOf(from.lat, from.south);
  std::int64_t dLon = std::llabs(signedOf(to.lon, to.west) - signedOf(from.lon, from.west));
  if (dLat == 0 && dLon == 0) return true;
  if (to.time <= since) return false;
  if (dLon > 180 * 60000) dLon = 360 * 60000 - dLon;
  const double reach = static_cast<double>(kIgcGlitchKmh) / 3600.0 * static_cast<double>(to.time - since);
  const double lShapedKm =
      (111.7 * static_cast<double>(std::llabs(dLat)) + 111.33 * static_cast<double>(dLon)) / 60000.0;
  if (lShapedKm <= reach) return true;
  const double km = SphereKm(IgcDegrees(from.lat, from.south), IgcDegrees(from.lon, from.west),
                             IgcDegrees(to.lat, to.south), IgcDegrees(to.lon, to.west));
  return km / static_cast<double>(to.time - since) * 3600.0 < static_cast<double>(kIgcGlitchKmh) + 0.5;
}

// A run of fixes each within reach of the one before it in the run.
struct RunT {
  std::size_t last = 0;       // its last fix
  std::int64_t since = 0;     // when the run came to that fix's position
  std::size_t fixes = 0;
  std::size_t places = 0;     // fixes at another position than the fix before them in the run
  bool open = true;           // fixes may still join it
};

// Whether run a weighs more than run b: more places, then more fixes.
bool Heavier(const RunT &a, const RunT &b) {
  return a.places != b.places ? a.places > b.places : a.fixes > b.fixes;
}

// When the aircraft came to the position of fix `at`: the time of the
// first of the fixes from `from` on that repeat its position up to it.
std::int64_t HeldSince(const std::vector<PlaceT> &places, std::size_t from, std::size_t at) {
  std::size_t first = at;
  while (first > from && SamePlace(places[first - 1], places[at])) --first;
  return places[first].time;
}

// The runs that stay open at once: a log of garbled positions starts a run
// at almost every fix, and each fix is tried against every open run.
constexpr std::size_t kOpenRuns = 16;

// The positions of the fixes of the heaviest run. Each fix joins the
// heaviest open run that reaches it, or starts a run of its own; a run that
// cannot outweigh the heaviest any more, even with every fix still to come,
// is closed, and so is the lightest when too many are open.
void HeaviestRun(const std::vector<PlaceT> &places, std::vector<std::size_t> &kept, std::vector<std::uint32_t> &runOf) {
  const std::size_t n = places.size();
  runOf.resize(n);
  std::vector<RunT> runs;
  std::vector<std::size_t> open;
  std::size_t heaviest = 0;  // among every run, open or closed
  std::size_t previous = 0;  // the run of the fix before
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t into = runs.size();
    if (i > 0 && previous == heaviest && runs[previous].open &&
        Reachable(places[runs[previous].last], runs[previous].since, places[i])) {
      into = previous;  // the usual case: the flight goes on
    } else {
      for (std::size_t r : open)
        if ((into == runs.size() || Heavier(runs[r], runs[into])) &&
            Reachable(places[runs[r].last], runs[r].since, places[i]))
          into = r;
    }
    if (into == runs.size()) {
      if (open.size() >= kOpenRuns) {
        auto lightest = std::min_element(open.begin(), open.end(), [&](std::size_t a, std::size_t b) {
          return Heavier(runs[b], runs[a]) || (!Heavier(runs[a], runs[b]) && runs[a].last < runs[b].last);
        });
        runs[*lightest].open = false;
        open.erase(lightest);
      }
      runs.push_back({i, places[i].time, 1, 1, true});
      open.push_back(into);
    } else {
      RunT &run = runs[into];
      if (!SamePlace(places[run.last], places[i])) {
        run.since = places[i].time;
        ++run.places;
      }
      ++run.fixes;
      run.last = i;
    }
    runOf[i] = static_cast<std::uint32_t>(into);
    previous = into;
    if (Heavier(runs[into], runs[heaviest])) heaviest = into;
    if (open.size() > 1) {
      const std::size_t toCome = n - 1 - i;
      std::erase_if(open, [&](std::size_t r) {
        if (r == heaviest || runs[r].places + toCome >= runs[heaviest].places) return false;
        runs[r].open = false;
        return true;
      });
    }
  }
  kept.clear();
  if (runs.size() == 1) {
    kept.resize(n);
    std::iota(kept.begin(), kept.end(), std::size_t{0});
    return;
  }
  // A stretch of fixes the heaviest run left out between two of its fixes
  // stays when the track goes on from its first fix to the fix after it,
  // each fix within reach of the next: the receiver stepped once (its
  // solution moved 80 m, or the records of a clock that went back left a
  // gap), and the fixes after the step are where the aircraft was. A stray
  // record lies as far from the fix after it as from the one before it, and
  // a stretch with a jump inside it is no single step: they go.
  const auto heaviestRun = static_cast<std::uint32_t>(heaviest);
  for (std::size_t end = n; end-- > 1;) {
    if (runOf[end] != heaviestRun || runOf[end - 1] == heaviestRun) continue;
    std::size_t from = end - 1;
    while (from > 0 && runOf[from - 1] != heaviestRun) --from;
    if (from == 0) break;  // before the first fix of the run: no step from it
    bool step = true;
    for (std::size_t j = end; j-- > from && step;)
      step = SamePlace(places[j], places[j + 1]) || Reachable(places[j], HeldSince(places, from, j), places[j + 1]);
    if (step) std::fill(runOf.begin() + static_cast<std::ptrdiff_t>(from), runOf.begin() + static_cast<std::ptrdiff_t>(end), heaviestRun);
    end = from;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (runOf[i] == heaviest) kept.push_back(i);
}

// ---- Logs as loggers mostly write them ------------------------------------------

// The fixes from `from` on kept whole, with their continued times, when
// their times rise throughout and each fix lies within reach of the one
// before it: no record is then out of sequence and every fix is one run,
// which is what the time order and the reach above keep of such a log. In
// a rising log the median of the last three is always the middle one, so
// one pass does without their working memory. False as soon as a fix
// breaks either: the whole cleaning decides then.
bool KeptWhole(const std::vector<IgcFixT> &fixes, std::size_t from, IgcCleanFixesT &clean) {
  const std::size_t n = fixes.size() - from;
  clean.kept.resize(n);
  clean.times.resize(n);
  std::size_t *const kept = clean.kept.data();
  std::int32_t *const times = clean.times.data();
  const IgcFixT *const fix = fixes.data() + from;
  kept[0] = from;
  times[0] = 0;
  std::int64_t before = 0, last = 0;  // the times of the two fixes before
  std::int64_t since = 0;             // when the run came to the last fix's position
  for (std::size_t i = 1; i < n; ++i) {
    const std::size_t ref = i < 3 ? i - 1 : i - 2;
    std::int64_t step = static_cast<std::int64_t>(fix[i].utc) - fix[ref].utc;
    if (step > kDay / 2) step -= kDay;
    if (step <= -kDay / 2) step += kDay;
    const std::int64_t time = (i < 3 ? last : before) + step;
    if (time <= last) return false;
    const PlaceT at{last, fix[i - 1].lat, fix[i - 1].lon, fix[i - 1].south, fix[i - 1].west};
    const PlaceT to{time, fix[i].lat, fix[i].lon, fix[i].south, fix[i].west};
    if (!Reachable(at, since, to)) return false;
    if (!SamePlace(at, to)) since = time;
    kept[i] = from + i;
    times[i] = static_cast<std::int32_t>(time);
    before = last;
    last = time;
  }
  return true;
}

// ---- Interval -------------------------------------------------------------------

// A step longer than this many most common steps is a gap in the recording,
// not a step of the logger.
constexpr std::int64_t kGapSteps = 10;

void ChooseInterval(IgcCleanFixesT &clean) {
  const std::vector<std::int32_t> &times = clean.times;
  clean.interval = 1;
  clean.onGrid = true;
  if (times.size() < 2) return;
  // Counted a run of equal steps at a time: most logs repeat one step.
  std::map<std::int32_t, std::size_t> counts;
  for (std::size_t k = 1; k < times.size();) {
    const std::int32_t step = times[k] - times[k - 1];
    std::size_t same = 1;
    while (k + same < times.size() && times[k + same] - times[k + same - 1] == step) ++same;
    counts[step] += same;
    k += same;
  }
  std::int32_t common = counts.begin()->first;
  std::size_t most = 0;
  for (const auto &[step, count] : counts)
    if (count > most) {
      most = count;
      common = step;
    }
  std::int64_t divisor = 0;
  for (const auto &[step, count] : counts)
    if (step <= kGapSteps * common) divisor = std::gcd(divisor, static_cast<std::int64_t>(step));
  const std::int64_t duration = times.back();
  // Samples at 0, interval, ... up to the last fix: duration div interval + 1.
  auto fits = [&](std::int64_t interval) { return duration / interval + 1 <= kMaxBlobCount; };
  std::int64_t interval = divisor;
  if (!fits(interval)) interval = std::max<std::int64_t>(common, duration / kMaxBlobCount + 1);
  clean.interval = static_cast<std::int32_t>(std::clamp<std::int64_t>(interval, 1, 255));
  clean.onGrid = counts.size() == 1 && common == clean.interval;
}

// The memory a cleaning works in, kept for the next one on the thread:
// pages a process touches for the first time cost more than the cleaning
// itself, and a list of flights converts one log after the other. What a
// log of more than a day at 1 s took is given back.
struct CleanScratchT {
  std::vector<std::int64_t> times;
  std::vector<std::size_t> rising, runFrom, run;
  std::vector<std::int64_t> latest;
  std::vector<PlaceT> places;
  std::vector<std::uint32_t> runOf;

  void Release() {
    constexpr std::size_t kKeptFixes = 100000;
    if (times.capacity() > kKeptFixes) *this = CleanScratchT{};
  }
};

CleanScratchT &Scratch() {
  thread_local CleanScratchT scratch;
  return scratch;
}

}  // namespace

IgcCleanFixesT CleanIgcFixes(const std::vector<IgcFixT> &fixes) {
  IgcCleanFixesT clean;
  CleanIgcFixes(fixes, clean);
  return clean;
}

void CleanIgcFixes(const std::vector<IgcFixT> &fixes, IgcCleanFixesT &clean) {
  clean.kept.clear();
  clean.times.clear();
  clean.interval = 1;
  clean.onGrid = true;
  std::size_t first = 0;
  while (first < fixes.size() && fixes[first].valid == 'V') ++first;
  if (first == fixes.size()) return;

  if (KeptWhole(fixes, first, clean)) {
    ChooseInterval(clean);
    return;
  }
  clean.kept.clear();
  clean.times.clear();

  CleanScratchT &scratch = Scratch();
  ContinuedTimes(fixes, first, scratch.times);
  RisingTimes(scratch.times, scratch.rising, scratch.runFrom, scratch.latest);
  scratch.places.clear();
  scratch.places.reserve(scratch.rising.size());
  for (std::size_t at : scratch.rising) {
    const IgcFixT &fix = fixes[first + at];
    scratch.places.push_back({scratch.times[at], fix.lat, fix.lon, fix.south, fix.west});
  }
  HeaviestRun(scratch.places, scratch.run, scratch.runOf);

  clean.kept.reserve(scratch.run.size());
  clean.times.reserve(scratch.run.size());
  const std::int64_t start = scratch.places[scratch.run.front()].time;
  for (std::size_t at : scratch.run) {
    clean.kept.push_back(first + scratch.rising[at]);
    clean.times.push_back(static_cast<std::int32_t>(scratch.places[at].time - start));
  }
  ChooseInterval(clean);
  scratch.Release();
}
