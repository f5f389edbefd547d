/*
 * Shows the places of a host's list on a map panel, with zoom and pan buttons, rubber-band zoom, a
 * place selection kept in step with the host's list, and a route mode whose points are dragged
 * from a symbol onto the map and listed in a floating tool window. The host's query feeds model_
 * through RefreshMap; DrawMap renders the places into a cached bitmap, and PaintMap draws the
 * selected place, the band and the focus frame over it. model_.Map holds both the geographic area
 * and the pixel screen, and DoOnSize must set the screen before drawing. While the panel is
 * hidden, refreshes are only flagged in refreshPending_, and Show carries them out.
 */
#include "logbook/gui/QBPlMap.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <cmath>

#include "app/QBCnvLib.h"
#include "logbook/gui/QBPlMapDraw.h"
#include "logbook/gui/UDbGrid.h"
#include "platform/geodesy/Geoframe.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UPrtHelp.h"
#include "util/gui/UDcClip.h"
#include "util/gui/UWinLib.h"
#include "util/gui/UPrtLib.h"
#include "util/gui/XPaintBox.h"
#include "util/gui/XToolWin.h"

namespace {

// W turns a UTF-8 std::string into a wxString; Hint fetches a language string by id and converts
// it the same way.
wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }
wxString Hint(int id) { return W(GetLangStr(id)); }

// A small button with a glyph and a hint.
wxButton *GlyphButton(wxWindow *parent, const wxString &glyph, int hint, const wxSize &size) {
  auto *b = new wxButton(parent, wxID_ANY, glyph, wxDefaultPosition, size, wxBU_EXACTFIT);
  b->SetToolTip(Hint(hint));
  // Not focusable, so clicks leave the keyboard focus on the paint box, which every handler here
  // sets explicitly.
  b->SetCanFocus(false);
  return b;
}

// Language string ids for GetLangStr, used for captions, hints and menu texts.
constexpr int kTxtCaption = 4341, kTxtWorld = 4342, kTxtAll = 4343, kTxtZoomIn = 4344, kTxtZoomOut = 4345,
              kTxtPan = 4346, kTxtMap = 4347, kTxtBottom = 4348, kTxtRouteHint = 4352, kTxtRouteCaption = 4353,
              kTxtRoutePoint = 4354, kTxtRouteButton = 4355, kTxtUndo = 4356, kTxtClosed = 4360,
              kTxtClosedHint = 4361, kTxtOpen = 4362, kTxtOpenHint = 4363, kTxtExport = 122, kTxtExportHint = 123;

}  // namespace

TfrmPlMap *CreatePlaceMap(wxWindow *panel, db::Database &database, TfrmPlMap::hostT host) {
  auto *map = new TfrmPlMap(panel, database, std::move(host));
  // Calls the base Show directly, so the hide branch of TfrmPlMap::Show (list sync, route window)
  // does not run on a panel that was never shown.
  map->wxPanel::Show(false);
  if (wxSizer *sizer = panel->GetSizer()) sizer->Add(map, 1, wxEXPAND);
  return map;
}

TfrmPlMap::TfrmPlMap(wxWindow *parent, db::Database &database, hostT host)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      host_(std::move(host)),
      model_(database) {
  SetName("frmPlMap");
  SetLabel(Hint(kTxtCaption));
  // The map starts on the whole-world area until a zoom, pan or selection changes it.
  model_.Map.SetArea(kWorldArea[0], kWorldArea[1], kWorldArea[2], kWorldArea[3]);
  BuildControls();
  // The route's tool window floats over the whole main window: it goes with
  // the map when another tab or page covers the map (however it came to
  // the front: a click on a tab, a menu, a new window), and comes back
  // with it.
  Bind(wxEVT_IDLE, [this](wxIdleEvent &e) {
    e.Skip();
    // Runs only while a route has points; UpdateRouteWindow acts only when the wanted visibility
    // differs from the window's actual state.
    if (routeMode_ && !course_.Empty()) UpdateRouteWindow();
  });
}

// The tool window is wanted only in route mode, with at least one point, and while the map is
// really visible to the user.
bool TfrmPlMap::RouteWindowWanted() const { return routeMode_ && !course_.Empty() && ShownToUser(this); }

void TfrmPlMap::UpdateRouteWindow() {
  // Rebuilds the grid only on a visibility mismatch, so idle events do not redo the table each
  // time.
  if (RouteWindowWanted() != twRoute_->IsShown()) DoOnRouteChange();
}

TfrmPlMap::~TfrmPlMap() {
  // A window destroyed while it holds the mouse capture must release it first; the cleared drag
  // pointer stops any late event from using it.
  dragPoint_ = nullptr;
  if (pbx_ && pbx_->HasCapture()) pbx_->ReleaseMouse();
  if (symbol_ && symbol_->HasCapture()) symbol_->ReleaseMouse();
}

