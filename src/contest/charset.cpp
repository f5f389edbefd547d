#include "charset.h"

namespace hm {

namespace {
// Length of the valid UTF-8 sequence at `pos` and its code point; 0 when the
// bytes there are not one.
std::size_t Utf8Sequence(std::string_view text, std::size_t pos, char32_t &cp) {
  unsigned char c = static_cast<unsigned char>(text[pos]);
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || pos + len > text.size()) return 0;
  cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(text[pos + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not valid UTF-8.
  static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}
}  // namespace

std::string SingleByteToUtf8(std::string_view bytes) {
  char32_t cp = 0;
  bool valid = true;
  for (std::size_t i = 0; i < bytes.size() && valid;) {
    std::size_t len = Utf8Sequence(bytes, i, cp);
    valid = len != 0;
    i += len;
  }
  if (valid) return std::string(bytes);
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string ShownText(std::string_view bytes) {
  std::string out;
  char32_t cp = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::size_t len = Utf8Sequence(bytes, i, cp)) {
      out.append(bytes.substr(i, len));
      i += len;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(bytes[i++]);
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string Utf8ToLatin1(std::string_view text) {
  std::string out;
  char32_t cp = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = Utf8Sequence(text, i, cp);
    if (len == 0) {
      out += text[i];
      ++i;
      continue;
    }
    out += cp <= 0xFF ? static_cast<char>(cp) : '?';
    i += len;
  }
  return out;
}

}  // namespace hm
