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

// A piece of a run that the way keeps: fixes from..to.
struct PieceT {
  std::size_t from = 0, to = 0;
  bool jump = false;  // the way comes to it across a jump (or it is the first)
};

// The best way through the runs up to one run: which runs it keeps and
// where, with the fewest jumps left on it and then the most weight.
struct WayT {
  std::uint32_t jumps = 0;         // jumps beyond reach kept on it
  std::uint64_t weight = 0;        // of the fixes it keeps
  std::uint64_t stretch = 0;       // of its fixes since its last jump
  std::size_t from = 0;            // the first fix it keeps of this run
  std::size_t before = SIZE_MAX;   // the run it comes from; SIZE_MAX for the first run
  std::size_t to = 0;              // the last fix it keeps of that run
  bool jump = false;               // from that run across a jump (else across a departure, or no run left out)
  std::size_t jumpFrom = SIZE_MAX; // the run before the jump that began its last stretch
};

bool Fewer(const WayT &a, const WayT &b) { return a.jumps != b.jumps ? a.jumps < b.jumps : a.weight > b.weight; }

// What the search for the receiver's stray parts knows of one part.
struct PartT {
  std::int64_t start = 0, end = 0;  // the times of its first and last fix
  std::int64_t held = 0;            // of the first fix of its last piece
  std::int64_t headEnd = 0;         // of the last fix of its first piece
  std::int64_t tailLo = 0, tailHi = 0, headLo = 0, headHi = 0;  // latitudes of its last and first positions
  std::uint64_t weight = 0;         // of its fixes as the track
  bool isShort = false;             // lasts less than kLooseEndSeconds
};

// The memory a cleaning works in, kept for the next one on the thread:
// pages a process touches for the first time cost more than the cleaning
// itself, and a list of flights converts one log after the other. What a
// log of more than a day at 1 s took is given back.
struct CleanScratchT {
  std::vector<std::int64_t> times, latest, since;
  std::vector<std::size_t> rising, runFrom, runs, heads, tails, way, parts, kept;
  std::vector<std::uint64_t> moves, runWeight;
  std::vector<std::uint8_t> stray;
  std::vector<std::size_t> group;
  std::vector<std::uint8_t> track;
  std::vector<std::uint64_t> groupWeight;
  std::vector<PartT> partOf;
  std::vector<PlaceT> places;
  std::vector<WayT> ways;
  std::vector<PieceT> pieces;

  void Release();
};

// ---- Runs, departures and steps ------------------------------------------------
//
// The track is split at every jump beyond reach into runs: fixes each
// within reach of the one before it. A run, or a few neighbouring runs,
// between two fixes that reach each other across them is a departure of
// the receiver (a stray record, minutes or hours of positions 20 km off)
// and goes, however long it lasts, when it weighs less than the stretches
// on both sides of it together. A jump that no fix after it comes back
// from is a step:
// both sides stay (the receiver's solution moved for good, the records of
// a clock that went back left a gap).

// The runs a departure is looked for across: up to this many before the
// run that comes back, and the stretches the way to that run joined
// already (kStretchesBack). A departure split into more runs than that
// stays: where the search stops, the stretch is kept, never the log cut.
constexpr std::size_t kDepartureRuns = 6;
// How many earlier stretches between jumps the way looks back to: a
// departure whose own runs joined into one is crossed in one step.
constexpr std::size_t kStretchesBack = 3;
// How many positions a join may lie inside a run: the last fix before a
// jump may itself be the receiver's first wrong one ({12, -17, 10783,
// -110}: -17 reaches -110 at 310 km/h, 12 at 271 km/h).
constexpr std::size_t kJoinPositions = 3;
// A part of the log that no other part joins and that lasts less than
// this, s, is the receiver's stale, unsettled or garbled fixes (forty
// records at yesterday's position, ten at 0/0 before the first real fix,
// a stray record as the last, a minute at a wrong place) when it weighs
// less than the rest.
constexpr std::int64_t kLooseEndSeconds = 60;
// The work the search for the receiver's stray parts may do: a comparison
// of two parts counts one, or kJoinWork where their fixes are tested (a log
// garbled into thousands of parts would cost seconds). The parts it has
// not settled then stay, and those that join them.
constexpr std::size_t kStrayWork = 32000000, kJoinWork = 32;
constexpr std::uint8_t kStray = 1;
// The length of a thousandth of a minute of latitude on the sphere, m
// (a little less, so that the test of the arc never rules out a join).
constexpr double kMetresPerThousandth = 6371000.0 * 0.017453292519943295 / 60000.0 * (1 - 1e-9);

