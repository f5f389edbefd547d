// The settings file of the contest tool: $XDG_CONFIG_HOME/Pennwick/Hollowmap.conf
// (or ~/.config/... when XDG_CONFIG_HOME is unset), values at the file's root,
// with machine-wide defaults from a read-only Hollowmap.conf in the program
// folder. Each ToolConfig object reads the file afresh, so a value that the
// log book program wrote meanwhile is seen; every write is flushed at once.
//
// Only a regular file of at most kMaxFileBytes is read: a FIFO, a folder, a
// device or a larger file is refused (a FIFO would hold the start for
// ever), reads as empty, and a user's file refused so is never written
// over: the user may still repair it.
//
// The file is read line by line (SettingsText): a line that is valid UTF-8
// is UTF-8, any other Latin-1, and a byte order mark is skipped. A write
// changes the line of its value alone; every other line, comments and lines
// the tool does not understand included, stays byte for byte. The file is
// replaced as every file the tool writes (filesave.h): a link is followed,
// and a file made read-only stays as it is.
//
// A write holds the file from its read to the rename of the new file, so
// that two writers at once (two runs of the tool, the log book program)
// keep each other's values: it locks the file it reads (flock), or, while
// there is no file yet, the folder the file goes into. The rename puts a
// new file in place of the locked one, so a writer that was given the lock
// of a file that no longer stands under the name tries again on the file
// that does. The log book program locks the file alike. A writer that
// cannot take the lock within kLockWaitLimit stores nothing and tells so.
// A file system without locks is written as it was before there were any.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace hm {

class SettingsText;

class ToolConfig {
 public:
  ToolConfig();
  ~ToolConfig();
  ToolConfig(const ToolConfig &) = delete;
  ToolConfig &operator=(const ToolConfig &) = delete;

  // The value of `key`; empty when it is absent from both files.
  std::optional<std::string> Read(const std::string &key) const;
  // The value of `key`, or `fallback` when it is absent.
  std::string Read(const std::string &key, const std::string &fallback) const;
  // Reads the user's file again (another program may have changed it),
  // stores the value and writes the file at once, through a working file so
  // a failed write keeps the old one; a value the file holds so already
  // writes nothing. False, with the file as it was, when the user's file is
  // there but was not read (see UserFileProblem), holds the value
  // unchangeable ("!key=..."), or could not be written (read-only, or the
  // file would grow larger than kMaxFileBytes, or another writer held it
  // longer than kLockWaitLimit); the last two are also handed, with the
  // reason, to the reporter of SetWriteFailureReport.
  bool Write(const std::string &key, const std::string &value);

  // Why the user's file, or the machine-wide one, is there but was not read
  // (translated: "Sie ist eine FIFO (benannte Pipe), keine gewöhnliche
  // Datei."); empty when it was read or is missing.
  const std::string &UserFileProblem() const { return userProblem_; }
  const std::string &MachineFileProblem() const { return machineProblem_; }

  // Who tells the user of a value that could not be stored: called with
  // the translated text, naming the value and the file. None: not told.
  static void SetWriteFailureReport(std::function<void(const std::string &text)> report);

  // The largest settings file that is read.
  static constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;

  // How long a write waits for the lock of a writer that holds the file:
  // far longer than any write of a settings file takes.
  static constexpr std::chrono::milliseconds kLockWaitLimit{5000};
  // The wait of a write for the lock another writer holds: called after
  // each try that found the file held, with the number of tries so far;
  // true to try again, false to give up. None: the default, which sleeps
  // 10 ms at a time up to kLockWaitLimit in all.
  static void SetLockWait(std::function<bool(int tries)> wait);

  // The user's settings file.
  static std::filesystem::path UserFile();
  // The machine-wide file: Hollowmap.conf beside the running program, unless
  // SetMachineFile chose another one.
  static std::filesystem::path MachineFile();
  // Points the machine-wide file elsewhere (tests); an empty path restores
  // the default.
  static void SetMachineFile(const std::filesystem::path &path);

 private:
  std::unique_ptr<SettingsText> user_;
  std::unique_ptr<SettingsText> machine_;  // null without a machine-wide file
  std::string userProblem_;
  std::string machineProblem_;
};

// Names of the values under the tool's key.
namespace keys {
inline constexpr const char *kPosition = "position";
// "1" when the main window was maximised at its close ("position" holds
// the rect it comes back to), else "0"; beside the rect, so that the rect
// keeps its form.
inline constexpr const char *kPositionMaximized = "maximized";
inline constexpr const char *kConfigurations = "configurations";
inline constexpr const char *kUtc = "utc";
inline constexpr const char *kRegion = "region";
inline constexpr const char *kCompetition = "competition";
inline constexpr const char *kTaskPosition = "tskposition";
inline constexpr const char *kTaskMaximized = "tskmaximized";
inline constexpr const char *kOptionDialog = "optiondlg";
inline constexpr const char *kParamDialog = "paramdlg";
// Places of the device dialogs ("x y") and the device and port choices of
// the GPS download ("device port").
inline constexpr const char *kVarioDialog = "VelmarDlg";
inline constexpr const char *kGpsDialog = "GPSdlg";
inline constexpr const char *kConfigDialog = "ConfigDlg";
inline constexpr const char *kGpsChoices = "gps";
// Scheme and host of the online contest's claim form ("https://host").
inline constexpr const char *kClaimServer = "claimserver";
// Suffixes of the profile values, appended to the profile name.
inline constexpr const char *kOutputDir = "_outputdir";
inline constexpr const char *kFirstName = "_firstname";
inline constexpr const char *kName = "_name";
inline constexpr const char *kBirthday = "_birthday";
inline constexpr const char *kCallsign = "_callsign";
inline constexpr const char *kGlider = "_glider";
inline constexpr const char *kProfileCompetition = "_competition";
}  // namespace keys

// The claim server used when the settings name none.
inline constexpr const char *kDefaultClaimServer = "https://contest.example";

}  // namespace hm
