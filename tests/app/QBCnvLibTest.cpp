#include "app/QBCnvLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/geodesy/Geoframe.h"
#include "support/DisplaySettingsGuard.h"
#include "support/TestSupport.h"
#include "platform/langmod/ULangLib.h"
#include "util/UNumText.h"
#include "util/USafeFormat.h"

namespace {

const qbUnitsT kMetric{0, 0, 0, 0, 0, 1, 0};
const qbUnitsT kImperial{1, 1, 1, 1, 1, 1, 1};
const qbUnitsT kKnots{1, 1, 1, 2, 1, 1, 1};

CnvLocaleT LocaleWith(char decimal) {
  CnvLocaleT loc;
  loc.DecimalSeparator = decimal;
  return loc;
}

std::string WithSeparator(std::string text, char decimal) {
  for (char &c : text)
    if (c == '.') c = decimal;
  return text;
}

// Keeps the process-wide choices, locale, date format and today of a test apart.
class QBCnvLib : public ::testing::Test {
 protected:
  void UseModule(const char *name) {
    LangLoadErrorT err;
    SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / name, &err));
    ASSERT_NE(PrimaryLangModule(), nullptr) << err.text;
  }
  DisplaySettingsGuard settings_;
};

// A display text under given units: rendered with the locale it is given.
struct TextCase {
  const char *what;
  qbUnitsT units;
  std::function<std::string(const CnvLocaleT &)> render;
  const char *text;  // with "." as decimal separator
};

TEST_F(QBCnvLib, ValueTextsInTheUsersUnitsAndSeparators) {
  const TextCase cases[] = {
      {"altitude m", kMetric, [](auto &l) { return AltiToStr(1000, true, false, l); }, "1000 m"},
      {"altitude ft", kImperial, [](auto &l) { return AltiToStr(1000, true, false, l); }, "3281 ft"},
      {"altitude zero", kMetric, [](auto &l) { return AltiToStr(0, true, false, l); }, ""},
      {"altitude zero shown", kImperial, [](auto &l) { return AltiToStr(0, false, true, l); }, "0"},
      {"altitude negative", kMetric, [](auto &l) { return AltiToStr(-12, false, false, l); }, "-12"},
      {"vario m/s", kMetric, [](auto &l) { return VarioToStr(25, false, false, l); }, "2.5"},
      {"vario ft/min", kImperial, [](auto &l) { return VarioToStr(25, true, false, l); }, "492 ft/m"},
      {"vario sink", kMetric, [](auto &l) { return VarioToStr(-13, true, false, l); }, "-1.3 m/s"},
      {"vario decimals", kMetric, [](auto &l) { return VarioToStrDec(25, 2, false, false, l); }, "2.50"},
      {"vario decimals ft", kImperial, [](auto &l) { return VarioToStrDec(25, 1, false, false, l); }, "492.1"},
      {"vario zero", kMetric, [](auto &l) { return VarioToStr(0, true, false, l); }, ""},
      {"distance zero", kMetric, [](auto &l) { return DistToStr(0, false, false, l); }, ""},
      {"distance zero shown", kMetric, [](auto &l) { return DistToStr(0, false, true, l); }, "0.0"},
      {"distance km", kMetric, [](auto &l) { return DistToStr(12345, true, false, l); }, "12.3 km"},
      {"distance mi", kImperial, [](auto &l) { return DistToStr(12345, true, false, l); }, "7.7 mi"},
      {"speed km/h", kMetric, [](auto &l) { return SpeedToStr(36, true, false, l); }, "36.0 km/h"},
      {"speed mph", kImperial, [](auto &l) { return SpeedToStr(36, true, false, l); }, "22.4 mph"},
      {"speed kts", kKnots, [](auto &l) { return SpeedToStr(36, true, false, l); }, "19.4 kts"},
      {"speed decimals", kMetric, [](auto &l) { return SpeedToStrDec(36.125, 2, false, false, l); }, "36.12"},
      {"speed zero", kMetric, [](auto &l) { return SpeedToStr(0, true, false, l); }, ""},
      {"temperature C", kMetric, [](auto &l) { return TempToStr(20, true, false, l); }, "20 \xC2\xB0" "C"},
      {"temperature F", kImperial, [](auto &l) { return TempToStr(-5, true, false, l); }, "23 \xC2\xB0" "F"},
      {"temperature zero", kMetric, [](auto &l) { return TempToStr(0, false, true, l); }, "0"},
      {"correction sink", kMetric, [](auto &l) { return AltiCorrToStr(12, -0.5, l); }, "12 m -0.50 m/min"},
      {"correction climb", kMetric, [](auto &l) { return AltiCorrToStr(12, 0.5, l); }, "12 m +0.50 m/min"},
      {"correction zero drift", kMetric, [](auto &l) { return AltiCorrToStr(-3, 0, l); }, "-3 m +0.00 m/min"},
      {"correction none", kMetric, [](auto &l) { return AltiCorrToStr(0, 0, l); }, ""},
      {"correction ft", kImperial, [](auto &l) { return AltiCorrToStr(12, 0.5, l); }, "39 ft +1.640 ft/min"},
      {"ratio", kMetric, [](auto &l) { return RatioToStr(7.26, l); }, "7.3"},
      {"ratio zero", kMetric, [](auto &l) { return RatioToStr(0, l); }, " "},
      {"ratio negative", kMetric, [](auto &l) { return RatioToStr(-2, l); }, " "},
  };
  for (char decimal : {'.', ','}) {
    const CnvLocaleT loc = LocaleWith(decimal);
    for (const auto &c : cases) {
      Units() = c.units;
      EXPECT_EQ(c.render(loc), WithSeparator(c.text, decimal)) << c.what << " with '" << decimal << "'";
    }
  }
}

