/*
 * Reads a dBase table file: the constructor checks the header and field list against the file's
 * size, then Next walks the records in buffered chunks while Value and SlotText cut one field's
 * bytes from the current record and turn them into a typed value. Memo, binary and OLE values are
 * fetched through a memo file that is opened only at the first non-zero block pointer. A memo file
 * that cannot be opened is remembered in memoFailure_, and memoLost_ counts each value lost to it.
 * Value and SlotText need a record made current by Next first.
 */
#include "platform/dbase/DbfTable.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "platform/dbase/DbfError.h"
#include "util/UNumText.h"

namespace qbdbase {

namespace {

// Each descriptor takes 32 bytes, so a header with n fields and the 0x0D end mark needs 32 + 32n +
// 1 bytes.
constexpr std::uint32_t kHeaderFixed = 32;
constexpr std::uint32_t kDescriptorSize = 32;
constexpr char kFieldListEnd = 0x0D;
// Records read from the file at a time.
constexpr std::uint32_t kBufferBytes = 64 * 1024;

// Little-endian: the bytes E8 03 give 0x03E8 = 1000.
std::uint32_t Le16(const unsigned char *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t Le32(const unsigned char *p) {
  return Le16(p) | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// ASCII only; bytes of other code pages are compared as they are.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

std::string_view TrimRight(std::string_view s) {
  // Blank-padded by dBase; some writers pad with NULs instead.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Only blanks are taken from the front; trailing blanks and NULs go through TrimRight.
std::string_view Trim(std::string_view s) {
  s = TrimRight(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Always two digits: 139 gives "0x8B", 5 gives "0x05".
std::string HexByte(unsigned v) {
  const char *digits = "0123456789ABCDEF";
  return std::string("0x") + digits[(v >> 4) & 15] + digits[v & 15];
}

bool IsKnownVersion(std::uint8_t v) {
  // 0x03 dBase III/IV/level 5 without memo, 0x83 dBase III with memo,
  // 0x8B dBase IV/level 5 with memo; some writers mark level-5 tables
  // without memo 0x05.
  return v == 0x03 || v == 0x05 || v == 0x83 || v == 0x8B;
}

// The length a field of this type must or may have; empty text when it fits.
std::string CheckFieldShape(DbfFieldType type, unsigned length, unsigned decimals) {
  switch (type) {
    case DbfFieldType::Character:
      if (length >= 1) return {};
      return "a text field needs at least 1 byte";
    case DbfFieldType::Numeric:
    case DbfFieldType::Float:
      if (length < 1 || length > 20) return "a number field has 1 to 20 bytes, not " + std::to_string(length);
      if (decimals >= length)
        return "a number field of " + std::to_string(length) + " bytes cannot have " +
               std::to_string(decimals) + " decimals";
      return {};
    case DbfFieldType::Date:
      if (length == 8) return {};
      return "a date field has 8 bytes, not " + std::to_string(length);
    case DbfFieldType::Logical:
      if (length == 1) return {};
      return "a logical field has 1 byte, not " + std::to_string(length);
    case DbfFieldType::Memo:
    case DbfFieldType::Binary:
    case DbfFieldType::General:
      if (length == 10) return {};
      return "a memo field has 10 bytes, not " + std::to_string(length);
  }
  // Reached only by a value outside the enumerators, which ReadHeader never builds because
  // IsFieldType screens the type letter first.
  return "unknown type";
}

// The eight letters of DbfFieldType, so the cast in ReadHeader always yields a named enumerator.
bool IsFieldType(unsigned char c) {
  return c == 'C' || c == 'N' || c == 'F' || c == 'D' || c == 'L' || c == 'M' || c == 'B' || c == 'G';
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; Value checks the month before it calls this.
  return (m == 2 && IsLeapYear(y)) ? 29 : days[m - 1];
}

}  // namespace

std::filesystem::path FindFileNoCase(const std::filesystem::path &folder, std::string_view name) {
  std::error_code ec;
  std::filesystem::path exact = folder / std::string(name);
  // An exact regular file is taken without scanning the folder.
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  std::vector<std::filesystem::path> files, others;
  // A folder that cannot be listed ends the loop, and the result is then empty unless the exact
  // path matched.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!EqualNoCase(it->path().filename().string(), name)) continue;
    std::error_code kind;
    (it->is_regular_file(kind) ? files : others).push_back(it->path());
  }
  // The smallest path wins, so the choice does not depend on the order in which the directory is
  // listed.
  if (!files.empty()) return *std::min_element(files.begin(), files.end());
  if (std::find(others.begin(), others.end(), exact) != others.end()) return exact;
  if (!others.empty()) return *std::min_element(others.begin(), others.end());
  return {};
}

// The kind text starts the reason of every open failure.
DbfTable::DbfTable(const std::filesystem::path &file) : file_(file, "the table file") { ReadHeader(); }

DbfTable DbfTable::Open(const std::filesystem::path &folder, std::string_view name) {
  std::string fileName = std::string(name) + ".dbf";
  std::filesystem::path path = FindFileNoCase(folder, fileName);
  if (path.empty()) throw EDbfError(folder / fileName, "the table file does not exist");
  return DbfTable(path);
}

void DbfTable::ReadHeader() {
  // 03 | yy mm dd | record count (4) | header size (2) | record size (2) |
  // ... | 29: language driver | ... then 32-byte field descriptors, 0x0D.
  unsigned char head[kHeaderFixed];
  // Checked before the read so the message gives the real size instead of a generic range error.
  if (file_.Size() < kHeaderFixed)
    throw EDbfError(
        Path(), "the file has " + std::to_string(file_.Size()) + " bytes, too few for a dBase table header");
  file_.ReadAt(0, head, sizeof head, "the table header");
  version_ = head[0];
  if (!IsKnownVersion(version_))
    throw EDbfError(Path(),
                    "the version byte " + HexByte(version_) + " marks no dBase III, IV or level-5 table");
  recordCount_ = Le32(head + 4);
  headerSize_ = Le16(head + 8);
  recordSize_ = Le16(head + 10);
  decoder_ = DbfTextDecoder(CodePageOfLanguageDriver(head[29]));

  // 32 + 32 + 1 = 65 bytes is the least that holds one field and the end mark.
  if (headerSize_ < kHeaderFixed + kDescriptorSize + 1)
    throw EDbfError(Path(), "the header size " + std::to_string(headerSize_) + " leaves no room for a field");
  std::string descriptors = file_.ReadAt(kHeaderFixed, headerSize_ - kHeaderFixed, "the field list");

  std::uint32_t offset = 1;  // byte 0 of a record is the deleted mark
  std::size_t pos = 0;
  bool ended = false;
  while (pos < descriptors.size()) {
    if (descriptors[pos] == kFieldListEnd) {
      ended = true;
      break;
    }
    // The loop ends with ended still false, so the missing end mark is reported below.
    if (descriptors.size() - pos < kDescriptorSize) break;  // a descriptor cut by the header's end
    const auto *d = reinterpret_cast<const unsigned char *>(descriptors.data() + pos);
    // name (11, NUL-padded) | type | address (4, unused) | length | decimals | ...
    std::string name(reinterpret_cast<const char *>(d), 11);
    // find gives npos for a full 11-byte name, and min then keeps all 11 bytes.
    name.resize(std::min(name.find('\0'), name.size()));
    std::string where = "field " + std::to_string(fields_.size() + 1);
    if (name.empty()) throw EDbfError(Path(), where + " has no name");
    for (char c : name)
      if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F)
        throw EDbfError(Path(), where + " has a garbled name");
    if (!IsFieldType(d[11]))
      throw EDbfError(Path(), "field " + name + " has the unknown type " + HexByte(d[11]));
    // Offsets build up from byte 1: fields C(10) and N(5) get offsets 1 and 11, and offset ends at
    // 16.
    DbfField field{name, static_cast<DbfFieldType>(d[11]), d[16], d[17], offset};
    if (std::string shape = CheckFieldShape(field.type, field.length, field.decimals); !shape.empty())
      throw EDbfError(Path(), "field " + name + ": " + shape);
    offset += field.length;
    fields_.push_back(std::move(field));
    pos += kDescriptorSize;
  }
  if (!ended)
    throw EDbfError(Path(), "the field list has no end mark (0x0D) within the header's " +
                                std::to_string(headerSize_) + " bytes");
  if (fields_.empty()) throw EDbfError(Path(), "the table has no fields");
  // Extra bytes after the last field are allowed; fewer bytes are not.
  if (recordSize_ < offset)
    throw EDbfError(Path(), "the record size " + std::to_string(recordSize_) + " is smaller than the " +
                                std::to_string(offset) + " bytes of the fields");

  // Computed in 64 bits because up to 2^32-1 records of up to 65535 bytes would overflow 32 bits.
  // Example: a header of 129 bytes and 1000 records of 100 bytes need 100129 bytes.
  std::uint64_t needed =
      static_cast<std::uint64_t>(headerSize_) + static_cast<std::uint64_t>(recordCount_) * recordSize_;
  // Once this passes, every record range that FillBuffer asks for lies inside the file.
  if (needed > file_.Size())
    throw EDbfError(Path(), "the file ends at " + std::to_string(file_.Size()) + " bytes, but its " +
                                std::to_string(recordCount_) + " records of " + std::to_string(recordSize_) +
                                " bytes need " + std::to_string(needed));

  bool hasMemo = std::any_of(fields_.begin(), fields_.end(), [](const DbfField &f) {
    return f.type == DbfFieldType::Memo || f.type == DbfFieldType::Binary || f.type == DbfFieldType::General;
  });
  if (hasMemo) {
    // 0x8B has bit 0x08 set and gives DBase4; 0x83 gives DBase3; 0x03 and 0x05 with memo fields
    // leave the layout to be detected.
    memoLayout_ = (version_ & 0x08)   ? DbfMemoLayout::DBase4
                  : (version_ & 0x80) ? DbfMemoLayout::DBase3
                                      : DbfMemoLayout::Detect;
    // Empty when nothing matches; ReadMemo then reports the missing file only when a non-zero
    // pointer is read.
    memoPath_ = FindFileNoCase(Path().parent_path(), Path().stem().string() + ".dbt");
  }
}

int DbfTable::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (EqualNoCase(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

void DbfTable::FillBuffer() {
  // recordSize_ is at least 2 here, because ReadHeader requires it to cover the mark byte and at
  // least one field. Records of 100 bytes give 655 per chunk; records above 64 KiB give 1.
  std::uint32_t perBuffer = std::max<std::uint32_t>(1, kBufferBytes / recordSize_);
  bufferFirst_ = current_;
  // Never reads past the last record: with 1000 records and current_ 700, min(655, 301) = 301.
  bufferCount_ = std::min(perBuffer, recordCount_ - current_ + 1);
  // Record numbers are 1-based: record 3 of 100 bytes after a 129-byte header starts at 129 + 2 *
  // 100 = 329.
  std::uint64_t offset = headerSize_ + static_cast<std::uint64_t>(current_ - 1) * recordSize_;
  buffer_ = file_.ReadAt(offset, static_cast<std::size_t>(bufferCount_) * recordSize_,
                         "record " + std::to_string(current_));
}

bool DbfTable::Next() {
  while (!atEnd_) {
    // An empty table ends at the first call; current_ set one past the last keeps RecordNumber
    // beyond every record.
    if (current_ >= recordCount_) {
      atEnd_ = true;
      current_ = recordCount_ + 1;
      break;
    }
    ++current_;
    // bufferCount_ is 0 before the first fill, so the first record always triggers a read.
    if (current_ < bufferFirst_ || current_ >= bufferFirst_ + bufferCount_ || bufferCount_ == 0) FillBuffer();
    char mark = buffer_[static_cast<std::size_t>(current_ - bufferFirst_) * recordSize_];
    if (mark == ' ') return true;
    // Deleted records are skipped without being counted as values.
    if (mark == '*') continue;
    throw EDbfError(Path(), "record " + std::to_string(current_) + " starts with " +
                                HexByte(static_cast<unsigned char>(mark)) +
                                " instead of a blank or the deleted mark");
  }
  return false;
}

std::string_view DbfTable::Slot(std::size_t i) const {
  if (i >= fields_.size()) throw std::out_of_range("DbfTable: field index out of range");
  // Before the first Next current_ is 0, and after the end the buffer no longer holds the record.
  if (current_ == 0 || atEnd_) throw std::out_of_range("DbfTable: no current record");
  const DbfField &f = fields_[i];
  // The position inside the chunk: the record's index in the buffer times the record size, plus
  // the field's offset.
  std::size_t start = static_cast<std::size_t>(current_ - bufferFirst_) * recordSize_ + f.offset;
  return std::string_view(buffer_).substr(start, f.length);
}

std::string DbfTable::SlotText(std::size_t i) const { return decoder_.Decode(TrimRight(Slot(i))); }

// The error carries the record number as well as the field name, so the record can be found in the
// file.
void DbfTable::FieldError(const DbfField &field, const std::string &reason) const {
  throw EDbfFieldError(Path(), current_, field.name, reason);
}

DbfValue DbfTable::Value(std::size_t i) const {
  std::string_view slot = Slot(i);
  const DbfField &f = fields_[i];
  switch (f.type) {
    case DbfFieldType::Character: {
      std::string_view text = TrimRight(slot);
      if (text.empty()) return std::monostate{};
      return decoder_.Decode(text);
    }
    case DbfFieldType::Numeric:
    case DbfFieldType::Float: {
      // "   12", "  -3.50", blank for no value; dBase writes "****" when a
      // number did not fit.
      std::string_view text = Trim(slot);
      if (text.empty()) return std::monostate{};
      bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
      });
      // Only N fields without decimals and with no point in the text become integers; when
      // ParseIntDot yields nothing, the text is tried as a floating number below.
      if (plain && f.type == DbfFieldType::Numeric && f.decimals == 0 &&
          text.find('.') == std::string_view::npos) {
        if (auto v = ParseIntDot(text)) return static_cast<std::int64_t>(*v);
      }
      std::optional<double> v = plain ? ParseFloatDot(text) : std::nullopt;
      // Text with any other character, such as "****", fails here.
      if (!v) FieldError(f, "\"" + std::string(text) + "\" is no number");
      return *v;
    }
    case DbfFieldType::Date: {
      // "20070815"; blank or "00000000" for no date.
      std::string_view text = Trim(slot);
      if (text.empty() || text == "00000000") return std::monostate{};
      bool digits = text.size() == 8 &&
                    std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (digits) {
        auto num = [&](std::size_t at, std::size_t n) {
          int v = 0;
          for (std::size_t k = at; k < at + n; ++k) v = v * 10 + (text[k] - '0');
          return v;
        };
        // "20070815" gives 2007, 8, 15; "20070230" is rejected below because February 2007 has 28
        // days.
        DbfDate d{num(0, 4), num(4, 2), num(6, 2)};
        // The month is checked before DaysInMonth, which needs 1 to 12; the && stops early.
        if (d.year >= 1 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
            d.day <= DaysInMonth(d.year, d.month))
          return d;
      }
      FieldError(f, "\"" + std::string(text) + "\" is no date");
    }
    case DbfFieldType::Logical: {
      // A logical field is always 1 byte long, so slot[0] exists.
      switch (slot[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y': return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n': return false;
        case '?':
        case ' ':
        case '\0': return std::monostate{};
        default: FieldError(f, HexByte(static_cast<unsigned char>(slot[0])) + " is no logical value");
      }
    }
    case DbfFieldType::Memo:
    case DbfFieldType::Binary:
    case DbfFieldType::General: {
      std::string bytes = ReadMemo(f, slot);
      if (bytes.empty()) return std::monostate{};
      // Only M is decoded from the code page; B and G stay raw bytes.
      if (f.type == DbfFieldType::Memo) return decoder_.Decode(bytes);
      return DbfBytes{std::move(bytes)};
    }
  }
  return std::monostate{};
}

std::string DbfTable::ReadMemo(const DbfField &field, std::string_view slot) const {
  // "0000000012" or "        12": block number; blank or 0 for no value.
  std::string_view text = Trim(slot);
  if (text.empty()) return {};
  std::uint64_t block = 0;
  // The slot is 10 bytes, so at most 9999999999 is built, which fits 64 bits; anything beyond 32
  // bits is rejected after the loop.
  for (char c : text) {
    if (c < '0' || c > '9') FieldError(field, "\"" + std::string(text) + "\" is no memo block number");
    block = block * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // A pointer of all zeros means no value, the same as a blank one.
  if (block == 0) return {};
  if (block > 0xFFFFFFFFu) FieldError(field, "the memo block number " + std::string(text) + " is too large");
  if (!memo_) {
    // Opened once: a memo file that cannot be opened fails every value.
    if (memoFailure_) {
      ++memoLost_;
      FieldError(field, memoFailure_->what());
    }
    try {
      // The error names the expected path built from the table's stem, since memoPath_ holds
      // nothing to name.
      if (memoPath_.empty())
        throw EDbfError(Path().parent_path() / (Path().stem().string() + ".dbt"), "the memo file does not exist");
      memo_.emplace(memoPath_, memoLayout_);
    } catch (const EDbfError &e) {
      memoFailure_.emplace(e);
      ++memoLost_;
      FieldError(field, e.what());
    }
  }
  try {
    // The cast is exact because the block number was checked against 32 bits above.
    return memo_->Read(static_cast<std::uint32_t>(block));
  } catch (const EDbfMemoFileError &e) {
    // A fault of the memo file as a whole: only the first one is kept, but each value it costs is
    // counted.
    if (!memoFailure_) memoFailure_.emplace(e.File(), e.FileReason());
    ++memoLost_;
    FieldError(field, e.what());
  } catch (const EDbfError &e) {
    FieldError(field, e.what());
  }
}

}  // namespace qbdbase
