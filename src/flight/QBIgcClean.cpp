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
  // Nor does a way along the meridian alone that is already too long (the
  // sphere's arc of the latitudes only; the margin keeps the answer that of
  // the whole distance below): a log of garbled positions gets there.
  constexpr double kMeridianKm = 6371.0 * 0.017453292519943295 / 60000.0;
  if (kMeridianKm * static_cast<double>(std::llabs(dLat)) * (1 - 1e-9) / static_cast<double>(to.time - since) * 3600.0 >=
      static_cast<double>(kIgcGlitchKmh) + 0.5)
    return false;
  const double km = SphereKm(IgcDegrees(from.lat, from.south), IgcDegrees(from.lon, from.west),
                             IgcDegrees(to.lat, to.south), IgcDegrees(to.lon, to.west));
  return km / static_cast<double>(to.time - since) * 3600.0 < static_cast<double>(kIgcGlitchKmh) + 0.5;
}

// The longest a chain may leave out at once, in fixes: an excursion of the
// receiver this long (ten minutes at one fix a second) and a jump it takes
// that long to reach are still passed over. Each fix looks back over at most
// this many fixes, and a fix of the track at once finds the one before it,
// so the search stays linear in the fixes.
constexpr std::size_t kChainWindow = 600;

// The best chain of fixes ending at a fix: each fix of it within reach of
// the one before it in the chain.
struct LinkT {
  std::uint32_t fixes = 1;
  bool moved = false;             // a fix of it lies at another position than the fix before it
  std::int64_t since = 0;         // when it came to the position of its last fix, s
  std::size_t before = SIZE_MAX;  // the fix before its last one; SIZE_MAX for none
};

// Whether chain a is longer than b: more fixes, then one that moved.
bool Longer(const LinkT &a, const LinkT &b) { return a.fixes != b.fixes ? a.fixes > b.fixes : a.moved && !b.moved; }

// What a chain weighs as the track: its fixes, or one for a chain that never
// moved (the receiver's last position of another day, fixes at 0/0), which
// confirms no flight however many fixes repeat it.
std::uint32_t Weight(const LinkT &chain) { return chain.moved ? chain.fixes : 1; }

// The fixes of the chain most plausible as a whole, into `chain`: the chain
// of the most fixes in which each fix lies within reach of the one before it
// (by Weight: a chain that never moved counts one); among chains as good,
// the one whose fixes come latest. Found for each fix from the fixes of the
// last kChainWindow; `links` and `window` are memory to work in.
void BestChain(const std::vector<PlaceT> &places, std::vector<std::size_t> &chain, std::vector<LinkT> &links,
               std::vector<std::size_t> &window) {
  const std::size_t n = places.size();
  links.resize(n);
  // The fixes of the last kChainWindow whose chains have more fixes than
  // any later one, oldest first: the first has the most.
  window.clear();
  std::size_t head = 0;
  std::size_t end = 0;
  for (std::size_t j = 0; j < n; ++j) {
    while (head < window.size() && window[head] + kChainWindow < j) ++head;
    LinkT best{1, false, places[j].time, SIZE_MAX};
    // No chain gets more fixes than the most in the window and one.
    const std::uint32_t most = head < window.size() ? links[window[head]].fixes : 0;
    for (std::size_t i = j; i-- > 0 && i + kChainWindow >= j && best.fixes <= most;) {
      const LinkT &link = links[i];
      const bool same = SamePlace(places[i], places[j]);
      const LinkT on{link.fixes + 1, link.moved || !same, same ? link.since : places[j].time, i};
      if (Longer(on, best) && Reachable(places[i], link.since, places[j])) best = on;
    }
    links[j] = best;
    while (window.size() > head && links[window.back()].fixes <= best.fixes) window.pop_back();
    window.push_back(j);
    if (Weight(links[j]) >= Weight(links[end])) end = j;
  }
  chain.clear();
  for (std::size_t at = end; at != SIZE_MAX; at = links[at].before) chain.push_back(at);
  std::reverse(chain.begin(), chain.end());
}

// The fixes the chain keeps, into `kept`, with the stretches it left out
// between two of its fixes that are no excursion. A stretch whose way in
// and way out both lie beyond reach, while the fixes on either side reach
// each other, is an excursion however long it lasts (a stray record, a
// receiver that wandered off 20 km for minutes) and goes whole, as does one
// over which the way from the chain's fix before it to the chain's fix after
// it jumps beyond reach twice or more. Any other stays: the receiver's
// solution stepped and stayed, the records of a clock that went back left a
// gap, a receiver held its position and then caught up. Fixes before the
// chain's first and after its last go.
void KeepChain(const std::vector<PlaceT> &places, const std::vector<std::size_t> &chain,
               const std::vector<LinkT> &links, std::vector<std::size_t> &kept) {
  kept.clear();
  if (chain.empty()) return;
  kept.push_back(chain.front());
  for (std::size_t c = 1; c < chain.size(); ++c) {
    const std::size_t p = chain[c - 1], q = chain[c];
    if (q > p + 1) {
      int jumps = 0;
      std::int64_t since = links[p].since;
      for (std::size_t a = p; a < q && jumps < 2; ++a) {
        if (SamePlace(places[a], places[a + 1])) continue;
        if (!Reachable(places[a], since, places[a + 1])) ++jumps;
        since = places[a + 1].time;
      }
      // The way back into the chain counts from the stretch's last fix: a
      // position the receiver held after it jumped away gives it no time.
      const bool wayIn = !Reachable(places[p], links[p].since, places[p + 1]);
      const bool wayOut = !Reachable(places[q - 1], places[q - 1].time, places[q]);
      if (jumps < 2 && !(wayIn && wayOut))
        for (std::size_t s = p + 1; s < q; ++s) kept.push_back(s);
    }
    kept.push_back(q);
  }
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
  std::vector<std::size_t> rising, runFrom, chain, window, run;
  std::vector<std::int64_t> latest;
  std::vector<PlaceT> places;
  std::vector<LinkT> links;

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
  BestChain(scratch.places, scratch.chain, scratch.links, scratch.window);
  KeepChain(scratch.places, scratch.chain, scratch.links, scratch.run);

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
