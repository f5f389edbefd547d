/*
 * Implements the flight window's edit and view commands: the extra Edit and View menu items, the
 * waypoint grids' keys, double click and popup, the clipboard commands and waypoint insert, delete
 * and edit. FlightMenuInput takes a snapshot of the current page, the kind of focused control, the
 * clipboard formats and the flight's state. FlightMenuState turns that snapshot into the flags
 * that enable the menu items, the keys and the popup, so all three follow one rule. Each command
 * runs through Run, which shows any exception in one box and then refreshes the menu state.
 * Waypoint commands read the grid cursor as a row (1 = take-off), use row minus one as the index
 * into the flight's waypoints, and finish through WaypointsChanged.
 */
#include "flight/gui/QBFlightEdit.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>

#include "app/QBChild.h"
#include "flight/QBFlightClip.h"
#include "flight/QBFlightTask.h"
#include "flight/QBTrackGeom.h"
#include "flight/gui/QBFlight.h"
#include "flight/gui/QBFlightViews.h"
#include "flight/gui/QBWpDlg.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UDeferredCall.h"
#include "util/gui/UWinLib.h"

namespace {

// Every translated text reaches wx through this, so strings from the language library are always
// read as UTF-8.
wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// The private clipboard format of a flight (the component stream).
const wxDataFormat &FlightFormat() {
  // Built once on first use and shared, so the open, test and write of the clipboard all name the
  // same format.
  static const wxDataFormat format("application/x-quillbar-flight");
  return format;
}

// Null when the window has no child named "pcPages" or that child is not a wxNotebook.
wxNotebook *Pages(TMDIFlight &w) { return dynamic_cast<wxNotebook *>(w.FindWindow("pcPages")); }

flightPageET PageOf(TMDIFlight &w) {
  wxNotebook *book = Pages(w);
  wxWindow *page = book ? book->GetCurrentPage() : nullptr;
  // With no notebook or no current page, commands act as on the data page; any page other than
  // "tsData" and "tsBaro" is fpOther.
  if (!page || page->GetName() == "tsData") return fpData;
  return page->GetName() == "tsBaro" ? fpBaro : fpOther;
}

// The focused control when it lies in the window, else null.
wxWindow *FocusIn(TMDIFlight &w) {
  // Focus may sit in another window; only focus inside w counts, so this window's commands never
  // act on another window's control.
  wxWindow *f = wxWindow::FindFocus();
  return f && (f == &w || w.IsDescendant(f)) ? f : nullptr;
}

wxGrid *GridOf(wxWindow *f) {
  // Walks up the parents because the focused window is often a part inside the grid rather than
  // the wxGrid itself.
  for (; f; f = f->GetParent())
    if (auto *g = dynamic_cast<wxGrid *>(f)) return g;
  return nullptr;
}

// The pickers of the data page show as combo boxes: their fields are
// named "cb…" and are not typed into.
bool IsComboField(const wxWindow *f) { return f->GetName().StartsWith("cb"); }

flightFocusET FocusKind(TMDIFlight &w, wxWindow *f) {
  if (!f) return ffNone;
  // The grid test comes first, so a text editor inside a grid counts as the grid, not as ffEdit.
  if (wxGrid *g = GridOf(f)) return g == w.WaypointGrid() ? ffWaypointGrid : ffOtherGrid;
  if (f == TaskGraphicBox(w)) return ffTaskGraphic;
  if (auto *t = dynamic_cast<wxTextCtrl *>(f)) {
    if (IsComboField(t)) return ffCombo;
    return t->IsMultiLine() ? ffMemo : ffEdit;
  }
  if (dynamic_cast<wxChoice *>(f)) return ffCombo;
  return ffNone;
}

bool ClipboardHas(const wxDataFormat &format) {
  // A clipboard that cannot be opened counts as lacking the format; each successful Open is paired
  // with Close.
  if (!wxTheClipboard->Open()) return false;
  const bool has = wxTheClipboard->IsSupported(format);
  wxTheClipboard->Close();
  return has;
}

// The flight on the clipboard as its stream; empty when there is none.
std::string ClipboardFlight() {
  std::string bytes;
  if (!wxTheClipboard->Open()) return bytes;
  if (wxTheClipboard->IsSupported(FlightFormat())) {
    wxCustomDataObject data(FlightFormat());
    // Empty data is treated like no flight, so callers need to check only for an empty string.
    if (wxTheClipboard->GetData(data) && data.GetSize() > 0)
      bytes.assign(static_cast<const char *>(data.GetData()), data.GetSize());
  }
  wxTheClipboard->Close();
  return bytes;
}

bool PutFlightOnClipboard(const std::string &bytes) {
  if (!wxTheClipboard->Open()) return false;
  // wxClipboard takes ownership of the data object given to SetData, so it is created with new and
  // not deleted here.
  auto *data = new wxCustomDataObject(FlightFormat());
  data->SetData(bytes.size(), bytes.data());
  const bool ok = wxTheClipboard->SetData(data);
  wxTheClipboard->Close();
  return ok;
}

void CannotJoin() {
  wxBell();
  UserDialogs().MessageBox(GetLangStr(4007), GetLangStr(4006), MsgIconET::miInfoEC, MsgButtonsET::mbOkEC);
}

// The wxGrid row of the waypoint grid's cursor as the window counts rows
// (1 = take-off); 0 without a row.
std::int32_t CurrentRow(TMDIFlight &w) {
  // wxGrid rows count from 0 and the cursor row is -1 without a cursor. Example: cursor on grid
  // row 0 gives 1 (take-off); no cursor gives 0.
  const int row = w.WaypointGrid()->GetGridCursorRow();
  return row < 0 ? 0 : row + 1;
}

// After a change of the waypoints: task scored, fields and views
// refreshed, row `row` selected, the window modified.
void WaypointsChanged(TMDIFlight &w, std::int32_t row) {
  // Without places the task is not rescored, but the fields, the selection and the modified flag
  // are still updated.
  if (w.Places()) ScoreTask(w.Flight(), *w.Places());
  // Scores first, then refreshes, so the data page shows the new scores; the row is selected after
  // the refresh.
  w.RefreshDataPage();
  SelectWaypointRow(w, row);
  w.SetModified(true);
  w.UpdateMenuState();
}

wpDlgEnvT DialogEnv(TMDIFlight &w, std::size_t prev, std::size_t next) {
  const flDataT &f = w.Flight();
  wpDlgEnvT env;
  env.DayOffset = WaypointDayOffset(f);
  env.PrevLabel = WaypointLabel(f, prev);
  env.NextLabel = WaypointLabel(f, next);
  // Captures w by reference and reads Places at call time, giving an empty text when the window
  // has no places; the env must not outlive w.
  env.PlaceText = [&w](std::int32_t nr) { return w.Places() ? w.Places()->GetPlaceText(nr, 0, 2) : std::string(); };
  const flPickersT &pickers = FlightPickers();
  env.SelectPlace = pickers.place;
  env.SelectFlightPointPlace = pickers.flightPointPlace;
  // Help is offered only when the main window exists and its context-help action is enabled.
  env.HelpEnabled = MainWindow && MainWindow->ActionEnabled(ActionET::acHelpContext);
  env.ShowHelp = [](int context) {
    if (MainWindow) MainWindow->ShowHelp(context);
  };
  return env;
}

// Runs a command of the window, as its menu item would: an error ends in
// one box, the command states follow.
template <class F>
void Run(TMDIFlight &w, F &&f) {
  // catch (...) also stops exceptions not derived from std::exception; the menu state is updated
  // whether or not f threw.
  try {
    f();
  } catch (...) {
    ShowEscapedException();
  }
  w.UpdateMenuState();
}

}  // namespace

