// The field binding of the M000 settings pages: what each control shows for
// an image of each model group, in each unit, and what a shown or typed
// value stores back (rounding half to even, clamping, lists outside their
// items kept, the firmware gates of D).
#include "instruments/M000/FInstM0Fields.h"
#include "instruments/M000/FInstM0SysData.h"
#include "instruments/M0ValidImage.h"
#include "sim/SimLang.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using qbtest::PutWord;
using qbtest::ValidImage;
using qbtest::Word;

// Language texts by number. In each list text the items are separated by a backslash followed by
// n, and "%s" takes the number in the recording capacity labels.
constexpr const char *kTexts =
    "1298=%s h\n1309=%s days\n1307=English\\nDeutsch\\nFrancais\\nItaliano\n1676=low\\nmedium\\nhigh\n"
    "1682=short\\nlong\\nposition only\n1684=off\\non\\nrepeat\n";

// Throws with the control's name, so a misspelled control fails the test instead of dereferencing
// a null row.
const M0FieldT &Row(const char *control) {
  const M0FieldT *row = M0FieldOf(control);
  if (!row) throw std::invalid_argument(control);
  return *row;
}

// Copies the whole image, for comparing it before and after stores.
std::vector<uint8_t> Bytes(const InstM0SysDataCT &doc) { return {doc.GetImage().begin(), doc.GetImage().end()}; }

class M0FieldsTest : public ::testing::Test {
 protected:
  qbsim::ScopedLangTexts texts_{kTexts};
};

TEST_F(M0FieldsTest, RoundingIsHalfToEven) {
  const struct {
    double in, out;
  } rows[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {19.7, 20}};
  for (const auto &r : rows) EXPECT_EQ(M0RoundHalfEven(r.in), r.out) << r.in;
}

// Bits of the unit byte select each quantity's unit. Bit 0x01 gives feet for altitude (0x1E has it
// clear and stays metres), and bit 0x02 gives fpm for vario (0x01 alone stays m/s). For speed,
// bits 0x0C give 0x04 mph and 0x08 kts, while both set or both clear give km/h, as 0x0C and 0x13
// show.
TEST_F(M0FieldsTest, UnitsFollowTheUnitByte) {
  const struct {
    M0QuantityET q;
    uint8_t units;
    int toShown, toBase;
    const char *text;
  } rows[] = {
      {M0QuantityET::mqAltiEC, 0x00, 0, 0, "m"},     {M0QuantityET::mqAltiEC, 0x1E, 0, 0, "m"},
      {M0QuantityET::mqAltiEC, 0x01, 1, 2, "ft"},    {M0QuantityET::mqVarioEC, 0x01, 0, 0, "m/s"},
      {M0QuantityET::mqVarioEC, 0x02, 5, 6, "fpm"},  {M0QuantityET::mqSpeedEC, 0x00, 0, 0, "km/h"},
      {M0QuantityET::mqSpeedEC, 0x04, 8, 9, "mph"},  {M0QuantityET::mqSpeedEC, 0x08, 10, 11, "kts"},
      {M0QuantityET::mqSpeedEC, 0x0C, 0, 0, "km/h"}, {M0QuantityET::mqSpeedEC, 0x13, 0, 0, "km/h"},
  };
  for (const auto &r : rows) {
    // toShown and toBase are the pair of conversions between stored and shown units; both are 0
    // when the shown unit is metric.
    const M0UnitT u = M0UnitOf(r.q, r.units);
    EXPECT_EQ(u.toShown, r.toShown) << r.text << " " << int(r.units);
    EXPECT_EQ(u.toBase, r.toBase) << r.text;
    EXPECT_EQ(u.text, r.text);
  }
}

