#include "logbook/UDbLib.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "platform/db/DbQuery.h"
#include "util/UNumText.h"
#include "util/UStrLib.h"

int GetFreeNumber(const std::string &indexName, const std::string &fieldName, db::Table &table) {
  const std::string oldIndex = table.IndexName();
  const auto oldPos = table.GetBookmark();
  db::ControlsDisabledScope quiet(table);
  long long result = 0;
  auto putBack = [&] {
    table.SetIndexName(oldIndex);
    if (oldPos) table.GotoBookmark(*oldPos);
  };
  try {
    table.SetIndexName(indexName);
    table.First();
    db::Field &field = table.FieldByName(fieldName);
    long long prev = table.Eof() ? 0 : field.AsInteger();
    try {
      for (; !table.Eof(); table.Next()) {
        long long v = field.AsInteger();
        if (prev + 1 < v) {
          result = prev + 1;
          break;
        }
        prev = v;
        result = v + 1;
      }
    } catch (const db::EDatabaseError &) {
      // The walk ends at an engine error; the result stays one above the last number read.
    }
  } catch (...) {
    putBack();
    throw;
  }
  putBack();
  return static_cast<int>(std::max<long long>(result, 1));
}

bool ColumnExists(db::Database &database, const std::string &tableName, const std::string &columnName) {
  if (!db::IsPlainIdentifier(tableName) || !db::IsPlainIdentifier(columnName)) return false;
  db::ConnectedScope connected(database);
  // The declared columns, read from the schema: no row is read, and an
  // error of the engine (a damaged file) reaches the caller.
  const std::string wanted = UpperAscii(columnName);
  for (const db::ColumnInfo &column : database.TableColumns(tableName))
    if (UpperAscii(column.name) == wanted) return true;
  return false;
}

void AddColumn(db::Database &database, const std::string &tableName, const std::string &columnName,
               const std::string &columnType) {
  db::QuoteIdentifier(tableName);
  db::QuoteIdentifier(columnName);
  bool plainType = !columnType.empty() && std::all_of(columnType.begin(), columnType.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x80 && (std::isalnum(u) || c == '_' || c == ' ' || c == '(' || c == ')' || c == ',');
  });
  if (!plainType) throw db::EDatabaseError("'" + columnType + "' is not a valid column type.");
  db::ConnectedScope connected(database);
  database.Execute("ALTER TABLE " + tableName + " ADD (" + columnName + " " + columnType + ")");
}

std::string QuoteSqlText(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

void SetFieldDisplay(db::Field *field, const std::string &label, int alignment,
                     db::Field::GetTextHandler onGetText, db::Field::SetTextHandler onSetText) {
  if (!field) return;
  std::string shown;
  for (char c : label)
    if (c != '&') shown += c;
  field->SetDisplayLabel(shown);
  if (alignment >= 0 && alignment <= 2) field->SetAlignment(static_cast<db::FieldAlignment>(alignment));
  if (onGetText) field->OnGetText = std::move(onGetText);
  if (onSetText) field->OnSetText = std::move(onSetText);
}

void SetFieldPairDisplay(db::Field *queryField, db::Field *tableField, const std::string &label, int alignment,
                         db::Field::GetTextHandler onGetText, db::Field::SetTextHandler onSetText) {
  SetFieldDisplay(queryField, label, alignment, onGetText, onSetText);
  SetFieldDisplay(tableField, label, alignment, onGetText, onSetText);
  if (queryField && tableField) {
    tableField->SetDisplayWidth(queryField->DisplayWidth());
    tableField->SetIndex(queryField->Index());
  }
}

void LocateNumber(long long value, const std::string &fieldName, db::DataSet &list) {
  db::ControlsDisabledScope quiet(list);
  db::Field &field = list.FieldByName(fieldName);
  std::optional<long long> best;
  std::optional<db::DataSet::Bookmark> bestRow;
  for (list.First(); !list.Eof(); list.Next()) {
    long long v = field.AsInteger();
    if (v == value) return;
    // "<=": of equal values the last row in the list's order wins.
    if (v > value && (!best || v <= *best)) {
      best = v;
      bestRow = list.GetBookmark();
    }
  }
  if (bestRow && list.GotoBookmark(*bestRow)) return;
  list.First();
}

std::string DBGridClipboardText(db::DataSet &list, const std::vector<db::Field *> &fields,
                                const std::vector<db::DataSet::Bookmark> &selected) {
  const bool useSelection = selected.size() >= 2;
  if (!useSelection && list.IsEmpty()) return {};
  db::ControlsDisabledScope quiet(list);
  const auto saved = list.GetBookmark();
  std::string text;
  for (const db::Field *f : fields) text += f->DisplayLabel() + "\t";
  text += "\r\n";
  auto line = [&] {
    for (const db::Field *f : fields) text += f->DisplayText() + "\t";
    text += "\r\n";
  };
  try {
    if (useSelection) {
      for (db::DataSet::Bookmark b : selected)
        if (list.GotoBookmark(b)) line();
    } else {
      for (list.First(); !list.Eof(); list.Next()) line();
    }
  } catch (...) {
    if (saved) list.GotoBookmark(*saved);
    throw;
  }
  if (saved) list.GotoBookmark(*saved);
  return text;
}

double RoundTo8Decimals(double x) {
  if (!std::isfinite(x)) return x;
  return ParseFloatDot(FormatFixedDot(x, 8)).value_or(x);
}
