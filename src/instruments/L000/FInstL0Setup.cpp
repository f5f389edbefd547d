/*
 * Maps each settings field of the L000 system image to its byte, bits and coding through one
 * table, and converts between stored bytes and field values in both directions. ReadL0Values runs
 * ReadField over every row, and WriteL0Group runs WriteField over the rows of one group under the
 * document's update lock, then clears that group's unused bits. Both go through Bits and PutBits,
 * which move a field's masked bits down to bit 0 and back while keeping the rest of the byte. The
 * remaining functions build the window's item texts, number fields, recording estimate and tone
 * parameters from the same table and values.
 */
#include "instruments/L000/FInstL0Setup.h"

#include "app/QBCnvLib.h"
#include "formats/QBFormatText.h"
#include "instruments/FInstTypes.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using F = L0FieldET;
using C = L0CodingET;
using G = L0GroupET;

// Limits of the box rows: their codings never pass through Limit, so these values are not used for
// clamping.
constexpr double kNone = 0;

// clang-format off
constexpr std::array<L0FieldDefT, kL0FieldCount> kTable = {{
  {F::cbAlti1,        "cbAlti1",        0xFFD5, 0x08, C::lcIndexEC,      G::lgAltiEC,      2, kNone, kNone, 0,    LangId(1910)},
  {F::cbQNH1,         "cbQNH1",         0xFFD5, 0x10, C::lcIndexEC,      G::lgAltiEC,      2, kNone, kNone, 0,    LangId(1911)},
  {F::cbAlti2,        "cbAlti2",        0xFFD5, 0x04, C::lcIndexEC,      G::lgAltiEC,      2, kNone, kNone, 0,    LangId(1912)},
  {F::cbQNH2,         "cbQNH2",         0xFFD5, 0x02, C::lcIndexEC,      G::lgAltiEC,      2, kNone, kNone, 0,    LangId(1913)},
  {F::cbVarioMode,    "cbVarioMode",    0xFFC9, 0x80, C::lcIndexEC,      G::lgVarioEC,     2, kNone, kNone, 0,    LangId(1916)},
  {F::cbVarioUnit,    "cbVarioUnit",    0xFFC9, 0x40, C::lcIndexEC,      G::lgVarioEC,     2, kNone, kNone, 0,    LangId(1919)},
  {F::cbVarioVolume,  "cbVarioVolume",  0xFFC9, 0x30, C::lcIndexEC,      G::lgVarioEC,     3, kNone, kNone, 0,    LangId(1926)},
  {F::cbVarioAnalog,  "cbVarioAnalog",  0xFFC9, 0x03, C::lcIndexEC,      G::lgVarioEC,     3, kNone, kNone, 0,    LangId(1920)},
  {F::cbVarioDigital, "cbVarioDigital", 0xFFCA, 0x07, C::lcIndexEC,      G::lgDigitalEC,   8, kNone, kNone, 0,    LangId(1924)},
  {F::cbVarioPeek,    "cbVarioPeek",    0xFFAC, 0x07, C::lcIndexEC,      G::lgPeekEC,      8, kNone, kNone, 0,    LangId(1925)},
  {F::edVarioTone,    "edVarioTone",    0xFFC8, 0xFF, C::lcHundredthsEC, G::lgToneStartEC, 0, 0.02,  0.40,  0.01, LangId(1951)},
  {F::edVarioHyst,    "edVarioHyst",    0xFFC7, 0xFF, C::lcHundredthsEC, G::lgToneExtraEC, 0, 0.0,   0.40,  0.01, LangId(1952)},
  {F::cbVarioScale,   "cbVarioScale",   0xFFE1, 0x07, C::lcIndexEC,      G::lgToneExtraEC, 5, kNone, kNone, 0,    LangId(1953)},
  {F::cbVarioGain,    "cbVarioGain",    0xFFE2, 0x07, C::lcIndexEC,      G::lgToneExtraEC, 6, kNone, kNone, 0,    LangId(1959)},
  {F::edVarioAlarm,   "edVarioAlarm",   0xFFCC, 0xFF, C::lcAlarmEC,      G::lgAlarmEC,     0, -8.0,  -0.2,  0.1,  LangId(1963)},
  {F::cbVarioAlarm,   "cbVarioAlarm",   0xFFCB, 0x0C, C::lcIndexPlus1EC, G::lgSinkToneEC,  3, kNone, kNone, 0,    LangId(1960)},
  {F::cbTempUnit,     "cbTempUnit",     0xFFDB, 0x04, C::lcIndexEC,      G::lgSpeedTempEC, 2, kNone, kNone, 0,    LangId(1361)},
  {F::cbTempDisp,     "cbTempDisp",     0xFFDB, 0x70, C::lcIndexEC,      G::lgSpeedTempEC, 7, kNone, kNone, 0,    LangId(1967)},
  {F::cbSpeedUnit,    "cbSpeedUnit",    0xFFCF, 0x0C, C::lcIndexEC,      G::lgSpeedTempEC, 3, kNone, kNone, 0,    LangId(1360)},
  {F::cbSpeedDisp,    "cbSpeedDisp",    0xFFCF, 0x70, C::lcIndexEC,      G::lgSpeedTempEC, 7, kNone, kNone, 0,    LangId(1967)},
  {F::edSpeedComp,    "edSpeedComp",    0xFFCD, 0xFF, C::lcByteEC,       G::lgSpeedTempEC, 0, 50,    150,   1,    LangId(1970)},
  {F::edStallAlarm,   "edStallAlarm",   0xFFCE, 0xFF, C::lcByteEC,       G::lgSpeedTempEC, 0, 10,    150,   1,    LangId(1237)},
  {F::cbxStallAlarm,  "cbxStallAlarm",  0xFFCE, 0xFF, C::lcStallOffEC,   G::lgSpeedTempEC, 2, kNone, kNone, 0,    LangId(1268)},
  {F::edPilot,        "edPilot",        0xFFEB, 0xFF, C::lcNameEC,       G::lgRecordEC,    0, kNone, kNone, 0,    LangId(1932)},
  {F::cbRecInterv,    "cbRecInterv",    0xFFD1, 0x0C, C::lcIndexEC,      G::lgRecordEC,    3, kNone, kNone, 0,    LangId(1927)},
  {F::cbRecMode,      "cbRecMode",      0xFFD1, 0x30, C::lcIndexEC,      G::lgRecordEC,    4, kNone, kNone, 0,    LangId(1928)},
  {F::cbPrinterEmul,  "cbPrinterEmul",  0xFFD3, 0x50, C::lcPrinterEC,    G::lgRecordEC,    3, kNone, kNone, 0,    LangId(1933)},
  {F::cbPrinterWidth, "cbPrinterWidth", 0xFFD3, 0x20, C::lcIndexEC,      G::lgRecordEC,    2, kNone, kNone, 0,    LangId(1933)},
  {F::cbPrinterBaud,  "cbPrinterBaud",  0xFFD3, 0x0F, C::lcIndexEC,      G::lgRecordEC,    4, kNone, kNone, 0,    LangId(1933)},
  {F::cbGpsDisp,      "cbGpsDisp",      0xFFD5, 0x80, C::lcGpsDispEC,    G::lgGpsEC,       3, kNone, kNone, 0,    LangId(1937)},
  {F::cbGpsDisp1,     "cbGpsDisp1",     0xFFD4, 0x70, C::lcIndexEC,      G::lgGpsEC,       8, kNone, kNone, 0,    LangId(1938)},
  {F::cbGpsDisp2,     "cbGpsDisp2",     0xFFD4, 0x07, C::lcIndexEC,      G::lgGpsEC,       8, kNone, kNone, 0,    LangId(1939)},
  {F::edFinalWind,    "edFinalWind",    0xFFE3, 0xFF, C::lcSignedEC,     G::lgGpsEC,       0, -80,   80,    1,    LangId(1940)},
  {F::edGpsInterval,  "edGpsInterval",  0xFFE4, 0x3F, C::lcIntervalEC,   G::lgGpsEC,       0, 10,    60,    5,    LangId(1941)},
  {F::cbGpsWind,      "cbGpsWind",      0xFFE5, 0x03, C::lcIndexEC,      G::lgGpsEC,       4, kNone, kNone, 0,    LangId(1942)},
}};
// clang-format on

