// Why a file cannot be read or written, as the user reads it: each way a
// name can fail to be a readable file, met through the reader of the
// user's files (InputFileCT), and each way a write can fail, met through
// the replace routine, said in the words of the English and the German
// module, with the file's name, and never in the system's own words.
#include "platform/langmod/FileReadText.h"

#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"
#include "util/UFileReplace.h"
#include "util/UInputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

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
  // A disk that fails (a card pulled while it is read) is told so; an
  // error without words of its own by its number, not by the system's
  // English text.
  EXPECT_EQ(FileReadReason(EIO), english_
                                     ? "The disk reported an error while reading the file (input/output error)."
                                     : "Der Datenträger meldete beim Lesen der Datei einen Fehler (Ein-/Ausgabefehler).");
  EXPECT_EQ(FileReadReason(EBUSY), english_ ? "The file cannot be read (system error 16)."
                                            : "Die Datei kann nicht gelesen werden (Systemfehler 16).");
}

INSTANTIATE_TEST_SUITE_P(Modules, FileReadText, ::testing::Values("QBWResEN.lng", "QBWResGE.lng"),
                         [](const auto &info) { return std::string(info.param).substr(6, 2); });

// ---- writes

// Why a write failed, for each error a write can meet, in both modules.
struct WriteReasonRowT {
  int error;
  const char *english;
  const char *german;
};

const WriteReasonRowT kWriteReasons[] = {
    {EISDIR, "a folder stands under that name, not a file", "unter diesem Namen steht ein Ordner, keine Datei"},
    {ENOENT, "the folder to write into does not exist",
     "der Ordner, in den geschrieben werden soll, ist nicht vorhanden"},
    {ENOTDIR, "a file stands there or on the way there, not a folder",
     "an dieser Stelle oder auf dem Weg dorthin steht eine Datei, kein Ordner"},
    {EINVAL, "it is no ordinary file but a device, a named pipe (FIFO) or a socket",
     "es ist keine gewöhnliche Datei, sondern ein Gerät, eine benannte Pipe (FIFO) oder ein Socket"},
    {EACCES, "access is denied", "der Zugriff wird verweigert"},
    {EPERM, "access is denied", "der Zugriff wird verweigert"},
    {EROFS, "access is denied", "der Zugriff wird verweigert"},
    {ENOSPC, "the disk is full", "der Datenträger ist voll"},
    {EDQUOT, "the disk is full", "der Datenträger ist voll"},
    {EFBIG, "the file would be larger than the file system allows",
     "die Datei würde größer, als das Dateisystem erlaubt"},
    {ENAMETOOLONG, "the name is longer than the file system allows",
     "der Name ist länger, als das Dateisystem erlaubt"},
    {ELOOP, "the name is a link that leads back to itself (a link loop)",
     "der Name ist eine Verknüpfung, die auf sich selbst zurückführt (eine Verknüpfungsschleife)"},
    {EIO, "the disk reported an error while writing (input/output error)",
     "der Datenträger meldete beim Schreiben einen Fehler (Ein-/Ausgabefehler)"},
    // One the program has no words for: its number.
    {EBUSY, "system error 16", "Systemfehler 16"},
};

const WriteReasonRowT &WriteReasonOf(int error) {
  for (const WriteReasonRowT &row : kWriteReasons)
    if (row.error == error) return row;
  throw std::out_of_range("no row for error " + std::to_string(error));
}

// A name a write fails on, made in a folder of its own.
struct WriteFailureRowT {
  const char *name;
  // Makes what stands there; returns the name the writer is given.
  std::function<fs::path(const fs::path &folder)> make;
  int error;
};

const WriteFailureRowT kWriteFailures[] = {
    {"a folder under the name",
     [](const fs::path &d) {
       fs::create_directory(d / "w.vw5");
       return d / "w.vw5";
     },
     EISDIR},
    {"a missing folder on the way", [](const fs::path &d) { return d / "fehlt" / "w.vw5"; }, ENOENT},
    {"a link to a missing folder",
     [](const fs::path &d) {
       fs::create_symlink("fehlt/backup.zip", d / "backup.zip");
       return d / "backup.zip";
     },
     ENOENT},
    {"a file where a folder should be",
     [](const fs::path &d) {
       qbtest::WriteFileBytes(d / "notes.txt", "x");
       return d / "notes.txt" / "w.vw5";
     },
     ENOTDIR},
    {"a named pipe",
     [](const fs::path &d) {
       EXPECT_EQ(::mkfifo((d / "w.vw5").c_str(), 0666), 0);
       return d / "w.vw5";
     },
     EINVAL},
    {"a link to a device",
     [](const fs::path &d) {
       fs::create_symlink("/dev/null", d / "w.vw5");
       return d / "w.vw5";
     },
     EINVAL},
    {"a file nobody may write",
     [](const fs::path &d) {
       qbtest::WriteFileBytes(d / "w.vw5", "kept");
       fs::permissions(d / "w.vw5", fs::perms::owner_read | fs::perms::others_read);
       return d / "w.vw5";
     },
     EACCES},
    {"a name too long", [](const fs::path &d) { return d / (std::string(300, 'w') + ".vw5"); }, ENAMETOOLONG},
    {"a link loop",
     [](const fs::path &d) {
       fs::create_symlink("w.vw5", d / "w.vw5");
       return d / "w.vw5";
     },
     ELOOP},
};