// Runs f and reports a std::exception as an error message; any other exception still propagates.
template <class F>
void TfrmPlMap::Guarded(F &&f) {
  try {
    f();
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);
  }
}

void TfrmPlMap::BuildControls() {
  const wxSize bs = FromDIP(wxSize(26, 24));
  pbx_ = new TXPaintBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(200, 150)));
  pbx_->SetColor(*wxWHITE);
  pbx_->SetToolTip(Hint(kTxtMap));
  pbx_->SetOnPaint([this](TXPaintBox &, wxDC &dc) { PaintMap(dc); });

  pnRight_ = new wxPanel(this);
  auto *right = new wxBoxSizer(wxVERTICAL);
  // Each zoom button sets focus to the map, then runs its action under Guarded.
  struct {
    const char *name, *glyph;
    int hint;
    std::function<void()> run;
  } zooms[] = {{"bnZoomWorld", "W", kTxtWorld, [this] { ZoomWorld(); }},
               {"bnZoomOff", "A", kTxtAll, [this] { ZoomAll(); }},
               {"bnZoomIn", "+", kTxtZoomIn, [this] { ZoomBy(kZoomInFactor); }},
               {"bnZoomOut", "-", kTxtZoomOut, [this] { ZoomBy(kZoomOutFactor); }}};
  for (auto &z : zooms) {
    wxButton *b = GlyphButton(pnRight_, z.glyph, z.hint, bs);
    b->SetName(z.name);
    // run is captured by copy, because the zooms array is gone once BuildControls returns.
    b->Bind(wxEVT_BUTTON, [this, run = z.run](wxCommandEvent &) {
      pbx_->SetFocus();
      Guarded(run);
    });
    right->Add(b, 0, wxEXPAND);
  }
  // dx and dy go to Map.Pan unchanged: (0,1) up, (0,-1) down, (-1,0) left, (1,0) right.
  auto pan = [this](wxWindow *parent, const wxString &glyph, const char *name, int dx, int dy, const wxSize &size) {
    wxButton *b = GlyphButton(parent, glyph, kTxtPan, size);
    b->SetName(name);
    b->Bind(wxEVT_BUTTON, [this, dx, dy](wxCommandEvent &) {
      pbx_->SetFocus();
      Guarded([&] { PanBy(dx, dy); });
    });
    return b;
  };
  right->Add(pan(pnRight_, wxString::FromUTF8("▲"), "bnPanUp", 0, 1, bs), 1, wxEXPAND);
  right->Add(pan(pnRight_, wxString::FromUTF8("▼"), "bnPanDown", 0, -1, bs), 1, wxEXPAND);
  pnRight_->SetSizer(right);

  pnBottom_ = new wxPanel(this);
  pnBottom_->SetToolTip(Hint(kTxtBottom));
  auto *bottom = new wxBoxSizer(wxHORIZONTAL);
  status_ = new wxStaticText(pnBottom_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  status_->SetToolTip(Hint(kTxtBottom));
  bnRoute_ = new wxToggleButton(pnBottom_, wxID_ANY, "", wxDefaultPosition, bs, wxBU_EXACTFIT);
  {
    // The route symbol is the button's glyph too.
    wxBitmap glyph(FromDIP(wxSize(18, 18)), 24);
    wxMemoryDC dc(glyph);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    DrawRouteSymbol(dc, wxRect(glyph.GetSize()));
    // The bitmap must be deselected from the memory DC before the button can take it.
    dc.SelectObject(wxNullBitmap);
    bnRoute_->SetBitmap(glyph);
  }
  bnRoute_->SetToolTip(Hint(kTxtRouteButton));
  bnRoute_->SetCanFocus(false);
  bnRoute_->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent &) { SetRouteMode(bnRoute_->GetValue()); });
  // symbol_ is the drag source for new route points; it stays hidden until route mode is on.
  symbol_ = new wxWindow(pnBottom_, wxID_ANY, wxDefaultPosition, bs);
  symbol_->SetToolTip(Hint(kTxtRoutePoint) + " " + Hint(kTxtRouteHint));
  symbol_->Bind(wxEVT_PAINT, [this](wxPaintEvent &) {
    wxPaintDC dc(symbol_);
    DrawRouteSymbol(dc, wxRect(symbol_->GetClientSize()));
  });
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) symbol_->Bind(type, &TfrmPlMap::DoOnSymbolMouse, this);
  // A lost capture ends the symbol drag without dropping a point.
  symbol_->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent &) { symbolDrag_ = false; });
  symbol_->Hide();
  wxButton *undo = GlyphButton(pnBottom_, wxString::FromUTF8("↶"), kTxtUndo, bs);
  undo->SetName("bnUndo");
  undo->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    pbx_->SetFocus();
    Guarded([this] { UndoArea(); });
  });
  bottom->Add(status_, 1, wxALIGN_CENTRE_VERTICAL | wxLEFT, 4);
  bottom->Add(bnRoute_, 0, wxEXPAND);
  bottom->Add(symbol_, 0, wxEXPAND);
  bottom->Add(pan(pnBottom_, wxString::FromUTF8("◀"), "bnPanLeft", -1, 0, bs), 0, wxEXPAND);
  bottom->Add(pan(pnBottom_, wxString::FromUTF8("▶"), "bnPanRight", 1, 0, bs), 0, wxEXPAND);
  bottom->Add(undo, 0, wxEXPAND);
  pnBottom_->SetSizer(bottom);

  auto *top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(pbx_, 1, wxEXPAND);
  top->Add(pnRight_, 0, wxEXPAND);
  auto *outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(top, 1, wxEXPAND);
  outer->Add(pnBottom_, 0, wxEXPAND);
  SetSizer(outer);

  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_UP})
    pbx_->Bind(type, &TfrmPlMap::DoOnMouse, this);
  // A lost capture cancels both the band and a point drag; the refresh wipes any band left on
  // screen.
  pbx_->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent &) {
    dragging_ = false;
    dragPoint_ = nullptr;
    pbx_->Refresh();
  });
  pbx_->Bind(wxEVT_SIZE, &TfrmPlMap::DoOnSize, this);
  // The focus frame comes and goes with the focus: only the edge repaints.
  auto edge = [this](wxFocusEvent &e) {
    e.Skip();
    const wxSize s = pbx_->GetClientSize();
    pbx_->RefreshRect(wxRect(0, 0, s.x, 2));
    pbx_->RefreshRect(wxRect(0, s.y - 2, s.x, 2));
    pbx_->RefreshRect(wxRect(0, 0, 2, s.y));
    pbx_->RefreshRect(wxRect(s.x - 2, 0, 2, s.y));
  };
  pbx_->Bind(wxEVT_SET_FOCUS, edge);
  pbx_->Bind(wxEVT_KILL_FOCUS, edge);

  twRoute_ = new TXToolWin(this, Hint(kTxtRouteCaption), xtsCaption | xtsSysMenu | xtsBorder);
  twRoute_->SetToolTip(Hint(kTxtRouteHint));
  grRoute_ = new wxGrid(twRoute_, wxID_ANY);
  // Starts at 2x2; DoOnRouteChange replaces every row and widens the grid to 4 columns.
  grRoute_->CreateGrid(2, 2);
  grRoute_->HideRowLabels();
  grRoute_->HideColLabels();
  grRoute_->EnableEditing(false);
  grRoute_->SetSelectionMode(wxGrid::wxGridSelectRows);
  grRoute_->SetDefaultColSize(20);
  grRoute_->SetDefaultRowSize(12);
  // No scrollbars: DoOnRouteChange sizes the tool window to the grid's best size instead.
  grRoute_->SetScrollbars(0, 0, 0, 0);
  grRoute_->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
  grRoute_->SetToolTip(Hint(kTxtRouteHint));
  auto *ts = new wxBoxSizer(wxVERTICAL);
  ts->Add(grRoute_, 1, wxEXPAND);
  twRoute_->SetSizer(ts);
  // caNoneEC keeps the window alive; SetRouteMode(false) hides it and releases the route button.
  twRoute_->OnClose = [this](TXToolWin &, TCloseActionET &action) {
    // Closing raises the route button: window, symbol and points hide.
    action = TCloseActionET::caNoneEC;
    SetRouteMode(false);
  };
  // The menu is built anew for each popup so its checks follow course_.Closed; the unique_ptr
  // frees it after PopupMenu returns.
  auto popup = [this] {
    std::unique_ptr<wxMenu> menu = BuildRouteMenu();
    twRoute_->PopupMenu(menu.get());
  };
  grRoute_->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [popup](wxGridEvent &) { popup(); });
  twRoute_->Bind(wxEVT_CONTEXT_MENU, [popup](wxContextMenuEvent &) { popup(); });
  // Binds the id range idClosed through idExport; DoOnRouteMenu treats every id in it except
  // idExport as the closed/open choice.
  twRoute_->Bind(wxEVT_MENU, &TfrmPlMap::DoOnRouteMenu, this, idClosed, idExport);
  twRoute_->Hide();
}

