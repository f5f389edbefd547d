// Whether a program that was to add lines to a file kept the file's own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qbtest {

// The first line of `before` ("\n" ends a line) that `after` does not hold
// byte for byte in the same order, lines that `after` added between them
// allowed; empty when every line of `before` stands in `after`.
inline std::optional<std::string> FirstLineNotKept(const std::string &before, const std::string &after) {
  const auto lines = [](const std::string &text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      out.push_back(text.substr(at, end - at));
      at = end;
    }
    return out;
  };
  const std::vector<std::string> kept = lines(after);
  std::size_t at = 0;
  for (const std::string &line : lines(before)) {
    while (at < kept.size() && kept[at] != line) ++at;
    if (at == kept.size()) return line;
    ++at;
  }
  return std::nullopt;
}

}  // namespace qbtest
