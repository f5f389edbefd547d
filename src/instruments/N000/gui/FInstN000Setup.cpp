/*
 * Builds the N000 settings frame and keeps its controls in step with its own InstN0SysDataCT
 * document. Controls are found by the names in N0Fields(). BindControls routes their events to
 * DoOnChange, which rewrites a row's whole group from the controls through ControlValue.
 * DataChange is hooked to the document's OnChange by SetData and refills every control with
 * updating_ set, so the handlers write nothing meanwhile. The acoustic page drives an
 * AudioN0ThreadCT with the document's tone parameters, and the special panel reads or writes one
 * byte over the port given by SetPortNumber.
 */
#include "instruments/N000/gui/FInstN000Setup.h"

#include "app/QBCnvLib.h"
#include "instruments/gui/FInstToneSlider.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UMulDiv.h"
#include "util/UUserDialogs.h"
#include "util/gui/UNumBinder.h"
#include "util/gui/UWinLib.h"

#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// The lines of a multi-line text as the items of a box.
void SetItemsFromText(wxChoice *box, int textId) {
  // The selection is kept across the refill when its index still exists.
  const int sel = box->GetSelection();
  box->Clear();
  const std::string text = GetLangStr(textId);
  std::size_t start = 0;
  // The "<=" test lets a last line without a trailing newline count. For example, "A\r\nB" gives
  // the items "A" and "B". Empty lines are skipped.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) box->Append(W(line));
    start = end + 1;
  }
  if (sel >= 0 && sel < static_cast<int>(box->GetCount())) box->SetSelection(sel);
}

// The pictures of the output box: a loudspeaker, crossed out when off, with
// one or three sound waves.
wxBitmap OutputPicture(int index) {
  wxBitmap bmp(32, 32);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(wxPen(*wxBLACK, 2));
  dc.SetBrush(*wxBLACK_BRUSH);
  const wxPoint cone[] = {{4, 12}, {10, 12}, {17, 5}, {17, 27}, {10, 20}, {4, 20}};
  dc.DrawPolygon(6, cone);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // Index 0 or no selection (-1) draws the red cross; 1 draws one wave, and 2 or more draws three.
  if (index <= 0) {
    dc.SetPen(wxPen(*wxRED, 3));
    dc.DrawLine(20, 10, 30, 22);
    dc.DrawLine(30, 10, 20, 22);
  } else {
    const int waves = index == 1 ? 1 : 3;
    // Each next wave sits 4 pixels further right and spans 4 pixels less in height.
    for (int i = 0; i < waves; ++i) dc.DrawArc(20 + 4 * i, 26 - 2 * i, 20 + 4 * i, 6 + 2 * i, 19 + 4 * i, 16);
  }
  // The bitmap is released from the memory DC before it is returned.
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

// Marks of the tone simulation.
const wxColour kSinkMark(160, 0, 160), kZeroMark(0, 0, 0), kOnMark(0, 150, 0), kOffMark(0, 0, 255);

}  // namespace