constexpr uint16_t kGpsModeAddr = 0xFFE0;

// Bits of a field's byte that no field uses and that are written as 0
// whenever its group is written: bits 2-3 of the vario byte, bits 2-7 of
// the GPS wind byte (the value is read from bits 0-1 whatever they hold).
struct ZeroedBitsT {
  L0GroupET group;
  uint16_t addr;
  uint8_t bits;
};
// WriteL0Group applies these after the group's fields, so these bits end at 0 whatever the values
// were.
constexpr ZeroedBitsT kZeroedBits[] = {{G::lgVarioEC, 0xFFC9, 0x0C}, {G::lgGpsEC, 0xFFE5, 0xFC}};
// The pilot name fills 0xFFEB through 0xFFFF, the last byte of the address range; this must match
// the 21-byte array of L0PilotBytes.
constexpr int kPilotLen = 21;

// Counts the mask's trailing zero bits, the shift that brings a field down to bit 0; a zero mask
// gives 0. Example: 0x30 gives 4.
int Shift(uint8_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask = static_cast<uint8_t>(mask >> 1);
    ++s;
  }
  return s;
}

// Example: mask 0x30 with byte 0x25 gives (0x25 & 0x30) >> 4 = 2.
int Bits(const InstL0SysDataCT &doc, const L0FieldDefT &d) { return (doc.GetByte(d.addr) & d.mask) >> Shift(d.mask); }

