#include "platform/dbase/DbfRawFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/dbase/DbfError.h"
#include "util/UInputFile.h"

namespace qbdbase {

namespace {

// Why the file cannot be opened: a link whose target is missing is named
// with where it leads, else the opener's reason.
std::string OpenReason(const std::filesystem::path &path, const InputFileCT &in) {
  std::error_code ec;
  if (in.Error() == ENOENT && std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
    std::filesystem::path to = std::filesystem::read_symlink(path, ec);
    if (!ec) {
      if (to.is_relative()) to = (path.parent_path() / to).lexically_normal();
      return "it is a link to '" + to.string() + "', which does not exist";
    }
  }
  return in.Reason();
}

}  // namespace

DbfRawFile::DbfRawFile(const std::filesystem::path &path, const std::string &kind) : path_(path) {
  InputFileCT in(path.string());
  if (!in.IsOpen())
    throw EDbfError(path_, (kind.empty() ? "" : kind + " ") + "cannot be opened: " + OpenReason(path, in));
  size_ = in.Size();
  fd_ = in.Release();
}

DbfRawFile::~DbfRawFile() {
  if (fd_ >= 0) ::close(fd_);
}

DbfRawFile::DbfRawFile(DbfRawFile &&other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

DbfRawFile &DbfRawFile::operator=(DbfRawFile &&other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

void DbfRawFile::CheckRange(std::uint64_t offset, std::uint64_t count, const std::string &what) const {
  if (!Holds(offset, count)) {
    throw EDbfError(path_, what + " (bytes " + std::to_string(offset) + " to " +
                               std::to_string(offset + count) + ") lies beyond the end of the file at " +
                               std::to_string(size_) + " bytes");
  }
}

void DbfRawFile::ReadAt(std::uint64_t offset, void *buffer, std::size_t count,
                        const std::string &what) const {
  CheckRange(offset, count, what);
  auto *out = static_cast<char *>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The file shrank since it was opened, or the device failed.
      throw EDbfError(path_, what + " cannot be read" +
                                 (n < 0 ? std::string(": ") + std::strerror(errno) : std::string()));
    }
    done += static_cast<std::size_t>(n);
  }
}

std::string DbfRawFile::ReadAt(std::uint64_t offset, std::size_t count, const std::string &what) const {
  std::string bytes;
  CheckRange(offset, count, what);
  bytes.resize(count);
  ReadAt(offset, bytes.data(), count, what);
  return bytes;
}

}  // namespace qbdbase
