#include "util/gui/UPrtText.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dc.h>

namespace {

std::string WithoutAmpersands(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  return s;
}

}  // namespace

printTextBlockT::printTextBlockT(printerT &printer, std::vector<printRectT> areas)
    : printer_(printer), dc_(printer.GetDC()) {
  for (std::size_t i = 0; i < areas.size(); ++i)
    if (areas[i].Width() > 0 && areas[i].Height() > 0) {
      areas_.push_back({areas[i], i});
      width_ = width_ == 0 ? areas[i].Width() : std::min(width_, areas[i].Width());
    }
}

void printTextBlockT::Print(const std::function<void(printTextBlockT &)> &write) {
  const wxFont normal = printer_.MakeFont();
  auto run = [&](bool measuring) {
    measuring_ = measuring;
    area_ = 0;
    y_ = 0;
    line_ = 0;
    table_ = 0;
    dc_.SetFont(normal);
    write(*this);
  };
  lines_.clear();
  tables_.clear();
  run(true);
  Measure();
  run(false);
  dc_.SetFont(normal);
}

bool printTextBlockT::NewLine() {
  ++line_;
  if (measuring_) return true;
  if (area_ >= areas_.size()) return false;
  const int lh = printer_.LineHeight;
  y_ += lh;
  if (y_ + lh > areas_[area_].rect.Height()) {
    if (++area_ >= areas_.size()) return false;
    y_ = areas_[area_].rect.Left > areas_[area_ - 1].rect.Left ? lh : 0;
  }
  return true;
}

void printTextBlockT::NextArea() {
  if (measuring_ || area_ + 1 >= areas_.size()) return;
  ++area_;
  // As NewLine enters it: an area to the right of the one before starts one
  // line below its top, clear of what stands above it.
  y_ = areas_[area_].rect.Left > areas_[area_ - 1].rect.Left ? 0 : -printer_.LineHeight;
}

void printTextBlockT::Cell(int column, const std::string &text) {
  const std::string t = WithoutAmpersands(text);
  if (measuring_) {
    lines_[line_].push_back({table_, column, t});
    return;
  }
  if (area_ >= areas_.size() || t.empty()) return;
  const auto table = tables_.find(table_);
  if (table == tables_.end() || column < 0 || column >= static_cast<int>(table->second.x.size())) return;
  const printRectT &a = areas_[area_].rect;
  const wxFont font = printer_.MakeFont(table->second.fontHeight);
  dc_.SetFont(font);
  const int x = a.Left + table->second.x[static_cast<std::size_t>(column)];
  const int next = NextColumn(line_, column);
  const int right = next < 0 ? a.Right : a.Left + table->second.x[static_cast<std::size_t>(next)] - table->second.gap;
  wxString shown = wxString::FromUTF8(t);
  const wxSize extent = dc_.GetTextExtent(shown);
  if (extent.x > right - x)
    shown = wxControl::Ellipsize(shown, dc_, wxELLIPSIZE_END, std::max(0, right - x), wxELLIPSIZE_FLAGS_NONE);
  dc_.DrawText(shown, x, a.Top + y_ + (printer_.LineHeight - extent.y) / 2);
  dc_.SetFont(printer_.MakeFont());
}

void printTextBlockT::Line(std::initializer_list<std::string> items) {
  NewLine();
  int column = 0;
  for (const std::string &s : items) Cell(column++, s);
}

