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

}  // namespace qbtest
