/*
 * Holds the record dialog logic shared by places, pilots, gliders and countries. The reference
 * dialog and the Ctrl key source are process-wide slots that the setters swap.
 * DeleteWithReferences asks through DeleteWithNewReference or ConfirmPlainDelete, then rewrites
 * the references and deletes the record in one transaction, and finally moves the list to a
 * neighbour. In qbRecordModelT, list moves go ListDataChanged → LoadRecord → UpdateEditState,
 * typed text goes SetEditText → UpdateEditState, and a store goes StoreRecord → RefreshList →
 * ListDataChanged. loading_ silences the state logic while a kind fills its edits.
 */
#include "logbook/QBRecordLib.h"

#include <charconv>
#include <utility>

#include "platform/db/DbDialect.h"
#include "logbook/UDbLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"

namespace {

// The function-local static is created on first use, so it does not depend on static
// initialisation order.
DelRefDialogT &DelRefDialog() {
  static DelRefDialogT dialog;
  return dialog;
}

std::function<bool()> &CtrlKeySource() {
  static std::function<bool()> source;
  return source;
}

constexpr int kTxtDeleteCaption = 2621;
constexpr int kTxtDeleteQuestion = 2622;
constexpr int kTxtConfirmDelete = 2626;
constexpr int kTxtHoldCtrl = 3005;
constexpr int kTxtReferences = 3006;

}  // namespace

void RaiseFieldError(int field, int messageId, int labelId, const std::string &value) {
  // Every "&" is removed from the label text before formatting.
  const std::string label = RemoveChars(GetLangStr(labelId), "&");
  const std::string message =
      value.empty() ? FormatLangStr(messageId, {label}) : FormatLangStr(messageId, {value, label});
  throw EFieldError(field, message);
}

// ---------------------------------------------------------------- delete with a new reference

DelRefDialogT SetDelRefDialog(DelRefDialogT dialog) { return std::exchange(DelRefDialog(), std::move(dialog)); }

std::function<bool()> SetCtrlKeySource(std::function<bool()> source) {
  return std::exchange(CtrlKeySource(), std::move(source));
}

int DeleteWithNewReference(const std::string &message, qbListSourceT &source, const std::string &keyField,
                           int &newRef) {
  // With no source installed, the key counts as not held.
  const bool ctrl = CtrlKeySource() && CtrlKeySource()();
  // Any missing piece (key not held, no dialog installed, no list) shows the error box and leaves
  // newRef unchanged.
  if (!ctrl || !DelRefDialog() || !source.list) {
    ShowMessage(GetLangStr(kTxtHoldCtrl) + "\n" + message, MsgIconET::miErrorEC, MsgButtonsET::mbOkEC,
                GetLangStr(kTxtDeleteCaption));
    return 2;
  }
  db::Query &q = source.list->Query();
  // Back on the row and the notification attached again on every path.
  struct Restore {
    qbListSourceT &source;
    db::Query &q;
    std::optional<db::DataSet::Bookmark> mark;
    std::function<void()> handler;
    ~Restore() {
      if (mark && q.Active()) q.GotoBookmark(*mark);
      source.onDataChange = std::move(handler);
    }
  } restore{source, q, q.Active() ? q.GetBookmark() : std::nullopt, std::exchange(source.onDataChange, nullptr)};

  bool rename = true;
  const int result = DelRefDialog()(GetLangStr(kTxtDeleteQuestion) + "\n\n" + message, source, rename);
  if (result == 1) {
    // Re-pointing with an empty or closed list leaves newRef at its incoming value, which the
    // caller treats as no choice.
    if (rename && q.Active() && !q.IsEmpty())
      newRef = static_cast<int>(q.FieldByName(keyField).AsInteger());
    else if (!rename)
      newRef = 0;
  }
  return result;
}

bool ConfirmPlainDelete() {
  return ShowMessage(GetLangStr(kTxtConfirmDelete), MsgIconET::miQuestionEC, MsgButtonsET::mbYesNoEC,
                     GetLangStr(kTxtDeleteCaption)) == MsgResultET::mrYesEC;
}

