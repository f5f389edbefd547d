#include "platform/db/DbDialect.h"

#include <gtest/gtest.h>

#include "platform/db/DbCollation.h"
#include "platform/db/DbValue.h"

namespace {

using db::FieldType;

struct TranslateCase {
  const char *sql;
  std::vector<std::string> expected;
};

TEST(DbDialect, TranslatesTheProgramsStatements) {
  const TranslateCase cases[] = {
      {"select top 1,1 flExtData from qbFlight", {"select flExtData from qbFlight LIMIT 1"}},
      {"SELECT TOP 5,11 a FROM t ;", {"SELECT a FROM t LIMIT 5 OFFSET 10;"}},
      {"select top 3 * from t", {"select * from t LIMIT 3"}},
      {"ALTER TABLE qbFlight ADD (flExtData BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1)",
       {"ALTER TABLE qbFlight ADD COLUMN flExtData BLOB ZLIB1"}},
      {"ALTER TABLE t ADD (a INTEGER, b CHAR(10), c MEMO)",
       {"ALTER TABLE t ADD COLUMN a INTEGER", "ALTER TABLE t ADD COLUMN b CHAR(10)",
        "ALTER TABLE t ADD COLUMN c MEMO TEXT"}},
      {"CREATE INDEX IXNR ON QBPLACE (PLNR)", {"CREATE INDEX \"QBPLACE_IXNR\" ON QBPLACE (PLNR)"}},
      {"create index ixName on qbPilot (PILNAME)", {"create index \"QBPILOT_IXNAME\" on qbPilot (PILNAME)"}},
      {"CREATE TABLE T (\nA MEMO BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1,\n"
       "B BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 6,\nC BLOB BLOBCOMPRESSIONALGORITHM NONE\n)",
       {"CREATE TABLE T (\nA MEMO TEXT ZLIB1,\nB BLOB ZLIB6,\nC BLOB\n)"}},
      // Quoted texts, comments and words outside table statements stay as written.
      {"select 'select top 1,1' from t", {"select 'select top 1,1' from t"}},
      {"select * from t where a='BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1'",
       {"select * from t where a='BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1'"}},
      {"select plData memo from qbPlace -- top 1", {"select plData memo from qbPlace -- top 1"}},
      {"select * from QBPLACE where trim(PLNAME) like ?", {"select * from QBPLACE where trim(PLNAME) like ?"}},
  };
  for (const auto &c : cases) EXPECT_EQ(db::TranslateSql(c.sql), c.expected) << c.sql;
}

struct TypeCase {
  const char *declared;
  FieldType type;
  int size;
  bool compressed;
};

TEST(DbDialect, ReadsStoredColumnTypes) {
  const TypeCase cases[] = {
      {"INTEGER", FieldType::Integer, 0, false},   {"SMALLINT", FieldType::SmallInt, 0, false},
      {"CHAR(12)", FieldType::String, 12, false},  {"CHAR(8) COLLATE TIMEOFDAY", FieldType::String, 8, false},
      {"FLOAT", FieldType::Float, 0, false},       {"BOOLEAN", FieldType::Boolean, 0, false},
      {"MEMO TEXT ZLIB1", FieldType::Memo, 0, true}, {"BLOB ZLIB1", FieldType::Blob, 0, true},
      {"BLOB", FieldType::Blob, 0, false},         {"MEMO TEXT", FieldType::Memo, 0, false},
      {"", FieldType::Variant, 0, false},          {"TEXT", FieldType::Variant, 0, false},
      {"INTEGER ZLIB1", FieldType::Integer, 0, false},
  };
  for (const auto &c : cases) {
    auto t = db::ParseColumnType(c.declared);
    EXPECT_EQ(t.type, c.type) << c.declared;
    EXPECT_EQ(t.size, c.size) << c.declared;
    EXPECT_EQ(t.compressed, c.compressed) << c.declared;
  }
  EXPECT_EQ(db::ParseColumnType("BLOB ZLIB9").level, 9);
}

TEST(DbDialect, OnlyPlainNamesReachAStatement) {
  for (const char *ok : {"QBFLIGHT", "flExtData", "_x1"}) {
    EXPECT_TRUE(db::IsPlainIdentifier(ok)) << ok;
    EXPECT_EQ(db::QuoteIdentifier(ok), std::string("\"") + ok + "\"");
  }
  for (const char *bad : {"", "a b", "x;drop table t", "\"q\"", "1abc", "Zürich", "a-b"}) {
    EXPECT_FALSE(db::IsPlainIdentifier(bad)) << bad;
    EXPECT_THROW(db::QuoteIdentifier(bad), db::EDatabaseError) << bad;
  }
  EXPECT_EQ(db::StoredIndexName("qbPlace", "ixNr"), "QBPLACE_IXNR");
}

struct TimeCase {
  const char *a;
  const char *b;
  int order;  // sign of the comparison
};

TEST(DbCollation, TimesSortByTimeOfDay) {
  const TimeCase cases[] = {
      {"9:05:00", "14:00:00", -1}, {"14:00:00", "9:05:00", 1}, {"0:00:01", "0:00:00", 1},
      {"23:59:59", "100:00:00", -1}, {"9:05:00", "9:05:00", 0},
      // The same time in two spellings: distinct, ordered by their bytes.
      {"09:05:00", "9:05:00", -1},
      // Texts of another form come first.
      {"", "0:00:00", -1}, {"noon", "0:00:00", -1}, {"9:5:0x", "1:00:00", -1}, {"abc", "abd", -1},
      {"9:05", "9:05:01", -1},
  };
  for (const auto &c : cases) {
    int r = db::CompareTimeOfDay(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.order) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(db::TimeOfDaySeconds("14:03:07"), 14 * 3600 + 3 * 60 + 7);
  EXPECT_EQ(db::TimeOfDaySeconds(" 9:05 "), 9 * 3600 + 5 * 60);
  EXPECT_FALSE(db::TimeOfDaySeconds("9:123:00").has_value());
  EXPECT_FALSE(db::TimeOfDaySeconds("9").has_value());
}

}  // namespace
