// The test process's own file size limit for the length of a scope, for a
// command that must run in the test process itself (a command of a window
// that is up): a write beyond the limit fails (EFBIG) as one beyond what a
// file system takes does. The file size signal is ignored meanwhile, as the
// programs ignore it. The whole process is limited: the scope holds only
// the command under test. Work that may run in a child process takes the
// limit there (support/FileSizeLimit.h).
//
//   { qbtest::FileSizeLimitT limit(64); main_->ExecuteAction(ActionET::acExport); }
//
// Header only.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace qbtest {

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
