// The N000 settings rows over a known image: every row read, written (with
// the bits around it kept), limited and tinted; the units, the version
// gate, the recording-time label, the tone parameters, the special panel's
// rules and the actions after a send.
#include "instruments/FInstTypes.h"
#include "instruments/N000/FInstN0Settings.h"
#include "sim/SimLang.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <ostream>
#include <set>

namespace {

// Version words either side of the gate "2006.40.2" (WWYYB).
constexpr uint16_t kNewVersion = 40062, kOldVersion = 40061;

// An N16 image with every settings byte set to a known value.
std::unique_ptr<InstN0SysDataCT> MakeDoc(uint16_t version = kNewVersion) {
  std::array<uint8_t, kN0ImageSize> img{};
  // The serial spans bytes 123, 124 and 134, lowest first: 3 + 2 × 256 + 1 × 65536 = 66051.
  img[123] = 0x03;
  img[124] = 0x02;
  img[134] = 0x01;       // serial 66051
  // Bytes 125 and 126 hold the minutes, low byte first: 0x0E10 = 3600, which N0Info shows as 60.0
  // hours.
  img[125] = 0x10;
  img[126] = 0x0E;       // 3600 minutes
  img[128] = 0x4B;       // memory nibble 4, model N16
  // The version word is stored low byte first at 129 and 130. MakeDoc's argument lets the gate
  // tests place it on either side of the gate.
  img[129] = version & 0xFF;
  img[130] = version >> 8;
  img[159] = 'A';
  img[158] = 30;         // start detection 30 m
  img[176] = 0x4D;       // volume 2, scale on, sink tone 1, duty 1
  img[177] = 0x39;       // gain 3, automatic, rising tone off
  img[178] = 6;
  img[179] = 26;
  img[180] = 0xE0;       // -32
  img[181] = 13;
  img[182] = 38;
  img[183] = 25;
  img[184] = 60;
  img[185] = 35;
  img[186] = 105;
  img[187] = 0x20;       // km/h, display 2
  img[189] = 0x06;       // interval 2 (5 s), mode 1
  img[190] = 0x2A;       // m/s, damping 1, digital 10 s
  img[205] = 0x00;
  img[206] = 12;
  img[207] = 0xA4;       // peak 4 s, bits 5-7 set
  // Two leading spaces plus "Jo Glider" make 11 characters, and the rest of the 21-byte field at
  // 208 is filled with spaces. The read gives "Jo Glider" without the padding.
  const char name[] = "  Jo Glider";
  for (int i = 0; i < 21; ++i) img[208 + i] = i < 11 ? name[i] : ' ';
  auto doc = std::make_unique<InstN0SysDataCT>();
  doc->SetImage(img);
  // Start-place altitudes 1 and 2 are packed values rather than single bytes; the others are left
  // as the zeroed image gives them, so edAltiDef3 reads 0.
  doc->SetPacked(1, 1000);
  doc->SetPacked(2, 1500);
  // Modified is reset so the tint and change checks start from an unmodified document.
  doc->SetModified(false);
  return doc;
}

// Looks up a row by control name and throws invalid_argument for an unknown name, so a misspelt
// control fails the test instead of dereferencing null.
const N0FieldT &Row(const char *control) {
  const N0FieldT *row = N0Field(control);
  if (!row) throw std::invalid_argument(control);
  return *row;
}

// ---- reading --------------------------------------------------------------------

struct ReadRow {
  const char *control;
  uint16_t addr;
  int stored;  // -1: the fixture's byte
  N0ValueT expected;
};
std::ostream &operator<<(std::ostream &os, const ReadRow &r) {
  return os << r.control << " @" << r.addr << "=" << r.stored;
}

N0ValueT Index(int i) {
  N0ValueT v;
  v.index = i;
  return v;
}
N0ValueT Number(double v) {
  N0ValueT r;
  r.number = v;
  return r;
}

class N0ReadTable : public ::testing::TestWithParam<ReadRow> {};

// A stored value of -1 keeps the fixture's byte; otherwise only the row's byte is replaced first.
// Every part of N0ValueT is compared, so a read must leave the parts its row does not use at their
// defaults.
TEST_P(N0ReadTable, ShowsTheStoredValue) {
  const ReadRow &r = GetParam();
  auto docPtr = MakeDoc();
  InstN0SysDataCT &doc = *docPtr;
  if (r.stored >= 0) doc.SetByte(r.addr, static_cast<uint8_t>(r.stored));
  const N0ValueT v = N0Read(doc, Row(r.control));
  EXPECT_EQ(v.index, r.expected.index);
  EXPECT_NEAR(v.number, r.expected.number, 1e-9);
  EXPECT_EQ(v.off, r.expected.off);
  EXPECT_EQ(v.text, r.expected.text);
}

N0ValueT Off() {
  N0ValueT v;
  v.off = true;
  return v;
}
N0ValueT Text(const char *t) {
  N0ValueT v;
  v.text = t;
  return v;
}

// Box rows read -1 for a bit pattern with no item, and number rows are limited into range. For
// example, edVarioRaiseOn stored as 200 reads 0.5, that is 128/256, and edStallAlarm reads as off
// for both 0 and 5. Each byte-205 row reads one bit: 0x10 gives cbAlti1 index 1, and 0xEF gives it
// index 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, N0ReadTable,
    ::testing::Values(
        // stored values without an item show no selection
        ReadRow{"cbVarioVolume", 176, 0xC0, Index(-1)}, ReadRow{"cbVarioVolume", 176, 0xE0, Index(-1)},
        ReadRow{"cbVarioSinkTone", 176, 0x18, Index(-1)}, ReadRow{"cbSpeedUnit", 187, 0x03, Index(-1)},
        ReadRow{"cbSpeedDisp", 187, 0x40, Index(-1)}, ReadRow{"cbRecMode", 189, 0x0C, Index(-1)},
        // numbers outside the limits are shown limited
        ReadRow{"edVarioDigital", 190, 0x00, Number(1)}, ReadRow{"edVarioDigital", 190, 0x1F, Number(30)},
        ReadRow{"edVarioGain", 178, 20, Number(11)}, ReadRow{"edVarioRaiseOn", 179, 200, Number(0.5)},
        ReadRow{"edVarioSinkOn", 180, 0x10, Number(-0.2)}, ReadRow{"edVarioRaiseFreq", 182, 5, Number(200)},
        ReadRow{"edTimeOff", 184, 0, Number(1)}, ReadRow{"edSpeedComp", 186, 10, Number(50)},
        // the fixture, row by row
        ReadRow{"cbAlti1", 205, 0x10, Index(1)}, ReadRow{"cbAlti2", 205, 0x20, Index(1)},
        ReadRow{"cbQNH2", 205, 0x40, Index(1)}, ReadRow{"cbAlti3", 205, 0x80, Index(1)},
        ReadRow{"cbAlti1", 205, 0xEF, Index(0)}, ReadRow{"cbQNH1", 189, 0x10, Index(1)},
        ReadRow{"cbVarioUnit", 190, -1, Index(0)}, ReadRow{"cbVarioAnalog", 190, -1, Index(1)},
        ReadRow{"edVarioDigital", 190, -1, Number(10)}, ReadRow{"edVarioPeek", 207, -1, Number(4)},
        ReadRow{"cbVarioVolume", 176, -1, Index(2)}, ReadRow{"cbVarioScale", 176, -1, Index(1)},
        ReadRow{"cbVarioSinkTone", 176, -1, Index(1)}, ReadRow{"cbVarioPitchDuty", 176, -1, Index(1)},
        ReadRow{"cbVarioRaiseTone", 177, -1, Index(1)}, ReadRow{"cbVarioHystAuto", 177, -1, Index(1)},
        ReadRow{"edVarioRaiseOn", 179, -1, Number(26 / 256.0)}, ReadRow{"edVarioRaiseFreq", 182, -1, Number(608)},
        ReadRow{"edVarioHyst", 181, -1, Number(13 / 256.0)}, ReadRow{"edVarioGain", 178, -1, Number(6)},
        ReadRow{"edVarioSinkOn", 180, -1, Number(-2.0)}, ReadRow{"edVarioSinkFreq", 183, -1, Number(400)},
        ReadRow{"cbTempUnit", 189, 0x20, Index(1)}, ReadRow{"cbTimeUnit", 189, 0x20, Index(1)},
        ReadRow{"cbSpeedUnit", 187, -1, Index(0)}, ReadRow{"cbSpeedDisp", 187, -1, Index(2)},
        ReadRow{"edSpeedComp", 186, -1, Number(105)}, ReadRow{"edStallAlarm", 185, -1, Number(35)},
        ReadRow{"edStallAlarm", 185, 5, Off()}, ReadRow{"edStallAlarm", 185, 0, Off()},
        ReadRow{"edPilot", 208, -1, Text("Jo Glider")}, ReadRow{"cbRecInterv", 189, -1, Index(2)},
        ReadRow{"cbRecMode", 189, -1, Index(1)}, ReadRow{"edRecReject", 206, -1, Number(120)},
        ReadRow{"edRecDiff", 158, -1, Number(30)}, ReadRow{"edTimeOff", 184, -1, Number(60)},
        ReadRow{"edAltiDef1", 193, -1, Number(1000)}, ReadRow{"edAltiDef2", 195, -1, Number(1500)},
        ReadRow{"edAltiDef3", 198, -1, Number(0)}));

