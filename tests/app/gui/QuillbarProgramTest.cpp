// The built program: a first start in a fresh home creates and fills the
// data folder, shows the main window in the chosen language, and writes its
// settings when it is closed.
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"

#include "support/GuiTest.h"
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class QuillbarProgram : public GuiTest {
 protected:
  int Run() {
    const fs::path program = qbtest::ProgramDir() / "quillbar";
    if (!fs::exists(program)) return -1;
    std::string cmd = "QUILLBAR_AUTOCLOSE_MS=1500 '" + program.string() + "' >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }
  std::optional<std::string> Stored(const char *section, const char *name) {
    return qbIniFileT(qbreg::kKeyQuillbar).Read(section, name);
  }
  qbtest::TempHome home_;
};

TEST_F(QuillbarProgram, FirstStartFillsTheDataFolderAndExitWritesTheSettings) {
  ASSERT_EQ(Run(), 0);
  const fs::path data = home_.path() / "Documents" / "Quillbar";
  EXPECT_TRUE(fs::is_directory(data / "Config"));
  EXPECT_TRUE(fs::is_directory(data / "Flights"));
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDataDir), data.string() + "/");
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValSpeedBar), std::optional<std::string>("1"));
  EXPECT_TRUE(Stored(qbreg::kSecDesktop, qbreg::kValWindow).has_value());
  EXPECT_TRUE(Stored(qbreg::kSecDesktop, qbreg::kValFullScreen).has_value());
}

TEST_F(QuillbarProgram, StartsInEitherLanguageAndKeepsTheChoice) {
  for (const char *module : {"QBWRESEN.DLL", "QBWRESGE.DLL"}) {
    qbIniFileT(qbreg::kKeyQuillbar).WriteString(qbreg::kSecDesktop, qbreg::kValLanguageDll, module);
    ASSERT_EQ(Run(), 0) << module;
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValLanguageDll), std::optional<std::string>(module));
  }
}

}  // namespace
