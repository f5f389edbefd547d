// A pack racing another program that stores a flight in the same log book:
// the pack is held at each of its steps, and the other program opens the
// file there (and is held between its open and its lock, or tries at
// once). Every flight whose commit returned must be in the packed log book.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "logbook/LogBookDb.h"
#include "logbook/QBDbBackup.h"
#include "support/LogBookFixture.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A forked child that talks with the test over a socket pair: it says what
// it reached in one letter and waits for the test's word to go on. Each
// side waits for the other's word, never for a time (the cap of a minute
// only ends a test whose other side died).
class TalkingChild {
 public:
  using WorkFn = std::function<void(TalkingChild &self)>;

  explicit TalkingChild(const WorkFn &work) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(sv[0]);
      fd_ = sv[1];
      try {
        work(*this);
      } catch (...) {
        Say('x');
        _exit(2);
      }
      _exit(0);
    }
    close(sv[1]);
    fd_ = sv[0];
  }
  ~TalkingChild() { Wait(); }
  TalkingChild(const TalkingChild &) = delete;
  TalkingChild &operator=(const TalkingChild &) = delete;

  // In the child.
  void Say(char c) {
    if (send(fd_, &c, 1, MSG_NOSIGNAL) != 1) _exit(3);
  }
  char Await() {
    char c = 0;
    if (recv(fd_, &c, 1, 0) != 1) _exit(3);
    return c;
  }

  // In the test: the child's next letter, 0 when it ended without one.
  char Heard() {
    pollfd p{fd_, POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, 60000) <= 0 || recv(fd_, &c, 1, 0) != 1) return 0;
    return c;
  }
  // A word to a child that has ended is lost; the test fails on what it heard.
  void Tell(char c) { (void)send(fd_, &c, 1, MSG_NOSIGNAL); }
  // Ends the talk and returns the child's exit code (-1: it did not exit).
  int Wait() {
    if (pid_ <= 0) return -1;
    close(std::exchange(fd_, -1));
    int status = 0;
    waitpid(std::exchange(pid_, -1), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

struct RaceCase {
  const char *name;
  db::FileStep packHeldAt;
  // The other program is held between its open of the file and its lock
  // until the pack has ended; else it tries the whole store at once.
  bool heldAfterOpen;
  // Its first attempt: 'c' committed, 'u' refused as in use (and tried
  // again after the pack).
  char firstAttempt;
};

std::ostream &operator<<(std::ostream &os, const RaceCase &c) { return os << c.name; }

constexpr int kFlights = 300;
constexpr int kStoredFlight = 1000;

long long CountRows(db::Database &d, const std::string &sql) {
  auto st = d.Prepare(sql);
  return st.Step() ? st.Column(0).AsInteger() : -1;
}

class PackRace : public ::testing::TestWithParam<RaceCase> {
 protected:
  void SetUp() override {
    file_ = (dir_.path() / "Quillbar.qbdb").string();
    qbtest::MakeGeneratedLogBook(file_, kFlights, 5);
    // Free pages, so that the pack writes a smaller file.
    db::Database d;
    d.SetFileName(file_);
    d.Connect();
    d.Execute("UPDATE QBFLIGHT SET FLDATA = NULL WHERE FLNR % 2 = 0");
  }

  // The pack, held at `at` until the test's word.
  TalkingChild StartPack(db::FileStep at) {
    return TalkingChild([this, at](TalkingChild &self) {
      db::SetFileStepHook([&](db::FileStep step, const fs::path &) {
        if (step != at) return;
        self.Say('h');
        self.Await();
      });
      db::Database d;
      d.SetFileName(file_);
      NullOperationCT op;
      if (PackLogBook(d, op).aborted) self.Say('a');
      self.Say('d');
    });
  }

  // The other program: at each word of the test it opens the log book as
  // Quillbar does, stores flight kStoredFlight, commits and closes; it
  // answers 'c' when the commit returned, 'u' when the log book was in use.
  // With `heldAfterOpen`, its first open says 'o' and waits for the word.
  TalkingChild StartWriter(bool heldAfterOpen) {
    return TalkingChild([this, heldAfterOpen](TalkingChild &self) {
      bool hold = heldAfterOpen;
      db::SetFileStepHook([&](db::FileStep step, const fs::path &) {
        if (step != db::FileStep::Opened || !hold) return;
        hold = false;
        self.Say('o');
        self.Await();
      });
      while (self.Await() == 's') {
        try {
          LogBookDbT book;
          book.OpenDatabase(file_);
          db::Transaction t(book.db);
          qbtest::FixtureFlightT f;
          f.nr = f.num = kStoredFlight;
          f.date = "2026.07.14";
          f.stime = "11:30:00";
          f.memo = "stored while the log book was packed";
          qbtest::AddFlight(book.db, f);
          t.Commit();
          self.Say('c');
        } catch (const db::EDatabaseInUse &) {
          self.Say('u');
        }
      }
    });
  }

  qbtest::TempDir dir_;
  std::string file_;
};

TEST_P(PackRace, EveryCommittedFlightIsInThePackedLogBook) {
  const RaceCase &c = GetParam();
  struct stat before {};
  ASSERT_EQ(::stat(file_.c_str(), &before), 0);

  TalkingChild pack = StartPack(c.packHeldAt);
  ASSERT_EQ(pack.Heard(), 'h') << "the pack did not reach its step";
  TalkingChild writer = StartWriter(c.heldAfterOpen);
  writer.Tell('s');
  char stored = 0;
  if (c.heldAfterOpen) {
    ASSERT_EQ(writer.Heard(), 'o');
    pack.Tell('g');
    ASSERT_EQ(pack.Heard(), 'd');
    writer.Tell('g');
    stored = writer.Heard();
  } else {
    stored = writer.Heard();
    pack.Tell('g');
    ASSERT_EQ(pack.Heard(), 'd');
  }
  EXPECT_EQ(stored, c.firstAttempt);
  if (stored == 'u') {
    writer.Tell('s');
    stored = writer.Heard();
  }
  EXPECT_EQ(stored, 'c');
  writer.Tell('q');
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(pack.Wait(), 0);

  struct stat after {};
  ASSERT_EQ(::stat(file_.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "the packed copy did not take the file's place";
  EXPECT_LT(after.st_size, before.st_size);
  db::Database d;
  d.SetFileName(file_);
  d.Connect();
  EXPECT_EQ(CountRows(d, "SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR = " + std::to_string(kStoredFlight)), 1);
  EXPECT_EQ(CountRows(d, "SELECT COUNT(*) FROM QBFLIGHT"), kFlights + 1);
  EXPECT_TRUE(d.QuickCheckProblems().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PackRace,
    ::testing::Values(
        // Opened the log book the pack is about to replace, and got its lock
        // only once the pack had ended.
        RaceCase{"OpensTheOldFileWhileTheCopyIsMade", db::FileStep::CopyMade, true, 'c'},
        RaceCase{"OpensTheOldFileJustBeforeTheRename", db::FileStep::BeforeRename, true, 'c'},
        // Opened the packed copy, which has the file's place, before the pack
        // let the old file go.
        RaceCase{"OpensTheNewFileBeforeThePackLetsGo", db::FileStep::Renamed, true, 'c'},
        // Tried while the pack held the old file, or the copy.
        RaceCase{"TriesWhileTheCopyIsMade", db::FileStep::CopyMade, false, 'u'},
        RaceCase{"TriesJustBeforeTheRename", db::FileStep::BeforeRename, false, 'u'},
        RaceCase{"TriesOnceTheCopyHasThePlace", db::FileStep::Renamed, false, 'u'},
        RaceCase{"TriesAfterThePack", db::FileStep::Replaced, false, 'c'}),
    [](const ::testing::TestParamInfo<RaceCase> &info) { return std::string(info.param.name); });

}  // namespace
