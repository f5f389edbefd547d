// The flight window's screen charts of real logs as a pilot sees them:
// the barogram page (graphs, scale strips, track chart) and the data
// page's task graphic drawn as they stand into a PDF page, a point a
// pixel, with every text, line and mark recorded. Every waypoint label
// stands near its own mark, no line or curve runs through a text, no
// text runs into another, every side title is whole; the shared page
// checks pass on the PDF; the axes read as the flight's positions read, to
// the digits their step needs, and the time labels stand at round times.
// In English and German (with a decimal comma), in UTM and in degrees.
#include <wx/notebook.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChartLabelChecks.h"
#include "support/DecimalComma.h"
#include "FlightWindowFixture.h"
#include "flight/QBTrackGeom.h"
#include "flight/gui/QBFlightDraw.h"
#include "flight/gui/QBFlightViews.h"
#include "support/PdfTools.h"
#include "support/PrintChecks.h"
#include "util/gui/UPrtPdf.h"
#include "util/gui/XPaintBox.h"

namespace fs = std::filesystem;

namespace {

struct ChartCase {
  const char *name;
  const char *log;
  const char *module;
  int coord;
  wxSize main = wxSize(1400, 1000);  // the main window's size
};

// The log of the report (a 255 km FAI triangle whose take-off and landing
// lie in its corner), a long flight with a declared task, one from the
// southern and eastern hemisphere.
const ChartCase kCases[] = {
    {"TriangleEnUtm", "2008-05-12-CGP-XDFE-01.igc", "QBWResEN.dll", kCoordUtm},
    {"TriangleEnDegrees", "2008-05-12-CGP-XDFE-01.igc", "QBWResEN.dll", 1},
    {"TriangleGeUtm", "2008-05-12-CGP-XDFE-01.igc", "QBWResGE.dll", kCoordUtm},
    {"TriangleGeDegrees", "2008-05-12-CGP-XDFE-01.igc", "QBWResGE.dll", 1},
    {"TaskEnUtm", "2024-06-16-XCT-RCL-01.igc", "QBWResEN.dll", kCoordUtm},
    {"TaskGeDegrees", "2024-06-16-XCT-RCL-01.igc", "QBWResGE.dll", 1},
    {"SouthEastEnDegrees", "2024-02-09-XFH-000-01.IGC", "QBWResEN.dll", 1},
    {"SouthEastGeUtm", "2024-02-09-XFH-000-01.IGC", "QBWResGE.dll", kCoordUtm},
    // Every shared log as a new user sees it: German, the Swiss grid, the
    // main window at its first size and at 800 x 600.
    {"Tiny1024", "20241007TZN.igc", "QBWResGE.dll", kCoordSwissGrid, {1024, 720}},
    {"Tiny800", "20241007TZN.igc", "QBWResGE.dll", kCoordSwissGrid, {800, 600}},
    {"HighRes1024", "lad_lod_extensions.igc", "QBWResGE.dll", kCoordSwissGrid, {1024, 720}},
    {"HighRes800", "lad_lod_extensions.igc", "QBWResGE.dll", kCoordSwissGrid, {800, 600}},
    {"Garbled1024", "igc-PkwnUq.igc", "QBWResGE.dll", kCoordSwissGrid, {1024, 720}},
    {"Garbled800", "igc-PkwnUq.igc", "QBWResGE.dll", kCoordSwissGrid, {800, 600}},
    {"Old1024", "2003-05-31-0261-0.igc", "QBWResGE.dll", kCoordSwissGrid, {1024, 720}},
    {"Old800", "2003-05-31-0261-0.igc", "QBWResGE.dll", kCoordSwissGrid, {800, 600}},
    {"Triangle1024", "2008-05-12-CGP-XDFE-01.igc", "QBWResGE.dll", kCoordSwissGrid, {1024, 720}},
    {"Triangle800", "2008-05-12-CGP-XDFE-01.igc", "QBWResGE.dll", kCoordSwissGrid, {800, 600}},
    {"Straight1024", "2008-07-28-XPG-KVE-02.igc", "QBWResGE.dll", kCoordSwissGrid, {1024, 720}},
    {"Straight800", "2008-07-28-XPG-KVE-02.igc", "QBWResGE.dll", kCoordSwissGrid, {800, 600}},
    {"MiddleLanding1024", "flight_with_middle_landing.igc", "QBWResGE.dll", kCoordSwissGrid, {1024, 720}},
    {"MiddleLanding800", "flight_with_middle_landing.igc", "QBWResGE.dll", kCoordSwissGrid, {800, 600}},
    {"Task1024", "2024-06-16-XCT-RCL-01.igc", "QBWResGE.dll", kCoordSwissGrid, {1024, 720}},
    {"Task800", "2024-06-16-XCT-RCL-01.igc", "QBWResGE.dll", kCoordSwissGrid, {800, 600}},
    {"NorthWest1024", "2024-06-05-XCT-RSU-01.igc", "QBWResGE.dll", kCoordSwissGrid, {1024, 720}},
    {"NorthWest800", "2024-06-05-XCT-RSU-01.igc", "QBWResGE.dll", kCoordSwissGrid, {800, 600}},
    {"SouthEast1024", "2024-02-09-XFH-000-01.IGC", "QBWResGE.dll", kCoordSwissGrid, {1024, 720}},
    {"SouthEast800", "2024-02-09-XFH-000-01.IGC", "QBWResGE.dll", kCoordSwissGrid, {800, 600}},
    // The smallest main window a pilot works in.
    {"HighRes640Degrees", "lad_lod_extensions.igc", "QBWResGE.dll", 1, {640, 480}},
    {"HighRes640", "lad_lod_extensions.igc", "QBWResGE.dll", kCoordSwissGrid, {640, 480}},
    {"Task640Degrees", "2024-06-16-XCT-RCL-01.igc", "QBWResGE.dll", 1, {640, 480}},
    {"Task640", "2024-06-16-XCT-RCL-01.igc", "QBWResGE.dll", kCoordSwissGrid, {640, 480}},
};

class ScreenCharts : public FlightWindowTest, public testing::WithParamInterface<ChartCase> {
 protected:
  // What `paint` draws on a window part of `size` pixels, as a PDF page
  // `pdf` of that many points with `footer` on a line under it (so the
  // page check sees where the drawing should end), recorded.
  qbtest::DrawnPageT DrawToPdf(const fs::path &pdf, wxSize size, const wxFont &font, const std::string &footer,
                               const std::function<void(wxDC &)> &paint) {
    printPaperT paper;
    paper.Width = static_cast<int>(std::ceil(size.x * 254.0 / 72));
    paper.Height = static_cast<int>(std::ceil((size.y + 30) * 254.0 / 72));
    qbtest::recordingPdfBackendT backend(pdf.string(), paper);
    backend.PrintPages("charts", 1, 1, [&](int, wxDC &dc) {
      dc.SetMapMode(wxMM_TEXT);
      dc.SetUserScale(1, 1);
      dc.SetLogicalOrigin(0, 0);
      dc.SetDeviceOrigin(0, 0);
      paint(dc);
      dc.SetFont(font);
      dc.SetTextForeground(*wxBLACK);
      dc.DrawText(wxString::FromUTF8(footer), 2, size.y + 4);
      return true;
    });
    paperW_ = size.x;
    paperH_ = size.y + 30;
    return backend.Pages().empty() ? qbtest::DrawnPageT{} : backend.Pages().front();
  }

