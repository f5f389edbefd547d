#include "flight/gui/QBFlightDraw.h"

#include <algorithm>
#include <limits>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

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

labelBoxT BoxOf(const flRectT &r) { return {r.Left, r.Top, r.Width(), r.Height()}; }

// The pieces of a curve's runs, for the texts to keep clear of.
void AddCurveLines(const curveT &c, std::vector<labelLineT> &lines) {
  for (const curveRunT &run : c.Runs) {
    if (run.Points.size() == 1) lines.push_back({run.Points[0].X, run.Points[0].Y, run.Points[0].X, run.Points[0].Y});
    for (std::size_t i = 1; i < run.Points.size(); ++i)
      lines.push_back({run.Points[i - 1].X, run.Points[i - 1].Y, run.Points[i].X, run.Points[i].Y});
  }
}

// The reach of a waypoint's label (PlaceLabel): a line of text. A label
// clear of lines stands within two of them; a white room within one beats
// a place further off, which only other labels crowding the mark earn.
int LabelReach(int lineHeight) { return lineHeight; }

// The marks of every group of `marks` but group `g`: those that a label
// must not stand nearer to than to its own.
std::vector<labelBoxT> OtherMarks(const std::vector<labelBoxT> &marks,
                                  const std::vector<std::vector<std::size_t>> &groups, std::size_t g) {
  std::vector<labelBoxT> out;
  for (std::size_t k = 0; k < groups.size(); ++k)
    if (k != g)
      for (const std::size_t i : groups[k]) out.push_back(marks[i]);
  return out;
}

// A white room under a text that lines pass: `gap` round its box, so the
// lines stop that far from the letters.
void BlankRoom(wxDC &dc, const flightLookT &look, const labelBoxT &box, int gap) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(look.Color(kWhite)));
  dc.DrawRectangle(box.X - gap, box.Y - gap, box.W + 2 * gap, box.H + 2 * gap);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
}

// `font` `factor` times as large.
wxFont Scaled(const wxFont &font, double factor) {
  wxFont f = font;
  const wxSize px = font.GetPixelSize();
  if (px.y > 0)
    f.SetPixelSize(wxSize(0, std::max(1, static_cast<int>(px.y * factor))));
  else
    f.SetFractionalPointSize(std::max(0.5, font.GetFractionalPointSize() * factor));
  return f;
}

// A side title as it fits its strip: its text and font.
struct sideTitleT {
  wxString Text;
  wxFont Font;
};
// `text` in the dc's font when it fits `room` (the strip's height), else
// in a font down to two thirds as large, else its short form `shortText`
// (if any) in the font or down to two thirds of it, else the shorter of
// the two in the font that fits. Never cut.
sideTitleT FitSideTitle(wxDC &dc, const std::string &text, const std::string &shortText, int room) {
  const wxFont font = dc.GetFont();
  std::vector<wxString> forms = {wxString::FromUTF8(text)};
  if (!shortText.empty()) forms.push_back(wxString::FromUTF8(shortText));
  auto width = [&dc](const wxString &t, const wxFont &f) {
    dc.SetFont(f);
    return dc.GetTextExtent(t).GetWidth();
  };
  sideTitleT out{forms.front(), font};
  int shortest = std::numeric_limits<int>::max();
  for (const wxString &form : forms) {
    const int w = width(form, font);
    if (w <= room) return {form, font};
    const double factor = static_cast<double>(std::max(room, 1)) / w;
    if (factor >= 2.0 / 3.0) {
      // Fonts come in steps: the next smaller one when the first is still
      // a pixel too long.
      for (double f = factor; f >= 2.0 / 3.0; f -= 0.02) {
        const wxFont smaller = Scaled(font, f);
        if (width(form, smaller) <= room) {
          dc.SetFont(font);
          return {form, smaller};
        }
      }
    }
    if (w < shortest) shortest = w, out.Text = form;
  }
  // As small as it takes.
  for (double f = static_cast<double>(std::max(room, 1)) / shortest; f > 0.05; f *= 0.95) {
    out.Font = Scaled(font, f);
    if (width(out.Text, out.Font) <= room) break;
  }
  dc.SetFont(font);
  return out;
}

