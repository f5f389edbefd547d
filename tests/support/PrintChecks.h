// Checks of printed pages that pdftotext cannot make: it reads two texts
// less than about 3 pt apart as one word, and it sees no lines.
//
// recordingPdfBackendT prints to a PDF file as the program's PDF back end
// does and keeps every text drawn on each page with its box, and every line
// and mark, so a test sees the texts as the program placed them
// (TextFaults), the lines that run through them (LineFaults) and the mark
// each stands beside (MarkBefore). PageFaults runs the shared page checks
// on a PDF file: no rule or border through or onto a word's letters,
// nothing drawn into the margins below the footer or left of the text.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "support/PdfTools.h"
#include "support/TestSupport.h"
#include "util/gui/UPrtPdf.h"

namespace qbtest {

// A text as drawn: its string and its box in points from the page's top
// left corner (turned texts by their turned box), its font's line height
// and whether it runs upwards; `order` counts what is drawn on the page.
struct DrawnTextT {
  std::string text;
  double left = 0, top = 0, right = 0, bottom = 0;
  double line = 0;
  bool turned = false;
  int order = 0;
  double Height() const { return bottom - top; }
  double Width() const { return right - left; }
};
// A straight rule or border as drawn (a horizontal or vertical line, a
// rectangle's edge) as far as its clip lets it show: its ends in points
// and its pen's half width.
struct DrawnRuleT {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, half = 0;
  int order = 0;
  bool light = false;  // a light grid's pen (every channel 192 or more)
};
// A filled rectangle: it hides what was drawn under it before.
struct DrawnCoverT {
  double left = 0, top = 0, right = 0, bottom = 0;
  int order = 0;
};
// A straight piece of any line, curve, outline or arc as drawn in a pen
// darker than a light grid's (some channel below 192): its ends in points.
struct DrawnLineT {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int order = 0;
};
// A mark: a filled polygon or a filled rectangle in a colour (not white),
// by its box in points.
struct DrawnMarkT {
  double left = 0, top = 0, right = 0, bottom = 0;
  int order = 0;
};
struct DrawnPageT {
  std::vector<DrawnTextT> texts;
  std::vector<DrawnRuleT> rules;
  std::vector<DrawnCoverT> covers;
  std::vector<DrawnLineT> lines;
  std::vector<DrawnMarkT> marks;
  // Texts that their clip cuts: only part of them shows.
  std::vector<std::string> cut;
};

namespace detail {

class recordingImplT : public wxGCDCImpl {
 public:
  recordingImplT(wxDC *owner, wxGraphicsContext *gc, DrawnPageT &page) : wxGCDCImpl(owner, gc), page_(page) {}
  void DoDrawText(const wxString &text, wxCoord x, wxCoord y) override {
    Record(text, x, y, 0);
    wxGCDCImpl::DoDrawText(text, x, y);
  }
  void DoDrawRotatedText(const wxString &text, wxCoord x, wxCoord y, double angle) override {
    Record(text, x, y, angle);
    wxGCDCImpl::DoDrawRotatedText(text, x, y, angle);
  }
  void DoDrawLine(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2) override {
    Rule(x1, y1, x2, y2);
    Line(x1, y1, x2, y2);
    wxGCDCImpl::DoDrawLine(x1, y1, x2, y2);
  }
  void DoDrawLines(int n, const wxPoint points[], wxCoord dx, wxCoord dy) override {
    for (int i = 1; i < n; ++i) Line(points[i - 1].x + dx, points[i - 1].y + dy, points[i].x + dx, points[i].y + dy);
    wxGCDCImpl::DoDrawLines(n, points, dx, dy);
  }
  void DoDrawPolygon(int n, const wxPoint points[], wxCoord dx, wxCoord dy, wxPolygonFillMode fill) override {
    for (int i = 0; i < n; ++i)
      Line(points[i].x + dx, points[i].y + dy, points[(i + 1) % n].x + dx, points[(i + 1) % n].y + dy);
    if (n > 0 && Filled()) {
      double l = 1e30, t = 1e30, r = -1e30, b = -1e30;
      for (int i = 0; i < n; ++i) {
        const boxT p = Box(points[i].x + dx, points[i].y + dy, points[i].x + dx, points[i].y + dy);
        l = std::min(l, p.l), t = std::min(t, p.t), r = std::max(r, p.r), b = std::max(b, p.b);
      }
      page_.marks.push_back({l, t, r, b, ++order_});
    }
    wxGCDCImpl::DoDrawPolygon(n, points, dx, dy, fill);
  }
  void DoDrawEllipticArc(wxCoord x, wxCoord y, wxCoord w, wxCoord h, double sa, double ea) override {
    // As pieces of a few degrees.
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    const int n = std::max(1, static_cast<int>(std::ceil(std::abs(ea - sa) / 5)));
    for (int k = 0; k < n; ++k) {
      const double a0 = (sa + (ea - sa) * k / n) * M_PI / 180, a1 = (sa + (ea - sa) * (k + 1) / n) * M_PI / 180;
      LineAt(cx + w / 2.0 * std::cos(a0), cy - h / 2.0 * std::sin(a0), cx + w / 2.0 * std::cos(a1),
             cy - h / 2.0 * std::sin(a1));
    }
    wxGCDCImpl::DoDrawEllipticArc(x, y, w, h, sa, ea);
  }
  void DoDrawRectangle(wxCoord x, wxCoord y, wxCoord w, wxCoord h) override {
    if (m_brush.IsOk() && m_brush.GetStyle() == wxBRUSHSTYLE_SOLID && w > 0 && h > 0) {
      const boxT c = Clipped(Box(x, y, x + w, y + h));
      if (c.Shows()) page_.covers.push_back({c.l, c.t, c.r, c.b, ++order_});
      if (c.Shows() && Filled()) page_.marks.push_back({c.l, c.t, c.r, c.b, order_});
    }
    if (m_pen.IsOk() && m_pen.GetStyle() != wxPENSTYLE_TRANSPARENT && w > 0 && h > 0) {
      Line(x, y, x + w, y);
      Line(x + w, y, x + w, y + h);
      Line(x + w, y + h, x, y + h);
      Line(x, y + h, x, y);
    }
    if (m_pen.IsOk() && m_pen.GetStyle() != wxPENSTYLE_TRANSPARENT && w > 0 && h > 0) {
      Rule(x, y, x + w, y);
      Rule(x, y + h, x + w, y + h);
      Rule(x, y, x, y + h);
      Rule(x + w, y, x + w, y + h);
    }
    wxGCDCImpl::DoDrawRectangle(x, y, w, h);
  }