// ---------------------------------------------------------------- states

bool FlightBarogramShown(TMDIFlight &window) { return PageOf(window) == fpBaro; }

flightMenuInputT FlightMenuInput(TMDIFlight &w) {
  flightMenuInputT in;
  const flDataT &f = w.Flight();
  in.Page = PageOf(w);
  in.Focus = FocusKind(w, FocusIn(w));
  // The clipboard is opened only when the focus is a text field, and the flight format is checked
  // only off the data page.
  in.ClipboardText = (in.Focus == ffEdit || in.Focus == ffMemo) && ClipboardHas(wxDF_UNICODETEXT);
  in.ClipboardFlight = in.Page != fpData && ClipboardHas(FlightFormat());
  in.Modified = w.Modified();
  in.RecMode = f.RecMode();
  in.HasTrack = f.DataTypes.Has(dtTrackEC);
  // The 1-based row from CurrentRow, 0 without a cursor.
  in.GridRow = CurrentRow(w);
  in.WaypointCount = f.WPCnt();
  return in;
}

void UpdateFlightCommands(TMDIFlight &w, const std::vector<wxMenuItem *> &items) {
  // One snapshot serves every item in this pass.
  const flightMenuStateT s = FlightMenuState(FlightMenuInput(w));
  if (MainWindow) {
    MainWindow->EnableAction(ActionET::acSave, s.Save);
    MainWindow->EnableAction(ActionET::acImport, s.Import);
  }
  for (wxMenuItem *mi : items) {
    switch (mi->GetId()) {
      case idFlightCut: mi->Enable(s.Cut); break;
      case idFlightCopy: mi->Enable(s.Copy); break;
      case idFlightPaste: mi->Enable(s.Paste); break;
      case idFlightCopyText: mi->Enable(s.CopyText); break;
      case idFlightCopyGraphic: mi->Enable(s.CopyGraphic); break;
      case idWaypointInsert: mi->Enable(s.WaypointInsert); break;
      case idWaypointDelete: mi->Enable(s.WaypointDelete); break;
      case idWaypointEdit: mi->Enable(s.WaypointEdit); break;
      case idFlightZoomOff: mi->Enable(s.ZoomOff); break;
      case idViewData: mi->Check(s.ViewData); break;
      case idViewBaro:
        mi->Check(s.ViewBaro);
        // The Barogram item is enabled only while the barogram page is shown in the notebook.
        mi->Enable(w.PageShown(BarogramPage(w)));
        break;
      default: break;
    }
  }
}

