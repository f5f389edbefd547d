#include "flight/gui/QBFlightPrint.h"

#include <wx/dc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "app/QBCnvLib.h"
#include "app/QBPgLaytModel.h"
#include "app/QBSetup.h"
#include "flight/QBFlightAnalysis.h"
#include "flight/QBFlightPage.h"
#include "flight/QBFlightCmds.h"
#include "flight/QBFlightPrintLayout.h"
#include "flight/QBFlightTask.h"
#include "flight/QBTrackGeom.h"
#include "flight/gui/QBFlight.h"
#include "flight/gui/QBFlightDraw.h"
#include "flight/gui/QBFlightViews.h"
#include "platform/langmod/ULangLib.h"
#include "util/gui/UPrtHelp.h"
#include "util/gui/UPrtLib.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// A caption of the data page as the printout writes it: "&" gone, ":" added.
std::string Caption(int id) {
  std::string s = GetLangStr(id);
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  return s + ":";
}

// Writes lines into up to three text areas, moving on when one is full.
class textBlockT {
 public:
  textBlockT(printerT &printer, const std::array<flRectT, 3> &areas) : p_(printer), dc_(printer.GetDC()) {
    for (const flRectT &a : areas)
      if (a.Width() > 0 && a.Height() > 0) areas_.push_back(a);
    charWidth_ = dc_.GetTextExtent(wxT("A")).GetWidth();
    if (!areas_.empty()) y_ = areas_[0].Top;
  }
  // The next line; false when no area has room left.
  bool NewLine() {
    if (area_ >= areas_.size()) return false;
    y_ += p_.LineHeight;
    if (y_ + p_.LineHeight > areas_[area_].Bottom) {
      if (++area_ >= areas_.size()) return false;
      y_ = areas_[area_].Top;
    }
    return true;
  }
  void Column(int column, std::string text) {
    if (area_ >= areas_.size()) return;
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    dc_.DrawText(W(text), areas_[area_].Left + column * charWidth_, y_);
  }
  // Moves on to the next area when the current one is one of the first
  // two and the next is not empty.
  void NextAreaIfAny() {
    if (area_ + 1 < areas_.size() && area_ < 2) {
      ++area_;
      y_ = areas_[area_].Top - p_.LineHeight;
    }
  }
  // Draws `text` word-wrapped (tabs expanded) into the rest of the current
  // area, below the current line.
  void Wrapped(const std::string &text) {
    if (area_ >= areas_.size()) return;
    const flRectT &a = areas_[area_];
    const int width = a.Width();
    std::string expanded;
    for (char c : text) {
      if (c == '\t') expanded.append(8 - expanded.size() % 8, ' ');
      else if (c != '\r') expanded += c;
    }
    std::size_t start = 0;
    while (start <= expanded.size()) {
      const std::size_t end = std::min(expanded.find('\n', start), expanded.size());
      std::string para = expanded.substr(start, end - start);
      // One printed line at a time: as many words as fit the width.
      do {
        std::string line;
        std::size_t pos = 0;
        while (pos < para.size()) {
          std::size_t next = para.find(' ', pos + 1);
          if (next == std::string::npos) next = para.size();
          const std::string candidate = para.substr(0, next);
          if (!line.empty() && dc_.GetTextExtent(W(candidate)).GetWidth() > width) break;
          line = candidate;
          pos = next;
        }
        if (line.empty()) line = para, pos = para.size();
        y_ += p_.LineHeight;
        if (y_ + p_.LineHeight > a.Bottom) return;
        dc_.DrawText(W(line), a.Left, y_);
        para.erase(0, std::min(pos + 1, para.size()));
      } while (!para.empty());
      start = end + 1;
    }
  }
  // Items at columns 0, 10, 20, 30.
  void Line(std::initializer_list<std::string> items) {
    if (!NewLine()) return;
    int column = 0;
    for (const std::string &s : items) {
      Column(column, s);
      column += 10;
    }
  }

 private:
  printerT &p_;
  wxDC &dc_;
  std::vector<flRectT> areas_;
  std::size_t area_ = 0;
  int y_ = 0;
  int charWidth_ = 10;
};

// Joins text areas whose left edges are equal so the text flows down.
std::array<flRectT, 3> JoinedAreas(const flightPrintRectsT &r) {
  std::array<flRectT, 3> a{r[0], r[1], r[2]};
  for (int i = 0; i < 2; ++i)
    if (a[i].Width() > 0 && a[i + 1].Width() > 0 && a[i].Left == a[i + 1].Left) {
      a[i].Bottom = a[i + 1].Bottom;
      a[i + 1] = i + 2 < 3 ? a[i + 2] : flRectT{};
      if (i + 2 < 3) a[i + 2] = {};
    }
  return a;
}

