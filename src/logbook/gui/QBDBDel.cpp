/*
 * Builds the dialog asked before a referenced record is deleted, and installs it as the
 * new-reference callback. The constructor places a database grid into the form's dgNewRef slot,
 * shows the source's list in it and keeps the list in step with the grid's current row;
 * re-pointing the references is the preset choice. The installed callback shows the dialog modally
 * and reports both the button and the radio choice.
 */
#include "logbook/gui/QBDBDel.h"

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "logbook/gui/QBRecDlg.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

}  // namespace

TDBDelDlg::TDBDelDlg(wxWindow *parent, const std::string &message, qbListSourceT &source)
    : llFormT<TDBDelDlgBase>(parent), source_(source) {
  grid_ = new TDbGrid(this);
  grid_->SetName("dgNewRef");
  // The grid takes the place of the unknown-control placeholder named dgNewRef in the form's
  // resource.
  wxXmlResource::Get()->AttachUnknownControl("dgNewRef", grid_, this);
  if (source_.list) ShowListInGrid(*grid_, *source_.list);
  grid_->FollowQuery();
  // Moving in this grid moves the list, as any of its grids would.
  grid_->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent &e) {
    e.Skip();
    if (db::Query *q = grid_->Query(); q && q->Active()) {
      // The grid's row number serves as the list's bookmark; Changed then lets the source react to
      // its new current record.
      q->GotoBookmark(e.GetRow());
      source_.Changed();
    }
  });
  lbMessage->SetLabel(W(message));
  lbMessage->Wrap(FromDIP(360));
  rbRename->SetValue(true);
  btnOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_OK); });
  btnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_CANCEL); });
  SetEscapeId(wxID_CANCEL);
  GetSizer()->Fit(this);
  CentreOnScreen();
  TranslateForm();
  // Centred a second time because TranslateForm may change the texts and so the size.
  CentreOnScreen();
  grid_->SetFocus();
}

// The grid is detached from the query so it does not keep referring to the list once the dialog is
// gone.
TDBDelDlg::~TDBDelDlg() { grid_->SetQuery(nullptr); }

void RegisterDelRefDialog() {
  SetCtrlKeySource([] { return wxGetKeyState(WXK_CONTROL); });
  SetDelRefDialog([](const std::string &message, qbListSourceT &source, bool &rename) {
    TDBDelDlg dlg(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, message, source);
    const int r = dlg.ShowModal();
    rename = dlg.RenameChosen();
    // rename is set whatever the answer; the result is 1 for OK and 2 for Cancel or Escape.
    return r == wxID_OK ? 1 : 2;
  });
}
