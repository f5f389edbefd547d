#include "util/UCnvLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

const CnvLocaleT kDot{};  // ".", ":", "AM", "PM"

CnvLocaleT CommaLocale() {
  CnvLocaleT loc;
  loc.DecimalSeparator = ',';
  return loc;
}

// A 24-hour locale without day-half markers.
CnvLocaleT GermanLocale() {
  CnvLocaleT loc;
  loc.DecimalSeparator = ',';
  loc.TimeAMString.clear();
  loc.TimePMString.clear();
  return loc;
}

// ---- Number texts ----------------------------------------------------------

TEST(UCnvLib, HexTexts) {
  EXPECT_EQ(IntToHexStr(255, 4), "00FF");
  EXPECT_EQ(IntToHexStr(255, 0), "FF");         // at least one digit
  EXPECT_EQ(IntToHexStr(255, 12), "000000FF");  // at most eight
  EXPECT_EQ(IntToHexStr(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHexStr(0, 1), "0");
  EXPECT_EQ(IntToHexStr(0x1A2B, 2), "1A2B");

  EXPECT_EQ(HexStrToInt("3F\r\n"), 63);
  EXPECT_EQ(HexStrToInt("ff"), 255);
  EXPECT_EQ(HexStrToInt("x1-y2"), 0x12);
  EXPECT_EQ(HexStrToInt(""), 0);
  EXPECT_EQ(HexStrToInt("FFFFFFFF"), -1);
}

TEST(UCnvLib, IntegerTexts) {
  EXPECT_EQ(IntegerToStr(-42), "-42");
  EXPECT_EQ(IntegerToStr(std::numeric_limits<std::int32_t>::min()), "-2147483648");

  struct Case {
    const char *text;
    std::int32_t value;
  };
  const Case cases[] = {{"12", 12},          {" -7", -7},  {"+5", 5},          {"30 PM", 30}, {"", 0},
                        {"abc", 0},          {"-", 0},     {"99999999999", 0}, {"2147483648", 0},
                        {"-2147483648", std::numeric_limits<std::int32_t>::min()}, {"\t08", 8}};
  for (const auto &c : cases) EXPECT_EQ(StrToInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(UCnvLib, FloatToLocalStr) {
  EXPECT_EQ(FloatToLocalStr(-3, 2.5, kDot), "2.5");
  EXPECT_EQ(FloatToLocalStr(-3, 2, kDot), "2.0");
  EXPECT_EQ(FloatToLocalStr(-3, -1.25, kDot), "-1.25");
  EXPECT_EQ(FloatToLocalStr(-2, 10, kDot), "10.0");  // zeros before the point stay
  EXPECT_EQ(FloatToLocalStr(2, 1.5, kDot), "1.50");
  EXPECT_EQ(FloatToLocalStr(0, 7.2, kDot), "7");
  EXPECT_EQ(FloatToLocalStr(0, 7.2, kDot).find('.'), std::string::npos);
  EXPECT_EQ(FloatToLocalStr(1, 2.26, CommaLocale()), "2,3");
  EXPECT_EQ(FloatToLocalStr(-3, 2, CommaLocale()), "2,0");
}

TEST(UCnvLib, StrToDoubleReadsTheLeadingNumber) {
  struct Case {
    const char *text;
    double value;
  };
  const Case dot[] = {{"2.5", 2.5}, {" -3.25", -3.25}, {"+3", 3},  {".5", 0.5},     {"-.5", -0.5},
                      {"1.5e3m", 1500}, {"1e", 1},     {"2,5", 2}, {"12 ft", 12},   {"", 0},
                      {"abc", 0},   {"inf", 0},        {"nan", 0}, {"1e999", 0},    {"-", 0}};
  for (const auto &c : dot) EXPECT_DOUBLE_EQ(StrToDouble(c.text, kDot), c.value) << '"' << c.text << '"';
  // A comma locale reads both separators.
  EXPECT_DOUBLE_EQ(StrToDouble(" 2,5", CommaLocale()), 2.5);
  EXPECT_DOUBLE_EQ(StrToDouble("2.5", CommaLocale()), 2.5);
}

TEST(UCnvLib, ParseDottedTriple) {
  struct Case {
    const char *text;
    std::int32_t third, second, first;
  };
  const Case cases[] = {{"1.2.3", 1, 2, 3}, {"1.2", 1, 2, 0},      {"12", 0, 0, 0},
                        {"", 0, 0, 0},      {"3.23.4b", 3, 23, 4}, {".5.", 0, 5, 0}};
  for (const auto &c : cases) {
    std::int32_t third = -1, second = -1, first = -1;
    ParseDottedTriple(c.text, third, second, first);
    EXPECT_EQ(third, c.third) << c.text;
    EXPECT_EQ(second, c.second) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
  }
}

// ---- Physical units --------------------------------------------------------

TEST(UCnvLib, ConvertUnitTable) {
  struct Case {
    int code;
    double in, out;
  };
  const Case cases[] = {
      {1, 1000, 3280.839895013123}, {2, 1000, 304.8},           {3, 100, 62.13711922373339},
      {8, 100, 62.13711922373339},  {4, 100, 160.9344},         {9, 100, 160.9344},
      {5, 1, 196.8503937007874},    {6, 100, 0.508},            {7, 1333.224, 1000},
      {10, 1.852, 1},               {17, 18.52, 10},            {11, 1, 1.852},
      {18, 10, 18.52},              {12, 0, 32},                {12, 100, 212},
      {13, 212, 100},               {13, -40, -40},             {14, 1000, 1333.224},
      {15, 1333.224 * 25.4, 1000},  {16, 1, 33.8638896},        {0, 12.5, 12.5},
      {19, 12.5, 12.5},             {255, -3, -3},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(ConvertUnit(static_cast<std::uint8_t>(c.code), c.in), c.out, 1e-9 * std::max(1.0, std::fabs(c.out)))
        << "code " << c.code;
}

TEST(UCnvLib, ConvertUnitPairsAreInverse) {
  const int pairs[][2] = {{1, 2}, {3, 4}, {8, 9}, {5, 6}, {7, 14}, {10, 11}, {17, 18}, {12, 13}, {15, 16}};
  for (const auto &p : pairs)
    for (double v : {-12.5, 0.0, 1.0, 987.25})
      EXPECT_NEAR(ConvertUnit(static_cast<std::uint8_t>(p[1]), ConvertUnit(static_cast<std::uint8_t>(p[0]), v)), v,
                  1e-9)
          << p[0] << "/" << p[1] << " " << v;
}

// ---- Angles ----------------------------------------------------------------

struct DegCase {
  double deg, min, sec;
  int src, dst, decimals;
  double outDeg, outMin, outSec;
};

TEST(UCnvLib, ConvertDegFormatTable) {
  const DegCase cases[] = {
      // The minutes round to 60.0000 and carry into the degrees.
      {46.9999999, 0, 0, 1, 2, 4, 47, 0, 0},
      // The seconds carry into the minutes, the minutes into the degrees.
      {46.9999999, 0, 0, 1, 3, 2, 47, 0, 0},
      {-8.5, 0, 0, 1, 2, 2, -8, 30, 0},
      {46.5041666667, 0, 0, 1, 3, 2, 46, 30, 15},
      {7.0001, 0, 0, 1, 3, 2, 7, 0, 0.36},
      {46, 30.5, 99, 2, 1, -1, 46 + 30.5 / 60, 0, 0},  // format 2 ignores seconds
      {46, 30, 15, 3, 1, -1, 46 + 30 / 60.0 + 15 / 3600.0, 0, 0},
      {-46, 30, 0, 2, 1, -1, -46.5, 0, 0},
      // Minutes of 60 or more typed by hand carry what is above 60.
      {46, 75, 0, 2, 1, -1, 47.25, 0, 0},
      {46, 59, 90, 3, 2, 4, 47, 0.5, 0},
      {12.25, 0, 0, 1, 1, -1, 12.25, 0, 0},
      // Format 0 keeps the parts.
      {600.5, 3, 4, 0, 0, -1, 600.5, 3, 4},
  };
  for (const auto &c : cases) {
    double deg = c.deg, min = c.min, sec = c.sec;
    ConvertDegFormat(deg, min, sec, c.src, c.dst, c.decimals);
    EXPECT_NEAR(deg, c.outDeg, 1e-9) << c.deg << " " << c.src << "->" << c.dst;
    EXPECT_NEAR(min, c.outMin, 1e-9) << c.deg << " " << c.src << "->" << c.dst;
    EXPECT_NEAR(sec, c.outSec, 1e-9) << c.deg << " " << c.src << "->" << c.dst;
  }
}

TEST(UCnvLib, ConvertDegFormatKeepsTheSignBelowOneDegree) {
  double deg = -0.5, min = 0, sec = 0;
  ConvertDegFormat(deg, min, sec, 1, 2, 2);
  EXPECT_EQ(deg, 0);
  EXPECT_TRUE(std::signbit(deg));
  EXPECT_DOUBLE_EQ(min, 30);
  ConvertDegFormat(deg, min, sec, 2, 1, 2);
  EXPECT_DOUBLE_EQ(deg, -0.5);
}

TEST(UCnvLib, DegToStrTable) {
  struct Case {
    int format, decimals;
    double value;
    const char *text;
  };
  const Case cases[] = {
      {2, 2, -8.5, "-8°30.00'"},
      {2, 4, 46.9999999, "47°00.0000'"},
      {2, -1, 8.25, "8°15.0000'"},
      {2, 2, -0.5, "-0°30.00'"},
      {2, 2, -0.000001, "0°00.00'"},
      {2, 0, 8.1, "8°06'"},
      {1, 6, 46.5083333, "46.508333°"},
      {1, -1, -7.25, "-7.250000°"},
      {1, 0, 46.7, "47"},
      {3, 2, 46.5041666667, "46°30'15.00\""},
      {3, 2, 46.9999999, "47°00'00.00\""},
      {3, -1, 7.0001, "7°00'00.36\""},
      {0, -1, 46.54, "46.5°"},
      {4, -1, 47.0, "47°"},
  };
  for (const auto &c : cases) EXPECT_EQ(DegToStr(c.format, c.decimals, c.value, kDot), c.text) << c.value;
  // Texts are cut to 30 characters.
  EXPECT_EQ(DegToStr(1, 17, -179123456789.0, kDot), "-179123456789.0000000000000000");

  EXPECT_EQ(DegToStr(2, 2, 8.5, CommaLocale()), "8°30,00'");
  EXPECT_EQ(DegToStr(3, 1, 8.5001, CommaLocale()), "8°30'00,4\"");
}

TEST(UCnvLib, StrToDegTable) {
  struct Case {
    const char *text;
    int format;
    double value;
  };
  const Case cases[] = {
      {"46°30.5'", 2, 46 + 30.5 / 60},
      {"46° 30.5'", 2, 46 + 30.5 / 60},
      {"-8°30'", 2, -8.5},
      {"-0°30.0'", 2, -0.5},
      {"46.5", 2, 46 + 5 / 60.0},  // without "°" the degrees end at the first "."
      {"47°", 2, 47},
      {"46.508333°", 1, 46.508333},
      {"46.508333", 1, 46.508333},
      {"46°30'15\"", 3, 46 + 30 / 60.0 + 15 / 3600.0},
      {"46°30'15.5\"", 3, 46 + 30 / 60.0 + 15.5 / 3600.0},
      {"46.30.15", 3, 46 + 30 / 60.0 + 15 / 3600.0},
      {"12.5", 0, 12.5},
      {"600.5", 4, 600.5},
      {"abc", 2, 0},
      {"", 3, 0},
  };
  for (const auto &c : cases) EXPECT_NEAR(StrToDeg(c.text, c.format, kDot), c.value, 1e-9) << c.text;
  EXPECT_NEAR(StrToDeg("8°30,5'", 2, CommaLocale()), 8 + 30.5 / 60, 1e-9);
}

TEST(UCnvLib, AngleTextsReadBack) {
  for (int format : {1, 2, 3})
    for (double v : {0.0, 8.5, -8.5, 46.9999999, 179.99999, -0.25, 12.3456789}) {
      double back = StrToDeg(DegToStr(format, -1, v, kDot), format, kDot);
      // 4 decimals of minutes and 2 of seconds resolve about 1e-6 degrees.
      EXPECT_NEAR(back, v, 2e-6) << "format " << format << " " << v << " " << DegToStr(format, -1, v, kDot);
    }
}

// ---- Time texts ------------------------------------------------------------

TEST(UCnvLib, SecToTimeStrTable) {
  struct Case {
    std::int32_t secs;
    bool withSeconds;
    const char *text;
  };
  const Case cases[] = {
      {90061, true, "1:01:01"},  {90061, false, "1h01"},  {0, true, "0:00:00"},     {0, false, "0h00"},
      {150, false, "0h02"},      {90, false, "0h02"},     {30, false, "0h00"},      {3599, false, "1h00"},
      {3570, false, "1h00"},     {3540, false, "0h59"},   {7199, false, "2h00"},    {-3599, false, "-1h00"},
      {-90061, true, "-1:01:01"}, {86399, true, "23:59:59"}, {86400, true, "0:00:00"}, {45296, true, "12:34:56"},
      {std::numeric_limits<std::int32_t>::min(), true, "-3:14:08"},
  };
  for (const auto &c : cases) EXPECT_EQ(SecToTimeStr(c.secs, c.withSeconds), c.text) << c.secs;
  // No minute text ever reads 60, whatever the seconds.
  for (std::int32_t s = 0; s < 86400; s += 7) {
    std::string t = SecToTimeStr(s, false);
    EXPECT_NE(t.substr(t.find('h') + 1), "60") << s;
  }
}

TEST(UCnvLib, HourMinAndDayTexts) {
  EXPECT_EQ(SecToHourMinStr(3599), "1:00");
  EXPECT_EQ(SecToHourMinStr(5400), "1:30");
  EXPECT_EQ(SecToHourMinStr(-3600), "-1:00");

  EXPECT_EQ(SecToTimeStrDays(90061, true), "1:01:01+1");
  EXPECT_EQ(SecToTimeStrDays(-90061, true), "-1:01:01-1");
  EXPECT_EQ(SecToTimeStrDays(90000, true), "1:00:00+1");
  EXPECT_EQ(SecToTimeStrDays(86399, true), "23:59:59");
  EXPECT_EQ(SecToTimeStrDays(86400, true), "0:00:00+1");
  EXPECT_EQ(SecToTimeStrDays(172800 + 3599, false), "1h00+2");
}

TEST(UCnvLib, MinToTimeStrP) {
  char buf[32];
  EXPECT_STREQ(MinToTimeStrP(true, buf, sizeof buf, 61.5), "1:01:30");
  EXPECT_STREQ(MinToTimeStrP(false, buf, sizeof buf, 61.5), "1h01");
  EXPECT_STREQ(MinToTimeStrP(true, buf, sizeof buf, -0.5), "-0:00:30");
  EXPECT_STREQ(MinToTimeStrP(false, buf, sizeof buf, 59.99), "0h59");  // seconds dropped, not rounded
  EXPECT_STREQ(MinToTimeStrP(true, buf, sizeof buf, 59.999), "1:00:00");
  EXPECT_STREQ(MinToTimeStrP(true, buf, sizeof buf, 1500.0), "25:00:00");  // no day wrap
  EXPECT_STREQ(MinToTimeStrP(true, buf, sizeof buf, std::nan("")), "0:00:00");
  char small[4];
  EXPECT_STREQ(MinToTimeStrP(true, small, sizeof small, 61.5), "1:0");
}

TEST(UCnvLib, TimeStrToSecTable) {
  struct Case {
    const char *text;
    std::int32_t secs;
  };
  const Case english[] = {
      {"1:02:03", 3723},    {"1:02", 3720},          {"12", 0},           {"2:00:00 PM", 50400},
      {"2:00:00 pm", 50400}, {"12:00 PM", 43200},    {"12:30 AM", 1800},  {"12:30", 45000},
      {"11:59 PM", 86340},  {" 7:05:09", 25509},     {"1:2:3", 3723},     {"10:15:3x", 36903},
      {"x:y", 0},           {"", 0},                 {"0:90", 5400},      {"1:02:0345", 3723},
  };
  for (const auto &c : english) EXPECT_EQ(TimeStrToSec(c.text, kDot), c.secs) << '"' << c.text << '"';

  // A locale without day-half markers adds nothing, whatever the text holds.
  const CnvLocaleT german = GermanLocale();
  EXPECT_EQ(TimeStrToSec("14:00", german), 50400);
  EXPECT_EQ(TimeStrToSec("2:00", german), 7200);
  EXPECT_EQ(TimeStrToSec("12:30", german), 45000);

  CnvLocaleT dotTime;
  dotTime.TimeSeparator = '.';
  EXPECT_EQ(TimeStrToSec("1.30", dotTime), 5400);
  EXPECT_EQ(TimeStrToSec("1.30.15", dotTime), 5415);

  EXPECT_DOUBLE_EQ(TimeStrToMin("1:30:30", kDot), 90.5);
}

TEST(UCnvLib, ProcessLocaleIsTheDefault) {
  const CnvLocaleT saved = GetCnvLocale();
  SetCnvLocale(CommaLocale());
  EXPECT_EQ(FloatToLocalStr(1, 1.25), "1,2");
  EXPECT_DOUBLE_EQ(StrToDouble("1,5"), 1.5);
  EXPECT_EQ(DegToStr(2, 1, 8.5), "8°30,0'");
  SetCnvLocale(saved);
  EXPECT_EQ(FloatToLocalStr(1, 1.25), "1.2");
}

}  // namespace
