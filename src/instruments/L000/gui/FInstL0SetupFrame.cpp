/*
 * Implements the settings frame: a notebook whose controls map one-to-one to the fields of
 * L0FieldTable, plus an information grid, a tone-simulation page and a raw-memory panel. Edits
 * flow one way. A control event calls Collect, which builds an L0ValuesT from values_ and the
 * controls, and WriteL0Group writes one group. The document's OnChange then calls DataChange,
 * which rereads all values and refills all controls with updating_ set, so the refills do not
 * write back. The audio thread is made in the constructor, started on the first visit to the
 * acoustic page, silenced when that page is left, and reset in the destructor.
 */
#include "instruments/L000/gui/FInstL0SetupFrame.h"

#include "app/QBCnvLib.h"
#include "instruments/FInstTimings.h"
#include "instruments/gui/FInstToneSlider.h"
#include "platform/langmod/ULangLib.h"
#include "util/UMulDiv.h"
#include "util/gui/UDeferredCall.h"
#include "util/gui/UNumBinder.h"
#include "util/gui/UWinLib.h"

#include <wx/artprov.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdio>

namespace {

using F = L0FieldET;
using G = L0GroupET;

// The slider: hundredths of m/s; Up and Page Up raise the value.
constexpr int kSimMin = -100, kSimMax = 1200, kSimPage = 100, kSimLine = 10;
// The value edit is enabled only for the action address or for addresses from kSpecMemoryFrom up.
constexpr uint16_t kSpecActionAddr = 0x000A;
constexpr uint16_t kSpecMemoryFrom = 0xF800;

// Read once, when the constructor builds the thread's deps, so a later SetTonePlayer does not
// reach an existing frame.
TonePlayerIntf *g_player = nullptr;

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// The edits and their spin buttons.
struct SpinT {
  F field;
  const char *spin;
};
constexpr SpinT kSpins[] = {
    {F::edVarioTone, "spinVarioTone"},   {F::edVarioHyst, "spinVarioHyst"},     {F::edVarioAlarm, "spinVarioAlarm"},
    {F::edSpeedComp, "spinSpeedComp"},   {F::edStallAlarm, "spinStallAlarm"},   {F::edFinalWind, "spinFinalWind"},
    {F::edGpsInterval, "spinGpsInterval"},
};

// The program's vario and speed units set to the frame's while it lives.
class ScopedUnits {
 public:
  // Saves the program's units and restores them in the destructor, even on an exception. The
  // unit-string helpers then format in the frame's units without changing the program's.
  ScopedUnits(int vario, int speed) : saved_(Units()) {
    Units().VarioUnit = static_cast<uint8_t>(vario);
    Units().SpeedUnit = static_cast<uint8_t>(speed);
  }
  ~ScopedUnits() { Units() = saved_; }

 private:
  qbUnitsT saved_;
};

// Re-setting the items drops the selection, so the old index is restored when it is still in
// range.
void SetItems(wxChoice *box, const std::vector<std::string> &items) {
  const int sel = box->GetSelection();
  wxArrayString a;
  for (const auto &s : items) a.Add(W(s));
  box->Set(a);
  if (sel >= 0 && sel < static_cast<int>(items.size())) box->SetSelection(sel);
}

// Accepts only digits and uppercase A to F: "0A" passes, "0a" and "" do not.
bool IsHexText(const wxString &s) {
  if (s.empty()) return false;
  for (wxUniChar c : s)
    if (!wxIsxdigit(c) || (c >= 'a' && c <= 'f')) return false;
  return true;
}

}  // namespace

void TfmeSetup::SetTonePlayer(TonePlayerIntf *player) { g_player = player; }

