// The built program's first start from a run-time tree whose empty log book
// (Data/Quillbar.qbdb beside the program folder) cannot be read or is no
// log book of the program, or where a file stands in place of a folder: the
// start names that file and why, and the next start, which tries again,
// says the same instead of failing to open a log book that was never made;
// once the trouble is mended, the next start makes the log book and names
// the data folder's own folders.
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/SeedBookCases.h"
#include "platform/db/DbDatabase.h"

#include "support/GuiTest.h"
#include "support/TestSupport.h"
#include "support/UnattendedRun.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using qbtest::Outcome;

// The texts of the boxes an unattended run lists on its error output.
std::vector<std::string> BoxTexts(const std::string &errors) {
  std::vector<std::string> texts;
  for (const qbtest::ShownBoxT &box : qbtest::BoxesIn(errors)) texts.push_back(box.text);
  return texts;
}

std::string Listed(const std::vector<std::string> &texts) {
  std::string all;
  for (const std::string &t : texts) all += "\n---\n" + t;
  return all.empty() ? " none" : all;
}

// Runs of the program in German from its own run-time tree, in a fresh
// home, on a desktop whose languages are English.
class FirstStartSeed : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    program_ = qbtest::CopyOfRuntimeTree(tree_.path());
    seedBook_ = tree_.path() / "Data" / "Quillbar.qbdb";
    Store(qbreg::kSecDesktop, qbreg::kValLanguageDll, "QBWRESGE.DLL");
  }
  // The boxes of one run that closes its main window 1.5 s after the start.
  // `autoCloseMs`: a box that comes only once the main window shows (the
  // log book's open) needs the main window to stand that long on a loaded
  // machine before the program is closed.
  std::vector<std::string> RunReadingBoxes(int autoCloseMs = 1500) {
    const fs::path errors = tree_.path() / "errors.txt";
    const std::string cmd =
        "timeout -k 5 90 env QUILLBAR_AUTOCLOSE_MS=" + std::to_string(autoCloseMs) +
        " LANG=en_US.UTF-8 LANGUAGE=en_US:en LC_ALL= '" +
        (program_ / "quillbar").string() + "' >/dev/null 2>'" + errors.string() + "'";
    outcome_ = Outcome(std::system(cmd.c_str()));
    errorOutput_ = qbtest::ReadFileBytes(errors);
    return BoxTexts(errorOutput_);
  }
  std::optional<std::string> Stored(const char *section, const char *name) {
    return qbIniFileT(qbreg::kKeyQuillbar).Read(section, name);
  }
  fs::path DataFolder() const { return home_.path() / "Documents" / "Quillbar"; }
  // A fresh home with the built seed in the tree, in German.
  void Fresh() {
    if (!fs::is_directory(tree_.path() / "Data")) fs::remove(tree_.path() / "Data");
    fs::create_directories(tree_.path() / "Data");
    fs::remove(seedBook_);
    fs::copy_file(qbtest::RuntimeDataDir() / "Quillbar.qbdb", seedBook_);
    fs::remove_all(home_.path() / "Documents");
    fs::remove(home_.ConfigDir() / "Velmar" / "Quillbar.conf");
    Store(qbreg::kSecDesktop, qbreg::kValLanguageDll, "QBWRESGE.DLL");
  }
  // The start after the failed ones, once the trouble is mended: no box,
  // the log book made from the seed, and the data folder's Flights and
  // Config stored, not the root folder that the values the failed starts
  // stored empty would give.
  void ExpectAGoodStartAfterwards() {
    SCOPED_TRACE("the start after it was mended");
    ASSERT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValFlightDir).value_or("?"), "");
    const std::string data = DataFolder().string() + "/";
    const std::vector<std::string> boxes = RunReadingBoxes();
    ASSERT_EQ(outcome_, "exit 0") << errorOutput_;
    EXPECT_TRUE(boxes.empty()) << "the boxes:" << Listed(boxes);
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase), data + "Quillbar.qbdb");
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValFlightDir), data + "Flights/");
    EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValConfigDir), data + "Config/");
    EXPECT_TRUE(qbtest::ReadFileBytes(DataFolder() / "Quillbar.qbdb") ==
                qbtest::ReadFileBytes(qbtest::RuntimeDataDir() / "Quillbar.qbdb"));
  }
  // A seed log book spoilt one way, and the reason the box gives.
  struct spoiltSeedT {
    const char *name;
    std::function<void()> spoil;
    std::string reason;
  };
  // Each start shows one box in German naming the seed's log book and why;
  // no log book is made or named, and the second start says the same, never
  // that the log book in the documents folder cannot be opened. With the
  // good file back, the next start makes the log book.
  void ExpectNamedAtEveryStartUntilMended(const std::vector<spoiltSeedT> &rows) {
    const fs::path data = DataFolder();
    const std::string says = "Das leere Flugbuch '" + seedBook_.string() +
                             "', das Quillbar für den ersten Start mitbringt, kann nicht gelesen werden: ";
    const std::string end =
        ".\nQuillbar startet ohne Flugbuch. Installieren Sie Quillbar neu, damit der nächste Start das Flugbuch "
        "anlegt.";
    for (const auto &r : rows) {
      SCOPED_TRACE(r.name);
      Fresh();
      r.spoil();

      for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const std::vector<std::string> boxes = RunReadingBoxes();
        ASSERT_EQ(outcome_, "exit 0") << errorOutput_;
        ASSERT_EQ(boxes.size(), 1u) << "the boxes:" << Listed(boxes);
        EXPECT_EQ(boxes[0], says + r.reason + end);
        std::error_code ec;
        EXPECT_FALSE(fs::exists(fs::symlink_status(data / "Quillbar.qbdb", ec)));
        EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase).value_or(""), "");
        EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDataDir).value_or(""), "");
        // The run ended through its orderly close: the window's place is kept.
        EXPECT_TRUE(Stored(qbreg::kSecDesktop, qbreg::kValWindow).has_value());
      }

      fs::remove(seedBook_);
      fs::copy_file(qbtest::RuntimeDataDir() / "Quillbar.qbdb", seedBook_);
      ExpectAGoodStartAfterwards();
    }
  }
  void Store(const char *section, const char *name, const std::string &value) {
    qbIniFileT(qbreg::kKeyQuillbar).WriteString(section, name, value);
  }
  // The seed's log book without one of the log book's tables, one row for
  // each of `tables`.
  std::vector<spoiltSeedT> WithoutEachOf(const std::vector<std::string> &tables) {
    std::vector<spoiltSeedT> rows;
    const std::string good = qbtest::ReadFileBytes(qbtest::RuntimeDataDir() / "Quillbar.qbdb");
    for (const std::string &table : tables) {
      const std::string without = qbtest::LogBookWithout(good, {table});
      rows.push_back({table.c_str(),
                      [this, without] {
                        fs::remove(seedBook_);
                        qbtest::WriteFileBytes(seedBook_, without);
                      },
                      qbtest::SeedWithoutTableReason(table, false)});
    }
    return rows;
  }

  qbtest::TempHome home_;
  qbtest::TempDir tree_;
  fs::path program_, seedBook_;
  std::string outcome_, errorOutput_;
};

