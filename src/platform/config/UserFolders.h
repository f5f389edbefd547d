// The user's folders that the desktop names (the shell folders of Windows).
#pragma once

#include <filesystem>
#include <system_error>

// The user's documents folder: XDG_DOCUMENTS_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs when it names one, else $HOME/Documents.
// The folder is created when it does not exist; `error` says why that
// failed (the result is then the folder that could not be made).
std::filesystem::path UserDocumentsDir(std::error_code &error);