// Bits of value that reach past the mask are dropped, and bits outside the mask keep their old
// state. Example: mask 0x0C, old 0xFF, value 1 gives 0xF7.
void PutBits(InstL0SysDataCT &doc, const L0FieldDefT &d, int value) {
  const uint8_t old = doc.GetByte(d.addr);
  const uint8_t bits = static_cast<uint8_t>((value << Shift(d.mask)) & d.mask);
  doc.SetByte(d.addr, static_cast<uint8_t>((old & ~d.mask) | bits));
}

// Clamps to the row's min and max, which are in the stored unit.
double Limit(const L0FieldDefT &d, double v) { return std::clamp(v, d.min, d.max); }

// Rounding of stored values: halves away from zero.
int RoundStore(double v) { return static_cast<int>(std::lround(v)); }

// Box codings return an item index, or -1 when the bits name no item; number codings return the
// clamped value in the stored unit. The name coding yields 0 here, because ReadL0Values reads the
// pilot separately.
double ReadField(const InstL0SysDataCT &doc, const L0FieldDefT &d) {
  switch (d.coding) {
    case C::lcIndexEC: {
      const int b = Bits(doc, d);
      // Example: cbVarioVolume has 3 items, so stored bits 3 read as -1.
      return b < d.items ? b : -1;
    }
    case C::lcIndexPlus1EC: {
      const int b = Bits(doc, d);
      // Stored 0 and stored 1 both show item 0; stored 2 gives index 1.
      return b == 0 ? 0 : b - 1;
    }
    case C::lcPrinterEC: {
      const uint8_t b = doc.GetByte(d.addr);
      // Bit 4 counts 1 and bit 6 counts 2, so both set (3) is shown as item 2.
      return std::min(2, ((b >> 4) & 1) + 2 * ((b >> 6) & 1));
    }
    case C::lcGpsDispEC:
      if (!(doc.GetByte(d.addr) & d.mask)) return 0;
      // Bit 7 clear gives item 0. On type 7 a nonzero mode byte at 0xFFE0 selects item 2;
      // otherwise the result is item 1.
      return doc.GetInstType() == 7 && doc.GetByte(kGpsModeAddr) != 0 ? 2 : 1;
    case C::lcHundredthsEC: return Limit(d, doc.GetByte(d.addr) * 0.01);
    // Example: byte 253 gives (253 - 255) / 10 = -0.2; byte 175 gives -8.0.
    case C::lcAlarmEC: return Limit(d, (doc.GetByte(d.addr) - 255) / 10.0);
    case C::lcByteEC: return Limit(d, doc.GetByte(d.addr));
    // A stall byte below 10 means the alarm is off, because a ticked off box writes 0.
    case C::lcStallOffEC: return doc.GetByte(d.addr) < 10 ? 1 : 0;
    case C::lcSignedEC: return Limit(d, doc.GetShortInt(d.addr));
    case C::lcIntervalEC: {
      const double v = Limit(d, Bits(doc, d));
      // Snaps down to the grid of 5 after clamping. Example: bits 23 give floor(4.6) * 5 = 20.
      return std::floor(v / d.grid) * d.grid;
    }
    case C::lcNameEC: break;
  }
  return 0;
}

