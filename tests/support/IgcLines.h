// The lines of an IGC text for tests that read logs on their own.
#pragma once

#include <string_view>
#include <vector>

namespace qbtest {

// The lines of a log (ended by LF or CR LF), without the blanks and control
// characters at their ends; a last line without a line end counts too.
inline std::vector<std::string_view> IgcLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace qbtest
