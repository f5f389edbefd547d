#include "platform/langmod/RuntimeFiles.h"
#include "util/UStrLib.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex g_dirMutex;
fs::path g_programDirOverride;

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && LowerAscii(s.substr(0, prefix.size())) == LowerAscii(prefix);
}

}  // namespace

fs::path ProgramDir() {
  {
    std::lock_guard<std::mutex> lock(g_dirMutex);
    if (!g_programDirOverride.empty()) return g_programDirOverride;
  }
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return exe.parent_path();
  return fs::current_path(ec);
}

void SetProgramDir(const fs::path &dir) {
  std::lock_guard<std::mutex> lock(g_dirMutex);
  g_programDirOverride = dir;
}

std::string StoredPathToNative(std::string_view stored) {
  std::string out(stored);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

std::string RuntimeFileName(std::string_view stored, RuntimeFileKindET kind) {
  std::string name = StoredPathToNative(stored);
  if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  std::string ext;
  std::string stem = name;
  if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    ext = LowerAscii(name.substr(dot));
    stem = name.substr(0, dot);
  }
  if (kind == RuntimeFileKindET::rfAutoEC) {
    if (ext == ".chm")
      kind = RuntimeFileKindET::rfHelpEC;
    else if (ext == ".dll")
      kind = StartsWithNoCase(stem, "QBWRes") || StartsWithNoCase(stem, "QBW432") ? RuntimeFileKindET::rfLanguageEC
                                                                                  : RuntimeFileKindET::rfProgramEC;
    else
      kind = RuntimeFileKindET::rfPlainEC;
  }
  switch (kind) {
    case RuntimeFileKindET::rfLanguageEC:
      return stem + ".lng";
    case RuntimeFileKindET::rfHelpEC:
      return stem + ".htb";
    case RuntimeFileKindET::rfProgramEC:
      return ext == ".dll" || ext == ".exe" ? stem : name;
    default:
      return name;
  }
}

std::optional<fs::path> ResolveRuntimeFile(std::string_view stored, RuntimeFileKindET kind, const fs::path &folder) {
  std::string native = StoredPathToNative(stored);
  if (native.empty() || native.back() == '/') return std::nullopt;
  std::string wanted = RuntimeFileName(native, kind);
  if (wanted.empty() || wanted == "." || wanted == "..") return std::nullopt;

  fs::path dir;
  if (auto slash = native.rfind('/'); slash != std::string::npos) {
    fs::path part = native.substr(0, slash + 1);
    dir = part.is_absolute() ? part : (folder.empty() ? ProgramDir() : folder) / part;
  } else {
    dir = folder.empty() ? ProgramDir() : folder;
  }

  std::error_code ec;
  if (fs::is_regular_file(dir / wanted, ec)) return dir / wanted;

  std::string key = LowerAscii(wanted);
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (LowerAscii(it->path().filename().string()) != key) continue;
    std::error_code fileEc;
    if (it->is_regular_file(fileEc)) matches.push_back(it->path());
  }
  if (matches.empty()) return std::nullopt;
  std::sort(matches.begin(), matches.end());
  return matches.front();
}