// ---- writing --------------------------------------------------------------------

struct WriteRow {
  const char *control;
  uint16_t addr;
  int before;  // the byte before (-1: the fixture's)
  N0ValueT value;
  int after;  // the byte after
};
std::ostream &operator<<(std::ostream &os, const WriteRow &r) {
  return os << r.control << " @" << r.addr << ": " << r.before << " -> " << r.after;
}

class N0WriteTable : public ::testing::TestWithParam<WriteRow> {};

// Every byte except the row's own must equal its copy from before the write, so a write may touch
// only the bits of its row.
TEST_P(N0WriteTable, StoresTheValueAndKeepsTheOtherBits) {
  const WriteRow &r = GetParam();
  auto docPtr = MakeDoc();
  InstN0SysDataCT &doc = *docPtr;
  if (r.before >= 0) doc.SetByte(r.addr, static_cast<uint8_t>(r.before));
  // Copied before the write so the comparison does not see the write itself.
  const std::vector<uint8_t> before(doc.GetImage().begin(), doc.GetImage().end());
  N0Write(doc, Row(r.control), r.value);
  EXPECT_EQ(doc.GetByte(r.addr), r.after);
  for (uint32_t a = 0; a < kN0ImageSize; ++a)
    if (a != r.addr) {
      EXPECT_EQ(doc.GetByte(a), before[a]) << "address " << a;
    }
}

