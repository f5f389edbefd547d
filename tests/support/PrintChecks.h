// Checks of printed pages that pdftotext cannot make: it reads two texts
// less than about 3 pt apart as one word, and it sees no lines.
//
// recordingPdfBackendT prints to a PDF file as the program's PDF back end
// does and keeps every text drawn on each page with its box, so a test sees
// the texts as the program placed them (TextFaults). PageFaults runs the
// shared page checks on a PDF file: no rule or border through or onto a
// word's letters, nothing drawn into the margins below the footer or left
// of the text.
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
};
// A filled rectangle: it hides what was drawn under it before.
struct DrawnCoverT {
  double left = 0, top = 0, right = 0, bottom = 0;
  int order = 0;
};
struct DrawnPageT {
  std::vector<DrawnTextT> texts;
  std::vector<DrawnRuleT> rules;
  std::vector<DrawnCoverT> covers;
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
    wxGCDCImpl::DoDrawLine(x1, y1, x2, y2);
  }
  void DoDrawRectangle(wxCoord x, wxCoord y, wxCoord w, wxCoord h) override {
    if (m_brush.IsOk() && m_brush.GetStyle() == wxBRUSHSTYLE_SOLID && w > 0 && h > 0) {
      const boxT c = Clipped(Box(x, y, x + w, y + h));
      if (c.Shows()) page_.covers.push_back({c.l, c.t, c.r, c.b, ++order_});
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
    page_.rules.push_back({shown.l, shown.t, shown.r, shown.b, half, ++order_});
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
