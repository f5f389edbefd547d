#include "converter/UDbConv.h"

#include <fnmatch.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

fs::path MyDatabaseFile(const std::string &folder, const std::string &fileName) {
  fs::path file = fs::path(folder) / fileName;
  if (!file.has_extension()) file += ".abs";
  return file;
}

std::unique_ptr<TMyDatabase> CreateMyDatabase(const std::string &folder, const std::string &fileName) {
  auto database = std::make_unique<TMyDatabase>(fileName);
  database->SetFileName(MyDatabaseFile(folder, fileName));
  database->CreateDatabaseFile();
  return database;
}

std::string SqlTableName(const std::string &name) { return name; }

int DeleteFiles(const std::string &mask) {
  std::error_code ec;
  fs::path full = fs::absolute(fs::path(mask), ec);
  if (ec) return 0;
  fs::path folder = full.parent_path();
  std::string pattern = full.filename().string();
  // Collect first: deleting while the folder is read may skip entries.
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // "*" also matches a leading dot: the mask means every file, hidden or not.
    std::error_code e2;
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0 && !it->is_directory(e2))
      matches.push_back(it->path());
  }
  int count = 0;
  for (const auto &p : matches) {
    // A write-protected file stays, as it would on the system the masks come from.
    if (access(p.c_str(), W_OK) != 0) continue;
    std::error_code e2;
    if (fs::remove(p, e2)) ++count;
  }
  return count;
}
