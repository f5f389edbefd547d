/*
 * Keeps one dialog (gForm) and its shown state (gState) in globals: AbortDlgStart makes or reuses
 * the form, the message and progress routines update it and pump events, and AbortDlgClose
 * re-enables the owner and destroys the form. abortDlgOperationT only forwards to these free
 * routines, so it keeps working after the window is gone. abortDlgScopeT closes the dialog only
 * when it opened it.
 */
#include "util/gui/UDlgAbrt.h"

#include "util/UUserDialogs.h"
#include "util/gui/UDeferredCall.h"

#include <wx/app.h>
#include <wx/font.h>

#include <algorithm>

namespace {

TAbortForm *gForm = nullptr;
abortDlgStateT gState;

// Pumping through YieldForWork marks the wait, so a command that would close windows sees
// WorkYielding and waits until this work returns.
void PumpEvents() { YieldForWork(); }

}  // namespace

TAbortForm::TAbortForm(wxWindow *owner) : llFormT<TAbortFormBase>(owner) {
  owner_ = owner ? owner : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  // When the form is itself the top window, it would otherwise disable itself.
  if (owner_ == this) owner_ = nullptr;
  wxFont bold = GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  lbMessage->SetFont(bold);
  pnPercent->Hide();
  bnAbort->Bind(wxEVT_BUTTON, &TAbortForm::bnAbortClick, this);
  Bind(wxEVT_CLOSE_WINDOW, &TAbortForm::FormClose, this);
  if (owner_) {
    // Remembered so that closing re-enables only an owner that was enabled before.
    ownerWasEnabled_ = owner_->IsEnabled();
    owner_->Disable();
  }
  CentreOnScreen();
}

TAbortForm::~TAbortForm() {
  if (gForm == this) gForm = nullptr;
}

void TAbortForm::bnAbortClick(wxCommandEvent &) {
  gState.SetAborted();
  AbortDlgClose();
}

// The window manager's close button counts as Abort.
void TAbortForm::FormClose(wxCloseEvent &) {
  gState.SetAborted();
  AbortDlgClose();
}

void abortDlgOperationT::SetText(const std::string &text) { AbortDlgMessage(text); }
void abortDlgOperationT::SetProgressMax(int max) {
  max_ = max;
  // A max of 0 passes 0, 0, 0, which hides the bar.
  AbortDlgProgress(0, max > 0 ? gState.Pos() : 0, max);
}
void abortDlgOperationT::SetProgress(int value) {
  // Clamped to 0..max_: with max_ 10, a value of 15 shows as 10; ignored while max_ is 0.
  if (max_ > 0) AbortDlgProgress(0, value < 0 ? 0 : value > max_ ? max_ : value, max_);
}
bool abortDlgOperationT::IsCancelled() const { return AbortDlgAborted(); }
void abortDlgOperationT::ShowError(const std::string &text) {
  if (errorShown_ || text.empty()) return;
  errorShown_ = true;
  ShowMessage(text, MsgIconET::miErrorEC);
}

void AbortDlgStart(wxWindow *owner, const std::string &caption) {
  // Stays false only when constructing the form threw.
  bool made = gForm != nullptr;
  if (!gForm) {
    try {
      gForm = new TAbortForm(owner);
      made = true;
    } catch (...) {
      gForm = nullptr;
    }
  }
  gState.Start(made);
  if (!gForm) return;
  gForm->SetTitle(wxString::FromUTF8(caption));
  gForm->Message()->SetLabel(wxString());
  gForm->BarPanel()->Hide();
  gForm->Layout();
  gForm->Fit();
  gForm->Show();
  gForm->Raise();
  gForm->Update();
}

void AbortDlgMessage(const std::string &text) {
  if (gForm) {
    gForm->Message()->SetLabel(wxString::FromUTF8(text));
    gForm->Message()->Wrap(gForm->Message()->GetClientSize().x);
    gForm->Refresh();
    gForm->Update();
  }
  PumpEvents();
}

void AbortDlgProgress(int min, int position, int max) {
  const int changed = gState.Progress(min, position, max);
  if (!gForm) return;
  wxPanel *panel = gForm->BarPanel();
  if (!gState.BarShown()) {
    if (panel->IsShown()) {
      panel->Hide();
      gForm->Layout();
      gForm->Fit();
    }
    return;
  }
  // wx bars count from 0: the range is max - min, the value pos - min.
  if (changed & 5) gForm->Bar()->SetRange(std::max(1, gState.Max() - gState.Min()));
  // Clamped to the bar's range: min 10, pos 25, max 20 gives range 10 and value 10.
  if (changed) gForm->Bar()->SetValue(std::clamp(gState.Pos() - gState.Min(), 0, gForm->Bar()->GetRange()));
  if (!panel->IsShown()) {
    panel->Show();
    gForm->Layout();
    gForm->Fit();
  }
}

bool AbortDlgAborted() {
  PumpEvents();
  return gState.Aborted();
}

void AbortDlgSetAborted() { gState.SetAborted(); }

void AbortDlgClose() {
  TAbortForm *form = gForm;
  if (!form) return;
  // Cleared before Hide and Destroy, so events pumped meanwhile find no dialog.
  gForm = nullptr;
  if (wxWindow *owner = form->Owner(); owner && form->OwnerWasEnabled()) {
    owner->Enable();
    owner->Raise();
  }
  form->Hide();
  form->Destroy();
}

TAbortForm *AbortDlg() { return gForm; }
const abortDlgStateT &AbortDlgState() { return gState; }

abortDlgScopeT::abortDlgScopeT(wxWindow *owner, const std::string &caption) {
  // Decided before starting, so a scope nested in an already open dialog leaves it open.
  opened_ = AbortDlg() == nullptr;
  AbortDlgStart(owner, caption);
}

abortDlgScopeT::~abortDlgScopeT() {
  if (opened_) AbortDlgClose();
}

