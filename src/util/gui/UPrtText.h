// Text of a printed page laid out so that no text runs into another: lines
// of cells flowing through up to a few areas of the page, the cells standing
// in the columns of tables whose widths are measured in the printer's font.
//
// The routine that writes the text runs twice (Print): the first run only
// records the cells, from which each table's columns are measured; the
// second run draws. A column is as wide as the widest text standing in it
// alone; a cell spans the columns up to the next cell of its line (the last
// cell to the end of the line). A table wider than the narrowest area is
// printed in a smaller font, as large as lets it fit (down to half the
// printer's font); a text that still does not fit its room ends in "...".
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <wx/font.h>

#include "util/gui/UPrtLib.h"

class printTextBlockT {
 public:
  // `areas` in the order the text flows through them; empty ones are
  // skipped. The font is the printer's (normal weight, LineHeight).
  printTextBlockT(printerT &printer, std::vector<printRectT> areas);

  // Runs `write` to measure, then to draw.
  void Print(const std::function<void(printTextBlockT &)> &write);

  // The next line: one line height down; when the area has no room for
  // it, the top of the next area (one line lower when that area stands to
  // the right of the one before). False when no area has room left: what
  // follows is not drawn.
  bool NewLine();
  // Continues in the next area when there is one; its first line comes
  // with the next NewLine, at its top or, as NewLine enters an area to the
  // right of the one before, one line below it.
  void NextArea();
  // The index in `areas` of the area being written.
  std::size_t Area() const { return area_ < areas_.size() ? areas_[area_].index : areas_.size(); }

  // The table of the cells that follow (0 until set).
  void Table(int table) { table_ = table; }
  // A cell of the current line in `column` of the current table; "&"
  // removed.
  void Cell(int column, const std::string &text);
  // NewLine, then the items in columns 0, 1, 2, ...
  void Line(std::initializer_list<std::string> items);
  // `text` word-wrapped (tabs expanded to every 8th character, long words
  // broken) from the next line on into the rest of the current area,
  // `indent` widths of "A" in from its left.
  void Wrapped(const std::string &text, int indent = 0);

  // For tests: the font height a table got (0 for an unknown table).
  int TableFontHeight(int table) const;

 private:
  struct areaT {
    printRectT rect;
    std::size_t index;
  };
  struct cellT {
    int table, column;
    std::string text;
  };
  struct tableT {
    int fontHeight = 0;
    std::vector<int> x;  // left of each column from the area's left
    int columns = 0;
    int gap = 0;  // between columns: the width of "A"
  };
  void Measure();
  std::vector<int> ColumnWidths(int table, const wxFont &font, int gap) const;
  // Room of the cell at `column` of line `line`: up to the next cell's
  // column, else to the area's right edge (-1).
  int NextColumn(int line, int column) const;

  printerT &printer_;
  wxDC &dc_;
  std::vector<areaT> areas_;
  int width_ = 0;  // of the narrowest area
  bool measuring_ = false;
  std::size_t area_ = 0;
  int y_ = 0;
  int line_ = 0;
  int table_ = 0;
  std::map<int, std::vector<cellT>> lines_;  // by line number, while measuring
  std::map<int, tableT> tables_;
};