TfmeSetupN0::TfmeSetupN0(wxWindow *parent, AudioThreadCT::Deps toneDeps)
    : TfmeSetupN0Base(parent), data_(std::make_unique<InstN0SysDataCT>()) {
  // A dispatcher made here lives in ownDispatcher_, which is declared before tone_ and so outlives
  // it.
  if (!toneDeps.dispatcher) {
    ownDispatcher_ = std::make_unique<AppToneDispatcherCT>();
    toneDeps.dispatcher = ownDispatcher_.get();
  }
  tone_ = std::make_unique<AudioN0ThreadCT>(true, toneDeps);

  // Slider values are in cm/s, since DoOnVarioSimValChange divides them by 100. The range is -6 to
  // 12 m/s, the arrow keys step 0.1 m/s and the page keys 1 m/s.
  slider_ = new InstToneSliderCT(tbsAcoustic, wxID_ANY, -600, 1200, 0, wxDefaultPosition, wxSize(420, 40));
  slider_->SetName("trbVarioSimVal");
  slider_->SetLineSize(10);
  slider_->SetPageSize(100);
  // Replaces the resource's placeholder of that name inside the acoustic page.
  wxXmlResource::Get()->AttachUnknownControl("trbVarioSimVal", slider_, tbsAcoustic);

  grid_ = new wxGrid(tsInfo, wxID_ANY);
  grid_->SetName("grInfo");
  wxXmlResource::Get()->AttachUnknownControl("grInfo", grid_, tsInfo);
  // Two read-only columns, caption and value, without labels; FillInfoGrid sets the number of
  // rows.
  grid_->CreateGrid(0, 2);
  grid_->SetRowLabelSize(0);
  grid_->SetColLabelSize(0);
  grid_->EnableEditing(false);
  grid_->SetColSize(0, 200);
  grid_->SetColSize(1, 220);

  SetItemsFromText(cbVarioAnalog, 1660);
  SetItemsFromText(cbVarioPitchDuty, 1673);
  SetItemsFromText(cbVarioHystAuto, 1674);
  SetItemsFromText(cbAlti3, 1257);
  cbSpecFunc->SetSelection(0);
  edSpecAddr->ChangeValue("");
  edSpecValue->ChangeValue("");
  // The special panel stays hidden until the setup form shows it.
  grpSpecial->Hide();
  BindControls();
  // With port_ still 0, this leaves receive and send disabled.
  UpdateSpecButtons();
  // SetData fills nothing itself; the controls are filled on the document's next change report.
  SetData(*data_);
}

TfmeSetupN0::~TfmeSetupN0() {
  // Unhooked first, so a change report cannot reach the frame while it is torn down.
  data_->OnChange = nullptr;
  tone_->SetOnTone(nullptr);
  tone_.reset();
  // The edits report their focus loss while they go: they must go while
  // the document is still there.
  DestroyChildren();
}

// Searches only this frame's children, by the resource names that the field rows carry.
wxWindow *TfmeSetupN0::Ctl(const char *name) const { return wxWindow::FindWindowByName(name, this); }

void TfmeSetupN0::SetData(InstN0SysDataCT &data) {
  if (&data != data_.get()) throw std::invalid_argument("the frame keeps its own document");
  // The handler kept here runs at the end of every DataChange.
  previousChange_ = data.OnChange;
  data.OnChange = [this] { DataChange(); };
  // The next refresh also picks the default tone output.
  firstRefresh_ = true;
}

