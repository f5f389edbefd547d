/*
 * Prints a flight in two phases through the printer object. The prepare phase only sets the title
 * and page count from the print flags. The render phase draws page CurPage. On the first page, a
 * text block of captions, people, times, places, task, waypoints, task details and memo flows
 * through up to three joined areas, and the map area gets the track chart or the task graphic.
 * Every page then draws its time windows of altitude, climb and aux graphs. Each graph's time axis
 * is computed from the flags and page number alone, and the DC's font is restored at the end.
 */
#include "flight/gui/QBFlightPrint.h"

#include <wx/dc.h>
#include <wx/log.h>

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
#include "util/gui/UPrtText.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// A caption of the data page as the printout writes it: "&" gone, ":" added.
std::string Caption(int id) {
  // The caption text comes from the language module by id, with each "&" removed and a colon
  // appended, so "A&b" prints as "Ab:".
  std::string s = GetLangStr(id);
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  return s + ":";
}

// Joins text areas whose left edges are equal so the text flows down.
std::array<flRectT, 3> JoinedAreas(const flightPrintRectsT &r) {
  // Only the first three layout rects are text areas. When two neighbouring, non-empty areas share
  // a left edge, the upper one is stretched to the lower one's bottom, and the later area moves up
  // a slot. For example, a0 {Left 10, Bottom 100}, a1 {Left 10, Bottom 200} and a2 {Left 300}
  // become a0 reaching to 200, a1 = old a2, and a2 empty.
  std::array<flRectT, 3> a{r[0], r[1], r[2]};
  for (int i = 0; i < 2; ++i)
    if (a[i].Width() > 0 && a[i + 1].Width() > 0 && a[i].Left == a[i + 1].Left) {
      // After a join at i = 0, a[2] is empty, so the width test keeps i = 1 from joining again.
      a[i].Bottom = a[i + 1].Bottom;
      a[i + 1] = i + 2 < 3 ? a[i + 2] : flRectT{};
      if (i + 2 < 3) a[i + 2] = {};
    }
  return a;
}

// The tables of the text block: each measures its own columns.
enum { kHeaderTable, kWaypointTable, kDetailsTable };

