#include "DbfWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "TestSupport.h"

namespace qbtest {

namespace {

// Code points of 0x80..0x9F in code page 1252 (0 where it has none).
constexpr char32_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::string Shortest(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string FixedText(double v, int decimals) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) throw std::invalid_argument("number too long");
  return std::string(buf, r.ptr);
}

void PutLe16(std::string &s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void PutLe32(std::string &s, std::size_t at, std::uint32_t v) {
  PutLe16(s, at, v & 0xFFFF);
  PutLe16(s, at + 2, v >> 16);
}

int SlotLength(const DbfFieldSpec &f) {
  switch (f.type) {
    case 'M':
    case 'B':
    case 'G': return 10;
    case 'D': return 8;
    case 'L': return 1;
    default: return f.length;
  }
}

bool IsMemoType(char t) { return t == 'M' || t == 'B' || t == 'G'; }

}  // namespace

std::string Utf8To1252(const std::string &utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    std::size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else
      throw std::invalid_argument("no code page 1252 character in: " + utf8);
    if (i + n > utf8.size()) throw std::invalid_argument("broken UTF-8: " + utf8);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    auto hit = std::find(std::begin(k1252High), std::end(k1252High), cp);
    if (cp == 0 || hit == std::end(k1252High))
      throw std::invalid_argument("no code page 1252 character in: " + utf8);
    out += static_cast<char>(0x80 + (hit - std::begin(k1252High)));
  }
  return out;
}

std::string HexDigits(const std::string &bytes) {
  static const char *digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

DbfCell Blank() { return {}; }
DbfCell Text(const std::string &utf8) { return {false, Utf8To1252(utf8), utf8.empty() ? "" : "s:" + utf8}; }
DbfCell CodePageText(const std::string &bytes, const std::string &utf8) {
  return {false, bytes, "s:" + utf8};
}
DbfCell Int(long long v) { return {false, std::to_string(v), "n:" + std::to_string(v)}; }

DbfCell Real(double v, int decimals) {
  std::string text = FixedText(v, decimals);
  double back = 0;
  std::from_chars(text.data(), text.data() + text.size(), back);
  return {false, text, "n:" + Shortest(back)};
}

DbfCell Date(int year, int month, int day) {
  char text[16], expect[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  std::snprintf(expect, sizeof expect, "d:%04d-%02d-%02d", year, month, day);
  return {false, text, expect};
}

DbfCell Bool(bool v) { return {false, v ? "T" : "F", v ? "b:T" : "b:F"}; }
DbfCell MemoText(const std::string &utf8) {
  return {false, Utf8To1252(utf8), utf8.empty() ? "" : "s:" + utf8};
}
DbfCell Blob(const std::string &bytes) {
  return {false, bytes, bytes.empty() ? "" : "x:" + HexDigits(bytes)};
}
DbfCell Raw(const std::string &slot, const std::string &expect) { return {true, slot, expect}; }

DbfWriter::DbfWriter(std::vector<DbfFieldSpec> fields) : fields_(std::move(fields)) {
  for (const auto &f : fields_)
    if (f.name.empty() || f.name.size() > 10 || SlotLength(f) < 1 || SlotLength(f) > 255)
      throw std::invalid_argument("bad field " + f.name);
}

int DbfWriter::MemoValues() const {
  int count = 0;
  for (const Record &record : records_)
    for (std::size_t i = 0; i < record.cells.size() && !record.deleted; ++i)
      count += IsMemoType(fields_[i].type) && !record.cells[i].raw && !record.cells[i].bytes.empty();
  return count;
}

bool DbfWriter::HasMemo() const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [](const DbfFieldSpec &f) { return IsMemoType(f.type); });
}

void DbfWriter::Add(std::vector<DbfCell> cells, bool deleted) {
  if (cells.size() > fields_.size()) throw std::invalid_argument("more cells than fields");
  cells.resize(fields_.size());
  records_.push_back({std::move(cells), deleted});
}

void DbfWriter::AddNamed(const std::map<std::string, DbfCell> &cells, bool deleted) {
  std::vector<DbfCell> row(fields_.size());
  for (const auto &entry : cells) {
    const std::string &name = entry.first;
    auto it =
        std::find_if(fields_.begin(), fields_.end(), [&](const DbfFieldSpec &f) { return f.name == name; });
    if (it == fields_.end()) throw std::invalid_argument("no field " + name);
    row[static_cast<std::size_t>(it - fields_.begin())] = entry.second;
  }
  records_.push_back({std::move(row), deleted});
}

