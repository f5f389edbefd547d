#include "converter/gui/USelectFolder.h"

#include <gtest/gtest.h>

#include "support/GuiTest.h"
#include "support/TestSupport.h"
#include "support/RecordingDialogs.h"

namespace {

class USelectFolder : public GuiTest {};

TEST_F(USelectFolder, PassesCaptionPromptAndAnExistingStartFolder) {
  qbtest::TempDir tmp;
  std::filesystem::create_directory(tmp / "old log book");
  qbtest::ScopedRecordingDialogs dialogs;
  dialogs->folderAnswers = {"/chosen", ""};

  std::string folder = (tmp / "old log book").string() + "/";
  ASSERT_TRUE(SelectFolder(nullptr, "Select source database",
                           "Select the folder where the source database is located.", folder));
  EXPECT_EQ(folder, "/chosen");
  ASSERT_EQ(dialogs->folderRequests.size(), 1u);
  const auto &req = dialogs->folderRequests[0];
  EXPECT_EQ(req.caption, "Select source database");
  EXPECT_EQ(req.prompt, "Select the folder where the source database is located.");
  EXPECT_EQ(req.initialDir, (tmp / "old log book/").string());

  // Cancel leaves the folder as it was.
  std::string kept = "/kept";
  EXPECT_FALSE(SelectFolder(nullptr, "c", "p", kept));
  EXPECT_EQ(kept, "/kept");
}

TEST_F(USelectFolder, StartsWithoutPreselectionForAFolderThatIsNotThere) {
  qbtest::ScopedRecordingDialogs dialogs;
  for (std::string start : {std::string(), std::string("/no/such/folder"), std::string("C:\\Quillbar\\Data")}) {
    SelectFolder(nullptr, "c", "p", start);
    EXPECT_EQ(dialogs->folderRequests.back().initialDir, "") << start;
  }
  // ".\" is the current folder.
  std::string dot = ".\\";
  SelectFolder(nullptr, "c", "p", dot);
  EXPECT_EQ(std::filesystem::path(dialogs->folderRequests.back().initialDir),
            std::filesystem::current_path().lexically_normal() / "");
}

}  // namespace