 private:
  struct boxT {
    double l, t, r, b;
    bool Shows() const { return r > l && b > t; }
  };
  double DevX(double x) const { return (x - m_logicalOriginX) * m_scaleX * m_signX + m_deviceOriginX + m_deviceLocalOriginX; }
  double DevY(double y) const { return (y - m_logicalOriginY) * m_scaleY * m_signY + m_deviceOriginY + m_deviceLocalOriginY; }
  boxT Box(double x1, double y1, double x2, double y2) const {
    const double a = DevX(x1), b = DevX(x2), c = DevY(y1), d = DevY(y2);
    return {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
  }
  // What the clip lets show of `box`, the clip being the graphics
  // context's (where the program's clips go) in logical units.
  boxT Clipped(boxT box) const {
    wxDouble x = 0, y = 0, w = 0, h = 0;
    GetGraphicsContext()->GetClipBox(&x, &y, &w, &h);
    const boxT clip = Box(x, y, x + w, y + h);
    return {std::max(box.l, clip.l), std::max(box.t, clip.t), std::min(box.r, clip.r), std::min(box.b, clip.b)};
  }
  void Record(const wxString &text, wxCoord x, wxCoord y, double angle) {
    if (text.find_first_not_of(wxT(" \t")) == wxString::npos) return;
    wxCoord w = 0, h = 0;
    DoGetTextExtent(text, &w, &h);
    // The corners of the text's box turned counter-clockwise about (x, y).
    const double a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
    double l = 1e30, t = 1e30, r = -1e30, b = -1e30;
    for (const auto &[dx, dy] : {std::pair<double, double>{0, 0}, {double(w), 0}, {0, double(h)}, {double(w), double(h)}}) {
      const double px = DevX(x + dx * c + dy * s), py = DevY(y - dx * s + dy * c);
      l = std::min(l, px), r = std::max(r, px), t = std::min(t, py), b = std::max(b, py);
    }
    // A text wholly outside its clip does not show; one partly outside is
    // cut (a quarter point of the box's blank edge may go).
    const boxT shown = Clipped({l, t, r, b});
    if (!shown.Shows()) return;
    if (shown.l > l + 0.25 || shown.t > t + 0.25 || shown.r < r - 0.25 || shown.b < b - 0.25)
      page_.cut.push_back(text.utf8_string());
    page_.texts.push_back({text.utf8_string(), l, t, r, b, h * std::abs(m_scaleY), angle != 0, ++order_});
  }
  // Solid straight lines only: a dotted grid line under a text is the
  // graph's, not a rule.
  void Rule(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2) {
    if ((x1 != x2 && y1 != y2) || !m_pen.IsOk() || m_pen.GetStyle() != wxPENSTYLE_SOLID) return;
    const double half = std::max(1, m_pen.GetWidth()) * std::abs(m_scaleX) / 2;
    const boxT shown = Clipped(Box(x1, y1, x2, y2));
    if (shown.r < shown.l || shown.b < shown.t) return;
    const wxColour c = m_pen.GetColour();
    const bool light = c.Red() >= 192 && c.Green() >= 192 && c.Blue() >= 192;
    page_.rules.push_back({shown.l, shown.t, shown.r, shown.b, half, ++order_, light});
  }
  // A solid brush in a colour, not white: a mark, not a blank room.
  bool Filled() const {
    return m_brush.IsOk() && m_brush.GetStyle() == wxBRUSHSTYLE_SOLID && m_brush.GetColour() != *wxWHITE;
  }
  void Line(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2) { LineAt(x1, y1, x2, y2); }
  // A piece in logical units; nothing for a pen that draws nothing or
  // draws the light grid.
  void LineAt(double x1, double y1, double x2, double y2) {
    if (!m_pen.IsOk() || m_pen.GetStyle() == wxPENSTYLE_TRANSPARENT) return;
    const wxColour c = m_pen.GetColour();
    if (c.Red() >= 192 && c.Green() >= 192 && c.Blue() >= 192) return;
    // What the clip lets show of it (Liang and Barsky).
    const boxT clip = Clipped({-1e30, -1e30, 1e30, 1e30});
    double ax = DevX(x1), ay = DevY(y1), bx = DevX(x2), by = DevY(y2);
    const double dx = bx - ax, dy = by - ay;
    double t0 = 0, t1 = 1;
    const double p[] = {-dx, dx, -dy, dy}, q[] = {ax - clip.l, clip.r - ax, ay - clip.t, clip.b - ay};
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        if (q[i] < 0) return;
      } else if (p[i] < 0) {
        t0 = std::max(t0, q[i] / p[i]);
      } else {
        t1 = std::min(t1, q[i] / p[i]);
      }
    }
    if (t0 > t1) return;
    bx = ax + dx * t1, by = ay + dy * t1, ax += dx * t0, ay += dy * t0;
    page_.lines.push_back({ax, ay, bx, by, ++order_});
  }
  DrawnPageT &page_;
  int order_ = 0;
};

class recordingDCT : public wxDC {
 public:
  recordingDCT(wxGraphicsContext *gc, DrawnPageT &page) : wxDC(new recordingImplT(this, gc, page)) {}
};

}  // namespace detail