  // Texts that run into each other or leave the page, lines through
  // texts, waypoint texts far from their marks, side titles (with
  // `sideTitles`) cut, shortened past their short form or missing; one line
  // each.
  std::string Faults(const qbtest::DrawnPageT &page, TMDIFlight &w, bool sideTitles) {
    std::string out;
    // On screen the light grid runs under the texts.
    qbtest::DrawnPageT dark = page;
    std::erase_if(dark.rules, [](const qbtest::DrawnRuleT &r) { return r.light; });
    out += qbtest::TextFaults(dark, paperW_, paperH_);
    out += qbtest::LineFaults(page);
    const flDataT &f = w.Flight();
    // The side titles: each channel's title or its short form, each extra
    // channel's name or its short form.
    std::set<std::string> titles;
    std::vector<std::vector<std::string>> wanted;
    const flightCurvesT curves = FlightCurves(w);
    std::vector<int> kinds = {skAltiEC};
    if (curves.Vario) kinds.push_back(skVarioEC);
    if (curves.Temp) kinds.push_back(skTempEC);
    else if (curves.Speed) kinds.push_back(skSpeedEC);
    for (int kind : kinds) {
      wanted.push_back({ChannelTitle(kind), ChannelShortTitle(kind)});
      const int extKind = kind == skAltiEC ? 1 : kind == skSpeedEC ? 2 : 3;
      if (kind != skVarioEC)
        for (const FlExtDataCT *c : ExtrasOfKind(f, extKind, true))
          wanted.push_back({c->DisplayName(), ShortSideTitle(c->DisplayName())});
    }
    for (const auto &forms : wanted) {
      titles.insert(forms.begin(), forms.end());
      if (!sideTitles) continue;
      const bool shown = std::any_of(page.texts.begin(), page.texts.end(), [&](const qbtest::DrawnTextT &t) {
        return t.turned && std::find(forms.begin(), forms.end(), t.text) != forms.end();
      });
      if (!shown) out += "side title missing: " + forms.front() + "\n";
    }
    // Waypoint labels: "TO", "(TO)", "(TO) place", and what stands with
    // them (the place below a track chart's label, a place up a
    // barogram's time line).
    std::set<std::string> labels;
    for (std::size_t i = 0; i < f.WP().size(); ++i)
      if (const std::string l = WaypointLabel(f, i); !l.empty()) labels.insert(l);
    // One or more labels ("ST SP", "(TO) (SP)"), those in parentheses
    // perhaps followed by a place.
    auto isLabel = [&](const std::string &text) {
      std::istringstream words(text);
      std::string word;
      int count = 0;
      while (words >> word) {
        const bool label = labels.count(word) || (word.size() > 2 && word.front() == '(' && word.back() == ')' &&
                                                  labels.count(word.substr(1, word.size() - 2)));
        if (!label) return count > 0 && text.front() == '(';
        ++count;
      }
      return count > 0;
    };
    // Each label with the mark it stands beside: a place under a label
    // belongs to it (one box), a place up a time line stands alone.
    struct labelledT {
      qbtest::DrawnTextT box;
      const qbtest::DrawnMarkT *mark = nullptr;
    };
    std::vector<labelledT> labelled;
    for (std::size_t k = 0; k < page.texts.size(); ++k) {
      const qbtest::DrawnTextT &t = page.texts[k];
      if (t.text.find("...") != std::string::npos || t.text.find("\u2026") != std::string::npos)
        out += "text shortened by an ellipsis: " + t.text + "\n";
      const bool under = k > 0 && !t.turned && page.texts[k - 1].order + 1 == t.order &&
                         isLabel(page.texts[k - 1].text) && page.texts[k - 1].text.front() == '(' &&
                         page.texts[k - 1].text.back() == ')';
      if (under && !labelled.empty() && labelled.back().box.order + 1 == t.order) {
        qbtest::DrawnTextT &box = labelled.back().box;
        box.text += " / " + t.text;
        box.left = std::min(box.left, t.left), box.right = std::max(box.right, t.right);
        box.top = std::min(box.top, t.top), box.bottom = std::max(box.bottom, t.bottom);
        box.order = t.order;
        continue;
      }
      if (!(t.turned && !titles.count(t.text)) && !isLabel(t.text)) continue;
      const qbtest::DrawnMarkT *mark = qbtest::MarkBefore(page, t);
      if (!mark) {
        out += "no mark before \"" + t.text + "\"\n";
        continue;
      }
      labelled.push_back({t, mark});
    }
    auto apart = [](const qbtest::DrawnMarkT &m, const qbtest::DrawnTextT &t) {
      const auto [dx, dy] = qbtest::Apart(m, t);
      return std::hypot(dx, dy);
    };
    // A place runs up beside its time line. A label stands beside its
    // mark: within a few lines of it, and one that stands further than a
    // line off stands nearer its own mark than any other labelled mark
    // (but one that lies within a line of its own: no place tells those
    // apart).
    for (const labelledT &l : labelled) {
      const qbtest::DrawnTextT &t = l.box;
      const auto [dx, dy] = qbtest::Apart(*l.mark, t);
      char where[200];
      if (t.turned) {
        if (dx > t.line) {
          std::snprintf(where, sizeof where, " stands %.0f px beside its time line\n", dx);
          out += "\"" + t.text + "\"" + where;
        }
        continue;
      }
      const double own = apart(*l.mark, t);
      double other = std::numeric_limits<double>::max();
      auto marksApart = [](const qbtest::DrawnMarkT &a, const qbtest::DrawnMarkT &b) {
        return std::hypot(std::max({0.0, a.left - b.right, b.left - a.right}),
                          std::max({0.0, a.top - b.bottom, b.top - a.bottom}));
      };
      for (const labelledT &m : labelled)
        if (m.mark != l.mark && !m.box.turned && marksApart(*m.mark, *l.mark) > t.line)
          other = std::min(other, apart(*m.mark, t));
      if (std::max(dx, dy) > 4 * t.line) {
        std::snprintf(where, sizeof where, " stands %.0f,%.0f from its mark at %.0f,%.0f\n", dx, dy, l.mark->left,
                      l.mark->top);
        out += "\"" + t.text + "\"" + where;
      } else if (own > t.line && other < own) {
        std::snprintf(where, sizeof where, " stands %.0f px from its mark at %.0f,%.0f, %.0f px from another\n", own,
                      l.mark->left, l.mark->top, other);
        out += "\"" + t.text + "\"" + where;
      }
    }
    return out;
  }

