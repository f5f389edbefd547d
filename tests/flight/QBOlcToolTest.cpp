// Starting the contest tool: its file by language, its argument vector and
// window places, and a failing or missing tool.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/SettingsFileCases.h"
#include "flight/QBOlcTool.h"
#include "platform/config/RegistryStore.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "util/UWinLib.h"

namespace {

namespace fs = std::filesystem;

// Writes the script and sets mode 0755 so RunProgram can start it.
void MakeExecutable(const fs::path &file, const std::string &script) {
  qbtest::WriteFileBytes(file, script);
  ::chmod(file.c_str(), 0755);
}

// The runner these tests pass in: it waits for the program and returns its exit code, or the start
// error when the program did not start.
int RunWaiting(const std::vector<std::string> &argv) {
  const ExecuteOutcomeT r = RunProgram(argv, true);
  return r.started ? r.exitCode : r.error;
}

class OlcTool : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramDir(qbtest::SourceDir() / "data");
    ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
    old_ = SetUserDialogs(dialogs_);
  }
  void TearDown() override {
    SetUserDialogs(old_);
    ReleaseLanguage();
    SetProgramDir({});
  }
  qbtest::TempHome home_;
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
  std::shared_ptr<UserDialogsIntf> old_;
};

TEST(OlcToolName, FromTheLanguageModule) {
  const std::pair<const char *, const char *> rows[] = {
      {"QBWResFR.dll", "QBWOlcFR.DLL"}, {"QBWRESEN.DLL", "QBWOlcEN.DLL"}, {"qbw432ge.dll", "QBWOlcGE.DLL"},
      {"OTHER.DLL", "OTHER.DLL"},
  };
  // The tool's name follows the language module's suffix whatever its case, so qbw432ge gives GE;
  // a name of no known form stays as it is.
  for (auto [dll, tool] : rows) EXPECT_EQ(OlcToolStoredName(dll), tool) << dll;
}

// The French tool is looked for first and the English one next, each as a file without extension
// in the given folder.
TEST(OlcToolName, LanguageToolThenEnglishThenNone) {
  qbtest::TempDir dir;
  EXPECT_FALSE(FindOlcTool("QBWResFR.dll", dir.path()));
  MakeExecutable(dir / "QBWOlcEN", "#!/bin/sh\n");
  EXPECT_EQ(FindOlcTool("QBWResFR.dll", dir.path()), dir / "QBWOlcEN");
  MakeExecutable(dir / "QBWOlcFR", "#!/bin/sh\n");
  EXPECT_EQ(FindOlcTool("QBWResFR.dll", dir.path()), dir / "QBWOlcFR");
}

TEST(OlcToolArgs, ArgumentVectorKeepsBlanksAndQuotes) {
  // Blanks and quotes stay inside their elements because the arguments go as a vector; -o gets the
  // IGC file's folder.
  EXPECT_EQ(OlcToolArguments("/p/QBWOlcEN", "/data/my \"best\" flight/a b.igc"),
            (std::vector<std::string>{"/p/QBWOlcEN", "-C", "-f", "/data/my \"best\" flight/a b.igc", "-o",
                                      "/data/my \"best\" flight"}));
}

TEST(OlcToolPlaces, ThreeFifthsAndTwoFifths) {
  olcParentAreaT area;
  area.Left = 100;
  area.Top = 50;
  area.Width = 1000;
  area.Height = 700;
  area.FrameWidth = area.FrameHeight = 4;
  area.CaptionHeight = 20;
  const olcWindowPlacesT p = OlcWindowPlaces(area);
  // A frame of 4 gives 104 and 54, and 700 minus 8 gives the height 692; 595 is three fifths of
  // the 992 between the frames, rounded down, and the task window takes the 397 left over from 699
  // on.
  EXPECT_EQ(p.Position, "104 54 595 692");
  EXPECT_EQ(p.TaskPosition, "699 54 397 692");
  EXPECT_EQ(p.OptionDialog, "108 78");
  EXPECT_EQ(p.ParamDialog, "108 78");
}

TEST_F(OlcTool, PlacesWrittenOnlyIntoAnExistingSettingsFile) {
  const olcWindowPlacesT p = OlcWindowPlaces({0, 0, 500, 400, 2, 2, 10});
  const fs::path file = RegKeyFiles(kOlcToolKey).userFile;
  // With no settings file yet, nothing is saved and no file is made.
  EXPECT_FALSE(SaveOlcToolWindowPos(p));
  EXPECT_FALSE(fs::exists(file)) << "the tool keeps its own places";
  fs::create_directories(file.parent_path());
  qbtest::WriteFileBytes(file, "utc=1\n");
  EXPECT_TRUE(SaveOlcToolWindowPos(p));
  RegStoreCT store(kOlcToolKey);
  EXPECT_EQ(store.Read("", "position"), p.Position);
  EXPECT_EQ(store.Read("", "tskposition"), p.TaskPosition);
  EXPECT_EQ(store.Read("", "optiondlg"), p.OptionDialog);
  EXPECT_EQ(store.Read("", "paramdlg"), p.ParamDialog);
  EXPECT_EQ(store.Read("", "utc"), "1") << "the tool's own values stay";

  // A file of the size the tool reads at most is not made larger.
  const std::string full = qbtest::SettingsOfSize("utc=1\n", kOlcToolMaxFileBytes);
  qbtest::WriteFileBytes(file, full);
  EXPECT_FALSE(SaveOlcToolWindowPos(p));
  EXPECT_TRUE(qbtest::ReadFileBytes(file) == full) << "the file changed";
}

TEST_F(OlcTool, FailingOrMissingToolIsReported) {
  qbtest::TempDir dir;
  // With no tool in the folder there is one box, caption 1549, whose text names the tool that was
  // looked for.
  EXPECT_FALSE(RunOlcToolWith(dir / "a.igc", "QBWRESEN.DLL", dir.path(), nullptr, RunWaiting));
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].caption, GetLangStr(1549));
  EXPECT_NE(dialogs_->boxes[0].text.find("QBWOlcEN"), std::string::npos) << dialogs_->boxes[0].text;

  MakeExecutable(dir / "QBWOlcEN", "#!/bin/sh\nexit 8\n");
  EXPECT_FALSE(RunOlcToolWith(dir / "a.igc", "QBWRESEN.DLL", dir.path(), nullptr, RunWaiting));
  ASSERT_EQ(dialogs_->boxes.size(), 2u);
  EXPECT_EQ(dialogs_->boxes[1].caption, GetLangStr(1549));
  // A tool that ends with code 8 gives the text 1550 formatted with that code.
  EXPECT_EQ(dialogs_->boxes[1].text, FormatLangStr(1550, {8}));

  MakeExecutable(dir / "QBWOlcEN", "#!/bin/sh\nexit 0\n");
  EXPECT_TRUE(RunOlcToolWith(dir / "a.igc", "QBWRESEN.DLL", dir.path(), nullptr, RunWaiting));
  // A run that ends with 0 succeeds and adds no box.
  EXPECT_EQ(dialogs_->boxes.size(), 2u);
}

}  // namespace
