// A cursor over one table of the log book: rows in the order of a chosen
// index, key search, ranges on the index, the "number above a value" filter,
// and Append/Insert/Edit/Post/Cancel/Delete of rows. Memo and blob columns
// declared compressed are compressed on Post and expanded on read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"

namespace db {

class Table : public DataSet {
 public:
  explicit Table(Database &db);
  ~Table() override;

  const std::string &TableName() const { return tableName_; }
  // Names the table (without regard to case); only while closed.
  void SetTableName(std::string name);

  // Opens the table (connecting the database when needed) and moves to its
  // first row. Throws EDatabaseError when the table, the chosen index or the
  // filter's field does not exist.
  void Open() override;
  // Closes the table; a row being edited or inserted is dropped.
  void Close() override;

  // Index by its name as the program knows it ("IXNR"); empty: the order in
  // which rows were stored. Changing it to another index cancels the range
  // and keeps the current row. Throws EDatabaseError, keeping the old index, when the
  // table has no such index.
  const std::string &IndexName() const { return indexName_; }
  void SetIndexName(std::string name);
  // Fields of the current index in order; empty without an index.
  std::vector<Field *> IndexFields() const;

  // The filter: only rows whose field is greater than `value` (for example
  // PLNR > 0, which hides the reserved row). It acts while Filtered() is on.
  // Changing filter or flag moves to the first row.
  void SetFilterAbove(std::string field, long long value);
  void ClearFilter();
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool on);

  // Key search on the current index, within filter and range. `key` holds
  // values for the first index fields, converted like field values (a text
  // key is cut to its column's length). FindKey moves to the first row whose
  // key equals `key` and is false (position unchanged) when there is none;
  // FindNearest moves to the first row whose key is at or after `key` and is
  // false (at the last row, Eof true) when there is none. Throws
  // EDatabaseError without an index.
  bool FindKey(const std::vector<Value> &key);
  bool FindNearest(const std::vector<Value> &key);

  // Limits the rows to keys from `low` to `high`, both included (values for
  // the first index fields; an empty side is open), and moves to the first
  // row. CancelRange lifts the limit and keeps the current row.
  void SetRange(const std::vector<Value> &low, const std::vector<Value> &high);
  void CancelRange();
  bool HasRange() const { return range_.has_value(); }

  // Append and Insert start a new row (all fields null) that Post stores;
  // Edit starts changing the current row (throws without one). Post stores
  // and stays on the stored row; Cancel drops the changes. Delete removes
  // the current row (or drops a new one) and moves to the next row, or to
  // the previous one at the end (Eof true). Throws EDatabaseError.
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // True when a field was set since Edit, Append or Insert.
  bool Modified() const;

  void First() override;
  void Last() override;
  void Next() override;
  void Prior() override;
  bool IsEmpty() override;
  int RecordCount() override;
  bool Locate(std::string_view fieldNames, const std::vector<Value> &values,
              LocateOptions options = {}) override;
  std::optional<Bookmark> GetBookmark() override;
  bool GotoBookmark(Bookmark b) override;
  std::string Describe() const override;

 protected:
  Value ReadColumn(int column) override;
  void WriteColumn(int column, Value v) override;

 private:
  struct Where {
    std::string sql;  // " WHERE ..." or empty
    std::vector<Value> binds;
  };
  struct Range {
    std::vector<Value> low, high;
  };

  Database &Db() const { return GetDatabase(); }
  void RequireActive() const;
  void RequireIndex() const;
  std::string Col(int column) const;
  std::string OrderBy(bool descending = false) const;
  Where BaseWhere(const std::vector<std::string> &extra = {}, const std::vector<Value> &extraBinds = {}) const;
  std::vector<Value> ConvertKey(const std::vector<Value> &key) const;
  std::string KeyTuple(size_t n) const;
  bool LazyColumn(int column) const;
  void CheckBrowseMode();
  void EnsureList();
  void GoToEnd(bool last);
  void Step(int direction);
  long PosOfCurrent();
  void MoveTo(std::optional<long long> rowid);
  void LoadRow();
  void LoadColumns(const std::vector<int> &cols);
  void LoadLazy(int column);
  Value StoredForm(int column, const Value &v) const;
  std::optional<long long> FirstMatch(const Where &w);

  std::string tableName_;
  std::string quotedTable_;
  std::vector<ColumnInfo> columns_;
  std::string indexName_;
  std::vector<int> indexColumns_;
  std::optional<std::pair<std::string, long long>> filter_;
  int filterColumn_ = -1;
  bool filtered_ = false;
  std::optional<Range> range_;

  std::optional<long long> current_;
  std::vector<long long> list_;
  bool listValid_ = false;
  long long listStamp_ = 0;
  long pos_ = -1;

  bool bufValid_ = false;
  long long bufRow_ = 0;
  std::vector<Value> buf_;
  std::vector<bool> loaded_;
  std::vector<bool> dirty_;
  std::vector<Value> orderValuesAtEdit_;
};

}  // namespace db