TEST_F(QBCnvLib, DotTextsIgnoreTheLocale) {
  SetCnvLocale(LocaleWith(','));
  EXPECT_EQ(FloatToDotStr(-1, 0.1), "0.1");
  EXPECT_EQ(FloatToDotStr(-1, 20), "20");
  EXPECT_EQ(FloatToDotStr(2, 3.14159), "3.14");
  EXPECT_EQ(FloatToDotStr(0, -2.5), "-2");
}

TEST_F(QBCnvLib, UnitLabels) {
  Units() = kImperial;
  EXPECT_EQ(AltiUnitStr(), "ft");
  EXPECT_EQ(VarioUnitStr(), "ft/m");
  EXPECT_EQ(DistUnitStr(), "mi");
  EXPECT_EQ(SpeedUnitStr(), "mph");
  EXPECT_EQ(TempUnitStr(), "\xC2\xB0" "F");
  EXPECT_EQ(AltiUnitStr(0), "m");
  EXPECT_EQ(SpeedUnitStr(2), "kts");
  EXPECT_EQ(VarioUnitStr(0), "m/s");
  EXPECT_EQ(DistUnitStr(0), "km");
  EXPECT_EQ(TempUnitStr(0), "\xC2\xB0" "C");
  EXPECT_EQ(AltiUnitStr(2), "");
  Units().SpeedUnit = 9;  // an impossible choice reads as the stored unit
  EXPECT_EQ(SpeedUnitStr(), "");
  EXPECT_EQ(SpeedToStr(36, false, false), "36.0");
}

struct ParseCase {
  const char *what;
  qbUnitsT units;
  const char *text;  // with "." as decimal separator
  std::function<double(std::string_view, const CnvLocaleT &)> parse;
  double value;
};

TEST_F(QBCnvLib, ParsersReadTheUsersUnitsAndSeparators) {
  auto alti = [](std::string_view t, const CnvLocaleT &l) { return double(StrToAlti(t, l)); };
  auto dist = [](std::string_view t, const CnvLocaleT &l) { return double(StrToDist(t, l)); };
  auto vario = [](std::string_view t, const CnvLocaleT &l) { return StrToVario(t, l); };
  auto speed = [](std::string_view t, const CnvLocaleT &l) { return StrToSpeed(t, l); };
  const ParseCase cases[] = {
      {"ft", kImperial, "3281 ft", alti, 1000},
      {"m", kMetric, "1000 m", alti, 1000},
      {"leading blanks", kMetric, "  1000", alti, 1000},
      {"rounded to even", kMetric, "12.5", alti, 12},
      {"not a number", kMetric, "high", alti, 0},
      {"empty", kMetric, "", alti, 0},
      {"km", kMetric, "12.3 km", dist, 12300},
      {"mi", kImperial, "7.7", dist, 12392},
      {"m/s", kMetric, "2.5 m/s", vario, 25},
      {"ft/min", kImperial, "492", vario, 24.99360},
      {"km/h", kMetric, "36.0", speed, 36},
      {"mph", kImperial, "22.4 mph", speed, 36.04931},
      {"kts", kKnots, "19.4", speed, 35.9288},
  };
  for (char decimal : {'.', ','}) {
    const CnvLocaleT loc = LocaleWith(decimal);
    for (const auto &c : cases) {
      Units() = c.units;
      EXPECT_NEAR(c.parse(WithSeparator(c.text, decimal), loc), c.value, 1e-4) << c.what << " with '" << decimal << "'";
      // "." is read whatever the locale says.
      EXPECT_NEAR(c.parse(c.text, loc), c.value, 1e-4) << c.what << " with '.' under '" << decimal << "'";
    }
  }
}

