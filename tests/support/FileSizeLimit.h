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
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace qbtest {

// What `work` returned in a child process whose files may hold `bytes` at
// most; "no limit" when the limit could not be set, empty when the child
// gave no answer. Nothing `work` changes in memory reaches the caller.
inline std::string RunWithFileSizeLimit(rlim_t bytes, const std::function<std::string()> &work) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return {};
  const pid_t child = fork();
  if (child < 0) {
    close(pipeFd[0]);
    close(pipeFd[1]);
    return {};
  }
  if (child == 0) {
    close(pipeFd[0]);
    // A write past the limit fails instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{bytes, bytes};
    std::string answer = "no limit";
    if (setrlimit(RLIMIT_FSIZE, &small) == 0) {
      try {
        answer = work();
      } catch (...) {
        answer = "an exception escaped";
      }
    }
    const ssize_t n = write(pipeFd[1], answer.data(), answer.size());
    _exit(n == static_cast<ssize_t>(answer.size()) ? 0 : 3);
  }
  close(pipeFd[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return answer;
}

}  // namespace qbtest
