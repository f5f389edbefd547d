// The parts that the record dialogs of places, pilots, gliders and
// countries share, without windows: the field error that a refused store
// raises, the list a dialog shows with its change notification, the
// question for a new reference before a referred record is deleted, the
// rules of the notes editor, and the record model that keeps the record as
// loaded and as edited and decides between browse and edit state.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "logbook/LogBookDb.h"
#include "logbook/QBDbaseModel.h"

// ---- Field errors -------------------------------------------------------------

// A store refused because of one field: `field` names the edit (the
// model's edit id) that gets the focus; what() is the message for the user.
class EFieldError : public std::runtime_error {
 public:
  EFieldError(int field, const std::string &message) : std::runtime_error(message), field_(field) {}
  int Field() const { return field_; }

 private:
  int field_;
};

// Throws EFieldError for `field`: text `messageId` formatted with the label
// (text `labelId` without "&"), or with `value` and the label when `value`
// is not empty (3004: "The value '%s' of field '%s' is already used").
[[noreturn]] void RaiseFieldError(int field, int messageId, int labelId, const std::string &value = {});

// ---- The list a dialog shows ----------------------------------------------------

// A list with its change notification: whoever moves the list on the
// user's behalf calls Changed(), which runs `onDataChange` while one is
// attached.
struct qbListSourceT {
  qbDbListT *list = nullptr;
  std::function<void()> onDataChange;
  void Changed() const {
    if (onDataChange) onDataChange();
  }
};

// ---- Delete with a new reference ------------------------------------------------

// The dialog that asks how to treat the references: shows `message`, lets
// the user pick a row of `list` (moving it, with list.Changed() for each
// move) and choose between clearing and re-pointing the references.
// Returns the modal result (1 OK, 2 Cancel); `rename` is the choice
// (re-point when true), preset to true.
using DelRefDialogT = std::function<int(const std::string &message, qbListSourceT &list, bool &rename)>;
// Installs the dialog (the window part does at start; tests their own);
// returns the one installed before.
DelRefDialogT SetDelRefDialog(DelRefDialogT dialog);
// The source of the Ctrl key state (true while held); returns the one
// before. Without one the key counts as not held.
std::function<bool()> SetCtrlKeySource(std::function<bool()> source);

// Asks for a new reference before a referred record is deleted. Only while
// the Ctrl key is held is the dialog shown; otherwise a box with text 3005
// and `message` (caption 2621, error icon) and the result 2. With OK,
// newRef becomes the chosen row's `keyField` (re-point), or 0 (clear).
// While the dialog is open the list's change notification is detached;
// afterwards, on every path, the list is back on its row and the
// notification attached again. Returns the modal result (1 = OK).
int DeleteWithNewReference(const std::string &message, qbListSourceT &source, const std::string &keyField,
                           int &newRef);

// The Yes/No question before a record without references is deleted (text
// 2626, caption 2621); true for Yes.
bool ConfirmPlainDelete();

// ---- Notes ------------------------------------------------------------------------

// Notes travel as a stream of bytes that ends in one zero byte; no stream
// means no notes.

// The text the editor shows: the bytes up to the first zero byte; empty
// without a stream.
std::string MemoText(const std::optional<std::string> &stream);
// The stream for an edited text: the text and one zero byte; none for an
// empty text.
std::optional<std::string> MemoStream(const std::string &text);
// The end of an edit: with OK and a changed text the stream is replaced
// (MemoStream of `text`). True when it was.
bool ApplyMemoEdit(std::optional<std::string> &stream, bool ok, bool textChanged, const std::string &text);

// ---- Record model ---------------------------------------------------------------

// One edit of a dialog: its text and whether the user changed it since the
// record was shown.
struct qbEditT {
  std::string text;
  bool modified = false;
};

// The browse / edit cycle of a record dialog over one table and the
// database window's list of that kind. The list's current row is the
// record shown; moving the list loads it (ListDataChanged). Edits are
// typed in through SetEditText; every change compares the fingerprints of
// the loaded and the edited record: when they differ the dialog is in edit
// state (Modified), where only store and edit-cancel are offered.
class qbRecordModelT {
 public:
  qbRecordModelT(LogBookDbT &logBook, db::Table &table, qbDbListT &list, int editCount);
  virtual ~qbRecordModelT() = default;
  qbRecordModelT(const qbRecordModelT &) = delete;
  qbRecordModelT &operator=(const qbRecordModelT &) = delete;

  // 1 start with a new record, 0 browse (and the place modes -1, -2).
  int Mode = 0;
  // The table was written (store or delete) since the dialog opened.
  bool Changed = false;
  bool Loading() const { return loading_; }
  bool Modified() const { return modified_; }
  // The record shown is a new one (not yet stored).
  bool IsNew() const { return isNew_; }

  const qbEditT &Edit(int id) const { return edits_.at(static_cast<size_t>(id)); }
  // A text typed by the user: the edit is marked changed and the state
  // follows (UpdateEditState(true)); ignored while loading.
  void SetEditText(int id, const std::string &text);
  void SetEditModified(int id, bool on) { edits_.at(static_cast<size_t>(id)).modified = on; }

  qbListSourceT &Source() { return source_; }
  qbDbListT &List() { return list_; }
  LogBookDbT &LogBook() { return logBook_; }
  db::Table &Table() { return table_; }
  // Text 2006 with the rows of the list.
  std::string CountText() const;

