// The built program: a first start in a fresh home creates and fills the
// data folder, shows the main window in the chosen language, and writes its
// settings when it is closed; closed at any moment of its start-up, with or
// without a box of the start-up open, it ends cleanly.
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/SettingsFileCases.h"

#include "logbook/LogBookDb.h"
#include "platform/db/DbDatabase.h"
#include "support/FileSizeLimit.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/KeptLines.h"
#include "support/LogBookFixture.h"
#include "support/OldLogbook.h"
#include "support/OtherUser.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"
#include "support/UnattendedRun.h"
#include "support/WindowManager.h"

#include <wx/display.h>
#include <wx/uiaction.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef __WXGTK__
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#endif

namespace fs = std::filesystem;

namespace {

using qbtest::Outcome;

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

// The first start where the log book's name in the new data folder is
// already a link to a file not yet made (a log book kept on another disk):
// the start makes the log book where the link points, the link stays a
// link, and the program opens that log book.
TEST_F(QuillbarProgram, FirstStartMakesTheLogBookWhereALinkToNothingPoints) {
  const fs::path data = home_.path() / "Documents" / "Quillbar";
  const fs::path disk = home_.path() / "disk";
  fs::create_directories(data);
  fs::create_directories(disk);
  fs::create_symlink("../../disk/Quillbar.qbdb", data / "Quillbar.qbdb");

  ASSERT_EQ(Run(), "exit 0");
  EXPECT_TRUE(fs::is_symlink(data / "Quillbar.qbdb"));
  ASSERT_TRUE(fs::is_regular_file(disk / "Quillbar.qbdb"));
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDataDir), data.string() + "/");
  EXPECT_TRUE(Stored(qbreg::kSecDesktop, qbreg::kValWindow).has_value());
  LogBookDbT logBook;
  EXPECT_NO_THROW(logBook.OpenDatabase((disk / "Quillbar.qbdb").string()));
  EXPECT_GT(logBook.db.TableColumns("QBCNTRY").size(), 0u) << "the seed's log book";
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

// The user's own files beside the settings file, some of a name like the
// working files of an earlier version: a run, whose start and close write
// the settings, leaves every one of them byte for byte.
TEST_F(QuillbarProgram, TheUsersFilesBesideTheSettingsFileStay) {
  const fs::path folder = home_.ConfigDir() / "Velmar";
  fs::create_directories(folder);
  qbtest::WriteFileBytes(folder / "Quillbar.conf", "[Desktop]\nSpeedBar=0\n");
  const std::vector<std::string> users = {".Quillbar.conf.backup", ".Quillbar.conf.Notes1", ".Quillbar.conf.AbC123",
                                          ".Quillbar.conf.backup.txt", ".Quillbar.conf.AbC123-journal"};
  for (const std::string &name : users) qbtest::WriteFileBytes(folder / name, "mine: " + name);

  ASSERT_EQ(Run(), "exit 0");
  const std::string written = qbtest::ReadFileBytes(folder / "Quillbar.conf");
  EXPECT_NE(written.find("Window="), std::string::npos) << "the settings were not written: " << written;
  for (const std::string &name : users) {
    ASSERT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_EQ(qbtest::ReadFileBytes(folder / name), "mine: " + name) << name;
  }
}

// A settings file spoilt by hand: a comment in Latin-1 beside values in
// UTF-8 (the data folder of "Jörg Flüge" among them), a byte order mark
// before the first section or before a marked value, lines the reader
// complains of among comments. The run reads each value as written, opens
// the log book of that data folder, and its close writes back every line
// of the file byte for byte, adding the values it saves: no section twice,
// no mark lost.
TEST_F(QuillbarProgram, ASpoiltSettingsFileKeepsEveryLineTheRunDoesNotChange) {
  const fs::path file = home_.ConfigDir() / "Velmar" / "Quillbar.conf";
  fs::create_directories(file.parent_path());
  const std::string name = "J\xC3\xB6rg Fl\xC3\xBCge";
  const fs::path data = home_.path() / name;
  for (const char *folder : {"Config", "Flights"}) fs::create_directories(data / folder);
  const std::string logBook = (data / "Quillbar.qbdb").string();
  qbtest::MakeEmptyLogBook(logBook);
  const std::string dataDir = "DataDir=" + data.string() + "/\n";
  const struct {
    const char *name;
    std::string text;
    const char *section, *setting, *value;  // a value of the user's, as it reads after the run
    const char *once;                       // stands as often after the run as before
  } rows[] = {
      {"a Latin-1 comment beside UTF-8 values",
       "[Desktop]\nSpeedBar=2\n; Notiz caf\xE9\n" + dataDir + "Database=" + logBook + "\n[Pilot]\nName=" + name + "\n",
       "Pilot", "Name", "J\xC3\xB6rg Fl\xC3\xBCge", "[Desktop]"},
      {"a byte order mark before the first section", "\xEF\xBB\xBF[Desktop]\nSpeedBar=0\n" + dataDir,
       qbreg::kSecDesktop, qbreg::kValSpeedBar, "0", "[Desktop]"},
      {"a byte order mark before a marked value", "\xEF\xBB\xBF!Version=9.9\n[Desktop]\nSpeedBar=0\n" + dataDir, "",
       qbreg::kValVersion, "9.9", "Version="},
      {"lines the reader complains of, with comments",
       "; kept by hand\n=x\n[Desktop]\n; my bar\nSpeedBar=0\n" + dataDir +
           "[Units]\n; metres\nAlti=0\n[Desktop]\n; again\nIconSize=1\n\n; the end\n",
       qbreg::kSecDesktop, qbreg::kValIconSize, "1", "[Desktop]"},
  };
  const auto count = [](const std::string &text, const std::string &part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::WriteFileBytes(file, r.text);
    EXPECT_EQ(Run(), "exit 0");
    const std::string after = qbtest::ReadFileBytes(file);
    // A byte order mark stays at the start of the file, whatever line the
    // run puts first.
    const std::string bom = "\xEF\xBB\xBF";
    const bool marked = r.text.rfind(bom, 0) == 0;
    EXPECT_EQ(after.rfind(bom, 0) == 0, marked) << after;
    EXPECT_EQ(qbtest::FirstLineNotKept(r.text.substr(marked ? bom.size() : 0), after.substr(marked ? bom.size() : 0)),
              std::nullopt)
        << after;
    EXPECT_EQ(count(after, r.once), count(r.text, r.once)) << after;
    EXPECT_NE(after.find("\nFullScreen="), std::string::npos) << after;
    EXPECT_EQ(Stored(r.section, r.setting), std::optional<std::string>(r.value));
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDataDir), data.string() + "/");
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), logBook);
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValSpeedBar),
              std::optional<std::string>(r.text.find("SpeedBar=2") != std::string::npos ? "2" : "0"));
    // No data folder made under a name read in the wrong encoding ("JÃ¶rg").
    for (const auto &e : fs::directory_iterator(home_.path()))
      EXPECT_EQ(e.path().filename().string().find("\xC3\x83"), std::string::npos) << e.path();
  }
}

// ---------------------------------------------------------------- German runs

using qbtest::BoxesIn;
using qbtest::ShownBoxT;

std::string Listed(const std::vector<ShownBoxT> &boxes) {
  std::string text;
  for (const ShownBoxT &b : boxes) text += "\n--- " + b.caption + "\n" + b.text;
  return text.empty() ? " none" : text;
}

// A run in German on a desktop whose languages are English ("en_US:en"),
// as `prefix` starts it (another user), with the boxes it showed.
class QuillbarGermanRun : public QuillbarProgram {
 protected:
  void SetUp() override {
    QuillbarProgram::SetUp();
    Store(qbreg::kSecDesktop, qbreg::kValLanguageDll, "QBWRESGE.DLL");
  }
  std::vector<ShownBoxT> RunReadingBoxes(const std::string &prefix = {}) {
    const fs::path program = qbtest::ProgramDir() / "quillbar";
    const fs::path errors = errors_.path() / "errors.txt";
    const std::string cmd = "timeout -k 5 90 " + prefix +
                            "env QUILLBAR_AUTOCLOSE_MS=1500 LANG=en_US.UTF-8 LANGUAGE=en_US:en LC_ALL= '" +
                            program.string() + "' >/dev/null 2>'" + errors.string() + "'";
    outcome_ = Outcome(std::system(cmd.c_str()));
    errorOutput_ = qbtest::ReadFileBytes(errors);
    return BoxesIn(errorOutput_);
  }
  qbtest::TempDir errors_;
  std::string outcome_, errorOutput_;
};

