#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/dbase/DbfError.h"
#include "platform/dbase/DbfTable.h"
#include "support/DbfPrintable.h"
#include "support/DbfWriter.h"
#include "support/TestSupport.h"

using namespace qbtest;
using qbdbase::DbfTable;
using qbdbase::EDbfError;
using qbdbase::EDbfFieldError;

namespace {

// One field of the case table: its layout, what is written, and whether it
// needs a memo file (and one that keeps 0x1A inside a value).
struct FieldCase {
  const char *label;
  DbfFieldSpec field;
  DbfCell cell;
};

std::string LongText() {
  std::string s;
  for (int i = 0; i < 30; ++i) s += "Aufwind über dem Grat, Basis 3200 m; ";
  return s;  // over 1100 bytes: spans several blocks
}

std::string BinaryBytes() {
  std::string s;
  for (int i = 0; i < 600; ++i) s += static_cast<char>((i * 7) & 0xFF);  // holds 0x00 and 0x1A
  return s;
}

const std::vector<FieldCase> &PlainCases() {
  static const std::vector<FieldCase> cases{
      {"text", {"C", 'C', 10}, Text("Fiesch")},
      {"text keeps leading blanks", {"C", 'C', 10}, Raw("  ab", "s:  ab")},
      {"text with NUL padding", {"C", 'C', 6}, Raw(std::string("ab\0\0\0\0", 6), "s:ab")},
      {"blank text", {"C", 'C', 4}, Blank()},
      {"text in 1252", {"C", 'C', 20}, Text("Müller Élise €")},
      {"whole number", {"N", 'N', 11}, Int(48250)},
      {"negative number", {"N", 'N', 6}, Int(-45)},
      {"zero", {"N", 'N', 6}, Int(0)},
      {"blank number", {"N", 'N', 6}, Blank()},
      {"number with decimals", {"N", 'N', 8, 2}, Real(3.5, 2)},
      {"fraction in a whole-number field", {"N", 'N', 6}, Raw("  12.5", "n:12.5")},
      {"number too large for 64 bits", {"N", 'N', 20}, Raw("99999999999999999999", "n:1e+20")},
      {"garbled number", {"N", 'N', 6}, Raw("   1#3", "!")},
      {"overflow stars", {"N", 'N', 4}, Raw("****", "!")},
      {"sign only", {"N", 'N', 4}, Raw("   -", "!")},
      {"float", {"F", 'F', 20, 10}, Real(46.4098765432, 10)},
      {"float without decimals", {"F", 'F', 6}, Int(7)},
      {"negative float", {"F", 'F', 12, 4}, Real(-1.05, 4)},
      {"date", {"D", 'D', 8}, Date(2007, 8, 15)},
      {"leap day", {"D", 'D', 8}, Date(2000, 2, 29)},
      {"blank date", {"D", 'D', 8}, Blank()},
      {"zero date", {"D", 'D', 8}, Raw("00000000", "")},
      {"day past month end", {"D", 'D', 8}, Raw("20070231", "!")},
      {"no leap day in 1900", {"D", 'D', 8}, Raw("19000229", "!")},
      {"month 13", {"D", 'D', 8}, Raw("20071301", "!")},
      {"letters in date", {"D", 'D', 8}, Raw("2007081x", "!")},
      {"true", {"L", 'L', 1}, Bool(true)},
      {"false", {"L", 'L', 1}, Bool(false)},
      {"yes", {"L", 'L', 1}, Raw("y", "b:T")},
      {"no", {"L", 'L', 1}, Raw("N", "b:F")},
      {"unknown logical", {"L", 'L', 1}, Raw("?", "")},
      {"blank logical", {"L", 'L', 1}, Blank()},
      {"garbled logical", {"L", 'L', 1}, Raw("X", "!")},
  };
  return cases;
}

// Memo cases readable in both memo layouts.
const std::vector<FieldCase> &MemoTextCases() {
  static const std::vector<FieldCase> cases{
      {"memo text", {"M", 'M', 10}, MemoText("Start West\r\nWindsack beim Lift")},
      {"long memo text", {"M", 'M', 10}, MemoText(LongText())},
      {"blank memo", {"M", 'M', 10}, Blank()},
      {"memo pointer 0", {"M", 'M', 10}, Raw("0000000000", "")},
      {"garbled memo pointer", {"M", 'M', 10}, Raw("   12x", "!")},
      {"memo pointer past the file", {"M", 'M', 10}, Raw("    999999", "!")},
  };
  return cases;
}

// Values that may hold 0x1A: only the length-headed layout keeps them whole.
const std::vector<FieldCase> &BinaryCases() {
  static const std::vector<FieldCase> cases{
      {"binary", {"B", 'B', 10}, Blob(BinaryBytes())},
      {"short binary", {"B", 'B', 10}, Blob(std::string("\x00\x1A\xFF", 3))},
      {"blank binary", {"B", 'B', 10}, Blank()},
      {"OLE object", {"G", 'G', 10}, Blob(std::string("OLE\x00\x01", 5))},
  };
  return cases;
}

struct Layout {
  const char *label;
  std::uint8_t version;
  DbfMemoKind memo;
  std::uint16_t blockSize;
  bool memoFields;
  bool binaryFields;
  bool zeroPadded;
};

const Layout kLayouts[] = {
    {"dBase III without memo", 0x03, DbfMemoKind::DBase3, 512, false, false, false},
    {"level 5 without memo marked 0x05", 0x05, DbfMemoKind::DBase4, 512, false, false, false},
    {"dBase III with memo", 0x83, DbfMemoKind::DBase3, 512, true, false, false},
    {"dBase IV with memo", 0x8B, DbfMemoKind::DBase4, 512, true, true, true},
    {"level 5 with 64-byte memo blocks", 0x8B, DbfMemoKind::DBase4, 64, true, true, false},
    {"level 5 with 1024-byte memo blocks", 0x8B, DbfMemoKind::DBase4, 1024, true, true, false},
};

class DbfLayoutTest : public ::testing::TestWithParam<Layout> {};

// Every case becomes one field of a table (F1, F2, ...); the case record
// sits between two deleted records that hold other values.
TEST_P(DbfLayoutTest, ReadsEveryFieldTypeOfTheLayout) {
  const Layout &layout = GetParam();
  std::vector<FieldCase> cases = PlainCases();
  if (layout.memoFields) cases.insert(cases.end(), MemoTextCases().begin(), MemoTextCases().end());
  if (layout.binaryFields) cases.insert(cases.end(), BinaryCases().begin(), BinaryCases().end());

  std::vector<DbfFieldSpec> fields;
  std::vector<DbfCell> row, other;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    DbfFieldSpec f = cases[i].field;
    f.name = "F" + std::to_string(i + 1);
    fields.push_back(f);
    row.push_back(cases[i].cell);
    other.push_back(f.type == 'C' || f.type == 'M' ? Text("x") : Blank());
  }
  DbfWriter writer(fields);
  writer.version = layout.version;
  writer.memoKind = layout.memo;
  writer.blockSize = layout.blockSize;
  writer.zeroPaddedPointers = layout.zeroPadded;
  writer.Add(other, true);
  writer.Add(row);
  writer.Add(other, true);
  TempDir dir;
  writer.Write(dir.path(), "CASES");

