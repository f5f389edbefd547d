#include "app/gui/QBSetupDlg.h"

#include <algorithm>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/valtext.h>

#include "app/QBIdentity.h"
#include "app/QBMainModel.h"
#include "instruments/FInstTypes.h"
#include "instruments/gui/FInstSetupForms.h"
#include "platform/serial/UComPort.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"

namespace {

constexpr int kHelpContext = 1000;

std::function<void()> g_settingsChanged;
std::function<void(int)> g_help;
int g_lastPage = 0;

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// Selects item `index`, or nothing when the list has no such item (a
// stored value outside the choices shows an empty list and stays).
void Select(wxChoice *choice, int index) {
  choice->SetSelection(index >= 0 && index < static_cast<int>(choice->GetCount()) ? index : wxNOT_FOUND);
}

// The selected item's index; -1 for none.
int Selected(const wxChoice *choice) { return choice->GetSelection(); }

// Replaces the items by the "|"-separated parts of language text `id`,
// keeping the selected index.
void ItemsFromText(wxChoice *choice, int id) {
  const int selected = choice->GetSelection();
  const std::string text = GetLangStr(id);
  choice->Clear();
  for (int i = 0, n = WordCount("|", text); i < n; ++i) choice->Append(W(ExtractWord("|", text, i)));
  Select(choice, selected);
}

// The index of the first entry carrying `number`; -1 when none does.
int IndexOf(const std::vector<int> &numbers, int number) {
  auto it = std::find(numbers.begin(), numbers.end(), number);
  return it == numbers.end() ? -1 : static_cast<int>(it - numbers.begin());
}

// The number the selected item carries; `none` when nothing is selected.
int Carried(const wxChoice *choice, const std::vector<int> &numbers, int none) {
  int i = choice->GetSelection();
  return i >= 0 && i < static_cast<int>(numbers.size()) ? numbers[static_cast<std::size_t>(i)] : none;
}

}  // namespace

TSetupForm::TSetupForm(wxWindow *owner) : llFormT<TSetupFormBase>(owner) {
  // The code is part of IGC file names: at most four letters or digits.
  edIgcCode->SetValidator(wxTextValidator(wxFILTER_ALPHANUMERIC));
  edIgcCode->SetMaxLength(4);

  cbVarioType->Bind(wxEVT_CHOICE, &TSetupForm::cbVarioTypeChange, this);
  cbVarioPort->Bind(wxEVT_CHOICE, &TSetupForm::cbVarioPortChange, this);
  cbOlcOpt->Bind(wxEVT_CHOICE, &TSetupForm::cbOLCoptChange, this);
  btnVarioSetup->Bind(wxEVT_BUTTON, &TSetupForm::btnVarioSetupClick, this);
  btnHelp->Bind(wxEVT_BUTTON, &TSetupForm::btnHelpClick, this);
  btnOk->Bind(wxEVT_BUTTON, &TSetupForm::btnOkClick, this);
  btnCancel->Bind(wxEVT_BUTTON, &TSetupForm::btnCancelClick, this);
  btnApply->Bind(wxEVT_BUTTON, &TSetupForm::DoApplySetup, this);
  Bind(wxEVT_CLOSE_WINDOW, &TSetupForm::FormClose, this);
  // Escape presses Cancel.
  SetEscapeId(btnCancel->GetId());
  // The translated captions set the size; the lists that are filled at
  // show have a fixed width, so the dialog keeps its size.
  GetSizer()->SetSizeHints(this);
  TranslateForm();
}

bool TSetupForm::TransferDataToWindow() {
  const qbGlobalsT &g = Globals();
  btnHelp->Enable(!g.HelpFile.empty());
  SetTitle(W(RemoveChars(GetTitle().utf8_string(), "&")));
  session_.Begin();

  const std::vector<std::string> &languages = LanguageModuleList();
  cbLanguage->Clear();
  for (const auto &entry : languages) cbLanguage->Append(W(entry));
  Select(cbLanguage, LanguageEntryIndex(languages, g.LanguageDll));

  const setupChoicesT current = CurrentSetupChoices();
  for (const auto &[choice, field] : ChoiceFields()) Select(choice, current.*field);
  ItemsFromText(cbIconSize, LangId(1159));

  std::vector<InstListItemT> models;
  FillInstrumentList(models);
  cbVarioType->Clear();
  modelTypes_.clear();
  for (const auto &m : models) {
    cbVarioType->Append(W(m.name));
    modelTypes_.push_back(m.instType);
  }
  // A type the list does not offer stays configured with nothing selected.
  Select(cbVarioType, IndexOf(modelTypes_, g.VarioType));
  session_.TypeChanged(Carried(cbVarioType, modelTypes_, -1));
  ApplyTypeRule();
  FillPortList();

  edIgcCode->ChangeValue(W(g.OlcCode.substr(0, 4)));
  ItemsFromText(cbGoogleEarth, LangId(1157));

  return llFormT<TSetupFormBase>::TransferDataToWindow();
}

void TSetupForm::FillPortList() {
  const int port = GetVarioPort();
  std::vector<ComPortItemT> ports;
  GetComPortList(ports, true);
  // A configured port that the system no longer lists is still offered.
  if (port > 0 && std::none_of(ports.begin(), ports.end(), [&](const ComPortItemT &p) { return p.port == port; }))
    ports.push_back({"COM" + std::to_string(port), port});
  ports.insert(ports.begin(), {GetLangStr(1124), 0});
  cbVarioPort->Clear();
  portNumbers_.clear();
  for (const auto &p : ports) {
    cbVarioPort->Append(W(p.text));
    portNumbers_.push_back(p.port);
  }
  Select(cbVarioPort, std::max(0, IndexOf(portNumbers_, port)));
}