class FileWriteText : public FileReadText {
 protected:
  const char *Words(const WriteReasonRowT &row) const { return english_ ? row.english : row.german; }
  std::string Sentence(const fs::path &path, const WriteReasonRowT &row) const {
    return (english_ ? "The file '" : "Die Datei '") + path.string() +
           (english_ ? "' cannot be written: " : "' kann nicht geschrieben werden: ") + Words(row) + ".";
  }
  // What the user reads of a write of `bytes` to `path`; "written" when it succeeded.
  static std::string Told(const fs::path &path, std::size_t bytes = 1) {
    try {
      WriteFileReplacing(path.string(), std::string(bytes, 'x'));
    } catch (const std::exception &e) {
      return WriteErrorText(e);
    }
    return "written";
  }
};

TEST_P(FileWriteText, EveryErrorOfAWriteHasTheModulesWords) {
  for (const WriteReasonRowT &row : kWriteReasons) {
    SCOPED_TRACE(row.error);
    const std::string reason = FileWriteReason(row.error);
    EXPECT_EQ(reason, Words(row));
    EXPECT_EQ(reason.find(std::strerror(row.error)), std::string::npos) << reason;
    // The caller's words stand only where the system gave no number.
    EXPECT_EQ(FileWriteReason(row.error, "the engine's words"), reason);
  }
  EXPECT_EQ(FileWriteReason(0, "the engine's words"), "the engine's words");
}

// Each failure met through the replace routine itself: the sentence names
// the file the writer was given (the link, not where it points) and why.
TEST_P(FileWriteText, AFailedWriteNamesTheFileTheWriterWasGivenAndWhy) {
  for (const WriteFailureRowT &row : kWriteFailures) {
    SCOPED_TRACE(row.name);
    qbtest::TempDir dir;
    const fs::path path = row.make(dir.path());
    EXPECT_EQ(Told(path), Sentence(path, WriteReasonOf(row.error)));
  }
  qbtest::TempDir dir;
  {
    SCOPED_TRACE("larger than the process may write");
    qbtest::FileSizeLimitT limit(64);
    EXPECT_EQ(Told(dir / "big.vw5", 4096), Sentence(dir / "big.vw5", WriteReasonOf(EFBIG)));
  }
  qbtest::SmallDiskT disk(dir / "disk", 64 * 1024);
  if (!disk.MountedOrSaySkipped()) return;
  SCOPED_TRACE("a full disk");
  disk.Fill();
  EXPECT_EQ(Told(disk.Path() / "w.vw5", 4096), Sentence(disk.Path() / "w.vw5", WriteReasonOf(ENOSPC)));
}

// A folder that cannot be made because a name on its way is there but is
// no folder, met through create_directories itself: the name and what it
// is (a link, with where it leads), never the system's number (EEXIST says
// "system error 17"); any other reason in a write's words.
TEST_P(FileWriteText, AFolderThatCannotBeMadeNamesWhatStandsInItsWay) {
  const struct {
    const char *name;
    // Makes what stands in the way; returns the folder to make.
    std::function<fs::path(const fs::path &d)> make;
    std::function<std::string(const fs::path &d)> english, german;
  } rows[] = {
      {"the folder a link to nothing",
       [](const fs::path &d) {
         fs::create_symlink("gone", d / "Velmar");
         return d / "Velmar";
       },
       [](const fs::path &d) {
         return "the name '" + (d / "Velmar").string() + "' is a link to '" + (d / "gone").string() +
                "', where nothing exists";
       },
       [](const fs::path &d) {
         return "der Name '" + (d / "Velmar").string() + "' ist eine Verknüpfung auf '" + (d / "gone").string() +
                "', wo nichts vorhanden ist";
       }},
      {"a link to nothing on the way",
       [](const fs::path &d) {
         fs::create_symlink(d / "moved" / "config", d / ".config");
         return d / ".config" / "Velmar";
       },
       [](const fs::path &d) {
         return "the name '" + (d / ".config").string() + "' is a link to '" + (d / "moved" / "config").string() +
                "', where nothing exists";
       },
       [](const fs::path &d) {
         return "der Name '" + (d / ".config").string() + "' ist eine Verknüpfung auf '" +
                (d / "moved" / "config").string() + "', wo nichts vorhanden ist";
       }},
      {"a file on the way",
       [](const fs::path &d) {
         qbtest::WriteFileBytes(d / "notes.txt", "x");
         return d / "notes.txt" / "Velmar";
       },
       [](const fs::path &d) {
         return "the file '" + (d / "notes.txt").string() + "' stands where a folder must be created";
       },
       [](const fs::path &d) {
         return "die Datei '" + (d / "notes.txt").string() + "' steht dort, wo ein Ordner angelegt werden muss";
       }},
      {"a link loop",
       [](const fs::path &d) {
         fs::create_symlink("Velmar", d / "Velmar");
         return d / "Velmar" / "Sub";
       },
       [](const fs::path &) { return std::string(WriteReasonOf(ELOOP).english); },
       [](const fs::path &) { return std::string(WriteReasonOf(ELOOP).german); }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    qbtest::TempDir dir;
    const fs::path folder = row.make(dir.path());
    std::error_code ec;
    fs::create_directories(folder, ec);
    ASSERT_TRUE(ec) << "the folder was made";
    EXPECT_EQ(FolderMakeReason(folder, ec.value()), english_ ? row.english(dir.path()) : row.german(dir.path()));
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, FileWriteText, ::testing::Values("QBWResEN.lng", "QBWResGE.lng"),
                         [](const auto &info) { return std::string(info.param).substr(6, 2); });

}  // namespace
