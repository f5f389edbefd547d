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
// A program started by `work` finds the signal of a write past the limit
// (SIGXFSZ) as the child leaves it: ignored, as above, or at its default,
// which ends a program that does not ignore it, as a user's shell leaves it
// after "ulimit -f":
//
//   qbtest::RunWithFileSizeLimit(1024, [&] { return RunTheProgram(); }, qbtest::FileSizeSignalET::kDefault);
//
// RunProgramWithFileSizeLimit does so for a built program.
//
// Header only.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ProcessCapture.h"

namespace qbtest {

// What the child does with the signal of a write past the limit.
enum class FileSizeSignalET {
  kIgnored,  // the write fails with EFBIG
  kDefault,  // the signal ends the process that writes, unless it ignores it
};

// What `work` returned in a child process whose files may hold `bytes` at
// most; "no limit" when the limit could not be set, empty when the child
// gave no answer. Nothing `work` changes in memory reaches the caller.
inline std::string RunWithFileSizeLimit(rlim_t bytes, const std::function<std::string()> &work,
                                        FileSizeSignalET signalWhenPast = FileSizeSignalET::kIgnored) {
  return RunInChild(
      [bytes, signalWhenPast] {
        signal(SIGXFSZ, signalWhenPast == FileSizeSignalET::kIgnored ? SIG_IGN : SIG_DFL);
        const rlimit small{bytes, bytes};
        return setrlimit(RLIMIT_FSIZE, &small) == 0 ? std::string() : std::string("no limit");
      },
      work);
}

// The command line `args` (a program's path and its arguments, or "env"
// with settings before them) run as a shell runs it after "ulimit -f": its
// files may hold `bytes` at most, and the signal of a write past that is at
// its default. The outcome on the first line ("exit 8"; "exit 124" when the
// cap of 90 s stopped it; "no exit" when a signal ended it), then what it
// wrote to its standard and error output; "no limit" as RunWithFileSizeLimit.
inline std::string RunProgramWithFileSizeLimit(rlim_t bytes, const std::vector<std::string> &args) {
  return RunWithFileSizeLimit(
      bytes,
      [&args] {
        // Its output goes through a pipe, which no file size limit bounds.
        std::vector<std::string> capped = {"timeout", "-k", "5", "90"};
        capped.insert(capped.end(), args.begin(), args.end());
        std::string output;
        const int code = RunCapture(capped, output, true);
        return (code >= 0 ? "exit " + std::to_string(code) : std::string("no exit")) + "\n" + output;
      },
      FileSizeSignalET::kDefault);
}

}  // namespace qbtest