// The program's PDF back end that also keeps the texts drawn on each page
// of the last document.
class recordingPdfBackendT : public pdfPrintBackendT {
 public:
  using pdfPrintBackendT::pdfPrintBackendT;
  bool PrintPages(const std::string &title, int first, int last, const pageFnT &page) override {
    pages_.clear();
    return pdfPrintBackendT::PrintPages(title, first, last, page);
  }
  // The texts and rules of each page printed, in the order drawn.
  const std::vector<DrawnPageT> &Pages() const { return pages_; }

 protected:
  std::unique_ptr<wxDC> MakePageDC(wxGraphicsContext *gc) override {
    pages_.emplace_back();
    return std::make_unique<detail::recordingDCT>(gc, pages_.back());
  }

 private:
  std::vector<DrawnPageT> pages_;
};

// What `paint` draws into a white memory bitmap of `size` pixels, recorded
// as on a printed page (a pixel for a point).
inline DrawnPageT DrawnOnBitmap(wxSize size, const std::function<void(wxDC &)> &paint) {
  DrawnPageT page;
  wxBitmap bitmap(size, 24);
  wxMemoryDC memory(bitmap);
  memory.SetBackground(*wxWHITE_BRUSH);
  memory.Clear();
  {
    detail::recordingDCT dc(wxGraphicsContext::Create(memory), page);
    paint(dc);
  }
  memory.SelectObject(wxNullBitmap);
  return page;
}

