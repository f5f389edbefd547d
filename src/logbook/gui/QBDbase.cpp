/*
 * Shows the log book's six lists (flights, places, countries, pilots, gliders, polars) in grids
 * spread over notebook pages, with an optional map of the places. The constructor builds the
 * lists, filters and grids, opens the database and reads the stored font, layouts and filters. The
 * deferred FirstShow then opens the queries, builds the columns and creates the map. Menu, popup,
 * mouse and key commands go through focused_, the grid last focused, to RecordCommand, SortList
 * and the filter commands. Export, import and printing come from static slots filled by
 * registration. SaveAndDisconnect runs once, on close or destruction, and writes the settings back
 * before closing the log book.
 */
#include "logbook/gui/QBDbase.h"

#include <wx/app.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <exception>

#include "app/QBIdentity.h"
#include "app/QBMainModel.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/FInstTypes.h"
#include "logbook/gui/QBFltDlg.h"
#include "logbook/gui/QBPlDlg.h"
#include "logbook/gui/QBPlMap.h"
#include "util/gui/UDeferredCall.h"
#include "util/gui/XPaintBox.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UChildMenus.h"
#include "util/gui/UWinLib.h"

// The live database window: set by the constructor, and cleared by the destructor only while it
// still points at that window.
TMDIDbase *MDIDbase = nullptr;

namespace {

// Converts UTF-8 text from the language and settings helpers to wxString.
wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

using L = dbListET;

// The list grids by kind, as the form names them.
const char *const kGridNames[kListCount] = {"dgFlight", "dgPlace", "dgCntry", "dgPilot", "dgGlider", "dgPolar"};

// Lists copied with the busy indicator on: more rows than this.
constexpr int kQuietCopyRows = 20;
// Longest database path, in characters, that ShortenStr leaves in the window title.
constexpr int kCaptionPathChars = 60;
// One size range for both uses: stored fonts are clamped to it, and the font dialog offers only
// sizes within it.
constexpr int kFontMinSize = 6, kFontMaxSize = 22;

// The place choices as stored filter texts, by choice.
const char *const kPlaceChoices[4] = {"", "(PLSTART = true)", "(PLLAND = true)",
                                      "(PLSTART = false) AND (PLLAND = false)"};

// One slot per dbWindowCommandET, shared by every window; an empty slot means the command is
// absent, and ChildCommands reports it as unavailable.
std::array<TMDIDbase::CommandT, kWindowCommandCount> &WindowCommands() {
  static std::array<TMDIDbase::CommandT, kWindowCommandCount> commands;
  return commands;
}

// The busy indicator of the main window as the operation of the window's
// long work, for the lifetime of the object, so an error on the way still
// ends it.
class BusyScope : public BusyOperationCT {
 public:
  // Passes an empty SetBusyT when there is no main window; otherwise the lambda checks MainWindow
  // again on each call. Errors reported by the operation appear as error boxes.
  explicit BusyScope(const std::string *text)
      : BusyOperationCT(MainWindow ? SetBusyT([](const std::string *t, int mode) {
                                     if (MainWindow) MainWindow->SetBusy(t, mode);
                                   })
                                 : SetBusyT(),
                        text, [](const std::string &error) { ShowMessage(error, MsgIconET::miErrorEC); }) {}
};

// The settings key for one list's values: the database section, a backslash, then the list's grid
// name.
std::string GridKey(const dbListDefT &def) { return std::string(qbreg::kSecDatabase) + "\\" + def.gridName; }

}  // namespace

// Any weight from bold upward is stored as bold, so lighter weights such as semibold are stored as
// normal; the four style flags are ORed into one value.
qbFontT FontRecord(const wxFont &f) {
  qbFontT r;
  r.Name = f.GetFaceName().utf8_string();
  r.Size = f.GetPointSize();
  r.Style = (f.GetWeight() >= wxFONTWEIGHT_BOLD ? qbFontT::fsBold : 0) |
            (f.GetStyle() == wxFONTSTYLE_ITALIC ? qbFontT::fsItalic : 0) |
            (f.GetUnderlined() ? qbFontT::fsUnderline : 0) | (f.GetStrikethrough() ? qbFontT::fsStrikeOut : 0);
  return r;
}