void TfmeSetupN0::BindControls() {
  for (const N0FieldT &row : N0Fields()) {
    wxWindow *w = Ctl(row.control);
    if (!w) continue;
    // The handlers keep a pointer to the row, so the rows of N0Fields() must stay in place for the
    // frame's life.
    const N0FieldT *r = &row;
    if (auto *box = dynamic_cast<wxChoice *>(w)) {
      // Choices of the record group go through DoOnRecModeChange, which also updates the record
      // time label.
      const bool recording = row.group == N0GroupET::ngRecordEC;
      box->Bind(wxEVT_CHOICE, [this, r, recording](wxCommandEvent &) {
        if (recording)
          DoOnRecModeChange();
        else
          DoOnChange(*r);
      });
    } else if (auto *edit = dynamic_cast<wxTextCtrl *>(w)) {
      // Without wxTE_PROCESS_ENTER the edit would not send wxEVT_TEXT_ENTER.
      edit->SetWindowStyleFlag(edit->GetWindowStyleFlag() | wxTE_PROCESS_ENTER);
      edit->Bind(wxEVT_TEXT_ENTER, [this, r](wxCommandEvent &) { DoOnEditCommit(*r); });
      edit->Bind(wxEVT_KILL_FOCUS, [this, r](wxFocusEvent &e) {
        // Skipped so that the default focus handling still runs.
        e.Skip();
        DoOnEditCommit(*r);
      });
      // The spin button's name is the edit's name with its two-letter prefix replaced by "sp":
      // "edVarioHyst" gives "spVarioHyst".
      const std::string spinName = std::string("sp") + (row.control + 2);
      if (auto *spin = dynamic_cast<wxSpinButton *>(Ctl(spinName.c_str()))) {
        // The value returns to 0 after every click, so only the direction counts and the range is
        // never reached.
        spin->SetRange(-1000000, 1000000);
        spin->SetValue(0);
        spin->Bind(wxEVT_SPIN_UP, [this, r, spin](wxSpinEvent &) {
          DoOnSpin(*r, 1);
          spin->SetValue(0);
        });
        spin->Bind(wxEVT_SPIN_DOWN, [this, r, spin](wxSpinEvent &) {
          DoOnSpin(*r, -1);
          spin->SetValue(0);
        });
      }
    }
  }
  const N0FieldT *stall = N0Field("edStallAlarm");
  // The stall check box writes the stall row's group; ControlValue reads that row as off while the
  // box is checked.
  cbxStallAlarm->Bind(wxEVT_CHECKBOX, [this, stall](wxCommandEvent &) { DoOnChange(*stall); });
  // The two send-action boxes write nothing to the document; the setup form reads them through
  // RecClear and TimeSynch after a send.
  cbxRecClear->Bind(wxEVT_CHECKBOX, &TfmeSetupN0::DoOnRecClearClick, this);
  cbxTimeSynch->Bind(wxEVT_CHECKBOX, &TfmeSetupN0::DoOnRecClearClick, this);
  cbVarioSimOut->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { DoOnVarioSimOutChange(); });
  slider_->Bind(wxEVT_SLIDER, [this](wxCommandEvent &) { DoOnVarioSimValChange(); });
  pcSetup->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &TfmeSetupN0::DoOnPageChanged, this);
  grid_->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent &e) {
    e.Skip();
    DoOnGrInfoSelectCell();
  });
  edSpecAddr->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { DoOnEdSpecChange(edSpecAddr); });
  edSpecValue->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { DoOnEdSpecChange(edSpecValue); });
  cbSpecFunc->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { DoOnSpecFuncChange(); });
  bnSpecReceive->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBnSpecReceiveClick(); });
  bnSpecSend->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBnSpecSendClick(); });
  // There is no tone callback until the acoustic page is entered.
  tone_->SetOnTone(nullptr);
}

// ---- refresh ----------------------------------------------------------------------

void TfmeSetupN0::FillRow(const N0FieldT &row, bool extended) {
  wxWindow *w = Ctl(row.control);
  if (!w) return;
  const N0ValueT v = N0Read(*data_, row);
  if (auto *box = dynamic_cast<wxChoice *>(w)) {
    // An index outside the box's items shows no selection.
    box->SetSelection(v.index >= 0 && v.index < static_cast<int>(box->GetCount()) ? v.index : wxNOT_FOUND);
  } else if (auto *edit = dynamic_cast<wxTextCtrl *>(w)) {
    if (row.kind == N0KindET::nkNameEC) {
      edit->ChangeValue(W(v.text));
    } else {
      const NumFieldT field = N0NumField(row, units_);
      // A switched-off stall alarm shows the row's minimum in the edit and checks the box.
      ShowNumField(edit, field, row.kind == N0KindET::nkStallEC && v.off ? row.min : v.number);
    }
    if (row.kind == N0KindET::nkStallEC) cbxStallAlarm->SetValue(v.off);
  }
  // Gated rows are tinted only while the image has extended settings.
  const bool modified = N0IsModified(*data_, row) && (!row.gated || extended);
  const wxColour colour = modified ? ModifiedColour() : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  // The colour is set only when it changes, which spares a repaint on every refresh.
  if (w->GetBackgroundColour() != colour) {
    w->SetBackgroundColour(colour);
    w->Refresh();
  }
}

