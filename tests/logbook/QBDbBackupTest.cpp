// Pack and backup of real log book files: the proposed archive name, an
// archive that unzip tests and whose entry is the log book with every row,
// its header fields, the names that must never be touched, abort, and a
// pack killed in the middle.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>

#include "logbook/LogBookDb.h"
#include "logbook/QBDbBackup.h"
#include "support/FileSizeLimit.h"
#include "support/LogBookFixture.h"
#include "support/ShippedLanguage.h"
#include "support/TestSupport.h"
#include "util/UZipWriter.h"

namespace fs = std::filesystem;

namespace {

std::tm Tm(int y, int mo, int d, int h, int mi) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = 30;
  return t;
}

unsigned U16(const std::string &b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

int Sh(const std::string &cmd) { return std::system(cmd.c_str()); }

// An operation that asks to stop once progress reached `percent`.
class StopAtT : public NullOperationCT {
 public:
  explicit StopAtT(int percent) : at_(percent) {}
  bool IsCancelled() const override { return Progress() >= at_; }

 private:
  int at_;
};

std::set<std::string> FilesIn(const fs::path &dir) {
  std::set<std::string> out;
  for (const auto &e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// Row counts of every log book table, and the engine's verdict.
struct BookStateT {
  std::vector<long long> counts;
  bool intact = false;
  bool operator==(const BookStateT &) const = default;
};

BookStateT StateOf(const std::string &file) {
  BookStateT s;
  db::Database d;
  d.SetFileName(file);
  d.Connect();
  for (const char *t : {"QBFLIGHT", "QBPOINT", "QBPLACE", "QBCNTRY", "QBPILOT", "QBGLIDER", "QBGLTYPE", "QBPOLAR"}) {
    auto st = d.Prepare(std::string("SELECT COUNT(*) FROM ") + t);
    st.Step();
    s.counts.push_back(st.Column(0).AsInteger());
  }
  auto st = d.Prepare("PRAGMA integrity_check");
  s.intact = st.Step() && st.Column(0).AsText() == "ok";
  return s;
}

// Runs `work` in a child process that `hang` stops in the middle of it:
// `hang` says 'k' and waits to be killed. Kills the child there and returns
// what it said: 'k', or 'd' when the work ended before `hang` was called.
char KillInTheMiddle(const std::function<void(const std::function<void()> &hang)> &work) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return 0;
  const pid_t child = fork();
  if (child < 0) return 0;
  if (child == 0) {
    close(pipeFd[0]);
    const auto hang = [fd = pipeFd[1]] {
      if (write(fd, "k", 1) != 1) _exit(3);
      while (true) pause();
    };
    try {
      work(hang);
    } catch (...) {
      _exit(2);
    }
    if (write(pipeFd[1], "d", 1) != 1) _exit(3);
    _exit(0);
  }
  close(pipeFd[1]);
  char c = 0;
  if (read(pipeFd[0], &c, 1) != 1) c = 0;
  close(pipeFd[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return c;
}

// Packs `file` in a child process that is killed at the first progress
// call for which `at(percent)` holds; the answer as KillInTheMiddle's.
char KillPackWhen(const std::string &file, const std::function<bool(int)> &at) {
  return KillInTheMiddle([&](const std::function<void()> &hang) {
    db::Database d;
    d.SetFileName(file);
    bool stopped = false;
    d.Compact(
        [&](int percent) {
          if (at(percent)) hang();
          return true;
        },
        stopped);
  });
}

TEST(BackupNames, ProposedArchiveAndEntryNames) {
  struct Row {
    const char *database;
    std::tm now;
    const char *archive, *entry;
  };
  const Row rows[] = {
      {"/data/Quillbar.qbdb", Tm(2026, 12, 13, 14, 5), "/data/Quillbar_2026_12_13_14_05.zip", "Quillbar_2026_12_13_14_05.qbdb"},
      {"/d/My.Log.qbdb", Tm(2027, 1, 2, 3, 4), "/d/My.Log_2027_01_02_03_04.zip", "My.Log_2027_01_02_03_04.qbdb"},
      {"rel/book", Tm(2026, 6, 30, 23, 59), "rel/book_2026_06_30_23_59.zip", "book_2026_06_30_23_59.qbdb"},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(ProposedBackupName(r.database, r.now), r.archive);
    EXPECT_EQ(BackupEntryName(r.archive), r.entry);
  }
}

class Maintenance : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = (dir_.path() / "Quillbar.qbdb").string();
    qbtest::MakeGeneratedLogBook(file_, 300, 3);
    database_.SetFileName(file_);
  }
  qbtest::TempDir dir_;
  std::string file_;
  db::Database database_;
};

TEST_F(Maintenance, BackupWritesOneEntryThatIsTheLogBookWithEveryRow) {
  if (Sh("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
  const BookStateT before = StateOf(file_);
  const fs::path backups = dir_.path() / "backups";
  fs::create_directory(backups);
  const std::tm now = Tm(2026, 12, 13, 14, 5);
  const fs::path archive = backups / fs::path(ProposedBackupName(file_, now)).filename();
  // A file of the entry's name beside the archive belongs to the user.
  qbtest::WriteFileBytes(backups / "Quillbar_2026_12_13_14_05.qbdb", "keep");
  database_.Connect();
  NullOperationCT op;
  const dbMaintResultT r = BackupLogBook(database_, archive, now, op);
  EXPECT_FALSE(r.aborted);
  EXPECT_TRUE(r.log.empty());
  EXPECT_FALSE(database_.Connected());
  EXPECT_EQ(op.Progress(), 100);
  EXPECT_EQ(FilesIn(backups), (std::set<std::string>{"Quillbar_2026_12_13_14_05.zip", "Quillbar_2026_12_13_14_05.qbdb"}));
  EXPECT_EQ(qbtest::ReadFileBytes(backups / "Quillbar_2026_12_13_14_05.qbdb"), "keep");
  EXPECT_EQ(Sh("unzip -tq '" + archive.string() + "' >/dev/null"), 0);

  const std::string b = qbtest::ReadFileBytes(archive);
  const std::string name = "Quillbar_2026_12_13_14_05.qbdb";
  EXPECT_EQ(U16(b, 4), 20u);   // version needed
  EXPECT_EQ(U16(b, 6), 0u);    // flags
  EXPECT_EQ(U16(b, 8), 8u);    // deflate
  EXPECT_EQ(static_cast<std::uint32_t>(U16(b, 10) | U16(b, 12) << 16), DosDateTime(now));
  EXPECT_EQ(U16(b, 26), name.size());
  EXPECT_EQ(U16(b, 28), 0u);   // no extra field
  EXPECT_EQ(b.substr(30, name.size()), name);

  const fs::path out = dir_.path() / "out";
  fs::create_directory(out);
  ASSERT_EQ(Sh("unzip -q '" + archive.string() + "' -d '" + out.string() + "'"), 0);
  EXPECT_EQ(FilesIn(out), std::set<std::string>{name});
  const BookStateT restored = StateOf((out / name).string());
  EXPECT_TRUE(restored.intact);
  EXPECT_EQ(restored, before);
  EXPECT_EQ(StateOf(file_), before);

  // Kept for the bar in the working folder.
  const fs::path keep = fs::current_path() / "backup-out";
  fs::create_directories(keep);
  fs::copy_file(archive, keep / archive.filename(), fs::copy_options::overwrite_existing);
}

TEST_F(Maintenance, TheLogBookItselfIsNoArchivePath) {
  const std::string bytes = qbtest::ReadFileBytes(file_);
  for (const auto &[module, text] :
       {std::pair{"QBWResEN.lng", "The log book was not backed up.\nThe archive '" + file_ +
                                      "' would replace the log book itself."},
        std::pair{"QBWResGE.lng", "Das Flugbuch wurde nicht gesichert.\nDas Archiv '" + file_ +
                                      "' würde das Flugbuch selbst ersetzen."}}) {
    qbtest::ScopedShippedLanguage language(module);
    database_.Connect();
    NullOperationCT op;
    try {
      BackupLogBook(database_, file_, Tm(2026, 1, 1, 0, 0), op);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
      EXPECT_EQ(e.what(), text);
    }
  }
  EXPECT_TRUE(qbtest::ReadFileBytes(file_) == bytes);
  EXPECT_EQ(FilesIn(dir_.path()), std::set<std::string>{"Quillbar.qbdb"});
}

TEST_F(Maintenance, AStoppedBackupLeavesTheOlderArchiveAndNoWorkingFiles) {
  const fs::path archive = dir_.path() / "Quillbar.zip";
  qbtest::WriteFileBytes(archive, "older archive");
  for (int stopAt : {10, 85}) {
    database_.Connect();
    StopAtT op(stopAt);
    const dbMaintResultT r = BackupLogBook(database_, archive, Tm(2026, 1, 1, 0, 0), op);
    EXPECT_TRUE(r.aborted) << stopAt;
    EXPECT_EQ(qbtest::ReadFileBytes(archive), "older archive") << stopAt;
    EXPECT_EQ(FilesIn(dir_.path()), (std::set<std::string>{"Quillbar.qbdb", "Quillbar.zip"})) << stopAt;
  }
}

// A backup killed while it copies the log book or writes the archive
// leaves its working files; the next backup into that folder, to an archive
// of another name as the next minute gives, removes them.
TEST_F(Maintenance, WhatABackupKilledInTheMiddleLeavesGoesAtTheNextBackup) {
  const fs::path backups = dir_.path() / "backups";
  fs::create_directory(backups);
  for (int killAt : {10, 85}) {
    SCOPED_TRACE(killAt);
    // Killed once the bar reaches killAt.
    const char c = KillInTheMiddle([&](const std::function<void()> &hang) {
      class HangAtT : public NullOperationCT {
       public:
        HangAtT(int at, const std::function<void()> &hang) : at_(at), hang_(hang) {}
        bool IsCancelled() const override {
          if (Progress() >= at_) hang_();
          return false;
        }

       private:
        int at_;
        const std::function<void()> &hang_;
      } op(killAt, hang);
      db::Database d;
      d.SetFileName(file_);
      d.Connect();
      BackupLogBook(d, backups / "Quillbar_2026_01_01_00_00.zip", Tm(2026, 1, 1, 0, 0), op);
    });
    ASSERT_EQ(c, 'k') << "the backup ended before the bar reached " << killAt;
    ASSERT_GT(FilesIn(backups).size(), 0u) << "nothing left behind to test";

    database_.Connect();
    NullOperationCT op;
    EXPECT_FALSE(BackupLogBook(database_, backups / "Quillbar_2026_01_01_00_01.zip", Tm(2026, 1, 1, 0, 1), op).aborted);
    EXPECT_EQ(FilesIn(backups), std::set<std::string>{"Quillbar_2026_01_01_00_01.zip"});
    fs::remove(backups / "Quillbar_2026_01_01_00_01.zip");
  }
}

TEST_F(Maintenance, AReplacedArchiveKeepsItsPermissionsANewOneGetsTheUsualOnes) {
  const fs::path archive = dir_.path() / "Quillbar.zip";
  auto modeOf = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(archive.c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  for (mode_t mode : {0644, 0640}) {
    qbtest::WriteFileBytes(archive, "older archive");
    ASSERT_EQ(::chmod(archive.c_str(), mode), 0);
    database_.Connect();
    NullOperationCT op;
    BackupLogBook(database_, archive, Tm(2026, 1, 1, 0, 0), op);
    EXPECT_EQ(modeOf(), mode) << std::oct << mode;
  }
  fs::remove(archive);
  const mode_t old = ::umask(022);
  database_.Connect();
  NullOperationCT op;
  BackupLogBook(database_, archive, Tm(2026, 1, 1, 0, 0), op);
  ::umask(old);
  EXPECT_EQ(modeOf(), 0644u);
}

TEST_F(Maintenance, PackCompactsAndKeepsEveryRow) {
  {
    db::ConnectedScope c(database_);
    database_.Execute("DELETE FROM QBFLIGHT WHERE FLNR > 100");
  }
  const BookStateT before = StateOf(file_);
  const auto sizeBefore = fs::file_size(file_);
  NullOperationCT op;
  const dbMaintResultT r = PackLogBook(database_, op);
  EXPECT_FALSE(r.aborted);
  EXPECT_TRUE(r.log.empty()) << r.log;
  EXPECT_FALSE(database_.Connected());
  EXPECT_LT(fs::file_size(file_), sizeBefore);
  EXPECT_EQ(StateOf(file_), before);
  EXPECT_EQ(FilesIn(dir_.path()), std::set<std::string>{"Quillbar.qbdb"});
}

TEST_F(Maintenance, AStoppedPackLeavesTheFileAsItWas) {
  const std::string bytes = qbtest::ReadFileBytes(file_);
  for (int stopAt : {0, 10}) {
    StopAtT op(stopAt);
    const dbMaintResultT r = PackLogBook(database_, op);
    EXPECT_TRUE(r.aborted) << stopAt;
    EXPECT_TRUE(qbtest::ReadFileBytes(file_) == bytes) << stopAt;
    EXPECT_EQ(FilesIn(dir_.path()), std::set<std::string>{"Quillbar.qbdb"}) << stopAt;
  }
}

TEST_F(Maintenance, APackKilledInTheMiddleLeavesAFileWithEveryRow) {
  const BookStateT before = StateOf(file_);
  // Killed in the check (the bar below 10) and in the copy (from 10 on).
  for (bool copying : {false, true}) {
    const char c = KillPackWhen(file_, [copying](int percent) { return (percent >= 10) == copying; });
    EXPECT_EQ(c, 'k') << "no progress call in this phase: " << copying;
    EXPECT_EQ(StateOf(file_), before) << copying;
  }
}

TEST_F(Maintenance, APackKeepsTheLogBooksModeAndOwner) {
  struct stat st {};
  for (mode_t mode : {0664, 0644, 0640, 0600}) {
    ASSERT_EQ(::chmod(file_.c_str(), mode), 0);
    NullOperationCT op;
    EXPECT_FALSE(PackLogBook(database_, op).aborted);
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
  }
  // Another owner only root can give (a log book shared by a group of users).
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file another owner";
  ASSERT_EQ(::chown(file_.c_str(), 65534, 65534), 0);
  NullOperationCT op;
  PackLogBook(database_, op);
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// What a pack killed while it copies leaves beside the log book (its
// working file and the engine's journal of it) goes at the next pack;
// files of the user that only look alike stay. So does the journal that a
// pack of an earlier version stopped by a full disk left alone: its name
// (".Quillbar.qbdb-pack-" and six letters or digits) is one a user may
// give a file too (".Quillbar.qbdb-pack-before.qbdb").
TEST_F(Maintenance, WhatAKilledPackLeftGoesAtTheNextPack) {
  const char c = KillPackWhen(file_, [](int percent) { return percent >= 10; });
  ASSERT_EQ(c, 'k') << "no progress call while the pack copies";
  std::set<std::string> left = FilesIn(dir_.path());
  left.erase("Quillbar.qbdb");
  ASSERT_FALSE(left.empty()) << "nothing left behind to test";
  bool journal = false;
  for (const std::string &name : left) journal = journal || name.size() > 8 && name.substr(name.size() - 8) == "-journal";
  EXPECT_TRUE(journal) << "no journal among the files left";

  const std::set<std::string> users = {".Quillbar.qbdb-pack-notes.txt",      "Quillbar.qbdb-pack-AbC123-journal",
                                       ".Other.qbdb-pack-AbC123-journal",    ".Quillbar.qbdb-pack-AbC12-journal",
                                       ".Quillbar.qbdb-pack-before.qbdb",    ".Quillbar.qbdb-pack-Zz9900-journal"};
  for (const std::string &name : users) qbtest::WriteFileBytes(dir_.path() / name, "mine");

  const BookStateT before = StateOf(file_);
  NullOperationCT op;
  EXPECT_FALSE(PackLogBook(database_, op).aborted);
  std::set<std::string> expected = users;
  expected.insert("Quillbar.qbdb");
  EXPECT_EQ(FilesIn(dir_.path()), expected);
  EXPECT_EQ(StateOf(file_), before);
}

// A pack stopped by a full disk (here the process's file size limit, which
// fails the engine's writes the same way): the error names the log book,
// which is as it was, and nothing is left beside it.
TEST_F(Maintenance, APackStoppedByAFullDiskLeavesNothingBehind) {
  const BookStateT before = StateOf(file_);
  const std::string outcome = qbtest::RunWithFileSizeLimit(fs::file_size(file_) / 4, [&] {
    try {
      db::Database d;
      d.SetFileName(file_);
      bool stopped = false;
      d.Compact({}, stopped);
      return std::string("packed: the limit did not bite");
    } catch (const db::EDatabaseError &e) {
      const std::string what = e.what();
      return what.find(file_) != std::string::npos ? std::string("named the log book") : "not named: " + what;
    }
  });
  ASSERT_EQ(outcome, "named the log book");
  EXPECT_EQ(StateOf(file_), before);
  EXPECT_EQ(FilesIn(dir_.path()), std::set<std::string>{"Quillbar.qbdb"});
}

// A log book reached through a link ("link.qbdb" -> "real/t.qbdb") is
// packed where the link points: the link stays a link, the file it points
// to is the packed one, and a flight stored through the link afterwards
// lands there.
TEST_F(Maintenance, APackThroughALinkPacksItsTargetAndKeepsTheLink) {
  const fs::path real = dir_.path() / "real" / "t.qbdb";
  fs::create_directory(real.parent_path());
  fs::rename(file_, real);
  const fs::path link = dir_.path() / "link.qbdb";
  fs::create_symlink("real/t.qbdb", link);
  {
    db::Database d;
    d.SetFileName(real);
    d.Connect();
    d.Execute("DELETE FROM QBFLIGHT WHERE FLNR > 100");
  }
  const BookStateT before = StateOf(real.string());
  const auto sizeBefore = fs::file_size(real);

  database_.SetFileName(link);
  NullOperationCT op;
  EXPECT_FALSE(PackLogBook(database_, op).aborted);
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real/t.qbdb");
  EXPECT_LT(fs::file_size(real), sizeBefore);
  EXPECT_EQ(StateOf(real.string()), before);
  EXPECT_EQ(FilesIn(dir_.path()), (std::set<std::string>{"link.qbdb", "real"}));
  EXPECT_EQ(FilesIn(real.parent_path()), std::set<std::string>{"t.qbdb"});

  {
    LogBookDbT book;
    book.OpenDatabase(link.string());
    qbtest::FixtureFlightT f;
    f.nr = f.num = 500;
    f.date = "2026.08.01";
    qbtest::AddFlight(book.db, f);
  }
  db::Database d;
  d.SetFileName(real);
  d.Connect();
  auto st = d.Prepare("SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR = 500");
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.Column(0).AsInteger(), 1);
}

// An archive name that is a link: the archive is written where it points,
// beside the older archive there, and the link stays.
TEST_F(Maintenance, ABackupThroughALinkWritesItsTargetAndKeepsTheLink) {
  if (Sh("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
  const fs::path archives = dir_.path() / "archives";
  fs::create_directory(archives);
  qbtest::WriteFileBytes(archives / "latest.zip", "older archive");
  const fs::path link = dir_.path() / "Quillbar.zip";
  fs::create_symlink(archives / "latest.zip", link);

  database_.Connect();
  NullOperationCT op;
  EXPECT_FALSE(BackupLogBook(database_, link, Tm(2026, 1, 1, 0, 0), op).aborted);
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), archives / "latest.zip");
  EXPECT_EQ(Sh("unzip -tq '" + (archives / "latest.zip").string() + "' >/dev/null"), 0);
  EXPECT_EQ(FilesIn(archives), std::set<std::string>{"latest.zip"});
  EXPECT_EQ(FilesIn(dir_.path()), (std::set<std::string>{"Quillbar.qbdb", "Quillbar.zip", "archives"}));
}

// A pack that finds an index that no longer matches its table makes it anew
// and says so after the engine's findings, in the program's language.
TEST_F(Maintenance, APackThatMendsADamagedIndexSaysSoInTheProgramsLanguage) {
  for (const auto &[module, mended] : {std::pair{"QBWResEN.lng", "\nThe damage was repaired.\n"},
                                       std::pair{"QBWResGE.lng", "\nDer Schaden wurde behoben.\n"}}) {
    SCOPED_TRACE(module);
    qbtest::MakeGeneratedLogBook(file_, 30, 3);
    long long root = 0, pageSize = 0;
    {
      db::ConnectedScope c(database_);
      db::Query q(database_);
      q.SetSQL("SELECT rootpage FROM sqlite_master WHERE tbl_name = 'QBCNTRY' AND sql LIKE '%CNNAME%'");
      q.Open();
      root = q.FieldAt(0).AsInteger();
      auto st = database_.Prepare("PRAGMA page_size");
      st.Step();
      pageSize = st.Column(0).AsInteger();
    }
    // One key of the country names' index changed: "Austria" -> "Austrib".
    std::string bytes = qbtest::ReadFileBytes(file_);
    const size_t page = static_cast<size_t>(pageSize * (root - 1));
    const size_t at = bytes.find("Austria", page);
    ASSERT_LT(at, page + static_cast<size_t>(pageSize));
    bytes[at + 6] = 'b';
    qbtest::WriteFileBytes(file_, bytes);

    qbtest::ScopedShippedLanguage language(module);
    NullOperationCT op;
    const dbMaintResultT r = PackLogBook(database_, op);
    EXPECT_NE(r.log.find(mended), std::string::npos) << r.log;
    EXPECT_TRUE(StateOf(file_).intact);
  }
}

}  // namespace
