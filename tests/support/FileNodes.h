// What may stand under the name of a file a program writes, in place of a
// regular file: a named pipe, a socket, a device. The tests make one, let
// the program write to its name (or to a link to it) and check that it is
// still there as it was made. A device is made with mknod in the test's own
// folder, with the numbers of the null device: never the system's
// /dev/null, which a program that replaced what a link points to would
// replace for every other program of the machine. Only root may make one;
// elsewhere Made() is false and the case is skipped.
//
//   qbtest::SpecialNodeT node(dir / "node", qbtest::SpecialNodeT::KindET::kFifo);
//   if (!node.MadeOrSaySkipped()) continue;
//   const auto written = node.Written(throughLink, dir / "t.conf");
//   ... the program writes `written` ...
//   EXPECT_TRUE(node.Unchanged());
//
// Header only, for the headless and the GUI test programs.
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace qbtest {

class SpecialNodeT {
 public:
  enum class KindET { kFifo, kSocket, kDevice };

  SpecialNodeT(std::filesystem::path path, KindET kind) : path_(std::move(path)), kind_(kind) {
    switch (kind_) {
      case KindET::kFifo: made_ = ::mkfifo(path_.c_str(), 0666) == 0; break;
      case KindET::kDevice: made_ = ::mknod(path_.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; break;
      case KindET::kSocket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path_.native().size() >= sizeof address.sun_path) break;
        std::strcpy(address.sun_path, path_.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        // The socket's name stays when its descriptor closes.
        made_ = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        break;
      }
    }
    if (made_) ::lstat(path_.c_str(), &made_as_);
  }
  ~SpecialNodeT() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  SpecialNodeT(const SpecialNodeT &) = delete;
  SpecialNodeT &operator=(const SpecialNodeT &) = delete;

  // False when the system did not let the test make it.
  bool Made() const { return made_; }
  // The same, with a line saying that the case is skipped when false.
  bool MadeOrSaySkipped() const {
    if (!made_) std::printf("%s: skipped, the system does not let this test make one\n", Name(kind_));
    return made_;
  }
  const std::filesystem::path &Path() const { return path_; }
  // The name a case writes: the node's own, or `link`, made here as a link
  // to the node (relative, when both are in one folder).
  std::filesystem::path Written(bool throughLink, const std::filesystem::path &link) const {
    if (!throughLink) return path_;
    std::filesystem::create_symlink(link.parent_path() == path_.parent_path() ? path_.filename() : path_, link);
    return link;
  }
  // "FIFO", "device behind a link": a case for the trace.
  static std::string CaseName(KindET kind, bool throughLink) {
    return std::string(Name(kind)) + (throughLink ? " behind a link" : "");
  }
  // "FIFO", "socket", "device".
  static const char *Name(KindET kind) {
    switch (kind) {
      case KindET::kFifo: return "FIFO";
      case KindET::kSocket: return "socket";
      case KindET::kDevice: return "device";
    }
    return "?";
  }

  // Success when the name still holds the node made there: the same
  // inode, of the same kind, a device of the same numbers.
  ::testing::AssertionResult Unchanged() const {
    struct stat now {};
    if (::lstat(path_.c_str(), &now) != 0) return ::testing::AssertionFailure() << path_ << " is gone";
    if (now.st_dev != made_as_.st_dev || now.st_ino != made_as_.st_ino ||
        (now.st_mode & S_IFMT) != (made_as_.st_mode & S_IFMT) || now.st_rdev != made_as_.st_rdev)
      return ::testing::AssertionFailure() << path_ << " is no longer the " << Name(kind_) << " made there (mode "
                                           << std::oct << now.st_mode << ")";
    return ::testing::AssertionSuccess();
  }

 private:
  std::filesystem::path path_;
  KindET kind_;
  bool made_ = false;
  struct stat made_as_ {};
};

}  // namespace qbtest
