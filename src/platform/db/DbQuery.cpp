#include "platform/db/DbQuery.h"

#include "platform/db/DbCompress.h"
#include "platform/db/DbDatabase.h"
#include "util/UNumText.h"

namespace db {

namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool TextMatches(const std::string &field, const std::string &search, const LocateOptions &o) {
  if (o.partialKey ? field.size() < search.size() : field.size() != search.size()) return false;
  for (size_t i = 0; i < search.size(); ++i) {
    char a = field[i], b = search[i];
    if (o.caseInsensitive ? Fold(a) != Fold(b) : a != b) return false;
  }
  return true;
}

bool ValueMatches(const Value &field, const Value &search, const LocateOptions &o) {
  if (search.IsNull() || field.IsNull()) return search.IsNull() && field.IsNull();
  if (field.IsNumber()) {
    std::optional<double> s;
    if (search.IsNumber())
      s = search.AsFloat();
    else if (search.kind() == Value::Kind::Text)
      s = ParseFloatDot(search.Data());
    if (s) return field.AsFloat() == *s;
  }
  return TextMatches(field.AsText(), search.AsText(), o);
}

}  // namespace

Query::Query(Database &db) : DataSet(db) {}

Query::~Query() = default;

void Query::SetSQL(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

std::string Query::SQLText() const {
  std::string s;
  for (size_t i = 0; i < lines_.size(); ++i) s += (i ? "\n" : "") + lines_[i];
  return s;
}

void Query::Open() {
  if (Active()) return;
  Database &db = GetDatabase();
  db.Connect();
  auto statements = TranslateSql(SQLText());
  if (statements.size() != 1) throw EDatabaseError("A query runs exactly one statement.");
  Statement st = db.Prepare(statements.front());
  // Reading only: the lists and look-ups must never change the log book.
  if (!st.IsReadOnly()) throw EDatabaseError("A query may only read from the database.");
  int places = st.ParameterCount();
  size_t positional = 0;
  for (int i = 1; i <= places; ++i) {
    std::string name = st.ParameterName(i);
    if (name.empty() || name[0] == '?') {
      if (positional >= params_.size())
        throw EDatabaseError("The query has no value for its place number " + IntToStrDot(i) + ".");
      st.Bind(i, params_[positional++]);
    } else {
      auto it = named_.find(name.substr(1));
      if (it == named_.end()) throw EDatabaseError("The query has no value for '" + name + "'.");
      st.Bind(i, it->second);
    }
  }
  std::vector<std::vector<Value>> rows;
  int n = st.ColumnCount();
  std::vector<ColumnSpec> specs;
  std::vector<ColumnType> types;
  std::map<std::string, int> seen;
  for (int i = 0; i < n; ++i) {
    std::string name = st.ColumnName(i);
    // Columns of the same name after the first get "_1", "_2", ... appended
    // (PLELEV, PLELEV_1), so each can be read by name.
    std::string key;
    for (char c : name) key += Fold(c);
    int count = seen[key]++;
    if (count > 0) name += "_" + IntToStrDot(count);
    ColumnType t = ParseColumnType(st.ColumnDeclType(i));
    specs.push_back({name, t});
    types.push_back(t);
  }
  for (ColumnSpec &extra : ExtraColumns()) specs.push_back(std::move(extra));
  while (st.Step()) {
    std::vector<Value> row;
    row.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) row.push_back(st.Column(i));
    rows.push_back(std::move(row));
  }
  BindFields(specs);
  types_ = std::move(types);
  rows_ = std::move(rows);
  expandedAt_.reset();
  state_ = DataSetState::Browse;
  First();
}

void Query::Close() {
  state_ = DataSetState::Inactive;
  rows_.clear();
  expandedAt_.reset();
  row_ = 0;
  eof_ = bof_ = true;
}

void Query::First() {
  row_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
}

void Query::Last() {
  row_ = rows_.empty() ? 0 : static_cast<long>(rows_.size()) - 1;
  eof_ = true;
  bof_ = rows_.empty();
}

void Query::Next() {
  bof_ = rows_.empty();
  if (static_cast<size_t>(row_) + 1 < rows_.size())
    ++row_;
  else
    eof_ = true;
}

void Query::Prior() {
  eof_ = rows_.empty();
  if (row_ > 0)
    --row_;
  else
    bof_ = true;
}

bool Query::Locate(std::string_view fieldNames, const std::vector<Value> &values, LocateOptions options) {
  if (!Active()) throw EDatabaseError("The query is not open.");
  std::vector<Field *> fields = FieldsByNames(fieldNames);
  if (fields.size() != values.size())
    throw EDatabaseError("Locate on the query was given a different number of values and fields.");
  std::vector<int> cols;
  for (Field *f : fields)
    for (int c = 0; c < ColumnCount(); ++c)
      if (&FieldOfColumn(c) == f) {
        if (c >= StatementColumnCount())
          throw EDatabaseError("The query cannot search its field '" + f->FieldName() + "'.");
        cols.push_back(c);
      }
  for (size_t r = 0; r < rows_.size(); ++r) {
    bool all = true;
    for (size_t k = 0; k < cols.size() && all; ++k)
      all = ValueMatches(rows_[r][static_cast<size_t>(cols[k])], values[k], options);
    if (all) {
      row_ = static_cast<long>(r);
      eof_ = bof_ = false;
      return true;
    }
  }
  return false;
}

std::optional<DataSet::Bookmark> Query::GetBookmark() {
  if (!Active() || rows_.empty()) return std::nullopt;
  return row_;
}

bool Query::GotoBookmark(Bookmark b) {
  if (!Active() || b < 0 || static_cast<size_t>(b) >= rows_.size()) return false;
  row_ = static_cast<long>(b);
  eof_ = bof_ = false;
  return true;
}

Value Query::ReadColumn(int column) {
  if (!Active()) throw EDatabaseError("The query is not open.");
  if (rows_.empty()) return Value();
  const Value &v = rows_[static_cast<size_t>(row_)][static_cast<size_t>(column)];
  const ColumnType &t = types_[static_cast<size_t>(column)];
  if (!t.compressed || v.kind() != Value::Kind::Bytes) return PlainColumnValue(v, t, {});
  if (!expandedAt_ || *expandedAt_ != std::make_pair(row_, column)) {
    expanded_ = PlainColumnValue(v, t, "column " + FieldOfColumn(column).FieldName());
    expandedAt_ = std::make_pair(row_, column);
  }
  return expanded_;
}

void Query::WriteColumn(int, Value) { throw EDatabaseError("A query is read-only."); }

}  // namespace db
