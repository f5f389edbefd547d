// What the barogram's cursor reads out between an anchor and a current
// sample, and the zoom and scrolling of the time axis, without a window.
#pragma once

#include <cstdint>
#include <string>

#include "flight/QBBaroGeom.h"
#include "flight/QBTrackGeom.h"

// The texts of the read-out panel.
struct readoutT {
  std::string DayTime;        // time of day of the current sample, with seconds
  std::string FlightTime;     // since take-off, "-" before
  bool Airborne = false;      // current sample between take-off and landing
  std::string FlightTimeDiff; // current - anchor, empty for the same sample
  std::string Alti, AltiDiff; // corrected altitude and its difference
  std::string Vario;          // climb sample at current
  bool Climbing = false;      // the climb is 0 or more
  std::string VarioDiff;      // mean climb from anchor to current
  bool HasAux = false;        // speed or temperature row
  std::string Aux, AuxDiff;   // speed and glide ratio, or temperature and its difference
  bool HasTrack = false;
  std::string Dist, Pos1, Pos2;  // distance anchor-current, their positions
};

// The read-out for anchor and current samples of v's flight, positions in
// the flight's coordinate format. Units and locale are the process-wide ones.
readoutT CursorReadout(const baroViewT &v, std::int32_t anchor, std::int32_t current, int flightCoord);

// The position under the mouse on the track chart (chart values x, y in
// `frame`) in the flight's coordinate format: a Swiss-grid user sees a
// flight shown in degrees in degrees.
std::string ChartPositionText(double x, double y, const chartFrameT &frame);

// The glide ratio of speed (km/h) over sink (0.1 m/s) as "%.1f"; "--" when
// the climb is not negative.
std::string GlideRatioText(std::int32_t speed, std::int32_t climb, const CnvLocaleT &loc = GetCnvLocale());

// What a zoom drag from x0 to x1 does.
enum zoomActionET { zaNothing, zaWholeFlight, zaZoomIn };
zoomActionET ZoomDragAction(int x0, int x1);
// The time axis after a zoom drag to the right: the altitude graph's rect,
// the times of the samples under x0 and x1.
flScaleT ZoomedTimeAxis(const baroViewT &v, int x0, int x1, const flRectT &altiRect);

// Moves the time axis by -d seconds within the recording widened to whole
// steps; false (and `time` unchanged) when it cannot move.
bool ScrollTimeAxis(const flDataT &f, flScaleT &time, std::int32_t d);
