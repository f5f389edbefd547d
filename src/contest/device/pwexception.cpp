/*
 * Builds and prints the device layer's exceptions. Every public constructor ends in the protected
 * one, which stores the code and errno, then cuts the text to the class's longest length (127
 * characters for pw_exception, 128 for pw_gps_exception) and keeps the operating system's message
 * for a nonzero errno. Print writes to the error stream. The GPS form puts a fixed explanation for
 * codes 1 to 4 in place of the system message. FormatText builds the printf-style texts the
 * exceptions carry.
 */
#include "pwexception.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

namespace hm {

namespace {
constexpr std::size_t kPortTextLength = 127;
constexpr std::size_t kGpsTextLength = 128;
}  // namespace

pw_exception::pw_exception(int code, std::string text, int systemError)
    : pw_exception(code, std::move(text), systemError, kPortTextLength) {}

pw_exception::pw_exception(int code, std::string text, int systemError, std::size_t maxText)
    : code_(code), systemError_(systemError), maxText_(maxText) {
  SetText(std::move(text));
}

void pw_exception::SetText(std::string text) {
  if (text.size() > maxText_) text.resize(maxText_);
  text_ = std::move(text);
  // SetText also refreshes the system message from the errno kept since construction, so a
  // replaced text never loses it.
  systemMessage_ = systemError_ ? std::strerror(systemError_) : "";
}

void pw_exception::Print(const char *details) const {
  std::cerr << (SystemFlag() ? "SYSTEM ERROR: " : "APPLICATION ERROR ");
  // Code -1 means no code: then neither the code nor the system message is printed, only the kind
  // and the text.
  if (code_ != -1) {
    std::cerr << code_ << "; ";
    if (!systemMessage_.empty()) std::cerr << ": " << systemMessage_ << ' ';
  }
  std::cerr << text_ << '\n';
  if (details) std::cerr << "Details \n" << details << ":\n";
}

pw_gps_exception::pw_gps_exception(int code, std::string text, int systemError)
    : pw_exception(code, std::move(text), systemError, kGpsTextLength) {}

const char *pw_gps_exception::Explanation(int code) {
  switch (code) {
    case 1: return "invalid date/time value";
    case 2: return "invalid position, not enough satellites";
    case 3: return "checksumm error, transmission error";
    case 4: return "unknown record type";
    default: return "";
  }
}

void pw_gps_exception::Print(const char *details) const {
  std::cerr << (SystemFlag() ? "SYSTEM ERROR: " : "APPLICATION ERROR: ") << code_ << ";";
  const char *fixed = Explanation(code_);
  // A fixed explanation wins over the system message; only one of them is printed.
  if (*fixed)
    std::cerr << ": " << fixed;
  else if (!systemMessage_.empty())
    std::cerr << ": " << systemMessage_;
  std::cerr << ' ' << text_ << '\n';
  if (details) std::cerr << "Details\n" << details << '\n';
}

std::string FormatText(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // The first vsnprintf with no buffer only measures the length; it uses up `args`, so the second
  // pass needs the copy made by va_copy.
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  // A format error (negative n) or an empty result leaves the text empty.
  if (n > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    out.assign(buffer.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

}  // namespace hm