void TSetupForm::ApplyTypeRule() {
  const int type = Globals().VarioType;
  btnVarioSetup->Enable(InstrumentSetupAvailable(type));
  // The contest group is the page's last: it comes and goes without moving
  // another group (a group moved by the layout kept its frame's controls
  // where they were, under the contest group or with a hole above them).
  grpOlc->Show(InstTypeDeliversIgc(type));
  tsGeneral->Layout();
}

std::vector<std::pair<wxChoice *, int setupChoicesT::*>> TSetupForm::ChoiceFields() const {
  using C = setupChoicesT;
  return {
      {cbSpeedbar, &C::SpeedBar},           {cbIconSize, &C::IconSize},         {cbStatusline, &C::StatusLine},
      {cbOlcOpt, &C::OlcMode},              {cbGoogleEarth, &C::GoogleEarthTrack}, {cbAltiUnit, &C::AltiUnit},
      {cbVarioUnit, &C::VarioUnit},         {cbDistUnit, &C::DistUnit},         {cbSpeedUnit, &C::SpeedUnit},
      {cbTempUnit, &C::TempUnit},           {cbCoordUnit, &C::CoordFormat},     {cbDateUnit, &C::DateFormat},
      {cbAltiScale, &C::ScaleAlti},         {cbVarioScale, &C::ScaleVario},     {cbSpeedScale, &C::ScaleSpeed},
      {cbTempScale, &C::ScaleTemp},         {cbTimeScale, &C::ScaleTime},       {cbPolVarioScale, &C::ScalePolVario},
      {cbPolSpeedScale, &C::ScalePolSpeed}, {cbPolRatioScale, &C::ScaleRatio},
  };
}

setupChoicesT TSetupForm::ReadChoices() const {
  setupChoicesT c;
  if (int i = Selected(cbLanguage); i >= 0) c.LanguageEntry = cbLanguage->GetString(static_cast<unsigned>(i)).utf8_string();
  for (const auto &[choice, field] : ChoiceFields()) c.*field = Selected(choice);
  c.VarioType = Carried(cbVarioType, modelTypes_, -1);
  c.Port = Carried(cbVarioPort, portNumbers_, 0);
  c.OlcCode = edIgcCode->GetValue().utf8_string();
  return c;
}

void TSetupForm::cbVarioTypeChange(wxCommandEvent &) {
  session_.TypeChanged(Carried(cbVarioType, modelTypes_, -1));
  ApplyTypeRule();
}

void TSetupForm::cbVarioPortChange(wxCommandEvent &) { session_.PortChanged(Carried(cbVarioPort, portNumbers_, 0)); }

void TSetupForm::cbOLCoptChange(wxCommandEvent &) { session_.OlcModeChanged(Selected(cbOlcOpt)); }

void TSetupForm::btnVarioSetupClick(wxCommandEvent &) { ExecuteInstrumentSetup(this); }

void TSetupForm::btnHelpClick(wxCommandEvent &) {
  if (g_help) g_help(kHelpContext);
}

void TSetupForm::ApplySetup() {
  if (session_.Apply(ReadChoices())) ShowMessage(GetLangStr(1101), MsgIconET::miInfoEC, MsgButtonsET::mbOkEC);
  // Queued: the main window redraws after the dialog's handler returned.
  // The handler installed when it runs is called, so a main window that
  // took its handler out meanwhile gets nothing.
  if (g_settingsChanged && wxTheApp) wxTheApp->CallAfter([] {
    if (g_settingsChanged) g_settingsChanged();
  });
}

void TSetupForm::DoApplySetup(wxCommandEvent &) { ApplySetup(); }

void TSetupForm::btnOkClick(wxCommandEvent &) {
  ApplySetup();
  EndWith(true);
}

void TSetupForm::btnCancelClick(wxCommandEvent &) { EndWith(false); }

// Closed by the window manager or Escape: as Cancel.
void TSetupForm::FormClose(wxCloseEvent &) { EndWith(false); }

void TSetupForm::EndWith(bool ok) {
  session_.Close(ok, ReadChoices());
  const int result = ok ? wxID_OK : wxID_CANCEL;
  if (IsModal()) {
    EndModal(result);
  } else {
    SetReturnCode(result);
    Hide();
  }
}

int ExecuteSetupDialog() {
  auto *dlg = new TSetupForm(nullptr);
  wxNotebook *pages = XRCCTRL(*dlg, "pctlPages", wxNotebook);
  if (g_lastPage >= 0 && g_lastPage < static_cast<int>(pages->GetPageCount())) pages->SetSelection(g_lastPage);
  const int result = dlg->ShowModal();
  g_lastPage = std::max(0, pages->GetSelection());
  dlg->Destroy();
  return result;
}

int ExecuteInstrumentSetup(wxWindow *owner) { return ExecuteInstSetupForm(owner, Globals().VarioType); }

bool InstrumentSetupAvailable(int instType) { return InstSetupFormAvailable(instType); }

void SetSettingsChangedHandler(std::function<void()> handler) { g_settingsChanged = std::move(handler); }

void SetSetupHelpHandler(std::function<void(int)> handler) { g_help = std::move(handler); }

int LastSetupPage() { return g_lastPage; }
