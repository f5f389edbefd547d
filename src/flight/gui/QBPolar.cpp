/*
 * Shows one glider polar in an MDI child window with two pages. The data page holds the
 * manufacturer's values, a grid of the polar's values and an optional speed-to-fly table; the
 * graph page draws model_ and offers a popup menu with display toggles and manual Bezier fitting
 * by mouse drag. Text fields go into model_.Data when they lose focus, and changes then pass
 * through Recalc and RebuildAxes, which recompute the tables and the graph axes. Each window sits
 * in OpenWindows from construction until close or destruction, and ShowPolarWindow looks windows
 * up there by caption. Polars are loaded, stored and deleted through PolarStoreDbT on the logbook,
 * and the Edit and View menu items are added while the window is active.
 */
#include "flight/gui/QBPolar.h"

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/fontdlg.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/QBCnvLib.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/FInstTypes.h"
#include "logbook/QBDbaseCalls.h"
#include "logbook/QBPolarStoreDb.h"
#include "logbook/gui/QBDbase.h"
#include "flight/gui/QBPaEdit.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UDeferredCall.h"
#include "util/gui/UNativeWin.h"
#include "util/gui/UChildMenus.h"
#include "util/gui/UPrtHelp.h"
#include "util/gui/UPrtLib.h"
#include "util/gui/UPrtText.h"
#include "util/gui/UWinLib.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }
std::string U(const wxTextCtrl *e) { return e->GetValue().utf8_string(); }

// Caps the stored font's size and the font dialog's range.
constexpr int kPolarFontMaxSize = 12;

// Every live polar window; the constructor adds `this`, and DoOnClose and the destructor remove
// it.
std::vector<TMDIPolar *> &OpenWindows() {
  static std::vector<TMDIPolar *> windows;
  return windows;
}

bool LogBookOpen() { return MDIDbase && MDIDbase->DatabaseConnected(); }

std::string Caption(int nr, const std::string &name) { return FormatLangStr(5001, {nr, name}); }

