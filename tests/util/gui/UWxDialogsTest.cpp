// The toolkit's own file dialog behind the dialogs interface, answered by
// the test while it runs: a dialog that names no title is titled by its
// kind in the user's language.
#include "util/gui/UWxDialogs.h"

#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/UInputBox.h"
#include "util/UUserDialogs.h"

#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"

#include <wx/filedlg.h>

#include <string>

namespace {

class WxDialogs : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    SetProgramDir(qbtest::ProgramDir());
    InitLanguage("QBWRESEN.DLL");
    inputBefore_ = SetInputBox({});
    before_ = SetUserDialogs(nullptr);
    InstallWxUserDialogs();
  }
  void TearDown() override {
    if (!QbGuiAvailable()) return;
    SetUserDialogs(before_);
    SetInputBox(inputBefore_);
    ReleaseLanguage();
    SetProgramDir({});
  }
  std::shared_ptr<UserDialogsIntf> before_;
  InputBoxT inputBefore_;
};

TEST_F(WxDialogs, AFileDialogWithoutATitleIsTitledByItsKind) {
  struct caseT {
    bool save;
    const char *title, *shown;
  };
  const caseT cases[] = {{false, "", "Open"}, {true, "", "Save as"}, {false, "Import", "Import"}};
  for (const caseT &c : cases) {
    SCOPED_TRACE(c.shown);
    std::string title;
    qbtest::GuiScript script;
    script.Then([&] {
      wxFileDialog *dlg = qbtest::FindShown<wxFileDialog>();
      if (!dlg || !dlg->IsModal()) return false;
      title = dlg->GetTitle().utf8_string();
      dlg->EndModal(wxID_CANCEL);
      return true;
    });
    script.Start();
    FileDialogRequestT request;
    request.save = c.save;
    request.title = c.title;
    EXPECT_FALSE(UserDialogs().FileDialog(request).ok());
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(title, c.shown);
  }
}

}  // namespace