std::unique_ptr<wxMenu> TfrmPlMap::BuildRouteMenu() {
  auto menu = std::make_unique<wxMenu>();
  // Closed and open are radio items, so exactly one carries the course's current state.
  menu->AppendRadioItem(idClosed, W(GetLangStr(kTxtClosed)), Hint(kTxtClosedHint))->Check(course_.Closed);
  menu->AppendRadioItem(idOpen, W(GetLangStr(kTxtOpen)), Hint(kTxtOpenHint))->Check(!course_.Closed);
  menu->AppendSeparator();
  // Export is enabled only when CourseExportAvailable() is true and the course has more than one
  // point.
  menu->Append(idExport, W(GetLangStr(kTxtExport) + "..."), Hint(kTxtExportHint))
      ->Enable(CourseExportAvailable() && course_.Count() > 1);
  return menu;
}

void TfrmPlMap::DoOnRouteMenu(wxCommandEvent &e) {
  if (e.GetId() == idExport)
    Guarded([this] { DoOnRouteExport(); });
  else
    SetClosedCourse(e.GetId() == idClosed);
}

// ---------------------------------------------------------------- area and places

void TfrmPlMap::RefreshMap() {
  // With the panel hidden or no list, the refresh is only flagged; Show carries it out on the next
  // show.
  if (!IsShown() || !host_.List) {
    refreshPending_ = true;
    return;
  }
  // An inactive query keeps the places loaded last.
  if (host_.List->Query().Active()) model_.Requery(*host_.List);
  // Anchors are recomputed so route points follow the new area.
  if (routeMode_) course_.PlaceAnchors(model_.Map);
  refreshPending_ = false;
  // Forces PaintMap to redraw the cached bitmap instead of reusing it.
  InvalidateCache();
  pbx_->Refresh();
}

