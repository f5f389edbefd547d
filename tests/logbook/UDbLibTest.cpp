/*
 * Tests the log book's database helpers against a fresh database file holding one QBPLACE table
 * with a number index and a name index. SetUp opens `table` on the number index with a filter
 * above 0, and Fill rewrites the rows each case starts from. GetFreeNumber walks the rows on each
 * call, while freeNumbersT reads them once and is then told of each number taken; the tests check
 * that both give the same answers and put back the caller's index and row. Other tests cover
 * column checks and additions, LocateNumber's fallback, SQL quoting, rounding and the set-up of
 * field display.
 */
#include "logbook/UDbLib.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/db/DbQuery.h"
#include "support/TestSupport.h"

namespace {

using db::Value;

class UDbLib : public ::testing::Test {
 protected:
  void SetUp() override {
    database.SetFileName(tmp / "lib.qbdb");
    database.CreateDatabaseFile();
    database.Connect();
    database.Execute("CREATE TABLE QBPLACE (PLNR INTEGER, PLNAME CHAR(50))");
    database.Execute("CREATE INDEX IXNR ON QBPLACE (PLNR)");
    database.Execute("CREATE INDEX IXNAME ON QBPLACE (PLNAME)");
    table.SetTableName("QBPLACE");
    table.SetIndexName("IXNR");
    // With the filter on, the table's rows leave out the reserved row numbered 0 that Fill always
    // adds.
    table.SetFilterAbove("PLNR", 0);
    table.SetFiltered(true);
    table.Open();
  }
  void Fill(const std::vector<int> &numbers) {
    database.Execute("DELETE FROM QBPLACE");
    // Every case starts with the 0 row. The {5, 6} case still expects 7 and not 1, so 0 never
    // counts as the smallest number.
    database.Execute("INSERT INTO QBPLACE VALUES (0, '')");  // the reserved row
    for (int n : numbers)
      database.Execute("INSERT INTO QBPLACE VALUES (?, ?)", {Value(n), Value("p" + std::to_string(n))});
  }
  qbtest::TempDir tmp;
  db::Database database{"QBDB"};
  db::Table table{database};
};

TEST_F(UDbLib, GetFreeNumberTakesTheFirstGapAboveTheSmallestNumber) {
  struct Case {
    std::vector<int> numbers;
    int expected;
  };
  // Worked cases: {1, 2, 4} gives 3, the first gap. {5, 6} gives 7, because nothing below the
  // smallest number is offered. The empty table gives 1. The duplicate in {1, 1, 2} gives 3. {4,
  // 1, 2, 3} gives 5, so insert order does not matter.
  const Case cases[] = {
      {{}, 1}, {{1, 2, 4}, 3}, {{5, 6}, 7}, {{3, 4, 6}, 5}, {{2, 3}, 4}, {{1, 1, 2}, 3}, {{4, 1, 2, 3}, 5},
  };
  for (const auto &c : cases) {
    Fill(c.numbers);
    EXPECT_EQ(GetFreeNumber("IXNR", "PLNR", table), c.expected) << ::testing::PrintToString(c.numbers);
  }
}

TEST_F(UDbLib, GetFreeNumberPutsBackIndexAndPosition) {
  Fill({1, 2, 4});
  table.SetIndexName("IXNAME");
  ASSERT_TRUE(table.FindKey({Value("p2")}));
  // The index is given as "ixNr" while the index is named IXNR, so its name is matched without
  // regard to case; the caller's IXNAME index and its row on p2 must come back afterwards.
  EXPECT_EQ(GetFreeNumber("ixNr", "PLNR", table), 3);
  EXPECT_EQ(table.IndexName(), "IXNAME");
  EXPECT_EQ(table.FieldByName("PLNAME").AsString(), "p2");
  EXPECT_FALSE(table.ControlsDisabled());
  // An unknown index throws, and the caller's index is still put back after the throw.
  EXPECT_THROW(GetFreeNumber("IXNOPE", "PLNR", table), db::EDatabaseError);
  EXPECT_EQ(table.IndexName(), "IXNAME");
}

// One reading of the numbers answers as a walk per row would: on each
// table of the cases above, and after every row of a run of added rows
// (given numbers above, below and between the used ones, and free numbers
// taken one after another).
TEST_F(UDbLib, FreeNumbersAnswerAsGetFreeNumberWhileRowsAreAdded) {
  const std::vector<int> tables[] = {{}, {1, 2, 4}, {5, 6}, {3, 4, 6}, {1, 1, 2}, {4, 1, 2, 3}, {3, 4, 6, 9, 10, 20}};
  for (const auto &numbers : tables) {
    SCOPED_TRACE(::testing::PrintToString(numbers));
    Fill(numbers);
    // Built once here, it is kept in step only through Taken, with no new reading of the rows;
    // each Next is checked against a fresh GetFreeNumber walk.
    freeNumbersT free("IXNR", "PLNR", table);
    // A fixed run of 200 rows: about one in three given a number of 1..60,
    // the others the next free number.
    unsigned seed = 12345;
    for (int row = 0; row < 200; ++row) {
      ASSERT_EQ(free.Next(), GetFreeNumber("IXNR", "PLNR", table)) << "row " << row;
      // A fixed linear congruential step on an unsigned value, which wraps, so every run inserts
      // the same rows.
      seed = seed * 1103515245u + 12345u;
      // given is in 0..179. Below 60, about one row in three, the row takes a number from 1..60
      // that may repeat a used one or fall below or between the used ones; the other rows take the
      // next free number.
      const int given = static_cast<int>((seed >> 16) % 180);
      const int number = given < 60 ? given + 1 : free.Next();
      database.Execute("INSERT INTO QBPLACE VALUES (?, ?)", {Value(number), Value("r" + std::to_string(row))});
      free.Taken(number);
    }
    EXPECT_EQ(free.Next(), GetFreeNumber("IXNR", "PLNR", table));
  }
}

// Numbers taken below the smallest one: right below it (5, 6, then 4: the
// run grows downwards and 7 stays free), with a hole left (5, 6, then 3:
// 4 is free), and the hole filled afterwards.
TEST_F(UDbLib, FreeNumbersAfterANumberBelowTheSmallest) {
  struct CaseT {
    std::vector<int> stored, taken;
    int next;
  };
  // {5, 6} then 4 gives 7, because the run grows downwards. {5, 6} then 3 gives 4, the hole.
  // Filling the hole with 3 and 4, in either order, gives 7 again. {2} then 1 gives 3.
  const CaseT cases[] = {
      {{5, 6}, {4}, 7}, {{5, 6}, {3}, 4}, {{5, 6}, {3, 4}, 7}, {{5, 6}, {4, 3}, 7},
      {{5, 6, 8}, {4}, 7}, {{5}, {4}, 6}, {{}, {4}, 5}, {{2}, {1}, 3},
  };
  for (const CaseT &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.stored) + " then " + ::testing::PrintToString(c.taken));
    Fill(c.stored);
    freeNumbersT free("IXNR", "PLNR", table);
    for (int n : c.taken) {
      database.Execute("INSERT INTO QBPLACE VALUES (?, ?)", {Value(n), Value("t" + std::to_string(n))});
      free.Taken(n);
    }
    EXPECT_EQ(free.Next(), c.next);
    EXPECT_EQ(GetFreeNumber("IXNR", "PLNR", table), c.next);
  }
}

