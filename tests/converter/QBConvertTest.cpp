// The conversion of old log books into new log book files: every table and
// field copied, the log and its counts, fields that cannot be copied,
// broken sources, and destinations that exist, are no log book, or are held
// open by another program.
#include "converter/QBConvert.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/QBCnvLib.h"
#include "converter/UDbTables.h"
#include "logbook/LogBookDb.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "support/DbfWriter.h"
#include "support/FileNodes.h"
#include "support/FileSizeLimit.h"
#include "support/OldLogbook.h"
#include "support/TestSupport.h"
#include "support/WritersAtOnce.h"
#include "util/UNumText.h"
#include "util/UUtf8.h"

namespace fs = std::filesystem;
using namespace qbtest;

namespace {

// A field of the new log book in the notation of DbfCell::expect.
std::string PrintableColumn(const db::Field &f) {
  if (f.IsNull()) return "";
  switch (f.DataType()) {
    case db::FieldType::String:
    case db::FieldType::Memo: return "s:" + f.AsString();
    case db::FieldType::Float: return "n:" + FloatToStrDot(f.AsFloat());
    case db::FieldType::Boolean: return f.AsBoolean() ? "b:T" : "b:F";
    case db::FieldType::Blob: return "x:" + HexDigits(f.AsString());
    default: return "n:" + std::to_string(f.AsInteger());
  }
}

// The rows of a table of the new log book in the order they were stored.
std::vector<std::vector<std::string>> Rows(db::Database &database, const std::string &table,
                                           const std::vector<DbfFieldSpec> &fields) {
  db::Table t(database);
  t.SetTableName(table);
  t.Open();
  std::vector<std::vector<std::string>> rows;
  for (t.First(); !t.Eof(); t.Next()) {
    std::vector<std::string> row;
    for (const auto &field : fields) row.push_back(PrintableColumn(t.FieldByName(field.name)));
    rows.push_back(row);
  }
  return rows;
}

// What the writer's records should become: records not deleted, a field
// that cannot be read left empty.
std::vector<std::vector<std::string>> ExpectedRows(const DbfWriter &writer) {
  std::vector<std::vector<std::string>> rows;
  for (const auto &record : writer.Records()) {
    if (record.deleted) continue;
    std::vector<std::string> row;
    for (size_t i = 0; i < writer.Fields().size(); ++i) {
      std::string e = i < record.cells.size() ? record.cells[i].expect : "";
      row.push_back(e == "!" ? "" : e);
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> ReadLines(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLine(const std::vector<std::string> &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The names in `folder`, sorted.
std::vector<std::string> FolderNames(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The flights of the log book `book`.
std::size_t FlightsIn(const fs::path &book) {
  db::Database database;
  database.SetFileName(book);
  database.Connect();
  return Rows(database, "QBFLIGHT", {{"FLNR", 'N', 0}}).size();
}

// The operation of a conversion as the tests see it: every record step
// (progress past 0) reaches onProgress; cancelAfter steps make it cancel.
class RecordOperation : public NullOperationCT {
 public:
  void SetProgress(int value) override {
    NullOperationCT::SetProgress(value);
    if (value <= 0) return;
    ++steps;
    if (onProgress) onProgress();
  }
  bool IsCancelled() const override { return cancelAfter >= 0 && steps >= cancelAfter; }
  std::function<void()> onProgress;
  int steps = 0;
  int cancelAfter = -1;
};

class QBConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    tz.Set("TZ", "UTC");
    tzset();
    savedFormat = GetDateFormat();
    qbDateFormatT f;
    f.ShortDateFormat = "dd.mm.yyyy";
    SetDateFormat(f);
    // 13.12.2026 09:30:05 UTC
    converter.clock = [] { return std::chrono::system_clock::from_time_t(1797154205); };
    source = tmp / "old";
    fs::create_directory(source);
    destination = (tmp / "new" / "Quillbar.qbdb").string();
  }
  void TearDown() override { SetDateFormat(savedFormat); }
  // Runs the conversion; the log as the report file holds it.
  bool Convert() {
    bool ok = converter.ConvertDatabase(source.string(), destination, op);
    report = ReadLines(destination + ".txt");
    EXPECT_EQ(report, converter.LogLines());
    return ok;
  }
  // The report for a failure message.
  std::string Report() const {
    std::string text = "\n";
    for (const auto &line : report) text += line + "\n";
    return text;
  }

  // The time zone goes back (tz first, then the reset reads it again).
  struct TzReset {
    ~TzReset() { tzset(); }
  } tzReset;
  ScopedEnv tz;
  qbDateFormatT savedFormat;
  TempDir tmp;
  fs::path source;
  std::string destination;
  DbConverterCT converter;
  RecordOperation op;
  std::vector<std::string> report;
};

TEST_F(QBConvert, SampleLogBookIsCopiedWithEveryFieldAndAFullReport) {
  OldLogbook book = SampleOldLogbook();
  book.Write(source);
  int records = 0;
  op.onProgress = [&] { ++records; };
  ASSERT_TRUE(Convert()) << Report();
  EXPECT_EQ(records, 18);
  EXPECT_EQ(converter.TotalRecords(), 18);
  EXPECT_EQ(converter.TotalErrors(), 2);

  const std::string flight3 = "3, 2, 2007.08.17, , , , , <ERROR>, , , , , , , , , , , , , kurz, (BLOB), 3, , ";
  const std::string polar2 = "2, kaputt, , , <ERROR>, , , , , , , , , , , , ";
  std::vector<std::string> expected{
      "Converting Quillbar Database",
      " from : " + source.string(),
      " to   : " + destination,
      " dbms : SQLite",
      "",
      "begin 13.12.2026, 9:30:05",
      "",
      "database created",
      "",
      "copying table 'QBGLTYPE'...",
      "--- 2 records copied, no errors detected! ---",
      "",
      "copying table 'QBGLIDER'...",
      "--- 2 records copied, no errors detected! ---",
      "",
      "copying table 'QBPILOT'...",
      "--- 2 records copied, no errors detected! ---",
      "",
      "copying table 'QBCNTRY'...",
      "--- 3 records copied, no errors detected! ---",
      "",
      "copying table 'QBPLACE'...",
      "--- 2 records copied, no errors detected! ---",
      "",
      "copying table 'QBPOINT'...",
      "--- 2 records copied, no errors detected! ---",
      "",
      "copying table 'QBFLIGHT'...",
      " error on field(s) 'FLAMAX' of record '" + flight3 + "'",
      "*** 3 records copied, 1 ERRORS repaired! ***",
      "*** some data my be lost! ***",
      "",
      "copying table 'QBPOLAR'...",
      " error on field(s) 'PADATA' of record '" + polar2 + "'",
      "*** 2 records copied, 1 ERRORS repaired! ***",
      "*** some data my be lost! ***",
      "",
      "*** database copied, total 18 records recovered, 2 ERRORS repaired ***",
      "*** some data my be lost! ***",
      "",
      "END",
      "",
      "Report stored as '" + destination + ".txt'",
  };
  ASSERT_EQ(report.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == "END")
      EXPECT_TRUE(std::regex_match(report[i], std::regex(R"(end 13\.12\.2026, 9:30:05 \(\d+ms\))"))) << report[i];
    else
      EXPECT_EQ(report[i], expected[i]) << "line " << i + 1;
  }

  // The main program opens the file (adding its extra-data column) and
  // finds every record with every field; fields that could not be read
  // are empty, the rest of their records is kept.
  LogBookDbT logBook;
  logBook.OpenDatabase(destination);
  logBook.OpenTables();
  bool extData = false;
  for (const auto &c : logBook.db.TableColumns("QBFLIGHT")) extData = extData || c.name == "flExtData";
  EXPECT_TRUE(extData);
  logBook.Close();
  db::Database database;
  database.SetFileName(destination);
  database.Connect();
  for (const std::string &table : OldLogbookTables()) {
    SCOPED_TRACE(table);
    auto expect = ExpectedRows(book.Table(table));
    auto rows = Rows(database, table, book.Table(table).Fields());
    // The main program adds the reserved row 0 where its tables need one.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto &r) { return r[0] == "n:0"; }), rows.end());
    EXPECT_EQ(rows, expect);
  }
}

TEST_F(QBConvert, FieldsAreStoredByNameAndEveryFailureIsCountedWithItsRecord) {
  SampleOldLogbook().Write(source);
  // Glider types as an odd old table: a text where a number belongs, a
  // number too big for its column, a date, a field the new table lacks,
  // and a 45-character name that the log shortens (counted in characters).
  DbfWriter types({{"GTNR", 'C', 6},
                   {"GTNAME", 'C', 50},
                   {"GTABBR", 'D', 8},
                   {"GTVERS", 'N', 8},
                   {"GTCOLOUR", 'C', 10}});
  const std::string name45 = "Änderung des Gleitschirms mit Überlänge 12345";
  ASSERT_EQ(Utf8Chars(name45).size(), 45u);
  types.Add({Text("7"), Text(name45), Date(2007, 8, 15), Int(70000), Text("rot")});
  types.Add({Text("x1"), Text("Drachen"), Blank(), Int(2), Blank()});
  types.Write(source, "QBGLTYPE");
  ASSERT_TRUE(Convert()) << Report();

  EXPECT_TRUE(HasLine(report, " error on field(s) 'GTVERS, GTCOLOUR' of record "
                              "'7, Änderu...s mit Überlänge 12345, 2007.08.15, 70000<ERROR>, rot<ERROR>, '"));
  EXPECT_TRUE(HasLine(report, " error on field(s) 'GTNR, GTCOLOUR' of record 'x1<ERROR>, Drachen, , 2, <ERROR>, '"));
  EXPECT_TRUE(HasLine(report, "*** 2 records copied, 4 ERRORS repaired! ***"));
  EXPECT_TRUE(HasLine(report, "*** database copied, total 18 records recovered, 6 ERRORS repaired ***"));

  db::Database database;
  database.SetFileName(destination);
  database.Connect();
  auto rows = Rows(database, "QBGLTYPE", {{"GTNR", 'N', 0}, {"GTNAME", 'C', 0}, {"GTABBR", 'C', 0}, {"GTVERS", 'N', 0}});
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"n:7", "s:" + name45, "s:2007.08.15", ""},
                                                         {"", "s:Drachen", "", "n:2"}}));
}