// Writes one field from values. A box value outside 0 to items - 1, including -1, leaves the
// stored bits as they are.
void WriteField(InstL0SysDataCT &doc, const L0FieldDefT &d, const L0ValuesT &values) {
  const double v = values[d.field];
  switch (d.coding) {
    case C::lcIndexEC:
      if (v >= 0 && v < d.items) PutBits(doc, d, static_cast<int>(v));
      break;
    case C::lcIndexPlus1EC:
      if (v >= 0 && v < d.items) PutBits(doc, d, static_cast<int>(v) + 1);
      break;
    case C::lcPrinterEC:
      if (v >= 0 && v < d.items) {
        const int i = static_cast<int>(v);
        const uint8_t old = doc.GetByte(d.addr);
        // This inverts the read: item 2 sets bit 6 and clears bit 4, and item 1 sets bit 4 only.
        doc.SetByte(d.addr, static_cast<uint8_t>((old & ~d.mask) | ((i & 1) << 4) | ((i >> 1) << 6)));
      }
      break;
    case C::lcGpsDispEC:
      if (v >= 0 && v < d.items) {
        PutBits(doc, d, v > 0 ? 1 : 0);
        // On type 7 the mode byte is set to 255 for item 2 and to 0 for items 0 and 1.
        if (doc.GetInstType() == 7) doc.SetByte(kGpsModeAddr, v == 2 ? 255 : 0);
      }
      break;
    // Example: 0.15 / 0.01 is not exactly 15 in floating point, and RoundStore brings it back to
    // 15.
    case C::lcHundredthsEC: doc.SetByte(d.addr, static_cast<uint8_t>(RoundStore(Limit(d, v) / 0.01))); break;
    // This inverts the read: -0.2 gives -2 - 1 = -3, stored as 253, which reads back as -0.2.
    case C::lcAlarmEC: doc.SetByte(d.addr, static_cast<uint8_t>(RoundStore(Limit(d, v) * 10) - 1)); break;
    case C::lcByteEC:
      // The stall alarm is written by its off box when that is ticked.
      if (d.field == F::edStallAlarm && values[F::cbxStallAlarm] != 0) {
        doc.SetByte(d.addr, 0);
      } else {
        doc.SetByte(d.addr, static_cast<uint8_t>(RoundStore(Limit(d, v))));
      }
      break;
    case C::lcStallOffEC: break;  // written with edStallAlarm
    // The clamp to -80..80 keeps the value inside the int8_t range.
    case C::lcSignedEC: doc.SetShortInt(d.addr, static_cast<int8_t>(RoundStore(Limit(d, v)))); break;
    case C::lcIntervalEC: {
      const double lim = Limit(d, v);
      // The small epsilon keeps an exact multiple from falling one step low after division.
      // Example: 37 gives floor(7.4) * 5 = 35.
      PutBits(doc, d, static_cast<int>(std::floor(lim / d.grid + 1e-9) * d.grid));
      break;
    }
    case C::lcNameEC: {
      const auto bytes = L0PilotBytes(values.pilot);
      // Writes all 21 bytes, so a shorter name overwrites the old tail with blanks.
      for (int i = 0; i < kPilotLen; ++i) doc.SetByte(d.addr + i, bytes[static_cast<size_t>(i)]);
      break;
    }
  }
}

// Sets the program's vario unit for as long as it lives.
class ScopedVarioUnit {
 public:
  explicit ScopedVarioUnit(int unit) : saved_(Units().VarioUnit) { Units().VarioUnit = static_cast<uint8_t>(unit); }
  ~ScopedVarioUnit() { Units().VarioUnit = saved_; }

