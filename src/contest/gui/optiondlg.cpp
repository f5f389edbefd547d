#include "optiondlg.h"

#include "numtext.h"
#include "toolconfig.h"
#include "translate.h"
#include "windowplaces.h"

namespace hm {

namespace {
constexpr const char *kProfile = "Standard";
}  // namespace

OptionDlg::OptionDlg(wxWindow *parent, ContestApp &app) : OptionDlgBase(parent), app_(app) {
  TranslateLabels(*this);
  TranslateItems(*m_variant);
  TranslateItems(*m_class);
  MoveToStoredPlace(*this, keys::kOptionDialog);
  GetSizer()->SetSizeHints(this);
  Bind(wxEVT_CLOSE_WINDOW, &OptionDlg::OnClose, this);
  LoadFields();
}

void OptionDlg::LoadFields() {
  ToolConfig config;
  const std::string profile = kProfile;
  for (const auto &[suffix, control] : TextFields())
    control->ChangeValue(wxString::FromUTF8(config.Read(profile + suffix, "")));
  auto pair = ParseIntList(config.Read(profile + keys::kProfileCompetition, "0 2"), 2);
  std::vector<int> indexes = pair ? *pair : std::vector<int>{0, 2};
  // An index outside the list selects nothing rather than failing.
  auto select = [](wxChoice &choice, int index) {
    choice.SetSelection(index >= 0 && index < static_cast<int>(choice.GetCount()) ? index : wxNOT_FOUND);
  };
  select(*m_variant, indexes[0]);
  select(*m_class, indexes[1]);
}

bool OptionDlg::TransferDataFromWindow() {
  if (!OptionDlgBase::TransferDataFromWindow()) return false;
  app_.profileName = kProfile;
  ToolConfig config;
  for (const auto &[suffix, control] : TextFields())
    config.Write(app_.profileName + suffix, control->GetValue().utf8_string());
  config.Write(app_.profileName + keys::kProfileCompetition,
               IntText(m_variant->GetSelection()) + " " + IntText(m_class->GetSelection()));
  StorePlace(*this, keys::kOptionDialog);
  return true;
}

std::array<std::pair<const char *, wxTextCtrl *>, 5> OptionDlg::TextFields() const {
  return {{{keys::kFirstName, m_firstName},
           {keys::kName, m_name},
           {keys::kBirthday, m_birthday},
           {keys::kCallsign, m_callsign},
           {keys::kGlider, m_glider}}};
}

void OptionDlg::OnClose(wxCloseEvent &event) {
  // The close box keeps the place but not the edits; the default handling
  // then ends the dialog as cancelled.
  StorePlace(*this, keys::kOptionDialog);
  event.Skip();
}

}  // namespace hm