// Starts from base, so an empty name or a size of zero or less keeps the base's face or size. A
// stored size of 30 becomes 22 and 4 becomes 6. The style flags always replace the base's weight,
// slant, underline and strike-out.
wxFont FontOf(const qbFontT &r, const wxFont &base) {
  wxFont f = base;
  if (!r.Name.empty()) f.SetFaceName(W(r.Name));
  if (r.Size > 0) f.SetPointSize(std::clamp(r.Size, kFontMinSize, kFontMaxSize));
  f.SetWeight(r.Style & qbFontT::fsBold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  f.SetStyle(r.Style & qbFontT::fsItalic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
  f.SetUnderlined((r.Style & qbFontT::fsUnderline) != 0);
  f.SetStrikethrough((r.Style & qbFontT::fsStrikeOut) != 0);
  return f;
}

// ---------------------------------------------------------------- creation

TMDIDbase::TMDIDbase(wxMDIParentFrame *parent) : llFormT<TMDIDbaseBase>(parent) {
  MDIDbase = this;
  // One list per kind, indexed by its dbListET value; all lists share the log book's database.
  for (int k = 0; k < kListCount; ++k)
    lists_[static_cast<size_t>(k)] = std::make_unique<qbDbListT>(static_cast<dbListET>(k), logBook_.db);
  // The filters exist before SetupLists puts the stored filter texts into them.
  flightFilter_ = std::make_unique<dbFilterT>(List(L::dlFlightEC).FilterFields());
  placeFilter_ = std::make_unique<dbFilterT>(List(L::dlPlaceEC).FilterFields());
  // Indexed like lists_ and grids_, by dbListET, so the label order must follow the enum.
  counts_ = {lbFlightCount, lbPlaceCount, lbCntryCount, lbPilotCount, lbGliderCount, lbPolarCount};

  // The grids take the places the form keeps for them.
  for (int k = 0; k < kListCount; ++k) {
    // Each grid replaces the placeholder control of the same name in the form resource.
    auto *grid = new TDbGrid(this);
    grid->SetName(kGridNames[k]);
    wxXmlResource::Get()->AttachUnknownControl(kGridNames[k], grid, this);
    grids_[static_cast<size_t>(k)] = grid;
    // A double click opens the focused list's record (command 0); errors from the database become
    // a message.
    grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent &) { Guarded([this] { RecordCommand(0); }); });
    const auto kind = static_cast<dbListET>(k);
    // Also on an empty list: filter, sort and the map are there before any row.
    grid->SetPopupHandler([this, kind](int) { DoOnGridRightClick(kind); });
    // Skip lets the grid move the selection; the menu update runs after that move, so the states
    // see the new row.
    grid->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent &e) {
      e.Skip();
      CallAfterOn(*this, [this] { UpdateMenuState(); });
    });
  }
  grids_[0]->SetToolTip(W(GetLangStr(2003)));
  for (wxPanel *header : {pnFlightHeader, pnPlaceHeader, pnCntryHeader, pnPilotHeader, pnGliderHeader, pnPolarHeader}) {
    header->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    header->SetCanFocus(false);
  }
  for (wxStaticText *label : {lbPlace, lbCntry, lbPilot, lbGlider, lbPolar}) label->SetFont(label->GetFont().Bold());

  // On failure connected_ stays false: nothing is read or set up, and FirstShow closes the window.
  try {
    OpenLogBook(qbPaths.Database);
    connected_ = true;
  } catch (const std::exception &e) {
    // The window closes at its first show.
    logBook_.Close();
    ShowMessage(e.what(), MsgIconET::miErrorEC);
  }
  if (connected_) {
    // The path keeps its case: file names here are case-sensitive, so a
    // lower-cased path would name another file.
    SetTitle(W(GetLangStr(1004) + " " + ShortenStr(qbPaths.Database, kCaptionPathChars)));
    // The font is read only when it is stored. The record is first filled from the current grid
    // font, so values that ReadFont does not set keep those.
    if (qbIniFileT *ini = IniFile(); ini && ini->Read(qbreg::kSecDatabase, qbreg::kValDbFont)) {
      qbFontT stored = FontRecord(grids_[0]->GetDefaultCellFont());
      ini->ReadFont(qbreg::kSecDatabase, qbreg::kValDbFont, &stored);
      ApplyFont(FontOf(stored, grids_[0]->GetDefaultCellFont()));
    }
    SetupLists();
    CreateStatisticGrid();
  }

  Bind(wxEVT_CLOSE_WINDOW, &TMDIDbase::DoOnClose, this);
  Bind(wxEVT_ACTIVATE, &TMDIDbase::DoOnActivate, this);
  Bind(wxEVT_CHILD_FOCUS, &TMDIDbase::DoOnChildFocus, this);
  Bind(wxEVT_CHAR_HOOK, &TMDIDbase::DoOnCharHook, this);
  // Both ID ranges go to DoOnMenu, which tells the commands apart by ID.
  Bind(wxEVT_MENU, &TMDIDbase::DoOnMenu, this, idCut, idPlWaypoints);
  Bind(wxEVT_MENU, &TMDIDbase::DoOnMenu, this, idSortFirst, idColumnLast);
  pctlPages->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &TMDIDbase::DoOnPageChanged, this);
  TranslateForm();
  // Deferred so that the slow first read runs after construction, with the window in place.
  CallAfterOn(*this, [this] { FirstShow(); });
}

// Database errors other than open failures pass on unchanged; open failures are thrown again with
// the user-facing text that names the file.
void TMDIDbase::OpenLogBook(const std::string &file) {
  try {
    logBook_.OpenDatabase(file);
    logBook_.OpenTables();
  } catch (const db::EDatabaseError &e) {
    if (e.Failure() == db::OpenFailure::None) throw;
    throw db::EDatabaseError(LogBookOpenErrorText(file, e));
  }
}

// After DoOnClose has already saved, saved_ makes SaveAndDisconnect do nothing here.
TMDIDbase::~TMDIDbase() {
  InstallMenus(false);
  SaveAndDisconnect();
  if (MDIDbase == this) MDIDbase = nullptr;
}

// A later registration replaces the earlier one for the same command.
void TMDIDbase::SetWindowCommand(dbWindowCommandET command, CommandT run) {
  WindowCommands()[static_cast<size_t>(command)] = std::move(run);
}

// The one print routine for all windows, registered like the window commands.
static TMDIDbase::PrintCommandT &PrintCommand() {
  static TMDIDbase::PrintCommandT print;
  return print;
}

void TMDIDbase::SetPrintCommand(PrintCommandT print) { PrintCommand() = std::move(print); }

// When the map is active it prints itself; otherwise the registered routine prints. Nothing is
// printed while disconnected.
void TMDIDbase::Print(int phase, printerT &printer) {
  if (!connected_) return;
  if (PlaceMapActive())
    placeMap_->Print(phase, printer);
  else if (PrintCommand())
    PrintCommand()(*this, phase, printer);
}

// False when disconnected or when nothing is registered; otherwise the command's own result.
bool TMDIDbase::RunWindowCommand(dbWindowCommandET command) {
  const CommandT &run = WindowCommands()[static_cast<size_t>(command)];
  return connected_ && run ? run(*this) : false;
}

// Turns any std::exception from f into an error box that names the database file; other exceptions
// are not caught.
template <class F>
void TMDIDbase::Guarded(F &&f) {
  try {
    f();
  } catch (const std::exception &e) {
    ShowMessage(LogBookErrorText(logBook_.db.FileName().string(), e), MsgIconET::miErrorEC);
  }
}