// A record's log line shows each field with at most 30 characters, counted
// as characters, not bytes: 29 and 30 stay whole, 31 become head "..." tail.
TEST_F(QBConvert, AFieldOf30CharactersStaysWholeInTheLog) {
  SampleOldLogbook().Write(source);
  DbfWriter types({{"GTNR", 'C', 6}, {"GTNAME", 'C', 50}});
  const std::pair<const char *, const char *> rows[] = {
      {"ÄbcdefghijklmnopqrstuvwxyzÖ12", "ÄbcdefghijklmnopqrstuvwxyzÖ12"},
      {"ÄbcdefghijklmnopqrstuvwxyzÖ123", "ÄbcdefghijklmnopqrstuvwxyzÖ123"},
      {"ÄbcdefghijklmnopqrstuvwxyzÖ1234", "Äbcdef...klmnopqrstuvwxyzÖ1234"},
  };
  ASSERT_EQ(Utf8Chars(rows[1].first).size(), 30u);
  ASSERT_EQ(Utf8Chars(rows[2].second).size(), 30u);
  // A number that does not read puts the record's line into the log.
  for (const auto &[name, shown] : rows) types.Add({Text("x"), Text(name)});
  types.Write(source, "QBGLTYPE");
  ASSERT_TRUE(Convert()) << Report();
  for (const auto &[name, shown] : rows)
    EXPECT_TRUE(HasLine(report, std::string(" error on field(s) 'GTNR' of record 'x<ERROR>, ") + shown + ", '"))
        << name << "\n" << Report();
}

