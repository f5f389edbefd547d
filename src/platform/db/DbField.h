// Fields and the common part of tables and queries: field access by name,
// navigation, locate, bookmarks, and the display properties that lists and
// dialogs put on fields (label, alignment, width, position, visibility and
// text handlers).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbDialect.h"
#include "platform/db/DbValue.h"

namespace db {

class Database;
class DataSet;

enum class FieldAlignment { Left = 0, Right = 1, Center = 2 };

// Inactive: closed. Browse: reading. Edit and Insert: the current row is
// being changed or a new row is being made until Post or Cancel.
enum class DataSetState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
  bool caseInsensitive = false;  // letters A-Z match a-z
  bool partialKey = false;       // a text matches when the field begins with it
};

// One column of a table or query, read and written through the row its
// data set stands on.
class Field {
 public:
  // Turns the value into the text shown (displayText true) or edited (false).
  using GetTextHandler = std::function<void(Field &field, std::string &text, bool displayText)>;
  // Stores a text typed by the user.
  using SetTextHandler = std::function<void(Field &field, const std::string &text)>;

  const std::string &FieldName() const { return name_; }
  FieldType DataType() const { return type_.type; }
  // Characters of a CHAR(n) column; 0 for the other kinds.
  int Size() const { return type_.size; }
  bool Compressed() const { return type_.compressed; }
  DataSet &Owner() const { return *owner_; }

  // Value of the current row; null (and 0, "", false) when the data set has
  // no current row. Memo and blob values arrive expanded. Throws
  // EDatabaseError when the data set is closed or a stored value is damaged.
  bool IsNull() const;
  Value AsValue() const;
  long long AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  // Booleans give "True" and "False", numbers their locale-free text, blobs
  // their bytes.
  std::string AsString() const;

  // Sets the value of the row being edited or inserted, converted to the
  // column's kind: CHAR(n) texts are cut to n characters, an empty memo or
  // blob becomes null. Throws EDatabaseError when the data set is not in
  // Edit or Insert state or the value does not fit (an INTEGER beyond 32
  // bits, a SMALLINT beyond 16 bits, a text that is no number).
  void SetValue(const Value &v);
  void SetInteger(long long v) { SetValue(Value(v)); }
  void SetFloat(double v) { SetValue(Value(v)); }
  void SetBoolean(bool v) { SetValue(Value(v)); }
  void SetString(std::string_view v) { SetValue(Value(v)); }
  void SetBytes(std::string_view v) { SetValue(Value::Blob(std::string(v))); }
  void Clear() { SetValue(Value()); }

  // `v` converted as SetValue would store it; used for keys and ranges.
  Value Convert(const Value &v) const;

  // Display properties; they stay when the data set is closed and opened again.
  std::string DisplayLabel() const { return label_.empty() ? name_ : label_; }
  void SetDisplayLabel(std::string label) { label_ = std::move(label); }
  FieldAlignment Alignment() const { return alignment_; }
  void SetAlignment(FieldAlignment a) { alignment_ = a; }
  // Width in characters.
  int DisplayWidth() const { return width_; }
  void SetDisplayWidth(int w) { width_ = w; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  // Position among the data set's fields (0-based, as lists show them).
  int Index() const;
  void SetIndex(int index);

  GetTextHandler OnGetText;
  SetTextHandler OnSetText;
  // The shown text: through OnGetText when set, else AsString().
  std::string DisplayText() const;
  // The edit text: through OnGetText (displayText false) when set, else AsString().
  std::string Text() const;
  // Stores a typed text: through OnSetText when set, else SetString.
  void SetText(const std::string &text);

 private:
  friend class DataSet;
  Field(DataSet *owner, int column, std::string name, ColumnType type);
  void Retype(int column, ColumnType type);
  std::string TextFor(bool displayText) const;

  DataSet *owner_;
  int column_;
  std::string name_;
  ColumnType type_;
  std::string label_;
  FieldAlignment alignment_;
  int width_;
  bool visible_ = true;
};

// Common part of Table and Query.
class DataSet {
 public:
  // Position of a row that GotoBookmark finds again.
  using Bookmark = long long;

