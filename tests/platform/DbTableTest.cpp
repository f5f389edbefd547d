#include "platform/db/DbTable.h"

#include <gtest/gtest.h>

#include "platform/db/DbCompress.h"
#include "platform/db/DbQuery.h"
#include "support/TestSupport.h"

namespace {

using db::EDatabaseError;
using db::Table;
using db::Value;

class DbTable : public ::testing::Test {
 protected:
  void SetUp() override {
    database.SetFileName(tmp / "table.qbdb");
    database.CreateDatabaseFile();
    database.Connect();
    database.Execute(
        "CREATE TABLE PT (NR INTEGER, NAME CHAR(5), STIME CHAR(8) COLLATE TIMEOFDAY, FL FLOAT, OK BOOLEAN, "
        "SI SMALLINT, NOTE MEMO BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1, "
        "DATA BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1, RAW BLOB)");
    database.Execute("CREATE INDEX IXNR ON PT (NR)");
    database.Execute("CREATE INDEX IXNAME ON PT (NAME)");
    database.Execute("CREATE INDEX IXTIME ON PT (STIME)");
    table.SetTableName("pt");
    table.Open();
  }

  void Add(int nr, const std::string &name, const std::string &stime = "") {
    table.Append();
    table.FieldByName("NR").SetInteger(nr);
    table.FieldByName("NAME").SetString(name);
    if (!stime.empty()) table.FieldByName("STIME").SetString(stime);
    table.Post();
  }

  // "NR:NAME" of every row from the first, in the table's order.
  std::string Walk(const std::string &field = "NAME") {
    std::string out;
    for (table.First(); !table.Eof(); table.Next())
      out += (table.Bof() ? "" : " ") + table.FieldByName(field).AsString();
    return out;
  }

  qbtest::TempDir tmp;
  db::Database database{"QBDB"};
  Table table{database};
};

TEST_F(DbTable, WalksInIndexOrderWithEqualKeysInStoredOrder) {
  EXPECT_TRUE(table.Eof());
  EXPECT_TRUE(table.Bof());
  EXPECT_TRUE(table.IsEmpty());
  Add(3, "c");
  Add(1, "a1");
  Add(2, "b");
  Add(1, "a2");
  Add(0, "zero");
  EXPECT_EQ(Walk(), "c a1 b a2 zero");  // no index: stored order
  table.SetIndexName("IXNR");
  EXPECT_EQ(Walk(), "zero a1 a2 b c");
  table.SetIndexName("ixName");
  EXPECT_EQ(Walk(), "a1 a2 b c zero");

  table.SetIndexName("IXNR");
  table.Last();
  EXPECT_TRUE(table.Eof());
  std::string back;
  for (; !table.Bof(); table.Prior()) back += table.FieldByName("NAME").AsString() + " ";
  EXPECT_EQ(back, "c b a2 a1 zero ");
  EXPECT_EQ(table.RecordCount(), 5);
  EXPECT_THROW(table.SetIndexName("IXDATE"), EDatabaseError);
  EXPECT_EQ(table.IndexName(), "IXNR");
}

TEST_F(DbTable, FilterHidesTheReservedRow) {
  Add(0, "zero");
  Add(2, "b");
  Add(1, "a");
  table.SetIndexName("IXNR");
  table.SetFilterAbove("nr", 0);
  EXPECT_EQ(table.RecordCount(), 3);  // set but not switched on
  table.SetFiltered(true);
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(Walk(), "a b");
  EXPECT_FALSE(table.FindKey({Value(0)}));
  table.SetFiltered(false);
  EXPECT_TRUE(table.FindKey({Value(0)}));
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "zero");
  // Reopened, the table keeps its index and filter.
  table.SetFiltered(true);
  table.Close();
  table.Open();
  EXPECT_EQ(Walk(), "a b");
}

TEST_F(DbTable, KeySearchAndRangesCutTextKeysToTheColumn) {
  for (const char *n : {"abc", "abcde", "abd", "b", "ba"}) Add(1, n);
  table.SetIndexName("IXNAME");
  EXPECT_EQ(table.FieldByName("NAME").Size(), 5);
  // A key longer than the column means its first 5 characters.
  ASSERT_TRUE(table.FindKey({Value("abcdeXYZ")}));
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "abcde");
  EXPECT_FALSE(table.FindKey({Value("ab")}));
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "abcde");  // position kept

  ASSERT_TRUE(table.FindNearest({Value("abcz")}));
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "abd");
  EXPECT_FALSE(table.FindNearest({Value("c")}));
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "ba");

  table.SetRange({Value("abcde")}, {Value("b")});  // both ends included
  EXPECT_EQ(Walk(), "abcde abd b");
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_FALSE(table.FindKey({Value("ba")}));  // outside the range
  table.SetRange({Value("abcdeEXTRA")}, {Value("abd99999")});
  EXPECT_EQ(Walk(), "abcde abd");
  table.SetIndexName("ixname");  // the same index: the range stays
  EXPECT_EQ(table.RecordCount(), 2);
  table.CancelRange();
  EXPECT_EQ(table.RecordCount(), 5);

  table.SetIndexName("");
  EXPECT_THROW(table.FindKey({Value("b")}), EDatabaseError);
}

