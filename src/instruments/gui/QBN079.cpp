/*
 * Builds the settings window of one instrument family: it creates the four documents and the eight
 * setup pages, then moves values between named controls and parameters through the N079Bindings
 * table. DoOnDataChange reads: it recomputes the display units and fills every bound row while
 * RefreshGuard holds Refreshing. DoOnEditChange writes: choice, slider, spin and focus-loss events
 * start it, and it converts the control's content and stores it with the configuration's update
 * lock held. Because Refreshing is set during the fill, control events raised by that fill are not
 * taken as user edits. A timer keeps the GPS page's clock fields current while that page is shown.
 */
#include "instruments/gui/QBN079.h"

#include "forms/TInstSetupN079Frame.h"
#include "instruments/N079/QBN079Waypoints.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"
#include "util/gui/UNumBinder.h"

#include <wx/slider.h>
#include <wx/spinbutt.h>

#include <sstream>

namespace {

// Sets Refreshing for a scope.
class RefreshGuard {
 public:
  // Saves the previous flag and restores it on exit, so nested guards and exceptions leave
  // Refreshing as it was before.
  explicit RefreshGuard(bool &flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~RefreshGuard() { flag_ = before_; }
  RefreshGuard(const RefreshGuard &) = delete;
  RefreshGuard &operator=(const RefreshGuard &) = delete;

 private:
  bool &flag_;
  bool before_;
};

// The lines of a language text as the items of a box.
void SetItemsFromText(wxWindow *window, int textId) {
  // Does nothing unless the control is a wxChoice. Each line of the text becomes one item, and a
  // trailing carriage return is removed so CRLF texts give clean items.
  auto *choice = dynamic_cast<wxChoice *>(window);
  if (!choice) return;
  choice->Clear();
  std::istringstream lines(GetLangStr(textId));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    choice->Append(wxString::FromUTF8(line));
  }
}

std::string ClockText(int hour, int minute, int second, bool twelve) {
  if (!twelve) return SafeFormat("%.2d:%.2d:%.2d", {hour, minute, second});
  // On the 12-hour clock, hour 0 shows as 12 AM, 13 as 1 PM and 12 as 12 PM.
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  return SafeFormat("%.2d:%.2d:%.2d %s", {h12, minute, second, hour < 12 ? "AM" : "PM"});
}

// The unit label of a number edit ("edVarioTherm" -> "lbVarioThermUnit").
std::string UnitLabelName(const char *control) { return "lb" + std::string(control + 2) + "Unit"; }
// The spin button of a number edit ("edVarioTherm" -> "spVarioTherm").
std::string SpinName(const char *control) { return "sp" + std::string(control + 2); }

// These are parameter numbers: one is passed to GetParam for the UTC offset and compared with a
// row's fa field, the other is read for the recording-time label.
constexpr int kFaUtcOffset = 19;
constexpr int kFaRecInterval = 17;

}  // namespace

TInstSetupN079Frame::TInstSetupN079Frame(wxWindow *parent) : TInstSetupFrame(parent) {
  (void)TInstN079ParamDefs::Instance();
  auto config = std::make_unique<InstN079ConfigCT>();
  // Any change reported by the configuration refills the controls through DoOnDataChange.
  config->OnChange = [this] { DoOnDataChange(); };
  SettingsDoc = std::move(config);
  WaypointsDoc = std::make_unique<InstN079WaypointsCT>();
  AirspacesDoc = std::make_unique<InstN079AirspacesCT>();
  ServiceDoc = std::make_unique<InstN079ServiceDataCT>();
  AttachDocuments();

  tsAlti = new TN079AltiPageBase(pcData);
  tsVario = new TN079VarioPageBase(pcData);
  tsSound = new TN079SoundPageBase(pcData);
  tsSpeed = new TN079SpeedPageBase(pcData);
  tsTemp = new TN079TempPageBase(pcData);
  tsGPS = new TN079GpsPageBase(pcData);
  tsInfo = new TN079InfoPageBase(pcData);
  tsMemory = new TN079MemoryPageBase(pcData);
  for (wxWindow *sheet : {tsAlti, tsVario, tsSound, tsSpeed, tsTemp, tsGPS, tsInfo, tsMemory}) AddSheet(sheet);

  SetItemsFromText(Control("cbAlti2Mode"), 1711);
  SetItemsFromText(Control("cbAlti3Mode"), 1257);
  SetItemsFromText(Control("cbVarioFilter"), 1710);
  SetItemsFromText(Control("cbVarioRaisePitch"), 1707);
  SetItemsFromText(Control("cbSpeedFormat"), 1713);
  // The text limits are set before the handlers are bound.
  for (const char *name : {"edPilotName", "edGliderType", "edGliderId"})
    if (auto *edit = dynamic_cast<wxTextCtrl *>(Control(name))) edit->SetMaxLength(kN079TextLen);
  // Handlers are bound after the choices are filled. The DoOnDataChange at the end then shows the
  // values under the guard, so none of them is reported as an edit.
  BindControls();
  Bind(wxEVT_TIMER, [this](wxTimerEvent &) { UpdateClock(); }, tmClock.GetId());
  DoOnDataChange();
}