TEST_F(QBCnvLib, CoordinateTexts) {
  UseModule("QBWResEN.lng");
  SetCnvLocale(LocaleWith(','));  // positions are written with "." whatever the locale
  struct Case {
    int format;
    bool isLon, showZero;
    double value;
    const char *text;
  };
  const Case cases[] = {
      {1, false, false, 46.5, "46.500000\xC2\xB0N"},
      {1, true, false, -8.5, "8.500000\xC2\xB0W"},
      {2, false, false, 46.5, "46\xC2\xB0" "30.0000'N"},
      {2, true, false, -0.5, "0\xC2\xB0" "30.0000'W"},
      {3, false, false, -46.504166667, "46\xC2\xB0" "30'15.00\"S"},
      {4, true, false, 8.5, "8.5\xC2\xB0" "E"},
      {0, true, false, 600.5, "600.500"},
      {1, true, false, 0, ""},
      {1, true, true, 0, "0.000000\xC2\xB0" "E"},
  };
  for (const auto &c : cases) {
    Units().CoordFormat = static_cast<std::uint8_t>(c.format);
    EXPECT_EQ(CoordToStr(c.isLon, c.showZero, c.value), c.text) << c.format << " " << c.value;
  }
  // An axis's label: to just the digits its step needs, the last part
  // rounded and carried, written as the positions beside it are.
  const struct {
    int format;
    bool isLon;
    double value, step;
    const char *text;
  } labels[] = {
      {1, false, 37, 1, "37\xC2\xB0N"},
      {1, true, -118.5, 0.5, "118.5\xC2\xB0W"},
      {1, true, 0, 0.1, "0.0\xC2\xB0" "E"},
      {1, false, 48.05, 0.05, "48.05\xC2\xB0N"},
      {4, false, 85.000015, 0.000005, "85.000015\xC2\xB0N"},  // UTM's degrees as decimal degrees
      {2, false, 48, 1, "48\xC2\xB0" "00'N"},
      {2, false, 47.99999999, 0.05, "48\xC2\xB0" "00'N"},
      {2, true, -8.0125, 0.25 / 60, "8\xC2\xB0" "00.75'W"},
      {3, false, 47 + 5 / 60.0, 1 / 60.0, "47\xC2\xB0" "05'00\"N"},
      {3, false, -(33 + 30.5 / 3600), 0.5 / 3600, "33\xC2\xB0" "00'30.5\"S"},
      {0, true, 600.5, 0.5, "600.5"},
      {0, false, 200, 2, "200"},
  };
  for (const auto &c : labels)
    EXPECT_EQ(AxisCoordToStr(c.isLon, c.value, c.format, c.step), c.text) << c.format << " " << c.value;
  Units().CoordFormat = 0;
  EXPECT_EQ(LonToStr(8.5), "8.500000\xC2\xB0" "E");  // the grid reads as decimal degrees
  EXPECT_EQ(LatToStr(0), "");
  UseModule("QBWResGE.lng");
  EXPECT_EQ(LonToStr(8.5), "8.500000\xC2\xB0O");
  ReleaseLanguage();
  EXPECT_EQ(LatToStr(-1), "1.000000\xC2\xB0S");  // no module: "NSEW"
}

