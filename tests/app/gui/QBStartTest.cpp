// The splash and the about box: texts and looks by edition, the splash's
// life (messages, timed and immediate close, double click), the modal about
// box, and the links.
#include "app/gui/QBStart.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "app/QBIdentity.h"
#include "platform/langmod/RuntimeFiles.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"
#include "platform/langmod/ULangLib.h"

namespace {

class AboutBox : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    savedIdentity_ = qbIdentity;
    SetProgramDir(qbtest::ProgramDir());
    InitLanguage("QBWRESEN.DLL");
    UseEdition(false);
    SetLinkOpener([this](const std::string &url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    if (!QbGuiAvailable()) return;  // skipped: nothing was set up
    if (AboutDlg) {
      AboutDlg->Destroy();
      AboutDlg = nullptr;
    }
    wxTheApp->ProcessIdle();
    SetLinkOpener({});
    qbIdentity = savedIdentity_;
    ReleaseLanguage();
    SetProgramDir({});
  }
  static void UseEdition(bool second) {
    qbIdentity = MakeProductIdentity(second ? std::optional<long long>(1) : std::nullopt, "4.57.0.1");
  }
  std::vector<std::string> opened;

 private:
  productIdentityT savedIdentity_;
};

void Click(wxWindow *w) {
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.SetEventObject(w);
  w->ProcessWindowEvent(up);
}

TEST_F(AboutBox, FirstBrandOnItsPicture) {
  TAboutDlg dlg(nullptr);
  EXPECT_EQ(dlg.GetTitle().utf8_string(), "Quillbar\u00ae");
  EXPECT_TRUE(dlg.HasBackground());
  EXPECT_EQ(dlg.VersionLabel()->GetLabelText().utf8_string(), "Quillbar\u00ae\nVersion 4.57, Sep. 1st 2014");
  EXPECT_NE(dlg.CopyrightLabel()->GetLabelText().Find("internet:\twww.velmar.example"), wxNOT_FOUND);
  EXPECT_EQ(dlg.VersionLabel()->GetForegroundColour(), *wxWHITE);
  EXPECT_EQ(dlg.WebLabel()->GetForegroundColour(), wxColour(0, 255, 255));
  EXPECT_TRUE(dlg.WebLabel()->GetFont().GetUnderlined());
  EXPECT_TRUE(dlg.LogoImage()->GetBitmap().IsOk());
  EXPECT_EQ(dlg.OkButton()->GetLabel(), "Ok");
  EXPECT_GE(dlg.GetClientSize().x, 415);
  EXPECT_GE(dlg.GetClientSize().y, 311);
}

TEST_F(AboutBox, SecondEditionIsYellowWithoutPictureAndAddressLines) {
  UseEdition(true);
  TAboutDlg dlg(nullptr);
  EXPECT_FALSE(dlg.HasBackground());
  EXPECT_EQ(dlg.GetBackgroundColour(), wxColour(253, 203, 0));
  EXPECT_EQ(dlg.VersionLabel()->GetLabelText().utf8_string(),
            "Quillbar\u00ae\nVersion 4.57, Sep. 1st 2014\nTormalind Edition");
  const std::string copyright = dlg.CopyrightLabel()->GetLabelText().utf8_string();
  EXPECT_EQ(copyright.rfind("\nCopyright", 0), 0u);
  EXPECT_EQ(copyright.find("internet:"), std::string::npos);
  EXPECT_EQ(copyright.find("email:"), std::string::npos);
  EXPECT_EQ(dlg.WebLabel()->GetLabelText(), "www.tormalind.example");
  EXPECT_EQ(dlg.MailLabel()->GetLabelText(), "info@tormalind.example");
  EXPECT_EQ(dlg.WebLabel()->GetForegroundColour(), wxColour(0, 0, 255));
  EXPECT_TRUE(dlg.LogoImage()->GetBitmap().IsOk());
}

TEST_F(AboutBox, LinksOpenTheWebAndMailAddresses) {
  TAboutDlg dlg(nullptr);
  Click(dlg.WebLabel());
  Click(dlg.LogoImage());
  Click(dlg.MailLabel());
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], "https://www.velmar.example");
  EXPECT_EQ(opened[1], "https://www.velmar.example");
  EXPECT_EQ(opened[2], "mailto:info@velmar.example?subject=Quillbar%20Version%204.57%2C%20Sep.%201st%202014"
                       "&body=%0D%0A%0D%0A%0D%0AQuillbar%20Version%204.57%2C%20Sep.%201st%202014");
}

