#include "flight/gui/QBPolarDraw.h"

#include <wx/dcclient.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/QBCnvLib.h"
#include "app/QBSetup.h"
#include "platform/langmod/ULangLib.h"
#include "util/UPrtModel.h"
#include "util/UCnvLib.h"
#include "util/gui/UDcClip.h"
#include "util/gui/UPrtLib.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

struct painterT {
  wxDC &dc;
  const polarLookT &look;
  const polarModelT &m;
  const polarAxesT &a;
  qbUnitsT units = Units();
  int w = 0, h = 0;

  wxColour Col(std::uint32_t c, bool adapt = true) const {
    if (adapt && look.Printer) c = look.Printer->PrintColor(c);
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  int Pw(int width) const { return look.Printer ? look.Printer->PenWidth(width) : width; }
  wxPoint Sink(double s, double speed) const {
    const polarPixelT p = PolarToScreen(a, skPolSinkEC, s, speed, units);
    return {p.X, p.Y};
  }
  wxPoint Ratio(double r, double speed) const {
    const polarPixelT p = PolarToScreen(a, skRatioEC, r, speed, units);
    return {p.X, p.Y};
  }
  bool Visible(wxPoint p) const { return PolarPointVisible(a.Speed.Rect, {p.x, p.y}); }
  double SpeedAxisValue(double vh, double v) const { return m.HorzSpeedAxis ? vh : v; }
  double ConvBackSpeed(double v) const {
    const std::uint8_t c = DisplayUnitCode(skPolSpeedEC, units);
    return c ? ConvertUnit(static_cast<std::uint8_t>(c + 1), v) : v;
  }
  double ConvBackSink(double v) const {
    const std::uint8_t c = DisplayUnitCode(skPolSinkEC, units);
    return c ? ConvertUnit(static_cast<std::uint8_t>(c + 1), v) : v;
  }

  // Text aligned at (x, y): hAlign -1 left, 0 centre, 1 right; vAlign -1
  // top, 1 bottom.
  void Text(const std::string &s, int x, int y, int hAlign, int vAlign) {
    const wxSize e = dc.GetTextExtent(W(s));
    const int tx = hAlign < 0 ? x : hAlign == 0 ? x - e.x / 2 : x - e.x;
    const int ty = vAlign < 0 ? y : y - e.y;
    if (look.Printer && dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID) {
      // The platform's printer puts a text with a solid background at the
      // page's corner: on paper the background is a rectangle of its own,
      // a gap wider than the text so that the lines it hides stop short of
      // the letters.
      const wxBrush brush = dc.GetBrush();
      const wxPen pen = dc.GetPen();
      dc.SetBrush(wxBrush(dc.GetTextBackground()));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawRectangle(tx - gap, ty - gap, e.x + 2 * gap, e.y + 2 * gap);
      dc.SetBrush(brush);
      dc.SetPen(pen);
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      dc.DrawText(W(s), tx, ty);
      dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
      return;
    }
    dc.DrawText(W(s), tx, ty);
  }
  void Turned(const std::string &s, int x, int yMid) {
    const wxSize e = dc.GetTextExtent(W(s));
    dc.DrawRotatedText(W(s), x, yMid + e.x / 2, 90);
  }

  // A mark of constant airspeed x (m/s): its line, and its label (text id;
  // none with 0).
  void SpeedMark(double x, int textId) {
    const wxRect r(a.Speed.Rect.Left, a.Speed.Rect.Top, a.Speed.Rect.Width(), a.Speed.Rect.Height());
    if (m.HorzSpeedAxis) {
      const double lo = ConvBackSink(a.Sink.Min) / 10, hi = ConvBackSink(a.Sink.Max) / 10;
      const double step = ConvBackSink(a.Sink.Step) / 10 / 50;
      bool have = false;
      wxPoint last;
      for (double s = lo; step > 0 && s <= hi + 1e-9; s += step) {
        const wxPoint p = Sink(s, std::sqrt(std::max(x * x - s * s, 0.0)));
        if (have && Visible(p)) dc.DrawLine(last, p);
        last = p;
        have = true;
      }
    }
    const wxPoint p = Sink(0, x);
    if ((textId == 0 || !m.HorzSpeedAxis) && Visible({p.x, a.Speed.Rect.Top + 2}))
      dc.DrawLine(p.x, r.GetTop(), p.x, r.GetBottom());
    if (textId == 0) return;
    const std::string label = GetLangStr(textId) + " " + SpeedToStr(x * 3.6, false, false);
    if (!look.Printer) return Text(label, p.x, a.Speed.Rect.Top + h, 1, -1);
    // On paper beside its line near the graph's top: left of it, else
    // right of it, a line lower where that runs into another label or
    // line.
    const wxSize e = dc.GetTextExtent(W(label));
    std::vector<wxPoint> spots;
    for (int row = 0; row < 4; ++row) {
      const int y = a.Speed.Rect.Top + gap + row * (e.y + gap);
      spots.push_back({p.x - gap - e.x, y});
      spots.push_back({p.x + gap + 1, y});
    }
    Label(label, spots, e);
  }

  // Where a label on paper goes: the first of `spots` (top left corners)
  // where it stays inside the graph a gap from its frame and from every
  // box in `keepOff` and every label placed before; the first spot when
  // none is free. The label is drawn there and keeps its place.
  void Label(const std::string &s, const std::vector<wxPoint> &spots, wxSize e) {
    const flRectT &ar = a.Speed.Rect;
    std::vector<labelBoxT> boxes;
    for (const wxPoint &spot : spots) boxes.push_back({spot.x, spot.y, e.x, e.y});
    std::vector<labelBoxT> taken = keepOff;
    taken.insert(taken.end(), labels.begin(), labels.end());
    const int free = FirstFreeBox(boxes, {ar.Left + gap, ar.Top + gap, ar.Width() - 2 * gap, ar.Height() - 2 * gap},
                                  taken, gap);
    const labelBoxT &box = labels.emplace_back(boxes[free < 0 ? 0 : static_cast<std::size_t>(free)]);
    // On a white room that hides the dotted grid and the curves behind the
    // letters, short of the lines the label keeps clear of.
    const int room = std::max(1, gap - Pw(1));
    const wxBrush brush = dc.GetBrush();
    const wxPen pen = dc.GetPen();
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(box.X - room, box.Y - room, box.W + 2 * room, box.H + 2 * room);
    dc.SetBrush(brush);
    dc.SetPen(pen);
    dc.DrawText(W(s), box.X, box.Y);
  }

  int gap = 1;                     // between a label and its lines on paper
  std::vector<labelBoxT> keepOff;  // what labels on paper keep clear of
  std::vector<labelBoxT> labels;   // labels placed on paper
};

std::string Num(double v, bool first) {
  // "0.000#": the value rounded to four decimals, a fourth only when it is
  // not 0; the first number of a formula with its own sign, the others as
  // "+ 0.000#" or "- 0.000#".
  char buf[48];
  const auto end = std::to_chars(buf, buf + sizeof buf, std::abs(v), std::chars_format::fixed, 4).ptr;
  std::string digits(buf, end);
  if (digits.back() == '0') digits.pop_back();
  // A value that rounds to 0 has no sign.
  const bool negative = v < 0 && digits.find_first_not_of("0.") != std::string::npos;
  if (first) return negative ? "-" + digits : digits;
  return (negative ? "- " : "+ ") + digits;
}

}  // namespace

