// The L000 settings map: every field read from a known image and written
// back (only its own bits change), the limits, the firmware gate, the item
// texts, the recording-time estimate and the settings value name.
#include "instruments/L000/FInstL0Setup.h"

#include "app/QBCnvLib.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/FInstTypes.h"
#include "sim/MemSim/MemImages.h"
#include "sim/SimLang.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

namespace {

using F = L0FieldET;

// These are the language texts installed while a test runs. The numbers are the keys the code
// looks up: 1298 and 1309 format the recording-time estimate, 1299 is the no-memory text, and 1301
// to 1306 are the labels of the information rows.
const char *const kTexts =
    "1298=%s hours\n"
    "1299=no memory\n"
    "1301=Serial\n"
    "1302=Model\n"
    "1303=Software\n"
    "1304=Hardware\n"
    "1305=Counter\n"
    "1306=Memory\n"
    "1309=%s days\n"
    "1327=speed\n"
    "1328=glide\n"
    "1329=wind\n"
    "1330=off\n"
    "1349=soft\n"
    "1350=steep\n";

// A byte the row sets before reading.
struct PokeT {
  uint16_t addr;
  uint8_t value;
};

// The image every row starts from: an L060 SPRINT (type 7) past the
// firmware gate, its settings bytes chosen so that writing back what was
// read changes nothing.
void BaseDoc(InstL0SysDataCT &doc, int type = 7, std::initializer_list<PokeT> pokes = {}) {
  // The lambda turns an instrument address into an image offset by subtracting kL0ImageFirst, so
  // every address written here must lie in the image's range.
  qbsim::MemImageT img = qbsim::L0Image(type, 4, {});
  auto at = [&](uint16_t a) -> uint8_t & { return img.image[a - kL0ImageFirst]; };
  at(0xFFD5) = 0x6D;
  at(0xFFC9) = 0x92;
  at(0xFFCA) = 0xFB;
  at(0xFFAC) = 0x12;
  at(0xFFC8) = 10;
  at(0xFFC7) = 8;
  at(0xFFE1) = 0xF3;
  at(0xFFE2) = 0x0D;
  at(0xFFCC) = 215;
  at(0xFFCB) = 0xF9;
  at(0xFFDB) = 0x8B;
  at(0xFFCF) = 0x84;
  at(0xFFCD) = 100;
  at(0xFFCE) = 25;
  at(0xFFD1) = 0xC5;
  at(0xFFD3) = 0x8A;
  at(0xFFD4) = 0x8A;
  at(0xFFE0) = 0;
  at(0xFFE3) = 0xEC;
  at(0xFFE4) = 0xDE;
  at(0xFFE5) = 0x02;
  // Pokes are applied after the base bytes, so a row can override any of them.
  for (const PokeT &p : pokes) at(p.addr) = p.value;
  doc.SetImage(img.image);
  // Clearing the modified flag after SetImage means later checks see only what the test's own
  // writes change.
  doc.SetModified(false);
}

// Each row gives a field's byte, the value read from the base image, a new value to write and the
// byte expected afterwards.
struct FieldRowT {
  const char *name;
  F field;
  uint16_t addr;
  double read;     // the value read from the base image
  double write;    // the value written
  uint8_t stored;  // the byte afterwards
};

// Rows are printed by name in gtest messages.
std::ostream &operator<<(std::ostream &os, const FieldRowT &r) { return os << r.name; }

// clang-format off
const FieldRowT kFieldRows[] = {
  {"Alti1",         F::cbAlti1,        0xFFD5, 1,    0,    0x65},
  {"QNH1",          F::cbQNH1,         0xFFD5, 0,    1,    0x7D},
  {"Alti2",         F::cbAlti2,        0xFFD5, 1,    0,    0x69},
  {"QNH2",          F::cbQNH2,         0xFFD5, 0,    1,    0x6F},
  {"VarioMode",     F::cbVarioMode,    0xFFC9, 1,    0,    0x12},
  {"VarioUnit",     F::cbVarioUnit,    0xFFC9, 0,    1,    0xD2},
  {"VarioVolume",   F::cbVarioVolume,  0xFFC9, 1,    2,    0xA2},
  {"VarioAnalog",   F::cbVarioAnalog,  0xFFC9, 2,    0,    0x90},
  {"VarioDigital",  F::cbVarioDigital, 0xFFCA, 3,    6,    0xFE},
  {"VarioPeek",     F::cbVarioPeek,    0xFFAC, 2,    7,    0x17},
  {"VarioTone",     F::edVarioTone,    0xFFC8, 0.10, 0.25, 25},
  {"VarioHyst",     F::edVarioHyst,    0xFFC7, 0.08, 0.40, 40},
  {"VarioScale",    F::cbVarioScale,   0xFFE1, 3,    4,    0xF4},
  {"VarioGain",     F::cbVarioGain,    0xFFE2, 5,    1,    0x09},
  {"VarioAlarm",    F::edVarioAlarm,   0xFFCC, -4.0, -2.0, 235},
  {"SinkTone",      F::cbVarioAlarm,   0xFFCB, 1,    2,    0xFD},
  {"TempUnit",      F::cbTempUnit,     0xFFDB, 0,    1,    0x8F},
  {"TempDisp",      F::cbTempDisp,     0xFFDB, 0,    6,    0xEB},
  {"SpeedUnit",     F::cbSpeedUnit,    0xFFCF, 1,    2,    0x88},
  {"SpeedDisp",     F::cbSpeedDisp,    0xFFCF, 0,    5,    0xD4},
  {"SpeedComp",     F::edSpeedComp,    0xFFCD, 100,  150,  150},
  {"StallAlarm",    F::edStallAlarm,   0xFFCE, 25,   40,   40},
  {"StallOff",      F::cbxStallAlarm,  0xFFCE, 0,    1,    0},
  {"RecInterv",     F::cbRecInterv,    0xFFD1, 1,    2,    0xC9},
  {"RecMode",       F::cbRecMode,      0xFFD1, 0,    3,    0xF5},
  {"PrinterEmul",   F::cbPrinterEmul,  0xFFD3, 0,    2,    0xCA},
  {"PrinterWidth",  F::cbPrinterWidth, 0xFFD3, 0,    1,    0xAA},
  {"PrinterBaud",   F::cbPrinterBaud,  0xFFD3, -1,   3,    0x83},
  {"GpsDisp",       F::cbGpsDisp,      0xFFD5, 0,    1,    0xED},
  {"GpsDisp1",      F::cbGpsDisp1,     0xFFD4, 0,    7,    0xFA},
  {"GpsDisp2",      F::cbGpsDisp2,     0xFFD4, 2,    5,    0x8D},
  {"FinalWind",     F::edFinalWind,    0xFFE3, -20,  30,   30},
  {"GpsInterval",   F::edGpsInterval,  0xFFE4, 30,   45,   0xED},
  {"GpsWind",       F::cbGpsWind,      0xFFE5, 2,    1,    0x01},
};
// clang-format on

class L0Field : public ::testing::TestWithParam<FieldRowT> {
 protected:
  // As a fixture member, the text table stays installed for the whole of each row's test.
  qbsim::ScopedLangTexts texts_{kTexts};
};

// For each row the field is read, its group is written back unchanged, and then only this field is
// changed. The test checks that one change event fires, that only the field's byte changes, that
// the field is tinted while other bytes' fields are not, and that it reads back as written.
TEST_P(L0Field, ReadsWritesItsOwnBitsAndTints) {
  const FieldRowT &r = GetParam();
  InstL0SysDataCT doc;
  BaseDoc(doc);
  // The bytes are copied so each address can later be compared with its state before the write.
  const std::vector<uint8_t> before(doc.GetImage().begin(), doc.GetImage().end());
  L0ValuesT values = ReadL0Values(doc);
  EXPECT_NEAR(values[r.field], r.read, 1e-9);

  // Writing back what was read changes nothing.
  WriteL0Group(doc, L0FieldDef(r.field).group, values);
  // This holds only because every base byte is one the write would produce from the value it reads
  // as.
  EXPECT_FALSE(doc.IsModified());

  int changes = 0;
  // The handler is attached after the no-op write, so it counts only the real change.
  doc.OnChange = [&] { ++changes; };
  values[r.field] = r.write;
  WriteL0Group(doc, L0FieldDef(r.field).group, values);
  EXPECT_EQ(changes, 1) << "one change event per group write";
  EXPECT_EQ(doc.GetByte(r.addr), r.stored);
  // 0xFFE0 is not compared because a GPS display write sets that byte along with 0xFFD5.
  for (uint32_t a = kL0ImageFirst; a <= kL0ImageLast; ++a)
    if (a != r.addr && a != 0xFFE0) {
      EXPECT_EQ(doc.GetByte(a), before[a - kL0ImageFirst]) << std::hex << a;
    }

  EXPECT_TRUE(L0FieldModified(doc, r.field));
  // Fields in other bytes or bits keep their colour.
  for (const L0FieldDefT &d : L0FieldTable()) {
    // Other fields in the row's byte are skipped because their bits share the changed byte;
    // cbGpsDisp is skipped too.
    if (d.addr != r.addr && d.field != F::cbGpsDisp) {
      EXPECT_FALSE(L0FieldModified(doc, d.field)) << d.control;
    }
  }
  // Read-back is compared within 1e-9 because values are doubles; every written value in the table
  // lies on its field's grid.
  EXPECT_NEAR(ReadL0Values(doc)[r.field], r.write, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(EveryRow, L0Field, ::testing::ValuesIn(kFieldRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Entry i of the table must hold field i, so the table order matches the enum. Every field except
// edPilot, which the L0Pilot tests cover, needs a row in kFieldRows.
TEST(L0FieldTable, EveryFieldHasItsRowInOrder) {
  for (int i = 0; i < kL0FieldCount; ++i) EXPECT_EQ(static_cast<int>(L0FieldTable()[i].field), i);
  // Every field but the pilot name has a row above.
  for (const L0FieldDefT &d : L0FieldTable()) {
    if (d.field == F::edPilot) continue;
    bool found = false;
    for (const FieldRowT &r : kFieldRows) found = found || r.field == d.field;
    EXPECT_TRUE(found) << d.control;
  }
}

// Stored values outside the limits, as the settings window must show them.
struct LimitRowT {
  // Each row gives a byte to poke into the base image and the value the field must show for it.
  const char *name;
  F field;
  uint16_t addr;
  uint8_t stored;
  double read;
};
// Rows are printed by name in gtest messages.
std::ostream &operator<<(std::ostream &os, const LimitRowT &r) { return os << r.name; }

// clang-format off
const LimitRowT kLimitRows[] = {
  {"ToneStartZero",    F::edVarioTone,   0xFFC8, 0,    0.02},
  {"ToneStartFifty",   F::edVarioTone,   0xFFC8, 50,   0.40},
  {"HystAbove",        F::edVarioHyst,   0xFFC7, 90,   0.40},
  {"AlarmZero",        F::edVarioAlarm,  0xFFCC, 0,    -8.0},
  {"AlarmTop",         F::edVarioAlarm,  0xFFCC, 255,  -0.2},
  {"SinkToneFieldZero",F::cbVarioAlarm,  0xFFCB, 0x00, 0},
  {"PrinterEmulBoth",  F::cbPrinterEmul, 0xFFD3, 0x50, 2},
  {"SpeedCompLow",     F::edSpeedComp,   0xFFCD, 10,   50},
  {"StallFiveShows10", F::edStallAlarm,  0xFFCE, 5,    10},
  {"StallFiveTicks",   F::cbxStallAlarm, 0xFFCE, 5,    1},
  {"StallAbove",       F::edStallAlarm,  0xFFCE, 200,  150},
  {"WindBelow",        F::edFinalWind,   0xFFE3, 0x9C, -80},
  {"IntervalLow",      F::edGpsInterval, 0xFFE4, 0xC3, 10},
  {"IntervalOffGrid",  F::edGpsInterval, 0xFFE4, 37,   35},
  {"DampingNoItem",    F::cbVarioAnalog, 0xFFC9, 0x03, -1},
  {"SpeedUnitNoItem",  F::cbSpeedUnit,   0xFFCF, 0x0C, -1},
  {"TempDispNoItem",   F::cbTempDisp,    0xFFDB, 0x70, -1},
  {"VolumeNoItem",     F::cbVarioVolume, 0xFFC9, 0x30, -1},
  {"WindUpperBitsSet", F::cbGpsWind,     0xFFE5, 0xF1, 1},
};
// clang-format on

class L0Limit : public ::testing::TestWithParam<LimitRowT> {};

// Stored values are limited when read, for example tone start 0 shows 0.02 and 50 shows 0.40. A
// combo whose bits match no item reads -1.
TEST_P(L0Limit, ShowsTheLimitedValue) {
  const LimitRowT &r = GetParam();
  InstL0SysDataCT doc;
  BaseDoc(doc, 7, {{r.addr, r.stored}});
  EXPECT_NEAR(ReadL0Values(doc)[r.field], r.read, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Stored, L0Limit, ::testing::ValuesIn(kLimitRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Combos reading -1 keep their bits when their group is written. Here 0x93 becomes 0x13 when only
// VarioMode changes, and 0xFB becomes 0xFF when TempUnit is set.
TEST(L0Write, BoxWithoutSelectionKeepsItsBits) {
  InstL0SysDataCT doc;
  BaseDoc(doc, 7, {{0xFFC9, 0x93}, {0xFFDB, 0xFB}});
  L0ValuesT v = ReadL0Values(doc);
  ASSERT_EQ(v.Index(F::cbVarioAnalog), -1);
  ASSERT_EQ(v.Index(F::cbTempDisp), -1);
  v[F::cbVarioMode] = 0;
  WriteL0Group(doc, L0GroupET::lgVarioEC, v);
  EXPECT_EQ(doc.GetByte(0xFFC9), 0x13);
  v[F::cbTempUnit] = 1;
  WriteL0Group(doc, L0GroupET::lgSpeedTempEC, v);
  EXPECT_EQ(doc.GetByte(0xFFDB), 0xFF);
}

// 0x9E with the volume set to 0 becomes 0x82.
TEST(L0Write, VolumeChangeClearsTheUnusedBits) {
  InstL0SysDataCT doc;
  BaseDoc(doc, 7, {{0xFFC9, 0x9E}});
  L0ValuesT v = ReadL0Values(doc);
  v[F::cbVarioVolume] = 0;
  WriteL0Group(doc, L0GroupET::lgVarioEC, v);
  EXPECT_EQ(doc.GetByte(0xFFC9), 0x82);
}

// The wind value lies in bits 0-1; the bits above are written as 0
// whenever the GPS page is written, whichever of its fields changed.
TEST(L0Write, GpsWriteClearsTheUpperBitsOfTheWindByte) {
  // Each row gives the stored wind byte, the GPS field changed, its new value and the wind byte
  // expected afterwards.
  struct Row {
    uint8_t stored;
    F field;
    double write;
    uint8_t wind;  // the wind byte afterwards
  };
  // The third row changes only the final-glide wind and still turns 0xF1 into 0x01.
  const Row rows[] = {
      {0xFE, F::cbGpsWind, 1, 0x01},
      {0xF1, F::cbGpsWind, 3, 0x03},
      {0xF1, F::edFinalWind, 10, 0x01},
      {0x80, F::cbGpsWind, 0, 0x00},
  };
  for (const Row &r : rows) {
    InstL0SysDataCT doc;
    BaseDoc(doc, 7, {{0xFFE5, r.stored}});
    L0ValuesT v = ReadL0Values(doc);
    // 0xFE reads as index 2 and 0xF1 as index 1.
    EXPECT_EQ(v.Index(F::cbGpsWind), r.stored & 0x03) << std::hex << int(r.stored);
    v[r.field] = r.write;
    WriteL0Group(doc, L0GroupET::lgGpsEC, v);
    EXPECT_EQ(doc.GetByte(0xFFE5), r.wind) << std::hex << int(r.stored);
  }
}

// Writing -4.0 stores 215, the base image's byte, and reads back exactly. Writing -12, which lies
// below the limit, stores 175.
TEST(L0Write, AlarmBothWays) {
  InstL0SysDataCT doc;
  BaseDoc(doc, 7, {{0xFFCC, 100}});
  L0ValuesT v = ReadL0Values(doc);
  v[F::edVarioAlarm] = -4.0;
  WriteL0Group(doc, L0GroupET::lgAlarmEC, v);
  EXPECT_EQ(doc.GetByte(0xFFCC), 215);
  EXPECT_NEAR(ReadL0Values(doc)[F::edVarioAlarm], -4.0, 1e-9);
  // Outside the limits: stored limited.
  v[F::edVarioAlarm] = -12;
  WriteL0Group(doc, L0GroupET::lgAlarmEC, v);
  EXPECT_EQ(doc.GetByte(0xFFCC), 175);
}

// Stored 5 reads as the box ticked with a value of 10. Unticking with a value of 7 stores 10, the
// lowest allowed. Ticking stores 0 even though the value is 60.
TEST(L0Write, StallBoxTickedStoresZeroAndAValueIsLimited) {
  InstL0SysDataCT doc;
  BaseDoc(doc, 7, {{0xFFCE, 5}});
  L0ValuesT v = ReadL0Values(doc);
  EXPECT_EQ(v[F::cbxStallAlarm], 1);
  v[F::cbxStallAlarm] = 0;
  v[F::edStallAlarm] = 7;
  WriteL0Group(doc, L0GroupET::lgSpeedTempEC, v);
  EXPECT_EQ(doc.GetByte(0xFFCE), 10);
  v[F::cbxStallAlarm] = 1;
  v[F::edStallAlarm] = 60;
  WriteL0Group(doc, L0GroupET::lgSpeedTempEC, v);
  EXPECT_EQ(doc.GetByte(0xFFCE), 0);
}

// On type 7, display index 2 keeps 0xFFD5 at 0xED and sets 0xFFE0 to 255, and index 1 sets it back
// to 0. Reading tells 1 from 2 only through 0xFFE0, and 0xFFE0 alone tints the field.
TEST(L0Write, GpsDisplayOfType7SetsTheWindByte) {
  InstL0SysDataCT doc;
  BaseDoc(doc, 7);
  L0ValuesT v = ReadL0Values(doc);
  v[F::cbGpsDisp] = 2;
  WriteL0Group(doc, L0GroupET::lgGpsEC, v);
  EXPECT_EQ(doc.GetByte(0xFFD5), 0xED);
  EXPECT_EQ(doc.GetByte(0xFFE0), 255);
  EXPECT_EQ(ReadL0Values(doc).Index(F::cbGpsDisp), 2);
  EXPECT_TRUE(L0FieldModified(doc, F::cbGpsDisp));
  v[F::cbGpsDisp] = 1;
  WriteL0Group(doc, L0GroupET::lgGpsEC, v);
  EXPECT_EQ(doc.GetByte(0xFFE0), 0);
  EXPECT_EQ(ReadL0Values(doc).Index(F::cbGpsDisp), 1);
}

// Writing the GPS group on a model without a GPS page must not mark the document as modified.
TEST(L0Write, GpsGroupOnlyForGpsModels) {
  // Type 3 (L040) has no GPS page: its GPS bytes stay whatever the values say.
  InstL0SysDataCT doc;
  BaseDoc(doc, 3);
  ASSERT_EQ(doc.GetInstType(), 3);
  L0ValuesT v = ReadL0Values(doc);
  v[F::cbGpsDisp] = 1;
  v[F::edFinalWind] = 50;
  WriteL0Group(doc, L0GroupET::lgGpsEC, v);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_FALSE(L0HasGpsPage(3));
  EXPECT_TRUE(L0HasGpsPage(4));
  EXPECT_TRUE(L0HasGpsPage(7));
}

// The firmware gate "2000.49.0": version words are WWYYB.
struct GateRowT {
  // Each row gives a version word, stored as WWYYB, and whether the gate opens for it.
  const char *name;
  uint16_t version;
  bool open;
};
std::ostream &operator<<(std::ostream &os, const GateRowT &r) { return os << r.name; }
// 48000 is week 48 of 2000, still closed, and 49000 is the first week that opens the gate. Year 02
// lies past 00, so 10020 opens the gate while 10990 (year 99) does not.
const GateRowT kGateRows[] = {
    {"Week48of2000", 48000, false},
    {"Week10of1999", 10990, false},
    {"Week49of2000", 49000, true},
    {"Week10of2002", 10020, true},
    {"Week47of2002b1", 47021, true},
};

class L0Gate : public ::testing::TestWithParam<GateRowT> {};

// The version word is poked low byte first at 0xFF88 and 0xFF89. Below the gate, hysteresis reads
// 0, scale and gain read index 0, and writing the tone-extra group changes nothing, so 0xFFC7
// keeps 8. Above it, 0.2 is stored as 20.
TEST_P(L0Gate, ToneExtrasOnlyFromTheGate) {
  const GateRowT &r = GetParam();
  InstL0SysDataCT doc;
  BaseDoc(doc, 7, {{0xFF88, static_cast<uint8_t>(r.version & 0xFF)},
                   {0xFF89, static_cast<uint8_t>(r.version >> 8)}});
  doc.SetModified(false);
  EXPECT_EQ(L0HasToneExtras(doc), r.open);
  L0ValuesT v = ReadL0Values(doc);
  EXPECT_NEAR(v[F::edVarioHyst], r.open ? 0.08 : 0.0, 1e-9);
  EXPECT_EQ(v.Index(F::cbVarioScale), r.open ? 3 : 0);
  EXPECT_EQ(v.Index(F::cbVarioGain), r.open ? 5 : 0);
  v[F::edVarioHyst] = 0.2;
  v[F::cbVarioScale] = 1;
  v[F::cbVarioGain] = 2;
  WriteL0Group(doc, L0GroupET::lgToneExtraEC, v);
  EXPECT_EQ(doc.IsModified(), r.open);
  EXPECT_EQ(doc.GetByte(0xFFC7), r.open ? 20 : 8);
}

INSTANTIATE_TEST_SUITE_P(Versions, L0Gate, ::testing::ValuesIn(kGateRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Numbers as the pilot types them, through the binder of the fields.
struct TypedRowT {
  // Each row gives the field, the vario and speed units of the frame, the typed text and its value
  // in the base unit before grid and limits are applied.
  const char *name;
  F field;
  int varioUnit, speedUnit;
  const char *text;
  double base;  // the value stored (base unit)
};
std::ostream &operator<<(std::ostream &os, const TypedRowT &r) { return os << r.name; }

// clang-format off
const TypedRowT kTypedRows[] = {
  {"ToneStartBelow",     F::edVarioTone,   0, 0, "0",    0.02},
  {"ToneStartAbove",     F::edVarioTone,   0, 0, "0.9",  0.40},
  {"ToneStartFtMin",     F::edVarioTone,   1, 0, "39",   0.20},
  {"AlarmMs",            F::edVarioAlarm,  0, 0, "-4.0", -4.0},
  {"AlarmAbove",         F::edVarioAlarm,  0, 0, "1",    -0.2},
  {"WindMph50",          F::edFinalWind,   0, 1, "50",   80},
  {"WindKts",            F::edFinalWind,   0, 2, "-10",  -18.52},
  {"StallMph",           F::edStallAlarm,  0, 1, "20",   32.18688},
  {"Interval37",         F::edGpsInterval, 0, 0, "37",   35},
  {"Interval61",         F::edGpsInterval, 0, 0, "61",   60},
  {"CompLeadingNumber",  F::edSpeedComp,   0, 0, "1G5",  50},
  {"CompTyped",          F::edSpeedComp,   0, 0, "120",  120},
};
// clang-format on

class L0Typed : public ::testing::TestWithParam<TypedRowT> {};

// The typed text is parsed in the frame's unit, written and read back, and compared with the row's
// base value rounded to the field's grid and clamped to its limits. For "1G5" the parser takes the
// leading 1 and the write raises it to 50. edGpsInterval is compared with the row's value
// directly: 37 gives 35.
TEST_P(L0Typed, ParsesConvertsAndLimits) {
  const TypedRowT &r = GetParam();
  CnvLocaleT loc;
  loc.DecimalSeparator = '.';
  const NumReadT read = ParseNumField(L0NumField(r.field, r.varioUnit, r.speedUnit), r.text, loc);
  ASSERT_TRUE(read.ok());
  const L0FieldDefT &d = L0FieldDef(r.field);
  // What the write stores of it, read back.
  InstL0SysDataCT doc;
  BaseDoc(doc);
  L0ValuesT v = ReadL0Values(doc);
  v[r.field] = read.value;
  WriteL0Group(doc, d.group, v);
  const double expected = std::clamp(std::round(r.base / d.grid) * d.grid, d.min, d.max);
  EXPECT_NEAR(ReadL0Values(doc)[r.field], r.field == F::edGpsInterval ? r.base : expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Typed, L0Typed, ::testing::ValuesIn(kTypedRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Base values are shown in the frame's unit: 0.40 m/s × 196.85 ≈ 78.7 shows as 79 ft/min, and 150
// / 1.852 ≈ 81 shows as 81 kts.
TEST(L0NumField, ShowsInTheFrameUnits) {
  CnvLocaleT loc;
  loc.DecimalSeparator = '.';
  EXPECT_EQ(FormatNumField(L0NumField(F::edVarioTone, 0, 0), 0.02, loc), "0.02");
  EXPECT_EQ(FormatNumField(L0NumField(F::edVarioTone, 1, 0), 0.40, loc), "79");
  EXPECT_EQ(FormatNumField(L0NumField(F::edVarioAlarm, 0, 0), -4.0, loc), "-4.0");
  EXPECT_EQ(FormatNumField(L0NumField(F::edFinalWind, 0, 1), 80, loc), "50");
  EXPECT_EQ(FormatNumField(L0NumField(F::edStallAlarm, 0, 2), 150, loc), "81");
}

// Code-page conversion happens before the cut, so the "ü" counts as one byte and lands at index
// 19, and the name is padded with blanks.
TEST(L0Pilot, ConvertedToTheInstrumentsCodePageBeforeItIsCut) {
  // 20 ASCII characters and an "ü": the "ü" is one byte in the image.
  const auto bytes = L0PilotBytes("Hans-Peter Meierhofü");
  EXPECT_EQ(bytes[19], 0xFC);
  EXPECT_EQ(bytes[20], ' ');
  EXPECT_EQ(L0PilotName(bytes.data()), "Hans-Peter Meierhofü");
  // A character the code page lacks becomes "?"; a long name is cut at 21.
  const auto cut = L0PilotBytes("Zoë 李 Ångström-Wüthrich");
  EXPECT_EQ(std::string(cut.begin(), cut.end()), "Zo\xEB ? \xC5ngstr\xF6m-W\xFCthri");
  EXPECT_EQ(L0PilotName(cut.data()), "Zoë ? Ångström-Wüthri");
  // Leading and trailing blanks are trimmed when shown.
  const auto padded = L0PilotBytes("   Ann");
  EXPECT_EQ(L0PilotName(padded.data()), "Ann");
}

// The pilot name occupies 0xFFEB to 0xFFFF and is written with the record group; the unused bytes
// become blanks.
TEST(L0Pilot, WrittenWithTheRecordGroup) {
  qbsim::ScopedLangTexts texts(kTexts);
  InstL0SysDataCT doc;
  BaseDoc(doc);
  L0ValuesT v = ReadL0Values(doc);
  EXPECT_EQ(v.pilot, "TEST PILOT");
  v.pilot = "Jürg";
  WriteL0Group(doc, L0GroupET::lgRecordEC, v);
  EXPECT_EQ(doc.GetByte(0xFFEB + 1), 0xFC);
  EXPECT_EQ(doc.GetByte(0xFFEB + 4), ' ');
  EXPECT_EQ(doc.GetByte(0xFFFF), ' ');
  EXPECT_TRUE(L0FieldModified(doc, F::edPilot));
  EXPECT_EQ(ReadL0Values(doc).pilot, "Jürg");
}

// Type 5 offers 120 s and 240 s where type 4 offers 5 s and 15 s.
TEST(L0Texts, IntervalsOfType5) {
  EXPECT_EQ(L0IntervalItems(5), (std::vector<std::string>{"1s", "120s", "240s"}));
  EXPECT_EQ(L0IntervalItems(4), (std::vector<std::string>{"1s", "5s", "15s"}));
}

// Each row gives the memory size in bytes, the interval in seconds, the recording mode and the
// expected text.
struct RecTimeRowT {
  const char *name;
  uint32_t mem;
  int interval, mode;
  const char *text;
};
std::ostream &operator<<(std::ostream &os, const RecTimeRowT &r) { return os << r.name; }
// The figures fit 2 bytes per sample in mode 0 and 3 in modes 1 and 3: 32768 / 2 × 5 s is about
// 22.8 h, and 32768 / 3 × 5 s is about 15.2 h. The two longer estimates also show days: 546 h / 24
// ≈ 22.8.
const RecTimeRowT kRecTimeRows[] = {
    {"NoMemory", 0, 5, 0, "no memory"},
    {"Kb32Alt5s", 32768, 5, 0, "22.8 hours"},
    {"Kb32Speed5s", 32768, 5, 1, "15.2 hours"},
    {"NoInterval", 32768, 0, 0, "0.0 hours"},
    {"Type5Kb32Alt120s", 32768, 120, 0, "546 hours (22.8 days)"},
    {"Type5Kb60Temp240s", 61440, 240, 3, "1365 hours (56.9 days)"},
};

class L0RecTime : public ::testing::TestWithParam<RecTimeRowT> {
 protected:
  qbsim::ScopedLangTexts texts_{kTexts};
};

// The decimal separator is forced to "." so the expected texts match, and the locale is restored
// afterwards.
TEST_P(L0RecTime, Estimate) {
  const RecTimeRowT &r = GetParam();
  CnvLocaleT saved = GetCnvLocale();
  CnvLocaleT loc = saved;
  loc.DecimalSeparator = '.';
  SetCnvLocale(loc);
  EXPECT_EQ(L0RecTimeText(r.mem, r.interval, r.mode), r.text);
  SetCnvLocale(saved);
}

INSTANTIATE_TEST_SUITE_P(Rows, L0RecTime, ::testing::ValuesIn(kRecTimeRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Each item pairs a rate with "soft" or "steep". In ft/min, 12 m/s gives 2362 and 4 m/s gives 787.
// L0PitchItems must leave the program's vario unit as it found it.
TEST(L0Texts, PitchItemsInBothVarioUnits) {
  qbsim::ScopedLangTexts texts(kTexts);
  CnvLocaleT saved = GetCnvLocale();
  CnvLocaleT loc = saved;
  loc.DecimalSeparator = '.';
  SetCnvLocale(loc);
  const uint8_t unit = Units().VarioUnit;
  EXPECT_EQ(L0PitchItems(0), (std::vector<std::string>{"12.00 m/s, soft", "12.00 m/s, steep", "10.00 m/s, steep",
                                                      "8.00 m/s, steep", "6.00 m/s, steep", "4.00 m/s, steep"}));
  const auto ft = L0PitchItems(1);
  EXPECT_EQ(ft[0], "2362 ft/m, soft");
  EXPECT_EQ(ft[5], "787 ft/m, steep");
  EXPECT_EQ(Units().VarioUnit, unit) << "the program's unit is restored";
  SetCnvLocale(saved);
}

// Type 4 lacks the wind display. The phase list has 8 items: the speed alone, six timed
// alternations whose split runs from 20/4 s to 4/20 s (glide) or from 6/2 s to 2/6 s (wind), and
// finally the second display alone.
TEST(L0Texts, GpsItems) {
  qbsim::ScopedLangTexts texts(kTexts);
  EXPECT_EQ(L0GpsDispItems(4), (std::vector<std::string>{"off", "glide"}));
  EXPECT_EQ(L0GpsDispItems(7), (std::vector<std::string>{"off", "glide", "wind"}));
  const auto p4 = L0GpsPhaseItems(4, 1);
  ASSERT_EQ(p4.size(), 8u);
  EXPECT_EQ(p4[0], "speed");
  EXPECT_EQ(p4[1], "20/4s  speed/glide");
  EXPECT_EQ(p4[6], "4/20s  speed/glide");
  EXPECT_EQ(p4[7], "glide");
  const auto p7 = L0GpsPhaseItems(7, 2);
  EXPECT_EQ(p7[1], "6/2s  speed/wind");
  EXPECT_EQ(p7[6], "2/6s  speed/wind");
  EXPECT_EQ(p7[7], "wind");
}

// The rows come from the type-7 base image, and versions are shown as year.week.build beside the
// raw word: 47021 gives 2002.47.1.
TEST(L0Texts, InformationRows) {
  qbsim::ScopedLangTexts texts(kTexts);
  InstL0SysDataCT doc;
  BaseDoc(doc, 7);
  const auto rows = L0InfoRows(doc);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Serial", "4660"}));
  EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"Model", "L060 SPRINT (15)"}));
  EXPECT_EQ(rows[2], (std::pair<std::string, std::string>{"Software", "2002.47.1 (47021)"}));
  EXPECT_EQ(rows[3], (std::pair<std::string, std::string>{"Hardware", "1999.31.0 (31990)"}));
  EXPECT_EQ(rows[4], (std::pair<std::string, std::string>{"Memory", "32 kByte"}));
  EXPECT_EQ(rows[5], (std::pair<std::string, std::string>{"Counter", "321"}));
}

// Tone start and hysteresis are scaled to hundredths (0.14 gives 14, 0.29 gives 29). Gain -1 is
// clamped to 0 and scale 7 to 4.
TEST(L0Tone, ParametersWithClampedIndexes) {
  L0ValuesT v;
  v[F::edVarioTone] = 0.14;
  v[F::edVarioHyst] = 0.29;
  v[F::cbVarioGain] = -1;
  v[F::cbVarioScale] = 7;
  const L0ToneParamsT p = L0ToneParams(v);
  EXPECT_EQ(p.onThreshold, 14);
  EXPECT_EQ(p.offDelta, 29);
  EXPECT_EQ(p.gain, 0);
  EXPECT_EQ(p.beepStyle, 4);
}

// Type 5 gets its own "-73" value name, and the plain key is rejected by the store. Each model's
// name must store and read back a path.
TEST(L0CfgValue, NameWithoutSlashRoundTripsThroughTheStore) {
  EXPECT_EQ(L0CfgValueName(5), "CfgFileL040-73");
  EXPECT_EQ(L0CfgValueName(3), "CfgFileL040");
  qbIniFileT ini(qbreg::kKeyQuillbar);
  // The plain key name is no valid value name: it would never be stored.
  EXPECT_THROW(ini.WriteString(qbreg::kSecVario, GetInstCfgKey(5), "/x/a.qbv"), std::invalid_argument);
  for (int type : {2, 3, 4, 5, 7}) {
    const std::string file = "/data/Config/Default " + std::to_string(type) + ".qbv";
    ini.WriteString(qbreg::kSecVario, L0CfgValueName(type), file);
    EXPECT_EQ(ini.ReadString(qbreg::kSecVario, L0CfgValueName(type), ""), file) << type;
  }
}

}  // namespace

namespace {

// The default settings files beside the program: a first start without an
// instrument opens the model's file.
TEST(L0DefaultFiles, EveryModelWithAWindowHasAPlausibleFile) {
  // Each model's default file must load with its own type, pass the tone gate and report some
  // memory, and the 0x80 bit of 0xFFD5 must agree with L0HasGpsPage.
  for (int type : {2, 3, 4, 5, 7}) {
    SCOPED_TRACE(type);
    const auto path = qbtest::ProgramDir() / "Default" / GetInstDefaultFileName(type);
    InstL0SysDataCT doc;
    ASSERT_NO_THROW(doc.LoadFromFile(path.string()));
    EXPECT_EQ(doc.GetInstType(), type);
    EXPECT_TRUE(L0HasToneExtras(doc));
    EXPECT_GT(doc.GetMemorySize(), 0u);
    EXPECT_EQ(L0HasGpsPage(type), (doc.GetByte(0xFFD5) & 0x80) != 0);
    const L0ValuesT v = ReadL0Values(doc);
    // Every combo field reads an index of at least 0, so no stored bits lack a matching item.
    for (const L0FieldDefT &d : L0FieldTable())
      if (d.items > 0) {
        EXPECT_GE(v[d.field], 0) << d.control;
      }
    // Writing every group back changes nothing: the bytes are the values shown.
    for (L0GroupET g : {L0GroupET::lgAltiEC, L0GroupET::lgVarioEC, L0GroupET::lgSinkToneEC, L0GroupET::lgDigitalEC,
                        L0GroupET::lgPeekEC, L0GroupET::lgToneStartEC, L0GroupET::lgAlarmEC, L0GroupET::lgToneExtraEC,
                        L0GroupET::lgSpeedTempEC, L0GroupET::lgRecordEC, L0GroupET::lgGpsEC})
      WriteL0Group(doc, g, v);
    // After all eleven groups are written back, nothing may be modified.
    EXPECT_FALSE(doc.IsModified());
  }
  EXPECT_EQ(GetInstDefaultFileName(5), "Default L040-73.qbv");
}

}  // namespace
