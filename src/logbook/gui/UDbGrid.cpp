/*
 * A read-only wxGrid over a db::Query: a virtual table answers row counts from the cached rows_
 * and cell texts by moving the query to each row for the time of the read. The grid cursor and the
 * query's current record follow each other: a user selection moves the query in DoOnSelectCell,
 * and FollowQuery moves the cursor onto the query's row. Callers set a query and columns, then
 * call DataChanged whenever the record count may have changed, since the table does not ask the
 * query for it. The order in which rows were selected is kept for copying them to the clipboard.
 */
#include "logbook/gui/UDbGrid.h"

#include <algorithm>
#include <exception>
#include <set>

#include "logbook/UDbLib.h"
#include "util/gui/UWinLib.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

int WxAlignment(db::FieldAlignment a) {
  switch (a) {
    case db::FieldAlignment::Right: return wxALIGN_RIGHT;
    case db::FieldAlignment::Center: return wxALIGN_CENTRE;
    default: return wxALIGN_LEFT;
  }
}

// Moves a query to a row for the time of a read and back afterwards.
class RowScope {
 public:
  // The current bookmark is saved before the move; ok() is false when the row cannot be reached.
  RowScope(db::Query &q, int row) : q_(q), saved_(q.GetBookmark()) { ok_ = q.GotoBookmark(row); }
  ~RowScope() {
    // Without a saved bookmark the query is left where the read put it.
    if (saved_) q_.GotoBookmark(*saved_);
  }
  bool ok() const { return ok_; }

 private:
  db::Query &q_;
  std::optional<db::DataSet::Bookmark> saved_;
  bool ok_ = false;
};

}  // namespace

// The virtual table: rows and texts come from the grid's query and columns.
class TDbGrid::TableT : public wxGridTableBase {
 public:
  explicit TableT(TDbGrid &grid) : grid_(grid) {}
  ~TableT() override { DropAttrs(); }

  // The cached count, changed only in DataChanged, not the query's count at paint time.
  int GetNumberRows() override { return grid_.rows_; }
  int GetNumberCols() override { return static_cast<int>(grid_.columns_.size()); }
  wxString GetValue(int row, int col) override { return W(grid_.CellText(row, col)); }
  // Cells are never written: editing is off.
  void SetValue(int, int, const wxString &) override {}
  bool IsEmptyCell(int, int) override { return false; }
  wxString GetColLabelValue(int col) override {
    return col >= 0 && col < GetNumberCols() ? W(grid_.columns_[static_cast<size_t>(col)].title) : wxString();
  }
  wxString GetRowLabelValue(int row) override {
    auto current = grid_.query_ && grid_.query_->Active() ? grid_.query_->GetBookmark() : std::nullopt;
    // Only the query's current row carries the indicator.
    return current && *current == row ? W(TDbGrid::Indicator()) : wxString();
  }
  bool CanHaveAttributes() override { return true; }
  wxGridCellAttr *GetAttr(int, int col, wxGridCellAttr::wxAttrKind) override {
    if (col < 0 || col >= static_cast<int>(attrs_.size())) return nullptr;
    // The grid releases the reference it gets; the table keeps its own until DropAttrs.
    attrs_[static_cast<size_t>(col)]->IncRef();
    return attrs_[static_cast<size_t>(col)];
  }

  // One attribute per column: its field's alignment, read-only.
  void RebuildAttrs() {
    // Called by SetColumns before the grid hears of the new column count, so GetAttr never sees
    // stale columns.
    DropAttrs();
    for (const DbGridColumnT &c : grid_.columns_) {
      auto *attr = new wxGridCellAttr;
      attr->SetAlignment(c.field ? WxAlignment(c.field->Alignment()) : wxALIGN_LEFT, wxALIGN_CENTRE);
      attr->SetReadOnly();
      attrs_.push_back(attr);
    }
  }

 private:
  void DropAttrs() {
    for (wxGridCellAttr *a : attrs_) a->DecRef();
    attrs_.clear();
  }
  TDbGrid &grid_;
  std::vector<wxGridCellAttr *> attrs_;
};

