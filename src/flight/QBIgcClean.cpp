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

// How many positions a join may lie inside a run: the last fix before a
// jump may itself be the receiver's first wrong one ({12, -17, 10783,
// -110}: -17 reaches -110 at 310 km/h, 12 at 271 km/h).
constexpr std::size_t kJoinPositions = 3;

// What the search for the receiver's parts knows of one part.
struct PartT {
  std::int64_t start = 0, end = 0;  // the times of its first and last fix
  std::int64_t held = 0;            // of the first fix of its last piece
  std::int64_t headEnd = 0;         // of the last fix of its first piece
  std::int64_t tailLo = 0, tailHi = 0, headLo = 0, headHi = 0;  // latitudes of its last and first positions
  std::uint64_t weight = 0;         // of its fixes as the track
  bool isShort = false;             // lasts less than kLooseEndSeconds
  // Its last positions (in its last piece) and its first (in its first
  // piece), as Ends gives them.
  std::size_t tails[kJoinPositions] = {}, heads[kJoinPositions] = {};
  std::size_t tailCount = 0, headCount = 0;
};

// The first and last positions of a run (as Ends gives them from its first
// fix on and from its last back), with the bounds of their latitudes.
struct RunEndsT {
  std::size_t heads[kJoinPositions] = {}, tails[kJoinPositions] = {};
  std::size_t headCount = 0, tailCount = 0;
  std::int64_t headLo = 0, headHi = 0, tailLo = 0, tailHi = 0;
};

// A group of parts that join each other (the root of each part's group is
// the part that stands for it).
struct GroupT {
  std::size_t root = 0;
  std::uint64_t weight = 0;  // of its parts
  std::size_t latest = 0;    // its last part
};

