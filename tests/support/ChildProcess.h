// Work run in a child process, its answer read back through a pipe: for
// what a test must not do to its own process (take another user, limit the
// size of its files). Header only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace qbtest {

// What `work` returned in a child process, after `prepare` returned "" there
// first (else what `prepare` returned); an exception out of `work` answers
// "an exception escaped". Empty when the child gave no answer. `status`,
// when given, gets the child's wait status. Nothing the child changes in
// memory reaches the caller.
inline std::string RunInChild(const std::function<std::string()> &prepare, const std::function<std::string()> &work,
                              int *status = nullptr) {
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
    std::string answer = prepare();
    if (answer.empty()) {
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
  int waited = 0;
  waitpid(child, &waited, 0);
  if (status) *status = waited;
  return answer;
}

}  // namespace qbtest