// Signed only names the intent in the table; it builds the same value as Number.
N0ValueT Signed(double v) { return Number(v); }

// cbVarioVolume index 2 on 0x1F gives 0x5F, putting 2 in bits 5-7 and keeping bits 0-4. Index -1,
// and index 6 past the last item, leave the byte alone. edVarioRaiseOn 0.10 × 256 = 25.6 rounds to
// 26, and 0.9 is limited to 128. Frequencies are stored as Hz / 16: 600 / 16 = 37.5 rounds to 38,
// and 5000 is limited to 125. edVarioSinkOn -2.0 writes 0xE0, and 0 is limited to 0xFD.
// edStallAlarm off writes 0, and 4 is raised to 10.
INSTANTIATE_TEST_SUITE_P(
    Rows, N0WriteTable,
    ::testing::Values(
        // no selection writes nothing
        WriteRow{"cbVarioVolume", 176, 0xDF, Index(-1), 0xDF}, WriteRow{"cbSpeedUnit", 187, 0x23, Index(-1), 0x23},
        WriteRow{"cbVarioVolume", 176, 0x1F, Index(6), 0x1F},
        // boxes
        WriteRow{"cbVarioVolume", 176, 0x1F, Index(2), 0x5F}, WriteRow{"cbVarioSinkTone", 176, 0xE7, Index(2), 0xF7},
        WriteRow{"cbVarioPitchDuty", 176, 0xFC, Index(3), 0xFF}, WriteRow{"cbVarioScale", 176, 0xFF, Index(0), 0xFB},
        WriteRow{"cbVarioRaiseTone", 177, 0xF0, Index(1), 0xF1}, WriteRow{"cbVarioHystAuto", 177, 0xF1, Index(1), 0xF9},
        WriteRow{"cbAlti3", 205, 0x0F, Index(1), 0x8F}, WriteRow{"cbAlti1", 205, 0xFF, Index(0), 0xEF},
        WriteRow{"cbQNH1", 189, 0x00, Index(1), 0x10}, WriteRow{"cbVarioAnalog", 190, 0x9F, Index(2), 0xDF},
        WriteRow{"cbVarioUnit", 190, 0x0A, Index(1), 0x8A}, WriteRow{"cbSpeedDisp", 187, 0x02, Index(3), 0x32},
        WriteRow{"cbRecInterv", 189, 0xFC, Index(3), 0xFF}, WriteRow{"cbRecMode", 189, 0xF3, Index(2), 0xFB},
        WriteRow{"cbTimeUnit", 189, 0x0F, Index(1), 0x2F}, WriteRow{"cbTempUnit", 189, 0x2F, Index(0), 0x0F},
        // numbers: scale, rounding, limits
        WriteRow{"edVarioRaiseOn", 179, 0, Number(0.10), 26}, WriteRow{"edVarioRaiseOn", 179, 0, Number(0.9), 128},
        WriteRow{"edVarioHyst", 181, 0, Number(0.05), 13}, WriteRow{"edVarioRaiseFreq", 182, 0, Number(600), 38},
        WriteRow{"edVarioRaiseFreq", 182, 0, Number(5000), 125}, WriteRow{"edVarioSinkFreq", 183, 0, Number(100), 13},
        WriteRow{"edVarioSinkOn", 180, 0, Signed(-2.0), 0xE0}, WriteRow{"edVarioSinkOn", 180, 0, Signed(-20), 0x80},
        WriteRow{"edVarioSinkOn", 180, 0, Signed(0), 0xFD}, WriteRow{"edVarioGain", 178, 0, Number(7.4), 7},
        WriteRow{"edVarioDigital", 190, 0xE0, Number(12), 0xEC}, WriteRow{"edVarioDigital", 190, 0xE0, Number(99), 0xFE},
        WriteRow{"edVarioPeek", 207, 0xE0, Number(0), 0xE1}, WriteRow{"edSpeedComp", 186, 0, Number(160), 150},
        WriteRow{"edRecReject", 206, 0, Number(250), 25}, WriteRow{"edRecReject", 206, 0, Number(9999), 250},
        WriteRow{"edRecDiff", 158, 0, Number(70), 70}, WriteRow{"edTimeOff", 184, 0, Number(0), 1},
        WriteRow{"edStallAlarm", 185, 40, Off(), 0}, WriteRow{"edStallAlarm", 185, 0, Number(200), 150},
        WriteRow{"edStallAlarm", 185, 0, Number(4), 10}));