  DbfTable table = DbfTable::Open(dir.path(), "CASES");
  EXPECT_EQ(table.Version(), layout.version);
  ASSERT_EQ(table.Fields().size(), cases.size());
  EXPECT_EQ(table.RecordCount(), 3u);
  ASSERT_TRUE(table.Next());
  EXPECT_EQ(table.RecordNumber(), 2u);
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(PrintableField(table, i), cases[i].cell.expect) << cases[i].label;
  EXPECT_FALSE(table.Next());
  EXPECT_FALSE(table.Next());
}

INSTANTIATE_TEST_SUITE_P(Layouts, DbfLayoutTest, ::testing::ValuesIn(kLayouts), [](const auto &info) {
  std::string name;
  for (const char *p = info.param.label; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
});

TEST(DbfTable, FieldListAndNumberTypes) {
  DbfWriter writer({{"FLNR", 'N', 11}, {"FLDATE", 'C', 10}, {"POLONGI", 'F', 20, 10}, {"FLMEMO", 'M', 10}});
  writer.Add({Int(7), Text("2007.08.15"), Real(8.25, 10), MemoText("m")});
  TempDir dir;
  writer.Write(dir.path(), "T");
  DbfTable table(dir / "T.DBF");
  const auto &f = table.Fields();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].name, "FLNR");
  EXPECT_EQ(f[0].type, qbdbase::DbfFieldType::Numeric);
  EXPECT_EQ(f[0].offset, 1u);
  EXPECT_EQ(f[1].offset, 12u);
  EXPECT_EQ(f[2].decimals, 10);
  EXPECT_EQ(f[3].offset, 42u);
  EXPECT_EQ(f[3].length, 10);
  EXPECT_EQ(table.FieldIndex("flmemo"), 3);
  EXPECT_EQ(table.FieldIndex("NOPE"), -1);
  ASSERT_TRUE(table.Next());
  // A whole number stays whole; a float field reads as a real even when whole.
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(table.Value(0)));
  EXPECT_TRUE(std::holds_alternative<double>(table.Value(2)));
  EXPECT_EQ(table.SlotText(0), "          7");
  EXPECT_THROW(table.Value(4), std::out_of_range);
}

TEST(DbfTable, ValueWithoutCurrentRecordIsAnError) {
  DbfWriter writer({{"A", 'N', 4}});
  writer.Add({Int(1)});
  TempDir dir;
  writer.Write(dir.path(), "T");
  DbfTable table(dir / "T.DBF");
  EXPECT_THROW(table.Value(0), std::out_of_range);
}

struct CodePageCase {
  std::uint8_t driver;
  int codePage;
  std::string bytes;
  std::string utf8;
};

TEST(DbfTable, DecodesTextsOfTheTablesCodePage) {
  const CodePageCase cases[] = {
      {0x57, 1252, "M\xFCller \x80", "Müller €"},
      {0x03, 1252, "\xE9t\xE9", "été"},
      {0x00, 1252, "\xE4", "ä"},                  // no mark: the old program's ANSI
      {0x02, 850, "M\x81ller \x84", "Müller ä"},  // DOS Latin-1
      {0x01, 437, "\x94\xE1", "öß"},
      {0x64, 852, "\xE7", "š"},
      {0xC8, 1250, "\x9A\xE8", "šč"},
      {0xC9, 1251, "\xCF\xF0\xE8", "При"},
      {0x26, 866, "\xE0", "р"},
      {0x7B, 932, "\x82\xA0", "あ"},
      {0x57, 1252, "a\x81z", "a\xC2\x81z"},   // unassigned in 1252: kept as U+0081
      {0x7B, 932, "a\x82", "a\xEF\xBF\xBD"},  // lead byte without trail byte
  };
  for (const auto &c : cases) {
    DbfWriter writer({{"NAME", 'C', 20}, {"NOTE", 'M', 10}});
    writer.languageDriver = c.driver;
    writer.Add({CodePageText(c.bytes, c.utf8), CodePageText(c.bytes, c.utf8)});
    TempDir dir;
    writer.Write(dir.path(), "CP");
    DbfTable table(dir / "CP.DBF");
    EXPECT_EQ(table.CodePage(), c.codePage) << int(c.driver);
    ASSERT_TRUE(table.Next());
    EXPECT_EQ(Printable(table.Value(0)), "s:" + c.utf8) << int(c.driver);
    EXPECT_EQ(Printable(table.Value(1)), "s:" + c.utf8) << "memo, driver " << int(c.driver);
  }
}

