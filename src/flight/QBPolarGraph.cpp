/*
 * Maps the polar graph's values to pixels and back. CalcPolarAxes fixes one area shared by the
 * speed, sink and ratio axes and lets ScaleAxis set each axis's minimum and scale. PolarToScreen
 * and PolarFromScreen then use these, taking speeds in km/h and sinks in tenths of m/s before the
 * user's unit conversion. The drag helpers edit the seven-value Bezier array in place, and
 * CalcPolarPrintLayout splits a page into text, graph and table areas.
 */
#include "flight/QBPolarGraph.h"

#include <algorithm>
#include <cmath>

#include "util/UCnvLib.h"

namespace {

double Conv(int kind, double v, const qbUnitsT &units) {
  const std::uint8_t code = DisplayUnitCode(kind, units);
  return code ? ConvertUnit(code, v) : v;
}

double ConvBack(int kind, double v, const qbUnitsT &units) {
  const std::uint8_t code = DisplayUnitCode(kind, units);
  // The reverse conversion uses the code one above the display code; code 0 leaves the value
  // unchanged in both directions.
  return code ? ConvertUnit(static_cast<std::uint8_t>(code + 1), v) : v;
}

std::int32_t RoundI(double v) { return static_cast<std::int32_t>(std::lround(v)); }

}  // namespace

polarAxesT CalcPolarAxes(const polarModelT &model, const polarAxisInputT &in, const qbScalesT &scales,
                         const qbUnitsT &units) {
  const paDataT &d = model.Data;
  polarAxesT a;
  // Width 400, Height 300, TextW 30 and TextH 12 give the area 42, 24 to 388, 288, with the right
  // edge at 358 when the ratio axis is shown.
  flRectT area{in.TextW + in.TextH, 2 * in.TextH, in.Width - in.TextH, in.Height - in.TextH};
  if (in.ShowRatio) area.Right -= in.TextW;
  double vLo = d.VMin * 3.6, vHi = d.VMax * 3.6;
  double sLo = d.Stats[2] * 10, sHi = d.Stats[3] * 10;
  // Each shown, valid instrument polar can only widen the ranges; its speeds are already in km/h
  // and its sinks in tenths.
  for (int n = 0; n < 4; ++n) {
    const instPolarT &ip = model.InstPolars[static_cast<std::size_t>(n)];
    if (!in.ShowInst[static_cast<std::size_t>(n)] || !ip.Rec.ipValid) continue;
    vLo = std::min<double>(vLo, ip.Rec.ipFirstSpeed);
    vHi = std::max<double>(vHi, ip.Rec.ipLastSpeed);
    sLo = std::min<double>(sLo, ip.Rec.ipMin);
    sHi = std::max<double>(sHi, ip.Rec.ipMax);
  }
  a.Speed.Rect = a.Sink.Rect = a.Ratio.Rect = area;
  // The speed range is converted by ScaleAxis itself.
  ScaleAxis(skPolSinkEC, RoundI(sLo), RoundI(sHi), a.Sink, scales, units);
  ScaleAxis(skPolSpeedEC, RoundI(vLo), RoundI(vHi), a.Speed, scales, units);
  ScaleAxis(skRatioEC, RoundI(d.Stats[4]), RoundI(d.Stats[5]), a.Ratio, scales, units);
  return a;
}

polarPixelT PolarToScreen(const polarAxesT &a, int kind, double value, double speed, const qbUnitsT &units) {
  polarPixelT p;
  p.X = a.Speed.Rect.Left + RoundI((Conv(skPolSpeedEC, speed * 3.6, units) - a.Speed.Min) * a.Speed.Scale);
  if (kind == skPolSinkEC)
    p.Y = a.Sink.Rect.Bottom - RoundI((Conv(skPolSinkEC, value * 10, units) - a.Sink.Min) * a.Sink.Scale);
  else
    p.Y = a.Ratio.Rect.Bottom - RoundI((value - a.Ratio.Min) * a.Ratio.Scale);
  return p;
}

