// The binding table of the N079 settings pages, without windows: what each
// control shows for given parameters, what a value typed or picked there
// stores, and the texts and clock of the pages.
#include "instruments/FInstTypes.h"
#include "instruments/N079/QBN079Bind.h"
#include "sim/SimLang.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <vector>

namespace {

// A settings document holding the FA parameters given as (number, value);
// each value is stored in its kind's width, low byte first.
std::unique_ptr<InstN079ConfigCT> MakeConfig(const std::vector<std::pair<int, int>> &values) {
  // The returned pointer owns the document, and the parameters go into its FA table in the order
  // given, so a lookup by number finds the first one of that number.
  auto config = std::make_unique<InstN079ConfigCT>();
  for (auto [nr, value] : values) {
    const TInstN079ParamDef *def = TInstN079ParamDefs::Instance().Find(nr);
    // A number without a definition falls back to one byte, so a test can still place a parameter
    // the definitions don't know.
    const int width = def ? N079KindWidth(def->kind) : 1;
    auto p = std::make_unique<TInstN079Param>(nr, width, false);
    // The shift stops at four bytes because the value is a 32-bit int; e.g. 0xFFF1 at width 2
    // becomes bytes F1 then FF, and -250 keeps its two's complement low bytes, which the sink
    // alarm case expects to read back as -250.
    for (int i = 0; i < width && i < 4; ++i) p->Data[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    config->Params.FA.push_back(std::move(p));
  }
  return config;
}

// -99999 stands in for an empty integer read, a value no case expects, so such a read fails the
// comparison; the parameter itself must exist, since GetParam's result is dereferenced.
int Stored(const InstN079ConfigCT &config, int nr) { return config.GetParam(nr)->GetInt().value_or(-99999); }

// Rows with bits above zero are bit fields: they may only sit in FA 3 or FA 4, and shift plus bits
// must fit in 16, e.g. shift 9 with 2 bits ends at bit 10.
TEST(N079Bindings, EveryRowNamesADefinedParameterOnce) {
  std::set<std::string> names;
  for (const N079BindT &row : N079Bindings()) {
    // A repeated control name makes insert's second false, and the name is printed with the
    // failure.
    EXPECT_TRUE(names.insert(row.control).second) << row.control;
    const TInstN079ParamDef *def = TInstN079ParamDefs::Instance().Find(row.fa);
    // ASSERT ends the test at the first row whose parameter has no definition.
    ASSERT_NE(def, nullptr) << row.control;
    if (row.bits > 0) {
      EXPECT_TRUE(row.fa == 3 || row.fa == 4) << row.control;
      EXPECT_LE(row.shift + row.bits, 16) << row.control;
    }
  }
  // The set holds only distinct names, so 39 is reached only if no name repeats.
  EXPECT_EQ(names.size(), 39u);
  EXPECT_EQ(FindN079Binding("nothing"), nullptr);
}

// ---- what a control shows

struct ShowCaseT {
  const char *name;
  const char *control;
  std::vector<std::pair<int, int>> params;
  // When false, the read must report no value, and index, base and text are not compared.
  bool present;
  // The raw value of the field or byte, e.g. the list position of a unit box.
  int index;
  // The value in the row's base unit, compared within 1e-9.
  double base;
  const char *text;
};
void PrintTo(const ShowCaseT &c, std::ostream *os) { *os << c.name; }

class N079Show : public ::testing::TestWithParam<ShowCaseT> {};

TEST_P(N079Show, ReadsTheParameter) {
  const ShowCaseT &c = GetParam();
  auto configDoc = MakeConfig(c.params);
  InstN079ConfigCT &config = *configDoc;
  // Each case names a control that is in the table, since the lookup result is dereferenced.
  const N079ValueT v = N079ReadBinding(config, *FindN079Binding(c.control));
  EXPECT_EQ(v.present, c.present);
  if (!c.present) return;
  EXPECT_EQ(v.index, c.index);
  EXPECT_NEAR(v.base, c.base, 1e-9);
  EXPECT_EQ(v.text, c.text);
}

// Worked values: 0xFFF1 in FA 3 shows index 1, because only bit 0 counts for the altitude unit;
// 0x0080 in bits 6 and 7 is 2; a stored 10 is 0.1 as base; 1000 for the stall speed is 36, since
// 1000 cm/s is 10 m/s or 36 km/h; a wheel byte of 255 shows 100; 0xFE as a signed byte is -2.
INSTANTIATE_TEST_SUITE_P(
    Cases, N079Show,
    ::testing::Values(
        ShowCaseT{"MissingParameterShowsNothing", "edRecDelay", {{17, 5}}, false, 0, 0, ""},
        ShowCaseT{"MissingUnitsShowNoUnitBox", "cbAlti1Unit", {{4, 0}}, false, 0, 0, ""},
        ShowCaseT{"AltitudeUnitBit0", "cbAlti1Unit", {{3, 0xFFF1}}, true, 1, 1, ""},
        ShowCaseT{"AltitudeTwoMirrorsBit0", "cbAlti2Unit", {{3, 0x0001}}, true, 1, 1, ""},
        ShowCaseT{"PressureUnitBit2", "cbAlti1QNH", {{3, 0x0004}}, true, 1, 1, ""},
        ShowCaseT{"SpeedUnitBits6And7", "cbSpeedUnit", {{3, 0x0080}}, true, 2, 2, ""},
        ShowCaseT{"CoordinateFormatBits9And10", "cbGpsFormat", {{3, 0x0400}}, true, 2, 2, ""},
        ShowCaseT{"DistanceUnitBit11", "cbDistUnit", {{3, 0x0800}}, true, 1, 1, ""},
        ShowCaseT{"AltTwoModeBits6And7OfFlags", "cbAlti2Mode", {{4, 0x00C0}}, true, 3, 3, ""},
        ShowCaseT{"SpeedDisplayBit12", "cbSpeedFormat", {{4, 0x1000}}, true, 1, 1, ""},
        ShowCaseT{"FilterIsTheByte", "cbVarioFilter", {{5, 2}}, true, 2, 2, ""},
        ShowCaseT{"ModulationSlider", "trbVarioMod", {{13, 3}}, true, 3, 3, ""},
        ShowCaseT{"ClimbToneInMetresPerSecond", "edVarioRaiseOn", {{10, 10}}, true, 10, 0.1, ""},
        ShowCaseT{"SinkAlarmNegative", "edVarioSinkAlarm", {{12, -250}}, true, -250, -2.5, ""},
        ShowCaseT{"StallSpeedCmPerSecondInKmh", "edStallSpeed", {{26, 1000}}, true, 1000, 36, ""},
        ShowCaseT{"WheelNeverSetShows100", "edSpeedCompWheel", {{28, 255}}, true, 255, 100, ""},
        ShowCaseT{"WheelAsStored", "edSpeedCompWheel", {{28, 120}}, true, 120, 120, ""},
        ShowCaseT{"UtcOffsetSigned", "edGpsTimeOffset", {{19, 0xFE}}, true, -2, -2, ""}));

TEST(N079Show, TextParameterTrimmed) {
  auto configDoc = MakeConfig({});
  InstN079ConfigCT &config = *configDoc;
  // Text parameters are built by hand because MakeConfig packs only integers; number 0,
  // kN079TextLen bytes wide.
  auto p = std::make_unique<TInstN079Param>(0, kN079TextLen, false);
  p->SetValueText("Hans Muster");
  config.Params.FA.push_back(std::move(p));
  const N079ValueT v = N079ReadBinding(config, *FindN079Binding("edPilotName"));
  EXPECT_TRUE(v.present);
  EXPECT_EQ(v.text, "Hans Muster");
}

// ---- what a control stores

struct StoreCaseT {
  const char *name;
  const char *control;
  std::vector<std::pair<int, int>> params;
  int index;
  double base;
  // What N079WriteBinding returns.
  bool written;
  // The parameter checked after the write; in the missing-parameter case it is FA 4, which must
  // stay untouched while the row's own parameter is absent.
  int fa;
  int stored;
  // Expected Modified flag: set only when the stored value changed, as the two "Same" cases show.
  bool modified;
};
void PrintTo(const StoreCaseT &c, std::ostream *os) { *os << c.name; }

class N079Store : public ::testing::TestWithParam<StoreCaseT> {};

// Only present, index and base are filled; text keeps its default.
TEST_P(N079Store, WritesOnlyItsOwnValue) {
  const StoreCaseT &c = GetParam();
  auto configDoc = MakeConfig(c.params);
  InstN079ConfigCT &config = *configDoc;
  N079ValueT v;
  v.present = true;
  v.index = c.index;
  v.base = c.base;
  EXPECT_EQ(N079WriteBinding(config, *FindN079Binding(c.control), v), c.written);
  EXPECT_EQ(Stored(config, c.fa), c.stored);
  EXPECT_EQ(config.GetParam(c.fa)->Modified, c.modified);
}

// Worked values: 0xA5A5 with index 0 for bit 0 gives 0xA5A4; 0xFFFF with index 1 into bits 6 and 7
// gives 0xFF7F; 0.1016 rounds to 10 hundredths; 0.5 clamps to 20; 36 km/h is 1000 cm/s; 200 km/h
// clamps to 2778 cm/s, about 100 km/h; an interval or integrator of 0 becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, N079Store,
    ::testing::Values(
        // Rejects first: nothing written, nothing marked.
        StoreCaseT{"MirrorWritesNothing", "cbAlti2Unit", {{3, 0}}, 1, 0, false, 3, 0, false},
        StoreCaseT{"LockedPressureWritesNothing", "cbAlti1QNH", {{3, 0}}, 1, 0, false, 3, 0, false},
        StoreCaseT{"IndexBeyondTheField", "cbAlti3Mode", {{4, 0}}, 2, 0, false, 4, 0, false},
        StoreCaseT{"NoSelection", "cbVarioFilter", {{5, 1}}, -1, 0, false, 5, 1, false},
        StoreCaseT{"MissingParameterWritesNothing", "edRecDelay", {{4, 0}}, 0, 100, false, 4, 0, false},
        // Bit fields keep every other bit.
        StoreCaseT{"AltitudeUnitOnlyBit0", "cbAlti1Unit", {{3, 0xFFFE}}, 1, 0, true, 3, 0xFFFF, true},
        StoreCaseT{"AltitudeUnitClearsBit0", "cbAlti1Unit", {{3, 0xA5A5}}, 0, 0, true, 3, 0xA5A4, true},
        StoreCaseT{"SpeedUnitOnlyBits6And7", "cbSpeedUnit", {{3, 0xFFFF}}, 1, 0, true, 3, 0xFF7F, true},
        StoreCaseT{"CoordinatesOnlyBits9And10", "cbGpsFormat", {{3, 0x0000}}, 2, 0, true, 3, 0x0400, true},
        StoreCaseT{"ClimbToneOffOnlyBit8", "cbVarioRaiseOn", {{4, 0x0F00}}, 0, 0, true, 4, 0x0E00, true},
        StoreCaseT{"AltTwoModeOnlyBits6And7", "cbAlti2Mode", {{4, 0xFF3F}}, 2, 0, true, 4, 0xFFBF, true},
        StoreCaseT{"SameFieldValueNotModified", "cbStallAlarm", {{4, 0x0800}}, 1, 0, true, 4, 0x0800, false},
        // Numbers: converted back, clamped to the row's range, rounded.
        StoreCaseT{"ClimbToneFromFeetPerMinute", "edVarioRaiseOn", {{10, 0}}, 0, 0.1016, true, 10, 10, true},
        StoreCaseT{"ClimbToneAboveRange", "edVarioRaiseOn", {{10, 0}}, 0, 0.5, true, 10, 20, true},
        StoreCaseT{"SinkAlarmBelowRange", "edVarioSinkAlarm", {{12, -100}}, 0, -150, true, 12, -9990, true},
        StoreCaseT{"SinkToneAboveRange", "edVarioSinkOn", {{11, -100}}, 0, 0, true, 11, -10, true},
        StoreCaseT{"ThermalThreshold", "edVarioTherm", {{21, 10}}, 0, 1.5, true, 21, 150, true},
        StoreCaseT{"StallSpeedKmhToCmPerSecond", "edStallSpeed", {{26, 417}}, 0, 36, true, 26, 1000, true},
        StoreCaseT{"StallSpeedClampedToRange", "edStallSpeed", {{26, 1000}}, 0, 200, true, 26, 2778, true},
        StoreCaseT{"WheelNeverSetWrites100", "edSpeedCompWheel", {{28, 255}}, 0, 100, true, 28, 100, true},
        StoreCaseT{"IntervalBelowRange", "edRecInt", {{17, 5}}, 0, 0, true, 17, 1, true},
        StoreCaseT{"IntegratorAtLeastOne", "edRecIntegrator", {{16, 5}}, 0, 0, true, 16, 1, true},
        StoreCaseT{"UtcOffsetNegative", "edGpsTimeOffset", {{19, 0}}, 0, -5, true, 19, -5, true},
        StoreCaseT{"SameNumberNotModified", "edRecDelay", {{15, 300}}, 0, 300, true, 15, 300, false},
        StoreCaseT{"SliderIsTheByte", "trbVarioPitch", {{14, 0}}, 5, 0, true, 14, 5, true},
        StoreCaseT{"VolumeIsTheByte", "cbVarioVolume", {{18, 0}}, 3, 0, true, 18, 3, true}));

// Spaces at both ends are dropped before the text is stored, and the changed text marks the
// parameter modified.
TEST(N079Store, TextTrimmed) {
  auto configDoc = MakeConfig({});
  InstN079ConfigCT &config = *configDoc;
  config.Params.FA.push_back(std::make_unique<TInstN079Param>(2, kN079TextLen, false));
  N079ValueT v;
  v.present = true;
  v.text = "  D-1234  ";
  EXPECT_TRUE(N079WriteBinding(config, *FindN079Binding("edGliderId"), v));
  EXPECT_EQ(config.GetParam(2)->GetValueText(), "D-1234");
  EXPECT_TRUE(config.GetParam(2)->Modified);
}

// ---- display units

TEST(N079Display, FeetPerMinuteShowsAndReadsTheClimbTone) {
  // Bit 5 of FA 3 (0x0020) switches the vario to feet per minute.
  auto configDoc = MakeConfig({{3, 0x0020}, {10, 10}});
  InstN079ConfigCT &config = *configDoc;
  const N079DisplayT d = N079DisplayFor(config);
  EXPECT_EQ(d.varioLabel, "fpm");
  const N079BindT &row = *FindN079Binding("edVarioRaiseOn");
  // The number field carries the display unit's decimals and step, built from the row and the
  // display units.
  const NumFieldT field = N079NumField(row, d);
  CnvLocaleT loc;
  // The separator is fixed so the expected strings don't depend on the machine's locale.
  loc.DecimalSeparator = '.';
  // 0.1 m/s is 19.685 ft/min, shown without decimals.
  EXPECT_EQ(FormatNumField(field, N079ReadBinding(config, row).base, loc), "20");
  // Parsing converts the shown "20" back to the base unit.
  const NumReadT read = ParseNumField(field, "20", loc);
  ASSERT_TRUE(read.ok());
  N079ValueT v;
  v.present = true;
  v.base = read.value;
  // 20 x 100 x 0.00508 = 10.16, rounded.
  ASSERT_TRUE(N079WriteBinding(config, row, v));
  // 10.16 rounds to the 10 already stored, so the parameter is not marked modified.
  EXPECT_EQ(Stored(config, 10), 10);
  EXPECT_FALSE(config.GetParam(10)->Modified);
}

struct UnitCaseT {
  const char *name;
  // The value placed in FA 3, which selects the display units.
  int units;
  const char *varioLabel;
  const char *speedLabel;
  const char *stallShown;  // 1000 cm/s = 36 km/h
};
void PrintTo(const UnitCaseT &c, std::ostream *os) { *os << c.name; }
class N079Units : public ::testing::TestWithParam<UnitCaseT> {};

TEST_P(N079Units, LabelsAndStallSpeed) {
  const UnitCaseT &c = GetParam();
  // 1000 cm/s is 36 km/h, 36 / 1.852 = 19.4 kts and 36 / 1.609 = 22.4 mph, each shown without
  // decimals.
  auto configDoc = MakeConfig({{3, c.units}, {26, 1000}});
  InstN079ConfigCT &config = *configDoc;
  const N079DisplayT d = N079DisplayFor(config);
  EXPECT_EQ(d.varioLabel, c.varioLabel);
  EXPECT_EQ(d.speedLabel, c.speedLabel);
  const N079BindT &row = *FindN079Binding("edStallSpeed");
  CnvLocaleT loc;
  loc.DecimalSeparator = '.';
  EXPECT_EQ(FormatNumField(N079NumField(row, d), N079ReadBinding(config, row).base, loc), c.stallShown);
}

// 0x00C0 sets both speed bits, a code with no unit of its own, and shows km/h; 0x00A0 combines bit
// 5 (fpm) with bit 7 (mph).
INSTANTIATE_TEST_SUITE_P(Cases, N079Units,
                         ::testing::Values(UnitCaseT{"Metric", 0x0000, "m/s", "km/h", "36"},
                                           UnitCaseT{"Knots", 0x0040, "m/s", "kts", "19"},
                                           UnitCaseT{"MilesPerHour", 0x00A0, "fpm", "mph", "22"},
                                           UnitCaseT{"UnusedSpeedCodeIsKmh", 0x00C0, "m/s", "km/h", "36"}));

TEST(N079Display, SpinStepsInTheShownUnit) {
  const N079BindT &therm = *FindN079Binding("edVarioTherm");
  auto fpmDoc = MakeConfig({{3, 0x0020}});
  InstN079ConfigCT &fpm = *fpmDoc;
  // 20 ft/min a click: 0.1016 m/s.
  EXPECT_NEAR(N079NumField(therm, N079DisplayFor(fpm)).increment, 0.1016, 1e-9);
  EXPECT_EQ(N079NumField(therm, N079DisplayFor(fpm)).decimals, 0);
  auto metricDoc = MakeConfig({{3, 0}});
  InstN079ConfigCT &metric = *metricDoc;
  EXPECT_NEAR(N079NumField(therm, N079DisplayFor(metric)).increment, 0.1, 1e-9);
  EXPECT_EQ(N079NumField(therm, N079DisplayFor(metric)).decimals, 1);
  EXPECT_EQ(N079NumField(*FindN079Binding("edRecDelay"), N079DisplayFor(metric)).increment, 20);
}

// ---- the information page, the recording time and the clock

TEST(N079Info, IdentityFromThePaTable) {
  InstN079ConfigCT config;
  // With an empty PA table both identity texts are empty.
  EXPECT_EQ(N079InfoFor(config).serial, "");
  EXPECT_EQ(N079InfoFor(config).typeName, "");
  auto serial = std::make_unique<TInstN079Param>(0, 4, true);
  // Low byte first: 0x39 + 0x30 x 256 = 12345.
  serial->Data = {0x39, 0x30, 0, 0};
  auto model = std::make_unique<TInstN079Param>(1, 1, true);
  // A model byte of 1 gives the type name of instrument type 24.
  model->Data = {1};
  config.Params.PA.push_back(std::move(serial));
  config.Params.PA.push_back(std::move(model));
  EXPECT_EQ(N079InfoFor(config).serial, "12345");
  EXPECT_EQ(N079InfoFor(config).typeName, InstTypeName(24));
}

struct RecTimeCaseT {
  int seconds;
  const char *text;
};
void PrintTo(const RecTimeCaseT &c, std::ostream *os) { *os << c.seconds << " s"; }
class N079RecTime : public ::testing::TestWithParam<RecTimeCaseT> {};

TEST_P(N079RecTime, HoursAndDays) {
  // Language texts 1298 and 1309 hold for this test only and give the hour and day formats.
  qbsim::ScopedLangTexts texts("1298=%s h\n1309=%s days\n");
  EXPECT_EQ(N079RecTimeText(GetParam().seconds), GetParam().text);
}

// Each unit of input counts 5.2 h, rounded to whole hours; days, at hours / 24 with one decimal,
// appear from 52 h on but not at 46.8 h, e.g. 312 / 24 = 13.0.
INSTANTIATE_TEST_SUITE_P(Cases, N079RecTime,
                         ::testing::Values(RecTimeCaseT{1, "5 h"},  // 5.2 h
                                           RecTimeCaseT{9, "47 h"},  // 46.8 h: no days yet
                                           RecTimeCaseT{10, "52 h (2.2 days)"},
                                           RecTimeCaseT{60, "312 h (13.0 days)"}));

TEST(N079Clock, LocalHourStaysInTheDay) {
  struct {
    int utc, offset, local;
  } cases[] = {{1, -2, 23}, {0, 0, 0}, {22, 3, 1}, {23, 13, 12}, {5, -13, 16}, {12, -13, 23}, {10, 13, 23}};
  for (const auto &c : cases) EXPECT_EQ(N079LocalHour(c.utc, c.offset), c.local) << c.utc << " " << c.offset;
}

}  // namespace