void AppendFlightCommands(TMDIFlight &w, wxMenu *edit, wxMenu *view, std::vector<wxMenuItem *> &items) {
  // Appends the translated caption, adds the accelerator after a tab, and uses hint text id 0 to
  // mean no help string. Every item, including separators, goes into items; a separator's id
  // matches no case in UpdateFlightCommands.
  auto add = [&](wxMenu *menu, int id, const char *caption, const char *accel, int hint = 0) {
    wxString text = W(TranslateStr(caption));
    if (*accel) text += "\t" + wxString(accel);
    items.push_back(menu->Append(id, text, hint ? W(GetLangStr(hint)) : wxString()));
  };
  items.push_back(edit->AppendSeparator());
  add(edit, idFlightCut, "{202,Cu&t}", "Ctrl+X");
  add(edit, idFlightCopy, "{204,&Copy}", "Ctrl+C");
  add(edit, idFlightPaste, "{206,&Paste}", "Ctrl+V");
  add(edit, idFlightCopyText, "{220,Copy as text}", "Ctrl+T");
  add(edit, idFlightCopyGraphic, "{222,Copy as grafic}", "Ctrl+G");
  items.push_back(edit->AppendSeparator());
  add(edit, idWaypointInsert, "{4054,Insert waypoint}...", "", 4055);
  add(edit, idWaypointDelete, "{4056,&Delete waypoint}", "", 4057);
  add(edit, idWaypointEdit, "{4058,&Edit waypoint}...", "", 4059);
  items.push_back(view->AppendSeparator());
  items.push_back(view->AppendRadioItem(idViewData, W(TranslateStr("{2196,Data}"))));
  items.push_back(view->AppendRadioItem(idViewBaro, W(TranslateStr("{1168,&Barogram}"))));
  add(view, idFlightZoomOff, "{312,&Whole flight}", "", 313);
  (void)w;
}