// What the controls show for hand-set images: value, item, text, unit,
// visibility.
TEST_F(M0FieldsTest, ControlsShowTheirFields) {
  // Each row names a model type, firmware and unit byte for the image, and a control with what it
  // must show.
  struct RowT {
    const char *name;
    int type;
    const char *firmware;
    uint8_t units;
    const char *control;
    bool visible;
    int item;           // lists, track bars (-2: not checked)
    double value;       // numbers
    const char *text;   // texts, information ("" not checked)
    const char *unit;
  };
  // Worked conversions: 3000 m shows as 9843 ft, 0.13 m/s as 26 fpm, 1.5 m/s as 295 fpm, -1.8 m/s
  // as -354 fpm, and 3937 ft is 1200 m.
  const RowT rows[] = {
      {"alarm upper in m on E", 22, "1.05", 0x00, "edAltiAlarmUpper", true, -2, 3000, "", "m"},
      {"alarm upper in ft", 22, "1.05", 0x01, "edAltiAlarmUpper", true, -2, 9843, "", "ft"},
      {"alarm hidden on D", 20, "3.24", 0x00, "edAltiAlarmLower", false, -2, 500, "", "m"},
      {"alti 2 mirrors the unit", 20, "3.24", 0x01, "cbAlti2Unit", true, 1, 0, "", ""},
      {"QNH always hPa", 20, "3.24", 0x01, "cbAlti1QNH", true, 0, 0, "", ""},
      {"alti 2 always relative", 20, "3.24", 0x00, "cbAlti2Mode", true, 1, 0, "", ""},
      {"delay item is value - 6", 8, "2.23", 0x00, "cbVarioDelay", true, 14, 0, "", ""},
      {"old pre-filter item is value - 1", 20, "3.22", 0x00, "cbVarioFilter", true, 3, 0, "", ""},
      {"new filter item is the value", 20, "3.24", 0x00, "cbVarioFilter", true, 2, 0, "", ""},
      {"filter of E at 452", 22, "1.05", 0x00, "cbVarioFilter", true, 2, 0, "", ""},
      {"filter hidden on C", 18, "3.08", 0x00, "cbVarioFilter", false, -2, 0, "", ""},
      {"vario mode on large", 8, "2.23", 0x00, "cbVarioMode", true, 2, 0, "", ""},
      {"vario mode item 0 on small", 13, "1.17", 0x00, "cbVarioMode", true, 0, 0, "", ""},
      {"last thermal in m/s", 20, "3.24", 0x00, "edVarioTherm", true, -2, 1.5, "", "m/s"},
      {"last thermal in fpm", 20, "3.24", 0x02, "edVarioTherm", true, -2, 295, "", "fpm"},
      {"volume is value div 25", 20, "3.24", 0x00, "cbVarioVolume", true, 2, 0, "", ""},
      {"climb threshold 0.13", 20, "3.24", 0x00, "edVarioRaiseOn", true, -2, 0.13, "", "m/s"},
      {"climb threshold 0.13 m/s in fpm", 20, "3.24", 0x02, "edVarioRaiseOn", true, -2, 26, "", "fpm"},
      {"climb threshold hidden on D 3.23", 20, "3.23", 0x00, "edVarioRaiseOn", false, -2, 0.13, "", "m/s"},
      {"pitch item is 7 - value", 20, "3.24", 0x00, "cbVarioPitch", true, 3, 0, "", ""},
      {"sink threshold at 77", 20, "3.24", 0x00, "edVarioSinkOn", true, -2, -1.8, "", "m/s"},
      {"sink threshold of E at 138", 22, "1.05", 0x00, "edVarioSinkOn", true, -2, -2.0, "", "m/s"},
      {"sink alarm of E at 77", 22, "1.05", 0x00, "edVarioSinkAlarm", true, -2, -1.8, "", "m/s"},
      {"sink threshold in fpm", 20, "3.24", 0x02, "edVarioSinkOn", true, -2, -354, "", "fpm"},
      {"sink frequency", 20, "3.24", 0x00, "edVarioSinkFreq", true, -2, 800, "", ""},
      {"speed unit kts", 20, "3.24", 0x08, "cbSpeedUnit", true, 2, 0, "", ""},
      {"stall speed in mph", 20, "3.24", 0x04, "edStallSpeed", true, -2, 16, "", "mph"},
      {"stall hidden on E", 22, "1.05", 0x00, "edStallSpeed", false, -2, 25, "", "km/h"},
      {"stall altitude in ft", 20, "3.24", 0x01, "edStallAlti", true, -2, 3937, "", "ft"},
      {"sensor 1 is on", 20, "3.24", 0x00, "cbSpeedSensPress", true, 1, 0, "", ""},
      {"speed mode item 0 on small", 18, "3.08", 0x00, "cbSpeedMode", true, 0, 0, "", ""},
      {"envelope alarm on E", 22, "1.05", 0x00, "edTempAlarm", true, -2, 80, "", ""},
      {"time offset signed", 20, "3.24", 0x00, "edGpsTimeOffset", true, -2, -5, "", ""},
      {"SMS receiver on C", 18, "3.08", 0x00, "edSmsReceiver", true, -2, 0, "+41791234567", ""},
      {"SMS hidden on B", 8, "2.23", 0x00, "edSmsInterval", false, -2, 15, "", ""},
      {"averager of D at 151", 20, "3.24", 0x00, "edMccInterval", true, -2, 3.0, "", ""},
      {"averager of B at 157", 8, "2.23", 0x00, "edMccInterval", true, -2, 1.0, "", ""},
      {"gap in fpm", 8, "2.23", 0x02, "edMccGap", true, -2, 98, "", "fpm"},
      {"serial number", 20, "3.24", 0x00, "edInstNum", true, -2, 0, "1020", ""},
      {"firmware", 20, "3.24", 0x00, "edInstVerSW", true, -2, 0, "3.24", ""},
      {"pilot", 13, "1.17", 0x00, "edPilotName", true, -2, 0, "Hans Meier", ""},
      {"language on D", 20, "3.24", 0x00, "cbInstLang", true, 1, 0, "", ""},
      {"language hidden on A", 13, "1.17", 0x00, "cbInstLang", false, -2, 0, "", ""},
      {"polar 1 altitude", 8, "2.23", 0x00, "edPolarAlti", true, -2, 1000, "", "m"},
      {"polar 1 sink low", 8, "2.23", 0x00, "edPolarVarioLo", true, -2, -1.2, "", "m/s"},
      {"polar 1 speed high", 8, "2.23", 0x00, "edPolarSpeedHi", true, -2, 80, "", "km/h"},
      {"polar list hidden on small", 13, "1.17", 0x00, "cbPolar", false, 0, 0, "", ""},
      {"best glide of A at 350", 13, "1.17", 0x00, "edPolarBestLD", true, -2, 9.5, "", ""},
      {"best glide of F at 188", 25, "1.00", 0x00, "edPolarBestLD", true, -2, 8.5, "", ""},
      {"best speed of F at 189", 25, "1.00", 0x00, "edPolarBestSpeed", true, -2, 45, "", "km/h"},
      {"best glide hidden on B", 8, "2.23", 0x00, "edPolarBestLD", false, -2, 0, "", ""},
  };
  for (const RowT &r : rows) {
    SCOPED_TRACE(r.name);
    auto doc = ValidImage(r.type, r.firmware, r.units);
    const M0ViewT v = M0Show(Row(r.control), *doc);
    EXPECT_EQ(v.visible, r.visible);
    // A hidden control is checked only for being hidden.
    if (!r.visible) continue;
    if (r.item != -2) {
      EXPECT_EQ(v.item, r.item);
    }
    // Only number controls carry a value and a unit worth checking.
    if (Row(r.control).kind == M0KindET::mkNumberEC) {
      EXPECT_NEAR(v.value, r.value, 1e-9);
      EXPECT_EQ(v.unit, r.unit);
    }
    if (*r.text) {
      EXPECT_EQ(v.text, r.text);
    }
    // A freshly built image equals its reference copy, so no control shows as changed.
    EXPECT_FALSE(v.tinted);
  }
}

