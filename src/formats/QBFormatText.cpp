/*
 * Converts between code page 1252 and UTF-8 through the 32-entry table of the bytes 0x80..0x9F.
 * The decoding of file text and the accent folding are built on that conversion. The rest are
 * small locale-free helpers: line splitting into views of the given text, number formatting and
 * rounding, ASCII comparison and a position check.
 */
#include "formats/QBFormatText.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/UStrLib.h"
#include "util/UUtf8.h"

namespace {

// Unicode code points of the bytes 0x80..0x9F in code page 1252; 0 where
// the byte is unassigned (it then stands for the character of its value).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes. Its callers pass a byte value or a table entry, so no code point
// needs four. Example: 0xFC gives 0xC3 0xBC.
void AppendUtf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point of the UTF-8 sequence at s[i] and its length; a broken
// sequence gives its first byte alone as U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t i, std::size_t &len) {
  const auto b = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b < 0x80) return b;
  // A continuation byte (0x80..0xBF) in first place gets need 0. len stays 1 on every failure, so
  // the caller steps one byte and each following stray byte gives its own U+FFFD.
  std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (need == 0 || i + need > s.size()) return 0xFFFD;
  // The mask keeps the lead byte's payload bits (0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes). For
  // example, C3 BC gives (0x03 << 6) | 0x3C = 0xFC.
  char32_t c = b & (0x3F >> (need - 1));
  for (std::size_t k = 1; k < need; ++k) {
    const auto f = static_cast<unsigned char>(s[i + k]);
    if ((f & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (f & 0x3F);
  }
  len = need;
  return c;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0)
      AppendUtf8(out, kCp1252High[b - 0x80]);
    else
      AppendUtf8(out, b);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    const char32_t c = NextCodePoint(s, i, len);
    i += len;
    // ASCII and U+00A0..U+00FF are their own byte. Anything else is searched in the table, where
    // an unassigned slot stands for its own byte. A U+FFFD from a broken sequence matches no slot
    // and becomes "?".
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kCp1252High[k] == c || (kCp1252High[k] == 0 && c == char32_t(0x80 + k))) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

std::string DecodeFileText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // A single invalid sequence anywhere makes the whole text be read as code page 1252.
  if (FindInvalidUtf8(bytes) == std::string_view::npos) return std::string(bytes);
  return Cp1252ToUtf8(bytes);
}

std::string FoldAccentsUtf8(std::string_view s, int maxLen) {
  // Cut by characters first, so a name is never cut inside a letter.
  std::string head = maxLen > 0 ? Utf8Prefix(s, static_cast<std::size_t>(maxLen)) : std::string(s);
  return Cp1252ToUtf8(FoldAccents(Utf8ToCp1252(head), 0));
}

std::vector<TextLineT> SplitTextLines(std::string_view text) {
  std::vector<TextLineT> lines;
  std::size_t at = 0, number = 0;
  while (at < text.size()) {
    // CR LF is one line end, but LF CR is two: "a\n\rb" gives "a", "" and "b". The views point
    // into text, which must outlive the lines.
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back({++number, text.substr(at, end - at)});
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

std::string FloatToG15(double v) {
  if (v == 0) return "0";  // also -0
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return std::string(buf, r.ptr);
}

int RoundToIntClamped(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  // The int limits convert to double exactly, so 3e9 gives INT_MAX. std::round takes 2.5 to 3 and
  // -2.5 to -3.
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool IsWgsPosition(double lon, double lat) {
  return std::isfinite(lon) && std::isfinite(lat) && std::fabs(lon) <= 180 && std::fabs(lat) <= 90;
}