TEST_F(DbTable, EditPostCancelAndDeleteKeepASensiblePosition) {
  table.SetIndexName("IXNR");
  for (int i = 1; i <= 4; ++i) Add(i, std::string(1, static_cast<char>('a' + i - 1)));
  ASSERT_TRUE(table.FindKey({Value(2)}));
  table.Edit();
  table.FieldByName("NAME").SetString("B");
  EXPECT_TRUE(table.Modified());
  table.Cancel();
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "b");

  table.Edit();
  table.FieldByName("NR").SetInteger(9);  // moves to the end of the order
  table.Post();
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "b");
  EXPECT_EQ(Walk(), "a c d b");

  // Insert then Cancel: back on the row that was current.
  ASSERT_TRUE(table.FindKey({Value(3)}));
  table.Insert();
  table.FieldByName("NR").SetInteger(5);
  table.Cancel();
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "c");
  EXPECT_EQ(table.RecordCount(), 4);

  // Delete moves to the next row; at the end to the previous one with Eof.
  table.Delete();
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "d");
  EXPECT_FALSE(table.Eof());
  table.Last();
  table.Delete();
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "d");
  EXPECT_TRUE(table.Eof());
  table.First();
  table.Delete();
  table.Delete();
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_TRUE(table.Eof() && table.Bof());
  EXPECT_THROW(table.Delete(), EDatabaseError);
  EXPECT_THROW(table.Edit(), EDatabaseError);

  // Moving on posts a changed row.
  Add(1, "x");
  Add(2, "y");
  table.First();
  table.Edit();
  table.FieldByName("NAME").SetString("X");
  table.Next();
  EXPECT_EQ(Walk(), "X y");
}

TEST_F(DbTable, FieldsConvertAndRefuseWhatDoesNotFit) {
  EXPECT_THROW(table.FieldByName("NAME").SetString("x"), EDatabaseError);  // not editing
  table.Append();
  struct Case {
    const char *field;
    Value value;
    const char *stored;  // AsString afterwards; nullptr: refused
  };
  const Case cases[] = {
      {"NAME", Value("Zürich-Kloten"), "Züric"},  // cut to 5 characters, not bytes
      {"NR", Value(2147483647LL), "2147483647"},
      {"NR", Value(2147483648LL), nullptr},
      {"NR", Value("12"), "12"},
      {"NR", Value("12x"), nullptr},
      {"NR", Value(2.5), "2"},  // halves to even
      {"SI", Value(-32768), "-32768"},
      {"SI", Value(40000), nullptr},
      {"FL", Value("1.25"), "1.25"},
      {"FL", Value("1,25"), nullptr},
      {"OK", Value(true), "True"},
      {"OK", Value("false"), "False"},
      {"OK", Value("maybe"), nullptr},
  };
  for (const auto &c : cases) {
    db::Field &f = table.FieldByName(c.field);
    if (c.stored) {
      f.SetValue(c.value);
      EXPECT_EQ(f.AsString(), c.stored) << c.field << " " << c.value.AsText();
    } else {
      EXPECT_THROW(f.SetValue(c.value), EDatabaseError) << c.field << " " << c.value.AsText();
    }
  }
  EXPECT_THROW(table.FieldByName("NOSUCH"), EDatabaseError);
  EXPECT_EQ(table.FindField("nosuch"), nullptr);
  table.FieldByName("NOTE").SetString("");
  EXPECT_TRUE(table.FieldByName("NOTE").IsNull());  // an empty memo is null
  table.Post();
  table.First();
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "Züric");
  EXPECT_EQ(table.FieldByName("NR").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(table.FieldByName("FL").AsFloat(), 1.25);
  EXPECT_FALSE(table.FieldByName("OK").AsBoolean());
}

