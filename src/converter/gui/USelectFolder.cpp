#include "converter/gui/USelectFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "util/UUserDlg.h"

bool SelectFolder(wxWindow *owner, const std::string &caption, const std::string &prompt, std::string &folder) {
  FolderRequestT req;
  req.caption = caption;
  req.prompt = prompt;
  req.parent = owner;
  // Stored folders may be written with "\" (".\" for the current folder).
  std::string start = folder;
  std::replace(start.begin(), start.end(), '\\', '/');
  std::error_code ec;
  if (!start.empty() && std::filesystem::is_directory(start, ec)) {
    auto full = std::filesystem::absolute(start, ec);
    if (!ec) req.folder = full.lexically_normal().string();
  }
  auto chosen = UserDialogs().AskFolder(req);
  if (!chosen) return false;
  folder = *chosen;
  return true;
}