TEST_F(UDbLib, FreeNumbersPutBackIndexAndPosition) {
  Fill({1, 2, 4});
  table.SetIndexName("IXNAME");
  ASSERT_TRUE(table.FindKey({Value("p2")}));
  EXPECT_EQ(freeNumbersT("ixNr", "PLNR", table).Next(), 3);
  EXPECT_EQ(table.IndexName(), "IXNAME");
  EXPECT_EQ(table.FieldByName("PLNAME").AsString(), "p2");
  EXPECT_FALSE(table.ControlsDisabled());
  EXPECT_THROW(freeNumbersT("IXNOPE", "PLNR", table), db::EDatabaseError);
  EXPECT_EQ(table.IndexName(), "IXNAME");
}

TEST_F(UDbLib, ColumnsAreFoundAndAddedOnce) {
  EXPECT_TRUE(ColumnExists(database, "qbPlace", "plName"));
  EXPECT_FALSE(ColumnExists(database, "qbPlace", "plMemo"));
  EXPECT_FALSE(ColumnExists(database, "qbNothing", "plName"));
  // A name carrying SQL text is reported as missing rather than run.
  EXPECT_FALSE(ColumnExists(database, "qbPlace", "plName from qbPlace; --"));
  AddColumn(database, "qbPlace", "plMemo", "MEMO BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1");
  EXPECT_TRUE(ColumnExists(database, "qbPlace", "plMemo"));
  EXPECT_THROW(AddColumn(database, "qbPlace", "plMemo", "MEMO"), db::EDatabaseError);  // already there
  EXPECT_THROW(AddColumn(database, "qbPlace", "x", "INTEGER); DROP TABLE QBPLACE; --"), db::EDatabaseError);
  EXPECT_TRUE(ColumnExists(database, "qbPlace", "plNr"));

  // The connected state is put back.
  database.Disconnect();
  // Called while disconnected, the check still finds the column, and the database is left
  // disconnected afterwards, as the next line asserts.
  EXPECT_TRUE(ColumnExists(database, "qbPlace", "plMemo"));
  EXPECT_FALSE(database.Connected());
  AddColumn(database, "qbPlace", "plFlag", "BOOLEAN");
  EXPECT_FALSE(database.Connected());
  // The comma operator connects first, then reads the columns: plNr, plName, plMemo and plFlag.
  auto cols = (database.Connect(), database.TableColumns("QBPLACE"));
  ASSERT_EQ(cols.size(), 4u);
  // plMemo was added with a compression clause, which shows up in its column type.
  EXPECT_TRUE(cols[2].type.compressed);
  EXPECT_EQ(cols[3].type.type, db::FieldType::Boolean);
}