TfmeSetup::TfmeSetup(wxWindow *parent) : llFormT<TfmeSetupBase>(parent) {
  // controls_ is indexed by field; each control named in the table must exist.
  for (const L0FieldDefT &d : L0FieldTable()) {
    controls_[static_cast<size_t>(d.field)] = FindWindow(d.control);
    wxASSERT_MSG(controls_[static_cast<size_t>(d.field)], d.control);
  }
  grInfo_ = new wxGrid(tsInfo, wxID_ANY);
  grInfo_->SetName("grInfo");
  wxXmlResource::Get()->AttachUnknownControl("grInfo", grInfo_, tsInfo);
  // The grid starts with 6 rows. FillInfoGrid adds rows when needed and never removes any.
  grInfo_->CreateGrid(6, 2);
  grInfo_->SetRowLabelSize(0);
  grInfo_->SetColLabelSize(0);
  grInfo_->EnableEditing(false);
  grInfo_->DisableDragRowSize();

  // The simulation slider draws its ticks and the thresholds' marks.
  slider_ = new InstToneSliderCT(tbsAcoustic, wxID_ANY, kSimMin, kSimMax, 0, wxDefaultPosition, wxSize(420, 40));
  slider_->SetName("trbVarioSimVal");
  slider_->SetPageSize(kSimPage);
  slider_->SetLineSize(kSimLine);
  wxXmlResource::Get()->AttachUnknownControl("pnVarioSlider", slider_, tbsAcoustic);


  AudioThreadCT::Deps deps;
  deps.player = g_player;
  deps.dispatcher = &dispatcher_;
  // The thread gets the player from g_player as it is at this moment.
  thread_ = std::make_unique<AudioL0ThreadCT>(true, deps);

  BindControls();
  // An empty document starts with a first refresh, so every control is filled before the frame is
  // shown.
  SetData(std::make_unique<InstL0SysDataCT>());
  TranslateForm();
}

TfmeSetup::~TfmeSetup() {
  // The callback is detached first, so the document cannot call back into a destroyed frame. The
  // tone callback is cleared before the thread goes inactive.
  if (data_) data_->OnChange = nullptr;
  if (thread_) {
    thread_->SetOnTone(nullptr);
    thread_->SetActive(false);
  }
  // The thread's destructor ends and joins it.
  thread_.reset();
}

void TfmeSetup::SetData(std::unique_ptr<InstL0SysDataCT> data) {
  // The old document's callback is cleared before the document is released.
  if (data_) data_->OnChange = nullptr;
  data_ = std::move(data);
  // Any OnChange the new document already had is kept and called at the end of each refresh.
  prevChange_ = std::move(data_->OnChange);
  data_->OnChange = [this] { DataChange(); };
  DataChange();
}

// Returns nullptr for fields without a spin button.
wxSpinButton *TfmeSetup::Spin(L0FieldET field) const {
  for (const SpinT &s : kSpins)
    if (s.field == field) return static_cast<wxSpinButton *>(FindWindow(s.spin));
  return nullptr;
}

