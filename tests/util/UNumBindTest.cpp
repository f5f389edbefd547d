// The number binder: texts typed into a field, read in the shown unit and
// checked against the field's limits; values shown in the field's unit.
#include "util/UNumBind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

CnvLocaleT Locale(char sep) {
  CnvLocaleT loc;
  loc.DecimalSeparator = sep;
  return loc;
}

// Fields as the forms declare them.
NumFieldT ToneStartFtMin() {  // m/s kept, ft/min shown, clamped
  NumFieldT f;
  f.name = "Tone start";
  f.min = 0.02;
  f.max = 0.40;
  f.decimals = 0;
  f.toShown = 5;
  f.toBase = 6;
  f.limit = NumLimitET::nlClampEC;
  f.text = NumTextET::ntLeadingEC;
  return f;
}
NumFieldT ToneStartMs() {
  NumFieldT f = ToneStartFtMin();
  f.decimals = 2;
  f.toShown = f.toBase = 0;
  return f;
}
NumFieldT AltitudeFt() {  // metres kept, feet shown, refused outside
  NumFieldT f;
  f.name = "Altitude";
  f.min = -500;
  f.max = 9000;
  f.toShown = 1;
  f.toBase = 2;
  return f;
}
NumFieldT IntervalS() {  // 10 to 60 s on a 5 s grid, rounded down
  NumFieldT f;
  f.name = "Interval";
  f.min = 10;
  f.max = 60;
  f.limit = NumLimitET::nlClampEC;
  f.grid = 5;
  f.gridDown = true;
  f.increment = 5;
  return f;
}
NumFieldT Optional() {
  NumFieldT f;
  f.name = "Pause";
  f.min = 0;
  f.max = 10;
  f.decimals = 1;
  f.allowEmpty = true;
  f.emptyValue = 3;
  return f;
}

const std::map<std::string, NumFieldT (*)()> kFields = {
    {"toneFtMin", ToneStartFtMin}, {"toneMs", ToneStartMs}, {"altFt", AltitudeFt},
    {"interval", IntervalS},       {"optional", Optional},
};

struct ReadCaseT {
  const char *name;
  const char *field;
  const char *text;
  char sep;
  NumErrorET error;
  double value;       // base unit, when read
  const char *range;  // for range errors
};

void PrintTo(const ReadCaseT &c, std::ostream *os) { *os << c.name << " '" << c.text << "'"; }

class NumBindRead : public ::testing::TestWithParam<ReadCaseT> {};

TEST_P(NumBindRead, ReadsLimitsOrNamesTheField) {
  const ReadCaseT &c = GetParam();
  const NumFieldT field = kFields.at(c.field)();
  const NumReadT r = ParseNumField(field, c.text, Locale(c.sep));
  EXPECT_EQ(r.error, c.error);
  EXPECT_EQ(r.field, field.name);
  if (c.error == NumErrorET::neNoneEC) {
    EXPECT_NEAR(r.value, c.value, 1e-9);
  } else {
    EXPECT_EQ(r.value, 0);
  }
  EXPECT_EQ(r.range, c.range);
}

