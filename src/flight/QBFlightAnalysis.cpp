#include "flight/QBFlightAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "flight/QBFlightSmooth.h"
#include "flight/QBFlightTask.h"
#include "platform/geodesy/Geoframe.h"

namespace {

int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

bool NoPosition(double lon, double lat) { return lon == 0 && lat == 0; }

int PlaceElevation(flPlacesIntf &places, int placeNr) {
  auto info = places.PlaceInfo(placeNr);
  return info ? info->elevation : 0;
}

bool InSwissGrid(double lon, double lat) {
  double east = 0, north = 0;
  return NoPosition(lon, lat) || WGStoCH(lon, lat, east, north);
}

}  // namespace

void DetectTakeoffLanding(flDataT &f, int filterMode) {
  if (f.RecMode() == rmNoneEC) return;
  const int count = f.ValCnt();
  const bool fixedStart = (f.flFlags & 1) != 0;
  if (count < 1) {
    f.TOIdx = f.LdIdx = 0;
    f.TOAlt = f.LdAlt = 0;
    f.flTime = f.flRTime = 0;
    return;
  }
  auto alt = f.Alti();
  auto speed = f.Speed();
  const bool hasSpeed = f.DataTypes.Has(dtSpeedEC);
  const auto speedAt = [&](int i) { return hasSpeed ? speed[static_cast<std::size_t>(i)] : 0; };
  const auto altAt = [&](int i) { return static_cast<int>(alt[static_cast<std::size_t>(i)]); };

  int to = -1, ld = -1;
  if (fixedStart && f.RecInt > 0) to = (f.flSTime - f.flRStart) / f.RecInt;
  const int threshold = filterMode == 1 ? 15 : 5;
  const auto moves = [&](int i, int reference) { return std::abs(altAt(i) - reference) > threshold || speedAt(i) > 15; };
  // The first sample from `from` on, and the last from `from` back, that
  // moves against the altitude `ground` (that of `from` when not given);
  // count and -1 when none does.
  const auto firstMove = [&](int from, std::optional<int> ground = {}) {
    for (int j = from; j < count; ++j)
      if (moves(j, ground.value_or(altAt(from)))) return j;
    return count;
  };
  const auto lastMove = [&](int from, std::optional<int> ground = {}) {
    for (int k = from; k >= 0; --k)
      if (moves(k, ground.value_or(altAt(from)))) return k;
    return -1;
  };
  // A single fix at either end of the log (a receiver on the ground jitters
  // when the logger is switched on or off) moves the samples up to the next
  // fix, several where the fixes lie farther apart than the samples (the
  // first fix also the next one's speed), and the smoothing spreads that
  // over its neighbours. Such a movement fades away from the end: the
  // altitude goes one way sample by sample, a speed above 15 km/h falls.
  // Where it has come to rest, and the samples beyond rest at least as long
  // as it lasted and longer than the smoothing reaches, it is no take-off or
  // landing, and the search starts there. Within the thresholds the ground
  // is at rest: a receiver there jitters by a few metres and km/h.
  const int spread = std::max(1, SmoothNeighbours(f.RecInt, filterMode));
  const auto inRange = [&](int i) { return i >= 0 && i < count; };
  // Where the speed an end fix gives is highest. The last fix's way shows in
  // its own sample. The first sample's speed is 0: the first fix's way shows
  // in the next fix's speed, which the samples up to that fix rise to where
  // the fixes lie farther apart than the samples (0, 6, 12, 17, 23, 12, 0:
  // the next fix 4 s on, the one after it 2 s later), and the smoothing
  // spreads that unevenly, above and below 15 km/h (0, 12, 16, 14, 21, 15;
  // 0, 19, 25, 24, 25, 22, 17): the last of its fastest samples, up to where
  // it stays within 15 km/h for longer than the smoothing reaches.
  const auto peak = [&](int end, int step) {
    if (step < 0) return end;
    int i = end + 1;
    while (inRange(i + 1) && speedAt(i) <= 15 && speedAt(i + 1) > speedAt(i)) ++i;
    if (speedAt(i) <= 15) return end + 1;
    int fastest = i;
    for (int last = i; inRange(i) && (speedAt(i) > 15 || i - last < spread); ++i)
      if (speedAt(i) > 15) {
        last = i;
        if (speedAt(i) >= speedAt(fastest)) fastest = i;
      }
    return fastest;
  };
  // The sample, from `end` inward by `step`, where a movement from the end
  // has come to rest: the farther of where the altitude stops going one way
  // and the first sample past the peak of the speed no faster than 15 km/h.
  const auto restsAt = [&](int end, int step) {
    int altitude = end + step;
    const int way = altAt(altitude) - altAt(end);
    while (way != 0 && inRange(altitude + step) && (altAt(altitude + step) - altAt(altitude)) * way > 0) altitude += step;
    int speed = peak(end, step);
    while (inRange(speed + step) && speedAt(speed) > 15) speed += step;
    return step > 0 ? std::max(altitude, speed) : std::min(altitude, speed);
  };
  // Whether the samples from `end` up to `rest` leave the altitude of `rest`
  // the less, and go the slower from the peak of the speed on, the nearer
  // they lie to it.
  const auto fades = [&](int end, int rest) {
    const int step = end < rest ? 1 : -1;
    int before = std::abs(altAt(end) - altAt(rest));
    for (int i = end + step; i != rest; i += step) {
      const int off = std::abs(altAt(i) - altAt(rest));
      if (off > threshold && off > before) return false;
      before = off;
    }
    // Inward from the last fix the speed falls sample by sample; from the
    // peak of the first fix's it may hold where the smoothing spreads it
    // (22, 19, 19, 16).
    const int holds = step > 0 ? 1 : 0;
    int faster = 1 << 30;
    for (int i = peak(end, step); i != rest; i += step) {
      if (speedAt(i) > 15 && speedAt(i) >= faster + holds) return false;
      faster = speedAt(i) > 15 ? speedAt(i) : 0;
    }
    return true;
  };
  // The altitude of an end fix reaches the samples up to the next fix (a
  // ramp of equal changes where the fixes lie farther apart than the
  // samples, the values put between them) and, through a curve over n
  // neighbours (filter mode 2 and above), n - 1 samples more. A movement
  // passed over as the end fix's must rest from there on: where the samples
  // the end fix does not reach still move to where it came to rest, the log
  // itself moved (a receiver at 20 s wandering by 30 m before the take-off
  // reads so with its first fix or without it).
  const int carried = filterMode >= 2 ? std::max(0, SmoothNeighbours(f.RecInt, filterMode) - 1) : 0;
  const auto restsBeyondReach = [&](int end, int rest) {
    const int step = end < rest ? 1 : -1;
    const int change = altAt(end + step) - altAt(end);
    int reach = end + step;
    while (change != 0 && reach != rest && std::abs(altAt(reach + step) - altAt(reach) - change) <= 1) reach += step;
    for (int i = reach + carried * step; i * step < rest * step; i += step)
      if (std::abs(altAt(i) - altAt(rest)) > threshold) return false;
    return true;
  };
  // A lasting step of the altitude on the ground (a pressure sensor set
  // again) is no movement. `moved`, the first sample seen from `from` going
  // by `step` that moves, is the edge of such a step when from there the
  // altitude goes one way, over no more samples than the smoothing spreads
  // one change over, by a change no glider flies in one interval
  // (AltitudeJumps), at ground speed, and the ground rests on both sides of
  // it at least as long as the step lasts and longer than the smoothing
  // reaches. Then `from` becomes the first sample of the ground beyond the
  // step, `ground` the altitude the search held less the step, and `moved`
  // the first sample from there that moves against it (-1 or count where
  // none does); true when it was such a step.
  const auto passStep = [&](int &from, int &ground, int &moved, int step) {
    const int edge = moved - step;
    if (!inRange(edge)) return false;
    const int way = altAt(moved) - altAt(edge);
    if (way == 0) return false;
    int far = moved;
    while (inRange(far + step) && (altAt(far + step) - altAt(far)) * way > 0) far += step;
    const int length = std::abs(far - edge), least = std::max(length, spread + 1);
    if (length > 2 * spread || !AltitudeJumps(altAt(edge), altAt(far), f.RecInt)) return false;
    for (int i = edge; i != far + step; i += step)
      if (speedAt(i) > 15) return false;
    const int beyond = ground - (altAt(edge) - altAt(far));
    const int next = step > 0 ? firstMove(far, beyond) : lastMove(far, beyond);
    if (std::abs(edge - from) + 1 < least || std::abs(next - far) < least) return false;
    from = far;
    ground = beyond;
    moved = next;
    return true;
  };
  // The first fix reaches at least its own sample, the next one's speed and
  // their neighbours in the smoothing; the last fix its own sample and its
  // neighbours. Beyond a movement from the end the samples rest at least as
  // long as the movement, and at least one more than the smoothing reaches.
  if (to < 0) {
    int j = firstMove(0), from = 0;
    if (j < count && count > 4 * (spread + 1)) {
      const int reference = std::max(restsAt(0, 1), spread + 1);
      if (j < reference && count > 4 * reference && fades(0, reference) && restsBeyondReach(0, reference)) {
        const int beyond = firstMove(reference);
        if (beyond < count && beyond - reference >= reference) {
          j = beyond;
          from = reference;
        }
      }
    }
    int ground = altAt(from);
    while (j < count && passStep(from, ground, j, 1)) continue;
    if (j < count) to = std::max(j - 1, 0);
  }
  ld = lastMove(count - 1);
  int from = count - 1;
  if (ld >= 0 && count > 4 * (spread + 1)) {
    const int rest = restsAt(count - 1, -1), length = count - 1 - rest;
    const int reference = std::min(rest, count - 1 - spread);
    if (ld >= reference && count > 4 * (count - 1 - reference + 1) && fades(count - 1, reference) &&
        restsBeyondReach(count - 1, reference)) {
      const int beyond = lastMove(reference);
      if (beyond >= 0 && reference - beyond >= std::max(length, spread + 1)) {
        ld = beyond;
        from = reference;
      }
    }
  }
  int ground = altAt(from);
  while (ld >= 0 && passStep(from, ground, ld, -1)) continue;
  if (to < 0 || to >= count - 2) to = 0;
  if (ld <= 1 || ld >= count) ld = count - 1;
  if (to >= ld) {
    to = 0;
    ld = count - 1;
  }
  f.TOIdx = to;
  f.LdIdx = ld;
  f.flTime = (ld - to) * f.RecInt;
  if (!fixedStart) f.flSTime = to * f.RecInt + f.flRStart;
  f.flRTime = (count - 1) * f.RecInt;
  f.TOAlt = altAt(to);
  f.LdAlt = altAt(ld);
}

