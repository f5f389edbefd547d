// The transfer window under a display, over simulated instruments: progress,
// lamps, error line, cancel, close-is-cancel, and the owner's state.
#include "app/gui/QBMain.h"
#include "instruments/FInstTimings.h"
#include "instruments/gui/FDlgInstBaseCom.h"
#include "sim/SimLang.h"
#include "sim/SimPty.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <memory>

using qbsim::ScopedComPort;

namespace {

const char *const kTexts =
    "2=Cancel\n"
    "81=Receiving data\n"
    "84=Transmission error (code %d):\n"
    "6250=The serial port %s could not be opened: %s.\n"
    "6252=the port does not exist on this computer\n";

constexpr int kPort = 79;
const std::string kPortName = "COM79";

class TransferWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    texts_ = std::make_unique<qbsim::ScopedLangTexts>(kTexts);
    owner_ = new wxFrame(nullptr, wxID_ANY, "Owner", wxDefaultPosition, wxSize(500, 400));
    owner_->Show();
  }
  void TearDown() override {
    if (owner_) owner_->Destroy();
    wxTheApp->ProcessIdle();
    texts_.reset();
  }

  // Runs `f` from the event queue, so it happens inside the next wait of
  // the transfer (a read or Finish) as a user's action would.
  void Later(TDlgInstBaseCom &dlg, std::function<void()> f) { dlg.CallAfter(std::move(f)); }

  // Clicks the cancel button as the user does.
  static void ClickCancel(TDlgInstBaseCom &dlg) {
    wxCommandEvent click(wxEVT_BUTTON, dlg.CancelButton()->GetId());
    click.SetEventObject(dlg.CancelButton());
    dlg.CancelButton()->GetEventHandler()->ProcessEvent(click);
  }

  wxFrame *owner_ = nullptr;
  std::unique_ptr<qbsim::ScopedLangTexts> texts_;
};

TEST_F(TransferWindow, ProgressAndLampsFollowTheTransfer) {
  qbsim::ScriptSim sim;
  sim.On("SEND", "0123456789");  // the first half of the answer
  ScopedComPort com(kPort, sim.Device());
  auto dlg = std::make_unique<TDlgInstBaseCom>(owner_, kPortName);
  EXPECT_EQ(dlg->CancelButton()->GetLabel(), "Cancel");  // translated form
  EXPECT_EQ(dlg->GetTitle(), "Receiving data");
  EXPECT_FALSE(dlg->IsShown());
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  EXPECT_EQ(dlg->TxLampColour(), face);
  EXPECT_EQ(dlg->RxLampColour(), face);

  dlg->SetCaption("Receiving data (COM79)");
  dlg->Show();
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_FALSE(owner_->IsEnabled());
  EXPECT_TRUE(dlg->Port().IsOpen());
  EXPECT_FALSE(dlg->ErrorLine()->IsShown());
  EXPECT_EQ(InstTransfersRunning(), 1);
  EXPECT_EQ(dlg->GetTitle(), "Receiving data (COM79)");

  dlg->SetMessage("Reading the memory");
  EXPECT_EQ(dlg->MessageLine()->GetLabel(), "Reading the memory");
  dlg->Port().WriteStr("SEND");
  EXPECT_EQ(dlg->TxLampColour(), wxColour(0, 128, 0));

  // The lamp is red while a read is short of its count. The instrument
  // sends the second half only once the read has taken the first and waits
  // for more (from the event queue, which the waiting read works off), so
  // the read sees the half-way state however the machine is loaded.
  std::vector<wxColour> rxColours;
  bool secondHalfQueued = false;
  auto onRx = dlg->Port().OnRx;
  dlg->Port().OnRx = [&](TComPort &p, uint32_t req, uint32_t rec, uint32_t avail) {
    onRx(p, req, rec, avail);
    rxColours.push_back(dlg->RxLampColour());
    if (!secondHalfQueued && avail > 0) {
      secondHalfQueued = true;
      Later(*dlg, [&] { sim.Send("abcdefghij"); });
    }
  };
  dlg->Port().Timeouts().ReadTotalMultiplier = 20000;  // a cap only: the read ends with its 20 bytes
  char buf[40];
  EXPECT_EQ(dlg->Port().Read(buf, 20), 20u);
  EXPECT_EQ(std::string(buf, 20), "0123456789abcdefghij");
  ASSERT_GE(rxColours.size(), 3u);
  EXPECT_EQ(rxColours[0], face);
  EXPECT_EQ(rxColours[1], wxColour(255, 0, 0));
  EXPECT_EQ(rxColours.back(), wxColour(128, 0, 0));
  EXPECT_EQ(dlg->ProgressBar()->GetValue(), 20);
  EXPECT_EQ(dlg->ProgressBar()->GetRange(), 100);
  dlg->SetProgressMax(400);
  dlg->SetProgress(300);
  EXPECT_EQ(dlg->ProgressBar()->GetRange(), 400);
  EXPECT_EQ(dlg->ProgressBar()->GetValue(), 300);

  // The marquee runs the bar; positions wait until it stops.
  dlg->SetMarquee(true);
  EXPECT_TRUE(dlg->MarqueeTimerRunning());
  dlg->SetProgress(10);
  EXPECT_EQ(dlg->GetProgress(), 300);
  dlg->Finish();  // no error: closes at once, stopping the marquee
  EXPECT_FALSE(dlg->MarqueeTimerRunning());
  EXPECT_FALSE(dlg->IsShown());
  EXPECT_TRUE(owner_->IsEnabled());
  EXPECT_FALSE(dlg->Port().IsOpen());
  EXPECT_EQ(InstTransfersRunning(), 0);
}