// Keeps empty parts: "a||b" gives "a", "", "b", and an empty string gives one empty part.
std::vector<std::string> Split(const std::string &s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// A negative mode clears the main window's busy state; otherwise language text `text` is shown
// with that mode.
void Busy(int text, int mode) {
  if (!MainWindow) return;
  if (mode < 0) {
    MainWindow->SetBusy(nullptr, -1);
    return;
  }
  const std::string t = GetLangStr(text);
  MainWindow->SetBusy(&t, mode);
}

// The column count comes from the first row, and an empty table has no columns. Rows and columns
// are recreated only when the shape changes; otherwise the cells are overwritten in place.
void FillGrid(wxGrid *g, const std::vector<std::vector<std::string>> &cells) {
  const int rows = static_cast<int>(cells.size()), cols = rows ? static_cast<int>(cells[0].size()) : 0;
  if (g->GetNumberRows() != rows || g->GetNumberCols() != cols) {
    if (g->GetNumberRows() > 0) g->DeleteRows(0, g->GetNumberRows());
    if (g->GetNumberCols() > 0) g->DeleteCols(0, g->GetNumberCols());
    g->AppendCols(cols);
    g->AppendRows(rows);
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) g->SetCellValue(r, c, W(cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
  g->AutoSizeColumns();
}

}  // namespace

// Returns a copy of the list, so callers may open or close windows while going through it.
std::vector<TMDIPolar *> PolarWindows() { return OpenWindows(); }

// ---------------------------------------------------------------- creation

TMDIPolar::TMDIPolar(wxMDIParentFrame *parent, const std::string &caption, int mode, int polarNr)
    : llFormT<TMDIPolarBase>(parent), mode_(mode) {
  OpenWindows().push_back(this);
  // The font is changed only when the ini file holds a stored font entry, and its size is capped
  // before use.
  if (qbIniFileT *ini = IniFile(); ini && ini->Read(qbreg::kSecPolarDisp, qbreg::kValFont)) {
    qbFontT stored = FontRecord(GetFont());
    ini->ReadFont(qbreg::kSecPolarDisp, qbreg::kValFont, &stored);
    stored.Size = std::min(stored.Size, kPolarFontMaxSize);
    SetFont(FontOf(stored, GetFont()));
    pcPages->SetFont(GetFont());
  }
  SetTitle(W(caption));
  pcPages->SetSelection(0);
  // Both grids are display-only; FillGrid sizes them later.
  for (wxGrid *g : {grPolDat, grMcCready}) {
    g->CreateGrid(0, 0);
    g->EnableEditing(false);
    g->SetRowLabelSize(0);
    g->SetColLabelSize(0);
  }

  paDataT &d = model_.Data;
  // Mode 0 loads polar polarNr. Any other mode starts a new polar with no curve, the next free
  // number when the logbook is open, a default name, and a memo made from the parts of language
  // text 5020 split at '|', skipping empty parts and joining the rest with line breaks.
  if (mode_ == 0) {
    Load(polarNr);
  } else {
    d.Stat = kPolarNoCurve;
    if (LogBookOpen()) Guarded([&] { d.Nr = PolarStoreDbT(MDIDbase->LogBook()).FreePolarNumber(); });
    d.Name = GetLangStr(60);
    std::string memo;
    for (const std::string &part : Split(GetLangStr(5020), '|'))
      if (!part.empty()) memo += (memo.empty() ? "" : "\n") + part;
    edMemo->ChangeValue(W(memo));
  }
  // Manual fitting drags WorkBezier, so it starts as a copy of the fitted curve before the derived
  // values are computed.
  d.WorkBezier = d.Bezier;
  model_.AveragePoints();
  model_.CalcOptimums();
  model_.CalcDeviation();

  // The graph's popup menu.
  popup_ = new wxMenu;
  auto check = [&](int id, const char *text, bool on) { popup_->AppendCheckItem(id, W(TranslateStr(text)))->Check(on); };
  check(idNormPolare, "{5038,Theortical polare}", true);
  check(idShowPoints, "{5083,Show &polare points}", true);
  check(idShowRawData, "{5085,Show &raw points}", true);
  check(idShowRatio, "{5081,Show &gliding ratio}", true);
  check(idShowOpt, "{5095,Show optimums}", true);
  popup_->AppendSeparator();
  popup_->Append(idEditRawData, W(TranslateStr("{5091,&Edit raw data}...")));
  popup_->Append(idAutoFit, W(TranslateStr("{5093,&Automatic fitting}")));
  check(idManFit, "{5097,&Manual fitting}", false);
  popup_->AppendSeparator();
  // The four instrument polar items take consecutive ids from idShowIPol1, which InstPolarCommand,
  // Look and the context menu all depend on.
  for (int n = 0; n < 4; ++n)
    popup_->AppendCheckItem(idShowIPol1 + n, W(TranslateStr("{5034,Instrument polare}") + " &" + std::to_string(n + 1)),
                            W(GetLangStr(5035)));
  model_.HorzSpeedAxis = true;

  // Bindings.
  Bind(wxEVT_CLOSE_WINDOW, &TMDIPolar::DoOnClose, this);
  Bind(wxEVT_ACTIVATE, &TMDIPolar::DoOnActivate, this);
  for (wxTextCtrl *e : {edNr, edName, edVmin, edVtrimm, edVmax, edVSmin, edMemo}) {
    e->Bind(wxEVT_TEXT, [this](wxCommandEvent &ev) {
      ev.Skip();
      // Programmatic updates made while loading_ is set do not count as user edits.
      if (!loading_) SetModified(true);
    });
    e->Bind(wxEVT_KILL_FOCUS, [this, e](wxFocusEvent &ev) {
      ev.Skip();
      // Leaving a field reads just that field into model_.Data and shows it again normalized. The
      // memo is read only when storing or printing, and nothing runs once closing_ is set because
      // the controls are being taken down.
      if (!closing_ && e != edMemo) Guarded([&] {
          ReadData(e);
          ShowData(e);
        });
    });
    e->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent &ev) {
      ev.Skip();
      if (!closing_) UpdateMenuState();
    });
  }
  btnRawData->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Guarded([this] { DoEditRawData(); }); });
  btnReceivePolare->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Guarded([this] { InstPolarCommand(instCmdET::icReceiveEC); }); });
  btnSendPolare->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Guarded([this] { InstPolarCommand(instCmdET::icSendEC); }); });
  btnDeletePolare->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Guarded([this] { InstPolarCommand(instCmdET::icDeleteEC); }); });
  btnApplyPolare->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    Guarded([this] { ApplyInstPolar(std::clamp(edPolNr->GetValue(), 1, 4)); });
  });
  edPolNr->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent &) {
    if (!closing_) UpdateMenuState();
  });
  cbxMcCready->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
    Guarded([this] {
      UpdateSpeedToFly();
      grMcCready->Show(cbxMcCready->GetValue());
      tsData->Layout();
    });
  });
  pcPages->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent &ev) {
    // The graph page cannot be left while manual fitting is on, since the curve is still being
    // dragged.
    if (ev.GetOldSelection() == 1 && ManualFitting()) {
      wxBell();
      ev.Veto();
    }
  });
  pcPages->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent &ev) {
    ev.Skip();
    Guarded([this] {
      if (pcPages->GetSelection() == 0) {
        ShowData();
        FillPolarGrid();
        UpdateSpeedToFly();
      } else {
        RebuildAxes();
      }
      UpdateMenuState();
    });
  });
  // Required for the wxAutoBufferedPaintDC that Paint uses.
  pbxGraf->SetBackgroundStyle(wxBG_STYLE_PAINT);
  pbxGraf->Bind(wxEVT_PAINT, [this](wxPaintEvent &) { Paint(); });
  pbxGraf->Bind(wxEVT_SIZE, [this](wxSizeEvent &ev) {
    ev.Skip();
    RebuildAxes();
  });
  pbxGraf->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent &) {
    // An instrument polar's item shows only while the window holds that
    // polar; their separator with any of them.
    bool any = false;
    for (int n = 0; n < 4; ++n) {
      const bool valid = model_.InstPolars[static_cast<std::size_t>(n)].Rec.ipValid;
      ShowMenuItem(*popup_->FindItem(idShowIPol1 + n), valid);
      any = any || valid;
    }
    std::size_t at = 0;
    // The separator right above the first instrument item is shown only when at least one of those
    // items is visible.
    if (popup_->FindChildItem(idShowIPol1, &at) && at > 0) ShowMenuItem(*popup_->FindItemByPosition(at - 1), any);
    pbxGraf->PopupMenu(popup_);
  });
  pbxGraf->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent &ev) {
    // Any modifier key or other mouse button counts as otherKeys, which makes MouseDown ignore the
    // press.
    Guarded([&] { MouseDown(ev.GetPosition(), true, ev.ShiftDown() || ev.ControlDown() || ev.AltDown() || ev.RightIsDown() || ev.MiddleIsDown()); });
  });
  pbxGraf->Bind(wxEVT_MOTION, [this](wxMouseEvent &ev) {
    Guarded([&] { MouseMove(ev.GetPosition(), ev.LeftIsDown(), ev.ShiftDown() || ev.ControlDown() || ev.AltDown() || ev.RightIsDown() || ev.MiddleIsDown()); });
  });
  pbxGraf->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent &) { Guarded([this] { MouseUp(); }); });
  popup_->Bind(wxEVT_MENU, [this](wxCommandEvent &ev) {
    Guarded([&] {
      const int id = ev.GetId();
      if (id == idEditRawData) {
        DoEditRawData();
      } else if (id == idAutoFit) {
        Refit();
        SetModified(true);
      } else {
        // The remaining ids are the check items, whose new state DisplayChanged reads from the
        // menu.
        DisplayChanged(popup_->FindItem(id));
      }
    });
  });
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Guarded([this] { CopyCommand(); }); }, idCopy);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    if (auto *e = dynamic_cast<wxTextCtrl *>(FindFocus())) e->Cut();
    UpdateMenuState();
  }, idCut);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    if (auto *e = dynamic_cast<wxTextCtrl *>(FindFocus())) e->Paste();
  }, idPaste);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Guarded([this] { FontCommand(); }); }, idFont);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { SelectPage(0); }, idData);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { SelectPage(1); }, idGraf);

  // A speed-to-fly table needs a curve (Stat >= 0); it starts hidden and unchecked.
  cbxMcCready->Enable(d.Stat >= 0);
  cbxMcCready->SetValue(false);
  grMcCready->Show(false);
  loading_ = false;
  ShowData();
  FillPolarGrid();
  // A new polar counts as modified from the start, so it can be saved and closing it asks first.
  modified_ = mode_ != 0;
  InstPanelState();
  UpdateMenuState();
}