TEST(DbfTable, SkipsDeletedRecordsAcrossReadChunks) {
  // 3000 records of 41 bytes pass several 64 KiB read chunks; every third
  // record, the first and the last are deleted.
  DbfWriter writer({{"NR", 'N', 10}, {"NAME", 'C', 30}});
  const int count = 3000;
  std::vector<int> kept;
  for (int i = 1; i <= count; ++i) {
    bool deleted = i == 1 || i == count || i % 3 == 0;
    writer.Add({Int(i), Text("Name " + std::to_string(i))}, deleted);
    if (!deleted) kept.push_back(i);
  }
  writer.endMark = false;
  TempDir dir;
  writer.Write(dir.path(), "MANY");
  DbfTable table(dir / "MANY.DBF");
  EXPECT_EQ(table.RecordCount(), static_cast<std::uint32_t>(count));
  std::vector<int> seen;
  while (table.Next()) {
    ASSERT_EQ(Printable(table.Value(0)), "n:" + std::to_string(table.RecordNumber()));
    ASSERT_EQ(Printable(table.Value(1)), "s:Name " + std::to_string(table.RecordNumber()));
    seen.push_back(static_cast<int>(table.RecordNumber()));
  }
  EXPECT_EQ(seen, kept);
}

TEST(DbfTable, EmptyTableHasNoRecord) {
  DbfWriter writer({{"NR", 'N', 10}, {"TXT", 'M', 10}});
  TempDir dir;
  writer.Write(dir.path(), "EMPTY");
  DbfTable table(dir / "EMPTY.DBF");
  EXPECT_EQ(table.RecordCount(), 0u);
  EXPECT_FALSE(table.Next());
}

TEST(DbfTable, MatchesFileNamesWithoutRegardToCase) {
  DbfWriter writer({{"NR", 'N', 10}, {"NOTE", 'M', 10}});
  writer.Add({Int(1), MemoText("Notiz")});
  TempDir dir;
  writer.Write(dir.path(), "QbFlight", ".dBf", ".DbT");
  DbfTable table = DbfTable::Open(dir.path(), "QBFLIGHT");
  EXPECT_EQ(table.Path().filename(), "QbFlight.dBf");
  EXPECT_EQ(table.MemoPath().filename(), "QbFlight.DbT");
  ASSERT_TRUE(table.Next());
  EXPECT_EQ(Printable(table.Value(1)), "s:Notiz");

  EXPECT_EQ(qbdbase::FindFileNoCase(dir.path(), "qbflight.DBT").filename(), "QbFlight.DbT");
  EXPECT_TRUE(qbdbase::FindFileNoCase(dir.path(), "qbpilot.dbf").empty());
  EXPECT_TRUE(qbdbase::FindFileNoCase(dir / "missing", "qbflight.dbf").empty());
}

TEST(DbfTable, MissingTableNamesThePath) {
  TempDir dir;
  try {
    DbfTable::Open(dir.path(), "QBPILOT");
    FAIL() << "opened a missing table";
  } catch (const EDbfError &e) {
    EXPECT_EQ(e.File(), dir / "QBPILOT.dbf");
    EXPECT_NE(std::string(e.what()).find("QBPILOT.dbf"), std::string::npos);
  }
}

// A folder or FIFO under a table's name is found (also in another case of
// letters) and told as what it is, with its own name; the FIFO is never
// opened. Before, either was told as a table file that does not exist.
TEST(DbfTable, ATableFileThatIsNoFileIsToldAsItIs) {
  struct Case {
    StandInFile::KindET kind;
    const char *reason;
  };
  const Case cases[] = {
      {StandInFile::KindET::kFolder, "the table file cannot be opened: it is a folder, not a file"},
      {StandInFile::KindET::kFifo, "the table file cannot be opened: it is a FIFO (named pipe), not a regular file"},
  };
  for (const Case &c : cases) {
    TempDir dir;
    StandInFile stood(dir / "QBPilot.DBF", c.kind);
    try {
      DbfTable::Open(dir.path(), "QBPILOT");
      ADD_FAILURE() << "opened " << c.reason;
    } catch (const EDbfError &e) {
      EXPECT_EQ(e.File(), dir / "QBPilot.DBF");
      EXPECT_EQ(e.Reason(), c.reason);
    }
    EXPECT_TRUE(stood.Unchanged());
  }
}

