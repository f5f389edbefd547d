#include "util/USafeFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
  const char *format;
  std::vector<FmtArgT> args;
  const char *text;
};

TEST(USafeFormat, FormatsLikePrintfWithoutTheLocale) {
  const Case cases[] = {
      {"%d flights", {12}, "12 flights"},
      {"%5d|%-5d|%05d|%+d|% d", {42, 42, -42, 7, 7}, "   42|42   |-0042|+7| 7"},
      {"%li:%0.2li:%0.2li", {1, 1, 5}, "1:01:05"},
      {"%.3d %.0d.", {5, 0}, "005 ."},
      {"%x %X %#x %o %#o %u", {255, 255, 255, 8, 8, 3u}, "ff FF 0xff 10 010 3"},
      {"%.2f %.0f %f", {2.345, 2.5, 1.0}, "2.35 2 1.000000"},
      {"%8.3f|%-8.1f|%08.2f", {-3.14159, 2.0, -1.5}, "  -3.142|2.0     |-0001.50"},
      {"%e %E %g %G %g", {12345.678, 0.00012, 0.0001, 1e20, 100.0}, "1.234568e+04 1.200000E-04 0.0001 1E+20 100"},
      {"%.0f m %s%.2f m/min", {12.0, "", -0.5}, "12 m -0.50 m/min"},
      {"%s, %.3s, %5s, %-5s|", {"abc", "abcdef", "ab", "ab"}, "abc, abc,    ab, ab   |"},
      {"%*d|%-*d|%.*f", {4, 7, 3, 7, 1, 2.25}, "   7|7  |2.2"},
      {"100%% %c", {'x'}, "100% x"},
      {"%f from an integer", {3}, "3.000000 from an integer"},
      {"%d extra arguments are ignored", {1, 2, "three"}, "1 extra arguments are ignored"},
      {"%.1f %.1f", {0.25, 0.35}, "0.2 0.3"},  // exact binary values, ties to even
  };
  for (const auto &c : cases) {
    auto text = TryFormat(c.format, c.args);
    ASSERT_TRUE(text) << c.format;
    EXPECT_EQ(*text, c.text) << c.format;
  }
}

TEST(USafeFormat, DecimalSeparatorIsInjected) {
  EXPECT_EQ(SafeFormat("%.2f m/min, %g", {-0.5, 1.25}, ','), "-0,50 m/min, 1,25");
  EXPECT_EQ(SafeFormat("%d.%d", {1, 2}, ','), "1.2");  // only numbers change
}

TEST(USafeFormat, ATextThatDoesNotFitItsArgumentsIsShownAsItStands) {
  const Case cases[] = {
      {"%s flights", {12}, nullptr},
      {"%d flights", {"twelve"}, nullptr},
      {"%d of %d", {1}, nullptr},
      {"%n", {1}, nullptr},
      {"%d%", {1}, nullptr},
      {"%lld and %q", {1, 2}, nullptr},
      {"%d", {2.5}, nullptr},
      {"%c", {300}, nullptr},
      {"%99999d", {1}, nullptr},
      {"%.99999f", {1.0}, nullptr},
      {"%*d", {"x", 1}, nullptr},
  };
  for (const auto &c : cases) {
    EXPECT_FALSE(TryFormat(c.format, c.args)) << c.format;
    EXPECT_EQ(SafeFormatSpan(c.format, c.args), c.format);
  }
}

}  // namespace