TMDIPolar::~TMDIPolar() {
  // Set first, so the focus and text handlers called while the children are destroyed return
  // early.
  closing_ = true;
  InstallMenus(false);
  std::erase(OpenWindows(), this);
  // The controls go while the window is whole: their focus events still
  // reach its handlers while the notebook takes its pages down.
  DestroyChildren();
  delete popup_;
}

// Any exception from the handler is shown with ShowEscapedException instead of leaving the wx
// event handler.
template <class F>
void TMDIPolar::Guarded(F &&f) {
  try {
    f();
  } catch (...) {
    ShowEscapedException();
  }
}

// d.Nr is set even when the logbook is closed or the polar is missing. ownNr_, the number under
// which the polar is stored, is set only when it was found, and a data error marks the points as
// damaged for StorePolar.
void TMDIPolar::Load(int polarNr) {
  paDataT &d = model_.Data;
  d.Nr = polarNr;
  if (!LogBookOpen()) return;
  paLoadResultT r;
  Guarded([&] { r = PolarStoreDbT(MDIDbase->LogBook()).LoadPolar(polarNr, d); });
  if (!r.found) return;
  ownNr_ = polarNr;
  edMemo->ChangeValue(W(r.memo));
  if (!r.dataError.empty()) {
    pointsDamaged_ = true;
    ShowMessage(FormatLangStr(5002, {r.dataError}), MsgIconET::miErrorEC);
  }
}

void TMDIPolar::SetModified(bool on) {
  // An unchanged flag does not refresh the menus.
  if (modified_ == on) return;
  modified_ = on;
  UpdateMenuState();
}

// ---------------------------------------------------------------- data page

void TMDIPolar::UpdateCaption() { SetTitle(W(Caption(model_.Data.Nr, model_.Data.Name))); }

void TMDIPolar::ShowData(wxWindow *sender) {
  const paDataT &d = model_.Data;
  // A control is written only when its text differs, so no text event fires without a real change.
  auto set = [&](wxTextCtrl *e, const std::string &t) {
    if (e->GetValue().utf8_string() != t) e->SetValue(W(t));  // a change marks the window modified
  };
  set(edVmin, SpeedToStr(d.VMin * 3.6, true, false));
  set(edVtrimm, SpeedToStr(d.VTrim * 3.6, true, false));
  set(edVmax, SpeedToStr(d.VMax * 3.6, true, false));
  set(edVSmin, VarioToStr(d.SMin * 10, true, false));
  // A null sender refreshes every field; number and name, together with the caption, are refreshed
  // only for a null sender or when one of those two was edited.
  if (!sender || sender == edName || sender == edNr) {
    set(edNr, std::to_string(d.Nr));
    set(edName, d.Name);
    UpdateCaption();
  }
}

