#include "util/UWinLib.h"

#include "util/UVersionInfo.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

extern char **environ;

namespace {

int RoundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

std::string LowerExtension(const std::string &fileName) {
  auto dot = fileName.find_last_of('.');
  auto slash = fileName.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = fileName.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

bool IsOwnProgram(const std::string &fileName) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = 0;
  struct stat a {}, b {};
  return stat(self, &a) == 0 && stat(fileName.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

ExecuteOutcomeT RunProgram(const std::vector<std::string> &argv, bool wait,
                           const std::function<void()> &pumpEvents) {
  ExecuteOutcomeT out;
  if (argv.empty() || argv[0].empty()) {
    out.error = ENOENT;
    return out;
  }
  std::vector<char *> args;
  for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    out.error = rc;
    return out;
  }
  out.started = true;
  if (!wait) {
    // Nobody waits for it: reap it in the background so it leaves no zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return out;
  }
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
      else if (WIFSIGNALED(status)) out.exitCode = 128 + WTERMSIG(status);
      return out;
    }
    if (r < 0 && errno != EINTR) {
      out.exitCode = -1;
      return out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (pumpEvents) pumpEvents();
  }
}

std::string JoinCommandLine(const std::vector<std::string> &argv) {
  std::string line;
  for (const auto &a : argv) {
    if (!line.empty()) line += ' ';
    if (a.find(' ') != std::string::npos) line += '"' + a + '"';
    else line += a;
  }
  return line;
}

bool CanOpenFile(const std::string &fileName, bool) {
  struct stat st {};
  if (fileName.empty() || stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void SetDebugThreadName(const std::string &name, long threadId) {
  std::string shortName = name.substr(0, 15);
  if (threadId == 0 || threadId == static_cast<long>(syscall(SYS_gettid))) {
    prctl(PR_SET_NAME, shortName.c_str(), 0, 0, 0);
    return;
  }
  std::ofstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
  if (comm) comm << shortName;
}

int PointsToTenthMm(int points) { return std::abs(RoundHalfAway(points * 254.0 / 72.0)); }

int TenthMmToPoints(int tenthMm) { return std::abs(RoundHalfAway(tenthMm * 72.0 / 254.0)); }

int DevicePixelsToTenthMm(int dpiX, int dpiY, int pixels) {
  int dpi = std::max(std::max(dpiX, dpiY), 1);
  return std::max(1, static_cast<int>(static_cast<long long>(pixels) * 254 / dpi));
}

std::string GridClipboardText(const std::vector<std::vector<std::string>> &rows) {
  std::string text;
  for (const auto &row : rows) {
    for (const auto &cell : row) {
      text.append(cell, 0, std::min<size_t>(cell.size(), 1023));
      text += '\t';
    }
    text += '\r';
  }
  return text;
}

bool GetVersionString(const std::string &fileName, const std::string &key, std::string &dest,
                      unsigned maxLen) {
  dest.clear();
  std::string value;
  if (LowerExtension(fileName) == ".lng") {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::string line;
    const std::string prefix = "@" + key + "=";
    bool found = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      if (line.empty()) continue;
      if (line[0] != '@') break;  // the header ends at the first text line
      if (line.compare(0, prefix.size(), prefix) == 0) {
        value = line.substr(prefix.size());
        found = true;
        break;
      }
    }
    if (!found) return false;
  } else {
    if (!IsOwnProgram(fileName)) return false;
    value = ProgramVersionValue(key);
    if (value.empty()) return false;
  }
  dest = value.substr(0, maxLen);
  return true;
}
