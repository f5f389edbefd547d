// The settings of an L000 system image as the settings window edits them:
// one table row per settings field (address, bits, coding, limits, unit
// conversion, rounding), the values of every field read at once, the write
// of a field group under the document's update lock, the tint test, the
// firmware gate, the item texts that depend on the model and the units, the
// recording-time estimate, the information rows and the tone parameters.
//
// Values are kept in the image's units: m/s for the vario values, km/h for
// speeds, % and seconds as stored; a box's value is its item index, -1 when
// the stored bits name no item (the box then shows no selection, and a
// write of -1 keeps the stored bits).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "instruments/L000/FInstL000.h"
#include "util/UNumBind.h"

// Every settings field of the image (named after the frame's control).
enum class L0FieldET {
  cbAlti1, cbQNH1, cbAlti2, cbQNH2,
  cbVarioMode, cbVarioUnit, cbVarioVolume, cbVarioAnalog,
  cbVarioDigital, cbVarioPeek,
  edVarioTone, edVarioHyst, cbVarioScale, cbVarioGain,
  edVarioAlarm, cbVarioAlarm,
  cbTempUnit, cbTempDisp, cbSpeedUnit, cbSpeedDisp, edSpeedComp,
  edStallAlarm, cbxStallAlarm,
  edPilot,
  cbRecInterv, cbRecMode, cbPrinterEmul, cbPrinterWidth, cbPrinterBaud,
  cbGpsDisp, cbGpsDisp1, cbGpsDisp2, edFinalWind, edGpsInterval, cbGpsWind,
  count
};
constexpr int kL0FieldCount = static_cast<int>(L0FieldET::count);

// How a field's stored bits become its value.
enum class L0CodingET {
  lcIndexEC,      // the bits are the item index (items: the box's count)
  lcIndexPlus1EC, // 0xFFCB: field = index + 1, field 0 shows item 0
  lcPrinterEC,    // 0xFFD3: bit 4 + 2 x bit 6, at most 2
  lcGpsDispEC,    // 0xFFD5 bit 7 and (type 7) 0xFFE0
  lcHundredthsEC, // byte x 0.01 m/s
  lcAlarmEC,      // (byte - 255) / 10 m/s; stored (value x 10, rounded) - 1
  lcByteEC,       // the byte as it stands (%, km/h)
  lcStallOffEC,   // 0xFFCE below 10: the off box is ticked
  lcSignedEC,     // a signed byte (km/h)
  lcIntervalEC,   // bits 0-5, seconds on a grid of 5
  lcNameEC,       // 21 bytes of code page 1252, blank-padded
};

// The groups that one change writes together.
enum class L0GroupET {
  lgAltiEC,       // 0xFFD5 bits 1-4
  lgVarioEC,      // 0xFFC9 (bits 2-3 written as 0)
  lgSinkToneEC,   // 0xFFCB bits 2-3
  lgDigitalEC,    // 0xFFCA bits 0-2
  lgPeekEC,       // 0xFFAC bits 0-2
  lgToneStartEC,  // 0xFFC8
  lgAlarmEC,      // 0xFFCC
  lgToneExtraEC,  // 0xFFC7, 0xFFE1, 0xFFE2: only past the firmware gate
  lgSpeedTempEC,  // 0xFFDB, 0xFFCF, 0xFFCD, 0xFFCE
  lgRecordEC,     // pilot name, 0xFFD1, 0xFFD3
  lgGpsEC,        // 0xFFD4, 0xFFD5 bit 7, 0xFFE0, 0xFFE3-0xFFE5: GPS models only
};

// One row of the field table.
struct L0FieldDefT {
  L0FieldET field;
  const char *control;  // the control's name in the form
  uint16_t addr;
  uint8_t mask;         // the field's bits in the byte (0xFF: the whole byte)
  L0CodingET coding;
  L0GroupET group;
  int items;            // boxes: item count; numbers: 0
  double min, max;      // numbers: limits in the stored unit
  double grid;          // numbers: step the stored value is rounded to
  int label;            // text number of the field's caption (errors)
};

