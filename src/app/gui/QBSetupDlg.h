// The "System settings" dialog of the main window's System command: language
// module, bars and icon size, instrument model and port, contest and
// Google Earth options, units, date format and graph scales, on three pages.
//
// It edits the settings in memory (Globals(), Units(), the instrument
// port); they reach the settings store at exit. Model, port and contest
// mode act at once and Cancel puts them back; the rest changes on Apply or
// OK, and contest code, icon size and Google Earth track on OK only. Each
// Apply tells the main window that the settings changed
// (SetSettingsChangedHandler). GUI thread only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app/QBSetupModel.h"
#include "forms/TSetupForm.h"
#include "util/gui/ULangForms.h"

class TSetupForm : public llFormT<TSetupFormBase> {
 public:
  // Creates the hidden dialog (owner may be null: the application's).
  explicit TSetupForm(wxWindow *owner);

  // The show step: fills every list from the settings and remembers model,
  // port and contest mode for Cancel. Runs when the dialog is shown.
  bool TransferDataToWindow() override;

  // The instrument types and ports that the list items carry, in item order.
  const std::vector<int> &ModelTypes() const { return modelTypes_; }
  const std::vector<int> &PortNumbers() const { return portNumbers_; }

 private:
  void cbVarioTypeChange(wxCommandEvent &event);
  void cbVarioPortChange(wxCommandEvent &event);
  void cbOLCoptChange(wxCommandEvent &event);
  void btnVarioSetupClick(wxCommandEvent &event);
  void btnHelpClick(wxCommandEvent &event);
  void btnOkClick(wxCommandEvent &event);
  void btnCancelClick(wxCommandEvent &event);
  void DoApplySetup(wxCommandEvent &event);
  void FormClose(wxCloseEvent &event);

  // Applies the dialog's values; the info box when the language changed;
  // tells the main window.
  void ApplySetup();
  // Ends the dialog with OK or Cancel (takes or puts back what the session says).
  void EndWith(bool ok);
  // The rules that follow the model: setup button and contest group.
  void ApplyTypeRule();
  void FillPortList();
  // The lists whose item index is the stored value, and their values.
  std::vector<std::pair<wxChoice *, int setupChoicesT::*>> ChoiceFields() const;
  setupChoicesT ReadChoices() const;

  setupSessionT session_;
  std::vector<int> modelTypes_;
  std::vector<int> portNumbers_;
};

// Runs the dialog modally on the page that was shown when it last closed
// in this run (the first page at the first opening); returns the modal
// result (wxID_OK or wxID_CANCEL).
int ExecuteSetupDialog();

// Runs the settings form of the configured instrument type over `owner`
// (the M000, N079, N000 or L000 family's form) and returns its modal
// result; wxID_CANCEL when that form is not in the program.
int ExecuteInstrumentSetup(wxWindow *owner);

// True when the commands that start the instrument settings are enabled
// for `instType`: the type has a settings form and that form is in the
// program.
bool InstrumentSetupAvailable(int instType);

// What the main window does when the settings changed (bars again, then
// every child window); queued after each Apply and OK, and called when the
// queue reaches it if it is still installed. An empty function takes it
// out.
void SetSettingsChangedHandler(std::function<void()> handler);

// Shows the help topic `context` (the dialog's is 1000); while none is
// installed, the Help button does nothing.
void SetSetupHelpHandler(std::function<void(int context)> handler);

// The page that the next opening shows (0 to 2).
int LastSetupPage();