void TfmeSetup::BindControls() {
  for (const L0FieldDefT &d : L0FieldTable()) {
    wxWindow *w = controls_[static_cast<size_t>(d.field)];
    const G group = d.group;
    if (auto *box = dynamic_cast<wxChoice *>(w)) {
      // Unit, recording and GPS choices write their own groups through their handlers; every other
      // choice writes its table group.
      box->Bind(wxEVT_CHOICE, [this, group, w, f = d.field](wxCommandEvent &) {
        switch (f) {
          case F::cbVarioUnit: DoOnVarioUnitChange(); break;
          case F::cbSpeedUnit: DoOnSpeedUnitChange(); break;
          case F::cbRecInterv:
          case F::cbRecMode: DoOnRecModeChange(); break;
          case F::cbGpsDisp: DoOnGpsOnChange(); break;
          default: DoOnChange(group, w);
        }
      });
    } else if (auto *check = dynamic_cast<wxCheckBox *>(w)) {
      check->Bind(wxEVT_CHECKBOX, [this, group, w](wxCommandEvent &) { DoOnChange(group, w); });
    } else if (auto *edit = dynamic_cast<wxTextCtrl *>(w)) {
      // editing_ marks the edit being typed in, so the refresh after the write leaves its text
      // alone and Collect reads only that edit.
      edit->Bind(wxEVT_TEXT, [this, group, w](wxCommandEvent &) {
        editing_ = w;
        DoOnChange(group, w);
        editing_ = nullptr;
      });
      // Leaving the edit shows its value as stored.
      edit->Bind(wxEVT_KILL_FOCUS, [this, f = d.field](wxFocusEvent &e) {
        e.Skip();
        // Deferred until the focus change is over, and skipped while a refresh is running.
        CallAfterOn(*this, [this, f] {
          if (!updating_) FillField(f);
        });
      });
    }
  }
  for (const SpinT &s : kSpins) {
    auto *spin = static_cast<wxSpinButton *>(FindWindow(s.spin));
    // The wide range keeps the spin button from stopping at a limit. Each event is vetoed and
    // turned into one step of DoOnSpin.
    spin->SetRange(-1000000, 1000000);
    spin->Bind(wxEVT_SPIN_UP, [this, f = s.field](wxSpinEvent &e) {
      e.Veto();
      DoOnSpin(f, 1);
    });
    spin->Bind(wxEVT_SPIN_DOWN, [this, f = s.field](wxSpinEvent &e) {
      e.Veto();
      DoOnSpin(f, -1);
    });
  }
  cbVarioSimOut->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { DoOnVarioSimOutChange(); });
  slider_->Bind(wxEVT_SLIDER, [this](wxCommandEvent &) { DoOnVarioSimValChange(); });
  pcSetup->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &TfmeSetup::DoOnPageChanged, this);
  // Selecting an info cell clears both special edits and re-evaluates which special controls are
  // enabled.
  grInfo_->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent &e) {
    e.Skip();
    edSpecAddr->ChangeValue("");
    edSpecValue->ChangeValue("");
    DoOnEdSpecAddrChange();
  });
  edSpecAddr->Bind(wxEVT_TEXT, [this](wxCommandEvent &) {
    edSpecValue->ChangeValue("");
    DoOnEdSpecAddrChange();
  });
  edSpecValue->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { DoOnEdSpecValueChange(); });
  bnSpecReceive->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBnSpecReceiveClick(); });
  bnSpecSend->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBnSpecSendClick(); });
}

// ---- Refresh ---------------------------------------------------------------------

void TfmeSetup::FillField(L0FieldET field) {
  wxWindow *w = controls_[static_cast<size_t>(field)];
  const double v = values_[field];
  if (auto *box = dynamic_cast<wxChoice *>(w)) {
    const int i = static_cast<int>(v);
    // A stored index outside the item list shows no selection.
    box->SetSelection(i >= 0 && i < static_cast<int>(box->GetCount()) ? i : wxNOT_FOUND);
  } else if (auto *check = dynamic_cast<wxCheckBox *>(w)) {
    check->SetValue(v != 0);
  } else if (auto *edit = dynamic_cast<wxTextCtrl *>(w)) {
    // The edit being typed in is not overwritten, so the user's text and caret stay.
    if (w == editing_) return;
    if (field == F::edPilot) {
      edit->ChangeValue(W(values_.pilot));
    } else {
      ShowNumField(edit, Field(field), v);
    }
  }
}

