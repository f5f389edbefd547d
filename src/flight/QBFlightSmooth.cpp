#include "flight/QBFlightSmooth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "util/UMulDiv.h"

namespace {

// Nearest whole number, halves to even, kept within the 16-bit channels.
std::int16_t Round16(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= std::numeric_limits<std::int16_t>::min())) return std::numeric_limits<std::int16_t>::min();
  if (r > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(r);
}

std::int16_t Clamp16(long long v) {
  return static_cast<std::int16_t>(
      std::clamp<long long>(v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::vector<double> SampleTimes(std::size_t count, int recInt) {
  std::vector<double> x(count);
  for (std::size_t i = 0; i < count; ++i) x[i] = static_cast<double>(i) * recInt;
  return x;
}

std::vector<double> AsDoubles(std::span<const std::int16_t> channel) {
  return std::vector<double>(channel.begin(), channel.end());
}

// Every altitude moved so that the highest one (or 0 when all lie below)
// becomes flAMax.
void ShiftToMaximum(std::span<std::int16_t> alt, int aMax) {
  int highest = 0;
  for (std::int16_t a : alt) highest = std::max<int>(highest, a);
  const long long shift = static_cast<long long>(aMax) - highest;
  for (std::int16_t &a : alt) a = Clamp16(a + shift);
}

// The bound of a channel, from one sample to the next and over a stretch.
// follows(before, value): value may come one interval after before.
// reaches(before, value, intervals): value may come that many intervals
// after before (a climb kept up for the time between; for the speed, whose
// bound does not grow with the time, follows).
template <class Follows, class Reaches>
struct BoundT {
  Follows follows;
  Reaches reaches;
};

template <class Follows, class Reaches>
BoundT<Follows, Reaches> Bound(Follows follows, Reaches reaches) {
  return {follows, reaches};
}

// How a departure of a channel is taken: the samples from `begin` up to
// `end` (not included).
struct DepartureT {
  enum class HowET {
    Spike,      // the values came back: the samples lie on the straight line
                // from the value before them to the value after them
    HeldToEnd,      // the samples take the value before them, to the end
    HeldFromStart,  // the samples take the value after them, from the start
    Followed        // a step: the samples stay as they are
  };
  std::size_t begin = 0, end = 0;
  HowET how = HowET::Followed;
};

// Whether a and b lie beyond the bound of each other, either way.
template <class Follows, class Reaches>
bool Jumps(const BoundT<Follows, Reaches> &bound, double a, double b) {
  return !bound.follows(a, b) || !bound.follows(b, a);
}

// Whether y[at] ends a departure from `held`, `intervals` before it, coming
// from y[at - step], and the value beyond it follows it (a ramp of values put
// between two fixes far apart jumps back in steps: the way back ends where
// the values go on from). A departure of one sample ends there when y[at]
// follows `held` as if that sample were not there (500, 345, 445: the 345
// alone). A longer one ends where the values jump back: changes beyond the
// bound either way (105 m down in a second undoes a rise the bound refused,
// though a glider may sink that fast), all one way, from a value farther
// from `held` to one nearer it and within reach of it over the time
// between. A climb or glide that passes through the level of `held` changes
// by a few metres a second and ends nothing: the departure is then a step.
// `step` is +1 looking forward in time, -1 looking back, where the bound is
// taken from y[at] to `held`.
template <class Follows, class Reaches>
bool ComesBack(const std::vector<double> &y, std::size_t at, int step, double held, std::size_t intervals,
               const BoundT<Follows, Reaches> &bound) {
  const bool forward = step > 0;
  const double value = y[at];
  auto follows = [&](double a, double b) { return forward ? bound.follows(a, b) : bound.follows(b, a); };
  const bool lands = (forward ? at + 1 == y.size() : at == 0) || follows(value, y[at + static_cast<std::size_t>(step)]);
  if (!lands) return false;
  if (intervals == 2) return follows(held, value);
  // y[at - k * step] for k up to intervals - 1: the departure, back to its
  // first sample.
  auto back = [&](std::size_t k) { return y[forward ? at - k : at + k]; };
  auto jumps = [&](double a, double b) { return Jumps(bound, a, b); };
  const double way = value - back(1);
  std::size_t from = 1;
  while (from < intervals - 1 && jumps(back(from + 1), back(from)) && (back(from) - back(from + 1)) * way > 0) ++from;
  return jumps(back(1), value) && std::fabs(value - held) < std::fabs(back(from) - held) &&
         (forward ? bound.reaches(held, value, intervals) : bound.reaches(value, held, intervals));
}

// How the departure of y[from], which left y[from - 1], is taken, decided
// from both sides, however long it lasts:
// - the values after it come back (ComesBack) to y[from - 1], after more
//   than one sample no nearer the level the way in landed at than to
//   y[from - 1]: they are a spike (a sensor that wrote 0 for minutes, a
//   glitch) -- unless, seen
//   from y[from], the values before it come back to y[from] sooner and no
//   farther from it: then those are the spike (a single 0 that the bound of
//   a long interval let pass, and the way back from it; 745, 598, 737 x 10,
//   590: the 598, not the ten 737s);
// - the departure rests at one value from where its way in lands, and a
//   ramp no longer than the way in leaves that rest towards y[from - 1] by
//   more than one sample may change, landing within reach of it (a sensor
//   that wrote 0 for minutes, fixes farther apart than the samples): the
//   departure ends where that ramp lands, if no way back comes sooner;
// - neither side comes back to the other: the departure is a step
//   (Followed), unless one side lasts less than a quarter of the recording
//   from its start or to its end and none of its values (past the ramp of
//   jumps that leads into the side after y[from - 1]) comes within the
//   bound of a value the other side had: that side is held at the value
//   next to it (a sensor that had no value when the logger started, or
//   failed in the last minute); a first side up to where that ramp lands.
// `budget` counts the samples looked at; once it is spent (only a channel
// of values that jump all over gets there) every departure is a step, so
// that the work stays linear in the samples.
template <class Follows, class Reaches>
DepartureT JudgeDeparture(const std::vector<double> &y, std::size_t from, const BoundT<Follows, Reaches> &bound,
                          std::size_t &budget) {
  using HowET = DepartureT::HowET;
  const std::size_t n = y.size();
  if (budget == 0) return {from, n, HowET::Followed};
  const double held = y[from - 1];
  // The way in lands where its ramp of jumps ends: the values of a ramp put
  // between two fixes far apart (826, 661, 496, 330, 165, 0: fixes 5 s
  // apart on samples 1 s apart) are no level, though they pass one the
  // flight had.
  const double way = y[from] - held;
  std::size_t land = from;
  // (A ramp of jumps all one way spans no more than the channel's range
  // over the bound: the budget need not count it.)
  while (land + 1 < n && Jumps(bound, y[land], y[land + 1]) && (y[land + 1] - y[land]) * way > 0) ++land;
  // Where the departure rests at one value from there on (a sensor without
  // a value writes one value, 0, for minutes; a flight holds no altitude to
  // the metre that long), a ramp no longer than the way in that leaves the
  // rest towards `held` by more than one sample may change (0, 88, 175, 263,
  // 350, 438: fixes 5 s apart, each sample within the bound) is the way back
  // when it lands within reach of `held`, nearer it than the rest, and the
  // next value follows it.
  std::size_t end = n, rest = land;
  while (rest + 1 < n && y[rest + 1] == y[land]) ++rest;
  budget -= std::min(budget, rest - land);
  std::size_t back = rest;
  while (back + 1 < n && back - rest < land - from + 1 && (y[back + 1] - y[back]) * (held - y[land]) > 0) ++back;
  if (back > rest && Jumps(bound, y[rest], y[back]) && bound.reaches(held, y[back], back - from + 1) &&
      std::fabs(y[back] - held) < std::fabs(y[land] - held) && (back + 1 == n || bound.follows(y[back], y[back + 1])))
    end = back;
  // The way back from a departure of more than one sample lands no nearer
  // the level its way in landed at than the value it left: where the values
  // come back to that level, the departure was none, and the values within
  // it that jump are a spike of their own (520, 822 x 4, 0 x 4, 822: a stray
  // first value, then a dropout; not 8 samples off 520).
  for (std::size_t j = from + 1; j < end; ++j) {
    if (budget == 0) return {from, n, HowET::Followed};
    --budget;
    if (ComesBack(y, j, 1, held, j - from + 1, bound) &&
        (j == from + 1 || std::fabs(y[j] - y[land]) >= std::fabs(y[j] - held))) {
      end = j;
      break;
    }
  }
  // Seen from y[from]: the samples before it, fewer than after it, whose
  // way back lands no farther from the value it left.
  const double miss = end < n ? std::fabs(y[end] - y[from - 1]) : HUGE_VAL;
  bool toStart = true;  // no value before y[from] comes back to it
  for (std::size_t k = from - 1; k-- > 0 && toStart;) {
    if (from - 1 - k >= end - from) {
      toStart = false;
      break;
    }
    if (budget == 0) return {from, n, HowET::Followed};
    --budget;
    if (!ComesBack(y, k, -1, y[from], from - k, bound)) continue;
    if (std::fabs(y[k] - y[from]) <= miss) return {k + 1, from, HowET::Spike};
    toStart = false;
  }
  if (end < n) return {from, end, HowET::Spike};
  const bool shortStart = toStart && 4 * from < n, shortEnd = 4 * (n - from) < n;
  if (!(shortStart || shortEnd) || budget < n) return {from, n, HowET::Followed};
  budget -= n;
  // The side after the jump begins where the way in lands. The levels of
  // the two sides: where they meet within the bound, the short side is flown
  // too (a flight that left the level of its first minutes).
  const auto split = y.begin() + static_cast<std::ptrdiff_t>(from);
  const auto [lowBefore, highBefore] = std::minmax_element(y.begin(), split);
  const auto [lowAfter, highAfter] = std::minmax_element(y.begin() + static_cast<std::ptrdiff_t>(land), y.end());
  const bool below = *highBefore < *lowAfter, above = *lowBefore > *highAfter;
  if (!below && !above) return {from, n, HowET::Followed};
  const double near = below ? *highBefore : *lowBefore, other = below ? *lowAfter : *highAfter;
  if (bound.follows(near, other) || bound.follows(other, near)) return {from, n, HowET::Followed};
  return shortStart ? DepartureT{0, land, HowET::HeldFromStart} : DepartureT{from, n, HowET::HeldToEnd};
}

// The samples from `begin` up to `end` on the straight line from
// y[begin - 1] to y[end].
void BridgeDeparture(std::vector<double> &y, std::size_t begin, std::size_t end) {
  const double a = y[begin - 1], b = y[end];
  const double span = static_cast<double>(end - begin + 1);
  for (std::size_t k = begin; k < end; ++k) y[k] = a + (b - a) * static_cast<double>(k - begin + 1) / span;
}

// How many samples from the start are a sensor's rest before its first
// real value: an exact 0 from the first sample on (a sensor not yet awake
// writes 0), and the ramp of equal steps that the values put between two
// fixes farther apart than the samples make of the way to that value (0, 0,
// 95, 190, 284, 379, 474: fixes 5 s apart), all within the first quarter of
// the recording. 0 when the recording begins otherwise.
std::size_t SensorRestAtStart(std::span<const std::int16_t> y) {
  const std::size_t n = y.size();
  if (n == 0 || y[0] != 0) return 0;
  std::size_t land = 1;
  while (land < n && y[land] == 0) ++land;
  if (land == n) return 0;
  // A step of a metre or less is no ramp: a logger at sea level.
  const int step = y[land];
  if (std::abs(step) > 1)
    while (land + 1 < n && std::abs(y[land + 1] - y[land] - step) <= 1) ++land;
  return 4 * land < n ? land : 0;
}

// The work a channel's departures may take: a few looks at every sample.
std::size_t DepartureBudget(std::size_t samples) { return 64 * samples + 64; }

// What became of a sample.
enum class SampleET : std::uint8_t { Recorded, Bridged, HeldToEnd, StepStart };

// Every departure of the channel from the value before it (follows false)
// judged by JudgeDeparture: a spike is put on the straight line across it,
// a departure held to the end takes the value before it, one from the start
// the value after it, a step stays and the values after it are judged
// against it; a step from the first value is judged again once the spikes
// after it are bridged. What became of each sample goes into *samples when
// given.
template <class Follows, class Reaches>
void HoldSpikes(std::vector<double> &y, const BoundT<Follows, Reaches> &bound,
                std::vector<SampleET> *samples = nullptr) {
  using HowET = DepartureT::HowET;
  const std::size_t n = y.size();
  if (samples) samples->assign(n, SampleET::Recorded);
  auto mark = [&](std::size_t from, std::size_t to, SampleET what) {
    if (samples) std::fill(samples->begin() + static_cast<std::ptrdiff_t>(from), samples->begin() + static_cast<std::ptrdiff_t>(to), what);
  };
  std::size_t budget = DepartureBudget(n);
  // A step followed from the first value: that value may have met the
  // levels of the side after it only through a spike of that side (a stray
  // first value, then a dropout to 0), which is bridged later on.
  bool firstStep = false;
  for (std::size_t i = 1; i < n; ++i) {
    if (bound.follows(y[i - 1], y[i])) continue;
    const DepartureT d = JudgeDeparture(y, i, bound, budget);
    switch (d.how) {
      case HowET::Followed:
        mark(i, i + 1, SampleET::StepStart);
        firstStep = firstStep || i == 1;
        break;
      case HowET::HeldToEnd:
        std::fill(y.begin() + static_cast<std::ptrdiff_t>(i), y.end(), y[i - 1]);
        mark(i, n, SampleET::HeldToEnd);
        i = n;
        break;
      case HowET::HeldFromStart:
        std::fill(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(d.end), y[d.end]);
        mark(0, d.end, SampleET::Bridged);
        break;
      case HowET::Spike:
        BridgeDeparture(y, d.begin, d.end);
        mark(d.begin, d.end, SampleET::Bridged);
        i = d.end;
        break;
    }
  }
  // Judged again with those spikes bridged: a first value that is held now
  // takes the value after it, as if it had been held at once.
  if (!firstStep || bound.follows(y[0], y[1])) return;
  const DepartureT d = JudgeDeparture(y, 1, bound, budget);
  if (d.how != HowET::HeldFromStart) return;
  std::fill(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(d.end), y[d.end]);
  mark(0, d.end, SampleET::Bridged);
  if (samples && (*samples)[1] == SampleET::StepStart) (*samples)[1] = SampleET::Recorded;
}

// The altitude's bound: a climb of at most 100 m/s, a sink of at most
// 150 m/s, over `intervals` intervals of recInt s.
auto AltitudeBound(double recInt) {
  auto within = [recInt](double before, double value, std::size_t intervals) {
    const double slope = (value - before) / (recInt * static_cast<double>(intervals));
    return slope >= -150 && slope <= 100;
  };
  return Bound([within](double before, double value) { return within(before, value, 1); }, within);
}

// The speed's bound: a change of at most 100 km/h a second, whatever the time
// between.
auto SpeedBound(double recInt) {
  auto follows = [recInt](double before, double value) { return std::fabs(value - before) / recInt <= 100; };
  return Bound(follows, [follows](double before, double value, std::size_t) { return follows(before, value); });
}

// Filter mode 1. The departures of the altitude are taken first; then the
// climb comes from the neighbouring slopes, and a sample whose bend no
// glider flies (beyond -150 .. 100 m/s) takes the value before it and the
// climb of the sample before, as does every sample of a departure held to
// the end. The bend at a step the altitude follows is flown.
void SmoothAltitudeSlopes(flDataT &f) {
  auto alt = f.Alti();
  auto climb = f.Vario();
  const double ri = f.RecInt;
  const std::size_t n = alt.size();
  std::vector<double> y = AsDoubles(alt);
  std::vector<SampleET> samples;
  HoldSpikes(y, AltitudeBound(ri), &samples);
  for (std::size_t i = 0; i < n; ++i) alt[i] = Round16(y[i]);
  auto bendFlown = [](double bend) { return bend >= -150 && bend <= 100; };
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double s1 = (alt[i] - alt[i - 1]) / ri;
    const double s2 = (alt[i + 1] - alt[i]) / ri;
    const bool step = samples[i] == SampleET::StepStart || samples[i + 1] == SampleET::StepStart;
    if (samples[i + 1] != SampleET::HeldToEnd && (step || bendFlown(s2 - s1))) {
      climb[i] = Round16((s1 + s2) * 10 / 2);
    } else {
      // A bend no glider flies: the next sample is a spike.
      alt[i + 1] = alt[i];
      climb[i] = climb[i - 1];
      if (i + 2 == n) climb[i + 1] = climb[i];
    }
  }
}

void SmoothAltitudeCurve(flDataT &f, int filterMode) {
  auto alt = f.Alti();
  auto climb = f.Vario();
  const int ri = f.RecInt;
  const std::size_t n = alt.size();
  const std::vector<double> x = SampleTimes(n, ri);
  std::vector<double> y = AsDoubles(alt);
  if (filterMode > 0) HoldSpikes(y, AltitudeBound(ri));
  akimaCurveT curve = SmoothCurve(ri, filterMode, x, y);
  // Across a step and past the last value the curve can swing beyond the
  // values (2250, 2200 at 20 s: 2198): it stays within the lowest and
  // highest value it goes through, which the log holds.
  const auto [lowest, highest] = std::minmax_element(y.begin(), y.end());
  double previous = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double value = curve ? std::clamp(AkimaCurveValue(curve, x[i]), *lowest, *highest) : y[i];
    alt[i] = Round16(value);
    climb[i] = i == 0 ? 0 : Round16((value - previous) * 10 / ri);
    previous = value;
  }
  AkimaCurveFree(curve);

  std::span<std::int16_t> aux;
  const bool speed = f.RecMode() == rmAltiSpeedEC;
  if (speed)
    aux = f.Speed();
  else if (f.RecMode() == rmAltiTempEC)
    aux = f.Temp();
  if (aux.empty()) return;
  std::vector<double> ya = AsDoubles(aux);
  if (speed && filterMode > 0) HoldSpikes(ya, SpeedBound(ri));
  curve = SmoothCurve(ri, filterMode, x, ya);
  if (!curve) return;
  for (std::size_t i = 0; i < n; ++i) {
    std::int16_t v = Round16(AkimaCurveValue(curve, x[i]));
    if (speed && v < 0) v = 0;
    aux[i] = v;
  }
  AkimaCurveFree(curve);
}

void SmoothClimbOnly(flDataT &f, int filterMode) {
  auto alt = f.Alti();
  auto climb = f.Vario();
  const int ri = f.RecInt;
  const std::size_t n = alt.size();
  if (filterMode == 1) {
    long long a = 0;
    alt[0] = 0;
    for (std::size_t i = 1; i < n; ++i) {
      a = Clamp16(a + MulDiv(climb[i], ri, 10));
      alt[i] = static_cast<std::int16_t>(a);
    }
    ShiftToMaximum(alt, f.flAMax);
    return;
  }
  const std::vector<double> x = SampleTimes(n, ri);
  akimaCurveT curve = SmoothCurve(ri, filterMode, x, AsDoubles(climb));
  double altitude = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double value = curve ? AkimaCurveValue(curve, x[i]) : climb[i];
    climb[i] = Round16(value);
    altitude += ri * value / 10;
    alt[i] = Round16(altitude);
  }
  ShiftToMaximum(alt, f.flAMax);
  if (!curve) return;
  AkimaCurveFree(curve);
  auto speed = f.Speed();
  curve = SmoothCurve(ri, filterMode, x, AsDoubles(speed));
  for (std::size_t i = 0; i < n; ++i) speed[i] = Round16(AkimaCurveValue(curve, x[i]));
  AkimaCurveFree(curve);
}

}  // namespace

