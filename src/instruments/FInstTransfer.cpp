/*
 * Tracks serial transfers for the instrument protocols: a transfer owns its port, holds the
 * caption, message, error, progress and lamp state, and reports each change through Changed() so a
 * derived view can repaint. Port events reach the transfer through the handlers bound in the
 * constructor. Start() adds the transfer to a file-wide list and opens the port; Stop() closes the
 * port and removes the transfer from the list, which is what InstTransfersRunning() counts and
 * CancelInstTransfers() walks. A replaceable factory decides which transfer class
 * MakeInstTransfer() builds.
 */
#include "instruments/FInstTransfer.h"

#include "instruments/FInstTimings.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <vector>

namespace {

// The transfers between Start and the end of Finish.
std::vector<InstTransferCT *> &Running() {
  static std::vector<InstTransferCT *> running;
  return running;
}

// Keeps byte counts from the port inside int range, e.g. 3000000000 gives INT_MAX.
int ClampToInt(uint32_t v) { return v > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(v); }

instTransferFactoryT &TransferFactory() {
  static instTransferFactoryT factory;
  return factory;
}

}  // namespace

int InstTransfersRunning() { return static_cast<int>(Running().size()); }

bool CancelInstTransfers() {
  // A copy: cancelling may end a transfer.
  const std::vector<InstTransferCT *> running = Running();
  for (InstTransferCT *t : running) t->Cancel();
  return !running.empty();
}

std::string PortOpenErrorText(const TComPort &port, const EComPort &error) {
  std::string name = port.PortName();
  const std::string &device = port.DevicePath();
  // "COM3" with device "/dev/ttyS2" gives "COM3 (/dev/ttyS2)"; a device path equal to the name is
  // not repeated.
  if (!device.empty() && device != name) name += " (" + device + ")";
  int reasonText = 0;
  switch (error.Code()) {
    case ENOENT:
    case ENODEV:
    // Text 6251 only when Port() is 0 and no device path is known; otherwise 6252.
    case ENXIO: reasonText = port.Port() == 0 && device.empty() ? 6251 : 6252; break;
    case EBUSY: reasonText = 6253; break;
    case EACCES:
    case EPERM: reasonText = 6254; break;
    case ENOTTY: reasonText = 6255; break;
    default: break;
  }
  // Codes without a text of their own (reasonText 0) fall back to the system's message for the
  // errno value.
  const std::string reason =
      reasonText ? GetLangStr(reasonText) : std::system_category().message(error.Code());
  return SafeFormat(GetLangStr(6250), {name, reason});
}

instTransferFactoryT SetInstTransferFactory(instTransferFactoryT factory) {
  // The old factory is moved out before the new one is moved in, so a caller can restore it by
  // passing the return value back.
  instTransferFactoryT before = std::move(TransferFactory());
  TransferFactory() = std::move(factory);
  return before;
}

std::unique_ptr<InstTransferCT> MakeInstTransfer(const std::string &portName) {
  // An empty factory, the state before any install, falls through to the plain transfer with no
  // display.
  if (const instTransferFactoryT &make = TransferFactory()) return make(portName);
  return std::make_unique<InstTransferCT>(portName);
}

InstTransferCT::InstTransferCT(const std::string &portName) : port_(std::make_unique<TComPort>()) {
  TComPort &p = *port_;
  p.SetPortName(portName);
  p.RxBuffer = 65536;
  p.TxBuffer = 65536;
  p.FlowCtrl().SetRxRtsControl(rtsHandshake);
  p.FlowCtrl().SetRxDtrControl(dtrDisable);
  p.Settings().SetBaudRate(br9600);
  p.Settings().SetDataBits(db8);
  p.Settings().SetStopBits(sbOne);
  p.Settings().SetParity(ptNone);
  const InstTimingsT &t = InstTimings();
  // Both time-outs come from InstTimings(), converted by its Ms().
  p.Timeouts().ReadTotalMultiplier = t.Ms(t.portIdleMs);
  p.Timeouts().WriteTotalMultiplier = t.Ms(t.portWriteByteMs);
  // The handlers capture this, so the transfer must not be moved or copied once built.
  p.OnTx = [this](TComPort &, bool empty) { DoOnTx(empty); };
  p.OnRx = [this](TComPort &, uint32_t req, uint32_t rec, uint32_t avail) { DoOnRx(req, rec, avail); };
  p.OnError = [this](TComPort &, uint32_t bits) { DoOnError(bits); };
}

InstTransferCT::~InstTransferCT() {
  // Only a transfer still in the running list is removed, so a transfer that was never started or
  // has already stopped leaves the list unchanged.
  if (running_) std::erase(Running(), this);
}

void InstTransferCT::SetCaption(const std::string &text) {
  caption_ = text;
  Changed(PartET::ptCaptionEC);
}

void InstTransferCT::SetMessage(const std::string &text) {
  message_ = text;
  Changed(PartET::ptMessageEC);
}

