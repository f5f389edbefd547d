#include "platform/db/DbTable.h"

#include <algorithm>

#include "platform/db/DbCompress.h"
#include "platform/db/DbDatabase.h"
#include "util/UNumText.h"

namespace db {

namespace {

// Characters of a UTF-8 text (continuation bytes do not count).
long long CharCount(const std::string &s) {
  return std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// "?" for one value, "(?,?)" for several.
std::string Places(size_t n) {
  if (n == 1) return "?";
  std::string s = "(";
  for (size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
  return s + ")";
}

}  // namespace

Table::Table(Database &db) : DataSet(db) {}

Table::~Table() = default;

std::string Table::Describe() const { return "table " + (tableName_.empty() ? std::string("(unnamed)") : tableName_); }

void Table::SetTableName(std::string name) {
  if (Active()) throw EDatabaseError("The " + Describe() + " must be closed to change its name.");
  tableName_ = std::move(name);
}

void Table::RequireActive() const {
  if (!Active()) throw EDatabaseError("The " + Describe() + " is not open.");
}

void Table::RequireIndex() const {
  if (indexColumns_.empty()) throw EDatabaseError("The " + Describe() + " has no index selected for a key search.");
}

std::string Table::Col(int column) const { return QuoteIdentifier(columns_[static_cast<size_t>(column)].name); }

bool Table::LazyColumn(int column) const {
  FieldType t = columns_[static_cast<size_t>(column)].type.type;
  return t == FieldType::Memo || t == FieldType::Blob;
}

void Table::Open() {
  if (Active()) return;
  if (tableName_.empty()) throw EDatabaseError("No table name is set.");
  Database &db = Db();
  db.Connect();
  auto stored = db.StoredTableName(tableName_);
  if (!stored)
    throw EDatabaseError("The table '" + tableName_ + "' does not exist in the database file '" +
                         db.FileName().string() + "'.");
  quotedTable_ = QuoteIdentifier(*stored);
  columns_ = db.TableColumns(*stored);
  std::vector<ColumnSpec> specs;
  for (const auto &c : columns_) {
    QuoteIdentifier(c.name);  // a column name we could not write into a statement: refuse the table
    specs.push_back({c.name, c.type});
  }
  BindFields(specs);

  std::string index = indexName_;
  indexName_.clear();
  indexColumns_.clear();
  state_ = DataSetState::Browse;
  try {
    if (!index.empty()) SetIndexName(index);
    if (filter_) SetFilterAbove(filter_->first, filter_->second);
  } catch (...) {
    indexName_ = index;
    state_ = DataSetState::Inactive;
    throw;
  }
  range_.reset();
  listValid_ = false;
  First();
}

void Table::Close() {
  state_ = DataSetState::Inactive;
  current_.reset();
  list_.clear();
  listValid_ = false;
  bufValid_ = false;
  range_.reset();
  eof_ = bof_ = true;
}

void Table::SetIndexName(std::string name) {
  if (Active() && SameName(name, indexName_)) return;  // the same index keeps its range
  if (!Active()) {
    indexName_ = std::move(name);
    return;
  }
  CheckBrowseMode();
  std::vector<int> cols;
  if (!name.empty()) {
    auto info = Db().FindIndex(tableName_, name);
    if (!info) throw EDatabaseError("The " + Describe() + " has no index '" + name + "'.");
    for (const auto &c : info->columns) {
      auto it = std::find_if(columns_.begin(), columns_.end(),
                             [&](const ColumnInfo &ci) { return SameName(c, ci.name); });
      if (it == columns_.end()) throw EDatabaseError("The index '" + name + "' names a missing column.");
      cols.push_back(static_cast<int>(it - columns_.begin()));
    }
  }
  indexName_ = std::move(name);
  indexColumns_ = std::move(cols);
  range_.reset();
  listValid_ = false;
}

std::vector<Field *> Table::IndexFields() const {
  std::vector<Field *> out;
  for (int c : indexColumns_) out.push_back(&FieldOfColumn(c));
  return out;
}

void Table::SetFilterAbove(std::string field, long long value) {
  if (Active()) {
    Field &f = FieldByName(field);
    filterColumn_ = -1;
    for (int c = 0; c < ColumnCount(); ++c)
      if (&FieldOfColumn(c) == &f) filterColumn_ = c;
  }
  filter_ = std::make_pair(std::move(field), value);
  if (Active() && filtered_) {
    listValid_ = false;
    First();
  }
}

void Table::ClearFilter() {
  filter_.reset();
  filterColumn_ = -1;
  if (Active() && filtered_) {
    listValid_ = false;
    First();
  }
}

void Table::SetFiltered(bool on) {
  if (on == filtered_) return;
  if (Active()) CheckBrowseMode();
  filtered_ = on;
  if (Active() && filter_) {
    listValid_ = false;
    First();
  }
}

std::vector<Value> Table::ConvertKey(const std::vector<Value> &key) const {
  if (key.size() > indexColumns_.size())
    throw EDatabaseError("The key has more values than the index '" + indexName_ + "' has fields.");
  std::vector<Value> out;
  for (size_t i = 0; i < key.size(); ++i) out.push_back(FieldOfColumn(indexColumns_[i]).Convert(key[i]));
  return out;
}

// "(c1,c2)" for the first n index columns; "c1" for one.
std::string Table::KeyTuple(size_t n) const {
  if (n == 1) return Col(indexColumns_[0]);
  std::string s = "(";
  for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + Col(indexColumns_[i]);
  return s + ")";
}

Table::Where Table::BaseWhere(const std::vector<std::string> &extra, const std::vector<Value> &extraBinds) const {
  std::vector<std::string> parts;
  Where w;
  if (filtered_ && filter_ && filterColumn_ >= 0) {
    parts.push_back(Col(filterColumn_) + ">?");
    w.binds.push_back(Value(filter_->second));
  }
  if (range_) {
    if (!range_->low.empty()) {
      parts.push_back(KeyTuple(range_->low.size()) + ">=" + Places(range_->low.size()));
      w.binds.insert(w.binds.end(), range_->low.begin(), range_->low.end());
    }
    if (!range_->high.empty()) {
      parts.push_back(KeyTuple(range_->high.size()) + "<=" + Places(range_->high.size()));
      w.binds.insert(w.binds.end(), range_->high.begin(), range_->high.end());
    }
  }
  parts.insert(parts.end(), extra.begin(), extra.end());
  w.binds.insert(w.binds.end(), extraBinds.begin(), extraBinds.end());
  for (size_t i = 0; i < parts.size(); ++i) w.sql += (i ? " AND " : " WHERE ") + parts[i];
  return w;
}

std::string Table::OrderBy(bool descending) const {
  std::string dir = descending ? " DESC" : "";
  std::string s = " ORDER BY ";
  for (int c : indexColumns_) s += Col(c) + dir + ",";
  return s + "rowid" + dir;
}

std::optional<long long> Table::FirstMatch(const Where &w) {
  auto st = Db().Prepare("SELECT rowid FROM " + quotedTable_ + w.sql + OrderBy() + " LIMIT 1");
  st.BindAll(w.binds);
  if (st.Step()) return st.Column(0).AsInteger();
  return std::nullopt;
}

void Table::EnsureList() {
  Database &db = Db();
  if (listValid_ && listStamp_ == db.TotalChanges()) return;
  Where w = BaseWhere();
  auto st = db.Prepare("SELECT rowid FROM " + quotedTable_ + w.sql + OrderBy());
  st.BindAll(w.binds);
  list_.clear();
  while (st.Step()) list_.push_back(st.Column(0).AsInteger());
  listValid_ = true;
  listStamp_ = db.TotalChanges();
  pos_ = -1;
}

long Table::PosOfCurrent() {
  if (!current_) return -1;
  if (pos_ >= 0 && static_cast<size_t>(pos_) < list_.size() && list_[static_cast<size_t>(pos_)] == *current_)
    return pos_;
  auto it = std::find(list_.begin(), list_.end(), *current_);
  pos_ = it == list_.end() ? -1 : static_cast<long>(it - list_.begin());
  return pos_;
}

void Table::MoveTo(std::optional<long long> rowid) {
  current_ = rowid;
  bufValid_ = false;
}

void Table::CheckBrowseMode() {
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
    if (Modified())
      Post();
    else
      Cancel();
  }
}

void Table::First() { GoToEnd(false); }

void Table::Last() { GoToEnd(true); }

void Table::Next() { Step(1); }

void Table::Prior() { Step(-1); }

void Table::GoToEnd(bool last) {
  RequireActive();
  CheckBrowseMode();
  EnsureList();
  if (list_.empty()) {
    MoveTo(std::nullopt);
    eof_ = bof_ = true;
    return;
  }
  long p = last ? static_cast<long>(list_.size()) - 1 : 0;
  MoveTo(list_[static_cast<size_t>(p)]);
  pos_ = p;
  eof_ = last;
  bof_ = !last;
}

void Table::Step(int direction) {
  RequireActive();
  CheckBrowseMode();
  EnsureList();
  long p = PosOfCurrent();
  if (p < 0) {
    // The current row left the table's rows (deleted elsewhere, or outside
    // the filter): start again at the first row.
    GoToEnd(false);
    return;
  }
  bool &behind = direction > 0 ? bof_ : eof_;  // the end we move away from
  bool &ahead = direction > 0 ? eof_ : bof_;   // the end we move toward
  behind = false;
  long q = p + direction;
  if (q >= 0 && static_cast<size_t>(q) < list_.size()) {
    MoveTo(list_[static_cast<size_t>(q)]);
    pos_ = q;
    ahead = false;
  } else {
    ahead = true;
  }
}

bool Table::IsEmpty() {
  RequireActive();
  Where w = BaseWhere();
  auto st = Db().Prepare("SELECT 1 FROM " + quotedTable_ + w.sql + " LIMIT 1");
  st.BindAll(w.binds);
  return !st.Step();
}

int Table::RecordCount() {
  RequireActive();
  Where w = BaseWhere();
  auto st = Db().Prepare("SELECT count(*) FROM " + quotedTable_ + w.sql);
  st.BindAll(w.binds);
  st.Step();
  return static_cast<int>(st.Column(0).AsInteger());
}

bool Table::FindKey(const std::vector<Value> &key) {
  RequireActive();
  RequireIndex();
  CheckBrowseMode();
  std::vector<Value> k = ConvertKey(key);
  std::vector<std::string> conds;
  for (size_t i = 0; i < k.size(); ++i) conds.push_back(Col(indexColumns_[i]) + (k[i].IsNull() ? " IS ?" : "=?"));
  auto found = FirstMatch(BaseWhere(conds, k));
  if (!found) return false;
  MoveTo(found);
  eof_ = bof_ = false;
  return true;
}

bool Table::FindNearest(const std::vector<Value> &key) {
  RequireActive();
  RequireIndex();
  CheckBrowseMode();
  std::vector<Value> k = ConvertKey(key);
  // A null key value stands before every value: it limits nothing.
  while (!k.empty() && k.back().IsNull()) k.pop_back();
  std::vector<std::string> conds;
  if (!k.empty()) conds.push_back(KeyTuple(k.size()) + ">=" + Places(k.size()));
  auto found = FirstMatch(BaseWhere(conds, k));
  if (!found) {
    Last();
    eof_ = true;
    return false;
  }
  MoveTo(found);
  eof_ = bof_ = false;
  return true;
}

void Table::SetRange(const std::vector<Value> &low, const std::vector<Value> &high) {
  RequireActive();
  RequireIndex();
  CheckBrowseMode();
  Range r{ConvertKey(low), ConvertKey(high)};
  range_ = std::move(r);
  listValid_ = false;
  First();
}

void Table::CancelRange() {
  if (!range_) return;
  if (Active()) CheckBrowseMode();
  range_.reset();
  listValid_ = false;
}

bool Table::Locate(std::string_view fieldNames, const std::vector<Value> &values, LocateOptions options) {
  RequireActive();
  CheckBrowseMode();
  std::vector<Field *> fields = FieldsByNames(fieldNames);
  if (fields.size() != values.size())
    throw EDatabaseError("Locate on the " + Describe() + " was given " + IntToStrDot(static_cast<long long>(values.size())) +
                         " values for " + IntToStrDot(static_cast<long long>(fields.size())) + " fields.");
  std::vector<std::string> conds;
  std::vector<Value> binds;
  for (size_t i = 0; i < fields.size(); ++i) {
    Field &f = *fields[i];
    int column = 0;
    while (&FieldOfColumn(column) != &f) ++column;
    if (f.Compressed()) throw EDatabaseError("The compressed field " + f.FieldName() + " cannot be searched.");
    Value v = f.Convert(values[i]);
    std::string col = Col(column);
    std::string collate = options.caseInsensitive ? " COLLATE NOCASE" : "";
    if (v.IsNull()) {
      conds.push_back(col + " IS NULL");
    } else if (options.partialKey && v.kind() == Value::Kind::Text) {
      conds.push_back("substr(" + col + ",1,?)=?" + collate);
      binds.push_back(Value(CharCount(v.Data())));
      binds.push_back(v);
    } else {
      conds.push_back(col + "=?" + collate);
      binds.push_back(v);
    }
  }
  auto found = FirstMatch(BaseWhere(conds, binds));
  if (!found) return false;
  MoveTo(found);
  eof_ = bof_ = false;
  return true;
}

std::optional<DataSet::Bookmark> Table::GetBookmark() {
  if (!Active() || state_ == DataSetState::Insert) return std::nullopt;
  return current_;
}

bool Table::GotoBookmark(Bookmark b) {
  RequireActive();
  CheckBrowseMode();
  Where w = BaseWhere({"rowid=?"}, {Value(b)});
  auto st = Db().Prepare("SELECT 1 FROM " + quotedTable_ + w.sql);
  st.BindAll(w.binds);
  if (!st.Step()) return false;
  MoveTo(b);
  eof_ = bof_ = false;
  return true;
}

// ------------------------------------------------------------- row buffer

void Table::LoadRow() {
  size_t n = columns_.size();
  buf_.assign(n, Value());
  loaded_.assign(n, false);
  dirty_.assign(n, false);
  bufRow_ = current_ ? *current_ : 0;
  bufValid_ = true;
  if (!current_) {
    std::fill(loaded_.begin(), loaded_.end(), true);
    return;
  }
  // The columns before the first memo or blob lie in the row's first page;
  // reading a column after a large blob walks all of the blob's pages, so
  // those wait until they are asked for (see LoadLazy).
  std::vector<int> head;
  for (int c = 0; c < static_cast<int>(n) && !LazyColumn(c); ++c) head.push_back(c);
  LoadColumns(head);
}

void Table::LoadColumns(const std::vector<int> &cols) {
  if (cols.empty()) return;
  std::string sql = "SELECT ";
  for (size_t i = 0; i < cols.size(); ++i) sql += (i ? "," : "") + Col(cols[i]);
  auto st = Db().Prepare(sql + " FROM " + quotedTable_ + " WHERE rowid=?");
  st.Bind(1, Value(bufRow_));
  // A row deleted by another cursor or statement reads as empty.
  bool row = st.Step();
  for (size_t i = 0; i < cols.size(); ++i) {
    auto c = static_cast<size_t>(cols[i]);
    buf_[c] = row ? st.Column(static_cast<int>(i)) : Value();
    loaded_[c] = true;
  }
}

void Table::LoadLazy(int column) {
  auto c = static_cast<size_t>(column);
  if (!LazyColumn(column)) {
    // A plain column after a blob: fetch all such columns in one go.
    std::vector<int> rest;
    for (int k = 0; k < static_cast<int>(columns_.size()); ++k)
      if (!loaded_[static_cast<size_t>(k)] && !LazyColumn(k)) rest.push_back(k);
    LoadColumns(rest);
    return;
  }
  auto st = Db().Prepare("SELECT " + Col(column) + " FROM " + quotedTable_ + " WHERE rowid=?");
  st.Bind(1, Value(bufRow_));
  Value v = st.Step() ? st.Column(0) : Value();
  v = PlainColumnValue(std::move(v), columns_[c].type, "column " + columns_[c].name + " of " + tableName_);
  buf_[c] = std::move(v);
  loaded_[c] = true;
}

Value Table::ReadColumn(int column) {
  RequireActive();
  if (state_ == DataSetState::Browse && (!bufValid_ || !current_ || bufRow_ != *current_)) {
    if (!current_) return Value();
    LoadRow();
  }
  if (!bufValid_) return Value();
  if (!loaded_[static_cast<size_t>(column)]) LoadLazy(column);
  return buf_[static_cast<size_t>(column)];
}

void Table::WriteColumn(int column, Value v) {
  auto c = static_cast<size_t>(column);
  buf_[c] = std::move(v);
  loaded_[c] = true;
  dirty_[c] = true;
}

bool Table::Modified() const {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return false;
  return std::find(dirty_.begin(), dirty_.end(), true) != dirty_.end();
}

void Table::Append() { Insert(); }

void Table::Insert() {
  RequireActive();
  CheckBrowseMode();
  size_t n = columns_.size();
  buf_.assign(n, Value());
  loaded_.assign(n, true);
  dirty_.assign(n, false);
  bufValid_ = true;
  bufRow_ = 0;
  state_ = DataSetState::Insert;
}

void Table::Edit() {
  RequireActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
  if (!current_) throw EDatabaseError("The " + Describe() + " has no current row to edit.");
  if (!bufValid_ || bufRow_ != *current_) LoadRow();
  std::fill(dirty_.begin(), dirty_.end(), false);
  orderValuesAtEdit_.clear();
  for (int c : indexColumns_) orderValuesAtEdit_.push_back(ReadColumn(c));
  if (filterColumn_ >= 0) orderValuesAtEdit_.push_back(ReadColumn(filterColumn_));
  state_ = DataSetState::Edit;
}

Value Table::StoredForm(int column, const Value &v) const {
  const ColumnType &t = columns_[static_cast<size_t>(column)].type;
  if (t.compressed && !v.IsNull()) return Value::Blob(CompressValue(v.Data(), t.level));
  return v;
}

void Table::Post() {
  RequireActive();
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    throw EDatabaseError("The " + Describe() + " is not in edit or insert mode.");
  Database &db = Db();
  bool listFresh = listValid_ && listStamp_ == db.TotalChanges();
  std::vector<int> cols;
  for (int c = 0; c < static_cast<int>(dirty_.size()); ++c)
    if (dirty_[static_cast<size_t>(c)]) cols.push_back(c);
  std::vector<Value> binds;
  for (int c : cols) binds.push_back(StoredForm(c, buf_[static_cast<size_t>(c)]));

  if (state_ == DataSetState::Insert) {
    std::string sql = "INSERT INTO " + quotedTable_;
    if (cols.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string names, places;
      for (size_t i = 0; i < cols.size(); ++i) {
        names += (i ? "," : "") + Col(cols[i]);
        places += i ? ",?" : "?";
      }
      sql += " (" + names + ") VALUES (" + places + ")";
    }
    auto st = db.Prepare(sql);
    st.BindAll(binds);
    st.Step();
    current_ = db.LastInsertRowId();
    bufRow_ = *current_;
    listValid_ = false;
  } else if (!cols.empty()) {
    std::string sql = "UPDATE " + quotedTable_ + " SET ";
    for (size_t i = 0; i < cols.size(); ++i) sql += (i ? "," : "") + Col(cols[i]) + "=?";
    binds.push_back(Value(bufRow_));
    auto st = db.Prepare(sql + " WHERE rowid=?");
    st.BindAll(binds);
    st.Step();
    // The row keeps its place when neither its key nor its filter value changed.
    std::vector<Value> now;
    for (int c : indexColumns_) now.push_back(buf_[static_cast<size_t>(c)]);
    if (filterColumn_ >= 0) now.push_back(buf_[static_cast<size_t>(filterColumn_)]);
    if (listFresh && now == orderValuesAtEdit_)
      listStamp_ = db.TotalChanges();
    else
      listValid_ = false;
  }
  std::fill(dirty_.begin(), dirty_.end(), false);
  state_ = DataSetState::Browse;
  eof_ = bof_ = false;
}

void Table::Cancel() {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  state_ = DataSetState::Browse;
  bufValid_ = false;
  if (!current_) eof_ = bof_ = true;
}

void Table::Delete() {
  RequireActive();
  if (state_ == DataSetState::Insert) {
    Cancel();
    return;
  }
  if (state_ == DataSetState::Edit) Cancel();
  if (!current_) throw EDatabaseError("The " + Describe() + " has no current row to delete.");
  Database &db = Db();
  EnsureList();
  long p = PosOfCurrent();
  auto st = db.Prepare("DELETE FROM " + quotedTable_ + " WHERE rowid=?");
  st.Bind(1, Value(*current_));
  st.Step();
  bufValid_ = false;
  if (p < 0) {
    listValid_ = false;
    First();
    return;
  }
  list_.erase(list_.begin() + p);
  listStamp_ = db.TotalChanges();
  if (static_cast<size_t>(p) < list_.size()) {
    MoveTo(list_[static_cast<size_t>(p)]);
    pos_ = p;
    eof_ = false;
    bof_ = p == 0;
  } else if (!list_.empty()) {
    MoveTo(list_.back());
    pos_ = static_cast<long>(list_.size()) - 1;
    eof_ = true;
    bof_ = false;
  } else {
    MoveTo(std::nullopt);
    eof_ = bof_ = true;
  }
}

}  // namespace db
