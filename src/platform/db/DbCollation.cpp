#include "platform/db/DbCollation.h"

namespace db {

namespace {

// Reads 1..maxDigits digits at s[i]; -1 when there are none or too many.
long long ReadDigits(std::string_view s, size_t &i, size_t maxDigits) {
  size_t start = i;
  long long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (i - start == maxDigits) return -1;
    v = v * 10 + (s[i] - '0');
    ++i;
  }
  return i == start ? -1 : v;
}

int CompareBytes(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<long long> TimeOfDaySeconds(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  long long h = ReadDigits(text, i, 9);
  if (h < 0 || i >= text.size() || text[i] != ':') return std::nullopt;
  ++i;
  long long m = ReadDigits(text, i, 2);
  if (m < 0) return std::nullopt;
  long long s = 0;
  if (i < text.size() && text[i] == ':') {
    ++i;
    s = ReadDigits(text, i, 2);
    if (s < 0) return std::nullopt;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return std::nullopt;
  return h * 3600 + m * 60 + s;
}

int CompareTimeOfDay(std::string_view a, std::string_view b) {
  auto ta = TimeOfDaySeconds(a);
  auto tb = TimeOfDaySeconds(b);
  if (ta.has_value() != tb.has_value()) return ta ? 1 : -1;
  if (ta && *ta != *tb) return *ta < *tb ? -1 : 1;
  return CompareBytes(a, b);
}

}  // namespace db
