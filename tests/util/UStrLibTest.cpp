#include "util/UStrLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct WordCase {
  const char *delims;
  const char *text;
  int n;
  const char *word;
};

// Word N of a text: empty words count, a leading delimiter makes word 0
// empty, and a missing word is "".
TEST(UStrLib, ExtractWordTable) {
  const WordCase cases[] = {
      {"|", "abc", 0, "abc"},  {"|", "abc", 1, ""},   {"|", "a||b", 0, "a"}, {"|", "a||b", 1, ""},
      {"|", "a||b", 2, "b"},   {"|", "a||b", 3, ""},  {"|", "|a", 0, ""},    {"|", "|a", 1, "a"},
      {"|", "a|", 0, "a"},     {"|", "a|", 1, ""},    {"|", "a|", 2, ""},    {", ", "1.5,2.5", 0, "1.5"},
      {", ", "1.5,2.5", 1, "2.5"}, {", ", "1.5,2.5", 2, ""}, {", ", "1, 2", 1, ""}, {", ", "1, 2", 2, "2"},
      {"_\r\n", "A_12\r\n", 1, "12"}, {"", "a,b", 0, "a,b"}, {"|", "", 0, ""}, {"|", "a|b", -1, ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ExtractWord(c.delims, c.text, c.n), c.word) << c.text << " word " << c.n;
    EXPECT_EQ(ExtractToken(c.text, c.delims, c.n), c.word) << c.text << " token " << c.n;
    char dest[64];
    EXPECT_STREQ(StrExtractToken(c.text, c.delims, dest, sizeof dest, c.n), c.word) << c.text;
  }
}

TEST(UStrLib, WordCountCountsDelimitersPlusOne) {
  EXPECT_EQ(WordCount(",", ""), 1);
  EXPECT_EQ(WordCount(",", "a,,b"), 3);
  EXPECT_EQ(WordCount(", ", "1, 2"), 3);
  EXPECT_EQ(WordCount("|", "abc"), 1);
}

TEST(UStrLib, ZeroTerminatedFormsStayInsideTheirBuffers) {
  char dest[4] = {'x', 'x', 'x', 'x'};
  EXPECT_STREQ(StrExtractToken("abcdefgh;z", ";", dest, sizeof dest, 0), "abc");
  EXPECT_STREQ(StrExtractToken(nullptr, ";", dest, sizeof dest, 0), "");
  EXPECT_EQ(StrExtractToken("a", ";", nullptr, 10, 0), nullptr);

  char small[3];
  const char *rest = StrNextToken("hello:x", ':', small, sizeof small);
  EXPECT_STREQ(small, "he");
  EXPECT_STREQ(rest, "x");
}

TEST(UStrLib, StrNextTokenWalksATimeText) {
  const char *text = "12:30";
  char part[16];
  const char *p = StrNextToken(text, ':', part, sizeof part);
  EXPECT_STREQ(part, "12");
  ASSERT_NE(p, nullptr);
  p = StrNextToken(p, ':', part, sizeof part);
  EXPECT_STREQ(part, "30");
  EXPECT_EQ(p, text + std::strlen(text));  // the terminating zero
  EXPECT_EQ(*p, '\0');

  EXPECT_EQ(StrNextToken(nullptr, ':', part, sizeof part), nullptr);
  EXPECT_STREQ(part, "");
}

TEST(UStrLib, StrScanAnyFindsFirstOfSet) {
  const char *text = "ab;c,d";
  EXPECT_EQ(StrScanAny(text, ",;"), text + 2);
  EXPECT_EQ(StrScanAny(text, "xyz"), nullptr);
  EXPECT_EQ(StrScanAny(text, ""), nullptr);
  EXPECT_EQ(StrScanAny(nullptr, ","), nullptr);
}

TEST(UStrLib, TrimmingAndRemoving) {
  EXPECT_EQ(TrimStr("\t  a b \r\n"), "a b");
  EXPECT_EQ(TrimStr(" \x01 "), "");
  EXPECT_EQ(TrimStr("\xE9t\xE9 "), "\xE9t\xE9");  // high bytes are letters, not blanks

  char buf[] = "  a\tb  ";
  EXPECT_STREQ(StrTrimBlanks(buf), "a\tb");
  char tabs[] = "\t a \t";
  EXPECT_STREQ(StrTrimBlanks(tabs), "\t a \t");  // only byte 32 is a blank here
  char blanks[] = "   ";
  EXPECT_STREQ(StrTrimBlanks(blanks), "");

  EXPECT_EQ(RemoveChars("&File && &Edit", "&"), "File  Edit");
  char caption[] = "&Save &as";
  EXPECT_STREQ(StrRemoveChars(caption, "&"), "Save as");

  EXPECT_EQ(ReplaceChars("1.30", "., ", ':'), "1:30");
  EXPECT_EQ(ReplaceChars("1,2 3", "., ", ':'), "1:2:3");
}

struct ShortenCase {
  std::string text;
  int maxLen;
  std::string expected;
};