 private:
  uint8_t saved_;
};

}  // namespace

const std::array<L0FieldDefT, kL0FieldCount> &L0FieldTable() { return kTable; }

const L0FieldDefT &L0FieldDef(L0FieldET field) { return kTable[static_cast<size_t>(field)]; }

// True when the software version text compares at or after "2000.49.0".
bool L0HasToneExtras(const InstL0SysDataCT &doc) { return doc.GetSoftVersionStr() >= "2000.49.0"; }

// The GPS page exists only for instrument types 4 and 7.
bool L0HasGpsPage(int instType) { return instType == 4 || instType == 7; }

L0ValuesT ReadL0Values(const InstL0SysDataCT &doc) {
  L0ValuesT r;
  for (const L0FieldDefT &d : kTable) r[d.field] = ReadField(doc, d);
  // The pilot bytes are taken straight from the image at their offset from kL0ImageFirst, because
  // ReadField gives the name coding no value.
  r.pilot = L0PilotName(doc.GetImage().data() + (0xFFEB - kL0ImageFirst));
  // Below the gate the three tone extras read as 0, whatever the image holds.
  if (!L0HasToneExtras(doc)) {
    r[F::edVarioHyst] = 0;
    r[F::cbVarioScale] = 0;
    r[F::cbVarioGain] = 0;
  }
  return r;
}

// Groups gated off for this firmware or model return before the lock is touched.
void WriteL0Group(InstL0SysDataCT &doc, L0GroupET group, const L0ValuesT &values) {
  if (group == G::lgToneExtraEC && !L0HasToneExtras(doc)) return;
  if (group == G::lgGpsEC && !L0HasGpsPage(doc.GetInstType())) return;
  // The earlier lock state is saved and restored on both the normal path and the exception path,
  // so a caller that already holds the lock keeps it.
  const bool wasLocked = doc.UpdateLock();
  doc.SetUpdateLock(true);
  try {
    for (const L0FieldDefT &d : kTable)
      if (d.group == group) WriteField(doc, d, values);
    for (const ZeroedBitsT &z : kZeroedBits)
      if (z.group == group) doc.SetByte(z.addr, static_cast<uint8_t>(doc.GetByte(z.addr) & ~z.bits));
  } catch (...) {
    doc.SetUpdateLock(wasLocked);
    throw;
  }
  doc.SetUpdateLock(wasLocked);
}

// Whole-byte codings compare one byte, the name compares its 21 bytes, and the remaining codings
// compare only the masked bits. The GPS display field also counts a change of 0xFFE0 on type 7.
bool L0FieldModified(const InstL0SysDataCT &doc, L0FieldET field) {
  const L0FieldDefT &d = L0FieldDef(field);
  switch (d.coding) {
    case C::lcNameEC: return doc.IsRangeModified(d.addr, kPilotLen);
    case C::lcPrinterEC: return doc.IsBitModified(d.addr, d.mask);
    case C::lcGpsDispEC:
      return doc.IsBitModified(d.addr, d.mask) || (doc.GetInstType() == 7 && doc.IsRangeModified(kGpsModeAddr, 1));
    case C::lcHundredthsEC:
    case C::lcAlarmEC:
    case C::lcByteEC:
    case C::lcStallOffEC:
    case C::lcSignedEC: return doc.IsRangeModified(d.addr, 1);
    default: return doc.IsBitModified(d.addr, d.mask);
  }
}

// Unused bytes stay blank (0x20); a converted name longer than 21 bytes is cut after 21.
std::array<uint8_t, 21> L0PilotBytes(const std::string &name) {
  std::array<uint8_t, 21> out;
  out.fill(' ');
  const std::string cp = Utf8ToCp1252(name);
  for (size_t i = 0; i < out.size() && i < cp.size(); ++i) out[i] = static_cast<uint8_t>(cp[i]);
  return out;
}