// A source table broken in one way or another: its copy fails with a clear
// line, the rows read before the failure stay, the other tables are copied
// and the summary says which table failed. A folder without the flight
// table, or whose flight table cannot be opened, holds no old log book: it
// is refused before anything is made, naming the file and why. Before, a
// flight table cut short or of garbage made a log book without flights.
struct BrokenCase {
  const char *name;
  void (*breakIt)(const fs::path &folder);
  // -2: the run is refused.
  int rowsKept;
  // Field errors repaired in all tables.
  int errors = 1;
  // A refused run: why the flight table cannot be read ("" for one missing).
  const char *why = "";
};

void Truncate(const fs::path &file, size_t size) {
  std::string bytes = ReadFileBytes(file);
  WriteFileBytes(file, bytes.substr(0, std::min(size, bytes.size())));
}

const BrokenCase kBroken[] = {
    {"missing", [](const fs::path &f) { fs::remove(f / "QBFLIGHT.DBF"); }, -2},
    {"cut short", [](const fs::path &f) { Truncate(f / "QBFLIGHT.DBF", 1000); }, -2, 1,
     "the file ends at 1000 bytes, but its 4 records of "},
    {"no table file", [](const fs::path &f) { WriteFileBytes(f / "QBFLIGHT.DBF", "just some text\r\n"); }, -2, 1,
     "the file has 16 bytes, too few for a dBase table header"},
    {"bad record mark",
     [](const fs::path &f) {
       // The third record (flight 3) starts with "X" instead of " " or "*".
       std::string bytes = ReadFileBytes(f / "QBFLIGHT.DBF");
       size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
       size_t size = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
       bytes[header + 2 * size] = 'X';
       WriteFileBytes(f / "QBFLIGHT.DBF", bytes);
     },
     1},
    // The rows are copied, each memo left empty is a field error (the four
    // of flights 1 and 3 beside FLAMAX), and the table fails.
    {"memo file missing", [](const fs::path &f) { fs::remove(f / "QBFLIGHT.DBT"); }, 3, 6},
};