void TfmeSetup::DataChange() {
  // Set for the whole refresh: the change handlers return early on it, so filling controls writes
  // nothing back.
  updating_ = true;
  const InstL0SysDataCT &doc = *data_;
  const int type = doc.GetInstType();
  values_ = ReadL0Values(doc);
  // A negative index, meaning no selection, falls back to unit 0.
  varioUnit_ = std::max(values_.Index(F::cbVarioUnit), 0);
  speedUnit_ = std::max(values_.Index(F::cbSpeedUnit), 0);

  // Items that depend on the model and the units, before the selections.
  SetItems(cbVarioGain, L0PitchItems(varioUnit_));
  SetItems(cbRecInterv, L0IntervalItems(type));
  const bool gps = L0HasGpsPage(type);
  SetGpsPageVisible(gps);
  SetItems(cbGpsDisp, L0GpsDispItems(type));
  const int gpsDisp = values_.Index(F::cbGpsDisp);
  SetItems(cbGpsDisp1, L0GpsPhaseItems(type, gpsDisp));
  SetItems(cbGpsDisp2, L0GpsPhaseItems(type, gpsDisp));

  const wxColour normal = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  for (const L0FieldDefT &d : L0FieldTable()) {
    FillField(d.field);
    wxWindow *w = controls_[static_cast<size_t>(d.field)];
    // Fields that L0FieldModified flags get ModifiedColour; a control is repainted only when its
    // colour actually changes.
    const wxColour colour = L0FieldModified(doc, d.field) ? ModifiedColour() : normal;
    if (w->GetBackgroundColour() != colour) {
      w->SetBackgroundColour(colour);
      w->Refresh();
    }
  }

  // Firmware gate.
  const bool extras = L0HasToneExtras(doc);
  // The hysteresis, scale and gain controls are enabled only when L0HasToneExtras holds.
  for (wxWindow *w : std::initializer_list<wxWindow *>{lbVarioHyst, edVarioHyst, spinVarioHyst, lbVarioHystUnit,
                                                       lbVarioScale, cbVarioScale, lbVarioGain, cbVarioGain})
    w->Enable(extras);

  // The first refresh selects output 2 and applies it to the thread and the picture.
  if (cbVarioSimOut->GetSelection() == wxNOT_FOUND) {
    cbVarioSimOut->SetSelection(2);
    DoOnVarioSimOutChange();
  }

  // The phase boxes need the GPS page and a display choice beyond the first item.
  const bool phases = gps && cbGpsDisp->GetSelection() > 0;
  for (wxWindow *w : std::initializer_list<wxWindow *>{lbGpsDisp1, cbGpsDisp1, lbGpsDisp2, cbGpsDisp2})
    w->Enable(phases);

  SetUnitLabels();
  FillInfoGrid();
  const auto seconds = L0IntervalSeconds(type);
  const int interval = values_.Index(F::cbRecInterv);
  // The selected interval indexes the model's seconds table; with no selection, 0 is passed.
  lbRecTime->SetLabel(W(L0RecTimeText(doc.GetMemorySize(), interval >= 0 ? seconds[static_cast<size_t>(interval)] : 0,
                                      values_.Index(F::cbRecMode))));
  UpdateToneThread();
  UpdateSimValue();
  Layout();
  updating_ = false;
  // The chained callback runs after updating_ is cleared.
  if (prevChange_) prevChange_();
}

void TfmeSetup::SetUnitLabels() {
  ScopedUnits units(varioUnit_, speedUnit_);
  for (wxStaticText *l : {lbVarioToneUnit, lbVarioHystUnit, lbVarioAlarmUnit}) l->SetLabel(W(VarioUnitStr()));
  for (wxStaticText *l : {lbStallUnit, lbFinalWindUnit}) l->SetLabel(W(SpeedUnitStr()));
}

void TfmeSetup::SetGpsPageVisible(bool visible) {
  // gpsShown_ records whether the page is in the notebook, since a removed page stays alive and
  // only hidden.
  if (visible == gpsShown_) return;
  if (visible) {
    // Back in its place before the information page.
    pcSetup->InsertPage(static_cast<size_t>(PageIndexOf(tsInfo)), tsGps, TranslateStr(" {1362,GPS} "));
    tsGps->Show();
  } else {
    pcSetup->RemovePage(static_cast<size_t>(PageIndexOf(tsGps)));
    tsGps->Hide();
  }
  gpsShown_ = visible;
}

// Returns -1 for a page that is not in the notebook, such as a removed GPS or error page.
int TfmeSetup::PageIndexOf(wxWindow *page) const {
  for (size_t i = 0; i < pcSetup->GetPageCount(); ++i)
    if (pcSetup->GetPage(i) == page) return static_cast<int>(i);
  return -1;
}