// Reads 21 bytes and stops at the first NUL, then trims blanks at both ends. An all-blank or empty
// name gives "". Example: "  Ab  " gives "Ab".
std::string L0PilotName(const uint8_t *bytes) {
  std::string raw(reinterpret_cast<const char *>(bytes), kPilotLen);
  const size_t end = raw.find('\0');
  if (end != std::string::npos) raw.resize(end);
  const size_t first = raw.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  raw = raw.substr(first, raw.find_last_not_of(' ') - first + 1);
  return Cp1252ToUtf8(raw);
}

// Builds the number-field binding from the table row: limits, grid and caption text. For vario
// fields the feet unit (varioUnit 1) also sets 0 decimals; speed fields take conversion codes
// chosen by the speed unit.
NumFieldT L0NumField(L0FieldET field, int varioUnit, int speedUnit) {
  const L0FieldDefT &d = L0FieldDef(field);
  NumFieldT f;
  f.name = GetLangStr(d.label);
  f.min = d.min;
  f.max = d.max;
  f.limit = NumLimitET::nlClampEC;
  f.text = NumTextET::ntLeadingEC;
  f.grid = d.grid;
  switch (d.coding) {
    case C::lcHundredthsEC:
    case C::lcAlarmEC: {
      const bool ft = varioUnit == 1;
      f.toShown = ft ? 5 : 0;
      f.toBase = ft ? 6 : 0;
      f.decimals = ft ? 0 : (d.coding == C::lcAlarmEC ? 1 : 2);
      // Step of the alarm is 0.2 and of the tone start 0.02, both in the stored unit.
      f.increment = d.coding == C::lcAlarmEC ? 0.2 : 0.02;
      break;
    }
    case C::lcSignedEC:
    case C::lcByteEC:
      // Only these two speed fields take a unit conversion; edSpeedComp keeps the defaults with 0
      // decimals.
      if (field == F::edStallAlarm || field == F::edFinalWind) {
        static constexpr uint8_t kToShown[3] = {0, 8, 10}, kToBase[3] = {0, 9, 11};
        // A speed unit outside 0..2 is clamped, so the table lookup stays in bounds.
        const int u = std::clamp(speedUnit, 0, 2);
        f.toShown = kToShown[u];
        f.toBase = kToBase[u];
        f.increment = 5;
      }
      f.decimals = 0;
      break;
    case C::lcIntervalEC:
      f.decimals = 0;
      // Rounds down to the grid, in the same direction as the interval write.
      f.gridDown = true;
      f.increment = 5;
      break;
    default: break;
  }
  return f;
}

// Type 5 gets longer intervals; every other type gets 1, 5 and 15 seconds.
std::array<int, 3> L0IntervalSeconds(int instType) {
  if (instType == 5) return {1, 120, 240};
  return {1, 5, 15};
}

std::vector<std::string> L0IntervalItems(int instType) {
  std::vector<std::string> r;
  for (int s : L0IntervalSeconds(instType)) r.push_back(std::to_string(s) + "s");
  return r;
}

std::vector<std::string> L0PitchItems(int varioUnit) {
  static constexpr double kValues[6] = {12.0, 12.0, 10.0, 8.0, 6.0, 4.0};
  // VarioToStrDec formats in the program's vario unit, so that unit is switched for this call and
  // restored when the function returns.
  ScopedVarioUnit unit(varioUnit);
  std::vector<std::string> r;
  for (int i = 0; i < 6; ++i) {
    const std::string value = VarioToStrDec(kValues[i] * 10, varioUnit == 1 ? 0 : 2, true, true);
    // The first item takes text 1349 and the other five take text 1350.
    r.push_back(value + ", " + GetLangStr(i == 0 ? 1349 : 1350));
  }
  return r;
}

std::vector<std::string> L0GpsDispItems(int instType) {
  std::vector<std::string> r = {GetLangStr(1330), GetLangStr(1328)};
  if (instType == 7) r.push_back(GetLangStr(1329));
  return r;
}

