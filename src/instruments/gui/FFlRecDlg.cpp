/*
 * Builds the flight-list MDI child and wires it into the download hub. The constructor puts a
 * code-made grid where the form's placeholder stands, binds the grid, keys, close, activation and
 * menu events, restores a saved grid font and lists the flights with FormShow. FormShow rebuilds
 * every grid row from the list's cells and is run again after a settings or font change. While the
 * window is the active child it adds Open to the Edit menu and Font to the View menu, and it takes
 * them out again when it is deactivated or destroyed. File-level state shared with the hub's
 * callbacks is the newest window (g_window) and the open-state hook.
 */
#include "instruments/gui/FFlRecDlg.h"

#include "app/QBPgLaytModel.h"
#include "app/QBSetup.h"
#include "instruments/FInstHub.h"
#include "instruments/gui/FDlgInstBaseCom.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UDeferredCall.h"
#include "util/gui/UPrtHelp.h"
#include "util/gui/UWinLib.h"

#include <wx/fontdlg.h>
#include <wx/grid.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

namespace {

// The ini section and key for the grid font; the size range below clamps a stored size and limits
// the font dialog.
constexpr const char kSection[] = "FlightList";
constexpr const char kFontValue[] = "Font";
constexpr int kFontMinSize = 6, kFontMaxSize = 22;

// DoOnMenu binds the id range from idEditRec to idFont, so these ids must stay consecutive.
enum { idEditRec = wxID_HIGHEST + 4600, idFont };

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// A function-local static, so the hook exists before any window does; it stays empty until
// SetOpenStateHook, and every caller checks it first.
std::function<void(bool)> &OpenStateHook() {
  static std::function<void(bool)> hook;
  return hook;
}

// The window that the hub's raise callback brings forward: each constructor sets it, and only the
// destructor of the window it points to clears it.
TFLRecDlg *g_window = nullptr;

// A font as the settings hold it: name, size and the bold and italic bits.
qbFontT FontRecord(const wxFont &f) {
  qbFontT r;
  r.Name = f.GetFaceName().utf8_string();
  r.Size = f.GetPointSize();
  r.Style = (f.GetWeight() >= wxFONTWEIGHT_BOLD ? qbFontT::fsBold : 0) |
            (f.GetStyle() == wxFONTSTYLE_ITALIC ? qbFontT::fsItalic : 0);
  return r;
}

}  // namespace

void TFLRecDlg::SetOpenStateHook(std::function<void(bool open)> hook) { OpenStateHook() = std::move(hook); }

