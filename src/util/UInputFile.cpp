#include "util/UInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Why a file of this mode is no file to read; empty for a regular file.
std::string KindReason(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a FIFO (named pipe), not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

std::string TooLarge(std::uint64_t size, std::uint64_t maxBytes) {
  return "it holds " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
         " that such a file may hold";
}

}  // namespace

InputFileCT::InputFileCT(const std::string &path) {
  if (path.empty()) {
    Fail(ENOENT, std::strerror(ENOENT));
    return;
  }
  struct stat st {};
  // The look before the open: a FIFO or a device is never opened.
  if (::stat(path.c_str(), &st) != 0) {
    const int code = errno;
    Fail(code, std::strerror(code));
    return;
  }
  if (std::string why = KindReason(st.st_mode); !why.empty()) {
    Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, std::move(why));
    return;
  }
  // O_NONBLOCK: should the name have become a FIFO since the look, the open
  // still returns at once, and the second look refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int code = errno;
    Fail(code, std::strerror(code));
    return;
  }
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    Fail(code, std::strerror(code));
    return;
  }
  if (std::string why = KindReason(st.st_mode); !why.empty()) {
    ::close(fd);
    Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, std::move(why));
    return;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
}

InputFileCT::~InputFileCT() {
  if (fd_ >= 0) ::close(fd_);
}

int InputFileCT::Release() { return std::exchange(fd_, -1); }

void InputFileCT::Fail(int error, std::string reason) {
  error_ = error;
  reason_ = std::move(reason);
}

bool InputFileCT::CheckSize(std::uint64_t maxBytes) {
  if (!IsOpen()) return false;
  if (size_ <= maxBytes) return true;
  Fail(EFBIG, TooLarge(size_, maxBytes));
  return false;
}

std::optional<std::string> InputFileCT::ReadAll(std::uint64_t maxBytes) {
  if (!CheckSize(maxBytes)) return std::nullopt;
  auto readSome = [this](char *to, std::size_t count) -> ssize_t {
    for (;;) {
      const ssize_t n = ::read(fd_, to, count);
      if (n >= 0 || errno != EINTR) return n;
    }
  };
  // The size seen at the open, then whatever the file gained since (and the
  // content of files that tell no size): each piece checked against the bound.
  std::string bytes(static_cast<std::size_t>(size_), '\0');
  std::size_t done = 0;
  ssize_t n = 1;
  while (done < bytes.size() && (n = readSome(bytes.data() + done, bytes.size() - done)) > 0)
    done += static_cast<std::size_t>(n);
  bytes.resize(done);
  char piece[65536];
  while (n > 0 && (n = readSome(piece, sizeof piece)) > 0) {
    if (static_cast<std::uint64_t>(n) > maxBytes - bytes.size()) {
      Fail(EFBIG, TooLarge(bytes.size() + static_cast<std::uint64_t>(n), maxBytes));
      return std::nullopt;
    }
    bytes.append(piece, static_cast<std::size_t>(n));
  }
  if (n < 0) {
    const int code = errno;
    Fail(code, std::strerror(code));
    return std::nullopt;
  }
  return bytes;
}

inputFileT ReadInputFile(const std::string &path, std::uint64_t maxBytes) {
  inputFileT result;
  InputFileCT in(path);
  if (auto bytes = in.ReadAll(maxBytes)) {
    result.bytes = std::move(*bytes);
  } else {
    result.error = in.Error();
    result.reason = in.Reason();
  }
  return result;
}

std::string NoRegularFileReason(const std::string &path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  return KindReason(st.st_mode);
}
