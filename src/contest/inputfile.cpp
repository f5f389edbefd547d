#include "inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "numtext.h"
#include "toolui.h"

namespace hm {

namespace {

// Why the system refused the file, in the tool's language (never the
// system's own English words).
std::string SystemReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return Tr("Die Datei existiert nicht.");
    case EACCES:
    case EPERM: return Tr("Die Berechtigung zum Lesen fehlt.");
    default: return FillPlaceholder(Tr("Sie kann nicht gelesen werden (Systemfehler %s)."), IntText(error));
  }
}

std::string TooLarge(std::uint64_t maxBytes) {
  return FillPlaceholder(Tr("Sie ist größer als %s Bytes."), IntText(static_cast<long long>(maxBytes)));
}

}  // namespace

std::string NotAFileReason(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return Tr("Sie ist ein Ordner, keine Datei.");
  if (S_ISFIFO(mode)) return Tr("Sie ist eine FIFO (benannte Pipe), keine gewöhnliche Datei.");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Tr("Sie ist ein Gerät, keine gewöhnliche Datei.");
  return Tr("Sie ist keine gewöhnliche Datei.");
}

InputFile::InputFile(const std::string &path, std::uint64_t maxBytes) : maxBytes_(maxBytes) {
  struct stat st {};
  // The look before the open: a FIFO or a device is never opened.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    Fail(SystemReason(path.empty() ? ENOENT : errno));
    return;
  }
  if (std::string why = NotAFileReason(st.st_mode); !why.empty()) {
    Fail(why);
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    Fail(SystemReason(errno));
    return;
  }
  std::string why;
  if (::fstat(fd, &st) != 0) why = SystemReason(errno);
  else why = NotAFileReason(st.st_mode);
  if (why.empty() && static_cast<std::uint64_t>(st.st_size) > maxBytes) why = TooLarge(maxBytes);
  if (!why.empty()) {
    ::close(fd);
    Fail(why);
    return;
  }
  fd_ = fd;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void InputFile::Fail(std::string reason) { reason_ = std::move(reason); }

long long InputFile::Read(char *buffer, std::size_t count) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail(SystemReason(errno));
      return -1;
    }
    read_ += static_cast<std::uint64_t>(n);
    if (read_ > maxBytes_) {
      Fail(TooLarge(maxBytes_));
      return -1;
    }
    return n;
  }
}

std::optional<std::string> InputFile::ReadAll() {
  std::string bytes;
  char piece[65536];
  for (;;) {
    const long long n = Read(piece, sizeof piece);
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(piece, static_cast<std::size_t>(n));
  }
}

}  // namespace hm
