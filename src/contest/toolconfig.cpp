#include "toolconfig.h"

#include <cstdlib>
#include <system_error>

#include "filesave.h"
#include "inputfile.h"
#include "numtext.h"
#include "settingstext.h"
#include "toolui.h"

namespace hm {

namespace fs = std::filesystem;

namespace {
fs::path &MachineFileOverride() {
  static fs::path path;
  return path;
}

fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

// Why a value was not stored: the value's name, then the file's.
constexpr const char *kValueLocked = TrLater(
    "Die Einstellung %s wurde nicht gespeichert: die Einstellungsdatei %s sperrt sie mit einem \"!\" vor ihrem Namen.");
constexpr const char *kFileNotWritten =
    TrLater("Die Einstellung %s wurde nicht gespeichert: die Einstellungsdatei %s kann nicht geschrieben werden.");

std::function<void(const std::string &)> &WriteFailureReport() {
  static std::function<void(const std::string &)> report;
  return report;
}

// The settings of a file: empty when the file is missing or was not read,
// and then `problem` says why (nothing for a missing file).
std::unique_ptr<SettingsText> LoadFile(const fs::path &path, std::string &problem) {
  problem.clear();
  std::error_code ec;
  const bool there = !path.empty() && fs::exists(path, ec);
  if (!there && (!ec || ec == std::errc::no_such_file_or_directory)) return std::make_unique<SettingsText>();
  InputFile in(path.string(), ToolConfig::kMaxFileBytes);
  const std::optional<std::string> all = in.ReadAll();
  if (!all) problem = in.Reason();
  return std::make_unique<SettingsText>(all ? *all : std::string());
}
}  // namespace

fs::path ToolConfig::UserFile() {
  fs::path base;
  // XDG: a relative XDG_CONFIG_HOME is to be ignored.
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char *home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".config";
  } else {
    base = ".config";
  }
  return base / "Pennwick" / "Hollowmap.conf";
}

fs::path ToolConfig::MachineFile() {
  if (!MachineFileOverride().empty()) return MachineFileOverride();
  fs::path folder = ProgramFolder();
  return folder.empty() ? fs::path() : folder / "Hollowmap.conf";
}

void ToolConfig::SetMachineFile(const fs::path &path) { MachineFileOverride() = path; }

ToolConfig::ToolConfig() {
  user_ = LoadFile(UserFile(), userProblem_);
  fs::path machine = MachineFile();
  std::error_code ec;
  if (!machine.empty() && fs::exists(machine, ec)) machine_ = LoadFile(machine, machineProblem_);
}

void ToolConfig::SetWriteFailureReport(std::function<void(const std::string &)> report) {
  WriteFailureReport() = std::move(report);
}

ToolConfig::~ToolConfig() = default;

std::optional<std::string> ToolConfig::Read(const std::string &key) const {
  if (auto value = user_->Read(key)) return value;
  return machine_ ? machine_->Read(key) : std::nullopt;
}

std::string ToolConfig::Read(const std::string &key, const std::string &fallback) const {
  return Read(key).value_or(fallback);
}

bool ToolConfig::Write(const std::string &key, const std::string &value) {
  const fs::path file = UserFile();
  user_ = LoadFile(file, userProblem_);
  // The user was told at the start that the file is not read, and that
  // nothing of this run is stored in it.
  if (!userProblem_.empty()) return false;
  const auto fail = [&](const char *why, const std::string &detail = {}) {
    if (WriteFailureReport())
      WriteFailureReport()(FillPlaceholder(FillPlaceholder(Tr(why), key), file.string()) +
                           (detail.empty() ? std::string() : " " + detail));
    return false;
  };
  switch (user_->Write(key, value)) {
    case SettingsText::Change::None: return true;
    case SettingsText::Change::Marked: return fail(kValueLocked);
    case SettingsText::Change::Changed: break;
  }
  const std::string bytes = user_->Bytes();
  // A larger file would not be read at the next start: it stays as it is.
  if (bytes.size() > kMaxFileBytes) return fail(kFileNotWritten);

  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::string why;
  if (!ReplaceFileContents(file, bytes, &why)) return fail(kFileNotWritten, why);
  return true;
}

}  // namespace hm
