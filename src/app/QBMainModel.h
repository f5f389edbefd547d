// What the main window decides without drawing anything: which commands are
// enabled for the open windows, the recent-database list, the nesting of the
// busy state, and a few small choices taken from the settings.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/QBSetup.h"
#include "util/UOperation.h"

// The 29 commands of the main window.
enum class ActionET {
  acDbOpen, acDbClose, acReceive, acNew, acNewPolar, acOpenFile, acSave, acPreview, acPrint,
  acPrinterSetup, acPageLayout, acImport, acExport, acExit, acSystemSetup, acVarioSetup, acDbPack,
  acDbBackup, acOlc, acGoogleEarth, acHelpContext, acHelpManual, acAbout, acHelpInternet,
  acMDINext, acMDICascade, acMDITile, acMDIArrange, acMDICloseAll,
};
constexpr int ActionCount = 29;

// The kinds of MDI child the commands look at.
enum class ChildKindET { ckNoneEC, ckDbaseEC, ckFlightEC, ckPolarEC, ckFlightListEC, ckOtherEC };

// The states the active child gives the commands that concern it, on top
// of the main window's rule; a command without an entry keeps that rule's.
struct ChildCommandsT {
  std::array<std::optional<bool>, ActionCount> states{};
  void Set(ActionET a, bool on) { states[static_cast<int>(a)] = on; }
  std::optional<bool> Of(ActionET a) const { return states[static_cast<int>(a)]; }
};

struct MainStateT {
  int childCount = 0;               // MDI children open
  bool dbaseExists = false;         // the database window exists
  bool dbaseConnected = false;      // ... and its log book is open
  ChildKindET active = ChildKindET::ckNoneEC;
  bool dbaseFocusOnPolarList = false;  // the database window's polar list has the focus
  bool instrumentHasSettings = false;  // the configured instrument type has a settings form
  bool helpFileKnown = false;       // a help book exists
  ChildCommandsT child;             // what the active child decides
};

// Enabled states after UpdateMenuState. `changes[a]` is false for the
// commands whose state this rule leaves as it was (printer setup, page
// layout, exit, ...); for those `enabled[a]` means nothing.
struct CommandStatesT {
  std::array<bool, ActionCount> enabled{};
  std::array<bool, ActionCount> changes{};
  bool openDbMenu = false;      // the "Open database" submenu
  bool windowMenu = false;      // the Window menu
  bool closeChild = false;      // Window, Close (Ctrl+F4): a child is active
  bool gpsSetup = false;        // the hidden GPS command: never
  bool toolDbase = false;       // the "database window to front" tool button
  bool toolZoomOff = false;     // never here; the flight window enables it
  bool newMakesPolar = false;   // the New tool button runs New polar
  bool googleEarthIsMain = true;  // the Google Earth tool button runs the main command

  bool Enabled(ActionET a) const { return enabled[static_cast<int>(a)]; }
  bool Changes(ActionET a) const { return changes[static_cast<int>(a)]; }
};

CommandStatesT ComputeCommandStates(const MainStateT &state);

// The recent-database list: at most four paths, the most recent first.
class RecentDatabasesT {
 public:
  static constexpr size_t MaxEntries = 4;

  // Fills the list from the stored values "Database1".. in order; empty values
  // and repeats are skipped.
  void Load(const std::vector<std::string> &stored);

  // A path that is in the list (compared without regard to case) moves to the
  // top and the result is false: nothing needs writing. A new path goes to the
  // top, the oldest beyond four drops out, and the result is true: write the
  // list as "Database1".. in order.
  bool Add(const std::string &path);

  const std::vector<std::string> &Paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
};

// Nesting of the busy indicator.
class BusyStateT {
 public:
  // Mode 1 begins a level, -1 ends one (never below 0), 0 only sets the text.
  // `hasText` tells whether a status text came with the call.
  void Apply(int mode, bool hasText);

  int Depth() const { return depth_; }
  bool HourglassCursor() const { return depth_ > 0; }
  bool HintsShown() const { return hintsShown_; }       // hints overwrite the status text
  bool Highlighted() const { return highlighted_; }     // yellow status panel

 private:
  int depth_ = 0;
  bool hintsShown_ = true;
  bool highlighted_ = false;
};

// The main window's busy indicator as the operation of long work in the shell
// and its child windows: one busy level (hourglass, the text on the yellow
// status panel) for the lifetime of the object, also when the work ends by
// an exception. SetText shows the status text; SetProgress shows the text
// again, which lets the window handle waiting events; never cancelled;
// ShowError hands the first error to showError (an error box).
class BusyOperationCT : public OperationIntf {
 public:
  // The main window's SetBusy (text or null, mode 1 / 0 / -1); empty: no
  // main window, nothing is shown.
  using SetBusyT = std::function<void(const std::string *text, int mode)>;
  using ShowErrorT = std::function<void(const std::string &text)>;
  BusyOperationCT(SetBusyT setBusy, const std::string *text, ShowErrorT showError = {});
  ~BusyOperationCT() override;
  BusyOperationCT(const BusyOperationCT &) = delete;
  BusyOperationCT &operator=(const BusyOperationCT &) = delete;

  void SetText(const std::string &text) override;
  // The status line has no bar: only the text shows.
  void SetProgressMax(int) override {}
  void SetProgress(int value) override;
  bool IsCancelled() const override { return false; }
  void ShowError(const std::string &text) override;

 private:
  SetBusyT setBusy_;
  ShowErrorT showError_;
  std::string text_;
  bool hasText_ = false;
  bool errorShown_ = false;
};

// The manual page for the language module setting: "ReadMe_D.htm" when its
// upper-case text holds "GE", "ReadMe_F.htm" when it holds "FR", else
// "ReadMe_E.htm".
std::string ManualPageFor(const std::string &languageModule);

// The icon lists the "IconSize" setting selects: 16, 24 or 32 pixels
// (any other value: 16).
int IconPixelsFor(int iconSizeSetting);

// The least size a main window needs to show the log book below its menu
// and tools.
inline constexpr int kUsableMainWidth = 640, kUsableMainHeight = 400;

// The main window's rect (left, top, right, bottom) when it is not
// maximised, on a screen whose free area is `area`, from the one it is to
// have (stored, or the one it was made with): a rect of a usable size (at
// least kUsableMainWidth x kUsableMainHeight, or the whole area of a
// smaller screen) keeps its size, cut to the area, and is moved the least
// onto the area; a smaller one gives four fifths of the area each way (at
// least the usable size), centred:
//   0,0,390,100         on 0,0,1280,1024   128,102,1152,921
//   50,40,850,640       on 0,0,1280,1024   50,40,850,640
//   900,700,1700,1300   on 0,0,1280,1024   480,424,1280,1024
//   0,0,0,0             on 0,0,700,500     30,50,670,450
// An area without size counts as 1024 x 720 from 0,0.
qbRectT UsableMainWindowRect(const qbRectT &wanted, const qbRectT &area);