// Each typed name goes to the 21-byte field at 208 as one code-page byte per character, padded
// with spaces or cut to 21. Byte 229, after the field, must stay 0. "ü", "ö" and "ß" become 0xFC,
// 0xF6 and 0xDF, and "Ł" has no byte, so it becomes "?". Reading the field turns the bytes back
// into UTF-8.
TEST(N0Write, PilotNameIsCodePageBytesPaddedAndCut) {
  struct CaseT {
    const char *typed;
    std::string stored;
  } cases[] = {
      {"Ann", "Ann" + std::string(18, ' ')},
      {"Jürg Größer", "J\xFCrg Gr\xF6\xDF" "er" + std::string(10, ' ')},
      // 20 letters then an "ä": cut after the converted byte, not inside UTF-8
      {"abcdefghijklmnopqrstä", "abcdefghijklmnopqrst\xE4"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstu"},
      {"Łukasz", "?ukasz" + std::string(15, ' ')},
  };
  for (const CaseT &c : cases) {
    auto docPtr = MakeDoc();
  InstN0SysDataCT &doc = *docPtr;
    N0Write(doc, Row("edPilot"), Text(c.typed));
    std::string bytes(21, 0);
    doc.ReadBlock(208, 21, bytes.data());
    EXPECT_EQ(bytes, c.stored) << c.typed;
    EXPECT_EQ(doc.GetByte(229), 0) << c.typed;
  }
  auto docPtr = MakeDoc();
  InstN0SysDataCT &doc = *docPtr;
  N0Write(doc, Row("edPilot"), Text("Jürg"));
  EXPECT_EQ(N0Read(doc, Row("edPilot")).text, "Jürg");
}

// The values i × 700.4 round to 700, 1401, 2101, 2802 and 3502. The later 9000 written to value 3
// is limited to 5000. The high nibble of byte 205 must survive all five writes.
TEST(N0Write, StartPlaceAltitudesKeepTheirNeighbours) {
  auto docPtr = MakeDoc();
  InstN0SysDataCT &doc = *docPtr;
  doc.SetByte(205, 0xF0);  // the altimeter bits share byte 205 with value 5
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "edAltiDef" + std::to_string(i);
    N0Write(doc, Row(name.c_str()), Number(i * 700.4));
  }
  N0Write(doc, Row("edAltiDef3"), Number(9000));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(doc.GetPacked(i), i == 3 ? 5000 : std::lround(i * 700.4)) << i;
  EXPECT_EQ(doc.GetByte(205) & 0xF0, 0xF0);
}

