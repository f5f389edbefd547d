/*
 * Splits a printf-style format into the texts around its conversions, then rebuilds it, formatting
 * each non-empty part on its own and dropping the text that leads up to an empty one.
 */
#include "util/UFormatParts.h"

#include <vector>

#include "util/USafeFormat.h"

std::string FormatWithoutEmptyParts(std::string_view format, std::initializer_list<std::string> parts) {
  // The format cut into texts and conversions: text, conversion, text, ...,
  // text ("%%" stays in its text).
  std::vector<std::string_view> texts, convs;
  std::size_t start = 0, i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      i += 2;
      continue;
    }
    std::size_t end = i + 1;
    while (end < format.size() && std::string_view("-+ #0123456789.*hlLqjzt").find(format[end]) != std::string_view::npos)
      ++end;
    // A '%' with no conversion letter after it ends the scan and stays in the last text.
    if (end >= format.size()) break;
    texts.push_back(format.substr(start, i - start));
    convs.push_back(format.substr(i, end + 1 - i));
    start = i = end + 1;
  }
  texts.push_back(format.substr(start));
  const std::vector<std::string> given(parts);
  const std::vector<FmtArgT> args(given.begin(), given.end());
  // A count that differs from the parts, or a format that TryFormat refuses, is formatted whole
  // instead of in pieces.
  if (convs.size() != given.size() || !TryFormat(format, args)) return SafeFormatSpan(format, args);
  auto text = [](std::string_view t) { return SafeFormat(t, {}); };
  std::string out = text(texts.front());
  bool kept = false;
  for (std::size_t k = 0; k < convs.size(); ++k) {
    if (given[k].empty()) continue;
    // Each kept part brings the text before it, except the first kept one: "Flight %s of %s" with
    // "", "14.12.26" gives "Flight 14.12.26".
    if (kept) out += text(texts[k]);
    out += SafeFormat(convs[k], {given[k]});
    kept = true;
  }
  return out + text(texts.back());
}