// Runs, ways and the stretches of the track.
class TrackT {
 public:
  TrackT(const std::vector<PlaceT> &places, CleanScratchT &s) : places_(places), s_(s) {}

  // The positions of the fixes that stay, into `kept`.
  void Keep(std::vector<std::size_t> &kept);

 private:
  // What fixes a..b weigh as the track: the positions they pass, fixes that
  // repeat one position (a receiver's stale position, fixes at 0/0)
  // confirming no more than one.
  std::uint64_t Weight(std::size_t a, std::size_t b) const { return a > b ? 0 : 1 + s_.moves[b] - s_.moves[a]; }
  std::size_t First(std::size_t run) const { return s_.runs[run]; }
  std::size_t Last(std::size_t run) const { return s_.runs[run + 1] - 1; }
  bool Reaches(std::size_t from, std::size_t held, std::size_t to) const {
    return Reachable(places_[from], std::max(s_.since[from], places_[held].time), places_[to]);
  }
  // Up to kJoinPositions fixes of a..b: the first fix of each position from
  // a on (`forward`), or the last one from b back.
  void Ends(std::size_t a, std::size_t b, bool forward, std::vector<std::size_t> &out) const;
  void Runs();
  void Way(std::size_t run);
  void Pieces();
  // True when a fix among the last positions of `a` reaches one among the
  // first of `b`, a later piece.
  bool Joins(const PieceT &a, const PieceT &b);
  void Strays(std::size_t count);
  void LooseEnds(std::vector<std::size_t> &kept);

  const std::vector<PlaceT> &places_;
  CleanScratchT &s_;
};

void TrackT::Ends(std::size_t a, std::size_t b, bool forward, std::vector<std::size_t> &out) const {
  out.clear();
  if (forward) {
    for (std::size_t i = a; i <= b && out.size() < kJoinPositions; ++i)
      if (i == a || !SamePlace(places_[i - 1], places_[i])) out.push_back(i);
  } else {
    for (std::size_t i = b + 1; i-- > a && out.size() < kJoinPositions;)
      if (i == b || !SamePlace(places_[i + 1], places_[i])) out.push_back(i);
  }
}

void TrackT::Runs() {
  const std::size_t n = places_.size();
  s_.since.resize(n);
  s_.moves.resize(n);
  s_.runs.clear();
  s_.runs.push_back(0);
  s_.since[0] = places_[0].time;
  s_.moves[0] = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const bool same = SamePlace(places_[i - 1], places_[i]);
    s_.moves[i] = s_.moves[i - 1] + (same ? 0 : 1);
    if (!Reachable(places_[i - 1], s_.since[i - 1], places_[i])) {
      s_.runs.push_back(i);
      s_.since[i] = places_[i].time;
    } else {
      s_.since[i] = same ? s_.since[i - 1] : places_[i].time;
    }
  }
  s_.runs.push_back(n);
  const std::size_t count = s_.runs.size() - 1;
  s_.runWeight.resize(count + 1);
  s_.runWeight[0] = 0;
  for (std::size_t r = 0; r < count; ++r) s_.runWeight[r + 1] = s_.runWeight[r] + Weight(First(r), Last(r));
}