void TfmeSetup::ShowErrorPage(bool show) {
  const int at = PageIndexOf(tsError);
  if (show) {
    // The error page is appended at the end, and only when it is missing.
    if (at < 0) pcSetup->AddPage(tsError, TranslateStr(" {1949,Error} "));
    tsError->Show();
    SelectPage(tsError);
  } else if (at >= 0) {
    pcSetup->RemovePage(static_cast<size_t>(at));
    tsError->Hide();
  }
}

void TfmeSetup::SelectPage(wxWindow *page) {
  const int at = PageIndexOf(page);
  if (at >= 0) pcSetup->SetSelection(static_cast<size_t>(at));
}

void TfmeSetup::FillInfoGrid() {
  const auto rows = L0InfoRows(*data_);
  if (grInfo_->GetNumberRows() < static_cast<int>(rows.size()))
    grInfo_->AppendRows(static_cast<int>(rows.size()) - grInfo_->GetNumberRows());
  for (size_t r = 0; r < rows.size(); ++r) {
    SetGridCell(grInfo_, 0, static_cast<int>(r), rows[r].first, false);
    SetGridCell(grInfo_, 1, static_cast<int>(r), rows[r].second, false);
  }
  grInfo_->AutoSizeColumns();
}

// ---- Writes ------------------------------------------------------------------------

L0ValuesT TfmeSetup::Collect() const {
  L0ValuesT v = values_;
  for (const L0FieldDefT &d : L0FieldTable()) {
    wxWindow *w = controls_[static_cast<size_t>(d.field)];
    if (auto *box = dynamic_cast<wxChoice *>(w)) {
      // A choice is stored as its selection index, -1 when nothing is selected.
      v[d.field] = box->GetSelection();
    } else if (auto *check = dynamic_cast<wxCheckBox *>(w)) {
      v[d.field] = check->GetValue() ? 1 : 0;
    } else if (auto *edit = dynamic_cast<wxTextCtrl *>(w)) {
      if (d.field == F::edPilot) {
        v.pilot = edit->GetValue().utf8_string();
      } else if (w == editing_) {
        // Only the edit being typed in is read: the others keep the stored
        // value, which a round trip through a rounded display would move.
        if (auto read = ReadNumField(edit, Field(d.field), false)) v[d.field] = *read;
      }
    }
  }
  return v;
}

void TfmeSetup::DoOnChange(L0GroupET group, wxWindow *) {
  // Events raised by the refresh itself are ignored.
  if (updating_) return;
  WriteL0Group(*data_, group, Collect());
}

void TfmeSetup::DoOnVarioUnitChange() {
  if (updating_) return;
  // The refresh that follows the write refills the pitch box, the edits,
  // the unit labels and the slider's read-out in the new unit.
  WriteL0Group(*data_, G::lgVarioEC, Collect());
}

void TfmeSetup::DoOnSpeedUnitChange() {
  if (updating_) return;
  WriteL0Group(*data_, G::lgSpeedTempEC, Collect());
}

void TfmeSetup::DoOnRecModeChange() {
  if (updating_) return;
  WriteL0Group(*data_, G::lgRecordEC, Collect());
}

void TfmeSetup::DoOnGpsOnChange() {
  if (updating_) return;
  WriteL0Group(*data_, G::lgGpsEC, Collect());
}

void TfmeSetup::DoOnSpin(L0FieldET field, int steps) {
  auto *edit = static_cast<wxTextCtrl *>(controls_[static_cast<size_t>(field)]);
  // A disabled edit ignores the spin, for example the hysteresis edit without the tone extras.
  if (!edit->IsEnabled()) return;
  // SetValue fires the edit's change event, which writes the byte.
  SpinNumField(edit, Field(field), steps, values_[field]);
}

// ---- Tone simulation -------------------------------------------------------------