// For each list, widens the columns to fit their titles and reads the stored layout and current
// record number. Then it sets both filters from their stored texts.
void TMDIDbase::SetupLists() {
  qbIniFileT *ini = IniFile();
  for (int k = 0; k < kListCount; ++k) {
    qbDbListT &list = *lists_[static_cast<size_t>(k)];
    // New columns are wide enough for their titles (with the sort mark).
    wxClientDC dc(grids_[static_cast<size_t>(k)]);
    dc.SetFont(grids_[static_cast<size_t>(k)]->GetLabelFont());
    qbGridLayoutT &layout = list.Layout();
    for (size_t i = 0; i < layout.Fields.size(); ++i) {
      // The "*" reserves room for the sort mark. Example: a title 50 px wide plus 12 DIP (12 px at
      // 100 %) needs 62 px, so a stored width of 40 grows to 62 and a width of 80 stays.
      const int title = dc.GetTextExtent(W(list.Title(static_cast<int>(i)) + "*")).x + FromDIP(12);
      layout.Fields[i].Width = std::max(layout.Fields[i].Width, title);
      layout.Columns[i].Width = layout.Fields[i].Width;
    }
    // Without a settings file the stored record number is 0.
    recNr_[static_cast<size_t>(k)] = ini ? list.ReadLayout(*ini) : 0;
  }
  // The filters as stored; one that is refused (it does not read, or holds
  // more conditions than the database can take) leaves its list unfiltered,
  // and the user is told which and why.
  if (ini) {
    const auto readFilter = [&](dbFilterT &filter, dbListET kind, int listName) {
      // SetText returning true means the text was accepted, so the lambda returns false (not
      // refused). A missing value reads as empty, which means no filter.
      if (filter.SetText(ini->ReadString(GridKey(List(kind).Def()), qbreg::kValFilter, ""))) return false;
      ShowMessage(FormatLangStr(6475, {RemoveChars(GetLangStr(listName), "&"), filter.Refusal()}),
                  MsgIconET::miWarningEC);
      return true;
    };
    // The refused flags keep SaveAndDisconnect from overwriting the stored text with the empty
    // filter the list now uses.
    flightFilterRefused_ = readFilter(*flightFilter_, L::dlFlightEC, 2020);
    placeFilterRefused_ = readFilter(*placeFilter_, L::dlPlaceEC, 2040);
  }
  // Set even without a settings file, so each list always carries its filter's condition, which
  // may be empty.
  List(L::dlFlightEC).SetCondition(flightFilter_->Condition());
  List(L::dlPlaceEC).SetCondition(placeFilter_->Condition());
}

void TMDIDbase::FirstShow() {
  // Runs only once, whether it is reached from the deferred call or elsewhere.
  if (firstShown_) return;
  firstShown_ = true;
  if (!connected_) {
    Close(true);
    return;
  }
  try {
    BusyScope busy(nullptr);
    // The busy indicator lets the events through: a close among them
    // (Ctrl+F4) has saved the settings and closed the log book, and the
    // window goes when this call has returned.
    if (WindowClosed(*this)) return;
    for (int k = 0; k < kListCount; ++k) {
      const auto kind = static_cast<dbListET>(k);
      // Each query opens at the record number read by SetupLists; the grid is bound to the query
      // before its columns are built and drawn.
      List(kind).Open(recNr_[static_cast<size_t>(k)]);
      Grid(kind)->SetQuery(&List(kind).Query());
      BuildColumns(kind);
      Grid(kind)->DataChanged();
      ShowHeader(kind);
    }
  } catch (const db::EDatabaseError &e) {
    // A read error that is not an open failure is shown, and the window stays with whatever was
    // read.
    if (e.Failure() == db::OpenFailure::None) {
      ShowErrorBox(e);
    } else {
      // The first read of the lists ends the open: a log book whose flights
      // cannot be read (a page of them overwritten) is refused as the open
      // refuses one, untouched, and its stored layouts stay.
      const std::string file = logBook_.db.FileName().string();
      // The grids let go of their queries before the log book closes, so no redraw reads from it.
      for (TDbGrid *g : grids_) g->SetQuery(nullptr);
      logBook_.Close();
      connected_ = false;
      ShowMessage(LogBookOpenErrorText(file, e), MsgIconET::miErrorEC);
      Close(true);
      return;
    }
  } catch (const std::exception &e) {
    ShowErrorBox(e);
  }
  // The error boxes above also let events through, so a close may have come during them.
  if (WindowClosed(*this)) return;
  pctlPages->Show();
  pctlPages->SetSelection(0);
  Layout();
  // A failed map only shows a message; the lists still appear and take the focus.
  Guarded([this] { CreatePlaceMapOnPage(); });
  FocusList(L::dlFlightEC);
  UpdateMenuState();
}

void TMDIDbase::CreatePlaceMapOnPage() {
  // The map gets the place list, its grid, its double-click command and its popup, so it works as
  // that list.
  TfrmPlMap::hostT host;
  host.List = &List(L::dlPlaceEC);
  host.Grid = Grid(L::dlPlaceEC);
  host.DoubleClick = [this] { Guarded([this] { RecordCommand(0); }); };
  host.Popup = [this] { return BuildPopup(L::dlPlaceEC); };
  placeMap_ = CreatePlaceMap(pnPlace, logBook_.db, std::move(host));
  // Map and area as stored; all zero is the whole world.
  bool show = false;
  // All four are preset to zero, so a missing or short stored value reads as the whole world.
  std::vector<double> b(4, 0.0);  // ReadFloats fills the values it is given
  if (qbIniFileT *ini = IniFile()) {
    show = ini->ReadInteger(qbreg::kSecDatabase, qbreg::kValDbMap, 0) != 0;
    ini->ReadFloats(qbreg::kSecDatabase, qbreg::kValDbBounds, b);
  }
  // Example: stored bounds of 0,0,0,0 fall back to kWorldArea; a single non-zero value makes all
  // four used as stored.
  const bool any = b.size() == 4 && std::any_of(b.begin(), b.end(), [](double v) { return v != 0; });
  if (any)
    placeMap_->SetCoordBounds(b[0], b[1], b[2], b[3]);
  else
    placeMap_->SetCoordBounds(kWorldArea[0], kWorldArea[1], kWorldArea[2], kWorldArea[3]);
  if (show) ShowPlaceMap(true);
}

