// The parse error's message: source, line and raw line as the pilot reads
// them, and raw lines that would make the message unreadable.
#include "util/UParseError.h"

#include <gtest/gtest.h>

namespace {

struct MessageCase {
  const char *source;
  std::size_t line;
  std::string raw;
  const char *what;
};

TEST(ParseError, MessageNamesSourceLineAndRawLine) {
  const MessageCase cases[] = {
      {"/data/a.igc", 12, "B12", "/data/a.igc, line 12: too short: \"B12\""},
      {"", 3, "x", "Line 3: too short: \"x\""},
      {"/data/a.igc", 0, "", "/data/a.igc: too short"},
      {"", 0, "", "too short"},
      {"a.cup", 1, std::string("\"n\"\t\xC3\xA4\r\x00", 8), "a.cup, line 1: too short: \"\"n\"\\x09\\xC3\\xA4\\x0D\\x00\""},
  };
  for (const MessageCase &c : cases) {
    const EParseError e(c.source, c.line, c.raw, "too short");
    EXPECT_EQ(std::string(e.what()), c.what);
    EXPECT_EQ(e.Source(), c.source);
    EXPECT_EQ(e.Line(), c.line);
    EXPECT_EQ(e.RawLine(), c.raw) << "kept as read";
    EXPECT_EQ(e.Reason(), "too short");
  }
}

TEST(ParseError, LongLinesAreCut) {
  const std::string huge(1 << 20, 'B');
  const EParseError e("big.igc", 7, huge, "garbled");
  EXPECT_EQ(e.RawLine(), huge.substr(0, EParseError::kMaxRawLine));
  EXPECT_EQ(std::string(e.what()), "big.igc, line 7: garbled: \"" + std::string(80, 'B') + "...\"");
  EXPECT_EQ(EParseError::Printable(std::string(80, 'x')), std::string(80, 'x')) << "80 characters are not cut";
}

// The line as a message to the user shows it: letters as written, tabs as
// spaces, control characters as their symbols or U+FFFD, broken bytes as
// U+FFFD, cut after 80 characters (not bytes).
TEST(ParseError, ShownLineReadsAsWritten) {
  std::string umlauts;  // 40 characters of two bytes each
  for (int i = 0; i < 40; ++i) umlauts += "\xC3\xA4";
  const struct {
    const char *name;
    std::string raw, shown;
  } rows[] = {
      {"degrees and tabs", "Fiesch\t2200\t8\xC2\xB0" "10'E", "Fiesch   2200   8\xC2\xB0" "10'E"},
      {"a NUL and a carriage return", std::string("a\0b\r", 4), "a\xE2\x90\x80" "b\xE2\x90\x8D"},
      {"DEL", "x\x7Fy", "x\xE2\x90\xA1y"},
      {"a byte that is no UTF-8", "Z\xFCrich", "Z\xEF\xBF\xBDrich"},
      {"a control character of U+0080 to U+009F", "a\xC2\x85" "b\xC2\x9F", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"the letters right after them stay", "\xC2\xA0\xC3\xBF", "\xC2\xA0\xC3\xBF"},
      {"80 characters of 120 bytes stay whole", std::string(40, 'a') + umlauts, std::string(40, 'a') + umlauts},
      {"the 81st is cut", std::string(81, 'x'), std::string(80, 'x') + "\xE2\x80\xA6"},
  };
  for (const auto &r : rows) EXPECT_EQ(EParseError::Shown(r.raw), r.shown) << r.name;
}

}  // namespace
