// The converter's window: paths from the settings and the dialogs, the
// commands' states, the refused close while a conversion runs, and the
// unattended runs.
#include "converter/gui/QBConvMainForm.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/weakref.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "support/GuiTest.h"
#include "support/OldLogbook.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const char kCopiedLine[] = "*** database copied, total 18 records recovered, 2 ERRORS repaired ***";

class TfrmMainTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    source = tmp / "old";
    fs::create_directory(source);
    qbtest::SampleOldLogbook().Write(source);
  }
  void TearDown() override {
    if (form) form->Destroy();
    Pump();
  }
  void SetDataDir(const std::string &dir) {
    qbIniFileT(qbreg::kKeyQuillbar).WriteString(qbreg::kSecDesktop, qbreg::kValDataDir, dir);
  }
  std::optional<std::string> Stored(const char *name) {
    return qbIniFileT(qbreg::kKeyQuillbar).Read(qbreg::kSecDesktop, name);
  }
  TfrmMain *Open(const std::vector<std::string> &params) {
    form = new TfrmMain(model, params);
    return form;
  }
  static void Pump() {
    for (int i = 0; i < 20; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  bool Has(const std::string &text) { return form && form->LogText().find(text) != std::string::npos; }

  qbtest::TempHome home;
  qbtest::TempDir tmp;
  qbtest::ScopedRecordingDialogs dialogs;
  fs::path source;
  std::shared_ptr<ConvMainModelT> model = std::make_shared<ConvMainModelT>(qbreg::kKeyQuillbar);
  wxWeakRef<TfrmMain> form;
};

TEST_F(TfrmMainTest, PathsComeFromTheSettingsAndTheDialogs) {
  SetDataDir(source.string() + "/");
  Open({});
  EXPECT_EQ(form->GetTitle(), wxString::FromUTF8(ApplicationTitle()));
  EXPECT_EQ(form->SourceText(), source.string());
  EXPECT_EQ(form->DestinationText(), (source / "Quillbar.qbdb").string());
  for (const char *action : {"acConvertFrom", "acConvertTo", "acConvert", "acFileExit"})
    EXPECT_TRUE(form->ActionEnabled(action)) << action;
  EXPECT_EQ(form->LogText(), "");

  // Convert from: the folder dialog starts at the source; a choice proposes
  // the new log book in it, Cancel changes nothing.
  dialogs->folderAnswers = {(tmp / "other").string(), ""};
  form->DoOnConvertFrom();
  ASSERT_EQ(dialogs->folderRequests.size(), 1u);
  EXPECT_EQ(dialogs->folderRequests[0].caption, "Select source database");
  EXPECT_EQ(dialogs->folderRequests[0].prompt, "Select the folder where the source database is located.");
  EXPECT_EQ(fs::path(dialogs->folderRequests[0].initialDir), source);
  EXPECT_EQ(form->SourceText(), (tmp / "other").string());
  EXPECT_EQ(form->DestinationText(), (tmp / "other" / "Quillbar.qbdb").string());
  form->DoOnConvertFrom();
  EXPECT_EQ(form->SourceText(), (tmp / "other").string());

  // Store to: the save dialog for the proposed file.
  dialogs->fileAnswers.push_back(FileDialogResultT{{(tmp / "Flugbuch 2008.qbdb").string()}, 0});
  form->DoOnConvertTo();
  ASSERT_EQ(dialogs->fileRequests.size(), 1u);
  const FileDialogRequestT &req = dialogs->fileRequests[0];
  EXPECT_TRUE(req.save);
  EXPECT_EQ(req.title, "Select destination database");
  EXPECT_EQ(req.initialDir, (tmp / "other").string());
  EXPECT_EQ(req.fileName, "Quillbar.qbdb");
  EXPECT_EQ(req.defaultExt, "qbdb");
  EXPECT_EQ(req.filter, "Quillbar database (*.qbdb)|*.qbdb");
  EXPECT_EQ(req.filterIndex, 0);
  EXPECT_TRUE(req.overwritePrompt);
  EXPECT_EQ(form->DestinationText(), (tmp / "Flugbuch 2008.qbdb").string());
  EXPECT_EQ(form->SourceText(), (tmp / "other").string());
}

TEST_F(TfrmMainTest, WithoutDataFolderOnlyTheSourceCanBeChosen) {
  Open({});
  EXPECT_EQ(form->SourceText(), "");
  EXPECT_EQ(form->DestinationText(), "/Quillbar.qbdb");
  EXPECT_TRUE(form->ActionEnabled("acConvertFrom"));
  EXPECT_FALSE(form->ActionEnabled("acConvertTo"));
  EXPECT_FALSE(form->ActionEnabled("acConvert"));
  EXPECT_TRUE(form->ActionEnabled("acFileExit"));

  dialogs->folderAnswers = {source.string()};
  form->DoOnConvertFrom();
  // With no source the dialog starts in the current folder.
  EXPECT_EQ(fs::path(dialogs->folderRequests.at(0).initialDir), fs::current_path().lexically_normal() / "");
  EXPECT_TRUE(form->ActionEnabled("acConvertTo"));
  EXPECT_TRUE(form->ActionEnabled("acConvert"));
}

TEST_F(TfrmMainTest, TheWindowCannotBeClosedWhileItConverts) {
  SetDataDir(source.string());
  Open({});
  struct During {
    bool ran = false, closed = true;
    bool from = true, to = true, start = true, exit = true;
  } during;
  // Runs at the first record's yield, in the middle of the conversion.
  form->CallAfter([&] {
    during.ran = true;
    during.from = form->ActionEnabled("acConvertFrom");
    during.to = form->ActionEnabled("acConvertTo");
    during.start = form->ActionEnabled("acConvert");
    during.exit = form->ActionEnabled("acFileExit");
    during.closed = form->Close();
  });
  form->DoOnConvert();
  ASSERT_TRUE(during.ran);
  EXPECT_FALSE(during.closed);
  EXPECT_FALSE(during.from || during.to || during.start || during.exit);
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].text, TfrmMain::kBusyCloseText);

  // The conversion ran to its end and the window is still there.
  Pump();
  ASSERT_TRUE(form);
  EXPECT_TRUE(Has(kCopiedLine)) << form->LogText();
  EXPECT_TRUE(fs::exists(source / "Quillbar.qbdb.txt"));
  EXPECT_EQ(model->ExitCode(), 0);
  for (const char *action : {"acConvertFrom", "acConvertTo", "acConvert", "acFileExit"})
    EXPECT_TRUE(form->ActionEnabled(action)) << action;

  // Idle again, it closes.
  EXPECT_TRUE(form->Close());
  Pump();
  EXPECT_FALSE(form);
}