TEST_F(TransferWindow, ErrorLineWaitsForTheUser) {
  ScopedComPort com(kPort, "/nonexistent/ttyQB2");
  auto dlg = std::make_unique<TDlgInstBaseCom>(owner_, kPortName);
  dlg->Show();
  ASSERT_TRUE(dlg->ErrorLine()->IsShown());
  const std::string error =
      "The serial port COM79 (/nonexistent/ttyQB2) could not be opened: the port does not exist on this computer.";
  EXPECT_EQ(dlg->GetError(), error);
  // The line wraps long texts to the window's width.
  wxString shown = dlg->ErrorLine()->GetLabel();
  shown.Replace("\n", " ");
  EXPECT_EQ(shown.utf8_string(), error);
  EXPECT_EQ(dlg->ErrorLine()->GetBackgroundColour(), wxColour(255, 255, 0));
  EXPECT_FALSE(dlg->OpenPort());

  // Finish keeps the window until the user presses cancel.
  int waited = 0;
  std::function<void()> poll = [&] {
    if (++waited < 3) {
      EXPECT_TRUE(dlg->IsShown());
      dlg->CallAfter(poll);
    } else {
      ClickCancel(*dlg);
    }
  };
  Later(*dlg, poll);
  dlg->Finish();
  EXPECT_GE(waited, 3);
  EXPECT_TRUE(dlg->IsCancelled());
  EXPECT_FALSE(dlg->IsShown());
  EXPECT_TRUE(owner_->IsEnabled());

  // Line errors name their bits in the error line.
  auto other = std::make_unique<TDlgInstBaseCom>(owner_, kPortName);
  other->DoOnError(0x11);
  EXPECT_TRUE(other->ErrorLine()->IsShown());
  EXPECT_EQ(other->GetError(), "Transmission error (code 17):\nBREAK RXOVER ");
  EXPECT_TRUE(other->ErrorLine()->GetLabel().StartsWith("Transmission error (code 17):"));
  other->SetError("");
  EXPECT_FALSE(other->ErrorLine()->IsShown());
}

TEST_F(TransferWindow, CancelButtonStopsARunningRead) {
  qbsim::EchoSim sim;
  ScopedComPort com(kPort, sim.Device());
  auto dlg = std::make_unique<TDlgInstBaseCom>(owner_, kPortName);
  dlg->Show();
  ASSERT_TRUE(dlg->Port().IsOpen());
  dlg->Port().Timeouts().ReadTotalMultiplier = 60000;  // only the cancel ends it
  Later(*dlg, [&] { ClickCancel(*dlg); });
  char buf[8];
  EXPECT_EQ(dlg->Port().Read(buf, sizeof buf), 0u);
  EXPECT_TRUE(dlg->IsCancelled());
  EXPECT_TRUE(dlg->IsShown());
  dlg->Finish();
  EXPECT_FALSE(dlg->IsShown());
  EXPECT_TRUE(owner_->IsEnabled());
}

TEST_F(TransferWindow, ClosingTheWindowDuringATransferIsCancel) {
  qbsim::EchoSim sim;
  ScopedComPort com(kPort, sim.Device());
  auto dlg = std::make_unique<TDlgInstBaseCom>(owner_, kPortName);
  dlg->Show();
  dlg->Port().Timeouts().ReadTotalMultiplier = 60000;
  bool closeResult = true;
  Later(*dlg, [&] { closeResult = dlg->Close(); });  // the window manager's close
  char buf[8];
  EXPECT_EQ(dlg->Port().Read(buf, sizeof buf), 0u);
  EXPECT_FALSE(closeResult);  // refused: the transfer closes the window
  EXPECT_TRUE(dlg->IsCancelled());
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_FALSE(owner_->IsEnabled());

  // With an error shown, a close ends the wait of Finish the same way.
  dlg->SetError("The instrument did not answer.");
  Later(*dlg, [&] { dlg->Close(); });
  dlg->Finish();
  EXPECT_FALSE(dlg->IsShown());
  EXPECT_TRUE(owner_->IsEnabled());
  EXPECT_FALSE(dlg->Port().IsOpen());

  // Once the transfer ended, closing just closes.
  EXPECT_TRUE(dlg->Close());
}

TEST_F(TransferWindow, OwnerComesBackWhenTheWindowGoesEarly) {
  qbsim::EchoSim sim;
  ScopedComPort com(kPort, sim.Device());
  {
    auto dlg = std::make_unique<TDlgInstBaseCom>(owner_, kPortName);
    dlg->Show();
    EXPECT_FALSE(owner_->IsEnabled());
    EXPECT_EQ(InstTransfersRunning(), 1);
  }  // freed without Finish, as after an exception in a protocol
  EXPECT_TRUE(owner_->IsEnabled());
  EXPECT_EQ(InstTransfersRunning(), 0);
}

TEST_F(TransferWindow, MainWindowStaysWhileATransferRuns) {
  auto *main = new TMainForm;
  qbsim::EchoSim sim;
  ScopedComPort com(kPort, sim.Device());
  auto dlg = std::make_unique<TDlgInstBaseCom>(main, kPortName);
  dlg->Show();
  EXPECT_FALSE(main->Close());  // refused while the transfer runs
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_FALSE(dlg->IsCancelled());
  dlg->Finish();
  dlg.reset();
  EXPECT_EQ(InstTransfersRunning(), 0);
  main->Destroy();
  wxTheApp->ProcessIdle();
}

}  // namespace
