#include "flight/QBBaroGeom.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/UWgsMap.h"
#include "util/UCnvLib.h"
#include "util/UMulDiv.h"

namespace {

constexpr flColorT Rgb(int r, int g, int b) {
  return static_cast<flColorT>(r) | (static_cast<flColorT>(g) << 8) | (static_cast<flColorT>(b) << 16);
}

struct rgbT {
  int R, G, B;
};
constexpr rgbT kAltiColors[] = {{0, 0, 255},   {0, 255, 255}, {0, 255, 0},    {255, 255, 0},
                                {255, 0, 0},   {255, 0, 255}, {192, 192, 192}};
constexpr flColorT kSilver = Rgb(192, 192, 192);
constexpr flColorT kBlack = 0;

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// MulDiv(a, b, c) with c = 0 taken as the full amount b.
int Share(int a, int b, int c) {
  if (c == 0) return b;
  const int r = MulDiv(a, b, c);
  return std::clamp(r, std::min(0, b), std::max(0, b));
}

bool DataStartHides(const flDataT &f, std::int32_t index) {
  return f.mrkCnt() > 0 && (f.Mark()[0].mkFlags & mfDataStart) == mfDataStart && index < f.Mark()[0].mkIndex;
}

int TimeX(const flScaleT &time, double t) {
  return time.Rect.Left + static_cast<int>(std::lround((t - time.Min) * time.Scale));
}

// Raw value of a channel at a sample; 0 where the flight has none.
std::int32_t RawValue(const flDataT &f, int kind, std::int32_t i) {
  if (i < 0 || i >= f.ValCnt()) return 0;
  switch (kind) {
    case skAltiEC:
      return f.Alti()[static_cast<std::size_t>(i)];
    case skVarioEC:
      return f.Vario()[static_cast<std::size_t>(i)];
    case skSpeedEC:
      return f.Speed()[static_cast<std::size_t>(i)];
    case skTempEC:
      return f.Temp()[static_cast<std::size_t>(i)];
    default:
      return 0;
  }
}

// Adds p to the curve: a new run when the colour changes or the pen moved.
// Points that fall into the pixel column of the point before are gathered:
// of them only the lowest, the highest and the last are drawn (in the order
// they came), which covers the same pixels as every zigzag between them.
struct runBuilderT {
  explicit runBuilderT(curveT &curve) : Curve(curve) {}
  curveT &Curve;
  flPointT Last{};
  bool Moved = true;

  struct pendingT {
    flPointT P;
    flColorT Color = 0;
    int Order = 0;
  };
  bool open_ = false;  // points of Last's column are pending
  pendingT lo_, hi_, last_;
  int order_ = 0;

  void Move(flPointT p) {
    Flush();
    Last = p;
    Moved = true;
  }
  void Line(flPointT p, flColorT color) {
    if (!Moved && p.X == Last.X && !Curve.Runs.empty()) {
      const pendingT e{p, color, ++order_};
      if (!open_) {
        lo_ = hi_ = last_ = e;
        open_ = true;
        return;
      }
      if (p.Y < lo_.P.Y) lo_ = e;
      if (p.Y > hi_.P.Y) hi_ = e;
      last_ = e;
      return;
    }
    Flush();
    Emit(p, color);
  }
  void Flush() {
    if (!open_) return;
    open_ = false;
    const pendingT &a = lo_.Order <= hi_.Order ? lo_ : hi_;
    const pendingT &b = lo_.Order <= hi_.Order ? hi_ : lo_;
    Emit(a.P, a.Color);
    if (b.Order != a.Order) Emit(b.P, b.Color);
    if (last_.Order != b.Order && last_.Order != a.Order) Emit(last_.P, last_.Color);
  }
  void Emit(flPointT p, flColorT color) {
    if (p == Last) return;
    if (Moved || Curve.Runs.back().Color != color) {
      Curve.Runs.push_back({color, {Last}});
      Moved = false;
    }
    Curve.Runs.back().Points.push_back(p);
    Last = p;
  }
};

}  // namespace

int baroViewT::CorrectedAlt(int index) const {
  const int raw = RawValue(*Flight, skAltiEC, index);
  return Corrected ? Corrected(index, raw) : raw;
}

std::int32_t SampleTime(const flDataT &f, std::int32_t index) { return f.flRStart + index * f.RecInt; }

std::int32_t SampleAt(const flDataT &f, std::int32_t t, bool clamp) {
  std::int32_t i = f.RecInt > 0 ? MulDiv(t - f.flRStart, 1, f.RecInt) : 0;
  if (clamp) i = std::clamp(i, 0, std::max(f.ValCnt() - 1, 0));
  return i;
}

int SampleX(const baroViewT &v, std::int32_t index) { return TimeX(v.Time, SampleTime(*v.Flight, index)); }