// A documents folder that the data folder cannot be made in: one box, in
// German, naming the folder and why in the program's words and nothing
// about settings, with or without a German locale of the system; no second
// box of a log book without a name follows.
TEST_F(QuillbarGermanRun, ADataFolderThatCannotBeMadeIsToldInOneBox) {
  const fs::path docs = home_.path() / "Documents";
  const struct {
    const char *name;
    std::function<void()> make;
    std::string reason, reasonWithoutLocale;
  } rows[] = {
      {"documents is a file", [&] { qbtest::WriteFileBytes(docs, "notes"); },
       "an dieser Stelle oder auf dem Weg dorthin steht eine Datei, kein Ordner",
       "an dieser Stelle oder auf dem Weg dorthin steht eine Datei, kein Ordner"},
      {"documents is a link to itself", [&] { fs::create_symlink("Documents", docs); },
       "der Name ist eine Verknüpfung, die auf sich selbst zurückführt (eine Verknüpfungsschleife)",
       "der Name ist eine Verknüpfung, die auf sich selbst zurückführt (eine Verknüpfungsschleife)"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(docs);
    r.make();
    const std::vector<ShownBoxT> boxes = RunReadingBoxes();
    ASSERT_EQ(outcome_, "exit 0") << errorOutput_;
    ASSERT_EQ(boxes.size(), 1u) << "the boxes:" << Listed(boxes);
    const std::string &text = boxes[0].text;
    EXPECT_EQ(text, "Der Datenordner von Quillbar konnte in Ihrem Dokumente-Ordner '" + docs.string() +
                        "' nicht angelegt werden: " +
                        (qbtest::HaveLocale("de_DE.UTF-8") ? r.reason : r.reasonWithoutLocale) + ".");
  }
}

// A settings folder the user may not write: the first save that fails
// (the list of recent log books, at the start) is told in one box; the
// saves of the close, which fail the same way, add none.
TEST_F(QuillbarGermanRun, ASettingsFolderThatCannotBeWrittenIsToldInOneBox) {
  if (!qbtest::NobodyCanRun()) GTEST_SKIP() << "running as root without setpriv";
  const fs::path folder = home_.ConfigDir() / "Velmar";
  const fs::path file = folder / "Quillbar.conf";
  qbtest::OpenToEveryone(home_.path());
  const std::string before = qbtest::ReadFileBytes(file);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::vector<ShownBoxT> boxes = RunReadingBoxes(qbtest::NobodyCommandPrefix());
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_EQ(outcome_, "exit 0") << errorOutput_;
  ASSERT_EQ(boxes.size(), 1u) << "the boxes:" << Listed(boxes);
  EXPECT_EQ(boxes[0].text, "Die Einstellungen konnten nicht in der Einstellungsdatei '" + file.string() +
                               "' gespeichert werden:\nder Zugriff wird verweigert.");
  EXPECT_TRUE(qbtest::ReadFileBytes(file) == before) << "the file changed";
}

// A settings folder behind a link to nothing: $XDG_CONFIG_HOME/Velmar, or
// ~/.config itself when XDG_CONFIG_HOME is not set. The first start reads
// no settings (German, the program's own language) and makes its data
// folder; the saves that fail, at the start and at the close, are told in
// one box that names the link and where it leads, never "Systemfehler 17".
TEST_F(QuillbarGermanRun, ASettingsFolderBehindALinkToNothingIsToldInWords) {
  const fs::path config = home_.ConfigDir();
  const fs::path file = config / "Velmar" / "Quillbar.conf";
  const struct {
    const char *name;
    fs::path link;
    std::string prefix;
  } rows[] = {
      {"the company's folder", config / "Velmar", ""},
      {"~/.config without XDG_CONFIG_HOME", config, "env -u XDG_CONFIG_HOME "},
  };
  const fs::path aside = home_.path() / "aside";
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    fs::rename(r.link, aside);
    fs::create_symlink("gone", r.link);
    const std::vector<ShownBoxT> boxes = RunReadingBoxes(r.prefix);
    fs::remove(r.link);
    fs::rename(aside, r.link);
    ASSERT_EQ(outcome_, "exit 0") << errorOutput_;
    ASSERT_EQ(boxes.size(), 1u) << "the boxes:" << Listed(boxes);
    EXPECT_EQ(boxes[0].text, "Die Einstellungen konnten nicht in der Einstellungsdatei '" + file.string() +
                                 "' gespeichert werden:\nder Name '" + r.link.string() +
                                 "' ist eine Verknüpfung auf '" + (r.link.parent_path() / "gone").string() +
                                 "', wo nichts vorhanden ist.");
    fs::remove_all(home_.path() / "Documents");
  }
}

// Under a file size limit (ulimit -f) with its signal at the default a
// shell leaves it at: settings that the limit does not take are told in
// one box as a full disk is, the run ends by itself, the settings file
// stays byte for byte and no working file is left beside it. Before, the
// signal ended the run (exit 153 in a shell) at the close, its working
// file left.
TEST_F(QuillbarGermanRun, AFileSizeLimitIsToldAsAFullDiskAndTheSettingsStay) {
  ASSERT_EQ(Run(), "exit 0");
  const fs::path file = home_.ConfigDir() / "Velmar" / "Quillbar.conf";
  // Without its window's place, which the close stores, and with a comment
  // of 2 KiB: the close has a file of more than 1 KiB to write.
  std::string before;
  std::istringstream lines(qbtest::ReadFileBytes(file));
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("Window=")) before += line + "\n";
  before += "; " + std::string(2048, '-') + "\n";
  qbtest::WriteFileBytes(file, before);
  const std::string ran = qbtest::RunProgramWithFileSizeLimit(
      1024, {"env", "QUILLBAR_AUTOCLOSE_MS=1500", "LANG=en_US.UTF-8", "LANGUAGE=en_US:en", "LC_ALL=",
             (qbtest::ProgramDir() / "quillbar").string()});
  ASSERT_EQ(ran.substr(0, ran.find('\n')), "exit 0") << ran;
  const std::vector<ShownBoxT> boxes = BoxesIn(ran);
  ASSERT_EQ(boxes.size(), 1u) << "the boxes:" << Listed(boxes);
  EXPECT_EQ(boxes[0].text, "Die Einstellungen konnten nicht in der Einstellungsdatei '" + file.string() +
                               "' gespeichert werden:\ndie Datei würde größer, als das Dateisystem erlaubt.");
  EXPECT_TRUE(qbtest::ReadFileBytes(file) == before) << "the file changed";
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(file.parent_path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"Quillbar.conf"});
}

// The settings written at the close of a German run on a German desktop
// carry their numbers with "." as ever.
TEST_F(QuillbarGermanRun, NumbersInTheSettingsStayAsTheyAreInAGermanRun) {
  const fs::path program = qbtest::ProgramDir() / "quillbar";
  const std::string cmd = "QUILLBAR_AUTOCLOSE_MS=1500 LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 LANGUAGE=de timeout -k 5 90 '" +
                          program.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(Outcome(std::system(cmd.c_str())), "exit 0");
  const std::string written = qbtest::ReadFileBytes(home_.ConfigDir() / "Velmar" / "Quillbar.conf");
  for (const char *line : {"\nSpeed=20.00, 60.00, 1.00\n", "\nVario=-0.20, -10.00, 0.20\n", "\nRatio=1.00, 10.00\n"})
    EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
}

// A first start without room for the starter log book, on a small disk or
// under a file size limit (with the file size signal ignored, so that the
// write fails as on a full disk): one box in German speaks of the log book,
// names its file and why, and nothing of it stays in the data folder. The next
// start, with room, copies it whole and opens it without a word.
TEST_F(QuillbarGermanRun, AFirstStartWithoutRoomLeavesNoLogBookAndTheNextOneMakesIt) {
  const fs::path docs = home_.path() / "Documents";
  const fs::path data = docs / "Quillbar";
  const fs::path book = data / "Quillbar.qbdb";
  const fs::path settings = home_.ConfigDir() / "Velmar" / "Quillbar.conf";
  ASSERT_GT(fs::file_size(qbtest::RuntimeDataDir() / "Quillbar.qbdb"), 64u * 1024);
  const struct {
    const char *name;
    bool smallDisk;
    std::string prefix;
    std::string reason;
  } rows[] = {
      {"a disk of 64 KiB", true, "", "der Datenträger ist voll"},
      {"a file size limit of 64 KiB", false, "prlimit --fsize=65536 env --ignore-signal=XFSZ ",
       "die Datei würde größer, als das Dateisystem erlaubt"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(docs);
    fs::remove(settings);
    Store(qbreg::kSecDesktop, qbreg::kValLanguageDll, "QBWRESGE.DLL");
    std::optional<qbtest::SmallDiskT> disk;
    if (r.smallDisk) {
      disk.emplace(docs, 64 * 1024);
      if (!disk->Mounted()) {
        std::printf("%s: skipped, the system does not let this test mount a file system\n", r.name);
        continue;
      }
    }

    std::vector<ShownBoxT> boxes = RunReadingBoxes(r.prefix);
    ASSERT_EQ(outcome_, "exit 0") << errorOutput_;
    ASSERT_EQ(boxes.size(), 1u) << "the boxes:" << Listed(boxes);
    EXPECT_EQ(boxes[0].text, "Das Flugbuch '" + book.string() + "' konnte nicht angelegt werden: " + r.reason +
                                 ".\nQuillbar startet ohne Flugbuch und legt es beim nächsten Start neu an.");
    std::set<std::string> left;
    for (const auto &e : fs::directory_iterator(data)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Config", "Flights"}));

    if (disk) {
      ASSERT_TRUE(disk->Grow(16 * 1024 * 1024));
    }
    boxes = RunReadingBoxes();
    ASSERT_EQ(outcome_, "exit 0") << errorOutput_;
    EXPECT_TRUE(boxes.empty()) << "the boxes:" << Listed(boxes);
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), book.string());
    LogBookDbT logBook;
    ASSERT_NO_THROW(logBook.OpenDatabase(book.string()));
    EXPECT_GT(logBook.db.TableColumns("QBCNTRY").size(), 0u) << "the seed's log book";
  }
}

// ---------------------------------------------------------------- closed early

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
      dir = qbtest::CopyOfRuntimeTree(tree.path());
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

// ---------------------------------------------------------------- a box of the start

#ifdef __WXGTK__
// A window of another program as the window manager shows it.
struct ManagedWindowT {
  unsigned long xid = 0;
  long pid = 0;
  std::string title;
  bool modal = false;   // a modal box
  bool hidden = false;  // minimised
  bool above = false;   // kept above the other windows
};

// The value of property `name` of `window` (its bytes; atoms as GDK's
// atoms), or nothing when the window lacks it.
std::optional<std::string> Property(GdkWindow *window, const char *name, const char *type) {
  GdkAtom actualType = GDK_NONE;
  gint format = 0, length = 0;
  guchar *data = nullptr;
  if (!gdk_property_get(window, gdk_atom_intern(name, FALSE), gdk_atom_intern(type, FALSE), 0, 4096, FALSE,
                        &actualType, &format, &length, &data) ||
      !data)
    return std::nullopt;
  std::string bytes(reinterpret_cast<const char *>(data), static_cast<std::size_t>(length));
  g_free(data);
  return bytes;
}

