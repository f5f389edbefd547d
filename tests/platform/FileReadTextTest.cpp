// Why a file cannot be read, as the user reads it: each way a name can fail
// to be a readable file, met through the reader of the user's files
// (InputFileCT), said in the words of the English and the German module,
// with the file's name, and never in the system's own English words.
#include "platform/langmod/FileReadText.h"

#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"
#include "support/TestSupport.h"
#include "util/UInputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

namespace {

struct ReadFailureRowT {
  const char *name;
  // Puts what stands under the name into the folder; returns the name.
  std::function<fs::path(const fs::path &folder)> make;
  const char *english;
  const char *german;
};

const ReadFailureRowT kRows[] = {
    {"missing file", [](const fs::path &d) { return d / "Default N079 GPS.qbfg"; }, "The file does not exist.",
     "Die Datei ist nicht vorhanden."},
    {"missing folder on the way", [](const fs::path &d) { return d / "Default" / "Default L060.qbv"; },
     "The file does not exist.", "Die Datei ist nicht vorhanden."},
    {"a file where a folder should be",
     [](const fs::path &d) {
       qbtest::WriteFileBytes(d / "notes.txt", "x");
       return d / "notes.txt" / "Default L060.qbv";
     },
     "The file does not exist.", "Die Datei ist nicht vorhanden."},
    {"folder",
     [](const fs::path &d) {
       fs::create_directory(d / "flights.qbm");
       return d / "flights.qbm";
     },
     "The name is that of a folder, not of a file.", "Der Name gehört zu einem Ordner, nicht zu einer Datei."},
    {"device",
     [](const fs::path &d) {
       fs::create_symlink("/dev/null", d / "device.qbm");
       return d / "device.qbm";
     },
     "It is no ordinary file but a device, a named pipe (FIFO) or a socket.",
     "Das ist keine gewöhnliche Datei, sondern ein Gerät, eine benannte Pipe (FIFO) oder ein Socket."},
    {"larger than the reader takes",
     [](const fs::path &d) {
       qbtest::WriteFileBytes(d / "big.qbm", std::string(101, 'x'));
       return d / "big.qbm";
     },
     "The file holds more than a file of this kind may hold.", "Die Datei ist größer, als eine Datei dieser Art sein darf."},
};

class FileReadText : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    LangLoadErrorT err;
    SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / GetParam(), &err));
    ASSERT_NE(PrimaryLangModule(), nullptr) << err.text;
    english_ = std::string(GetParam()) == "QBWResEN.lng";
  }
  void TearDown() override { SetPrimaryLangModule(nullptr); }

  // What reading the name with a bound of 100 bytes gives the user.
  static std::pair<std::string, int> Read(const fs::path &path) {
    InputFileCT in(path.string());
    if (in.ReadAll(100)) return {"read", 0};
    return {FileReadError(path.string(), in.Error()), in.Error()};
  }

  bool english_ = true;
};

TEST_P(FileReadText, SaysWhyWithTheNameInTheModulesWords) {
  const std::string head = english_ ? "Error loading the file '" : "Fehler beim Laden der Datei '";
  for (const ReadFailureRowT &row : kRows) {
    SCOPED_TRACE(row.name);
    qbtest::TempDir dir;
    const fs::path path = row.make(dir.path());
    const auto [text, error] = Read(path);
    EXPECT_EQ(text, head + path.string() + "'.\n" + (english_ ? row.english : row.german));
    EXPECT_EQ(text.find(std::strerror(error)), std::string::npos) << text;
  }
}

TEST_P(FileReadText, FifoAndPermissionAndOtherErrors) {
  qbtest::TempDir dir;
  {
    // Refused before it is opened: a reader that opened it would wait.
    qbtest::GuardedFifo fifo(dir / "pipe.qbm");
    const std::string text = Read(fifo.path()).first;
    EXPECT_NE(text.find(english_ ? "a named pipe (FIFO)" : "eine benannte Pipe (FIFO)"), std::string::npos) << text;
    EXPECT_EQ(fifo.Opens(), 0);
  }
  if (geteuid() != 0) {  // the superuser reads every file
    qbtest::WriteFileBytes(dir / "locked.qbm", "x");
    fs::permissions(dir / "locked.qbm", fs::perms::none);
    const std::string text = Read(dir / "locked.qbm").first;
    EXPECT_NE(text.find(english_ ? "You have no permission to read the file."
                                 : "Sie haben keine Berechtigung, die Datei zu lesen."),
              std::string::npos)
        << text;
  }
  // An error without words of its own is told by its number, not by the
  // system's English text.
  EXPECT_EQ(FileReadReason(EIO), english_ ? "The file cannot be read (system error 5)."
                                          : "Die Datei kann nicht gelesen werden (Systemfehler 5).");
}

INSTANTIATE_TEST_SUITE_P(Modules, FileReadText, ::testing::Values("QBWResEN.lng", "QBWResGE.lng"),
                         [](const auto &info) { return std::string(info.param).substr(6, 2); });

}  // namespace