// plAreaT holds west, south, east, north in that order.
void TfrmPlMap::ApplyArea(const plAreaT &a) { SetCoordBounds(a[0], a[1], a[2], a[3]); }

void TfrmPlMap::SetCoordBounds(double west, double south, double east, double north) {
  model_.Map.SetArea(west, south, east, north);
  RefreshMap();
}

void TfrmPlMap::GetCoordBounds(double &west, double &south, double &east, double &north) const {
  west = model_.Map.West, south = model_.Map.South, east = model_.Map.East, north = model_.Map.North;
}

// Converts a pixel rectangle into a geographic area through the current map, then applies it.
void TfrmPlMap::SetDispBounds(int left, int top, int right, int bottom) {
  ApplyArea(DispArea(model_.Map, left, top, right, bottom));
}

void TfrmPlMap::ZoomWorld() { ApplyArea(kWorldArea); }

void TfrmPlMap::ZoomAll() {
  // Does nothing without an active list, since the area is taken from the listed places.
  if (host_.List && host_.List->Query().Active()) ApplyArea(model_.AllArea(*host_.List));
}

void TfrmPlMap::ZoomBy(double factor) {
  model_.Map.Zoom(factor);
  RefreshMap();
}

void TfrmPlMap::PanBy(int dx, int dy) {
  model_.Map.Pan(dx, dy);
  RefreshMap();
}

void TfrmPlMap::UndoArea() {
  // Refreshes only when Undo restored an earlier area.
  if (model_.Map.Undo()) RefreshMap();
}

bool TfrmPlMap::Show(bool show) {
  // Returns false when the state is unchanged, so repeated calls do no work.
  if (show == IsShown()) return false;
  if (!show) {
    if (pbx_->HasCapture()) pbx_->ReleaseMouse();
    dragging_ = false;
    dragPoint_ = nullptr;
    twRoute_->Hide();
    const bool done = wxPanel::Show(false);
    // The list returns to the place selected on the map.
    if (host_.List && model_.Actual != 0 && host_.List->Query().Active()) {
      // syncing_ makes SetActual return at once if ListMoved or the grid calls back into the map
      // during the move.
      syncing_ = true;
      // A locked host, one that is editing a record, keeps its list where it is.
      const bool locked = host_.Locked && host_.Locked();
      if (!locked && host_.List->CurrentNumber() != model_.Actual &&
          host_.List->Query().Locate("PLNR", {db::Value(model_.Actual)})) {
        if (host_.Grid) host_.Grid->FollowQuery();
        if (host_.ListMoved) host_.ListMoved();
      }
      syncing_ = false;
    }
    return done;
  }
  dragging_ = false;
  const bool done = wxPanel::Show(true);
  // Laying out the parent gives the paint box its size, so DoOnSize sets the screen before any
  // paint.
  if (GetParent()) GetParent()->Layout();
  Guarded([this] {
    if (host_.List && host_.List->Query().Active()) {
      const long long current = host_.List->CurrentNumber();
      if (current != model_.Actual) {
        // Clearing Actual forces a fresh selection. If the list's current record is 0, SetActual
        // then returns at once and leaves no place selected.
        model_.Actual = 0;  // the list may have moved while hidden
        SetActual(current);
      }
    }
    // The pending refresh runs after the selection, so a shifted area is drawn only once.
    if (refreshPending_) RefreshMap();
  });
  // Brings back the route window that the hide branch closed.
  if (routeMode_ && !course_.Empty()) DoOnRouteChange();
  return done;
}

