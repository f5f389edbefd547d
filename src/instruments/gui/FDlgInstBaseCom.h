// The transfer window that every serial transfer shows: a small modeless
// tool window that owns the port (through its transfer), opens it when shown
// and closes it when closed, with a message line, a yellow error line, a
// progress bar, the TX and RX lamps and a cancel button that stops a running
// read. While it is shown it takes the program's clicks and keys: every
// other window waits, however many modal windows are open below it, and
// gets its state, its hold on the input and its keyboard focus back however
// the window ends; the window that had the keyboard before (or, when it
// closes right after, as a settings window whose first read was cancelled
// does, the window below it) is the active one again. A window below that the pilot clicks (or reaches with
// Alt+Tab) does not stay over it: the transfer window comes back on top
// with the keyboard. So the cancel button (or Escape) of the transfer
// window always works, and no window below ends under the transfer. A
// window of another program that the pilot goes to during a long transfer
// keeps the keyboard, also when the transfer ends.
//
// Closing the window by the window manager during a transfer counts as
// Cancel; the window then closes when the transfer finishes.
//
// Its owner is the window that started the transfer (TransferOwner), also
// a modal settings window. An owner that is a dialog still gets the window
// manager's close request (its close box), which its close handler turns
// into Cancel of the transfer.
//
// The caller creates the window for one transfer and frees it (with its
// port) when the transfer is done, before its owner goes:
//   auto dlg = std::make_unique<TDlgInstBaseCom>(owner, "COM" + port);
//   dlg->SetCaption(...); dlg->Show();  ...protocol...;  dlg->Finish();
#pragma once

#include "forms/TDlgInstBaseCom.h"
#include "instruments/FInstTransfer.h"
#include "util/gui/ULangForms.h"
#include "util/gui/UNativeWin.h"

#include <wx/timer.h>

#include <memory>
#include <string>

class TDlgInstBaseCom : public llFormT<TDlgInstBaseComBase>, public InstTransferCT {
 public:
  // Creates the hidden window and its port on `portName` ("COM3").
  TDlgInstBaseCom(wxWindow *owner, const std::string &portName);
  ~TDlgInstBaseCom() override;

  // Showing starts the transfer (input taken, port opened, lines reset);
  // hiding ends it.
  bool Show(bool show = true) override;

  void SetCaption(const std::string &text) override;
  void ShowTransfer() override { Show(); }

  // The lamp colours as drawn: TX bright green while sending, dark green
  // after; RX the button face before the first byte, red while receiving,
  // dark red when all requested bytes came. TX starts as the button face.
  wxColour TxLampColour() const;
  wxColour RxLampColour() const;

  // The controls, for tests.
  wxStaticText *MessageLine() const { return lbMessage; }
  wxStaticText *ErrorLine() const { return lbError; }
  wxButton *CancelButton() const { return bnCancel; }
  wxGauge *ProgressBar() const { return pbCom; }
  bool MarqueeTimerRunning() const { return marquee_.IsRunning(); }

 protected:
  void Changed(PartET part) override;
  bool ShowMarquee(bool on) override;
  void CloseView() override;
  void *ViewHandle() override { return static_cast<wxWindow *>(this); }

 private:
  void DoOnFormClose(wxCloseEvent &event);
  void bnCancelClick(wxCommandEvent &event);
  void DoOnLampPaint(wxPaintEvent &event);
  void EndTransfer();
  void ShowProgressBar();

  wxTimer marquee_;
  // The other windows' input while the transfer runs.
  std::unique_ptr<InputTakerCT> input_;
};

// The window a transfer belongs to: the newest modal window that shows (a
// settings window that started the transfer), else `main`.
wxWindow *TransferOwner(wxWindow *main);
// Makes every transfer of the family routines a transfer window over its
// TransferOwner (the program's main window when no modal window shows).
void InstallTransferWindows(wxWindow *main);
