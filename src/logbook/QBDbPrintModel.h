// The arithmetic of printing a log book list, without a device: the grid's
// columns laid out onto up to five print lines (continuation lines
// indented by the first column), stretched to the printable width, and the
// page count with the flight list's shorter first page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One grid column as the screen shows it; width 0 or not shown: hidden.
struct listColumnInT {
  int Pixels = 0;
  bool Shown = true;
};

// One column on paper: line 0 = not printed, else 1..Lines; x from the
// printable rectangle's left edge and width in 0.1 mm.
struct listColumnOutT {
  int Line = 0;
  double X = 0;
  double Width = 0;
};

struct listLayoutT {
  std::vector<listColumnOutT> Columns;
  int Lines = 1;  // lines one record uses (the record height), at least 1
  // Right edge of the block: the largest x + width of each line's last column.
  double Right() const;
};

// Lays the columns out: widths = pixels x factor; a column goes on the
// current line while x + width < printWidth; else on a new line at the
// indent while fewer than `maxLines` lines are used (a line's first column
// always goes on it); else it and every later column are not printed.
// `stretch` widens each line to the full width.
listLayoutT LayoutListColumns(const std::vector<listColumnInT> &columns, double factor, int printWidth, int maxLines,
                              bool stretch);

// Page count of a list print.
struct listPagesT {
  int RecordsPerPage = 1;
  int FirstPageRecords = 1;  // 0: the flight list's records start on page 2
  int PageCount = 0;
  // The index of the first record of page `page` (1-based).
  int FirstRecordOf(int page) const;
  // Records printed on page `page`.
  int RecordsOn(int page) const { return page == 1 ? FirstPageRecords : RecordsPerPage; }
};
// `records` rows, `linesPerPage` lines per page, `recordHeight` lines per
// record; the flight list's first page also holds `statisticsRows` rows of
// statistics and the filter line. Every page holds at least one record
// (the first page of the flight list may hold none).
listPagesT CountListPages(int records, int linesPerPage, int recordHeight, bool flightList, int statisticsRows);

// What a list cell prints of a field's display text: one line (each line
// break of a note, CR LF, CR or LF, becomes a blank) of at most 511
// characters.
std::string ListCellText(std::string_view text);