wxWindow *TInstSetupN079Frame::Control(const char *name) const {
  // Searches the frame's descendant windows by name and gives null when none matches, which the
  // callers test through their checks or casts.
  return wxWindow::FindWindowByName(name, const_cast<TInstSetupN079Frame *>(this));
}

void TInstSetupN079Frame::BindControls() {
  for (const N079BindT &row : N079Bindings()) {
    wxWindow *control = Control(row.control);
    // Rows without a control and read-only rows get no handlers, so they never write back.
    if (!control || row.readOnly) continue;
    switch (row.kind) {
      case n079CtlKindET::ckChoiceEC:
        control->Bind(wxEVT_CHOICE, [this, control](wxCommandEvent &) { DoOnEditChange(control); });
        break;
      case n079CtlKindET::ckSliderEC:
        control->Bind(wxEVT_SLIDER, [this, control](wxCommandEvent &) { DoOnEditChange(control); });
        break;
      case n079CtlKindET::ckNumberEC:
        if (auto *spin = dynamic_cast<wxSpinButton *>(Control(SpinName(row.control).c_str()))) {
          // The spin button only carries up and down events: the wide range and the reset to 0
          // after each step keep it away from its limits.
          spin->SetRange(-10000, 10000);
          spin->SetValue(0);
          spin->Bind(wxEVT_SPIN_UP, [this, control](wxSpinEvent &) { Spin(control, 1); });
          spin->Bind(wxEVT_SPIN_DOWN, [this, control](wxSpinEvent &) { Spin(control, -1); });
        }
        // Number edits fall through so that they also commit on focus loss, like text edits.
        [[fallthrough]];
      case n079CtlKindET::ckTextEC:
        control->Bind(wxEVT_KILL_FOCUS, [this, control](wxFocusEvent &event) {
          // Skip lets the default focus handling still run.
          event.Skip();
          DoOnEditChange(control);
        });
        break;
    }
  }
}

void TInstSetupN079Frame::Spin(wxWindow *edit, int steps) {
  const N079BindT *row = FindN079Binding(edit->GetName().utf8_string());
  auto *text = dynamic_cast<wxTextCtrl *>(edit);
  // Disabled edits do not spin; FillRow disables those whose parameter is absent.
  if (!row || !text || !edit->IsEnabled()) return;
  const N079ValueT now = N079ReadBinding(Config(), *row);
  // The stored value in base units and the field description for the current display units are
  // handed to SpinNumField. The edit is then committed like a typed change.
  SpinNumField(text, N079NumField(*row, display_), steps, now.base);
  DoOnEditChange(edit);
  if (auto *spin = dynamic_cast<wxSpinButton *>(Control(SpinName(row->control).c_str()))) spin->SetValue(0);
}

int TInstSetupN079Frame::GetInstType() {
  const InstN079ConfigCT &config = Config();
  // When both parameter lists are empty, the type is 0 without asking the configuration.
  return config.Params.PA.empty() && config.Params.FA.empty() ? 0 : config.GetInstType();
}

void TInstSetupN079Frame::RefreshPages(bool all) {
  TInstSetupFrame::RefreshPages(all);
  DoOnDataChange();
}