int ValueY(const flScaleT &s, double value) {
  const int y = s.Rect.Bottom - static_cast<int>(std::lround((value - s.Min) * s.Scale));
  return std::clamp(y, std::min(s.Rect.Top, s.Rect.Bottom), s.Rect.Bottom);
}

flPointT SamplePoint(const baroViewT &v, int kind, const flScaleT &s, std::int32_t index, bool raw) {
  flPointT p;
  p.X = SampleX(v, index);
  if (kind == skTimeEC) {
    p.Y = v.Time.Rect.Bottom;
    return p;
  }
  double value = kind == skAltiEC && !raw ? v.CorrectedAlt(index) : RawValue(*v.Flight, kind, index);
  const std::uint8_t code = DisplayUnitCode(kind, v.Units);
  if (code) value = ConvertUnit(code, value);
  p.Y = ValueY(s, value);
  return p;
}

pixelSampleT PixelSample(const baroViewT &v, int kind, int x) {
  pixelSampleT r;
  double t = v.Time.Min;
  if (v.Time.Scale != 0) t += (x - v.Time.Rect.Left) / v.Time.Scale;
  r.Index = SampleAt(*v.Flight, static_cast<std::int32_t>(std::lround(t)), true);
  r.Value = RawValue(*v.Flight, kind, r.Index);
  return r;
}

flColorT AltitudeColor(std::int32_t a, int altiSetting, std::int32_t altMax) {
  a = std::max(a, 0);
  const int band = altiSetting == 1 ? 500 : altiSetting == 2 ? 1000 : std::max(altMax / 6, 100);
  const int i = a / band;
  if (i > 5) return kSilver;
  const int part = a % band;
  const rgbT &c0 = kAltiColors[i], &c1 = kAltiColors[i + 1];
  return Rgb(c0.R + MulDiv(part, c1.R - c0.R, band), c0.G + MulDiv(part, c1.G - c0.G, band),
             c0.B + MulDiv(part, c1.B - c0.B, band));
}

flColorT ClimbColor(std::int32_t v, int varioSetting, std::int32_t varioMin, std::int32_t varioMax) {
  const int lower = varioSetting == 1 ? -50 : varioSetting == 2 ? -100 : varioMin;
  const int upper = varioSetting == 1 ? 50 : varioSetting == 2 ? 100 : varioMax;
  if (v < 0) {
    // A lower limit that is no sink counts as reached at once.
    const int grey = lower < 0 ? Share(v, 192, lower) : 192;
    const int blue = lower < 0 ? Share(v, 63, lower) : 63;
    return Rgb(Clamp255(192 - grey), Clamp255(192 - grey), Clamp255(192 + blue));
  }
  const int red = upper > 0 ? Share(v, 63, upper) : (v > 0 ? 63 : 0);
  const int grey = upper > 0 ? Share(v, 192, upper) : (v > 0 ? 192 : 0);
  return Rgb(Clamp255(192 + red), Clamp255(192 - grey), Clamp255(192 - grey));
}

void ChannelColors(int kind, flColorT &positive, flColorT &negative) {
  switch (kind) {
    case skAltiEC:
      positive = negative = Rgb(255, 0, 0);
      break;
    case skVarioEC:
      positive = Rgb(0, 0, 255);
      negative = kBlack;
      break;
    default:
      positive = negative = kBlack;
  }
}

int ExtraKindToScale(int extKind) {
  switch (extKind) {
    case 1:
      return skAltiEC;
    case 2:
      return skSpeedEC;
    case 3:
      return skTempEC;
    default:
      return -1;
  }
}

std::vector<const FlExtDataCT *> ExtrasOfKind(const flDataT &f, int extKind, bool onlyVisible) {
  std::vector<const FlExtDataCT *> out;
  for (std::size_t i = 0; i < f.ExtDataCount(); ++i) {
    const FlExtDataCT &c = f.ExtData(i);
    if (c.Kind == extKind && (c.Visible || !onlyVisible)) out.push_back(&c);
  }
  return out;
}

bool ChannelRange(flDataT &f, int kind, std::int32_t &min, std::int32_t &max) {
  int extKind = 0;
  switch (kind) {
    case skTimeEC:
      min = f.flRStart;
      max = f.flRStart + f.flRTime;
      return true;
    case skAltiEC:
      min = f.AltMin, max = f.AltMax, extKind = 1;
      break;
    case skVarioEC:
      min = f.VarioMin, max = f.VarioMax;
      return true;
    case skSpeedEC:
      min = f.SpeedMin, max = f.SpeedMax, extKind = 2;
      break;
    case skTempEC:
      min = f.TempMin, max = f.TempMax, extKind = 3;
      break;
    default:
      return false;
  }
  flExtDataArrayT items;
  f.GetExtData(static_cast<std::uint8_t>(1u << extKind), true, items);
  for (FlExtDataCT *c : items) {
    if (c->Length() == 0) continue;
    min = std::min<std::int32_t>(min, c->GetMinValue());
    max = std::max<std::int32_t>(max, c->GetMaxValue());
  }
  return true;
}

