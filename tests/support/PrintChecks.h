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
// left corner (turned texts by their turned box).
struct DrawnTextT {
  std::string text;
  double left = 0, top = 0, right = 0, bottom = 0;
  double Height() const { return bottom - top; }
  double Width() const { return right - left; }
};
// A straight rule or border as drawn (a horizontal or vertical line, a
// rectangle's edge): its ends in points and its pen's half width.
struct DrawnRuleT {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, half = 0;
};
struct DrawnPageT {
  std::vector<DrawnTextT> texts;
  std::vector<DrawnRuleT> rules;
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
    if (m_pen.IsOk() && m_pen.GetStyle() != wxPENSTYLE_TRANSPARENT && w > 0 && h > 0) {
      Rule(x, y, x + w, y);
      Rule(x, y + h, x + w, y + h);
      Rule(x, y, x, y + h);
      Rule(x + w, y, x + w, y + h);
    }
    wxGCDCImpl::DoDrawRectangle(x, y, w, h);
  }

 private:
  double DevX(double x) const { return (x - m_logicalOriginX) * m_scaleX * m_signX + m_deviceOriginX + m_deviceLocalOriginX; }
  double DevY(double y) const { return (y - m_logicalOriginY) * m_scaleY * m_signY + m_deviceOriginY + m_deviceLocalOriginY; }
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
    page_.texts.push_back({text.utf8_string(), l, t, r, b});
  }
  // Solid straight lines only: a dotted grid line under a text is the
  // graph's, not a rule.
  void Rule(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2) {
    if ((x1 != x2 && y1 != y2) || !m_pen.IsOk() || m_pen.GetStyle() != wxPENSTYLE_SOLID) return;
    const double half = std::max(1, m_pen.GetWidth()) * std::abs(m_scaleX) / 2;
    page_.rules.push_back({DevX(x1), DevY(y1), DevX(x2), DevY(y2), half});
  }
  DrawnPageT &page_;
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

// Texts that run into each other, rules on or through texts, and texts off
// the paper, one line each; empty when every text stands clear: two texts
// on one line at least a quarter of their height apart (about a blank),
// texts on different lines not overlapping, a rule's edge at least 0.5 pt
// from a text's box, every text inside `paperW` x `paperH` points.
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
      if (across || down) {
        char where[64];
        std::snprintf(where, sizeof where, " at %.1f,%.1f", r.x1, r.y1);
        out += "rule on \"" + t.text + "\"" + where + "\n";
      }
    }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const DrawnTextT &a = texts[i];
    if (a.left < 0 || a.top < 0 || a.right > paperW || a.bottom > paperH) out += "off the paper: " + a.text + "\n";
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const DrawnTextT &b = texts[j];
      const double h = std::min(a.Height(), b.Height());
      const double overlapY = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      const double gapX = std::max(a.left, b.left) - std::min(a.right, b.right);
      if (overlapY > 0.3 && gapX < 0.25 * h) out += "\"" + a.text + "\" / \"" + b.text + "\"\n";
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