void AttachFlightCommands(TMDIFlight &w) {
  // FlightWaypointInsert takes a second, optional parameter, so it cannot be stored in this table
  // of one-parameter function pointers and is bound separately.
  const std::pair<int, void (*)(TMDIFlight &)> commands[] = {
      {idFlightCut, FlightCut},           {idFlightCopy, FlightCopy},
      {idFlightPaste, FlightPaste},       {idFlightCopyText, FlightCopyText},
      {idFlightCopyGraphic, FlightCopyGraphic}, {idWaypointDelete, FlightWaypointDelete},
      {idWaypointEdit, FlightWaypointEdit},
  };
  for (const auto &[id, fn] : commands)
    w.Bind(wxEVT_MENU, [&w, fn = fn](wxCommandEvent &) { Run(w, [&] { fn(w); }); }, id);
  w.Bind(wxEVT_MENU, [&w](wxCommandEvent &) { Run(w, [&] { FlightWaypointInsert(w); }); }, idWaypointInsert);
  w.Bind(wxEVT_MENU, [&w](wxCommandEvent &) { Run(w, [&] { w.ZoomOff(); }); }, idFlightZoomOff);
  for (int id : {idViewData, idViewBaro})
    w.Bind(wxEVT_MENU,
           [&w, id](wxCommandEvent &) {
             // The page is found by its window, and the selection changes only when the notebook
             // holds it; the menu state is updated either way.
             wxNotebook *book = Pages(w);
             wxWindow *page = id == idViewBaro ? BarogramPage(w) : w.FindWindow("tsData");
             if (book && page) {
               const int index = book->FindPage(page);
               if (index != wxNOT_FOUND) book->SetSelection(static_cast<std::size_t>(index));
             }
             w.UpdateMenuState();
           },
           id);

  // The command states follow the focus and the grid's row (the window
  // itself follows its pages).
  w.Bind(wxEVT_CHILD_FOCUS, [&w](wxChildFocusEvent &e) {
    // Skip keeps the default focus handling; the menu update runs through CallAfterOn instead of
    // inside the handler.
    e.Skip();
    CallAfterOn(w, [&w] { w.UpdateMenuState(); });
  });

  // Keys and double click of the waypoint grids.
  for (const char *name : {"grWPoints", "grTDetails"}) {
    auto *grid = dynamic_cast<wxGrid *>(w.FindWindow(name));
    // A grid that is missing or is not a wxGrid gets no bindings.
    if (!grid) continue;
    grid->Bind(wxEVT_GRID_SELECT_CELL, [&w, grid](wxGridEvent &e) {
      e.Skip();
      // Only the waypoint grid's cursor feeds GridRow, so only its cell changes trigger a menu
      // update.
      if (grid == w.WaypointGrid()) CallAfterOn(w, [&w] { w.UpdateMenuState(); });
    });
    grid->Bind(wxEVT_KEY_DOWN, [&w](wxKeyEvent &e) {
      // Keys follow the same enabling as the menu. A handled key returns without Skip, so the grid
      // does not also act on it; other keys, and keys whose command is disabled, reach the grid's
      // default handling.
      const flightMenuStateT s = FlightMenuState(FlightMenuInput(w));
      switch (e.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
          if (s.WaypointEdit) return Run(w, [&] { FlightWaypointEdit(w); });
          break;
        case WXK_INSERT:
        case WXK_NUMPAD_INSERT:
          if (s.WaypointInsert) return Run(w, [&] { FlightWaypointInsert(w); });
          break;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
          if (s.WaypointDelete) return Run(w, [&] { FlightWaypointDelete(w); });
          break;
        default:
          break;
      }
      e.Skip();
    });
    grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [&w](wxGridEvent &e) {
      e.Skip();
      if (FlightMenuState(FlightMenuInput(w)).WaypointEdit) Run(w, [&] { FlightWaypointEdit(w); });
    });
    // The grid's popup: the waypoint commands and copy, as the menu has them.
    grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [&w, grid](wxGridEvent &e) {
      // Focus and cursor move to the clicked cell first, so the snapshot sees the grid focused on
      // the clicked row. A click on a row label gives column -1, which is clamped to 0; a click
      // with row -1 leaves the cursor in place.
      grid->SetFocus();
      if (e.GetRow() >= 0) grid->SetGridCursor(e.GetRow(), std::max(e.GetCol(), 0));
      const flightMenuStateT s = FlightMenuState(FlightMenuInput(w));
      wxMenu menu;
      menu.Append(idWaypointInsert, W(TranslateStr("{4054,Insert waypoint}...")))->Enable(s.WaypointInsert);
      menu.Append(idWaypointDelete, W(TranslateStr("{4056,&Delete waypoint}")))->Enable(s.WaypointDelete);
      menu.Append(idWaypointEdit, W(TranslateStr("{4058,&Edit waypoint}...")))->Enable(s.WaypointEdit);
      menu.AppendSeparator();
      menu.Append(idFlightCopy, W(TranslateStr("{204,&Copy}")))->Enable(s.Copy);
      // The chosen item's id is returned; a dismissed popup matches no case and does nothing.
      switch (grid->GetPopupMenuSelectionFromUser(menu, e.GetPosition())) {
        case idWaypointInsert: return Run(w, [&] { FlightWaypointInsert(w); });
        case idWaypointDelete: return Run(w, [&] { FlightWaypointDelete(w); });
        case idWaypointEdit: return Run(w, [&] { FlightWaypointEdit(w); });
        case idFlightCopy: return Run(w, [&] { FlightCopy(w); });
        default: break;
      }
    });
  }
}

