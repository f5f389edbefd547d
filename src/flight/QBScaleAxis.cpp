/*
 * Computes axis ranges, steps and pixel scales for the graph axes and the labels drawn along them.
 * ScaleAxis picks a step by the quantity kind and the user's unit, then takes either a fixed range
 * from the scale settings or the data's range rounded outward to whole steps, and sets Scale to
 * pixels per display unit. ScaleLabels then uses that Step, Min, Max and Scale, and LabelSpacing
 * thins the labels so that neighbours lie more than a text height apart.
 */
#include "flight/QBScaleAxis.h"

#include <cmath>
#include <limits>

#include "util/UCnvLib.h"

namespace {

// Tables by the user's unit of the quantity (index), in display units.
constexpr std::int32_t kAltiStep[] = {100, 200};
constexpr std::int32_t kAltiMax[2][2] = {{3000, 10000}, {6000, 20000}};
constexpr std::int32_t kVarioStep[] = {10, 2000};
constexpr std::int32_t kVarioLimit[2][2] = {{50, 10000}, {100, 20000}};
constexpr std::int32_t kSpeedStep[] = {5, 2, 2};
constexpr std::int32_t kSpeedRange[3][3][2] = {
    {{10, 60}, {5, 35}, {5, 35}}, {{20, 120}, {10, 70}, {10, 70}}, {{40, 240}, {20, 140}, {20, 140}}};
constexpr std::int32_t kTempStep[] = {5, 10};
constexpr std::int32_t kRatioStep[] = {1, 2, 5, 10};
constexpr std::int32_t kRatioMax[] = {10, 20, 30, 60};

// A unit outside the table falls back to index 0, keeping every lookup in bounds.
int Pick(int unit, int count) { return unit >= 0 && unit < count ? unit : 0; }

// Max is one step above max's truncated step multiple and Min one step below min's: min 230, max
// 1870, step 100 gives Min 100, Max 1900, and a max of exactly 1900 still gives 2000.
void AutoRange(std::int32_t min, std::int32_t max, std::int32_t step, flScaleT &s) {
  s.Max = (max / step + 1) * step;
  s.Min = (min / step - 1) * step;
}

}  // namespace

// Code 0 means no conversion; ToDisplayUnit then only rounds the value.
std::uint8_t DisplayUnitCode(int kind, const qbUnitsT &units) {
  switch (kind) {
    case skAltiEC:
      return units.AltiUnit == 1 ? 1 : 0;
    case skVarioEC:
    case skPolSinkEC:
      return units.VarioUnit == 1 ? 5 : 0;
    case skSpeedEC:
    case skPolSpeedEC:
      return units.SpeedUnit == 1 ? 3 : units.SpeedUnit == 2 ? 10 : 0;
    case skTempEC:
      return units.TempUnit == 1 ? 12 : 0;
    default:
      return 0;
  }
}

std::int32_t ToDisplayUnit(int kind, double value, const qbUnitsT &units) {
  const std::uint8_t code = DisplayUnitCode(kind, units);
  return static_cast<std::int32_t>(std::lround(code ? ConvertUnit(code, value) : value));
}

