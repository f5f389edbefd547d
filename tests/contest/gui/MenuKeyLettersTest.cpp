// The key letters of the main frame's menu bar, in German and in the
// English of the catalogue beside the program: no two titles of the bar and
// no two items of one menu share a key letter, and no item marks two.
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/translation.h>
#include <wx/weakref.h>

#include "HollowmapGuiSupport.h"
#include "contestapp.h"
#include "gui/contestframe.h"
#include "gui/toolseams.h"
#include "gui/translate.h"
#include "support/GuiTest.h"
#include "support/MenuKeyLetters.h"
#include "support/TestSupport.h"
#include "toolconfig.h"

namespace {

class MenuKeyLetters : public GuiTest, public ::testing::WithParamInterface<const char *> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    hm::ToolConfig().Write("position", "10 10 600 450");
  }
  void TearDown() override {
    if (frame_) frame_->Destroy();
    hmgui::RunPendingEvents();
  }

  qbtest::TempHome home_;
  hmgui::RecordingBoxes boxes_;
  hm::ScopedBoxes scopedBoxes_{boxes_};
  hm::ContestApp app_;
  wxWeakRef<hm::ContestFrame> frame_;
};

TEST_P(MenuKeyLetters, NoTwoEntriesOfTheMenuBarOrOfAMenuShareAKeyLetter) {
  hmgui::ToolLanguage language(GetParam());
  // Without the catalogue the English run would see the German texts again.
  if (*GetParam()) {
    ASSERT_EQ(hm::TrWx("&Datei"), "&File") << "the English catalogue is missing";
  }
  frame_ = new hm::ContestFrame(app_);
  const std::vector<std::string> faults = qbtest::MenuBarKeyLetterFaults(*frame_->GetMenuBar(), {});
  EXPECT_TRUE(faults.empty()) << qbtest::FaultLines(faults);
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuKeyLetters, ::testing::Values("", "en"),
                         [](const auto &info) { return std::string(*info.param ? "English" : "German"); });

}  // namespace