// Produces eight items: text 1327 alone, six timed pairs, then the second text alone. Display
// index 2 picks text 1329 as the second text, any other index picks 1328, and type 7 uses shorter
// pairs. Example: type 4 pair {20, 4} gives "20/4s  " followed by "<1327>/<1328>".
std::vector<std::string> L0GpsPhaseItems(int instType, int gpsDispIndex) {
  static constexpr int kPairs4[6][2] = {{20, 4}, {16, 4}, {12, 4}, {4, 12}, {4, 16}, {4, 20}};
  static constexpr int kPairs7[6][2] = {{6, 2}, {4, 2}, {2, 2}, {4, 4}, {2, 4}, {2, 6}};
  const auto &pairs = instType == 7 ? kPairs7 : kPairs4;
  const std::string second = GetLangStr(gpsDispIndex == 2 ? 1329 : 1328);
  const std::string both = GetLangStr(1327) + "/" + second;
  std::vector<std::string> r = {GetLangStr(1327)};
  for (const auto &p : pairs) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%ds  ", p[0], p[1]);
    r.push_back(buf + both);
  }
  r.push_back(second);
  return r;
}

// A negative interval counts as 0. Example: 65536 bytes, 5 s, mode 0 gives 65536 * 5 / 2 / 3600 ≈
// 45.5 hours.
double L0RecHours(uint32_t memBytes, int intervalS, int recMode) {
  const double bytesPerSample = recMode == 0 ? 2 : 3;
  return memBytes * static_cast<double>(std::max(intervalS, 0)) / bytesPerSample / 3600.0;
}

std::string L0RecTimeText(uint32_t memBytes, int intervalS, int recMode) {
  if (memBytes == 0) return GetLangStr(1299);
  const double h = L0RecHours(memBytes, intervalS, recMode);
  // Example: 45.5 hours is below 48, so it is shown with one decimal.
  if (h < 48) return FormatLangStr(1298, {FloatToLocalStr(1, h)});
  // Example: 65536 bytes, 15 s, mode 1 gives about 91 hours, shown as "91" with about 3.8 days.
  return FormatLangStr(1298, {FloatToLocalStr(0, h)}) + " (" + FormatLangStr(1309, {FloatToLocalStr(1, h / 24)}) +
         ")";
}

std::vector<std::pair<std::string, std::string>> L0InfoRows(const InstL0SysDataCT &doc) {
  char buf[64];
  std::vector<std::pair<std::string, std::string>> r;
  r.emplace_back(GetLangStr(1301), std::to_string(doc.GetSerial()));
  // The buffer is reused for each row: the kind byte is formatted as two hex digits, and the
  // versions below as five zero-padded digits.
  std::snprintf(buf, sizeof buf, " (%.2x)", doc.GetKindByte());
  r.emplace_back(GetLangStr(1302), doc.GetInstName() + buf);
  std::snprintf(buf, sizeof buf, " (%.5d)", doc.GetSoftVersion());
  r.emplace_back(GetLangStr(1303), doc.GetSoftVersionStr() + buf);
  std::snprintf(buf, sizeof buf, " (%.5d)", doc.GetHardVersion());
  r.emplace_back(GetLangStr(1304), doc.GetHardVersionStr() + buf);
  // Integer division shows whole kilobytes only.
  r.emplace_back(GetLangStr(1306), std::to_string(doc.GetMemorySize() / 1024) + " kByte");
  r.emplace_back(GetLangStr(1305), std::to_string(doc.GetInfoNumber()));
  return r;
}

L0ToneParamsT L0ToneParams(const L0ValuesT &values) {
  L0ToneParamsT p;
  // Converts m/s to cm/s. Example: 0.15 gives 15.
  p.onThreshold = RoundStore(values[F::edVarioTone] * 100);
  p.offDelta = RoundStore(values[F::edVarioHyst] * 100);
  // Index truncates the value, and the clamp turns -1 into 0 and holds the result within 0..items
  // - 1 (0..5 for the gain box).
  p.gain = std::clamp(values.Index(F::cbVarioGain), 0, L0FieldDef(F::cbVarioGain).items - 1);
  p.beepStyle = std::clamp(values.Index(F::cbVarioScale), 0, L0FieldDef(F::cbVarioScale).items - 1);
  return p;
}

std::string L0CfgValueName(int instType) {
  std::string name = GetInstCfgKey(instType);
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}
