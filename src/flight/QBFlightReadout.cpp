/*
 * Turns barogram samples into the read-out panel's texts, and moves the time axis for zooming and
 * scrolling. CursorReadout clamps both sample indices, then builds the time, altitude, climb,
 * speed or temperature, and track rows, each with its anchor-to-current difference. Positions are
 * formatted under coordFormatScopeT, which swaps the process-wide coordinate format for the
 * flight's own and restores the user's when the scope ends. ZoomDragAction decides what a drag
 * means, ZoomedTimeAxis rescales the axis from the samples under the drag's ends, and
 * ScrollTimeAxis keeps a scrolled axis within the recording.
 */
#include "flight/QBFlightReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/QBCnvLib.h"
#include "flight/QBTrackGeom.h"
#include "platform/geodesy/Geoframe.h"
#include "util/UCnvLib.h"

namespace {

// The time of a difference with seconds; "" for 0.
std::string DiffTime(std::int32_t secs) { return secs == 0 ? std::string() : SecToTimeStr(secs, true); }

// Positions are shown in the flight's format: the user's choice stands
// aside for the call.
class coordFormatScopeT {
 public:
  // The global format is saved before it is changed, so the destructor restores the user's choice
  // even on an early return.
  explicit coordFormatScopeT(int format) : saved_(Units().CoordFormat) {
    Units().CoordFormat = static_cast<std::uint8_t>(format);
  }
  ~coordFormatScopeT() { Units().CoordFormat = saved_; }

 private:
  std::uint8_t saved_;
};

}  // namespace

std::string ChartPositionText(double x, double y, const chartFrameT &frame) {
  double lon = 0, lat = 0;
  // The conversion runs before the scope is opened, so only the formatting sees the flight's
  // format.
  ChartToWgs(x, y, frame, lon, lat);
  coordFormatScopeT scope(frame.Coord);
  return PositionToStr(true, lon, lat);
}

std::string GlideRatioText(std::int32_t speed, std::int32_t climb, const CnvLocaleT &loc) {
  if (climb >= 0) return "--";
  // Climb is in 0.1 m/s, so climb * 0.36 is in km/h: a speed of 90 and a climb of -10 give 90 /
  // 3.6 = 25.0.
  return FloatToLocalStr(1, std::abs(speed / (climb * 0.36)), loc);
}

readoutT CursorReadout(const baroViewT &v, std::int32_t anchor, std::int32_t current, int flightCoord) {
  readoutT r;
  const flDataT &f = *v.Flight;
  if (f.ValCnt() == 0) return r;
  // Out-of-range indices are pulled onto the first or last sample rather than rejected.
  anchor = std::clamp(anchor, 0, f.ValCnt() - 1);
  current = std::clamp(current, 0, f.ValCnt() - 1);
  const auto cur = static_cast<std::size_t>(current), anc = static_cast<std::size_t>(anchor);
  const std::int32_t t = SampleTime(f, current);
  r.DayTime = SecToTimeStrDays(t, true);
  r.FlightTime = SecToTimeStr(t - f.flSTime, true);
  r.Airborne = current >= f.TOIdx && current <= f.LdIdx;
  const std::int32_t dt = (current - anchor) * f.RecInt;
  r.FlightTimeDiff = DiffTime(dt);

  const int altCur = v.CorrectedAlt(current), altAnc = v.CorrectedAlt(anchor);
  r.Alti = AltiToStr(altCur, false, true);
  r.AltiDiff = AltiToStr(altCur - altAnc, false, true);
  const std::int32_t climb = f.Vario()[cur];
  r.Vario = VarioToStr(climb, false, true);
  r.Climbing = climb >= 0;
  // Altitude over seconds, times 10, gives 0.1 m/s: 50 m in 100 s reads 5, that is 0.5 m/s; the
  // same sample for both gives 0.
  const double mean = dt == 0 ? 0 : std::round((altCur - altAnc) / static_cast<double>(std::abs(dt)) * 10);
  r.VarioDiff = VarioToStr(mean, false, true);

  if (f.DataTypes.Has(dtSpeedEC)) {
    r.HasAux = true;
    r.Aux = SpeedToStr(f.Speed()[cur], false, true);
    r.AuxDiff = GlideRatioText(f.Speed()[cur], climb, GetCnvLocale());
  } else if (f.DataTypes.Has(dtTempEC)) {
    r.HasAux = true;
    r.Aux = TempToStr(f.Temp()[cur], false, true);
    // A difference of temperatures converts without the scale's offset.
    const int diff = f.Temp()[cur] - f.Temp()[anc];
    // Unit 1 scales the difference by 1.8, so a difference of 5 degrees reads 9.
    r.AuxDiff = Units().TempUnit == 1 ? std::to_string(std::lround(diff * 1.8)) : std::to_string(diff);
  }
  if (f.DataTypes.Has(dtTrackEC) && !f.Track().empty()) {
    r.HasTrack = true;
    const flTrackRecT &a = f.Track()[anc], &c = f.Track()[cur];
    double km = 0, c1 = 0, c2 = 0;
    // A distance that cannot be computed shows as 0; DistToStr is given metres.
    if (!WGSDist(a.trLon, a.trLat, c.trLon, c.trLat, km, c1, c2)) km = 0;
    r.Dist = DistToStr(static_cast<int>(std::lround(km * 1000)), false, true);
    coordFormatScopeT scope(flightCoord);
    r.Pos1 = PositionToStr(true, a.trLon, a.trLat);
    r.Pos2 = PositionToStr(true, c.trLon, c.trLat);
  }
  return r;
}

zoomActionET ZoomDragAction(int x0, int x1) {
  // A drag of 4 pixels or less counts as a click; a drag that ends left of its start shows the
  // whole flight.
  if (std::abs(x1 - x0) <= 4) return zaNothing;
  return x1 <= x0 ? zaWholeFlight : zaZoomIn;
}

flScaleT ZoomedTimeAxis(const baroViewT &v, int x0, int x1, const flRectT &altiRect) {
  flScaleT time = v.Time;
  time.Rect = altiRect;
  const std::int32_t t0 = SampleTime(*v.Flight, PixelSample(v, skTimeEC, x0).Index);
  const std::int32_t t1 = SampleTime(*v.Flight, PixelSample(v, skTimeEC, x1).Index);
  // A zoomed axis keeps its fine step even when it began at time 0.
  if (time.Min == 0 && time.Max == 0) time.Max = 1;
  ScaleAxis(skTimeEC, t0, t1, time, v.Settings, v.Units);
  return time;
}

bool ScrollTimeAxis(const flDataT &f, flScaleT &time, std::int32_t d) {
  if (d == 0 || time.Step <= 0) return false;
  // The bounds are the recording rounded out to whole steps: step 600, start 3700 and length 5000
  // give 3600 and 9000.
  const std::int32_t lo = (f.flRStart / time.Step) * time.Step;
  const std::int32_t hi = ((f.flRStart + f.flRTime) / time.Step + 1) * time.Step;
  const std::int32_t width = time.Max - time.Min;
  std::int32_t min = time.Min - d;
  // The upper bound is applied first, so an axis wider than the recording stays pinned at the
  // lower one. A positive d moves the axis to earlier times.
  if (min + width > hi) min = hi - width;
  if (min < lo) min = lo;
  if (min == time.Min) return false;
  time.Min = min;
  time.Max = min + width;
  return true;
}
