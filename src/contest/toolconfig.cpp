#include "toolconfig.h"


#include <cstdlib>
#include <system_error>

#include <wx/fileconf.h>
#include <wx/log.h>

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

wxString ToWx(const std::string &text) { return wxString::FromUTF8(text); }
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
  long style = wxCONFIG_USE_LOCAL_FILE;
  fs::path machine = MachineFile();
  std::error_code ec;
  if (!machine.empty() && fs::is_regular_file(machine, ec)) style |= wxCONFIG_USE_GLOBAL_FILE;
  // A damaged settings file must not stop the tool: wx reports and skips bad lines.
  wxLogNull quiet;
  config_ = std::make_unique<wxFileConfig>("Hollowmap", "Pennwick", ToWx(UserFile().string()),
                                           ToWx(machine.string()), style, wxConvUTF8);
}

ToolConfig::~ToolConfig() = default;

std::optional<std::string> ToolConfig::Read(const std::string &key) const {
  wxString value;
  if (!config_->Read(ToWx(key), &value)) return std::nullopt;
  return value.utf8_string();
}

std::string ToolConfig::Read(const std::string &key, const std::string &fallback) const {
  return Read(key).value_or(fallback);
}

bool ToolConfig::Write(const std::string &key, const std::string &value) {
  std::error_code ec;
  fs::create_directories(UserFile().parent_path(), ec);
  wxLogNull quiet;
  if (!config_->Write(ToWx(key), ToWx(value))) return false;
  return config_->Flush();
}

}  // namespace hm
