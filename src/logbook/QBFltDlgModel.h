// Filters of the flight and place lists: a chain of up to three conditions
// (field, operator, value, join to the next) in three forms:
//
//   stored   "(FLNUM > 100) AND (GLNAME = Ma*)"   kept in the settings
//   SQL      "FLNUM > ? AND GLNAME COLLATE NOCASE LIKE ? ESCAPE '\'"
//            with the values 100 and "Ma%" bound, never pasted
//   display  "No. > 100 and Glider = Ma*"          in the user's units
//
// The stored form writes "\(", "\)" and "\\" for those characters of a
// value, so a value with parentheses, " AND " or " OR " reads back as it
// was. A stored text that does not read (an operator that is none of the
// six, a value that is no number for a number field, a parenthesis left
// open) gives the empty filter; a condition naming a field the list does
// not have is left out.
//
// Joins (by code): 0 none, 1 and, 2 or, 3 and with grouping, 4 or with
// grouping; a grouping join puts its condition and all that follow in
// parentheses.
//
// The dialog makes at most three conditions; a stored text of more than
// kMaxFilterConditions (written by hand into the settings) is refused as a
// whole, since the database could not run its SQL.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/QBCnvLib.h"
#include "platform/db/DbValue.h"

// How a filter value is typed, bound and compared.
enum class dbValueKindET { vkTextEC, vkIntegerEC, vkRealEC, vkBooleanEC, vkDateEC, vkTimeEC };

// A field that a filter may name.
struct dbFilterFieldT {
  std::string name;     // stored name ("GLNAME")
  int labelId = 0;      // text number of the label; 0: the field's name
  int labelId2 = 0;     // a second text joined with "/" (0: none)
  std::string sqlExpr;  // the column in SQL ("tbSPl.PLNAME COLLATE NOCASE")
  const qbConverterT *converter = &cnvText;
  dbValueKindET kind = dbValueKindET::vkTextEC;

  // The label in the loaded language, without "&" and "*".
  std::string Label() const;
};

// The fields of one list, and those its filter dialog offers (in order).
struct dbFilterFieldsT {
  std::vector<dbFilterFieldT> fields;
  std::vector<std::string> offered;

  // The field of that name (without regard to case); null when none.
  const dbFilterFieldT *Find(std::string_view name) const;
};

// The converter and value kind a field's filter values use: altitudes
// FLAMAX, FLAGAIN, FLADIFF; climbs FLVMIN, FLVMAX; the distance FLDIST; the
// date FLDATE; the time of day FLSTIME; the duration FLTIME; the number
// FLNUM; the marks PLSTART, PLLAND; text for every other field.
void FilterConverterFor(std::string_view fieldName, const qbConverterT *&converter, dbValueKindET &kind);

// An SQL condition and the values for its "?" places, in order.
struct dbSqlT {
  std::string text;
  std::vector<db::Value> params;
  bool empty() const { return text.empty(); }
  friend bool operator==(const dbSqlT &, const dbSqlT &) = default;
};

// The most conditions a filter holds: each grouping join nests the SQL one
// level deeper, and the database parses about 27 levels of the list's query.
constexpr int kMaxFilterConditions = 20;

// The operators by type: "=", "<>", ">", ">=", "<", "<=".
constexpr int kFilterOperatorCount = 6;
const std::array<std::string, kFilterOperatorCount> &FilterOperators();
// The joins as stored, by code: "", " AND ", " OR ", " .AND. ", " .OR. ".
constexpr int kFilterJoinCount = 5;
const std::array<std::string, kFilterJoinCount> &FilterJoins();

// One condition.
class dbFilterItemT {
 public:
  dbFilterItemT(const dbFilterFieldT &field, int join, qbVariantT value, int type);

  const dbFilterFieldT &Field() const { return *field_; }
  int Type() const { return type_; }
  int Join() const { return join_; }
  const qbVariantT &Value() const { return value_; }
  void SetJoin(int join);
  // True when the condition is in use (its value is not empty).
  bool InUse() const;