void TMDIPolar::ReadData(wxWindow *sender) {
  paDataT &d = model_.Data;
  auto is = [&](wxWindow *w) { return !sender || sender == w; };
  if (is(edNr)) {
    const std::string t = TrimStr(U(edNr));
    int nr = 0;
    // The number is taken only when the whole trimmed text is an integer; "12a" or an empty field
    // leaves d.Nr unchanged.
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), nr);
    if (ec == std::errc() && end == t.data() + t.size()) d.Nr = nr;
  }
  if (is(edName)) d.Name = TrimStr(U(edName));
  // The inverse of ShowData: the speed text is divided by 3.6 and the sink text by 10.
  if (is(edVmin)) d.VMin = StrToSpeed(U(edVmin)) / 3.6;
  if (is(edVmax)) d.VMax = StrToSpeed(U(edVmax)) / 3.6;
  if (is(edVtrimm)) d.VTrim = StrToSpeed(U(edVtrimm)) / 3.6;
  if (is(edVSmin)) d.SMin = StrToVario(U(edVSmin)) / 10;
}

void TMDIPolar::FillPolarGrid() { FillGrid(grPolDat, model_.FillPolarGrid()); }

void TMDIPolar::UpdateSpeedToFly() {
  // Computes only when the box is checked and the model's table is not valid. Without a curve the
  // box is turned off and the table hidden.
  if (!cbxMcCready->GetValue() || model_.TableValid) return;
  if (model_.Data.Stat < 0) {
    cbxMcCready->SetValue(false);
    grMcCready->Show(false);
    return;
  }
  Busy(5067, 1);
  FillGrid(grMcCready, model_.CalcSpeedToFly());
  Busy(0, -1);
  grMcCready->Show(true);
  tsData->Layout();
}

void TMDIPolar::Recalc() {
  // Whether the curve exists decides if the speed-to-fly box can be used; the table is recomputed
  // only while the data page is shown.
  const bool stf = model_.Data.Stat >= 0;
  cbxMcCready->Enable(stf);
  if (!stf) {
    cbxMcCready->SetValue(false);
    grMcCready->Show(false);
  }
  ShowData();
  FillPolarGrid();
  if (pcPages->GetSelection() == 0) UpdateSpeedToFly();
  RebuildAxes();
}

void TMDIPolar::Refit() {
  Busy(5065, 1);
  model_.Refit();
  Busy(0, -1);
  Recalc();
}

void TMDIPolar::DoEditRawData() {
  // Nothing changes when the editor was cancelled or left the points as they were. When Stat is 3
  // or more, any answer but Yes keeps the curve and only averages the points and computes the
  // optimums again; every other case refits the curve to the edited points.
  if (!EditPolarPoints(0, model_.Data, this)) return;
  if (model_.Data.Stat >= 3 &&
      ShowMessage(GetLangStr(5045), MsgIconET::miQuestionEC, MsgButtonsET::mbYesNoEC, GetLangStr(5044)) !=
          MsgResultET::mrYesEC) {
    model_.TableValid = false;
    model_.AveragePoints();
    model_.CalcOptimums();
    Recalc();
  } else {
    Refit();
  }
  SetModified(true);
}

// ---------------------------------------------------------------- instrument polars

void TMDIPolar::InstPanelState() {
  const int type = Globals().VarioType;
  // The transfer panel appears only for vario types 4 and 7.
  pnInstr->Show(type == 4 || type == 7);
  tsData->Layout();
}

void TMDIPolar::InstPolarCommand(instCmdET cmd) {
  // Slot 1 to 4 from the spin control; ip refers to that slot's polar in the model.
  const int n = std::clamp(edPolNr->GetValue(), 1, 4);
  instPolarT &ip = model_.InstPolars[static_cast<std::size_t>(n - 1)];
  bool received = false;
  wxWindow *owner = MainWindow ? dynamic_cast<wxWindow *>(MainWindow) : this;
  switch (cmd) {
    case instCmdET::icReceiveEC:
      received = TransferInstPolar(owner, static_cast<std::int16_t>(n), false, ip.Rec);
      break;
    case instCmdET::icDeleteEC:
      if (ShowMessage(FormatLangStr(5041, {n}), MsgIconET::miQuestionEC, MsgButtonsET::mbYesNoEC, GetLangStr(5040)) !=
          MsgResultET::mrYesEC)
        return;
      // Delete clears the slot locally first and then sends the empty record.
      ip = instPolarT{};
      TransferInstPolar(this, static_cast<std::int16_t>(n), true, ip.Rec);
      break;
    case instCmdET::icSendEC:
      // Sending needs a curve of this window's own, and the user must confirm.
      if (model_.Data.Stat < 0) return;
      if (ShowMessage(FormatLangStr(5043, {n}), MsgIconET::miQuestionEC, MsgButtonsET::mbYesNoEC, GetLangStr(5042)) !=
          MsgResultET::mrYesEC)
        return;
      Busy(5068, 1);
      model_.FillInstPolarForSend(n);
      Busy(0, -1);
      TransferInstPolar(owner, static_cast<std::int16_t>(n), true, ip.Rec);
      break;
  }
  popup_->FindItem(idShowIPol1 + n - 1)->Check(ip.Rec.ipValid);
  model_.FitInstPolar(n);
  // After a successful receive, a polar with no curve of its own takes the received one without
  // asking.
  if (received && model_.Data.Stat < 0) ApplyInstPolar(n);
  UpdateMenuState();
  RebuildAxes();
}