DbfWriter::Files DbfWriter::Build(const std::string &stem) const {
  const bool memo = HasMemo();
  const std::uint8_t ver = version ? version : (memo ? 0x8B : 0x03);
  const bool dbase3Memo = ver == 0x83 || memoKind == DbfMemoKind::DBase3;
  const std::uint32_t block = dbase3Memo ? 512 : blockSize;

  Files files;
  // Memo file header: next free block (0-3); dBase III: version 3 at 16;
  // dBase IV: the table's stem at 8-15 and the block size at 20-21.
  std::size_t headerLen =
      dbase3Memo ? 512 : ((std::max<std::uint32_t>(512, block) + block - 1) / block) * block;
  std::string &dbt = files.dbt;
  if (memo) {
    dbt.assign(headerLen, '\0');
    if (dbase3Memo) {
      dbt[16] = 0x03;
    } else {
      dbt.replace(8, std::min<std::size_t>(stem.size(), 8), stem.substr(0, 8));
      PutLe16(dbt, 20, block);
    }
  }
  auto addMemo = [&](const std::string &value) -> std::uint32_t {
    auto number = static_cast<std::uint32_t>(dbt.size() / block);
    if (dbase3Memo) {
      dbt += value;
      files.dbtNeeded = dbt.size() + 1;
      dbt += "\x1A\x1A";
    } else {
      std::string head("\xFF\xFF\x08\x00\0\0\0\0", 8);
      PutLe32(head, 4, static_cast<std::uint32_t>(value.size() + 8));
      dbt += head + value;
      files.dbtNeeded = dbt.size();
    }
    dbt.resize((dbt.size() + block - 1) / block * block, dbase3Memo ? '\x1A' : '\0');
    return number;
  };

  std::size_t recordSize = 1;
  for (const auto &f : fields_) recordSize += static_cast<std::size_t>(SlotLength(f));
  std::size_t headerSize = 32 + 32 * fields_.size() + 1;

  std::string &dbf = files.dbf;
  dbf.assign(32, '\0');
  dbf[0] = static_cast<char>(ver);
  dbf[1] = 107;  // last change 2007-08-15
  dbf[2] = 8;
  dbf[3] = 15;
  PutLe32(dbf, 4, static_cast<std::uint32_t>(records_.size()));
  PutLe16(dbf, 8, static_cast<unsigned>(headerSize));
  PutLe16(dbf, 10, static_cast<unsigned>(recordSize));
  dbf[29] = static_cast<char>(languageDriver);
  for (const auto &f : fields_) {
    std::string d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(SlotLength(f));
    d[17] = static_cast<char>(f.decimals);
    dbf += d;
  }
  dbf += '\x0D';

  for (const auto &rec : records_) {
    dbf += rec.deleted ? '*' : ' ';
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const DbfFieldSpec &f = fields_[i];
      const DbfCell &cell = rec.cells[i];
      auto len = static_cast<std::size_t>(SlotLength(f));
      std::string slot;
      if (cell.raw) {
        slot = cell.bytes.substr(0, len);
      } else if (IsMemoType(f.type)) {
        if (!cell.bytes.empty()) {
          std::string number = std::to_string(addMemo(cell.bytes));
          slot = std::string(len - number.size(), zeroPaddedPointers ? '0' : ' ') + number;
        }
      } else {
        if (cell.bytes.size() > len) throw std::invalid_argument("value too long for field " + f.name);
        bool rightAligned = f.type == 'N' || f.type == 'F';
        slot = rightAligned ? std::string(len - cell.bytes.size(), ' ') + cell.bytes : cell.bytes;
      }
      slot.resize(len, ' ');
      dbf += slot;
    }
  }
  if (endMark) dbf += '\x1A';
  if (memo) PutLe32(dbt, 0, static_cast<std::uint32_t>(dbt.size() / block));
  return files;
}

void DbfWriter::Write(const std::filesystem::path &folder, const std::string &stem, const std::string &dbfExt,
                      const std::string &dbtExt) const {
  Files files = Build(stem);
  WriteFileBytes(folder / (stem + dbfExt), files.dbf);
  if (HasMemo()) WriteFileBytes(folder / (stem + dbtExt), files.dbt);
}

}  // namespace qbtest