void TfmeSetupN0::DataChange() {
  updating_ = true;
  // The units come first because FillRow formats every number edit with them.
  units_ = N0Units(*data_);
  const bool extended = N0HasExtendedSettings(*data_);
  for (const N0FieldT &row : N0Fields()) FillRow(row, extended);

  // Software-version gate.
  grpAlti3->Show(extended);
  grpAltiDef->Show(extended);
  for (wxWindow *w : {static_cast<wxWindow *>(cbVarioRaiseTone), static_cast<wxWindow *>(lbVarioRaiseTone),
                      static_cast<wxWindow *>(cbVarioHystAuto), static_cast<wxWindow *>(lbVarioHystAuto)})
    w->Show(extended);
  cbTimeUnit->Enable(extended);
  // This is read after the loop above has filled the auto box. Manual hysteresis is editable when
  // that box is hidden or at its first item.
  const bool manualOff = !extended || cbVarioHystAuto->GetSelection() == 0;
  edVarioHyst->Enable(manualOff);
  spVarioHyst->Enable(manualOff);

  // Unit labels.
  const std::string vario = VarioUnitStr(units_.varioFtMin ? 1 : 0);
  const std::string alt = AltiUnitStr(units_.altFeet ? 1 : 0);
  for (wxStaticText *l : {lbVarioRaiseOnUnit, lbVarioHystUnit, lbVarioSinkOnUnit, lbVarioGainUnit})
    l->SetLabel(W(vario));
  for (wxStaticText *l : {lbAltiDefUnit1, lbAltiDefUnit2, lbAltiDefUnit3, lbAltiDefUnit4, lbAltiDefUnit5, lbRecDiffUnit})
    l->SetLabel(W(alt));
  lbStallUnit->SetLabel(W(SpeedUnitStr(units_.speed)));

  // The tone thread's parameters.
  const N0ToneSetupT t = N0ToneSetup(*data_);
  tone_->SetSinkBaseFrequency(t.sinkBaseFrequency);
  tone_->SetRiseBaseFrequency(t.riseBaseFrequency);
  tone_->SetFrequencyGain(t.frequencyGain);
  tone_->SetPitchGain(t.pitchGain);
  tone_->SetDutyMode(t.dutyMode);
  tone_->ScaleBeep = t.scaleBeep;
  tone_->OnThreshold = t.onThreshold;
  tone_->OffDelta = t.offDelta;
  tone_->SinkThreshold = t.sinkThreshold;
  // Relabels the simulated value in the current units and passes it to the thread along with the
  // new parameters.
  DoOnVarioSimValChange();
  // Placed after the thresholds, since the marks show them.
  PlaceSliderMarks();

  // Uses the box selections that were just filled in.
  lbRecTime->SetLabel(W(N0RecordTimeText(data_->GetMemorySize(), cbRecInterv->GetSelection(), cbRecMode->GetSelection())));
  FillInfoGrid();

  if (firstRefresh_) {
    firstRefresh_ = false;
    // With nothing chosen, the three-wave output (item 2) becomes the default.
    if (cbVarioSimOut->GetSelection() < 0) cbVarioSimOut->SetSelection(2);
    DoOnVarioSimOutChange();
  }
  // Label texts and shown groups change sizes.
  Layout();
  updating_ = false;
  // The chained handler runs once every control is filled and updating_ is clear.
  if (previousChange_) previousChange_();
}

void TfmeSetupN0::FillInfoGrid() {
  const auto rows = N0InfoRows(*data_);
  // Rows are rebuilt only when their number changes; otherwise the cells are overwritten in place.
  if (grid_->GetNumberRows() != static_cast<int>(rows.size())) {
    if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
    grid_->AppendRows(static_cast<int>(rows.size()));
  }
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    SetGridCell(grid_, 0, i, rows[static_cast<std::size_t>(i)].first, false);
    SetGridCell(grid_, 1, i, rows[static_cast<std::size_t>(i)].second, false);
  }
}

// ---- writes -----------------------------------------------------------------------

std::optional<N0ValueT> TfmeSetupN0::ControlValue(const N0FieldT &row) const {
  wxWindow *w = Ctl(row.control);
  // A disabled control gives no value for its row; for example, the hysteresis edit is not read
  // while auto hysteresis is chosen.
  if (!w || !w->IsEnabled()) return std::nullopt;
  N0ValueT v;
  if (auto *box = dynamic_cast<wxChoice *>(w)) {
    // This may be -1 when nothing is selected.
    v.index = box->GetSelection();
    return v;
  }
  auto *edit = dynamic_cast<wxTextCtrl *>(w);
  if (!edit) return std::nullopt;
  if (row.kind == N0KindET::nkNameEC) {
    v.text = edit->GetValue().utf8_string();
    return v;
  }
  // A checked stall box stands for "off", whatever the edit holds.
  if (row.kind == N0KindET::nkStallEC && cbxStallAlarm->GetValue()) {
    v.off = true;
    return v;
  }
  // The edit names its field in a refused value's message; the stored
  // value stays.
  const std::optional<double> number = ReadNumField(edit, N0NumField(row, units_), false);
  if (!number) return std::nullopt;
  v.number = *number;
  return v;
}