void InstTransferCT::SetError(const std::string &text) {
  error_ = text;
  Changed(PartET::ptErrorEC);
}

void InstTransferCT::SetProgress(int value) {
  // While the marquee runs, position and maximum are dropped, not kept for later.
  if (marqueeRunning_) return;
  progress_ = value;
  Changed(PartET::ptProgressEC);
}

void InstTransferCT::SetProgressMax(int value) {
  if (marqueeRunning_) return;
  progressMax_ = value;
  Changed(PartET::ptProgressEC);
}

void InstTransferCT::SetMarquee(bool on) {
  // ShowMarquee is called for both on and off; the marquee counts as running only when the view
  // reports it runs and on was asked.
  marqueeRunning_ = ShowMarquee(on) && on;
  // Once a marquee ran, the bar no longer follows the reads.
  if (marqueeRunning_) progressFollowsReads_ = false;
  Changed(PartET::ptProgressEC);
}

void InstTransferCT::TryOpen() {
  try {
    port_->Open();
  } catch (const EComPort &e) {
    SetError(PortOpenErrorText(*port_, e));
  } catch (const std::exception &e) {
    SetError(e.what());
  }
}

bool InstTransferCT::OpenPort() {
  if (!port_->IsOpen()) TryOpen();
  // An already open port also clears the error line here.
  if (port_->IsOpen()) SetError("");
  return port_->IsOpen();
}

void InstTransferCT::Start() {
  SetError("");
  port_->ParentWnd = ViewHandle();
  // The guard keeps a second Start() from adding this transfer to the list twice.
  if (!running_) {
    running_ = true;
    Running().push_back(this);
  }
  TryOpen();
  // Lines are reset only on a port that opened; a failure has already gone to the error line.
  if (port_->IsOpen()) port_->ResetLines();
}

void InstTransferCT::Cancel() {
  port_->Cancel();
  cancelled_ = true;
}

void InstTransferCT::Finish() {
  SetMarquee(false);
  // With no error the view closes at once; with one, WaitForUser() blocks until the transfer is
  // cancelled.
  if (!error_.empty()) WaitForUser();
  CloseView();
}

void InstTransferCT::WaitForUser() {
  const auto &pump = port_->EventPump();
  if (!pump) return;
  if (void *view = ViewHandle()) pump->RaiseOwner(view);
  const uint32_t pause = InstTimings().Ms(InstTimings().userWaitMs);
  // The loop ends only through cancelled_, so it relies on Cancel() being reached from an event
  // the pump processes.
  while (!cancelled_) {
    pump->ProcessEvents();
    if (!cancelled_) port_->Clock()->Wait(-1, 0, pause);
  }
}

void InstTransferCT::CloseView() { Stop(); }

void InstTransferCT::Stop() {
  port_->Close();
  if (running_) {
    running_ = false;
    std::erase(Running(), this);
  }
}

std::string InstTransferCT::LineErrorNames(uint32_t bits) {
  static const std::pair<uint32_t, const char *> kNames[] = {
      {0x10, "BREAK"},   {0x800, "DNS"},   {0x8, "FRAME"},    {0x400, "IOE"},    {0x8000, "MODE"},
      {0x1000, "OOP"},   {0x2, "OVERRUN"}, {0x200, "PTO"},    {0x1, "RXOVER"},   {0x4, "RXPARITY"},
      {0x100, "TXFULL"}, {0x20, "TXERROR"}, {0x40, "XOFFHOLD"},
  };
  std::string names;
  for (const auto &[bit, name] : kNames)
    if (bits & bit) names += std::string(name) + " ";
  return names;
}

void InstTransferCT::DoOnError(uint32_t bits) {
  SetError(SafeFormat(GetLangStr(84) + "\n%s", {static_cast<long long>(bits), LineErrorNames(bits)}));
}

void InstTransferCT::DoOnTx(bool txEmpty) {
  txLamp_ = txEmpty ? LampET::lpDoneEC : LampET::lpActiveEC;
  Changed(PartET::ptTxLampEC);
}

void InstTransferCT::SetRxLamp(LampET state) {
  rxLamp_ = state;
  Changed(PartET::ptRxLampEC);
}

void InstTransferCT::DoOnRx(uint32_t requested, uint32_t received, uint32_t available) {
  // Requested 512 and received 200 sets the lamp to active; 0 received turns it off; all 512 sets
  // it to done.
  SetRxLamp(received == 0 ? LampET::lpOffEC : received < requested ? LampET::lpActiveEC : LampET::lpDoneEC);
  if (progressFollowsReads_ && requested > 0) {
    // The maximum only grows: a later, smaller request leaves the bar's maximum at the larger
    // value.
    if (progressMax_ < ClampToInt(requested)) progressMax_ = ClampToInt(requested);
    progress_ = ClampToInt(received);
    Changed(PartET::ptProgressEC);
  }
}