TEST(DbfTable, MissingMemoFileFailsOnlyTheMemoFields) {
  DbfWriter writer({{"NR", 'N', 10}, {"NOTE", 'M', 10}});
  writer.Add({Int(1), MemoText("Notiz")});
  writer.Add({Int(2), Blank()});
  TempDir dir;
  writer.Write(dir.path(), "T");
  std::filesystem::remove(dir / "T.DBT");
  DbfTable table(dir / "T.DBF");
  EXPECT_TRUE(table.MemoPath().empty());
  ASSERT_TRUE(table.Next());
  EXPECT_EQ(Printable(table.Value(0)), "n:1");
  try {
    table.Value(1);
    FAIL() << "read a memo without its file";
  } catch (const EDbfFieldError &e) {
    EXPECT_EQ(e.Record(), 1u);
    EXPECT_EQ(e.Field(), "NOTE");
    EXPECT_NE(std::string(e.what()).find("T.dbt"), std::string::npos) << e.what();
  }
  ASSERT_TRUE(table.Next());
  EXPECT_EQ(Printable(table.Value(1)), "");
}

// A table of every field type with memo and binary values, for the cut and
// garble tests.
DbfWriter FullTable(std::uint8_t version, DbfMemoKind memo) {
  DbfWriter writer({{"NR", 'N', 11},
                    {"NAME", 'C', 20},
                    {"DAY", 'D', 8},
                    {"OK", 'L', 1},
                    {"LON", 'F', 20, 10},
                    {"NOTE", 'M', 10},
                    {"DATA", memo == DbfMemoKind::DBase4 ? 'B' : 'M', 10}});
  writer.version = version;
  writer.memoKind = memo;
  writer.Add({Int(1), Text("Fiesch"), Date(2007, 8, 15), Bool(true), Real(8.125, 10), MemoText("eins"),
              memo == DbfMemoKind::DBase4 ? Blob(BinaryBytes()) : MemoText(LongText())});
  writer.Add({Int(2), Text("weg"), Blank(), Blank(), Blank(), MemoText("gelöscht"), Blank()}, true);
  writer.Add({Int(3), Text("Grächen"), Date(2008, 2, 29), Bool(false), Real(-7.5, 10), MemoText(LongText()),
              memo == DbfMemoKind::DBase4 ? Blob("zwei") : MemoText("zwei")});
  return writer;
}

// Opens the table and reads every field of every record; returns the count
// of field errors. Table-level errors propagate.
int ReadAll(const std::filesystem::path &file) {
  DbfTable table(file);
  int errors = 0;
  while (table.Next())
    for (std::size_t i = 0; i < table.Fields().size(); ++i) errors += PrintableField(table, i) == "!";
  return errors;
}

class DbfCutTest : public ::testing::TestWithParam<std::pair<std::uint8_t, DbfMemoKind>> {};

TEST_P(DbfCutTest, RefusesTheTableFileCutAnywhere) {
  DbfWriter writer = FullTable(GetParam().first, GetParam().second);
  DbfWriter::Files files = writer.Build("CUT");
  TempDir dir;
  WriteFileBytes(dir / "CUT.DBT", files.dbt);
  WriteFileBytes(dir / "CUT.DBF", files.dbf);
  ASSERT_EQ(ReadAll(dir / "CUT.DBF"), 0);
  // The last byte is the optional end mark; every shorter cut loses data.
  for (std::size_t cut = 0; cut + 1 < files.dbf.size(); ++cut) {
    WriteFileBytes(dir / "CUT.DBF", files.dbf.substr(0, cut));
    try {
      ReadAll(dir / "CUT.DBF");
      ADD_FAILURE() << "a table cut at " << cut << " of " << files.dbf.size() << " bytes was read";
    } catch (const EDbfError &e) {
      EXPECT_EQ(e.File(), dir / "CUT.DBF");
    }
  }
}