void PrintTextBlock(TMDIFlight &w, printerT &printer, const flightPrintRectsT &layout) {
  flDataT &f = w.Flight();
  const flPageTextsT t = FlightPageTexts(f);
  textBlockT b(printer, JoinedAreas(layout));
  flPlacesIntf *places = w.Places();
  flPeopleIntf *people = w.People();
  // As the data page shows them: a take-off or landing without a place of
  // the log book by its position.
  auto place = [&](std::int32_t nr, std::int32_t elev, const flWPRecT *point) {
    if (nr < 1 && point) return PlaceToStr({}, elev, 2, point->wpLon, point->wpLat);
    return places ? places->GetPlaceText(nr, elev, 2) : std::string();
  };
  const flWPRecT *firstPoint = f.WPCnt() > 0 ? &f.WP().front() : nullptr;
  const flWPRecT *lastPoint = f.WPCnt() > 0 ? &f.WP().back() : nullptr;
  b.NewLine();
  b.Line({Caption(4011), t.num, Caption(4015), t.time});
  b.Line({Caption(4012), t.date, Caption(4025), t.dist});
  b.NewLine();
  b.Line({Caption(4016), people ? people->GetPilotText(f.flPiNr, false) : std::string()});
  b.Line({Caption(4017), people ? people->GetGliderText(f.flGlNr, false) : std::string()});
  b.Line({Caption(4018), IntegerToStr(f.flInst)});
  b.NewLine();
  b.Line({Caption(4019), t.sTime});
  b.Line({"", place(f.flSPlace(), f.TOElev, firstPoint)});
  b.Line({Caption(4020), t.lTime});
  b.Line({"", place(f.flLPlace(), f.LdElev, lastPoint)});
  b.NewLine();
  b.Line({Caption(4027), t.vMax, Caption(4028), t.vMin});
  b.Line({Caption(4023), t.aDiff, Caption(4021), t.aRaise});
  b.Line({Caption(4022), t.aMax, Caption(4024), t.aGain});
  if (b.NewLine()) {
    b.Column(0, Caption(4029));
    b.Column(20, t.aCorr);
  }
  if (f.flTaNr != ttNoneEC) {
    b.NewLine();
    b.Line({Caption(4030), GetLangStr(4210 + std::clamp(f.flTaNr, 1, 8))});
    b.Line({Caption(4204), GetLangStr(4205 + std::clamp(f.flTaSucc, 0, 3))});
    // The first two lines of the task details' hint.
    std::string hint = TaskHint(f);
    if (!hint.empty() && hint.back() == '|') hint.pop_back();
    for (int line = 0; line < 2 && !hint.empty(); ++line) {
      const std::size_t end = std::min(hint.find('\n'), hint.size());
      if (end > 0 && b.NewLine()) b.Column(10, hint.substr(0, end));
      hint.erase(0, std::min(end + 1, hint.size()));
    }
    b.Line({Caption(4031), t.factor, Caption(4032), t.points});
  }
  b.NewLine();
  b.Line({Caption(4033)});
  const auto wp = f.WP();
  flGridRowsT rows;
  if (places) rows = WaypointRows(f, *places);
  for (std::size_t i = 0; i < wp.size(); ++i) {
    if (!b.NewLine()) break;
    b.Column(0, WaypointLabel(f, i));
    if (i + 1 < rows.size() && rows[i + 1].size() >= 3) {
      const std::vector<std::string> &row = rows[i + 1];
      b.Column(4, row[1]);
      b.Column(10, row[2]);
      // Without a task the legs follow on a line of their own.
      if (row.size() >= 6 && (!row[3].empty() || !row[4].empty() || !row[5].empty()) && b.NewLine()) {
        b.Column(10, row[3]);
        b.Column(20, row[4]);
        b.Column(30, row[5]);
      }
    } else {
      b.Column(4, DayTimeToStr(WaypointDayOffset(f) + wp[i].wpTime, true));
      b.Column(10, PositionToStr(false, wp[i].wpLon, wp[i].wpLat));
    }
  }
  if (f.flTaNr != ttNoneEC) {
    const flGridRowsT details = TaskDetailsRows(f);
    b.NewLine();
    for (std::size_t r = 0; r < details.size(); ++r) {
      if (!b.NewLine()) break;
      const std::vector<std::string> &row = details[r];
      if (r == 0) {
        b.Column(0, row.empty() ? std::string(":") : row[0] + ":");
        continue;
      }
      for (std::size_t c = 0; c < row.size() && c < 4; ++c) b.Column(static_cast<int>(c) * 10, row[c]);
    }
  }
  b.NewLine();
  b.NextAreaIfAny();
  b.Line({Caption(4039)});
  b.Wrapped(w.MemoText());
}

flightLookT PrintLook(printerT &printer) {
  flightLookT look;
  look.Font = printer.MakeFont();
  look.Printer = &printer;
  look.Unit = 4;  // 0.4 mm
  return look;
}

