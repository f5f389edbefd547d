#include "flight/gui/QBFlightDraw.h"

#include <algorithm>
#include <limits>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include <wx/control.h>
#include <wx/dcclient.h>

#include "app/QBCnvLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UPrtModel.h"
#include "util/gui/UDcClip.h"
#include "util/gui/UPrtLib.h"

namespace {

constexpr flColorT kBlack = 0x000000, kWhite = 0xFFFFFF, kSilver = 0xC0C0C0, kGreen = 0x008000;
constexpr flColorT kRed = 0x0000FF, kLime = 0x00FF00, kTeal = 0x808000, kBlue = 0xFF0000, kNavy = 0x800000;
constexpr flColorT kGray = 0x808080, kLightGray = 0xD3D3D3;

wxPoint P(flPointT p) { return {p.X, p.Y}; }

wxPen Pen(const flightLookT &look, flColorT c, int width, wxPenStyle style = wxPENSTYLE_SOLID) {
  return wxPen(look.Color(c), look.Width(width), style);
}

// Dash, dot, dot.
wxPen DashDotDotPen(const flightLookT &look, flColorT c) {
  static const wxDash kDashes[] = {6, 2, 1, 2, 1, 2};
  wxPen pen(look.Color(c), look.Width(1), wxPENSTYLE_USER_DASH);
  pen.SetDashes(6, kDashes);
  return pen;
}

std::string PlaceOrPosition(const placeTextFnT &placeText, const flWPRecT &w, int detail) {
  std::string s = placeText ? placeText(w, detail) : std::string();
  if (s.empty()) s = PositionToStr(false, w.wpLon, w.wpLat);
  return s;
}

void DrawRun(wxDC &dc, const std::vector<flPointT> &points) {
  if (points.size() < 2) return;
  std::vector<wxPoint> pts(points.size());
  std::transform(points.begin(), points.end(), pts.begin(), P);
  dc.DrawLines(static_cast<int>(pts.size()), pts.data());
}

void DrawCurve(wxDC &dc, const flightLookT &look, const curveT &c) {
  for (const curveRunT &run : c.Runs) {
    dc.SetPen(Pen(look, run.Color, c.Width));
    DrawRun(dc, run.Points);
  }
  if (!c.Outline) return;
  // The outline in one colour: runs that continue each other make one line.
  dc.SetPen(Pen(look, kBlack, 1));
  std::vector<wxPoint> line;
  for (const curveRunT &run : c.Runs) {
    if (run.Points.empty()) continue;
    if (!line.empty() && P(run.Points.front()) != line.back()) {
      dc.DrawLines(static_cast<int>(line.size()), line.data());
      line.clear();
    }
    for (std::size_t i = line.empty() ? 0 : 1; i < run.Points.size(); ++i) line.push_back(P(run.Points[i]));
  }
  if (line.size() >= 2) dc.DrawLines(static_cast<int>(line.size()), line.data());
}

int ExtKindOf(int kind) { return kind == skAltiEC ? 1 : kind == skSpeedEC ? 2 : kind == skTempEC ? 3 : 0; }

void Rect(wxDC &dc, const flRectT &r) { dc.DrawRectangle(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

wxColour flightLookT::Color(flColorT c) const {
  if (Printer) c = Printer->PrintColor(c);
  return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int flightLookT::Width(int w) const { return Printer ? Printer->PenWidth(w) : w; }

std::string ChannelTitle(int kind) {
  std::string unit;
  switch (kind) {
    case skAltiEC:
      unit = AltiUnitStr();
      break;
    case skVarioEC:
      unit = VarioUnitStr();
      break;
    case skSpeedEC:
      unit = SpeedUnitStr();
      break;
    case skTempEC:
      unit = TempUnitStr();
      break;
    default:
      return {};
  }
  static const int kTitles[] = {LangId(4041), LangId(4042), LangId(4043), LangId(4044)};
  return FormatLangStr(kTitles[kind - skAltiEC], {unit});
}

void DrawScale(wxDC &dc, const flRectT &strip, const flightLookT &look, const baroViewT &view, int kind,
               const flScaleT &scale) {
  if (!view.Flight) return;
  dc.SetFont(look.Font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int th = dc.GetCharHeight();
  flColorT positive = 0, negative = 0;
  ChannelColors(kind, positive, negative);

  auto rotated = [&](const std::string &text, int x) {
    wxString shown = wxString::FromUTF8(text);
    wxSize ext = dc.GetTextExtent(shown);
    // On paper a title longer than its strip is high gets a smaller font
    // (down to two thirds), then is cut: it must not run into the graph
    // below it or the page's footer.
    const wxFont font = dc.GetFont();
    const int room = strip.Height();
    if (look.Printing() && ext.GetWidth() > room && room > 0) {
      wxFont smaller = font;
      const wxSize px = font.GetPixelSize();
      const double factor = std::max(2.0 / 3.0, static_cast<double>(room) / ext.GetWidth());
      if (px.y > 0)
        smaller.SetPixelSize(wxSize(0, std::max(1, static_cast<int>(px.y * factor))));
      else
        smaller.SetFractionalPointSize(font.GetFractionalPointSize() * factor);
      dc.SetFont(smaller);
      ext = dc.GetTextExtent(shown);
      if (ext.GetWidth() > room) {
        shown = wxControl::Ellipsize(shown, dc, wxELLIPSIZE_END, room, wxELLIPSIZE_FLAGS_NONE);
        ext = dc.GetTextExtent(shown);
      }
    }
    const int y = (strip.Top + strip.Bottom) / 2 + ext.GetWidth() / 2;
    dc.DrawRotatedText(shown, x, y, 90);
    dc.SetFont(font);
    return ext.GetHeight();
  };
  // Side by side, a quarter line apart: each title as wide as its font
  // is high.
  const int gap = th / 4;
  dc.SetTextForeground(look.Color(positive));
  int x = strip.Left + 1;
  x += rotated(ChannelTitle(kind), x) + gap;
  const int extKind = ExtKindOf(kind);
  if (extKind) {
    const auto extras = ExtrasOfKind(*view.Flight, extKind, true);
    wxFont bigger = look.Font;
    bigger.SetPointSize(look.Font.GetPointSize() + 1);
    dc.SetFont(bigger);
    for (const FlExtDataCT *c : extras) {
      dc.SetTextForeground(look.Color(c->Color));
      x += rotated(c->DisplayName(), x) + gap;
    }
    dc.SetFont(look.Font);
  }
  dc.SetTextForeground(look.Color(kBlack));
  for (const scaleLabelT &label : ScaleLabels(kind, scale, th, view.Units)) {
    const wxString text = wxString::FromUTF8(label.Text);
    const wxSize ext = dc.GetTextExtent(text);
    dc.DrawText(text, strip.Right - ext.GetWidth(), label.Y - ext.GetHeight());
  }
}

void DrawGraph(wxDC &dc, const flightLookT &look, const baroViewT &view, int kind, const flScaleT &scale,
               std::int32_t start, std::int32_t end, const placeTextFnT &placeText) {
  if (!view.Flight || view.Flight->ValCnt() == 0) return;
  const flDataT &f = *view.Flight;
  const flRectT &r = scale.Rect;
  if (start == 0 && end == 0) start = view.Time.Min, end = view.Time.Max;
  dc.SetFont(look.Font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int th = dc.GetCharHeight();

  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(look.Color(kWhite)));
  Rect(dc, r);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);

  // Horizontal grid.
  for (const gridLineT &g : ValueGrid(scale, th)) {
    if (g.Zero && kind == skVarioEC)
      dc.SetPen(Pen(look, kBlack, 1));
    else
      dc.SetPen(Pen(look, kSilver, 1, wxPENSTYLE_DOT));
    dc.DrawLine(r.Left, g.Y, r.Right, g.Y);
  }
  // Vertical time grid, labelled below the altitude graph.
  const wxString widest = wxString::FromUTF8(SecToTimeStr(view.Time.Max, false)) + wxT(" ");
  const int labelWidth = dc.GetTextExtent(widest).GetWidth();
  dc.SetTextForeground(look.Color(kBlack));
  for (const timeTickT &t : TimeGrid(view.Time, start, end, labelWidth)) {
    if (t.Line) {
      dc.SetPen(Pen(look, kSilver, 1, wxPENSTYLE_DOT));
      dc.DrawLine(t.X, r.Top + 1, t.X, r.Bottom - 1);
    }
    if (t.Label && kind == skAltiEC) {
      const wxString text = wxString::FromUTF8(SecToTimeStr(t.Time, false));
      dc.DrawText(text, t.X - dc.GetTextExtent(text).GetWidth() / 2, r.Bottom);
    }
  }
  // Take-off and landing.
  dc.SetPen(Pen(look, kGreen, 1, wxPENSTYLE_DOT));
  for (std::int32_t i : {f.TOIdx, f.LdIdx}) {
    const int x = SampleX(view, std::clamp(i, 0, f.ValCnt() - 1));
    if (x > r.Left && x < r.Right) dc.DrawLine(x, r.Top, x, r.Bottom);
  }
  // Marks.
  if (kind == skAltiEC) {
    for (const markShapeT &m : MarkShapes(view, scale, look.Unit)) {
      dc.SetPen(m.Kind == markShapeT::NoFix ? *wxTRANSPARENT_PEN : Pen(look, kBlack, 1));
      dc.SetBrush(wxBrush(look.Color(m.Kind == markShapeT::NoFix ? kLightGray : kGray)));
      Rect(dc, m.Box);
    }
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
  }
  // Curves: the extra channels of the kind, then the channel. Points stay
  // inside the rect by themselves; the clip keeps wide pens inside.
  {
    const dcClipT clip(dc, wxRect(r.Left, r.Top, r.Width() + 1, r.Height() + 1));
    const std::int32_t first = SampleAt(f, start, true), last = SampleAt(f, end, true);
    if (const int extKind = ExtKindOf(kind)) {
      for (const FlExtDataCT *c : ExtrasOfKind(f, extKind, true))
        DrawCurve(dc, look, ExtraCurve(view, *c, scale, first, last));
    }
    DrawCurve(dc, look, ChannelCurve(view, kind, scale, first, last));
  }
  // Waypoints.
  if (kind != skAltiEC) return;
  const int half = 2 * look.Unit;
  const auto points = BaroWaypoints(view, scale);
  // Labels are kept apart (printed ones are bold): take-off and start, or
  // the last turn point and goal, often stand a few seconds apart.
  wxFont labelFont = look.Font;
  if (look.Printing()) labelFont.SetWeight(wxFONTWEIGHT_BOLD);
  std::vector<labelBoxT> labels;
  dc.SetFont(labelFont);
  // On paper above and right of the mark a gap off its box.
  const int gap = look.Printing() ? std::max(1, th / 5) : 0;
  for (const baroWaypointT &w : points) {
    const wxSize ext = w.Label.empty() ? wxSize() : dc.GetTextExtent(wxString::FromUTF8(w.Label));
    labels.push_back({w.At.X + half + gap, w.At.Y - (look.Printing() ? half + gap + ext.y : th + half), ext.x, ext.y});
  }
  dc.SetFont(look.Font);
  labels = SeparateLabels(std::move(labels), std::max(half, gap));
  // On screen each point's place runs up its time line; a place whose line
  // stands closer than a line height to the one before is left out (the
  // points of one moment share their place).
  int lastPlaceX = std::numeric_limits<int>::min() / 2;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const baroWaypointT &w = points[i];
    if (!look.Printing() && std::abs(w.At.X - lastPlaceX) >= th) {
      dc.SetTextForeground(look.Color(kGreen));
      dc.DrawRotatedText(wxString::FromUTF8(PlaceOrPosition(placeText, f.WP()[w.Index], 1)), w.At.X - th / 2,
                         r.Bottom - 2, 90);
      lastPlaceX = w.At.X;
    }
    dc.SetPen(Pen(look, kGray, 1));
    dc.SetBrush(wxBrush(look.Color(kGray)));
    dc.DrawRectangle(w.At.X - half, w.At.Y - half, 2 * half, 2 * half);
    if (!w.Label.empty()) {
      dc.SetFont(labelFont);
      dc.SetTextForeground(look.Color(kNavy));
      dc.DrawText(wxString::FromUTF8(w.Label), labels[i].X, labels[i].Y);
      dc.SetFont(look.Font);
    }
  }
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
}

flRectT ChartPlotRect(wxDC &dc, const flRectT &rect, const flightLookT &look) {
  dc.SetFont(look.Font);
  const int th = dc.GetCharHeight();
  // The widest label of the right axis: a latitude in degrees, minutes and
  // seconds.
  const int lw = dc.GetTextExtent(wxString::FromUTF8("00\u00b000'00.00\"N")).GetWidth();
  return {rect.Left + 2, rect.Top + th + 4, rect.Right - lw - 4, rect.Bottom - 2};
}

std::vector<chartTickT> TrackChartTicks(wxDC &dc, const flRectT &rect, const flightLookT &look,
                                        const trackChartT &chart, bool east) {
  if (!chart.Points) return {};
  const flRectT plot = ChartPlotRect(dc, rect, look);
  const chartBoxT &a = chart.Axes;
  const chartFrameT &frame = chart.Points->Frame;
  if (!east) {
    const double sy = plot.Height() / std::max(a.YMax - a.YMin, 1e-12);
    return ChartTicks(false, a.YMin, a.YMax, sy, 2 * dc.GetCharHeight(), frame, chart.UserCoord);
  }
  const double sx = plot.Width() / std::max(a.XMax - a.XMin, 1e-12);
  const int labelWidth = dc.GetTextExtent(wxT("000.000000N")).GetWidth();
  std::vector<chartTickT> ticks = ChartTicks(true, a.XMin, a.XMax, sx, labelWidth + 8, frame, chart.UserCoord);
  // Labels wider than the sample (degrees, minutes and seconds) take more
  // room.
  int widest = 0;
  for (const chartTickT &t : ticks) widest = std::max(widest, dc.GetTextExtent(wxString::FromUTF8(t.Label)).GetWidth());
  if (widest > labelWidth) ticks = ChartTicks(true, a.XMin, a.XMax, sx, widest + 8, frame, chart.UserCoord);
  return ticks;
}

void DrawTrackChart(wxDC &dc, const flRectT &rect, const flightLookT &look, const trackChartT &chart,
                    const placeTextFnT &placeText) {
  if (!chart.Flight || !chart.Points || chart.Points->X.empty()) return;
  const flDataT &f = *chart.Flight;
  const trackPointsT &tp = *chart.Points;
  const flRectT plot = ChartPlotRect(dc, rect, look);
  const chartBoxT &a = chart.Axes;
  const int th = dc.GetCharHeight();
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

  // Grid and axis labels at round values: east on top, north on the right.
  const std::vector<chartTickT> east = TrackChartTicks(dc, rect, look, chart, true);
  const std::vector<chartTickT> north = TrackChartTicks(dc, rect, look, chart, false);
  dc.SetTextForeground(look.Color(kBlack));
  // A label that would leave the chart's area is left out; its line stays.
  for (const chartTickT &t : east) {
    const int x = ChartPixel(a, plot, t.Value, a.YMin).X;
    dc.SetPen(Pen(look, look.GridColor, 1));
    dc.DrawLine(x, plot.Top, x, plot.Bottom);
    const wxString text = wxString::FromUTF8(t.Label);
    const int w = dc.GetTextExtent(text).GetWidth();
    if (x - w / 2 >= rect.Left && x - w / 2 + w <= rect.Right) dc.DrawText(text, x - w / 2, rect.Top + 1);
  }
  for (const chartTickT &t : north) {
    const int y = ChartPixel(a, plot, a.XMin, t.Value).Y;
    dc.SetPen(Pen(look, look.GridColor, 1));
    dc.DrawLine(plot.Left, y, plot.Right, y);
    if (y - th / 2 >= rect.Top && y - th / 2 + th <= rect.Bottom)
      dc.DrawText(wxString::FromUTF8(t.Label), plot.Right + 3, y - th / 2);
  }
  dc.SetPen(Pen(look, kBlack, 1));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  Rect(dc, plot);

  // A zoomed chart shows part of the track: the rest stays outside.
  std::optional<dcClipT> clip(std::in_place, dc, wxRect(plot.Left, plot.Top, plot.Width() + 1, plot.Height() + 1));
  // The track: a line through the visible fixes, each segment in the colour
  // of the fix it ends at, and a dot per fix. Fixes on the pixel of the one
  // before are drawn once.
  const std::size_t n = tp.X.size();
  std::vector<flColorT> colors(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int alt = static_cast<int>(i) < f.ValCnt() ? f.Alti()[i] : 0;
    colors[i] = AltitudeColor(chart.Corrected ? chart.Corrected(static_cast<int>(i), alt) : alt, chart.AltiSetting,
                              f.AltMax);
  }
  curveT line;
  line.Width = 1;
  {
    flPointT last{};
    bool moved = true;
    for (std::size_t i = 0; i < n; ++i) {
      const flPointT p = ChartPixel(a, plot, tp.X[i], tp.Y[i]);
      if (!tp.Visible[i]) {
        moved = true;
        continue;
      }
      if (moved) {
        last = p;
        moved = false;
        line.Runs.push_back({colors[i], {p}});
        continue;
      }
      if (p == last) continue;
      if (line.Runs.back().Color != colors[i]) line.Runs.push_back({colors[i], {last}});
      line.Runs.back().Points.push_back(p);
      last = p;
    }
  }
  DrawCurve(dc, look, line);
  {
    flPointT last{-1 << 20, -1 << 20};
    flColorT lastColor = ~0u;
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (std::size_t i = 0; i < n; ++i) {
      if (!tp.Visible[i]) continue;
      const flPointT p = ChartPixel(a, plot, tp.X[i], tp.Y[i]);
      if (p == last && colors[i] == lastColor) continue;
      if (colors[i] != lastColor) dc.SetBrush(wxBrush(look.Color(colors[i])));
      dc.DrawRectangle(p.X - 1, p.Y - 1, 3, 3);
      last = p;
      lastColor = colors[i];
    }
  }
  // What printed waypoint labels keep clear of: the marks of the first and
  // last fix and of every waypoint.
  std::vector<labelBoxT> taken;
  // First and last fix.
  auto firstVisible = std::find(tp.Visible.begin(), tp.Visible.end(), true);
  if (firstVisible != tp.Visible.end()) {
    const std::size_t i0 = static_cast<std::size_t>(firstVisible - tp.Visible.begin());
    const flPointT s = ChartPixel(a, plot, tp.X[i0], tp.Y[i0]);
    const int u = 5 * look.Unit;
    const wxPoint tri[] = {{s.X, s.Y - u}, {s.X - u, s.Y + u}, {s.X + u, s.Y + u}};
    dc.SetPen(Pen(look, kBlack, 1));
    dc.SetBrush(wxBrush(look.Color(kLime)));
    dc.DrawPolygon(3, tri);
    std::size_t i1 = n - 1;
    while (i1 > i0 && !tp.Visible[i1]) --i1;
    const flPointT e = ChartPixel(a, plot, tp.X[i1], tp.Y[i1]);
    dc.SetBrush(wxBrush(look.Color(kRed)));
    dc.DrawRectangle(e.X - u, e.Y - u, 2 * u + 1, 2 * u + 1);
    taken.push_back({s.X - u, s.Y - u, 2 * u + 1, 2 * u + 1});
    taken.push_back({e.X - u, e.Y - u, 2 * u + 1, 2 * u + 1});
  }
  // The task's course.
  for (const courseLineT &c : CourseLines(f, tp.Frame)) {
    switch (c.Pen) {
      case lpFlown:
        dc.SetPen(Pen(look, kRed, 3));
        break;
      case lpStopped:
        dc.SetPen(Pen(look, kRed, 1, wxPENSTYLE_SHORT_DASH));
        break;
      case lpAhead:
        dc.SetPen(Pen(look, kGray, 1, wxPENSTYLE_SHORT_DASH));
        break;
    }
    dc.DrawLine(P(ChartPixel(a, plot, c.X1, c.Y1)), P(ChartPixel(a, plot, c.X2, c.Y2)));
  }
  // Waypoints: down triangles with their label (and place on screen).
  // Labels stand beside their triangle, a gap clear of the other labels,
  // the marks and the chart's frame (on paper on a white room that keeps
  // the grid's lines that gap from the letters); a waypoint outside the
  // chart has no label.
  const auto wp = f.WP();
  const int u = 3 * look.Unit;
  const int gap = th / 4 + 1;  // about a blank
  std::vector<flPointT> at(wp.size());
  for (std::size_t i = 0; i < wp.size(); ++i) {
    if (wp[i].wpLon == 0 && wp[i].wpLat == 0) continue;
    double x = 0, y = 0;
    ChartPoint(wp[i].wpLon, wp[i].wpLat, tp.Frame, x, y);
    at[i] = ChartPixel(a, plot, x, y);
    taken.push_back({at[i].X - u, at[i].Y - u, 2 * u + 1, 2 * u + 1});
  }
  const labelBoxT inside{plot.Left + gap, plot.Top + gap, plot.Width() - 2 * gap, plot.Height() - 2 * gap};
  for (std::size_t i = 0; i < wp.size(); ++i) {
    if (wp[i].wpLon == 0 && wp[i].wpLat == 0) continue;
    const flPointT p = at[i];
    const wxPoint tri[] = {{p.X - u, p.Y - u}, {p.X + u, p.Y - u}, {p.X, p.Y + u}};
    dc.SetPen(Pen(look, WaypointColor(wp[i].wpKind), 1));
    dc.SetBrush(wxBrush(look.Color(WaypointColor(wp[i].wpKind))));
    dc.DrawPolygon(3, tri);
    const std::string label = WaypointLabel(f, i);
    dc.SetTextForeground(look.Color(kBlack));
    // On screen the label in parentheses and the place below it; on paper
    // the label alone.
    std::vector<wxString> lines;
    if (!look.Printing())
      lines = {wxString::FromUTF8("(" + label + ")"), wxString::FromUTF8(PlaceOrPosition(placeText, wp[i], 1))};
    else if (!label.empty())
      lines = {wxString::FromUTF8(label)};
    if (lines.empty()) continue;
    int w = 0;
    for (const wxString &line : lines) w = std::max(w, dc.GetTextExtent(line).GetWidth());
    const int h = th * static_cast<int>(lines.size());
    // Above, below, right and left of the triangle, then further right and
    // left on its height, then further up and down above and below it and
    // beside it to the right and left.
    std::vector<labelBoxT> spots = {{p.X - w / 2, p.Y - u - gap - h, w, h},
                                    {p.X - w / 2, p.Y + u + gap, w, h},
                                    {p.X + u + gap, p.Y - h / 2, w, h},
                                    {p.X - u - gap - w, p.Y - h / 2, w, h}};
    for (int k = 1; k <= 4; ++k) {
      spots.push_back({p.X + u + gap + k * (w + gap), p.Y - h / 2, w, h});
      spots.push_back({p.X - u - gap - w - k * (w + gap), p.Y - h / 2, w, h});
    }
    for (int k = 1; k <= 4; ++k)
      for (const int x : {p.X - w / 2, p.X + u + gap, p.X - u - gap - w}) {
        const int up = x == p.X - w / 2 ? p.Y - u - gap - h - k * (h + gap) : p.Y - h / 2 - k * (h + gap);
        const int down = x == p.X - w / 2 ? p.Y + u + gap + k * (h + gap) : p.Y - h / 2 + k * (h + gap);
        spots.push_back({x, up, w, h});
        spots.push_back({x, down, w, h});
      }
    const int free = FirstFreeBox(spots, inside, taken, gap);
    const bool visible = p.X >= plot.Left && p.X <= plot.Right && p.Y >= plot.Top && p.Y <= plot.Bottom;
    if (free < 0 && !visible) continue;
    labelBoxT box = spots[free < 0 ? 0 : static_cast<std::size_t>(free)];
    box.X = std::clamp(box.X, inside.X, std::max(inside.X, inside.X + inside.W - box.W));
    box.Y = std::clamp(box.Y, inside.Y, std::max(inside.Y, inside.Y + inside.H - box.H));
    taken.push_back(box);
    if (look.Printing()) {
      // On paper a white room keeps the grid's lines that gap from the letters.
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(look.Color(kWhite)));
      dc.DrawRectangle(box.X - gap, box.Y - gap, box.W + 2 * gap, box.H + 2 * gap);
    }
    int y = box.Y;
    for (const wxString &line : lines) {
      dc.DrawText(line, box.X + (w - dc.GetTextExtent(line).GetWidth()) / 2, y);
      y += th;
    }
  }
  // Event marks: black diamonds.
  dc.SetPen(Pen(look, kBlack, 1));
  dc.SetBrush(wxBrush(look.Color(kBlack)));
  for (const flMarkRecT &m : f.Mark()) {
    if (!(m.mkFlags & mfEvent) || (m.mkFlags & mfDataStart) == mfDataStart || m.mkIndex >= n) continue;
    const flTrackRecT &fix = f.Track()[m.mkIndex];
    if (fix.trLon == 0 && fix.trLat == 0) continue;
    const flPointT p = ChartPixel(a, plot, tp.X[m.mkIndex], tp.Y[m.mkIndex]);
    const int u = 4 * look.Unit;
    const wxPoint dia[] = {{p.X, p.Y - u}, {p.X + u, p.Y}, {p.X, p.Y + u}, {p.X - u, p.Y}};
    dc.DrawPolygon(4, dia);
  }
  clip.reset();
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
}

void DrawTaskGraphic(wxDC &dc, const flRectT &rect, const flightLookT &look, const flDataT &f,
                     const placeTextFnT &placeText) {
  const taskGraphicT g = TaskGraphic(f, rect);
  if (g.Empty) return;
  dc.SetFont(look.Font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);

  // Sectors and finish marks.
  for (const tgSectorT &s : g.Sectors) {
    dc.SetPen(Pen(look, s.Finish ? kBlue : kTeal, 1));
    const double a0 = (s.DirDeg - 45) * M_PI / 180, a1 = (s.DirDeg + 45) * M_PI / 180;
    const wxPoint c = P(s.Centre);
    const wxPoint e0(c.x + static_cast<int>(std::lround(s.Radius * std::cos(a0))),
                     c.y - static_cast<int>(std::lround(s.Radius * std::sin(a0))));
    const wxPoint e1(c.x + static_cast<int>(std::lround(s.Radius * std::cos(a1))),
                     c.y - static_cast<int>(std::lround(s.Radius * std::sin(a1))));
    dc.DrawLine(c, e0);
    dc.DrawLine(c, e1);
    if (s.Radius > 0)
      dc.DrawEllipticArc(c.x - s.Radius, c.y - s.Radius, 2 * s.Radius, 2 * s.Radius, s.DirDeg - 45, s.DirDeg + 45);
  }
  dc.SetPen(Pen(look, kBlue, 2));
  for (const auto &[a, b] : g.FinishLines) dc.DrawLine(P(a), P(b));
  // Legs: flown solid and wide, not flown dash-dot-dot drawn twice.
  for (const tgLegT &leg : g.Legs) {
    if (leg.Flown) {
      dc.SetPen(Pen(look, kRed, 4));
      dc.DrawLine(P(leg.A), P(leg.B));
    } else {
      dc.SetPen(DashDotDotPen(look, kRed));
      dc.DrawLine(P(leg.A), P(leg.B));
      dc.DrawLine(leg.A.X + 1, leg.A.Y + 1, leg.B.X + 1, leg.B.Y + 1);
    }
  }
  dc.SetPen(Pen(look, kTeal, 1, wxPENSTYLE_DOT));
  for (const tgArcT &arc : g.Arcs) {
    const double from = arc.SweepDeg >= 0 ? arc.StartDeg : arc.StartDeg + arc.SweepDeg;
    const double to = from + std::abs(arc.SweepDeg);
    if (to > from)
      dc.DrawEllipticArc(arc.Centre.X - arc.Radius, arc.Centre.Y - arc.Radius, 2 * arc.Radius, 2 * arc.Radius, from, to);
  }
  // Waypoints.
  const int half = 2 * look.Unit;
  wxFont bold = look.Font;
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  for (const tgPointT &p : g.Points) {
    if (p.LineFromPrevious) {
      dc.SetPen(Pen(look, kBlack, 1));
      dc.DrawLine(P(p.Previous), P(p.At));
    }
    dc.SetPen(Pen(look, kGray, 1));
    dc.SetBrush(wxBrush(look.Color(kGray)));
    dc.DrawRectangle(p.At.X - half, p.At.Y - half, 2 * half + 1, 2 * half + 1);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    std::string text;
    if (look.Printing()) {
      text = p.Label;
    } else {
      text = PlaceOrPosition(placeText, f.WP()[p.Index], 0);
      if (p.Kind != 0) text = "(" + p.Label + ") " + text;
    }
    if (text.empty()) continue;
    dc.SetTextForeground(look.Color(p.Kind < 0 ? kTeal : p.Kind > 0 ? kBlack : kGray));
    const wxString t = wxString::FromUTF8(text);
    if (look.Printing()) {
      dc.SetFont(bold);
      dc.DrawText(t, p.At.X + half + 1, p.At.Y - dc.GetCharHeight() / 2);
      dc.SetFont(look.Font);
    } else {
      const wxSize ext = dc.GetTextExtent(t);
      dc.DrawText(t, p.At.X - ext.GetWidth() / 2, p.At.Y - ext.GetHeight() / 2);
    }
  }
}
