// Axis scales of the barogram and the polar graph: the scale record of one
// axis, the automatic and fixed ranges by quantity, and the label spacing
// that keeps labels from overlapping.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/QBCnvLib.h"
#include "app/QBSetup.h"

// Axis kinds: the barogram's channels and the polar graph's axes.
enum scaleKindET : int {
  skTimeEC = 0,       // seconds of day
  skAltiEC = 1,       // m
  skVarioEC = 2,      // 0.1 m/s
  skSpeedEC = 3,      // km/h
  skTempEC = 4,       // degrees C
  skPolSpeedEC = 5,   // km/h
  skPolSinkEC = 6,    // 0.1 m/s
  skRatioEC = 7,      // glide ratio
};

// A drawing rectangle in pixels (Windows order: right and bottom exclusive).
struct flRectT {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const flRectT &) const = default;
};

// One axis: its range and grid step in display units and its pixels per
// display unit (0 when Max equals Min).
struct flScaleT {
  std::int32_t Min = 0;
  std::int32_t Max = 0;
  std::int32_t Step = 0;
  double Scale = 0;
  flRectT Rect;
  bool operator==(const flScaleT &) const = default;
};

// The conversion code (util/UCnvLib.h ConvertUnit) from the stored unit of
// a kind to the user's unit: ft, ft/min, mph, knots, degrees F; 0 for time
// and glide ratio.
std::uint8_t DisplayUnitCode(int kind, const qbUnitsT &units);
// A stored value in display units, rounded.
std::int32_t ToDisplayUnit(int kind, double value, const qbUnitsT &units);

// Sets Min, Max, Step and Scale of `scale` for the data range min..max
// (stored units; seconds for time) by the kind's setting of `settings`
// (0 automatic). The time axis of a record whose Min and Max are both 0 (not
// zoomed) gets a coarser step by the Time setting. Rect is kept and gives
// the pixels: its width for time and polar speed, else its height.
void ScaleAxis(int kind, std::int32_t min, std::int32_t max, flScaleT &scale, const qbScalesT &settings,
               const qbUnitsT &units);

// Every how many steps a label fits: labels `extent` pixels tall (or wide)
// at `step` x `scale` pixels apart. A scale without extent labels only its
// first step.
int LabelSpacing(int extent, std::int32_t step, double scale);

// One label of a scale strip: its text and the y of the text's bottom.
struct scaleLabelT {
  int Y = 0;
  std::string Text;
  bool operator==(const scaleLabelT &) const = default;
};
// The labels of a vertical axis, every LabelSpacing-th step from Min to Max,
// for text `textHeight` pixels tall: the value of the step, the climb in
// m/s with one decimal (ft/min whole).
std::vector<scaleLabelT> ScaleLabels(int kind, const flScaleT &scale, int textHeight, const qbUnitsT &units,
                                     const CnvLocaleT &loc = GetCnvLocale());
