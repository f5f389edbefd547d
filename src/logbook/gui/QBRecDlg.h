// The window side of the record dialogs of places, pilots, gliders and
// countries: one core that binds a dialog's edits, buttons and grid to its
// record model (logbook/QBRecordLib.h), shows the browse and edit states,
// and turns a refused store into the focused field and its error box.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "logbook/QBRecordLib.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/UDbGrid.h"
#include "logbook/UDbLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/gui/ULangForms.h"

// Shows `list` in `grid` with the columns the database window shows.
void ShowListInGrid(TDbGrid &grid, qbDbListT &list);

// The controls the four dialogs share.
struct qbRecordControlsT {
  wxButton *ok = nullptr, *cancel = nullptr, *store = nullptr, *editCancel = nullptr;
  wxButton *help = nullptr, *insert = nullptr, *del = nullptr;
  TDbGrid *grid = nullptr;
  wxStaticText *count = nullptr;
  // The text edits by the model's edit id.
  std::map<int, wxTextCtrl *> edits;
  // The edit a new record starts in.
  wxTextCtrl *firstEdit = nullptr;
  // The database window's grid of the same list (its font in browse state).
  TDbGrid *windowGrid = nullptr;
  int helpContext = 0;
  bool dblClickIsOk = true;
};

class TRecordDlgCore {
 public:
  TRecordDlgCore(wxDialog &dialog, qbRecordModelT &model, qbRecordControlsT controls);
  ~TRecordDlgCore();
  TRecordDlgCore(const TRecordDlgCore &) = delete;
  TRecordDlgCore &operator=(const TRecordDlgCore &) = delete;

  // The dialog's own display of what the model holds besides the text
  // edits (runs after them).
  std::function<void()> showExtra;

  // Starts a run: the grid shows the list, the list's moves load records,
  // and the first record loads (a new one with mode 1).
  void Start();
  // Ends a run: the list's notification unhooked, the grid emptied.
  void Stop();

  // Runs `f`; a refused field gets the focus and its error box, other
  // errors their box. False when `f` failed.
  template <class F>
  bool Guarded(F &&f) {
    try {
      f();
      return true;
    } catch (const EFieldError &e) {
      FieldError(e);
    } catch (const std::exception &e) {
      ErrorBox(e.what());
    }
    return false;
  }

  void ShowModel();
  const qbRecordControlsT &Controls() const { return c_; }

  // The database window's popup menu of list `kind` on the dialog's grid,
  // also on an empty list; its sort and place items run on the list the
  // dialog shows and read it again. `adjust` changes the menu before it
  // opens; `command` answers the items the dialog takes itself (true:
  // taken). While a record is edited the list stays: sort and filter are
  // disabled.
  void SetListPopup(dbListET kind, std::function<void(wxMenu &)> adjust = {},
                    std::function<bool(int id)> command = {});
  // The menu as it opens (null without one); opening it at the pointer.
  std::unique_ptr<wxMenu> BuildListPopup();
  void ShowListPopup();
  // Runs an item of the menu.
  void ListPopupCommand(int id);

 private:
  void FieldError(const EFieldError &e);
  void ErrorBox(const std::string &text);
  void ShowState();
  void DoOnOk();
  void DoOnCancel();
  void DoOnAdd();
  void DoOnDelete();
  void DoOnGridKey(wxKeyEvent &event);
  // The list was read again (sorted, filtered): grid and record follow.
  void ListReadAgain();

  wxDialog &dlg_;
  qbRecordModelT &model_;
  qbRecordControlsT c_;
  bool running_ = false;
  std::optional<dbListET> popupList_;
  std::function<void(wxMenu &)> adjustPopup_;
  std::function<bool(int)> popupCommand_;
};

// A record dialog over the form `FormBase` and the model `ModelT` of the
// database window's list `kind`; the derived dialog makes the core.
template <class FormBase, class ModelT>
class TRecordDlgT : public llFormT<FormBase> {
 public:
  TRecordDlgT(wxWindow *parent, TMDIDbase &dbase, dbListET kind, int mode)
      : llFormT<FormBase>(parent), model_(dbase.LogBook(), dbase.List(kind)) {
    model_.Mode = mode;
  }
  ~TRecordDlgT() override { core_.reset(); }

  ModelT &Model() { return model_; }
  TRecordDlgCore &Core() { return *core_; }
  // Runs the dialog on the list's current record.
  int ShowModal() override {
    TRecordDlgT *before = std::exchange(running_, this);
    core_->Start();
    const int r = llFormT<FormBase>::ShowModal();
    core_->Stop();
    running_ = before;
    return r;
  }
  // The dialog of this kind while one runs (tests), else null.
  static TRecordDlgT *Running() { return running_; }

 protected:
  // The grid in the place of the form's "unknown" object `name`.
  TDbGrid *MakeGrid(const char *name, wxWindow *parent, int hint) {
    auto *grid = new TDbGrid(parent);
    grid->SetName(name);
    if (hint) grid->SetToolTip(wxString::FromUTF8(GetLangStr(hint).c_str()));
    wxXmlResource::Get()->AttachUnknownControl(name, grid, this);
    return grid;
  }

  ModelT model_;
  std::unique_ptr<TRecordDlgCore> core_;

 private:
  static inline TRecordDlgT *running_ = nullptr;
};

// The owner of the record dialogs: the main window, else the database window.
wxWindow *RecordDialogParent();

// After a dialog on the database window's list `kind`: the window reads
// the list again when the dialog changed it, else its grid follows the
// list's row.
void FinishRecordDialog(dbListET kind, bool changed);

// The picker of a list dialog `DlgT`: the dialog on record `nr` (the next
// larger number when it does not exist; mode 0) or on a new record (mode
// 1); with OK `nr` is the record chosen. True when the table was written.
template <class DlgT>
bool RunRecordPicker(dbListET kind, int &nr, int mode) {
  if (!MDIDbase || !MDIDbase->DatabaseConnected()) return false;
  qbDbListT &list = MDIDbase->List(kind);
  if (nr != 0 && nr != list.CurrentNumber()) LocateNumber(nr, list.Def().keyField, list.Query());
  DlgT dlg(RecordDialogParent(), *MDIDbase, mode);
  if (dlg.ShowModal() == wxID_OK && !list.Query().IsEmpty()) nr = static_cast<int>(list.CurrentNumber());
  FinishRecordDialog(kind, dlg.Model().Changed);
  return dlg.Model().Changed;
}

// A delete routine of the models (DeletePilot, ...) on the database
// window's log book and its list `kind`.
bool DeleteOfList(dbListET kind, int nr, bool (*remove)(LogBookDbT &, int, qbListSourceT &));

// Registers the place, country, pilot and glider dialogs as the database
// window's record routines, the new-reference dialog with the keyboard's
// Ctrl state, and the log book for the instrument windows.
void RegisterRecordDialogs();