TEST_F(QBConvert, ABrokenSourceTableIsReportedAndTheOthersAreCopied) {
  for (const BrokenCase &c : kBroken) {
    SCOPED_TRACE(c.name);
    fs::remove_all(source);
    fs::create_directory(source);
    SampleOldLogbook().Write(source);
    c.breakIt(source);
    converter.ClearLog();
    // Each from no log book; the report's folder stands.
    fs::remove_all(tmp / "new");
    fs::create_directory(tmp / "new");
    bool ok = Convert();
    if (c.rowsKept == -2) {
      EXPECT_FALSE(ok);
      if (*c.why == '\0') {
        EXPECT_TRUE(HasLine(report, "ERROR: The folder '" + source.string() +
                                        "' holds no old log book: its flight table QBFLIGHT.DBF is missing. Nothing "
                                        "was converted."))
            << Report();
      } else {
        const std::string head = "ERROR: The folder '" + source.string() +
                                 "' holds no old log book that can be read: its flight table '" +
                                 (source / "QBFLIGHT.DBF").string() + "' cannot be read: " + c.why;
        const std::string tail = ". Nothing was converted.";
        EXPECT_TRUE(std::any_of(report.begin(), report.end(), [&](const std::string &line) {
          return line.rfind(head, 0) == 0 && line.size() >= head.size() + tail.size() &&
                 line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
        })) << head
            << "\n"
            << Report();
      }
      EXPECT_FALSE(HasLine(report, "database created")) << Report();
      EXPECT_FALSE(fs::exists(destination));
      continue;
    }
    auto at = std::find(report.begin(), report.end(), "copying table 'QBFLIGHT'...");
    ASSERT_NE(at, report.end());
    EXPECT_FALSE(ok);
    auto failed = std::find(at, report.end(), "*** table copy FAILED! ***");
    ASSERT_NE(failed, report.end());
    ASSERT_NE(failed + 1, report.end());
    EXPECT_EQ((failed + 1)->rfind("ERROR: ", 0), 0u) << *(failed + 1);
    EXPECT_NE((failed + 1)->find("QBFLIGHT"), std::string::npos) << *(failed + 1);
    EXPECT_TRUE(HasLine(report, "copying table 'QBPOLAR'..."));
    EXPECT_EQ(converter.TotalRecords(), 15 + c.rowsKept);
    EXPECT_TRUE(HasLine(report, "*** database copied, 1 of 8 tables FAILED (QBFLIGHT), total " +
                                    std::to_string(15 + c.rowsKept) + " records recovered, " +
                                    std::to_string(c.errors) + " ERRORS repaired ***"))
        << Report();
    EXPECT_EQ(FlightsIn(destination), static_cast<size_t>(c.rowsKept));
  }
}

// A memo file zeroed behind its intact header, as a crash leaves it: its
// table fails as for a memo file cut short, the line naming the file, the
// first block that starts no value and how many values were lost; with no
// log book there the new one holds the rows without them, and the run is
// no whole one (Quillbar's setting is not changed by it). Before, each lost
// value was a repaired field error and the run was called whole.
TEST_F(QBConvert, AMemoFileDamagedInsideFailsItsTableCountingTheValuesLost) {
  const OldLogbook book = SampleOldLogbook();
  book.Write(source);
  const fs::path dbt = source / "QBFLIGHT.DBT";
  const std::string whole = ReadFileBytes(dbt);
  ASSERT_GT(whole.size(), 1024u);
  WriteFileBytes(dbt, whole.substr(0, 512) + std::string(whole.size() - 512, '\0'));
  fs::create_directory(tmp / "new");
  EXPECT_FALSE(Convert());
  EXPECT_FALSE(converter.WholeInPlace());
  const int values = book.Table("QBFLIGHT").MemoValues();
  ASSERT_GT(values, 2);
  const std::string blocks = std::to_string(whole.size() / 512);
  EXPECT_TRUE(HasLine(report, "ERROR: " + dbt.string() + ": the memo file is damaged inside: memo block 1, one of the " +
                                  blocks + " blocks its header counts, does not start a memo value; " +
                                  std::to_string(values) + " memo values could not be read"))
      << Report();
  EXPECT_TRUE(HasLine(report, "*** database copied, 1 of 8 tables FAILED (QBFLIGHT), total 18 records recovered, " +
                                  std::to_string(2 + values) + " ERRORS repaired ***"))
      << Report();
  EXPECT_EQ(FlightsIn(destination), 3u);

  // The whole file again: the run is whole.
  WriteFileBytes(dbt, whole);
  EXPECT_TRUE(Convert()) << Report();
  EXPECT_TRUE(converter.WholeInPlace());
}

TEST_F(QBConvert, AMissingSourceFolderFailsTheRunButTheReportIsWritten) {
  source = tmp / "nowhere";
  fs::create_directory(tmp / "new");
  EXPECT_FALSE(Convert());
  EXPECT_TRUE(HasLine(report, "*** database copy FAILED! ***"));
  EXPECT_TRUE(HasLine(report, "ERROR: The source folder '" + source.string() + "' does not exist."));
  EXPECT_FALSE(HasLine(report, "database created"));
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_EQ(report.back(), "Report stored as '" + destination + ".txt'");
}

TEST_F(QBConvert, TheOperationShowsTheTableItsRecordsAndTheFirstFailureOnce) {
  SampleOldLogbook().Write(source);
  fs::remove(source / "QBPOINT.DBF");
  fs::remove(source / "QBPOLAR.DBF");
  EXPECT_FALSE(Convert());
  EXPECT_EQ(op.Text(), "copying table 'QBPOLAR'...");
  EXPECT_EQ(op.steps, converter.TotalRecords());
  EXPECT_EQ(op.LastError().rfind("Table 'QBPOINT': ", 0), 0u) << op.LastError();
  EXPECT_TRUE(HasLine(report, "copying table 'QBPOLAR'...")) << "a failed table does not end the run";
}

