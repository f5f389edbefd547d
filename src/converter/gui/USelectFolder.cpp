#include "converter/gui/USelectFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "util/UUserDialogs.h"

bool SelectFolder(wxWindow * /*owner*/, const std::string &caption, const std::string &prompt,
                  std::string &folder) {
  FolderDialogRequestT req;
  req.caption = caption;
  req.prompt = prompt;
  // Stored folders may be written with "\" (".\" for the current folder).
  std::string start = folder;
  std::replace(start.begin(), start.end(), '\\', '/');
  std::error_code ec;
  if (!start.empty() && std::filesystem::is_directory(start, ec)) {
    auto full = std::filesystem::absolute(start, ec);
    if (!ec) req.initialDir = full.lexically_normal().string();
  }
  std::string chosen = UserDialogs().FolderDialog(req);
  if (chosen.empty()) return false;
  folder = chosen;
  return true;
}