void TMDIDbase::ShowPlaceMap(bool show) {
  if (!placeMap_) return;
  mapShown_ = show;
  // The map takes the place of the place grid's holder and the country panel; hiding them lets the
  // page layout give it their space.
  Grid(L::dlPlaceEC)->GetParent()->Show(!show);  // the grid's holder in the form
  pnCntry->Show(!show);
  placeMap_->Show(show);
  tshtPlaces->Layout();
  pnPlace->Layout();
  if (show) {
    // focused_ stays on the place grid while the map is shown, so record commands and menu states
    // still apply to the place list.
    focused_ = Grid(L::dlPlaceEC);
    mapActive_ = true;
    if (IsShown()) placeMap_->PaintBox()->SetFocus();
  } else {
    mapActive_ = false;
    // The grid gets the focus back only while the places page (page 1) is the one on show.
    if (IsShown() && pctlPages->GetSelection() == 1) FocusList(L::dlPlaceEC);
  }
  UpdateMenuState();
}

// All four must hold: the map exists, it is chosen and shown, and it rather than a grid had the
// last focus.
bool TMDIDbase::PlaceMapActive() const { return placeMap_ && mapShown_ && placeMap_->IsShown() && mapActive_; }

void TMDIDbase::RefreshPlaceMaps() {
  // Refreshes both the page's map and the map of the place dialog, if one is open.
  if (placeMap_) Guarded([this] { placeMap_->RefreshMap(); });
  if (TPlaceDlg *dlg = PlaceDlg()) dlg->RefreshMap();
}

// ---------------------------------------------------------------- lists

void TMDIDbase::BuildColumns(dbListET kind) {
  // Skips columns that are hidden, point outside the fields, name a hidden field or have no
  // database field. shown_ keeps the layout index of each grid column; with layout columns 0 to 4
  // and column 1 hidden it is {0,2,3,4}.
  qbDbListT &list = List(kind);
  std::vector<DbGridColumnT> columns;
  std::vector<int> shown;
  const qbGridLayoutT &layout = list.Layout();
  for (size_t i = 0; i < layout.Columns.size(); ++i) {
    const qbGridColumnT &c = layout.Columns[i];
    if (!c.Visible || c.Field < 0 || c.Field >= static_cast<int>(layout.Fields.size())) continue;
    if (!layout.Fields[static_cast<size_t>(c.Field)].Visible) continue;
    db::Field *field = list.FieldOf(c.Field);
    if (!field) continue;
    columns.push_back({field, list.Title(c.Field), c.Width});
    shown.push_back(static_cast<int>(i));
  }
  shown_[static_cast<size_t>(kind)] = std::move(shown);
  Grid(kind)->SetColumns(std::move(columns));
}

// Copies widths the user dragged back into the layout through shown_. Callers run it before
// BuildColumns, which would otherwise rebuild from the old widths.
void TMDIDbase::SyncColumnWidths(dbListET kind) {
  qbGridLayoutT &layout = List(kind).Layout();
  const auto &shown = shown_[static_cast<size_t>(kind)];
  const auto &columns = Grid(kind)->Columns();
  for (size_t i = 0; i < shown.size() && i < columns.size(); ++i)
    layout.Columns[static_cast<size_t>(shown[i])].Width = columns[i].width;
}

// The parent is laid out again because the header text, and so its width, changes. The flight
// header also updates the statistics.
void TMDIDbase::ShowHeader(dbListET kind) {
  counts_[static_cast<size_t>(kind)]->SetLabel(W(List(kind).HeaderText()));
  if (kind == L::dlFlightEC) UpdateStatistics();
  counts_[static_cast<size_t>(kind)]->GetParent()->Layout();
}

// Runs as the scope ends, also when an exception leaves it, so the grid and header follow whatever
// the list now holds.
TMDIDbase::GridSync::~GridSync() {
  w_.Grid(k_)->DataChanged();
  w_.ShowHeader(k_);
}

void TMDIDbase::ReadAgain(dbListET kind) {
  {
    // The inner block ends before the maps are refreshed, so the grid is redrawn first.
    GridSync sync(*this, kind);
    List(kind).Refresh();
  }
  if (kind == L::dlPlaceEC) RefreshPlaceMaps();
}

// With no kind given, every list is read again in a fixed order; with one, only that list.
void TMDIDbase::RefreshDataSet(std::optional<dbListET> kind) {
  if (!connected_) return;
  static const dbListET order[] = {L::dlFlightEC, L::dlPlaceEC, L::dlCntryEC,
                                   L::dlPilotEC,  L::dlGliderEC, L::dlPolarEC};
  for (dbListET k : order) {
    if (kind && *kind != k) continue;
    ReadAgain(k);
  }
  // Menus are updated only while this window is the main window's active child.
  if (MainWindow && MainWindow->ActiveChildIntf() == this) UpdateMenuState();
}

// Returns nullopt when focused_ is none of the six grids, for example before any grid had the
// focus.
std::optional<dbListET> TMDIDbase::FocusedList() const {
  for (int k = 0; k < kListCount; ++k)
    if (grids_[static_cast<size_t>(k)] == focused_) return static_cast<dbListET>(k);
  return std::nullopt;
}

