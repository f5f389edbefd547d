#include "filesave.h"

#include <fstream>
#include <system_error>

namespace hm {

std::filesystem::path FileBehindLinks(const std::filesystem::path &path) {
  // As many links as the system follows (its MAXSYMLINKS).
  constexpr int kMaxLinks = 40;
  std::filesystem::path file = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) return file;
    const std::filesystem::path text = std::filesystem::read_symlink(file, ec);
    if (ec) return file;
    file = text.is_absolute() ? text : file.parent_path() / text;
  }
  return {};
}

bool ReplaceFileContents(const std::filesystem::path &link, std::string_view bytes) {
  const std::filesystem::path path = FileBehindLinks(link);
  if (path.empty()) return false;
  std::filesystem::path temp = path;
  temp += ".tmp";
  std::error_code ec;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  // The new file keeps the permissions of the one it replaces.
  std::error_code ignored;
  const std::filesystem::file_status old = std::filesystem::status(path, ignored);
  if (!ignored && std::filesystem::is_regular_file(old))
    std::filesystem::permissions(temp, old.permissions(), ignored);
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    // The rename's error decides; removing the temporary file must not clear it.
    std::filesystem::remove(temp, ignored);
    return false;
  }
  return true;
}

}  // namespace hm