// The row of a field; the table in field order.
const L0FieldDefT &L0FieldDef(L0FieldET field);
const std::array<L0FieldDefT, kL0FieldCount> &L0FieldTable();

// The values of every field; the pilot name (UTF-8) beside them.
struct L0ValuesT {
  std::array<double, kL0FieldCount> v{};
  std::string pilot;
  double &operator[](L0FieldET f) { return v[static_cast<size_t>(f)]; }
  double operator[](L0FieldET f) const { return v[static_cast<size_t>(f)]; }
  int Index(L0FieldET f) const { return static_cast<int>((*this)[f]); }
};

// The software version is "2000.49.0" or later: the pre-switch-off value,
// the beep box and the pitch box exist.
bool L0HasToneExtras(const InstL0SysDataCT &doc);
// The GPS page exists for the model (types 4 and 7).
bool L0HasGpsPage(int instType);

// Reads every field, limited as the table says. Below the firmware gate the
// pre-switch-off value is 0 and the beep and pitch boxes show item 0.
L0ValuesT ReadL0Values(const InstL0SysDataCT &doc);
// Writes the fields of a group from `values` (numbers limited and rounded,
// untouched bits kept, a box at -1 keeps its bits; the unused bits 2-3 of
// the vario byte and 2-7 of the GPS wind byte written as 0) with the document's
// update lock set, so one change event follows. The gated groups write
// nothing where their controls do not exist.
void WriteL0Group(InstL0SysDataCT &doc, L0GroupET group, const L0ValuesT &values);
// The field's bits differ from the reference copy.
bool L0FieldModified(const InstL0SysDataCT &doc, L0FieldET field);

// The 21 name bytes of a UTF-8 name: converted to code page 1252 first
// ("?" for what it lacks), then cut and padded with blanks.
std::array<uint8_t, 21> L0PilotBytes(const std::string &name);
// The name the bytes hold, as UTF-8, leading and trailing blanks trimmed.
std::string L0PilotName(const uint8_t *bytes);

// The binder field of a number field in the frame's units (vario 0 m/s,
// 1 ft/min; speed 0 km/h, 1 mph, 2 kts): limits clamp, the number is read
// from the start of the text ("1G5" reads 1).
NumFieldT L0NumField(L0FieldET field, int varioUnit, int speedUnit);

// ---- Texts that depend on the model and the units ----------------------------

// Seconds of the interval items: 1, 5, 15; for type 5 1, 120, 240.
std::array<int, 3> L0IntervalSeconds(int instType);
// The interval box's items ("1s", "5s", "15s").
std::vector<std::string> L0IntervalItems(int instType);
// The pitch box's six items in a vario unit: "12.00 m/s, <1349>", then
// 12, 10, 8, 6, 4 m/s with text 1350.
std::vector<std::string> L0PitchItems(int varioUnit);
// The GPS display box's items: texts 1330 and 1328, for type 7 also 1329.
std::vector<std::string> L0GpsDispItems(int instType);
// A phase box's eight items for the display box's index.
std::vector<std::string> L0GpsPhaseItems(int instType, int gpsDispIndex);

// Hours of recording: memory bytes x interval / bytes per sample (2 for the
// altitude mode, 3 for the others) / 3600.
double L0RecHours(uint32_t memBytes, int intervalS, int recMode);
// The estimate's text: text 1299 without memory, else text 1298 with the
// hours (one decimal below 48, else none, followed by the days in text 1309).
std::string L0RecTimeText(uint32_t memBytes, int intervalS, int recMode);

// The information page: (caption, value) rows.
std::vector<std::pair<std::string, std::string>> L0InfoRows(const InstL0SysDataCT &doc);

// What the tone thread plays for the values: thresholds in cm/s, the
// pitch and beep indexes clamped to their boxes.
struct L0ToneParamsT {
  int onThreshold = 0, offDelta = 0, gain = 0, beepStyle = 0;
};
L0ToneParamsT L0ToneParams(const L0ValuesT &values);

// The settings value that remembers a type's last settings file: the
// type's key name with "/" written as "-" ("CfgFileL040-73"), since the
// settings store takes no "/" in value names.
std::string L0CfgValueName(int instType);