  // The track chart's place on the barogram page, and its plot area
  // inside it.
  static wxRect TrackChartArea(TMDIFlight &w, flRectT &plot) {
    const wxRect r = w.FindWindow("chTrack")->GetRect();
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    flightLookT look;
    look.Font = w.GetFont();
    plot = ChartPlotRect(dc, {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1}, look);
    return r;
  }

  // The labels of the track chart's axes (its texts outside its plot
  // area) on the barogram page that stand twice; one line each.
  static std::string AxisLabelsTwice(const qbtest::DrawnPageT &page, TMDIFlight &w, std::size_t &count) {
    flRectT plot;
    const wxRect r = TrackChartArea(w, plot);
    std::set<std::string> seen;
    std::string out;
    count = 0;
    for (const qbtest::DrawnTextT &t : page.texts) {
      const double x = (t.left + t.right) / 2, y = (t.top + t.bottom) / 2;
      if (!r.Contains(static_cast<int>(x), static_cast<int>(y)) ||
          (x > plot.Left && x < plot.Right && y > plot.Top && y < plot.Bottom))
        continue;
      ++count;
      if (!seen.insert(t.text).second) out += "axis label twice: " + t.text + "\n";
    }
    return out;
  }

  // What a pilot reads off the axes of the barogram page, faults one line
  // each: the track chart's labels (those outside its plot area) written
  // as the flight's positions are, to the digits their step needs
  // (qbtest::AxisLabelFaults), at least one on each axis; the time labels
  // under the altitude graph at round times of day.
  static std::string AxisFaults(const qbtest::DrawnPageT &page, TMDIFlight &w) {
    flRectT plot;
    const wxRect r = TrackChartArea(w, plot);
    std::vector<qbtest::DrawnTextT> top, right, times;
    for (const qbtest::DrawnTextT &t : page.texts) {
      const double x = (t.left + t.right) / 2, y = (t.top + t.bottom) / 2;
      if (!r.Contains(static_cast<int>(x), static_cast<int>(y))) {
        if (!t.turned && qbtest::TextShape(t.text) == "9A9" && t.text.find('h') != std::string::npos)
          times.push_back(t);
      } else if (t.bottom <= plot.Top) {
        top.push_back(t);
      } else if (t.left >= plot.Right) {
        right.push_back(t);
      }
    }
    auto texts = [](std::vector<qbtest::DrawnTextT> v, bool across) {
      std::sort(v.begin(), v.end(), [across](const auto &a, const auto &b) {
        return across ? a.left < b.left : a.top > b.top;
      });
      std::vector<std::string> out;
      for (const auto &t : v) out.push_back(t.text);
      return out;
    };
    const flDataT &f = w.Flight();
    const std::vector<bool> visible = VisibleFixes(f);
    const auto first = static_cast<std::size_t>(std::find(visible.begin(), visible.end(), true) - visible.begin());
    if (first >= f.Track().size()) return "no visible fix\n";
    const std::string position = PositionToStr(true, f.Track()[first].trLon, f.Track()[first].trLat);
    // Each axis shows a label: the chart has room for one on each.
    return std::string(top.empty() ? "top axis: no label\n" : "") + (right.empty() ? "right axis: no label\n" : "") +
           qbtest::AxisLabelFaults(texts(top, true), true, position) +
           qbtest::AxisLabelFaults(texts(right, false), false, position) +
           qbtest::TimeLabelFaults(texts(times, true));
  }