void TfrmPlMap::InvalidateCache() { cacheValid_ = false; }

void TfrmPlMap::InvalidateHighlight() {
  // SelName outlives a cleared Actual, so the old highlight can still be erased after deselection.
  if (model_.Actual == 0 && model_.SelName.empty()) return;
  int x = 0, y = 0;
  model_.Map.WgsToScreen(model_.SelLon, model_.SelLat, x, y);
  wxClientDC dc(pbx_);
  dc.SetFont(pbx_->GetFont().Bold());
  const wxSize te = dc.GetTextExtent(W(model_.SelName));
  // Example: a place at (100,50) with a 40x12 name gives the rectangle (95,45) of size 46x18. Both
  // sides are at least 10, so a place without a name still repaints its mark.
  pbx_->RefreshRect(wxRect(x - 5, y - 5, std::max(10, te.x + 6), std::max(10, te.y + 6)));
}

void TfrmPlMap::SetActual(long long value) {
  // syncing_ blocks re-entry from the host's own list moves; while hidden, the selection is made
  // on the next Show instead.
  if (value == model_.Actual || syncing_) return;
  if (!IsShown()) return;
  InvalidateHighlight();
  // The old selection is dropped before the lookup, so a failed or refused selection leaves
  // nothing selected.
  model_.Actual = 0;
  if (!host_.List || !host_.List->Query().Active()) return;
  db::Query &q = host_.List->Query();
  // A host editing a record keeps its list where it is: only its own place
  // can be selected then.
  if (host_.Locked && host_.Locked() && value != host_.List->CurrentNumber()) return;
  syncing_ = true;
  bool found = false;
  try {
    const bool moves = host_.List->CurrentNumber() != value;
    // A list already on value needs no Locate; value 0 is never found, so SetActual(0) just
    // deselects.
    found = value != 0 && (!moves || q.Locate("PLNR", {db::Value(value)}));
    if (found && moves) {
      if (host_.Grid) host_.Grid->FollowQuery();
      if (host_.ListMoved) host_.ListMoved();
    }
  } catch (...) {
    syncing_ = false;
    throw;
  }
  syncing_ = false;
  if (found) {
    model_.Actual = value;
    model_.SelLon = q.FieldByName("PLLONGI").AsFloat();
    model_.SelLat = q.FieldByName("PLLATI").AsFloat();
    model_.SelName = q.FieldByName("PLNAME").DisplayText();
    // A place without a position is never drawn: no shift for it.
    const bool positioned = model_.SelLon != 0 && model_.SelLat != 0;
    const auto shifted = positioned ? ShiftedToShow(model_.Area(), model_.SelLon, model_.SelLat) : std::nullopt;
    // When ShiftedToShow returns an area, applying it refreshes the whole map; otherwise only the
    // new highlight region is invalidated.
    if (shifted)
      ApplyArea(*shifted);
    else
      InvalidateHighlight();
  }
  // Paints the invalidated highlight regions at once instead of waiting for the next idle.
  pbx_->Update();
}

// ---------------------------------------------------------------- painting

void TfrmPlMap::PaintMap(wxDC &dc) {
  const wxSize size = pbx_->GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  // The cache is redrawn after an invalidation, a size change or a selection change; a band drag
  // or a focus change reuses it.
  if (!cacheValid_ || !cache_.IsOk() || cache_.GetSize() != size || cacheActual_ != model_.Actual) {
    cache_ = wxBitmap(size, 24);
    wxMemoryDC mdc(cache_);
    mdc.SetBackground(*wxWHITE_BRUSH);
    mdc.Clear();
    // Without the selected place, which is drawn over the cache in its own
    // colours: drawn in both, its name would show twice. A new selection
    // makes the cache again but repaints only the two highlights.
    std::vector<plMapPlaceT> others;
    // others is filled only when a place is selected; without a selection, the full place list is
    // drawn.
    if (model_.Actual != 0) {
      others.reserve(model_.Places().size());
      for (const plMapPlaceT &p : model_.Places())
        if (p.nr != model_.Actual) others.push_back(p);
    }
    DrawMap(mdc, pbx_->GetFont(), model_.Map, wxRect(size), model_.Actual != 0 ? others : model_.Places(), 0,
            routeMode_ ? &course_ : nullptr, {}, model_.Actual ? model_.Find(model_.Actual) : nullptr);
    mdc.SelectObject(wxNullBitmap);
    cacheValid_ = true;
    cacheActual_ = model_.Actual;
  }
  // The cached map goes first; the selected place is drawn over it on every paint.
  dc.DrawBitmap(cache_, 0, 0);
  if (const plMapPlaceT *selected = model_.Actual ? model_.Find(model_.Actual) : nullptr)
    DrawSelectedPlace(dc, pbx_->GetFont(), model_.Map, *selected);
  // The rubber band and the focus frame are drawn over the cached map, so
  // moving the band never redraws the map (there is no reliable XOR).
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // A plain click makes a zero-size band, which is not drawn.
  if (dragging_ && (drag_.width > 0 || drag_.height > 0)) {
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(drag_);
  }
  if (wxWindow::FindFocus() == pbx_) {
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(1, 1, size.x - 2, size.y - 2);
  }
}

