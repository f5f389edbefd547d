// Replacing a file through a working file beside it: what a save killed in
// the middle leaves goes at the next save of that file, a save still under
// way keeps its working file, the user's files beside it stay, a replaced
// file keeps its permissions, a file reached through a symbolic link is
// replaced where the link points while the link stays, and what is no
// regular file stays as it is.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileNodes.h"
#include "support/TestSupport.h"
#include "util/UFileReplace.h"
#include "util/UUtf8.h"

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
  EXPECT_EQ(fs::path(working).filename().string().rfind(".Default N070.qbv.~qbsave-", 0), 0u) << working;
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
// target (its name, the marker, six letters or digits) and the files named
// after them. The user's own files beside it stay, also those that look
// like the working files of an earlier version (".a.qbv.AbC123": the user
// may have made it, so what a killed write of that version left stays too).
TEST(FileReplace, TheCleanUpTakesOnlyTheTargetsOwnWorkingFiles) {
  qbtest::TempDir dir;
  const struct {
    const char *name;
    bool removed;
  } rows[] = {
      {".a.qbv.~qbsave-AbC123", true},       // left by a killed save
      {".a.qbv.~qbsave-AbC123.part", true},  // named after it
      {".a.qbv.~qbsave-AbC123-journal", true},
      {".a.qbv.~qbsave-Zz9900", true},       //
      {".a.qbv.~qbsave-AbC12", false},       // five characters
      {".a.qbv.~qbsave-AbC1234", false},     // seven
      {".a.qbv.~qbsave-AbC-23", false},      // not a working file's character
      {".a.qbv.~qbsave-backup.txt", false},  // a companion of no working file
      {".b.qbv.~qbsave-AbC123", false},      // another file's
      {"a.qbv.~qbsave-AbC123", false},       // not hidden
      // The user's.
      {".a.qbv.backup", false},
      {".a.qbv.Notes1", false},
      {".a.qbv.AbC123", false},
      {".a.qbv.AbC123.part", false},
      {".a.qbv.backup.txt", false},
      {".a.qbv", false},
  };
  for (const auto &r : rows) qbtest::WriteFileBytes(dir / r.name, r.name);
  WriteFileReplacing((dir / "a.qbv").string(), "new");
  for (const auto &r : rows) {
    EXPECT_EQ(!fs::exists(dir / r.name), r.removed) << r.name;
    if (!r.removed) {
      EXPECT_EQ(qbtest::ReadFileBytes(dir / r.name), r.name);
    }
  }
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "a.qbv"), "new");
}

// A name of `bytes` bytes: `fill` repeated, then "x" as often as needed,
// then ".qbv" ("aaa…ax.qbv", "üüü…üx.qbv").
std::string NameOfBytes(std::size_t bytes, const std::string &fill) {
  std::string name;
  while (name.size() + fill.size() + 4 < bytes) name += fill;
  name.append(bytes - 4 - name.size(), 'x');
  return name + ".qbv";
}

