// The code page of a dBase table (its language driver byte at offset 29) and
// the decoding of its single- and double-byte texts to UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qbdbase {

// The Windows code page number that a table's language driver byte names
// (0x03 -> 1252, 0x57 -> 1252, 0x01 -> 437, 0x02 -> 850, 0xC8 -> 1250, ...).
// 0 (no mark, as the old log book's tables were written) and unknown marks
// give 1252, the ANSI code page the old program wrote its tables in.
int CodePageOfLanguageDriver(std::uint8_t mark);

// True when the code page is one of those CodePageOfLanguageDriver returns,
// i.e. one a DbfTextDecoder can decode.
bool IsKnownCodePage(int codePage);

// Decodes texts of one code page to UTF-8. Undecodable bytes never stop a
// text: in single-byte code pages an unassigned byte becomes the character
// with the byte's value (0x81 in 1252 gives U+0081, as Windows reads it), in
// double-byte code pages a broken sequence becomes U+FFFD.
class DbfTextDecoder {
 public:
  // codePage: a Windows code page number; unknown numbers decode as 1252.
  explicit DbfTextDecoder(int codePage);
  ~DbfTextDecoder();
  DbfTextDecoder(DbfTextDecoder &&) noexcept;
  DbfTextDecoder &operator=(DbfTextDecoder &&) noexcept;

  int CodePage() const { return codePage_; }
  // The UTF-8 form of bytes ("\xE4" in 1252 gives "ä", in 850 "õ").
  std::string Decode(std::string_view bytes) const;

 private:
  struct Converter;
  int codePage_;
  bool singleByte_;
  std::unique_ptr<Converter> converter_;
};

}  // namespace qbdbase
