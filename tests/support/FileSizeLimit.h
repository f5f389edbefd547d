// A full disk for what a test writes, without a disk of its own: the work
// runs in a child process whose files may not grow beyond a limit (the
// process's file size limit). A write past it fails as a write onto a full
// disk does, with EFBIG where the disk gives ENOSPC:
//
//   const std::string told = qbtest::RunWithFileSizeLimit(1024, [&] {
//     try { book.OpenDatabase(file); return std::string("opened"); }
//     catch (const db::EDatabaseError &e) { return LogBookOpenErrorText(file, e); }
//   });
//
// Work that must run in the test process itself (a command of a window
// that is up) takes the limit for the length of a scope instead:
//
//   { qbtest::FileSizeLimitT limit(64); main_->ExecuteAction(ActionET::acExport); }
//
// Header only.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <string>

#include "support/ChildProcess.h"

namespace qbtest {

// What `work` returned in a child process whose files may hold `bytes` at
// most; "no limit" when the limit could not be set, empty when the child
// gave no answer. Nothing `work` changes in memory reaches the caller.
inline std::string RunWithFileSizeLimit(rlim_t bytes, const std::function<std::string()> &work) {
  return RunInChild(
      [bytes] {
        // A write past the limit fails instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small{bytes, bytes};
        return setrlimit(RLIMIT_FSIZE, &small) == 0 ? std::string() : std::string("no limit");
      },
      work);
}

// The test process's file size limit for the length of a scope: a write
// beyond it fails (EFBIG) as one beyond what a file system takes does. The
// file size signal is ignored meanwhile, as the programs ignore it. The
// whole process is limited: the scope holds only the command under test.
class FileSizeLimitT {
 public:
  explicit FileSizeLimitT(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimitT() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldSignal_);
  }
  FileSizeLimitT(const FileSizeLimitT &) = delete;
  FileSizeLimitT &operator=(const FileSizeLimitT &) = delete;

 private:
  rlimit saved_{};
  void (*oldSignal_)(int) = SIG_DFL;
};

}  // namespace qbtest