// For every group (and D at the three firmware sides of 3.23), in metric
// and in ft and fpm: each shown control stores back exactly the bytes it
// shows, and every list shows one of its items.
TEST_F(M0FieldsTest, EveryGroupRoundTrips) {
  const struct {
    int type;
    const char *firmware;
  } models[] = {{13, "1.17"}, {8, "2.23"}, {18, "3.08"}, {20, "3.22"}, {20, "3.23"}, {20, "3.24"}, {22, "1.05"}, {25, "1.00"}};
  for (const auto &model : models) {
    // 0x00 is all metric, and 0x03 sets both the altitude bit and the vario bit, giving feet and
    // fpm.
    for (uint8_t units : {uint8_t{0x00}, uint8_t{0x03}}) {
      auto doc = ValidImage(model.type, model.firmware, units);
      const auto before = Bytes(*doc);
      int stored = 0;
      for (const M0FieldT &row : M0Fields()) {
        SCOPED_TRACE(std::to_string(model.type) + " " + model.firmware + " units " + std::to_string(units) + " " +
                     row.control);
        const M0ViewT v = M0Show(row, *doc);
        if (!v.visible) continue;
        switch (row.kind) {
          case M0KindET::mkListEC:
            // Every list on a valid image must show one of its items, never -1.
            EXPECT_GE(v.item, 0);
            M0Store(row, *doc, v.item);
            break;
          // Track bars store back the item they show.
          case M0KindET::mkTrackEC: M0Store(row, *doc, v.item); break;
          case M0KindET::mkNumberEC:
            EXPECT_GE(v.value, v.field.min);
            EXPECT_LE(v.value, v.field.max);
            M0Store(row, *doc, v.value);
            break;
          case M0KindET::mkTextEC:
            EXPECT_FALSE(v.text.empty());
            M0StoreText(row, *doc, v.text);
            break;
          case M0KindET::mkInfoEC: break;
        }
        ++stored;
        // After each store the image must match, byte for byte, what it was before. Showing a
        // value and storing it back must therefore lose nothing, in both unit sets, for every
        // group and firmware.
        EXPECT_EQ(Bytes(*doc), before);
      }
      // More than 20 controls must be visible for each model and unit set.
      EXPECT_GT(stored, 20);
      // Stores that write back the same bytes leave the image unmodified.
      EXPECT_FALSE(doc->IsModified());
    }
  }
}

