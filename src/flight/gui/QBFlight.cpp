/*
 * Runs one window for a single log book flight: a new flight (mode 1), a flight taken from a
 * recorded log (mode 2) or a stored flight (any other mode, loaded by number). The constructor
 * builds `flight_`, analyses it, fills the data page and binds the handlers. After that, data
 * moves in a loop. An edit that loses focus goes to `DoOnExit`, which parses the text into
 * `flight_` through `ReadPageEdit` or `ReadDataPage`. `RefreshDataPage` then writes the derived
 * texts back and tells the views. `shown_` remembers each text last written, so only real user
 * edits are read back. `loading_` keeps texts the code writes itself from marking the window
 * modified, and `closing_` silences handlers during teardown. `StoreData` writes the flight to the
 * log book, and `ShowFlightWindow` reuses an open window whose title matches.
 */
#include "flight/gui/QBFlight.h"
#include "flight/gui/QBFlightEdit.h"
#include "flight/gui/QBFlightPrint.h"
#include "flight/gui/QBFlightViews.h"

#include <wx/app.h>
#include <wx/fontdlg.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <exception>
#include <span>

#include "app/QBCnvLib.h"
#include "app/QBMainModel.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "flight/QBFlightAnalysis.h"
#include "flight/QBFlightBlob.h"
#include "flight/QBFlightSmooth.h"
#include "flight/QBFlightTask.h"
#include "flight/QBIgcLib.h"
#include "flight/QBRecordedFlight.h"
#include "flight/gui/QBIgcExchange.h"
#include "logbook/LogBookDb.h"
#include "logbook/QBDbaseCalls.h"
#include "logbook/QBFlightLinks.h"
#include "logbook/QBFlightStoreDb.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBGlDlg.h"
#include "logbook/gui/QBPiDlg.h"
#include "logbook/gui/QBPlDlg.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UInputBox.h"
#include "util/UUserDialogs.h"
#include "util/gui/UChildMenus.h"
#include "util/gui/UDeferredCall.h"

namespace {

// Converts a UTF-8 string to a `wxString`; every text put into a control goes through it.
wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

// The flight font's largest size.
constexpr int kFlightFontMaxSize = 12;

// Built on first use and shared by all flight windows. A picker left empty turns its pick command
// into a no-op.
flPickersT &Pickers() {
  static flPickersT pickers;
  return pickers;
}

// Each window adds itself on construction and is erased on close or destruction.
// `ShowFlightWindow` searches it by title.
std::vector<TMDIFlight *> &OpenWindows() {
  static std::vector<TMDIFlight *> windows;
  return windows;
}

// The busy indicator of the main window as an operation.
std::unique_ptr<OperationIntf> MainBusy() {
  // Returns null without a main window. The text is a function-local static, so the address handed
  // to the operation stays valid for the program's lifetime.
  if (!MainWindow) return nullptr;
  static const std::string text = GetLangStr(1531);
  return std::make_unique<BusyOperationCT>(
      [](const std::string *t, int mode) {
        if (MainWindow) MainWindow->SetBusy(t, mode);
      },
      &text, [](const std::string &error) { ShowMessage(error, MsgIconET::miErrorEC); });
}

// The caption of a stored flight, as its window's data page writes it.
std::string StoredCaption(int flightNr) {
  // Loads the flight into a local header only to build its caption. Log book exceptions pass on to
  // the caller, which catches them.
  flDataT header;
  FlightStoreDbT store(MDIDbase->LogBook());
  store.LoadFlight(flightNr, header);
  return FlightCaption(header);
}

// Both the database object and a live connection are required.
bool LogBookOpen() { return MDIDbase && MDIDbase->DatabaseConnected(); }

// A read or write of the log book that failed, in the program's words.
void ShowLogBookError(const std::exception &e) {
  // With no database object the message names an empty file.
  const std::string file = MDIDbase ? MDIDbase->LogBook().db.FileName().string() : std::string();
  ShowMessage(LogBookErrorText(file, e), MsgIconET::miErrorEC);
}

}  // namespace

// Returns the previous set so a caller can put it back.
flPickersT SetFlightPickers(flPickersT pickers) { return std::exchange(Pickers(), std::move(pickers)); }

const flPickersT &FlightPickers() { return Pickers(); }

// Returns a copy, so a caller can close windows while it walks the list.
std::vector<TMDIFlight *> FlightWindows() { return OpenWindows(); }

// ---------------------------------------------------------------- creation