void TfrmPlMap::DoOnSize(wxSizeEvent &e) {
  e.Skip();
  const wxSize s = pbx_->GetClientSize();
  // The screen spans the paint box's client area; point conversions and PlaceAt depend on it.
  model_.Map.SetScreen(0, 0, s.x, s.y);
  if (routeMode_) course_.PlaceAnchors(model_.Map);
  InvalidateCache();
  pbx_->Refresh();
}

// ---------------------------------------------------------------- the mouse

void TfrmPlMap::StatusAt(int x, int y) {
  double lon = 0, lat = 0;
  model_.Map.ScreenToWgs(x, y, lon, lat);
  double km = 0, c1 = 0, c2 = 0;
  if (!WGSDist(model_.SelLon, model_.SelLat, lon, lat, km, c1, c2) || !std::isfinite(km)) km = 0;
  status_->SetLabel(W(DistToStr(static_cast<int>(std::lround(km * 1000)), true, true) + " [" +
                      PositionToStr(true, lon, lat) + "]"));
}

void TfrmPlMap::DoOnMouse(wxMouseEvent &e) {
  const wxPoint p = e.GetPosition();
  Guarded([&] {
    // Capturing on press keeps the band or point drag going when the mouse leaves the box; the
    // capture is released before MouseUp handles the release.
    if (e.GetEventType() == wxEVT_LEFT_DOWN) {
      MouseDown(p.x, p.y);
      if (!pbx_->HasCapture()) pbx_->CaptureMouse();
    } else if (e.GetEventType() == wxEVT_LEFT_UP) {
      if (pbx_->HasCapture()) pbx_->ReleaseMouse();
      MouseUp(p.x, p.y, e.ShiftDown(), e.ControlDown());
    } else if (e.GetEventType() == wxEVT_MOTION) {
      MouseMove(p.x, p.y);
    } else if (e.GetEventType() == wxEVT_LEFT_DCLICK) {
      DoubleClick();
    } else if (e.GetEventType() == wxEVT_RIGHT_UP && host_.Popup) {
      if (std::unique_ptr<wxMenu> menu = host_.Popup()) pbx_->PopupMenu(menu.get(), p);
    }
  });
}

void TfrmPlMap::MouseDown(int x, int y) {
  pbx_->SetFocus();
  // A press on a route point arms a point drag instead of a band.
  if (routeMode_) {
    if (routePointT *p = course_.HitTest(x, y)) {
      // Dragging starts once the mouse moves.
      dragPoint_ = p;
      pointMoved_ = false;
      return;
    }
  }
  // The band starts as an empty rectangle at the press point.
  dragging_ = true;
  press_ = wxPoint(x, y);
  drag_ = wxRect(press_, wxSize(0, 0));
}

void TfrmPlMap::MouseMove(int x, int y) {
  StatusAt(x, y);
  // A point drag only records that the mouse moved; the drop position is read on release.
  if (dragPoint_) {
    pointMoved_ = true;
    return;
  }
  if (!dragging_) return;
  // Normalised for any drag direction. Example: press (50,40) and mouse at (20,60) give the
  // rectangle (20,40) of size 30x20.
  drag_ = wxRect(wxPoint(std::min(x, press_.x), std::min(y, press_.y)),
                 wxSize(std::abs(x - press_.x), std::abs(y - press_.y)));
  pbx_->Refresh();
}

void TfrmPlMap::MouseUp(int x, int y, bool shift, bool ctrl) {
  if (dragPoint_) {
    // A click on a point without moving leaves it where it is.
    if (pointMoved_) EndPointDrag(pbx_->ClientToScreen(wxPoint(x, y)));
    dragPoint_ = nullptr;
    return;
  }
  if (!dragging_) return;
  dragging_ = false;
  // The band reaches the release point: the window system may have merged
  // the last moves before the release into it.
  const wxRect band(wxPoint(std::min(x, press_.x), std::min(y, press_.y)),
                    wxSize(std::abs(x - press_.x), std::abs(y - press_.y)));
  drag_ = wxRect();
  pbx_->Refresh();
  // ReleaseAction picks a zoom, a rectangle zoom or a selection from the modifier keys and the
  // band size.
  switch (ReleaseAction(shift, ctrl, band.width, band.height)) {
    case mapReleaseET::mrZoomInEC:
    case mapReleaseET::mrZoomOutEC: {
      double lon = 0, lat = 0;
      model_.Map.ScreenToWgs(x, y, lon, lat);
      // Zooms about the release point: Shift uses kZoomInFactor, otherwise kZoomOutFactor.
      ApplyArea(ZoomedAbout(model_.Area(), lon, lat, shift ? kZoomInFactor : kZoomOutFactor));
      break;
    }
    case mapReleaseET::mrZoomRectEC:
      // wxRect's right and bottom are inclusive, hence +1. A band at (20,40) of size 30x20 gives
      // right 50 and bottom 60.
      SetDispBounds(band.GetLeft(), band.GetTop(), band.GetRight() + 1, band.GetBottom() + 1);
      break;
    case mapReleaseET::mrSelectEC:
      // Selects the place under the release point; empty space leaves the selection as it is.
      if (const plMapPlaceT *p = model_.PlaceAt(x, y)) SetActual(p->nr);
      break;
  }
}