void TMDIPolar::ApplyInstPolar(int n) {
  const instPolarT &ip = model_.InstPolars[static_cast<std::size_t>(n - 1)];
  // An empty slot does nothing; an existing curve is replaced only after the user confirms.
  if (!ip.Rec.ipValid) return;
  if (model_.Data.Stat >= 0 &&
      ShowMessage(FormatLangStr(5049, {n}), MsgIconET::miQuestionEC, MsgButtonsET::mbYesNoEC, GetLangStr(5027)) !=
          MsgResultET::mrYesEC)
    return;
  Busy(5065, 1);
  model_.ApplyInstPolar(n);
  Busy(0, -1);
  Recalc();
  SetModified(true);
}

// ---------------------------------------------------------------- pages and graph

bool TMDIPolar::ManualFitting() const { return popup_->IsChecked(idManFit); }

bool TMDIPolar::SelectPage(int page) {
  // Returns false with a beep when manual fitting keeps the graph page open.
  if (pcPages->GetSelection() == page) return true;
  if (pcPages->GetSelection() == 1 && ManualFitting()) {
    wxBell();
    return false;
  }
  pcPages->SetSelection(static_cast<std::size_t>(page));
  return true;
}

polarLookT TMDIPolar::Look() const {
  polarLookT l;
  l.NormPolare = popup_->IsChecked(idNormPolare);
  l.ShowPoints = popup_->IsChecked(idShowPoints);
  l.ShowRawData = popup_->IsChecked(idShowRawData);
  l.ShowRatio = popup_->IsChecked(idShowRatio);
  l.ShowOpt = popup_->IsChecked(idShowOpt);
  l.ManFit = popup_->IsChecked(idManFit);
  for (int n = 0; n < 4; ++n) l.ShowIPol[static_cast<std::size_t>(n)] = popup_->IsChecked(idShowIPol1 + n);
  l.DragMode = dragMode_;
  l.Font = pbxGraf->GetFont();
  return l;
}

void TMDIPolar::SetManualFitting(bool on) {
  popup_->Check(idManFit, on);
  DisplayChanged(popup_->FindItem(idManFit));
}

void TMDIPolar::DisplayChanged(wxMenuItem *item) {
  // Switching manual fitting on for a polar with no curve creates an initial Bezier and marks it
  // manual. Switching it off computes the optimums and the tables again from the dragged curve.
  if (item && item->GetId() == idManFit) {
    if (ManualFitting()) {
      if (model_.Data.Stat < 0) {
        model_.InitBezier();
        model_.Data.Stat = kPolarManual;
        model_.TableValid = false;
        SetModified(true);
      }
    } else {
      model_.TableValid = false;
      model_.CalcOptimums();
      ShowData();
      FillPolarGrid();
      if (pcPages->GetSelection() == 0) UpdateSpeedToFly();
    }
    UpdateMenuState();
  }
  RebuildAxes();
}

void TMDIPolar::RebuildAxes() {
  // The horizontal speed axis is used when the theoretical polar or manual fitting is shown. The
  // popup_ check covers calls, such as size events, that come before the menu exists.
  model_.HorzSpeedAxis = popup_ && (popup_->IsChecked(idNormPolare) || popup_->IsChecked(idManFit));
  if (!popup_) return;
  wxClientDC dc(pbxGraf);
  const wxSize size = pbxGraf->GetClientSize();
  // axes_ maps between polar values and pixels for Paint and for the mouse handlers, so it is
  // rebuilt on every size or display change.
  axes_ = PolarGraphAxes(dc, Look(), model_, size.x, size.y);
  pbxGraf->SetToolTip(W(GetLangStr(ManualFitting() ? 5071 : 5070)));
  pbxGraf->Refresh();
}

void TMDIPolar::Paint() {
  wxAutoBufferedPaintDC dc(pbxGraf);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const wxSize size = pbxGraf->GetClientSize();
  DrawPolarGraph(dc, wxRect(size), Look(), model_, axes_);
}

void TMDIPolar::MouseDown(wxPoint at, bool left, bool otherKeys) {
  // Only an unmodified left press during manual fitting starts a drag.
  if (!ManualFitting() || !left || otherKeys) return;
  paDataT &d = model_.Data;
  if (d.Stat < 0) model_.InitBezier();
  const qbUnitsT units = Units();
  dragMode_ = 0;
  // Control point i has its speed at WorkBezier[1 + 2i] and its sink at WorkBezier[2 + 2i]. A hit
  // within 3 pixels sets dragMode_ to i + 1, so 1 to 3 are the control points.
  for (int i = 0; i < 3 && dragMode_ == 0; ++i) {
    const polarPixelT p = PolarToScreen(axes_, skPolSinkEC, d.WorkBezier[2 + 2 * i], d.WorkBezier[1 + 2 * i], units);
    if (std::hypot(p.X - at.x, p.Y - at.y) <= 3) dragMode_ = i + 1;
  }
  // Failing those, a press within 3 pixels of the curve at the mouse's speed selects the whole
  // curve (mode 4); otherwise dragMode_ stays 0 and nothing is dragged.
  if (dragMode_ == 0) {
    const double vh = PolarFromScreen(axes_, at.x, at.y, units).Speed;
    const polarPixelT c = PolarToScreen(axes_, skPolSinkEC, model_.SinkAt(vh), vh, units);
    if (std::hypot(c.X - at.x, c.Y - at.y) <= 3) dragMode_ = 4;
  }
  lastMouse_ = at;
  pbxGraf->Refresh();
}

