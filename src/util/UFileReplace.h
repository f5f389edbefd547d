// Writing a file so that a failure never destroys what was there: the bytes
// go to a temporary file in the same folder, which then replaces the target
// in one rename.
#pragma once

#include <string>
#include <string_view>

// Writes `bytes` to `path`, replacing any file of that name. Throws
// std::system_error (with the path in its message) when the file cannot be
// written; the old file, if any, is then left as it was and no temporary
// file stays behind.
void WriteFileReplacing(const std::string &path, std::string_view bytes);