using E = NumErrorET;
INSTANTIATE_TEST_SUITE_P(
    Cases, NumBindRead,
    ::testing::Values(
        // rejects first
        ReadCaseT{"Empty", "altFt", "", '.', E::neEmptyEC, 0, ""},
        ReadCaseT{"Blanks", "altFt", "  \t", '.', E::neEmptyEC, 0, ""},
        ReadCaseT{"Letters", "altFt", "abc", '.', E::neInvalidEC, 0, ""},
        ReadCaseT{"TrailingJunkInWholeField", "altFt", "1G5", '.', E::neInvalidEC, 0, ""},
        ReadCaseT{"TwoSeparators", "altFt", "1.2.3", '.', E::neInvalidEC, 0, ""},
        ReadCaseT{"SignOnly", "altFt", "-", '.', E::neInvalidEC, 0, ""},
        ReadCaseT{"LeadingFieldWithoutNumber", "toneMs", "G1", '.', E::neInvalidEC, 0, ""},
        ReadCaseT{"Overflow", "altFt", "1e999", '.', E::neInvalidEC, 0, ""},
        ReadCaseT{"AboveInShownUnit", "altFt", "29529", '.', E::neRangeEC, 0, "-1640..29528"},
        ReadCaseT{"BelowInShownUnit", "altFt", "-1641", '.', E::neRangeEC, 0, "-1640..29528"},
        // accepted
        ReadCaseT{"FeetToMetres", "altFt", "3281", '.', E::neNoneEC, 1000.0488, ""},
        ReadCaseT{"ShownLimitTypedBack", "altFt", "29528", '.', E::neNoneEC, 9000, ""},
        ReadCaseT{"BlanksAround", "altFt", " 100 ", '.', E::neNoneEC, 30.48, ""},
        ReadCaseT{"PlusSign", "altFt", "+100", '.', E::neNoneEC, 30.48, ""},
        ReadCaseT{"LeadingNumberOnly", "toneMs", "1G5", '.', E::neNoneEC, 0.40, ""},
        ReadCaseT{"LeadingDecimal", "toneMs", "0.1G5", '.', E::neNoneEC, 0.10, ""},
        ReadCaseT{"CommaLocale", "toneMs", "0,12", ',', E::neNoneEC, 0.12, ""},
        ReadCaseT{"DotInCommaLocale", "toneMs", "0.12", ',', E::neNoneEC, 0.12, ""},
        ReadCaseT{"RoundedToShownDecimals", "toneMs", "0.123", '.', E::neNoneEC, 0.12, ""},
        ReadCaseT{"ClampedBelow", "toneMs", "0", '.', E::neNoneEC, 0.02, ""},
        ReadCaseT{"ClampedInFtMin", "toneFtMin", "200", '.', E::neNoneEC, 0.40, ""},
        ReadCaseT{"FtMinRead", "toneFtMin", "20", '.', E::neNoneEC, 0.1016, ""},
        ReadCaseT{"GridDown", "interval", "37", '.', E::neNoneEC, 35, ""},
        ReadCaseT{"GridOnMultiple", "interval", "40", '.', E::neNoneEC, 40, ""},
        ReadCaseT{"GridClampedFirst", "interval", "63", '.', E::neNoneEC, 60, ""},
        ReadCaseT{"GridBelowLimit", "interval", "3", '.', E::neNoneEC, 10, ""},
        ReadCaseT{"EmptyAllowed", "optional", "", '.', E::neNoneEC, 3, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NumBind, ShowsInTheFieldsUnitAndDecimals) {
  const CnvLocaleT dot = Locale('.');
  EXPECT_EQ(FormatNumField(AltitudeFt(), 1000, dot), "3281");
  EXPECT_EQ(FormatNumField(ToneStartMs(), 0.02, dot), "0.02");
  EXPECT_EQ(FormatNumField(ToneStartMs(), 0.4, Locale(',')), "0,40");
  EXPECT_EQ(FormatNumField(ToneStartMs(), -0.001, dot), "0.00");  // no "-0.00"
  EXPECT_EQ(FormatNumField(ToneStartFtMin(), 0.02, dot), "4");
  EXPECT_EQ(FormatNumField(Optional(), -2.25, dot), "-2.3");
}

TEST(NumBind, AValueShownReadsBackAsShown) {
  // Every value a field can show reads back to a value shown the same way:
  // no creeping when a form reads what it filled.
  for (const auto &[name, make] : kFields) {
    const NumFieldT f = make();
    for (double v = f.min; v <= f.max; v += (f.max - f.min) / 97) {
      const std::string shown = FormatNumField(f, LimitNumField(f, v));
      const NumReadT r = ParseNumField(f, shown);
      ASSERT_TRUE(r.ok()) << name << " " << shown;
      EXPECT_EQ(FormatNumField(f, r.value), shown) << name;
    }
  }
}

TEST(NumBind, SpinStepsStayWithinLimits) {
  const NumFieldT tone = ToneStartMs();
  NumFieldT t = tone;
  t.increment = 0.02;
  EXPECT_NEAR(StepNumField(t, 0.10, 1), 0.12, 1e-12);
  EXPECT_NEAR(StepNumField(t, 0.40, 1), 0.40, 1e-12);
  EXPECT_NEAR(StepNumField(t, 0.02, -1), 0.02, 1e-12);
  EXPECT_NEAR(StepNumField(IntervalS(), 55, 3), 60, 1e-12);
}

TEST(NumBind, MessagesNameTheFieldAndTheRange) {
  const auto texts = [](int id) -> std::string {
    switch (id) {
      case 3002: return "Invalid value in the field '%s'!";
      case 3003: return "The field '%s' must not be empty!";
      case 3007: return "Only values within %s are allowed in the field '%s'!";
    }
    return "?";
  };
  EXPECT_EQ(NumReadMessage(ParseNumField(AltitudeFt(), "x"), texts), "Invalid value in the field 'Altitude'!");
  EXPECT_EQ(NumReadMessage(ParseNumField(AltitudeFt(), ""), texts), "The field 'Altitude' must not be empty!");
  EXPECT_EQ(NumReadMessage(ParseNumField(AltitudeFt(), "40000"), texts),
            "Only values within -1640..29528 are allowed in the field 'Altitude'!");
  EXPECT_EQ(NumReadMessage(ParseNumField(AltitudeFt(), "10"), texts), "");
}

}  // namespace