void AssignNearestPlaces(flDataT &f, flPlacesIntf &places) {
  if (!f.DataTypes.Has(dtTrackEC) || f.ValCnt() < 1) return;
  auto track = f.Track();
  const auto fix = [&](int i) { return track[static_cast<std::size_t>(std::clamp(i, 0, f.ValCnt() - 1))]; };
  if (f.flSPlace() == 0) {
    const flTrackRecT t = fix(f.TOIdx);
    f.SetSPlace(places.FindNearestPlace(t.trLon, t.trLat, kNearestPlaceKm));
  }
  if (f.flLPlace() == 0) {
    const flTrackRecT t = fix(f.LdIdx);
    f.SetLPlace(places.FindNearestPlace(t.trLon, t.trLat, kNearestPlaceKm));
  }
  for (flWPRecT &wp : f.WP())
    if (wp.wpPlNr == 0) wp.wpPlNr = places.FindNearestPlace(wp.wpLon, wp.wpLat, kNearestPlaceKm);
}

void CorrectAltitude(flDataT &f, flPlacesIntf &places) {
  f.TOElev = PlaceElevation(places, f.flSPlace());
  f.LdElev = PlaceElevation(places, f.flLPlace());
  f.AltOffset = 0;
  f.AltDrift = 0;
  const bool both = f.TOElev != 0 && f.LdElev != 0;
  if (f.RecMode() != rmNoneEC) {
    if (f.TOElev != 0)
      f.AltOffset = f.TOElev - f.TOAlt;
    else if (f.LdElev != 0)
      f.AltOffset = f.LdElev - f.LdAlt;
    if (f.LdIdx != f.TOIdx && both)
      f.AltDrift = static_cast<double>(f.LdElev - (f.LdAlt + f.AltOffset)) / (f.LdIdx - f.TOIdx);
  }
  if (both) {
    f.flADiff = f.TOElev - f.LdElev;
  } else {
    f.TOElev = f.TOAlt;
    f.LdElev = f.LdAlt;
    f.flADiff = f.TOAlt - f.LdAlt;
  }
}

