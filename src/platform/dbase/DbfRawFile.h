// Read-only random access to one file whose size is fixed when it is opened;
// every read is checked against that size before it is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qbdbase {

class DbfRawFile {
 public:
  // Opens the file for reading. Throws EDbfError naming the file and the
  // reason when it is missing, is no regular file (a folder, FIFO or device
  // is never opened) or cannot be opened, a link whose target is missing
  // with where it leads ("it is a link to '/mnt/old/QBFLIGHT.DBF', which
  // does not exist"); the reason begins with `kind` ("the memo file") where
  // one is given.
  explicit DbfRawFile(const std::filesystem::path &path, const std::string &kind = {});
  ~DbfRawFile();
  DbfRawFile(const DbfRawFile &) = delete;
  DbfRawFile &operator=(const DbfRawFile &) = delete;
  DbfRawFile(DbfRawFile &&other) noexcept;
  DbfRawFile &operator=(DbfRawFile &&other) noexcept;

  const std::filesystem::path &Path() const { return path_; }
  // The size in bytes at the time the file was opened.
  std::uint64_t Size() const { return size_; }

  // True when count bytes from offset lie inside the file (no overflow).
  bool Holds(std::uint64_t offset, std::uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }

  // Reads exactly count bytes from offset into buffer. Throws EDbfError
  // naming the file and `what` (e.g. "memo block 7") when the range passes
  // the end of the file or the system read fails or comes back short.
  void ReadAt(std::uint64_t offset, void *buffer, std::size_t count, const std::string &what) const;
  std::string ReadAt(std::uint64_t offset, std::size_t count, const std::string &what) const;

  // Throws the EDbfError of ReadAt when count bytes from offset pass the end.
  void CheckRange(std::uint64_t offset, std::uint64_t count, const std::string &what) const;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace qbdbase
