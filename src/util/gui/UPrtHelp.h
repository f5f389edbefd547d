// What every print target shares: a grid printed as a table, the page
// header and footer of every printed page, and a tree printed as an
// indented list through the printer object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "util/gui/UPrtLib.h"

class wxGrid;
class wxTreeCtrl;

// The program's texts on every page: product name and version (footer)
// and today's date in the user's short date format (header). The shell
// installs them; until then "Quillbar", no version and the ISO date.
struct printPageTextsT {
  std::string ProductName = "Quillbar";
  std::string VersionText;
  std::string Today;
};
void SetPrintPageTexts(std::function<printPageTextsT()> texts);
printPageTextsT PrintPageTexts();

// A grid's texts and screen column widths as PrintGrid takes them: row 0
// the header; `fixedRows` and `fixedCols` are shaded with frames.
struct printGridT {
  std::vector<int> widths;  // screen pixels per column
  std::vector<std::vector<std::string>> rows;
  int fixedRows = 1, fixedCols = 0;
};
// A wx grid as PrintGrid takes it: its column labels (when shown) as row 0,
// row labels as a fixed column when shown.
printGridT GridForPrint(const wxGrid &grid);

// Prints `grid` into `rect` (0.1 mm): row 0 bold, the others normal, one
// line each; `rect` moves down one line per printed row (and one before the
// first). Columns take their screen widths scaled to the paper, widened to
// their widest text in the printer's font; a grid then wider than `rect`
// gets a smaller font. With `frames` each border is one rule of
// PenWidth(1), drawn once. Does not break pages.
void PrintGrid(const printGridT &grid, printerT &printer, bool frames, printRectT &rect);

// The top of a text `textHeight` high (the font's height as the device
// context gives it) in the line from `lineTop`, `lineHeight` high, that may
// have a rule of PenWidth(1) at its top and bottom edge: centred, but with
// its letters at least 0.4 mm (more than a point) below the upper rule's
// ink as long as the text's box still ends above the lower rule's ink. The
// room the font leaves under its descenders keeps them off the lower rule.
int TextTopInLine(const printerT &printer, int lineTop, int lineHeight, int textHeight);

// "Quillbar : <Title>" in bold on a rule above PrintRect, today's date at
// the right.
void PrintPageHeader(printerT &printer);
// Below PrintRect: a rule, the product name and version at the left (no
// comma without a version), text 1005 with CurPage and PageCount at the
// right.
void PrintPageFooter(printerT &printer);

// Prints the whole tree (expanded) as an indented list with the title line
// "<Title> - <Subtitle>" on the first page; lines that do not fit a page go
// on at the top of the next one, without the title. Through the printer's
// print dialog and back end, with its progress dialog; False when cancelled
// or aborted.
bool PrintTreeView(printerT &printer, const std::string &title, const std::string &subtitle, wxTreeCtrl &tree);
