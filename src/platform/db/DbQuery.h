// A read-only list query: one SELECT of the program's dialect, run at Open,
// its rows held in memory for lists and walks. Compressed memo and blob
// columns taken straight from a table arrive expanded, as from a table.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DbField.h"

namespace db {

class Query : public DataSet {
 public:
  explicit Query(Database &db);
  ~Query() override;

  // The statement's lines; lists change single lines (a WHERE or ORDER BY
  // line) and open the query again. Changes act at the next Open.
  std::vector<std::string> &SQL() { return lines_; }
  const std::vector<std::string> &SQL() const { return lines_; }
  // Replaces the lines with `text` split at its line breaks.
  void SetSQL(std::string_view text);
  // The lines joined with line breaks.
  std::string SQLText() const;

  // Values for the statement's "?" places (in order) and ":name" places;
  // they are bound at Open, never pasted into the text.
  void SetParams(std::vector<Value> values) { params_ = std::move(values); }
  void SetParam(const std::string &name, Value v) { named_[name] = std::move(v); }
  void ClearParams() {
    params_.clear();
    named_.clear();
  }

  // Runs the statement (connecting the database when needed), reads all its
  // rows and moves to the first. Throws EDatabaseError when the engine
  // refuses the text, when it is not one reading statement, or a value is
  // missing for a place; the query then stays closed.
  void Open() override;
  void Close() override;

  void First() override;
  void Last() override;
  void Next() override;
  void Prior() override;
  bool IsEmpty() override { return rows_.empty(); }
  int RecordCount() override { return static_cast<int>(rows_.size()); }
  // Rows are compared in memory: numbers as numbers, everything else as
  // text; options as for tables.
  bool Locate(std::string_view fieldNames, const std::vector<Value> &values,
              LocateOptions options = {}) override;
  // The bookmark is the row's place in the result; it holds until the next Open.
  std::optional<Bookmark> GetBookmark() override;
  bool GotoBookmark(Bookmark b) override;
  std::string Describe() const override { return "query"; }

 protected:
  // Columns a derived list adds after the statement's own at every Open;
  // their values come from its ReadColumn, and Locate cannot search them.
  // None here.
  virtual std::vector<ColumnSpec> ExtraColumns() const { return {}; }
  // Columns the statement itself gave at the last Open (the first fields
  // in column order).
  int StatementColumnCount() const { return static_cast<int>(types_.size()); }

  Value ReadColumn(int column) override;
  void WriteColumn(int column, Value v) override;

 private:
  std::vector<std::string> lines_;
  std::vector<Value> params_;
  std::map<std::string, Value> named_;
  std::vector<ColumnType> types_;
  std::vector<std::vector<Value>> rows_;
  long row_ = 0;
  // The last expanded value, so a list that draws a memo cell twice expands it once.
  std::optional<std::pair<long, int>> expandedAt_;
  Value expanded_;
};

}  // namespace db
