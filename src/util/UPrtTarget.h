// What a print target answers: the two-phase print call of the printer
// object (util/gui/UPrtLib.h). Headless so that the child-window interface
// of the main window can carry it.
#pragma once

class printerT;

// The two phases of the print call.
constexpr int kPrintPrepare = 1;
constexpr int kPrintRender = 2;

// The log book window, the place map, the flight window, the polar window,
// the instrument flight list.
class printTargetIntf {
 public:
  virtual ~printTargetIntf() = default;
  // Phase 1: set printer.PageCount and printer.Title. Phase 2: draw page
  // printer.CurPage into printer.GetDC(). Other phases do nothing.
  virtual void Print(int phase, printerT &printer) = 0;
};