const char *TDbGrid::Indicator() { return "\u25B8"; }

TDbGrid::TDbGrid(wxWindow *parent, wxWindowID id)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_SUNKEN) {
  table_ = new TableT(*this);
  // The grid owns the table and selects whole rows.
  SetTable(table_, true, wxGridSelectRows);
  EnableEditing(false);
  DisableDragRowSize();
  EnableDragColSize(true);
  SetRowLabelSize(FromDIP(14));
  SetColLabelAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
  SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  // No frame round the cursor cell; the selected row shows the current record.
  SetCellHighlightPenWidth(0);
  SetCellHighlightROPenWidth(0);
  SetDefaultCellOverflow(false);
  SetMargins(0, 0);
  Bind(wxEVT_GRID_SELECT_CELL, &TDbGrid::DoOnSelectCell, this);
  Bind(wxEVT_GRID_RANGE_SELECTED, &TDbGrid::DoOnRangeSelected, this);
  Bind(wxEVT_GRID_COL_SIZE, &TDbGrid::DoOnColSize, this);
  Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [this](wxGridEvent &e) {
    // Without a popup handler the click keeps its default handling.
    if (!popup_) {
      e.Skip();
      return;
    }
    // The row under the pointer becomes current, as a left click would make it.
    if (query_ && query_->Active() && query_->GotoBookmark(e.GetRow())) FollowQuery();
    popup_(e.GetRow());
  });
  Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, [this](wxGridEvent &e) {
    if (popup_)
      popup_(-1);
    else
      e.Skip();
  });
  // The grid sends no event for the space without cells.
  GetGridWindow()->Bind(wxEVT_RIGHT_UP, &TDbGrid::DoOnRightUp, this);
}

void TDbGrid::DoOnRightUp(wxMouseEvent &event) {
  event.Skip();
  if (!popup_) return;
  const wxPoint p = CalcUnscrolledPosition(event.GetPosition());
  // Coordinates are taken unscrolled, so the test holds in a scrolled grid too.
  if (XToCol(p.x) != wxNOT_FOUND && YToRow(p.y) != wxNOT_FOUND) return;  // a cell: its own event came
  popup_(-1);
}

TDbGrid::~TDbGrid() = default;

void TDbGrid::SetQuery(db::Query *query) {
  query_ = query;
  // A null or inactive query gives 0 rows.
  DataChanged();
}

void TDbGrid::TellCount(bool rows, int before, int after) {
  // wxGrid learns count changes only through table messages: 10 rows before and 7 after delete 3
  // rows at position 7; 7 before and 10 after append 3; equal counts send nothing.
  if (after < before) {
    wxGridTableMessage msg(table_, rows ? wxGRIDTABLE_NOTIFY_ROWS_DELETED : wxGRIDTABLE_NOTIFY_COLS_DELETED, after,
                           before - after);
    ProcessTableMessage(msg);
  } else if (after > before) {
    wxGridTableMessage msg(table_, rows ? wxGRIDTABLE_NOTIFY_ROWS_APPENDED : wxGRIDTABLE_NOTIFY_COLS_APPENDED,
                           after - before);
    ProcessTableMessage(msg);
  }
}

void TDbGrid::SetColumns(std::vector<DbGridColumnT> columns) {
  const int before = static_cast<int>(columns_.size());
  columns_ = std::move(columns);
  table_->RebuildAttrs();
  const int after = static_cast<int>(columns_.size());
  // The batch holds back repaints until counts and widths are all set.
  BeginBatch();
  TellCount(false, before, after);
  for (int c = 0; c < after; ++c) SetColSize(c, columns_[static_cast<size_t>(c)].width);
  EndBatch();
  ForceRefresh();
}

void TDbGrid::DataChanged() {
  const int before = rows_;
  rows_ = query_ && query_->Active() ? query_->RecordCount() : 0;
  BeginBatch();
  // The rows may now be other records, so the selection and its order are dropped.
  ClearSelection();
  order_.clear();
  TellCount(true, before, rows_);
  EndBatch();
  // Runs after EndBatch so the cursor lands on the grid as it now stands.
  FollowQuery();
  ForceRefresh();
}

