/*
 * Binds a record dialog's edits, buttons and grid to its record model and to the database window's
 * list, and registers the four record dialogs. The core's constructor wires every event once;
 * Start then shows the list in the grid, hooks the list source's data change and loads the first
 * record, and Stop undoes the hook and empties the grid. The model calls back through onShow and
 * onListRead; ShowModel copies its edit texts out and ShowState switches between the browse and
 * edit states by model_.Modified(). Model calls made from user actions run through Guarded, so a
 * thrown error becomes a message box instead of leaving the handler. The free functions pick a
 * dialog's parent, refresh the database window afterwards and delete through its list.
 */
#include "logbook/gui/QBRecDlg.h"

#include <wx/settings.h>

#include <wx/app.h>

#include "app/QBChild.h"
#include "logbook/QBInstLogBook.h"
#include "logbook/gui/QBCnDlg.h"
#include "logbook/gui/QBDBDel.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBGlDlg.h"
#include "logbook/gui/QBPiDlg.h"
#include "logbook/gui/QBPlDlg.h"
#include "util/UUserDialogs.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

}  // namespace

// A column is kept only when it is visible, its field index lies inside the layout's fields, that
// field entry is visible too, and the list gives a non-memo field for it; a width of 0 or less
// becomes 80.
void ShowListInGrid(TDbGrid &grid, qbDbListT &list) {
  std::vector<DbGridColumnT> columns;
  const qbGridLayoutT &layout = list.Layout();
  for (const qbGridColumnT &c : layout.Columns) {
    if (!c.Visible || c.Field < 0 || c.Field >= static_cast<int>(layout.Fields.size())) continue;
    if (!layout.Fields[static_cast<size_t>(c.Field)].Visible) continue;
    db::Field *field = list.FieldOf(c.Field);
    if (!field || field->DataType() == db::FieldType::Memo) continue;
    columns.push_back({field, list.Title(c.Field), c.Width > 0 ? c.Width : 80});
  }
  // Taking the list, the grid puts its cursor on its first cell, which
  // would move the list there.
  db::Query &q = list.Query();
  // Only an active query has a row to come back to; otherwise nothing is restored.
  const auto mark = q.Active() ? q.GetBookmark() : std::nullopt;
  grid.SetQuery(&q);
  grid.SetColumns(std::move(columns));
  grid.DataChanged();
  if (mark) q.GotoBookmark(*mark);
  // After the bookmark is restored the grid cursor is moved onto that row.
  grid.FollowQuery();
}

TRecordDlgCore::TRecordDlgCore(wxDialog &dialog, qbRecordModelT &model, qbRecordControlsT controls)
    : dlg_(dialog), model_(model), c_(std::move(controls)) {
  for (auto &[id, edit] : c_.edits) {
    // Copies of the loop's id and control, so the lambda does not capture the structured bindings.
    const int editId = id;
    wxTextCtrl *ctl = edit;
    ctl->Bind(wxEVT_TEXT, [this, editId, ctl](wxCommandEvent &) {
      // Text events before Start, after Stop or while the model fills the edits itself are not fed
      // back as user input.
      if (!running_ || model_.Loading()) return;
      Guarded([&] { model_.SetEditText(editId, ctl->GetValue().utf8_string()); });
    });
  }
  c_.ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnOk(); });
  c_.cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnCancel(); });
  c_.store->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Guarded([this] { model_.StoreEdits(); }); });
  c_.editCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Guarded([this] { model_.CancelEdits(); }); });
  c_.insert->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnAdd(); });
  c_.del->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnDelete(); });
  c_.help->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    if (MainWindow) MainWindow->ShowHelp(c_.helpContext);
  });
  c_.help->Enable(MainWindow && MainWindow->ActionEnabled(ActionET::acHelpContext));
  // Closing the window counts as Cancel.
  dlg_.Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &) { DoOnCancel(); });
  // Escape no longer presses a button on its own; the hook below decides: while a record is edited
  // it drops the edits and the dialog stays open, otherwise the dialog is cancelled.
  dlg_.SetEscapeId(wxID_NONE);
  dlg_.Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &e) {
    if (e.GetKeyCode() == WXK_ESCAPE && !e.HasAnyModifiers()) {
      if (model_.Modified())
        Guarded([this] { model_.CancelEdits(); });
      else
        DoOnCancel();
      return;
    }
    e.Skip();
  });
  c_.grid->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent &e) {
    // Skipped first, so the grid's own selection handling still runs after this one.
    e.Skip();
    db::Query *q = c_.grid->Query();
    if (!running_ || !q || !q->Active()) return;
    // The grid moves the list after this handler: move it first.
    q->GotoBookmark(e.GetRow());
    Guarded([this] { model_.Source().Changed(); });
  });
  c_.grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent &) {
    // OK is enabled only in the browse state, so a double click never ends the dialog during an
    // edit.
    if (c_.dblClickIsOk && c_.ok->IsEnabled()) DoOnOk();
  });
  c_.grid->Bind(wxEVT_KEY_DOWN, &TRecordDlgCore::DoOnGridKey, this);
  // Cleared again in the destructor, as the model can outlive this core.
  model_.onShow = [this] { ShowModel(); };
  model_.onListRead = [this] {
    c_.grid->DataChanged();
  };
}