  // The list moved: the record of its current row is loaded, a new one
  // when the list is empty or the row is gone from the table.
  void ListDataChanged();
  // Shows the table's current row (or a new record) in the edits.
  void LoadRecord(bool newRecord);
  // Browse or edit state after a change (changed) or a store (not changed).
  void UpdateEditState(bool changed);
  // Checks the edited record and writes it: an existing record into its own
  // row (found by its number), a new one as a new row. A refused field
  // throws EFieldError, an engine error db::EDatabaseError; nothing is
  // written then and the edit state stays.
  void StoreRecord();
  // Closes the list, reads it again and moves it to record `nr` (the
  // nearest number above when gone), then loads that row.
  void RefreshList(long long nr);

  // The buttons: add (a pending edit is stored first), delete (cancels a
  // pending edit instead; true when a record was deleted), store, cancel.
  void AddRecord();
  bool DeleteRecord();
  void StoreEdits();
  void CancelEdits();
  // A close: with OK while editing the edits are stored and the dialog
  // stays (false); otherwise pending edits are dropped and it may close.
  bool CanClose(bool ok);

  // Runs after every change of state or loaded record (the dialog shows it).
  std::function<void()> onShow;
  // Runs after the list was read again (the dialog's grid follows).
  std::function<void()> onListRead;

 protected:
  // ---- what each kind supplies
  virtual void MakeNewRecord() = 0;  // EditRec and OrigRec of a new record (number still 0)
  virtual void ReadRow() = 0;        // EditRec := the table's current row
  virtual void ShowRecord() = 0;     // the edits from EditRec
  virtual void AcceptLoaded() = 0;   // OrigRec := EditRec
  virtual void ReadEdits() = 0;
  virtual std::string EditPrint() const = 0;
  virtual std::string OrigPrint() const = 0;
  virtual int EditNumber() const = 0;
  virtual void SetEditNumber(int nr) = 0;
  virtual int OrigNumber() const = 0;
  // Throws EFieldError for the first field the kind's checks refuse.
  virtual void CheckRecord() = 0;
  // Rows of the duplicate query: number and the fingerprint compared with
  // the loaded record's (DupPrint).
  struct DupRowT {
    long long number;
    std::string print;
    std::vector<std::string> texts;  // the row's names, for choosing the field
  };
  virtual std::vector<DupRowT> DuplicateRows() = 0;
  virtual std::string DupPrint() const = 0;
  // Throws EFieldError with 3004 on the field that `row` collides with.
  [[noreturn]] virtual void RaiseDuplicate(const DupRowT &row) = 0;
  virtual void WriteRow() = 0;  // the fields of EditRec into the row being edited
  // Deletes record `nr` with its references (the kind's delete routine);
  // true when deleted.
  virtual bool DeleteNumber(int nr) = 0;
  // Extra state a kind keeps (the place notes): edit state without a
  // changed fingerprint.
  virtual bool ExtraModified() const { return false; }
  virtual void ClearExtraModified() {}

  // Whole-number edit text, or nullopt when it is no whole number.
  static std::optional<int> WholeNumber(const std::string &text);
  void SetShownText(int id, std::string text) {
    auto &e = edits_.at(static_cast<size_t>(id));
    e.text = std::move(text);
    e.modified = false;
  }
  qbEditT &EditRef(int id) { return edits_.at(static_cast<size_t>(id)); }

  LogBookDbT &logBook_;
  db::Table &table_;
  qbDbListT &list_;
  qbListSourceT source_;
  std::vector<qbEditT> edits_;
  bool loading_ = false;
  bool modified_ = false;
  bool isNew_ = false;
};

// The record model of one kind of record `RecT` (a struct with an int
// `number`): the loaded and the edited record and their fingerprints.
template <class RecT>
class qbRecordOfT : public qbRecordModelT {
 public:
  using qbRecordModelT::qbRecordModelT;
  RecT OrigRec, EditRec;

 protected:
  // The fingerprint that tells an edit.
  virtual std::string Print(const RecT &r) const = 0;
  void MakeNewRecord() override { OrigRec = EditRec = RecT{}; }
  void AcceptLoaded() override { OrigRec = EditRec; }
  std::string EditPrint() const override { return Print(EditRec); }
  std::string OrigPrint() const override { return Print(OrigRec); }
  int EditNumber() const override { return EditRec.number; }
  void SetEditNumber(int nr) override { EditRec.number = nr; }
  int OrigNumber() const override { return OrigRec.number; }
};

// Re-points or clears the references to a record and deletes it, all in
// one transaction: `refSql` are the statements that change the references
// (each takes the new reference and the old number as its two values).
// `refs` is the number of references found; with references the user
// chooses through DeleteWithNewReference (text 3006 with the count), without
// them through ConfirmPlainDelete. Choosing the record itself, Cancel or No
// change nothing. Afterwards `list` is read again and stands on the record
// that followed the deleted one (the one before when it was the last).
// True when the record was deleted. Engine errors throw db::EDatabaseError
// with the log book as it was.
bool DeleteWithReferences(LogBookDbT &logBook, db::Table &table, const std::string &keyField, int nr, int refs,
                          const std::vector<std::string> &refSql, qbListSourceT &source);
