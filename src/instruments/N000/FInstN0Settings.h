// The settings of an N000 image as a settings window edits them: one table
// row per control (address, bits, coding, limits, unit conversion), read
// from and written to the document, the tint test of each row, the write
// groups, the recording-time estimate, the information rows, the tone
// thread's parameters, the special panel's rules and the actions sent after
// the settings (clear flights, set the clock). No window here: the frame
// (instruments/N000/gui) fills its controls from these rows.
//
// Values: a box is its item index (-1: the stored value has no item), a
// number is in the row's base unit (m/s, m, km/h, Hz, s, min, %), the
// pilot name is UTF-8.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "instruments/N000/FInstN000.h"
#include "util/UNumBind.h"

// The units the image shows its values in (the instrument's own).
struct N0UnitsT {
  bool altFeet = false;    // byte 205 bit 4
  bool varioFtMin = false;  // byte 190 bit 7
  int speed = 0;           // byte 187 bits 0-1: 0 km/h, 1 mph, 2 kts (3 read as km/h)
};
N0UnitsT N0Units(const InstN0SysDataCT &doc);

// The field groups a change writes together.
enum class N0GroupET {
  ngAltiEC,      // 205 bits 4-7
  ngPressureEC,  // 189 bit 4
  ngAltiDefEC,   // the five packed start-place altitudes
  ngVarioEC,     // 190
  ngPeakEC,      // 207 bits 0-4
  ngToneEC,      // 176
  ngRiseModeEC,  // 177 bits 0 and 3
  ngRiseOnEC,    // 179
  ngRiseFreqEC,  // 182
  ngHystEC,      // 181
  ngSinkOnEC,    // 180
  ngSinkFreqEC,  // 183
  ngPitchEC,     // 178
  ngSpeedEC,     // 189 bit 5 (temperature box), 187, 186, 185
  ngRecordEC,    // 208-228, 189 bits 0-3 and 5 (time box), 206, 158, 184
};

enum class N0KindET {
  nkBoxEC,     // bits -> item index
  nkNumberEC,  // unsigned bits scaled
  nkSignedEC,  // signed byte scaled
  nkPackedEC,  // a packed start-place altitude (index in `addr`)
  nkStallEC,   // byte 185: km/h, below 10 off
  nkNameEC,    // 21 bytes of blank-padded CP1252
};

// Which unit a number is shown in.
enum class N0UnitET { nuNoneEC, nuAltEC, nuVarioEC, nuSpeedEC };

struct N0FieldT {
  const char *control;  // the control's name
  N0GroupET group;
  N0KindET kind;
  uint16_t addr;  // byte address (packed: index 1 to 5)
  uint8_t shift = 0, width = 8;
  int items = 0;         // boxes: number of items
  double scale = 1;      // numbers: base value = stored x scale
  double min = 0, max = 0;  // numbers: limits in the base unit (metric row)
  double step = 1;       // spin increment in the base unit
  N0UnitET unit = N0UnitET::nuNoneEC;
  bool gated = false;    // only from software version 2006.40.2
  int itemsText = 0;     // the language text giving the box's items (0: the form's)
};

// Every settings row of the image (both boxes of byte 189 bit 5 included).
const std::vector<N0FieldT> &N0Fields();
// The row of a control; nullptr for an unknown name.
const N0FieldT *N0Field(const std::string &control);

// A control's value.
struct N0ValueT {
  int index = -1;      // boxes
  double number = 0;   // numbers, base unit
  bool off = false;    // stall: the alarm is off
  std::string text;    // the pilot name
  bool operator==(const N0ValueT &) const = default;
};

// The software version gate: the version text is not less than "2006.40.2".
bool N0HasExtendedSettings(const InstN0SysDataCT &doc);

// The number binder's field of a number row in the given units (limits as
// the row states them for metres or feet, the shown unit's decimals).
NumFieldT N0NumField(const N0FieldT &row, const N0UnitsT &units);

// The row's value in the image; numbers limited to the row's range.
N0ValueT N0Read(const InstN0SysDataCT &doc, const N0FieldT &row);
// Writes a value into the image (the caller holds the update lock).
// Untouched bits keep their value; a box value outside its items (-1 for
// no selection) writes nothing; numbers are limited and rounded as the
// byte stores them.
void N0Write(InstN0SysDataCT &doc, const N0FieldT &row, const N0ValueT &value);
// The row's bits differ from the reference copy.
bool N0IsModified(const InstN0SysDataCT &doc, const N0FieldT &row);

// Writes a group under the document's update lock (one change event).
// `valueOf` gives each row's value; nullopt keeps that row's bits (a
// hidden or disabled control). Below the version gate the gated rows and
// the time box are never written.
template <class Fn>
void N0WriteGroup(InstN0SysDataCT &doc, N0GroupET group, Fn valueOf);

// The recording-time label: texts 1299 (no memory), 1359 (interval off) or
// 1298 with the hours (and 1309 with the days from 48 hours).
std::string N0RecordTimeText(uint32_t memorySize, int intervalIndex, int modeIndex);
// The estimate in hours (memory x interval / bytes per sample / 3600).
double N0RecordHours(uint32_t memorySize, int intervalIndex, int modeIndex);

// The information rows: {caption, value}.
std::vector<std::pair<std::string, std::string>> N0InfoRows(const InstN0SysDataCT &doc);

// The tone thread's parameters from the image.
struct N0ToneSetupT {
  int sinkBaseFrequency = 0, riseBaseFrequency = 0, frequencyGain = 0, pitchGain = 0, dutyMode = 0;
  bool scaleBeep = false;
  int onThreshold = 0, offDelta = 0, sinkThreshold = 0;  // cm/s
  bool operator==(const N0ToneSetupT &) const = default;
};
N0ToneSetupT N0ToneSetup(const InstN0SysDataCT &doc);

// The special panel: function 0 address, 1 action.
enum { kN0SpecAddress = 0, kN0SpecAction = 1 };
// The leading run of 0-9 and A-F of a typed text ("1G5" gives "1").
std::string N0SpecHex(const std::string &text);
struct N0SpecStateT {
  bool valueEnabled = false, receiveEnabled = false, sendEnabled = false;
  bool operator==(const N0SpecStateT &) const = default;
};
N0SpecStateT N0SpecState(int function, const std::string &addrText, const std::string &valueText);

// An action with its parameter and delay (ms, unscaled).
struct N0ActionT {
  uint8_t code = 0, param = 0;
  uint32_t delayMs = 40;
  bool operator==(const N0ActionT &) const = default;
};
// Two decimal digits as BCD (07 -> 0x07, 26 -> 0x26).
uint8_t N0Bcd(int value);
// The actions after a successful send: 0x8A (clear flights) first, then
// the clock from `now` (local time) as 0x20 seconds ... 0x26 century.
std::vector<N0ActionT> N0AfterSendActions(bool clearFlights, bool setClock, const std::tm &now);

// ---- template ------------------------------------------------------------------

template <class Fn>
void N0WriteGroup(InstN0SysDataCT &doc, N0GroupET group, Fn valueOf) {
  const bool extended = N0HasExtendedSettings(doc);
  const bool wasLocked = doc.UpdateLock();
  doc.SetUpdateLock(true);
  try {
    for (const N0FieldT &row : N0Fields()) {
      if (row.group != group) continue;
      if (!extended && row.gated) continue;
      const std::optional<N0ValueT> v = valueOf(row);
      if (v) N0Write(doc, row, *v);
    }
  } catch (...) {
    if (!wasLocked) doc.SetUpdateLock(false);
    throw;
  }
  if (!wasLocked) doc.SetUpdateLock(false);
}