TRecordDlgCore::~TRecordDlgCore() {
  // The callbacks go before Stop, so nothing the model does while stopping reaches this core.
  model_.onShow = nullptr;
  model_.onListRead = nullptr;
  Stop();
}

void TRecordDlgCore::Start() {
  // The grid gets the list before running_ is set, so its cursor moves here are ignored by the
  // grid's select handler.
  ShowListInGrid(*c_.grid, model_.List());
  model_.Source().onDataChange = [this] { model_.ListDataChanged(); };
  running_ = true;
  // Mode 1 opens the dialog on a new record; any other mode loads the list's current record.
  if (model_.Mode == 1)
    model_.LoadRecord(true);
  else
    model_.ListDataChanged();
  c_.grid->FollowQuery();
  if (model_.IsNew() && c_.firstEdit)
    c_.firstEdit->SetFocus();
  else
    c_.grid->SetFocus();
}

void TRecordDlgCore::Stop() {
  // Stop may run twice (OK or Cancel, then ShowModal and the destructor); the flag makes the later
  // calls do nothing.
  if (!running_) return;
  running_ = false;
  model_.Source().onDataChange = nullptr;
  // A null query makes the grid drop to 0 rows.
  c_.grid->SetQuery(nullptr);
}

void TRecordDlgCore::ShowModel() {
  for (auto &[id, edit] : c_.edits) {
    const wxString text = W(model_.Edit(id).text);
    // Only differing texts are set, and ChangeValue sends no text event, so the model is not told
    // its own values back.
    if (edit->GetValue() != text) edit->ChangeValue(text);
  }
  if (showExtra) showExtra();
  c_.count->SetLabel(W(model_.CountText()));
  ShowState();
}

