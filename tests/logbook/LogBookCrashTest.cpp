// A program killed in the middle of storing a flight with its points must
// leave a log book that opens, passes the integrity check and holds either
// the whole flight or nothing of it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "converter/UDbTables.h"
#include "logbook/LogBookDb.h"
#include "support/TestSupport.h"

namespace {

using db::Value;

constexpr int kPoints = 400;
constexpr int kFlight = 7;

std::string Blob() {
  std::mt19937 rng(42);
  std::string s(1 << 20, '\0');
  for (auto &c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

// Child side: stores flight kFlight with its blob and points in one
// transaction, writing 'p' to `fd` after every 50 points and 'C' after the
// commit. With `hold` it stops after the first 'p' and waits to be killed.
[[noreturn]] void StoreInChild(const std::string &file, int fd, bool hold) {
  try {
    LogBookDbT book;
    book.OpenDatabase(file);
    book.OpenTables();
    // A small page cache makes the engine write into the file before the commit.
    book.db.Execute("PRAGMA cache_size=16");
    db::Transaction t(book.db);
    book.tbFlight.Append();
    book.tbFlight.FieldByName("FLNR").SetInteger(kFlight);
    book.tbFlight.FieldByName("FLDATE").SetString("2024.07.01");
    book.tbFlight.FieldByName("FLDATA").SetBytes(Blob());
    book.tbFlight.Post();
    for (int i = 0; i < kPoints; ++i) {
      book.StoreFlightPoint(kFlight, 0, i * 10, 1, 7.0 + i * 0.001, 46.0);
      if (i % 50 == 49) {
        if (write(fd, "p", 1) != 1) _exit(3);
        if (hold)
          while (true) pause();
      }
    }
    t.Commit();
    if (write(fd, "C", 1) != 1) _exit(3);
  } catch (...) {
    _exit(2);
  }
  _exit(0);
}

// Reads up to `n` bytes from fd (waiting at most 60 s for each); returns them.
std::string ReadSignals(int fd, int n) {
  std::string got;
  while (static_cast<int>(got.size()) < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) break;
    char c;
    if (read(fd, &c, 1) != 1) break;
    got += c;
    if (c == 'C') break;
  }
  return got;
}

class LogBookCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    file = (tmp / "Quillbar.qbdb").string();
    CreateEmptyLogBook(file);
    // A flight stored before must come through untouched.
    LogBookDbT book;
    book.OpenDatabase(file);
    book.OpenTables();
    db::Transaction t(book.db);
    book.tbFlight.Append();
    book.tbFlight.FieldByName("FLNR").SetInteger(1);
    book.tbFlight.FieldByName("FLMEMO").SetString("earlier flight");
    book.tbFlight.Post();
    book.StoreFlightPoint(1, 0, 0, 4, 0, 0);
    t.Commit();
  }

  // Runs the child, kills it after `signals` progress bytes, and returns
  // what it reported before the kill.
  std::string RunAndKill(bool hold, int signals) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      StoreInChild(file, fds[1], hold);
    }
    close(fds[1]);
    std::string got = ReadSignals(fds[0], signals);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    return got;
  }

  // Checks the file after a kill; returns true when the flight is stored whole.
  bool CheckAllOrNothing() {
    LogBookDbT book;
    book.OpenDatabase(file);
    book.OpenTables();
    db::Query check(book.db);
    check.SetSQL("pragma integrity_check");
    check.Open();
    EXPECT_EQ(check.FieldAt(0).AsString(), "ok");
    EXPECT_EQ(check.RecordCount(), 1);

    EXPECT_TRUE(book.tbFlight.FindKey({Value(1)}));
    EXPECT_EQ(book.tbFlight.FieldByName("FLMEMO").AsString(), "earlier flight");

    bool flight = book.tbFlight.FindKey({Value(kFlight)});
    auto [low, high] = FlightPointKeyRange(kFlight);
    book.tbPoint.SetRange({Value(low)}, {Value(high)});
    int points = book.tbPoint.RecordCount();
    if (flight) {
      EXPECT_EQ(points, kPoints);
      EXPECT_EQ(book.tbFlight.FieldByName("FLDATA").AsString(), Blob());
    } else {
      EXPECT_EQ(points, 0);
    }
    book.tbPoint.CancelRange();
    EXPECT_EQ(book.tbPoint.RecordCount(), (flight ? kPoints : 0) + 1);
    return flight;
  }

  qbtest::TempDir tmp;
  std::string file;
};

TEST_F(LogBookCrash, KilledInTheMiddleOfAStoreLeavesNothingOfIt) {
  std::string got = RunAndKill(true, 1);
  ASSERT_EQ(got, "p");
  // The engine had begun to change the file: its journal holds the way back.
  EXPECT_GT(std::filesystem::file_size(file + "-journal"), 0u);
  EXPECT_FALSE(CheckAllOrNothing());
}

TEST_F(LogBookCrash, KilledAtAnyMomentLeavesAllOrNothing) {
  for (int signals : {1, 3, 5, 7, 8, 9}) {
    SCOPED_TRACE(signals);
    std::string got = RunAndKill(false, signals);
    ASSERT_FALSE(got.empty()) << "the child did not start storing";
    bool committed = got.back() == 'C';
    bool stored = CheckAllOrNothing();
    if (committed) {
      EXPECT_TRUE(stored);
    }
    // Start the next round from the earlier state.
    if (stored) {
      LogBookDbT book;
      book.OpenDatabase(file);
      book.OpenTables();
      db::Transaction t(book.db);
      book.db.Execute("DELETE FROM QBPOINT WHERE POKEY LIKE '00007%'");
      book.db.Execute("DELETE FROM QBFLIGHT WHERE FLNR=?", {Value(kFlight)});
      t.Commit();
    }
  }
}

}  // namespace