template <class T>
std::vector<T> Items(const std::optional<std::string> &bytes) {
  std::vector<T> items;
  if (bytes)
    for (std::size_t at = 0; at + sizeof(T) <= bytes->size(); at += sizeof(T))
      items.push_back(*reinterpret_cast<const T *>(bytes->data() + at));
  return items;
}

// The windows of the program `pid` in the order in which the window
// manager stacks them, the lowest first.
std::vector<ManagedWindowT> StackedWindowsOf(pid_t pid) {
  std::vector<ManagedWindowT> out;
  GdkDisplay *display = gdk_display_get_default();
  GList *stack = gdk_screen_get_window_stack(gdk_screen_get_default());
  for (GList *it = stack; it; it = it->next) {
    auto *window = static_cast<GdkWindow *>(it->data);
    // A window may go while it is looked at.
    gdk_x11_display_error_trap_push(display);
    ManagedWindowT w;
    w.xid = gdk_x11_window_get_xid(window);
    const std::vector<long> pids = Items<long>(Property(window, "_NET_WM_PID", "CARDINAL"));
    w.pid = pids.empty() ? 0 : pids.front();
    w.title = Property(window, "_NET_WM_NAME", "UTF8_STRING").value_or("");
    for (GdkAtom state : Items<GdkAtom>(Property(window, "_NET_WM_STATE", "ATOM"))) {
      gchar *stateName = gdk_atom_name(state);
      const std::string named = stateName ? stateName : "";
      g_free(stateName);
      w.modal |= named == "_NET_WM_STATE_MODAL";
      w.hidden |= named == "_NET_WM_STATE_HIDDEN";
      w.above |= named == "_NET_WM_STATE_ABOVE";
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    if (w.pid == pid) out.push_back(w);
    g_object_unref(window);
  }
  g_list_free(stack);
  return out;
}

// The window that has the keyboard, as the window manager tells it.
unsigned long ActiveWindow() {
  const std::vector<long> active =
      Items<long>(Property(gdk_get_default_root_window(), "_NET_ACTIVE_WINDOW", "WINDOW"));
  return active.empty() ? 0 : static_cast<unsigned long>(active.front());
}

std::string Described(const std::vector<ManagedWindowT> &windows, unsigned long active) {
  std::string text;
  for (const ManagedWindowT &w : windows)
    text += "\n  '" + w.title + "'" + (w.modal ? " modal" : "") + (w.above ? " above" : "") +
            (w.hidden ? " hidden" : "") + (w.xid == active ? " (has the keyboard)" : "");
  return text.empty() ? " none" : text;
}

// The program started on its own, as the user starts it; it is ended at the
// end of the scope, whatever it shows then.
class StartedProgram {
 public:
  // `extra` ("NAME=value") is added to the test's environment.
  explicit StartedProgram(const fs::path &program, const std::vector<std::string> &extra = {}) {
    std::string path = program.string();
    char *argv[] = {path.data(), nullptr};
    std::vector<std::string> env = extra;
    for (char **e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~StartedProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  StartedProgram(const StartedProgram &) = delete;
  StartedProgram &operator=(const StartedProgram &) = delete;
  pid_t Pid() const { return pid_; }
  // True once the program has ended by itself (asked without waiting).
  bool Ended() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) pid_ = 0;
    return pid_ <= 0;
  }

 private:
  pid_t pid_ = 0;
};


// Looks again until `done` holds, within a cap far above any start-up.
bool WaitFor(const std::function<bool()> &done, int capSeconds = 60) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(capSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > cap) return false;
    // What the window manager does is no event of this program's.
    usleep(20 * 1000);
  }
  return true;
}

// Asks the program `run` to close with `close` and waits for its end. A
// window manager that got no answer to its ping in time may let the close
// go (icewm, with a program slowed by the sanitizers on a busy machine):
// the close is asked again, as a user clicks again, within a cap.
bool CloseAndWait(StartedProgram &run, const std::function<void()> &close) {
  constexpr int kAsks = 6, kSecondsEach = 30;
  for (int ask = 0; ask < kAsks; ++ask) {
    if (run.Ended()) return true;
    close();
    if (WaitFor([&] { return run.Ended(); }, kSecondsEach)) return true;
  }
  return run.Ended();
}

// Quillbar runs on another log book of the data folder while the converter
// makes the log book of the old one there and names it in the settings,
// and the user sets a unit in the file by hand: Quillbar's close, which
// writes its settings, keeps both.
TEST_F(QuillbarProgram, TheCloseKeepsWhatTheConverterWroteWhileItRan) {
  qbtest::ScopedWindowManager wm;
  if (!wm.Running()) GTEST_SKIP() << wm.Why();
  const fs::path program = qbtest::ProgramDir() / "quillbar", converter = qbtest::ProgramDir() / "qbdbconv";
  ASSERT_TRUE(fs::exists(program)) << program;
  if (!fs::exists(converter)) GTEST_SKIP() << "qbdbconv is not built";
  const fs::path data = home_.path() / "Documents" / "Quillbar";
  for (const char *folder : {"Config", "Flights"}) fs::create_directories(data / folder);
  qbtest::SampleOldLogbook().Write(data);
  const std::string other = (data / "Other.qbdb").string(), converted = (data / "Quillbar.qbdb").string();
  qbtest::MakeEmptyLogBook(other);
  Store(qbreg::kSecDesktop, qbreg::kValDataDir, data.string() + "/");
  Store(qbreg::kSecDesktop, qbreg::kValDatabase, other);
  Store(qbreg::kSecUnits, qbreg::kValUnitAlti, "0");

  const pid_t run = qbtest::StartProgram({program.string()}, -1, false);
  ASSERT_GT(run, 0);
  // The main window ("Quillbar"; the splash is "Quillbar®") is made after
  // the settings were read.
  unsigned long mainWindow = 0;
  const bool shown = WaitFor([&] {
    for (unsigned long id : qbtest::WindowsOfProcess(run))
      if (qbtest::WindowTitle(id) == "Quillbar") mainWindow = id;
    return mainWindow != 0;
  });
  if (!shown) qbtest::EndProgram(run);
  ASSERT_TRUE(shown) << "no main window";

  const std::string cmd = "'" + converter.string() + "' /auto /silent >/dev/null 2>&1";
  const int conversion = std::system(cmd.c_str());
  Store(qbreg::kSecUnits, qbreg::kValUnitAlti, "1");
  ASSERT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), converted) << Outcome(conversion);

  qbtest::CloseThroughWindowManager(mainWindow);
  int status = -1;
  const bool ended = WaitFor([&] { return waitpid(run, &status, WNOHANG) == run; }, 90);
  if (!ended) qbtest::EndProgram(run);
  ASSERT_TRUE(ended) << "Quillbar did not end after its close";
  EXPECT_EQ(Outcome(status), "exit 0");
  EXPECT_TRUE(Stored(qbreg::kSecDesktop, qbreg::kValWindow).has_value()) << "the close wrote no settings";
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), converted);
  EXPECT_EQ(Stored(qbreg::kSecUnits, qbreg::kValUnitAlti), std::optional<std::string>("1"));
}

