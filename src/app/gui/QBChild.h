// The child-window interface of the main window: what every MDI child of
// Quillbar offers the main window's commands, and the messages the main
// window passes on (settings changed, update your commands).
#pragma once

#include "app/QBMainModel.h"
#include "util/gui/UPrtLib.h"

class TMainForm;

// Printing: every child is a print target (util/gui/UPrtLib.h); one that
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
  // Re-run the window's own command update; it calls
  // TMainForm::UpdateMenuState first and may then change its commands.
  virtual void UpdateMenuState() {}

  // The help topic of the window; 0 for none.
  virtual int HelpContext() const { return 0; }

  // The File commands that act on the active window; false: not handled.
  virtual bool StoreData() { return false; }
  virtual bool ImportData() { return false; }
  virtual bool ExportData() { return false; }
  // The whole flight in view (the tool bar's zoom button).
  virtual void ZoomOff() {}

  // Database window only: the log book is open, its polar list has the
  // focus. (Pack and backup plug in as command handlers of the main window.)
  virtual bool DatabaseConnected() const { return false; }
  virtual bool PolarListFocused() const { return false; }
};
