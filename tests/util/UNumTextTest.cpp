#include "util/UNumText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

namespace {

struct FixedCase {
  double value;
  int decimals;
  const char *text;
};

TEST(UNumText, FormatFixedDotTable) {
  const FixedCase cases[] = {
      {0, 0, "0"},          {1.0, 0, "1"},        {2.5, 1, "2.5"},      {-0.0001, 2, "0.00"},
      {-1.25, 1, "-1.2"},   {1234567.125, 3, "1234567.125"},           {0.1, 17, "0.10000000000000001"},
      {3.14159, -2, "3"},   {47.0, 2, "47.00"},
  };
  for (const auto &c : cases) EXPECT_EQ(FormatFixedDot(c.value, c.decimals), c.text) << c.value;
}

TEST(UNumText, ShortestTextReadsBackExactly) {
  for (double v : {0.1, 1.0 / 3.0, -123.456, 1e300, 5e-324, 46.9999999}) {
    auto back = ParseFloatDot(FloatToStrDot(v));
    ASSERT_TRUE(back.has_value()) << FloatToStrDot(v);
    EXPECT_EQ(*back, v);
  }
  EXPECT_EQ(FloatToStrDot(1.5), "1.5");
  EXPECT_EQ(FloatToStrDot(-3), "-3");
}

TEST(UNumText, ParseRejectsWhatIsNotANumber) {
  for (const char *bad : {"", " ", "1,5", "1.5x", "abc", "++1", "- 1", "inf", "nan", "0x10", "1e999", "+"})
    EXPECT_FALSE(ParseFloatDot(bad).has_value()) << '"' << bad << '"';
  for (const char *bad : {"", "1.0", "12a", "99999999999999999999", "--1"})
    EXPECT_FALSE(ParseIntDot(bad).has_value()) << '"' << bad << '"';
}

TEST(UNumText, ParseAcceptsPlainForms) {
  EXPECT_DOUBLE_EQ(*ParseFloatDot(" +3. "), 3.0);
  EXPECT_DOUBLE_EQ(*ParseFloatDot(".25"), 0.25);
  EXPECT_DOUBLE_EQ(*ParseFloatDot("-1e-3"), -0.001);
  EXPECT_EQ(*ParseIntDot("\t-42 "), -42);
  EXPECT_EQ(*ParseIntDot("+7"), 7);
  EXPECT_EQ(StrToIntDotDef("x", 5), 5);
  EXPECT_DOUBLE_EQ(StrToFloatDotDef("x", 2.5), 2.5);
}

// A comma-decimal C locale must change nothing.
TEST(UNumText, IgnoresProcessLocale) {
  const char *old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
    GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(FormatFixedDot(1.5, 2), "1.50");
  EXPECT_DOUBLE_EQ(*ParseFloatDot("1.5"), 1.5);
  EXPECT_FALSE(ParseFloatDot("1,5").has_value());
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
