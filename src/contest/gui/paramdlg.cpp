#include "paramdlg.h"

#include "regionnames.h"
#include "toolconfig.h"
#include "translate.h"
#include "windowplaces.h"

namespace hm {

ParamDlg::ParamDlg(wxWindow *parent, const ContestApp &app) : ParamDlgBase(parent) {
  // Labels and buttons are translated; country names and offsets are not.
  TranslateLabels(*this);
  for (int i = 0; i < RegionNameCount(); ++i) m_region->Append(wxString::FromUTF8(RegionName(i)));
  m_offset->SetSelection(m_offset->FindString(wxString::FromUTF8(app.utcText), true));
  m_region->SetSelection(app.region >= 0 && app.region < RegionNameCount() ? app.region : wxNOT_FOUND);
  MoveToStoredPlace(*this, keys::kParamDialog);
  GetSizer()->SetSizeHints(this);
  Bind(wxEVT_CLOSE_WINDOW, &ParamDlg::OnClose, this);
}

std::string ParamDlg::Place() const { return m_place->GetValue().utf8_string(); }

std::string ParamDlg::Utc() const {
  int at = m_offset->GetSelection();
  return at == wxNOT_FOUND ? std::string() : m_offset->GetString(static_cast<unsigned>(at)).utf8_string();
}

int ParamDlg::RegionIndex() const { return m_region->GetSelection(); }

bool ParamDlg::TransferDataFromWindow() {
  if (!ParamDlgBase::TransferDataFromWindow()) return false;
  StorePlace(*this, keys::kParamDialog);
  return true;
}

void ParamDlg::OnClose(wxCloseEvent &event) {
  StorePlace(*this, keys::kParamDialog);
  event.Skip();
}

}  // namespace hm