TEST_P(DbfCutTest, FailsMemoFieldsOfAMemoFileCutAnywhere) {
  DbfWriter writer = FullTable(GetParam().first, GetParam().second);
  DbfWriter::Files files = writer.Build("CUT");
  TempDir dir;
  WriteFileBytes(dir / "CUT.DBF", files.dbf);
  WriteFileBytes(dir / "CUT.DBT", files.dbt.substr(0, files.dbtNeeded));
  ASSERT_EQ(ReadAll(dir / "CUT.DBF"), 0);
  for (std::size_t cut = 0; cut < files.dbtNeeded; ++cut) {
    WriteFileBytes(dir / "CUT.DBT", files.dbt.substr(0, cut));
    EXPECT_GT(ReadAll(dir / "CUT.DBF"), 0) << "memo file cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(MemoLayouts, DbfCutTest,
                         ::testing::Values(std::make_pair(std::uint8_t{0x83}, DbfMemoKind::DBase3),
                                           std::make_pair(std::uint8_t{0x8B}, DbfMemoKind::DBase4)));

void Put16(std::string &s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

struct GarbleCase {
  const char *label;
  void (*garble)(std::string &dbf);
  const char *reason;  // part of the error text
};

TEST(DbfTable, RefusesGarbledTableFiles) {
  // Field descriptors start at 32 (32 bytes each); the header is
  // 32 + 7 * 32 + 1 = 257 bytes; records are 81 bytes.
  const GarbleCase cases[] = {
      {"dBase 7 version", [](std::string &d) { d[0] = 0x04; }, "version byte 0x04"},
      {"FoxPro version", [](std::string &d) { d[0] = static_cast<char>(0xF5); }, "version byte 0xF5"},
      {"header too small", [](std::string &d) { Put16(d, 8, 40); }, "header size 40"},
      {"header past the file", [](std::string &d) { Put16(d, 8, 0xFFF0); }, "the field list"},
      {"no end of field list", [](std::string &d) { d[256] = 'X'; }, "no end mark"},
      {"field list cut by the header size", [](std::string &d) { Put16(d, 8, 32 + 7 * 32 + 1 - 10); },
       "no end mark"},
      {"record size too small", [](std::string &d) { Put16(d, 10, 50); }, "record size 50"},
      {"record count too large", [](std::string &d) { d[4] = d[5] = d[6] = d[7] = static_cast<char>(0xFF); },
       "need"},
      {"unknown field type", [](std::string &d) { d[32 + 11] = 'X'; }, "unknown type 0x58"},
      {"empty field name", [](std::string &d) { d[32] = 0; }, "has no name"},
      {"garbled field name", [](std::string &d) { d[33] = '\x01'; }, "garbled name"},
      {"zero-length text field", [](std::string &d) { d[64 + 16] = 0; }, "at least 1 byte"},
      {"long date field", [](std::string &d) { d[96 + 16] = 9; }, "date field has 8 bytes"},
      {"long logical field", [](std::string &d) { d[128 + 16] = 2; }, "logical field has 1 byte"},
      {"short memo field", [](std::string &d) { d[192 + 16] = 4; }, "memo field has 10 bytes"},
      {"decimals fill the number", [](std::string &d) { d[160 + 17] = 20; }, "cannot have 20 decimals"},
      {"garbled deleted mark", [](std::string &d) { d[257 + 81] = 'X'; }, "instead of a blank"},
  };
  DbfWriter::Files files = FullTable(0x8B, DbfMemoKind::DBase4).Build("G");
  ASSERT_EQ(files.dbf.size(), 257u + 3 * 81 + 1);
  for (const auto &c : cases) {
    std::string dbf = files.dbf;
    c.garble(dbf);
    TempDir dir;
    WriteFileBytes(dir / "G.DBF", dbf);
    WriteFileBytes(dir / "G.DBT", files.dbt);
    try {
      ReadAll(dir / "G.DBF");
      ADD_FAILURE() << c.label << ": read without error";
    } catch (const EDbfError &e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.label << ": " << e.what();
      EXPECT_EQ(e.File(), dir / "G.DBF") << c.label;
    }
  }
}

TEST(DbfTable, FailsFieldsOfGarbledMemoBlocks) {
  struct MemoGarble {
    const char *label;
    DbfMemoKind kind;
    std::size_t offset;  // in the memo file
    std::string bytes;
    const char *reason;
  };
  // Block 1 (at 512) holds record 1's NOTE "eins".
  const MemoGarble cases[] = {
      {"no value mark", DbfMemoKind::DBase4, 512, std::string("\x00\x00", 2), "does not start a memo value"},
      {"length below its header", DbfMemoKind::DBase4, 516, std::string("\x07\x00\x00\x00", 4),
       "impossible length 7"},
      {"length past the file", DbfMemoKind::DBase4, 516, std::string("\x00\x00\x01\x00", 4),
       "beyond the end"},
      {"block size too small", DbfMemoKind::DBase4, 20, std::string("\x04\x00", 2), "block size 4"},
  };
  for (const auto &c : cases) {
    DbfWriter::Files files = FullTable(0x8B, c.kind).Build("G");
    files.dbt.replace(c.offset, c.bytes.size(), c.bytes);
    TempDir dir;
    WriteFileBytes(dir / "G.DBF", files.dbf);
    WriteFileBytes(dir / "G.DBT", files.dbt);
    DbfTable table(dir / "G.DBF");
    ASSERT_TRUE(table.Next());
    try {
      table.Value(5);
      ADD_FAILURE() << c.label << ": read without error";
    } catch (const EDbfFieldError &e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.label << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("G.DBT"), std::string::npos) << c.label << ": " << e.what();
      EXPECT_EQ(e.Field(), "NOTE");
    }
    EXPECT_EQ(Printable(table.Value(1)), "s:Fiesch") << c.label;
  }
}

TEST(DbfTable, DBase3MemoWithoutEndMarkFails) {
  DbfWriter::Files files = FullTable(0x83, DbfMemoKind::DBase3).Build("G");
  // Drop the end marks of the last value and all padding behind it.
  std::string dbt = files.dbt.substr(0, files.dbtNeeded - 1);
  TempDir dir;
  WriteFileBytes(dir / "G.DBF", files.dbf);
  WriteFileBytes(dir / "G.DBT", dbt);
  DbfTable table(dir / "G.DBF");
  ASSERT_TRUE(table.Next());
  EXPECT_EQ(Printable(table.Value(5)), "s:eins");
  ASSERT_TRUE(table.Next());
  try {
    table.Value(6);
    ADD_FAILURE() << "read a memo without end mark";
  } catch (const EDbfFieldError &e) {
    EXPECT_NE(std::string(e.what()).find("no end mark"), std::string::npos) << e.what();
  }
}

// A memo value that cannot be read is the fault of the memo file as a
// whole (MemoFileError names the file and what is wrong with it) when the
// file is missing, no regular file, garbled, or ends before a value its
// header counts, wherever it was cut; it is the value's own when its length
// runs past every block the header counts, or its pointer lies at or past
// the header's next free block. Either way each value that cannot be read
// fails its field, and the values the file still holds are read. Before,
// every such failure was a field's own, and a folder in place of the memo
// file was told as no file at all.
TEST(DbfTable, TellsAMemoFileAtFaultFromAValuesOwnPointer) {
  namespace fs = std::filesystem;
  struct Case {
    const char *label;
    DbfMemoKind kind;
    // Puts what the case leaves under the memo file's name, from its whole bytes.
    std::function<std::unique_ptr<StandInFile>(const fs::path &dbt, const DbfWriter::Files &whole)> spoil;
    // Field errors in the table's four memo values, and record 1's NOTE.
    int errors;
    std::string firstNote;
    // A part of the memo file's fault ("" for none).
    std::string fault;
  };
  const auto cut = [](std::size_t size) {
    return [size](const fs::path &dbt, const DbfWriter::Files &whole) {
      WriteFileBytes(dbt, whole.dbt.substr(0, size));
      return std::unique_ptr<StandInFile>();
    };
  };
  const auto half = [](const fs::path &dbt, const DbfWriter::Files &whole) {
    WriteFileBytes(dbt, whole.dbt.substr(0, whole.dbt.size() / 2));
    return std::unique_ptr<StandInFile>();
  };
  const auto lastBlockCut = [](const fs::path &dbt, const DbfWriter::Files &whole) {
    WriteFileBytes(dbt, whole.dbt.substr(0, whole.dbtNeeded - 1));
    return std::unique_ptr<StandInFile>();
  };
  const auto standIn = [](StandInFile::KindET kind) {
    return [kind](const fs::path &dbt, const DbfWriter::Files &) {
      fs::remove(dbt);
      return std::make_unique<StandInFile>(dbt, kind);
    };
  };
  const auto garbage = [](const fs::path &dbt, const DbfWriter::Files &whole) {
    std::string text;
    while (text.size() < whole.dbt.size()) text += "Flugbuch von Otto, nicht mehr gebraucht. ";
    WriteFileBytes(dbt, text.substr(0, whole.dbt.size()));
    return std::unique_ptr<StandInFile>();
  };
  const std::string cutShort = "it was cut short or is garbled";
  const std::string damaged = "T.DBT: the memo file is damaged inside: memo block ";
  // The bytes from `at` on: zeros ('\0'), or random ('r', the same each run).
  const auto overwrite = [](std::size_t at, char with) {
    return [at, with](const fs::path &dbt, const DbfWriter::Files &whole) {
      std::string bytes = whole.dbt;
      EXPECT_EQ(bytes.size() % 512, 0u);
      std::mt19937 random(91);
      for (std::size_t i = at; i < bytes.size(); ++i)
        bytes[i] = with == 'r' ? static_cast<char>(random() & 0xFF) : with;
      WriteFileBytes(dbt, bytes);
      return std::unique_ptr<StandInFile>();
    };
  };
  const auto put = [](std::size_t at, std::string part) {
    return [at, part](const fs::path &dbt, const DbfWriter::Files &whole) {
      std::string bytes = whole.dbt;
      bytes.replace(at, part.size(), part);
      WriteFileBytes(dbt, bytes);
      return std::unique_ptr<StandInFile>();
    };
  };
  const std::vector<Case> cases = {
      {"whole", DbfMemoKind::DBase4, [](const fs::path &, const DbfWriter::Files &) { return nullptr; }, 0, "s:eins",
       ""},
      {"missing", DbfMemoKind::DBase4,
       [](const fs::path &dbt, const DbfWriter::Files &) {
         fs::remove(dbt);
         return nullptr;
       },
       4, "!", "T.dbt: the memo file does not exist"},
      {"a folder", DbfMemoKind::DBase4, standIn(StandInFile::KindET::kFolder), 4, "!",
       "T.DBT: the memo file cannot be opened: it is a folder, not a file"},
      {"a FIFO", DbfMemoKind::DBase3, standIn(StandInFile::KindET::kFifo), 4, "!",
       "T.DBT: the memo file cannot be opened: it is a FIFO (named pipe), not a regular file"},
      {"garbage, dBase IV", DbfMemoKind::DBase4, garbage, 4, "!", cutShort},
      {"garbage, dBase III", DbfMemoKind::DBase3, garbage, 4, "!", cutShort},
      {"cut to its header, dBase IV", DbfMemoKind::DBase4, cut(512), 4, "!",
       "T.DBT: the memo file ends at 512 bytes, but its header counts 9 blocks of 512 bytes: " + cutShort},
      {"cut to half, dBase IV", DbfMemoKind::DBase4, half, 2, "s:eins",
       "T.DBT: the memo file ends at 2304 bytes, but its header counts 9 blocks of 512 bytes: " + cutShort},
      {"cut to half, dBase III", DbfMemoKind::DBase3, half, 2, "s:eins", cutShort},
      {"cut in its last block, dBase IV", DbfMemoKind::DBase4, lastBlockCut, 1, "s:eins", cutShort},
      {"cut in its last block, dBase III", DbfMemoKind::DBase3, lastBlockCut, 1, "s:eins", cutShort},
      {"header counting no blocks, cut to half", DbfMemoKind::DBase4,
       [](const fs::path &dbt, const DbfWriter::Files &whole) {
         std::string bytes = whole.dbt.substr(0, whole.dbt.size() / 2);
         bytes.replace(0, 4, std::string(4, '\0'));
         WriteFileBytes(dbt, bytes);
         return std::unique_ptr<StandInFile>();
       },
       2, "s:eins", "T.DBT: the memo file's header counts no blocks: it is garbled"},
      {"a length past the end of the file", DbfMemoKind::DBase4,
       [](const fs::path &dbt, const DbfWriter::Files &whole) {
         // Record 1's NOTE "eins" at block 1 claims 64 KB.
         std::string bytes = whole.dbt;
         bytes.replace(516, 4, std::string("\x00\x00\x01\x00", 4));
         WriteFileBytes(dbt, bytes);
         return std::unique_ptr<StandInFile>();
       },
       1, "!",
       "T.DBT: the memo file is damaged inside: memo block 1, one of the 9 blocks its header counts, holds a value "
       "that runs past the end of the file at 4608 bytes"},
      {"an impossible length", DbfMemoKind::DBase4, put(516, std::string("\x07\x00\x00\x00", 4)), 1, "!",
       "T.DBT: the memo file is damaged inside: memo block 1, one of the 9 blocks its header counts, has the "
       "impossible length 7"},
      {"one counted block starting no value", DbfMemoKind::DBase4, put(512 * 5, std::string(4, '\0')), 1, "s:eins",
       "T.DBT: the memo file is damaged inside: memo block 5, one of the 9 blocks its header counts, does not start "
       "a memo value"},
      // Zeroed, as a crash leaves a file, or overwritten behind its intact
      // header, wholly or from the middle on.
      {"zeroed behind its header, dBase IV", DbfMemoKind::DBase4, overwrite(512, '\0'), 4, "!",
       "T.DBT: the memo file is damaged inside: memo block 1, one of the 9 blocks its header counts, does not start "
       "a memo value"},
      {"random behind its header, dBase IV", DbfMemoKind::DBase4, overwrite(512, 'r'), 4, "!", damaged},
      {"zeroed in its second half, dBase IV", DbfMemoKind::DBase4, overwrite(4608 / 2, '\0'), 2, "s:eins",
       "T.DBT: the memo file is damaged inside: memo block 5, one of the 9 blocks its header counts, does not start "
       "a memo value"},
      {"random in its second half, dBase IV", DbfMemoKind::DBase4, overwrite(4608 / 2, 'r'), 2, "s:eins",
       "memo block 5, one of the 9 blocks its header counts, does not start a memo value"},
      {"zeroed behind its header, dBase III", DbfMemoKind::DBase3, overwrite(512, '\0'), 4, "!",
       "T.DBT: the memo file is damaged inside: memo block 1, one of the 10 blocks its header counts, holds a value "
       "without an end mark (0x1A) before the end of the file at 5120 bytes"},
      {"zeroed in its second half, dBase III", DbfMemoKind::DBase3, overwrite(5120 / 2, '\0'), 2, "s:eins",
       "T.DBT: the memo file is damaged inside: memo block 6, one of the 10 blocks its header counts, holds a value "
       "without an end mark"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const DbfWriter writer = FullTable(c.kind == DbfMemoKind::DBase4 ? 0x8B : 0x83, c.kind);
    const DbfWriter::Files files = writer.Build("T");
    TempDir dir;
    WriteFileBytes(dir / "T.DBF", files.dbf);
    WriteFileBytes(dir / "T.DBT", files.dbt);
    const std::unique_ptr<StandInFile> stood = c.spoil(dir / "T.DBT", files);
    DbfTable table(dir / "T.DBF");
    int errors = 0;
    std::string firstNote;
    while (table.Next())
      for (std::size_t i = 0; i < table.Fields().size(); ++i) {
        const std::string value = PrintableField(table, i);
        errors += value == "!";
        if (table.RecordNumber() == 1 && table.Fields()[i].name == "NOTE") firstNote = value;
      }
    EXPECT_EQ(errors, c.errors);
    // The values the file still holds are read.
    EXPECT_EQ(firstNote, c.firstNote);
    const EDbfError *fault = table.MemoFileError();
    if (c.fault.empty()) {
      EXPECT_EQ(fault, nullptr) << fault->what();
    } else if (fault == nullptr) {
      ADD_FAILURE() << "no fault of the memo file";
    } else {
      EXPECT_NE(std::string(fault->what()).find(c.fault), std::string::npos) << fault->what();
      EXPECT_EQ(fault->File().parent_path(), dir.path());
    }
    if (stood) {
      EXPECT_TRUE(stood->Unchanged());
    }
  }

  // A record's pointer at the next free block and beyond, in a whole file.
  DbfWriter writer({{"NR", 'N', 10}, {"NOTE", 'M', 10}});
  writer.Add({Int(1), MemoText("eins")});
  writer.Add({Int(2), Raw("         2", "!")});
  writer.Add({Int(3), Raw("    999999", "!")});
  TempDir dir;
  writer.Write(dir.path(), "P");
  DbfTable table(dir / "P.DBF");
  std::vector<std::string> notes;
  while (table.Next()) notes.push_back(PrintableField(table, 1));
  EXPECT_EQ(notes, (std::vector<std::string>{"s:eins", "!", "!"}));
  EXPECT_EQ(table.MemoFileError(), nullptr) << table.MemoFileError()->what();
}

TEST(DbfTable, DetectsTheMemoLayoutOfTablesThatDoNotSayIt) {
  for (DbfMemoKind kind : {DbfMemoKind::DBase3, DbfMemoKind::DBase4}) {
    DbfWriter writer({{"NOTE", 'M', 10}});
    writer.version = 0x03;
    writer.memoKind = kind;
    writer.Add({MemoText(LongText())});
    writer.Add({MemoText("zwei")});
    TempDir dir;
    writer.Write(dir.path(), "D");
    DbfTable table(dir / "D.DBF");
    ASSERT_TRUE(table.Next());
    EXPECT_EQ(Printable(table.Value(0)), "s:" + LongText());
    ASSERT_TRUE(table.Next());
    EXPECT_EQ(Printable(table.Value(0)), "s:zwei");
  }
}

// A healthy memo file stays healthy: values that end exactly at a block's
// end, one byte before or after it, span several blocks or fill the last
// block the header counts, in dBase III and IV files of every block size
// and in tables that do not say their memo layout, are read whole, with no
// fault of the memo file.
TEST(DbfTable, MemoValuesEndingAtOrNearABlocksEndAreReadWhole) {
  struct MemoLayoutCase {
    const char *label;
    std::uint8_t version;
    DbfMemoKind kind;
    std::uint16_t blockSize;
  };
  const MemoLayoutCase layouts[] = {
      {"dBase III", 0x83, DbfMemoKind::DBase3, 512},
      {"dBase IV, 512-byte blocks", 0x8B, DbfMemoKind::DBase4, 512},
      {"dBase IV, 64-byte blocks", 0x8B, DbfMemoKind::DBase4, 64},
      {"dBase IV, 1024-byte blocks", 0x8B, DbfMemoKind::DBase4, 1024},
      {"not said, dBase III values", 0x03, DbfMemoKind::DBase3, 512},
      {"not said, dBase IV values", 0x03, DbfMemoKind::DBase4, 512},
  };
  for (const MemoLayoutCase &layout : layouts) {
    SCOPED_TRACE(layout.label);
    const bool dbase3 = layout.kind == DbfMemoKind::DBase3;
    const long block = dbase3 ? 512 : layout.blockSize;
    // What a value takes beside its bytes: dBase III the end mark (its
    // second one may spill over), dBase IV the 8-byte head.
    const long head = dbase3 ? 1 : 8;
    std::vector<std::size_t> lengths;
    for (long blocks : {1L, 2L, 3L})
      for (long off : {-2L, -1L, 0L, 1L})
        if (blocks * block - head + off > 0) lengths.push_back(static_cast<std::size_t>(blocks * block - head + off));
    // Each length once in the middle of the file and once as its last value.
    for (std::size_t last : lengths) {
      DbfWriter writer({{"NR", 'N', 6}, {"NOTE", 'M', 10}});
      writer.version = layout.version;
      writer.memoKind = layout.kind;
      writer.blockSize = layout.blockSize;
      int nr = 0;
      const auto text = [](std::size_t length, int nr) {
        std::string t;
        while (t.size() < length) t += static_cast<char>('a' + (t.size() + nr) % 26);
        return t;
      };
      for (std::size_t length : lengths) writer.Add({Int(++nr), MemoText(text(length, nr))});
      writer.Add({Int(++nr), MemoText(text(last, nr))});
      const DbfWriter::Files files = writer.Build("H");
      TempDir dir;
      WriteFileBytes(dir / "H.DBF", files.dbf);
      WriteFileBytes(dir / "H.DBT", files.dbt);
      DbfTable table(dir / "H.DBF");
      std::size_t row = 0;
      while (table.Next()) {
        EXPECT_EQ(PrintableField(table, 1), writer.Records()[row].cells[1].expect)
            << "value of " << writer.Records()[row].cells[1].bytes.size() << " bytes, last " << last;
        ++row;
      }
      EXPECT_EQ(row, lengths.size() + 1);
      EXPECT_EQ(table.MemoFileError(), nullptr) << table.MemoFileError()->what();
      EXPECT_EQ(table.MemoValuesLost(), 0u);
    }
  }
}

// How many values the memo file's fault cost: every value sought in a file
// that is missing or zeroed behind its header, those behind the damage in a
// file damaged from its middle on; a pointer past the counted blocks fails
// its field without counting.
TEST(DbfTable, CountsTheValuesTheMemoFilesFaultCost) {
  namespace fs = std::filesystem;
  const DbfWriter::Files files = FullTable(0x8B, DbfMemoKind::DBase4).Build("T");
  const auto lost = [&](const std::function<void(const fs::path &)> &spoil) {
    TempDir dir;
    WriteFileBytes(dir / "T.DBF", files.dbf);
    WriteFileBytes(dir / "T.DBT", files.dbt);
    spoil(dir / "T.DBT");
    DbfTable table(dir / "T.DBF");
    while (table.Next())
      for (std::size_t i = 0; i < table.Fields().size(); ++i) PrintableField(table, i);
    return table.MemoValuesLost();
  };
  EXPECT_EQ(lost([](const fs::path &) {}), 0u);
  EXPECT_EQ(lost([](const fs::path &dbt) { fs::remove(dbt); }), 4u);
  EXPECT_EQ(lost([&](const fs::path &dbt) {
              WriteFileBytes(dbt, files.dbt.substr(0, 512) + std::string(files.dbt.size() - 512, '\0'));
            }),
            4u);
  EXPECT_EQ(lost([&](const fs::path &dbt) {
              const std::size_t half = files.dbt.size() / 2;
              WriteFileBytes(dbt, files.dbt.substr(0, half) + std::string(files.dbt.size() - half, '\0'));
            }),
            2u);

  DbfWriter writer({{"NR", 'N', 10}, {"NOTE", 'M', 10}});
  writer.Add({Int(1), MemoText("eins")});
  writer.Add({Int(2), Raw("    999999", "!")});
  TempDir dir;
  writer.Write(dir.path(), "P");
  DbfTable table(dir / "P.DBF");
  while (table.Next()) PrintableField(table, 1);
  EXPECT_EQ(table.MemoValuesLost(), 0u);
}

}  // namespace
