// The one progress and abort dialog of the program, used while printing and
// by the log book's long operations (import, export, backup, repair). It is
// also the window of the operation interface (util/UOperation.h): every long
// command shows it.
//
// Callers start it, report messages and progress, poll AbortDlgAborted
// between steps and close it. While it is open its owner is disabled, so a
// command cannot be started again while the dialog pumps events; closing it
// by the window manager counts as Abort. GUI thread only.
#pragma once

#include <string>

#include "forms/TAbortForm.h"
#include "util/UDlgAbrtModel.h"
#include "util/UOperation.h"
#include "util/gui/ULangForms.h"

// The operation interface over the dialog's routines below: the message,
// the bar (0..max; max 0 hides it), the aborted flag (pumps pending events
// first) and one error box. It never holds the window, so a long job may
// go on reporting to it after Abort has closed the dialog.
class abortDlgOperationT : public OperationIntf {
 public:
  void SetText(const std::string &text) override;
  void SetProgressMax(int max) override;
  void SetProgress(int value) override;
  bool IsCancelled() const override;
  void ShowError(const std::string &text) override;

 private:
  int max_ = 0;
  bool errorShown_ = false;
};

class TAbortForm : public llFormT<TAbortFormBase>, public abortDlgOperationT {
 public:
  // Disables `owner` (the main window when null) until the dialog closes.
  explicit TAbortForm(wxWindow *owner);
  ~TAbortForm() override;

  wxWindow *Owner() const { return owner_; }
  bool OwnerWasEnabled() const { return ownerWasEnabled_; }
  wxStaticText *Message() const { return lbMessage; }
  wxGauge *Bar() const { return ggPercent; }
  wxPanel *BarPanel() const { return pnPercent; }
  wxButton *AbortButton() const { return bnAbort; }

 private:
  void bnAbortClick(wxCommandEvent &);
  void FormClose(wxCloseEvent &);
  wxWindow *owner_ = nullptr;
  bool ownerWasEnabled_ = true;
};

// Creates the dialog when none exists (else re-captions it), empties the
// message, hides the bar, shows it modelessly and paints it. The aborted
// flag becomes False (True when no dialog could be made). `owner` null:
// the main window.
void AbortDlgStart(wxWindow *owner, const std::string &caption);
// Shows `text`, repaints, processes pending events.
void AbortDlgMessage(const std::string &text);
// 0, 0, 0 hides the bar; otherwise sets what changed and shows the bar.
void AbortDlgProgress(int min, int position, int max);
// Processes pending events, then returns the aborted flag (kept after the
// dialog closed, until the next AbortDlgStart).
bool AbortDlgAborted();
// Sets the aborted flag (callers stop on their own errors with it).
void AbortDlgSetAborted();
// Closes the dialog when it exists: the owner is enabled again and active.
void AbortDlgClose();
// The dialog while it is open, else null.
TAbortForm *AbortDlg();
// The state shown (flag, bar), for tests.
const abortDlgStateT &AbortDlgState();

// The dialog for the length of a scope: started by the constructor, closed
// by the destructor on every path (an error thrown through the scope
// included). A dialog that was already open is reused and left open.
class abortDlgScopeT {
 public:
  abortDlgScopeT(wxWindow *owner, const std::string &caption);
  ~abortDlgScopeT();
  abortDlgScopeT(const abortDlgScopeT &) = delete;
  abortDlgScopeT &operator=(const abortDlgScopeT &) = delete;
  // The operation interface of the dialog; it stays valid for the whole
  // scope, also after Abort has closed the window.
  OperationIntf &Operation() { return operation_; }

 private:
  bool opened_ = false;
  abortDlgOperationT operation_;
};
