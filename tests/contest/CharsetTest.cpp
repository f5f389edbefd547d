// Texts for the screen that hold a name in another encoding.
#include <gtest/gtest.h>

#include "charset.h"

namespace {

TEST(ShownText, KeepsUtf8AndReadsOtherBytesAsLatin1) {
  const std::pair<std::string, std::string> rows[] = {
      {"Datei M\xC3\xBCller.igc", "Datei M\xC3\xBCller.igc"},
      // A Latin-1 name inside a UTF-8 text: only the odd bytes change.
      {"ge\xC3\xB6" "ffnet: /fl/\xE9t\xE9.igc", "ge\xC3\xB6" "ffnet: /fl/\xC3\xA9t\xC3\xA9.igc"},
      {"/fl/\xFF\xFE", "/fl/\xC3\xBF\xC3\xBE"},
      // A sequence cut short at the end, and an overlong form.
      {"x\xC3", "x\xC3\x83"},
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
      // A surrogate, which UTF-8 does not hold.
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"", ""},
  };
  for (const auto &[bytes, shown] : rows) EXPECT_EQ(hm::ShownText(bytes), shown) << bytes;
}

}  // namespace