TFLRecDlg::TFLRecDlg(wxMDIParentFrame *parent, instMemRecT memRec, const std::string &fileName)
    : llFormT<TFLRecDlgBase>(parent), list_(std::move(memRec), fileName) {
  g_window = this;
  SetCurrentFlightList(&list_);
  // The grid is made in code and put in place of the resource's unknown control, whose name must
  // be "grFlights".
  grid_ = new wxGrid(pnFlights, wxID_ANY);
  grid_->SetName("grFlights");
  wxXmlResource::Get()->AttachUnknownControl("grFlights", grid_, pnFlights);
  grid_->CreateGrid(0, kFlListColumns);
  grid_->SetRowLabelSize(0);
  grid_->EnableEditing(false);
  grid_->SetSelectionMode(wxGrid::wxGridSelectRows);
  grid_->DisableDragRowSize();
  // Skip keeps the grid's own cursor move; list rows count from 1 because row 0 of the cells is
  // the headings, so grid row 0 is list row 1.
  grid_->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent &e) {
    e.Skip();
    list_.SetCurrentRow(e.GetRow() + 1);
  });
  grid_->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent &) { OpenSelected(); });
  // Only a bare Enter with at least one flight opens it; Enter with a modifier or on an empty list
  // goes on to the other handlers.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &e) {
    const bool enter = e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER;
    if (enter && !e.HasAnyModifiers() && list_.Count() > 0) {
      OpenSelected();
      return;
    }
    e.Skip();
  });
  bnClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Close(); });
  Bind(wxEVT_ACTIVATE, &TFLRecDlg::DoOnActivate, this);
  Bind(wxEVT_CLOSE_WINDOW, &TFLRecDlg::DoOnClose, this);
  Bind(wxEVT_MENU, &TFLRecDlg::DoOnMenu, this, idEditRec, idFont);

  // The font is touched only when the key exists. The record starts as the grid's font, so an
  // empty name or a size of 0 or less keeps the grid's own; a stored size of 30 becomes 22 and one
  // of 4 becomes 6.
  if (qbIniFileT *ini = IniFile(); ini && ini->Read(kSection, kFontValue)) {
    wxFont font = grid_->GetDefaultCellFont();
    qbFontT stored = FontRecord(font);
    ini->ReadFont(kSection, kFontValue, &stored);
    if (!stored.Name.empty()) font.SetFaceName(W(stored.Name));
    if (stored.Size > 0) font.SetPointSize(std::clamp(stored.Size, kFontMinSize, kFontMaxSize));
    font.SetWeight(stored.Style & qbFontT::fsBold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    font.SetStyle(stored.Style & qbFontT::fsItalic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    ApplyFont(font);
  }
  // The hook hears of the open before the first listing, so it is told even when FormShow throws;
  // that error is shown as a message and the window stays.
  if (OpenStateHook()) OpenStateHook()(true);
  try {
    FormShow();
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);
  }
}

TFLRecDlg::~TFLRecDlg() {
  // The window and the current list are cleared only while they still point here, so a newer
  // window's registration stays.
  InstallMenus(false);
  if (g_window == this) g_window = nullptr;
  if (CurrentFlightList() == &list_) SetCurrentFlightList(nullptr);
  if (OpenStateHook()) OpenStateHook()(false);
}

void TFLRecDlg::FormShow() {
  // Both guards run on every exit, also a throw from Refresh; Thaw is declared last, so the grid
  // thaws before the menu state updates.
  struct MenuUpdate {
    TFLRecDlg &w;
    ~MenuUpdate() { w.UpdateMenuState(); }
  } update{*this};
  grid_->Freeze();
  struct Thaw {
    wxGrid *g;
    ~Thaw() { g->Thaw(); }
  } thaw{grid_};
  if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
  list_.Refresh();
  SetTitle(W(list_.Caption()));
  const auto &cells = list_.Cells();
  // The cells hold a heading row followed by one row per flight: 3 cell rows give 2 grid rows.
  grid_->AppendRows(static_cast<int>(cells.size()) - 1);
  for (int c = 0; c < kFlListColumns; ++c) grid_->SetColLabelValue(c, W(cells[0][static_cast<size_t>(c)]));
  for (size_t r = 1; r < cells.size(); ++r)
    for (int c = 0; c < kFlListColumns; ++c)
      grid_->SetCellValue(static_cast<int>(r - 1), c, W(cells[r][static_cast<size_t>(c)]));
  // Columns are sized to their text before the hidden ones are hidden.
  grid_->AutoSizeColumns(false);
  for (int c = 0; c < kFlListColumns; ++c) {
    if (list_.ColumnHidden(c))
      grid_->HideCol(c);
    else
      grid_->ShowCol(c);
  }
  // The current row and the grid cursor go back to the first flight after each listing.
  list_.SetCurrentRow(1);
  if (grid_->GetNumberRows() > 0) grid_->SetGridCursor(0, 0);
  pnError->Show(list_.ErrorShown());
  edError->SetValue(W(list_.ErrorText()));
  Layout();
}

