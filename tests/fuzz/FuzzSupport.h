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

inline std::string_view AsText(const std::uint8_t *data, std::size_t size) {
  return {reinterpret_cast<const char *>(data), size};
}

}  // namespace qbfuzz