// A log book that cannot be opened at the start: its box is the program's
// window on top, with the keyboard, and no splash covers it; Return answers
// it.
TEST_F(QuillbarProgram, ABoxOfTheStartStandsAboveTheSplashWithTheKeyboard) {
  qbtest::ScopedWindowManager wm;
  if (!wm.Running()) GTEST_SKIP() << wm.Why();
  const fs::path program = qbtest::ProgramDir() / "quillbar";
  ASSERT_TRUE(fs::exists(program)) << program;

  const std::string spoilt = (home_.path() / "spoilt.qbdb").string();
  qbtest::MakeLogBookWithSpoiltPageSize(spoilt);
  const std::string held = (home_.path() / "held.qbdb").string();
  qbtest::MakeEmptyLogBook(held);
  db::Database other;  // the other program
  other.SetFileName(held);
  other.Connect();

  const struct {
    const char *name;
    std::string logBook;
    const char *module;
  } rows[] = {
      {"header without a valid page size", spoilt, "QBWRESEN.DLL"},
      {"in use by another program", held, "QBWRESGE.DLL"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Store(qbreg::kSecDesktop, qbreg::kValDatabase, r.logBook);
    Store(qbreg::kSecDesktop, qbreg::kValLanguageDll, r.module);
    StartedProgram run(program);
    ASSERT_GT(run.Pid(), 0);

    std::string seen;
    const bool boxOnTop = WaitFor([&] {
      const std::vector<ManagedWindowT> windows = StackedWindowsOf(run.Pid());
      const unsigned long active = ActiveWindow();
      seen = Described(windows, active);
      return !windows.empty() && windows.back().modal && !windows.back().hidden && windows.back().xid == active;
    });
    ASSERT_TRUE(boxOnTop) << "the program's windows, the lowest first:" << seen;

    // The key goes where the window system sends it: to the box.
    wxUIActionSimulator().Char(WXK_RETURN);
    EXPECT_TRUE(WaitFor([&] {
      const std::vector<ManagedWindowT> windows = StackedWindowsOf(run.Pid());
      seen = Described(windows, ActiveWindow());
      return std::none_of(windows.begin(), windows.end(), [](const ManagedWindowT &w) { return w.modal; });
    })) << "the box stays open after Return; the program's windows:" << seen;
  }
}
// ---------------------------------------------------------------- the main window's size

// The main window of the program `pid` (titled as the program) once its
// start is over: the window manager has framed it and the splash has gone;
// 0 before.
unsigned long StartedMainWindow(pid_t pid) {
  const std::vector<unsigned long> windows = qbtest::WindowsOfProcess(pid);
  if (windows.size() != 1) return 0;
  const unsigned long id = windows.front();
  return qbtest::WindowTitle(id) == "Quillbar" && qbtest::FrameRectOfWindow(id) ? id : 0;
}

// "left,top,right,bottom" of a frame as the settings store a rect.
std::string RectText(const std::optional<wxRect> &r) {
  if (!r) return "(none)";
  return std::to_string(r->x) + "," + std::to_string(r->y) + "," + std::to_string(r->x + r->width) + "," +
         std::to_string(r->y + r->height);
}

// Under a window manager, a main window restored from maximised (as the
// title bar's restore button restores it) comes back at a usable size;
// closed so, it stores that size and the next start shows it. A strip of
// menu and tools that an older close stored is used neither maximised nor
// not.
TEST_F(QuillbarProgram, RestoredFromMaximisedTheMainWindowKeepsAUsableSize) {
  qbtest::ScopedWindowManager wm;
  if (!wm.Running()) GTEST_SKIP() << wm.Why();
  const fs::path program = qbtest::ProgramDir() / "quillbar";
  ASSERT_TRUE(fs::exists(program)) << program;
  // Usable: at least 640 x 400, inside the screen and smaller than it (a
  // window restored to the whole screen looks as it did maximised).
  const wxRect screen = wxDisplay(0u).GetClientArea();
  auto isUsable = [&](const std::optional<wxRect> &r) {
    return r && r->width >= 640 && r->height >= 400 && screen.Contains(*r) && r->GetSize() != screen.GetSize();
  };

  const struct {
    const char *name;
    const char *fullScreen, *window;  // stored before the start; null: nothing
  } starts[] = {
      {"fresh settings", nullptr, nullptr},
      {"maximised with a strip stored", "1", "0,0,390,100"},
      {"a strip stored", "0", "0,0,390,100"},
  };
  for (const auto &start : starts) {
    SCOPED_TRACE(start.name);
    if (start.fullScreen) Store(qbreg::kSecDesktop, qbreg::kValFullScreen, start.fullScreen);
    if (start.window) Store(qbreg::kSecDesktop, qbreg::kValWindow, start.window);
    const bool maximised = !start.fullScreen || std::string(start.fullScreen) == "1";
    {
      StartedProgram run(program);
      ASSERT_GT(run.Pid(), 0);
      unsigned long main = 0;
      ASSERT_TRUE(WaitFor([&] { return (main = StartedMainWindow(run.Pid())) != 0; }))
          << "the start did not end; the program's windows, the lowest first:"
          << Described(StackedWindowsOf(run.Pid()), ActiveWindow());
      std::optional<wxRect> frame;
      if (maximised) {
        ASSERT_TRUE(WaitFor([&] { return qbtest::WindowIsMaximized(main); })) << "the main window was not maximised";
        qbtest::RestoreThroughWindowManager(main);
      }
      EXPECT_TRUE(WaitFor([&] {
        frame = qbtest::FrameRectOfWindow(main);
        return !qbtest::WindowIsMaximized(main) && isUsable(frame);
      })) << "the main window's frame: " << RectText(frame);
      qbtest::CloseThroughWindowManager(main);
      ASSERT_TRUE(WaitFor([&] { return run.Ended(); }))
          << "the program did not end when its window was closed; its windows, the lowest first:"
          << Described(StackedWindowsOf(run.Pid()), ActiveWindow());
    }
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValFullScreen), std::optional<std::string>("0"));
    qbRectT stored{};
    qbIniFileT(qbreg::kKeyQuillbar).ReadRect(qbreg::kSecDesktop, qbreg::kValWindow, stored);
    const wxRect kept(stored.Left, stored.Top, stored.Right - stored.Left, stored.Bottom - stored.Top);
    EXPECT_TRUE(isUsable(kept)) << "stored " << RectText(kept);

    // The next start shows the window at the size it stored.
    StartedProgram again(program);
    ASSERT_GT(again.Pid(), 0);
    unsigned long main = 0;
    std::optional<wxRect> frame;
    EXPECT_TRUE(WaitFor([&] {
      main = StartedMainWindow(again.Pid());
      frame = main ? qbtest::FrameRectOfWindow(main) : std::nullopt;
      return frame && frame->GetSize() == kept.GetSize();
    })) << "stored " << RectText(kept) << ", shown " << RectText(frame);
    if (main) qbtest::CloseThroughWindowManager(main);
    EXPECT_TRUE(WaitFor([&] { return again.Ended(); }))
        << "the program did not end when its window was closed; its windows, the lowest first:"
        << Described(StackedWindowsOf(again.Pid()), ActiveWindow());
  }
}

// ---------------------------------------------------------------- the main window's place kept

// One start of the program, as the user starts it, until its main window
// has come on the screen the way it was stored: maximised, or (not
// maximised) with its frame at `shownAt`. Close() closes it through the
// window manager and waits for the program's end.
class MainWindowRun {
 public:
  MainWindowRun(const fs::path &program, bool maximised, const std::optional<wxRect> &shownAt)
      : run_(program) {
    if (run_.Pid() <= 0) {
      failure_ = "the program did not start";
      return;
    }
    if (!WaitFor([&] { return (main_ = StartedMainWindow(run_.Pid())) != 0; })) {
      failure_ = "the start did not end; the program's windows, the lowest first:" +
                 Described(StackedWindowsOf(run_.Pid()), ActiveWindow());
      return;
    }
    std::optional<wxRect> frame;
    const bool came = WaitFor([&] {
      frame = qbtest::FrameRectOfWindow(main_);
      if (maximised) return qbtest::WindowIsMaximized(main_);
      return !qbtest::WindowIsMaximized(main_) && (!shownAt || frame == shownAt);
    });
    if (!came)
      failure_ = std::string(maximised ? "not maximised" : "not where it was stored") + ": its frame " +
                 RectText(frame) + (shownAt ? ", stored " + RectText(shownAt) : std::string());
  }
  ~MainWindowRun() { Close(); }
  MainWindowRun(const MainWindowRun &) = delete;
  MainWindowRun &operator=(const MainWindowRun &) = delete;

  // Empty when the window came as stored, else what it showed.
  const std::string &Failure() const { return failure_; }
  unsigned long Window() const { return main_; }
  std::optional<wxRect> Frame() const { return qbtest::FrameRectOfWindow(main_); }

  // Restored through the window manager (the title bar's restore button)
  // until its frame is `wanted`: empty when it came there, else where it
  // came.
  std::string Restore(const wxRect &wanted) {
    qbtest::RestoreThroughWindowManager(main_);
    std::optional<wxRect> frame;
    if (WaitFor([&] { return !qbtest::WindowIsMaximized(main_) && (frame = Frame()) == wanted; })) return "";
    return "restored to " + RectText(frame) + ", wanted " + RectText(wanted);
  }

  // Closed through the title bar's close box; false when the program did
  // not end after it.
  bool Close() {
    return CloseAndWait(run_, [this] {
      if (main_) qbtest::CloseThroughWindowManager(main_);
    });
  }

 private:
  StartedProgram run_;
  unsigned long main_ = 0;
  std::string failure_;
};

struct KeptPlaceCase {
  const char *name;
  const char *fullScreen;  // stored before the first start
};

void PrintTo(const KeptPlaceCase &c, std::ostream *os) { *os << c.name; }

class QuillbarKeptPlace : public QuillbarProgram, public ::testing::WithParamInterface<KeptPlaceCase> {};

// Started and closed twelve times under a window manager without the user
// touching it, the main window shows at its stored place each time and
// stores it again to the pixel: neither the size it has while it comes on
// the screen nor the maximised one, nor its inside for its frame.
TEST_P(QuillbarKeptPlace, StartedAndClosedTwelveTimesTheMainWindowKeepsItsPlaceOnAScreen1024x768) {
  qbtest::ScopedWindowManager wm;
  if (!wm.Running()) GTEST_SKIP() << wm.Why();
  const fs::path program = qbtest::ProgramDir() / "quillbar";
  ASSERT_TRUE(fs::exists(program)) << program;
  const std::string placed = "100,80,800,600";
  const wxRect frame(100, 80, 700, 520);
  Store(qbreg::kSecDesktop, qbreg::kValFullScreen, GetParam().fullScreen);
  Store(qbreg::kSecDesktop, qbreg::kValWindow, placed);
  const bool maximised = std::string(GetParam().fullScreen) == "1";

  std::vector<std::string> stored;
  for (int start = 1; start <= 12; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    MainWindowRun run(program, maximised, frame);
    EXPECT_EQ(run.Failure(), "");
    ASSERT_TRUE(run.Close()) << "the program did not end when its window was closed";
    stored.push_back(Stored(qbreg::kSecDesktop, qbreg::kValWindow).value_or("(none)"));
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValFullScreen), std::optional<std::string>(GetParam().fullScreen));
  }
  EXPECT_EQ(stored, std::vector<std::string>(12, placed));
}

INSTANTIATE_TEST_SUITE_P(Starts, QuillbarKeptPlace,
                         ::testing::Values(KeptPlaceCase{"Maximised", "1"}, KeptPlaceCase{"NotMaximised", "0"}),
                         [](const ::testing::TestParamInfo<KeptPlaceCase> &info) { return std::string(info.param.name); });