void TMDIPolar::MouseMove(wxPoint at, bool left, bool otherKeys) {
  if (!ManualFitting() || !left || otherKeys || dragMode_ < 1 || at == lastMouse_) return;
  paDataT &d = model_.Data;
  d.Stat = kPolarManual;
  const qbUnitsT units = Units();
  const polarValueT now = PolarFromScreen(axes_, at.x, at.y, units);
  // Mode 4 shifts the whole curve by the distance, in polar values, between the last and the
  // current mouse position; modes 1 to 3 move one control point to the mouse.
  if (dragMode_ == 4) {
    const polarValueT before = PolarFromScreen(axes_, lastMouse_.x, lastMouse_.y, units);
    ShiftPolarCurve(d.WorkBezier, now.Speed - before.Speed, now.Sink - before.Sink);
  } else {
    MovePolarControlPoint(d.WorkBezier, dragMode_, now.Speed, now.Sink);
  }
  SetModified(true);
  // Only the deviation follows each move; optimums and the table wait for MouseUp.
  model_.CalcDeviation();
  pbxGraf->Refresh();
  lastMouse_ = at;
}

void TMDIPolar::MouseUp() {
  // A release that ended no drag does nothing.
  if (dragMode_ <= 0) return;
  dragMode_ = 0;
  model_.CalcOptimums();
  model_.TableValid = false;
  SetModified(true);
  RebuildAxes();
}

// ---------------------------------------------------------------- commands

void TMDIPolar::CopyCommand() {
  // The focused text control copies its selection; a grid copies its cells, whether the grid
  // itself or one of its child windows has the focus. Otherwise, on the graph page, a metafile
  // picture drawn with the screen axes is copied.
  if (auto *e = dynamic_cast<wxTextCtrl *>(FindFocus())) {
    e->Copy();
  } else if (auto *g = dynamic_cast<wxGrid *>(FindFocus())) {
    CopyGridToClipboard(*g);
  } else if (auto *gw = FindFocus() ? dynamic_cast<wxGrid *>(FindFocus()->GetParent()) : nullptr) {
    CopyGridToClipboard(*gw);
  } else if (pcPages->GetSelection() == 1) {
    const wxSize size = pbxGraf->GetClientSize();
    auto pict = CreateMetaFilePict(size.x, size.y);
    if (wxDC *dc = GetMetaFilePictDC(pict.get())) {
      polarLookT look = Look();
      DrawPolarGraph(*dc, wxRect(size), look, model_, axes_);
    }
    CloseMetaFilePict(pict.get());
    CopyMetaFilePictToClipboard(*pict);
  }
  UpdateMenuState();
}

void TMDIPolar::FontCommand() {
  wxFontData data;
  data.SetInitialFont(GetFont());
  // The same size cap as for the stored font; the chosen font is written back to the ini file.
  data.SetRange(6, kPolarFontMaxSize);
  data.EnableEffects(true);
  wxFontDialog dlg(this, data);
  if (dlg.ShowModal() != wxID_OK) return;
  const wxFont font = dlg.GetFontData().GetChosenFont();
  SetFont(font);
  pcPages->SetFont(font);
  ShowData(nullptr);
  RebuildAxes();
  if (qbIniFileT *ini = IniFile()) {
    const qbFontT record = FontRecord(font);
    ini->WriteFont(qbreg::kSecPolarDisp, qbreg::kValFont, &record);
  }
}

// ---------------------------------------------------------------- storing

bool TMDIPolar::StoreData() {
  // The focused field has not lost its focus yet, so it is read and shown again here first.
  if (wxWindow *focus = FindFocus(); focus && focus != this && IsDescendant(focus)) {
    ReadData(focus);
    ShowData(focus);
  }
  // Returns false when the logbook is closed or StorePolar throws, and the window stays modified
  // in both cases.
  if (!LogBookOpen()) return false;
  PolarStoreDbT store(MDIDbase->LogBook());
  try {
    store.StorePolar(model_.Data, edMemo->GetValue().utf8_string(), ownNr_, pointsDamaged_);
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);
    return false;
  }
  // The polar now lives under its current number, which a later store uses.
  ownNr_ = model_.Data.Nr;
  // loading_ keeps the refresh below from marking the window modified again.
  loading_ = true;
  ShowData();
  loading_ = false;
  SetModified(false);
  MDIDbase->RefreshDataSet(dbListET::dlPolarEC);
  return true;
}

// ---------------------------------------------------------------- printing

