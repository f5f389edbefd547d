// Display texts of stored values in the user's units and formats, their
// parsers, and the value converters of the log book lists.
//
// Stored values have fixed units: altitude m, climb 0.1 m/s, speed km/h,
// temperature degrees Celsius, distances m, positions WGS84 degrees (east
// and north positive), times of day and durations in seconds, dates
// "yyyy.mm.dd". The user's choices (section "Units" of the settings) and
// the locale record (decimal separator, date formats) shape the texts; both
// are process-wide records that tests may set.
#pragma once

#include <cstdint>
#include <string>

// ---- The user's choices ------------------------------------------------------

struct qbUnitsT {
  std::uint8_t AltiUnit = 0;       // 0 m, 1 ft
  std::uint8_t VarioUnit = 0;      // 0 m/s, 1 ft/min
  std::uint8_t DistUnit = 0;       // 0 km, 1 mi
  std::uint8_t SpeedUnit = 0;      // 0 km/h, 1 mph, 2 kts
  std::uint8_t TempUnit = 0;       // 0 degrees C, 1 degrees F
  std::uint8_t CoordFormat = 0;    // 0 Swiss grid, 1 decimal degrees, 2 deg and min, 3 deg, min and sec, 4 UTM
  std::uint8_t DateFormatSel = 0;  // 0 "dd.mm.yy", 1 "mm/dd/yy", other: the user's locale
};

// The process-wide choices (all 0 until the settings are loaded).
qbUnitsT &Units();

// ---- Date formats ------------------------------------------------------------

// Date formats in the pattern letters of the display routines: "d"/"dd"
// day, "m"/"mm" month, "mmm" month abbreviation, "yy"/"yyyy" year; any
// other character is written as it stands.
struct qbDateFormatT {
  std::string ShortDateFormat = "dd.mm.yy";
  std::string LongDateFormat = "dd.mmm.yyyy";
  char DateSeparator = '.';
};

// The process-wide date formats (ApplyDateFormat of the settings sets them).
const qbDateFormatT &GetDateFormat();
void SetDateFormat(const qbDateFormatT &format);

// The date formats of the user's locale (LC_TIME / LC_ALL / LANG of the
// environment; the process locale is not touched), "dd.mm.yyyy" style.
// Falls back to "dd.mm.yyyy", "dd.mmm.yyyy", "." when the environment names
// no usable locale.
qbDateFormatT SystemDateFormat();
