#include "logbook/UDbLib.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "platform/db/DbQuery.h"
#include "util/UNumText.h"
#include "util/UStrLib.h"

namespace {

// Calls `take` with the number in field `fieldName` of each of `table`'s
// rows in the order of index `indexName` until it answers false; an engine
// error while the rows are read ends the walk. The table's index and
// current row are put back.
template <class Take>
void WalkNumbers(const std::string &indexName, const std::string &fieldName, db::Table &table, Take take) {
  const std::string oldIndex = table.IndexName();
  const auto oldPos = table.GetBookmark();
  db::ControlsDisabledScope quiet(table);
  auto putBack = [&] {
    table.SetIndexName(oldIndex);
    if (oldPos) table.GotoBookmark(*oldPos);
  };
  try {
    table.SetIndexName(indexName);
    table.First();
    db::Field &field = table.FieldByName(fieldName);
    try {
      for (; !table.Eof(); table.Next())
        if (!take(field.AsInteger())) break;
    } catch (const db::EDatabaseError &) {
      // The walk ends at an engine error; the numbers read so far stand.
    }
  } catch (...) {
    putBack();
    throw;
  }
  putBack();
}

}  // namespace

int GetFreeNumber(const std::string &indexName, const std::string &fieldName, db::Table &table) {
  std::optional<long long> prev;
  long long result = 0;
  WalkNumbers(indexName, fieldName, table, [&](long long v) {
    if (prev && *prev + 1 < v) {
      result = *prev + 1;
      return false;
    }
    prev = v;
    result = v + 1;
    return true;
  });
  return static_cast<int>(std::max<long long>(result, 1));
}

freeNumbersT::freeNumbersT(const std::string &indexName, const std::string &fieldName, db::Table &table) {
  WalkNumbers(indexName, fieldName, table, [&](long long v) {
    used_.insert(v);
    return true;
  });
  if (used_.empty()) return;
  gap_ = *used_.begin();
  for (auto it = used_.begin(); it != used_.end() && *it == gap_; ++it) ++gap_;
}

int freeNumbersT::Next() const { return static_cast<int>(std::max<long long>(gap_, 1)); }

void freeNumbersT::Taken(long long number) {
  const bool wasEmpty = used_.empty();
  const long long smallest = wasEmpty ? number : *used_.begin();
  if (!used_.insert(number).second) return;
  if (wasEmpty || number < smallest) {
    // A new smallest number: its gap is the next number, unless the used
    // run above it begins there.
    if (wasEmpty || number + 1 < smallest) {
      gap_ = number + 1;
      return;
    }
  } else if (number != gap_) {
    return;
  }
  // The gap was filled: the next one lies above the run that follows.
  for (auto it = used_.find(gap_); it != used_.end() && *it == gap_; ++it) ++gap_;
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