// The empty log book missing, a link to nothing, or larger than the
// program reads.
TEST_F(FirstStartSeed, AnEmptyLogBookThatCannotBeReadIsNamedAtEveryStart) {
  ExpectNamedAtEveryStartUntilMended({
      {"missing", [&] { fs::remove(seedBook_); }, "die Datei ist nicht vorhanden"},
      {"a link to nothing",
       [&] {
         fs::remove(seedBook_);
         fs::create_symlink("../lost/Quillbar.qbdb", seedBook_);
       },
       "der Name ist eine Verknüpfung auf '" + (tree_.path() / "lost" / "Quillbar.qbdb").string() +
           "', wo nichts vorhanden ist"},
      {"above the bound",
       [&] {
         // Sparse: it takes no room on the disk.
         fs::resize_file(seedBook_, std::uint64_t{64} * 1024 * 1024 + 1);
       },
       "die Datei enthält mehr als die 67108864 Bytes, die Quillbar von ihr liest"},
  });
}

// The empty log book read, but no log book of the program: empty, a text,
// or another program's database. It is not copied as the user's log book,
// which would fail every start after it.
TEST_F(FirstStartSeed, AnEmptyLogBookThatIsNoneOfTheProgramsIsNamedAndNotCopied) {
  ExpectNamedAtEveryStartUntilMended({
      {"empty", [&] { fs::resize_file(seedBook_, 0); }, "die Datei ist leer; sie ist keine Datenbankdatei"},
      {"a text",
       [&] {
         fs::remove(seedBook_);
         qbtest::WriteFileBytes(seedBook_, "Quillbar log book\n");
       },
       "die Datei ist keine Datenbankdatei"},
      {"another program's database",
       [&] {
         fs::remove(seedBook_);
         db::Database other;
         other.SetFileName(seedBook_);
         other.CreateDatabaseFile();
         other.Connect();
         other.Execute("CREATE TABLE Contacts (Name CHAR(40), Phone CHAR(20))");
       },
       "die Datei ist eine Datenbank, aber kein Flugbuch von Quillbar (sie enthält keine Flugtabelle)"},
  });
}

