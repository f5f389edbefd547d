#include "toolconfig.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/strconv.h>

#include "filesave.h"
#include "inputfile.h"
#include "numtext.h"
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

wxString ToWx(const std::string &text) { return wxString::FromUTF8(text); }

// Why a value was not stored: the value's name, then the file's.
constexpr const char *kValueLocked =
    "Die Einstellung %s wurde nicht gespeichert: die Einstellungsdatei %s sperrt sie mit einem \"!\" vor ihrem Namen.";
constexpr const char *kFileNotWritten =
    "Die Einstellung %s wurde nicht gespeichert: die Einstellungsdatei %s kann nicht geschrieben werden.";

std::function<void(const std::string &)> &WriteFailureReport() {
  static std::function<void(const std::string &)> report;
  return report;
}

// The settings of a file: empty when the file is missing or was not read,
// and then `problem` says why (nothing for a missing file). The file is
// parsed from memory, so no application object is needed. A file that is
// not UTF-8 is read as Latin-1; lines with an empty key (which only a
// damaged file holds) are left out.
std::unique_ptr<wxFileConfig> LoadFile(const fs::path &path, std::string &problem) {
  problem.clear();
  std::string text;
  std::error_code ec;
  const bool there = !path.empty() && fs::exists(path, ec);
  if (there || (ec && ec != std::errc::no_such_file_or_directory)) {
    InputFile in(path.string(), ToolConfig::kMaxFileBytes);
    std::optional<std::string> all = in.ReadAll();
    if (!all) {
      problem = in.Reason();
      all.emplace();
    }
    std::istringstream lines(*all);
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
  user_ = LoadFile(file, userProblem_);
  // The user was told at the start that the file is not read, and that
  // nothing of this run is stored in it.
  if (!userProblem_.empty()) return false;
  const auto fail = [&](const char *why) {
    if (WriteFailureReport())
      WriteFailureReport()(FillPlaceholder(FillPlaceholder(Tr(why), key), file.string()));
    return false;
  };
  wxLogNull quiet;
  // "!key=..." in the file holds the value unchangeable: wx then keeps the
  // old value, and may still answer true. The value is read back as it is
  // stored, "$HOME" unexpanded.
  wxString stored;
  user_->SetExpandEnvVars(false);
  const bool taken = user_->Write(ToWx(key), ToWx(value)) && user_->Read(ToWx(key), &stored) && stored == ToWx(value);
  user_->SetExpandEnvVars(true);
  if (!taken)
    return fail(kValueLocked);
  wxMemoryOutputStream out;
  if (!user_->Save(out, wxConvUTF8)) return fail(kFileNotWritten);
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  // A larger file would not be read at the next start: it stays as it is.
  if (bytes.size() > kMaxFileBytes) return fail(kFileNotWritten);

  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (!ReplaceFileContents(file, bytes)) return fail(kFileNotWritten);
  return true;
}

}  // namespace hm