// The lines of the labels of marks that share one label ("(ST)", "(SP)",
// ...), the fewest first: all on one line, then spread over two lines,
// three, ... down to one label a line, in their order, the first lines as
// full as the last.
std::vector<std::vector<wxString>> LabelLines(const std::vector<std::string> &labels) {
  std::vector<std::vector<wxString>> out;
  for (std::size_t k = 1; k <= labels.size(); ++k) {
    const std::size_t per = (labels.size() + k - 1) / k;
    std::vector<wxString> lines;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (i % per == 0) lines.emplace_back();
      lines.back() += (i % per == 0 ? "" : " ") + wxString::FromUTF8(labels[i]);
    }
    // Five labels in four lines are those in three.
    if (out.empty() || out.back() != lines) out.push_back(std::move(lines));
  }
  return out;
}

// A label of one or more lines beside its mark.
struct placedLinesT {
  std::vector<wxString> Lines;
  labelPlaceT Place;
  int W = 0;  // its widest line
};
// Where the first of `forms` (the lines of one label, the fullest form
// first) stands that `place` (PlaceLabel for a box of that width and
// height) puts clear of every box of `taken` and inside `area`, in the
// dc's font. A label over another hides both: one whose every form would
// cover another label or mark stays out (none).
std::optional<placedLinesT> PlaceLabelLines(wxDC &dc, const std::vector<std::vector<wxString>> &forms,
                                            const labelBoxT &area, const std::vector<labelBoxT> &taken,
                                            const std::function<labelPlaceT(int w, int h)> &place) {
  const int th = dc.GetCharHeight();
  for (const std::vector<wxString> &lines : forms) {
    if (lines.empty()) continue;
    int w = 0;
    for (const wxString &line : lines) w = std::max(w, dc.GetTextExtent(line).GetWidth());
    const labelPlaceT p = place(w, th * static_cast<int>(lines.size()));
    if (p.Fit == labelPlaceT::Crowded && FirstFreeBox({p.Box}, area, taken, 0) != 0) continue;
    return placedLinesT{lines, p, w};
  }
  return std::nullopt;
}

// Draws the labels of an axis, each `texts[i]` at `boxes[i]` (its place
// beside its tick), those inside `room` first, then those moved into it,
// each only where it keeps `gap` from the labels drawn: no label covers
// another, and an axis whose labels all stand past its ends still shows
// one.
void DrawAxisLabels(wxDC &dc, const std::vector<wxString> &texts, std::vector<labelBoxT> boxes,
                    const labelBoxT &room, int gap) {
  std::vector<labelBoxT> drawn;
  for (const bool moved : {false, true}) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      labelBoxT b = boxes[i];
      const bool inside = FirstFreeBox({b}, room, {}, 0) == 0;
      if (inside == moved || b.W > room.W || b.H > room.H) continue;
      b.X = std::clamp(b.X, room.X, room.X + room.W - b.W);
      b.Y = std::clamp(b.Y, room.Y, room.Y + room.H - b.H);
      if (FirstFreeBox({b}, room, drawn, gap) != 0) continue;
      dc.DrawText(texts[i], b.X, b.Y);
      drawn.push_back(b);
    }
  }
}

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

std::string ChannelShortTitle(int kind) {
  switch (kind) {
    case skSpeedEC:
      return FormatLangStr(LangId(1895), {SpeedUnitStr()});
    case skTempEC:
      return FormatLangStr(LangId(1896), {TempUnitStr()});
    default:
      return {};
  }
}