  double paperW_ = 0, paperH_ = 0;
};

TEST_P(ScreenCharts, LabelsStandBesideTheirMarksClearOfLinesAndTitlesWhole) {
  const ChartCase &c = GetParam();
  const fs::path dir = qbtest::SharedData("igc");
  if (dir.empty() || !fs::exists(dir / c.log)) GTEST_SKIP() << "no shared IGC logs";
  const DecimalCommaT comma(std::string(c.module) == "QBWResGE.dll");
  TMDIFlight *w = OpenLog(dir / c.log, c.module, c.coord, c.main);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->Flight().DataTypes.Has(dtTrackEC));
  // A flight outside the Swiss grid is shown in degrees.
  if (c.coord != kCoordSwissGrid) ASSERT_EQ(w->CoordFormat(), c.coord);
  auto *book = dynamic_cast<wxNotebook *>(w->FindWindow("pcPages"));
  ASSERT_NE(book, nullptr);
  const fs::path out = fs::current_path() / "flight-views";
  fs::create_directories(out);
  const std::string name = std::string("charts-") + c.name;

  book->SetSelection(1);
  Pump();
  wxWindow *page = BarogramPage(*w);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(WaitForWidth(w->FindWindow("chTrack"), 100)) << "the chart was never laid out";
  ASSERT_TRUE(WaitForWidth(page, 100)) << "the barogram page was never laid out";
  Picture(page).SaveFile((out / (name + "-barogram.png")).string(), wxBITMAP_TYPE_PNG);
  const fs::path baroPdf = out / (name + "-barogram.pdf");
  const qbtest::DrawnPageT baro = DrawToPdf(baroPdf, page->GetClientSize(), w->GetFont(), c.log,
                                            [w](wxDC &dc) { DrawBarogramPicture(*w, dc); });
  EXPECT_EQ(Faults(baro, *w, true), "") << "barogram page";
  std::size_t axisLabels = 0;
  EXPECT_EQ(AxisLabelsTwice(baro, *w, axisLabels), "");
  EXPECT_GE(axisLabels, 2u) << "the chart's axes are labelled";
  EXPECT_EQ(AxisFaults(baro, *w), "") << "beside " << PositionToStr(true, w->Flight().Track()[0].trLon,
                                                                       w->Flight().Track()[0].trLat);
  if (qbtest::HavePdfTools()) EXPECT_EQ(qbtest::PageFaults(baroPdf).value_or(""), "");

  book->SetSelection(0);
  Pump();
  auto *box = dynamic_cast<TXPaintBox *>(TaskGraphicBox(*w));
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(WaitForWidth(box, 100)) << "the task graphic was never laid out";
  Picture(box).SaveFile((out / (name + "-task.png")).string(), wxBITMAP_TYPE_PNG);
  const fs::path taskPdf = out / (name + "-task.pdf");
  const qbtest::DrawnPageT task =
      DrawToPdf(taskPdf, box->GetClientSize(), w->GetFont(), c.log, [box](wxDC &dc) { box->PaintTo(dc); });
  EXPECT_EQ(Faults(task, *w, false), "") << "task graphic";
  if (qbtest::HavePdfTools()) EXPECT_EQ(qbtest::PageFaults(taskPdf).value_or(""), "");
}

INSTANTIATE_TEST_SUITE_P(RealLogs, ScreenCharts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ChartCase> &info) { return std::string(info.param.name); });

}  // namespace