TEST_F(AboutBox, SplashShowsMessagesAndClosesWhenItsTimeIsUp) {
  ShowSplash();
  TAboutDlg *splash = AboutDlg;
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->IsShown());
  EXPECT_FALSE(splash->IsModal());
  EXPECT_TRUE(splash->HasFlag(wxSTAY_ON_TOP));
  EXPECT_FALSE(splash->OkButton()->IsShown());
  EXPECT_TRUE(splash->MessageLabel()->IsShown());
  EXPECT_EQ(splash->MessageLabel()->GetLabelText(), "Loading...");

  SplashMessage("Opening the log book");
  EXPECT_EQ(splash->MessageLabel()->GetLabelText(), "Opening the log book");
  ShowSplash();  // one splash at a time
  EXPECT_EQ(AboutDlg, splash);

  CloseSplash(2500);
  EXPECT_EQ(AboutDlg, splash);
  ASSERT_TRUE(splash->AutoCloseTimer().IsRunning());
  EXPECT_EQ(splash->AutoCloseTimer().GetInterval(), 2500);
  EXPECT_TRUE(splash->AutoCloseTimer().IsOneShot());
  wxTimerEvent fired(splash->AutoCloseTimer());
  splash->ProcessWindowEvent(fired);
  EXPECT_EQ(AboutDlg, nullptr);
}

TEST_F(AboutBox, SplashClosesAtOnceOrOnADoubleClick) {
  ShowSplash();
  ASSERT_NE(AboutDlg, nullptr);
  CloseSplash(0);
  EXPECT_EQ(AboutDlg, nullptr);

  ShowSplash();
  ASSERT_NE(AboutDlg, nullptr);
  wxMouseEvent dbl(wxEVT_LEFT_DCLICK);
  AboutDlg->ProcessWindowEvent(dbl);
  EXPECT_EQ(AboutDlg, nullptr);
}

TEST_F(AboutBox, WithoutSplashTheSplashCallsDoNothing) {
  ASSERT_EQ(AboutDlg, nullptr);
  CloseSplash(0);
  CloseSplash(100);
  SplashMessage("nothing");
  EXPECT_EQ(AboutDlg, nullptr);
}

TEST_F(AboutBox, AboutBoxRunsModallyAndReplacesTheSplash) {
  ShowSplash();
  TAboutDlg *splash = AboutDlg;
  ASSERT_NE(splash, nullptr);
  bool sawBox = false;
  wxTheApp->CallAfter([&] {
    TAboutDlg *box = AboutDlg;
    ASSERT_NE(box, nullptr);
    sawBox = box != splash && box->IsModal();
    EXPECT_TRUE(box->OkButton()->IsShown());
    EXPECT_FALSE(box->MessageLabel()->IsShown());
    wxCommandEvent ok(wxEVT_BUTTON, box->OkButton()->GetId());
    ok.SetEventObject(box->OkButton());
    box->OkButton()->ProcessWindowEvent(ok);
  });
  EXPECT_EQ(ShowAboutBox(), wxID_OK);
  EXPECT_TRUE(sawBox);
  EXPECT_EQ(AboutDlg, nullptr);

  // Closed another way (window manager, Escape): Cancel.
  wxTheApp->CallAfter([] { AboutDlg->Close(); });
  EXPECT_EQ(ShowAboutBox(), wxID_CANCEL);
  EXPECT_EQ(AboutDlg, nullptr);
}

// Escape, typed as the user types it, closes the about box as its close box
// does.
TEST_F(AboutBox, EscapeThroughTheWindowSystemClosesTheAboutBox) {
  qbtest::GuiScript script;
  qbtest::TypeIntoDialog<TAboutDlg>(script, WXK_ESCAPE);
  script.Start();
  EXPECT_EQ(ShowAboutBox(), wxID_CANCEL);
  EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
  EXPECT_EQ(AboutDlg, nullptr);
}

// A modal window that opens while the splash is up (here a dialog of its
// own, not the program's box) finds the splash gone: it would stay on top
// of the modal window and cover it.
TEST_F(AboutBox, AModalWindowClosesTheSplash) {
  ShowSplash();
  ASSERT_NE(AboutDlg, nullptr);
  wxDialog modal(nullptr, wxID_ANY, "modal");
  bool splashShown = true;
  modal.CallAfter([&] {
    splashShown = AboutDlg && AboutDlg->IsShown();
    modal.EndModal(wxID_OK);
  });
  EXPECT_EQ(modal.ShowModal(), wxID_OK);
  EXPECT_FALSE(splashShown);
  EXPECT_EQ(AboutDlg, nullptr);
}

}  // namespace