// ---- tint -----------------------------------------------------------------------

// A value of the row that differs from what the fixture holds.
N0ValueT Changed(const InstN0SysDataCT &doc, const N0FieldT &row) {
  N0ValueT v = N0Read(doc, row);
  switch (row.kind) {
    case N0KindET::nkBoxEC: v.index = (v.index + 1) % row.items; break;
    case N0KindET::nkStallEC: v.off = !v.off; break;
    case N0KindET::nkNameEC: v.text = "Other"; break;
    default: v.number = v.number == row.min ? row.max : row.min; break;
  }
  return v;
}

// Each row in turn gets a changed value on a fresh document. That row must read as modified while
// every other row stays unmodified, except the two rows sharing byte 189 bit 5, which must tint
// each other.
TEST(N0Tint, AWriteTintsItsOwnRowOnly) {
  // The two boxes of byte 189 bit 5 share their bit.
  const std::set<std::string> shared = {"cbTempUnit", "cbTimeUnit"};
  for (const N0FieldT &row : N0Fields()) {
    auto docPtr = MakeDoc();
  InstN0SysDataCT &doc = *docPtr;
    N0Write(doc, row, Changed(doc, row));
    EXPECT_TRUE(N0IsModified(doc, row)) << row.control;
    for (const N0FieldT &other : N0Fields()) {
      if (&other == &row) continue;
      const bool both = shared.count(row.control) && shared.count(other.control);
      EXPECT_EQ(N0IsModified(doc, other), both) << row.control << " tints " << other.control;
    }
  }
}

// The stall value is formatted in the shown unit, km/h in the fixture, and parsed back. Other rows
// are written back as read, so the group write must leave the document unmodified.
TEST(N0Tint, SpeedGroupRoundTripInKmhLeavesTheStallUntinted) {
  auto docPtr = MakeDoc();
  InstN0SysDataCT &doc = *docPtr;
  const N0UnitsT units = N0Units(doc);
  N0WriteGroup(doc, N0GroupET::ngSpeedEC, [&](const N0FieldT &row) -> std::optional<N0ValueT> {
    const N0ValueT v = N0Read(doc, row);
    if (row.kind != N0KindET::nkStallEC) return v;
    const NumFieldT f = N0NumField(row, units);
    N0ValueT back = v;
    back.number = ParseNumField(f, FormatNumField(f, v.number)).value;
    return back;
  });
  EXPECT_FALSE(doc.IsModified());
}

// ---- units and the binder's fields ---------------------------------------------

struct ShowRow {
  const char *name;
  const char *control;
  uint16_t addr;
  int stored;
  uint8_t b190, b205, b187;  // the unit bytes
  const char *shown;
};
std::ostream &operator<<(std::ostream &os, const ShowRow &r) { return os << r.name; }

class N0ShowTable : public ::testing::TestWithParam<ShowRow> {};

// The three unit bytes are set before the row's byte so N0Units picks the unit, and the row's
// value is formatted in it.
TEST_P(N0ShowTable, ShowsInTheInstrumentsUnits) {
  const ShowRow &r = GetParam();
  auto docPtr = MakeDoc();
  InstN0SysDataCT &doc = *docPtr;
  doc.SetByte(190, r.b190);
  doc.SetByte(205, r.b205);
  doc.SetByte(187, r.b187);
  if (r.stored >= 0) doc.SetByte(r.addr, static_cast<uint8_t>(r.stored));
  const N0FieldT &row = Row(r.control);
  EXPECT_EQ(FormatNumField(N0NumField(row, N0Units(doc)), N0Read(doc, row).number, CnvLocaleT{}), r.shown);
}

