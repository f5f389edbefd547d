#include "platform/db/DbQuery.h"

#include <gtest/gtest.h>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "support/TestSupport.h"

namespace {

using db::EDatabaseError;
using db::Query;
using db::Value;

class DbQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    database.SetFileName(tmp / "query.qbdb");
    database.CreateDatabaseFile();
    database.Connect();
    database.Execute(
        "CREATE TABLE PL (PLNR INTEGER, PLNAME CHAR(50), PLELEV INTEGER, "
        "PLDATA MEMO BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1)");
    database.Execute("CREATE TABLE FL (FLNR INTEGER, FLSPLNR INTEGER, FLLPLNR INTEGER)");
    db::Table pl(database);
    pl.SetTableName("PL");
    pl.Open();
    const std::tuple<int, const char *, int, const char *> places[] = {
        {0, "", 0, ""}, {1, "Fiesch", 1100, "Take-off west"}, {2, "Grindelwald", 1030, ""}, {3, "fieschertal", 1050, ""}};
    for (auto [nr, name, elev, memo] : places) {
      pl.Append();
      pl.FieldByName("PLNR").SetInteger(nr);
      pl.FieldByName("PLNAME").SetString(name);
      pl.FieldByName("PLELEV").SetInteger(elev);
      pl.FieldByName("PLDATA").SetString(memo);
      pl.Post();
    }
    database.Execute("INSERT INTO FL VALUES (1, 1, 2), (2, 2, 0)");
  }
  qbtest::TempDir tmp;
  db::Database database{"QBDB"};
};

TEST_F(DbQuery, JoinsGiveRepeatedColumnsTheirOwnNames) {
  Query q(database);
  q.SetSQL(
      "select flNr, tbSPl.plName as flSPlName, tbSPl.plElev, tbSPl.plData, tbLPl.plName as flLPlName, tbLPl.plElev\n"
      "from FL as tbFl\n"
      "  left join PL as tbSPl on flSPlNr=tbSPl.plNr\n"
      "  left join PL as tbLPl on flLPlNr=tbLPl.plNr\n"
      "where flNr>0\n"
      "order by flNr");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("FLSPLNAME").AsString(), "Fiesch");
  EXPECT_EQ(q.FieldByName("PLELEV").AsInteger(), 1100);
  EXPECT_EQ(q.FieldByName("PLELEV_1").AsInteger(), 1030);
  EXPECT_EQ(q.FieldByName("PLDATA").AsString(), "Take-off west");  // expanded
  q.Next();
  EXPECT_EQ(q.FieldByName("FLLPLNAME").AsString(), "");  // the reserved row joins with empty texts
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_THROW(q.FieldByName("PLNR").AsInteger(), EDatabaseError);
}

TEST_F(DbQuery, OnlyReadsAndRefusesBadTexts) {
  Query q(database);
  q.SetSQL("delete from PL");
  EXPECT_THROW(q.Open(), EDatabaseError);
  EXPECT_FALSE(q.Active());
  q.SetSQL("  -- nothing but a comment");
  EXPECT_THROW(q.Open(), EDatabaseError);
  q.SetSQL("select * from NOTHERE");
  EXPECT_THROW(q.Open(), EDatabaseError);
  q.SetSQL("select * from PL where PLNR=?");
  EXPECT_THROW(q.Open(), EDatabaseError);  // no value for the place
  q.SetParams({Value(2)});
  q.Open();
  EXPECT_EQ(q.FieldByName("plName").AsString(), "Grindelwald");
  db::Table pl(database);
  pl.SetTableName("PL");
  pl.Open();
  EXPECT_EQ(pl.RecordCount(), 4);
}

TEST_F(DbQuery, LocateAndLinesKeepTheirFields) {
  Query q(database);
  q.SetSQL("select plNr, plName, plElev from PL\nwhere plNr>0\n\norder by plName");
  q.Open();
  db::Field *name = q.FindField("PLNAME");
  ASSERT_NE(name, nullptr);
  name->SetDisplayLabel("Place");
  name->SetIndex(0);
  ASSERT_TRUE(q.Locate("PLELEV", {Value("1030")}));
  EXPECT_EQ(name->AsString(), "Grindelwald");
  ASSERT_TRUE(q.Locate("PLNAME", {Value("FIESCH")}, {.caseInsensitive = true}));
  EXPECT_EQ(q.FieldByName("PLNR").AsInteger(), 1);
  ASSERT_TRUE(q.Locate("plName", {Value("fiesch")}, {.caseInsensitive = false, .partialKey = true}));
  EXPECT_EQ(q.FieldByName("PLNR").AsInteger(), 3);
  EXPECT_FALSE(q.Locate("PLNR", {Value(7)}));
  EXPECT_EQ(q.FieldByName("PLNR").AsInteger(), 3);

  q.SQL()[3] = "order by plElev desc";
  q.Close();
  q.Open();
  EXPECT_EQ(q.FieldByName("PLNAME").AsString(), "Fiesch");
  EXPECT_EQ(&q.FieldByName("PLNAME"), name);  // the same field, with its label and place
  EXPECT_EQ(q.FieldAt(0).DisplayLabel(), "Place");
  q.Last();
  EXPECT_EQ(q.FieldByName("PLNAME").AsString(), "Grindelwald");
  EXPECT_THROW(name->SetString("x"), EDatabaseError);
}

}  // namespace
