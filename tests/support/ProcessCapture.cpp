/*
 * Runs an outside program straight from its argument vector through posix_spawnp and gathers what
 * it writes through a pipe. RunCapture gives back the exit code and the output. HaveProgram builds
 * on it only to learn whether a program can be started at all.
 */
#include "support/ProcessCapture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace qbtest {

// Runs a program (no shell); its exit code (-1 when it cannot run) and its
// standard output, with its error output when mergeErrors.
int RunCapture(const std::vector<std::string> &args, std::string &out, bool mergeErrors) {
  out.clear();
  std::vector<char *> argv;
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
  // The child keeps only the write end. The read end is closed in it.
  posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
  if (mergeErrors)
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end must be closed before reading, or read never sees end of file while
  // this process still holds a writer.
  close(pipeFd[1]);
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  }
  close(pipeFd[0]);
  if (rc != 0) return -1;
  // The pipe is drained to its end before waitpid. A child that writes more than the pipe holds is
  // therefore never left blocked on a full pipe.
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool HaveProgram(const std::string &name, const std::string &versionFlag) {
  std::string out;
  // Any exit code, even a failing one, counts as present. Only -1, a program that could not be
  // spawned or did not exit normally, gives false.
  return RunCapture({name, versionFlag}, out) >= 0;
}

}  // namespace qbtest