// A cancel in the first table and in the last one (QBPOLAR, where the
// cancel used to be seen only by a next table that never came: the half
// log book was made and called "successfully copied").
TEST_F(QBConvert, ACancelEndsTheRunAfterTheRecordBeingCopied) {
  SampleOldLogbook().Write(source);
  const struct {
    const char *table;
    // Records copied when the cancel is seen: the first one of the table.
    long records;
  } cancels[] = {{"QBGLTYPE", 1}, {"QBPOLAR", 17}};
  for (const auto &c : cancels) {
    SCOPED_TRACE(c.table);
    fs::remove_all(tmp / "new");
    converter.ClearLog();
    op = RecordOperation();
    const std::string copying = std::string("copying table '") + c.table + "'...";
    // Cancelled from the first record of the table on.
    op.onProgress = [&] {
      if (op.cancelAfter < 0 && op.Text() == copying) op.cancelAfter = op.steps;
    };
    EXPECT_FALSE(Convert());
    EXPECT_EQ(converter.TotalRecords(), c.records);
    EXPECT_TRUE(HasLine(report, copying));
    const auto next = std::find(ConvCopyOrder().begin(), ConvCopyOrder().end(), c.table) + 1;
    if (next != ConvCopyOrder().end()) EXPECT_FALSE(HasLine(report, "copying table '" + *next + "'..."));
    EXPECT_TRUE(HasLine(report, "*** database copy FAILED! ***"));
    EXPECT_TRUE(HasLine(report, "ERROR: The conversion was cancelled."));
    for (const std::string &line : report) EXPECT_EQ(line.find("database copied"), std::string::npos) << line;
    EXPECT_EQ(op.LastError(), "") << "a cancel is no error to show";
    EXPECT_TRUE(HasLine(report, "No log book was made at '" + destination + "'."));
    EXPECT_FALSE(fs::exists(destination)) << "a log book of a cancelled run is no log book";
  }
}

TEST_F(QBConvert, TheDestinationFolderIsMadeOneLevelDeepOnly) {
  SampleOldLogbook().Write(source);
  destination = (tmp / "a" / "b" / "Quillbar.qbdb").string();
  fs::create_directory(tmp / "a");
  EXPECT_TRUE(converter.ConvertDatabase(source.string(), destination));
  EXPECT_TRUE(fs::exists(destination));

  destination = (tmp / "c" / "d" / "Quillbar.qbdb").string();
  // The report of a run whose folder cannot be made cannot go beside it.
  EXPECT_THROW(converter.ConvertDatabase(source.string(), destination), EConvReportError);
  EXPECT_FALSE(fs::exists(tmp / "c"));
  EXPECT_TRUE(HasLine(converter.LogLines(), "*** database copy FAILED! ***"));
}

TEST_F(QBConvert, ASecondRunIntoTheSameFileMakesTheTablesAnew) {
  SampleOldLogbook().Write(source);
  ASSERT_TRUE(Convert()) << Report();
  converter.ClearLog();
  // The user's mode stays with the name.
  fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  OldLogbook more = SampleOldLogbook();
  AddFlights(more, 2, 100);
  more.Write(source);
  ASSERT_TRUE(Convert()) << Report();
  EXPECT_EQ(converter.TotalRecords(), 20);
  db::Database database;
  database.SetFileName(destination);
  database.Connect();
  EXPECT_EQ(Rows(database, "QBCNTRY", {{"CNNR", 'N', 0}}).size(), 3u);
  EXPECT_EQ(Rows(database, "QBFLIGHT", {{"FLNR", 'N', 0}}),
            (std::vector<std::vector<std::string>>{{"n:1"}, {"n:3"}, {"n:4"}, {"n:101"}, {"n:102"}}));
  EXPECT_EQ(fs::status(destination).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderNames(tmp / "new"), (std::vector<std::string>{"Quillbar.qbdb", "Quillbar.qbdb.txt"}));
}

