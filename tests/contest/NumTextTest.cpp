// Locale-free number texts of the contest tool.
#include <gtest/gtest.h>

#include "numtext.h"

namespace {

TEST(NumText, WritesWholeNumbers) {
  EXPECT_EQ(hm::IntText(0), "0");
  EXPECT_EQ(hm::IntText(-148408), "-148408");
  EXPECT_EQ(hm::PadInt(7, 2), "07");
  EXPECT_EQ(hm::PadInt(2007, 2), "2007");
  EXPECT_EQ(hm::PadInt(-5, 3), "-05");
  EXPECT_EQ(hm::PadInt(8, 3), "008");
  EXPECT_EQ(hm::HexUpper(0xCBF43926u), "CBF43926");
  EXPECT_EQ(hm::HexUpper(0x0000ABCu), "ABC");
  EXPECT_EQ(hm::HexUpper(0), "0");
}

struct IntListCase {
  const char *text;
  std::size_t count;
  bool ok;
  std::vector<int> values;
};

class ParseIntListTest : public ::testing::TestWithParam<IntListCase> {};

TEST_P(ParseIntListTest, ReadsBlankSeparatedNumbers) {
  auto v = hm::ParseIntList(GetParam().text, GetParam().count);
  ASSERT_EQ(v.has_value(), GetParam().ok);
  if (v) {
    EXPECT_EQ(*v, GetParam().values);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseIntListTest,
                         ::testing::Values(IntListCase{"10 10 300 300", 4, true, {10, 10, 300, 300}},
                                           IntListCase{" -5  7", 2, true, {-5, 7}},
                                           IntListCase{"0 2 trailing", 2, true, {0, 2}},
                                           IntListCase{"0", 2, false, {}}, IntListCase{"a b", 2, false, {}},
                                           IntListCase{"1,2", 2, false, {}}, IntListCase{"", 1, false, {}},
                                           IntListCase{"99999999999 1", 2, false, {}}));

TEST(NumText, ReadsFixedFieldsWithoutReadingPastThem) {
  EXPECT_EQ(hm::FieldInt("00474"), 474);
  EXPECT_EQ(hm::FieldInt("-0012"), -12);
  EXPECT_EQ(hm::FieldInt("12ab4"), 12);
  EXPECT_EQ(hm::FieldInt("ab"), 0);
  EXPECT_EQ(hm::FieldInt(""), 0);
  std::size_t used = 0;
  EXPECT_EQ(hm::ParseLeadingInt("  +42x", &used), 42);
  EXPECT_EQ(used, 5u);
  EXPECT_FALSE(hm::ParseLeadingInt("-").has_value());
}

TEST(NumText, FillsTheFirstPlaceholder) {
  EXPECT_EQ(hm::FillPlaceholder("Punkte (%d)!", "4"), "Punkte (4)!");
  EXPECT_EQ(hm::FillPlaceholder("Datei %s und %s", "a"), "Datei a und %s");
  EXPECT_EQ(hm::FillPlaceholder("ohne", "a"), "ohne");
}

}  // namespace
