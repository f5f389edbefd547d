#include "logbook/QBDbList.h"

#include <algorithm>

#include "platform/db/DbCompress.h"
#include "platform/db/DbDatabase.h"

namespace {

// Lazy values kept before the cache starts again: a few screens of rows.
constexpr std::size_t kCacheLimit = 4096;
// Stored bytes read first for a head; a zlib stream's block header is far
// shorter, so the head's bytes come out of these.
constexpr std::size_t kStoredHeadBytes = 1024;

}  // namespace

qbListQueryT::qbListQueryT(db::Database &db) : db::Query(db) {}

void qbListQueryT::AddLazyColumn(LazyColumnT column) { lazy_.push_back(std::move(column)); }

void qbListQueryT::AddCalcColumn(std::string field) { calc_.push_back(std::move(field)); }

db::ColumnType qbListQueryT::LazyType(const LazyColumnT &c) const {
  for (const db::ColumnInfo &info : GetDatabase().TableColumns(c.table))
    if (db::SameName(info.name, c.column)) return info.type;
  // A column the file lacks: Variant, read as null.
  return {};
}

void qbListQueryT::Open() {
  if (Active()) return;
  cache_.clear();
  lazyReads_ = 0;
  GetDatabase().Connect();
  lazyTypes_.clear();
  for (const LazyColumnT &c : lazy_) lazyTypes_.push_back(LazyType(c));
  db::Query::Open();
  ++opens_;
}

void qbListQueryT::Close() {
  cache_.clear();
  db::Query::Close();
}

std::vector<db::DataSet::ColumnSpec> qbListQueryT::ExtraColumns() const {
  std::vector<ColumnSpec> specs;
  for (size_t i = 0; i < lazy_.size(); ++i)
    specs.push_back({lazy_[i].field, i < lazyTypes_.size() ? lazyTypes_[i] : db::ColumnType{}});
  db::ColumnType text;
  text.type = db::FieldType::String;
  for (const std::string &name : calc_) specs.push_back({name, text});
  return specs;
}

db::Value qbListQueryT::ReadColumn(int column) {
  const int own = StatementColumnCount();
  if (column < own) return db::Query::ReadColumn(column);
  const auto index = static_cast<size_t>(column - own);
  const auto row = GetBookmark();
  if (index >= lazy_.size() || !row) return {};
  const long long key = *row * static_cast<long long>(lazy_.size() + 1) + static_cast<long long>(index);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  db::Value v = FetchLazy(lazy_[index], lazyTypes_[index]);
  if (cache_.size() >= kCacheLimit) cache_.clear();
  cache_.emplace(key, v);
  return v;
}

db::Value qbListQueryT::FetchLazy(const LazyColumnT &c, const db::ColumnType &type) {
  if (type.type == db::FieldType::Variant) return {};
  db::Value keyValue = FieldByName(c.keyField).AsValue();
  if (keyValue.IsNull()) return {};
  ++lazyReads_;
  const std::string what = "column " + c.column + " of " + c.table;
  const std::string from =
      " FROM " + db::QuoteIdentifier(c.table) + " WHERE " + db::QuoteIdentifier(c.keyColumn) + "=? LIMIT 1";
  db::Database &db = GetDatabase();
  auto read = [&](const std::string &select) {
    db::Statement st = db.Prepare("SELECT " + select + from);
    st.Bind(1, keyValue);
    return st.Step() ? st.Column(0) : db::Value();
  };
  const std::string col = db::QuoteIdentifier(c.column);
  if (c.headBytes == 0) return db::PlainColumnValue(read(col), type, what);

  // The head: the first stored bytes, expanded only as far as needed; a
  // stream that needs more gives the whole value.
  db::Value head = read("substr(" + col + ",1," + std::to_string(kStoredHeadBytes) + ")");
  if (head.IsNull()) return head;
  if (type.compressed && head.kind() == db::Value::Kind::Bytes) {
    if (auto plain = db::ExpandHead(head.Data(), c.headBytes, what)) return db::Value::Blob(std::move(*plain));
    head = db::PlainColumnValue(read(col), type, what);
  }
  std::string bytes = head.Data();
  if (bytes.size() > c.headBytes) bytes.resize(c.headBytes);
  return db::Value::Blob(std::move(bytes));
}