void printTextBlockT::Wrapped(const std::string &text, int indent) {
  if (measuring_ || area_ >= areas_.size()) return;
  const printRectT &a = areas_[area_].rect;
  const int lh = printer_.LineHeight;
  dc_.SetFont(printer_.MakeFont());
  const int left = a.Left + indent * dc_.GetTextExtent(wxT("A")).x;
  const int width = a.Right - left;
  auto fits = [&](const wxString &s) { return dc_.GetTextExtent(s).x <= width; };
  const int inset = (lh - dc_.GetCharHeight()) / 2;
  // One printed line; false when the area is full.
  auto emit = [&](const wxString &s) {
    y_ += lh;
    if (y_ + lh > a.Height()) return false;
    dc_.DrawText(s, left, a.Top + y_ + inset);
    return true;
  };
  std::string expanded;
  std::size_t column = 0;
  for (char c : text) {
    if (c == '\t') {
      expanded.append(8 - column % 8, ' ');
      column += 8 - column % 8;
    } else if (c == '\n') {
      expanded += c;
      column = 0;
    } else if (c != '\r') {
      expanded += c;
      // A UTF-8 continuation byte stays in its character's column.
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
    }
  }
  const wxString all = wxString::FromUTF8(expanded);
  std::size_t start = 0;
  while (start <= all.length()) {
    std::size_t end = all.find('\n', start);
    if (end == wxString::npos) end = all.length();
    wxString rest = all.Mid(start, end - start);
    do {
      if (fits(rest)) {
        if (!emit(rest)) return;
        break;
      }
      // As many words as fit; a word wider than the line is broken.
      std::size_t cut = wxString::npos;
      for (std::size_t pos = rest.find(' '); pos != wxString::npos && fits(rest.Left(pos)); pos = rest.find(' ', pos + 1))
        if (pos > 0) cut = pos;
      if (cut != wxString::npos) {
        if (!emit(rest.Left(cut))) return;
        rest = rest.Mid(cut + 1);
      } else {
        std::size_t n = 1;
        while (n < rest.length() && fits(rest.Left(n + 1))) ++n;
        if (!emit(rest.Left(n))) return;
        rest = rest.Mid(n);
      }
    } while (!rest.empty());
    start = end + 1;
  }
}

int printTextBlockT::TableFontHeight(int table) const {
  const auto t = tables_.find(table);
  return t == tables_.end() ? 0 : t->second.fontHeight;
}

int printTextBlockT::NextColumn(int line, int column) const {
  const auto l = lines_.find(line);
  if (l == lines_.end()) return -1;
  int next = -1;
  for (const cellT &c : l->second)
    if (c.table == table_ && c.column > column && (next < 0 || c.column < next)) next = c.column;
  return next;
}

std::vector<int> printTextBlockT::ColumnWidths(int table, const wxFont &font, int gap) const {
  dc_.SetFont(font);
  const int columns = tables_.at(table).columns;
  std::vector<int> widths(static_cast<std::size_t>(columns), 0);
  struct spanT {
    int first, last, width;
  };
  std::vector<spanT> spans;
  for (const auto &[line, cells] : lines_)
    for (const cellT &c : cells) {
      if (c.table != table) continue;
      int next = -1;
      for (const cellT &o : cells)
        if (o.table == table && o.column > c.column && (next < 0 || o.column < next)) next = o.column;
      const int w = dc_.GetTextExtent(wxString::FromUTF8(c.text)).x;
      if (next < 0 && c.column < columns - 1) continue;  // runs to the end of the line
      const int last = next < 0 ? c.column : next - 1;
      if (last == c.column)
        widths[static_cast<std::size_t>(c.column)] = std::max(widths[static_cast<std::size_t>(c.column)], w);
      else
        spans.push_back({c.column, last, w});
    }
  // A cell over several columns widens the last of them when it needs to.
  for (const spanT &s : spans) {
    int have = gap * (s.last - s.first);
    for (int c = s.first; c <= s.last; ++c) have += widths[static_cast<std::size_t>(c)];
    if (s.width > have) widths[static_cast<std::size_t>(s.last)] += s.width - have;
  }
  return widths;
}

void printTextBlockT::Measure() {
  for (const auto &[line, cells] : lines_)
    for (const cellT &c : cells) {
      tableT &t = tables_[c.table];
      t.columns = std::max(t.columns, c.column + 1);
    }
  const int full = std::max(1, printer_.LineHeight);
  for (auto &[id, t] : tables_) {
    int height = full;
    for (;;) {
      const wxFont font = printer_.MakeFont(height);
      dc_.SetFont(font);
      const int gap = dc_.GetTextExtent(wxT("A")).x;
      const std::vector<int> widths = ColumnWidths(id, font, gap);
      t.x.assign(widths.size(), 0);
      int x = 0;
      for (std::size_t c = 0; c < widths.size(); ++c) {
        t.x[c] = x;
        x += widths[c] + gap;
      }
      t.fontHeight = height;
      t.gap = gap;
      const int need = x - gap;
      if (need <= width_ || height <= full / 2) break;
      height = std::max(full / 2, std::min(height - 1, static_cast<int>(static_cast<long long>(height) * width_ / need)));
    }
  }
  dc_.SetFont(printer_.MakeFont());
}