TMDIFlight::TMDIFlight(wxMDIParentFrame *parent, const std::string &caption, int mode, int flightNr,
                       std::unique_ptr<flDataT> recorded)
    : llFormT<TMDIFlightBase>(parent), mode_(mode) {
  // Registered first, so `ShowFlightWindow` can find the window by title once it is built.
  OpenWindows().push_back(this);
  // Stays true through construction, so text events from filling the controls do not mark the
  // flight modified. It is cleared just before the first `RefreshDataPage`, which returns at once
  // while it is set.
  loading_ = true;
  // The stored filter mode defaults to 2. Holding Shift+Alt while opening gives 0 and Shift+Ctrl
  // gives 1; the Shift+Ctrl test runs last, so it wins when all three keys are held.
  if (qbIniFileT *ini = IniFile()) filterMode_ = ini->ReadInteger(qbreg::kSecFlightDisp, qbreg::kValFilterMode, 2);
  if (wxGetKeyState(WXK_SHIFT) && wxGetKeyState(WXK_ALT)) filterMode_ = 0;
  if (wxGetKeyState(WXK_SHIFT) && wxGetKeyState(WXK_CONTROL)) filterMode_ = 1;

  // The flight font, as the flight windows keep it.
  if (qbIniFileT *ini = IniFile(); ini && ini->Read(qbreg::kSecFlightDisp, qbreg::kValFont)) {
    // Starts from the current font so fields the ini lacks keep their values. The size is capped
    // to the font dialog's upper limit, and `false` keeps the font read here from being written
    // back.
    qbFontT stored = FontRecord(GetFont());
    ini->ReadFont(qbreg::kSecFlightDisp, qbreg::kValFont, &stored);
    stored.Size = std::min(stored.Size, kFlightFontMaxSize);
    ApplyFlightFont(FontOf(stored, GetFont()), false);
  }

  SetTitle(W(caption));
  // One links object serves both roles: `places_` owns it and `people_` points into it. Without a
  // log book both stay null, and each use checks them.
  if (LogBookOpen()) {
    auto links = std::make_unique<qbLogBookLinksT>(MDIDbase->LogBook());
    people_ = links.get();
    places_ = std::move(links);
  }
  // Defaults for every mode: no task and a factor of 100.
  flight_ = std::make_unique<flDataT>();
  flight_->flTaNr = 0;
  flight_->flTaFact = 100;
  // A new flight is dated today, gets fixed default start and duration values, no instrument
  // number and exactly two waypoints.
  if (mode_ == 1) {
    const qbDateT today = Today();
    char date[16];
    std::snprintf(date, sizeof date, "%04d.%02d.%02d", today.Year, today.Month, today.Day);
    flight_->flDate = date;
    flight_->flSTime = 43200;
    flight_->flTime = 600;
    flight_->flInst = 0;
    flight_->SetWPCnt(2);
  } else if (mode_ == 2) {
    // Recorded data replaces the blank flight when given. It is then padded to at least two
    // waypoints, and a zero factor is set back to 100.
    if (recorded) flight_ = std::move(recorded);
    if (flight_->WPCnt() < 2) flight_->SetWPCnt(2);
    if (flight_->flTaFact == 0) flight_->flTaFact = 100;
  } else {
    // Any other mode loads the flight stored under `flightNr`.
    LoadFromLogBook(flightNr);
  }

  // Header values are editable for new flights and flights with `flInst` 0. Holding Shift+Ctrl
  // while opening also unlocks the date and start time of the others.
  const bool headerEditable = mode_ == 1 || flight_->flInst == 0;
  for (wxTextCtrl *e : {edDate, edSTime, edTime, edVMax, edVMin, edAMax}) SetEditable(e, headerEditable);
  if (!headerEditable && wxGetKeyState(WXK_SHIFT) && wxGetKeyState(WXK_CONTROL)) {
    SetEditable(edDate, true);
    SetEditable(edSTime, true);
  }
  // These fields are computed or set through pickers, so they are always read-only.
  for (wxTextCtrl *e : {edLTime, edInst, edADiff, edARaise, edAGain, edDist, edSpeed, edACorr, edPoints, cbPilot,
                        cbGlider, cbSPlace, cbLPlace})
    SetEditable(e, false);

  // A new or recorded flight takes the number after the last stored flight, plus that flight's
  // pilot and glider; an empty log book starts at 1. A failed lookup is reported and leaves these
  // defaults. The first and last waypoints become take-off and landing.
  if (mode_ != 0 && LogBookOpen()) {
    FlightStoreDbT store(MDIDbase->LogBook());
    Guarded([&] {
      if (auto last = store.LastFlight()) {
        flight_->flNum = last->num + 1;
        flight_->flPiNr = last->pilot;
        flight_->flGlNr = last->glider;
      } else {
        flight_->flNum = 1;
      }
    });
    auto wp = flight_->WP();
    wp.front().wpKind = wkTakeoffEC;
    wp.back().wpKind = wkLandingEC;
    if (mode_ == 1) {
      wp.front().wpTime = 1;
      wp.back().wpTime = flight_->flRTime;
    }
  }

  // Task types and states, in the order of their numbers.
  cbTask->Append(wxString());
  // A blank entry at index 0 followed by eight task names gives indexes 0..8, which match the
  // clamp in `RefreshDataPage`. The success choice gets four entries, indexes 0..3.
  for (int id = 4211; id <= 4218; ++id) cbTask->Append(W(GetLangStr(id)));
  for (int id = 4205; id <= 4208; ++id) cbSuccess->Append(W(GetLangStr(id)));
  // Column counts are only placeholders: `FillGrids` resizes both grids from their rows.
  grWPoints->CreateGrid(0, 6);
  grTDetails->CreateGrid(0, 4);
  for (wxGrid *g : {grWPoints, grTDetails}) {
    g->EnableEditing(false);
    g->SetRowLabelSize(0);
    g->DisableDragRowSize();
  }

  // The flight is smoothed and its take-off found before anything is shown.
  Analyse();
  edInst->ChangeValue(W(IntegerToStr(flight_->flInst)));

  Bind(wxEVT_CLOSE_WINDOW, &TMDIFlight::DoOnClose, this);
  Bind(wxEVT_ACTIVATE, &TMDIFlight::DoOnActivate, this);
  // On focus loss each header edit is read into the flight, unless the window is closing. On
  // typing it marks the window modified, but only outside code-driven refreshes.
  for (wxTextCtrl *e : {edNum, edDate, edSTime, edTime, edVMax, edVMin, edAMax, edFactor}) {
    e->Bind(wxEVT_KILL_FOCUS, [this, e](wxFocusEvent &ev) {
      ev.Skip();
      if (!closing_) Guarded([&] { DoOnExit(e); });
    });
    e->Bind(wxEVT_TEXT, [this](wxCommandEvent &ev) {
      ev.Skip();
      if (!loading_) SetModified(true);
    });
  }
  edMemo->Bind(wxEVT_TEXT, [this](wxCommandEvent &ev) {
    ev.Skip();
    if (!loading_) SetModified(true);
  });
  // Every command runs inside `Guarded`, so an exception becomes a message and never leaves the
  // event handler.
  btnPilot->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Guarded([this] { PickPilot(); }); });
  btnGlider->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Guarded([this] { PickGlider(); }); });
  btnSPlace->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Guarded([this] { PickStartPlace(); }); });
  btnLPlace->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Guarded([this] { PickLandingPlace(); }); });
  // Double-clicking a read-only link field works like its button.
  for (auto [field, pick] : {std::pair{cbPilot, &TMDIFlight::PickPilot}, std::pair{cbGlider, &TMDIFlight::PickGlider},
                             std::pair{cbSPlace, &TMDIFlight::PickStartPlace},
                             std::pair{cbLPlace, &TMDIFlight::PickLandingPlace}})
    field->Bind(wxEVT_LEFT_DCLICK, [this, pick = pick](wxMouseEvent &) { Guarded([&] { (this->*pick)(); }); });
  cbTask->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { Guarded([this] { DoOnTaskChange(); }); });
  cbSuccess->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { Guarded([this] { DoOnSuccessChange(); }); });
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Guarded([this] { FontCommand(); }); }, idFont);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Guarded([this] { DoOnTimeEdit(); }); }, idTimeEdit);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Guarded([this] { FlightGoogleEarth(*this); }); }, idGoogleEarth);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Guarded([this] { FlightWaypointImport(*this); }); }, idWaypointImport);

  AttachFlightViews(*this);
  ShowPages();
  AttachFlightCommands(*this);
  // A flight with a barogram opens on it. The toolkit shows the pages at
  // its first idle time and then turns to the data page, the first one it
  // shows: the barogram page is chosen again after that.
  if (PageShown(BarogramPage(*this))) {
    ShowBarogramPage();
    Bind(wxEVT_IDLE, &TMDIFlight::DoOnFirstIdle, this);
  }
  // `loading_` is cleared before the refresh, since `RefreshDataPage` does nothing while it is
  // set.
  loading_ = false;
  RefreshDataPage();
  // Set directly: new and recorded flights open modified, stored ones unmodified.
  modified_ = mode_ != 0;
  UpdateMenuState();
}