// Every name the file system takes can be written, up to its longest (255
// bytes on most), in one byte characters and in characters of two and three
// bytes of UTF-8: through the usual working file, and through a working
// file of the caller's marker (the pack's ".<name>-pack-"). The working
// file leaves room for the engine's "<working file>-journal", stays a name
// of whole characters, and goes with its companion when the write is
// dropped. Before, names of 240 bytes and more could not be written.
TEST(FileReplace, EveryNameTheSystemTakesIsWritten) {
  qbtest::TempDir dir;
  const long nameMax = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
  ASSERT_GE(nameMax, 255);
  const struct {
    std::size_t bytes;
    const char *fill;
  } rows[] = {
      {231, "a"}, {232, "a"}, {236, "a"}, {240, "a"}, {247, "a"}, {248, "a"}, {255, "a"},
      {240, "\xC3\xBC"}, {255, "\xC3\xBC"},                      // ü
      {253, "\xE2\x82\xAC"}, {254, "\xE2\x82\xAC"}, {255, "\xE2\x82\xAC"},  // €
      {255, "a\xE2\x82\xAC"},                                                // a€
  };
  for (const auto &r : rows) {
    const std::string name = NameOfBytes(r.bytes, r.fill);
    SCOPED_TRACE(std::to_string(r.bytes) + " bytes of \"" + r.fill + "\"");
    ASSERT_EQ(name.size(), r.bytes);
    const fs::path target = dir / name;
    EXPECT_NO_THROW(WriteFileReplacing(target.string(), "new"));
    EXPECT_EQ(qbtest::ReadFileBytes(target), "new");
    for (const std::string &prefix : {std::string(), "." + name + "-pack-"}) {
      SCOPED_TRACE("prefix \"" + prefix + "\"");
      {
        std::optional<FileReplacerCT> file;
        ASSERT_NO_THROW(file.emplace(target.string(), prefix));
        const std::string working = fs::path(file->WorkingPath()).filename().string();
        EXPECT_LE(working.size() + std::string("-journal").size(), static_cast<std::size_t>(nameMax)) << working;
        EXPECT_EQ(FindInvalidUtf8(working), std::string_view::npos) << working;
        qbtest::WriteFileBytes(file->WorkingPath() + "-journal", "the engine's");
        ASSERT_TRUE(fs::exists(file->WorkingPath() + "-journal"));
        file->Write("dropped");
      }
      EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{name});
      FileReplacerCT file(target.string(), prefix);
      file.Write("committed");
      file.Commit();
      EXPECT_EQ(qbtest::ReadFileBytes(target), "committed");
    }
    fs::remove(target);
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// The working files of a long name bear a cut of it: what a save of it
// killed in the middle left goes at its next save, with its companion; the
// working file of another long name cut alike, and the user's files that
// look like the working file, stay.
TEST(FileReplace, TheCleanUpOfALongNameTakesOnlyItsOwnWorkingFiles) {
  qbtest::TempDir dir;
  const std::string name = NameOfBytes(250, "a"), other = NameOfBytes(250, "a").replace(240, 1, "b");
  std::string left[2];
  for (int i = 0; i < 2; ++i) {
    const std::string target = (dir / (i == 0 ? name : other)).string();
    WriteFileReplacing(target, "old");
    const pid_t child = StartSaveThatHangs(target, left[i]);
    ASSERT_GT(child, 0);
    ASSERT_FALSE(left[i].empty()) << "the child's save did not begin";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(fs::exists(left[i]));
  }
  const std::string working = fs::path(left[0]).filename().string();
  // ".aaa…a~<hash>.~qbsave-" + six: the cut name and the hash up to the marker.
  const std::size_t marker = working.rfind(kWorkingFileMarker);
  ASSERT_NE(marker, std::string::npos) << working;
  const std::string cut = working.substr(0, working.rfind('~', marker));
  const std::string mark(kWorkingFileMarker);
  const std::set<std::string> users = {
      cut + mark + "AbC123",                              // no hash
      working.substr(0, marker) + ".AbC123",              // no marker
      working.substr(0, working.size() - 1),              // five characters
      working.substr(0, marker) + mark + "backup.txt",    // a companion of no working file
      cut + "~00000000" + mark + "AbC123.part",           // another hash's companion
  };
  for (const std::string &u : users) qbtest::WriteFileBytes(dir / u, "mine");
  qbtest::WriteFileBytes(left[0] + "-journal", "left with it");

  WriteFileReplacing((dir / name).string(), "new");
  EXPECT_EQ(qbtest::ReadFileBytes(dir / name), "new");
  std::set<std::string> expected = users;
  expected.insert({name, other, fs::path(left[1]).filename().string()});
  EXPECT_EQ(FilesIn(dir.path()), expected);
  // The contest tool names the working files of a long name alike (its
  // tests hold the same names), so that each program takes what a killed
  // write of the other left.
  std::string aEuro;  // "a€a€…a€": 248 bytes
  for (int i = 0; i < 62; ++i) aEuro += "a\xE2\x82\xAC";
  EXPECT_EQ(WorkingFilePrefix(dir.path().string(), std::string(246, 'a') + ".olc", kWorkingFileMarker),
            "." + std::string(222, 'a') + "~49920685.~qbsave-");
  EXPECT_EQ(WorkingFilePrefix(dir.path().string(), aEuro + "xxx.olc", kWorkingFileMarker),
            "." + aEuro.substr(0, 221) + "~deab92d5.~qbsave-");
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

// ---------------------------------------------------------------- links

// Every name under `dir`, folders and links included, relative to it.
std::set<std::string> TreeOf(const fs::path &dir) {
  std::set<std::string> out;
  for (const auto &e : fs::recursive_directory_iterator(dir))
    out.insert(e.path().lexically_relative(dir).string());
  return out;
}

// The error of WriteFileReplacing(path, bytes) as "" (none) or
// "<errno name>|<message>", run as a user without root's rights: as root, in
// a child that takes the user "nobody" (whom `tree` is given to), since
// root may write a read-only file.
std::string ReplaceAsUser(const fs::path &tree, const std::string &path, const std::string &bytes) {
  auto run = [&]() -> std::string {
    try {
      WriteFileReplacing(path, bytes);
      return "";
    } catch (const std::system_error &e) {
      return std::string(strerrorname_np(e.code().value())) + "|" + e.what();
    }
  };
  if (::geteuid() != 0) return run();
  constexpr uid_t kNobody = 65534;
  EXPECT_EQ(::chown(tree.c_str(), kNobody, kNobody), 0);
  for (const auto &e : fs::recursive_directory_iterator(tree))
    EXPECT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0) << e.path();
  int status = 0;
  const std::string outcome = qbtest::RunInChild(
      [] {
        return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? std::string() : std::string("cannot become nobody");
      },
      run, &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child as nobody failed";
  return outcome;
}

// What may stand under the name of a file the program replaces: links of
// every kind are followed to the file they point to, which is replaced (or
// made) there while each link stays as it was; what cannot be written gives
// an error naming the file and the link's target, and nothing changes.
TEST(FileReplace, ALinkIsFollowedAndStays) {
  const struct {
    const char *name;
    std::vector<std::pair<const char *, const char *>> links;  // name -> text ("@" the case's folder)
    std::vector<std::pair<const char *, mode_t>> folders;      // made in this order, then given the mode
    const char *target;                                        // the file the links lead to
    std::optional<mode_t> targetMode;                          // none: there is no such file yet
    const char *error;                                         // errno name; empty: written
  } rows[] = {
      // Rejects first: nothing changes.
      {"dangling into a missing folder", {{"t.conf", "gone/t.conf"}}, {}, "gone/t.conf", std::nullopt, "ENOENT"},
      {"links in a circle", {{"t.conf", "u.conf"}, {"u.conf", "t.conf"}}, {}, "t.conf", std::nullopt, "ELOOP"},
      {"read-only target", {{"t.conf", "mine/t.conf"}}, {{"mine", 0755}}, "mine/t.conf", 0444, "EACCES"},
      {"target in a read-only folder", {{"t.conf", "mine/t.conf"}}, {{"mine", 0555}}, "mine/t.conf", 0644, "EACCES"},
      {"link to a folder", {{"t.conf", "mine"}}, {{"mine", 0755}}, "mine", std::nullopt, "EISDIR"},
      {"plain read-only file", {}, {}, "t.conf", 0444, "EACCES"},
      // Written.
      {"plain file", {}, {}, "t.conf", 0640, ""},
      {"relative link", {{"t.conf", "mine/t.conf"}}, {{"mine", 0755}}, "mine/t.conf", 0640, ""},
      {"absolute link", {{"t.conf", "@/mine/t.conf"}}, {{"mine", 0755}}, "mine/t.conf", 0600, ""},
      {"link to a link", {{"t.conf", "mid.conf"}, {"mid.conf", "mine/t.conf"}}, {{"mine", 0755}}, "mine/t.conf", 0644, ""},
      {"link up and across", {{"conf/t.conf", "../mine/t.conf"}}, {{"conf", 0755}, {"mine", 0755}}, "mine/t.conf", 0644, ""},
      // The second link is read from its own folder, not from the first one's.
      {"relative link to a relative link in another folder",
       {{"conf/t.conf", "../mid/m.conf"}, {"mid/m.conf", "real/t.conf"}},
       {{"conf", 0755}, {"mid", 0755}, {"mid/real", 0755}, {"real", 0755}},
       "mid/real/t.conf",
       0644,
       ""},
      {"dangling link", {{"t.conf", "mine/t.conf"}}, {{"mine", 0755}}, "mine/t.conf", std::nullopt, ""},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    qbtest::TempDir dir;
    const fs::path root = dir / "case";
    fs::create_directory(root);
    auto text = [&](std::string t) {
      if (t[0] == '@') t = root.string() + t.substr(1);
      return t;
    };
    const fs::path target = root / r.target;
    for (const auto &[name, mode] : r.folders) fs::create_directories(root / name);
    if (r.targetMode) {
      qbtest::WriteFileBytes(target, "old");
      ASSERT_EQ(::chmod(target.c_str(), *r.targetMode), 0);
    }
    for (const auto &[name, linkText] : r.links) fs::create_symlink(text(linkText), root / name);
    // Written through the first link, which leads through the others.
    const fs::path written = root / (r.links.empty() ? r.target : r.links.front().first);
    for (const auto &[name, mode] : r.folders) ASSERT_EQ(::chmod((root / name).c_str(), mode), 0);
    const std::set<std::string> tree = TreeOf(root);

    const mode_t umask = ::umask(022);
    const std::string outcome = ReplaceAsUser(root, written.string(), "new");
    ::umask(umask);
    for (const auto &[name, mode] : r.folders) fs::permissions(root / name, fs::perms::owner_all);

    for (const auto &[name, linkText] : r.links) {
      ASSERT_TRUE(fs::is_symlink(root / name)) << name;
      EXPECT_EQ(fs::read_symlink(root / name).string(), text(linkText)) << name;
    }
    std::set<std::string> expected = tree;
    if (*r.error) {
      EXPECT_EQ(outcome.substr(0, outcome.find('|')), r.error) << outcome;
      // The message names the file as the program knows it, and where its link points.
      EXPECT_NE(outcome.find(written.string()), std::string::npos) << outcome;
      if (!r.links.empty() && std::string(r.error) != "ELOOP") {
        EXPECT_NE(outcome.find("(a link to " + target.string() + ")"), std::string::npos) << outcome;
      }
      if (r.targetMode) {
        EXPECT_EQ(qbtest::ReadFileBytes(target), "old");
      }
    } else {
      EXPECT_EQ(outcome, "");
      EXPECT_EQ(qbtest::ReadFileBytes(target), "new");
      EXPECT_EQ(ModeOf(target), r.targetMode.value_or(0644)) << std::oct << ModeOf(target);
      expected.insert(fs::path(r.target).lexically_normal().string());
    }
    // No working file stays, beside the link or beside its target.
    EXPECT_EQ(TreeOf(root), expected);
  }
}

// A named pipe, a socket or a device under the name, or where a link of
// that name points, is never replaced by a plain file: the write fails
// (EINVAL), its message names the file, where the link points and what
// stands there, the node is as it was made and no working file stays.
TEST(FileReplace, ANamedPipeSocketOrDeviceIsRefusedAndStays) {
  using K = qbtest::SpecialNodeT::KindET;
  const struct {
    K kind;
    bool throughLink;
    const char *said;
  } rows[] = {
      {K::kFifo, false, "a named pipe (FIFO), no regular file"},
      {K::kFifo, true, "a named pipe (FIFO), no regular file"},
      {K::kSocket, false, "a socket, no regular file"},
      {K::kSocket, true, "a socket, no regular file"},
      {K::kDevice, false, "a device, no regular file"},
      {K::kDevice, true, "a device, no regular file"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(qbtest::SpecialNodeT::CaseName(r.kind, r.throughLink));
    qbtest::TempDir dir;
    qbtest::SpecialNodeT node(dir / "node", r.kind);
    if (!node.MadeOrSaySkipped()) continue;
    const fs::path written = node.Written(r.throughLink, dir / "t.conf");
    const std::set<std::string> tree = TreeOf(dir.path());
    try {
      WriteFileReplacing(written.string(), "new");
      ADD_FAILURE() << "written";
    } catch (const std::system_error &e) {
      EXPECT_EQ(e.code().value(), EINVAL) << e.what();
      const std::string named = r.throughLink ? written.string() + " (a link to " + node.Path().string() + ")"
                                              : written.string();
      EXPECT_NE(std::string(e.what()).find("cannot write " + named + ": " + r.said), std::string::npos) << e.what();
    }
    EXPECT_TRUE(node.Unchanged());
    EXPECT_EQ(TreeOf(dir.path()), tree);
  }
}

// A file that nobody may write, as a file made read-only is, stays as it is
// whoever writes it, root too, and no working file is left.
TEST(FileReplace, AFileNobodyMayWriteStaysAsItIs) {
  qbtest::TempDir dir;
  const fs::path target = dir / "t.conf";
  qbtest::WriteFileBytes(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  try {
    WriteFileReplacing(target.string(), "new");
    ADD_FAILURE() << "written";
  } catch (const std::system_error &e) {
    EXPECT_EQ(e.code().value(), EACCES) << e.what();
  }
  EXPECT_EQ(qbtest::ReadFileBytes(target), "old");
  EXPECT_EQ(TreeOf(dir.path()), std::set<std::string>{"t.conf"});
}

}  // namespace