// The row names show 190 0x80 as ft/min, 205 0x10 as feet, and 187 0x01 and 0x02 as mph and kts.
// 26/256 = 0.1016 m/s shows "0.10", or × 196.85 = 20 ft/min. -2 m/s is -393.7, shown as -394. 1000
// m is 3281 ft, and 30 m is 98 ft. A stall of 80 km/h is 49.7 mph, shown as 50, or 43.2 kts, shown
// as 43. A gain of 3 m/s is 590.6 ft/min, shown as 591.
INSTANTIATE_TEST_SUITE_P(
    Rows, N0ShowTable,
    ::testing::Values(ShowRow{"rise_on_ms", "edVarioRaiseOn", 179, 26, 0x00, 0, 0, "0.10"},
                      ShowRow{"rise_on_ftmin", "edVarioRaiseOn", 179, 26, 0x80, 0, 0, "20"},
                      ShowRow{"sink_on_ms", "edVarioSinkOn", 180, 0xE0, 0x00, 0, 0, "-2.00"},
                      ShowRow{"sink_on_ftmin", "edVarioSinkOn", 180, 0xE0, 0x80, 0, 0, "-394"},
                      ShowRow{"rise_freq", "edVarioRaiseFreq", 182, 38, 0x00, 0, 0, "608"},
                      ShowRow{"start_place_m", "edAltiDef1", 193, -1, 0x00, 0x00, 0, "1000"},
                      ShowRow{"start_place_ft", "edAltiDef1", 193, -1, 0x00, 0x10, 0, "3281"},
                      ShowRow{"start_diff_ft", "edRecDiff", 158, 30, 0x00, 0x10, 0, "98"},
                      ShowRow{"stall_mph", "edStallAlarm", 185, 80, 0x00, 0, 0x01, "50"},
                      ShowRow{"stall_kts", "edStallAlarm", 185, 80, 0x00, 0, 0x02, "43"},
                      ShowRow{"max_pitch_ftmin", "edVarioGain", 178, 3, 0x80, 0, 0, "591"}));

TEST(N0Units, TypedValuesAreLimitedInTheShownUnit) {
  auto docPtr = MakeDoc();
  InstN0SysDataCT &doc = *docPtr;
  doc.SetByte(205, 0x10);  // feet
  doc.SetByte(187, 0x01);  // mph
  const N0UnitsT u = N0Units(doc);
  const NumFieldT alt = N0NumField(Row("edAltiDef1"), u);
  EXPECT_EQ(FormatNumField(alt, ParseNumField(alt, "20000", CnvLocaleT{}).value, CnvLocaleT{}), "15000");
  EXPECT_EQ(FormatNumField(alt, ParseNumField(alt, "14000", CnvLocaleT{}).value, CnvLocaleT{}), "14000");
  const NumFieldT diff = N0NumField(Row("edRecDiff"), u);
  EXPECT_EQ(FormatNumField(diff, ParseNumField(diff, "400", CnvLocaleT{}).value, CnvLocaleT{}), "300");
  // 50 mph stores 80 km/h.
  const NumFieldT stall = N0NumField(Row("edStallAlarm"), u);
  N0Write(doc, Row("edStallAlarm"), Number(ParseNumField(stall, "50", CnvLocaleT{}).value));
  EXPECT_EQ(doc.GetByte(185), 80);
  // In metres the start place may reach 5000 m.
  doc.SetByte(205, 0x00);
  const NumFieldT altM = N0NumField(Row("edAltiDef1"), N0Units(doc));
  EXPECT_DOUBLE_EQ(ParseNumField(altM, "20000", CnvLocaleT{}).value, 5000);
}

// ---- the version gate -----------------------------------------------------------

TEST(N0Gate, OlderFirmwareHidesAndNeverWritesTheExtendedRows) {
  EXPECT_TRUE(N0HasExtendedSettings(*MakeDoc(kNewVersion)));
  EXPECT_FALSE(N0HasExtendedSettings(*MakeDoc(kOldVersion)));

  // With old firmware, byte 189 has bit 5 set, yet the gated time box reads index 0, while
  // cbTempUnit reads the same bit as 1.
  auto docPtr = MakeDoc(kOldVersion);
  InstN0SysDataCT &doc = *docPtr;
  doc.SetByte(189, 0x26);  // temperature unit bit set
  doc.SetModified(false);
  EXPECT_EQ(N0Read(doc, Row("cbTimeUnit")).index, 0);  // shows 24H
  EXPECT_EQ(N0Read(doc, Row("cbTempUnit")).index, 1);
  // A change of the pilot name writes the recording group; the disabled
  // time box must not clear the temperature unit.
  N0WriteGroup(doc, N0GroupET::ngRecordEC, [&](const N0FieldT &row) -> std::optional<N0ValueT> {
    N0ValueT v = N0Read(doc, row);
    if (std::string(row.control) == "edPilot") v.text = "New";
    return v;
  });
  // Byte 189 is unchanged, so the gated time box wrote nothing during the group write.
  EXPECT_EQ(doc.GetByte(189), 0x26);
  // The rise-mode and start-place groups are gated too: byte 177 keeps the fixture's 0x39, and
  // packed value 1 keeps 1000.
  N0WriteGroup(doc, N0GroupET::ngRiseModeEC, [](const N0FieldT &) { return std::optional<N0ValueT>(Index(0)); });
  EXPECT_EQ(doc.GetByte(177), 0x39);
  N0WriteGroup(doc, N0GroupET::ngAltiDefEC, [](const N0FieldT &) { return std::optional<N0ValueT>(Number(2000)); });
  EXPECT_EQ(doc.GetPacked(1), 1000);
}