void TMDIDbase::FocusList(dbListET kind) {
  // Flights are on page 0, places and countries on 1, pilots and gliders on 2, polars on 3.
  // ChangeSelection sends no page-change event, so DoOnPageChanged does not move the focus to the
  // page's first list.
  static const int page[kListCount] = {0, 1, 1, 2, 2, 3};
  if (pctlPages->GetSelection() != page[static_cast<int>(kind)]) pctlPages->ChangeSelection(page[static_cast<int>(kind)]);
  focused_ = Grid(kind);
  focused_->SetFocus();
  UpdatePageItems();
}

bool TMDIDbase::PolarListFocused() const { return FocusedList() == L::dlPolarEC; }

void TMDIDbase::SettingsChanged() {
  // Units, formats and the language shape the texts and titles: the flight,
  // place and polar lists are read again, every list redrawn.
  if (!connected_ || !firstShown_) return;
  // Widths are synced before the columns are rebuilt, so the user's widths survive the new titles.
  Guarded([this] {
    for (dbListET k : {L::dlFlightEC, L::dlPlaceEC, L::dlPolarEC}) ReadAgain(k);
    for (int k = 0; k < kListCount; ++k) {
      SyncColumnWidths(static_cast<dbListET>(k));
      BuildColumns(static_cast<dbListET>(k));
      ShowHeader(static_cast<dbListET>(k));
    }
  });
}

// ---------------------------------------------------------------- commands

bool TMDIDbase::RecordCommandEnabled(int command) const {
  // Commands are 0 open, 1 add and 2 delete. Delete needs a remove routine and the others need an
  // open routine. Add is enabled even on an empty list; open and delete need an active query with
  // rows.
  auto kind = FocusedList();
  if (!connected_ || !kind) return false;
  const dbRecordCallsT &calls = RecordCalls(ListDef(*kind).record);
  const bool routine = command == 2 ? static_cast<bool>(calls.remove) : static_cast<bool>(calls.open);
  if (!routine) return false;
  if (command == 1) return true;
  // Query() is reached through a non-const pointer, so the const method casts.
  auto &q = const_cast<TMDIDbase *>(this)->lists_[static_cast<size_t>(*kind)]->Query();
  return q.Active() && !q.IsEmpty();
}

void TMDIDbase::RecordCommand(int command) {
  if (!RecordCommandEnabled(command)) return;
  const dbListET kind = *FocusedList();
  qbDbListT &list = List(kind);
  const dbRecordCallsT &calls = RecordCalls(list.Def().record);
  // The current record number is taken before the routine runs, since the routine may change or
  // remove that record.
  const long long remembered = list.CurrentNumber();
  int number = static_cast<int>(remembered);
  const bool changed = command == 2 ? calls.remove(number) : calls.open(number, command);
  if (changed) {
    // A delete leaves the list on the record that followed the deleted one.
    const long long back = command == 2 && !list.Query().IsEmpty() ? list.CurrentNumber() : remembered;
    // Every list the definition names as affected by the change is read again.
    for (dbListET k : list.Def().refreshAfterChange) ReadAgain(k);
    // Back to the record; when it is gone, to the last row.
    db::Query &q = list.Query();
    // A number of 0 or one no longer found puts the list on its last row; an empty list is left as
    // it is.
    if (!q.IsEmpty() && !(back && q.Locate(list.Def().keyField, {db::Value(back)}))) q.Last();
    Grid(kind)->FollowQuery();
  }
  UpdateMenuState();
}

void TMDIDbase::SortList(dbListET kind, int defIndex, bool focus) {
  // A column that cannot be sorted is ignored.
  if (!connected_ || !List(kind).Sortable(defIndex)) return;
  Guarded([&] {
    BusyScope busy(nullptr);
    SyncColumnWidths(kind);
    // The grid follows the list also when reading it fails half way.
    GridSync sync(*this, kind);
    List(kind).Sort(defIndex);
    BuildColumns(kind);
  });
  if (focus && IsShown()) FocusList(kind);
}

void TMDIDbase::FlightFilterCommand(bool dialog) {
  if (!connected_) return;
  if (dialog) {
    // A cancelled dialog changes nothing; the "all" item clears the filter text instead.
    if (ExecFilterDialog(*flightFilter_, this) != wxID_OK) return;
  } else {
    flightFilter_->SetText("");
  }
  // When SetCondition returns false the list is not read again.
  if (!List(L::dlFlightEC).SetCondition(flightFilter_->Condition())) return;
  Guarded([this] {
    BusyScope busy(nullptr);
    RefreshDataSet(L::dlFlightEC);
  });
}

void TMDIDbase::PlaceFilterCommand(int choice) {
  // Choices 0 to 3 index kPlaceChoices: all, start places, landing places, waypoints; other values
  // are ignored.
  if (!connected_ || choice < 0 || choice > 3) return;
  placeFilter_->SetText(kPlaceChoices[choice]);
  if (!List(L::dlPlaceEC).SetCondition(placeFilter_->Condition())) return;
  Guarded([this] { RefreshDataSet(L::dlPlaceEC); });
}

int TMDIDbase::PlaceChoice() const {
  const std::string text = placeFilter_->GetText();
  const bool start = text.find("PLSTART") != std::string::npos;
  const bool land = text.find("PLLAND") != std::string::npos;
  // Reverses PlaceFilterCommand by the names in the text: the waypoint text names both, giving 3;
  // "(PLSTART = true)" gives 1; an empty text gives 0.
  return start && land ? 3 : start ? 1 : land ? 2 : 0;
}

// Shows or hides every layout column bound to this field definition. Widths are synced first
// because the grid is rebuilt.
void TMDIDbase::ToggleFlightColumn(int defIndex) {
  qbGridLayoutT &layout = List(L::dlFlightEC).Layout();
  SyncColumnWidths(L::dlFlightEC);
  for (qbGridColumnT &c : layout.Columns)
    if (c.Field == defIndex) c.Visible = !c.Visible;
  BuildColumns(L::dlFlightEC);
}

