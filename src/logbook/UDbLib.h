// Small database helpers of the log book: free record numbers, column
// checks and additions, SQL text literals, field display set-up, moving a
// list to a number, and rounding of stored coordinates.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbTable.h"

// The number for a new row of `table`: the first gap above the smallest
// number the table shows through its filter, else the highest number + 1,
// else 1 (numbers 3, 4, 6 give 5; 2, 3 give 4; none gives 1). Walks the rows
// in the order of index `indexName`, reading field `fieldName`; an engine
// error during the walk ends it with one more than the last number read.
// The table's index and current row are put back afterwards.
int GetFreeNumber(const std::string &indexName, const std::string &fieldName, db::Table &table);

// GetFreeNumber for many new rows of one table: the table is walked once,
// and every number a new row takes is noted, so that numbering n rows takes
// n log n rather than n walks. Right only while no row leaves the table and
// every row added is noted.
class freeNumbersT {
 public:
  // Walks `table` as GetFreeNumber does (its index and row put back).
  freeNumbersT(const std::string &indexName, const std::string &fieldName, db::Table &table);
  // What GetFreeNumber would answer now.
  int Next() const;
  // A row numbered `number` was added.
  void Taken(long long number);

 private:
  std::set<long long> used_;
  // The first number above the smallest used one that is not used.
  long long gap_ = 0;
};

// True when `tableName` has a column `columnName` (names without regard to
// case), as the schema declares it; false when the table or the column is
// missing, and for names that are not plain names. Throws
// db::EDatabaseError when the file cannot be opened or read (a damaged
// file): an error is never taken for a missing column. The database's
// connected state is put back.
bool ColumnExists(db::Database &database, const std::string &tableName, const std::string &columnName);

// Adds a column: "ALTER TABLE <table> ADD (<column> <type>)". Throws
// db::EDatabaseError when the engine refuses it or a name or the type holds
// anything but letters, digits, "_", blanks, parentheses and commas. The
// database's connected state is put back.
void AddColumn(db::Database &database, const std::string &tableName, const std::string &columnName,
               const std::string &columnType);

// `text` as an SQL string literal: quotes doubled, the whole in quotes
// (O'Neil gives 'O''Neil').
std::string QuoteSqlText(std::string_view text);

// Display set-up of a field: the label without "&", the alignment when
// alignment >= 0 (0 left, 1 right, 2 centre), each text handler that is
// given. Nothing happens for a null field.
void SetFieldDisplay(db::Field *field, const std::string &label, int alignment,
                     db::Field::GetTextHandler onGetText = {}, db::Field::SetTextHandler onSetText = {});

// SetFieldDisplay on each field that is given; when both are, the table
// field also takes the query field's display width and position.
void SetFieldPairDisplay(db::Field *queryField, db::Field *tableField, const std::string &label, int alignment,
                         db::Field::GetTextHandler onGetText = {}, db::Field::SetTextHandler onSetText = {});

// Moves `list` to the first row whose integer field `fieldName` equals
// `value`; when none does, to the last row (in the list's order) holding the
// smallest value above `value`; when no value is above it, to the first row.
// Attached lists do not follow the walk.
void LocateNumber(long long value, const std::string &fieldName, db::DataSet &list);

// The text that copying a list puts on the clipboard: a line of the fields'
// labels, then one line per row (every row from the first to the last when
// fewer than two rows are in `selected`, else the selected rows in the order
// given), each field's display text followed by a tab and each line by
// CR LF. Empty when the list has no row and fewer than two rows are
// selected. Attached lists do not follow the walk, and the list's position
// is put back.
std::string DBGridClipboardText(db::DataSet &list, const std::vector<db::Field *> &fields,
                                const std::vector<db::DataSet::Bookmark> &selected);

// x rounded to 8 decimal places, from its exact binary value, halves to
// even; NaN and infinities stay as they are.
double RoundTo8Decimals(double x);