// Started maximised, restored, moved by its title bar and resized by its
// corner through the window manager, the main window stores its frame (not
// its inside) and comes back there at the next start to the pixel;
// maximised then, it stores the same frame, starts maximised and comes back
// to that frame when the user restores it.
TEST_F(QuillbarProgram, MovedAndResizedThroughTheWindowManagerTheMainWindowComesBackThereOnAScreen1024x768) {
  qbtest::ScopedWindowManager wm;
  if (!wm.Running()) GTEST_SKIP() << wm.Why();
  const fs::path program = qbtest::ProgramDir() / "quillbar";
  ASSERT_TRUE(fs::exists(program)) << program;
  Store(qbreg::kSecDesktop, qbreg::kValFullScreen, "1");
  Store(qbreg::kSecDesktop, qbreg::kValWindow, "100,80,800,600");
  const wxRect placed(100, 80, 700, 520);
  const wxPoint moveBy(60, 40), growBy(50, 30);
  const wxRect moved(placed.GetPosition() + moveBy, placed.GetSize() + wxSize(growBy.x, growBy.y));

  {
    MainWindowRun run(program, true, std::nullopt);
    ASSERT_EQ(run.Failure(), "");
    ASSERT_EQ(run.Restore(placed), "");
    // The title bar, over the title's left part; then the bottom right
    // corner's grip of the frame.
    const wxPoint title(placed.x + 60, placed.y + 8);
    qbtest::DragThroughWindowSystem(title, title + moveBy);
    std::optional<wxRect> frame;
    ASSERT_TRUE(WaitFor([&] { return (frame = run.Frame()) && frame->GetPosition() == moved.GetPosition(); }))
        << "not moved by its title bar: its frame " << RectText(frame);
    // A window manager kept busy by a loaded machine may let a drag of the
    // grip go by untaken (the frame stays as it was): the user drags again,
    // from where the corner stands then.
    bool resized = false;
    for (int attempt = 0; attempt < 3 && !resized; ++attempt) {
      const wxPoint corner(frame->GetRight() - 1, frame->GetBottom() - 1);
      qbtest::DragThroughWindowSystem(corner, corner + wxPoint(moved.GetRight() - frame->GetRight(),
                                                               moved.GetBottom() - frame->GetBottom()));
      resized = WaitFor([&] { return (frame = run.Frame()) && frame == moved; }, 20);
      ASSERT_TRUE(frame) << "the frame is gone";
    }
    ASSERT_TRUE(resized) << "not resized by its corner: its frame " << RectText(frame) << ", wanted "
                         << RectText(moved);
    ASSERT_TRUE(run.Close());
  }
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValWindow), RectText(moved));
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValFullScreen), std::optional<std::string>("0"));

  {
    // Back where it was; maximised by the user and closed so.
    MainWindowRun run(program, false, moved);
    EXPECT_EQ(run.Failure(), "");
    qbtest::MaximizeThroughWindowManager(run.Window(), true);
    EXPECT_TRUE(WaitFor([&] { return qbtest::WindowIsMaximized(run.Window()); })) << "not maximised";
    ASSERT_TRUE(run.Close());
  }
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValWindow), RectText(moved));
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValFullScreen), std::optional<std::string>("1"));

  {
    // Maximised at the start; restored by the user, it stands where it was.
    MainWindowRun run(program, true, std::nullopt);
    EXPECT_EQ(run.Failure(), "");
    EXPECT_EQ(run.Restore(moved), "");
    ASSERT_TRUE(run.Close());
  }
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValWindow), RectText(moved));
  EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValFullScreen), std::optional<std::string>("0"));
}

// ---------------------------------------------------------------- the main window's place under every window manager

// A value of the X server's in the program's pixels: the server's pixels
// are `scale` times the program's (GDK_SCALE), to the nearest, a half up.
wxRect ProgramRect(const wxRect &device, int scale) {
  const auto program = [scale](int v) { return static_cast<int>(std::floor(static_cast<double>(v) / scale + 0.5)); };
  return wxRect(program(device.x), program(device.y), program(device.width), program(device.height));
}

// The main window of the program `pid` once its start is over (the one
// window of the program on the screen, titled as the program), found in
// the server's window tree: without a window manager, or with one that
// keeps no list of its windows, there is no list to ask. 0 before.
unsigned long ShownMainWindow(pid_t pid) {
  Display *x = qbtest::ToolkitXDisplay();
  std::vector<unsigned long> shown;
  std::function<void(Window, int)> look = [&](Window w, int depth) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, w, &root, &parent, &children, &count)) return;
    std::vector<Window> kids(children, children + count);
    if (children) XFree(children);
    for (Window kid : kids) {
      const auto owner = qbtest::WindowProperty32(kid, "_NET_WM_PID");
      XWindowAttributes attributes{};
      // Not a tool tip or menu of the program's (without a window manager
      // the pointer may rest over the window).
      if (!owner.empty() && owner[0] == static_cast<unsigned long>(pid) && XGetWindowAttributes(x, kid, &attributes) &&
          attributes.map_state == IsViewable && !attributes.override_redirect)
        shown.push_back(kid);
      else if (depth < 3)
        look(kid, depth + 1);
    }
  };
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  look(DefaultRootWindow(x), 0);
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  if (shown.size() != 1 || qbtest::WindowTitle(shown.front()) != "Quillbar") return 0;
  return shown.front();
}

// Closes the window `id` as the user does with its close box: through the
// window manager where it takes the request, else with the message that a
// window manager's close box sends the window (twm's, or what a task bar
// sends without a window manager).
void CloseAsTheUserDoes(unsigned long id) {
  if (qbtest::WindowManagerSays("_NET_CLOSE_WINDOW")) return qbtest::CloseThroughWindowManager(id);
  qbtest::SendWindowManagerProtocol(qbtest::ToolkitXDisplay(), id, "WM_DELETE_WINDOW", CurrentTime);
}

// The window managers and screens the place of the main window is tried
// under; the program runs at `scale` (GDK_SCALE).
struct PlaceUnderCase {
  const char *name;  // with the screen's size, which the test's display takes
  qbtest::WindowManagerET wm;
  int scale;
  wxRect stored;  // the frame stored before the first start, the program's pixels
};

void PrintTo(const PlaceUnderCase &c, std::ostream *os) { *os << c.name; }

// One start of the program under the case's window manager and scale,
// until its main window has come on the screen the way it was stored:
// maximised, or (not maximised) with its frame at `shownAt` (the program's
// pixels); `held`, the program is held still (as a busy machine holds it)
// from that moment on, before it may have read that its window shows.
// Frames are told in the program's pixels.
class PlacedRun {
 public:
  PlacedRun(const PlaceUnderCase &c, bool maximised, const std::optional<wxRect> &shownAt, bool held = false)
      : scale_(c.scale),
        run_(qbtest::ProgramDir() / "quillbar",
             c.scale > 1 ? std::vector<std::string>{"GDK_SCALE=" + std::to_string(c.scale)}
                         : std::vector<std::string>{}) {
    if (run_.Pid() <= 0) {
      failure_ = "the program did not start";
      return;
    }
    if (!WaitFor([&] { return (main_ = ShownMainWindow(run_.Pid())) != 0; })) {
      failure_ = "the start did not end";
      return;
    }
    std::optional<wxRect> frame;
    const bool came = WaitFor([&] {
      frame = Frame();
      const bool there = maximised ? qbtest::WindowIsMaximized(main_)
                                   : !qbtest::WindowIsMaximized(main_) && (!shownAt || frame == shownAt);
      if (there && held) Hold(true);
      return there;
    });
    if (!came)
      failure_ = std::string(maximised ? "not maximised" : "not where it was stored") + ": its frame " +
                 RectText(frame) + (shownAt ? ", stored " + RectText(shownAt) : std::string());
  }
  ~PlacedRun() { Close(); }
  PlacedRun(const PlacedRun &) = delete;
  PlacedRun &operator=(const PlacedRun &) = delete;

  const std::string &Failure() const { return failure_; }
  unsigned long Window() const { return main_; }
  // The frame on the screen, in the server's pixels, and in the program's.
  std::optional<wxRect> DeviceFrame() const { return qbtest::FrameRectOfWindow(main_); }
  std::optional<wxRect> Frame() const {
    const std::optional<wxRect> device = DeviceFrame();
    if (!device) return std::nullopt;
    return ProgramRect(*device, scale_);
  }
  wxSize DeviceInside() const { return qbtest::ScreenRectOfWindow(main_).GetSize(); }

  // Waits until the frame has left `before` and the inside has the size
  // `inside` (the server's pixels): the window manager has done a move and
  // a resize. Empty when it did, else what shows.
  std::string WaitMovedAndSized(const wxRect &before, const wxSize &inside) {
    std::optional<wxRect> frame;
    if (WaitFor([&] {
          frame = Frame();
          return frame && frame->GetPosition() != before.GetPosition() && DeviceInside() == inside;
        }))
      return "";
    return "not moved and sized: its frame " + RectText(frame);
  }

  // Holds the program still, or lets it go on: what the window system
  // tells it meanwhile waits for it.
  void Hold(bool still) {
    if (run_.Pid() > 0) kill(run_.Pid(), still ? SIGSTOP : SIGCONT);
  }

  // Restored through the window manager; the program is held still as
  // soon as the frame stands at `at`, before it may have read the restore.
  // Empty when it came there, else where it stands.
  std::string RestoreHeldAt(const wxRect &at) {
    qbtest::RestoreThroughWindowManager(main_);
    std::optional<wxRect> frame;
    if (WaitFor([&] {
          const bool there = !qbtest::WindowIsMaximized(main_) && (frame = Frame()) == at;
          if (there) Hold(true);
          return there;
        }))
      return "";
    return "restored to " + RectText(frame) + ", wanted " + RectText(at);
  }

  // The held program goes on after the user's change (the frame has left
  // `before`, the inside has the size `inside` of the server's pixels), and
  // what it may undo shows within 2 s. The frame then, which must still
  // show the change.
  std::optional<wxRect> AfterTheUsersChange(const wxRect &before, const wxSize &inside) {
    Hold(false);
    WaitFor([] { return false; }, 2);
    const std::optional<wxRect> now = Frame();
    if (!now) return now;
    EXPECT_NE(now->GetPosition(), before.GetPosition()) << "the move was undone";
    EXPECT_EQ(DeviceInside(), inside) << "the resize was undone";
    return now;
  }

  bool Close() {
    Hold(false);
    return CloseAndWait(run_, [this] {
      if (main_) CloseAsTheUserDoes(main_);
    });
  }
  // Closed by the user while the program is held still: it reads of the
  // close only after all that came before it, and ends.
  bool CloseWhileHeld() {
    if (main_) CloseAsTheUserDoes(main_);
    Hold(false);
    return WaitFor([&] { return run_.Ended(); }) || Close();
  }