void TInstSetupN079Frame::FillPageTree(wxTreeCtrl *tree) {
  TInstSetupFrame::FillPageTree(tree);
  InstBaseCT *settings = SettingsDoc.get();
  const wxTreeItemId root = AddPage(tree, {}, 1120, 17, tsEmpty, nullptr);
  const wxTreeItemId setup = AddPage(tree, root, 1125, 16, tsEmpty, nullptr);
  const wxTreeItemId alti = AddPage(tree, setup, 1240, 0, tsAlti, settings);
  const wxTreeItemId vario = AddPage(tree, setup, 1260, 1, tsVario, settings);
  AddPage(tree, vario, 1264, 2, tsSound, settings);
  // Sound is placed under Vario, and that branch is expanded; the Alti page is selected at the
  // end.
  tree->Expand(vario);
  AddPage(tree, setup, 1360, 3, tsSpeed, settings);
  AddPage(tree, setup, 1361, 4, tsTemp, settings);
  AddPage(tree, setup, 1699, 5, tsGPS, settings);
  AddPage(tree, setup, 1300, 7, tsInfo, settings);
  AddPage(tree, setup, 1280, 8, tsMemory, settings);
  AddPage(tree, root, 1367, 11, tsWaypoint, WaypointsDoc.get());
  AddPage(tree, root, 1622, 12, tsAirspace, AirspacesDoc.get());
  AddPage(tree, root, 1369, 13, tsService, ServiceDoc.get());
  tree->SelectItem(alti);
}

void TInstSetupN079Frame::SetLabelText(const char *name, const std::string &text) {
  if (auto *label = dynamic_cast<wxStaticText *>(Control(name))) label->SetLabel(wxString::FromUTF8(text));
}

void TInstSetupN079Frame::FillRow(const N079BindT &row) {
  wxWindow *control = Control(row.control);
  if (!control) return;
  const N079ValueT value = N079ReadBinding(Config(), row);
  // Mirrors and locked boxes stay disabled; the rest follow their parameter.
  control->Enable(value.present && !row.readOnly);
  switch (row.kind) {
    case n079CtlKindET::ckChoiceEC:
      if (auto *choice = dynamic_cast<wxChoice *>(control)) {
        // An index outside the choice's items shows no selection instead of a wrong item.
        const bool listed = value.present && value.index >= 0 && value.index < static_cast<int>(choice->GetCount());
        choice->SetSelection(listed ? value.index : wxNOT_FOUND);
      }
      break;
    case n079CtlKindET::ckSliderEC:
      // An absent value moves the slider to its minimum.
      if (auto *slider = dynamic_cast<wxSlider *>(control)) slider->SetValue(value.present ? value.index : slider->GetMin());
      break;
    case n079CtlKindET::ckTextEC:
      // ChangeValue, unlike SetValue, sends no text event.
      if (auto *edit = dynamic_cast<wxTextCtrl *>(control)) edit->ChangeValue(wxString::FromUTF8(value.text));
      break;
    case n079CtlKindET::ckNumberEC:
      if (auto *edit = dynamic_cast<wxTextCtrl *>(control)) {
        if (value.present)
          ShowNumField(edit, N079NumField(row, display_), value.base);
        else
          edit->ChangeValue(wxString());
      }
      // The spin button follows the edit's presence. Vario and stall fields also get their unit
      // labels rewritten from the display units.
      if (wxWindow *spin = Control(SpinName(row.control).c_str())) spin->Enable(value.present);
      if (row.conv == n079ConvET::ncVarioEC) SetLabelText(UnitLabelName(row.control).c_str(), display_.varioLabel);
      if (row.conv == n079ConvET::ncStallEC) SetLabelText(UnitLabelName(row.control).c_str(), display_.speedLabel);
      break;
  }
}