// A run that fails once it has begun the new log book (a cancel in the
// second table, the file size limit reached in the flights), or that is
// refused (a log book nobody may write, also for root), leaves the log
// book that stood there byte for byte as it was, with its mode, and
// neither a working file nor a journal beside it. The report says why and
// never that the database was copied. Before, the tables were dropped and
// made anew in the log book itself.
TEST_F(QBConvert, ARunThatFailsLeavesTheLogBookThereAsItWas) {
  const std::string leftAsItWas = "The log book '" + destination + "' was left as it was.";
  const fs::perms readWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  struct FailedRun {
    const char *name;
    std::function<void()> spoil;
    fs::perms mode;
    // The most a file may hold during the run; 0: no limit.
    rlim_t sizeLimit;
    // The lines the report must hold.
    std::vector<std::string> said;
    // Whether the first table was copied into the new log book first.
    bool copiedFirstTable;
  };
  const FailedRun runs[] = {
      {"cancelled in the second table", [&] { op = RecordOperation(); op.cancelAfter = 3; }, readWrite, 0,
       {"ERROR: The conversion was cancelled.", leftAsItWas}, true},
      // Before, the cancel was caught in the table and the half log book
      // took the name "successfully".
      {"cancelled in the last table",
       [&] {
         op = RecordOperation();
         op.onProgress = [&] {
           if (op.cancelAfter < 0 && op.Text() == "copying table 'QBPOLAR'...") op.cancelAfter = op.steps;
         };
       },
       readWrite, 0, {"copying table 'QBPOLAR'...", "ERROR: The conversion was cancelled.", leftAsItWas}, true},
      // Raised as the last table tells its last record copied: past the
      // check after every record, before the new log book takes the name.
      {"cancelled after the last record of the last table",
       [&] {
         op = RecordOperation();
         converter.onLine = [&](const std::string &line) {
           if (op.Text() == "copying table 'QBPOLAR'..." && line == "*** 2 records copied, 1 ERRORS repaired! ***")
             op.cancelAfter = op.steps;
         };
       },
       readWrite, 0,
       {"*** 2 records copied, 1 ERRORS repaired! ***", "ERROR: The conversion was cancelled.", leftAsItWas}, true},
      // Far above the tables made empty, far below the flights.
      {"the file size limit reached in the flights", [] {}, readWrite, 512 * 1024,
       {"ERROR: The new log book cannot be written: the file would be larger than the file system allows.",
        leftAsItWas},
       true},
      {"nobody may write the log book", [] {}, readOnly, 0,
       {"ERROR: The log book '" + destination + "' cannot be written: Permission denied."}, false},
  };
  for (const FailedRun &run : runs) {
    SCOPED_TRACE(run.name);
    converter.onLine = nullptr;
    fs::remove_all(tmp / "new");
    fs::remove_all(source);
    fs::create_directory(source);
    // The log book there: the sample's 3 flights; the source now has 60
    // more, of 20 KB each.
    SampleOldLogbook().Write(source);
    op = RecordOperation();
    converter.ClearLog();
    ASSERT_TRUE(Convert()) << Report();
    fs::permissions(destination, run.mode);
    OldLogbook more = SampleOldLogbook();
    AddFlights(more, 60, 20 * 1024);
    more.Write(source);
    run.spoil();
    const std::string before = ReadFileBytes(destination);
    converter.ClearLog();

    bool ok = true;
    if (run.sizeLimit > 0) {
      const std::string ran = RunWithFileSizeLimit(run.sizeLimit, [&] {
        return std::string(converter.ConvertDatabase(source.string(), destination, op) ? "ok" : "failed");
      });
      ASSERT_EQ(ran, "failed");
      ok = false;
      report = ReadLines(destination + ".txt");
    } else {
      ok = Convert();
    }

    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasLine(report, "*** database copy FAILED! ***")) << Report();
    for (const std::string &line : run.said) EXPECT_TRUE(HasLine(report, line)) << line << Report();
    for (const std::string &line : report) EXPECT_EQ(line.find("database copied"), std::string::npos) << line;
    EXPECT_EQ(HasLine(report, "--- 2 records copied, no errors detected! ---"), run.copiedFirstTable) << Report();
    EXPECT_TRUE(ReadFileBytes(destination) == before) << "the log book there changed";
    EXPECT_EQ(fs::status(destination).permissions() & fs::perms::mask, run.mode);
    EXPECT_EQ(FolderNames(tmp / "new"), (std::vector<std::string>{"Quillbar.qbdb", "Quillbar.qbdb.txt"}));
  }
}

