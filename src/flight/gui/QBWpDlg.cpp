/*
 * Builds and runs the modal waypoint dialog. A three-row grid shows the previous point, the edited
 * copy and the next point, and every field changes only the copy in point_. FormShow fills the
 * rows and fields, and for a point without a place it opens the picker once the dialog is up. The
 * time is read when its field loses focus or on OK. EditWaypoint copies the point back only on OK,
 * unless a routine installed through SetWaypointEditor answers instead.
 */
#include "flight/gui/QBWpDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "app/QBCnvLib.h"
#include "flight/QBFlightCmds.h"
#include "platform/langmod/ULangLib.h"
#include "util/gui/UDeferredCall.h"

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// A function-local static keeps the installed routine between calls; it starts empty, which
// selects the real dialog.
waypointEditorT &Editor() {
  static waypointEditorT editor;
  return editor;
}

// The part in parentheses of a kind's text: "Turnpoint (TP)" gives "TP".
std::string Parenthesised(const std::string &text) {
  // The ")" is searched from the "(" onwards: "Turnpoint (TP)" gives open 10 and close 13, so
  // substr(11, 2) is "TP".
  const auto open = text.find('('), close = text.find(')', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return text.substr(open + 1, close - open - 1);
}

}  // namespace

TWayPtDlg::TWayPtDlg(wxWindow *parent, const flWPRecT &point, const flWPRecT &prev, const flWPRecT &next,
                     wpDlgEnvT env)
    : llFormT<TWayPtDlgBase>(parent), prev_(prev), point_(point), next_(next), env_(std::move(env)) {
  grPoints->CreateGrid(3, 3);
  grPoints->SetRowLabelSize(0);
  grPoints->SetColLabelSize(0);
  grPoints->EnableEditing(false);
  grPoints->DisableDragRowSize();
  grPoints->SetSelectionMode(wxGrid::wxGridSelectRows);
  // The rows only show: no cell takes the cursor.
  grPoints->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent &e) {
    // shown_ is false until FormShow ends, so the cursor can still be set while the dialog is
    // built.
    if (shown_) e.Veto();
  });
  btnEditPoint->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { SelectPointPlace(); });
  edTime->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent &e) {
    e.Skip();
    // Skip lets the control finish its own focus handling; the checks keep the time from being
    // read while the dialog closes.
    if (IsShown() && !IsBeingDeleted()) TimeExit();
  });
  cbType->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { TypeChange(); });
  btnOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Ok(); });
  btnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_CANCEL); });
  btnHelp->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    if (env_.ShowHelp) env_.ShowHelp(kHelpContext);
  });
  SetEscapeId(wxID_CANCEL);
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &e) {
    e.Skip();
    FormShow();
  });
  GetSizer()->Fit(this);
  CentreOnParent();
}

std::string TWayPtDlg::KindLabel(std::int32_t kind) const {
  // Only kinds from wkWaypointEC to wkGoalEC have a text, at id 4220 plus the kind; any other kind
  // gets an empty label.
  if (kind >= wkWaypointEC && kind <= wkGoalEC) return Parenthesised(GetLangStr(4220 + kind));
  return {};
}

void TWayPtDlg::ShowPointRow(int row, const flWPRecT &p, const std::string &label) {
  // Without a place number, callback or place text, the row shows the coordinates.
  std::string place = env_.PlaceText && p.wpPlNr > 0 ? env_.PlaceText(p.wpPlNr) : std::string();
  if (place.empty()) place = PlaceToStr({}, 0, 2, p.wpLon, p.wpLat);
  const std::string texts[3] = {label, DayTimeToStr(env_.DayOffset + p.wpTime, true), place};
  for (int c = 0; c < 3; ++c) grPoints->SetCellValue(row, c, W(texts[c]));
  grPoints->AutoSizeColumns(false);
}

void TWayPtDlg::FormShow() {
  btnHelp->Enable(env_.HelpEnabled);
  ShowPointRow(0, prev_, env_.PrevLabel);
  ShowPointRow(1, point_, KindLabel(point_.wpKind));
  ShowPointRow(2, next_, env_.NextLabel);
  edTime->ChangeValue(W(DayTimeToStr(env_.DayOffset + point_.wpTime, true)));
  // The list index is the kind itself; a kind out of range leaves no entry selected.
  cbType->SetSelection(point_.wpKind >= wkWaypointEC && point_.wpKind <= wkGoalEC ? point_.wpKind : wxNOT_FOUND);
  cbxIgnore->SetValue(point_.wpKind == wkWaypointEC);
  grPoints->SelectRow(1);
  shown_ = true;
  // Deferred so the picker opens after the dialog is on screen, not inside its init event.
  if (point_.wpPlNr == 0) CallAfterOn(*this, [this] { SelectPointPlace(); });
}

void TWayPtDlg::SelectPointPlace() {
  int nr = point_.wpPlNr;
  if (nr > 0) {
    if (env_.SelectPlace) env_.SelectPlace(nr, 0);
  } else if (env_.SelectFlightPointPlace) {
    env_.SelectFlightPointPlace(nr, 1, point_, 0);
  }
  // The pickers change nr by reference; an unchanged number skips the row refresh.
  if (nr != point_.wpPlNr) {
    point_.wpPlNr = nr;
    ShowPointRow(1, point_, KindLabel(point_.wpKind));
  }
  Raise();
}

bool TWayPtDlg::TimeExit() {
  const std::optional<std::int32_t> t =
      ReadWaypointTime(edTime->GetValue().utf8_string(), prev_, next_, env_.DayOffset);
  // A refused time keeps the old wpTime, which is then written back into the field.
  if (t) point_.wpTime = *t;
  edTime->ChangeValue(W(DayTimeToStr(env_.DayOffset + point_.wpTime, true)));
  ShowPointRow(1, point_, KindLabel(point_.wpKind));
  if (!t) {
    wxBell();
    edTime->SetFocus();
  }
  return t.has_value();
}

void TWayPtDlg::TypeChange() {
  const int index = cbType->GetSelection();
  if (index < 0) return;
  cbxIgnore->SetValue(index == 0);
  point_.wpKind = index;
  ShowPointRow(1, point_, KindLabel(point_.wpKind));
}

void TWayPtDlg::Ok() {
  const std::string shown = DayTimeToStr(env_.DayOffset + point_.wpTime, true);
  // The field is read again only when its text differs from the stored time, so an untouched field
  // never beeps; a refused time keeps the dialog open.
  if (edTime->GetValue().utf8_string() != shown && !TimeExit()) return;
  EndModal(wxID_OK);
}

bool EditWaypoint(wxWindow *parent, flWPRecT &point, const flWPRecT &prev, const flWPRecT &next,
                  const wpDlgEnvT &env) {
  // A non-empty installed routine replaces the dialog entirely.
  if (Editor()) return Editor()(point, prev, next, env);
  TWayPtDlg dlg(parent, point, prev, next, env);
  if (dlg.ShowModal() != wxID_OK) return false;
  point = dlg.Point();
  return true;
}

// The previous routine is returned so the caller can put it back.
waypointEditorT SetWaypointEditor(waypointEditorT editor) { return std::exchange(Editor(), std::move(editor)); }