// The tone group writes several rows but must fire OnChange only once, and UpdateLock() must read
// false afterwards. Index 0 for every tone box clears byte 176 entirely.
TEST(N0Gate, AGroupFiresOneChange) {
  auto docPtr = MakeDoc();
  InstN0SysDataCT &doc = *docPtr;
  int changes = 0;
  doc.OnChange = [&] { ++changes; };
  N0WriteGroup(doc, N0GroupET::ngToneEC, [](const N0FieldT &) { return std::optional<N0ValueT>(Index(0)); });
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(doc.GetByte(176), 0x00);
  EXPECT_FALSE(doc.UpdateLock());
}

// ---- recording time, information, tone ------------------------------------------

const char *const kTexts =
    "1298=about %s h\n"
    "1299=no memory\n"
    "1301=Serial number\n"
    "1302=Model\n"
    "1303=Software\n"
    "1305=Hours\n"
    "1306=Memory\n"
    "1309=%s days\n"
    "1359=no recording\n";

// ScopedLangTexts supplies the numbered texts above for this test. Each case gives the memory
// size, interval index and mode. No memory and interval 0 each give a fixed text. Mode 1 gives
// 15.2 h where mode 0 gives 22.8 h, two thirds of it. Only the 137 h case adds days: 137 / 24 =
// 5.7.
TEST(N0RecordTime, EstimatesFromMemoryIntervalAndMode) {
  qbsim::ScopedLangTexts texts(kTexts);
  struct CaseT {
    uint32_t memory;
    int interval, mode;
    const char *text;
  } cases[] = {
      {0, 2, 0, "no memory"},
      {32768, 0, 0, "no recording"},
      {32768, 2, 0, "about 22.8 h"},
      {32768, 2, 1, "about 15.2 h"},
      {32768, 1, 0, "about 4.6 h"},
      {65536, 3, 0, "about 137 h (5.7 days)"},
      {32768, 3, 2, "about 45.5 h"},
  };
  for (const CaseT &c : cases)
    EXPECT_EQ(N0RecordTimeText(c.memory, c.interval, c.mode), c.text) << c.memory << " " << c.interval;
}

TEST(N0Info, RowsNameTheInstrument) {
  qbsim::ScopedLangTexts texts(kTexts);
  // The rows are, in order: the serial, the model with byte 128 in lower-case hex, the version
  // word in both forms, the memory in kByte, and the hours, 3600 / 60 = 60.0.
  const auto rows = N0InfoRows(*MakeDoc());
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Serial number", "66051"}));
  EXPECT_EQ(rows[1].second, InstTypeName(16) + " (4b)");
  EXPECT_EQ(rows[2].second, "2006.40.2 (40062)");
  EXPECT_EQ(rows[3].second, std::to_string(N000FlightMemorySize(0x4B) / 1024) + " kByte");
  EXPECT_EQ(rows[4].second, "60.0");
}

TEST(N0Tone, ParametersComeFromTheImage) {
  auto docPtr = MakeDoc();
  InstN0SysDataCT &doc = *docPtr;
  // The frequencies trace back to the fixture: 25 × 16 = 400 Hz for sink and 38 × 16 = 608 Hz for
  // rise. pitchGain is byte 178, and frequencyGain comes from byte 177.
  N0ToneSetupT expected;
  expected.sinkBaseFrequency = 400;
  expected.riseBaseFrequency = 608;
  expected.frequencyGain = 3;
  expected.pitchGain = 6;
  expected.dutyMode = 1;
  expected.scaleBeep = true;
  expected.onThreshold = 10;  // 26/256 m/s
  expected.offDelta = 5;      // 13/256 m/s
  expected.sinkThreshold = -200;
  EXPECT_EQ(N0ToneSetup(doc), expected);
  doc.SetByte(176, 0x45);  // sink tone off
  // Only bit 3 differs from 0x4D; sinkThreshold drops to 0 while every other parameter stays the
  // same.
  expected.sinkThreshold = 0;
  EXPECT_EQ(N0ToneSetup(doc), expected);
}