bool DeleteWithReferences(LogBookDbT &logBook, db::Table &table, const std::string &keyField, int nr, int refs,
                          const std::vector<std::string> &refSql, qbListSourceT &source) {
  int newRef = nr;
  bool confirmed = false;
  if (refs > 0) {
    const int result = DeleteWithNewReference(FormatLangStr(kTxtReferences, {refs}), source, keyField, newRef);
    // Example: deleting 7 while the user picks row 7 itself gives newRef 7, so nothing is deleted.
    confirmed = result == 1 && newRef != nr;
  } else {
    confirmed = ConfirmPlainDelete();
  }
  if (!confirmed) return false;

  // The record that the list shows after the delete: the one after it,
  // the one before when it is the last.
  std::optional<long long> following;
  // Example: with rows 3, 5, 7 and nr 7, Next stays on 7, Prior reaches 5, so following is 5. If 7
  // is the only row, following stays empty.
  if (source.list && source.list->Query().Active()) {
    db::Query &q = source.list->Query();
    db::ControlsDisabledScope quiet(q);
    const auto mark = q.GetBookmark();
    if (q.Locate(keyField, {db::Value(nr)})) {
      q.Next();
      if (q.Eof()) q.Prior();  // Next at the last row leaves it there
      if (q.FieldByName(keyField).AsInteger() != nr) following = q.FieldByName(keyField).AsInteger();
    }
    // The query goes back to the row it stood on before the lookup.
    if (mark) q.GotoBookmark(*mark);
  }

  db::Database &d = logBook.db;
  {
    db::Transaction tx(d);
    // Each statement gets (newRef, nr); newRef 0 clears the references.
    if (refs > 0)
      for (const std::string &sql : refSql) d.Execute(sql, {newRef, nr});
    const std::string del =
        "DELETE FROM " + db::QuoteIdentifier(table.TableName()) + " WHERE " + db::QuoteIdentifier(keyField) + "=?";
    // Returning here skips Commit, so the transaction's end undoes the reference updates.
    if (d.Execute(del, {nr}) == 0) return false;  // gone already: the references stay as they were
    tx.Commit();
  }
  if (table.Active()) {
    // The table's rows changed behind its cursor.
    table.First();
  }
  if (source.list && source.list->Query().Active()) {
    qbDbListT &list = *source.list;
    list.Refresh();
    // Without a following record, the list stays wherever Refresh leaves it.
    if (following) list.Query().Locate(keyField, {db::Value(*following)});
  }
  return true;
}

// ---------------------------------------------------------------- notes

std::string MemoText(const std::optional<std::string> &stream) {
  if (!stream) return {};
  // Without a zero byte, find gives npos and the whole stream is the text.
  const std::size_t end = stream->find('\0');
  return stream->substr(0, end);
}

std::optional<std::string> MemoStream(const std::string &text) {
  if (text.empty()) return std::nullopt;
  std::string s = text;
  s.push_back('\0');
  return s;
}

bool ApplyMemoEdit(std::optional<std::string> &stream, bool ok, bool textChanged, const std::string &text) {
  // Cancel, or an unchanged text, leaves the stream as it was.
  if (!ok || !textChanged) return false;
  stream = MemoStream(text);
  return true;
}

// ---------------------------------------------------------------- record model

qbRecordModelT::qbRecordModelT(LogBookDbT &logBook, db::Table &table, qbDbListT &list, int editCount)
    : logBook_(logBook), table_(table), list_(list), edits_(static_cast<size_t>(editCount)) {
  // source_ points at the model's own list; DeleteNumber overrides pass it on.
  source_.list = &list_;
  if (table_.Active() && table_.IndexName() != "IXNR") table_.SetIndexName("IXNR");
}

std::string qbRecordModelT::CountText() const { return list_.HeaderText(); }

std::optional<int> qbRecordModelT::WholeNumber(const std::string &text) {
  const std::string t = TrimStr(text);
  if (t.empty()) return std::nullopt;
  const char *b = t.data();
  const char *e = b + t.size();
  // A leading "+" is skipped because from_chars rejects it. Example: " +12 " gives 12, while "12a"
  // or an out-of-range value gives nullopt.
  if (*b == '+') ++b;
  int v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e) return std::nullopt;
  return v;
}

void qbRecordModelT::SetEditText(int id, const std::string &text) {
  // Ignored while loading, so ShowRecord's writes do not mark edits as changed.
  if (loading_) return;
  qbEditT &e = EditRef(id);
  e.text = text;
  e.modified = true;
  UpdateEditState(true);
}

void qbRecordModelT::ListDataChanged() {
  db::Query &q = list_.Query();
  bool found = false;
  // A new record is loaded when the list is closed or empty, the table is closed, or the number is
  // not in the table.
  if (q.Active() && !q.IsEmpty() && table_.Active()) {
    if (table_.IndexName() != "IXNR") table_.SetIndexName("IXNR");
    found = table_.FindKey({db::Value(list_.CurrentNumber())});
  }
  LoadRecord(!found);
}

