#include "converter/UDbTables.h"

#include <gtest/gtest.h>

#include "converter/UDbConv.h"
#include "platform/db/DbQuery.h"
#include "support/TestSupport.h"

namespace {

class UDbTables : public ::testing::Test {
 protected:
  void SetUp() override {
    database = CreateMyDatabase(tmp.path().string(), "Quillbar.qbdb");
    database->Connect();
  }
  int IndexCount() {
    db::Query q(*database);
    q.SetSQL("select count(*) from sqlite_master where type='index'");
    q.Open();
    return static_cast<int>(q.FieldAt(0).AsInteger());
  }
  qbtest::TempDir tmp;
  std::unique_ptr<TMyDatabase> database;
};

TEST_F(UDbTables, CreatesEveryTableWithItsColumnsAndIndexes) {
  CreateLogBookTables(*database);
  std::vector<std::string> names;
  for (const auto &def : LogBookTableDefs()) names.push_back(def.name);
  EXPECT_EQ(names, (std::vector<std::string>{"QBFLIGHT", "QBPOINT", "QBCNTRY", "QBPLACE", "QBPILOT", "QBGLIDER",
                                             "QBGLTYPE", "QBPOLAR"}));
  for (const auto &def : LogBookTableDefs()) {
    auto cols = database->TableColumns(def.name);
    ASSERT_EQ(cols.size(), def.columns.size()) << def.name;
    for (size_t i = 0; i < cols.size(); ++i) EXPECT_EQ(cols[i].name, def.columns[i].name) << def.name;
    for (const auto &ix : def.indexes) {
      auto info = database->FindIndex(def.name, ix.name);
      ASSERT_TRUE(info.has_value()) << def.name << " " << ix.name;
      EXPECT_EQ(info->columns, std::vector<std::string>{ix.columns});
    }
  }
  EXPECT_EQ(IndexCount(), 6 + 1 + 2 + 6 + 3 + 3 + 2 + 2);

  struct TypeCase {
    const char *table, *column;
    db::FieldType type;
    int size;
    bool compressed;
  };
  const TypeCase types[] = {
      {"QBFLIGHT", "FLDATE", db::FieldType::String, 10, false},
      {"QBFLIGHT", "FLSTIME", db::FieldType::String, 8, false},
      {"QBFLIGHT", "FLMEMO", db::FieldType::Memo, 0, true},
      {"QBFLIGHT", "FLDATA", db::FieldType::Blob, 0, true},
      {"QBFLIGHT", "FLAMAX", db::FieldType::SmallInt, 0, false},
      {"QBPOINT", "POKEY", db::FieldType::String, 12, false},
      {"QBPOINT", "POLONGI", db::FieldType::Float, 0, false},
      {"QBPLACE", "PLSTART", db::FieldType::Boolean, 0, false},
      {"QBPLACE", "PLDATA", db::FieldType::Memo, 0, true},
      {"QBPOLAR", "PADATA", db::FieldType::Blob, 0, true},
      {"QBPOLAR", "PAMEMO", db::FieldType::Memo, 0, true},
      {"QBGLTYPE", "GTABBR", db::FieldType::String, 10, false},
  };
  for (const auto &t : types) {
    bool seen = false;
    for (const auto &c : database->TableColumns(t.table))
      if (c.name == t.column) {
        seen = true;
        EXPECT_EQ(c.type.type, t.type) << t.column;
        EXPECT_EQ(c.type.size, t.size) << t.column;
        EXPECT_EQ(c.type.compressed, t.compressed) << t.column;
      }
    EXPECT_TRUE(seen) << t.column;
  }
}

TEST_F(UDbTables, CreatingTwiceNeedsTheDropFirst) {
  CreatePilotTable(*database, "QBPILOT", false);
  EXPECT_THROW(CreatePilotTable(*database, "QBPILOT", false), db::EDatabaseError);
  EXPECT_TRUE(DropTable(*database, "QBPILOT"));
  CreatePilotTable(*database, "QBPILOT", false);
  EXPECT_FALSE(DropTable(*database, "QBNOTHERE"));
  EXPECT_FALSE(DropTable(*database, "QBPILOT; DROP TABLE QBPILOT"));
  EXPECT_TRUE(database->StoredTableName("QBPILOT").has_value());
  // A second conversion into the same file drops and makes all tables again.
  CreateLogBookTables(*database);
  CreateLogBookTables(*database);
  EXPECT_EQ(IndexCount(), 25);
}

TEST_F(UDbTables, IndexesOnlyRemakesMissingIndexesAndSkipsExistingOnes) {
  CreatePlaceTable(*database, "QBPLACE", false);
  database->Execute("DROP INDEX QBPLACE_IXNAME");
  database->Execute("DROP INDEX QBPLACE_IXLATI");
  EXPECT_EQ(IndexCount(), 4);
  CreatePlaceTable(*database, "QBPLACE", true);  // existing indexes fail silently
  EXPECT_EQ(IndexCount(), 6);
  CreateIndex(*database, "QBPLACE", "IXBAD", "NOCOLUMN");
  CreateIndex(*database, "QBPLACE", "IXBAD", "PLNR); DROP TABLE QBPLACE; --");
  EXPECT_EQ(IndexCount(), 6);
  EXPECT_TRUE(database->StoredTableName("QBPLACE").has_value());
}

TEST(UDbConv, CreateMyDatabaseNamesTheFile) {
  qbtest::TempDir tmp;
  auto a = CreateMyDatabase(tmp.path().string(), "Logbook");
  EXPECT_EQ(a->FileName(), tmp / "Logbook.abs");
  EXPECT_EQ(a->DatabaseName(), "Logbook");
  EXPECT_TRUE(std::filesystem::exists(tmp / "Logbook.abs"));
  EXPECT_FALSE(a->Connected());
  auto b = CreateMyDatabase(tmp.path().string() + "/", "Quillbar.qbdb");
  EXPECT_EQ(b->FileName(), tmp / "Quillbar.qbdb");
  b->Connect();
  EXPECT_TRUE(b->Connected());
  EXPECT_THROW(CreateMyDatabase((tmp / "missing folder").string(), "x.qbdb"), db::EDatabaseError);
  EXPECT_EQ(SqlTableName("qbFlight"), "qbFlight");
}

TEST(UDbConv, DeleteFilesCountsWhatItDeleted) {
  qbtest::TempDir tmp;
  for (const char *n : {"_QSQ0.DBF", "_qsq1.dbt", ".hidden_a.dbx", "QBFLIGHT.DBF", "_x.db", "_keep.dbf"})
    qbtest::WriteFileBytes(tmp / n, "x");
  std::filesystem::create_directory(tmp / "_dir.dbd");
  std::filesystem::permissions(tmp / "_keep.dbf", std::filesystem::perms::owner_read);
  std::string mask = (tmp / "_*.db?").string();
  bool rootCanWriteAnyway = access((tmp / "_keep.dbf").c_str(), W_OK) == 0;
  EXPECT_EQ(DeleteFiles(mask), rootCanWriteAnyway ? 3 : 2);
  EXPECT_FALSE(std::filesystem::exists(tmp / "_QSQ0.DBF"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "_qsq1.dbt"));
  EXPECT_TRUE(std::filesystem::exists(tmp / "QBFLIGHT.DBF"));
  EXPECT_TRUE(std::filesystem::exists(tmp / "_x.db"));  // "?" needs one character
  EXPECT_TRUE(std::filesystem::exists(tmp / "_dir.dbd"));
  EXPECT_EQ(DeleteFiles(mask), 0);
  EXPECT_EQ(DeleteFiles((tmp / "missing" / "*").string()), 0);
  EXPECT_EQ(DeleteFiles((tmp / ".hidden*").string()), 1);
}

}  // namespace