TMDIFlight::~TMDIFlight() {
  // The edits give up the keyboard as they go, and their handlers reach
  // into this window: they go while it is still whole, and change nothing.
  closing_ = true;
  DestroyChildren();
  // The window leaves the list here and again in `DoOnClose`. Erasing a pointer that is no longer
  // there changes nothing.
  InstallMenus(false);
  std::erase(OpenWindows(), this);
}

// Catches everything `f` throws and reports it through `ShowEscapedException`, so the caller
// carries on normally.
template <class F>
void TMDIFlight::Guarded(F &&f) {
  try {
    f();
  } catch (...) {
    ShowEscapedException();
  }
}

void TMDIFlight::LoadFromLogBook(int flightNr) {
  // `flNr` is set even when the log book is closed or the flight is missing; the flight then keeps
  // its defaults.
  flight_->flNr = flightNr;
  if (!LogBookOpen()) return;
  FlightStoreDbT store(MDIDbase->LogBook());
  flLoadResultT result;
  Guarded([&] { result = store.LoadFlight(flightNr, *flight_); });
  if (!result.found) return;
  edMemo->ChangeValue(W(result.memo));
  if (!result.dataError.empty()) {
    // The flag is kept and later passed to `StoreFlight` with the flight.
    dataDamaged_ = true;
    ShowMessage(FormatLangStr(1887, {IntegerToStr(flight_->flNum), FlDateToStr(flight_->flDate), result.dataError}),
                MsgIconET::miErrorEC);
  }
}

void TMDIFlight::SetEditable(wxTextCtrl *edit, bool editable) {
  // Read-only fields stay enabled, so their text can still be selected. They only lose editing,
  // focus and the window background colour.
  edit->Enable(true);
  edit->SetEditable(editable);
  edit->SetCanFocus(editable);
  edit->SetBackgroundColour(wxSystemSettings::GetColour(editable ? wxSYS_COLOUR_WINDOW : wxSYS_COLOUR_BTNFACE));
}

void TMDIFlight::SetModified(bool on) {
  // Menus are updated only on a real change of state.
  if (modified_ == on) return;
  modified_ = on;
  UpdateMenuState();
}

// ---------------------------------------------------------------- analysis

void TMDIFlight::Analyse() {
  flDataT &f = *flight_;
  // `recorded_` holds the channels as a blob round trip gives them back, before smoothing. It
  // stays null when there are no samples or the sample or marker count exceeds `kMaxBlobCount`. It
  // is used by `ChangeRecordedData` and passed to `StoreFlight`.
  recorded_.reset();
  if (f.RecMode() != rmNoneEC && f.ValCnt() > 0 && f.ValCnt() <= kMaxBlobCount && f.mrkCnt() <= kMaxBlobCount) {
    recorded_ = std::make_unique<flDataT>();
    FlightDataFromBlob(FlightDataToBlob(f), *recorded_);
    // The window analyses what the log book will hold: speeds and
    // temperatures as the stored bytes give them back.
    for (auto [to, from] : {std::pair{f.Alti(), recorded_->Alti()}, std::pair{f.Vario(), recorded_->Vario()},
                            std::pair{f.Speed(), recorded_->Speed()}, std::pair{f.Temp(), recorded_->Temp()}})
      std::copy(from.begin(), from.end(), to.begin());
  }
  // Smoothing and take-off detection use the window's filter mode. Waypoint scoring needs
  // `places_`.
  SmoothChannels(f, filterMode_);
  DetectTakeoffLanding(f, filterMode_);
  if (places_) coordFormat_ = RecomputeFlight(f, *places_, Units().CoordFormat);
}