// The empty log book without one of the tables that the log book's open
// opens: named with the table, not copied as the user's log book (whose
// every start would fail on the missing table), and the next start with
// the good file makes the log book. Four tables in each test, as a test
// starts the program three times for each.
TEST_F(FirstStartSeed, AnEmptyLogBookWithoutOneOfItsFirstFourTablesIsNamedAndNotCopied) {
  const std::vector<std::string> &all = qbtest::EveryLogBookTable();
  ExpectNamedAtEveryStartUntilMended(WithoutEachOf({all.begin(), all.begin() + 4}));
}
TEST_F(FirstStartSeed, AnEmptyLogBookWithoutOneOfItsLastFourTablesIsNamedAndNotCopied) {
  const std::vector<std::string> &all = qbtest::EveryLogBookTable();
  ExpectNamedAtEveryStartUntilMended(WithoutEachOf({all.begin() + 4, all.end()}));
}

// The user's log book without one of its tables (as a first start copied a
// seed without it before the seed was checked for every table): each start
// names the log book and the table in German, in the words of a damaged
// file, and leaves the file as it is.
TEST_F(FirstStartSeed, ALogBookWithoutATableIsNamedInTheProgramsLanguage) {
  Fresh();
  const fs::path book = tree_.path() / "mine" / "Quillbar.qbdb";
  fs::create_directories(book.parent_path());
  qbtest::WriteFileBytes(book, qbtest::LogBookWithout(qbtest::ReadFileBytes(seedBook_), {"QBPLACE"}));
  const std::string before = qbtest::ReadFileBytes(book);
  Store(qbreg::kSecDesktop, qbreg::kValDataDir, book.parent_path().string() + "/");
  Store(qbreg::kSecDesktop, qbreg::kValDatabase, book.string());
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const std::vector<std::string> boxes = RunReadingBoxes(20000);
    ASSERT_EQ(outcome_, "exit 0") << errorOutput_;
    ASSERT_EQ(boxes.size(), 1u) << "the boxes:" << Listed(boxes);
    EXPECT_EQ(boxes[0], "Das Flugbuch '" + book.string() +
                            "' kann nicht geöffnet werden.\nDie Datei ist ein Flugbuch von Quillbar, aber ihm fehlt "
                            "die Tabelle QBPLACE.\nErsetzen Sie die Datei durch das Flugbuch aus Ihrer letzten "
                            "Sicherung (das ZIP-Archiv, das \"Datenbank sichern\" speichert), oder öffnen Sie ein "
                            "anderes Flugbuch.");
    EXPECT_TRUE(qbtest::ReadFileBytes(book) == before) << "the log book changed";
  }
}

// A file where the start must make a folder (the data folder in the
// documents folder), or in place of the seed folder beside the program
// folder: each start names the file and says that it is a file, in German,
// never by the system's number; once it is gone, the next start makes the
// log book.
TEST_F(FirstStartSeed, AFileInPlaceOfAFolderIsNamedAsAFile) {
  const fs::path data = DataFolder(), seed = tree_.path() / "Data";
  const std::string says = "Der Datenordner '" + data.string() + "' von Quillbar konnte nicht angelegt werden: ";
  const struct {
    const char *name;
    fs::path file;
    std::string reason;
  } rows[] = {
      {"the data folder a file", data,
       "die Datei '" + data.string() + "' steht dort, wo ein Ordner angelegt werden muss."},
      {"the seed folder a file", seed,
       "an Stelle des Ordners '" + seed.string() + "', aus dem er gefüllt wird, steht eine Datei."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Fresh();
    // The seed is kept aside while a file stands in its place.
    const fs::path aside = tree_.path() / "Data.aside";
    fs::remove_all(aside);
    if (r.file == seed) fs::rename(seed, aside);
    fs::create_directories(r.file.parent_path());
    qbtest::WriteFileBytes(r.file, "not a folder");

    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      const std::vector<std::string> boxes = RunReadingBoxes();
      ASSERT_EQ(outcome_, "exit 0") << errorOutput_;
      ASSERT_EQ(boxes.size(), 1u) << "the boxes:" << Listed(boxes);
      EXPECT_EQ(boxes[0], says + r.reason);
      EXPECT_EQ(Stored(qbreg::kSecDesktop, qbreg::kValDatabase).value_or(""), "");
    }

    fs::remove(r.file);
    if (r.file == seed) fs::rename(aside, seed);
    ExpectAGoodStartAfterwards();
  }
}

}  // namespace