TEST_F(UDbLib, LocateNumberFallsBackToTheNextHigherNumber) {
  Fill({});
  // PLNR values in list order (by name): 7, 3, 9, 5, 9.
  const std::pair<int, const char *> rows[] = {{7, "a"}, {3, "b"}, {9, "c"}, {5, "d"}, {9, "e"}};
  database.Execute("DELETE FROM QBPLACE");
  for (auto [nr, name] : rows) database.Execute("INSERT INTO QBPLACE VALUES (?, ?)", {Value(nr), Value(name)});
  db::Query q(database);
  q.SetSQL("select plNr, plName from qbPlace where plNr>0 order by plName");
  q.Open();
  struct Case {
    int value;
    const char *name;
  };
  // The rows in name order are a 7, b 3, c 9, d 5 and e 9. For 8, the next higher number 9 is held
  // by c and e, and the last of them, e, is taken. For 10 nothing is higher, so the first row, a,
  // is taken. For 1 the next higher number is 3, so b is taken.
  const Case cases[] = {
      {5, "d"},  // found
      {4, "d"},  // smallest above is 5
      {8, "e"},  // smallest above is 9: the last row holding it
      {10, "a"}, // nothing above: the first row
      {1, "b"},
  };
  for (const auto &c : cases) {
    // Each search starts from the last row, so finding an earlier row shows the cursor really
    // moved.
    q.Last();
    LocateNumber(c.value, "PLNR", q);
    EXPECT_EQ(q.FieldByName("PLNAME").AsString(), c.name) << c.value;
  }
  EXPECT_FALSE(q.ControlsDisabled());
}

TEST(UDbLibText, QuoteSqlText) {
  // The text is wrapped in single quotes and each inner quote is doubled, so "''" becomes six
  // quotes; non-ASCII text passes unchanged.
  EXPECT_EQ(QuoteSqlText("O'Neil"), "'O''Neil'");
  EXPECT_EQ(QuoteSqlText(""), "''");
  EXPECT_EQ(QuoteSqlText("''"), "''''''");
  EXPECT_EQ(QuoteSqlText("Zürich"), "'Zürich'");
}

TEST(UDbLibText, RoundTo8Decimals) {
  // Results are rounded half away from zero at the eighth decimal, with sign kept. 1e-9 becomes 0.
  // 1e300 comes back unchanged.
  const std::pair<double, double> cases[] = {
      {7.123456789, 7.12345679}, {-7.123456789, -7.12345679}, {46.5, 46.5}, {0.123456784, 0.12345678},
      {1e-9, 0.0},               {1e300, 1e300},               {8.000000004999, 8.0},
  };
  for (auto [x, expected] : cases) EXPECT_EQ(RoundTo8Decimals(x), expected) << x;
  EXPECT_TRUE(std::isnan(RoundTo8Decimals(std::nan(""))));
}

TEST_F(UDbLib, FieldDisplaySetUp) {
  db::Query q(database);
  q.SetSQL("select plName, plNr from qbPlace");
  q.Open();
  db::Field *name = q.FindField("PLNAME");
  db::Field *tableName = table.FindField("PLNAME");
  name->SetDisplayWidth(33);
  // "P&lace" loses its '&' on both fields. Alignment 2 gives Center on the table field, which also
  // takes the query field's width of 33 and moves to index 0.
  SetFieldPairDisplay(name, tableName, "P&lace", 2,
                      [](db::Field &, std::string &text, bool shown) { text = (shown ? "<" : "[") + text; });
  EXPECT_EQ(name->DisplayLabel(), "Place");
  EXPECT_EQ(tableName->DisplayLabel(), "Place");
  EXPECT_EQ(tableName->Alignment(), db::FieldAlignment::Center);
  EXPECT_EQ(tableName->DisplayWidth(), 33);
  EXPECT_EQ(tableName->Index(), 0);
  EXPECT_EQ(table.FieldAt(0).FieldName(), "PLNAME");
  // An alignment of -1 leaves the current Right alignment alone; a null field on the next call is
  // accepted without a throw.
  SetFieldDisplay(q.FindField("PLNR"), "&Nr", -1);
  EXPECT_EQ(q.FieldByName("PLNR").Alignment(), db::FieldAlignment::Right);  // kept
  SetFieldDisplay(nullptr, "x", 0);
  Fill({4});
  q.Close();
  // Reopened so the query sees the row Fill added. The callback's flag is true for DisplayText
  // ("<p4") and false for Text ("[p4").
  q.Open();
  q.Locate("PLNR", {Value(4)});
  EXPECT_EQ(name->DisplayText(), "<p4");
  EXPECT_EQ(name->Text(), "[p4");
}

}  // namespace