void TDbGrid::FollowQuery() {
  if (!query_ || !query_->Active() || rows_ == 0 || GetNumberCols() == 0) return;
  auto current = query_->GetBookmark();
  // A bookmark outside the cached rows, such as one past a shrunk list, leaves the cursor where it
  // is.
  if (!current || *current < 0 || *current >= rows_) return;
  const int row = static_cast<int>(*current);
  // The cursor follows quietly: setting it must not move the query again.
  const int col = std::max(0, GetGridCursorCol());
  if (GetGridCursorRow() != row) {
    SetGridCursor(row, std::min(col, GetNumberCols() - 1));
  }
  // The current row shows selected unless several rows are chosen.
  if (order_.size() <= 1 && !(order_.size() == 1 && order_[0] == row)) {
    ClearSelection();
    SelectRow(row);
  }
  // The column is clamped, as the cursor column may exceed a smaller column count.
  MakeCellVisible(row, std::min(col, GetNumberCols() - 1));
  if (wxWindow *labels = GetGridRowLabelWindow()) labels->Refresh();
}

std::string TDbGrid::CellText(int row, int col) const {
  if (!query_ || !query_->Active() || row < 0 || row >= rows_ || col < 0 ||
      col >= static_cast<int>(columns_.size()))
    return {};
  db::Field *field = columns_[static_cast<size_t>(col)].field;
  if (!field) return {};
  try {
    // The query returns to its row afterwards, so painting never moves the current record.
    RowScope at(*query_, row);
    return at.ok() ? field->DisplayText() : std::string();
  } catch (const std::exception &) {
    // A damaged value must not stop the painting of the list.
    return "?";
  }
}

void TDbGrid::DoOnSelectCell(wxGridEvent &event) {
  // The query follows the row the user picks; the skip lets the grid move its cursor.
  if (query_ && query_->Active()) query_->GotoBookmark(event.GetRow());
  if (wxWindow *labels = GetGridRowLabelWindow()) labels->Refresh();
  event.Skip();
}

void TDbGrid::DoOnRangeSelected(wxGridRangeSelectEvent &event) {
  SyncSelectionOrder();
  event.Skip();
}

void TDbGrid::DoOnColSize(wxGridSizeEvent &event) {
  const int col = event.GetRowOrCol();
  // The user's width is stored back, so Columns() reports it.
  if (col >= 0 && col < static_cast<int>(columns_.size())) columns_[static_cast<size_t>(col)].width = GetColSize(col);
  event.Skip();
}

void TDbGrid::SyncSelectionOrder() {
  // Rows still selected keep their place; newly selected rows follow in
  // row order (a range selected at once).
  std::set<int> selected;
  // Example: order_ {7, 3} and rows 3 to 5 now selected give {3, 4, 5}: 3 keeps its place, 4 and 5
  // follow in row order, 7 is dropped.
  for (const wxGridBlockCoords &b : GetSelectedRowBlocks())
    for (int r = b.GetTopRow(); r <= b.GetBottomRow(); ++r) selected.insert(r);
  std::vector<int> order;
  for (int r : order_)
    if (selected.erase(r)) order.push_back(r);
  order.insert(order.end(), selected.begin(), selected.end());
  order_ = std::move(order);
}

bool CopyDBGridToClipboard(TDbGrid &grid) {
  std::string text;
  if (db::Query *q = grid.Query(); q && q->Active()) {
    std::vector<db::Field *> fields;
    for (const DbGridColumnT &c : grid.Columns())
      if (c.field) fields.push_back(c.field);
    std::vector<db::DataSet::Bookmark> selected(grid.SelectionOrder().begin(), grid.SelectionOrder().end());
    text = DBGridClipboardText(*q, fields, selected);
  }
  // An inactive query still passes its empty text on.
  return CopyTextToClipboard(text);
}