// The best way to `run` from the ways to the runs before it: on from the
// run before, across the jump or past a few fixes of the receiver that
// went off at the jump and held a position (its way back beyond reach of
// the fix before it); or across a departure from one of the last
// kDepartureRuns runs or from the runs before the last kStretchesBack
// jumps of the way to the run before.
void TrackT::Way(std::size_t run) {
  std::vector<WayT> &ways = s_.ways;
  const std::size_t first = First(run), last = Last(run);
  const std::uint64_t whole = Weight(first, last);
  if (run == 0) {
    ways[0] = {0, whole, whole, first, SIZE_MAX, 0, false, SIZE_MAX};
    return;
  }
  const WayT &on = ways[run - 1];
  WayT best{on.jumps + 1, on.weight + whole, whole, first, run - 1, Last(run - 1), true, run - 1};
  Ends(first, last, true, s_.heads);
  for (std::size_t h = 1; h < s_.heads.size(); ++h) {
    const std::size_t q = s_.heads[h], p = Last(run - 1);
    if (!Reaches(p, on.from, q) || Reachable(places_[q - 1], places_[q - 1].time, places_[q])) continue;
    const std::uint64_t right = Weight(q, last);
    if (Weight(first, q - 1) < on.stretch + right)
      best = {on.jumps, on.weight + right, on.stretch + right, q, run - 1, p, false, on.jumpFrom};
    break;
  }
  auto across = [&](std::size_t from) {
    const WayT &left = ways[from];
    Ends(left.from, Last(from), false, s_.tails);
    for (std::size_t q : s_.heads)
      for (std::size_t p : s_.tails) {
        if (!Reaches(p, left.from, q)) continue;
        const std::uint64_t cutLeft = s_.moves[Last(from)] - s_.moves[p];
        const std::uint64_t away =
            s_.runWeight[run] - s_.runWeight[from + 1] + Weight(p + 1, Last(from)) + (q > first ? Weight(first, q - 1) : 0);
        const std::uint64_t right = Weight(q, last), stretch = left.stretch - cutLeft + right;
        const WayT way{left.jumps, left.weight - cutLeft + right, stretch, q, from, p, false, left.jumpFrom};
        if (away < stretch && Fewer(way, best)) best = way;
        return;
      }
  };
  const std::size_t nearest = run >= kDepartureRuns + 1 ? run - kDepartureRuns - 1 : 0;
  for (std::size_t from = run - 1; from-- > nearest;) across(from);
  std::size_t back = on.jumpFrom;
  for (std::size_t k = 0; k < kStretchesBack && back != SIZE_MAX; ++k, back = ways[back].jumpFrom)
    if (back < nearest) across(back);
  ways[run] = best;
}

// The fixes of the best way to the last run, as pieces of runs; a piece
// after a jump starts a stretch.
void TrackT::Pieces() {
  const std::vector<WayT> &ways = s_.ways;
  s_.way.clear();
  for (std::size_t r = ways.size() - 1; r != SIZE_MAX; r = ways[r].before) s_.way.push_back(r);
  std::reverse(s_.way.begin(), s_.way.end());
  s_.pieces.clear();
  for (std::size_t k = 0; k < s_.way.size(); ++k) {
    const std::size_t r = s_.way[k];
    const std::size_t to = k + 1 < s_.way.size() ? ways[s_.way[k + 1]].to : Last(r);
    s_.pieces.push_back({ways[r].from, to, k == 0 || ways[r].jump});
  }
}

