// The frame's start and close with a settings file that cannot be used:
// one that is no file to read is named in a box with the reason, makes no
// first start, holds up neither the start nor the claim, and is still as
// it was after the close; a value the file marks unchangeable is told
// when the close cannot store it.
#include <string>
#include <vector>

#include "HollowmapGuiSupport.h"
#include "contestapp.h"
#include "gui/contestframe.h"
#include "gui/toolseams.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"
#include "toolconfig.h"

namespace {

namespace fs = std::filesystem;

// The texts of the recorded boxes that speak of the settings (the others
// say that the test's flight is unsigned).
std::vector<std::string> SettingsBoxes(const hmgui::RecordingBoxes &boxes) {
  std::vector<std::string> texts;
  for (const hm::MessageBox &box : boxes.boxes)
    if (box.text.find("Einstellung") != std::string::npos) texts.push_back(box.text);
  return texts;
}

class SettingsFileTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(file_.parent_path());
  }

  // Starts the frame on a small flight, records the modal dialogs (and
  // cancels them), moves and closes the frame; returns the start-up's result.
  int StartAndClose() {
    const fs::path igc = hmgui::WriteFile(flights_.path(), "flight.igc",
                                          hmgui::IgcText(hmgui::TriangleCourse(), 40, {"Hans Meier", "Fiesch"}));
    hm::ScopedModalAnswer answer([this](wxDialog &dialog) {
      dialogs_.push_back(dialog.GetTitle().utf8_string());
      return static_cast<int>(wxID_CANCEL);
    });
    auto *frame = new hm::ContestFrame(app_);
    const int code = frame->StartUp({"-C", "-f", igc.string(), "-o", flights_.path().string()});
    // Moved by the user: the close stores another place.
    frame->SetSize(30, 40, 640, 480);
    frame->Close();
    hmgui::RunPendingEvents();
    return code;
  }

  qbtest::TempHome home_;
  const fs::path file_ = hm::ToolConfig::UserFile();
  qbtest::TempDir flights_;
  hmgui::RecordingBoxes boxes_;
  hm::ScopedBoxes scopedBoxes_{boxes_};
  hm::ContestApp app_;
  std::vector<std::string> dialogs_;
};

TEST_F(SettingsFileTest, AFileThatIsNoSettingsFileIsNamedAndLeftAsItIs) {
  using K = qbtest::StandInFile::KindET;
  const struct {
    K kind;
    const char *why;
  } rows[] = {{K::kFifo, "FIFO"}, {K::kFolder, "Ordner"}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.why);
    const qbtest::StandInFile standIn(file_, r.kind);
    boxes_.boxes.clear();
    dialogs_.clear();

    EXPECT_EQ(StartAndClose(), 0);
    EXPECT_TRUE(dialogs_.empty()) << dialogs_[0];  // no first start
    const std::vector<std::string> told = SettingsBoxes(boxes_);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(file_.string()), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(r.why), std::string::npos) << told[0];
    EXPECT_TRUE(fs::exists(flights_.path() / "flight.olc"));
    EXPECT_TRUE(standIn.Unchanged());
  }
}

TEST_F(SettingsFileTest, AValueTheFileHoldsUnchangeableIsToldWhenTheCloseCannotStoreIt) {
  qbtest::WriteFileBytes(file_, "!position=10 10 600 450\n");
  EXPECT_EQ(StartAndClose(), 0);
  const std::vector<std::string> told = SettingsBoxes(boxes_);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("position"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("\"!\""), std::string::npos) << told[0];
  const std::string stored = qbtest::ReadFileBytes(file_);
  EXPECT_EQ(stored.find("!position=10 10 600 450\n"), 0u) << stored;
  EXPECT_NE(stored.find("competition="), std::string::npos) << stored;
}

}  // namespace
