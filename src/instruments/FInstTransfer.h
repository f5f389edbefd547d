// A serial transfer as the instrument protocols see it: the port, a message,
// an error line, a progress bar and the cancel request. The transfer dialog
// (instruments/gui/FDlgInstBaseCom.h) shows it; tests run protocols against
// a headless stand-in (tests/sim).
//
// Calling order: create with the port name ("COM" + the configured port),
// adjust the port, set caption and message, Start() (opens the port), run the
// protocol while checking IsCancelled() and updating message and progress,
// then Finish(), which waits for the user only when an error is shown.
#pragma once

#include "platform/serial/UComPort.h"
#include "util/UOperation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What a protocol uses of its transfer: the long-work operation of every
// download and upload, and the port it runs on. The operation's text is the
// message line, its error the error line.
class InstTransferIntf : public OperationIntf {
 public:
  virtual TComPort &Port() = 0;
  virtual void SetCaption(const std::string &text) = 0;
  virtual void SetMessage(const std::string &text) = 0;
  // The error line; shown only when not empty. Unlike ShowError it replaces
  // the line, and "" clears it (a port that opens on a second try).
  virtual void SetError(const std::string &text) = 0;
  virtual std::string GetError() const = 0;
  // Position and maximum of the progress bar; ignored while the marquee runs.
  void SetProgress(int value) override = 0;
  void SetProgressMax(int value) override = 0;
  virtual int GetProgress() const = 0;
  virtual int GetProgressMax() const = 0;
  // A running bar for work of unknown length. Once it ran, reads no longer
  // move the bar; SetProgress does again after it stops.
  virtual void SetMarquee(bool on) = 0;
  // Opens the port when closed; an open failure goes to the error line, an
  // open port clears it. Result: the port is open. A protocol ends its
  // transfer at once when this is false: a port that cannot be opened does
  // not open by waiting.
  virtual bool OpenPort() = 0;
  // The user cancelled (cancel button, or closing the window).
  bool IsCancelled() const override = 0;
  // Ends the transfer: when an error is shown, waits until the user closes
  // it; then closes the transfer (and its port).
  virtual void Finish() = 0;

  // The operation's text is the message line.
  void SetText(const std::string &text) override { SetMessage(text); }
  // The first error of the transfer goes to the error line; while one is
  // shown a later one is dropped, and "" changes nothing.
  void ShowError(const std::string &text) override {
    if (!text.empty() && GetError().empty()) SetError(text);
  }
};

// The state of the two lamps: TX off / sending / sent; RX nothing received /
// receiving / all requested bytes in.
enum class LampET { lpOffEC, lpActiveEC, lpDoneEC };

// The transfer itself, without display: owns the port, keeps the texts,
// progress and lamps, and handles the port's events. A view derives from it
// and shows what changed (the hooks below).
class InstTransferCT : public InstTransferIntf {
 public:
  // A port on `portName` with 64 KB queues, RTS handshake, DTR off, 9600
  // baud, 8 data bits, one stop bit, no parity, and the time-outs of
  // InstTimings(); its events are bound to this transfer.
  explicit InstTransferCT(const std::string &portName);
  ~InstTransferCT() override;

  TComPort &Port() override { return *port_; }
  void SetCaption(const std::string &text) override;
  void SetMessage(const std::string &text) override;
  void SetError(const std::string &text) override;
  std::string GetError() const override { return error_; }
  void SetProgress(int value) override;
  void SetProgressMax(int value) override;
  int GetProgress() const override { return progress_; }
  int GetProgressMax() const override { return progressMax_; }
  void SetMarquee(bool on) override;
  bool OpenPort() override;
  bool IsCancelled() const override { return cancelled_; }
  void Finish() override;

  // The transfer shows: the error line is cleared, the port opened and its
  // lines reset; an open failure goes to the error line (PortOpenErrorText).
  void Start();
  // Shows the transfer to the user (a window shows itself), which starts
  // it; without a view, Start().
  virtual void ShowTransfer() { Start(); }
  // The cancel button: cancels the port's reads and marks the transfer
  // cancelled, for good.
  void Cancel();
  // True between Start() and the end of Finish().
  bool IsRunning() const { return running_; }

  const std::string &Caption() const { return caption_; }
  const std::string &Message() const { return message_; }
  bool MarqueeRunning() const { return marqueeRunning_; }
  bool ProgressFollowsReads() const { return progressFollowsReads_; }
  // Whether the port's reads move the progress bar (protocols that set the
  // progress themselves switch it off).
  void SetProgressFollowsReads(bool on) { progressFollowsReads_ = on; }
  LampET TxLamp() const { return txLamp_; }
  LampET RxLamp() const { return rxLamp_; }

  // Port events (bound at creation).
  void DoOnError(uint32_t bits);
  void DoOnTx(bool txEmpty);
  void DoOnRx(uint32_t requested, uint32_t received, uint32_t available);

  // The names of the set line-error bits, each followed by a blank, in the
  // fixed order ("BREAK RXOVER " for 0x11).
  static std::string LineErrorNames(uint32_t bits);

 protected:
  // What changed, for the view to repaint at once.
  enum class PartET { ptCaptionEC, ptMessageEC, ptErrorEC, ptProgressEC, ptTxLampEC, ptRxLampEC };
  virtual void Changed(PartET part) {}
  // Switches the bar's marquee; returns whether the bar runs it.
  virtual bool ShowMarquee(bool on) { return on; }
  // Waits until the user has dismissed the error (IsCancelled()). The
  // default processes events through the port's pump; without a pump there
  // is nobody to ask and it returns at once.
  virtual void WaitForUser();
  // Closes the view; the default closes the port.
  virtual void CloseView();
  // The window to raise while waiting; null for none.
  virtual void *ViewHandle() { return nullptr; }

  // Closes the port and ends the running state (views call it when they
  // close).
  void Stop();

 private:
  void SetRxLamp(LampET state);
  // Opens the port; a failure goes to the error line.
  void TryOpen();

  std::unique_ptr<TComPort> port_;
  std::string caption_, message_, error_;
  int progress_ = 0;
  int progressMax_ = 100;
  bool marqueeRunning_ = false;
  bool progressFollowsReads_ = true;
  bool cancelled_ = false;
  bool running_ = false;
  LampET txLamp_ = LampET::lpOffEC;
  LampET rxLamp_ = LampET::lpOffEC;
};

// Makes the transfer of a family routine on a port ("COM3"): the program
// installs one that makes the transfer window over the main window, tests
// install the headless stand-in. Without one installed, a transfer without
// display (InstTransferCT itself).
using instTransferFactoryT = std::function<std::unique_ptr<InstTransferCT>(const std::string &portName)>;
// Installs `factory` (empty: the default) and returns the one before.
instTransferFactoryT SetInstTransferFactory(instTransferFactoryT factory);
std::unique_ptr<InstTransferCT> MakeInstTransfer(const std::string &portName);

// Transfers that run now (started, not yet finished). The main window
// refuses to close while this is above 0.
int InstTransfersRunning();
// Cancels every running transfer, as its cancel button does. A window that
// started a transfer calls it when it is closed meanwhile, and closes only
// after the transfer has ended. False when no transfer ran.
bool CancelInstTransfers();

// The error line of a port that cannot be opened: text 6250 with the port's
// name (and its device, when known) and the reason in words ("The serial
// port COM3 (/dev/ttyS2) could not be opened: another program is using
// it."); a reason without a text of its own is the system's text.
std::string PortOpenErrorText(const TComPort &port, const EComPort &error);