void TMDIFlight::FlightDataChanged() {
  SetModified(true);
  Recompute();
  UpdateMenuState();
}

bool TMDIFlight::ChangeRecordedData(const std::function<bool(flDataT &)> &change) {
  // Changes apply to the unsmoothed channels when `recorded_` has the same sample count. A
  // rejected change puts the smoothed channels back unchanged.
  flDataT &f = *flight_;
  // The shown channels are smoothed: the change goes onto the channels as
  // recorded, and the shown ones come back when nothing changed.
  const auto channels = [](flDataT &fl) {
    return std::array<std::span<std::int16_t>, 4>{fl.Alti(), fl.Vario(), fl.Speed(), fl.Temp()};
  };
  std::array<flIntArrayT, 4> shown;
  for (std::size_t c = 0; c < 4; ++c) shown[c].assign(channels(f)[c].begin(), channels(f)[c].end());
  if (recorded_ && recorded_->ValCnt() == f.ValCnt())
    for (std::size_t c = 0; c < 4; ++c) {
      const auto from = channels(*recorded_)[c];
      std::copy(from.begin(), from.end(), channels(f)[c].begin());
    }
  if (!change(f)) {
    for (std::size_t c = 0; c < 4; ++c) std::copy(shown[c].begin(), shown[c].end(), channels(f)[c].begin());
    return false;
  }
  // The take-off time is kept before re-analysis. If detection moves it, the inner waypoints shift
  // the other way, so their times of day stay put. Example: take-off 36000 detected as 35940 gives
  // `moved` 60, and each inner `wpTime` grows by 60.
  const std::int32_t takeoff = f.flSTime;
  Analyse();
  // Task point times count from the take-off: they keep their times of day.
  SetModified(true);
  if (const std::int32_t moved = takeoff - f.flSTime; moved != 0) {
    // Only inner waypoints move; take-off and landing are skipped. `k + 1 < size` also avoids an
    // unsigned wrap when there are no waypoints.
    for (std::size_t k = 1; k + 1 < f.WP().size(); ++k) f.WP()[k].wpTime += moved;
    Recompute();
  } else {
    RefreshDataPage();
  }
  UpdateMenuState();
  return true;
}

bool TMDIFlight::ImportData() { return ImportIgcTrack(*this); }

void TMDIFlight::Recompute() {
  // Without `places_` the flight is not recomputed and the page is only redrawn.
  if (places_) coordFormat_ = RecomputeFlight(*flight_, *places_, Units().CoordFormat);
  RefreshDataPage();
}

// ---------------------------------------------------------------- data page

void TMDIFlight::SetShown(wxTextCtrl *edit, const std::string &text) {
  // `ChangeValue` sends no text event. The text is recorded so that `TextChanged` can later tell
  // user edits from it.
  edit->ChangeValue(W(text));
  auto it = std::find_if(shown_.begin(), shown_.end(), [edit](const auto &p) { return p.first == edit; });
  if (it == shown_.end())
    shown_.emplace_back(edit, text);
  else
    it->second = text;
}

bool TMDIFlight::TextChanged(wxTextCtrl *edit) const {
  auto it = std::find_if(shown_.begin(), shown_.end(), [edit](const auto &p) { return p.first == edit; });
  // An edit never written through `SetShown` counts as changed.
  return it == shown_.end() || it->second != edit->GetValue().utf8_string();
}

void TMDIFlight::RefreshDataPage(wxWindow *source) {
  // Does nothing while loading or closing. Without `source` it redraws everything, adds pages and
  // notifies the views. With `source` (a picker's combo) only that link field is rewritten among
  // the pilot, glider and place fields, and pages and views are left alone.
  if (loading_ || closing_) return;
  const flDataT &f = *flight_;
  const flPageTextsT t = FlightPageTexts(f);
  const bool loadingBefore = loading_;
  loading_ = true;
  SetShown(edNum, t.num);
  SetShown(edDate, t.date);
  SetShown(edSTime, t.sTime);
  SetShown(edTime, t.time);
  SetShown(edLTime, t.lTime);
  SetTitle(W(FlightCaption(f)));

  if (people_ && (!source || source == cbPilot)) cbPilot->ChangeValue(W(people_->GetPilotText(f.flPiNr, false)));
  if (people_ && (!source || source == cbGlider)) cbGlider->ChangeValue(W(people_->GetGliderText(f.flGlNr, false)));
  if (places_ && (!source || source == cbSPlace || source == cbLPlace)) {
    auto placeText = [&](std::int32_t place, std::int32_t elev, const flWPRecT *point) {
      // A start or landing without a stored place number is shown as its waypoint's coordinates.
      if (place < 1 && point) return PlaceToStr({}, elev, 2, point->wpLon, point->wpLat);
      return places_->GetPlaceText(place, elev, 2);
    };
    const flWPRecT *first = f.WPCnt() > 0 ? &f.WP().front() : nullptr;
    const flWPRecT *last = f.WPCnt() > 0 ? &f.WP().back() : nullptr;
    cbSPlace->ChangeValue(W(placeText(f.flSPlace(), f.TOElev, first)));
    cbLPlace->ChangeValue(W(placeText(f.flLPlace(), f.LdElev, last)));
  }
  SetShown(edVMax, t.vMax);
  SetShown(edVMin, t.vMin);
  SetShown(edADiff, t.aDiff);
  SetShown(edAMax, t.aMax);
  SetShown(edARaise, t.aRaise);
  SetShown(edAGain, t.aGain);
  SetShown(edDist, t.dist);
  SetShown(edSpeed, t.speed);
  SetShown(edACorr, t.aCorr);
  // The clamps keep the selection inside the entries added in the constructor.
  cbTask->SetSelection(std::clamp(f.flTaNr, 0, 8));
  cbSuccess->SetSelection(std::clamp(f.flTaSucc, 0, 3));
  SetShown(edFactor, t.factor);
  SetShown(edPoints, t.points);
  ShowTaskControls();
  FillGrids();
  loading_ = loadingBefore;
  if (!source) {
    ShowPages();
    for (flightViewIntf *v : views_) v->FlightChanged();
  }
}

