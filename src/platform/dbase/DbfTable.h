// Reader of dBase tables (.dbf, dBase III, IV and level-5 files) with their
// memo files (.dbt): the field list, and the records one after the other with
// deleted records skipped. Texts are decoded from the table's code page to
// UTF-8; every offset and length taken from a file is checked against the
// file's size first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/dbase/DbfCodePage.h"
#include "platform/dbase/DbfError.h"
#include "platform/dbase/DbfMemoFile.h"
#include "platform/dbase/DbfRawFile.h"

namespace qbdbase {

// Field types: the type letter of the field descriptor.
enum class DbfFieldType : char {
  Character = 'C',  // text, blank-padded
  Numeric = 'N',    // number as text, right-aligned
  Float = 'F',      // number as text, right-aligned
  Date = 'D',       // "YYYYMMDD"
  Logical = 'L',    // T/Y or F/N, "?" or blank unknown
  Memo = 'M',       // text in the memo file
  Binary = 'B',     // bytes in the memo file (level 5)
  General = 'G',    // OLE object bytes in the memo file (level 5)
};

struct DbfField {
  std::string name;  // upper case as stored, e.g. "FLNR"
  DbfFieldType type;
  std::uint8_t length;    // bytes in the record
  std::uint8_t decimals;  // digits after the point (N, F)
  std::uint32_t offset;   // first byte in the record (the deleted mark is byte 0)
};

struct DbfDate {
  int year;
  int month;  // 1..12
  int day;    // 1..31
  bool operator==(const DbfDate &) const = default;
};

// Raw bytes of a binary or OLE field.
struct DbfBytes {
  std::string bytes;
  bool operator==(const DbfBytes &) const = default;
};

// The value of one field: monostate for an empty (blank) field, std::string
// for C and M (UTF-8), std::int64_t for N without decimals, double for F and
// N with decimals (or a fraction), DbfDate, bool for L, DbfBytes for B and G.
using DbfValue = std::variant<std::monostate, std::string, std::int64_t, double, DbfDate, bool, DbfBytes>;

// The file `name` in folder whose name equals name without regard to case
// ("qbflight.DBF" for "QBFLIGHT.dbf"); a regular file wins over anything
// else of the name (a folder, a FIFO), an exact match over others, else the
// first in name order. Whatever stands under the name is found, so that its
// opening can say what it is. Empty when there is none.
std::filesystem::path FindFileNoCase(const std::filesystem::path &folder, std::string_view name);

class DbfTable {
 public:
  // Opens the table file and reads its header and field list. Throws
  // EDbfError naming the file when it cannot be opened ("the table file
  // cannot be opened: it is a folder, not a file"), has a version this
  // reader does not know (0x03, 0x05, 0x83 and 0x8B are known), a broken
  // header or field list, or ends before its last record.
  explicit DbfTable(const std::filesystem::path &file);

  // Opens the table `name` (without extension, e.g. "QBFLIGHT") in folder,
  // matching "<name>.dbf" without regard to case. Throws EDbfError naming
  // the path when no such file exists.
  static DbfTable Open(const std::filesystem::path &folder, std::string_view name);

  const std::filesystem::path &Path() const { return file_.Path(); }
  std::uint8_t Version() const { return version_; }
  // The Windows code page the texts are decoded from.
  int CodePage() const { return decoder_.CodePage(); }
  const std::vector<DbfField> &Fields() const { return fields_; }
  // Index of the field with that name (without regard to case), or -1.
  int FieldIndex(std::string_view name) const;
  // Records in the file, deleted ones included.
  std::uint32_t RecordCount() const { return recordCount_; }
  // The memo file, or empty when the table has no memo fields or nothing
  // stands under its name (then reading a non-empty memo field fails).
  const std::filesystem::path &MemoPath() const { return memoPath_; }
  // Why the memo file as a whole could not be read, once a value was
  // sought in it: it is missing, no regular file, cannot be opened, has a
  // garbled header, ends before a value its header counts (cut short), is
  // damaged inside (a block its header counts starts no value, or a value
  // there does not end where its length says; see DbfMemoFile::Read) or
  // the system's read failed; the error names the memo file and tells the
  // first fault found. Null while every value failed for its own pointer
  // only. Either way each value that could not be read fails its field
  // (see Value), and the values the file still holds are read.
  const EDbfError *MemoFileError() const { return memoFailure_ ? &*memoFailure_ : nullptr; }
  // The values sought so far that could not be read for the memo file's
  // fault (those that failed for their own pointer not counted).
  std::uint32_t MemoValuesLost() const { return memoLost_; }

  // Moves to the next record that is not deleted. False at the end (and
  // then for good). Throws EDbfError when a record's first byte is neither
  // the blank nor the deleted mark "*" (the file is not what its header says).
  bool Next();
  // 1-based number of the current record in the file (deleted ones counted);
  // 0 before the first Next().
  std::uint32_t RecordNumber() const { return current_; }

  // The value of field i (index into Fields()) of the current record. Throws
  // EDbfFieldError when the field's bytes are no value of its type or its
  // memo cannot be read; std::out_of_range for a bad index or no record.
  DbfValue Value(std::size_t i) const;

  // The field's bytes in the record, decoded, trailing blanks removed
  // ("   12" for N, "0000000012" for a memo pointer); never fails for a
  // valid index.
  std::string SlotText(std::size_t i) const;

 private:
  void ReadHeader();
  void FillBuffer();
  std::string_view Slot(std::size_t i) const;
  std::string ReadMemo(const DbfField &field, std::string_view slot) const;
  [[noreturn]] void FieldError(const DbfField &field, const std::string &reason) const;

  DbfRawFile file_;
  std::uint8_t version_ = 0;
  std::uint32_t recordCount_ = 0;
  std::uint32_t headerSize_ = 0;
  std::uint32_t recordSize_ = 0;
  std::vector<DbfField> fields_;
  DbfTextDecoder decoder_{1252};
  std::filesystem::path memoPath_;
  DbfMemoLayout memoLayout_ = DbfMemoLayout::DBase3;
  mutable std::optional<DbfMemoFile> memo_;
  mutable std::optional<EDbfError> memoFailure_;
  mutable std::uint32_t memoLost_ = 0;

  // Records current_ .. are read in chunks into buffer_.
  std::uint32_t current_ = 0;
  std::uint32_t bufferFirst_ = 0;  // 1-based number of the buffer's first record
  std::uint32_t bufferCount_ = 0;
  std::string buffer_;
  bool atEnd_ = false;
};

}  // namespace qbdbase