TEST_F(QBCnvLib, CoordinateParsingRecognisesTheForm) {
  struct Case {
    const char *text;
    bool isLon;
    int form;
    double value;
  };
  const Case cases[] = {
      {"600.5", true, 0, 600.5},
      {"47.3", true, 1, 47.3},
      {"200", false, 0, 200},
      {"470", true, 1, 470},  // below the grid's eastings
      {"46\xC2\xB0" "30'15\"", false, 3, 46.504166667},
      {"46\xC2\xB0" "30'15", false, 3, 46.504166667},
      {"46\xC2\xB0" "30.5'", false, 2, 46.508333333},
      {"46\xC2\xB0" "30.5", false, 2, 46.508333333},
      {"8\xC2\xB0" "30.0000'W", true, 2, -8.5},
      {"46.5\xC2\xB0S", false, 1, -46.5},
      {"46.5\xC2\xB0N", false, 1, 46.5},
      {"-0\xC2\xB0" "30'", false, 2, -0.5},
      {"", true, 0, 0},
      {"   ", true, 0, 0},
      {"north", false, 1, 0},
  };
  for (char decimal : {'.', ','}) {
    const CnvLocaleT loc = LocaleWith(decimal);
    for (const auto &c : cases) {
      int form = -1;
      double v = StrToCoord(WithSeparator(c.text, decimal), c.isLon, form, loc);
      EXPECT_EQ(form, c.form) << c.text << " with '" << decimal << "'";
      EXPECT_NEAR(v, c.value, 1e-8) << c.text << " with '" << decimal << "'";
    }
  }
  UseModule("QBWResGE.lng");
  int form = 0;
  EXPECT_NEAR(StrToCoord("8.5\xC2\xB0W", true, form, LocaleWith('.')), -8.5, 1e-12);
  EXPECT_NEAR(StrToCoord("8.5\xC2\xB0O", true, form, LocaleWith('.')), 8.5, 1e-12);
}

TEST_F(QBCnvLib, GridValuesConvertAtTheGridsMiddle) {
  double lon = 0, lat = 0;
  ASSERT_TRUE(CHtoWGS(600, kGridMidNorth, lon, lat));
  EXPECT_DOUBLE_EQ(StrToLon("600"), lon);
  ASSERT_TRUE(CHtoWGS(kGridMidEast, 200, lon, lat));
  EXPECT_DOUBLE_EQ(StrToLat("200"), lat);
  EXPECT_DOUBLE_EQ(StrToLon("7.5"), 7.5);
  EXPECT_DOUBLE_EQ(StrToLat("46.9"), 46.9);

  double e = 0, n = 0;
  Units().CoordFormat = 0;
  ASSERT_TRUE(WGStoCH(7.43863, kGridMidLat, e, n));
  EXPECT_EQ(LonToGridStr(7.43863, LocaleWith(',')), WithSeparator(FormatFixedDot(e, 3), ','));
  ASSERT_TRUE(WGStoCH(kGridMidLon, 46.95108, e, n));
  EXPECT_EQ(LatToGridStr(46.95108, LocaleWith('.')), FormatFixedDot(n, 3));
  Units().CoordFormat = 1;
  EXPECT_EQ(LonToGridStr(7.5), "7.500000\xC2\xB0" "E");
}

