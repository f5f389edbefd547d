#include "support/FileEvents.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qbtest {

FileEvents::FileEvents(const std::filesystem::path &folder) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
  if (inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_MOVED_TO) < 0) {
    int err = errno;
    ::close(fd_);
    throw std::runtime_error("cannot watch " + folder.string() + ": " + std::strerror(err));
  }
}

FileEvents::~FileEvents() {
  if (fd_ >= 0) ::close(fd_);
}

void FileEvents::Drain() {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;  // EAGAIN: nothing more is queued
    for (ssize_t at = 0; at < n;) {
      const auto *ev = reinterpret_cast<const inotify_event *>(buffer + at);
      if (ev->mask & IN_Q_OVERFLOW) throw std::runtime_error("inotify queue overflow");
      std::string name = ev->len ? std::string(ev->name) : std::string();
      if (ev->mask & IN_OPEN) ++opens_[name];
      if (ev->mask & IN_MOVED_TO) ++replacements_[name];
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
  }
}

int FileEvents::Opens(const std::string &name) {
  Drain();
  return opens_[name];
}

int FileEvents::Replacements(const std::string &name) {
  Drain();
  return replacements_[name];
}

void FileEvents::Reset() {
  Drain();
  opens_.clear();
  replacements_.clear();
}

}  // namespace qbtest
