// The waypoint dialog: one waypoint of a flight between its two
// neighbours, with its place, its time of day and its kind. The flight
// window's insert and edit commands run it through EditWaypoint.
#pragma once

#include <functional>
#include <string>

#include "flight/QBGlobal.h"
#include "forms/TWayPtDlg.h"
#include "util/gui/ULangForms.h"

// What the dialog needs of its flight window.
struct wpDlgEnvT {
  // Added to a waypoint's time to show its time of day (WaypointDayOffset).
  std::int32_t DayOffset = 0;
  // The labels of the neighbours' rows (the waypoint grid's labels).
  std::string PrevLabel, NextLabel;
  // The text of place `placeNr` (detail 2); empty when there is none.
  std::function<std::string(std::int32_t placeNr)> PlaceText;
  // The place pickers: a log book place (mode 0), and a place for a flight
  // point (mode 1: a new place prefilled with the point's position). Each
  // changes the number when the pilot picks one.
  std::function<void(int &placeNr, int mode)> SelectPlace;
  std::function<void(int &placeNr, int mode, const flWPRecT &point, int altitude)> SelectFlightPointPlace;
  // The main window's help command is enabled; the help topic's opener.
  bool HelpEnabled = false;
  std::function<void(int context)> ShowHelp;
};

class TWayPtDlg : public llFormT<TWayPtDlgBase> {
 public:
  TWayPtDlg(wxWindow *parent, const flWPRecT &point, const flWPRecT &prev, const flWPRecT &next, wpDlgEnvT env);

  // The help topic of the form.
  static constexpr int kHelpContext = 3000;

  // What a shown dialog does first: the rows, time and kind filled, and for
  // a waypoint without a place the place selection at once.
  void FormShow();
  // The place picker for the edited waypoint; row 1 follows a new place.
  void SelectPointPlace();
  // Reads the typed time: kept when it lies strictly between the
  // neighbours' times, otherwise a beep, the old time shown again and the
  // focus back in the field. False when refused.
  bool TimeExit();
  // The kind chosen in the list.
  void TypeChange();
  // OK: the typed time must read first; the dialog stays open when not.
  void Ok();

  const flWPRecT &Point() const { return point_; }
  wxGrid *Rows() const { return grPoints; }
  wxTextCtrl *TimeEdit() const { return edTime; }
  wxChoice *TypeList() const { return cbType; }
  wxCheckBox *IgnoreBox() const { return cbxIgnore; }
  wxButton *HelpButton() const { return btnHelp; }

 private:
  void ShowPointRow(int row, const flWPRecT &p, const std::string &label);
  std::string KindLabel(std::int32_t kind) const;

  flWPRecT prev_, point_, next_;
  wpDlgEnvT env_;
  bool shown_ = false;
};

// Runs the dialog on `point` between `prev` and `next`; on OK the edited
// waypoint is copied back and the result is true. Cancel leaves `point` as
// it was, even after a place was picked.
bool EditWaypoint(wxWindow *parent, flWPRecT &point, const flWPRecT &prev, const flWPRecT &next,
                  const wpDlgEnvT &env);

// Replaces the routine EditWaypoint runs (tests answer the dialog); an
// empty routine restores the dialog. Returns the routine installed before.
using waypointEditorT =
    std::function<bool(flWPRecT &point, const flWPRecT &prev, const flWPRecT &next, const wpDlgEnvT &env)>;
waypointEditorT SetWaypointEditor(waypointEditorT editor);