void TfmeSetup::UpdateToneThread() {
  const L0ToneParamsT p = L0ToneParams(values_);
  thread_->OnThreshold = p.onThreshold;
  thread_->OffDelta = p.offDelta;
  thread_->SetGain(p.gain);
  thread_->SetBeepStyle(p.beepStyle);
  // With no output selected, output 0 is used.
  thread_->ToneOutput = static_cast<uint8_t>(std::max(cbVarioSimOut->GetSelection(), 0));
  std::vector<ToneSliderMarkT> marks = {{0, *wxBLACK}, {p.onThreshold, wxColour(0, 160, 0)}};
  // The switch-off mark only where the pre-switch-off value exists.
  if (edVarioHyst->IsEnabled()) marks.push_back({p.onThreshold + p.offDelta, wxColour(0, 0, 224)});
  slider_->SetMarks(std::move(marks));
}

void TfmeSetup::UpdateSimValue() {
  const int vario = slider_->GetValue();
  ScopedUnits units(varioUnit_, speedUnit_);
  // The slider value is divided by 10 for the formatter, with 0 decimals in vario unit 1 and 2
  // otherwise. Positive values show red, negative ones blue.
  lbVarioSimValue->SetLabel(W(VarioToStrDec(vario / 10.0, varioUnit_ == 1 ? 0 : 2, true, true)));
  const wxColour colour = vario > 0   ? *wxRED
                          : vario < 0 ? *wxBLUE
                                      : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  lbVarioSimValue->SetForegroundColour(colour);
  lbVarioSimValue->Refresh();
}

void TfmeSetup::DoOnVarioSimOutChange() {
  const int out = std::max(cbVarioSimOut->GetSelection(), 0);
  thread_->ToneOutput = static_cast<uint8_t>(out);
  // The output's picture: off, PC speaker, sound system.
  static const wxArtID kPictures[3] = {wxART_CROSS_MARK, wxART_INFORMATION, wxART_TIP};
  // Outputs beyond 2 reuse the third picture.
  imgVarioSim->SetBitmap(wxArtProvider::GetBitmap(kPictures[std::min(out, 2)], wxART_OTHER, wxSize(24, 24)));
}

void TfmeSetup::DoOnVarioSimValChange() {
  const L0ToneParamsT p = L0ToneParams(values_);
  thread_->OnThreshold = p.onThreshold;
  thread_->OffDelta = p.offDelta;
  // Thresholds are refreshed from values_ together with the value, so the thread compares against
  // the current settings.
  thread_->SetVario(slider_->GetValue());
  UpdateSimValue();
}

void TfmeSetup::DoOnPageChanged(wxBookCtrlEvent &event) {
  event.Skip();
  const int sel = event.GetSelection();
  // Enter and exit run only on a change of state, tracked in acousticActive_.
  const bool acoustic = sel >= 0 && pcSetup->GetPage(static_cast<size_t>(sel)) == tbsAcoustic;
  if (acoustic && !acousticActive_) tbsAcousticEnter();
  if (!acoustic && acousticActive_) tbsAcousticExit();
}

void TfmeSetup::tbsAcousticEnter() {
  acousticActive_ = true;
  thread_->SetOnTone([this](int frequency, int duration) { DoOnTone(frequency, duration); });
  UpdateToneThread();
  thread_->SetVario(slider_->GetValue());
  // The thread is started only once; later visits only activate it.
  if (!threadStarted_) {
    thread_->Start();
    threadStarted_ = true;
  }
  thread_->SetActive(true);
}

void TfmeSetup::tbsAcousticExit() {
  acousticActive_ = false;
  // The tone callback is cleared before the thread goes inactive, and the output panel is set back
  // to the face colour.
  thread_->SetOnTone(nullptr);
  thread_->SetActive(false);
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  if (pnVarioSimOut->GetBackgroundColour() != face) {
    pnVarioSimOut->SetBackgroundColour(face);
    pnVarioSimOut->Refresh();
  }
}

void TfmeSetup::DoOnTone(int frequency, int) {
  wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  if (frequency > 0) {
    // c = value*128/1200, so 600 gives 64 and the colour (191, 64, 64), and 0 gives (127, 128,
    // 128). A frequency of 0 shows the face colour.
    const int c = MulDiv(slider_->GetValue(), 128, 1200);
    colour = wxColour(static_cast<unsigned char>(127 + c), static_cast<unsigned char>(128 - c),
                      static_cast<unsigned char>(128 - c));
  }
  if (pnVarioSimOut->GetBackgroundColour() != colour) {
    pnVarioSimOut->SetBackgroundColour(colour);
    pnVarioSimOut->Refresh();
  }
}