// What may stand under the log book's name in place of a log book: a
// named pipe, socket or device (also behind a link) is refused before
// anything is written and stays as it was; a link to a log book elsewhere
// is followed, the book there replaced and the link kept; the user's own
// files beside the book, whose names look like ours, are not touched; a
// name of 240 bytes is written like any other.
TEST_F(QBConvert, WhatStandsUnderTheLogBooksNameIsKeptOrReplacedWhole) {
  using KindET = SpecialNodeT::KindET;
  // Each case from nothing: the sample old log book, no destination.
  auto fresh = [&] {
    fs::remove_all(tmp / "new");
    fs::remove_all(source);
    fs::create_directory(source);
    SampleOldLogbook().Write(source);
  };
  for (const KindET kind : {KindET::kFifo, KindET::kSocket, KindET::kDevice})
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(SpecialNodeT::CaseName(kind, throughLink));
      fresh();
      fs::create_directories(tmp / "new");
      SpecialNodeT node(tmp / "new" / (throughLink ? "node.qbdb" : "Quillbar.qbdb"), kind);
      if (!node.MadeOrSaySkipped()) continue;
      destination = node.Written(throughLink, tmp / "new" / "Quillbar.qbdb").string();
      converter.ClearLog();
      EXPECT_FALSE(Convert());
      EXPECT_TRUE(HasLine(report, "*** database copy FAILED! ***")) << Report();
      EXPECT_FALSE(HasLine(report, "database created")) << Report();
      EXPECT_TRUE(node.Unchanged());
      if (throughLink) EXPECT_TRUE(fs::is_symlink(destination));
      std::vector<std::string> names{"Quillbar.qbdb", "Quillbar.qbdb.txt"};
      if (throughLink) names.push_back("node.qbdb");
      EXPECT_EQ(FolderNames(tmp / "new"), names);
    }

  // A link to a log book on another disk, with the user's look-alike
  // files beside the book and beside the link.
  {
    SCOPED_TRACE("a link to a log book elsewhere");
    fresh();
    const fs::path elsewhere = tmp / "elsewhere" / "Book.qbdb";
    destination = elsewhere.string();
    ASSERT_TRUE(Convert()) << Report();
    ASSERT_EQ(FlightsIn(elsewhere), 3u);
    fs::create_directories(tmp / "new");
    fs::create_symlink(elsewhere, tmp / "new" / "Quillbar.qbdb");
    for (const fs::path &mine : {tmp / "elsewhere" / ".Book.qbdb.backup", tmp / "elsewhere" / "Book.qbdb.old",
                                 tmp / "new" / ".Quillbar.qbdb.backup", tmp / "new" / "Quillbar.qbdb-notes"})
      WriteFileBytes(mine.string(), "mine\n");
    OldLogbook more = SampleOldLogbook();
    AddFlights(more, 5, 100);
    more.Write(source);
    destination = (tmp / "new" / "Quillbar.qbdb").string();
    converter.ClearLog();
    ASSERT_TRUE(Convert()) << Report();
    EXPECT_TRUE(fs::is_symlink(destination));
    EXPECT_EQ(fs::read_symlink(destination), elsewhere);
    EXPECT_EQ(FlightsIn(elsewhere), 8u);
    EXPECT_EQ(FolderNames(tmp / "elsewhere"),
              (std::vector<std::string>{".Book.qbdb.backup", "Book.qbdb", "Book.qbdb.old", "Book.qbdb.txt"}));
    EXPECT_EQ(FolderNames(tmp / "new"), (std::vector<std::string>{".Quillbar.qbdb.backup", "Quillbar.qbdb",
                                                                  "Quillbar.qbdb-notes", "Quillbar.qbdb.txt"}));
    for (const fs::path &mine : {tmp / "elsewhere" / ".Book.qbdb.backup", tmp / "new" / "Quillbar.qbdb-notes"})
      EXPECT_EQ(ReadFileBytes(mine.string()), "mine\n") << mine;
  }
  // A name of 240 bytes, made and then replaced.
  {
    SCOPED_TRACE("a name of 240 bytes");
    fresh();
    destination = (tmp / "new" / (std::string(235, 'b') + ".qbdb")).string();
    converter.ClearLog();
    ASSERT_TRUE(Convert()) << Report();
    OldLogbook more = SampleOldLogbook();
    AddFlights(more, 2, 100);
    more.Write(source);
    converter.ClearLog();
    ASSERT_TRUE(Convert()) << Report();
    EXPECT_EQ(FlightsIn(destination), 5u);
    EXPECT_EQ(FolderNames(tmp / "new").size(), 2u) << "the book and its report, no working file";
  }
}

// Two conversions into one log book at the same moment, as two programs:
// each is either done or refused (the book open in the other), the book
// after them is a whole log book with every flight, and no working file or
// journal stays, however their steps meet. Repeated, so that they meet at
// other steps.
TEST_F(QBConvert, TwoRunsIntoOneLogBookAtOnceLeaveItWhole) {
  OldLogbook book = SampleOldLogbook();
  AddFlights(book, 20, 4 * 1024);
  book.Write(source);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(tmp / "new");
    if (round % 2 == 1) {
      // A log book stands there already.
      converter.ClearLog();
      ASSERT_TRUE(Convert()) << Report();
    }
    auto run = [&] {
      DbConverterCT mine;
      NullOperationCT quiet;
      return mine.ConvertDatabase(source.string(), destination, quiet) ? 0 : 1;
    };
    const std::vector<int> codes = RunWritersAtOnce({run, run});
    ASSERT_EQ(codes.size(), 2u);
    for (const int code : codes) EXPECT_TRUE(code == 0 || code == 1) << code;
    // Into a log book that stands there, each may find the other holding
    // it and be refused; with none there, nothing holds them.
    if (round % 2 == 0) EXPECT_NE(std::count(codes.begin(), codes.end(), 0), 0) << "one of them was done";
    EXPECT_EQ(FlightsIn(destination), 23u);
    EXPECT_EQ(FolderNames(tmp / "new"), (std::vector<std::string>{"Quillbar.qbdb", "Quillbar.qbdb.txt"}));
  }
}

TEST_F(QBConvert, AFileThatIsNoLogBookIsLeftAsItIs) {
  SampleOldLogbook().Write(source);
  fs::create_directory(tmp / "new");
  WriteFileBytes(destination, "my flight notes\n");
  EXPECT_FALSE(Convert());
  EXPECT_TRUE(HasLine(report, "*** database copy FAILED! ***"));
  EXPECT_EQ(ReadFileBytes(destination), "my flight notes\n");
}