int CorrectedAltitude(const flDataT &f, int sampleIndex, int altitude) {
  const int base = altitude + f.AltOffset;
  if (sampleIndex < f.TOIdx) return base;
  // The drift counts from the start of the recording, as the KML export
  // applies it, so stored maxima and gains stay as they were computed.
  return base + RoundEven(f.AltDrift * std::min(sampleIndex, f.LdIdx));
}

int CalcStatistics(flDataT &f, int coordSetting) {
  if (f.RecMode() != rmNoneEC) {
    f.AltMax = -29999;
    f.AltMin = 29999;
    f.flAGain = 0;
    f.VarioMax = f.VarioMin = f.SpeedMax = f.SpeedMin = f.TempMax = f.TempMin = 0;
    const bool vario = f.DataTypes.Has(dtVarioEC), speed = f.DataTypes.Has(dtSpeedEC),
               temp = f.DataTypes.Has(dtTempEC);
    const int from = std::max(f.TOIdx, 0), to = std::min(f.LdIdx, f.ValCnt() - 1);
    int previous = 0;
    for (int i = from; i <= to; ++i) {
      const auto s = static_cast<std::size_t>(i);
      const int c = CorrectedAltitude(f, i, f.Alti()[s]);
      f.AltMax = std::max(f.AltMax, c);
      f.AltMin = std::min(f.AltMin, c);
      if (i > from && c > previous) f.flAGain += c - previous;
      previous = c;
      if (vario) {
        f.VarioMax = std::max<int>(f.VarioMax, f.Vario()[s]);
        f.VarioMin = std::min<int>(f.VarioMin, f.Vario()[s]);
      }
      if (speed) {
        f.SpeedMax = std::max<int>(f.SpeedMax, f.Speed()[s]);
        f.SpeedMin = std::min<int>(f.SpeedMin, f.Speed()[s]);
      }
      if (temp) {
        f.TempMax = std::max<int>(f.TempMax, f.Temp()[s]);
        f.TempMin = std::min<int>(f.TempMin, f.Temp()[s]);
      }
    }
    // A recording without samples has no extremes to show.
    if (from > to) f.AltMax = f.AltMin = 0;
    f.flAMax = f.AltMax;
  }

  if (coordSetting != 0) return coordSetting;
  if (f.DataTypes.Has(dtTrackEC))
    for (const flTrackRecT &t : f.Track())
      if (!InSwissGrid(t.trLon, t.trLat)) return 1;
  for (const flWPRecT &wp : f.WP())
    if (!InSwissGrid(wp.wpLon, wp.wpLat)) return 1;
  return 0;
}

void GetPlacePosition(flPlacesIntf &places, int placeNr, double &lon, double &lat) {
  if (placeNr <= 0) return;
  if (auto info = places.PlaceInfo(placeNr)) {
    lon = info->lon;
    lat = info->lat;
  }
}

double PointDistance(double lon1, double lat1, double lon2, double lat2) {
  if (NoPosition(lon1, lat1) || NoPosition(lon2, lat2)) return 0;
  double d = 0, c1 = 0, c2 = 0;
  return WGSDist(lon1, lat1, lon2, lat2, d, c1, c2) ? d : 0;
}

int RecomputeFlight(flDataT &flight, flPlacesIntf &places, int coordSetting) {
  AssignNearestPlaces(flight, places);
  CorrectAltitude(flight, places);
  const int format = CalcStatistics(flight, coordSetting);
  ScoreTask(flight, places);
  return format;
}