// ---------------------------------------------------------------- clipboard

void FlightCut(TMDIFlight &w) {
  wxWindow *f = FocusIn(w);
  auto *text = dynamic_cast<wxTextCtrl *>(f);
  // Cut acts only on text controls; a picker's field keeps its text, which is copied instead of
  // cut.
  if (!text) return;
  // A picker's field keeps its text: it is copied.
  if (IsComboField(text))
    CopyTextToClipboard(text->GetValue().utf8_string());
  else
    text->Cut();
}

void FlightCopy(TMDIFlight &w) {
  wxWindow *f = FocusIn(w);
  if (auto *text = dynamic_cast<wxTextCtrl *>(f)) {
    if (IsComboField(text))
      CopyTextToClipboard(text->GetValue().utf8_string());
    else
      text->Copy();
    return;
  }
  if (auto *choice = dynamic_cast<wxChoice *>(f)) {
    CopyTextToClipboard(choice->GetStringSelection().utf8_string());
    return;
  }
  if (wxGrid *grid = GridOf(f)) {
    CopyGridToClipboard(*grid);
    return;
  }
  // The barogram range is copied only when the focus is not in a text field, a choice or a grid,
  // and only on the barogram page. The copy is written as a component stream in the private
  // format, and a failed clipboard write is ignored.
  if (PageOf(w) != fpBaro) return;
  const baroRangeT range = BarogramRange(w);
  const std::unique_ptr<flDataT> copy = RangeCopy(w.Flight(), range.Shown, range.A, range.B);
  PutFlightOnClipboard(WriteComponent(*copy));
}

void FlightPaste(TMDIFlight &w) {
  wxWindow *f = FocusIn(w);
  auto *text = dynamic_cast<wxTextCtrl *>(f);
  if (PageOf(w) == fpData) {
    // On the data page nothing is ever pasted except text into an editable field that is not a
    // picker.
    if (text && !IsComboField(text) && text->IsEditable()) text->Paste();
    return;
  }
  const std::string bytes = ClipboardFlight();
  if (bytes.empty()) return;
  std::unique_ptr<flDataT> pasted;
  try {
    // A std::exception thrown while reading ends in CannotJoin rather than in Run's error box;
    // other exceptions still reach Run.
    pasted = ReadComponent(bytes);
  } catch (const std::exception &) {
    // A stream that does not read is no barogram of this flight.
    return CannotJoin();
  }
  // A null result, or any join result other than jrJoined, shows the same message box.
  if (!pasted || w.JoinBarogram(*pasted) != jrJoined) return CannotJoin();
}

void FlightCopyText(TMDIFlight &w) {
  // Flight text is copied only from the barogram page.
  if (PageOf(w) != fpBaro) return;
  CopyTextToClipboard(FlightText(w.Flight()));
}

