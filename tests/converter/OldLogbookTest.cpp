// The old log book fixtures read back through the dBase reader: the
// converter's input as it will see it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dbase/DbfTable.h"
#include "support/DbfPrintable.h"
#include "support/OldLogbook.h"
#include "support/TestSupport.h"

using namespace qbtest;
using qbdbase::DbfTable;

namespace {

// Reads every table of the book in folder and checks it against the writer's
// records; returns the number of field errors met.
int CheckBook(const OldLogbook &book, const std::filesystem::path &folder) {
  int fieldErrors = 0;
  for (const std::string &name : OldLogbookTables()) {
    SCOPED_TRACE(name);
    const DbfWriter &writer = book.Table(name);
    DbfTable table = DbfTable::Open(folder, name);
    const auto &specs = writer.Fields();
    EXPECT_EQ(table.Fields().size(), specs.size());
    for (std::size_t i = 0; i < specs.size() && i < table.Fields().size(); ++i) {
      EXPECT_EQ(table.Fields()[i].name, specs[i].name);
      EXPECT_EQ(static_cast<char>(table.Fields()[i].type), specs[i].type);
    }
    EXPECT_EQ(table.RecordCount(), writer.Records().size());
    for (std::size_t r = 0; r < writer.Records().size(); ++r) {
      const auto &record = writer.Records()[r];
      if (record.deleted) continue;
      EXPECT_TRUE(table.Next()) << "record " << r + 1 << " missing";
      EXPECT_EQ(table.RecordNumber(), r + 1);
      for (std::size_t i = 0; i < specs.size(); ++i) {
        std::string got = PrintableField(table, i);
        fieldErrors += got == "!";
        EXPECT_EQ(got, record.cells[i].expect) << "record " << r + 1 << " field " << specs[i].name;
      }
    }
    EXPECT_FALSE(table.Next()) << "a deleted record was read";
  }
  return fieldErrors;
}

TEST(OldLogbook, SampleReadsBackWithEveryFieldAndSkipsDeletedRecords) {
  OldLogbook book = SampleOldLogbook();
  TempDir dir;
  book.Write(dir.path());
  // The two fields that cannot be copied: flight 3's FLAMAX, polar 2's PADATA.
  EXPECT_EQ(CheckBook(book, dir.path()), 2);
}

TEST(OldLogbook, LowerCaseFileNamesAreFound) {
  OldLogbook book = SampleOldLogbook();
  TempDir dir;
  book.Write(dir.path(), true);
  EXPECT_TRUE(std::filesystem::exists(dir / "qbflight.dbf"));
  EXPECT_TRUE(std::filesystem::exists(dir / "qbflight.dbt"));
  EXPECT_EQ(CheckBook(book, dir.path()), 2);
}

TEST(OldLogbook, TablesCarryTheLevel5MarksAndMemoFilesOnlyWhereNeeded) {
  OldLogbook book = SampleOldLogbook();
  TempDir dir;
  book.Write(dir.path());
  const std::map<std::string, std::uint8_t> withMemo{
      {"QBFLIGHT", 0x8B}, {"QBPLACE", 0x8B}, {"QBPOLAR", 0x8B}};
  for (const std::string &name : OldLogbookTables()) {
    DbfTable table = DbfTable::Open(dir.path(), name);
    bool memo = withMemo.count(name) > 0;
    EXPECT_EQ(table.Version(), memo ? 0x8B : 0x03) << name;
    EXPECT_EQ(std::filesystem::exists(dir / (name + ".DBT")), memo) << name;
    EXPECT_EQ(table.CodePage(), 1252) << name;
  }
}

TEST(OldLogbook, EmptyBookHasEightEmptyTables) {
  OldLogbook book;
  TempDir dir;
  book.Write(dir.path());
  for (const std::string &name : OldLogbookTables()) {
    DbfTable table = DbfTable::Open(dir.path(), name);
    EXPECT_EQ(table.RecordCount(), 0u) << name;
    EXPECT_FALSE(table.Next()) << name;
  }
}

}  // namespace