// One graph of a time window (seconds from the recording start) in `rect`:
// its scale strip at the left, the graph right of it.
void PrintGraph(TMDIFlight &w, printerT &printer, int kind, const flRectT &rect, std::int32_t start,
                std::int32_t end) {
  flDataT &f = w.Flight();
  if (rect.Width() <= 0 || rect.Height() <= 0 || start >= f.flRTime) return;
  wxDC &dc = printer.GetDC();
  const flightLookT look = PrintLook(printer);
  dc.SetFont(look.Font);
  const int th = dc.GetCharHeight();
  const int strip = dc.GetTextExtent(wxT("10000")).GetWidth() + look.Font.GetPointSize() * 10;
  baroViewT v;
  v.Flight = &f;
  v.Settings = Globals().Scales;
  v.Units = Units();
  v.Corrected = [&f](int index, int altitude) { return CorrectedAltitude(f, index, altitude); };
  const flRectT graph{rect.Left + strip, rect.Top + th, rect.Right, rect.Bottom - th};
  // The page's own time axis: the window as if it were the whole recording.
  v.Time.Rect = graph;
  const std::int32_t t0 = f.flRStart + start, t1 = f.flRStart + std::min(end, f.flRTime);
  ScaleAxis(skTimeEC, t0, t1, v.Time, v.Settings, v.Units);
  flScaleT scale;
  scale.Rect = graph;
  std::int32_t lo = 0, hi = 0;
  ChannelRange(f, kind, lo, hi);
  ScaleAxis(kind, lo, hi, scale, v.Settings, v.Units);
  DrawScale(dc, {rect.Left, graph.Top, rect.Left + strip - look.Font.GetPointSize() * 3, graph.Bottom}, look, v, kind,
            scale);
  DrawGraph(dc, look, v, kind, scale, t0, t1, {});
}

}  // namespace

void PrintFlight(TMDIFlight &w, int phase, printerT &printer) {
  flDataT &f = w.Flight();
  const std::uint16_t flags = FlightPrintFlags(qbFlightPrintFlags, f);
  if (phase == kPrintPrepare) {
    printer.Title = w.GetTitle().utf8_string();
    printer.PageCount = FlightPrintPages(flags, f, printer.Portrait);
    return;
  }
  if (phase != kPrintRender) return;
  wxDC &dc = printer.GetDC();
  const wxFont oldFont = dc.GetFont();
  dc.SetFont(printer.MakeFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(*wxBLACK);
  PrintPageHeader(printer);
  const printRectT &pr = printer.PrintRect;
  const bool first = printer.CurPage <= 1;
  const flightPrintRectsT layout =
      CalcFlightPrintLayout(flags, first, {pr.Left, pr.Top, pr.Right, pr.Bottom}, printer.Portrait);
  if (first) {
    PrintTextBlock(w, printer, layout);
    if ((flags & fpfTaskMap) && layout[6].Width() > 0) {
      const flightLookT look = PrintLook(printer);
      if (f.DataTypes.Has(dtTrackEC) && f.ValCnt() > 0) {
        const trackPointsT points = TrackPoints(f, w.CoordFormat());
        trackChartT chart;
        chart.Flight = &f;
        chart.Points = &points;
        chart.FlightCoord = w.CoordFormat();
        chart.UserCoord = Units().CoordFormat;
        chart.Corrected = [&f](int index, int altitude) { return CorrectedAltitude(f, index, altitude); };
        chart.AltiSetting = Globals().Scales.Alti;
        const flRectT plot = ChartPlotRect(dc, layout[6], look);
        chart.Axes = FitEqualScale(points.Extents, plot.Width(), plot.Height());
        DrawTrackChart(dc, layout[6], look, chart, {});
      } else {
        DrawTaskGraphic(dc, layout[6], look, f, {});
      }
    }
  }
  if ((flags & fpfBarogram) && f.ValCnt() > 0) {
    const auto windows = PageTimeWindows(flags, f, printer.CurPage, printer.Portrait);
    // The graphs follow the barogram's ticks: the climb graph when shown,
    // speed and temperature as chosen there.
    const flightCurvesT curves = FlightCurves(w);
    const bool vario = (flags & fpfVario) && !f.Vario().empty() && curves.Vario;
    const bool aux = flags & fpfAux;
    for (std::size_t block = 0; block < windows.size(); ++block) {
      const flRectT *rects = block == 0 ? &layout[3] : &layout[0];
      const std::int32_t start = windows[block].Start, end = windows[block].End;
      PrintGraph(w, printer, skAltiEC, rects[0], start, end);
      if (vario) PrintGraph(w, printer, skVarioEC, rects[1], start, end);
      if (aux && curves.Speed) PrintGraph(w, printer, skSpeedEC, rects[2], start, end);
      if (aux && curves.Temp) PrintGraph(w, printer, skTempEC, rects[2], start, end);
    }
  }
  PrintPageFooter(printer);
  dc.SetFont(oldFont);
}
