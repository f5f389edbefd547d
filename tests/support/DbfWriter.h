// Test-side writer of dBase tables and memo files, for fixtures of the old
// log book and of the dBase reader's cases. Each cell carries, besides the
// bytes it writes, the value a reader should give back as a printable text
// (see DbfCell), so tests compare what was meant with what was read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qbtest {

struct DbfFieldSpec {
  std::string name;  // at most 10 characters
  char type;         // C N F D L M B G
  int length;        // ignored for M B G (10), D (8), L (1)
  int decimals = 0;
};

// One field of one record. `bytes` is the text of a C, N, F, D or L field
// (padded by the writer), the value of an M, B or G field (stored in the
// memo file), or, for a raw cell, the field's exact bytes in the record.
// `expect` is what the reader must give back: "" no value, "s:<UTF-8>" a
// text, "n:<shortest decimal>" a number ("12", "-3.5"),
// "d:YYYY-MM-DD" a date, "b:T" / "b:F" a logical, "x:<hex>" bytes, "!" a
// field error.
struct DbfCell {
  bool raw = false;
  std::string bytes;
  std::string expect;
};

// No value: a blank field.
DbfCell Blank();
// A text, given in UTF-8 and written in code page 1252 (Latin-1 letters and
// the euro sign). Throws std::invalid_argument for other characters.
DbfCell Text(const std::string &utf8);
// A text given as the bytes of the table's code page, and its UTF-8 form.
DbfCell CodePageText(const std::string &bytes, const std::string &utf8);
DbfCell Int(long long v);
// v written with `decimals` digits after the point; read back as the number
// that text stands for.
DbfCell Real(double v, int decimals);
DbfCell Date(int year, int month, int day);
DbfCell Bool(bool v);
// A memo field's text (UTF-8, written in 1252) and a binary field's bytes.
DbfCell MemoText(const std::string &utf8);
DbfCell Blob(const std::string &bytes);
// The field's exact bytes in the record (cut or blank-padded to its length)
// and what reading it gives ("!" for a field error).
DbfCell Raw(const std::string &slot, const std::string &expect);

// UTF-8 to code page 1252; throws std::invalid_argument for characters that
// code page lacks.
std::string Utf8To1252(const std::string &utf8);
// Lower-case hexadecimal digits of the bytes, no separators.
std::string HexDigits(const std::string &bytes);

enum class DbfMemoKind { DBase3, DBase4 };

class DbfWriter {
 public:
  explicit DbfWriter(std::vector<DbfFieldSpec> fields);

  // Header settings; the defaults make a level-5 table (0x8B when it has memo
  // fields, else 0x03) in code page 1252 (mark 0x57) with 512-byte blocks.
  std::uint8_t version = 0;  // 0: chosen from the fields as above
  std::uint8_t languageDriver = 0x57;
  DbfMemoKind memoKind = DbfMemoKind::DBase4;  // 0x83 tables always get DBase3
  std::uint16_t blockSize = 512;               // DBase4 only
  bool endMark = true;                         // 0x1A after the last record
  bool zeroPaddedPointers = false;             // memo pointers "0000000003"

  const std::vector<DbfFieldSpec> &Fields() const { return fields_; }

  // Adds a record; cells in field order (missing trailing cells are blank).
  void Add(std::vector<DbfCell> cells, bool deleted = false);
  // Adds a record from cells by field name; other fields are blank. Throws
  // std::invalid_argument for a name the table lacks.
  void AddNamed(const std::map<std::string, DbfCell> &cells, bool deleted = false);

  struct Record {
    std::vector<DbfCell> cells;
    bool deleted;
  };
  const std::vector<Record> &Records() const { return records_; }
  // The memo, binary and OLE values of the records not deleted (raw cells
  // not counted): what a reader seeks in the memo file.
  int MemoValues() const;

  struct Files {
    std::string dbf;
    std::string dbt;  // empty when the table has no memo fields
    // Bytes of the memo file a reader needs: the end of the last value (with
    // its first end mark in dBase III files); what follows is padding.
    std::size_t dbtNeeded = 0;
  };
  // The bytes of the table file (stem names the memo file in its header).
  Files Build(const std::string &stem = "TABLE") const;
  // Writes <folder>/<stem><dbfExt> and, with memo fields, <stem><dbtExt>.
  void Write(const std::filesystem::path &folder, const std::string &stem, const std::string &dbfExt = ".DBF",
             const std::string &dbtExt = ".DBT") const;

 private:
  bool HasMemo() const;
  std::vector<DbfFieldSpec> fields_;
  std::vector<Record> records_;
};

}  // namespace qbtest
