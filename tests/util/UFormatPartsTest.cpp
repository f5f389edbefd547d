#include "util/UFormatParts.h"

#include <gtest/gtest.h>

namespace {

// Titles and footers joined from parts: an empty part takes its separator
// with it, wherever it stands.
TEST(UFormatParts, AnEmptyPartLeavesNoDanglingSeparator) {
  struct Case {
    const char *format;
    std::initializer_list<std::string> parts;
    const char *text;
  };
  const Case cases[] = {
      {"Flug %s vom %s, %s", {"1", "14.12.26", "10:05:00"}, "Flug 1 vom 14.12.26, 10:05:00"},
      {"Flug %s vom %s, %s", {"1", "14.12.26", ""}, "Flug 1 vom 14.12.26"},
      {"Flug %s vom %s, %s", {"1", "", "10:05:00"}, "Flug 1, 10:05:00"},
      {"Flug %s vom %s, %s", {"", "14.12.26", "10:05:00"}, "Flug 14.12.26, 10:05:00"},
      {"Flug %s vom %s, %s", {"", "", ""}, "Flug "},
      {"%s,%s", {"Quillbar", "Version 1.0, 14.12.2026"}, "Quillbar,Version 1.0, 14.12.2026"},
      {"%s,%s", {"Quillbar", ""}, "Quillbar"},
      {"%s,%s", {"", "Version 1.0"}, "Version 1.0"},
      {"100%% %5s, %s|", {"ab", ""}, "100%    ab|"},
      // Not fitting its parts: shown as it stands.
      {"%s of %d", {"1", ""}, "%s of %d"},
      {"%s, %s", {"1"}, "%s, %s"},
  };
  for (const Case &c : cases) EXPECT_EQ(FormatWithoutEmptyParts(c.format, c.parts), c.text) << c.format;
}

}  // namespace