// The barogram page is added once samples exist and is never removed here.
void TMDIFlight::ShowPages() {
  wxWindow *baro = BarogramPage(*this);
  if (!baro) return;
  const bool barogram = flight_->RecMode() != rmNoneEC && flight_->ValCnt() > 0;
  if (barogram && !PageShown(baro)) AddPage(baro, "{1168}", "{2196}");
}

void TMDIFlight::Print(int phase, printerT &printer) { PrintFlight(*this, phase, printer); }

void TMDIFlight::ZoomOff() {
  for (flightViewIntf *v : views_) v->ZoomOff();
}

bool TMDIFlight::GoogleEarth() {
  // Returns `true` whether or not the flight has track data.
  if (flight_->DataTypes.Has(dtTrackEC)) Guarded([this] { FlightGoogleEarth(*this); });
  return true;
}

std::string TMDIFlight::MemoText() const { return edMemo->GetValue().utf8_string(); }

bool TMDIFlight::ZoomOffEnabled() const {
  // `const_cast` because `FlightBarogramShown` takes a non-const window.
  return !closing_ && FlightBarogramShown(const_cast<TMDIFlight &>(*this));
}

joinResultET TMDIFlight::JoinBarogram(const flDataT &pasted) {
  joinResultET result = jrNotContinued;
  // Only `jrJoined` counts as a change. Any other result restores the smoothed channels and is
  // returned to the caller.
  ChangeRecordedData([&](flDataT &f) { return (result = JoinFlight(f, pasted)) == jrJoined; });
  return result;
}

void TMDIFlight::ShowTaskControls() {
  const bool task = flight_->flTaNr > 0;
  const bool barogram = flight_->RecMode() != rmNoneEC && flight_->ValCnt() > 0;
  // Task fields show only with a task; altitude gain fields only with a barogram. `Layout` lets
  // the sizer close the gaps.
  for (wxWindow *w : std::initializer_list<wxWindow *>{lbFactor, edFactor, lbPoints, edPoints, lbSuccess, cbSuccess,
                                                        grTDetails})
    w->Show(task);
  for (wxWindow *w : std::initializer_list<wxWindow *>{lbACorr, edACorr, lbARaise, edARaise, lbAGain, edAGain})
    w->Show(barogram);
  tsData->Layout();
}

void TMDIFlight::FillGrids() {
  // The first row gives the column labels and the column count; the other rows fill the cells.
  // Example: a header plus two rows of three cells gives 3 columns and 2 grid rows. Missing cells
  // stay blank, extra cells are dropped, and empty input clears the grid.
  auto fill = [](wxGrid *g, const flGridRowsT &rows) {
    const int cols = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    if (g->GetNumberCols() > cols) g->DeleteCols(cols, g->GetNumberCols() - cols);
    if (g->GetNumberCols() < cols) g->AppendCols(cols - g->GetNumberCols());
    if (g->GetNumberRows() > 0) g->DeleteRows(0, g->GetNumberRows());
    if (rows.size() > 1) g->AppendRows(static_cast<int>(rows.size()) - 1);
    for (int c = 0; c < cols; ++c) g->SetColLabelValue(c, W(rows.front()[static_cast<std::size_t>(c)]));
    for (std::size_t r = 1; r < rows.size(); ++r)
      for (int c = 0; c < cols && c < static_cast<int>(rows[r].size()); ++c)
        g->SetCellValue(static_cast<int>(r) - 1, c, W(rows[r][static_cast<std::size_t>(c)]));
    g->AutoSizeColumns(false);
  };
  // The waypoint grid is refreshed only when `places_` exists.
  if (places_) fill(grWPoints, WaypointRows(*flight_, *places_));
  fill(grTDetails, TaskDetailsRows(*flight_));
  std::string hint = TaskHint(*flight_);
  // A trailing `'|'` is removed from the hint before it becomes a tooltip.
  if (!hint.empty() && hint.back() == '|') hint.pop_back();
  grTDetails->GetGridWindow()->SetToolTip(W(hint));
  if (wxWindow *graphic = TaskGraphicBox(*this)) graphic->SetToolTip(W(hint));
}

void TMDIFlight::ReadDataPage(wxWindow *source) {
  // Reads each changed header edit, or only `source`, into the flight, and beeps on text it cannot
  // read.
  if (closing_) return;
  const std::pair<wxTextCtrl *, flPageEditET> edits[] = {
      {edNum, flPageEditET::peNumEC},   {edDate, flPageEditET::peDateEC}, {edSTime, flPageEditET::peSTimeEC},
      {edTime, flPageEditET::peTimeEC}, {edVMax, flPageEditET::peVMaxEC}, {edVMin, flPageEditET::peVMinEC},
      {edAMax, flPageEditET::peAMaxEC}, {edFactor, flPageEditET::peFactorEC}};
  for (const auto &[edit, kind] : edits) {
    if ((source && source != edit) || !TextChanged(edit)) continue;
    if (ReadPageEdit(kind, edit->GetValue().utf8_string(), *flight_)) {
      SetModified(true);
      // Points derive from distance and factor, so a new factor rewrites them too.
      if (kind == flPageEditET::peFactorEC) SetShown(edPoints, TaskPointsText(flight_->flDist, flight_->flTaFact));
    } else {
      wxBell();
    }
    // The value as it now stands (the old one when the text did not read).
    const flPageTextsT t = FlightPageTexts(*flight_);
    // Indexed by `kind`: the eight page edit kinds must number 0..7 in the order of `edits` above.
    const std::string *text[] = {&t.num, &t.date, &t.sTime, &t.time, &t.vMax, &t.vMin, &t.aMax, &t.factor};
    const bool keepLoading = loading_;
    // `loading_` is set so rewriting the edit does not mark the window modified.
    loading_ = true;
    SetShown(edit, *text[static_cast<int>(kind)]);
    loading_ = keepLoading;
  }
}

