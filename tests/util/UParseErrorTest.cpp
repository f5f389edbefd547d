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

}  // namespace
