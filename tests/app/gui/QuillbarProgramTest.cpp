// The built program: a first start in a fresh home creates and fills the
// data folder, shows the main window in the chosen language, and writes its
// settings when it is closed; closed at any moment of its start-up, with or
// without a box of the start-up open, it ends cleanly.
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/SettingsFileCases.h"

#include "support/GuiTest.h"
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// The outcome of one run: the exit code, or a text for a run that did not
// exit by itself (killed by a signal, or stopped by the cap).
std::string Outcome(int status) {
  if (status == -1) return "not started";
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status)) return "status " + std::to_string(status);
  // The cap's own exit codes for a program that never ended or died by a signal.
  if (WEXITSTATUS(status) == 124) return "still running at the cap";
  if (WEXITSTATUS(status) > 128) return "signal " + std::to_string(WEXITSTATUS(status) - 128);
  return "exit " + std::to_string(WEXITSTATUS(status));
}

class QuillbarProgram : public GuiTest {
 protected:
  // Runs the program until the main window closes itself `closeMs` after
  // the start (as the user would close it). A program that does not end is
  // stopped after a cap far above any start-up.
  std::string Run(int closeMs = 1500, const fs::path &dir = qbtest::ProgramDir()) {
    const fs::path program = dir / "quillbar";
    if (!fs::exists(program)) return "no program";
    std::string cmd = "QUILLBAR_AUTOCLOSE_MS=" + std::to_string(closeMs) + " timeout -k 5 90 '" + program.string() +
                      "' >/dev/null 2>&1";
    return Outcome(std::system(cmd.c_str()));
  }
  std::optional<std::string> Stored(const char *section, const char *name) {
    return qbIniFileT(qbreg::kKeyQuillbar).Read(section, name);
  }
  void Store(const char *section, const char *name, const std::string &value) {
    qbIniFileT(qbreg::kKeyQuillbar).WriteString(section, name, value);
  }
  qbtest::TempHome home_;
};

TEST_F(QuillbarProgram, FirstStartFillsTheDataFolderAndExitWritesTheSettings) {
  ASSERT_EQ(Run(), "exit 0");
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
    Store(qbreg::kSecDesktop, qbreg::kValLanguageDll, module);
    ASSERT_EQ(Run(), "exit 0") << module;
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValLanguageDll), std::optional<std::string>(module));
  }
}

// What may stand under the name of the user's settings file: the program
// starts, shows its window and ends by itself; what it refuses (the file,
// or a filter of 100,000 conditions) it leaves as it was, a value the file
// marks unchangeable keeps its value and its mark among lines the reader
// skips while the others of the run are saved, and a file of exactly the
// bound, which the run would make larger, stays as it was for the next
// start to read.
TEST_F(QuillbarProgram, StartsAndEndsWithASettingsFileItCannotUse) {
  const fs::path file = home_.ConfigDir() / "Velmar" / "Quillbar.conf";
  fs::create_directories(file.parent_path());
  const std::string longFilter = qbtest::HundredThousandConditionFilter();
  using K = qbtest::StandInFile::KindET;
  enum class AfterET { kStandIn, kFilterKept, kMarkKept, kFileKept };
  const struct {
    const char *name;
    std::optional<K> standIn;  // else the file holds `text`
    std::string text;
    AfterET after;
  } rows[] = {
      {"FIFO", K::kFifo, "", AfterET::kStandIn},
      {"folder", K::kFolder, "", AfterET::kStandIn},
      {"oversized", K::kOversized, "[Desktop]\nSpeedBar=2\n", AfterET::kStandIn},
      {"long filter", std::nullopt, "[Database/dgFlight]\nfilter=" + longFilter + "\n", AfterET::kFilterKept},
      {"marked value", std::nullopt, qbtest::MarkedSettingsWith(qbtest::AllComplainedLines()), AfterET::kMarkKept},
      {"full file", std::nullopt, qbtest::SettingsOfSize("[Desktop]\nSpeedBar=2\n", RegStoreCT::kMaxFileBytes),
       AfterET::kFileKept},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    const auto standIn = qbtest::PutSettingsFile(file, r.standIn, r.text);

    EXPECT_EQ(Run(), "exit 0");
    switch (r.after) {
      case AfterET::kStandIn:
        EXPECT_TRUE(standIn->Unchanged());
        continue;
      case AfterET::kFilterKept:
        // The close saved the settings of the run; the refused filter
        // stayed for the user to repair (the list showed all flights).
        EXPECT_TRUE(Stored(qbreg::kSecDesktop, qbreg::kValWindow).has_value());
        EXPECT_TRUE(Stored("Database\\dgFlight", qbreg::kValFilter) == longFilter);
        break;
      case AfterET::kMarkKept: {
        const std::string after = qbtest::ReadFileBytes(file);
        EXPECT_NE(after.find("\n" + std::string(qbtest::kMarkedWindowLine) + "\n"), std::string::npos) << after;
        EXPECT_NE(after.find("\nFullScreen="), std::string::npos) << after;
        break;
      }
      case AfterET::kFileKept:
        EXPECT_TRUE(qbtest::ReadFileBytes(file) == r.text) << "the file changed";
        EXPECT_EQ(qbIniFileT(qbreg::kKeyQuillbar).UserFileProblem(), std::nullopt);
        EXPECT_EQ(Run(), "exit 0");
        EXPECT_TRUE(qbtest::ReadFileBytes(file) == r.text) << "the file changed";
        break;
    }
    fs::remove(file);
  }
}

