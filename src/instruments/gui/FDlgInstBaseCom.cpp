#include "instruments/gui/FDlgInstBaseCom.h"

#include "instruments/FInstTimings.h"
#include "util/gui/UDeferredCall.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>

#include <algorithm>

namespace {

// Keeps the windows alive while a read waits: raises the transfer window
// over the program's windows and processes pending events (the cancel
// button above all). A window of another program that the user works in
// keeps the keyboard.
class WxComEventPump : public TComEventPump {
 public:
  void RaiseOwner(void *window) override {
    if (window) RaiseOverOwnWindows(*static_cast<wxWindow *>(window));
  }
  void ProcessEvents() override {
    if (!wxTheApp) return;
    wxEventLoopBase *loop = wxEventLoopBase::GetActive();
    if (!loop || !loop->IsYielding()) {
      YieldForWork();
      return;
    }
    WorkYieldScope scope;
    // A yield further up the stack refuses a second one: the transfer was
    // started by an event that it took up (a click handled while a script
    // or another wait yields). The window system's events are dispatched
    // here, so clicks and keys still reach the transfer window; queued
    // calls wait for the outer loop.
    for (int i = 0; i < kMaxDispatch && loop->Pending(); ++i) loop->Dispatch();
  }

 private:
  static constexpr int kMaxDispatch = 100;
};

wxColour LampColour(LampET state, const wxColour &active, const wxColour &done) {
  switch (state) {
    case LampET::lpActiveEC: return active;
    case LampET::lpDoneEC: return done;
    default: return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  }
}

}  // namespace

TDlgInstBaseCom::TDlgInstBaseCom(wxWindow *owner, const std::string &portName)
    : llFormT<TDlgInstBaseComBase>(owner), InstTransferCT(portName), marquee_(this) {
  Port().SetEventPump(std::make_shared<WxComEventPump>());
  Bind(wxEVT_CLOSE_WINDOW, &TDlgInstBaseCom::DoOnFormClose, this);
  bnCancel->Bind(wxEVT_BUTTON, &TDlgInstBaseCom::bnCancelClick, this);
  // Escape is the cancel button.
  SetEscapeId(bnCancel->GetId());
  Bind(wxEVT_TIMER, [this](wxTimerEvent &) { pbCom->Pulse(); });
  for (wxWindow *lamp : {static_cast<wxWindow *>(shpTx), static_cast<wxWindow *>(shpRx)})
    lamp->Bind(wxEVT_PAINT, &TDlgInstBaseCom::DoOnLampPaint, this);
  ShowProgressBar();
  Fit();
  if (owner) CentreOnParent();
}

TDlgInstBaseCom::~TDlgInstBaseCom() {
  marquee_.Stop();
  EndTransfer();
}

bool TDlgInstBaseCom::Show(bool show) {
  bool changed = TDlgInstBaseComBase::Show(show);
  if (show && !IsRunning()) {
    // Clicks and keys reach this window while the modal loops below run;
    // a settings window that started the transfer keeps its close box.
    if (!input_) input_ = std::make_unique<InputTakerCT>(*this, dynamic_cast<wxDialog *>(GetParent()));
    Start();
  } else if (!show) {
    EndTransfer();
  }
  return changed;
}

void TDlgInstBaseCom::SetCaption(const std::string &text) {
  InstTransferCT::SetCaption(text);
  SetTitle(wxString::FromUTF8(text));
}

void TDlgInstBaseCom::EndTransfer() {
  Stop();
  input_.reset();
}

void TDlgInstBaseCom::CloseView() {
  marquee_.Stop();
  if (wxWindow *owner = GetParent()) RaiseOverOwnWindows(*owner);
  Hide();
  EndTransfer();
}

void TDlgInstBaseCom::DoOnFormClose(wxCloseEvent &event) {
  // Closed by the window manager while the transfer runs: that is the
  // cancel button. The transfer ends and Finish closes the window.
  if (IsRunning() && event.CanVeto()) {
    Cancel();
    event.Veto();
    return;
  }
  CloseView();
}

void TDlgInstBaseCom::bnCancelClick(wxCommandEvent &) { Cancel(); }

void TDlgInstBaseCom::Changed(PartET part) {
  switch (part) {
    case PartET::ptCaptionEC:
      break;
    case PartET::ptMessageEC:
      lbMessage->SetLabel(wxString::FromUTF8(Message()));
      lbMessage->Wrap(lbMessage->GetClientSize().GetWidth());
      lbMessage->Update();
      break;
    case PartET::ptErrorEC: {
      const std::string &error = GetError();
      lbError->SetLabel(wxString::FromUTF8(error));
      lbError->Wrap(std::max(lbMessage->GetSize().GetWidth(), 100));
      lbError->Show(!error.empty());
      // The line grows with its text; the window with the line.
      lbError->InvalidateBestSize();
      Layout();
      Fit();
      lbError->Update();
      break;
    }
    case PartET::ptProgressEC:
      if (!MarqueeRunning()) ShowProgressBar();
      break;
    case PartET::ptTxLampEC:
      shpTx->Refresh();
      shpTx->Update();
      break;
    case PartET::ptRxLampEC:
      shpRx->Refresh();
      shpRx->Update();
      break;
  }
}

void TDlgInstBaseCom::ShowProgressBar() {
  // The bar needs a range of at least 1 and a position inside it; the
  // transfer keeps the values as they were set.
  int range = std::max(1, GetProgressMax());
  pbCom->SetRange(range);
  pbCom->SetValue(std::clamp(GetProgress(), 0, range));
  pbCom->Update();
}

bool TDlgInstBaseCom::ShowMarquee(bool on) {
  if (on) {
    pbCom->Pulse();
    marquee_.Start(static_cast<int>(InstTimings().Ms(InstTimings().marqueeStepMs)));
    return true;
  }
  marquee_.Stop();
  ShowProgressBar();
  return false;
}

wxColour TDlgInstBaseCom::TxLampColour() const {
  return LampColour(TxLamp(), wxColour(0, 255, 0), wxColour(0, 128, 0));
}

wxColour TDlgInstBaseCom::RxLampColour() const {
  return LampColour(RxLamp(), wxColour(255, 0, 0), wxColour(128, 0, 0));
}

void TDlgInstBaseCom::DoOnLampPaint(wxPaintEvent &event) {
  auto *lamp = static_cast<wxWindow *>(event.GetEventObject());
  wxPaintDC dc(lamp);
  wxColour colour = lamp == shpTx ? TxLampColour() : RxLampColour();
  dc.SetBrush(wxBrush(colour));
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  wxSize size = lamp->GetClientSize();
  int d = std::min(size.GetWidth(), size.GetHeight()) - 1;
  dc.DrawEllipse((size.GetWidth() - d) / 2, (size.GetHeight() - d) / 2, d, d);
}

wxWindow *TransferOwner(wxWindow *main) {
  if (wxDialog *dialog = NewestModalDialog()) return dialog;
  return main;
}

void InstallTransferWindows(wxWindow *main) {
  SetInstTransferFactory([main](const std::string &portName) -> std::unique_ptr<InstTransferCT> {
    return std::make_unique<TDlgInstBaseCom>(TransferOwner(main), portName);
  });
}
