// A text that a file reader cannot take: where it failed (the source's name,
// the 1-based line, the line as read) and why. Every text reader raises it
// or an error derived from it, so a message box can tell the pilot which
// file and which line to look at.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

class EParseError : public std::runtime_error {
 public:
  // An error at one line of `source` (a file name, or a description such as
  // "IGC text of the instrument"): what() is
  //   <source>, line <line>: <reason>: "<raw line>"
  // Line 0 is an error of the whole text; what() is then "<source>: <reason>".
  // An empty source drops the source part.
  EParseError(std::string source, std::size_t line, std::string_view rawLine, std::string reason);
  // An error of the whole text (line 0, no raw line).
  EParseError(std::string source, std::string reason) : EParseError(std::move(source), 0, {}, std::move(reason)) {}

  const std::string &Source() const { return source_; }
  // 1-based; 0: the error is about the whole text.
  std::size_t Line() const { return line_; }
  // The line as read, without its line end, cut to kMaxRawLine bytes.
  const std::string &RawLine() const { return rawLine_; }
  // The reason without source and line.
  const std::string &Reason() const { return reason_; }
  // The reason in the program's language, when the reader gives one (a text
  // of the language modules, taken when the error was raised); empty: the
  // reader has only Reason(), in its own words.
  const std::string &ShownReason() const { return shownReason_; }
  void SetShownReason(std::string reason) { shownReason_ = std::move(reason); }

  // What is kept of a raw line; a garbled file can have lines of megabytes.
  static constexpr std::size_t kMaxRawLine = 256;
  // The raw line as what() shows it: printable ASCII as it is, every other
  // byte as \xNN, cut to 80 characters with "..." after.
  static std::string Printable(std::string_view rawLine);
  // The raw line (UTF-8) as a message to the user shows it: its text as it
  // stands, a tab as three spaces, another control character below U+0080
  // as its symbol ("\0" as U+2400), a byte that is no UTF-8 and a control
  // character of U+0080 to U+009F as U+FFFD; cut to 80 characters with "…"
  // after.
  static std::string Shown(std::string_view rawLine);

 private:
  std::string source_;
  std::size_t line_;
  std::string rawLine_;
  std::string reason_;
  std::string shownReason_;
};