 private:
  int scale_;
  StartedProgram run_;
  unsigned long main_ = 0;
  std::string failure_;
};

class MainWindowPlace : public QuillbarProgram, public ::testing::WithParamInterface<PlaceUnderCase> {
 protected:
  void SetUp() override {
    QuillbarProgram::SetUp();
    if (IsSkipped()) return;
    wm_.emplace(GetParam().wm);
    if (!wm_->Running()) GTEST_SKIP() << wm_->Why();
    if (!fs::exists(qbtest::ProgramDir() / "quillbar")) GTEST_SKIP() << "quillbar is not built";
  }
  void StorePlace(const char *fullScreen, const wxRect &rect) {
    Store(qbreg::kSecDesktop, qbreg::kValFullScreen, fullScreen);
    Store(qbreg::kSecDesktop, qbreg::kValWindow, RectText(rect));
  }
  std::string StoredWindow() { return Stored(qbreg::kSecDesktop, qbreg::kValWindow).value_or("(none)"); }
  std::string StoredFullScreen() { return Stored(qbreg::kSecDesktop, qbreg::kValFullScreen).value_or("(none)"); }
  std::optional<qbtest::ScopedWindowManager> wm_;
};

// The window managers that maximise a window, and those that never do.
class MainWindowPlaceMaximising : public MainWindowPlace {};
class MainWindowPlaceNeverMaximising : public MainWindowPlace {};

// Started and closed without the user touching it, the main window shows
// at its stored frame and stores it again to the pixel: not the size it
// has while it comes on the screen, not its inside for its frame, not the
// server's pixels for the program's; stored maximised, it comes maximised
// where the window manager maximises, else (no window manager, twm, i3)
// simply at its frame, and that is stored.
TEST_P(MainWindowPlace, UntouchedStartsKeepTheStoredFrame) {
  const PlaceUnderCase &c = GetParam();
  const bool maximises = qbtest::WindowManagerSays("_NET_WM_STATE_MAXIMIZED_VERT");
  StorePlace("0", c.stored);
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    PlacedRun run(c, false, c.stored);
    EXPECT_EQ(run.Failure(), "");
    ASSERT_TRUE(run.Close()) << "the program did not end when its window was closed";
    EXPECT_EQ(StoredWindow(), RectText(c.stored));
    EXPECT_EQ(StoredFullScreen(), "0");
  }
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("maximised, start " + std::to_string(start));
    Store(qbreg::kSecDesktop, qbreg::kValFullScreen, "1");
    PlacedRun run(c, maximises, maximises ? std::nullopt : std::optional<wxRect>(c.stored));
    EXPECT_EQ(run.Failure(), "");
    ASSERT_TRUE(run.Close()) << "the program did not end when its window was closed";
    EXPECT_EQ(StoredWindow(), RectText(c.stored));
    EXPECT_EQ(StoredFullScreen(), maximises ? "1" : "0");
  }
}

// Moved and resized through the window manager (as a task bar or
// `wmctrl -e` asks it), closed: the frame as it shows is stored and the
// next start shows it there; moved and resized directly (as `xdotool
// windowmove` and `windowsize` do), the same, as soon as the window stands
// at its stored frame, while the program is held still and reads of it
// only afterwards. Nothing of it is undone.
TEST_P(MainWindowPlace, AMoveAndAResizeAreStoredAndShownAgain) {
  const PlaceUnderCase &c = GetParam();
  const int s = c.scale;
  StorePlace("0", c.stored);
  wxRect shown = c.stored;
  // Where the window manager takes the request (twm and no window manager
  // do not: `wmctrl -e` then configures the window directly).
  const bool throughWindowManager = qbtest::WindowManagerSays("_NET_MOVERESIZE_WINDOW");
  for (const bool direct : {false, true}) {
    if (!direct && !throughWindowManager) continue;
    SCOPED_TRACE(direct ? "directly" : "through the window manager");
    {
      PlacedRun run(c, false, shown, true);
      ASSERT_EQ(run.Failure(), "");
      const wxRect before = *run.Frame();
      // Within the screen: a frame partly off it is moved onto it at the
      // next start.
      const wxPoint to = before.GetPosition() + (direct ? wxPoint(-20, -30) : wxPoint(40, 30));
      const wxSize inside = run.DeviceInside() + (direct ? wxSize(30, 20) : wxSize(-60, -40)) * s;
      if (direct) {
        qbtest::ConfigureWindowDirectly(run.Window(), to.x * s, to.y * s, -1, -1);
        qbtest::ConfigureWindowDirectly(run.Window(), -1, -1, inside.x, inside.y);
      } else {
        qbtest::MoveResizeThroughWindowManager(run.Window(), to.x * s, to.y * s, inside.x, inside.y);
      }
      ASSERT_EQ(run.WaitMovedAndSized(before, inside), "");
      const std::optional<wxRect> now = run.AfterTheUsersChange(before, inside);
      ASSERT_TRUE(now);
      shown = *now;
      ASSERT_TRUE(run.Close()) << "the program did not end when its window was closed";
    }
    EXPECT_EQ(StoredWindow(), RectText(shown));
    EXPECT_EQ(StoredFullScreen(), "0");
    PlacedRun again(c, false, shown);
    EXPECT_EQ(again.Failure(), "");
  }
}

// Maximised by the user and closed so: the user's frame and "maximised"
// are stored, not the maximised size; the next start comes maximised, and
// restored it stands at the user's frame again. Moved and resized as soon
// as it stands there, while the program is held still and reads of the
// restore only afterwards, it stays where the user put it, and that is
// stored; the same when the user closes it too before the program reads
// of any of it.
TEST_P(MainWindowPlaceMaximising, MaximisedClosedStartedAndRestoredComesBackToTheUsersFrame) {
  const PlaceUnderCase &c = GetParam();
  StorePlace("0", c.stored);
  wxRect moved;
  {
    PlacedRun run(c, false, c.stored);
    ASSERT_EQ(run.Failure(), "");
    qbtest::MaximizeThroughWindowManager(run.Window(), true);
    ASSERT_TRUE(WaitFor([&] { return qbtest::WindowIsMaximized(run.Window()); })) << "not maximised";
    ASSERT_TRUE(run.Close()) << "the program did not end when its window was closed";
  }
  EXPECT_EQ(StoredWindow(), RectText(c.stored));
  EXPECT_EQ(StoredFullScreen(), "1");
  {
    PlacedRun run(c, true, std::nullopt);
    ASSERT_EQ(run.Failure(), "");
    ASSERT_EQ(run.RestoreHeldAt(c.stored), "");
    const wxPoint to = (c.stored.GetPosition() + wxPoint(30, 20)) * c.scale;
    const wxSize inside = run.DeviceInside() - wxSize(40, 30) * c.scale;
    qbtest::ConfigureWindowDirectly(run.Window(), to.x, to.y, inside.x, inside.y);
    ASSERT_EQ(run.WaitMovedAndSized(c.stored, inside), "");
    const std::optional<wxRect> frame = run.AfterTheUsersChange(c.stored, inside);
    ASSERT_TRUE(frame);
    moved = *frame;
    ASSERT_TRUE(run.Close()) << "the program did not end when its window was closed";
  }
  EXPECT_EQ(StoredWindow(), RectText(moved));
  EXPECT_EQ(StoredFullScreen(), "0");
  {
    SCOPED_TRACE("closed before the program read of the restore");
    Store(qbreg::kSecDesktop, qbreg::kValFullScreen, "1");
    PlacedRun run(c, true, std::nullopt);
    ASSERT_EQ(run.Failure(), "");
    ASSERT_EQ(run.RestoreHeldAt(moved), "");
    const wxPoint to = (moved.GetPosition() - wxPoint(20, 10)) * c.scale;
    const wxSize inside = run.DeviceInside() + wxSize(30, 20) * c.scale;
    qbtest::ConfigureWindowDirectly(run.Window(), to.x, to.y, inside.x, inside.y);
    ASSERT_EQ(run.WaitMovedAndSized(moved, inside), "");
    const std::optional<wxRect> frame = run.Frame();
    ASSERT_TRUE(run.CloseWhileHeld()) << "the program did not end when its window was closed";
    EXPECT_EQ(StoredWindow(), RectText(frame));
    EXPECT_EQ(StoredFullScreen(), "0");
  }
}

// Stored maximised where nothing maximises a window (no window manager,
// twm, i3 with floating windows): the window shows at its frame, and a move
// of the user's is stored, not maximised.
TEST_P(MainWindowPlaceNeverMaximising, StoredMaximisedWhereNothingMaximisesAMoveIsStored) {
  const PlaceUnderCase &c = GetParam();
  StorePlace("1", c.stored);
  wxRect moved;
  {
    PlacedRun run(c, false, c.stored);
    ASSERT_EQ(run.Failure(), "");
    const wxRect before = *run.Frame();
    qbtest::ConfigureWindowDirectly(run.Window(), (before.x + 140) * c.scale, (before.y + 60) * c.scale, -1, -1);
    ASSERT_EQ(run.WaitMovedAndSized(before, run.DeviceInside()), "");
    moved = *run.Frame();
    ASSERT_TRUE(run.Close()) << "the program did not end when its window was closed";
  }
  EXPECT_EQ(StoredWindow(), RectText(moved));
  EXPECT_EQ(StoredFullScreen(), "0");
}

const wxRect kPlacedOn1024x768(100, 80, 700, 520);

