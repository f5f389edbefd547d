/*
 * Turns a log book list into tab-separated text. ExportFields picks the fields that the list's
 * layout shows. ExportTabText walks either the selected bookmarks or every row, and builds the
 * whole text in memory before one WriteFileReplacing call. ExportLabel and ExportValue clean each
 * header label and cell, so no value can break the column or line structure.
 */
#include "logbook/QBDbExport.h"

#include "util/UFileReplace.h"

std::string ExportFileStem(dbListET kind) {
  // Indexed by the enum's value, so the entries must stay in dbListET's order, with kListCount of
  // them.
  static const char *const stems[kListCount] = {"QBFLIGHT", "QBPLACE", "QBCNTRY", "QBPILOT", "QBGLIDER", "QBPOLAR"};
  return stems[static_cast<int>(kind)];
}

std::string ExportLabel(const db::Field &field) {
  std::string label = field.DisplayLabel();
  if (!label.empty() && label.back() == '*') label.pop_back();
  return label;
}

std::string ExportValue(const std::string &displayText) {
  std::string out;
  out.reserve(displayText.size());
  for (char c : displayText) {
    if (c == '\r' || c == '\n') continue;
    out.push_back(c == '\t' ? ' ' : c);
  }
  return out;
}

std::vector<db::Field *> ExportFields(qbDbListT &list) {
  std::vector<db::Field *> out;
  const qbGridLayoutT &layout = list.Layout();
  for (const qbGridColumnT &c : layout.Columns) {
    // A column whose field index lies outside the layout's fields is skipped rather than indexed.
    if (!c.Visible || c.Field < 0 || c.Field >= static_cast<int>(layout.Fields.size())) continue;
    if (!layout.Fields[static_cast<size_t>(c.Field)].Visible) continue;
    if (db::Field *f = list.FieldOf(c.Field)) out.push_back(f);
  }
  return out;
}

tabExportResultT ExportTabText(const std::string &file, db::DataSet &list, const std::vector<db::Field *> &fields,
                               const std::vector<db::DataSet::Bookmark> &selected, OperationIntf &op) {
  tabExportResultT result;
  // A single selected row counts as no selection, so the whole list is written.
  const bool useSelection = selected.size() >= 2;
  db::ControlsDisabledScope quiet(list);
  list.First();
  if (!useSelection && list.IsEmpty()) return result;
  std::string text;
  for (const db::Field *f : fields) text += f->FieldName() + "\t";
  text += "\r\n";
  for (const db::Field *f : fields) text += ExportValue(ExportLabel(*f)) + "\t";
  text += "\r\n";
  auto line = [&] {
    for (const db::Field *f : fields) text += ExportValue(f->DisplayText()) + "\t";
    text += "\r\n";
    ++result.rows;
  };
  if (useSelection) {
    op.SetProgressMax(static_cast<int>(selected.size()));
    for (db::DataSet::Bookmark b : selected) {
      // A bookmark that no longer leads to a row is skipped and not counted, so progress may end
      // below its maximum.
      if (list.GotoBookmark(b)) line();
      op.SetProgress(result.rows);
    }
  } else {
    op.SetProgressMax(list.RecordCount());
    for (; !list.Eof(); list.Next()) {
      if (op.IsCancelled()) {
        result.aborted = true;
        break;
      }
      line();
      op.SetProgress(result.rows);
    }
    // Left on the last row written.
    if (!list.IsEmpty() && list.Eof()) list.Last();
    else if (result.aborted && result.rows > 0) list.Prior();
  }
  // Written only after the walk, so a cancelled walk still writes the rows collected up to then.
  WriteFileReplacing(file, text);
  result.written = true;
  return result;
}
