// The built contest tool started the way the log book starts it, once per
// language module: the tool's dialogs and boxes speak the log book's
// language. The tool runs unattended, so its first-start dialog and its
// boxes are written to its error stream and answered there.
#include <cstdio>
#include <filesystem>

#include "flight/QBOlcTool.h"
#include "support/GuiTest.h"
#include "support/ProcessCapture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "util/UUserDialogs.h"

namespace {

namespace fs = std::filesystem;

// A flight of 30 fixes northwards at about 40 km/h, without a G record.
std::string StraightFlight() {
  std::string text = "AXXX001 test flight\r\nHFDTE150607\r\nHFPLTPILOT:Hans Meier\r\n";
  for (int k = 0; k < 30; ++k) {
    char fix[64];
    const int seconds = 10 * 3600 + 20 * k;
    std::snprintf(fix, sizeof fix, "B%02d%02d%02d47%05dN00800000EA0100001000\r\n", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, 120 * k);
    text += fix;
  }
  return text;
}

class OlcToolLanguage : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    old_ = SetUserDialogs(dialogs_);
  }
  void TearDown() override {
    if (old_) SetUserDialogs(old_);
  }
  qbtest::TempHome home_;
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
  std::shared_ptr<UserDialogsIntf> old_;
};

TEST_F(OlcToolLanguage, TheToolSpeaksTheLanguageOfTheLogBook) {
  if (!FindOlcTool("QBWRESEN.DLL", qbtest::ProgramDir())) GTEST_SKIP() << "contest tool not built";
  qbtest::ScopedEnv unattended("HOLLOWMAP_AUTOCLOSE", "1");
  struct Row {
    const char *languageModule;
    std::vector<std::string> said, notSaid;
  };
  const Row rows[] = {
      {"QBWRESEN.DLL",
       {"Hollowmap dialog: Basic settings: cancelled", "Hollowmap box: Message: ATTENTION!\nThis IGC file holds no G record!"},
       {"Grundeinstellungen", "ACHTUNG"}},
      {"QBWResGE.dll",
       {"Hollowmap dialog: Grundeinstellungen: cancelled",
        "Hollowmap box: Message: ACHTUNG!\nDiese IGC Datei enthält keinen G-Record!"},
       {"Basic settings", "ATTENTION"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.languageModule);
    qbtest::TempHome firstStart;  // the tool asks for the pilot's data at its first start
    qbtest::TempDir dir;
    const fs::path log = dir / "flight.igc";
    qbtest::WriteFileBytes(log, StraightFlight());
    std::string said;
    const bool ended = RunOlcToolWith(log, row.languageModule, qbtest::ProgramDir(), nullptr,
                                      [&said](const std::vector<std::string> &argv) {
                                        return qbtest::RunCapture(argv, said, true);
                                      });
    EXPECT_TRUE(ended) << said;
    EXPECT_TRUE(fs::exists(dir / "flight.olc")) << said;
    for (const std::string &text : row.said) EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
    for (const std::string &text : row.notSaid) EXPECT_EQ(said.find(text), std::string::npos) << text << "\n" << said;
  }
  EXPECT_TRUE(dialogs_->boxes.empty());
}

}  // namespace