// Gathers every string first, then hands one lambda to printTextBlockT, which places lines and
// cells into the joined areas. Table ids switch column sets, and NewLine's result decides whether
// further cells are written.
void PrintTextBlock(TMDIFlight &w, printerT &printer, const flightPrintRectsT &layout) {
  flDataT &f = w.Flight();
  const flPageTextsT t = FlightPageTexts(f);
  std::vector<printRectT> areas;
  for (const flRectT &a : JoinedAreas(layout)) areas.push_back({a.Left, a.Top, a.Right, a.Bottom});
  printTextBlockT block(printer, areas);
  flPlacesIntf *places = w.Places();
  flPeopleIntf *people = w.People();
  // As the data page shows them: a take-off or landing without a place of
  // the log book by its position.
  auto place = [&](std::int32_t nr, std::int32_t elev, const flWPRecT *point) {
    // A place number below 1 means no log-book place, so the first or last fix's position and the
    // elevation are printed instead. Without a places interface the text is empty.
    if (nr < 1 && point) return PlaceToStr({}, elev, 2, point->wpLon, point->wpLat);
    return places ? places->GetPlaceText(nr, elev, 2) : std::string();
  };
  const flWPRecT *firstPoint = f.WPCnt() > 0 ? &f.WP().front() : nullptr;
  const flWPRecT *lastPoint = f.WPCnt() > 0 ? &f.WP().back() : nullptr;
  const std::string pilot = people ? people->GetPilotText(f.flPiNr, false) : std::string();
  const std::string glider = people ? people->GetGliderText(f.flGlNr, false) : std::string();
  const std::string startPlace = place(f.flSPlace(), f.TOElev, firstPoint);
  const std::string landingPlace = place(f.flLPlace(), f.LdElev, lastPoint);
  const auto wp = f.WP();
  flGridRowsT rows;
  // Without a places interface the rows stay empty, and each waypoint falls back to its raw day
  // time and position below.
  if (places) rows = WaypointRows(f, *places);
  const flGridRowsT details = f.flTaNr != ttNoneEC ? TaskDetailsRows(f) : flGridRowsT();
  const std::string memo = w.MemoText();

  block.Print([&](printTextBlockT &b) {
    b.Table(kHeaderTable);
    b.NewLine();
    b.Line({Caption(4011), t.num, Caption(4015), t.time});
    b.Line({Caption(4012), t.date, Caption(4025), t.dist});
    b.NewLine();
    b.Line({Caption(4016), pilot});
    b.Line({Caption(4017), glider});
    b.Line({Caption(4018), IntegerToStr(f.flInst)});
    b.NewLine();
    b.Line({Caption(4019), t.sTime});
    b.Line({"", startPlace});
    b.Line({Caption(4020), t.lTime});
    b.Line({"", landingPlace});
    b.NewLine();
    b.Line({Caption(4027), t.vMax, Caption(4028), t.vMin});
    b.Line({Caption(4023), t.aDiff, Caption(4021), t.aRaise});
    b.Line({Caption(4022), t.aMax, Caption(4024), t.aGain});
    if (b.NewLine()) {
      b.Cell(0, Caption(4029));
      b.Cell(2, t.aCorr);
    }
    if (f.flTaNr != ttNoneEC) {
      b.NewLine();
      // The clamps keep the text ids inside fixed ranges. A task number of 12 reads id 4218, and a
      // success of -1 reads 4205.
      b.Line({Caption(4030), GetLangStr(4210 + std::clamp(f.flTaNr, 1, 8))});
      b.Line({Caption(4204), GetLangStr(4205 + std::clamp(f.flTaSucc, 0, 3))});
      // The first two lines of the task details' hint.
      std::string hint = TaskHint(f);
      // A trailing '|' is dropped before the hint is split at newlines.
      if (!hint.empty() && hint.back() == '|') hint.pop_back();
      // At most two pieces are taken. An empty piece prints nothing but still counts, so "A\n\nB"
      // prints only "A".
      for (int line = 0; line < 2 && !hint.empty(); ++line) {
        // find returns npos when there is no newline; the min turns that into the whole remaining
        // hint.
        const std::size_t end = std::min(hint.find('\n'), hint.size());
        if (end > 0 && b.NewLine()) b.Cell(1, hint.substr(0, end));
        hint.erase(0, std::min(end + 1, hint.size()));
      }
      b.Line({Caption(4031), t.factor, Caption(4032), t.points});
    }
    b.NewLine();
    b.Line({Caption(4033)});
    // Label, time and place; without a task the legs follow on a line of
    // their own under the place.
    b.Table(kWaypointTable);
    for (std::size_t i = 0; i < wp.size(); ++i) {
      if (!b.NewLine()) break;
      b.Cell(0, WaypointLabel(f, i));
      // Grid row i + 1 belongs to waypoint i, and it is used only when it has at least three
      // columns.
      if (i + 1 < rows.size() && rows[i + 1].size() >= 3) {
        const std::vector<std::string> &row = rows[i + 1];
        b.Cell(1, row[1]);
        b.Cell(2, row[2]);
        // The legs (columns 3 to 5) get a line of their own only when one of them is non-empty and
        // NewLine allows it.
        if (row.size() >= 6 && (!row[3].empty() || !row[4].empty() || !row[5].empty()) && b.NewLine()) {
          b.Cell(2, row[3]);
          b.Cell(3, row[4]);
          b.Cell(4, row[5]);
        }
      } else {
        b.Cell(1, DayTimeToStr(WaypointDayOffset(f) + wp[i].wpTime, true));
        b.Cell(2, PositionToStr(false, wp[i].wpLon, wp[i].wpLat));
      }
    }
    if (!details.empty()) {
      b.Table(kDetailsTable);
      b.NewLine();
      for (std::size_t r = 0; r < details.size(); ++r) {
        if (!b.NewLine()) break;
        const std::vector<std::string> &row = details[r];
        // The first details row is a caption: its first cell plus ":", or just ":" for an empty
        // row. At most four columns of the later rows are printed.
        if (r == 0) {
          b.Cell(0, row.empty() ? std::string(":") : row[0] + ":");
          continue;
        }
        for (std::size_t c = 0; c < row.size() && c < 4; ++c) b.Cell(static_cast<int>(c), row[c]);
      }
    }
    b.Table(kHeaderTable);
    b.NewLine();
    // The memo starts in the next text area, under its own caption.
    b.NextArea();
    b.Line({Caption(4039)});
    b.Wrapped(memo);
  });
}