void TInstSetupN079Frame::DoOnDataChange() {
  RefreshGuard guard(Refreshing);
  // The units first: the values that depend on them follow.
  display_ = N079DisplayFor(Config());
  for (const N079BindT &row : N079Bindings()) FillRow(row);

  // The tone simulation is not offered for this family.
  for (const char *name : {"lbVarioSimVal", "trbVarioSimVal", "lbVarioSimOut", "cbVarioSimOut", "lbVarioSimValue",
                           "pnlVarioSimOut"})
    if (wxWindow *control = Control(name)) control->Disable();

  const N079ValueT timeUnit = N079ReadBinding(Config(), *FindN079Binding("cbTimeUnit"));
  // Index 1 of the time-unit choice selects the 12-hour clock that UpdateClock uses.
  time12_ = timeUnit.present && timeUnit.index == 1;

  const TInstN079Param *interval = Config().GetParam(kFaRecInterval);
  // The recording-time label is empty when the interval parameter is missing or has no value.
  SetLabelText("lbRecTime", interval && interval->HasValue() ? N079RecTimeText(interval->AsByte()) : std::string());

  const N079InfoT info = N079InfoFor(Config());
  for (auto [name, text] : {std::pair{"edInstNum", &info.serial}, std::pair{"edInstType", &info.typeName},
                            std::pair{"edInstVerSW", &info.firmware}})
    if (auto *edit = dynamic_cast<wxTextCtrl *>(Control(name))) edit->ChangeValue(wxString::FromUTF8(*text));
  // tsMemory is laid out again after the label and edit texts above have changed.
  if (tsMemory) tsMemory->Layout();
}

void TInstSetupN079Frame::DoOnEditChange(wxWindow *sender) {
  // Ignored while the controls are being filled, for a null sender, and while the window is being
  // destroyed.
  if (Refreshing || !sender || IsBeingDeleted()) return;
  const N079BindT *row = FindN079Binding(sender->GetName().utf8_string());
  if (!row) return;
  N079ValueT value;
  value.present = true;
  switch (row->kind) {
    case n079CtlKindET::ckChoiceEC:
      if (auto *choice = dynamic_cast<wxChoice *>(sender)) value.index = choice->GetSelection();
      break;
    case n079CtlKindET::ckSliderEC:
      if (auto *slider = dynamic_cast<wxSlider *>(sender)) value.index = slider->GetValue();
      break;
    case n079CtlKindET::ckTextEC:
      if (auto *edit = dynamic_cast<wxTextCtrl *>(sender)) value.text = edit->GetValue().utf8_string();
      break;
    case n079CtlKindET::ckNumberEC: {
      auto *edit = dynamic_cast<wxTextCtrl *>(sender);
      // Disabled number edits are never written back.
      if (!edit || !sender->IsEnabled()) return;
      // A refused text has told the user; the parameter keeps its value.
      const std::optional<double> read = ReadNumField(edit, N079NumField(*row, display_));
      if (!read) return;
      value.base = *read;
      break;
    }
  }
  InstN079ConfigCT &config = Config();
  // The catch releases the lock before rethrowing, so a failing write cannot leave the
  // configuration locked.
  config.SetUpdateLock(true);
  try {
    N079WriteBinding(config, *row, value);
  } catch (...) {
    config.SetUpdateLock(false);
    throw;
  }
  // A changed UTC offset updates the clock fields at once, not at the next timer tick.
  if (row->fa == kFaUtcOffset) UpdateClock();
  // Releasing the lock refills the pages with the stored values.
  config.SetUpdateLock(false);
  Changed(sender);
}

void TInstSetupN079Frame::UpdateClock() {
  // Runs only while the GPS page is the active sheet; otherwise the timer's tick does nothing.
  if (!tsGPS || ActiveSheet() != tsGPS) return;
  const std::time_t now = Now();
  std::tm utc{};
  // gmtime_r fills utc in UTC, with the year counted from 1900 and the month from 0; hence the
  // +1900 and +1 below.
  gmtime_r(&now, &utc);
  const TInstN079Param *offsetParam = Config().GetParam(kFaUtcOffset);
  // A missing or empty offset parameter means no shift.
  const int offset = offsetParam && offsetParam->HasValue() ? offsetParam->AsShortInt() : 0;
  // Only the hour goes through N079LocalHour; the local time reuses UTC's minutes and seconds.
  const int localHour = N079LocalHour(utc.tm_hour, offset);
  auto set = [this](const char *name, const std::string &text) {
    if (auto *edit = dynamic_cast<wxTextCtrl *>(Control(name))) edit->ChangeValue(wxString::FromUTF8(text));
  };
  set("edGpsTimeUTC", ClockText(utc.tm_hour, utc.tm_min, utc.tm_sec, time12_));
  set("cbGpsDate", SafeFormat("%.4d-%.2d-%.2d", {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday}));
  set("edGpsTime", ClockText(localHour, utc.tm_min, utc.tm_sec, time12_));
}