void TMDIPolar::Print(int phase, printerT &printer) {
  if (wxWindow *focus = FindFocus(); focus && focus != this && IsDescendant(focus)) {
    ReadData(focus);
    ShowData(focus);
  }
  // Prepare sets the title and a single page; only the render phase draws.
  if (phase == kPrintPrepare) {
    printer.Title = GetTitle().utf8_string();
    printer.PageCount = 1;
    return;
  }
  if (phase != kPrintRender) return;
  wxDC &dc = printer.GetDC();
  PrintPageHeader(printer);
  const wxFont oldFont = dc.GetFont();
  const wxFont font = printer.MakeFont();
  dc.SetFont(font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(*wxBLACK);
  const bool table = cbxMcCready->GetValue() && model_.Data.Stat >= 0;
  // A printed table that is no longer valid is recomputed into the hidden grid, since the printout
  // reads that grid.
  if (table && !model_.TableValid) FillGrid(grMcCready, model_.CalcSpeedToFly());
  const printRectT &pr = printer.PrintRect;
  const int lh = printer.LineHeight;
  // areas[0] and [1] take the text, [2] the graph and [3] the speed-to-fly table.
  const polarPrintAreasT areas = CalcPolarPrintLayout(table, {pr.Left, pr.Top, pr.Right, pr.Bottom}, printer.Portrait, lh);
  // The text in measured columns: the head line, the manufacturer's data,
  // the table of the polar's values; then the comment.
  enum { kHeadTable, kMakerTable, kValueTable };
  auto label = [](wxWindow *w) { return w->GetLabel().utf8_string(); };
  const std::string memo = U(edMemo);
  printTextBlockT block(printer, {{areas[0].Left, areas[0].Top, areas[0].Right, areas[0].Bottom},
                                  {areas[1].Left, areas[1].Top, areas[1].Right, areas[1].Bottom}});
  block.Print([&](printTextBlockT &b) {
    b.Table(kHeadTable);
    b.Line({label(lbNr) + ":", U(edNr), label(lbName) + ":", U(edName)});
    b.NewLine();
    b.Line({TranslateStr("{5018,Technical data by manufacturer}") + ":"});
    b.Table(kMakerTable);
    b.Line({"", label(lbVMin), label(lbVTrimm), label(lbVMax)});
    b.Line({label(lbSpeed), U(edVmin), U(edVtrimm), U(edVmax)});
    b.Line({label(lbVSMin), U(edVSmin)});
    b.NewLine();
    // The caption stands in the first row's empty label cell.
    b.Table(kValueTable);
    for (int r = 0; r < grPolDat->GetNumberRows(); ++r) {
      b.NewLine();
      for (int c = 0; c < grPolDat->GetNumberCols(); ++c)
        b.Cell(c, r == 0 && c == 0 ? label(lbPolDat) + ":" : grPolDat->GetCellValue(r, c).utf8_string());
    }
    b.NewLine();
    if (memo.empty()) return;
    b.Table(kHeadTable);
    // When the first text area is still in use and a second one exists, the comment moves to the
    // second area.
    if (b.Area() == 0 && areas[1].Right > 0) {
      b.NextArea();
      b.NewLine();
    }
    b.Line({label(lbMemo) + ":"});
    b.Wrapped(memo, 1);
  });
  // Graph.
  const flRectT &g = areas[2];
  polarLookT look = Look();
  look.Font = font;
  look.Printer = &printer;
  polarAxesT axes = PolarGraphAxes(dc, look, model_, g.Width(), g.Height());
  // The axes are computed from (0, 0) for the graph area's size and then moved into its place on
  // the page.
  for (flScaleT *s : {&axes.Speed, &axes.Sink, &axes.Ratio}) {
    s->Rect.Left += g.Left;
    s->Rect.Right += g.Left;
    s->Rect.Top += g.Top;
    s->Rect.Bottom += g.Top;
  }
  DrawPolarGraph(dc, wxRect(g.Left, g.Top, g.Width(), g.Height()), look, model_, axes);
  // Table.
  if (table) {
    dc.SetFont(font);
    const int y = areas[3].Top + lh;
    const std::string caption = wxControl::RemoveMnemonics(cbxMcCready->GetLabel()).utf8_string();
    dc.DrawText(W(caption + " (" + grMcCready->GetCellValue(0, 0).utf8_string() + "):"), areas[3].Left, y);
    printRectT rect{areas[3].Left, y, areas[3].Right, y + lh};
    PrintGrid(GridForPrint(*grMcCready), printer, true, rect);
  }
  dc.SetFont(oldFont);
  PrintPageFooter(printer);
  // The screen's axes again.
  CallAfterOn(*this, [this] { RebuildAxes(); });
}

// ---------------------------------------------------------------- messages

void TMDIPolar::SettingsChanged() {
  // A settings change invalidates the speed-to-fly table and redraws everything in the new
  // settings.
  Guarded([this] {
    model_.TableValid = false;
    ShowData();
    FillPolarGrid();
    UpdateSpeedToFly();
    InstPanelState();
    RebuildAxes();
  });
}

void TMDIPolar::UpdateMenuState() {
  if (!MainWindow || closing_) return;
  MainWindow->UpdateMenuState();
  // Only the active child sets the main actions and its own menu items. Manual fitting disables
  // save, print and preview.
  if (MainWindow->ActiveChildIntf() != this) return;
  const bool man = ManualFitting();
  MainWindow->EnableAction(ActionET::acSave, modified_ && !man);
  MainWindow->EnableAction(ActionET::acPrint, !man);
  MainWindow->EnableAction(ActionET::acPreview, !man);
  const bool transfer = InstPolarTransferAvailable();
  btnReceivePolare->Enable(transfer);
  btnDeletePolare->Enable(transfer);
  btnSendPolare->Enable(transfer && model_.Data.Stat >= 0);
  // Apply needs a valid polar in the slot chosen by the spin control.
  btnApplyPolare->Enable(model_.InstPolars[static_cast<std::size_t>(std::clamp(edPolNr->GetValue(), 1, 4) - 1)].Rec.ipValid);
  wxWindow *focus = FindFocus();
  const bool edit = dynamic_cast<wxTextCtrl *>(focus) != nullptr;
  for (wxMenuItem *mi : menuItems_) {
    switch (mi->GetId()) {
      case idCut: mi->Enable(edit); break;
      case idCopy: mi->Enable(edit || pcPages->GetSelection() == 1 || dynamic_cast<wxGrid *>(focus)); break;
      case idPaste: mi->Enable(edit && pcPages->GetSelection() == 0); break;
      case idData:
        mi->Check(pcPages->GetSelection() == 0);
        mi->Enable(!man);
        break;
      case idGraf: mi->Check(pcPages->GetSelection() == 1); break;
      default: break;
    }
  }
}

void TMDIPolar::InstallMenus(bool install) {
  EditViewMenusT menus;
  if (!FindEditViewMenus(MainWindow ? MainWindow->MainMenuBar() : nullptr, menus)) return;
  wxMenu *edit = menus.edit;
  wxMenu *view = menus.view;
  if (!install) {
    RemoveChildMenuItems(menus, menuItems_);
    return;
  }
  // Items are added only when this window holds none and both menus are empty, so no item is added
  // twice.
  if (!menuItems_.empty() || edit->GetMenuItemCount() > 0 || view->GetMenuItemCount() > 0) return;
  menuItems_.push_back(edit->Append(idCut, W(TranslateStr("{202,Cu&t}") + "\tCtrl+X")));
  menuItems_.push_back(edit->Append(idCopy, W(TranslateStr("{204,&Copy}") + "\tCtrl+C")));
  menuItems_.push_back(edit->Append(idPaste, W(TranslateStr("{206,&Paste}") + "\tCtrl+V")));
  menuItems_.push_back(view->Append(idFont, W(TranslateStr("{302,&Font}..."))));
  menuItems_.push_back(view->AppendRadioItem(idData, W(TranslateStr("{5010,&Data}"))));
  menuItems_.push_back(view->AppendRadioItem(idGraf, W(TranslateStr("{5050,&Grafic}"))));
  EnableEditViewMenus(menus, true);
}

void TMDIPolar::DoOnActivate(wxActivateEvent &event) {
  event.Skip();
  if (closing_) return;
  // The items come in when the window is activated and go again when it is deactivated.
  InstallMenus(event.GetActive());
  if (event.GetActive()) UpdateMenuState();
}

void TMDIPolar::DoOnClose(wxCloseEvent &event) {
  // An unsaved window asks first; the store callback lets the dialog save, and a refusal or failed
  // store vetoes the close.
  if (modified_ && event.CanVeto() &&
      !ConfirmCloseModified(*this, GetLangStr(mode_ == 0 ? 5005 : 5004), GetLangStr(5003),
                            [this] { return StoreData(); })) {
    event.Veto();
    return;
  }
  // Set before the menus go and the window is destroyed, so its handlers do nothing from here on.
  closing_ = true;
  modified_ = false;
  InstallMenus(false);
  std::erase(OpenWindows(), this);
  Destroy();
}

// ---------------------------------------------------------------- unit routines

int ShowPolarWindow(int &polarNr, int mode) {
  // Returns -1 when the logbook is closed, 0 otherwise.
  if (!LogBookOpen()) return -1;
  wxMDIParentFrame *main = MDIDbase->GetMDIParent();
  std::string caption = GetLangStr(60);
  // An existing window is found by its caption, built from the stored name; a failed load gives
  // the caption with an empty name. Any mode other than 0 always opens a new polar window.
  if (mode == 0) {
    try {
      paDataT d;
      PolarStoreDbT(MDIDbase->LogBook()).LoadPolar(polarNr, d);
      caption = Caption(polarNr, d.Name);
    } catch (const std::exception &) {
      caption = Caption(polarNr, "");
    }
    for (TMDIPolar *w : OpenWindows())
      if (w->GetTitle().utf8_string() == caption) {
        w->Activate();
        w->Raise();
        return 0;
      }
  }
  auto *w = new TMDIPolar(main, caption, mode == 0 ? 0 : 1, polarNr);
  w->Show();
  w->Activate();
  w->Raise();
  return 0;
}

bool DeletePolarOfLogBook(int polarNr) {
  if (!LogBookOpen()) return false;
  // Deletes only after the user confirms; a database error is shown and returns false.
  if (ShowMessage(GetLangStr(2626), MsgIconET::miQuestionEC, MsgButtonsET::mbYesNoEC, GetLangStr(2626)) !=
      MsgResultET::mrYesEC)
    return false;
  try {
    return PolarStoreDbT(MDIDbase->LogBook()).DeletePolar(polarNr);
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);
    return false;
  }
}

void RegisterPolarWindow() {
  // Connects polar records to this window and the delete routine. The show call always returns
  // false, whatever ShowPolarWindow did.
  SetRecordCalls(dbRecordKindET::rkPolarEC, {[](int &nr, int mode) {
                                               ShowPolarWindow(nr, mode);
                                               return false;
                                             },
                                             [](int nr) { return DeletePolarOfLogBook(nr); }});
}
