#include "platform/db/DbDatabase.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "support/TestSupport.h"

namespace {

using db::Database;
using db::EDatabaseError;
using db::Value;

std::string ErrorOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const EDatabaseError &e) {
    return e.what();
  }
  return "no error";
}

bool Contains(const std::string &s, const std::string &part) { return s.find(part) != std::string::npos; }

class DbDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    file = tmp / "test.qbdb";
    database.SetFileName(file);
    database.CreateDatabaseFile();
    database.Connect();
    database.Execute("CREATE TABLE T (NR INTEGER, NAME CHAR(10))");
  }
  long long Count(Database &d) {
    db::Query q(d);
    q.SetSQL("select count(*) from T");
    q.Open();
    return q.FieldAt(0).AsInteger();
  }
  qbtest::TempDir tmp;
  std::filesystem::path file;
  Database database{"QBDB"};
};

TEST_F(DbDatabase, RefusesFilesItCannotUse) {
  Database other;
  other.SetFileName(tmp / "missing.qbdb");
  EXPECT_TRUE(Contains(ErrorOf([&] { other.Connect(); }), "does not exist"));
  // A link to itself is no missing file.
  std::filesystem::create_symlink("loop.qbdb", tmp / "loop.qbdb");
  other.SetFileName(tmp / "loop.qbdb");
  EXPECT_TRUE(Contains(ErrorOf([&] { other.Connect(); }), "cannot be opened: it is a link that leads back to itself"));

  qbtest::WriteFileBytes(tmp / "text.qbdb", "This is a text file, not a log book.\n");
  other.SetFileName(tmp / "text.qbdb");
  EXPECT_TRUE(Contains(ErrorOf([&] { other.Connect(); }), "not a database"));
  EXPECT_FALSE(other.Connected());
  // Creating over it leaves the file as it was.
  EXPECT_THROW(other.CreateDatabaseFile(), EDatabaseError);
  EXPECT_EQ(qbtest::ReadFileBytes(tmp / "text.qbdb"), "This is a text file, not a log book.\n");
}

TEST_F(DbDatabase, CreatingAnExistingLogBookKeepsIt) {
  database.Execute("INSERT INTO T VALUES (1, 'a')");
  database.Disconnect();
  database.CreateDatabaseFile();
  database.Connect();
  EXPECT_EQ(Count(database), 1);
}

TEST_F(DbDatabase, ASecondConnectionIsRefusedUntilTheFirstCloses) {
  Database second;
  second.SetFileName(file);
  EXPECT_TRUE(Contains(ErrorOf([&] { second.Connect(); }), "in use by another program"));
  EXPECT_THROW(second.Connect(), db::EDatabaseInUse);
  database.Disconnect();
  second.Connect();
  EXPECT_TRUE(second.Connected());
}

TEST_F(DbDatabase, ASecondProcessGetsTheInUseError) {
  database.Execute("INSERT INTO T VALUES (1, 'a')");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Child: 0 = refused as in use, 1 = opened the file, 2 = another error.
    int code = 2;
    try {
      Database d;
      d.SetFileName(file);
      d.Connect();
      code = 1;
    } catch (const EDatabaseError &e) {
      code = Contains(e.what(), "in use") ? 0 : 2;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The first connection still works after the refused attempt.
  database.Execute("INSERT INTO T VALUES (2, 'b')");
  EXPECT_EQ(Count(database), 2);
}

TEST_F(DbDatabase, ValuesAreBoundNeverPasted) {
  const std::string evil = "x'); DROP TABLE T; --";
  database.Execute("INSERT INTO T VALUES (?, ?)", {Value(1), Value(evil)});
  db::Query q(database);
  q.SetSQL("select NAME from T where NR=:nr");
  q.SetParam("nr", Value(1));
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("NAME").AsString(), evil);
  EXPECT_THROW(database.Execute("INSERT INTO T VALUES (?, ?)", {Value(1)}), EDatabaseError);
}

TEST_F(DbDatabase, TransactionsCommitOrLeaveNothing) {
  {
    db::Transaction t(database);
    database.Execute("INSERT INTO T VALUES (1, 'a')");
    t.Commit();
  }
  try {
    db::Transaction t(database);
    database.Execute("INSERT INTO T VALUES (2, 'b')");
    {
      db::Transaction inner(database);
      database.Execute("INSERT INTO T VALUES (3, 'c')");
      inner.Commit();
    }
    throw std::runtime_error("failure in the middle of a store");
  } catch (const std::runtime_error &) {
  }
  EXPECT_EQ(Count(database), 1);
  EXPECT_FALSE(database.InTransaction());

  // An inner transaction that fails takes back only its own rows.
  {
    db::Transaction t(database);
    database.Execute("INSERT INTO T VALUES (4, 'd')");
    {
      db::Transaction inner(database);
      database.Execute("INSERT INTO T VALUES (5, 'e')");
    }
    t.Commit();
  }
  EXPECT_EQ(Count(database), 2);
}

