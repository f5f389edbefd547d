// Helpers shared by the test programs.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qbtest {

// The folder of the real sample files: $QB_SHARED_DATA when set, else
// ../shared/data beside the project. Empty when neither exists.
std::filesystem::path SharedDataDir();

// SharedDataDir()/sub, or empty when the folder is absent.
std::filesystem::path SharedData(const std::string &sub);

// All regular files directly in SharedData(sub) whose extension matches one of
// exts (case-insensitive, with the dot, e.g. ".igc"); sorted by name.
std::vector<std::filesystem::path> SharedDataFiles(const std::string &sub,
                                                   const std::vector<std::string> &exts);

// The project's own source folder and the built run-time tree.
std::filesystem::path SourceDir();
std::filesystem::path ProgramDir();
std::filesystem::path RuntimeDataDir();

// A run-time tree of its own under `root`: the program files linked (or
// copied) from the built one into `root`/program, which is returned, so
// that a case can put a file of its own beside the program, and the seed
// folder copied to `root`/Data.
std::filesystem::path CopyOfRuntimeTree(const std::filesystem::path &root);

// Makes `folder` (and its parents) and copies both language modules of the
// source tree into it, as a program folder for tests that load texts.
void MakeProgramFolderWithLanguages(const std::filesystem::path &folder);

// Reads a whole file as bytes; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path &path);
void WriteFileBytes(const std::filesystem::path &path, const std::string &bytes);

// Turns "01 02 ff" (blanks, newlines and '#' comments to line end ignored)
// into bytes. Throws std::invalid_argument on an odd digit count.
std::string HexToBytes(const std::string &hex);
std::string BytesToHex(const std::string &bytes);

// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::filesystem::path &path() const { return path_; }
  std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A FIFO (named pipe) for the tests of readers that must refuse one without
// opening it. A reader that opens it anyway finds a writer at once, which
// closes at once, so the reader meets the end of its input instead of
// waiting for ever and the test fails rather than hangs. Removed with the
// object.
class GuardedFifo {
 public:
  explicit GuardedFifo(std::filesystem::path path);
  ~GuardedFifo();
  GuardedFifo(const GuardedFifo &) = delete;
  GuardedFifo &operator=(const GuardedFifo &) = delete;
  const std::filesystem::path &path() const { return path_; }
  // How often a reader has opened the FIFO so far.
  int Opens() const { return opens_; }

 private:
  std::filesystem::path path_;
  std::atomic<bool> stop_{false};
  std::atomic<int> opens_{0};
  std::thread guard_;
};

// What may stand under the name of a file that a program reads, instead of
// the file: a FIFO (guarded as above), a folder, a device (a link to
// /dev/null, which a reader that took it would read to its end), or a
// sparse file one byte above `bound` that begins with `text`. Removed with
// the object.
class StandInFile {
 public:
  enum class KindET { kFifo, kFolder, kDevice, kOversized };
  StandInFile(std::filesystem::path path, KindET kind, const std::string &text = {}, std::uint64_t bound = 0);
  ~StandInFile();
  StandInFile(const StandInFile &) = delete;
  StandInFile &operator=(const StandInFile &) = delete;
  // Success when the name holds what was made there, as it was made, and
  // the FIFO was never opened.
  ::testing::AssertionResult Unchanged() const;

 private:
  std::filesystem::path path_;
  KindET kind_;
  std::string text_;
  std::uint64_t bound_;
  std::optional<GuardedFifo> fifo_;
};

// Sets environment variables for the lifetime of the object and restores the
// old values afterwards.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const std::string &name, const std::string &value) { Set(name, value); }
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;
  void Set(const std::string &name, const std::string &value);

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// A temporary home: HOME and XDG_CONFIG_HOME point into a fresh folder, so
// settings and the documents folder of a test never touch the real ones.
class TempHome {
 public:
  TempHome();
  const std::filesystem::path &path() const { return dir_.path(); }
  std::filesystem::path ConfigDir() const { return dir_.path() / ".config"; }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

// Gives the test program a home of its own for the whole run: test
// programs run side by side, and a settings file shared through the real
// home would let one test read what another just wrote there. Called by
// the test programs' entry points before the first test.
void UsePrivateHome();

// True when the system has the locale `name` ("de_DE.UTF-8") for messages;
// the process's locale is as it was afterwards.
bool HaveLocale(const char *name);

}  // namespace qbtest

// Skips the current test when the shared sample folder `sub` is absent.
#define QB_REQUIRE_SHARED_DATA(sub)                                              \
  do {                                                                           \
    if (::qbtest::SharedData(sub).empty())                                       \
      GTEST_SKIP() << "shared sample data '" << (sub) << "' not found";          \
  } while (0)