// Typed values and list choices as the stored bytes they become.
TEST_F(M0FieldsTest, StoringConvertsRoundsAndClamps) {
  struct RowT {
    const char *name;
    int type;
    uint8_t units;
    const char *control;
    double shown;
    uint32_t addr;
    int width;
    int stored;  // the byte (or word) afterwards
  };
  // 20 fpm is 0.1016 m/s, stored in hundredths as 10. -1.5 m/s is -15 tenths, 0xF1 as a signed
  // byte. -2000 fpm is -10.16 m/s, clamped to -9.9 and stored as -99, 0x9D. 14 mph is 22.5 km/h,
  // stored as 23. 1.25 m/s is 12.5 tenths, stored as 12. 9843 ft is 3000 m, stored as 30. The unit
  // byte keeps its other bits: 0x13 becomes 0x1B with kts, and 0x0D becomes 0x0F with fpm.
  const RowT rows[] = {
      {"20 fpm climb threshold is 10", 20, 0x02, "edVarioRaiseOn", 20, 76, 1, 10},
      {"climb threshold above 0.2 clamps", 20, 0x00, "edVarioRaiseOn", 0.35, 76, 1, 20},
      {"sink -1.5 m/s is 0xF1 at 77", 20, 0x00, "edVarioSinkOn", -1.5, 77, 1, 0xF1},
      {"sink -1.5 m/s on E at 138", 22, 0x00, "edVarioSinkOn", -1.5, 138, 1, 0xF1},
      {"sink -2000 fpm clamps to -9.9 m/s", 20, 0x02, "edVarioSinkOn", -2000, 77, 1, 0x9D},
      {"sink above zero clamps to -0.1", 20, 0x00, "edVarioSinkOn", 3, 77, 1, 0xFF},
      {"alarm 40000 ft clamps to 11000 m", 22, 0x01, "edAltiAlarmUpper", 40000, 152, 2, 11000},
      {"alarm 1000 ft", 22, 0x01, "edAltiAlarmLower", 1000, 154, 2, 305},
      {"stall 300 km/h clamps to 99", 20, 0x00, "edStallSpeed", 300, 94, 1, 99},
      {"stall 14 mph is 23 km/h", 20, 0x04, "edStallSpeed", 14, 94, 1, 23},
      {"last thermal 1.25 m/s is 12 (half even)", 20, 0x00, "edVarioTherm", 1.25, 185, 1, 12},
      {"averager 1.25 min is 2 (half even)", 20, 0x00, "edMccInterval", 1.25, 151, 1, 2},
      {"averager 1.75 min is 4 (half even)", 8, 0x00, "edMccInterval", 1.75, 157, 1, 4},
      {"gap 59 fpm is 30", 8, 0x02, "edMccGap", 59, 183, 1, 30},
      {"polar sink -1.35 stored positive 14 (half even)", 8, 0x00, "edPolarVarioLo", -1.35, 122, 1, 14},
      {"NV-VIREO polar sink high", 9, 0x00, "edPolarVarioHi", -0.8, 123, 1, 8},
      {"polar altitude 2950 m is 30", 8, 0x00, "edPolarAlti", 2950, 126, 1, 30},
      {"polar altitude 9843 ft is 30", 8, 0x01, "edPolarAlti", 9843, 126, 1, 30},
      {"best glide 7.35 is 74 (half even of 73.5)", 13, 0x00, "edPolarBestLD", 7.35, 350, 1, 74},
      {"best glide clamps to 15", 18, 0x00, "edPolarBestLD", 40, 350, 1, 150},
      {"volume item 3 is 75", 20, 0x00, "cbVarioVolume", 3, 74, 1, 75},
      {"pitch item 0 is 7", 20, 0x00, "cbVarioPitch", 0, 158, 1, 7},
      {"delay item 0 is 6", 8, 0x00, "cbVarioDelay", 0, 73, 1, 6},
      {"pre-filter item 9 is 10 at 79", 20, 0x00, "cbVarioFilter", 9, 79, 1, 10},
      {"speed unit kts keeps the other bits", 20, 0x13, "cbSpeedUnit", 2, 141, 1, 0x1B},
      {"vario unit fpm keeps the other bits", 20, 0x0D, "cbVarioUnit", 1, 141, 1, 0x0F},
      {"offset below -13 clamps", 20, 0x00, "edGpsTimeOffset", -20, 92, 1, 0xF3},
      {"recording interval 1 clamps to 2", 20, 0x00, "edRecInt", 1, 97, 1, 2},
      {"envelope alarm above the byte at 162 clamps", 22, 0x00, "edTempAlarm", 120, 161, 1, 95},
      {"sensor id above 20000 clamps", 22, 0x00, "edTempSensorId", 65000, 143, 2, 20000},
  };
  for (const RowT &r : rows) {
    SCOPED_TRACE(r.name);
    // Only the pre-filter row runs type 20 on firmware 3.22, where the filter lives at address 79;
    // every other row runs on 3.24.
    auto doc = ValidImage(r.type, r.type == 20 && std::string(r.control) == "cbVarioFilter" ? "3.22" : "3.24", r.units);
    // A typed number reaches the store through the binder's clamp to the
    // shown limits; the store clamps again to the stored range.
    const M0ViewT v = M0Show(Row(r.control), *doc);
    double shown = r.shown;
    if (Row(r.control).kind == M0KindET::mkNumberEC) shown = LimitNumField(v.field, shown);
    M0Store(Row(r.control), *doc, shown);
    // Rows of width 2 read a word, and the rest read one byte.
    const int got = r.width == 2 ? Word(*doc, r.addr) : doc->GetByte(r.addr);
    EXPECT_EQ(got, r.stored);
    // After a store that changes bytes, the control shows as tinted against the reference copy.
    EXPECT_TRUE(M0Show(Row(r.control), *doc).tinted);
  }
}