void TMDIDbase::CopyCommand() {
  // While the map is active, Copy copies the map instead of a list.
  if (PlaceMapActive()) {
    placeMap_->CopyToClipboard();
    return;
  }
  auto kind = FocusedList();
  if (!kind) return;
  TDbGrid &grid = *Grid(*kind);
  Guarded([&] {
    // The busy text is shown only for lists of more than 20 rows; smaller copies run without it.
    const bool many = grid.Query() && grid.Query()->Active() && grid.Query()->RecordCount() > kQuietCopyRows;
    const std::string text = GetLangStr(59);
    BusyScope busy(many ? &text : nullptr);
    CopyDBGridToClipboard(grid);
  });
}

void TMDIDbase::DoOnFont() {
  wxFontData data;
  // The dialog starts from the flight grid's font, which ApplyFont gives to every grid.
  data.SetInitialFont(grids_[0]->GetDefaultCellFont());
  data.SetRange(kFontMinSize, kFontMaxSize);
  wxFontDialog dlg(this, data);
  if (dlg.ShowModal() != wxID_OK) return;
  const wxFont font = dlg.GetFontData().GetChosenFont();
  ApplyFont(font);
  if (qbIniFileT *ini = IniFile()) {
    const qbFontT record = FontRecord(font);
    // The font is saved at once. A failed write is shown, but the new font stays applied.
    Guarded([&] { ini->WriteFont(qbreg::kSecDatabase, qbreg::kValDbFont, &record); });
  }
}

// Each grid gets the font for its cells and the bold version for its labels. Rows are the
// character height plus 6 DIP and the label row plus 8 DIP. The page tabs take the same font.
void TMDIDbase::ApplyFont(const wxFont &font) {
  for (TDbGrid *g : grids_) {
    g->SetDefaultCellFont(font);
    g->SetLabelFont(font.Bold());
    wxClientDC dc(g);
    dc.SetFont(font);
    g->SetDefaultRowSize(dc.GetCharHeight() + FromDIP(6), true);
    g->SetColLabelSize(dc.GetCharHeight() + FromDIP(8));
    g->ForceRefresh();
  }
  pctlPages->SetFont(font);
}

// ---------------------------------------------------------------- menus

wxMenuItem *TMDIDbase::EditItem(int command) const {
  // Searches the items this window added to both menus; returns null when they are not installed.
  for (wxMenuItem *mi : editItems_)
    if (mi->GetId() == command) return mi;
  for (wxMenuItem *mi : viewItems_)
    if (mi->GetId() == command) return mi;
  return nullptr;
}

// On deactivation, destroys the items this window added to the main Edit and View menus;
// destroying the Page item also deletes pageMenu_, so the pointer is cleared. On activation, adds
// them unless this window's items or any others are already there.
void TMDIDbase::InstallMenus(bool install) {
  EditViewMenusT menus;
  if (!FindEditViewMenus(MainWindow ? MainWindow->MainMenuBar() : nullptr, menus)) return;
  wxMenu *edit = menus.edit;
  wxMenu *view = menus.view;
  if (!install) {
    for (wxMenuItem *mi : editItems_) edit->Destroy(mi);
    for (wxMenuItem *mi : viewItems_) view->Destroy(mi);
    editItems_.clear();
    viewItems_.clear();
    pageMenu_ = nullptr;
    EnableEditViewMenus(menus, false);
    return;
  }
  if (!editItems_.empty() || edit->GetMenuItemCount() > 0) return;
  auto add = [](wxMenu *menu, std::vector<wxMenuItem *> &items, int id, const char *caption) {
    items.push_back(menu->Append(id, W(TranslateStr(caption))));
  };
  add(edit, editItems_, idCut, "{202,Cu&t}\tCtrl+X");
  add(edit, editItems_, idCopy, "{204,&Copy}\tCtrl+C");
  add(edit, editItems_, idPaste, "{206,&Paste}\tCtrl+V");
  editItems_.push_back(edit->AppendSeparator());
  add(edit, editItems_, idOpen, "{210,&Open}...");
  add(edit, editItems_, idAdd, "{212,&Add}...");
  add(edit, editItems_, idDelete, "{214,&Delete}...");
  add(view, viewItems_, idFont, "{302,&Font}...");
  pageMenu_ = new wxMenu;
  const char *pages[] = {"{2020,&Flights}", "{2040,&Points}", "{2060,P&ilots}", "{2080,P&olars}"};
  // The radio item IDs follow the page order, idPageFirst plus the page index, as DoOnMenu and
  // UpdatePageItems expect.
  for (int p = 0; p < 4; ++p) pageMenu_->AppendRadioItem(idPageFirst + p, W(TranslateStr(pages[p])));
  viewItems_.push_back(view->AppendSubMenu(pageMenu_, W(TranslateStr("{301,&Page}"))));
  add(view, viewItems_, idSorting, "{306,&Sorting}");
  EnableEditViewMenus(menus, true);
  UpdatePageItems();
}

void TMDIDbase::UpdatePageItems() {
  // Nothing to check while the menus are not installed.
  if (!pageMenu_) return;
  const int page = pctlPages->GetSelection();
  if (page >= 0 && page < 4) pageMenu_->Check(idPageFirst + page, true);
}

// Collects connection, focused list, rows, map focus, the registered print, import and export
// routines, and instrument and port state; DbaseCommandStates turns them into the command states.
ChildCommandsT TMDIDbase::ChildCommands() const {
  dbaseFocusT f;
  f.connected = connected_;
  f.list = FocusedList();
  if (connected_ && f.list) {
    db::Query &q = lists_[static_cast<size_t>(*f.list)]->Query();
    f.hasRows = q.Active() && !q.IsEmpty();
  }
  f.mapFocused = PlaceMapActive();
  const auto &run = WindowCommands();
  f.printPart = static_cast<bool>(PrintCommand());
  f.importPart = static_cast<bool>(run[static_cast<size_t>(dbWindowCommandET::wcImportEC)]);
  f.exportPart = static_cast<bool>(run[static_cast<size_t>(dbWindowCommandET::wcExportEC)]);
  f.instrumentChosen = InstTypeChosen(Globals().VarioType);
  f.port = GetVarioPort();
  return DbaseCommandStates(f);
}

