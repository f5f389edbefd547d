// Writers of one file at the same moment: processes that start their
// writes at one gate, and a file held as another writer holds it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

namespace qbtest {

// Holds a file, or a folder, locked (flock) as a writer of the settings
// holds the file it writes, until Release or the end of the object.
class HeldLikeAWriter {
 public:
  explicit HeldLikeAWriter(const std::filesystem::path &held) : fd_(::open(held.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << held;
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << held;
  }
  ~HeldLikeAWriter() { Release(); }
  HeldLikeAWriter(const HeldLikeAWriter &) = delete;
  HeldLikeAWriter &operator=(const HeldLikeAWriter &) = delete;
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Each writer runs in a child process of its own, and all of them wait at
// one gate that opens once every child is there, so that their writes
// overlap as two programs' would.

// Runs every writer in a forked child at once and waits for all of them
// (at most `capSeconds`, after which those still running are killed).
// Returns each child's exit code: the writer's result, 125 for a writer
// that threw, -1 for a child that did not end by itself.
inline std::vector<int> RunWritersAtOnce(const std::vector<std::function<int()>> &writers, int capSeconds = 100) {
  int gate[2], done[2];
  if (::pipe(gate) != 0 || ::pipe(done) != 0) return std::vector<int>(writers.size(), -1);
  std::vector<pid_t> children;
  for (const auto &writer : writers) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      ::close(done[0]);
      char c;
      // The gate opens when the parent closes its end: read sees the end.
      while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
      }
      int code = 125;
      try {
        code = writer();
      } catch (...) {
      }
      ::_exit(code);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  // Every child holds the write end of `done` until it ends: its read end
  // sees the end when the last one has.
  ::close(done[1]);
  pollfd p{done[0], POLLIN, 0};
  int ready;
  while ((ready = ::poll(&p, 1, capSeconds * 1000)) < 0 && errno == EINTR) {
  }
  ::close(done[0]);
  std::vector<int> codes;
  for (pid_t pid : children) {
    int status = 0;
    if (pid <= 0) {
      codes.push_back(-1);
      continue;
    }
    if (ready <= 0) ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return codes;
}

// Runs write(0), write(1), ... in a child process while `during` runs in
// this one: `during` starts after the first write, and the child goes on
// until `during` has returned and at least `least` writes are done.
// Returns the number of writes, or -1 when one failed (returned false or
// threw) or the child did not end within `capSeconds` of `during`.
inline int WriteInChildDuring(const std::function<bool(int)> &write, int least, const std::function<void()> &during,
                              int capSeconds = 100) {
  int stop[2], report[2];
  if (::pipe(stop) != 0 || ::pipe(report) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(stop[1]);
    ::close(report[0]);
    int count = 0;
    try {
      for (bool stopped = false; !stopped || count < least; ++count) {
        if (!write(count)) ::_exit(1);
        if (count == 0 && ::write(report[1], "s", 1) != 1) ::_exit(1);
        // The stop is the end of the pipe: the parent closed its end.
        pollfd p{stop[0], POLLIN, 0};
        stopped = stopped || ::poll(&p, 1, 0) > 0;
      }
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(::write(report[1], &count, sizeof count) == sizeof count ? 0 : 1);
  }
  ::close(stop[0]);
  ::close(report[1]);
  pollfd p{report[0], POLLIN, 0};
  char started = 0;
  if (pid > 0 && ::poll(&p, 1, capSeconds * 1000) > 0 && ::read(report[0], &started, 1) == 1) during();
  ::close(stop[1]);
  int count = -1;
  if (started != 's' || ::poll(&p, 1, capSeconds * 1000) <= 0 || ::read(report[0], &count, sizeof count) != sizeof count)
    count = -1;
  ::close(report[0]);
  int status = 0;
  if (pid > 0) {
    if (count < 0) ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? count : -1;
}

}  // namespace qbtest