void DrawScale(wxDC &dc, const flRectT &strip, const flightLookT &look, const baroViewT &view, int kind,
               const flScaleT &scale) {
  if (!view.Flight) return;
  dc.SetFont(look.Font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int th = dc.GetCharHeight();
  flColorT positive = 0, negative = 0;
  ChannelColors(kind, positive, negative);

  auto rotated = [&](const std::string &text, const std::string &shortText, int x) {
    const wxFont font = dc.GetFont();
    const sideTitleT t = FitSideTitle(dc, text, shortText, strip.Height());
    dc.SetFont(t.Font);
    const wxSize ext = dc.GetTextExtent(t.Text);
    const int y = (strip.Top + strip.Bottom) / 2 + ext.GetWidth() / 2;
    dc.DrawRotatedText(t.Text, x, y, 90);
    dc.SetFont(font);
    return ext.GetHeight();
  };
  // Side by side, a quarter line apart: each title as wide as its font
  // is high.
  const int gap = th / 4;
  dc.SetTextForeground(look.Color(positive));
  int x = strip.Left + 1;
  x += rotated(ChannelTitle(kind), ChannelShortTitle(kind), x) + gap;
  const int extKind = ExtKindOf(kind);
  if (extKind) {
    const auto extras = ExtrasOfKind(*view.Flight, extKind, true);
    wxFont bigger = look.Font;
    bigger.SetPointSize(look.Font.GetPointSize() + 1);
    dc.SetFont(bigger);
    for (const FlExtDataCT *c : extras) {
      dc.SetTextForeground(look.Color(c->Color));
      const std::string name = c->DisplayName();
      x += rotated(name, ShortSideTitle(name), x) + gap;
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
  struct timeLabelT {
    wxString Text;
    int X, W;
  };
  std::vector<timeLabelT> timeLabels;
  for (const timeTickT &t : TimeGrid(view.Time, start, end, labelWidth)) {
    if (t.Line) {
      dc.SetPen(Pen(look, kSilver, 1, wxPENSTYLE_DOT));
      dc.DrawLine(t.X, r.Top + 1, t.X, r.Bottom - 1);
    }
    if (t.Label && kind == skAltiEC) {
      const wxString text = wxString::FromUTF8(SecToTimeStr(t.Time, false));
      const int w = dc.GetTextExtent(text).GetWidth();
      timeLabels.push_back({text, t.X - w / 2, w});
    }
  }
  // Centred below their line, those of the corners kept under the graph, a
  // blank clear of the scale's labels beside it; a corner's label that then
  // comes closer than a blank to its neighbour is left out. A pen's width
  // below the marks that stand on the graph's bottom.
  const int blank = th / 4 + 1;
  for (timeLabelT &l : timeLabels) l.X = std::clamp(l.X, r.Left + blank, std::max(r.Left + blank, r.Right - l.W));
  int lastRight = std::numeric_limits<int>::min() / 2;
  for (std::size_t i = 0; i < timeLabels.size(); ++i) {
    const timeLabelT &l = timeLabels[i];
    if (i == 0 && timeLabels.size() > 1 && l.X + l.W + blank > timeLabels[1].X) continue;
    if (l.X < lastRight + blank) continue;
    dc.DrawText(l.Text, l.X, r.Bottom + look.Width(1) + 1);
    lastRight = l.X + l.W;
  }
  // What the waypoints' texts keep clear of: the take-off and landing
  // lines, the curves, the marks.
  std::vector<labelLineT> lines;
  std::vector<labelBoxT> taken;
  // Take-off and landing.
  dc.SetPen(Pen(look, kGreen, 1, wxPENSTYLE_DOT));
  for (std::int32_t i : {f.TOIdx, f.LdIdx}) {
    const int x = SampleX(view, std::clamp(i, 0, f.ValCnt() - 1));
    if (x > r.Left && x < r.Right) {
      dc.DrawLine(x, r.Top, x, r.Bottom);
      lines.push_back({x, r.Top, x, r.Bottom});
    }
  }
  // Marks.
  if (kind == skAltiEC) {
    for (const markShapeT &m : MarkShapes(view, scale, look.Unit)) {
      dc.SetPen(m.Kind == markShapeT::NoFix ? *wxTRANSPARENT_PEN : Pen(look, kBlack, 1));
      dc.SetBrush(wxBrush(look.Color(m.Kind == markShapeT::NoFix ? kLightGray : kGray)));
      Rect(dc, m.Box);
      taken.push_back(BoxOf(m.Box));
    }
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
  }
  // Curves: the extra channels of the kind, then the channel. Points stay
  // inside the rect by themselves; the clip keeps wide pens inside.
  {
    const dcClipT clip(dc, wxRect(r.Left, r.Top, r.Width() + 1, r.Height() + 1));
    const std::int32_t first = SampleAt(f, start, true), last = SampleAt(f, end, true);
    if (const int extKind = ExtKindOf(kind)) {
      for (const FlExtDataCT *c : ExtrasOfKind(f, extKind, true)) {
        const curveT curve = ExtraCurve(view, *c, scale, first, last);
        DrawCurve(dc, look, curve);
        if (kind == skAltiEC) AddCurveLines(curve, lines);
      }
    }
    const curveT curve = ChannelCurve(view, kind, scale, first, last);
    DrawCurve(dc, look, curve);
    if (kind == skAltiEC) AddCurveLines(curve, lines);
  }
  // Waypoints.
  if (kind != skAltiEC) return;
  const int half = 2 * look.Unit;
  const auto points = BaroWaypoints(view, scale);
  std::vector<labelBoxT> squares;
  for (const baroWaypointT &w : points) squares.push_back({w.At.X - half, w.At.Y - half, 2 * half, 2 * half});
  // Texts keep a gap from the curves, the lines, the marks and each other
  // (about a blank; on paper a fifth of a line) inside the graph.
  const int gap = look.Printing() ? std::max(1, th / 5) : th / 4 + 1;
  const labelBoxT inside{r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 2};
  // On screen each point's place runs up beside its time line, from the
  // bottom or, where the curve is in the way, higher up; a place whose line
  // stands closer than a line height to the one before is left out (the
  // points of one moment share their place), and so is one that finds no
  // room clear of the curves in the graph's height: the curve is not
  // hidden under a place.
  std::vector<std::optional<labelBoxT>> places(points.size());
  if (!look.Printing()) {
    int lastPlaceX = std::numeric_limits<int>::min() / 2;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const baroWaypointT &w = points[i];
      if (std::abs(w.At.X - lastPlaceX) < th) continue;
      lastPlaceX = w.At.X;
      const wxSize ext = dc.GetTextExtent(wxString::FromUTF8(PlaceOrPosition(placeText, f.WP()[w.Index], 1)));
      // Turned, the text is as wide as a line is high and as high as it is long.
      std::vector<labelBoxT> spots;
      const int step = std::max(1, th / 2);
      for (int bottom = r.Bottom - 2; bottom - ext.x >= inside.Y; bottom -= step)
        for (const int x : {w.At.X - gap - ext.y, w.At.X + gap}) spots.push_back({x, bottom - ext.x, ext.y, ext.x});
      // Clear of the marks but its own, which stands on its time line.
      std::vector<labelBoxT> others = taken;
      for (std::size_t k = 0; k < squares.size(); ++k)
        if (k != i) others.push_back(squares[k]);
      const int at = FirstFreeBox(spots, inside, others, gap, lines);
      if (at < 0) continue;
      places[i] = spots[static_cast<std::size_t>(at)];
      taken.push_back(*places[i]);
    }
  }
  taken.insert(taken.end(), squares.begin(), squares.end());
  // The labels beside their marks (printed ones bold), up and right first;
  // squares that lie on one another share one label.
  wxFont labelFont = look.Font;
  if (look.Printing()) labelFont.SetWeight(wxFONTWEIGHT_BOLD);
  dc.SetFont(labelFont);
  const std::vector<std::vector<std::size_t>> groups = MarkGroups(squares);
  // On one line, or spread over more where one finds no room.
  std::vector<std::optional<placedLinesT>> labels(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::vector<std::string> texts;
    for (const std::size_t i : groups[g])
      if (!points[i].Label.empty()) texts.push_back(points[i].Label);
    labels[g] = PlaceLabelLines(dc, LabelLines(texts), inside, taken, [&](int w, int h) {
      return PlaceLabel(squares[groups[g].front()], w, h, inside, taken, lines, gap, LabelReach(th), 45,
                        OtherMarks(squares, groups, g));
    });
    if (labels[g]) taken.push_back(labels[g]->Place.Box);
  }
  dc.SetFont(look.Font);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const std::size_t i : groups[g]) {
      const baroWaypointT &w = points[i];
      dc.SetPen(Pen(look, kGray, 1));
      dc.SetBrush(wxBrush(look.Color(kGray)));
      dc.DrawRectangle(w.At.X - half, w.At.Y - half, 2 * half, 2 * half);
      if (places[i]) {
        const labelBoxT &p = *places[i];
        dc.SetTextForeground(look.Color(kGreen));
        dc.DrawRotatedText(wxString::FromUTF8(PlaceOrPosition(placeText, f.WP()[w.Index], 1)), p.X, p.Y + p.H, 90);
      }
    }
    if (!labels[g]) continue;
    const labelBoxT &b = labels[g]->Place.Box;
    if (labels[g]->Place.Fit != labelPlaceT::Clear) BlankRoom(dc, look, b, gap);
    dc.SetFont(labelFont);
    dc.SetTextForeground(look.Color(kNavy));
    int y = b.Y;
    for (const wxString &line : labels[g]->Lines) {
      dc.DrawText(line, b.X, y);
      y += dc.GetCharHeight();
    }
    dc.SetFont(look.Font);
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
  const double lo = east ? a.XMin : a.YMin, hi = east ? a.XMax : a.YMax;
  const double pixelsPerUnit = (east ? plot.Width() : plot.Height()) / std::max(hi - lo, 1e-12);
  auto ticksApart = [&](int minPixels) { return ChartTicks(east, lo, hi, pixelsPerUnit, minPixels, frame, chart.UserCoord); };
  int apart = 2 * dc.GetCharHeight();
  std::vector<chartTickT> ticks;
  if (!east) {
    ticks = ticksApart(apart);
  } else {
    const int labelWidth = dc.GetTextExtent(wxT("000.000000N")).GetWidth();
    apart = labelWidth + 8;
    ticks = ticksApart(apart);
    // Labels wider than the sample (degrees, minutes and seconds) take more
    // room.
    int widest = 0;
    for (const chartTickT &t : ticks) widest = std::max(widest, dc.GetTextExtent(wxString::FromUTF8(t.Label)).GetWidth());
    if (widest > labelWidth) ticks = ticksApart(apart = widest + 8);
  }
  // A short axis on which no round value of that step lies (a chart of
  // 130 pixels, ticks at least 88 apart rounded to 0.05 degrees): closer
  // ticks, so that one at least is labelled; the labels that would cover
  // another stay out.
  for (apart /= 2; ticks.empty() && apart >= 1; apart /= 2) ticks = ticksApart(apart);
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
  // Each label centred on its line; one that would leave the chart's area
  // moves into it where it leaves room to the others, else it is left out
  // (its line stays). Those of the right axis stand below the top axis's
  // row of labels.
  const int blank = th / 4 + 1;
  std::vector<wxString> texts;
  std::vector<labelBoxT> boxes;
  for (const chartTickT &t : east) {
    const int x = ChartPixel(a, plot, t.Value, a.YMin).X;
    dc.SetPen(Pen(look, look.GridColor, 1));
    dc.DrawLine(x, plot.Top, x, plot.Bottom);
    texts.push_back(wxString::FromUTF8(t.Label));
    const int w = dc.GetTextExtent(texts.back()).GetWidth();
    boxes.push_back({x - w / 2, rect.Top + 1, w, th});
  }
  DrawAxisLabels(dc, texts, boxes, {rect.Left, rect.Top + 1, rect.Width(), th}, blank);
  texts.clear();
  boxes.clear();
  for (const chartTickT &t : north) {
    const int y = ChartPixel(a, plot, a.XMin, t.Value).Y;
    dc.SetPen(Pen(look, look.GridColor, 1));
    dc.DrawLine(plot.Left, y, plot.Right, y);
    texts.push_back(wxString::FromUTF8(t.Label));
    boxes.push_back({plot.Right + 3, y - th / 2, dc.GetTextExtent(texts.back()).GetWidth(), th});
  }
  const int belowTop = rect.Top + 2 + th;
  DrawAxisLabels(dc, texts, boxes, {plot.Right + 3, belowTop, rect.Right - plot.Right - 3, rect.Bottom - belowTop}, blank);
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
  // What the waypoints' labels keep clear of: the track, the course, the
  // marks of the first and last fix, of every waypoint and of the events.
  std::vector<labelLineT> lines;
  AddCurveLines(line, lines);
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
    const flPointT p1 = ChartPixel(a, plot, c.X1, c.Y1), p2 = ChartPixel(a, plot, c.X2, c.Y2);
    dc.DrawLine(P(p1), P(p2));
    lines.push_back({p1.X, p1.Y, p2.X, p2.Y});
  }
  // Event marks: black diamonds, drawn last.
  std::vector<flPointT> events;
  const int du = 4 * look.Unit;
  for (const flMarkRecT &m : f.Mark()) {
    if (!(m.mkFlags & mfEvent) || (m.mkFlags & mfDataStart) == mfDataStart || m.mkIndex >= n) continue;
    const flTrackRecT &fix = f.Track()[m.mkIndex];
    if (fix.trLon == 0 && fix.trLat == 0) continue;
    events.push_back(ChartPixel(a, plot, tp.X[m.mkIndex], tp.Y[m.mkIndex]));
    taken.push_back({events.back().X - du, events.back().Y - du, 2 * du + 1, 2 * du + 1});
  }
  // Waypoints: down triangles with their label (and place on screen).
  // Labels stand beside their triangle, above it first, a gap clear of the
  // track, the course, the marks, the other labels and the chart's frame
  // (on paper on a white room that keeps the grid's lines that gap from
  // the letters); where the track leaves no such place near the triangle,
  // the label stands on a white room over the track. Triangles that lie on
  // one another share one label (take-off and start often do), with the
  // place of the first. A waypoint outside the chart has no label.
  const auto wp = f.WP();
  const int u = 3 * look.Unit;
  const int gap = th / 4 + 1;  // about a blank
  std::vector<std::size_t> shown;  // the waypoints with a position
  std::vector<labelBoxT> marks;
  for (std::size_t i = 0; i < wp.size(); ++i) {
    if (wp[i].wpLon == 0 && wp[i].wpLat == 0) continue;
    double x = 0, y = 0;
    ChartPoint(wp[i].wpLon, wp[i].wpLat, tp.Frame, x, y);
    const flPointT p = ChartPixel(a, plot, x, y);
    shown.push_back(i);
    marks.push_back({p.X - u, p.Y - u, 2 * u + 1, 2 * u + 1});
  }
  taken.insert(taken.end(), marks.begin(), marks.end());
  const labelBoxT inside{plot.Left + gap, plot.Top + gap, plot.Width() - 2 * gap, plot.Height() - 2 * gap};
  const std::vector<std::vector<std::size_t>> groups = MarkGroups(marks);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::vector<std::size_t> &group = groups[g];
    std::vector<std::string> labels;
    for (const std::size_t k : group) {
      const labelBoxT &m = marks[k];
      const int x = m.X + u, y = m.Y + u;
      const wxPoint tri[] = {{x - u, y - u}, {x + u, y - u}, {x, y + u}};
      const flColorT color = WaypointColor(wp[shown[k]].wpKind);
      dc.SetPen(Pen(look, color, 1));
      dc.SetBrush(wxBrush(look.Color(color)));
      dc.DrawPolygon(3, tri);
      const std::string label = WaypointLabel(f, shown[k]);
      // On screen each label in parentheses, on paper those it has.
      if (!look.Printing())
        labels.push_back("(" + label + ")");
      else if (!label.empty())
        labels.push_back(label);
    }
    const labelBoxT &mark = marks[group.front()];
    const int px = mark.X + u, py = mark.Y + u;
    if (px < plot.Left || px > plot.Right || py < plot.Top || py > plot.Bottom) continue;
    dc.SetTextForeground(look.Color(kBlack));
    // On screen the labels and the place below them; on paper the labels
    // alone. Where they find no room beside the triangle, the labels alone
    // stand there, on one line or spread over more.
    std::vector<std::vector<wxString>> forms = LabelLines(labels);
    if (!look.Printing()) {
      const wxString placeLine = wxString::FromUTF8(PlaceOrPosition(placeText, wp[shown[group.front()]], 1));
      std::vector<wxString> withPlace = forms.empty() ? std::vector<wxString>{} : forms.front();
      withPlace.push_back(placeLine);
      forms.insert(forms.begin(), withPlace);
    }
    const std::optional<placedLinesT> placed =
        PlaceLabelLines(dc, forms, inside, taken, [&](int w, int h) {
          return PlaceLabel(mark, w, h, inside, taken, lines, gap, LabelReach(th), 90, OtherMarks(marks, groups, g));
        });
    if (!placed) continue;
    const std::vector<wxString> &texts = placed->Lines;
    const int w = placed->W;
    const labelBoxT &box = placed->Place.Box;
    taken.push_back(box);
    if (look.Printing() || placed->Place.Fit != labelPlaceT::Clear) BlankRoom(dc, look, box, gap);
    // The lines flush toward the triangle: left beside it on its right,
    // right on its left, above and below it centred on it as far as the
    // room lets them (a room pushed aside by the chart's edge keeps a
    // short label over its triangle).
    int y = box.Y;
    for (const wxString &text : texts) {
      const int tw = dc.GetTextExtent(text).GetWidth();
      const int x = box.X > px + u       ? box.X
                    : box.X + w < px - u ? box.X + w - tw
                                         : std::clamp(px - tw / 2, box.X, box.X + w - tw);
      dc.DrawText(text, x, y);
      y += th;
    }
  }
  dc.SetPen(Pen(look, kBlack, 1));
  dc.SetBrush(wxBrush(look.Color(kBlack)));
  for (const flPointT &p : events) {
    const wxPoint dia[] = {{p.X, p.Y - du}, {p.X + du, p.Y}, {p.X, p.Y + du}, {p.X - du, p.Y}};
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

  // What the labels keep clear of: every line of the graphic.
  std::vector<labelLineT> lines;
  auto line = [&dc, &lines](const wxPoint &a, const wxPoint &b) {
    dc.DrawLine(a, b);
    lines.push_back({a.x, a.y, b.x, b.y});
  };
  // An arc as the pieces of a polygon, a few degrees each.
  auto arcLines = [&lines](flPointT c, int radius, double fromDeg, double toDeg) {
    const int n = std::max(1, static_cast<int>(std::ceil((toDeg - fromDeg) / 5)));
    wxPoint last;
    for (int k = 0; k <= n; ++k) {
      const double t = (fromDeg + (toDeg - fromDeg) * k / n) * M_PI / 180;
      const wxPoint q(c.X + static_cast<int>(std::lround(radius * std::cos(t))),
                      c.Y - static_cast<int>(std::lround(radius * std::sin(t))));
      if (k > 0) lines.push_back({last.x, last.y, q.x, q.y});
      last = q;
    }
  };

  // Sectors and finish marks.
  for (const tgSectorT &s : g.Sectors) {
    dc.SetPen(Pen(look, s.Finish ? kBlue : kTeal, 1));
    const double a0 = (s.DirDeg - 45) * M_PI / 180, a1 = (s.DirDeg + 45) * M_PI / 180;
    const wxPoint c = P(s.Centre);
    const wxPoint e0(c.x + static_cast<int>(std::lround(s.Radius * std::cos(a0))),
                     c.y - static_cast<int>(std::lround(s.Radius * std::sin(a0))));
    const wxPoint e1(c.x + static_cast<int>(std::lround(s.Radius * std::cos(a1))),
                     c.y - static_cast<int>(std::lround(s.Radius * std::sin(a1))));
    line(c, e0);
    line(c, e1);
    if (s.Radius > 0) {
      dc.DrawEllipticArc(c.x - s.Radius, c.y - s.Radius, 2 * s.Radius, 2 * s.Radius, s.DirDeg - 45, s.DirDeg + 45);
      arcLines(s.Centre, s.Radius, s.DirDeg - 45, s.DirDeg + 45);
    }
  }
  dc.SetPen(Pen(look, kBlue, 2));
  for (const auto &[a, b] : g.FinishLines) line(P(a), P(b));
  // Legs: flown solid and wide, not flown dash-dot-dot drawn twice.
  for (const tgLegT &leg : g.Legs) {
    if (leg.Flown) {
      dc.SetPen(Pen(look, kRed, 4));
      line(P(leg.A), P(leg.B));
    } else {
      dc.SetPen(DashDotDotPen(look, kRed));
      line(P(leg.A), P(leg.B));
      line({leg.A.X + 1, leg.A.Y + 1}, {leg.B.X + 1, leg.B.Y + 1});
    }
  }
  dc.SetPen(Pen(look, kTeal, 1, wxPENSTYLE_DOT));
  for (const tgArcT &arc : g.Arcs) {
    const double from = arc.SweepDeg >= 0 ? arc.StartDeg : arc.StartDeg + arc.SweepDeg;
    const double to = from + std::abs(arc.SweepDeg);
    if (to > from) {
      dc.DrawEllipticArc(arc.Centre.X - arc.Radius, arc.Centre.Y - arc.Radius, 2 * arc.Radius, 2 * arc.Radius, from, to);
      arcLines(arc.Centre, arc.Radius, from, to);
    }
  }
  // Waypoints: the black line from the one before, a grey square and the
  // label beside it, right of it first (on screen the place after the
  // label), clear of every line, square and other label; on a white room
  // where the lines leave no place near the square.
  dc.SetPen(Pen(look, kBlack, 1));
  for (const tgPointT &p : g.Points)
    if (p.LineFromPrevious) line(P(p.Previous), P(p.At));
  const int half = 2 * look.Unit;
  const int th = dc.GetCharHeight();
  const int gap = look.Printing() ? std::max(1, th / 5) : th / 4 + 1;
  std::vector<labelBoxT> squares;
  for (const tgPointT &p : g.Points) squares.push_back({p.At.X - half, p.At.Y - half, 2 * half + 1, 2 * half + 1});
  std::vector<labelBoxT> taken = squares;
  const labelBoxT inside{rect.Left + gap, rect.Top + gap, rect.Width() - 2 * gap, rect.Height() - 2 * gap};
  wxFont bold = look.Font;
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  // Squares that lie on one another share one label, with the place of the
  // first.
  const std::vector<std::vector<std::size_t>> groups = MarkGroups(squares);
  for (std::size_t n = 0; n < groups.size(); ++n) {
    const std::vector<std::size_t> &group = groups[n];
    std::vector<std::string> labels;
    for (const std::size_t k : group) {
      const tgPointT &p = g.Points[k];
      dc.SetPen(Pen(look, kGray, 1));
      dc.SetBrush(wxBrush(look.Color(kGray)));
      dc.DrawRectangle(p.At.X - half, p.At.Y - half, 2 * half + 1, 2 * half + 1);
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      if (p.Kind == 0 || p.Label.empty()) continue;
      labels.push_back(look.Printing() ? p.Label : "(" + p.Label + ")");
    }
    const tgPointT &first = g.Points[group.front()];
    // The labels and, on screen, the place after them on one line; where
    // they find no room beside the square, the labels alone, on one line
    // or spread over more.
    std::vector<std::vector<wxString>> forms = LabelLines(labels);
    if (!look.Printing()) {
      wxString line = forms.empty() ? wxString() : forms.front().front() + " ";
      line += wxString::FromUTF8(PlaceOrPosition(placeText, f.WP()[first.Index], 0));
      forms.insert(forms.begin(), {line.Strip(wxString::both)});
    }
    if (look.Printing()) dc.SetFont(bold);
    const std::optional<placedLinesT> placed = PlaceLabelLines(dc, forms, inside, taken, [&](int w, int h) {
      return PlaceLabel(squares[group.front()], w, h, inside, taken, lines, gap, LabelReach(th), 0,
                        OtherMarks(squares, groups, n));
    });
    if (placed) {
      const labelBoxT &box = placed->Place.Box;
      taken.push_back(box);
      if (placed->Place.Fit != labelPlaceT::Clear) BlankRoom(dc, look, box, gap);
      dc.SetTextForeground(look.Color(first.Kind < 0 ? kTeal : first.Kind > 0 ? kBlack : kGray));
      int y = box.Y;
      for (const wxString &line : placed->Lines) {
        dc.DrawText(line, box.X, y);
        y += dc.GetCharHeight();
      }
    }
    dc.SetFont(look.Font);
  }
}