void TMDIDbase::UpdateMenuState() {
  if (!MainWindow) return;
  // The main window's states take this window's own (ChildCommands).
  MainWindow->UpdateMenuState();
  const auto kind = FocusedList();
  auto enable = [this](int id, bool on) {
    if (wxMenuItem *mi = EditItem(id)) mi->Enable(on);
  };
  // Cut and Paste are always disabled here; Copy and Sorting need a focused list.
  enable(idCut, false);
  enable(idPaste, false);
  enable(idCopy, kind.has_value());
  enable(idOpen, RecordCommandEnabled(0));
  enable(idAdd, RecordCommandEnabled(1));
  enable(idDelete, RecordCommandEnabled(2));
  enable(idSorting, kind.has_value());
  enable(idFont, connected_);
  UpdatePageItems();
}

std::unique_ptr<wxMenu> TMDIDbase::BuildPopup(dbListET kind) {
  auto menu = std::make_unique<wxMenu>();
  qbDbListT &list = List(kind);
  // Check items, not radio items: a click on the checked choice must still
  // come through (the filter dialog opens again on the current filter).
  if (kind == L::dlFlightEC) {
    menu->AppendCheckItem(idFlAll, W(TranslateStr("{2004,a&ll}")));
    menu->AppendCheckItem(idFlFilter, W(TranslateStr("{2008,&Filter}...")));
    menu->Check(flightFilter_->GetText().empty() ? idFlAll : idFlFilter, true);
  } else if (kind == L::dlPlaceEC) {
    // The map item is disabled when the map could not be created.
    menu->AppendCheckItem(idPlMap, W(TranslateStr("{2046,as &map}")))->Check(mapShown_);
    menu->Enable(idPlMap, placeMap_ != nullptr);
    const char *items[] = {"{2004,a&ll}", "{2043,s&tart places}", "{2044,&landing places}", "{2045,&waypoints}"};
    for (int i = 0; i < 4; ++i) menu->AppendCheckItem(idPlAll + i, W(TranslateStr(items[i])));
    // IDs idPlAll to idPlAll+3 stand for choices 0 to 3, as DoOnMenu reverses them.
    menu->Check(idPlAll + PlaceChoice(), true);
  }
  auto *sort = new wxMenu;
  const int sortColumn = list.SortColumn();
  // Only as many columns as the sort ID range holds get an item; unsortable ones are left out.
  for (size_t i = 0; i < list.Def().columns.size() && static_cast<int>(i) <= idSortLast - idSortFirst; ++i) {
    if (!list.Sortable(static_cast<int>(i))) continue;
    const int id = idSortFirst + static_cast<int>(i);
    sort->AppendCheckItem(id, W(RemoveChars(list.Title(static_cast<int>(i)), "*")));
    sort->Check(id, static_cast<int>(i) == sortColumn);
  }
  menu->AppendSubMenu(sort, W(TranslateStr(kind == L::dlFlightEC || kind == L::dlPlaceEC ? "{2010,&sort by}" : "{2010,sort by}")));
  if (kind == L::dlFlightEC) {
    auto *cols = new wxMenu;
    const qbGridLayoutT &layout = list.Layout();
    for (const qbGridColumnT &c : layout.Columns) {
      // Columns on hidden fields, or on fields beyond the column ID range, get no item.
      if (c.Field < 0 || !layout.Fields[static_cast<size_t>(c.Field)].Visible || c.Field > idColumnLast - idColumnFirst)
        continue;
      const int id = idColumnFirst + c.Field;
      cols->AppendCheckItem(id, W(RemoveChars(list.Title(c.Field), "*")));
      cols->Check(id, c.Visible);
    }
    menu->AppendSubMenu(cols, W(TranslateStr("{2009,columns}")));
  }
  return menu;
}

void TMDIDbase::DoOnGridRightClick(dbListET kind) {
  if (!connected_) return;
  // The list takes the focus first, so the popup's commands act on it.
  FocusList(kind);
  std::unique_ptr<wxMenu> menu = BuildPopup(kind);
  PopupMenu(menu.get());
}

void TMDIDbase::DoOnMenu(wxCommandEvent &event) {
  const int id = event.GetId();
  // Ranges are tested before single IDs; every command runs inside Guarded, so errors become
  // messages.
  Guarded([&] {
    if (id >= idSortFirst && id <= idSortLast) {
      if (auto kind = FocusedList()) SortList(*kind, id - idSortFirst);
    } else if (id >= idColumnFirst && id <= idColumnLast) {
      ToggleFlightColumn(id - idColumnFirst);
    } else if (id >= idPageFirst && id <= idPageLast) {
      // Each page's radio item focuses that page's first list.
      static const dbListET first[] = {L::dlFlightEC, L::dlPlaceEC, L::dlPilotEC, L::dlPolarEC};
      FocusList(first[id - idPageFirst]);
      UpdateMenuState();
    } else if (id >= idPlAll && id <= idPlWaypoints) {
      PlaceFilterCommand(id - idPlAll);
    } else {
      switch (id) {
        case idCopy: CopyCommand(); break;
        case idOpen: RecordCommand(0); break;
        case idAdd: RecordCommand(1); break;
        case idDelete: RecordCommand(2); break;
        case idFont: DoOnFont(); break;
        case idFlAll: FlightFilterCommand(false); break;
        case idFlFilter: FlightFilterCommand(true); break;
        case idPlMap: ShowPlaceMap(!mapShown_); break;
        case idSorting:
          if (auto kind = FocusedList()) {
            std::unique_ptr<wxMenu> menu = BuildPopup(*kind);
            // The Sorting item opens the focused list's popup at the mouse.
            PopupMenu(menu.get(), ScreenToClient(wxGetMousePosition()));
          }
          break;
        default: break;
      }
    }
  });
}

