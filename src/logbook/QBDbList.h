// A list query of the log book that stays small however long the log book
// is: its statement selects only the plain columns, which it holds for all
// rows; the memo and blob columns are read one row at a time, by the row's
// key, only when that row's value is asked for (a list asks for the rows it
// shows), and a column may ask for only the head of its value (the first
// bytes of a flight's recorded data). Calculated columns have no value of
// their own: the text handlers of their fields make their texts from the
// other fields of the row.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/DbQuery.h"

class qbListQueryT : public db::Query {
 public:
  // A memo or blob column read by key: field `field` is column `column` of
  // `table`, found where `keyColumn` equals the list's field `keyField`.
  // headBytes 0 reads the whole value, else only its first headBytes bytes.
  struct LazyColumnT {
    std::string field;
    std::string table;
    std::string column;
    std::string keyColumn;
    std::string keyField;
    std::size_t headBytes = 0;
  };

  explicit qbListQueryT(db::Database &db);

  // Columns added after the statement's own, in the order added; they are
  // fields from the next Open on.
  void AddLazyColumn(LazyColumnT column);
  void AddCalcColumn(std::string field);

  void Open() override;
  void Close() override;

  // Row reads of lazy columns since the last Open, and the Opens so far
  // (tests, benchmark).
  long LazyReads() const { return lazyReads_; }
  long Opens() const { return opens_; }

 protected:
  std::vector<ColumnSpec> ExtraColumns() const override;
  db::Value ReadColumn(int column) override;

 private:
  db::ColumnType LazyType(const LazyColumnT &c) const;
  db::Value FetchLazy(const LazyColumnT &c, const db::ColumnType &type);

  std::vector<LazyColumnT> lazy_;
  std::vector<std::string> calc_;
  std::vector<db::ColumnType> lazyTypes_;
  // Values read by key, by row and lazy column; cleared when it grows large
  // and at every Open.
  std::unordered_map<long long, db::Value> cache_;
  long lazyReads_ = 0;
  long opens_ = 0;
};