TEST_F(QBCnvLib, PositionTexts) {
  const double bernLon = 7.43863, bernLat = 46.95108;
  double e = 0, n = 0, ue = 0, un = 0;
  std::int32_t zone = 0;
  char band = 0;
  ASSERT_TRUE(WGStoCH(bernLon, bernLat, e, n));
  ASSERT_TRUE(WGStoUTM(bernLon, bernLat, ue, un, zone, band));

  Units().CoordFormat = 0;
  EXPECT_EQ(PositionToStr(false, bernLon, bernLat), FormatFixedDot(e, 3) + ", " + FormatFixedDot(n, 3));
  EXPECT_EQ(PositionToStr(false, 13.4, 52.5), "13.400000\xC2\xB0" "E, 52.500000\xC2\xB0N");  // outside the grid
  EXPECT_EQ(PositionToStr(false, 0, 0), "");
  EXPECT_EQ(PositionToStr(true, 0, 0), "0.000000\xC2\xB0" "E, 0.000000\xC2\xB0N");
  Units().CoordFormat = 4;
  EXPECT_EQ(PositionToStr(false, bernLon, bernLat),
            SafeFormat("%d%s %d %d", {zone, std::string(1, band), int(std::nearbyint(ue)), int(std::nearbyint(un))}));
  EXPECT_EQ(PositionToStr(false, 10, 85), "10\xC2\xB0" "E, 85\xC2\xB0N");  // no UTM beyond 84 north
  Units().CoordFormat = 2;
  EXPECT_EQ(PositionToStr(false, -8.5, 46.75), "8\xC2\xB0" "30.0000'W, 46\xC2\xB0" "45.0000'N");

  double lon = 0, lat = 0;
  EXPECT_TRUE(StrToPosition("8\xC2\xB0" "30.0000'W, 46\xC2\xB0" "45.0000'N", lon, lat));
  EXPECT_NEAR(lon, -8.5, 1e-9);
  EXPECT_NEAR(lat, 46.75, 1e-9);
  EXPECT_TRUE(StrToPosition(FormatFixedDot(e, 3) + ", " + FormatFixedDot(n, 3), lon, lat));
  EXPECT_NEAR(lon, bernLon, 1e-4);
  EXPECT_NEAR(lat, bernLat, 1e-4);
  EXPECT_TRUE(StrToPosition("7,5", lon, lat, LocaleWith('.')));  // "," parts the position
  EXPECT_DOUBLE_EQ(lon, 7);
  EXPECT_DOUBLE_EQ(lat, 5);
  EXPECT_TRUE(StrToPosition("", lon, lat));
  EXPECT_EQ(lon, 0);
  EXPECT_EQ(lat, 0);
}

// The strict readers of the imports: every coordinate text CoordToStr
// writes, and nothing else.
TEST_F(QBCnvLib, StrictCoordinateAndAltitudeReaders) {
  UseModule("QBWResGE.lng");  // east is "O"
  struct Row {
    const char *text;
    bool isLon;
    char separator;
    std::optional<double> value;
  };
  const Row rows[] = {
      {"7.651580\xC2\xB0O", true, '.', 7.65158},
      {"7.651580\xC2\xB0" "E", true, '.', 7.65158},
      {"7\xC2\xB0" "39.0948'W", true, '.', -(7 + 39.0948 / 60)},
      {"46\xC2\xB0" "38'44.48\"N", false, '.', 46 + 38 / 60.0 + 44.48 / 3600},
      {"46\xC2\xB0" "38'44,48\"S", false, ',', -(46 + 38 / 60.0 + 44.48 / 3600)},
      {"46.5\xC2\xB0 n", false, '.', 46.5},
      {"-8.5", true, '.', -8.5},
      {"180", true, '.', 180},
      {"180.000001", true, '.', std::nullopt},
      {"90.5\xC2\xB0N", false, '.', std::nullopt},
      {"46.5\xC2\xB0N", true, '.', std::nullopt},   // a latitude's letter
      {"46 30", false, '.', std::nullopt},             // two numbers without a mark
      {"46'30", false, '.', std::nullopt},             // minutes first
      {"46.5.1", false, '.', std::nullopt},
      {"nan", false, '.', std::nullopt},
      {"1e5", false, '.', std::nullopt},
      {"", false, '.', std::nullopt},
      {"at the lake", false, '.', std::nullopt},
  };
  for (const Row &r : rows) {
    const auto v = r.isLon ? ReadLon(r.text, LocaleWith(r.separator)) : ReadLat(r.text, LocaleWith(r.separator));
    ASSERT_EQ(v.has_value(), r.value.has_value()) << r.text;
    if (v) EXPECT_NEAR(*v, *r.value, 1e-9) << r.text;
  }

  double lon = -1, lat = -1;
  EXPECT_TRUE(UtmStrToPosition(" 32T 396810 5166644 ", lon, lat));
  EXPECT_NEAR(lon, 7.65158, 2e-5);
  EXPECT_NEAR(lat, 46.64541, 2e-5);
  EXPECT_TRUE(UtmStrToPosition("59G 432017,5 5172507", lon, lat, LocaleWith(',')));
  EXPECT_LT(lat, -43);
  for (const char *bad : {"32T 1 2", "32 396810 5166644", "61T 396810 5166644", "32T 396810", "32T -1 5166644",
                          "32T 396810 5166644 1", "7.6\xC2\xB0" "E, 46.6\xC2\xB0N"}) {
    lon = lat = -1;
    EXPECT_FALSE(UtmStrToPosition(bad, lon, lat)) << bad;
    EXPECT_EQ(lon, -1) << bad;
  }
  // The tree's position editor reads what the UTM setting shows.
  Units().CoordFormat = 4;
  EXPECT_TRUE(StrToPosition(PositionToStr(false, 7.65158, 46.64541), lon, lat));
  EXPECT_NEAR(lon, 7.65158, 2e-5);

  Units().AltiUnit = 1;
  EXPECT_EQ(ReadAlti("7664 ft"), 2336);
  Units().AltiUnit = 0;
  EXPECT_EQ(ReadAlti(" -400 "), -400);
  EXPECT_EQ(ReadAlti("2336,4", LocaleWith(',')), 2336);
  EXPECT_EQ(ReadAlti("2147483647"), INT32_MAX);
  for (const char *bad : {"2147483648", "1e308", "99999999999", "", "high", "12-3", "1.2.3"})
    EXPECT_FALSE(ReadAlti(bad).has_value()) << bad;
}