// The memory a cleaning works in, kept for the next one on the thread:
// pages a process touches for the first time cost more than the cleaning
// itself, and a list of flights converts one log after the other. What a
// log of more than a day at 1 s took is given back.
struct CleanScratchT {
  std::vector<std::int64_t> times, latest, since;
  std::vector<std::size_t> rising, runFrom, runs, heads, tails, way, parts, kept;
  std::vector<std::uint64_t> moves, runWeight;
  std::vector<std::uint8_t> stray, track, keep;
  std::vector<GroupT> group;
  std::vector<std::size_t> heavy, before, after, brief;
  std::vector<PartT> partOf;
  std::vector<RunEndsT> runEnds;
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
// A part of the log that no other part joins and that lasts less than
// this, s, is the receiver's stale, unsettled or garbled fixes (forty
// records at yesterday's position, ten at 0/0 before the first real fix,
// a stray record as the last, a minute at a wrong place) when it weighs
// less than the rest.
constexpr std::int64_t kLooseEndSeconds = 60;
constexpr std::uint8_t kStray = 1;
// The parts a short part is compared with, besides the nearest longer part
// before it: the parts just before it, and the last part of each of the
// heaviest groups of parts that join each other. Between two minutes of
// the track a receiver garbling its fixes writes a burst of records each at
// its own place, and the minute before is among the parts just before; an
// hour later a relaunch joins the flight's minute, which weighs more than
// the garbage between. Each part is compared with at most this many of
// each, so the search grows with the parts alone.
constexpr std::size_t kRecentParts = 16, kHeavyGroups = 16;
// A part of the receiver's at an end of the log or between two stretches
// lasts at most this, s (a cold start's first solutions, a minute of
// positions 500 km off): no fix of the stretches beside it reaches it
// within kReachSeconds, and it lasts less than a tenth of the rest of the
// log (at an end) or less than each of the two stretches (between them). A
// receiver's solution that steps by some kilometres is reached within that
// time, and both sides stay. A position held at one place at an end (the
// last position of the day before, stored while the receiver searched) is
// the receiver's however long it lasts: its reach counts from its first
// fix, so the longer it lasts, the farther away it must lie.
constexpr std::int64_t kReceiverSeconds = 300, kReachSeconds = 300;
constexpr std::int64_t kRestTimes = 10;
// The length of a thousandth of a minute of latitude on the sphere, m
// (a little less, so that the test of the arc never rules out a join).
constexpr double kMetresPerThousandth = 6371000.0 * 0.017453292519943295 / 60000.0 * (1 - 1e-9);

// True when no position of latitudes lo1..hi1 reaches one of lo2..hi2 in
// `seconds`, by the meridian's arc between them alone (thousandths of a
// minute north): a subtraction rules out most positions a garbled log puts
// far apart.
bool OutOfReach(std::int64_t lo1, std::int64_t hi1, std::int64_t lo2, std::int64_t hi2, std::int64_t seconds) {
  const std::int64_t apart = std::max({std::int64_t{0}, lo2 - hi1, lo1 - hi2});
  return apart > 0 && (seconds <= 0 || static_cast<double>(apart) * kMetresPerThousandth >
                                           (static_cast<double>(kIgcGlitchKmh) + 0.5) / 3.6 * static_cast<double>(seconds));
}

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
  // Thousandths of a minute north of the equator of fix i.
  std::int64_t Latitude(std::size_t i) const {
    return places_[i].south ? -static_cast<std::int64_t>(places_[i].lat) : static_cast<std::int64_t>(places_[i].lat);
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
  // The same of the last piece of part a and the first of part b, later.
  bool PartsJoin(std::size_t a, std::size_t b) const;
  void Strays(std::size_t count);
  std::size_t FixFrom(std::size_t k, std::int64_t time, std::size_t *from) const;
  std::size_t FixUntil(std::size_t k, std::int64_t time) const;
  bool ComesFrom(std::size_t p, std::size_t k) const;
  bool GoesOnTo(std::size_t k, std::size_t n) const;
  void Unreached(std::size_t count);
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
  s_.runEnds.resize(count);
  for (std::size_t r = 0; r < count; ++r) {
    s_.runWeight[r + 1] = s_.runWeight[r] + Weight(First(r), Last(r));
    RunEndsT &e = s_.runEnds[r];
    Ends(First(r), Last(r), true, s_.heads);
    Ends(First(r), Last(r), false, s_.tails);
    e.headCount = s_.heads.size();
    e.tailCount = s_.tails.size();
    std::copy(s_.heads.begin(), s_.heads.end(), e.heads);
    std::copy(s_.tails.begin(), s_.tails.end(), e.tails);
    e.headLo = e.tailLo = INT64_MAX;
    e.headHi = e.tailHi = INT64_MIN;
    for (std::size_t h = 0; h < e.headCount; ++h)
      e.headLo = std::min(e.headLo, Latitude(e.heads[h])), e.headHi = std::max(e.headHi, Latitude(e.heads[h]));
    for (std::size_t t = 0; t < e.tailCount; ++t)
      e.tailLo = std::min(e.tailLo, Latitude(e.tails[t])), e.tailHi = std::max(e.tailHi, Latitude(e.tails[t]));
  }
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
  const RunEndsT &ends = s_.runEnds[run];
  for (std::size_t h = 1; h < ends.headCount; ++h) {
    const std::size_t q = ends.heads[h], p = Last(run - 1);
    if (!Reaches(p, on.from, q) || Reachable(places_[q - 1], places_[q - 1].time, places_[q])) continue;
    const std::uint64_t right = Weight(q, last);
    if (Weight(first, q - 1) < on.stretch + right)
      best = {on.jumps, on.weight + right, on.stretch + right, q, run - 1, p, false, on.jumpFrom};
    break;
  }
  auto across = [&](std::size_t from) {
    const WayT &left = ways[from];
    // The last positions of the run from where the way keeps it on: none
    // of them reaches this run's first when the meridian's arc between
    // their latitudes is already too long (most garbled runs).
    const RunEndsT &back = s_.runEnds[from];
    if (OutOfReach(back.tailLo, back.tailHi, ends.headLo, ends.headHi,
                   places_[ends.heads[ends.headCount - 1]].time - places_[left.from].time))
      return;
    for (std::size_t h = 0; h < ends.headCount; ++h)
      for (std::size_t t = 0; t < back.tailCount && back.tails[t] >= left.from; ++t) {
        const std::size_t q = ends.heads[h], p = back.tails[t];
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
// kLooseEndSeconds (see Strays), then without the parts of the receiver's
// that last up to kReceiverSeconds (see Unreached). Two stretches are one
// part where a fix among the last positions before the jump reaches one
// among the first after it: the receiver stepped.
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
  Strays(count);
  const std::vector<PartT> &part = s_.partOf;
  const std::vector<std::uint8_t> &stray = s_.stray;
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < count; ++k) total += part[k].weight;
  std::size_t begin = 0, end = count;
  while (end - begin > 1 && stray[end - 1] == kStray && 2 * part[end - 1].weight < total) total -= part[--end].weight;
  while (end - begin > 1 && stray[begin] == kStray && 2 * part[begin].weight <= total) total -= part[begin++].weight;
  std::vector<std::uint8_t> &keep = s_.keep;
  keep.assign(count, 0);
  for (std::size_t k = begin; k < end; ++k)
    keep[k] = !(k > begin && k + 1 < end && stray[k] == kStray && 2 * part[k].weight < total);
  Unreached(count);
  kept.clear();
  for (std::size_t k = 0; k < count; ++k) {
    if (!keep[k]) continue;
    for (std::size_t piece = parts[k]; piece < parts[k + 1]; ++piece)
      for (std::size_t i = pieces[piece].from; i <= pieces[piece].to; ++i) kept.push_back(i);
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

bool TrackT::PartsJoin(std::size_t a, std::size_t b) const {
  const PartT &pa = s_.partOf[a], &pb = s_.partOf[b];
  const std::size_t held = s_.pieces[s_.parts[a + 1] - 1].from;
  for (std::size_t t = 0; t < pa.tailCount; ++t)
    for (std::size_t h = 0; h < pb.headCount; ++h)
      if (Reaches(pa.tails[t], held, pb.heads[h])) return true;
  return false;
}

// Marks, in s_.stray, the parts of the receiver's among the `count` parts
// of s_.parts (kStray): a part that lasts less than kLooseEndSeconds and
// that joins no part of the track. No aircraft was there: the receiver put
// the fixes of a minute at a place it can neither have come from nor gone
// on from to the track (ten fixes at 0/0 before the first real fix, a stray
// last record, a log whose positions land at a new wrong place every
// minute, bursts of records each at its own place). The track is the parts
// that last longer and the short parts that join them; in a log of short
// parts only, the group of the heaviest part: after an hour on the ground a
// relaunch from the landing place joins the flight's minute before it,
// across the garbled minutes between. Short parts that reach each other
// across a longer part (fixes at 0/0 before and after the flight), or only
// each other, are not the track.
//
// The parts are taken in time order, and each is compared with the parts
// a join may come from, back to the nearest part before it that lasts
// longer: the kRecentParts before it and the last part of each of the
// kHeavyGroups heaviest groups of parts that join each other. A part that
// lasts longer is compared so with the short parts before it, and those
// after it with it; two parts that last longer are track either way.
void TrackT::Strays(std::size_t count) {
  const std::vector<PieceT> &pieces = s_.pieces;
  const std::vector<std::size_t> &parts = s_.parts;
  std::vector<std::uint8_t> &stray = s_.stray;
  std::vector<GroupT> &group = s_.group;
  std::vector<PartT> &part = s_.partOf;
  stray.assign(count, 0);
  group.resize(count);
  part.resize(count);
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
    p.tailCount = s_.tails.size();
    for (std::size_t t = 0; t < p.tailCount; ++t) {
      p.tails[t] = s_.tails[t];
      p.tailLo = std::min(p.tailLo, Latitude(p.tails[t]));
      p.tailHi = std::max(p.tailHi, Latitude(p.tails[t]));
    }
    Ends(first.from, first.to, true, s_.heads);
    p.headCount = s_.heads.size();
    for (std::size_t h = 0; h < p.headCount; ++h) {
      p.heads[h] = s_.heads[h];
      p.headLo = std::min(p.headLo, Latitude(p.heads[h]));
      p.headHi = std::max(p.headHi, Latitude(p.heads[h]));
    }
    group[k] = {k, p.weight, k};
  }
  auto root = [&](std::size_t k) {
    while (group[k].root != k) k = group[k].root = group[group[k].root].root;
    return k;
  };
  // Whether a fix of part a's last positions can reach one of part b's
  // first, b later: first the meridian's arc between their latitudes, which
  // rules out most garbled parts at the cost of a subtraction.
  auto joins = [&](std::size_t a, std::size_t b) {
    const PartT &pa = part[a], &pb = part[b];
    return !OutOfReach(pa.tailLo, pa.tailHi, pb.headLo, pb.headHi, pb.headEnd - pa.held) && PartsJoin(a, b);
  };
  // The part b joins the group of part a: one group, which b ends.
  auto join = [&](std::size_t a, std::size_t b) {
    const std::size_t ra = root(a), rb = root(b);
    if (ra == rb) return;
    group[rb].root = ra;
    group[ra].weight += group[rb].weight;
    group[ra].latest = b;
  };
  // The heaviest groups (their roots, heaviest first; of equal ones the one
  // found first) since the nearest part that lasts longer, and the first of
  // the parts before the one compared.
  std::vector<std::size_t> &heavy = s_.heavy;
  heavy.clear();
  std::size_t recent = 0;
  for (std::size_t k = 0; k < count; ++k) {
    for (std::size_t other = recent; other < k; ++other)
      if (part[k].isShort || part[other].isShort)
        if (joins(other, k)) join(other, k);
    for (std::size_t r : heavy) {
      const std::size_t other = group[root(r)].latest;
      if (other < recent && (part[k].isShort || part[other].isShort) && joins(other, k)) join(other, k);
    }
    const std::size_t rk = root(k);
    if (!part[k].isShort) {
      recent = k;
      heavy.assign(1, rk);
      continue;
    }
    if (k + 1 - recent > kRecentParts) recent = k + 1 - kRecentParts;
    // The groups as they are now joined, each once, heaviest first; of
    // equal groups the one found first stays: the minute of the track
    // before a hundred garbled minutes that weigh as much. A group that
    // holds one position is none of them: a record at its own place, a
    // receiver's stale position, which hours later lie within reach of the
    // track by chance.
    std::size_t groups = 0;
    for (std::size_t r : heavy)
      if (root(r) != rk) heavy[groups++] = root(r);
    heavy.resize(groups);
    if (group[rk].weight > 1) {
      auto at = heavy.begin();
      while (at != heavy.end() && group[*at].weight >= group[rk].weight) ++at;
      heavy.insert(at, rk);
    }
    if (heavy.size() > kHeavyGroups) heavy.resize(kHeavyGroups);
  }
  std::vector<std::uint8_t> &track = s_.track;
  track.assign(count, 0);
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
    std::size_t heaviest = 0;
    for (std::size_t k = 0; k < count; ++k)
      if (std::pair{part[k].weight, group[root(k)].weight} >= std::pair{part[heaviest].weight, group[root(heaviest)].weight})
        heaviest = k;
    track[root(heaviest)] = 1;
  }
  for (std::size_t k = 0; k < count; ++k)
    if (part[k].isShort && !track[root(k)]) stray[k] = kStray;
}

// The first fix of part k at or after `time` (SIZE_MAX when it ended
// before), and the first fix of its piece, into *from.
std::size_t TrackT::FixFrom(std::size_t k, std::int64_t time, std::size_t *from) const {
  const std::vector<PieceT> &pieces = s_.pieces;
  std::size_t found = SIZE_MAX;
  for (std::size_t piece = s_.parts[k + 1]; piece-- > s_.parts[k];) {
    const PieceT &p = pieces[piece];
    if (places_[p.to].time < time) break;
    std::size_t lo = p.from, hi = p.to;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (places_[mid].time < time)
        lo = mid + 1;
      else
        hi = mid;
    }
    found = lo;
    *from = p.from;
    if (lo > p.from) break;
  }
  return found;
}

// The last fix of part k at or before `time` (SIZE_MAX when it began
// after).
std::size_t TrackT::FixUntil(std::size_t k, std::int64_t time) const {
  const std::vector<PieceT> &pieces = s_.pieces;
  std::size_t found = SIZE_MAX;
  for (std::size_t piece = s_.parts[k]; piece < s_.parts[k + 1]; ++piece) {
    const PieceT &p = pieces[piece];
    if (places_[p.from].time > time) break;
    std::size_t lo = p.from, hi = p.to;
    while (lo < hi) {
      const std::size_t mid = hi - (hi - lo) / 2;
      if (places_[mid].time > time)
        hi = mid - 1;
      else
        lo = mid;
    }
    found = lo;
    if (lo < p.to) break;
  }
  return found;
}

// True when a fix of part p, before part k, reaches one of k's first
// positions: one of p's last positions, or its fix kReachSeconds before k
// (its first after that time). Along a stretch within reach from fix to
// fix, no later fix reaches what that one cannot.
bool TrackT::ComesFrom(std::size_t p, std::size_t k) const {
  const PartT &pk = s_.partOf[k];
  if (PartsJoin(p, k)) return true;
  std::size_t held = 0;
  const std::size_t from = FixFrom(p, pk.start - kReachSeconds, &held);
  for (std::size_t h = 0; from != SIZE_MAX && h < pk.headCount; ++h)
    if (Reaches(from, held, pk.heads[h])) return true;
  return false;
}

// True when one of the last positions of part k reaches a fix of part n,
// after it: one of n's first positions, or its fix kReachSeconds after k
// (its last before that time).
bool TrackT::GoesOnTo(std::size_t k, std::size_t n) const {
  const PartT &pk = s_.partOf[k];
  if (PartsJoin(k, n)) return true;
  const std::size_t to = FixUntil(n, pk.end + kReachSeconds);
  const std::size_t held = s_.pieces[s_.parts[k + 1] - 1].from;
  for (std::size_t t = 0; to != SIZE_MAX && t < pk.tailCount; ++t)
    if (Reaches(pk.tails[t], held, to)) return true;
  return false;
}

// Takes out of s_.keep the parts of the receiver's that last from
// kLooseEndSeconds up to kReceiverSeconds, or at an end that hold one place
// however long, and that no fix of the parts kept beside them reaches
// (ComesFrom, GoesOnTo): the receiver's last position of the day before or
// a cold start's first solutions for a minute or two, moving or held, at
// either end of the log when they last less than a tenth of the rest of it
// (from the next part kept on, or up to the one before); a minute or more
// of positions 500 km off between two stretches when they last less than
// each of them, the jump between the two a step that stays. The shortest go
// first, so that of two such parts side by side both go; a position held
// longer, at an end only, goes last. A step of the receiver's solution by
// some kilometres is reached within kReachSeconds, and both sides of it
// stay.
void TrackT::Unreached(std::size_t count) {
  const std::vector<PartT> &part = s_.partOf;
  std::vector<std::uint8_t> &keep = s_.keep;
  std::vector<std::size_t> &before = s_.before, &after = s_.after;
  before.assign(count, SIZE_MAX);
  after.assign(count, SIZE_MAX);
  std::size_t first = SIZE_MAX, last = SIZE_MAX;
  auto lasts = [&](std::size_t k) { return part[k].end - part[k].start; };
  // The parts kept that may be the receiver's, shortest first.
  std::size_t counts[kReceiverSeconds - kLooseEndSeconds + 2] = {};
  for (std::size_t k = 0; k < count; ++k) {
    if (!keep[k]) continue;
    before[k] = last;
    if (last != SIZE_MAX)
      after[last] = k;
    else
      first = k;
    last = k;
    if (lasts(k) >= kLooseEndSeconds && lasts(k) <= kReceiverSeconds) ++counts[lasts(k) - kLooseEndSeconds + 1];
  }
  if (first == last) return;
  for (std::size_t d = 1; d < std::size(counts); ++d) counts[d] += counts[d - 1];
  std::vector<std::size_t> &brief = s_.brief;
  brief.resize(counts[std::size(counts) - 1]);
  for (std::size_t k = first; k != SIZE_MAX; k = after[k])
    if (lasts(k) >= kLooseEndSeconds && lasts(k) <= kReceiverSeconds) brief[counts[lasts(k) - kLooseEndSeconds]++] = k;
  auto goes = [&](std::size_t k) {
    if (first == last || lasts(k) < kLooseEndSeconds) return false;
    if (lasts(k) > kReceiverSeconds && !((k == first || k == last) && part[k].weight == 1)) return false;
    const std::size_t p = before[k], n = after[k];
    if (p == SIZE_MAX) return kRestTimes * lasts(k) < part[last].end - part[n].start && !GoesOnTo(k, n);
    if (n == SIZE_MAX) return kRestTimes * lasts(k) < part[p].end - part[first].start && !ComesFrom(p, k);
    return lasts(k) < lasts(p) && lasts(k) < lasts(n) && !ComesFrom(p, k) && !GoesOnTo(k, n);
  };
  auto drop = [&](std::size_t k) {
    keep[k] = 0;
    const std::size_t p = before[k], n = after[k];
    if (p != SIZE_MAX)
      after[p] = n;
    else
      first = n;
    if (n != SIZE_MAX)
      before[n] = p;
    else
      last = p;
  };
  for (std::size_t k : brief)
    if (keep[k] && goes(k)) drop(k);
  // A part the shorter ones beside it left at an end.
  while (goes(first)) drop(first);
  while (goes(last)) drop(last);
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
