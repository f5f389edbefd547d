#include "util/UParseError.h"

#include "util/UUtf8.h"

namespace {

std::string Message(const std::string &source, std::size_t line, std::string_view rawLine, const std::string &reason) {
  std::string where = source;
  if (line > 0) where += (where.empty() ? "Line " : ", line ") + std::to_string(line);
  std::string text = where.empty() ? reason : where + ": " + reason;
  if (line > 0) text += ": \"" + EParseError::Printable(rawLine) + "\"";
  return text;
}

}  // namespace

EParseError::EParseError(std::string source, std::size_t line, std::string_view rawLine, std::string reason)
    : std::runtime_error(Message(source, line, rawLine, reason)),
      source_(std::move(source)),
      line_(line),
      rawLine_(rawLine.substr(0, kMaxRawLine)),
      reason_(std::move(reason)) {}

std::string EParseError::Printable(std::string_view rawLine) {
  constexpr std::size_t kShown = 80;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t shown = 0;
  for (char c : rawLine) {
    if (shown == kShown) {
      out += "...";
      break;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    ++shown;
  }
  return out;
}

std::string EParseError::Shown(std::string_view rawLine) {
  constexpr std::size_t kShown = 80;
  std::string out;
  std::size_t shown = 0;
  for (const std::string &c : Utf8Chars(rawLine)) {
    if (shown == kShown) {
      out += "\u2026";
      break;
    }
    ++shown;
    const auto b = static_cast<unsigned char>(c[0]);
    if (c.size() == 1 && b == '\t') {
      out += "   ";
    } else if (c.size() == 1 && (b < 0x20 || b == 0x7F)) {
      // The control pictures: U+2400 + the code, U+2421 for DEL.
      const unsigned symbol = b == 0x7F ? 0x2421 : 0x2400 + b;
      out += static_cast<char>(0xE0 | (symbol >> 12));
      out += static_cast<char>(0x80 | ((symbol >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (symbol & 0x3F));
    } else if (FindInvalidUtf8(c) != std::string_view::npos ||
               (c.size() == 2 && static_cast<unsigned char>(c[0]) == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0)) {
      // A byte that is no UTF-8, or a control character of U+0080 to U+009F
      // (the bytes 0x80 to 0x9F of a Latin-1 text), which has no picture.
      out += "\uFFFD";
    } else {
      out += c;
    }
  }
  return out;
}