void TFLRecDlg::UpdateMenuState() {
  // Without a main window nothing is updated; the Edit menu's Open item is enabled only while the
  // list has flights.
  if (!MainWindow) return;
  MainWindow->UpdateMenuState();
  MainWindow->EnableAction(ActionET::acSave, list_.CanSave());
  MainWindow->EnableAction(ActionET::acPreview, list_.CanPrint());
  MainWindow->EnableAction(ActionET::acPrint, list_.CanPrint());
  for (wxMenuItem *mi : menuItems_)
    if (mi->GetId() == idEditRec) mi->Enable(list_.Count() > 0);
}

bool TFLRecDlg::StoreData() {
  const bool stored = list_.StoreData(1);
  // The menus are updated after the store, so Save follows the list's state.
  UpdateMenuState();
  return stored;
}

void TFLRecDlg::OpenSelected() {
  if (list_.Count() < 1) return;
  // With no grid cursor (-1) the current row stays as the selection event set it.
  if (grid_->GetGridCursorRow() >= 0) list_.SetCurrentRow(grid_->GetGridCursorRow() + 1);
  list_.OpenSelected();
  UpdateMenuState();
}

void TFLRecDlg::Print(int phase, printerT &printer) {
  if (phase == 1) {
    printer.PageCount = 1;
    printer.Title = GetTitle().utf8_string();
    return;
  }
  if (phase != 2) return;
  PrintPageHeader(printer);
  wxDC &dc = printer.GetDC();
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int lh = printer.LineHeight;
  // The rect handed to PrintGrid is one line tall at the top of the print area; the file name goes
  // one line below its top as it stands afterwards, at full print width.
  printRectT rect{printer.PrintRect.Left, printer.PrintRect.Top, printer.PrintRect.Right,
                  printer.PrintRect.Top + lh};
  PrintGrid(GridForPrint(*grid_), printer, ConfirmedPageLayout().List(listGroupET::lgDefaultEC).Grid, rect);
  if (!list_.FileName().empty()) {
    rect.Top += lh;
    rect.Bottom = rect.Top + lh;
    rect.Left = printer.PrintRect.Left;
    rect.Right = printer.PrintRect.Right;
    dc.SetFont(printer.MakeFont(lh, true));
    dc.DrawLabel(W(list_.FileName()), wxRect(rect.Left, rect.Top, rect.Width(), lh),
                 wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
  }
  PrintPageFooter(printer);
}

void TFLRecDlg::InstallMenus(bool install) {
  // The items are placed in the Edit and View menus found by their translated titles; if either is
  // missing, nothing is added or removed.
  wxMenuBar *bar = MainWindow ? MainWindow->MainMenuBar() : nullptr;
  if (!bar) return;
  const int editPos = bar->FindMenu(W(TranslateStr("{200,&Edit}")));
  const int viewPos = bar->FindMenu(W(TranslateStr("{300,&View}")));
  if (editPos == wxNOT_FOUND || viewPos == wxNOT_FOUND) return;
  wxMenu *edit = bar->GetMenu(static_cast<size_t>(editPos));
  wxMenu *view = bar->GetMenu(static_cast<size_t>(viewPos));
  if (!install) {
    for (wxMenuItem *mi : menuItems_) {
      // Only items still in those menus are destroyed; both top menus are then disabled.
      if (edit->FindChildItem(mi->GetId()) == mi) edit->Destroy(mi);
      else if (view->FindChildItem(mi->GetId()) == mi) view->Destroy(mi);
    }
    menuItems_.clear();
    bar->EnableTop(static_cast<size_t>(editPos), false);
    bar->EnableTop(static_cast<size_t>(viewPos), false);
    return;
  }
  // Nothing is added when this window's items are in place or the Edit menu still holds another
  // child's items, so the items never double.
  if (!menuItems_.empty() || edit->GetMenuItemCount() > 0) return;
  menuItems_.push_back(edit->Append(idEditRec, W(TranslateStr("{210,&Open}...")), W(TranslateStr("{211}"))));
  menuItems_.push_back(view->Append(idFont, W(TranslateStr("{302,&Font}...")), W(TranslateStr("{303}"))));
  bar->EnableTop(static_cast<size_t>(editPos), true);
  bar->EnableTop(static_cast<size_t>(viewPos), true);
}

void TFLRecDlg::DoOnActivate(wxActivateEvent &event) {
  event.Skip();
  if (!event.GetActive()) {
    InstallMenus(false);
    return;
  }
  // The child that lost the activation takes its items out of the shared
  // menus in its own handler, which may run after this one: add ours after.
  CallAfterOn(*this, [this] {
    // Activation may have moved on before the deferred call runs, so the items go in only while
    // this is still the active child.
    if (GetMDIParent() && GetMDIParent()->GetActiveChild() == this) {
      InstallMenus(true);
      UpdateMenuState();
    }
  });
}

void TFLRecDlg::DoOnClose(wxCloseEvent &event) {
  // An unsaved, non-empty list is restored, brought forward and beeped before CloseQuery asks.
  if (event.CanVeto() && list_.NotStored() && list_.Count() > 0) {
    // The question belongs to this list: show it first.
    if (IsIconized()) Iconize(false);
    Show();
    Activate();
    wxBell();
  }
  // A close that cannot be vetoed destroys the window without asking.
  if (event.CanVeto() && !list_.CloseQuery()) {
    event.Veto();
    return;
  }
  Destroy();
}

void TFLRecDlg::DoOnMenu(wxCommandEvent &event) {
  if (event.GetId() == idEditRec) OpenSelected();
  if (event.GetId() == idFont) DoOnFont();
}

void TFLRecDlg::DoOnFont() {
  wxFontData data;
  data.SetInitialFont(grid_->GetDefaultCellFont());
  data.SetRange(kFontMinSize, kFontMaxSize);
  wxFontDialog dlg(this, data);
  if (dlg.ShowModal() != wxID_OK) return;
  ApplyFont(dlg.GetFontData().GetChosenFont());
  // The listing runs again so the columns and rows are sized for the new font; a cancelled dialog
  // changes nothing.
  FormShow();
  if (qbIniFileT *ini = IniFile()) {
    const qbFontT record = FontRecord(grid_->GetDefaultCellFont());
    ini->WriteFont(kSection, kFontValue, &record);
  }
}

void TFLRecDlg::ApplyFont(const wxFont &font) {
  grid_->SetDefaultCellFont(font);
  // Labels use the bold form; rows are the character height plus 6 DIP and the heading row plus 8,
  // so at 100% a height of 16 gives 22 and 24, and existing rows are resized too.
  grid_->SetLabelFont(font.Bold());
  wxClientDC dc(grid_);
  dc.SetFont(font);
  grid_->SetDefaultRowSize(dc.GetCharHeight() + FromDIP(6), true);
  grid_->SetColLabelSize(dc.GetCharHeight() + FromDIP(8));
}

void InstallFlightDownloads(wxMDIParentFrame &main, std::function<void(bool open)> flightListOpen) {
  wxMDIParentFrame *frame = &main;
  InstallTransferWindows(frame);
  TFLRecDlg::SetOpenStateHook(std::move(flightListOpen));
  flightListUiT ui;
  // Each open makes a new window; its constructor makes it the one raise brings forward, and raise
  // does nothing while no window exists.
  ui.open = [frame](instMemRecT memRec, const std::string &fileName) {
    auto *w = new TFLRecDlg(frame, std::move(memRec), fileName);
    w->Show();
    w->Activate();
    w->UpdateMenuState();
  };
  ui.raise = [] {
    if (!g_window) return;
    g_window->Activate();
    g_window->Raise();
    g_window->UpdateMenuState();
  };
  ui.ctrlDown = [] { return wxGetKeyState(WXK_CONTROL); };
  SetFlightListUi(std::move(ui));
  FlightListServices().runProgram = [](const std::vector<std::string> &argv) { return Execute(argv, true, nullptr); };
}