TEST_F(TfrmMainTest, AForcedCloseWaitsForTheEndOfTheConversion) {
  SetDataDir(source.string());
  Open({});
  form->CallAfter([&] { form->Close(true); });
  form->DoOnConvert();
  EXPECT_TRUE(model->ExitCode() == 0);
  Pump();
  EXPECT_FALSE(form);
  // The run was complete: its report holds the summary.
  std::string report = qbtest::ReadFileBytes(source / "Quillbar.qbdb.txt");
  EXPECT_NE(report.find(kCopiedLine), std::string::npos);
}

TEST_F(TfrmMainTest, AnAutoRunStartsWhenIdleAndTheWindowStaysWithItsLog) {
  SetDataDir(source.string() + "/");
  Open({"-AUTO"});
  EXPECT_FALSE(Stored(qbreg::kValDatabase).has_value()) << "named before the run";
  EXPECT_FALSE(form->ActionEnabled("acConvertFrom"));
  EXPECT_FALSE(form->ActionEnabled("acConvertTo"));
  Pump();
  ASSERT_TRUE(form);
  EXPECT_TRUE(Has(kCopiedLine)) << form->LogText();
  EXPECT_EQ(Stored(qbreg::kValDatabase), std::optional<std::string>((source / "Quillbar.qbdb").string()));
  EXPECT_FALSE(model->AutoRun());
  EXPECT_TRUE(form->ActionEnabled("acConvertFrom"));
  EXPECT_TRUE(form->ActionEnabled("acConvertTo"));
  // One run only.
  EXPECT_EQ(form->Converter().TotalRecords(), 18);
  Pump();
  EXPECT_EQ(std::count(form->Converter().LogLines().begin(), form->Converter().LogLines().end(),
                       "Converting Quillbar Database"),
            1);
}

TEST_F(TfrmMainTest, ASilentAutoRunClosesTheWindowWhenDone) {
  SetDataDir(source.string());
  Open({"/auto", "/silent"});
  Pump();
  EXPECT_FALSE(form);
  EXPECT_EQ(model->ExitCode(), 0);
  EXPECT_TRUE(fs::exists(source / "Quillbar.qbdb"));
}

TEST_F(TfrmMainTest, AnAutoRunWithoutDataFolderConvertsNothing) {
  Open({"/auto"});
  Pump();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->LogText(), std::string(kConvNoSourceLine) + "\n");
  EXPECT_EQ(model->ExitCode(), 1);
  EXPECT_FALSE(Stored(qbreg::kValDatabase).has_value());
  EXPECT_FALSE(fs::exists("/Quillbar.qbdb.txt"));
}

}  // namespace