  // The field's label.
  std::string Label() const { return field_->Label(); }
  std::string OperatorText() const;
  // The value in the user's units through the field's converter; empty
  // when the value is empty.
  std::string ValueText() const;
  // The join: mode 0 SQL (" AND ", " OR ", empty for code 0), 1 display
  // (texts 4322 and 4323 between blanks), 2 the dialog's list item.
  std::string JoinText(int mode) const;
  // "(%s %s %s)%s" of the field's name, the operator, the value and the
  // stored join; empty when the condition is not in use.
  std::string StoredText() const;
  // This condition alone in SQL.
  dbSqlT ConditionSql() const;
  // This condition alone for the user: label, operator, value text.
  std::string ConditionDisplay() const;

 private:
  const dbFilterFieldT *field_;
  int join_;
  qbVariantT value_;
  int type_;
};

// One filter: its conditions in order, over the fields of one list.
class dbFilterT {
 public:
  // An empty filter over `fields` (which must outlive it), then SetText(text).
  explicit dbFilterT(const dbFilterFieldsT &fields, std::string_view text = {});

  // Reads a stored text. Nothing happens when it equals the current stored
  // form. Result: false when the text did not read or holds more than
  // kMaxFilterConditions conditions; the filter is then empty and Refusal
  // says why.
  bool SetText(std::string_view text);
  // Why the last SetText refused its text, in the loaded language ("it
  // holds more than the 20 conditions that a filter may hold"); empty
  // when it read.
  const std::string &Refusal() const { return refusal_; }
  // The stored form; empty without conditions.
  std::string GetText() const;
  // The SQL condition of the chain (empty without conditions): each
  // condition, then, while its join is not 0, the join and the rest; a
  // grouping join puts this and the rest in parentheses.
  dbSqlT Condition() const;
  // "WHERE " followed by Condition(); empty without conditions.
  dbSqlT WhereClause() const;
  // The chain for the user, by the same rules; empty without conditions.
  std::string DisplayText() const;

  const std::vector<dbFilterItemT> &Items() const { return items_; }
  const dbFilterFieldsT &Fields() const { return *fields_; }
  void Add(const dbFilterItemT &item) { items_.push_back(item); }

 private:
  // Walks the chain from its first condition as the SQL and the display
  // forms read it: part(item, opens, linked) for each condition, where
  // `opens` says that a grouping join puts it and all that follow in
  // parentheses and `linked` that its join and the next condition follow.
  // Returns how many parentheses were opened; all close at the chain's end.
  template <class Part>
  size_t WalkChain(Part part) const;

  const dbFilterFieldsT *fields_;
  std::vector<dbFilterItemT> items_;
  std::string refusal_;
};

// The value of a condition read from its text in the stored form (escapes
// undone) for a field of `kind`; false when the text is no value of that
// kind. An empty text gives the empty value.
bool ReadStoredFilterValue(dbValueKindET kind, std::string_view text, qbVariantT &value);

// The filter dialog without its window: three rows of field, operator and
// value, the joins after rows 1 and 2, which rows show, and the working copy
// of the filter that the rows make.
class dbFilterDlgModelT {
 public:
  static constexpr int kRows = 3;
  struct RowT {
    int field = -1;  // index into Choices(); -1 none
    int op = -1;     // operator type; -1 none
    std::string value;
    int join = 0;  // rows 0 and 1: join code chosen (0 none)
    bool visible = false;
    bool joinVisible = false;  // rows 0 and 1
  };

  // Rows filled from `filter`'s first three conditions in use.
  explicit dbFilterDlgModelT(const dbFilterT &filter);

  // The fields of the field lists, in order.
  const std::vector<const dbFilterFieldT *> &Choices() const { return choices_; }
  const RowT &Row(int row) const { return rows_.at(static_cast<size_t>(row)); }

  // The dialog's rules: a value change shows the join after the row while
  // the value is not blank; a join chosen shows the next row; a field change
  // puts the row's value into the new field's unit; every change recomputes
  // the working copy from the rows that show.
  void SetField(int row, int choice);
  void SetOperator(int row, int op);
  void SetValue(int row, std::string value);
  void SetJoin(int row, int join);

  const dbFilterT &Working() const { return working_; }
  // The working copy for the user (the dialog's label under the rows).
  std::string Label() const { return working_.DisplayText(); }

 private:
  void UpdateVisibility();
  void Recompute();

  std::vector<const dbFilterFieldT *> choices_;
  std::array<RowT, kRows> rows_;
  dbFilterT working_;
};