// ---- special panel --------------------------------------------------------------

TEST(N0Special, TypedTextKeepsTheLeadingHexDigits) {
  // Only leading upper-case hex digits are kept, up to the first other character, so lower case or
  // a leading space gives an empty result.
  EXPECT_EQ(N0SpecHex("1G5"), "1");
  EXPECT_EQ(N0SpecHex("FEDC"), "FEDC");
  EXPECT_EQ(N0SpecHex("fe"), "");
  EXPECT_EQ(N0SpecHex(" 12"), "");
  EXPECT_EQ(N0SpecHex(""), "");
}

struct SpecRow {
  const char *name;
  int function;
  const char *addr, *value;
  N0SpecStateT state;
};
std::ostream &operator<<(std::ostream &os, const SpecRow &r) { return os << r.name; }
class N0SpecTable : public ::testing::TestWithParam<SpecRow> {};

// Each row compares all three flags of N0SpecStateT at once.
TEST_P(N0SpecTable, ButtonsFollowTheRules) {
  const SpecRow &r = GetParam();
  EXPECT_EQ(N0SpecState(r.function, r.addr, r.value), r.state);
}

// Addresses are accepted up to 0x4FF, so 0x500 and an overlong hex address are refused, and an
// address without a value sets only the first two flags. Actions 1 to 0x9E are accepted and 0 and
// 0x9F refused, with 0xFEDC accepted as well. An accepted action never sets the second flag.
INSTANTIATE_TEST_SUITE_P(
    Rows, N0SpecTable,
    ::testing::Values(SpecRow{"no_address", kN0SpecAddress, "", "12", {false, false, false}},
                      SpecRow{"address_no_value", kN0SpecAddress, "B0", "", {true, true, false}},
                      SpecRow{"address_and_value", kN0SpecAddress, "B0", "3C", {true, true, true}},
                      SpecRow{"last_address", kN0SpecAddress, "4FF", "1", {true, true, true}},
                      SpecRow{"address_past_image", kN0SpecAddress, "500", "1", {false, false, false}},
                      SpecRow{"huge_address", kN0SpecAddress, "FFFFFFFFFF", "1", {false, false, false}},
                      SpecRow{"action_zero", kN0SpecAction, "0", "1", {false, false, false}},
                      SpecRow{"action_one", kN0SpecAction, "1", "", {true, false, true}},
                      SpecRow{"action_158", kN0SpecAction, "9E", "5", {true, false, true}},
                      SpecRow{"action_159", kN0SpecAction, "9F", "5", {false, false, false}},
                      SpecRow{"whole_image", kN0SpecAction, "FEDC", "", {true, false, true}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- after the send -------------------------------------------------------------

TEST(N0AfterSend, ClearsFlightsFirstThenSetsTheClockInBcd) {
  // tm_mon is zero-based, so 11 is December and goes out as BCD 0x12. The year goes out as 0x26
  // and 0x20.
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 3;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  // Actions 0x20 to 0x26 carry the seconds, minutes, hours, day, month, year in the century and
  // century, each in BCD with a third field of 40. The first flag adds {0x8A, 0, 250} ahead of the
  // clock, and the second flag adds the clock; with neither flag the list is empty. BCD puts each
  // decimal digit in a nibble, so 59 becomes 0x59.
  const std::vector<N0ActionT> clock = {{0x20, 0x07, 40}, {0x21, 0x05, 40}, {0x22, 0x09, 40}, {0x23, 0x03, 40},
                                        {0x24, 0x12, 40}, {0x25, 0x26, 40}, {0x26, 0x20, 40}};
  EXPECT_EQ(N0AfterSendActions(false, true, t), clock);
  std::vector<N0ActionT> both = {{0x8A, 0, 250}};
  both.insert(both.end(), clock.begin(), clock.end());
  EXPECT_EQ(N0AfterSendActions(true, true, t), both);
  EXPECT_EQ(N0AfterSendActions(true, false, t), (std::vector<N0ActionT>{{0x8A, 0, 250}}));
  EXPECT_TRUE(N0AfterSendActions(false, false, t).empty());
  EXPECT_EQ(N0Bcd(59), 0x59);
  EXPECT_EQ(N0Bcd(0), 0x00);
}

}  // namespace
