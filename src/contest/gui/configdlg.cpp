/*
 * Shows the configuration dialog translated at its stored place; closing it, by button or window,
 * stores the place, then ends the modal run or destroys the window.
 */
#include "configdlg.h"

#include "toolconfig.h"
#include "translate.h"
#include "windowplaces.h"

namespace hm {

ConfigDlg::ConfigDlg(wxWindow *parent) : ConfigDlgBase(parent) {
  TranslateLabels(*this);
  MoveToStoredPlace(*this, keys::kConfigDialog);
  GetSizer()->SetSizeHints(this);
  Bind(wxEVT_CLOSE_WINDOW, &ConfigDlg::OnClose, this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Close(); }, ::wxID_CLOSE);
}

void ConfigDlg::OnClose(wxCloseEvent &) {
  StorePlace(*this, keys::kConfigDialog);
  if (IsModal())
    EndModal(wxID_CANCEL);
  else
    Destroy();
}

}  // namespace hm
