#include "flight/QBFlightSmooth.h"

#include <algorithm>
#include <cmath>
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

// How a departure of a channel ends: the samples from its first one up to
// `end` (not included) left the value before them.
struct DepartureT {
  enum class HowET {
    Spike,      // the values came back: the samples lie on the straight line
                // from the value before the departure to the value after it
    HeldToEnd,  // the samples take the value before it to the end
    Followed    // a step: the samples stay as they are
  };
  std::size_t end = 0;
  HowET how = HowET::Followed;
};

// The bound of a channel, from one sample to the next and over a stretch.
// follows(held, value): value may come one interval after held.
// reaches(held, value, intervals): value may come that many intervals after
// held (a climb kept up for the time between); false where the bound does
// not grow with the time (the speed).
template <class Follows, class Reaches>
struct BoundT {
  Follows follows;
  Reaches reaches;
};

template <class Follows, class Reaches>
BoundT<Follows, Reaches> Bound(Follows follows, Reaches reaches) {
  return {follows, reaches};
}

// How the departure of the values from y[from] on, which left y[from - 1],
// ends: decided from both sides, however long it lasts. A spike, when
// - a value comes back within bound of y[from - 1]: a dropout (a sensor
//   that wrote 0 for minutes), a glitch;
// - or the values jump back towards y[from - 1] to a value within reach of
//   it over the time between, which the value after it follows: a dropout
//   after which the aircraft is higher or lower than before it.
// A departure that lasts to the end of the recording has no way back to
// show. It is a step (Followed) when its level is one the values had
// before the jump (a ramp that dropped back), or when it lasts at least as
// long as the recording before it; else it is held to the end (a sensor
// that failed in the last minute). `budget` counts the samples looked at;
// once it is spent (only a channel of values that jump all over gets there)
// every departure is a step, so that the work stays linear in the samples.
template <class Values, class Follows, class Reaches>
DepartureT JudgeDeparture(const Values &y, std::size_t from, const BoundT<Follows, Reaches> &bound,
                          std::size_t &budget) {
  using HowET = DepartureT::HowET;
  const std::size_t n = y.size();
  const double held = y[from - 1];
  for (std::size_t j = from + 1; j < n; ++j) {
    if (budget == 0) return {n, HowET::Followed};
    --budget;
    const double value = y[j], before = y[j - 1];
    if (bound.follows(held, value)) return {j, HowET::Spike};
    // A ramp of values put between two fixes far apart jumps back twice:
    // the way back ends where the values go on from.
    if (!bound.follows(before, value) && std::fabs(value - held) < std::fabs(before - held) &&
        bound.reaches(held, value, j - from + 1) && (j + 1 == n || bound.follows(value, y[j + 1])))
      return {j, HowET::Spike};
  }
  // Seen from after the jump: the values before it come back to its level.
  for (std::size_t k = from - 1; k-- > 0;) {
    if (budget == 0) return {n, HowET::Followed};
    --budget;
    if (bound.follows(y[k], y[from])) return {n, HowET::Followed};
  }
  return {n, n - from < from ? HowET::HeldToEnd : HowET::Followed};
}

void Store(double &to, double v) { to = v; }
void Store(std::int16_t &to, double v) { to = Round16(v); }

// The samples of a departure from `from` up to `end` on the straight line
// from y[from - 1] to y[end].
template <class Values>
void BridgeDeparture(Values &y, std::size_t from, std::size_t end) {
  const double a = y[from - 1], b = y[end];
  const double span = static_cast<double>(end - from + 1);
  for (std::size_t k = from; k < end; ++k) Store(y[k], a + (b - a) * static_cast<double>(k - from + 1) / span);
}

// The work a channel's departures may take: a few looks at every sample.
std::size_t DepartureBudget(std::size_t samples) { return 64 * samples + 64; }

// Every departure of the channel from the value before it (follows(held,
// value) false) judged by JudgeDeparture: a spike is put on the straight
// line across it, a departure held to the end takes the value before it, a
// step stays and the values after it are judged against it.
template <class Follows, class Reaches>
void HoldSpikes(std::vector<double> &y, const BoundT<Follows, Reaches> &bound) {
  using HowET = DepartureT::HowET;
  std::size_t budget = DepartureBudget(y.size());
  for (std::size_t i = 1; i < y.size(); ++i) {
    if (bound.follows(y[i - 1], y[i])) continue;
    const DepartureT d = JudgeDeparture(y, i, bound, budget);
    if (d.how == HowET::Followed) continue;
    if (d.how == HowET::HeldToEnd)
      std::fill(y.begin() + static_cast<std::ptrdiff_t>(i), y.end(), y[i - 1]);
    else
      BridgeDeparture(y, i, d.end);
    i = d.end;
  }
}

// The altitude's bound: a climb of at most 100 m/s, a sink of at most
// 150 m/s, over `intervals` intervals of recInt s.
auto AltitudeBound(double recInt) {
  auto within = [recInt](double held, double value, std::size_t intervals) {
    const double slope = (value - held) / (recInt * static_cast<double>(intervals));
    return slope >= -150 && slope <= 100;
  };
  return Bound([within](double held, double value) { return within(held, value, 1); }, within);
}

// The speed's bound: a change of at most 100 km/h a second, whatever the time
// between.
auto SpeedBound(double recInt) {
  return Bound([recInt](double held, double value) { return std::fabs(value - held) / recInt <= 100; },
               [](double, double, std::size_t) { return false; });
}

void SmoothAltitudeSlopes(flDataT &f) {
  using HowET = DepartureT::HowET;
  auto alt = f.Alti();
  auto climb = f.Vario();
  const double ri = f.RecInt;
  const std::size_t n = alt.size();
  auto bendFlown = [](double bend) { return bend >= -150 && bend <= 100; };
  // After a held sample the bend is the slope from the held value: the
  // altitude's bound.
  const auto bound = AltitudeBound(ri);
  std::size_t budget = DepartureBudget(n);
  std::size_t heldTo = 0;  // from it on, samples are no longer held
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double s1 = (alt[i] - alt[i - 1]) / ri;
    double s2 = (alt[i + 1] - alt[i]) / ri;
    bool flown = bendFlown(s2 - s1);
    if (!flown && i + 1 >= heldTo) {
      // A bend no glider flies: sample i + 1 leaves alt[i].
      const DepartureT d = JudgeDeparture(alt, i + 1, bound, budget);
      if (d.how == HowET::HeldToEnd) {
        heldTo = d.end;
      } else {
        if (d.how == HowET::Spike) {
          BridgeDeparture(alt, i + 1, d.end);
          s2 = (alt[i + 1] - alt[i]) / ri;
        }
        flown = true;
      }
    }
    if (flown) {
      climb[i] = Round16((s1 + s2) * 10 / 2);
    } else {
      // A departure held to the end: the next sample takes the value before it.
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
  double previous = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double value = curve ? AkimaCurveValue(curve, x[i]) : y[i];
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
