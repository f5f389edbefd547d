// The barogram's geometry without a window: samples and times, samples and
// pixels, the colours of altitude and climb, the data ranges of the axes,
// the graph layout, the time grid, the marks and the curves as runs of one
// colour. The drawing (flight/gui/QBFlightDraw.h) paints what these give.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flight/QBGlobal.h"
#include "flight/QBScaleAxis.h"

struct flPointT {
  int X = 0, Y = 0;
  bool operator==(const flPointT &) const = default;
};

// The corrected altitude of sample `index` whose recorded altitude is
// `altitude` (the flight window's altitude correction); empty: recorded.
using correctedAltFnT = std::function<int(int index, int altitude)>;

// What the barogram of one flight is drawn from.
struct baroViewT {
  const flDataT *Flight = nullptr;
  flScaleT Time;  // the time axis (seconds of day)
  qbScalesT Settings;
  qbUnitsT Units;
  correctedAltFnT Corrected;

  int CorrectedAlt(int index) const;
};

// flRStart + index x RecInt.
std::int32_t SampleTime(const flDataT &f, std::int32_t index);
// The sample nearest to time `t` (halves away from the start), clamped to
// 0 .. ValCnt - 1 when `clamp`. A flight without recording interval gives
// sample 0.
std::int32_t SampleAt(const flDataT &f, std::int32_t t, bool clamp);

// The x of sample `index` on the time axis.
int SampleX(const baroViewT &v, std::int32_t index);
// The point of sample `index` of channel `kind` on an axis `scale`: y of the
// value in display units, kept inside the rect; time (kind 0) lies on the
// bottom. Altitude is the corrected one unless `raw`.
flPointT SamplePoint(const baroViewT &v, int kind, const flScaleT &scale, std::int32_t index, bool raw = false);
// The y of display value `value` on `scale`, kept inside the rect.
int ValueY(const flScaleT &scale, double value);
// The sample under x (clamped) and the raw value of channel `kind` there
// (0 for time and kinds without a channel).
struct pixelSampleT {
  std::int32_t Index = 0;
  std::int32_t Value = 0;
};
pixelSampleT PixelSample(const baroViewT &v, int kind, int x);

// Colour of a corrected altitude: bands of 500 m (Alti 1), 1000 m (Alti 2)
// or AltMax / 6 but at least 100 m from blue through aqua, lime, yellow, red
// and fuchsia; silver above the sixth band.
flColorT AltitudeColor(std::int32_t altitude, int altiSetting, std::int32_t altMax);
// Colour of a climb (0.1 m/s): grey at 0, toward red for climb and blue for
// sink, full at the limits (-50/50 for Vario 1, -100/100 for 2, else the
// flight's extremes). Beyond a limit, or with a limit of 0, full strength.
flColorT ClimbColor(std::int32_t climb, int varioSetting, std::int32_t varioMin, std::int32_t varioMax);
// The pens of a channel before the printer's colour mapping.
void ChannelColors(int kind, flColorT &positive, flColorT &negative);

// The data range of an axis (stored units): time the recording, the
// channels their extremes widened by the visible extra channels of that
// kind. False for kinds the barogram does not draw.
bool ChannelRange(flDataT &f, int kind, std::int32_t &min, std::int32_t &max);
// The rect of a graph `width` x `height` with text `textHeight` tall: the
// right 5 pixels left free and text room kept at top and bottom.
flRectT GraphRect(int width, int height, int textHeight);

// Heights of the three stacked graphs in `height` pixels.
struct baroHeightsT {
  int Alti = 0, Vario = 0, Aux = 0;
  bool operator==(const baroHeightsT &) const = default;
};
baroHeightsT BaroHeights(int height, bool varioShown, bool auxShown);

// The vertical time grid of a graph from `start` to `end` (seconds of day):
// one entry per step position left of the rect's right edge; Line for the
// inner positions; Label for those at round times of day, every 1, 2, 5,
// 10, 15, 20 or 30 minutes, 1, 2, 3, 6 or 12 hours or whole days, the
// first of these that leaves labels `labelWidth` wide room (12h00, 13h00,
// never 12h10, 13h10).
struct timeTickT {
  int X = 0;
  std::int32_t Time = 0;
  bool Line = false;
  bool Label = false;
};
std::vector<timeTickT> TimeGrid(const flScaleT &time, std::int32_t start, std::int32_t end, int labelWidth);

// The horizontal grid: y of every k-th step value strictly inside the
// axis; Zero for the line at value 0.
struct gridLineT {
  int Y = 0;
  bool Zero = false;
};
std::vector<gridLineT> ValueGrid(const flScaleT &scale, int textHeight);

// The marks of the altitude graph at their samples' points.
struct markShapeT {
  enum kindET { Join, Event, Range, NoFix } Kind = Event;
  flRectT Box;  // in pixels; `unit` pixels per size step
};
std::vector<markShapeT> MarkShapes(const baroViewT &v, const flScaleT &alti, int unit);

// A curve as runs of one colour: each run is a polyline. Outline runs
// (altitude and climb) get a thin black line over them.
struct curveRunT {
  flColorT Color = 0;
  std::vector<flPointT> Points;
};
struct curveT {
  std::vector<curveRunT> Runs;
  int Width = 1;
  bool Outline = false;
};
// The main channel `kind` from sample `first` to `last` (inclusive, both
// clamped). Samples before a data-start first mark are left out; speed is
// 0 outside take-off .. landing; the temperature of a flight not recorded
// in rmAltiTempEC is not drawn.
curveT ChannelCurve(const baroViewT &v, int kind, const flScaleT &scale, std::int32_t first, std::int32_t last);
// An extra channel of kind 1, 2 or 3 (altitude, speed, temperature) in its
// colour, same samples.
curveT ExtraCurve(const baroViewT &v, const FlExtDataCT &channel, const flScaleT &scale, std::int32_t first,
                  std::int32_t last);
// The scale kind of an extra channel's kind (1 altitude, 2 speed, 3
// temperature); -1 for others.
int ExtraKindToScale(int extKind);
// The extra channels of kind `extKind` (visible ones only when
// `onlyVisible`) in list order, with the colours they have.
std::vector<const FlExtDataCT *> ExtrasOfKind(const flDataT &f, int extKind, bool onlyVisible);

// The short form of a side title too long for its strip: the code in
// parentheses that ends it ("ground speed (GSP)" gives "GSP"); empty when
// it ends in none.
std::string ShortSideTitle(const std::string &title);

// Where the waypoints stand on the altitude graph: first at take-off,
// last at landing, the others at their time; only those strictly inside the
// rect and of kind 0 or more.
struct baroWaypointT {
  std::size_t Index = 0;
  flPointT At;
  std::string Label;  // TaskPointLabel, empty for kind 0
};
std::vector<baroWaypointT> BaroWaypoints(const baroViewT &v, const flScaleT &alti);
