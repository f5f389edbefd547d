// Replacing a file's contents so that a failed write keeps the old file.
#pragma once
#include <filesystem>
#include <string_view>

namespace hm {

// The file that a replacement of `path` writes: `path`, or the file a
// symbolic link of that name points to, through any further links (a
// relative link read from its own folder). Empty for links in a circle.
std::filesystem::path FileBehindLinks(const std::filesystem::path &path);

// Writes `bytes` into a temporary file beside `path` (beside the file a
// link of that name points to; the link stays) and renames it over that
// file; the new file keeps the permissions of the file it replaces. False
// (and the old file untouched) when anything fails, the rename included.
bool ReplaceFileContents(const std::filesystem::path &path, std::string_view bytes);

}  // namespace hm