const PlaceUnderCase kMaximisingWindowManagers[] = {
    {"OpenboxOnAScreen1024x768", qbtest::WindowManagerET::kOpenbox, 1, kPlacedOn1024x768},
    {"OpenboxScaledTwiceOnAScreen2560x1600", qbtest::WindowManagerET::kOpenbox, 2, wxRect(100, 100, 1000, 700)},
    {"Xfwm4OnAScreen1024x768", qbtest::WindowManagerET::kXfwm4, 1, kPlacedOn1024x768},
    {"IcewmOnAScreen1024x768", qbtest::WindowManagerET::kIcewm, 1, kPlacedOn1024x768},
    {"FluxboxOnAScreen1024x768", qbtest::WindowManagerET::kFluxbox, 1, kPlacedOn1024x768},
};
const PlaceUnderCase kNeverMaximising[] = {
    {"TwmOnAScreen1024x768", qbtest::WindowManagerET::kTwm, 1, kPlacedOn1024x768},
    {"I3OnAScreen1024x768", qbtest::WindowManagerET::kI3, 1, kPlacedOn1024x768},
    {"NoWindowManagerOnAScreen1024x768", qbtest::WindowManagerET::kNone, 1, kPlacedOn1024x768},
};

std::string PlaceCaseName(const ::testing::TestParamInfo<PlaceUnderCase> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Maximising, MainWindowPlace, ::testing::ValuesIn(kMaximisingWindowManagers), PlaceCaseName);
INSTANTIATE_TEST_SUITE_P(NeverMaximising, MainWindowPlace, ::testing::ValuesIn(kNeverMaximising), PlaceCaseName);
INSTANTIATE_TEST_SUITE_P(Under, MainWindowPlaceMaximising, ::testing::ValuesIn(kMaximisingWindowManagers),
                         PlaceCaseName);
INSTANTIATE_TEST_SUITE_P(Under, MainWindowPlaceNeverMaximising, ::testing::ValuesIn(kNeverMaximising), PlaceCaseName);

