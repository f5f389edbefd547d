// A read-only data grid over a list query: a virtual grid table that asks
// the query only for the rows on screen (so a list of many thousand rows
// opens and scrolls without reading every row's texts), whole-row
// selection of one or more rows that remembers the order in which they
// were selected, an indicator of the query's current row, and the copy of
// the list to the clipboard.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/grid.h>

#include "platform/db/DbQuery.h"

// One column of the grid: the field it shows, its title and width in pixels.
struct DbGridColumnT {
  db::Field *field = nullptr;
  std::string title;
  int width = 64;
};

class TDbGrid : public wxGrid {
 public:
  TDbGrid(wxWindow *parent, wxWindowID id = wxID_ANY);
  ~TDbGrid() override;

  // The query shown (null: none) and its columns. The query's rows are
  // read by their place (its bookmarks); reading a cell moves the query
  // there and back.
  void SetQuery(db::Query *query);
  db::Query *Query() const { return query_; }
  void SetColumns(std::vector<DbGridColumnT> columns);
  const std::vector<DbGridColumnT> &Columns() const { return columns_; }

  // The query was opened again or moved: the grid takes its row count,
  // clears the selection, and puts its cursor on the query's current row.
  void DataChanged();
  // Puts the grid's cursor on the query's current row.
  void FollowQuery();

  // The selected rows (places in the query) in the order they were
  // selected.
  const std::vector<int> &SelectionOrder() const { return order_; }

  // The text a column's cell shows ("" outside the rows or columns; a
  // value that cannot be read shows "?").
  std::string CellText(int row, int col) const;

  // The indicator shown beside the current row.
  static const char *Indicator();

  // A right click anywhere in the grid asks for its popup menu: on a row
  // (which then becomes the query's current row), on a title, or on the
  // empty space beside and below the rows, also when the list has none.
  // `row` is the row clicked, -1 for none.
  void SetPopupHandler(std::function<void(int row)> handler) { popup_ = std::move(handler); }

 private:
  class TableT;
  void DoOnSelectCell(wxGridEvent &event);
  void DoOnRangeSelected(wxGridRangeSelectEvent &event);
  void DoOnColSize(wxGridSizeEvent &event);
  void DoOnRightUp(wxMouseEvent &event);
  void SyncSelectionOrder();
  // Tells the grid that its row (or column) count went from `before` to `after`.
  void TellCount(bool rows, int before, int after);

  TableT *table_ = nullptr;
  db::Query *query_ = nullptr;
  std::vector<DbGridColumnT> columns_;
  std::vector<int> order_;
  int rows_ = 0;
  std::function<void(int row)> popup_;
};

// Copies the grid's list to the clipboard as tab-separated text: the
// column titles, then every row or, when two or more rows are selected,
// the selected rows in the order of selection (DBGridClipboardText of
// logbook/UDbLib.h). The clipboard is emptied also when there is nothing to
// copy. False when the clipboard cannot be opened.
bool CopyDBGridToClipboard(TDbGrid &grid);
