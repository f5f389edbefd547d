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

// The longest a spike lasts, s: a value that jumps away and stays away
// longer is a step of the recording (the receiver's solution moved, a
// stretch without fixes ended), which the channel then follows. At least
// one sample.
constexpr int kSpikeSeconds = 10;

std::size_t SpikeSamples(int recInt) { return static_cast<std::size_t>(std::max(1, kSpikeSeconds / recInt)); }

// Whether the values after y[from], which jumped away from it at from + 1,
// come back within `most` samples (or the recording ends first): from + 1
// is then the first sample of a spike. comesBack(held, value) tells a
// value that may follow `held`.
template <class Values, class ComesBack>
bool SpikeEnds(const Values &y, std::size_t from, std::size_t most, ComesBack comesBack) {
  for (std::size_t j = from + 2; j <= from + 1 + most; ++j)
    if (j >= y.size() || comesBack(y[from], y[j])) return true;
  return false;
}

// Every run of values that jump away from the value before them
// (follows(held, value) false) and come back within `most` samples takes
// that value: the spikes of a channel. A run that does not come back is a
// step and stays as it is; the values after it are judged against it.
template <class Follows>
void HoldSpikes(std::vector<double> &y, std::size_t most, Follows follows) {
  for (std::size_t i = 1; i < y.size(); ++i) {
    if (follows(y[i - 1], y[i]) || !SpikeEnds(y, i - 1, most, follows)) continue;
    for (; i < y.size() && !follows(y[i - 1], y[i]); ++i) y[i] = y[i - 1];
  }
}

void SmoothAltitudeSlopes(flDataT &f) {
  auto alt = f.Alti();
  auto climb = f.Vario();
  const double ri = f.RecInt;
  const std::size_t n = alt.size();
  auto bendFlown = [](double bend) { return bend >= -150 && bend <= 100; };
  // After a held sample the bend is the slope from the held value.
  auto comesBack = [&](double held, double value) { return bendFlown((value - held) / ri); };
  bool holding = false;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double s1 = (alt[i] - alt[i - 1]) / ri;
    const double s2 = (alt[i + 1] - alt[i]) / ri;
    if (bendFlown(s2 - s1) || (!holding && !SpikeEnds(alt, i, SpikeSamples(f.RecInt), comesBack))) {
      climb[i] = Round16((s1 + s2) * 10 / 2);
      holding = false;
    } else {
      // A bend no glider flies: the next sample is a spike.
      alt[i + 1] = alt[i];
      climb[i] = climb[i - 1];
      if (i + 2 == n) climb[i + 1] = climb[i];
      holding = true;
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
  if (filterMode > 0)
    HoldSpikes(y, SpikeSamples(ri), [ri](double held, double value) {
      const double slope = (value - held) / ri;
      return slope >= -150 && slope <= 100;
    });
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
  if (speed && filterMode > 0)
    HoldSpikes(ya, SpikeSamples(ri), [ri](double held, double value) { return std::fabs(value - held) / ri <= 100; });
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
  if (filterMode <= 0 || recInt >= 30) return nullptr;
  if (recInt < 5) return AkimaCurveCreate(X, Y, 5, 2, -1);
  if (recInt < 15) return AkimaCurveCreate(X, Y, 3, 1, -1);
  return AkimaCurveCreate(X, Y, 2, 0.5, -1);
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