// The printing look: the printer's font, and the printer itself passed on to the drawing routines.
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
  // Nothing is drawn for an empty rect or a window starting at or after the recording's length.
  if (rect.Width() <= 0 || rect.Height() <= 0 || start >= f.flRTime) return;
  wxDC &dc = printer.GetDC();
  const flightLookT look = PrintLook(printer);
  dc.SetFont(look.Font);
  const int th = dc.GetCharHeight();
  // The strip is the width of "10000" plus ten point sizes. A 30-pixel text at 10 points gives
  // 130.
  const int strip = dc.GetTextExtent(wxT("10000")).GetWidth() + look.Font.GetPointSize() * 10;
  baroViewT v;
  v.Flight = &f;
  v.Settings = Globals().Scales;
  v.Units = Units();
  v.Corrected = [&f](int index, int altitude) { return CorrectedAltitude(f, index, altitude); };
  // The graph leaves one text row free above and below for the scale's titles.
  const flRectT graph{rect.Left + strip, rect.Top + th, rect.Right, rect.Bottom - th};
  // The page's own time axis: the window as if it were the whole recording.
  v.Time.Rect = graph;
  // Window times are made absolute and the end is capped at the recording. With flRStart 36000,
  // start 600, end 2400 and flRTime 1800, the axis runs from 36600 to 37800.
  const std::int32_t t0 = f.flRStart + start, t1 = f.flRStart + std::min(end, f.flRTime);
  ScaleAxis(skTimeEC, t0, t1, v.Time, v.Settings, v.Units);
  flScaleT scale;
  scale.Rect = graph;
  std::int32_t lo = 0, hi = 0;
  // The value axis spans the channel's whole range, not just the window, so all windows share one
  // vertical scale.
  ChannelRange(f, kind, lo, hi);
  ScaleAxis(kind, lo, hi, scale, v.Settings, v.Units);
  // The scale's right edge stops three point sizes short of the graph.
  DrawScale(dc, {rect.Left, graph.Top, rect.Left + strip - look.Font.GetPointSize() * 3, graph.Bottom}, look, v, kind,
            scale);
  DrawGraph(dc, look, v, kind, scale, t0, t1, {});
}

}  // namespace

void PrintFlight(TMDIFlight &w, int phase, printerT &printer) {
  // Entry and exit (also by an error) in the debug output.
  wxLogDebug("->TMDIFlight.Print(%d) %p", phase, static_cast<void *>(&printer));
  // Its destructor logs the exit on every return path, including an exception.
  struct exitTraceT {
    int phase;
    printerT *printer;
    ~exitTraceT() { wxLogDebug("<-TMDIFlight.Print(%d) %p", phase, static_cast<void *>(printer)); }
  } exitTrace{phase, &printer};
  flDataT &f = w.Flight();
  const std::uint16_t flags = FlightPrintFlags(qbFlightPrintFlags, f);
  if (phase == kPrintPrepare) {
    printer.Title = w.GetTitle().utf8_string();
    printer.PageCount = FlightPrintPages(flags, f, printer.Portrait);
    return;
  }
  // Any other phase does nothing.
  if (phase != kPrintRender) return;
  wxDC &dc = printer.GetDC();
  const wxFont oldFont = dc.GetFont();
  dc.SetFont(printer.MakeFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(*wxBLACK);
  PrintPageHeader(printer);
  const printRectT &pr = printer.PrintRect;
  // A CurPage of 0 counts as the first page as well.
  const bool first = printer.CurPage <= 1;
  const flightPrintRectsT layout =
      CalcFlightPrintLayout(flags, first, {pr.Left, pr.Top, pr.Right, pr.Bottom}, printer.Portrait);
  if (first) {
    PrintTextBlock(w, printer, layout);
    if ((flags & fpfTaskMap) && layout[6].Width() > 0) {
      const flightLookT look = PrintLook(printer);
      // The track chart needs track data and samples; otherwise the task graphic fills the map
      // area.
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
        // The axes are fitted to the print's plot rect, leaving the screen chart's zoom untouched.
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
    // The climb graph needs the print flag, climb data and the barogram's tick together.
    const bool vario = (flags & fpfVario) && !f.Vario().empty() && curves.Vario;
    const bool aux = flags & fpfAux;
    for (std::size_t block = 0; block < windows.size(); ++block) {
      // The first window uses layout rects 3 to 5, and any further window uses rects 0 to 2.
      const flRectT *rects = block == 0 ? &layout[3] : &layout[0];
      const std::int32_t start = windows[block].Start, end = windows[block].End;
      PrintGraph(w, printer, skAltiEC, rects[0], start, end);
      if (vario) PrintGraph(w, printer, skVarioEC, rects[1], start, end);
      if (aux && curves.Speed) PrintGraph(w, printer, skSpeedEC, rects[2], start, end);
      // The speed and temperature graphs share the third rect.
      if (aux && curves.Temp) PrintGraph(w, printer, skTempEC, rects[2], start, end);
    }
  }
  PrintPageFooter(printer);
  dc.SetFont(oldFont);
}