// A value the store clamps by the stored range alone, with no binder in
// front: no byte wraps.
TEST_F(M0FieldsTest, RawStoreNeverWraps) {
  auto doc = ValidImage(20, "3.24");
  // -300 reaches the signed byte as its floor of -99, not as a wrapped value.
  M0Store(Row("edVarioSinkOn"), *doc, -300);
  EXPECT_EQ(doc->GetShortInt(77), -99);
  // 70000 lies beyond a 16-bit word and clamps to 8000.
  M0Store(Row("edStallAlti"), *doc, 70000);
  EXPECT_EQ(Word(*doc, 95), 8000);
  // A frequency below its range is raised to its floor of 600.
  M0Store(Row("edVarioRaiseFreq"), *doc, 100);
  EXPECT_EQ(Word(*doc, 102), 600);
}

TEST_F(M0FieldsTest, ListValueOutsideItsItemsShowsNothingAndIsKept) {
  auto doc = ValidImage(20, "3.24");
  doc->SetByte(142, 9);      // coordinate format: five items
  doc->SetByte(187, 7);      // language: four items
  doc->SetByte(141, 0x0C);   // speed unit 3: three items
  doc->SetModified(false);
  for (const char *control : {"cbGpsFormat", "cbInstLang", "cbSpeedUnit"}) {
    SCOPED_TRACE(control);
    const M0ViewT v = M0Show(Row(control), *doc);
    // A list whose value lies past its items shows no item, and storing item -1 is refused with
    // false.
    EXPECT_EQ(v.item, -1);
    EXPECT_FALSE(M0Store(Row(control), *doc, v.item));
  }
  // Storing the other fields leaves them as they are.
  M0Store(Row("cbAlti1Unit"), *doc, 1);
  EXPECT_EQ(doc->GetByte(142), 9);
  EXPECT_EQ(doc->GetByte(187), 7);
  EXPECT_EQ(doc->GetByte(141), 0x0D);
}