// Nested transactions as scripts: "(" starts one, ")" commits, "!" rolls
// back, a digit inserts that number. The numbers stored afterwards, as a
// fresh connection reads them.
struct NestingCase {
  const char *script;
  const char *stored;
};
void PrintTo(const NestingCase &c, std::ostream *os) { *os << c.script; }

class DbNesting : public DbDatabase, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(DbNesting, EachLevelCommitsOrTakesBackItsOwnRows) {
  std::vector<std::unique_ptr<db::Transaction>> open;
  for (char c : std::string(GetParam().script)) {
    if (c == '(') {
      open.push_back(std::make_unique<db::Transaction>(database));
    } else if (c == ')') {
      open.back()->Commit();
      open.pop_back();
      // The outer transaction is still open after an inner commit.
      EXPECT_EQ(database.InTransaction(), !open.empty());
    } else if (c == '!') {
      open.pop_back();  // ends without Commit: rolled back
    } else {
      database.Execute("INSERT INTO T VALUES (?, 'x')", {Value(c - '0')});
    }
  }
  ASSERT_TRUE(open.empty());
  EXPECT_FALSE(database.InTransaction());
  database.Disconnect();
  Database fresh;
  fresh.SetFileName(file);
  fresh.Connect();
  db::Query q(fresh);
  q.SetSQL("select NR from T order by NR");
  q.Open();
  std::string stored;
  for (; !q.Eof(); q.Next()) stored += std::to_string(q.FieldAt(0).AsInteger());
  EXPECT_EQ(stored, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Scripts, DbNesting,
                         ::testing::Values(NestingCase{"(1(2)3)", "123"},     // inner commit inside a commit
                                           NestingCase{"(1(2)3!", ""},        // inner commit, outer rollback
                                           NestingCase{"(1(2!3)", "13"},      // inner rollback, outer commit
                                           NestingCase{"(1(2(3)4)5)", "12345"},
                                           NestingCase{"(1(2(3)4!5)", "15"},  // middle rollback takes the innermost
                                           NestingCase{"(1(2(3!4)5)", "1245"},
                                           NestingCase{"(1)(2(3))", "123"}),
                         [](const auto &info) {
                           std::string name;
                           for (char c : std::string(info.param.script))
                             name += c == '(' ? 'B' : c == ')' ? 'C' : c == '!' ? 'R' : c;
                           return name;
                         });

TEST_F(DbDatabase, RepairChecksAndCompacts) {
  for (int i = 0; i < 2000; ++i) database.Execute("INSERT INTO T VALUES (?, ?)", {Value(i), Value("name")});
  database.Execute("DELETE FROM T WHERE NR >= 10");
  db::Table t(database);
  t.SetTableName("T");
  t.Open();
  auto before = std::filesystem::file_size(file);
  auto report = database.Repair();
  EXPECT_TRUE(report.intact);
  EXPECT_TRUE(report.problems.empty());
  EXPECT_LT(std::filesystem::file_size(file), before);
  EXPECT_FALSE(t.Active());  // closed: compaction renumbers rows
  EXPECT_EQ(Count(database), 10);
}

TEST_F(DbDatabase, RepairReportsAndMendsADamagedIndex) {
  database.Execute("CREATE INDEX IXNAME ON T (NAME)");
  for (int i = 0; i < 10; ++i) database.Execute("INSERT INTO T VALUES (?, ?)", {Value(i), Value("name0" + std::to_string(i))});
  long long root = 0;
  {
    db::Query q(database);
    q.SetSQL("select rootpage from sqlite_master where name='T_IXNAME'");
    q.Open();
    root = q.FieldAt(0).AsInteger();
  }
  database.Disconnect();
  // Change one key inside the index page: the index no longer matches its table.
  std::string bytes = qbtest::ReadFileBytes(file);
  size_t page = 4096 * static_cast<size_t>(root - 1);
  size_t at = bytes.find("name03", page);
  ASSERT_NE(at, std::string::npos);
  ASSERT_LT(at, page + 4096);
  bytes[at + 5] = '9';
  qbtest::WriteFileBytes(file, bytes);

  database.Connect();
  auto report = database.Repair();
  EXPECT_FALSE(report.intact);
  ASSERT_FALSE(report.problems.empty());
  EXPECT_NE(report.problems[0].find("T_IXNAME"), std::string::npos) << report.problems[0];
  EXPECT_TRUE(report.remaining.empty()) << report.remaining[0];
  auto again = database.Repair();
  EXPECT_TRUE(again.intact) << again.problems[0];
  EXPECT_EQ(Count(database), 10);
}

TEST_F(DbDatabase, CopyWritesAWholeFileOrNothing) {
  database.Execute("INSERT INTO T VALUES (1, 'a')");
  auto dest = tmp / "copy.qbdb";
  database.CopyTo(dest);
  EXPECT_TRUE(database.Connected());
  Database copy;
  copy.SetFileName(dest);
  copy.Connect();
  EXPECT_EQ(Count(copy), 1);
  copy.Disconnect();

  auto bad = tmp / "no such folder" / "copy.qbdb";
  EXPECT_THROW(database.CopyTo(bad), EDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(bad.parent_path()));
}

// A copy to a name that is a link is written where the link points; the
// link stays.
TEST_F(DbDatabase, ACopyToALinkWritesItsTarget) {
  database.Execute("INSERT INTO T VALUES (1, 'a')");
  std::filesystem::create_directory(tmp / "real");
  qbtest::WriteFileBytes(tmp / "real" / "copy.qbdb", "older copy");
  const auto link = tmp / "copy.qbdb";
  std::filesystem::create_symlink("real/copy.qbdb", link);
  database.CopyTo(link);
  ASSERT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "real/copy.qbdb");
  Database copy;
  copy.SetFileName(tmp / "real" / "copy.qbdb");
  copy.Connect();
  EXPECT_EQ(Count(copy), 1);
}