void ScaleAxis(int kind, std::int32_t min, std::int32_t max, flScaleT &s, const qbScalesT &settings,
               const qbUnitsT &units) {
  // The raw min and max are converted to display units before AutoRange, so the range matches the
  // unit-dependent step.
  auto conv = [&](std::int32_t v) { return ToDisplayUnit(kind, v, units); };
  const int alti = Pick(units.AltiUnit, 2), vario = Pick(units.VarioUnit, 2);
  const int speed = Pick(units.SpeedUnit, 3), temp = Pick(units.TempUnit, 2);
  switch (kind) {
    case skTimeEC: {
      // A span of 3599 s counts as 1 hour and gives step 60; 3600 s counts as 2 hours and gives
      // 600.
      const std::int32_t hours = (max - min) / 3600 + 1;
      std::int32_t step = hours <= 1 ? 60 : hours <= 6 ? 600 : hours <= 12 ? 1800 : hours <= 24 ? 3600
                          : hours <= 48 ? 7200 : 21600;
      // Only while Min and Max are both 0 does settings.Time raise the step: Time 2 with a 1-hour
      // span gives step 3600.
      if (s.Min == 0 && s.Max == 0) {
        const std::int32_t least = settings.Time == 1 ? 1800 : settings.Time == 2 ? 3600 : 600;
        if (step < least) step = least;
      }
      s.Step = step;
      s.Max = (max / step + 1) * step;
      // Unlike AutoRange, Min is rounded down to a step multiple without an extra step.
      s.Min = (min / step) * step;
      break;
    }
    case skAltiEC:
      s.Step = kAltiStep[alti];
      if (settings.Alti == 1 || settings.Alti == 2) {
        s.Min = 0;
        s.Max = kAltiMax[settings.Alti - 1][alti];
        if (settings.Alti == 2) s.Step *= 2;
      } else {
        AutoRange(conv(min), conv(max), s.Step, s);
      }
      break;
    case skVarioEC:
      s.Step = kVarioStep[vario];
      if (settings.Vario == 1 || settings.Vario == 2) {
        s.Max = kVarioLimit[settings.Vario - 1][vario];
        // The fixed vario range is symmetric around 0.
        s.Min = -s.Max;
      } else {
        AutoRange(conv(min), conv(max), s.Step, s);
      }
      break;
    case skSpeedEC:
    case skPolSpeedEC: {
      const int setting = kind == skSpeedEC ? settings.Speed : settings.PolSpeed;
      s.Step = kSpeedStep[speed];
      if (setting >= 1 && setting <= 3) {
        s.Min = kSpeedRange[setting - 1][speed][0];
        s.Max = kSpeedRange[setting - 1][speed][1];
      } else {
        AutoRange(conv(min), conv(max), s.Step, s);
        if (s.Min < 0) s.Min = 0;
      }
      break;
    }
    case skTempEC:
      s.Step = kTempStep[temp];
      AutoRange(conv(min), conv(max), s.Step, s);
      break;
    case skPolSinkEC:
      s.Step = kVarioStep[vario];
      // The sink axis always ends at 0; only its bottom depends on the setting or the data.
      s.Max = 0;
      if (settings.PolVario == 1 || settings.PolVario == 2)
        s.Min = -kVarioLimit[settings.PolVario - 1][vario];
      else
        s.Min = (conv(min) / s.Step - 1) * s.Step;
      break;
    case skRatioEC:
    default:
      if (settings.Ratio >= 1 && settings.Ratio <= 4) {
        s.Step = kRatioStep[settings.Ratio - 1];
        s.Max = kRatioMax[settings.Ratio - 1];
        s.Min = 0;
      } else {
        // The ratio axis uses min and max unconverted; max 35 gives step 5, and AutoRange then
        // sets Max 40.
        s.Step = max >= 60 ? 10 : max >= 30 ? 5 : max >= 20 ? 2 : 1;
        AutoRange(min, max, s.Step, s);
        if (s.Min < 0) s.Min = 0;
      }
      break;
  }
  // Time and polar speed axes are scaled by the rectangle's width, all other kinds by its height.
  const int pixels = (kind == skTimeEC || kind == skPolSpeedEC) ? s.Rect.Width() : s.Rect.Height();
  // Equal Min and Max give Scale 0 instead of a division by zero; LabelSpacing then returns the
  // largest int, so only the first label is drawn.
  s.Scale = s.Max == s.Min ? 0.0 : static_cast<double>(pixels) / (s.Max - s.Min);
}

// With extent 12, step 100 and scale 0.05 the pitch is 5 pixels and k = trunc(2.4) + 1 = 3, so
// every third label is drawn; a pitch that is zero, negative or NaN gives the largest int.
int LabelSpacing(int extent, std::int32_t step, double scale) {
  const double pitch = step * scale;
  if (!(pitch > 0)) return std::numeric_limits<int>::max();
  const double k = std::trunc(extent / pitch) + 1;
  return k >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(k);
}

std::vector<scaleLabelT> ScaleLabels(int kind, const flScaleT &s, int textHeight, const qbUnitsT &units,
                                     const CnvLocaleT &loc) {
  std::vector<scaleLabelT> out;
  if (s.Step <= 0) return out;
  const int k = LabelSpacing(textHeight, s.Step, s.Scale);
  // The step indices of Min and Max; labels count from Min upward.
  const auto first = static_cast<std::int32_t>(std::lround(static_cast<double>(s.Min) / s.Step));
  const auto last = static_cast<std::int32_t>(std::lround(static_cast<double>(s.Max) / s.Step));
  for (std::int32_t v = first; v <= last; ++v) {
    const std::int32_t index = v - first;
    if (index % k != 0) continue;
    scaleLabelT label;
    // Y rises from Rect.Bottom by index·Step·Scale pixels and is shifted down by half the text
    // height.
    label.Y = s.Rect.Bottom + textHeight / 2 - static_cast<int>(std::lround(index * s.Step * s.Scale));
    const std::int32_t value = v * s.Step;
    // Vario values are in tenths: 15 shows as "2" (rounded) for VarioUnit 1, else as 1.5 with one
    // decimal in the locale's format.
    if (kind == skVarioEC || kind == skPolSinkEC) {
      if (units.VarioUnit == 1)
        label.Text = std::to_string(static_cast<long>(std::lround(value / 10.0)));
      else
        label.Text = FloatToLocalStr(1, value / 10.0, loc);
    } else {
      label.Text = std::to_string(value);
    }
    out.push_back(std::move(label));
  }
  return out;
}
