#include "util/UParseError.h"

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
