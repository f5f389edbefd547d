#include "logbook/gui/QBMemDlg.h"

#include <wx/app.h>

#include "logbook/QBRecordLib.h"
#include "util/UUtf8.h"

namespace {

TMemDlg *kept = nullptr;

}  // namespace

TMemDlg::TMemDlg(wxWindow *parent) : llFormT<TMemDlgBase>(parent) {
  btnOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_OK); });
  btnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_CANCEL); });
  SetEscapeId(wxID_CANCEL);
  kept = this;
}

TMemDlg::~TMemDlg() {
  if (kept == this) kept = nullptr;
}

TMemDlg *MemDlg() { return kept; }

bool EditMemo(std::optional<std::string> &stream, const std::string &title) {
  if (!kept) {
    new TMemDlg(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!kept) return false;
  }
  TMemDlg &dlg = *kept;
  std::string text = MemoText(stream);
  // Notes written by older programs may be single-byte text.
  if (FindInvalidUtf8(text) != std::string::npos) text = Latin1ToUtf8(text);
  const wxString shown = wxString::FromUTF8(text.c_str());
  dlg.Memo()->ChangeValue(shown);
  dlg.Memo()->DiscardEdits();
  dlg.SetTitle(wxString::FromUTF8(title.c_str()));
  dlg.CentreOnScreen();
  dlg.Memo()->SetFocus();
  const bool ok = dlg.ShowModal() == wxID_OK;
  const wxString now = dlg.Memo()->GetValue();
  const bool changed = dlg.Memo()->IsModified() || now != shown;
  return ApplyMemoEdit(stream, ok, changed, now.utf8_string());
}