  explicit DataSet(Database &db);
  virtual ~DataSet();
  DataSet(const DataSet &) = delete;
  DataSet &operator=(const DataSet &) = delete;

  // The database; throws EDatabaseError when it was destroyed before this object.
  Database &GetDatabase() const;
  bool Active() const { return state_ != DataSetState::Inactive; }
  DataSetState State() const { return state_; }

  virtual void Open() = 0;
  virtual void Close() = 0;

  // Navigation in the data set's order. After Next at the last row Eof is
  // true and the row stays; after Prior at the first row Bof is true. An
  // empty data set has Eof and Bof true and no current row. A table in Edit
  // or Insert state posts its changes first.
  virtual void First() = 0;
  virtual void Last() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  // True when there is no current row.
  virtual bool IsEmpty() = 0;
  virtual int RecordCount() = 0;

  // Moves to the first row (in the data set's order) whose fields, named
  // "A;B;C", equal `values`; true when found, otherwise the position stays.
  virtual bool Locate(std::string_view fieldNames, const std::vector<Value> &values,
                      LocateOptions options = {}) = 0;

  // The current row's bookmark (empty without a current row); GotoBookmark
  // is false, and the position stays, when that row is gone or outside the
  // data set's filter or range.
  virtual std::optional<Bookmark> GetBookmark() = 0;
  virtual bool GotoBookmark(Bookmark b) = 0;

  // Fields in display order (see Field::Index).
  int FieldCount() const { return static_cast<int>(order_.size()); }
  Field &FieldAt(int index) const;
  // The field of that name (without regard to case); nullptr when none.
  Field *FindField(std::string_view name) const;
  // As FindField; throws EDatabaseError naming the data set when none.
  Field &FieldByName(std::string_view name) const;
  // Fields named "A;B;C"; throws when one is missing.
  std::vector<Field *> FieldsByNames(std::string_view names) const;

  // Lists attached to the data set do not follow it while controls are
  // disabled (calls nest).
  void DisableControls() { ++controlsDisabled_; }
  void EnableControls() {
    if (controlsDisabled_ > 0) --controlsDisabled_;
  }
  bool ControlsDisabled() const { return controlsDisabled_ > 0; }

  // A name for messages ("table QBFLIGHT", "query").
  virtual std::string Describe() const = 0;

 protected:
  struct ColumnSpec {
    std::string name;
    ColumnType type;
  };
  // Makes the fields for these columns; a field whose name was there before
  // keeps its object and display properties.
  void BindFields(const std::vector<ColumnSpec> &columns);
  Field &FieldOfColumn(int column) const { return *fields_[static_cast<size_t>(column)]; }
  int ColumnCount() const { return static_cast<int>(fields_.size()); }

  virtual Value ReadColumn(int column) = 0;
  virtual void WriteColumn(int column, Value v) = 0;

  DataSetState state_ = DataSetState::Inactive;
  bool eof_ = true;
  bool bof_ = true;

 private:
  friend class Field;
  friend class Database;
  void DatabaseGone();

  Database *db_;
  std::vector<std::unique_ptr<Field>> fields_;  // in column order
  std::vector<Field *> order_;                  // in display order
  int controlsDisabled_ = 0;
};

// Disables a data set's controls for the lifetime of the object.
class ControlsDisabledScope {
 public:
  explicit ControlsDisabledScope(DataSet &ds) : ds_(ds) { ds_.DisableControls(); }
  ~ControlsDisabledScope() { ds_.EnableControls(); }
  ControlsDisabledScope(const ControlsDisabledScope &) = delete;
  ControlsDisabledScope &operator=(const ControlsDisabledScope &) = delete;

 private:
  DataSet &ds_;
};

}  // namespace db