wxSize PolarLabelExtent(wxDC &dc, const wxFont &font) {
  const wxFont old = dc.GetFont();
  dc.SetFont(font);
  const wxSize e = dc.GetTextExtent("-99.9");
  dc.SetFont(old);
  return e;
}

polarAxesT PolarGraphAxes(wxDC &dc, const polarLookT &look, const polarModelT &model, int width, int height) {
  const wxSize e = PolarLabelExtent(dc, look.Font);
  polarAxisInputT in;
  in.Width = width;
  in.Height = height;
  // On paper the labels keep a fifth of a line from the graph's frame
  // (DrawPolarGraph): the margins grow by that.
  const int gap = look.Printer ? std::max(1, e.y / 5) : 0;
  in.TextW = e.x + gap;
  in.TextH = e.y + gap;
  in.ShowRatio = look.ShowRatio;
  in.ShowInst = look.ShowIPol;
  return CalcPolarAxes(model, in, Globals().Scales, Units());
}

std::vector<std::string> PolarFormulaLines(const polarModelT &model) {
  const paDataT &d = model.Data;
  if (d.Stat == 0)
    return {GetLangStr(5036),
            "Vs = " + Num(d.Coef[0], true) + "·Vh³ " + Num(d.Coef[1], false) + "·Vh² " + Num(d.Coef[2], false) + "·Vh " +
                Num(d.Coef[3], false),
            "[Vs] = [Vh] = m/s"};
  if (d.Stat < 0) return {GetLangStr(5036), GetLangStr(5037)};
  const auto &b = d.WorkBezier;
  return {GetLangStr(5036),
          "Vh = " + Num(b[1], true) + "·(1-t)² " + Num(b[3], false) + "·2·t·(1-t) " + Num(b[5], false) + "·t²",
          "Vs = " + Num(b[2], true) + "·(1-t)² " + Num(b[4], false) + "·2·t·(1-t) " + Num(b[6], false) + "·t²",
          "[Vs] = [Vh] = m/s; t = 0..1"};
}