void TfrmPlMap::DoubleClick() {
  pbx_->SetFocus();
  // The host decides what a double click does; without a handler, it only focuses the map.
  if (host_.DoubleClick) host_.DoubleClick();
}

// ---------------------------------------------------------------- the course

void TfrmPlMap::SetRouteMode(bool on) {
  routeMode_ = on;
  bnRoute_->SetValue(on);
  symbol_->Show(on);
  pnBottom_->Layout();
  if (!on) {
    dragPoint_ = nullptr;
    twRoute_->Hide();
  }
  if (on) course_.PlaceAnchors(model_.Map);
  DoOnRouteChange();
}

// Returns 2 over the tool window or the symbol, which removes a point; 1 over the map, with client
// coordinates in x and y; and 0 elsewhere, which changes nothing. The tool window is checked first
// because it floats over the map.
int TfrmPlMap::DropTarget(const wxPoint &screen, int &x, int &y) const {
  if (twRoute_->IsShown() && twRoute_->GetScreenRect().Contains(screen)) return 2;
  if (symbol_->IsShown() && symbol_->GetScreenRect().Contains(screen)) return 2;
  if (pbx_->GetScreenRect().Contains(screen)) {
    const wxPoint c = pbx_->ScreenToClient(screen);
    x = c.x, y = c.y;
    return 1;
  }
  return 0;
}

void TfrmPlMap::EndPointDrag(const wxPoint &screen) {
  routePointT *p = dragPoint_;
  dragPoint_ = nullptr;
  // The point must still belong to the course, since it may have been removed during the drag.
  if (!p || course_.IndexOf(p) < 0) return;
  int x = 0, y = 0;
  switch (DropTarget(screen, x, y)) {
    case 1: DropPoint(*p, x, y); break;
    case 2: RemovePoint(*p); break;
    default: break;
  }
}

void TfrmPlMap::DoOnSymbolMouse(wxMouseEvent &e) {
  // Converted to screen coordinates, because the drop is tested against several windows.
  const wxPoint screen = symbol_->ClientToScreen(e.GetPosition());
  if (e.GetEventType() == wxEVT_LEFT_DOWN) {
    symbolDrag_ = true;
    if (!symbol_->HasCapture()) symbol_->CaptureMouse();
  } else if (e.GetEventType() == wxEVT_MOTION && symbolDrag_) {
    int x = 0, y = 0;
    if (DropTarget(screen, x, y) == 1) StatusAt(x, y);
  } else if (e.GetEventType() == wxEVT_LEFT_UP && symbolDrag_) {
    symbolDrag_ = false;
    if (symbol_->HasCapture()) symbol_->ReleaseMouse();
    int x = 0, y = 0;
    // The symbol dropped on the tool window or itself changes nothing.
    if (DropTarget(screen, x, y) == 1) Guarded([&] { DropNewPoint(x, y); });
  }
}

routePointT &TfrmPlMap::DropNewPoint(int x, int y) {
  routePointT &p = course_.Append();
  DropPoint(p, x, y);
  return p;
}

// Over a place, the point takes that place's name, elevation and position; elsewhere it takes the
// bare position, an empty name and elevation 0.
void TfrmPlMap::DropPoint(routePointT &point, int x, int y) {
  if (const plMapPlaceT *place = model_.PlaceAt(x, y)) {
    point.SetData(place->name, place->elev, place->lon, place->lat);
  } else {
    double lon = 0, lat = 0;
    model_.Map.ScreenToWgs(x, y, lon, lat);
    point.SetData("", 0, lon, lat);
  }
  int ax = 0, ay = 0;
  // The anchor is recomputed from the stored position, so a point snapped to a place sits exactly
  // on that place.
  model_.Map.WgsToScreen(point.Lon, point.Lat, ax, ay);
  point.SetAnchor(ax, ay);
  wxClientDC dc(pbx_);
  // Measures the point's label with the map's font before the cache is redrawn.
  MeasureRoutePoint(dc, pbx_->GetFont(), point);
  DoOnRouteChange();
}