// ---- Special panel -------------------------------------------------------------

long TfmeSetup::SpecAddress() const {
  unsigned long a = 0;
  const wxString text = edSpecAddr->GetValue().Trim().Trim(false);
  // Blank text, text that is not hex, or a value above 0xFFFF gives -1.
  if (text.empty() || !text.ToULong(&a, 16) || a > 0xFFFF) return -1;
  return static_cast<long>(a);
}

void TfmeSetup::DoOnEdSpecAddrChange() {
  const long a = SpecAddress();
  const bool value = a == kSpecActionAddr || a >= kSpecMemoryFrom;
  lbSpecValue->Enable(value);
  edSpecValue->Enable(value);
  // Receiving needs a memory address and a configured port.
  bnSpecReceive->Enable(a >= kSpecMemoryFrom && port_ > 0);
  DoOnEdSpecValueChange();
}

void TfmeSetup::DoOnEdSpecValueChange() {
  const wxString v = edSpecValue->GetValue();
  // Sending needs an enabled value of one or two uppercase hex digits and a port.
  bnSpecSend->Enable(port_ > 0 && edSpecValue->IsEnabled() && IsHexText(v) && v.length() <= 2);
}

void TfmeSetup::DoOnBnSpecReceiveClick() {
  const long a = SpecAddress();
  // Rejects the invalid -1 as well as address 0.
  if (a <= 0) {
    edSpecValue->ChangeValue("??");
    return;
  }
  // The address is rewritten as four uppercase hex digits before the transfer.
  edSpecAddr->ChangeValue(wxString::Format("%.4lX", a));
  TDlgInstL0Com dlg("COM" + std::to_string(port_), 81);
  uint8_t value = 255;  // no answer
  // Without a connection, or after a cancel, 255 is shown.
  if (dlg.Connect() && !dlg.IsCancelled()) value = dlg.ReadByte(static_cast<uint16_t>(a));
  dlg.Finish();
  edSpecValue->ChangeValue(wxString::Format("%.2X", value));
  DoOnEdSpecValueChange();
}

void TfmeSetup::DoOnBnSpecSendClick() {
  const long a = SpecAddress();
  unsigned long value = 0;
  if (a <= 0 || !edSpecValue->GetValue().ToULong(&value, 16) || value > 0xFF) {
    edSpecValue->ChangeValue("??");
    DoOnEdSpecValueChange();
    return;
  }
  edSpecAddr->ChangeValue(wxString::Format("%.4lX", a));
  edSpecValue->ChangeValue(wxString::Format("%.2lX", value));
  const InstTimingsT &t = InstTimings();
  TDlgInstL0Com dlg("COM" + std::to_string(port_), 82);
  if (dlg.Connect() && !dlg.IsCancelled()) {
    const uint8_t v = static_cast<uint8_t>(value);
    // At the action address, the value is sent as the action itself, after a pause.
    if (a == kSpecActionAddr) {
      dlg.Engine().Sleep(t.memL0ActionMs);
      dlg.SendAction(v, t.memL0OpenActionMs);
    } else {
      // This is the same open, before-write, after-write, store and close action sequence that
      // TransferL0Polar uses. The && skips the before-write action when the open fails.
      dlg.SendAction(0x90, t.memL0OpenActionMs) && dlg.SendAction(0x82, t.memL0ActionMs);
      if (!dlg.IsCancelled()) {
        dlg.WriteByte(v, static_cast<uint16_t>(a));
        dlg.SendAction(0x81, t.memL0ActionMs);
        dlg.SendAction(0x83, t.memL0ActionMs);
      }
      // The sequence is closed even after a cancel, so the unit leaves its
      // write mode.
      dlg.SendAction(0x91, t.memL0ActionMs);
    }
  }
  dlg.Finish();
  DoOnEdSpecValueChange();
}
