// The window side of the record dialogs of places, pilots, gliders and
// countries: one core that binds a dialog's edits, buttons and grid to its
// record model (logbook/QBRecordLib.h), shows the browse and edit states,
// and turns a refused store into the focused field and its error box.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "logbook/QBRecordLib.h"
#include "util/gui/UDbGrid.h"

class TMDIDbase;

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

 private:
  void FieldError(const EFieldError &e);
  void ErrorBox(const std::string &text);
  void ShowState();
  void DoOnOk();
  void DoOnCancel();
  void DoOnAdd();
  void DoOnDelete();
  void DoOnGridKey(wxKeyEvent &event);

  wxDialog &dlg_;
  qbRecordModelT &model_;
  qbRecordControlsT c_;
  bool running_ = false;
};

// Registers the place, country, pilot and glider dialogs as the database
// window's record routines, the new-reference dialog with the keyboard's
// Ctrl state, and the log book for the instrument windows.
void RegisterRecordDialogs();