TEST(UStrLib, ShortenTable) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  const std::string path40 = "/home/pilot/Quillbar/Flights/2023/x1.igc";
  ASSERT_EQ(path40.size(), 40u);
  const ShortenCase cases[] = {
      {"0123456789", 20, "0123456789"},
      {letters, 10, "abc...wxyz"},
      {letters, 26, letters},
      {path40, 20, path40.substr(0, 4) + "..." + path40.substr(27)},
      {letters, 30, letters},
      {letters + letters, 30, "abcdef...fghijklmnopqrstuvwxyz"},
      {letters, 7, "abc...z"},
      {letters, 6, "abc..."},
      {letters, 4, "abc."},
      {letters, 3, "abc"},
      {letters, 0, ""},
  };
  for (const auto &c : cases) {
    const std::string &expected = c.expected;
    EXPECT_EQ(ShortenStr(c.text, c.maxLen), expected) << c.text << " to " << c.maxLen;
    EXPECT_LE(ShortenStr(c.text, c.maxLen).size(), static_cast<std::size_t>(c.maxLen));
    std::vector<char> buf(c.text.begin(), c.text.end());
    buf.push_back('\0');
    EXPECT_EQ(std::string(ShortenPStr(buf.data(), static_cast<std::uint16_t>(c.maxLen))), expected);
  }
}

TEST(UStrLib, FoldAccentsUsesCodePage1252) {
  EXPECT_EQ(FoldAccents("Z\xFCrich", 0), "Zurich");
  EXPECT_EQ(FoldAccents("\xC9" "clair", 3), "Ecl");
  EXPECT_EQ(FoldAccents("Gen\xE8ve", -1), "Geneve");
  EXPECT_EQ(FoldAccents("\xC7" "a \xE7" "a", 0), "\xC7" "a ca");  // no plain form of the capital C cedilla
  EXPECT_EQ(FoldAccents("\xC4\xC1\xC0\xC2\xC3\xCB\xC9\xC8\xCA\xCF\xCD\xCC\xCE\xD6\xD3\xD2\xD4\xD5\xDC\xDA\xD9\xDB\xD1", 0),
            "AAAAAEEEEIIIIOOOOOUUUUN");
  EXPECT_EQ(FoldAccents("\xE4\xE1\xE0\xE2\xE3\xE7\xEB\xE9\xE8\xEA\xEF\xED\xEC\xEE\xF6\xF3\xF2\xF4\xF5\xFC\xFA\xF9\xFB\xF1", 0),
            "aaaaaceeeeiiiiooooouuuun");
  EXPECT_EQ(FoldAccents("\xDF\xD8\xB0", 0), "\xDF\xD8\xB0");  // sharp s, O slash, degree sign stay
  EXPECT_EQ(FoldAccents("Short", 17), "Short");
}

TEST(UStrLib, BufferCopies) {
  EXPECT_EQ(PCharToStr(nullptr), "");
  EXPECT_EQ(PCharToStr("abc"), "abc");
  std::string longText(3000, 'q');
  const char *p = StrToTmpPChar(longText);
  EXPECT_EQ(std::strlen(p), 3000u);
  EXPECT_STREQ(StrToTmpPChar("next"), "next");
}

TEST(UStrLib, RoundToDecimals) {
  EXPECT_DOUBLE_EQ(RoundToDecimals(2, 2.346), 2.35);
  EXPECT_DOUBLE_EQ(RoundToDecimals(0, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(RoundToDecimals(4, 59.99999), 60.0);
  EXPECT_DOUBLE_EQ(RoundToDecimals(1, -2.96), -3.0);
  EXPECT_DOUBLE_EQ(RoundToDecimals(0, 2.5), 2.0);  // halves to even
  EXPECT_DOUBLE_EQ(RoundToDecimals(-3, 2.6), 3.0);
}

TEST(UStrLib, MinMaxClamp) {
  EXPECT_EQ(IMin(3, -2), -2);
  EXPECT_EQ(IMax(3, -2), 3);
  EXPECT_DOUBLE_EQ(DMin(1.5, 2.5), 1.5);
  EXPECT_DOUBLE_EQ(DMax(1.5, 2.5), 2.5);
  const double values[] = {3, -1.5, 7, 0};
  EXPECT_DOUBLE_EQ(DMinOf(values), -1.5);
  EXPECT_DOUBLE_EQ(DMaxOf(values), 7);
  EXPECT_THROW(DMinOf(std::span<const double>()), std::invalid_argument);
  EXPECT_THROW(DMaxOf(std::span<const double>()), std::invalid_argument);
  EXPECT_EQ(IClamp(5, 0, 3), 3);
  EXPECT_EQ(IClamp(-5, 0, 3), 0);
  EXPECT_EQ(IClamp(1, 3, 0), 0);  // crossed limits: the upper one wins
  EXPECT_DOUBLE_EQ(DClamp(0.5, 0, 1), 0.5);
  EXPECT_DOUBLE_EQ(DClamp(7, 0, 1), 1);
}

TEST(UStrLib, CompareBytesIsUnsigned) {
  const unsigned char a[] = {1, 2, 3};
  const unsigned char b[] = {1, 2, 4};
  EXPECT_EQ(CompareBytes(a, b, 3), -1);
  EXPECT_EQ(CompareBytes(b, a, 3), 1);
  EXPECT_EQ(CompareBytes(a, b, 2), 0);
  EXPECT_EQ(CompareBytes(a, b, 0), 0);
  const unsigned char hi[] = {0x80};
  const unsigned char lo[] = {0x7F};
  EXPECT_EQ(CompareBytes(hi, lo, 1), 1);
}

}  // namespace