flRectT GraphRect(int width, int height, int textHeight) { return {0, textHeight, width - 5, height - textHeight}; }

baroHeightsT BaroHeights(int h, bool varioShown, bool auxShown) {
  baroHeightsT r;
  if (varioShown && auxShown) {
    r.Alti = h / 2;
    r.Vario = (h / 2) / 2;
    r.Aux = h - r.Alti - r.Vario;
  } else if (varioShown || auxShown) {
    r.Alti = MulDiv(h, 2, 3);
    (varioShown ? r.Vario : r.Aux) = h - r.Alti;
  } else {
    r.Alti = h;
  }
  return r;
}

namespace {

// The round times of day a time label stands at every so many seconds:
// every minute, 2, 5, 10, 15, 20 and 30 minutes, every hour, 2, 3, 6 and 12
// hours, every day.
constexpr std::int32_t kLabelEvery[] = {60, 120, 300, 600, 900, 1200, 1800, 3600, 7200, 10800, 21600, 43200, 86400};

// The first of those that is a whole number of steps of `step` seconds and
// at least `least` seconds; beyond a day whole days (a step that does not
// divide a day: `least` as it is).
std::int64_t LabelEvery(std::int32_t step, std::int64_t least) {
  for (std::int32_t every : kLabelEvery)
    if (every >= least && every % step == 0) return every;
  if (86400 % step != 0) return least;
  return (least + 86399) / 86400 * 86400;
}

}  // namespace

std::vector<timeTickT> TimeGrid(const flScaleT &time, std::int32_t start, std::int32_t end, int labelWidth) {
  std::vector<timeTickT> out;
  const std::int32_t step = time.Step;
  if (step <= 0) return out;
  const std::int32_t n = MulDiv(end - start, 1, step) + 1;
  const int k = LabelSpacing(static_cast<int>(labelWidth * 1.5), step, time.Scale);
  // Labels at round times of day ("13h00", "13h30"), whatever time the axis
  // starts at; an axis without scale labels its first step only.
  const bool scaled = k < std::numeric_limits<int>::max();
  const std::int64_t every = scaled ? LabelEvery(step, static_cast<std::int64_t>(k) * step) : 0;
  for (std::int32_t i = 0; i <= n; ++i) {
    timeTickT tick;
    tick.Time = ((start + i * step) / step) * step;
    tick.X = TimeX(time, tick.Time);
    if (tick.X >= time.Rect.Right) break;
    tick.Line = i > 0 && i < n;
    tick.Label = scaled ? tick.Time % every == 0 : i == 0;
    out.push_back(tick);
  }
  return out;
}

std::vector<gridLineT> ValueGrid(const flScaleT &s, int textHeight) {
  std::vector<gridLineT> out;
  if (s.Step <= 0) return out;
  const int k = LabelSpacing(textHeight, s.Step, s.Scale);
  const auto first = static_cast<std::int32_t>(std::lround(static_cast<double>(s.Min) / s.Step));
  const auto last = static_cast<std::int32_t>(std::lround(static_cast<double>(s.Max) / s.Step));
  for (std::int32_t v = first; v <= last; ++v) {
    const std::int32_t value = v * s.Step;
    if (value <= s.Min || value >= s.Max) continue;
    if ((v - first) % k != 0 && value != 0) continue;
    out.push_back({ValueY(s, value), value == 0});
  }
  return out;
}

std::vector<markShapeT> MarkShapes(const baroViewT &v, const flScaleT &alti, int unit) {
  std::vector<markShapeT> out;
  const flDataT &f = *v.Flight;
  const int bottom = alti.Rect.Bottom;
  bool rangeOpen = false;
  int rangeX = 0, noFixX = 0;
  for (std::int32_t m = 0; m < f.mrkCnt(); ++m) {
    const flMarkRecT &mark = f.Mark()[static_cast<std::size_t>(m)];
    if (mark.mkIndex >= f.ValCnt()) continue;
    // The data-start mark only hides the filler before it.
    if (m == 0 && (mark.mkFlags & mfDataStart) == mfDataStart) continue;
    const flPointT p = SamplePoint(v, skAltiEC, alti, mark.mkIndex);
    if ((mark.mkFlags & mfJoin) == mfJoin)
      out.push_back({markShapeT::Join, {p.X - unit, p.Y - 3 * unit, p.X + unit, p.Y + 4 * unit}});
    if (mark.mkFlags & mfEvent) out.push_back({markShapeT::Event, {p.X - unit, bottom - 10 * unit, p.X + unit, bottom}});
    if (mark.mkFlags & mfRange) {
      if (rangeOpen)
        out.push_back({markShapeT::Range, {std::min(rangeX, p.X), bottom - 7 * unit, std::max(rangeX, p.X), bottom - 3 * unit}});
      rangeOpen = !rangeOpen;
      rangeX = p.X;
    }
    if (mark.mkFlags & mfNoFixBegin) noFixX = p.X;
    if (mark.mkFlags & mfNoFixEnd)
      out.push_back({markShapeT::NoFix, {std::min(noFixX, p.X), bottom - 8 * unit, std::max(noFixX, p.X), bottom - 2 * unit}});
  }
  return out;
}