void TfmeSetupN0::DoOnChange(const N0FieldT &row) {
  if (updating_) return;
  // Every row of the group is read from its control, not only the row that fired.
  N0WriteGroup(*data_, row.group, [this](const N0FieldT &r) { return ControlValue(r); });
}

void TfmeSetupN0::DoOnEditCommit(const N0FieldT &row) {
  if (updating_) return;
  auto *edit = dynamic_cast<wxTextCtrl *>(Ctl(row.control));
  if (!edit) return;
  // Name rows and a switched-off stall alarm are written without a number check.
  if (row.kind != N0KindET::nkNameEC && !(row.kind == N0KindET::nkStallEC && cbxStallAlarm->GetValue()) &&
      !ReadNumField(edit, N0NumField(row, units_), false)) {
    // A text that is no number: the stored value shows again.
    FillRow(row, N0HasExtendedSettings(*data_));
    return;
  }
  DoOnChange(row);
  // Limited or rounded values show as stored.
  updating_ = true;
  FillRow(row, N0HasExtendedSettings(*data_));
  updating_ = false;
}

void TfmeSetupN0::DoOnSpin(const N0FieldT &row, int steps) {
  auto *edit = dynamic_cast<wxTextCtrl *>(Ctl(row.control));
  if (!edit || !edit->IsEnabled()) return;
  // The step starts from the stored value, not from the edit's text.
  const N0ValueT stored = N0Read(*data_, row);
  updating_ = true;
  SpinNumField(edit, N0NumField(row, units_), steps, stored.number);
  updating_ = false;
  // The stepped text then goes through the normal commit and refill.
  DoOnEditCommit(row);
}

void TfmeSetupN0::CommitEdits() {
  wxWindow *focus = wxWindow::FindFocus();
  for (const N0FieldT &row : N0Fields())
    if (Ctl(row.control) == focus && dynamic_cast<wxTextCtrl *>(focus)) DoOnEditCommit(row);
}

void TfmeSetupN0::DoOnRecModeChange() {
  // The label follows the boxes at once, before the write.
  lbRecTime->SetLabel(W(N0RecordTimeText(data_->GetMemorySize(), cbRecInterv->GetSelection(), cbRecMode->GetSelection())));
  // DoOnChange writes the group of the cbRecInterv row, reading each of its controls.
  DoOnChange(*N0Field("cbRecInterv"));
}

void TfmeSetupN0::DoOnRecClearClick(wxCommandEvent &) {
  // Warns only when the clear box is checked, not when a box is unchecked.
  if (cbxRecClear->GetValue()) ShowMessage(GetLangStr(1664), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC, GetLangStr(1663));
}

bool TfmeSetupN0::RecClear() const { return cbxRecClear->GetValue(); }
bool TfmeSetupN0::TimeSynch() const { return cbxTimeSynch->GetValue(); }

// ---- tone simulation -------------------------------------------------------------

void TfmeSetupN0::ShowErrorPage(bool show) {
  const int at = pcSetup->FindPage(tsError);
  if (show) {
    // The page is inserted as the first page only when it is absent, so repeated calls add only
    // one tab.
    if (at == wxNOT_FOUND) pcSetup->InsertPage(0, tsError, wxString::FromUTF8(TranslateStr("{1373,Error}")));
    // GTK shows no tab, and no page, for a hidden page window.
    tsError->Show();
    // Looked up again, because the page may just have been inserted.
    pcSetup->SetSelection(static_cast<size_t>(pcSetup->FindPage(tsError)));
  } else if (at != wxNOT_FOUND) {
    // RemovePage keeps the page window, so it can be inserted again later.
    pcSetup->RemovePage(static_cast<size_t>(at));
    tsError->Hide();
  }
}

