#include "toolconfig.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/strconv.h>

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

// The settings of a file: empty when the file is missing or unreadable. The
// file is parsed from memory, so no application object is needed. A file
// that is not UTF-8 is read as Latin-1; lines with an empty key (which only
// a damaged file holds) are left out.
std::unique_ptr<wxFileConfig> LoadFile(const fs::path &path) {
  std::string text;
  if (std::ifstream in{path, std::ios::binary}) {
    std::ostringstream all;
    all << in.rdbuf();
    std::istringstream lines(all.str());
    for (std::string line; std::getline(lines, line);) {
      std::size_t first = line.find_first_not_of(" \t");
      if (first != std::string::npos && line[first] == '=') continue;
      text += line + '\n';
    }
  }
  wxMemoryInputStream stream(text.data(), text.size());
  wxConvAuto conv(wxFONTENCODING_ISO8859_1);
  wxLogNull quiet;
  return std::make_unique<wxFileConfig>(stream, conv);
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

ToolConfig::ToolConfig() : user_(LoadFile(UserFile())) {
  fs::path machine = MachineFile();
  std::error_code ec;
  if (!machine.empty() && fs::is_regular_file(machine, ec)) machine_ = LoadFile(machine);
}

ToolConfig::~ToolConfig() = default;

std::optional<std::string> ToolConfig::Read(const std::string &key) const {
  wxString value;
  if (user_->Read(ToWx(key), &value) || (machine_ && machine_->Read(ToWx(key), &value)))
    return value.utf8_string();
  return std::nullopt;
}

std::string ToolConfig::Read(const std::string &key, const std::string &fallback) const {
  return Read(key).value_or(fallback);
}

bool ToolConfig::Write(const std::string &key, const std::string &value) {
  const fs::path file = UserFile();
  user_ = LoadFile(file);
  wxLogNull quiet;
  if (!user_->Write(ToWx(key), ToWx(value))) return false;
  wxMemoryOutputStream out;
  if (!user_->Save(out, wxConvUTF8)) return false;
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());

  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path temp = file;
  temp += ".tmp";
  {
    std::ofstream tmp(temp, std::ios::binary | std::ios::trunc);
    tmp.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    tmp.close();
    if (!tmp) {
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, file, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

}  // namespace hm
