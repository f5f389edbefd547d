// The child-window interface of the main window: what every MDI child of
// Quillbar offers the main window's commands, and the messages the main
// window passes on (settings changed, update your commands); and the main
// window as its children see it. The subsystems' windows rank below the
// shell (app/gui), so they reach the main window through this interface.
#pragma once

#include <cstddef>
#include <string>

#include "app/QBMainModel.h"
#include "util/UPrtTarget.h"

class wxMenuBar;

// Printing: every child is a print target (util/UPrtTarget.h); one that
// prints answers Print(phase, printer), the others do nothing.
class QbChildWindowIntf : public printTargetIntf {
 public:
  ~QbChildWindowIntf() override = default;
  void Print(int phase, printerT &printer) override {
    (void)phase;
    (void)printer;
  }

  // Which kind of window this is: the command states depend on it.
  virtual ChildKindET ChildKind() const = 0;

  // The settings changed (units, scales, bars): redraw with the new ones.
  virtual void SettingsChanged() {}
  // The states this window gives the main window's commands while it is
  // active (Print, Import, ...), part of every UpdateMenuState.
  virtual ChildCommandsT ChildCommands() const { return {}; }
  // Re-run the window's own command update; it calls
  // TMainForm::UpdateMenuState first and may then change its commands.
  virtual void UpdateMenuState() {}

  // The help topic of the window; 0 for none.
  virtual int HelpContext() const { return 0; }

  // The File commands that act on the active window; false: not handled.
  virtual bool StoreData() { return false; }
  virtual bool ImportData() { return false; }
  virtual bool ExportData() { return false; }
  // The whole flight in view (the tool bar's zoom button), and whether the
  // button is enabled for this window.
  virtual void ZoomOff() {}
  virtual bool ZoomOffEnabled() const { return false; }
  // The tool bar's Google Earth button with this window active: true when
  // the window took it as its own command (the menu item stays the main
  // window's).
  virtual bool GoogleEarth() { return false; }

  // Database window only: the log book is open, its polar list has the
  // focus. (Pack and backup plug in as command handlers of the main window.)
  virtual bool DatabaseConnected() const { return false; }
  virtual bool PolarListFocused() const { return false; }
};

// The main window as its children and dialogs use it; the shell's main
// window implements it.
class QbMainWindowIntf {
 public:
  virtual ~QbMainWindowIntf() = default;

  // Busy indicator: mode 1 begins a level, -1 ends one, 0 only shows the
  // text; null text shows none.
  virtual void SetBusy(const std::string *text, int mode) = 0;
  // Recomputes the command states from the open windows.
  virtual void UpdateMenuState() = 0;
  virtual bool ActionEnabled(ActionET action) const = 0;
  // A child's own command update narrows a command after UpdateMenuState.
  virtual void EnableAction(ActionET action, bool enabled) = 0;
  // Shows the help book at topic `context` (its contents for 0 or less).
  virtual void ShowHelp(int context) = 0;
  // The active child; null when none is active or it is no Quillbar child.
  virtual QbChildWindowIntf *ActiveChildIntf() const = 0;
  // Children open (those being deleted not counted).
  virtual std::size_t ChildCount() const = 0;
  // The menu bar the children add their menus to; null when there is none.
  virtual wxMenuBar *MainMenuBar() const = 0;
};

// The one main window while it exists, else null.
inline QbMainWindowIntf *MainWindow = nullptr;
