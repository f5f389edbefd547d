#include "filesave.h"

#include <fstream>
#include <system_error>

namespace hm {

bool ReplaceFileContents(const std::filesystem::path &path, std::string_view bytes) {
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