TEST_F(M0FieldsTest, SinkFrequencyIsCappedByTheClimbBaseFrequency) {
  auto doc = ValidImage(20, "3.24");
  // The sink frequency word at 104 becomes 900, above the climb base frequency that the next store
  // sets.
  PutWord(*doc, 104, 900);
  doc->SetModified(false);
  EXPECT_EQ(M0Show(Row("edVarioSinkFreq"), *doc).value, 900);
  M0Store(Row("edVarioRaiseFreq"), *doc, 700);
  const M0ViewT v = M0Show(Row("edVarioSinkFreq"), *doc);
  // The shown value and its maximum follow the climb base frequency of 700, while the stored word
  // stays 900.
  EXPECT_EQ(v.value, 700);
  EXPECT_EQ(v.field.max, 700);
  EXPECT_EQ(Word(*doc, 104), 900);  // until the sink frequency is stored
  M0Store(Row("edVarioSinkFreq"), *doc, v.value);
  // Storing the shown value writes the capped 700.
  EXPECT_EQ(Word(*doc, 104), 700);
}

// On firmware 3.22 the delay and the climb threshold are shown and the pre-filter sits at 79. On
// 3.23 both are hidden and the filter moves to 452. On 3.24 the climb threshold returns.
TEST_F(M0FieldsTest, FirmwareGatesOfD) {
  const struct {
    const char *firmware;
    bool delay, raiseOn;
    uint32_t filterAddr;
  } rows[] = {{"3.22", true, true, 79}, {"3.23", false, false, 452}, {"3.24", false, true, 452}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.firmware);
    auto doc = ValidImage(20, r.firmware);
    EXPECT_EQ(M0Show(Row("cbVarioDelay"), *doc).visible, r.delay);
    EXPECT_EQ(M0Show(Row("edVarioRaiseOn"), *doc).visible, r.raiseOn);
    M0Store(Row("cbVarioFilter"), *doc, 1);
    EXPECT_TRUE(doc->IsRangeModified(r.filterAddr, 1));
    // Only the filter address in use is written.
    EXPECT_EQ(doc->IsRangeModified(r.filterAddr == 79 ? 452 : 79, 1), false);
    const auto items = M0ListItems("cbVarioFilter", *doc);
    ASSERT_FALSE(items.empty());
    // The old pre-filter lists times with their stored values, while the new filter lists the
    // words of text 1676.
    EXPECT_EQ(items[0], r.filterAddr == 79 ? "0.1 s   [1]" : "low");
  }
}

