/*
 * Maps each settings control of an N000 image to a table row and converts between the image's bits
 * and a control's value. N0Fields builds the table once. N0Read decodes a row's bits into an
 * N0ValueT, N0Write encodes one into the same bits, and N0IsModified compares those bits with the
 * reference copy. N0Units and N0NumField give a number row's limits and conversion codes in the
 * units the image itself selects. The remaining functions derive the label, information and tone
 * values from fixed image bytes, and build the special panel's enable state and the actions sent
 * after writing.
 */
#include "instruments/N000/FInstN0Settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "formats/QBFormatText.h"
#include "instruments/L000/FInstL000.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UUtf8.h"

namespace {

using G = N0GroupET;
using K = N0KindET;
using U = N0UnitET;

constexpr uint16_t kNameAddr = 208, kNameLen = 21;
constexpr uint16_t kExtendedVersion = 40062;  // "2006.40.2"

// Gated rows are skipped below the version gate by N0WriteGroup; itemsText 0 leaves the item texts
// to the form.
N0FieldT Box(const char *c, G g, uint16_t addr, uint8_t shift, uint8_t width, int items, bool gated = false,
             int itemsText = 0) {
  N0FieldT f{c, g, K::nkBoxEC, addr, shift, width};
  f.items = items;
  f.gated = gated;
  f.itemsText = itemsText;
  return f;
}

N0FieldT Num(const char *c, G g, K kind, uint16_t addr, uint8_t shift, uint8_t width, double scale, double min,
             double max, double step, U unit = U::nuNoneEC, bool gated = false) {
  N0FieldT f{c, g, kind, addr, shift, width};
  f.scale = scale;
  f.min = min;
  f.max = max;
  f.step = step;
  f.unit = unit;
  f.gated = gated;
  return f;
}

std::vector<N0FieldT> MakeFields() {
  std::vector<N0FieldT> t = {
      Box("cbAlti1", G::ngAltiEC, 205, 4, 1, 2),
      Box("cbAlti2", G::ngAltiEC, 205, 5, 1, 2),
      Box("cbQNH2", G::ngAltiEC, 205, 6, 1, 2),
      Box("cbAlti3", G::ngAltiEC, 205, 7, 1, 2, true, LangId(1257)),
      Box("cbQNH1", G::ngPressureEC, 189, 4, 1, 2),
      Box("cbVarioUnit", G::ngVarioEC, 190, 7, 1, 2),
      Box("cbVarioAnalog", G::ngVarioEC, 190, 5, 2, 4, false, LangId(1660)),
      Num("edVarioDigital", G::ngVarioEC, K::nkNumberEC, 190, 0, 5, 1, 1, 30, 1),
      Num("edVarioPeek", G::ngPeakEC, K::nkNumberEC, 207, 0, 5, 1, 1, 30, 1),
      Box("cbVarioVolume", G::ngToneEC, 176, 5, 3, 6),
      Box("cbVarioScale", G::ngToneEC, 176, 2, 1, 2),
      Box("cbVarioSinkTone", G::ngToneEC, 176, 3, 2, 3),
      Box("cbVarioPitchDuty", G::ngToneEC, 176, 0, 2, 4, false, LangId(1673)),
      Box("cbVarioRaiseTone", G::ngRiseModeEC, 177, 0, 1, 2, true),
      Box("cbVarioHystAuto", G::ngRiseModeEC, 177, 3, 1, 2, true, LangId(1674)),
      Num("edVarioRaiseOn", G::ngRiseOnEC, K::nkNumberEC, 179, 0, 8, 1.0 / 256, 0, 0.5, 0.01, U::nuVarioEC),
      Num("edVarioRaiseFreq", G::ngRiseFreqEC, K::nkNumberEC, 182, 0, 8, 16, 200, 2000, 50),
      Num("edVarioHyst", G::ngHystEC, K::nkNumberEC, 181, 0, 8, 1.0 / 256, 0, 0.5, 0.01, U::nuVarioEC),
      Num("edVarioGain", G::ngPitchEC, K::nkNumberEC, 178, 0, 8, 1, 3, 11, 1, U::nuVarioEC),
      // A signed byte in sixteenths reaches -8.0 m/s at most (-128).
      Num("edVarioSinkOn", G::ngSinkOnEC, K::nkSignedEC, 180, 0, 8, 1.0 / 16, -8.0, -0.2, 0.1, U::nuVarioEC),
      Num("edVarioSinkFreq", G::ngSinkFreqEC, K::nkNumberEC, 183, 0, 8, 16, 200, 2000, 50),
      Box("cbTempUnit", G::ngSpeedEC, 189, 5, 1, 2),
      Box("cbSpeedUnit", G::ngSpeedEC, 187, 0, 2, 3),
      Box("cbSpeedDisp", G::ngSpeedEC, 187, 4, 4, 4),
      Num("edSpeedComp", G::ngSpeedEC, K::nkNumberEC, 186, 0, 8, 1, 50, 150, 1),
      Num("edStallAlarm", G::ngSpeedEC, K::nkStallEC, 185, 0, 8, 1, 10, 150, 5, U::nuSpeedEC),
      N0FieldT{"edPilot", G::ngRecordEC, K::nkNameEC, kNameAddr, 0, 8},
      Box("cbRecInterv", G::ngRecordEC, 189, 0, 2, 4),
      Box("cbRecMode", G::ngRecordEC, 189, 2, 2, 3),
      // The time box shares bit 5 with the temperature box; below the
      // version gate it shows item 0 and writes nothing.
      Box("cbTimeUnit", G::ngRecordEC, 189, 5, 1, 2, true),
      Num("edRecReject", G::ngRecordEC, K::nkNumberEC, 206, 0, 8, 10, 0, 2500, 10),
      Num("edRecDiff", G::ngRecordEC, K::nkNumberEC, 158, 0, 8, 1, 0, 100, 10, U::nuAltEC),
      Num("edTimeOff", G::ngRecordEC, K::nkNumberEC, 184, 0, 8, 1, 1, 240, 1),
  };
  // For these rows addr holds the index 1 to 5 that GetPacked and SetPacked take, not an image
  // address; all five are gated.
  for (int i = 1; i <= 5; ++i) {
    static const char *const names[] = {"edAltiDef1", "edAltiDef2", "edAltiDef3", "edAltiDef4", "edAltiDef5"};
    N0FieldT f = Num(names[i - 1], G::ngAltiDefEC, K::nkPackedEC, static_cast<uint16_t>(i), 0, 16, 1, 0, 5000, 100,
                     U::nuAltEC, true);
    t.push_back(f);
  }
  return t;
}

// Example: shift 5 and width 2 give 0x60; width 8 gives 0xFF.
uint8_t Mask(const N0FieldT &row) { return static_cast<uint8_t>(((1u << row.width) - 1) << row.shift); }

// The limits and step of a row in feet where the row states them so.
void FeetLimits(const N0FieldT &row, double &max, double &step) {
  // Feet rows replace max and step with values converted by code 2, while min keeps its metric
  // value; only the packed altitudes and byte 158 have feet limits.
  if (row.kind == K::nkPackedEC) {
    max = ConvertUnit(2, 15000);
    step = ConvertUnit(2, 200);
  } else if (row.addr == 158) {
    max = ConvertUnit(2, 300);
    step = ConvertUnit(2, 20);
  }
}

// The shown unit's conversion codes (base -> shown, shown -> base).
std::pair<uint8_t, uint8_t> UnitCodes(N0UnitET unit, const N0UnitsT &u) {
  switch (unit) {
    // Rows without a unit, and the metric choice of each unit, get codes 0 and 0.
    case U::nuAltEC: return u.altFeet ? std::pair<uint8_t, uint8_t>{1, 2} : std::pair<uint8_t, uint8_t>{0, 0};
    case U::nuVarioEC: return u.varioFtMin ? std::pair<uint8_t, uint8_t>{5, 6} : std::pair<uint8_t, uint8_t>{0, 0};
    case U::nuSpeedEC:
      if (u.speed == 1) return {8, 9};
      if (u.speed == 2) return {10, 11};
      return {0, 0};
    default: return {0, 0};
  }
}

// The name as the instrument holds it: CP1252, blank-padded to 21 bytes.
std::string NameBytes(const std::string &utf8) {
  std::string s = Utf8ToCp1252(utf8);
  // Longer names are cut at 21 bytes and shorter ones are padded with blanks.
  s.resize(kNameLen, ' ');
  return s;
}

std::string Trim(const std::string &s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

int StoredBits(const InstN0SysDataCT &doc, const N0FieldT &row) { return (doc.GetByte(row.addr) & Mask(row)) >> row.shift; }

}  // namespace

const std::vector<N0FieldT> &N0Fields() {
  // Built on the first call only, so the pointers N0Field returns stay valid afterwards.
  static const std::vector<N0FieldT> table = MakeFields();
  return table;
}

const N0FieldT *N0Field(const std::string &control) {
  for (const N0FieldT &f : N0Fields())
    if (control == f.control) return &f;
  return nullptr;
}

N0UnitsT N0Units(const InstN0SysDataCT &doc) {
  N0UnitsT u;
  u.altFeet = doc.GetByte(205) & 0x10;
  u.varioFtMin = doc.GetByte(190) & 0x80;
  u.speed = doc.GetByte(187) & 0x03;
  // The value 3 names no unit, so it is read as km/h.
  if (u.speed > 2) u.speed = 0;
  return u;
}

bool N0HasExtendedSettings(const InstN0SysDataCT &doc) {
  // Compares the version texts character by character as strings, so the result follows the text
  // VersionToStr produces, not numeric order.
  return doc.GetSoftVersionStr() >= VersionToStr(kExtendedVersion);
}

NumFieldT N0NumField(const N0FieldT &row, const N0UnitsT &units) {
  NumFieldT f;
  f.name = row.control;
  f.min = row.min;
  f.max = row.max;
  f.increment = row.step;
  if (row.unit == U::nuAltEC && units.altFeet) FeetLimits(row, f.max, f.increment);
  const auto [toShown, toBase] = UnitCodes(row.unit, units);
  f.toShown = toShown;
  f.toBase = toBase;
  f.decimals = 0;
  // Only metric vario rows get two decimals; feet per minute and every other unit show whole
  // numbers.
  if (row.unit == U::nuVarioEC && !units.varioFtMin) f.decimals = 2;
  f.limit = NumLimitET::nlClampEC;
  // An empty stall entry stands for 0, the number N0Read gives when the alarm is off.
  if (row.kind == K::nkStallEC) {
    f.allowEmpty = true;
    f.emptyValue = 0;
  }
  return f;
}

N0ValueT N0Read(const InstN0SysDataCT &doc, const N0FieldT &row) {
  N0ValueT v;
  switch (row.kind) {
    case K::nkBoxEC: {
      const int bits = StoredBits(doc, row);
      // A stored value beyond the items reads as -1: cbSpeedUnit (width 2, 3 items) holding 3
      // gives -1.
      v.index = bits < row.items ? bits : -1;
      // Below the gate the time box shows item 0 whatever bit 5 holds.
      if (row.gated && !N0HasExtendedSettings(doc) && std::string(row.control) == "cbTimeUnit") v.index = 0;
      break;
    }
    case K::nkNumberEC:
      // Example: edVarioRaiseFreq byte 50 gives 50 x 16 = 800 Hz; edVarioRaiseOn byte 64 gives 64
      // / 256 = 0.25 m/s.
      v.number = std::clamp(StoredBits(doc, row) * row.scale, row.min, row.max);
      break;
    case K::nkSignedEC:
      // Example: edVarioSinkOn byte -32 gives -2.0 m/s; anything above -0.2 is clamped to -0.2.
      v.number = std::clamp(doc.GetShortInt(row.addr) * row.scale, row.min, row.max);
      break;
    case K::nkPackedEC:
      v.number = std::clamp<double>(doc.GetPacked(row.addr), row.min, row.max);
      break;
    case K::nkStallEC: {
      const int kmh = doc.GetByte(row.addr);
      // Below 10 km/h the alarm counts as off with number 0; larger bytes are capped at the row's
      // maximum, 150.
      v.off = kmh < 10;
      v.number = v.off ? 0 : std::min<double>(kmh, row.max);
      break;
    }
    case K::nkNameEC: {
      std::string raw(kNameLen, ' ');
      // ReadBlock takes an offset from the document's first address, not the absolute address.
      doc.ReadBlock(row.addr - doc.FirstAddr(), kNameLen, raw.data());
      v.text = Trim(Cp1252ToUtf8(raw));
      break;
    }
  }
  return v;
}

void N0Write(InstN0SysDataCT &doc, const N0FieldT &row, const N0ValueT &value) {
  // Clears the row's bits and ORs in the shifted value, leaving the byte's other bits as they
  // were.
  auto storeBits = [&](int bits) {
    const uint8_t mask = Mask(row);
    const uint8_t old = doc.GetByte(row.addr);
    doc.SetByte(row.addr, static_cast<uint8_t>((old & ~mask) | ((bits << row.shift) & mask)));
  };
  switch (row.kind) {
    case K::nkBoxEC:
      if (value.index >= 0 && value.index < row.items) storeBits(value.index);
      break;
    case K::nkNumberEC: {
      const double v = std::clamp(value.number, row.min, row.max);
      // Example: 800 Hz / 16 stores 50, and a 0.5 m/s hysteresis / (1/256) stores 128; the result
      // is then limited to what the width holds.
      const long stored = std::lround(v / row.scale);
      storeBits(static_cast<int>(std::clamp<long>(stored, 0, (1L << row.width) - 1)));
      break;
    }
    case K::nkSignedEC: {
      const double v = std::clamp(value.number, row.min, row.max);
      // Example: -8.0 m/s / (1/16) = -128, the lowest value a signed byte holds.
      doc.SetShortInt(row.addr, static_cast<int8_t>(std::clamp<long>(std::lround(v / row.scale), -128, 127)));
      break;
    }
    case K::nkPackedEC:
      doc.SetPacked(row.addr, static_cast<uint16_t>(std::lround(std::clamp(value.number, row.min, row.max))));
      break;
    case K::nkStallEC:
      // Off writes 0, which N0Read reads back as off; otherwise the value is clamped to 10..150.
      doc.SetByte(row.addr, value.off ? 0
                                      : static_cast<uint8_t>(std::lround(std::clamp(value.number, row.min, row.max))));
      break;
    case K::nkNameEC: {
      const std::string bytes = NameBytes(value.text);
      for (uint16_t i = 0; i < kNameLen; ++i) doc.SetByte(row.addr + i, static_cast<uint8_t>(bytes[i]));
      break;
    }
  }
}

bool N0IsModified(const InstN0SysDataCT &doc, const N0FieldT &row) {
  switch (row.kind) {
    case K::nkBoxEC:
    case K::nkNumberEC:
      // Compares only the masked bits, so edits to other fields in the same byte don't mark this
      // row.
      return doc.IsBitModified(row.addr, Mask(row));
    case K::nkPackedEC:
      return doc.IsPackedModified(row.addr);
    case K::nkNameEC:
      return doc.IsRangeModified(row.addr, kNameLen);
    default:
      return doc.IsRangeModified(row.addr, 1);
  }
}

double N0RecordHours(uint32_t memorySize, int intervalIndex, int modeIndex) {
  static const int seconds[] = {0, 1, 5, 15};
  // Index 0, or one outside 0..3, gives 0 seconds and so 0 hours.
  const int interval = intervalIndex >= 0 && intervalIndex < 4 ? seconds[intervalIndex] : 0;
  const int bytesPerSample = modeIndex == 0 ? 2 : 3;
  // Example: 65536 bytes at index 2 (5 s) in mode 0 (2 bytes) give 65536 x 5 / 2 / 3600, about
  // 45.5 hours.
  return static_cast<double>(memorySize) * interval / bytesPerSample / 3600.0;
}

std::string N0RecordTimeText(uint32_t memorySize, int intervalIndex, int modeIndex) {
  if (memorySize == 0) return GetLangStr(1299);
  const double h = N0RecordHours(memorySize, intervalIndex, modeIndex);
  if (h <= 0) return GetLangStr(1359);
  // Under 48 hours the label shows one decimal; from 48 on it shows whole hours plus days, so 72
  // hours gives 72 and 3.0 days.
  if (h < 48) return FormatLangStr(1298, {FloatToLocalStr(1, h)});
  return FormatLangStr(1298, {FloatToLocalStr(0, h)}) + " (" + FormatLangStr(1309, {FloatToLocalStr(1, h / 24)}) +
         ")";
}

std::vector<std::pair<std::string, std::string>> N0InfoRows(const InstN0SysDataCT &doc) {
  char buf[64];
  std::vector<std::pair<std::string, std::string>> rows;
  rows.emplace_back(GetLangStr(1301), std::to_string(doc.GetSerial()));
  // Appends the code byte as two hex digits; the version word that follows gets five zero-padded
  // decimals.
  std::snprintf(buf, sizeof buf, " (%.2x)", doc.GetCodeByte());
  rows.emplace_back(GetLangStr(1302), doc.GetInstName() + buf);
  std::snprintf(buf, sizeof buf, " (%.5d)", doc.GetSoftVersion());
  rows.emplace_back(GetLangStr(1303), doc.GetSoftVersionStr() + buf);
  // Integer division, so a memory under 1024 bytes shows 0.
  rows.emplace_back(GetLangStr(1306), std::to_string(doc.GetMemorySize() / 1024) + " kByte");
  rows.emplace_back(GetLangStr(1305), FloatToLocalStr(1, doc.GetCounterHours()));
  return rows;
}

N0ToneSetupT N0ToneSetup(const InstN0SysDataCT &doc) {
  N0ToneSetupT t;
  const uint8_t b176 = doc.GetByte(176);
  t.sinkBaseFrequency = doc.GetByte(183) * 16;
  t.riseBaseFrequency = doc.GetByte(182) * 16;
  t.frequencyGain = doc.GetByte(177) >> 4;
  t.pitchGain = doc.GetByte(178);
  t.dutyMode = b176 & 0x03;
  t.scaleBeep = b176 & 0x04;
  // Thresholds are in cm/s: byte 64 / 256 x 100 = 25.
  t.onThreshold = static_cast<int>(std::lround(doc.GetByte(179) / 256.0 * 100));
  t.offDelta = static_cast<int>(std::lround(doc.GetByte(181) / 256.0 * 100));
  // When bits 3-4 of byte 176 are 0, the sink threshold is 0; otherwise byte 180 of -32 gives -32
  // / 16 x 100 = -200.
  const bool sinkOff = ((b176 >> 3) & 0x03) == 0;
  t.sinkThreshold = sinkOff ? 0 : static_cast<int>(std::lround(doc.GetShortInt(180) / 16.0 * 100));
  return t;
}

std::string N0SpecHex(const std::string &text) {
  std::size_t n = 0;
  // A lowercase letter also stops the run, so "a1" gives an empty text.
  while (n < text.size() && std::isxdigit(static_cast<unsigned char>(text[n])) &&
         !std::islower(static_cast<unsigned char>(text[n])))
    ++n;
  return text.substr(0, n);
}

N0SpecStateT N0SpecState(int function, const std::string &addrText, const std::string &valueText) {
  N0SpecStateT s;
  const std::string addr = N0SpecHex(addrText);
  if (addr.empty()) return s;
  // More than eight digits would not fit 32 bits, so such text counts as 0xFFFFFFFF, which passes
  // neither function's range test.
  const unsigned long a = addr.size() > 8 ? 0xFFFFFFFFul : std::stoul(addr, nullptr, 16);
  if (function == kN0SpecAddress) {
    // In address mode, value and receive need an address below 1280, and send also needs a hex
    // value text.
    s.valueEnabled = a < kN0ImageSize;
    s.receiveEnabled = s.valueEnabled;
  } else {
    // In action mode, receive stays off and send depends on the address alone, whatever the value
    // text holds.
    s.valueEnabled = (a >= 1 && a <= 158) || a == 0xFEDC;
    s.receiveEnabled = false;
    s.sendEnabled = s.valueEnabled;
    return s;
  }
  s.sendEnabled = s.valueEnabled && !N0SpecHex(valueText).empty();
  return s;
}

// Example: 26 gives 2 x 16 + 6 = 0x26.
uint8_t N0Bcd(int value) { return static_cast<uint8_t>((value / 10) * 16 + value % 10); }

std::vector<N0ActionT> N0AfterSendActions(bool clearFlights, bool setClock, const std::tm &now) {
  std::vector<N0ActionT> list;
  // Clearing flights comes first and waits 250 ms.
  if (clearFlights) list.push_back({0x8A, 0, 250});
  if (setClock) {
    const int year = now.tm_year + 1900;
    // The month becomes 1-based and the year splits into its last two digits and its century; all
    // seven values go out as codes 0x20 to 0x26 in this order, with 40 ms each.
    const int values[] = {now.tm_sec, now.tm_min, now.tm_hour, now.tm_mday, now.tm_mon + 1, year % 100, year / 100};
    for (int i = 0; i < 7; ++i) list.push_back({static_cast<uint8_t>(0x20 + i), N0Bcd(values[i]), 40});
  }
  return list;
}