TEST_F(QBConvert, ALogBookHeldOpenByQuillbarIsRefusedAndKept) {
  SampleOldLogbook().Write(source);
  fs::create_directory(tmp / "new");
  CreateEmptyLogBook(destination);
  // Quillbar's open log book: its connection holds the file exclusively.
  LogBookDbT running;
  running.OpenDatabase(destination);
  running.db.Execute("INSERT INTO QBPILOT (PINR, PILNAME) VALUES (5, 'Keller')");

  EXPECT_FALSE(Convert());
  EXPECT_TRUE(HasLine(report, "*** database copy FAILED! ***"));
  EXPECT_TRUE(HasLine(report, "ERROR: The log book '" + destination +
                                  "' is open in another program, probably Quillbar: close it there (or choose "
                                  "another destination) and start again. Nothing in it was changed."));
  EXPECT_FALSE(HasLine(report, "database created"));

  // Quillbar goes on with its log book as it was.
  running.db.Execute("INSERT INTO QBPILOT (PINR, PILNAME) VALUES (6, 'Graf')");
  running.Close();
  db::Database database;
  database.SetFileName(destination);
  database.Connect();
  EXPECT_EQ(Rows(database, "QBPILOT", {{"PINR", 'N', 0}, {"PILNAME", 'C', 0}}),
            (std::vector<std::vector<std::string>>{{"n:0", ""}, {"n:5", "s:Keller"}, {"n:6", "s:Graf"}}));
}

TEST_F(QBConvert, AReportThatCannotBeWrittenIsAnErrorAfterTheRun) {
  SampleOldLogbook().Write(source);
  fs::create_directories(destination + ".txt");  // a folder where the report belongs
  try {
    converter.ConvertDatabase(source.string(), destination);
    FAIL() << "no error";
  } catch (const EConvReportError &e) {
    EXPECT_NE(std::string(e.what()).find(destination + ".txt"), std::string::npos);
  }
  // The conversion itself was done.
  EXPECT_TRUE(HasLine(converter.LogLines(), "*** database copied, total 18 records recovered, 2 ERRORS repaired ***"));
}

// A named pipe, a socket or a device where the report belongs (or where a
// link of its name points) stays as it was: the report is refused with its
// name and what stands there, the new log book is made all the same, and
// nothing is written into the pipe or the device.
TEST_F(QBConvert, AReportOntoAPipeSocketOrDeviceIsRefusedNamingIt) {
  SampleOldLogbook().Write(source);
  fs::create_directory(tmp / "new");
  const fs::path reportName = destination + ".txt";
  const fs::path node = tmp / "new" / "node";
  using K = SpecialNodeT::KindET;
  const struct {
    K kind;
    const char *said;
  } kinds[] = {{K::kFifo, "it is a FIFO (named pipe), not a regular file"},
               {K::kSocket, "it is a socket, not a regular file"},
               {K::kDevice, "it is a device, not a regular file"}};
  for (const auto &k : kinds) {
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(SpecialNodeT::CaseName(k.kind, throughLink));
      SpecialNodeT made(throughLink ? node : reportName, k.kind);
      if (!made.MadeOrSaySkipped()) continue;
      if (throughLink) made.Written(true, reportName);
      // A reader at the other end: a writer that opens the pipe finds it and
      // goes on instead of waiting for one for ever.
      const int reader = k.kind == K::kFifo ? ::open(made.Path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
      std::string told = "no error";
      try {
        converter.ConvertDatabase(source.string(), destination);
      } catch (const EConvReportError &e) {
        told = e.what();
      }
      std::string inPipe;
      for (char c; reader >= 0 && ::read(reader, &c, 1) == 1;) inPipe += c;
      if (reader >= 0) ::close(reader);
      EXPECT_EQ(told, "The report '" + reportName.string() + "'" +
                          (throughLink ? " (a link to '" + node.string() + "')" : std::string()) +
                          " cannot be written: " + k.said + ".");
      EXPECT_EQ(inPipe, "");
      EXPECT_TRUE(made.Unchanged());
      EXPECT_TRUE(HasLine(converter.LogLines(), "*** database copied, total 18 records recovered, 2 ERRORS repaired ***"));
      converter.ClearLog();
      fs::remove(reportName);
    }
  }
}

TEST_F(QBConvert, TheSourceFolderIsOnlyRead) {
  SampleOldLogbook().Write(source);
  // What the old engine left behind looks like this; it is the user's
  // folder, so it stays.
  WriteFileBytes(source / "_QB0001.dbf", "temp");
  WriteFileBytes(source / "_notes.dbx", "mine");
  std::vector<std::string> before;
  for (const auto &e : fs::directory_iterator(source)) before.push_back(e.path().filename().string());
  ASSERT_TRUE(Convert()) << Report();
  std::vector<std::string> after;
  for (const auto &e : fs::directory_iterator(source)) after.push_back(e.path().filename().string());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
}

TEST(QBConvertLog, TextsWithLineBreaksBecomeSeveralLines) {
  DbConverterCT converter;
  std::vector<std::string> seen;
  converter.onLine = [&](const std::string &line) { seen.push_back(line); };
  converter.Log("*** table copy FAILED! ***\rERROR: x");
  converter.Log("a\r\nb\nc");
  converter.Log("");
  const std::vector<std::string> expected{"*** table copy FAILED! ***", "ERROR: x", "a", "b", "c", ""};
  EXPECT_EQ(converter.LogLines(), expected);
  EXPECT_EQ(seen, expected);
}

}  // namespace