void qbRecordModelT::LoadRecord(bool newRecord) {
  // If a kind's step throws, loading_ is reset before rethrowing.
  loading_ = true;
  try {
    if (newRecord) {
      MakeNewRecord();
      SetEditNumber(GetFreeNumber("IXNR", list_.Def().keyField, table_));
    } else {
      ReadRow();
    }
    ShowRecord();
  } catch (...) {
    loading_ = false;
    throw;
  }
  loading_ = false;
  isNew_ = newRecord;
  // A new record's OrigRec keeps number 0 from MakeNewRecord while EditRec has the free number, so
  // the fingerprints differ and it opens in edit state, as far as ReadEdits keeps that number.
  if (!newRecord) AcceptLoaded();
  UpdateEditState(newRecord);
}

void qbRecordModelT::UpdateEditState(bool changed) {
  if (loading_) return;
  // With extra state modified, the fingerprints are not compared, and `changed` decides alone.
  if (changed && !ExtraModified()) {
    ReadEdits();
    modified_ = EditPrint() != OrigPrint();
  } else {
    modified_ = changed;
  }
  // Back in browse state every edit flag and the extra state are cleared.
  if (!modified_) {
    for (qbEditT &e : edits_) e.modified = false;
    ClearExtraModified();
  }
  if (onShow) onShow();
}

void qbRecordModelT::StoreRecord() {
  ReadEdits();
  CheckRecord();
  const std::vector<DupRowT> rows = DuplicateRows();
  // The loaded record's own row does not collide with it.
  auto self = [&](const DupRowT &r) { return !isNew_ && r.number == OrigNumber(); };
  // The store passes with no rows, or with exactly one row whose print equals DupPrint. Otherwise
  // the first row other than the loaded record is raised, or the first row when all rows are its
  // own.
  if (!(rows.empty() || (rows.size() == 1 && rows.front().print == DupPrint()))) {
    const DupRowT *other = &rows.front();
    for (const DupRowT &r : rows)
      if (!self(r)) {
        other = &r;
        break;
      }
    RaiseDuplicate(*other);
  }
  {
    db::Transaction tx(logBook_.db);
    if (table_.IndexName() != "IXNR") table_.SetIndexName("IXNR");
    // Never the row a shared cursor happens to stand on: the loaded record's own.
    if (!isNew_ && table_.FindKey({db::Value(OrigNumber())}))
      table_.Edit();
    else
      table_.Append();
    try {
      WriteRow();
      table_.Post();
    } catch (...) {
      // Cancel runs only while a row is still being edited or inserted. The rethrow skips Commit.
      if (table_.State() == db::DataSetState::Edit || table_.State() == db::DataSetState::Insert) table_.Cancel();
      throw;
    }
    tx.Commit();
  }
  Changed = true;
  // The number is read first because RefreshList reloads EditRec.
  const int nr = EditNumber();
  modified_ = false;
  RefreshList(nr);
}

void qbRecordModelT::RefreshList(long long nr) {
  {
    db::ControlsDisabledScope quiet(list_.Query());
    list_.Refresh();
    // Number 0, or an empty list, leaves the list where Refresh put it.
    if (nr != 0 && !list_.Query().IsEmpty()) LocateNumber(nr, list_.Def().keyField, list_.Query());
  }
  if (onListRead) onListRead();
  // onListRead runs first, then the list's row is loaded.
  ListDataChanged();
}

void qbRecordModelT::AddRecord() {
  if (modified_) StoreRecord();
  LoadRecord(true);
}

bool qbRecordModelT::DeleteRecord() {
  // Delete while editing acts as edit-cancel and deletes nothing.
  if (modified_) {
    CancelEdits();
    return false;
  }
  // A record not yet stored has no row to delete.
  if (isNew_) return false;
  if (!DeleteNumber(EditNumber())) return false;
  Changed = true;
  // The list is refreshed on its current row, or with 0 when it is empty.
  RefreshList(list_.Query().IsEmpty() ? 0 : list_.CurrentNumber());
  return true;
}

void qbRecordModelT::StoreEdits() {
  if (modified_) StoreRecord();
}

void qbRecordModelT::CancelEdits() {
  // The list's row, whatever the table's cursor did meanwhile.
  ListDataChanged();
}

bool qbRecordModelT::CanClose(bool ok) {
  // An error from StoreRecord propagates, and the dialog stays in edit state.
  if (modified_ && ok) {
    StoreRecord();
    return false;
  }
  if (modified_) CancelEdits();
  return true;
}