void TMDIFlight::DoOnExit(wxWindow *source) {
  // Called on focus loss and from `StoreData`. Controls that are not text edits, and unchanged
  // texts, are ignored.
  if (loading_ || closing_ || !source) return;
  auto *edit = dynamic_cast<wxTextCtrl *>(source);
  if (!edit || !TextChanged(edit)) return;
  if (edit == edSTime) {
    // The start time parses into a scratch flight. The whole flight is then moved to it by
    // `ShiftStartTime`, and the page is refreshed even when parsing fails, which restores the old
    // text.
    flDataT typed;
    if (ReadPageEdit(flPageEditET::peSTimeEC, edit->GetValue().utf8_string(), typed)) {
      ShiftStartTime(*flight_, typed.flSTime);
      SetModified(true);
    } else {
      wxBell();
    }
    RefreshDataPage();
    return;
  }
  ReadDataPage(edit);
  // Date and number changes only retitle the window. Other fields need nothing beyond
  // `ReadDataPage`.
  if (edit == edTime) {
    // The landing waypoint and the legs follow the duration, as the
    // landing time and the average speed do.
    if (places_) ScoreTask(*flight_, *places_);
    RefreshDataPage();
    return;
  }
  if (edit == edDate || edit == edNum) SetTitle(W(FlightCaption(*flight_)));
}

// ---------------------------------------------------------------- commands

void TMDIFlight::DoOnTimeEdit() {
  // Asks for a new start time. Text that cannot be read beeps, and an unchanged time does nothing.
  // A valid answer is put into the start time edit and handled by `DoOnExit` as if typed; `shown_`
  // still holds the old text, so it counts as changed.
  const std::string current = DayTimeToStr(flight_->flSTime, true);
  std::optional<std::string> answer =
      InputBox(GetLangStr(4008), FormatLangStr(4009, {current}), current);
  if (!answer) return;
  flDataT typed;
  if (!ReadPageEdit(flPageEditET::peSTimeEC, *answer, typed)) {
    wxBell();
    return;
  }
  if (typed.flSTime == flight_->flSTime) return;
  SetModified(true);
  edSTime->ChangeValue(W(*answer));
  DoOnExit(edSTime);
}

void TMDIFlight::FontCommand() {
  // Sizes are offered from 6 up to the same cap used when reading the font from the ini.
  wxFontData data;
  data.SetInitialFont(GetFont());
  data.SetRange(6, kFlightFontMaxSize);
  data.EnableEffects(true);
  data.SetAllowSymbols(false);
  wxFontDialog dlg(this, data);
  if (dlg.ShowModal() != wxID_OK) return;
  ApplyFlightFont(dlg.GetFontData().GetChosenFont(), true);
}

void TMDIFlight::ApplyFlightFont(const wxFont &font, bool store) {
  // The font applies to the window, the data page and its direct children, the grids (bold labels)
  // and the notebook. With `store` the page is redrawn and the font saved to the ini.
  SetFont(font);
  tsData->SetFont(font);
  for (wxWindow *w : tsData->GetChildren()) w->SetFont(font);
  for (wxGrid *g : {grWPoints, grTDetails}) {
    g->SetDefaultCellFont(font);
    g->SetLabelFont(font.Bold());
  }
  if (pages_) pages_->SetFont(font);
  tsData->Layout();
  if (store) {
    RefreshDataPage();
    if (qbIniFileT *ini = IniFile()) {
      const qbFontT record = FontRecord(font);
      ini->WriteFont(qbreg::kSecFlightDisp, qbreg::kValFont, &record);
    }
  }
}

void TMDIFlight::PickPilot() {
  // Pickers edit the number in place; an unchanged number counts as cancelled. The refresh is
  // limited to the picker's own field.
  if (!Pickers().pilot) return;
  int nr = flight_->flPiNr;
  Pickers().pilot(nr);
  if (nr == flight_->flPiNr) return;
  flight_->flPiNr = nr;
  SetModified(true);
  RefreshDataPage(cbPilot);
}

void TMDIFlight::PickGlider() {
  if (!Pickers().glider) return;
  int nr = flight_->flGlNr;
  Pickers().glider(nr);
  if (nr == flight_->flGlNr) return;
  flight_->flGlNr = nr;
  SetModified(true);
  RefreshDataPage(cbGlider);
}

void TMDIFlight::PickStartPlace() {
  flDataT &f = *flight_;
  int nr = f.flSPlace();
  // A stored place, or too few waypoints, uses the general place picker in mode -1. Otherwise the
  // take-off waypoint is offered, with mode 1 when it has non-zero coordinates and -1 otherwise.
  // Places feed the computed values, so the flight is recomputed.
  if (nr > 0 || f.WPCnt() < 2) {
    if (!Pickers().place) return;
    Pickers().place(nr, -1);
  } else {
    if (!Pickers().flightPointPlace) return;
    const flWPRecT &point = f.WP().front();
    Pickers().flightPointPlace(nr, point.wpLon != 0 || point.wpLat != 0 ? 1 : -1, point, f.TOElev);
  }
  if (nr == f.flSPlace()) return;
  f.SetSPlace(nr);
  SetModified(true);
  Recompute();
}