TEST_F(DbTable, MemoAndBlobAreStoredCompressedAndReadPlain) {
  std::string note = "Thermal at the ridge, base 2800 m. " + std::string(5000, '-');
  std::string data(200000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7) & 0x3F);
  table.Append();
  table.FieldByName("NR").SetInteger(1);
  table.FieldByName("NOTE").SetString(note);
  table.FieldByName("DATA").SetBytes(data);
  table.FieldByName("RAW").SetBytes("raw\x01");
  table.Post();

  db::Query raw(database);
  raw.SetSQL("select cast(NOTE as blob) as N, cast(DATA as blob) as D, RAW from PT");
  raw.Open();
  EXPECT_EQ(raw.FieldByName("N").AsString().substr(0, 3), "QZ\x01");
  EXPECT_LT(raw.FieldByName("D").AsString().size(), data.size() / 10);
  EXPECT_EQ(raw.FieldByName("RAW").AsString(), "raw\x01");  // not declared compressed

  table.Close();
  table.Open();
  EXPECT_EQ(table.FieldByName("NOTE").AsString(), note);
  EXPECT_EQ(table.FieldByName("DATA").AsString(), data);
  EXPECT_EQ(table.FieldByName("NOTE").DataType(), db::FieldType::Memo);
  EXPECT_TRUE(table.FieldByName("DATA").Compressed());

  // A stored value that does not expand to what its header says is refused.
  std::string damaged = db::CompressValue(data, 1);
  damaged[3] = static_cast<char>(damaged[3] + 1);
  database.Execute("UPDATE PT SET DATA=?", {Value::Blob(damaged)});
  table.Close();
  table.Open();
  EXPECT_EQ(table.FieldByName("NR").AsInteger(), 1);  // the rest of the row reads
  EXPECT_THROW(table.FieldByName("DATA").AsString(), EDatabaseError);

  // Editing other fields leaves the blob as stored.
  table.Edit();
  table.FieldByName("NAME").SetString("n");
  table.Post();
  raw.Close();
  raw.Open();
  EXPECT_EQ(raw.FieldByName("D").AsString(), damaged);
}

TEST_F(DbTable, TakeOffTimesSortByTimeOfDay) {
  Add(1, "late", "14:00:00");
  Add(2, "early", "9:05:00");
  Add(3, "night", "0:30:10");
  Add(4, "none");
  table.SetIndexName("IXTIME");
  EXPECT_EQ(Walk(), "none night early late");
  EXPECT_EQ(Walk("STIME"), " 0:30:10 9:05:00 14:00:00");  // stored text unchanged
  db::Query q(database);
  q.SetSQL("select NAME from PT order by STIME desc");
  q.Open();
  EXPECT_EQ(q.FieldAt(0).AsString(), "late");
}

TEST_F(DbTable, LocateFindsTheFirstRowInTableOrder) {
  table.SetIndexName("IXNR");
  Add(3, "Meier", "10:00:00");
  Add(1, "meier", "10:00:00");
  Add(2, "Meier", "11:00:00");
  ASSERT_TRUE(table.Locate("NAME;STIME", {Value("Meier"), Value("10:00:00")}));
  EXPECT_EQ(table.FieldByName("NR").AsInteger(), 3);
  ASSERT_TRUE(table.Locate("name", {Value("MEIER")}, {.caseInsensitive = true}));
  EXPECT_EQ(table.FieldByName("NR").AsInteger(), 1);
  ASSERT_TRUE(table.Locate("NAME", {Value("Me")}, {.partialKey = true}));
  EXPECT_EQ(table.FieldByName("NR").AsInteger(), 2);
  EXPECT_FALSE(table.Locate("NAME", {Value("Me")}));
  EXPECT_EQ(table.FieldByName("NR").AsInteger(), 2);  // not found: position kept
  EXPECT_TRUE(table.Locate("NR;NAME", {Value("1"), Value("meier")}));
  EXPECT_THROW(table.Locate("NR;NAME", {Value(1)}), EDatabaseError);
  EXPECT_THROW(table.Locate("NOTE", {Value("x")}), EDatabaseError);  // compressed: not searchable
}

TEST_F(DbTable, BookmarksAndChangesFromOtherCursors) {
  table.SetIndexName("IXNR");
  Add(1, "a");
  Add(2, "b");
  ASSERT_TRUE(table.FindKey({Value(2)}));
  auto mark = table.GetBookmark();
  ASSERT_TRUE(mark.has_value());
  table.First();
  EXPECT_TRUE(table.GotoBookmark(*mark));
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "b");

  Table other(database);
  other.SetTableName("PT");
  other.SetIndexName("IXNR");
  other.Open();
  other.Append();
  other.FieldByName("NR").SetInteger(0);
  other.FieldByName("NAME").SetString("new");
  other.Post();
  ASSERT_TRUE(other.FindKey({Value(2)}));
  other.Delete();
  EXPECT_EQ(Walk(), "new a");
  EXPECT_FALSE(table.GotoBookmark(*mark));
}

TEST_F(DbTable, IndexNamesBelongToTheirTable) {
  database.Execute("CREATE TABLE OTHER (A INTEGER, B INTEGER)");
  database.Execute("CREATE INDEX IXNR ON OTHER (B)");
  database.Execute("INSERT INTO OTHER VALUES (1, 2), (2, 1)");
  Table other(database);
  other.SetTableName("OTHER");
  other.SetIndexName("IXNR");
  other.Open();
  EXPECT_EQ(other.FieldByName("A").AsInteger(), 2);
  ASSERT_EQ(other.IndexFields().size(), 1u);
  EXPECT_EQ(other.IndexFields()[0]->FieldName(), "B");
  table.SetIndexName("IXNR");
  EXPECT_EQ(table.IndexFields()[0]->FieldName(), "NR");

  Table missing(database);
  missing.SetTableName("NOPE");
  EXPECT_THROW(missing.Open(), EDatabaseError);
}

}  // namespace