curveT ChannelCurve(const baroViewT &v, int kind, const flScaleT &s, std::int32_t first, std::int32_t last) {
  curveT c;
  const flDataT &f = *v.Flight;
  if (f.ValCnt() == 0 || kind < skAltiEC || kind > skTempEC) return c;
  first = std::clamp(first, 0, f.ValCnt() - 1);
  last = std::clamp(last, 0, f.ValCnt() - 1);
  c.Width = 2;
  c.Outline = kind == skAltiEC || kind == skVarioEC;
  const bool noTemp = kind == skTempEC && f.RecMode() != rmAltiTempEC;
  const std::uint8_t code = DisplayUnitCode(kind, v.Units);
  runBuilderT b(c);
  for (std::int32_t i = first; i <= last; ++i) {
    double value;
    flColorT color = kBlack;
    if (kind == skAltiEC) {
      const int a = v.CorrectedAlt(i);
      value = a;
      color = AltitudeColor(a, v.Settings.Alti, f.AltMax);
    } else {
      value = RawValue(f, kind, i);
      if (kind == skVarioEC) color = ClimbColor(static_cast<std::int32_t>(value), v.Settings.Vario, f.VarioMin, f.VarioMax);
      if (kind == skSpeedEC && (i < f.TOIdx || i > f.LdIdx)) value = 0;
    }
    if (code) value = ConvertUnit(code, value);
    const flPointT p{SampleX(v, i), ValueY(s, value)};
    if (i == first || noTemp || DataStartHides(f, i))
      b.Move(p);
    else
      b.Line(p, color);
  }
  b.Flush();
  return c;
}

curveT ExtraCurve(const baroViewT &v, const FlExtDataCT &channel, const flScaleT &s, std::int32_t first,
                  std::int32_t last) {
  curveT c;
  const flDataT &f = *v.Flight;
  const int kind = ExtraKindToScale(channel.Kind);
  const std::int32_t n = std::min(f.ValCnt(), channel.Length());
  if (n == 0 || kind < 0) return c;
  first = std::clamp(first, 0, n - 1);
  last = std::clamp(last, 0, n - 1);
  const std::uint8_t code = DisplayUnitCode(kind, v.Units);
  runBuilderT b(c);
  for (std::int32_t i = first; i <= last; ++i) {
    double value = channel.GetValue(i);
    if (code) value = ConvertUnit(code, value);
    const flPointT p{SampleX(v, i), ValueY(s, value)};
    if (i == first || DataStartHides(f, i))
      b.Move(p);
    else
      b.Line(p, channel.Color);
  }
  b.Flush();
  return c;
}

std::string ShortSideTitle(const std::string &title) {
  if (title.size() < 3 || title.back() != ')') return {};
  const std::size_t open = title.rfind('(');
  if (open == std::string::npos || open + 2 >= title.size() || open == 0) return {};
  return title.substr(open + 1, title.size() - open - 2);
}

std::vector<baroWaypointT> BaroWaypoints(const baroViewT &v, const flScaleT &alti) {
  std::vector<baroWaypointT> out;
  const flDataT &f = *v.Flight;
  if (f.ValCnt() == 0) return out;
  const auto wp = f.WP();
  int turnpoints = 0;
  for (std::size_t i = 0; i < wp.size(); ++i) {
    if (wp[i].wpKind == wkTurnpointEC) ++turnpoints;
    if (wp[i].wpKind < 0) continue;
    std::int32_t index = i == 0 ? f.TOIdx : i + 1 == wp.size() ? f.LdIdx : SampleAt(f, f.flSTime + wp[i].wpTime - 1, true);
    index = std::clamp(index, 0, f.ValCnt() - 1);
    const flPointT p = SamplePoint(v, skAltiEC, alti, index);
    if (p.X <= alti.Rect.Left || p.X >= alti.Rect.Right) continue;
    out.push_back({i, p, wp[i].wpKind > 0 ? TaskPointLabel(wp[i].wpKind, turnpoints) : std::string()});
  }
  return out;
}