void TfrmPlMap::RemovePoint(routePointT &point) {
  // Cleared first, so no drag keeps a pointer to a point that has left the course.
  if (dragPoint_ == &point) dragPoint_ = nullptr;
  course_.Remove(&point);
  DoOnRouteChange();
}

void TfrmPlMap::SetClosedCourse(bool closed) {
  course_.Closed = closed;
  DoOnRouteChange();
}

void TfrmPlMap::DoOnRouteChange() {
  const bool visible = RouteWindowWanted();
  if (visible) {
    // The grid is rebuilt from the course table on every change: all rows are deleted, then the
    // table's rows are appended.
    const courseTableT t = course_.Table();
    grRoute_->BeginBatch();
    const int rows = static_cast<int>(t.size()), cols = 4;
    if (grRoute_->GetNumberRows() > 0) grRoute_->DeleteRows(0, grRoute_->GetNumberRows());
    if (grRoute_->GetNumberCols() < cols) grRoute_->AppendCols(cols - grRoute_->GetNumberCols());
    grRoute_->AppendRows(rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols && c < static_cast<int>(t[static_cast<size_t>(r)].size()); ++c)
        grRoute_->SetCellValue(r, c, W(t[static_cast<size_t>(r)][static_cast<size_t>(c)]));
    wxFont bold = grRoute_->GetDefaultCellFont().Bold();
    for (int c = 0; c < cols; ++c) {
      // The first and last rows are set in bold.
      grRoute_->SetCellFont(0, c, bold);
      grRoute_->SetCellFont(rows - 1, c, bold);
    }
    grRoute_->AutoSize();
    grRoute_->EndBatch();
    // The tool window takes the grid's best size, since the grid has no scrollbars.
    const wxSize need = grRoute_->GetBestSize();
    grRoute_->SetMinSize(need);
    twRoute_->SetClientSize(need);
  }
  if (visible != twRoute_->IsShown()) twRoute_->Show(visible);
  // The course is drawn into the cache, so every route change forces a full map redraw.
  InvalidateCache();
  pbx_->Refresh();
}

bool TfrmPlMap::DoOnRouteExport() { return ExportPlannedCourse(course_); }

// ---------------------------------------------------------------- clipboard and print

bool TfrmPlMap::CopyToClipboard() {
  const wxSize size = pbx_->GetClientSize();
  if (size.x <= 0 || size.y <= 0) return false;
  wxBitmap bmp(size, 24);
  {
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    DrawMap(dc, pbx_->GetFont(), model_.Map, wxRect(size), model_.Places(), model_.Actual,
            routeMode_ ? &course_ : nullptr);
  }
  wxClipboardLocker lock;
  if (!lock) return false;
  wxTheClipboard->Clear();
  return wxTheClipboard->SetData(new wxBitmapDataObject(bmp));
}

// Runs in two phases: kPrintPrepare sets the title and a single page, and kPrintRender draws that
// page; any other phase does nothing.
void TfrmPlMap::Print(int phase, printerT &printer) {
  if (phase == kPrintPrepare) {
    printer.Title = GetLangStr(kTxtCaption);
    printer.PageCount = 1;
    return;
  }
  if (phase != kPrintRender) return;
  wxDC &dc = printer.GetDC();
  PrintPageHeader(printer);
  const printRectT &pr = printer.PrintRect;
  // The map rectangle starts one line below the print top, and its height leaves two lines out.
  const wxRect rect(pr.Left, pr.Top + printer.LineHeight, pr.Width(), pr.Height() - 2 * printer.LineHeight);
  {
    dcClipT clip(dc, rect);
    // A separate map with the same area but the print rectangle as its screen, so the on-screen
    // map is not changed.
    wgsDisplayMapT map;
    map.SetScreen(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
    map.SetArea(model_.Map.West, model_.Map.South, model_.Map.East, model_.Map.North);
    DrawMap(dc, printer.MakeFont(), map, rect, model_.Places(), model_.Actual, routeMode_ ? &course_ : nullptr,
            plMapPaperT(printer));
  }
  if (twRoute_->IsShown()) {
    // The table at its offset over the map, in printer units.
    const wxPoint off = twRoute_->GetScreenPosition() - pbx_->GetScreenPosition();
    printRectT gr{pr.Left + printer.PenWidth(std::max(off.x, 0)), pr.Top + printer.PenWidth(std::max(off.y, 0)),
                  pr.Right, pr.Bottom};
    printGridT grid = GridForPrint(*grRoute_);
    // The first row prints as a fixed header row.
    grid.fixedRows = 1;
    PrintGrid(grid, printer, course_.Closed, gr);
  }
  PrintPageFooter(printer);
}
