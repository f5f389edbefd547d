// A folder without write permission refuses every user but root, who
// passes every permission check. A test of such a folder that runs as root
// does its file access as an ordinary user, "nobody":
//
//   qbtest::FileAccessAsNobodyT nobody;   // this thread's file checks as nobody
//   ... the command that meets the folder ...
//
// and a program it starts runs as that user with NobodyCommandPrefix().
// Run by an ordinary user, both change nothing: the permissions bite as
// they are. What nobody is to reach (the files the test made as root) is
// opened to every user with OpenToEveryone.
//
// Header only.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qbtest {

inline constexpr uid_t kNobody = 65534;

// File access of the calling thread as nobody for the length of the scope
// (root only; the setfsuid of the thread).
class FileAccessAsNobodyT {
 public:
  FileAccessAsNobodyT() : root_(::geteuid() == 0) {
    if (!root_) return;
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
  }
  ~FileAccessAsNobodyT() {
    if (!root_) return;
    ::setfsuid(0);
    ::setfsgid(0);
  }
  FileAccessAsNobodyT(const FileAccessAsNobodyT &) = delete;
  FileAccessAsNobodyT &operator=(const FileAccessAsNobodyT &) = delete;

 private:
  bool root_;
};

// "setpriv ... -- " that runs a program as nobody when the test runs as
// root; empty otherwise. Empty as well when setpriv is missing: the caller
// then skips what needs it (NobodyCanRun).
inline std::string NobodyCommandPrefix() {
  if (::geteuid() != 0) return {};
  if (::access("/usr/bin/setpriv", X_OK) != 0) return {};
  return "/usr/bin/setpriv --reuid=" + std::to_string(kNobody) + " --regid=" + std::to_string(kNobody) +
         " --clear-groups -- ";
}

// False when the test runs as root and cannot start a program as nobody.
inline bool NobodyCanRun() { return ::geteuid() != 0 || !NobodyCommandPrefix().empty(); }

// Gives `path` (and, for a folder, everything below it) to every user:
// folders rwx, files rw, for the test's other user to reach them.
inline void OpenToEveryone(const std::filesystem::path &path) {
  namespace fs = std::filesystem;
  const auto all = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;
  const auto rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                  fs::perms::others_read | fs::perms::others_write;
  std::error_code ec;
  fs::permissions(path, fs::is_directory(path, ec) ? all : rw, ec);
  if (!fs::is_directory(path, ec)) return;
  for (const auto &entry : fs::recursive_directory_iterator(path, ec))
    fs::permissions(entry.path(), entry.is_directory(ec) ? all : rw, ec);
}

}  // namespace qbtest