void TMDIFlight::PickLandingPlace() {
  flDataT &f = *flight_;
  int nr = f.flLPlace();
  // Mirrors `PickStartPlace` for the landing waypoint, with mode -2 in place of -1.
  if (nr > 0 || f.WPCnt() < 2) {
    if (!Pickers().place) return;
    Pickers().place(nr, -2);
  } else {
    if (!Pickers().flightPointPlace) return;
    const flWPRecT &point = f.WP().back();
    Pickers().flightPointPlace(nr, point.wpLon != 0 || point.wpLat != 0 ? 1 : -2, point, f.LdElev);
  }
  if (nr == f.flLPlace()) return;
  f.SetLPlace(nr);
  SetModified(true);
  Recompute();
}

void TMDIFlight::DoOnTaskChange() {
  // Index 0 is the blank entry, meaning no task. A new task is scored again at once.
  if (loading_) return;
  const int index = cbTask->GetSelection();
  if (index < 0 || index == flight_->flTaNr) return;
  flight_->flTaNr = index;
  if (places_) ScoreTask(*flight_, *places_);
  SetModified(true);
  RefreshDataPage();
}

void TMDIFlight::DoOnSuccessChange() {
  if (loading_) return;
  const int index = cbSuccess->GetSelection();
  // The success state also feeds scoring, so the task is rescored.
  if (index < 0 || index == flight_->flTaSucc) return;
  flight_->flTaSucc = index;
  if (places_) ScoreTask(*flight_, *places_);
  SetModified(true);
  RefreshDataPage();
}

void TMDIFlight::AddPage(wxWindow *page, const std::string &caption, const std::string &dataCaption) {
  if (!pages_) {
    // The data page moves into a notebook of its own once another page joins it.
    wxSizer *sizer = GetSizer();
    pages_ = new wxNotebook(this, wxID_ANY);
    pages_->SetName("pcPages");
    pages_->SetFont(GetFont());
    sizer->Detach(tsData);
    tsData->Reparent(pages_);
    pages_->AddPage(tsData, W(TranslateStr(dataCaption)));
    sizer->Add(pages_, 1, wxEXPAND);
    // The command states follow the page.
    pages_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent &e) {
      e.Skip();
      // Deferred so the menus read the new page only after the switch has finished.
      CallAfterOn(*this, [this] { UpdateMenuState(); });
    });
  }
  // Captions in braces go through `TranslateStr`.
  page->Reparent(pages_);
  // A page kept hidden (the barogram of a flight without samples) shows
  // again as a tab.
  page->Show();
  pages_->AddPage(page, W(TranslateStr(caption)));
  Layout();
}

void TMDIFlight::ShowBarogramPage() {
  // Selects the barogram only when it already sits in the notebook.
  if (wxWindow *baro = BarogramPage(*this); PageShown(baro))
    pages_->SetSelection(static_cast<std::size_t>(pages_->FindPage(baro)));
}

void TMDIFlight::DoOnFirstIdle(wxIdleEvent &event) {
  event.Skip();
  // Runs once: it unbinds itself and defers the selection past the toolkit's own page switch.
  Unbind(wxEVT_IDLE, &TMDIFlight::DoOnFirstIdle, this);
  CallAfterOn(*this, [this] { ShowBarogramPage(); });
}

bool TMDIFlight::PageShown(const wxWindow *page) const {
  // False before the notebook exists or for a null page.
  return pages_ && page && pages_->FindPage(page) != wxNOT_FOUND;
}

// ---------------------------------------------------------------- storing

bool TMDIFlight::StoreData() {
  // The focused edit has not lost focus yet, so its text is read first. Returns false when the log
  // book is closed or the store throws; the window then stays modified.
  if (wxWindow *focus = FindFocus(); focus && focus != this && IsDescendant(focus)) DoOnExit(focus);
  if (!LogBookOpen()) return false;
  FlightStoreDbT store(MDIDbase->LogBook());
  try {
    store.StoreFlight(*flight_, edMemo->GetValue().utf8_string(), dataDamaged_, recorded_.get());
  } catch (const std::exception &e) {
    ShowLogBookError(e);
    return false;
  }
  SetModified(false);
  MDIDbase->RefreshDataSet(dbListET::dlFlightEC);
  RefreshDataPage();
  return true;
}

// ---------------------------------------------------------------- messages

void TMDIFlight::SettingsChanged() {
  Guarded([this] { RefreshDataPage(); });
}

void TMDIFlight::UpdateMenuState() {
  // The main window always refreshes its own menu state. This window's actions are set only while
  // it is the active child, and Google Earth and waypoint import need track data.
  if (!MainWindow || closing_) return;
  MainWindow->UpdateMenuState();
  if (MainWindow->ActiveChildIntf() != this) return;
  MainWindow->EnableAction(ActionET::acSave, modified_);
  MainWindow->EnableAction(ActionET::acPrint, true);
  MainWindow->EnableAction(ActionET::acPreview, true);
  const bool track = flight_->DataTypes.Has(dtTrackEC);
  for (wxMenuItem *mi : menuItems_)
    if (mi->GetId() == idGoogleEarth || mi->GetId() == idWaypointImport) mi->Enable(track);
  UpdateFlightCommands(*this, menuItems_);
}