// Texts that run into each other, rules on or through texts, texts cut by
// their clip and texts off the paper, one line each; empty when every text
// stands clear: two texts on one line at least a quarter of their line
// height apart (about a blank), texts on different lines not overlapping, a
// rule's edge at least 0.5 pt from a text's box (or hidden there by a
// filled rectangle drawn over the rule and under the text), every text
// whole and inside `paperW` x `paperH` points.
inline std::string TextFaults(const DrawnPageT &page, double paperW = 595.3, double paperH = 841.9) {
  const std::vector<DrawnTextT> &texts = page.texts;
  std::string out;
  for (const DrawnTextT &t : texts)
    for (const DrawnRuleT &r : page.rules) {
      const double gap = 0.5 + r.half;
      const bool across = std::min(r.x1, r.x2) < t.right - 0.5 && std::max(r.x1, r.x2) > t.left + 0.5 &&
                          r.y1 > t.top - gap && r.y1 < t.bottom + gap && r.y1 == r.y2;
      const bool down = std::min(r.y1, r.y2) < t.bottom - 0.5 && std::max(r.y1, r.y2) > t.top + 0.5 &&
                        r.x1 > t.left - gap && r.x1 < t.right + gap && r.x1 == r.x2;
      if (!across && !down) continue;
      const bool hidden = std::any_of(page.covers.begin(), page.covers.end(), [&](const DrawnCoverT &c) {
        return r.order < c.order && c.order < t.order && c.left <= t.left - gap && c.top <= t.top - gap &&
               c.right >= t.right + gap && c.bottom >= t.bottom + gap;
      });
      if (hidden) continue;
      char where[64];
      std::snprintf(where, sizeof where, " at %.1f,%.1f", r.x1, r.y1);
      out += "rule on \"" + t.text + "\"" + where + "\n";
    }
  for (const std::string &t : page.cut) out += "cut at its area's edge: " + t + "\n";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const DrawnTextT &a = texts[i];
    if (a.left < 0 || a.top < 0 || a.right > paperW || a.bottom > paperH) out += "off the paper: " + a.text + "\n";
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const DrawnTextT &b = texts[j];
      const double gapX = std::max(a.left, b.left) - std::min(a.right, b.right);
      const double gapY = std::max(a.top, b.top) - std::min(a.bottom, b.bottom);
      // Along their lines (upwards for turned texts) a quarter line apart;
      // a plain and a turned text only not overlapping.
      const double along = a.turned ? gapY : gapX, across = a.turned ? gapX : gapY;
      const bool fault = a.turned == b.turned ? across < -0.3 && along < 0.25 * std::min(a.line, b.line)
                                              : gapX < -0.3 && gapY < -0.3;
      if (fault) out += "\"" + a.text + "\" / \"" + b.text + "\"\n";
    }
  }
  return out;
}

