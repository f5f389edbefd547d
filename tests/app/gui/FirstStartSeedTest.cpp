// The built program's first start from a run-time tree whose empty log book
// (Data/Quillbar.qbdb beside the program folder) cannot be read: the start
// names that file and why in a reader's words, and the next start, which
// tries again, says the same instead of failing to open a log book that was
// never made.
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"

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
  std::vector<std::string> RunReadingBoxes() {
    const fs::path errors = tree_.path() / "errors.txt";
    const std::string cmd =
        "timeout -k 5 90 env QUILLBAR_AUTOCLOSE_MS=1500 LANG=en_US.UTF-8 LANGUAGE=en_US:en LC_ALL= '" +
        (program_ / "quillbar").string() + "' >/dev/null 2>'" + errors.string() + "'";
    outcome_ = Outcome(std::system(cmd.c_str()));
    errorOutput_ = qbtest::ReadFileBytes(errors);
    return BoxTexts(errorOutput_);
  }
  std::optional<std::string> Stored(const char *section, const char *name) {
    return qbIniFileT(qbreg::kKeyQuillbar).Read(section, name);
  }
  void Store(const char *section, const char *name, const std::string &value) {
    qbIniFileT(qbreg::kKeyQuillbar).WriteString(section, name, value);
  }

  qbtest::TempHome home_;
  qbtest::TempDir tree_;
  fs::path program_, seedBook_;
  std::string outcome_, errorOutput_;
};

// The empty log book missing, a link to nothing, or larger than the program
// reads: each start shows one box in German naming that file and why; no
// log book is made or named, and the second start says the same, never
// that the log book in the documents folder cannot be opened.
TEST_F(FirstStartSeed, AnEmptyLogBookThatCannotBeReadIsNamedAtEveryStart) {
  const fs::path data = home_.path() / "Documents" / "Quillbar";
  const std::string says = "Das leere Flugbuch '" + seedBook_.string() +
                           "', das Quillbar für den ersten Start mitbringt, kann nicht gelesen werden: ";
  const std::string end =
      ".\nQuillbar startet ohne Flugbuch. Installieren Sie Quillbar neu, damit der nächste Start das Flugbuch anlegt.";
  const struct {
    const char *name;
    std::function<void()> spoil;
    std::string reason;
  } rows[] = {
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
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(seedBook_);
    fs::copy_file(qbtest::RuntimeDataDir() / "Quillbar.qbdb", seedBook_);
    fs::remove_all(home_.path() / "Documents");
    fs::remove(home_.ConfigDir() / "Velmar" / "Quillbar.conf");
    Store(qbreg::kSecDesktop, qbreg::kValLanguageDll, "QBWRESGE.DLL");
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
  }
}

}  // namespace