void FlightCopyGraphic(TMDIFlight &w) {
  wxWindow *box = TaskGraphicBox(w);
  std::unique_ptr<MetaFilePictT> pict;
  // A focused task graphic takes priority over the barogram page. Its picture is a square as wide
  // as the box, at least 1 pixel so it never has zero size.
  if (box && FocusIn(w) == box) {
    const int side = std::max(box->GetClientSize().GetWidth(), 1);
    pict = CreateMetaFilePict(side, side);
    DrawTaskGraphicPicture(w, *GetMetaFilePictDC(pict.get()), side);
  } else if (PageOf(w) == fpBaro) {
    const wxSize size = BarogramPage(w)->GetClientSize();
    pict = CreateMetaFilePict(std::max(size.GetWidth(), 1), std::max(size.GetHeight(), 1));
    DrawBarogramPicture(w, *GetMetaFilePictDC(pict.get()));
  } else {
    return;
  }
  // The picture is closed, ending the drawing, before it is put on the clipboard.
  CloseMetaFilePict(pict.get());
  CopyMetaFilePictToClipboard(*pict);
}

// ---------------------------------------------------------------- waypoints

void SelectWaypointRow(TMDIFlight &w, std::int32_t row) {
  wxGrid *grid = w.WaypointGrid();
  const int r = row - 1;
  // Rows outside the grid are ignored. Example: row 0 gives r = -1, and nothing is selected.
  if (r < 0 || r >= grid->GetNumberRows()) return;
  // Keeps the cursor's current column, or column 0 when there is none.
  grid->SetGridCursor(r, std::max(grid->GetGridCursorCol(), 0));
  grid->SelectRow(r);
  grid->MakeCellVisible(r, 0);
}

void FlightWaypointInsert(TMDIFlight &w, std::optional<std::int32_t> cursorTime) {
  flDataT &f = w.Flight();
  // a is the index of the selected waypoint, and the new point goes before it. It must be at least
  // 1, so take-off stays first, and below WPCnt, so a point may be inserted before the landing.
  // Example: WPCnt 4, cursor on grid row 2, so CurrentRow is 3 and a is 2; the neighbours are
  // WP[1] and WP[2], and the new point's row, a + 1 = 3, is selected.
  const std::int32_t a = CurrentRow(w) - 1;
  if (a < 1 || a >= f.WPCnt()) return;
  // With a cursor time, the point is built from that time; otherwise NewWaypointBetween builds it
  // from index a.
  flWPRecT point = cursorTime ? NewWaypointAtCursor(f, *cursorTime) : NewWaypointBetween(f, a);
  const auto prev = static_cast<std::size_t>(a - 1), next = static_cast<std::size_t>(a);
  // A cancelled dialog, or a failed InsertWaypoint, leaves the flight and the modified flag
  // unchanged.
  if (!EditWaypoint(&w, point, f.WP()[prev], f.WP()[next], DialogEnv(w, prev, next))) return;
  if (!InsertWaypoint(f, a, point)) return;
  WaypointsChanged(w, a + 1);
}

void FlightWaypointDelete(TMDIFlight &w) {
  flDataT &f = w.Flight();
  const std::int32_t row = CurrentRow(w), index = row - 1;
  // Only inner waypoints qualify, from index 1 to WPCnt - 2; the first and last waypoints are
  // never deleted or edited. Example: with WPCnt 4, only indexes 1 and 2.
  if (index < 1 || index >= f.WPCnt() - 1) return;
  if (!DeleteWaypoint(f, index)) return;
  // The same row is selected again, and it now holds the waypoint that followed the deleted one.
  WaypointsChanged(w, row);
}

void FlightWaypointEdit(TMDIFlight &w) {
  flDataT &f = w.Flight();
  const std::int32_t row = CurrentRow(w), index = row - 1;
  if (index < 1 || index >= f.WPCnt() - 1) return;
  const auto i = static_cast<std::size_t>(index);
  // The dialog edits a copy, which is written back only when the dialog returns true.
  flWPRecT point = f.WP()[i];
  if (!EditWaypoint(&w, point, f.WP()[i - 1], f.WP()[i + 1], DialogEnv(w, i - 1, i + 1))) return;
  f.WP()[i] = point;
  WaypointsChanged(w, row);
}