// Another program that replaces the file (a pack) while this one has it open
// and waits for its lock: once this one holds the lock, it finds that the
// file it holds is no longer at the name and opens the one that is. A file
// replaced at every open, or taken away, ends Connect with an error.
TEST_F(DbDatabase, AConnectionThatLockedAReplacedFileOpensTheOneAtTheName) {
  database.Disconnect();
  // The files that take the name in turn: the first holds the row 1, every
  // later one the row 2.
  std::vector<std::filesystem::path> made;
  for (int n : {1, 2}) {
    made.push_back(tmp / ("made" + std::to_string(n) + ".qbdb"));
    Database d;
    d.SetFileName(made.back());
    d.CreateDatabaseFile();
    d.Connect();
    d.Execute("CREATE TABLE T (NR INTEGER, NAME CHAR(10))");
    d.Execute("INSERT INTO T VALUES (?, 'new')", {Value(n)});
  }
  auto replace = [&](int n, const std::filesystem::path &f) {
    const auto next = tmp / "next.qbdb";
    std::filesystem::copy_file(made[std::min(n, 2) - 1], next, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(next, f);
  };
  const struct {
    const char *name;
    int replacements;  // made at that many opens; -1: the file is removed at the first
    const char *error;
  } rows[] = {
      {"replaced at every open", 1000, "another program replaced it each time it was opened"},
      {"replaced once", 1, ""},
      {"replaced twice", 2, ""},
      {"removed", -1, "does not exist"},  // last: the name stays empty
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    int opened = 0;
    const auto previous = db::SetFileStepHook([&](db::FileStep step, const std::filesystem::path &f) {
      if (step != db::FileStep::Opened || f != file) return;
      ++opened;
      if (r.replacements < 0 && opened == 1) std::filesystem::remove(f);
      if (opened <= r.replacements) replace(opened, f);
    });
    Database d;
    d.SetFileName(file);
    const std::string error = ErrorOf([&] { d.Connect(); });
    db::SetFileStepHook(previous);
    if (*r.error) {
      EXPECT_TRUE(Contains(error, r.error)) << error;
      EXPECT_FALSE(d.Connected());
      continue;
    }
    EXPECT_EQ(error, "no error");
    EXPECT_EQ(opened, r.replacements + 1);
    db::Query q(d);
    q.SetSQL("select NR from T");
    q.Open();
    EXPECT_EQ(q.FieldAt(0).AsInteger(), r.replacements);
  }
}

TEST_F(DbDatabase, SchemaLookUpsIgnoreCase) {
  database.Execute("CREATE INDEX IXNR ON T (NR)");
  EXPECT_EQ(database.StoredTableName("t"), "T");
  EXPECT_FALSE(database.StoredTableName("U").has_value());
  auto cols = database.TableColumns("t");
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[1].name, "NAME");
  EXPECT_EQ(cols[1].type.size, 10);
  auto ix = database.FindIndex("t", "ixnr");
  ASSERT_TRUE(ix.has_value());
  EXPECT_EQ(ix->storedName, "T_IXNR");
  EXPECT_EQ(ix->columns, std::vector<std::string>{"NR"});
  EXPECT_FALSE(database.FindIndex("t", "IXNAME").has_value());
}

}  // namespace
