// The main frame of the contest tool: menus, tool bar, status bar and the
// track view; it runs the start-up for the IGC file on the command line (read,
// optimise, write the claim, show the flight data) and the commands that
// switch the shown result, compute again and edit the basic settings.
#pragma once
#include <set>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "contestapp.h"
#include "windowplaces.h"

namespace hm {

class TaskDlg;
class TrackPanel;

// Command identifiers of the frame's menus and tool bar.
enum ContestCommand : int {
  kCmdQuit = 1,
  kCmdExport = 6,            // track export; no menu item carries it
  kCmdShowDetails = 7,
  kCmdFreeDistance = 8,
  kCmdTriangle = 9,
  kCmdFaiTriangle = 10,
  kCmdAccuracyFastest = 13,  // accuracy mode 0
  kCmdAccuracyStandard = 14,
  kCmdAccuracyExact = 15,
  kCmdAccuracyFinest = 16,   // accuracy mode 3
  kCmdFactorsXc = 17,        // factor set 0
  kCmdFactorsOlc = 18,       // factor set 1
  kCmdCalculate = 19,
  kCmdSettings = 23,
};

class ContestFrame : public wxFrame {
 public:
  // Builds the frame with its menus, tool bar, status bar and track view; it
  // reads nothing yet and is not shown.
  explicit ContestFrame(ContestApp &app);
  // Stores "position" (the frame's rect on the screen while not
  // maximised), "maximized" (whether it was at the close) and "competition"
  // (unless abandoned).
  ~ContestFrame() override;

  // The start-up with the program's arguments (without the program name):
  // settings, the basic settings dialog at the first start, the profile, the
  // command line, then for a given IGC file its reading, the pilot-name check,
  // the optimisation, the claim file and the flight data dialog. Returns 0, or
  // 8 when the IGC file cannot be read or holds fewer than 5 usable points
  // (after the message saying so); the caller then abandons the frame. A
  // claim of the file left by an earlier run is removed before reading; the
  // application's claimWritten tells whether this run's claim stands.
  int StartUp(const std::vector<std::string> &args);

  // Lets the frame go without storing its place and factor set.
  void Abandon() { abandoned_ = true; }

  // Hiding keeps the place the frame had on the screen for the store.
  bool Show(bool show = true) override;

  TrackPanel &View() { return *view_; }
  // The flight data dialog; null until a file was read or F12 was used.
  TaskDlg *Details() { return details_; }
  // True while a computation runs: commands and close requests wait.
  bool Computing() const { return computing_; }
  // Number of optimisations run so far.
  int Computations() const { return computations_; }

 private:
  void BuildMenus();
  void BuildToolBar();
  void ApplyStoredSettings();
  // LoadProfile, the pilot-name check (Cancel stops), the optimisation with
  // its progress window, the start-place question, the best result and claim,
  // the flight data dialog. False when stopped or no result came out.
  bool Compute();
  void ShowResult(int type);
  // The flight data dialog, made (hidden) when there is none yet.
  TaskDlg &EnsureDetails();
  void ShowDetails();
  void EnableResultCommands(bool resultCommands, bool calculate);
  void EnableAllCommands(bool enable);
  // Tells the user of a settings file that is there but not read.
  void ReportUnreadSettings();
  // Tells the user, once per text, of a value the settings did not store.
  void ReportUnstoredValue(const std::string &text);

  void OnQuit(wxCommandEvent &event);
  void OnShowDetails(wxCommandEvent &event);
  void OnResultType(wxCommandEvent &event);
  void OnAccuracy(wxCommandEvent &event);
  void OnFactors(wxCommandEvent &event);
  void OnCalculate(wxCommandEvent &event);
  void OnSettings(wxCommandEvent &event);
  void OnExport(wxCommandEvent &event);
  void OnClose(wxCloseEvent &event);

  ContestApp &app_;
  TrackPanel *view_ = nullptr;
  TaskDlg *details_ = nullptr;
  bool computing_ = false;
  bool closeRequested_ = false;
  bool abandoned_ = false;
  int computations_ = 0;
  std::set<std::string> unstoredTold_;
  WindowRectKeeper rect_;
};

}  // namespace hm
