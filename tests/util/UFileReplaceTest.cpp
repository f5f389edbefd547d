// Replacing a file through a working file beside it: what a save killed in
// the middle leaves goes at the next save of that file, a save still under
// way keeps its working file, and a replaced file keeps its permissions.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/TestSupport.h"
#include "util/UFileReplace.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> FilesIn(const fs::path &dir) {
  std::set<std::string> out;
  for (const auto &e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

mode_t ModeOf(const fs::path &p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// A child that begins to replace `target` and is killed in the middle: it
// writes part of the new content, says so through the pipe and waits.
// Returns the child's id once the working file is there.
pid_t StartSaveThatHangs(const std::string &target, std::string &workingFile) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFd[0]);
    try {
      FileReplacerCT file(target);
      file.Write(std::string(1 << 16, 'n'));
      const std::string name = file.WorkingPath() + "\n";
      if (write(pipeFd[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) _exit(3);
      while (true) pause();
    } catch (...) {
      _exit(2);
    }
  }
  close(pipeFd[1]);
  workingFile.clear();
  char c = 0;
  pollfd p{pipeFd[0], POLLIN, 0};
  while (poll(&p, 1, 60000) > 0 && read(pipeFd[0], &c, 1) == 1 && c != '\n') workingFile += c;
  close(pipeFd[0]);
  return child;
}

TEST(FileReplace, ASaveKilledInTheMiddleLeavesNothingAfterTheNextSave) {
  qbtest::TempDir dir;
  const std::string target = (dir / "Default N070.qbv").string();
  WriteFileReplacing(target, "old");

  std::string working;
  const pid_t child = StartSaveThatHangs(target, working);
  ASSERT_GT(child, 0);
  ASSERT_FALSE(working.empty()) << "the child's save did not begin";
  EXPECT_EQ(fs::path(working).filename().string().rfind(".Default N070.qbv.", 0), 0u) << working;
  ASSERT_TRUE(fs::exists(working));

  // While that save is under way, another save of the file leaves its
  // working file alone.
  WriteFileReplacing(target, "meanwhile");
  EXPECT_TRUE(fs::exists(working));

  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fs::exists(working)) << "nothing left behind to test";

  WriteFileReplacing(target, "new");
  EXPECT_EQ(qbtest::ReadFileBytes(target), "new");
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"Default N070.qbv"});
}

// What the clean-up takes and what it leaves: only working files of this
// target (six letters or digits after its name) and the files named after
// them.
TEST(FileReplace, TheCleanUpTakesOnlyTheTargetsOwnWorkingFiles) {
  qbtest::TempDir dir;
  const struct {
    const char *name;
    bool removed;
  } rows[] = {
      {".a.qbv.AbC123", true},         // left by a killed save
      {".a.qbv.AbC123.part", true},    // named after it
      {".a.qbv.Zz9900", true},         //
      {".a.qbv.AbC12", false},         // five characters
      {".a.qbv.AbC1234", false},       // seven
      {".a.qbv.AbC-23", false},        // not a working file's character
      {".a.qbv.backup.txt", false},    // a companion of no working file
      {".b.qbv.AbC123", false},        // another file's
      {"a.qbv.AbC123", false},         // not hidden
      {".a.qbv", false},
  };
  for (const auto &r : rows) qbtest::WriteFileBytes(dir / r.name, "x");
  WriteFileReplacing((dir / "a.qbv").string(), "new");
  for (const auto &r : rows) EXPECT_EQ(!fs::exists(dir / r.name), r.removed) << r.name;
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "a.qbv"), "new");
}

TEST(FileReplace, AReplacedFileKeepsItsPermissionsANewOneGetsTheUsualOnes) {
  qbtest::TempDir dir;
  const fs::path target = dir / "x.qbv";
  for (mode_t mode : {0644, 0640, 0600, 0664}) {
    qbtest::WriteFileBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    WriteFileReplacing(target.string(), "new");
    EXPECT_EQ(ModeOf(target), mode) << std::oct << mode;
  }
  fs::remove(target);
  const mode_t old = ::umask(027);
  WriteFileReplacing(target.string(), "new");
  ::umask(old);
  EXPECT_EQ(ModeOf(target), 0640u);
}

}  // namespace