// The kept fixes, into `kept`: the stretches of the way without the parts
// of the receiver's that no other part joins and that last less than
// kLooseEndSeconds (see Strays). Two stretches are one part where a fix
// among the last positions before the jump reaches one among the first
// after it: the receiver stepped.
void TrackT::LooseEnds(std::vector<std::size_t> &kept) {
  const std::vector<PieceT> &pieces = s_.pieces;
  // parts[k]: the first piece of part k; then the number of pieces.
  std::vector<std::size_t> &parts = s_.parts;
  parts.clear();
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (k > 0 && pieces[k].jump && Joins(pieces[k - 1], pieces[k])) continue;
    if (k == 0 || pieces[k].jump) parts.push_back(k);
  }
  parts.push_back(pieces.size());
  const std::size_t count = parts.size() - 1;
  auto weight = [&](std::size_t part) {
    std::uint64_t w = 0;
    for (std::size_t k = parts[part]; k < parts[part + 1]; ++k) w += Weight(pieces[k].from, pieces[k].to);
    return w;
  };
  Strays(count);
  const std::vector<std::uint8_t> &stray = s_.stray;
  std::uint64_t total = 0;
  for (std::size_t part = 0; part < count; ++part) total += weight(part);
  std::size_t begin = 0, end = count;
  while (end - begin > 1 && stray[end - 1] == kStray && 2 * weight(end - 1) < total) total -= weight(--end);
  while (end - begin > 1 && stray[begin] == kStray && 2 * weight(begin) <= total) total -= weight(begin++);
  kept.clear();
  for (std::size_t part = begin; part < end; ++part) {
    if (part > begin && part + 1 < end && stray[part] == kStray && 2 * weight(part) < total) continue;
    for (std::size_t k = parts[part]; k < parts[part + 1]; ++k)
      for (std::size_t i = pieces[k].from; i <= pieces[k].to; ++i) kept.push_back(i);
  }
}

bool TrackT::Joins(const PieceT &a, const PieceT &b) {
  Ends(a.from, a.to, false, s_.tails);
  Ends(b.from, b.to, true, s_.heads);
  for (std::size_t p : s_.tails)
    for (std::size_t q : s_.heads)
      if (Reaches(p, a.from, q)) return true;
  return false;
}