TEST_F(M0FieldsTest, ComputedListItems) {
  auto d = ValidImage(20, "3.24", 0x00);
  // On a metric image the pitch items read in m/s. With 0x02 the first item reads 984 fpm, which
  // is 5 m/s converted.
  EXPECT_EQ(M0ListItems("cbVarioPitch", *d), (std::vector<std::string>{"5 m/s", "6 m/s", "7 m/s", "8 m/s", "11 m/s",
                                                                        "15 m/s", "25 m/s"}));
  EXPECT_EQ(M0ListItems("cbSpeedScale", *d), (std::vector<std::string>{"20..60 km/h", "30..90 km/h"}));
  auto e = ValidImage(22, "1.05", 0x04);
  // With 0x04 the speed scales read in mph: 0..25 and 0..37.
  EXPECT_EQ(M0ListItems("cbSpeedScale", *e), (std::vector<std::string>{"0..25 mph", "0..37 mph"}));
  auto b = ValidImage(8, "2.23", 0x02);
  EXPECT_EQ(M0ListItems("cbSpeedScale", *b)[1], "30..70 km/h");
  EXPECT_EQ(M0ListItems("cbVarioPitch", *b)[0], "984 fpm");
  // The third argument is the decimal separator. There are 35 delay items, from 0.6 s (stored 6)
  // to 4.0 s (stored 40), one per stored value.
  const auto delay = M0ListItems("cbVarioDelay", *b, ',');
  ASSERT_EQ(delay.size(), 35u);
  EXPECT_EQ(delay.front(), "0,6 s   [6]");
  EXPECT_EQ(delay.back(), "4,0 s   [40]");
}

TEST_F(M0FieldsTest, RecordingCapacity) {
  // Returns the hour or day text by its number, which is all the recording label needs.
  const auto text = [](int id) { return std::string(id == 1298 ? "%s h" : "%s days"); };
  const struct {
    char group;
    int interval;
    int hours;
    const char *label;
  } rows[] = {{'A', 10, 55, "55 h (2.3 days)"}, {'D', 10, 48, "48 h (2.0 days)"}, {'A', 20, 111, "111 h (4.6 days)"},
              {'D', 2, 9, "9 h"},    {'C', 60, 333, "333 h (13.9 days)"}, {'D', 0, 0, "0 h"}};
  // Hours depend on the group and the interval: group A gives 55 h at interval 10 and 111 h at 20.
  // The days part is the hours over 24 to one decimal, so 55 h is 2.3 days. It is left out below a
  // day, as 9 h and 0 h show.
  for (const auto &r : rows) {
    EXPECT_EQ(M0RecordingHours(r.group, r.interval), r.hours) << r.group << r.interval;
    EXPECT_EQ(M0RecordingText(r.group, r.interval, text), r.label);
  }
}

// Each field compares its own bits or bytes with the reference copy, so fields that share byte 141
// are tinted separately.
TEST_F(M0FieldsTest, TintsFollowTheReferenceCopy) {
  auto doc = ValidImage(20, "3.24");
  doc->SetByte(141, 0x04);  // speed unit changed, altitude bit not
  EXPECT_TRUE(M0Show(Row("cbSpeedUnit"), *doc).tinted);
  EXPECT_FALSE(M0Show(Row("cbAlti1Unit"), *doc).tinted);
  EXPECT_FALSE(M0Show(Row("cbAlti2Unit"), *doc).tinted);
  doc->SetByte(141, 0x05);
  // Setting bit 0x01 changes the altitude unit, which alti 2 mirrors, so alti 2 shows as changed
  // too.
  EXPECT_TRUE(M0Show(Row("cbAlti2Unit"), *doc).tinted);
  doc->SetByte(105, 0x21);  // the low byte of the sink frequency word
  EXPECT_TRUE(M0Show(Row("edVarioSinkFreq"), *doc).tinted);
  doc->SetText(192, 17, "Other");
  EXPECT_TRUE(M0Show(Row("edGliderType"), *doc).tinted);
  // Changing the glider type text at 192 leaves the glider id untinted.
  EXPECT_FALSE(M0Show(Row("edGliderId"), *doc).tinted);
}

}  // namespace