akimaCurveT SmoothCurve(int recInt, int filterMode, std::span<const double> X, std::span<const double> Y) {
  switch (SmoothNeighbours(recInt, filterMode)) {
    case 5:
      return AkimaCurveCreate(X, Y, 5, 2, -1);
    case 3:
      return AkimaCurveCreate(X, Y, 3, 1, -1);
    case 2:
      return AkimaCurveCreate(X, Y, 2, 0.5, -1);
    default:
      return nullptr;
  }
}

bool AltitudeJumps(double before, double after, int recInt) { return Jumps(AltitudeBound(recInt), before, after); }

int SmoothNeighbours(int recInt, int filterMode) {
  if (filterMode <= 0 || recInt >= 30) return 0;
  return recInt < 5 ? 5 : recInt < 15 ? 3 : 2;
}

void SmoothChannels(flDataT &flight, int filterMode) {
  // An interval below 1 s comes only from a damaged recording; the slopes
  // would divide by it.
  if (flight.ValCnt() <= 2 || flight.RecInt < 1) return;
  switch (flight.RecMode()) {
    case rmAltiEC:
    case rmAltiSpeedEC:
    case rmAltiTempEC:
      // The sensor's rest is no altitude of the flight, in every mode.
      if (const std::size_t rest = SensorRestAtStart(flight.Alti())) {
        auto alt = flight.Alti();
        std::fill(alt.begin(), alt.begin() + static_cast<std::ptrdiff_t>(rest), alt[rest]);
      }
      if (filterMode == 1)
        SmoothAltitudeSlopes(flight);
      else
        SmoothAltitudeCurve(flight, filterMode);
      break;
    case rmVarioSpeedEC:
      SmoothClimbOnly(flight, filterMode);
      break;
    default:
      break;
  }
}
