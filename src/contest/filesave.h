// Replacing a file's contents so that a failed write keeps the old file.
#pragma once
#include <filesystem>
#include <string_view>

namespace hm {

// Writes `bytes` into a temporary file beside `path` and renames it over
// `path`; the new file keeps the permissions of the file it replaces. False
// (and the old file untouched) when anything fails, the rename included.
bool ReplaceFileContents(const std::filesystem::path &path, std::string_view bytes);

}  // namespace hm
