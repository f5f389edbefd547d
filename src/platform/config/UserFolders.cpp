#include "platform/config/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/config/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

fs::path Home() {
  const char *home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/");
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" from user-dirs.dirs; empty when absent.
fs::path DocumentsFromUserDirs() {
  std::ifstream in(ConfigHome() / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) return Home() / fs::path(value.substr(5)).relative_path();
    fs::path p(value);
    // The file names a folder relative to nothing else; "$HOME/" alone means the home itself.
    if (p.is_absolute()) return p;
    return {};
  }
  return {};
}

}  // namespace

fs::path UserDocumentsDir(std::error_code &error) {
  error.clear();
  fs::path dir = DocumentsFromUserDirs();
  if (dir.empty()) dir = Home() / "Documents";
  std::error_code probe;
  if (!fs::is_directory(dir, probe)) fs::create_directories(dir, error);
  return dir;
}
