// The settings file of the contest tool: $XDG_CONFIG_HOME/Pennwick/Hollowmap.conf
// (or ~/.config/... when XDG_CONFIG_HOME is unset), values at the file's root,
// with machine-wide defaults from a read-only Hollowmap.conf in the program
// folder. Each ToolConfig object reads the file afresh, so a value that the
// log book program wrote meanwhile is seen; every write is flushed at once.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class wxFileConfig;

namespace hm {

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
  // stores the value and writes the file at once, through a temporary file so
  // a failed write keeps the old one. False when the file could not be written.
  bool Write(const std::string &key, const std::string &value);

  // The user's settings file.
  static std::filesystem::path UserFile();
  // The machine-wide file: Hollowmap.conf beside the running program, unless
  // SetMachineFile chose another one.
  static std::filesystem::path MachineFile();
  // Points the machine-wide file elsewhere (tests); an empty path restores
  // the default.
  static void SetMachineFile(const std::filesystem::path &path);

 private:
  std::unique_ptr<wxFileConfig> user_;
  std::unique_ptr<wxFileConfig> machine_;  // null without a machine-wide file
};

// Names of the values under the tool's key.
namespace keys {
inline constexpr const char *kPosition = "position";
inline constexpr const char *kConfigurations = "configurations";
inline constexpr const char *kUtc = "utc";
inline constexpr const char *kRegion = "region";
inline constexpr const char *kCompetition = "competition";
inline constexpr const char *kTaskPosition = "tskposition";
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
