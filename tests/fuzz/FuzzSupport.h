// Helpers of the fuzz harnesses: a private folder for readers that take a
// file name, and writing the input into it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

namespace qbfuzz {

// A folder of its own per process, made on first use and kept (the fuzzer
// ends by exit, which runs no destructors of the harness anyway).
inline const std::filesystem::path &Folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() / ("qbfuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

// Replaces the file `name` in the folder by bytes and returns its path.
inline std::filesystem::path WriteFile(const std::string &name, std::string_view bytes) {
  std::filesystem::path p = Folder() / name;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text with their ends ("\n", "\r\n" or "\r").
inline std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (end < text.size() && text[end - 1] == '\r' && text[end] == '\n') ++end;
    lines.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// True when `after` holds the lines of `before` in their order and `added`
// more among them; the last of them may have gained a line end, and a CR
// end one before an empty line. A byte order mark stays at the start,
// whatever line comes first.
inline bool LinesAdded(std::string_view before, std::string_view after, std::size_t added) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (before.substr(0, kMark.size()) == kMark) {
    if (after.substr(0, kMark.size()) != kMark) return false;
    before.remove_prefix(kMark.size());
    after.remove_prefix(kMark.size());
  }
  const std::vector<std::string> old = Lines(before), now = Lines(after);
  if (now.size() != old.size() + added) return false;
  std::size_t at = 0;
  for (std::size_t i = 0; i < old.size(); ++i, ++at) {
    const auto same = [&](const std::string &line) {
      return line == old[i] || (line.compare(0, old[i].size(), old[i]) == 0 &&
                                (i + 1 == old.size() || (old[i].back() == '\r' && line.size() == old[i].size() + 1)));
    };
    while (at < now.size() && !same(now[at])) ++at;
    if (at == now.size()) return false;
  }
  return true;
}

inline std::string_view AsText(const std::uint8_t *data, std::size_t size) {
  return {reinterpret_cast<const char *>(data), size};
}

}  // namespace qbfuzz