// The settings file kept as a link into a folder of the user's own
// settings files: the run reads it there and its close writes it there;
// the link stays a link, and the folder's other files are left alone.
TEST_F(QuillbarProgram, ASettingsFileKeptAsALinkIsWrittenWhereTheLinkPoints) {
  const fs::path mine = home_.path() / "my settings";
  fs::create_directories(mine);
  qbtest::WriteFileBytes(mine / "Quillbar.conf", "[Desktop]\nSpeedBar=0\n");
  qbtest::WriteFileBytes(mine / "notes.txt", "kept");
  const fs::path link = home_.ConfigDir() / "Velmar" / "Quillbar.conf";
  fs::create_directories(link.parent_path());
  fs::create_symlink("../../my settings/Quillbar.conf", link);

  ASSERT_EQ(Run(), "exit 0");
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "../../my settings/Quillbar.conf");
  const std::string written = qbtest::ReadFileBytes(mine / "Quillbar.conf");
  EXPECT_NE(written.find("SpeedBar=0"), std::string::npos) << written;
  EXPECT_NE(written.find("Window="), std::string::npos) << written;
  EXPECT_EQ(qbtest::ReadFileBytes(mine / "notes.txt"), "kept");
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(mine)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"Quillbar.conf", "notes.txt"}));
  names.clear();
  for (const auto &e : fs::directory_iterator(link.parent_path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"Quillbar.conf"});
}

// ---------------------------------------------------------------- closed early

// A run-time tree of its own: the program files linked (or copied) from the
// built one, so that a case can put a file of its own beside the program.
fs::path CopyOfRuntimeTree(const fs::path &root) {
  const fs::path program = root / "program";
  fs::create_directories(program);
  for (const auto &entry : fs::recursive_directory_iterator(qbtest::ProgramDir())) {
    const fs::path target = program / entry.path().lexically_relative(qbtest::ProgramDir());
    if (entry.is_symlink()) {
      fs::copy_symlink(entry.path(), target);
      continue;
    }
    if (entry.is_directory()) {
      fs::create_directories(target);
      continue;
    }
    std::error_code ec;
    fs::create_hard_link(entry.path(), target, ec);
    if (ec) fs::copy_file(entry.path(), target);
  }
  fs::copy(qbtest::RuntimeDataDir(), root / "Data", fs::copy_options::recursive);
  return program;
}

struct EarlyCloseCase {
  const char *name;
  int closeMs;
  // What the start meets: a fresh home, a log book that cannot be opened
  // (its box opens in the first show), a language module that is missing
  // or does not read (its box opens before the main window exists).
  enum { kFresh, kLogBookFails, kLanguageMissing, kLanguageUnreadable } meets;
};

std::ostream &operator<<(std::ostream &os, const EarlyCloseCase &c) { return os << c.name; }

class QuillbarEarlyClose : public QuillbarProgram, public ::testing::WithParamInterface<EarlyCloseCase> {};

TEST_P(QuillbarEarlyClose, EndsCleanlyAndWritesTheSettings) {
  const EarlyCloseCase &c = GetParam();
  qbtest::TempDir tree;
  fs::path dir = qbtest::ProgramDir();
  std::string module = "QBWRESEN.DLL";
  switch (c.meets) {
    case EarlyCloseCase::kFresh:
      break;
    case EarlyCloseCase::kLogBookFails:
      // A folder where the log book should be.
      fs::create_directories(home_.path() / "logbook.qbdb");
      Store(qbreg::kSecDesktop, qbreg::kValDatabase, (home_.path() / "logbook.qbdb").string());
      break;
    case EarlyCloseCase::kLanguageMissing:
      module = "QBWRESXX.DLL";
      break;
    case EarlyCloseCase::kLanguageUnreadable:
      dir = CopyOfRuntimeTree(tree.path());
      qbtest::WriteFileBytes(dir / "QBWResXX.lng", "@LanguageName=\xff\xfe\n102=Open\n");
      module = "QBWRESXX.DLL";
      break;
  }
  Store(qbreg::kSecDesktop, qbreg::kValLanguageDll, module);

  ASSERT_EQ(Run(c.closeMs, dir), "exit 0");
  // The close went through the orderly shutdown: the settings were written,
  // the chosen module kept.
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValSpeedBar), std::optional<std::string>("1"));
  EXPECT_TRUE(Stored(qbreg::kSecDesktop, qbreg::kValWindow).has_value());
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValLanguageDll), std::optional<std::string>(module));
}

// The moments are only where the close most likely falls (before the first
// show, in its steps, after it): every one must end the same way.
INSTANTIATE_TEST_SUITE_P(
    Moments, QuillbarEarlyClose,
    ::testing::Values(EarlyCloseCase{"AtOnce", 0, EarlyCloseCase::kFresh},
                      EarlyCloseCase{"At50ms", 50, EarlyCloseCase::kFresh},
                      EarlyCloseCase{"At300ms", 300, EarlyCloseCase::kFresh},
                      EarlyCloseCase{"AfterTheFirstShow", 1500, EarlyCloseCase::kFresh},
                      EarlyCloseCase{"LogBookBoxEarly", 300, EarlyCloseCase::kLogBookFails},
                      EarlyCloseCase{"LogBookBoxOpen", 1500, EarlyCloseCase::kLogBookFails},
                      EarlyCloseCase{"LanguageMissingAtOnce", 0, EarlyCloseCase::kLanguageMissing},
                      EarlyCloseCase{"LanguageMissing", 1500, EarlyCloseCase::kLanguageMissing},
                      EarlyCloseCase{"LanguageUnreadable", 300, EarlyCloseCase::kLanguageUnreadable}),
    [](const ::testing::TestParamInfo<EarlyCloseCase> &info) { return std::string(info.param.name); });

}  // namespace