void DrawPolarGraph(wxDC &dc, const wxRect &rect, const polarLookT &look, const polarModelT &m, const polarAxesT &a) {
  const paDataT &d = m.Data;
  painterT p{dc, look, m, a};
  const wxFont oldFont = dc.GetFont();
  const wxPen oldPen = dc.GetPen();
  const wxBrush oldBrush = dc.GetBrush();
  dc.SetFont(look.Font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const wxSize e = dc.GetTextExtent("-99.9");
  p.w = e.x;
  p.h = e.y;
  // Room between a label and its line or the graph's frame: on paper a
  // fifth of a line, so that no rule runs onto the letters.
  const int lg = look.Printer ? std::max(1, p.h / 5) : 1;
  p.gap = lg;
  const bool man = look.ManFit;
  const wxPen grid(man ? p.Col(Rgb(128, 128, 128), false) : p.Col(Rgb(192, 192, 192)), 1, wxPENSTYLE_DOT);
  const wxPen black(p.Col(0), 1);
  const flRectT &ar = a.Speed.Rect;
  dc.SetPen(black);
  dc.SetBrush(*wxWHITE_BRUSH);
  if (!man) dc.DrawRectangle(ar.Left, ar.Top, ar.Width(), ar.Height());
  dc.SetTextForeground(p.Col(0));

  auto ticks = [&](const flScaleT &s, int extent, auto &&tick) {
    if (s.Step <= 0) return;
    const double px = s.Step * s.Scale;
    const int n = px <= 0 ? 1 : static_cast<int>(std::trunc(extent / px)) + 1;
    const long lo = std::lround(static_cast<double>(s.Min) / s.Step), hi = std::lround(static_cast<double>(s.Max) / s.Step);
    for (long i = lo; i <= hi; ++i)
      if (i % n == 0) tick(i, static_cast<int>(std::lround((i - lo) * px)), i == lo || i == hi);
  };
  const int midY = (ar.Top + ar.Bottom) / 2;
  // Sink axis.
  dc.SetTextForeground(p.Col(Rgb(255, 0, 0)));
  p.Turned(FormatLangStr(5051, {VarioUnitStr()}), rect.GetLeft() + 1, midY);
  dc.SetTextForeground(p.Col(0));
  ticks(a.Sink, p.h, [&](long i, int off, bool edge) {
    const int y = ar.Bottom - off;
    char buf[32];
    std::snprintf(buf, sizeof buf, p.units.VarioUnit == 1 ? "%.0f" : "%.1f", a.Sink.Step * i / 10.0);
    p.Text(p.units.VarioUnit == 1 ? buf : FloatToLocalStr(1, a.Sink.Step * i / 10.0), ar.Left - lg, y + p.h / 2, 1, 1);
    if (!edge) {
      dc.SetPen(i == 0 ? black : grid);
      dc.DrawLine(ar.Left + 1, y, ar.Right - 1, y);
    }
  });
  // Ratio axis.
  if (!man && look.ShowRatio) {
    dc.SetTextForeground(p.Col(Rgb(0, 128, 0)));
    p.Turned(GetLangStr(5053), rect.GetRight() - p.h - 1, midY);
    dc.SetTextForeground(p.Col(0));
    ticks(a.Ratio, p.h, [&](long i, int off, bool edge) {
      const int y = ar.Bottom - off;
      p.Text(std::to_string(a.Ratio.Step * i), ar.Right + lg, y + p.h / 2, -1, 1);
      if (!edge) {
        dc.SetPen(i == 0 ? black : grid);
        dc.DrawLine(ar.Left + 1, y, ar.Right - 1, y);
      }
    });
  }
  // Speed axis.
  if (!man) {
    p.Text(FormatLangStr(m.HorzSpeedAxis ? 5052 : 5059, {SpeedUnitStr()}), (ar.Left + ar.Right) / 2, rect.GetTop(), 0, -1);
    ticks(a.Speed, p.w, [&](long i, int off, bool edge) {
      const int x = ar.Left + off;
      // On paper the labels at the corners stand inside the graph's width,
      // half a line clear of the sink and ratio labels beside them.
      const int align = look.Printer && edge ? (x <= ar.Left ? -1 : 1) : 0;
      const int inset = align * -p.h / 2;
      p.Text(std::to_string(std::lround(a.Speed.Step * static_cast<double>(i))), x + inset, ar.Top - lg + 1, align, 1);
      if (i != std::lround(static_cast<double>(a.Speed.Min) / a.Speed.Step)) {
        dc.SetPen(grid);
        p.SpeedMark(p.ConvBackSpeed(a.Speed.Step * static_cast<double>(i)) / 3.6, 0);
      }
    });
  }
  // What stands for values stays inside the graph: a curve runs on past
  // its measured range (dotted), an instrument polar may reach beyond the
  // axes.
  std::optional<dcClipT> clip(std::in_place, dc, wxRect(ar.Left, ar.Top, ar.Width() + 1, ar.Height() + 1));
  // The boxes of the points drawn, which labels on paper keep clear of.
  std::vector<labelBoxT> points;
  // Measured points.
  if (!man && look.ShowRawData) {
    const int half = p.Pw(1);
    for (const paValT &pt : d.Points) {
      const wxPoint q = p.Sink(pt.S, p.SpeedAxisValue(pt.HorizontalSpeed(), pt.V));
      if (!p.Visible(q)) continue;
      if (pt.Active) {
        dc.SetPen(black);
        dc.SetBrush(wxBrush(p.Col(Rgb(64, 64, 64))));
      } else {
        dc.SetPen(wxPen(p.Col(Rgb(192, 192, 192)), 1));
        dc.SetBrush(wxBrush(p.Col(Rgb(128, 128, 128))));
      }
      dc.DrawRectangle(q.x - half, q.y - half, 2 * half + 1, 2 * half + 1);
      points.push_back({q.x - half, q.y - half, 2 * half + 1, 2 * half + 1});
    }
  }
  // Averaged points.
  if (man || look.ShowPoints) {
    const wxColour blue = p.Col(Rgb(0, 0, 255));
    dc.SetPen(wxPen(blue, p.Pw(1)));
    dc.SetBrush(wxBrush(blue));
    for (const paValT &av : d.Averaged) {
      const double x = p.SpeedAxisValue(av.HorizontalSpeed(), av.V);
      const wxPoint q = p.Sink(av.S, x);
      const int radius = 3 * p.Pw(1);
      const wxPoint hi = p.Sink(av.S + av.Sigma, x), lo = p.Sink(av.S - av.Sigma, x);
      dc.DrawCircle(q, radius);
      dc.DrawLine(hi, lo);
      const wxRect box = wxRect(q.x - radius, q.y - radius, 2 * radius + 1, 2 * radius + 1).Union(wxRect(hi, lo));
      points.push_back({box.x, box.y, box.width, box.height});
    }
  }
  // Curve.
  if (d.Stat >= 0) {
    double xa = d.VMin, xb = d.VMax;
    if (!d.Averaged.empty()) {
      xa = p.SpeedAxisValue(d.Averaged.front().HorizontalSpeed(), d.Averaged.front().V);
      xb = p.SpeedAxisValue(d.Averaged.back().HorizontalSpeed(), d.Averaged.back().V);
    }
    const wxColour red = p.Col(look.DragMode == 4 ? Rgb(128, 128, 128) : Rgb(255, 0, 0));
    const wxPen thick(red, p.Pw(2)), thin(red, p.Pw(1));
    const wxColour green = p.Col(Rgb(0, 128, 0));
    const wxPen gThick(green, p.Pw(2)), gThin(green, p.Pw(1));
    bool have = false;
    wxPoint lastS, lastR;
    auto point = [&](double vh, double s, bool clip) {
      const double x = m.SpeedAxisOf(vh, s);
      const wxPoint ps = p.Sink(s, x), pr = p.Ratio(s != 0 ? -vh / s : 0, x);
      if (have && (!clip || (p.Visible(ps) && p.Visible(lastS)))) {
        const bool inside = man || (d.VMin <= x && x <= d.VMax), measured = xa <= x && x <= xb;
        dc.SetPen(inside ? thick : measured ? thin : grid);
        dc.DrawLine(lastS, ps);
        if (!man && look.ShowRatio) {
          dc.SetPen(inside ? gThick : measured ? gThin : grid);
          dc.DrawLine(lastR, pr);
        }
      }
      lastS = ps;
      lastR = pr;
      have = true;
    };
    if (d.Stat == 0) {
      const double lo = p.ConvBackSpeed(a.Speed.Min), hi = p.ConvBackSpeed(a.Speed.Max);
      for (double v = lo; v <= hi + 1e-9; v += 0.5) point(v / 3.6, m.CubicSink(v / 3.6), false);
    } else {
      for (int k = -20; k <= 120; ++k) {
        const polarPointT c = m.PointAtParam(k / 100.0);
        point(c.Vh, c.S, true);
      }
    }
  }
  // Instrument polars.
  if (!man) {
    static const std::uint32_t kColours[4] = {Rgb(128, 0, 128), Rgb(255, 0, 255), Rgb(0, 255, 0), Rgb(0, 255, 255)};
    for (int n = 0; n < 4; ++n) {
      const instPolarT &ip = m.InstPolars[static_cast<std::size_t>(n)];
      if (!look.ShowIPol[static_cast<std::size_t>(n)] || !ip.Rec.ipValid) continue;
      const wxColour c = p.Col(kColours[n]);
      dc.SetPen(wxPen(c, p.Pw(2)));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      if (look.ShowPoints)
        for (int k = 0; k < kInstPolarSinks; ++k) {
          if (ip.Rec.ipSink[k] == 0) continue;
          const double v = InstPolarAirspeed(k), s = ip.Rec.ipSink[k] / 10.0;
          const wxPoint q = p.Sink(s, p.SpeedAxisValue(std::sqrt(std::max(0.0, v * v - s * s)), v));
          if (p.Visible(q)) dc.DrawCircle(q, 3);
        }
      wxPoint last(-1, -1);
      if (ip.Fitted && ip.Rec.ipFirstSpeed != 0 && ip.Rec.ipLastSpeed != ip.Rec.ipFirstSpeed) {
        const double v0 = ip.Rec.ipFirstSpeed / 3.6, v1 = ip.Rec.ipLastSpeed / 3.6;
        for (int k = 0; k <= 50; ++k) {
          const double v = v0 + (v1 - v0) * k / 50;
          const double s = ((ip.Cubic[0] * v + ip.Cubic[1]) * v + ip.Cubic[2]) * v + ip.Cubic[3];
          const wxPoint q = p.Sink(s, p.SpeedAxisValue(std::sqrt(std::max(0.0, v * v - s * s)), v));
          if (k == 0) {
            last = q;
          } else if (p.Visible(q)) {
            dc.DrawLine(last, q);
            last = q;
          }
        }
      }
      dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
      dc.SetTextBackground(*wxWHITE);
      dc.SetTextForeground(c);
      p.Text(GetLangStr(5034) + " " + std::to_string(n + 1), last.x, last.y, 0, 1);
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      dc.SetTextForeground(p.Col(0));
    }
  }
  // Optimums.
  if (d.Stat >= 0 && !man && look.ShowOpt) {
    const wxColour c = p.Col(Rgb(0, 128, 128));
    dc.SetPen(wxPen(c, p.Pw(1)));
    dc.SetTextForeground(c);
    // Their lines and the points first: on paper the labels keep clear of
    // them (and of the averaged points' error bars and the measured points).
    struct optT {
      double v, x;
      wxPoint ps, pr;
    };
    optT opt[2];
    for (int k = 0; k < 2; ++k) {
      opt[k].v = std::hypot(d.VOpt[k], d.SOpt[k]);
      opt[k].x = p.SpeedAxisValue(d.VOpt[k], opt[k].v);
      opt[k].ps = p.Sink(d.SOpt[k], opt[k].x);
      opt[k].pr = p.Ratio(d.ROpt[k], opt[k].x);
    }
    if (look.Printer) {
      for (const double v : {d.VMin, d.VMax, opt[0].v, opt[1].v}) {
        const int x = p.Sink(0, v).x;
        p.keepOff.push_back({x, ar.Top, 1, ar.Height()});
      }
      for (const optT &o : opt) {
        p.keepOff.push_back({ar.Left, o.ps.y, o.ps.x - ar.Left + 1, 1});
        if (look.ShowRatio) p.keepOff.push_back({o.pr.x, o.pr.y, ar.Right - o.pr.x + 1, 1});
      }
      p.keepOff.insert(p.keepOff.end(), points.begin(), points.end());
    }
    p.SpeedMark(d.VMin, 5021);
    p.SpeedMark(d.VMax, 5022);
    for (int k = 0; k < 2; ++k) {
      const optT &o = opt[k];
      p.SpeedMark(o.v, k == 0 ? 5023 : 5024);
      dc.DrawLine(ar.Left, o.ps.y, o.ps.x, o.ps.y);
      const std::string sink = VarioToStrDec(d.SOpt[k] * 10, 2, false, false);
      if (look.ShowRatio) {
        if (m.HorzSpeedAxis) dc.DrawLine(o.ps, o.pr);
        dc.DrawLine(o.pr.x, o.pr.y, ar.Right, o.pr.y);
      }
      const std::string ratio = RatioToStr(d.ROpt[k]);
      if (!look.Printer) {
        p.Text(sink, ar.Left + p.h, o.ps.y, -1, k == 0 ? 1 : -1);
        if (look.ShowRatio) p.Text(ratio, ar.Right - p.h, o.pr.y, 1, k == 0 ? -1 : 1);
        continue;
      }
      // On paper beside their lines, off the points and marks: the sink
      // from the left along its line (above it for the best glide's, below
      // for the minimum sink's), then on its other side; the ratio from
      // the right the same way.
      const int above = k == 0 ? -1 : 1;
      auto along = [&](const std::string &text, int y, int from, int to) {
        const wxSize e = dc.GetTextExtent(W(text));
        std::vector<wxPoint> spots;
        for (const int side : {above, -above}) {
          const int top = side < 0 ? y - p.gap - e.y : y + p.gap + 1;
          const int step = std::max(1, e.y / 2), n = std::abs(to - from) / step;
          for (int i = 0; i <= n; ++i) {
            const int x = from < to ? from + i * step : from - i * step - e.x;
            spots.push_back({x, top});
          }
        }
        p.Label(text, spots, e);
      };
      along(sink, o.ps.y, ar.Left + p.h, o.ps.x);
      if (look.ShowRatio) along(ratio, o.pr.y, ar.Right - p.h, o.pr.x);
    }
    dc.SetTextForeground(p.Col(0));
  }
  clip.reset();
  // Control polygon.
  if (man) {
    const auto &b = d.WorkBezier;
    const wxPoint c[3] = {p.Sink(b[2], b[1]), p.Sink(b[4], b[3]), p.Sink(b[6], b[5])};
    dc.SetPen(wxPen(p.Col(Rgb(255, 0, 0)), 1, wxPENSTYLE_DOT));
    dc.DrawLine(c[0], c[1]);
    dc.DrawLine(c[1], c[2]);
    dc.SetPen(black);
    for (int i = 0; i < 3; ++i) {
      dc.SetBrush(wxBrush(look.DragMode == i + 1 ? p.Col(Rgb(128, 128, 128)) : p.Col(Rgb(255, 0, 0))));
      dc.DrawRectangle(c[i].x - 3, c[i].y - 3, 7, 7);
    }
  }
  // Text block.
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  dc.SetTextBackground(*wxWHITE);
  dc.SetTextForeground(*wxBLACK);
  // On paper the block keeps a gap inside the frame beyond the white
  // room around its lines.
  const int inset = look.Printer ? 2 * lg : 5;
  const int x0 = ar.Left + inset, y0 = ar.Bottom - inset, h = p.h;
  struct lineT {
    std::string text;
    int x, bottom;
  };
  std::vector<lineT> block;
  if (!man) {
    const std::vector<std::string> lines = PolarFormulaLines(m);
    const int top = static_cast<int>(lines.size()) + 2;
    for (std::size_t i = 0; i < lines.size(); ++i)
      block.push_back({lines[i], i == 0 ? x0 : x0 + h, y0 - (top - static_cast<int>(i)) * h});
  }
  const int kind = d.Stat < 0 ? 5055 : d.Stat == 3 ? 5056 : 5057;
  block.push_back({FormatLangStr(5054, {GetLangStr(kind)}), x0, y0 - h});
  if (d.Stat >= 0)
    block.push_back({FormatLangStr(5058, {VarioToStrDec(d.Dev[0] * 10, 2, true, true),
                                          VarioToStrDec(d.Dev[1] * 10, 2, false, true),
                                          VarioToStrDec(d.Dev[2] * 10, 2, false, true)}),
                     x0 + h, y0});
  if (look.Printer) {
    // The white room of every line first: a line's room must not hide the
    // letters of the line above it.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    for (const lineT &l : block) {
      const wxSize e = dc.GetTextExtent(W(l.text));
      dc.DrawRectangle(l.x - lg, l.bottom - e.y - lg, e.x + 2 * lg, e.y + 2 * lg);
    }
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  }
  for (const lineT &l : block) p.Text(l.text, l.x, l.bottom, -1, 1);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetFont(oldFont);
  dc.SetPen(oldPen);
  dc.SetBrush(oldBrush);
}
