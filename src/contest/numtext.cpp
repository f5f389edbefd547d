#include "numtext.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace hm {

std::string IntText(long long value) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string PadInt(long long value, int width) {
  std::string digits = IntText(value < 0 ? -value : value);
  std::string sign = value < 0 ? "-" : "";
  int pad = width - static_cast<int>(sign.size() + digits.size());
  return sign + std::string(pad > 0 ? pad : 0, '0') + digits;
}

std::string HexUpper(std::uint32_t value) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, value, 16);
  std::string text(buf, res.ptr);
  for (char &c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::optional<long long> ParseLeadingInt(std::string_view text, std::size_t *used) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::size_t digitsStart = pos;
  long long value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // Saturate instead of overflowing on absurdly long digit runs.
    if (value < 100000000000000000LL) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (pos == digitsStart) return std::nullopt;
  if (used) *used = pos;
  return negative ? -value : value;
}

std::optional<std::vector<int>> ParseIntList(std::string_view text, std::size_t count) {
  std::vector<int> values;
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count; ++n) {
    if (n > 0 && (pos >= text.size() || (text[pos] != ' ' && text[pos] != '\t'))) return std::nullopt;
    std::size_t used = 0;
    auto v = ParseLeadingInt(text.substr(pos), &used);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
    values.push_back(static_cast<int>(*v));
    pos += used;
  }
  return values;
}

long FieldInt(std::string_view field) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < field.size() && (field[pos] == '-' || field[pos] == '+')) {
    negative = field[pos] == '-';
    ++pos;
  }
  long value = 0;
  while (pos < field.size() && field[pos] >= '0' && field[pos] <= '9') {
    value = value * 10 + (field[pos] - '0');
    ++pos;
  }
  return negative ? -value : value;
}

std::string FillPlaceholder(std::string text, std::string_view value) {
  std::size_t s = text.find("%s");
  std::size_t d = text.find("%d");
  std::size_t at = std::min(s, d);
  if (at == std::string::npos) return text;
  text.replace(at, 2, value);
  return text;
}

}  // namespace hm