void TfmeSetupN0::DoOnPageChanged(wxBookCtrlEvent &event) {
  // Skipped so that the notebook's own handling continues.
  event.Skip();
  const int acoustic = pcSetup->FindPage(tbsAcoustic);
  if (event.GetSelection() == acoustic)
    tbsAcousticEnter();
  else if (event.GetOldSelection() == acoustic)
    tbsAcousticExit();
}

void TfmeSetupN0::tbsAcousticEnter() {
  tone_->SetOnTone([this](int frequency, int) { ShowTone(frequency); });
  // The thread starts only once; later entries only reactivate it.
  if (!toneStarted_) {
    toneStarted_ = true;
    tone_->Start();
  }
  tone_->SetActive(true);
}

void TfmeSetupN0::tbsAcousticExit() {
  // The callback goes first, so no tone repaints the panel after the reset below.
  tone_->SetOnTone(nullptr);
  tone_->SetActive(false);
  ShowTone(0);
}

void TfmeSetupN0::ShowTone(int frequency) {
  wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  // Only a sounding tone is counted and tinted; frequency 0 restores the button face.
  if (frequency > 0) {
    ++tonesShown_;
    // The tint follows the simulated vario. 1200 gives c = 128 and pure red (255, 0, 0), 0 gives
    // grey (127, 128, 128), and -600 gives c = -64 and (63, 192, 192).
    const int c = MulDiv(tone_->Vario(), 128, 1200);
    colour = wxColour(static_cast<unsigned char>(127 + c), static_cast<unsigned char>(128 - c),
                      static_cast<unsigned char>(128 - c));
  }
  if (pnVarioSim->GetBackgroundColour() != colour) {
    pnVarioSim->SetBackgroundColour(colour);
    pnVarioSim->Refresh();
  }
}

void TfmeSetupN0::DoOnVarioSimOutChange() {
  const int sel = cbVarioSimOut->GetSelection();
  // With no selection, the tone plays on output 0.
  tone_->ToneOutput = static_cast<uint8_t>(sel < 0 ? 0 : sel);
  imgVarioSim->SetBitmap(OutputPicture(sel));
}

void TfmeSetupN0::DoOnVarioSimValChange() {
  const int value = slider_->GetValue();
  tone_->SetVario(value);
  // The slider value is in cm/s, so 250 shows as 2.50 m/s; feet per minute show without decimals.
  const double ms = value / 100.0;
  const std::string text = units_.varioFtMin ? FloatToLocalStr(0, ConvertUnit(5, ms)) : FloatToLocalStr(2, ms);
  lbVarioSimValue->SetLabel(W(text + " " + VarioUnitStr(units_.varioFtMin ? 1 : 0)));
  // Red for climb, blue for sink, and the frame's own text colour at zero.
  lbVarioSimValue->SetForegroundColour(value > 0   ? *wxRED
                                       : value < 0 ? *wxBLUE
                                                   : GetForegroundColour());
  lbVarioSimValue->Refresh();
  tbsAcoustic->Layout();
}

void TfmeSetupN0::PlaceSliderMarks() {
  const int on = tone_->OnThreshold;
  // Four marks: the sink threshold, zero, the on threshold, and the off point at the on threshold
  // plus OffDelta.
  slider_->SetMarks({{tone_->SinkThreshold, kSinkMark}, {0, kZeroMark}, {on, kOnMark}, {on + tone_->OffDelta, kOffMark}});
}

// ---- information page and special panel -----------------------------------------

void TfmeSetupN0::DoOnGrInfoSelectCell() {
  // Selecting a new cell empties the special panel.
  edSpecAddr->ChangeValue("");
  edSpecValue->ChangeValue("");
  UpdateSpecButtons();
}

void TfmeSetupN0::DoOnEdSpecChange(wxTextCtrl *edit) {
  const std::string text = edit->GetValue().utf8_string();
  // N0SpecHex's filtered text replaces what was typed. ChangeValue sends no text event, so this
  // handler does not run again.
  const std::string kept = N0SpecHex(text);
  if (kept != text) {
    edit->ChangeValue(W(kept));
    edit->SetInsertionPointEnd();
  }
  UpdateSpecButtons();
}