polarValueT PolarFromScreen(const polarAxesT &a, int x, int y, const qbUnitsT &units) {
  polarValueT v;
  if (a.Speed.Scale != 0)
    v.Speed = ConvBack(skPolSpeedEC, (x - a.Speed.Rect.Left) / a.Speed.Scale + a.Speed.Min, units) / 3.6;
  if (a.Sink.Scale != 0)
    v.Sink = ConvBack(skPolSinkEC, (a.Sink.Rect.Bottom - y) / a.Sink.Scale + a.Sink.Min, units) / 10;
  return v;
}

bool PolarPointVisible(const flRectT &r, polarPixelT p) {
  if (p.X == r.Left) ++p.X;
  if (p.Y == r.Top) ++p.Y;
  if (p.X == r.Right) --p.X;
  if (p.Y == r.Bottom) --p.Y;
  // A pixel on the left or top edge is moved inward and counts as inside. The test keeps X from
  // Left+1 to Right−2, so with Left 0 and Right 100, X 0 is visible, but X 100, moved to 99, is
  // not.
  return p.X >= r.Left + 1 && p.X < r.Right - 1 && p.Y >= r.Top + 1 && p.Y < r.Bottom - 1;
}

void MovePolarControlPoint(std::array<double, 7> &b, int which, double vh, double s) {
  // b: L, P0 (1, 2), P1 (3, 4), P2 (5, 6)
  switch (which) {
    case 1:
      b[1] = vh;
      b[2] = s;
      // Moving P0 pushes P1 and P2 to its right and lifts P1 to at least P0's sink, so the points
      // stay ordered by speed.
      b[3] = std::max(b[1], b[3]);
      b[5] = std::max(b[3], b[5]);
      b[4] = std::max(b[2], b[4]);
      break;
    case 2:
      b[3] = vh;
      b[4] = s;
      b[1] = std::min(b[3], b[1]);
      b[5] = std::max(b[3], b[5]);
      b[2] = std::min(b[4], b[2]);
      // P1 stays between its neighbours in speed and at or above both of them in sink.
      b[6] = std::min(b[4], b[6]);
      break;
    case 3:
      b[5] = vh;
      b[6] = s;
      b[3] = std::min(b[5], b[3]);
      b[1] = std::min(b[3], b[1]);
      b[4] = std::max(b[6], b[4]);
      break;
    default:
      break;
  }
}

void ShiftPolarCurve(std::array<double, 7> &b, double dvh, double ds) {
  for (int i = 1; i < 7; i += 2) {
    b[i] += dvh;
    b[i + 1] += ds;
  }
}

polarPrintAreasT CalcPolarPrintLayout(bool withTable, const flRectT &page, bool portrait, int lh) {
  const int L = page.Left, T = page.Top, W = page.Width(), H = page.Height();
  // The page is a grid of 10 columns by 15 rows in portrait and 15 by 10 in landscape; areas
  // ending at L + W or T + H take what integer division leaves over.
  const int c = portrait ? W / 10 : W / 15, r = portrait ? H / 15 : H / 10;
  polarPrintAreasT a{};
  if (portrait) {
    a[0] = {L, T, L + 5 * c, T + 5 * r};
    a[1] = {L + 5 * c, T, L + 10 * c, T + 5 * r};
    if (withTable) {
      a[2] = {L, T + 5 * r, L + W, T + 11 * r};
      a[3] = {L, T + 11 * r, L + W, T + H};
    } else {
      a[2] = {L, T + 5 * r, L + W, T + H - lh};
    }
  } else if (withTable) {
    a[0] = {L, T, L + 5 * c, T + 6 * r};
    a[2] = {L + 5 * c, T + lh, L + W, T + 6 * r};
    a[3] = {L, T + 6 * r, L + W, T + H};
  } else {
    a[0] = {L, T, L + 5 * c, T + H};
    a[2] = {L + 5 * c, T + lh, L + W, T + H - lh};
  }
  return a;
}