// Marks, in s_.stray, the parts of the receiver's among the `count` parts
// of s_.parts (kStray): a part that lasts less than kLooseEndSeconds and
// that no other part joins, neither one before it nor one after it, up to
// the nearest part on each side that lasts longer. No aircraft was there: the receiver put the fixes of a
// minute at a place it can neither have come from nor gone on from to the
// track (ten fixes at 0/0 before the first real fix, a stray last record,
// a log whose positions land at a new wrong place every minute). The track
// is the parts that last longer and the short parts that join them; in a
// log of short parts only, the group of the heaviest part: after an hour
// on the ground a relaunch from the landing place
// joins the flight's minute before it, across the garbled minutes between. Short parts that reach each other across a
// longer part (fixes at 0/0 before and after the flight), or only each
// other, are not the track.
void TrackT::Strays(std::size_t count) {
  const std::vector<PieceT> &pieces = s_.pieces;
  const std::vector<std::size_t> &parts = s_.parts;
  std::vector<std::uint8_t> &stray = s_.stray;
  std::vector<std::size_t> &group = s_.group;
  std::vector<PartT> &part = s_.partOf;
  stray.assign(count, 0);
  group.resize(count);
  part.resize(count);
  auto latitude = [&](std::size_t i) {
    return places_[i].south ? -static_cast<std::int64_t>(places_[i].lat) : static_cast<std::int64_t>(places_[i].lat);
  };
  for (std::size_t k = 0; k < count; ++k) {
    const PieceT &first = pieces[parts[k]], &last = pieces[parts[k + 1] - 1];
    PartT &p = part[k];
    p.start = places_[first.from].time;
    p.held = places_[last.from].time;
    p.end = places_[last.to].time;
    p.headEnd = places_[first.to].time;
    p.isShort = p.end - p.start < kLooseEndSeconds;
    p.weight = 0;
    for (std::size_t piece = parts[k]; piece < parts[k + 1]; ++piece) p.weight += Weight(pieces[piece].from, pieces[piece].to);
    p.tailLo = p.headLo = INT64_MAX;
    p.tailHi = p.headHi = INT64_MIN;
    Ends(last.from, last.to, false, s_.tails);
    for (std::size_t i : s_.tails) p.tailLo = std::min(p.tailLo, latitude(i)), p.tailHi = std::max(p.tailHi, latitude(i));
    Ends(first.from, first.to, true, s_.heads);
    for (std::size_t i : s_.heads) p.headLo = std::min(p.headLo, latitude(i)), p.headHi = std::max(p.headHi, latitude(i));
    group[k] = k;
  }
  auto root = [&](std::size_t k) {
    while (group[k] != k) k = group[k] = group[group[k]];
    return k;
  };
  // Whether a fix of part a's last positions can reach one of part b's
  // first, b later: first the meridian's arc between their latitudes, which
  // rules out most garbled parts at the cost of a subtraction.
  std::size_t budget = kStrayWork;
  auto joins = [&](std::size_t a, std::size_t b) {
    const PartT &pa = part[a], &pb = part[b];
    const std::int64_t apart = std::max({std::int64_t{0}, pb.headLo - pa.tailHi, pa.tailLo - pb.headHi});
    const std::int64_t seconds = pb.headEnd - pa.held;
    if (apart > 0 && (seconds <= 0 || static_cast<double>(apart) * kMetresPerThousandth >
                                          (static_cast<double>(kIgcGlitchKmh) + 0.5) / 3.6 * static_cast<double>(seconds)))
      return false;
    budget -= std::min(budget, kJoinWork);
    return Joins(pieces[parts[a + 1] - 1], pieces[parts[b]]);
  };
  std::size_t settled = 0;
  for (; settled < count; ++settled) {
    if (!part[settled].isShort) continue;
    for (std::size_t other = settled; other-- > 0 && budget > 0;) {
      --budget;
      if (joins(other, settled)) group[root(settled)] = root(other);
      if (!part[other].isShort) break;
    }
    for (std::size_t other = settled + 1; other < count && budget > 0; ++other) {
      --budget;
      if (joins(settled, other)) group[root(settled)] = root(other);
      if (!part[other].isShort) break;
    }
    if (budget == 0) break;
  }
  std::vector<std::uint8_t> &track = s_.track;
  track.assign(count, 0);
  // Where the search stopped, the parts stay.
  for (std::size_t k = settled; k < count; ++k) track[root(k)] = 1;
  bool anyLong = false;
  for (std::size_t k = 0; k < count; ++k)
    if (!part[k].isShort) {
      track[root(k)] = 1;
      anyLong = true;
    }
  if (!anyLong) {
    // A log of short parts only: the track is the group of the heaviest
    // part; of equal parts the one of the heavier group, then the last (the
    // receiver settles: two fixes, then two 20 km away). The weight of a
    // single part decides first: a few of thousands of garbled records join
    // each other by chance into long chains.
    std::vector<std::uint64_t> &groupWeight = s_.groupWeight;
    groupWeight.assign(count, 0);
    for (std::size_t k = 0; k < count; ++k) groupWeight[root(k)] += part[k].weight;
    std::size_t heaviest = 0;
    for (std::size_t k = 0; k < count; ++k)
      if (std::pair{part[k].weight, groupWeight[root(k)]} >= std::pair{part[heaviest].weight, groupWeight[root(heaviest)]})
        heaviest = k;
    track[root(heaviest)] = 1;
  }
  for (std::size_t k = 0; k < count; ++k)
    if (part[k].isShort && !track[root(k)]) stray[k] = kStray;
}

void TrackT::Keep(std::vector<std::size_t> &kept) {
  kept.clear();
  if (places_.empty()) return;
  Runs();
  const std::size_t count = s_.runs.size() - 1;
  s_.ways.resize(count);
  for (std::size_t run = 0; run < count; ++run) Way(run);
  Pieces();
  LooseEnds(kept);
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

void CleanScratchT::Release() {
  constexpr std::size_t kKeptFixes = 100000;
  if (times.capacity() > kKeptFixes) *this = CleanScratchT{};
}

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
  TrackT(scratch.places, scratch).Keep(scratch.kept);

  clean.kept.reserve(scratch.kept.size());
  clean.times.reserve(scratch.kept.size());
  const std::int64_t start = scratch.places[scratch.kept.front()].time;
  for (std::size_t at : scratch.kept) {
    clean.kept.push_back(first + scratch.rising[at]);
    clean.times.push_back(static_cast<std::int32_t>(scratch.places[at].time - start));
  }
  ChooseInterval(clean);
  scratch.Release();
}
