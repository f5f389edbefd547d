// An M000 flight download through the real transfer window, over the
// simulator: the flight list, and the cancel button while the instrument
// is searched.
#include "app/QBIdentity.h"
#include "instruments/FInstTimings.h"
#include "instruments/M000/FInstM0Download.h"
#include "instruments/gui/FDlgInstBaseCom.h"
#include "sim/M000Sim/M000Rig.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <wx/dcscreen.h>
#include <wx/dcmemory.h>

#include <cstdlib>
#include <memory>

namespace {

// The simulated port number; the transfer window is created with the name "COM76" from it.
constexpr int kPort = 76;

// The window's own event pump, followed by the simulator's idle look.
class LookPump : public TComEventPump {
 public:
  LookPump(std::shared_ptr<TComEventPump> inner, std::function<void()> look)
      : inner_(std::move(inner)), look_(std::move(look)) {}
  void RaiseOwner(void *w) override { inner_->RaiseOwner(w); }
  void ProcessEvents() override {
    inner_->ProcessEvents();
    look_();
  }

 private:
  std::shared_ptr<TComEventPump> inner_;
  std::function<void()> look_;
};

class M0Window : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    texts_ = std::make_unique<qbsim::ScopedLangTexts>(std::string(qbsim::kM0Texts) + "2=Cancel\n");
    owner_ = new wxFrame(nullptr, wxID_ANY, "Owner", wxDefaultPosition, wxSize(500, 400));
    owner_->Show();
    com_ = std::make_unique<qbsim::ScopedComPort>(kPort, sim_.Device());
    SetVarioPort(kPort);
    before_ = SetInstTransferFactory([this](const std::string &name) -> std::unique_ptr<InstTransferCT> {
      auto dlg = std::make_unique<TDlgInstBaseCom>(owner_, name);
      TDlgInstBaseCom *raw = dlg.get();
      TComPort &port = dlg->Port();
      // looks_ counts pump calls. At cancelAtLook_ the cancel click is posted with CallAfter, so
      // it runs from the event loop rather than inside the port's pump; a picture is taken at
      // shotAtLook_. The simulator is then given the number of completed writes.
      port.SetEventPump(std::make_shared<LookPump>(port.EventPump(), [this, raw] {
        ++looks_;
        if (cancelAtLook_ && looks_ == cancelAtLook_) raw->CallAfter([raw] { Click(*raw); });
        if (looks_ == shotAtLook_) Shot(*raw);
        sim_.PortIdle(writes_);
      }));
      auto inner = port.OnTx;
      // The window's own transmit handler is kept and run first; each notification that the
      // transmit buffer is empty counts as one finished write.
      port.OnTx = [this, inner](TComPort &p, bool empty) {
        if (inner) inner(p, empty);
        if (empty) ++writes_;
      };
      captions_.push_back(name);
      return dlg;
    });
  }
  void TearDown() override {
    // Restores the previous factory and port before the simulated port and owner go, so later
    // tests see the original state.
    SetInstTransferFactory(std::move(before_));
    SetVarioPort(0);
    com_.reset();
    if (owner_) owner_->Destroy();
    wxTheApp->ProcessIdle();
    texts_.reset();
  }

  // With QB_SCREENSHOT_DIR set, a picture of the screen while the window
  // waits (for the report; no test reads it).
  static void Shot(wxWindow &w) {
    const char *dir = std::getenv("QB_SCREENSHOT_DIR");
    if (!dir) return;
    w.Update();
    wxScreenDC screen;
    const wxSize size = screen.GetSize();
    wxBitmap bitmap(size);
    wxMemoryDC mem(bitmap);
    mem.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    mem.SelectObject(wxNullBitmap);
    bitmap.SaveFile(std::string(dir) + "/m000_transfer_" + std::to_string(shots_++) + ".png", wxBITMAP_TYPE_PNG);
  }
  static inline int shots_ = 0;

  static void Click(TDlgInstBaseCom &dlg) {
    wxCommandEvent click(wxEVT_BUTTON, dlg.CancelButton()->GetId());
    click.SetEventObject(dlg.CancelButton());
    dlg.CancelButton()->GetEventHandler()->ProcessEvent(click);
  }

  // Scales instrument waits to a tenth so that searches and timeouts finish quickly.
  ScopedInstTimingScale scale_{0.1};
  qbsim::M000Sim sim_{qbsim::M0Profile(20, "3.23")};
  std::unique_ptr<qbsim::ScopedComPort> com_;
  std::unique_ptr<qbsim::ScopedLangTexts> texts_;
  instTransferFactoryT before_;
  wxFrame *owner_ = nullptr;
  int looks_ = 0;
  int writes_ = 0;
  // Zero never cancels, because looks_ is at least 1 by the time it is compared.
  int cancelAtLook_ = 0;
  int shotAtLook_ = 8;
  std::vector<std::string> captions_;
};

TEST_F(M0Window, FlightListThroughTheTransferWindow) {
  sim_.flightList = {"PTLTL,02,00,15,07,09,10:23:45,01:02:03", "PTLTL,02,01,16,07,09,11:00:00,00:30:00"};
  instMemRecT mem;
  ASSERT_EQ(DownloadM0Memory(mem, 0), 0);
  EXPECT_EQ(captions_, std::vector<std::string>{"COM76"});
  EXPECT_EQ(mem.imType, 20);
  flDirListT dir;
  EXPECT_EQ(ReadM0FlightDir(mem, dir), 2);
  // The second flight starts at 11:00:00, which is 11 × 3600 = 39600 seconds.
  EXPECT_EQ(dir[1].drStart, 11 * 3600);
  // The owner is re-enabled only once the modal transfer window has closed.
  EXPECT_TRUE(owner_->IsEnabled());  // the window is gone
  EXPECT_EQ(InstTransfersRunning(), 0);
}

TEST_F(M0Window, CancelWhileTheInstrumentIsSearched) {
  // The simulator keeps answering as an unknown model, so the search never ends by itself and only
  // the cancel at look 12 stops it.
  sim_.SetUnknownModelTries(1000000);
  cancelAtLook_ = 12;
  instMemRecT mem;
  // A cancelled transfer returns -2 and leaves no memory block.
  EXPECT_EQ(DownloadM0Memory(mem, 0), -2);
  EXPECT_FALSE(mem.HasBlock());
  EXPECT_GT(sim_.IdentifyCount(), 1);
  // Every body sent during the search is the same identification request; nothing else was sent
  // before the cancel.
  for (const std::string &b : sim_.Bodies()) EXPECT_EQ(b, "PTLSNP,");
  EXPECT_TRUE(owner_->IsEnabled());
}

}  // namespace
