#include "util/UFileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace {

[[noreturn]] void Fail(int code, const std::string &path) {
  throw std::system_error(code, std::generic_category(), "cannot write " + path);
}

}  // namespace

void WriteFileReplacing(const std::string &path, std::string_view bytes) {
  // "/data/Config/Default N070.qbv" is written as "/data/Config/.Default N070.qbv.XXXXXX" first.
  std::string::size_type slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) Fail(EISDIR, path);
  std::string temp = folder + "." + name + ".XXXXXX";
  std::vector<char> templ(temp.begin(), temp.end());
  templ.push_back('\0');
  int fd = mkstemp(templ.data());
  if (fd < 0) Fail(errno, path);
  std::string tempPath(templ.data());
  auto abandon = [&](int code) {
    ::close(fd);
    ::unlink(tempPath.c_str());
    Fail(code, path);
  };
  // Keep the permissions of the file being replaced; a new file gets the
  // usual ones (mkstemp would leave it private to the user).
  struct stat old {};
  mode_t mode = 0666;
  if (::stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  (void)::fchmod(fd, mode);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) abandon(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) abandon(errno);
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(tempPath.c_str());
    Fail(code, path);
  }
  if (::rename(tempPath.c_str(), path.c_str()) != 0) {
    int code = errno;
    ::unlink(tempPath.c_str());
    Fail(code, path);
  }
}
