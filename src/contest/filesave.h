// Replacing a file's contents so that a failed write keeps the old file.
#pragma once
#include <filesystem>
#include <string_view>

namespace hm {

// Writes `bytes` into a temporary file beside `path` and renames it over
// `path`. False (and the old file untouched) when anything fails.
bool ReplaceFileContents(const std::filesystem::path &path, std::string_view bytes);

}  // namespace hm