void TMDIFlight::InstallMenus(bool install) {
  EditViewMenusT menus;
  // Deactivation removes this window's items. Installing happens only when this window holds none
  // and the edit and view menus are empty, so a second activation adds no duplicates.
  if (!FindEditViewMenus(MainWindow ? MainWindow->MainMenuBar() : nullptr, menus)) return;
  wxMenu *edit = menus.edit;
  wxMenu *view = menus.view;
  if (!install) {
    RemoveChildMenuItems(menus, menuItems_);
    return;
  }
  if (!menuItems_.empty() || edit->GetMenuItemCount() > 0 || view->GetMenuItemCount() > 0) return;
  menuItems_.push_back(edit->Append(idTimeEdit, W(TranslateStr("{4064,Timeoffset}..."))));
  menuItems_.push_back(edit->Append(idWaypointImport, W(TranslateStr("{4062,Import waypoints}...")),
                                    W(GetLangStr(4063))));
  menuItems_.push_back(edit->Append(idGoogleEarth, W(TranslateStr("{512,Google Earth}...")), W(GetLangStr(513))));
  menuItems_.push_back(view->Append(idFont, W(TranslateStr("{302,&Font}..."))));
  AppendFlightCommands(*this, edit, view, menuItems_);
  EnableEditViewMenus(menus, true);
}

void TMDIFlight::DoOnActivate(wxActivateEvent &event) {
  event.Skip();
  if (closing_) return;
  InstallMenus(event.GetActive());
  if (event.GetActive()) UpdateMenuState();
}

void TMDIFlight::DoOnClose(wxCloseEvent &event) {
  // A modified window asks before closing whenever the close can be vetoed. The prompt differs for
  // stored flights (mode 0), and the callback stores the flight. A refusal or a failed store
  // vetoes the close.
  if (modified_ && event.CanVeto() &&
      !ConfirmCloseModified(*this, GetLangStr(mode_ == 0 ? 4005 : 4004), GetLangStr(4003),
                            [this] { return StoreData(); })) {
    event.Veto();
    return;
  }
  closing_ = true;
  // Teardown as in the destructor. `modified_` is cleared so nothing asks a second time.
  modified_ = false;
  tsData->Hide();
  InstallMenus(false);
  std::erase(OpenWindows(), this);
  Destroy();
}

// ---------------------------------------------------------------- unit routines

int ShowFlightWindow(int &flightNr, int mode) {
  // Returns -1 without a log book and 0 otherwise. For modes 0 and 2 a window with the same title
  // is raised instead of opening a new one. Mode 1 is titled `"new"` and always gets a new window.
  if (!LogBookOpen()) return -1;
  wxMDIParentFrame *main = MDIDbase->GetMDIParent();
  std::string caption;
  std::unique_ptr<flDataT> recorded;
  try {
    if (mode == 0) {
      caption = StoredCaption(flightNr);
    } else if (mode == 2) {
      if (!RecordedFlightAvailable()) return 0;
      flDataT header;
      // The header is read first for the caption, then the full recording only when no window
      // matches.
      GetRecordedFlight(header, true);
      FlightStoreDbT store(MDIDbase->LogBook());
      auto last = store.LastFlight();
      caption = FlightCaption(IntegerToStr(last ? last->num + 1 : 1), FlDateToStr(header.flDate),
                              DayTimeToStr(header.flRStart, true));
    } else {
      caption = "new";
    }
    if (mode != 1)
      for (TMDIFlight *w : OpenWindows())
        if (w->GetTitle().utf8_string() == caption) {
          w->Activate();
          w->Raise();
          return 0;
        }
    if (mode == 2) {
      recorded = std::make_unique<flDataT>();
      recorded->SetWPCnt(2);
      GetRecordedFlight(*recorded, false);
    }
  } catch (const EParseError &e) {
    // A recorded log that holds no flight: named, with why, in the
    // program's language.
    ShowMessage(ParseErrorText(e), MsgIconET::miErrorEC);
    return 0;
  } catch (const std::exception &e) {
    ShowLogBookError(e);
    return 0;
  }
  auto *w = new TMDIFlight(main, caption, mode, flightNr, std::move(recorded));
  w->Show();
  w->Activate();
  w->Raise();
  return 0;
}

bool DeleteFlightOfLogBook(int flightNr) {
  if (!LogBookOpen()) return false;
  // Deletes only after a yes answer and returns what `DeleteFlight` reports. Log book errors are
  // shown and give false.
  if (ShowMessage(GetLangStr(2626), MsgIconET::miQuestionEC, MsgButtonsET::mbYesNoEC, GetLangStr(2626)) !=
      MsgResultET::mrYesEC)
    return false;
  try {
    FlightStoreDbT store(MDIDbase->LogBook());
    return store.DeleteFlight(flightNr);
  } catch (const std::exception &e) {
    ShowLogBookError(e);
    return false;
  }
}

void RegisterFlightWindow() {
  // The open callback always returns false.
  SetRecordCalls(dbRecordKindET::rkFlightEC, {[](int &nr, int mode) {
                                                ShowFlightWindow(nr, mode);
                                                return false;
                                              },
                                              [](int nr) { return DeleteFlightOfLogBook(nr); }});
  SetHasTrackData(BlobHasTrackData);
  SetFlightPickers({[](int &nr) { SelectPilot(nr, 0); }, [](int &nr) { SelectGlider(nr, 0); },
                    [](int &nr, int mode) { SelectPlace(nr, mode); },
                    [](int &nr, int mode, const flWPRecT &point, int altitude) {
                      SelectFlightPointPlace(nr, mode, point, altitude);
                    }});
  IgcHooksT hooks = CurrentIgcHooks();
  hooks.AskUtcOffset = [](const std::string &proposal) -> std::optional<std::string> {
    std::optional<std::string> answer = InputBox(GetLangStr(4066), GetLangStr(4067), proposal);
    // The user's UTC offset has the locale's decimal separator replaced by `':'`. Example: with
    // `','` as separator, `"1,5"` becomes `"1:5"`.
    if (answer) std::replace(answer->begin(), answer->end(), GetCnvLocale().DecimalSeparator, ':');
    return answer;
  };
  hooks.Busy = MainBusy;
  SetIgcHooks(std::move(hooks));
}