// The window manager's steps of a maximise and a restore, played by the
// test on a display where no window manager redirects the program's
// requests: the program's round trips are answered at once, between any
// two steps, as a window manager that sizes a window before it says it is
// maximised (xfwm4) answers them when they come in between (on a starved
// desktop). While it lives, the root window says that a window manager
// runs that supports the maximised states.
class PlayedMaximise {
 public:
  explicit PlayedMaximise(unsigned long window) : x_(qbtest::ToolkitXDisplay()), window_(window) {
    const Window root = DefaultRootWindow(x_);
    check_ = XCreateSimpleWindow(x_, root, -10, -10, 1, 1, 0, 0, 0);
    const long check = static_cast<long>(check_);
    for (Window on : {root, check_})
      XChangeProperty(x_, on, AtomOf("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(&check), 1);
    const long supported[] = {static_cast<long>(AtomOf("_NET_WM_STATE")),
                              static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_VERT")),
                              static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ"))};
    XChangeProperty(x_, root, AtomOf("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(supported), 3);
    XFlush(x_);
  }
  ~PlayedMaximise() {
    XDeleteProperty(x_, DefaultRootWindow(x_), AtomOf("_NET_SUPPORTING_WM_CHECK"));
    XDeleteProperty(x_, DefaultRootWindow(x_), AtomOf("_NET_SUPPORTED"));
    XDestroyWindow(x_, check_);
    XFlush(x_);
  }
  PlayedMaximise(const PlayedMaximise &) = delete;
  PlayedMaximise &operator=(const PlayedMaximise &) = delete;

  // The window's inside to `r`, with borders `borders` wide on each side
  // (its frame extents; none: the frame is the window).
  void Size(const wxRect &r, int borders = 0) {
    XMoveResizeWindow(x_, window_, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
    SetBorders(borders);
  }
  void SetBorders(int borders) {
    const long extents[] = {borders, borders, borders, borders};
    if (borders > 0)
      XChangeProperty(x_, window_, AtomOf("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(extents), 4);
    else
      XDeleteProperty(x_, window_, AtomOf("_NET_FRAME_EXTENTS"));
    XFlush(x_);
  }
  // Says the window is maximised both ways, or in no state.
  void SayMaximised(bool maximised) {
    const long both[] = {static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_VERT")),
                         static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ"))};
    XChangeProperty(x_, window_, AtomOf("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(both), maximised ? 2 : 0);
    XFlush(x_);
  }
  // True once the program has handled the step and read the answer to the
  // round trip it asked on it (the server answers at once: one more ping).
  bool ProgramFollowed() const {
    return qbtest::ProgramHandledEventsBefore(window_) && qbtest::ProgramHandledEventsBefore(window_);
  }

 private:
  ::Atom AtomOf(const char *name) const { return XInternAtom(x_, name, False); }

  Display *x_;
  unsigned long window_;
  Window check_ = None;
};

// A maximise whose size comes before the window manager says so, with the
// program's round trip answered between (held there until the program has
// followed each step), the borders as they were until the state comes
// (none, or 5 pixels that the maximised window loses, as xfwm4's), then a
// restore to the user's frame, and the close: the user's frame is stored,
// not the maximised one, and the window is not asked to the maximised size.
TEST_F(QuillbarProgram, MaximisedInStepsWithTheAnswerBetweenTheCloseStoresTheUsersFrame) {
  const PlaceUnderCase c{"NoWindowManagerOnAScreen1024x768", qbtest::WindowManagerET::kNone, 1, kPlacedOn1024x768};
  for (const int borders : {0, 5}) {
    SCOPED_TRACE("borders before the state " + std::to_string(borders));
    Store(qbreg::kSecDesktop, qbreg::kValFullScreen, "0");
    Store(qbreg::kSecDesktop, qbreg::kValWindow, RectText(c.stored));
    PlacedRun run(c, false, c.stored);
    ASSERT_EQ(run.Failure(), "");
    PlayedMaximise wm(run.Window());
    ASSERT_TRUE(wm.ProgramFollowed());
    wm.Size(wxRect(0, 0, 1024, 768), borders);
    ASSERT_TRUE(wm.ProgramFollowed()) << "the program did not follow the maximised size";
    wm.SetBorders(0);
    wm.SayMaximised(true);
    ASSERT_TRUE(wm.ProgramFollowed()) << "the program did not follow the maximised state";
    wm.SayMaximised(false);
    wm.Size(c.stored);
    ASSERT_TRUE(wm.ProgramFollowed()) << "the program did not follow the restore";
    EXPECT_EQ(RectText(run.Frame()), RectText(c.stored)) << "the program asked for another frame after the restore";
    ASSERT_TRUE(run.Close()) << "the program did not end when its window was closed";
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValWindow).value_or("(none)"), RectText(c.stored));
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValFullScreen).value_or("(none)"), "0");
  }
}

// ---------------------------------------------------------------- the user's frame and the window manager's states

// Asks the window manager to show the window `window` in the state `state`
// (_NET_WM_STATE_FULLSCREEN, ...), as a task bar or `wmctrl -b add,...`
// asks it (source 2, a pager).
void AddStateThroughWindowManager(unsigned long window, const char *state) {
  const long add = 1;
  qbtest::SendWindowManagerRequest(window, "_NET_WM_STATE", add,
                                   static_cast<long>(XInternAtom(qbtest::ToolkitXDisplay(), state, False)), 0, 2);
}

// True when the window manager shows the window `window` in the state `state`.
bool WindowHasState(unsigned long window, const char *state) {
  const auto items = qbtest::WindowProperty32(window, "_NET_WM_STATE");
  const unsigned long atom = XInternAtom(qbtest::ToolkitXDisplay(), state, False);
  return std::find(items.begin(), items.end(), atom) != items.end();
}

struct StateUnderCase {
  PlaceUnderCase under;  // its name with the state and the screen's size
  const char *state;
  int starts;
};

void PrintTo(const StateUnderCase &c, std::ostream *os) { *os << c.under.name; }

class MainWindowInAState : public QuillbarProgram, public ::testing::WithParamInterface<StateUnderCase> {
 protected:
  void SetUp() override {
    QuillbarProgram::SetUp();
    if (IsSkipped()) return;
    wm_.emplace(GetParam().under.wm);
    if (!wm_->Running()) GTEST_SKIP() << wm_->Why();
    if (!fs::exists(qbtest::ProgramDir() / "quillbar")) GTEST_SKIP() << "quillbar is not built";
  }
  std::string StoredWindow() { return Stored(qbreg::kSecDesktop, qbreg::kValWindow).value_or("(none)"); }
  std::string StoredFullScreen() { return Stored(qbreg::kSecDesktop, qbreg::kValFullScreen).value_or("(none)"); }
  std::optional<qbtest::ScopedWindowManager> wm_;
};

// Put in full screen, maximised in height only or shaded by the window
// manager, and closed so: the frame the window had in none of the window
// manager's states is stored, not maximised, never the frame of the state
// (the screen, the screen's height, a shaded frame with a lower border of
// its own); the next start shows the window at that frame, not maximised,
// and the same again at every start.
TEST_P(MainWindowInAState, ClosedInAStateOfTheWindowManagersTheUsersFrameIsStored) {
  const StateUnderCase &c = GetParam();
  Store(qbreg::kSecDesktop, qbreg::kValFullScreen, "0");
  Store(qbreg::kSecDesktop, qbreg::kValWindow, RectText(c.under.stored));
  for (int start = 1; start <= c.starts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    PlacedRun run(c.under, false, c.under.stored);
    ASSERT_EQ(run.Failure(), "");
    AddStateThroughWindowManager(run.Window(), c.state);
    std::optional<wxRect> frame;
    ASSERT_TRUE(WaitFor([&] {
      frame = run.Frame();
      return WindowHasState(run.Window(), c.state) && frame != c.under.stored;
    })) << "the window manager did not show the window in the state: its frame "
        << RectText(frame);
    ASSERT_TRUE(run.Close()) << "the program did not end when its window was closed";
    EXPECT_EQ(StoredWindow(), RectText(c.under.stored)) << "closed at " << RectText(frame);
    EXPECT_EQ(StoredFullScreen(), "0");
  }
}

const StateUnderCase kStatesUnderWindowManagers[] = {
    {{"Xfwm4FullScreenOnAScreen1024x768", qbtest::WindowManagerET::kXfwm4, 1, kPlacedOn1024x768},
     "_NET_WM_STATE_FULLSCREEN", 2},
    {{"Xfwm4MaximisedInHeightOnAScreen1024x768", qbtest::WindowManagerET::kXfwm4, 1, kPlacedOn1024x768},
     "_NET_WM_STATE_MAXIMIZED_VERT", 2},
    {{"OpenboxFullScreenOnAScreen1024x768", qbtest::WindowManagerET::kOpenbox, 1, kPlacedOn1024x768},
     "_NET_WM_STATE_FULLSCREEN", 2},
    {{"OpenboxMaximisedInHeightOnAScreen1024x768", qbtest::WindowManagerET::kOpenbox, 1, kPlacedOn1024x768},
     "_NET_WM_STATE_MAXIMIZED_VERT", 2},
    {{"IcewmFullScreenOnAScreen1024x768", qbtest::WindowManagerET::kIcewm, 1, kPlacedOn1024x768},
     "_NET_WM_STATE_FULLSCREEN", 2},
    {{"IcewmMaximisedInHeightOnAScreen1024x768", qbtest::WindowManagerET::kIcewm, 1, kPlacedOn1024x768},
     "_NET_WM_STATE_MAXIMIZED_VERT", 2},
    {{"FluxboxShadedOnAScreen1024x768", qbtest::WindowManagerET::kFluxbox, 1, kPlacedOn1024x768},
     "_NET_WM_STATE_SHADED", 3},
    // Its steps into the state: the borders dropped and the frame extents
    // set to none while the window still stands at its place, in no state.
    {{"FluxboxFullScreenOnAScreen1024x768", qbtest::WindowManagerET::kFluxbox, 1, kPlacedOn1024x768},
     "_NET_WM_STATE_FULLSCREEN", 3},
};

std::string StateCaseName(const ::testing::TestParamInfo<StateUnderCase> &info) { return info.param.under.name; }

INSTANTIATE_TEST_SUITE_P(States, MainWindowInAState, ::testing::ValuesIn(kStatesUnderWindowManagers), StateCaseName);

// ---------------------------------------------------------------- window managers that place new windows themselves

// The window managers that put a new window where they like and, asked for
// a place, put another corner there than the frame's: twm without
// UsePPosition (the frame window by the corner inside its border, however
// wide the border is), i3 with floating windows (the window's inside; a
// window asked for 0,0 it first puts in the middle).
class MainWindowPlacedByTheWindowManager : public MainWindowPlace {};

// Three untouched starts: the window moves to its stored frame and no
// further, its whole frame, title bar included, on the screen, and the
// stored frame stays to the pixel.
TEST_P(MainWindowPlacedByTheWindowManager, UntouchedStartsKeepTheStoredFrameWhollyOnTheScreen) {
  const PlaceUnderCase &c = GetParam();
  const wxRect screen(0, 0, 1024, 768);
  StorePlace("0", c.stored);
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    PlacedRun run(c, false, c.stored);
    ASSERT_EQ(run.Failure(), "");
    const std::optional<wxRect> frame = run.Frame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(screen.Contains(*frame)) << "its frame " << RectText(frame);
    ASSERT_TRUE(run.Close()) << "the program did not end when its window was closed";
    EXPECT_EQ(StoredWindow(), RectText(c.stored));
  }
}

const PlaceUnderCase kPlacingItself[] = {
    {"TwmPlacingOnAScreen1024x768", qbtest::WindowManagerET::kTwmPlacing, 1, kPlacedOn1024x768},
    {"TwmPlacingInTheCornerOnAScreen1024x768", qbtest::WindowManagerET::kTwmPlacing, 1, wxRect(0, 0, 800, 600)},
    {"TwmPlacingBorder40OnAScreen1024x768", qbtest::WindowManagerET::kTwmPlacingBorder40, 1, wxRect(100, 80, 800, 600)},
    {"TwmPlacingBorder90OnAScreen1024x768", qbtest::WindowManagerET::kTwmPlacingBorder90, 1, wxRect(100, 80, 800, 600)},
    {"I3InTheCornerOnAScreen1024x768", qbtest::WindowManagerET::kI3, 1, wxRect(0, 0, 800, 600)},
};

INSTANTIATE_TEST_SUITE_P(PlacingItself, MainWindowPlacedByTheWindowManager, ::testing::ValuesIn(kPlacingItself),
                         PlaceCaseName);

// ---------------------------------------------------------------- a window manager replaced

// The parent of the window `id`; None when it is gone.
Window ParentOf(unsigned long id) {
  Window root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  if (!XQueryTree(qbtest::ToolkitXDisplay(), id, &root, &parent, &children, &count)) parent = None;
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  if (children) XFree(children);
  return parent;
}

class MainWindowPlaceReplacedWindowManager : public MainWindowPlace {
 protected:
  // Stops the window manager while the program waits for its answer to a
  // round trip (started by the window's frame extents, set to what they
  // are, once the program has read of them).
  void StopWhileTheProgramWaits(const PlacedRun &run) {
    ASSERT_GT(wm_->Pid(), 0);
    ASSERT_EQ(kill(wm_->Pid(), SIGSTOP), 0);
    const auto extents = qbtest::WindowProperty32(run.Window(), "_NET_FRAME_EXTENTS");
    ASSERT_EQ(extents.size(), 4u);
    std::vector<long> values(extents.begin(), extents.end());
    Display *x = qbtest::ToolkitXDisplay();
    XChangeProperty(x, run.Window(), XInternAtom(x, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(values.data()), 4);
    XFlush(x);
    ASSERT_TRUE(qbtest::ProgramHandledEventsBefore(run.Window())) << "the program did not answer the ping";
  }
  // Moved through the window manager that runs now and maximised, closed:
  // the move is stored, maximised.
  void MovedAndMaximisedTheMoveIsStored(PlacedRun &run) {
    qbtest::MoveResizeThroughWindowManager(run.Window(), 200, 150, -1, -1);
    std::optional<wxRect> moved;
    ASSERT_TRUE(WaitFor([&] {
      moved = run.Frame();
      return moved && moved->GetPosition() == wxPoint(200, 150);
    })) << "not moved: its frame "
        << RectText(moved);
    // The maximise comes as a user's does, once the program has read of
    // the move and of the window manager's answers to its round trips
    // after it (each answer may ask once more, while what it was told
    // changes).
    ASSERT_TRUE(qbtest::ProgramHeardTheWindowManager(run.Window(), 3, [&](const std::function<bool()> &done) {
      return WaitFor(done);
    })) << "the program or the window manager did not answer";
    qbtest::MaximizeThroughWindowManager(run.Window(), true);
    ASSERT_TRUE(WaitFor([&] { return qbtest::WindowIsMaximized(run.Window()); })) << "not maximised";
    ASSERT_TRUE(run.Close()) << "the program did not end when its window was closed";
    EXPECT_EQ(StoredWindow(), RectText(moved));
    EXPECT_EQ(StoredFullScreen(), "1");
  }
};

// The window manager stops while the program waits for its answer to a
// round trip, is killed, and another one starts: the program follows the
// new one. Moved through it and maximised, closed: the move is stored.
TEST_P(MainWindowPlaceReplacedWindowManager, ReplacedWhileTheProgramWaitsForItsAnswerTheNextMoveIsStored) {
  const PlaceUnderCase &c = GetParam();
  StorePlace("0", c.stored);
  PlacedRun run(c, false, c.stored);
  ASSERT_EQ(run.Failure(), "");
  ASSERT_NO_FATAL_FAILURE(StopWhileTheProgramWaits(run));
  ASSERT_EQ(kill(wm_->Pid(), SIGKILL), 0);
  const Window root = DefaultRootWindow(qbtest::ToolkitXDisplay());
  // The server gives the window back to the root window as its window
  // manager ends.
  ASSERT_TRUE(WaitFor([&] { return ParentOf(run.Window()) == root; })) << "the window was not given back";
  qbtest::ScopedWindowManager second(qbtest::WindowManagerET::kOpenbox);
  ASSERT_TRUE(second.Running()) << second.Why();
  ASSERT_TRUE(WaitFor([&] {
    const Window parent = ParentOf(run.Window());
    return parent != None && parent != root && qbtest::WindowProperty32(run.Window(), "_NET_FRAME_EXTENTS").size() == 4;
  })) << "the new window manager did not take the window";
  MovedAndMaximisedTheMoveIsStored(run);
}

// The window manager is stopped (not replaced) while the program waits
// for its answer to a round trip, stays stopped past the round trip's time
// limit, and goes on: the program follows it. Moved through it and
// maximised, closed: the move is stored.
TEST_P(MainWindowPlaceReplacedWindowManager, StoppedWhileTheProgramWaitsForItsAnswerTheNextMoveIsStored) {
  const PlaceUnderCase &c = GetParam();
  StorePlace("0", c.stored);
  PlacedRun run(c, false, c.stored);
  ASSERT_EQ(run.Failure(), "");
  ASSERT_NO_FATAL_FAILURE(StopWhileTheProgramWaits(run));
  // Stopped past the time limit of a round trip (about a second): what is
  // checked holds however long the stop is.
  WaitFor([] { return false; }, 3);
  ASSERT_EQ(kill(wm_->Pid(), SIGCONT), 0);
  MovedAndMaximisedTheMoveIsStored(run);
}

const PlaceUnderCase kReplaced[] = {
    {"OpenboxOnAScreen1024x768", qbtest::WindowManagerET::kOpenbox, 1, kPlacedOn1024x768},
};

INSTANTIATE_TEST_SUITE_P(Replaced, MainWindowPlaceReplacedWindowManager, ::testing::ValuesIn(kReplaced),
                         PlaceCaseName);

#endif

}  // namespace