// ---------------------------------------------------------------- events

void TMDIDbase::DoOnActivate(wxActivateEvent &event) {
  event.Skip();
  // Each activation installs this window's menu items and each deactivation removes them, so only
  // the active child's items are present.
  InstallMenus(event.GetActive());
  if (event.GetActive()) UpdateMenuState();
}

void TMDIDbase::DoOnChildFocus(wxChildFocusEvent &event) {
  event.Skip();
  // Walks up from the window that took the focus; the first map or grid found decides which list
  // counts as focused.
  for (wxWindow *w = event.GetWindow(); w && w != this; w = w->GetParent()) {
    if (placeMap_ && w == placeMap_) {
      // The map stands for the place list.
      mapActive_ = true;
      if (focused_ != Grid(L::dlPlaceEC)) {
        focused_ = Grid(L::dlPlaceEC);
        UpdateMenuState();
      }
      return;
    }
    if (auto *grid = dynamic_cast<TDbGrid *>(w)) {
      mapActive_ = false;
      if (grid != focused_) {
        focused_ = grid;
        UpdateMenuState();
      }
      return;
    }
  }
}

void TMDIDbase::DoOnCharHook(wxKeyEvent &event) {
  // Enter opens, Insert adds, Delete deletes the focused list's record,
  // each while its command is enabled.
  const bool inList = FocusedList().has_value() && !event.HasAnyModifiers();
  int command = -1;
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: command = 0; break;
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT: command = 1; break;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: command = 2; break;
    default: break;
  }
  // Skip passes keys that are not used here on to normal handling.
  if (!inList || command < 0 || !RecordCommandEnabled(command)) {
    event.Skip();
    return;
  }
  Guarded([&] { RecordCommand(command); });
}

void TMDIDbase::DoOnPageChanged(wxBookCtrlEvent &event) {
  event.Skip();
  static const dbListET first[] = {L::dlFlightEC, L::dlPlaceEC, L::dlPilotEC, L::dlPolarEC};
  const int page = event.GetSelection();
  if (page >= 0 && page < 4) {
    focused_ = Grid(first[page]);
    // The page's first list becomes the focused one; the widget focus is set after this event has
    // been handled.
    CallAfterOn(*this, [this] {
      if (focused_) focused_->SetFocus();
    });
  }
  UpdateMenuState();
}

void TMDIDbase::DoOnClose(wxCloseEvent &event) {
  // The log book window closes last.
  if (connected_ && MainWindow && MainWindow->ChildCount() >= 2 && event.CanVeto()) {
    wxBell();
    ShowMessage(GetLangStr(1008), MsgIconET::miInfoEC, MsgButtonsET::mbOkEC, GetLangStr(1007));
    event.Veto();
    return;
  }
  InstallMenus(false);
  SaveAndDisconnect();
  // Destroy's destructor calls SaveAndDisconnect again, which saved_ makes return at once.
  Destroy();
}

void TMDIDbase::SaveAndDisconnect() {
  // Saves at most once, and only while connected; a failed open or first read saves nothing.
  if (!connected_ || saved_) return;
  saved_ = true;
  if (qbIniFileT *ini = IniFile()) {
    try {
      // One save: the settings file is read and written once for all values.
      RegStoreCT::UpdateScope save(*ini);
      // The font is written only after the first show; before it, the grids may not hold the
      // stored font.
      if (firstShown_) {
        const qbFontT font = FontRecord(grids_[0]->GetDefaultCellFont());
        ini->WriteFont(qbreg::kSecDatabase, qbreg::kValDbFont, &font);
      }
      for (int k = 0; k < kListCount; ++k) {
        const auto kind = static_cast<dbListET>(k);
        SyncColumnWidths(kind);
        // A list whose query is not open keeps the record number read at the start.
        const long long recNr = List(kind).Query().Active() ? List(kind).CurrentNumber() : recNr_[static_cast<size_t>(k)];
        List(kind).WriteLayout(*ini, recNr);
      }
      // A refused filter that is still empty is not written, so the stored text stays for the next
      // open.
      if (!flightFilterRefused_ || !flightFilter_->GetText().empty())
        ini->WriteString(GridKey(List(L::dlFlightEC).Def()), qbreg::kValFilter, flightFilter_->GetText());
      if (!placeFilterRefused_ || !placeFilter_->GetText().empty())
        ini->WriteString(GridKey(List(L::dlPlaceEC).Def()), qbreg::kValFilter, placeFilter_->GetText());
      if (placeMap_) {
        ini->WriteInteger(qbreg::kSecDatabase, qbreg::kValDbMap, mapShown_ ? 1 : 0);
        // Written in the order west, south, east, north, the order in which CreatePlaceMapOnPage
        // passes b[0] to b[3] to SetCoordBounds.
        double w = 0, so = 0, e = 0, n = 0;
        placeMap_->GetCoordBounds(w, so, e, n);
        ini->WriteFloats(qbreg::kSecDatabase, qbreg::kValDbBounds, {w, so, e, n});
      }
      // An exception before Commit skips it and shows the save error; the log book is closed
      // either way.
      save.Commit();
    } catch (const std::exception &e) {
      ShowSettingsSaveError(e);
    }
  }
  for (TDbGrid *g : grids_) g->SetQuery(nullptr);
  // The map reads nothing more from the closed log book.
  if (placeMap_) placeMap_->Detach();
  logBook_.Close();
  connected_ = false;
}

// Creates the database window as a child frame of the main frame.
wxMDIChildFrame *CreateDatabaseWindow(wxMDIParentFrame &main) { return new TMDIDbase(&main); }