void TRecordDlgCore::ShowState() {
  // The focus is taken before any control is hidden or disabled, to tell below whether it was
  // lost.
  wxWindow *focus = wxWindow::FindFocus();
  const bool editing = model_.Modified();
  c_.grid->Enable(!editing);
  c_.grid->SetDefaultCellTextColour(editing ? *wxLIGHT_GREY : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  // Back in the browse state the grid takes the database window's grid font again.
  if (!editing && c_.windowGrid) c_.grid->SetDefaultCellFont(c_.windowGrid->GetDefaultCellFont());
  c_.grid->ForceRefresh();
  c_.ok->Show(!editing);
  c_.ok->Enable(!editing);
  c_.cancel->Show(!editing);
  c_.cancel->Enable(!editing);
  c_.insert->Enable(!editing);
  c_.del->Enable(!editing && !model_.IsNew());
  c_.store->Show(editing);
  c_.store->Enable(editing);
  c_.editCancel->Show(editing);
  c_.editCancel->Enable(editing);
  (editing ? c_.store : c_.ok)->SetDefault();
  if (auto it = c_.edits.find(0); it != c_.edits.end()) {
    // The number is typed only for a new record.
    it->second->SetEditable(model_.IsNew());
    it->second->SetBackgroundColour(
        wxSystemSettings::GetColour(model_.IsNew() ? wxSYS_COLOUR_WINDOW : wxSYS_COLOUR_BTNFACE));
  }
  dlg_.Layout();
  // A control that hid itself or went grey here (Store and the edit's Cancel
  // after storing, the grid when editing starts) took the keyboard with it:
  // Escape and Enter would reach nothing. The list takes it back, or the
  // first edit while a record is edited.
  const bool lost = !focus || (wxGetTopLevelParent(focus) == &dlg_ && (!focus->IsShown() || !focus->IsEnabled()));
  if (lost && dlg_.IsShown()) {
    // The cast gives both branches one type.
    wxWindow *next = editing && c_.firstEdit ? static_cast<wxWindow *>(c_.firstEdit) : c_.grid;
    if (next->IsShown() && next->IsEnabled()) next->SetFocus();
  }
}

void TRecordDlgCore::SetListPopup(dbListET kind, std::function<void(wxMenu &)> adjust,
                                  std::function<bool(int id)> command) {
  popupList_ = kind;
  adjustPopup_ = std::move(adjust);
  popupCommand_ = std::move(command);
  // Every right click on the grid, on a row or not, opens the menu.
  c_.grid->SetPopupHandler([this](int) { ShowListPopup(); });
  auto run = [this](wxCommandEvent &e) { ListPopupCommand(e.GetId()); };
  // Both item ranges go to ListPopupCommand.
  dlg_.Bind(wxEVT_MENU, run, TMDIDbase::idPlMap, TMDIDbase::idPlWaypoints);
  dlg_.Bind(wxEVT_MENU, run, TMDIDbase::idSortFirst, TMDIDbase::idSortLast);
}

std::unique_ptr<wxMenu> TRecordDlgCore::BuildListPopup() {
  // Null without a list kind, without the database window or without a connection.
  if (!popupList_ || !MDIDbase || !MDIDbase->DatabaseConnected()) return nullptr;
  std::unique_ptr<wxMenu> menu = MDIDbase->BuildPopup(*popupList_);
  if (model_.Modified()) {
    for (wxMenuItem *mi : menu->GetMenuItems()) {
      const int id = mi->GetId();
      // While editing, submenus and the place filter items are greyed so the list cannot change
      // under the edited record.
      if (mi->IsSubMenu() || (id >= TMDIDbase::idPlAll && id <= TMDIDbase::idPlWaypoints)) mi->Enable(false);
    }
  }
  // The dialog's adjustment runs last, so its changes stand.
  if (adjustPopup_) adjustPopup_(*menu);
  return menu;
}

void TRecordDlgCore::ShowListPopup() {
  if (std::unique_ptr<wxMenu> menu = BuildListPopup()) dlg_.PopupMenu(menu.get());
}

void TRecordDlgCore::ListPopupCommand(int id) {
  // The dialog's own handler answers first; a taken item goes no further.
  if (popupCommand_ && popupCommand_(id)) return;
  if (!popupList_ || !MDIDbase || model_.Modified()) return;
  if (id >= TMDIDbase::idSortFirst && id <= TMDIDbase::idSortLast) {
    // The sort index is the offset from idSortFirst: idSortFirst + 2 sorts by index 2.
    MDIDbase->SortList(*popupList_, id - TMDIDbase::idSortFirst, false);
    ListReadAgain();
  } else if (id >= TMDIDbase::idPlAll && id <= TMDIDbase::idPlWaypoints && popupList_ == dbListET::dlPlaceEC) {
    MDIDbase->PlaceFilterCommand(id - TMDIDbase::idPlAll);
    ListReadAgain();
  }
}

void TRecordDlgCore::ListReadAgain() {
  if (!running_) return;
  // ShowListInGrid keeps the list's row, then the record is loaded for it.
  ShowListInGrid(*c_.grid, model_.List());
  Guarded([this] { model_.Source().Changed(); });
}

void TRecordDlgCore::FieldError(const EFieldError &e) {
  // The refused field's edit, when the dialog has one, gets the focus with its text selected
  // before the box shows.
  if (auto it = c_.edits.find(e.Field()); it != c_.edits.end()) {
    it->second->SetFocus();
    it->second->SelectAll();
  }
  ErrorBox(e.what());
}

void TRecordDlgCore::ErrorBox(const std::string &text) { ShowMessage(text, MsgIconET::miErrorEC); }

void TRecordDlgCore::DoOnOk() {
  bool close = false;
  // A throw or a refusal keeps the dialog open.
  if (!Guarded([&] { close = model_.CanClose(true); })) return;
  if (!close) return;
  Stop();
  dlg_.EndModal(wxID_OK);
}

void TRecordDlgCore::DoOnCancel() {
  // The result of CanClose is not consulted here: the dialog ends in any case.
  Guarded([&] { model_.CanClose(false); });
  Stop();
  // A close event can come when the dialog does not run modally.
  if (dlg_.IsModal()) dlg_.EndModal(wxID_CANCEL);
}

void TRecordDlgCore::DoOnAdd() {
  // The first edit gets the focus only when adding did not throw.
  if (Guarded([this] { model_.AddRecord(); }) && c_.firstEdit) c_.firstEdit->SetFocus();
}

void TRecordDlgCore::DoOnDelete() {
  Guarded([this] {
    // The grid reads its rows again only when a record was removed; its cursor follows the list
    // either way.
    if (model_.DeleteRecord()) c_.grid->DataChanged();
  });
  c_.grid->FollowQuery();
}

void TRecordDlgCore::DoOnGridKey(wxKeyEvent &event) {
  // The list is read-only: Enter is the dialog's default button (OK), as
  // in the edits, not a move to the next row.
  const int key = event.GetKeyCode();
  if (!event.HasAnyModifiers() && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
    // The default item may be a control other than a button.
    auto *button = dynamic_cast<wxButton *>(dlg_.GetDefaultItem());
    if (button && button->IsShown() && button->IsEnabled()) {
      wxCommandEvent click(wxEVT_BUTTON, button->GetId());
      click.SetEventObject(button);
      // A synthesized click runs the same handler as a mouse click on OK or Store.
      button->GetEventHandler()->ProcessEvent(click);
    }
    return;
  }
  // Insert and Delete follow their buttons' state: off while editing, Delete also off on a new
  // record.
  if (!event.HasAnyModifiers() && event.GetKeyCode() == WXK_INSERT && c_.insert->IsEnabled()) {
    DoOnAdd();
    return;
  }
  if (!event.HasAnyModifiers() && event.GetKeyCode() == WXK_DELETE && c_.del->IsEnabled()) {
    DoOnDelete();
    return;
  }
  event.Skip();
}

wxWindow *RecordDialogParent() {
  wxWindow *top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  return top ? top : MDIDbase;
}

void FinishRecordDialog(dbListET kind, bool changed) {
  // Without a database window there is nothing to refresh.
  if (!MDIDbase) return;
  if (changed)
    MDIDbase->RefreshDataSet(kind);
  else
    MDIDbase->Grid(kind)->FollowQuery();
}

bool DeleteOfList(dbListET kind, int nr, bool (*remove)(LogBookDbT &, int, qbListSourceT &)) {
  if (!MDIDbase || !MDIDbase->DatabaseConnected()) return false;
  // The source runs over the database window's list of `kind`.
  qbListSourceT source{&MDIDbase->List(kind), nullptr};
  return remove(MDIDbase->LogBook(), nr, source);
}

// ---------------------------------------------------------------- registration

void RegisterRecordDialogs() {
  // Each kind gets its picker and its delete routine.
  SetRecordCalls(dbRecordKindET::rkPlaceEC, {[](int &nr, int mode) { return SelectPlace(nr, mode); },
                                             [](int nr) { return DeletePlaceOfList(nr); }});
  SetRecordCalls(dbRecordKindET::rkCountryEC, {[](int &nr, int mode) { return SelectCountry(nr, mode); },
                                               [](int nr) { return DeleteCountryOfList(nr); }});
  SetRecordCalls(dbRecordKindET::rkPilotEC, {[](int &nr, int mode) { return SelectPilot(nr, mode); },
                                             [](int nr) { return DeletePilotOfList(nr); }});
  SetRecordCalls(dbRecordKindET::rkGliderEC, {[](int &nr, int mode) { return SelectGlider(nr, mode); },
                                              [](int nr) { return DeleteGliderOfList(nr); }});
  RegisterDelRefDialog();
  SetInstLogBook(std::make_shared<qbInstLogBookT>(
      []() -> LogBookDbT * { return MDIDbase && MDIDbase->DatabaseConnected() ? &MDIDbase->LogBook() : nullptr; },
      [](int &nr, int mode, InstWaypointIntf &wp) { return SelectWaypointPlace(nr, mode, wp); }));
}