void TfmeSetupN0::DoOnSpecFuncChange() {
  edSpecAddr->ChangeValue("");
  edSpecValue->ChangeValue("");
  UpdateSpecButtons();
}

void TfmeSetupN0::UpdateSpecButtons() {
  const N0SpecStateT s = N0SpecState(cbSpecFunc->GetSelection(), edSpecAddr->GetValue().utf8_string(),
                                     edSpecValue->GetValue().utf8_string());
  edSpecValue->Enable(s.valueEnabled);
  lbSpecValue->Enable(s.valueEnabled);
  // Receive and send also need a port number above 0.
  bnSpecReceive->Enable(s.receiveEnabled && port_ > 0);
  bnSpecSend->Enable(s.sendEnabled && port_ > 0);
}

std::string TfmeSetupN0::PortName() const { return "COM" + std::to_string(port_); }

void TfmeSetupN0::DoOnBnSpecReceiveClick() {
  const std::string addrText = N0SpecHex(edSpecAddr->GetValue().utf8_string());
  if (addrText.empty() || addrText.size() > 4) {
    edSpecValue->ChangeValue("??");
    return;
  }
  const unsigned addr = static_cast<unsigned>(std::stoul(addrText, nullptr, 16));
  char buf[8];
  std::snprintf(buf, sizeof buf, "%.4X", addr);
  // The address shows padded to four digits: "1a" becomes "001A".
  edSpecAddr->ChangeValue(buf);
  // Only addresses inside the image can be read.
  if (addr >= kN0ImageSize) {
    edSpecValue->ChangeValue("??");
    return;
  }
  // The value shows as "FF" when the connection fails or is cancelled.
  uint8_t value = 255;
  {
    // Scoped so that the dialog is gone before the value shows.
    TDlgInstN0Com dlg(PortName(), 81);
    if (dlg.Connect() && !dlg.IsCancelled()) value = dlg.ReadByte(static_cast<uint16_t>(addr));
    dlg.Finish();
  }
  std::snprintf(buf, sizeof buf, "%.2X", value);
  edSpecValue->ChangeValue(buf);
  UpdateSpecButtons();
}

void TfmeSetupN0::DoOnBnSpecSendClick() {
  const std::string addrText = N0SpecHex(edSpecAddr->GetValue().utf8_string());
  const std::string valueText = N0SpecHex(edSpecValue->GetValue().utf8_string());
  // Nothing happens for a bad address or for a value of more than two digits.
  if (addrText.empty() || addrText.size() > 4 || valueText.size() > 2) return;
  const unsigned addr = static_cast<unsigned>(std::stoul(addrText, nullptr, 16));
  // An empty value sends 0, but the value edit stays empty.
  const unsigned value = valueText.empty() ? 0 : static_cast<unsigned>(std::stoul(valueText, nullptr, 16));
  char buf[8];
  std::snprintf(buf, sizeof buf, "%.4X", addr);
  edSpecAddr->ChangeValue(buf);
  std::snprintf(buf, sizeof buf, "%.2X", value);
  if (!valueText.empty()) edSpecValue->ChangeValue(buf);
  const int function = cbSpecFunc->GetSelection();
  // This function with this address sends the whole document instead of a single action.
  if (function == kN0SpecAction && addr == 0xFEDC) {
    data_->Send(PortName(), 3);
    return;
  }
  TDlgInstN0Com dlg(PortName(), 82);
  if (dlg.Connect() && !dlg.IsCancelled()) {
    if (function == kN0SpecAddress) {
      // A byte write outside the image is dropped, though the dialog still connects.
      if (addr < kN0ImageSize) {
        // The write sequence is action 0x82, the byte, action 0x81, then action 0x83 with a 1100
        // ms wait.
        dlg.SendAction(0x82, 0, 40);
        dlg.WriteByte(static_cast<uint8_t>(value), static_cast<uint16_t>(addr));
        dlg.SendAction(0x81, 0, 40);
        dlg.SendAction(0x83, 0, 1100);
      }
    } else if (addr >= 1 && addr <= 158) {
      dlg.SendAction(static_cast<uint8_t>(addr), static_cast<uint8_t>(value), 40);
    }
  }
  // Finish runs whether or not anything was sent.
  dlg.Finish();
}