TEST_F(QBCnvLib, PlaceTexts) {
  Units() = kMetric;
  Units().CoordFormat = 1;
  EXPECT_EQ(PlaceToStr("Fiesch", 1050, 0, 8.13, 46.4), "Fiesch");
  EXPECT_EQ(PlaceToStr("Fiesch", 1050, 1, 8.13, 46.4), "Fiesch, 1050");
  EXPECT_EQ(PlaceToStr("Fiesch", 1050, 2, 8.13, 46.4), "Fiesch, 1050, 8.130000\xC2\xB0" "E, 46.400000\xC2\xB0N");
  EXPECT_EQ(PlaceToStr("", 1050, 1, 0, 0), "1050");
  EXPECT_EQ(PlaceToStr("Fiesch", 0, 2, 0, 0), "Fiesch");
  EXPECT_EQ(PlaceToStr(std::string(45, 'x'), 0, 0, 0, 0), std::string(40, 'x'));
  EXPECT_EQ(PlaceToStr(std::string(39, 'x') + "\xC3\xBC" "z", 0, 0, 0, 0), std::string(39, 'x') + "\xC3\xBC");
  Units().AltiUnit = 1;
  EXPECT_EQ(PlaceToStr("Fiesch", 1050, 1, 0, 0), "Fiesch, 3445");
}