// Lines, curves and outlines drawn through texts, one line each; empty when
// none is: a piece of a line passes no text's box (shrunk by a quarter
// point) unless a filled rectangle drawn after the line and before the text
// hides the line there. Unlike TextFaults this sees every pen but the light
// grid's and every direction, but no gaps.
inline std::string LineFaults(const DrawnPageT &page) {
  std::string out;
  for (const DrawnTextT &t : page.texts) {
    const double l = t.left + 0.25, r = t.right - 0.25, top = t.top + 0.25, b = t.bottom - 0.25;
    for (const DrawnLineT &line : page.lines) {
      if (std::max(line.x1, line.x2) <= l || std::min(line.x1, line.x2) >= r || std::max(line.y1, line.y2) <= top ||
          std::min(line.y1, line.y2) >= b)
        continue;
      // Along the piece in steps of a tenth of a point.
      const double length = std::hypot(line.x2 - line.x1, line.y2 - line.y1);
      const int steps = std::max(1, static_cast<int>(length * 10));
      bool through = false;
      double x = 0, y = 0;
      for (int k = 0; k <= steps && !through; ++k) {
        x = line.x1 + (line.x2 - line.x1) * k / steps, y = line.y1 + (line.y2 - line.y1) * k / steps;
        through = x > l && x < r && y > top && y < b;
      }
      if (!through) continue;
      const bool hidden = std::any_of(page.covers.begin(), page.covers.end(), [&](const DrawnCoverT &c) {
        return line.order < c.order && c.order < t.order && c.left <= x && c.right >= x && c.top <= y && c.bottom >= y;
      });
      if (hidden) continue;
      char where[64];
      std::snprintf(where, sizeof where, " at %.1f,%.1f", x, y);
      out += "line through \"" + t.text + "\"" + where + "\n";
    }
  }
  return out;
}

// The mark drawn last before text `t` (a label follows its mark); null
// when none was.
inline const DrawnMarkT *MarkBefore(const DrawnPageT &page, const DrawnTextT &t) {
  const DrawnMarkT *mark = nullptr;
  for (const DrawnMarkT &m : page.marks)
    if (m.order < t.order && (!mark || m.order > mark->order)) mark = &m;
  return mark;
}
// How far text `t` stands from `mark` across and along (0 where they
// overlap in that direction).
inline std::pair<double, double> Apart(const DrawnMarkT &mark, const DrawnTextT &t) {
  return {std::max({0.0, mark.left - t.right, t.left - mark.right}),
          std::max({0.0, mark.top - t.bottom, t.top - mark.bottom})};
}

// The shared checks of printed pages (print-cross.py and print-stray.py
// beside the shared sample files); nullopt when they cannot run here
// (python3, pdftoppm or the scripts missing), else what they found wrong
// ("" when the pages pass both).
inline std::optional<std::string> PageFaults(const std::filesystem::path &pdf) {
  namespace fs = std::filesystem;
  fs::path tools = SourceDir() / ".." / "shared" / "tools";
  if (const fs::path data = SharedDataDir(); !data.empty() && fs::is_directory(data.parent_path() / "tools"))
    tools = data.parent_path() / "tools";
  if (!fs::exists(tools / "print-cross.py") || !fs::exists(tools / "print-stray.py")) return std::nullopt;
  if (std::system("command -v python3 >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0) return std::nullopt;
  std::string faults;
  for (const char *script : {"print-cross.py", "print-stray.py"}) {
    const std::string command = "python3 '" + (tools / script).string() + "' '" + pdf.string() + "'";
    const std::string out = ToolOutput(command + "; echo \"exit $?\"");
    if (out.find("exit 0\n") == std::string::npos) faults += out;
  }
  return faults;
}

}  // namespace qbtest
