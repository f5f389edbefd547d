#include "logbook/QBDbPrintModel.h"

#include <algorithm>

#include "util/UPrtModel.h"

double listLayoutT::Right() const {
  double right = 0;
  for (int line = 1; line <= Lines; ++line) {
    const listColumnOutT *last = nullptr;
    for (const listColumnOutT &c : Columns)
      if (c.Line == line) last = &c;
    if (last) right = std::max(right, last->X + last->Width);
  }
  return right;
}

listLayoutT LayoutListColumns(const std::vector<listColumnInT> &columns, double factor, int printWidth, int maxLines,
                              bool stretch) {
  listLayoutT out;
  out.Columns.resize(columns.size());
  maxLines = std::clamp(maxLines, 1, 5);
  int line = 1;
  double x = 0, indent = 0;
  bool lineEmpty = true, cut = false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    listColumnOutT &o = out.Columns[i];
    const bool shown = columns[i].Shown && columns[i].Pixels > 0;
    if (!shown || cut) {
      if (i == 0) indent = 0;
      continue;
    }
    const double width = columns[i].Pixels * factor;
    if (!lineEmpty && !(x + width < printWidth)) {
      if (line >= maxLines) {
        cut = true;
        continue;
      }
      ++line;
      x = indent;
    }
    o = {line, x, width};
    x += width;
    lineEmpty = false;
    if (i == 0) indent = x;
  }
  out.Lines = std::max(1, line);
  if (!stretch) return out;
  // Each line widened to the full width: line 1 from 0, the others from the
  // stretched width of line 1's first column.
  double firstWidth = 0;
  for (int l = 1; l <= out.Lines; ++l) {
    std::vector<listColumnOutT *> cols;
    for (listColumnOutT &c : out.Columns)
      if (c.Line == l) cols.push_back(&c);
    if (cols.empty()) continue;
    double sum = 0;
    for (auto *c : cols) sum += c->Width;
    const double start = cols.front()->X;
    const double f = sum > 0 ? (printWidth - start) / sum : 1;
    double nx = l == 1 ? 0 : firstWidth;
    for (std::size_t k = 0; k < cols.size(); ++k) {
      cols[k]->X = nx;
      cols[k]->Width = k + 1 < cols.size() ? cols[k]->Width * f : std::max(0.0, printWidth - nx);
      nx += cols[k]->Width;
    }
    if (l == 1) firstWidth = cols.front()->Width;
  }
  return out;
}

int listPagesT::FirstRecordOf(int page) const {
  if (page <= 1) return 0;
  return (page - 2) * RecordsPerPage + FirstPageRecords;
}

listPagesT CountListPages(int records, int linesPerPage, int recordHeight, bool flightList, int statisticsRows) {
  listPagesT p;
  const int n = std::max(1, recordHeight);
  const int linesForRecords = linesPerPage - (n + 2);
  p.RecordsPerPage = std::max(1, linesForRecords / n);
  p.FirstPageRecords = flightList ? std::max(0, (linesForRecords - statisticsRows - 2) / n) : p.RecordsPerPage;
  if (records <= 0) {
    p.PageCount = 0;
    return p;
  }
  if (records <= p.FirstPageRecords)
    p.PageCount = 1;
  else
    p.PageCount = 1 + (records - p.FirstPageRecords - 1) / p.RecordsPerPage + 1;
  return p;
}

std::string ListCellText(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line += ' ';
    } else {
      line += text[i];
    }
  }
  return CutCellText(line);
}