TEST_F(QBCnvLib, TimeTexts) {
  struct Case {
    std::function<std::string()> render;
    const char *text;
  };
  const Case cases[] = {
      {[] { return DayTimeToStr(330, false); }, "5:30"},
      {[] { return DayTimeToStr(330, true); }, "0:05:30"},
      {[] { return DayTimeToStr(45296, false); }, "12:34:56"},
      {[] { return DayTimeToStr(0, true); }, ""},
      {[] { return DayTimeToStr(-5, true); }, ""},
      {[] { return DayTimeToStrDays(90061, false); }, "1:01:01+1"},
      {[] { return DayTimeToStrDays(330, false); }, "5:30"},
      {[] { return DayTimeToStrDays(0, true); }, ""},
      {[] { return DurationToStr(90000, true); }, "1+1:00:00"},
      {[] { return DurationToStr(86400, true); }, "1+0:00:00"},
      {[] { return DurationToStr(86399, true); }, "23:59:59"},
      {[] { return DurationToStr(330, false); }, "5:30"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.render(), c.text);
}

TEST_F(QBCnvLib, LenientTimeEntry) {
  const std::pair<const char *, int> cases[] = {
      {"1.30", 5400}, {"90", 5400},   {"1:2:3", 3723}, {" 1:30", 5400}, {"", 0},
      {"1,30", 5400}, {"1 30", 5400}, {"1:30 ", 5400}, {"0.45", 2700}, {"late", 0},
  };
  for (const auto &[text, secs] : cases) EXPECT_EQ(TimeInputToSecs(text), secs) << '"' << text << '"';
  CnvLocaleT pm;
  pm.TimePMString = "PM";
  EXPECT_EQ(TimeInputToSecs("2:00 PM", pm), 50400);
}

TEST_F(QBCnvLib, TwoDigitYearsFallIntoTheWindowBeforeToday) {
  struct Case {
    int yy, current, year;
  };
  const Case cases[] = {{0, 2026, 2000},  {85, 2026, 2085}, {86, 2026, 1986}, {95, 2026, 1995},
                        {99, 2026, 1999}, {59, 2000, 2059}, {60, 2000, 1960}, {9, 2050, 2109}};
  for (const auto &c : cases) EXPECT_EQ(ExpandTwoDigitYear(c.yy, c.current), c.year) << c.yy << " in " << c.current;
}

TEST_F(QBCnvLib, StoredDatesAsDisplayTexts) {
  const qbDateT today{2026, 3, 15};
  const qbDateFormatT dmy;  // "dd.mm.yy"
  const qbDateFormatT mdy{"mm/dd/yy", "mmm/dd/yyyy", '/'};
  const qbDateFormatT iso{"yyyy-mm-dd", "yyyy-mmm-dd", '-'};
  const qbDateFormatT slashes{"d/m/yyyy", "d/mmm/yyyy", '-'};  // "/" stands for the separator
  struct Case {
    const char *stored;
    const qbDateFormatT *format;
    const char *text;
  };
  const Case cases[] = {
      {"1995.12.31", &dmy, "31.12.95"},  {"1995.12.31", &mdy, "12/31/95"},
      {"1995.12.31", &iso, "1995-12-31"}, {"2024.02.05", &slashes, "5-2-2024"},
      {"2024.02.29", &dmy, "29.02.24"},   {"2023.02.29", &dmy, ""},
      {"2023.13.01", &dmy, ""},           {"", &dmy, ""},
      {"2024.05", &dmy, "15.05.24"},      {"0000.00.00", &dmy, "15.03.26"},
  };
  for (const auto &c : cases) EXPECT_EQ(FlDateToStr(c.stored, *c.format, today), c.text) << c.stored;
  qbDateFormatT longForm;
  longForm.ShortDateFormat = longForm.LongDateFormat;
  EXPECT_EQ(FlDateToStr("1995.12.31", longForm, today), "31.Dec.1995");
}

TEST_F(QBCnvLib, DisplayDatesAsStoredDates) {
  const qbDateFormatT dmy;
  const qbDateFormatT mdy{"mm/dd/yy", "mmm/dd/yyyy", '/'};
  const qbDateFormatT ymd{"yyyy-mm-dd", "yyyy-mmm-dd", '-'};
  struct Case {
    const char *text;
    const qbDateFormatT *format;
    qbDateT today;
    const char *stored;
  };
  const Case cases[] = {
      {"31.12.95", &dmy, {2026, 3, 15}, "1995.12.31"},
      {"31.12.40", &dmy, {2026, 3, 15}, "2040.12.31"},
      {"31.12.85", &dmy, {2026, 3, 15}, "2085.12.31"},
      {"31.12.86", &dmy, {2026, 3, 15}, "1986.12.31"},
      {"31.12.86", &dmy, {2000, 1, 1}, "1986.12.31"},
      {"1.1.50", &dmy, {2000, 1, 1}, "2050.01.01"},
      {"31.12.2026", &dmy, {2026, 3, 15}, "2026.12.31"},
      {"5.3", &dmy, {2026, 3, 15}, "2026.03.05"},
      {"12/31/95", &mdy, {2026, 3, 15}, "1995.12.31"},
      {"31/12/95", &mdy, {2026, 3, 15}, ""},
      {"2024-02-29", &ymd, {2026, 3, 15}, "2024.02.29"},
      {"29.02.23", &dmy, {2026, 3, 15}, ""},
      {"", &dmy, {2026, 3, 15}, ""},
      {"yesterday", &dmy, {2026, 3, 15}, ""},
      {"12", &dmy, {2026, 3, 15}, ""},
      {"1.2.3.4", &dmy, {2026, 3, 15}, ""},
      {"31.12.19955", &dmy, {2026, 3, 15}, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(StrToFlDate(c.text, *c.format, c.today), c.stored) << c.text;
}

TEST_F(QBCnvLib, ValueConverters) {
  Units() = kImperial;
  SetCnvLocale(LocaleWith(','));
  std::string text;
  qbVariantT value;
  auto toText = [&](const qbConverterT &c, const qbVariantT &v) {
    c.VariantToText(v, text);
    return text;
  };
  auto fromText = [&](const qbConverterT &c, const std::string &t) {
    c.TextToVariant(t, value);
    return value;
  };
  for (const qbConverterT *c : {&cnvInteger, &cnvBoolean, &cnvText, &cnvAlti, &cnvVario, &cnvDist, &cnvDate,
                                &cnvTime, &cnvDuration})
    EXPECT_EQ(toText(*c, qbVariantT()), "");  // null is always empty

  EXPECT_EQ(toText(cnvInteger, 42LL), "42");
  EXPECT_EQ(toText(cnvInteger, std::string("17")), "17");
  EXPECT_EQ(fromText(cnvInteger, "-17"), qbVariantT(-17LL));
  EXPECT_EQ(toText(cnvBoolean, true), "true");
  EXPECT_EQ(toText(cnvBoolean, 0LL), "false");
  for (const char *t : {"TRUE", "true", "untrue"}) EXPECT_EQ(fromText(cnvBoolean, t), qbVariantT(true)) << t;
  for (const char *t : {"false", "", "yes"}) EXPECT_EQ(fromText(cnvBoolean, t), qbVariantT(false)) << t;
  EXPECT_EQ(toText(cnvText, std::string("Fiesch")), "Fiesch");
  EXPECT_EQ(fromText(cnvText, "Fiesch"), qbVariantT(std::string("Fiesch")));
  EXPECT_EQ(toText(cnvAlti, 1000LL), "3281");
  EXPECT_EQ(toText(cnvAlti, 0LL), "");
  EXPECT_EQ(fromText(cnvAlti, "3281"), qbVariantT(1000LL));
  EXPECT_EQ(toText(cnvVario, 25.0), "492");
  EXPECT_NEAR(std::get<double>(fromText(cnvVario, "492")), 24.9936, 1e-9);
  EXPECT_EQ(toText(cnvDist, 12345LL), "7,7");
  EXPECT_EQ(fromText(cnvDist, "7,7"), qbVariantT(12392LL));
  EXPECT_EQ(toText(cnvDate, std::string("1995.12.31")), "31.12.95");
  EXPECT_EQ(fromText(cnvDate, "31.12.95"), qbVariantT(std::string("1995.12.31")));
  EXPECT_EQ(toText(cnvTime, std::string("13:05:00")), "13:05:00");
  EXPECT_EQ(toText(cnvTime, std::string("0:05:30")), "0:05:30");
  EXPECT_EQ(fromText(cnvTime, "1.30"), qbVariantT(std::string("1:30:00")));
  EXPECT_EQ(toText(cnvDuration, 90000LL), "1+1:00:00");
  EXPECT_EQ(fromText(cnvDuration, "90"), qbVariantT(5400LL));

  cnvAlti.FieldToText([] { return qbVariantT(1000LL); }, text);
  EXPECT_EQ(text, "3281");
  qbConverterT plain;
  plain.VariantToText(2.5, text);
  EXPECT_EQ(text, "2.5");
  plain.VariantToText(true, text);
  EXPECT_EQ(text, "True");
  value = 3LL;
  plain.TextToVariant("x", value);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(value));
}

TEST_F(QBCnvLib, LocaleFromTheEnvironment) {
  qbtest::ScopedEnv env("LC_ALL", "C");
  CnvLocaleT c = UserLocaleFromEnvironment();
  EXPECT_EQ(c.DecimalSeparator, '.');
  EXPECT_EQ(c.TimeSeparator, ':');
  EXPECT_EQ(c.TimePMString, "PM");
  qbDateFormatT d = SystemDateFormat();
  EXPECT_EQ(d.ShortDateFormat, "mm/dd/yy");
  EXPECT_EQ(d.LongDateFormat, "mmm/dd/yyyy");
  EXPECT_EQ(d.DateSeparator, '/');

  env.Set("LC_ALL", "de_DE.UTF-8");
  CnvLocaleT de = UserLocaleFromEnvironment();
  if (de.DecimalSeparator == '.') GTEST_SKIP() << "no German locale on this machine";
  EXPECT_EQ(de.DecimalSeparator, ',');
  EXPECT_EQ(SystemDateFormat().ShortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(SystemDateFormat().ShortMonthNames[2], "M\xC3\xA4r");
}

}  // namespace
