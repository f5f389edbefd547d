// Display texts of stored values in the user's units and formats, their
// parsers, and the value converters of the log book lists.
//
// Stored values have fixed units: altitude m, climb 0.1 m/s, speed km/h,
// temperature degrees Celsius, distances m, positions WGS84 degrees (east
// and north positive), times of day and durations in seconds, dates
// "yyyy.mm.dd". The user's choices (Units(), from the section "Units" of
// the settings), the locale record (decimal separator, time separator and
// markers: CnvLocaleT of util/UCnvLib.h) and the date formats shape the
// texts; all three are process-wide records that tests may set, and the
// routines that depend on the locale also take one explicitly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/UCnvLib.h"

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

// ---- Dates and the locale -----------------------------------------------------

// Date formats in the pattern letters of the display routines: "d"/"dd"
// day, "m"/"mm" month, "mmm" month abbreviation, "yy"/"yyyy" year, "/" the
// date separator; any other character is written as it stands.
struct qbDateFormatT {
  std::string ShortDateFormat = "dd.mm.yy";
  std::string LongDateFormat = "dd.mmm.yyyy";
  char DateSeparator = '.';
  std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
};

// The process-wide date formats (ApplyDateFormat of the settings sets them).
const qbDateFormatT &GetDateFormat();
void SetDateFormat(const qbDateFormatT &format);

// The date formats of the user's locale (LC_ALL / LC_TIME / LANG of the
// environment; the process locale is not touched): "dd.mm.yyyy" style, the
// month abbreviations of that locale. "dd.mm.yyyy", "dd.mmm.yyyy", "."
// when the locale's date has no day, month and year.
qbDateFormatT SystemDateFormat();

// The number and time parts of the user's locale (decimal separator, time
// separator, morning and afternoon markers) from the environment, for
// SetCnvLocale at start-up. "." and ":" where the locale has none.
CnvLocaleT UserLocaleFromEnvironment();

// A calendar date.
struct qbDateT {
  int Year = 0, Month = 0, Day = 0;
  friend bool operator==(const qbDateT &, const qbDateT &) = default;
};

// Today's local date, or the date given to SetToday (tests); nullopt puts
// the clock back.
qbDateT Today();
void SetToday(std::optional<qbDateT> today);

// A two-digit year is placed in the hundred years that begin this many
// years before the current year.
constexpr int kTwoDigitYearWindow = 40;

// The year of a two-digit year `yy` (0..99) seen from `currentYear`: with
// the window 40 in 2026, 86..99 give 1986..1999 and 0..85 give 2000..2085.
int ExpandTwoDigitYear(int yy, int currentYear);

// ---- Unit labels ---------------------------------------------------------------
// The label of a unit choice (the current one when `unit` is below 0);
// empty for a choice that does not exist.

std::string AltiUnitStr(int unit = -1);   // "m", "ft"
std::string VarioUnitStr(int unit = -1);  // "m/s", "ft/m"
std::string DistUnitStr(int unit = -1);   // "km", "mi"
std::string SpeedUnitStr(int unit = -1);  // "km/h", "mph", "kts"
std::string TempUnitStr(int unit = -1);   // "°C", "°F"

// ---- Values in the user's units --------------------------------------------------
// `withUnit` appends a blank and the unit label; without `showZero` a stored
// 0 gives an empty text. The parsers read the first blank-separated word of
// the text (leading blanks skipped) as a number in the user's unit, with the
// locale's decimal separator or "."; a text that is no number reads 0.

// Metres as a whole number in m or ft: 1000 -> "3281 ft".
std::string AltiToStr(int metres, bool withUnit, bool showZero, const CnvLocaleT &loc = GetCnvLocale());
// Back to whole metres (rounded, halves to even): "3281 ft" -> 1000.
int StrToAlti(std::string_view text, const CnvLocaleT &loc = GetCnvLocale());
// StrToAlti of a text whose first blank-separated word is a plain number
// (an optional sign, digits with one optional "." or locale separator);
// empty for any other text, an empty one too, and when the whole metres
// lie outside the 32-bit range.
std::optional<int> ReadAlti(std::string_view text, const CnvLocaleT &loc = GetCnvLocale());

// Climb in 0.1 m/s: "2.5" m/s (one decimal) or "492" ft/min (whole).
std::string VarioToStr(double tenths, bool withUnit, bool showZero, const CnvLocaleT &loc = GetCnvLocale());
// The same with `decimals` decimals in either unit.
std::string VarioToStrDec(double tenths, int decimals, bool withUnit, bool showZero,
                          const CnvLocaleT &loc = GetCnvLocale());
// Back to 0.1 m/s (not rounded).
double StrToVario(std::string_view text, const CnvLocaleT &loc = GetCnvLocale());

// Metres as km or miles with one decimal.
std::string DistToStr(int metres, bool withUnit, bool showZero, const CnvLocaleT &loc = GetCnvLocale());
// Back to whole metres (rounded).
int StrToDist(std::string_view text, const CnvLocaleT &loc = GetCnvLocale());

// km/h as km/h, mph or knots with one decimal (or `decimals`).
std::string SpeedToStr(double kmh, bool withUnit, bool showZero, const CnvLocaleT &loc = GetCnvLocale());
std::string SpeedToStrDec(double kmh, int decimals, bool withUnit, bool showZero,
                          const CnvLocaleT &loc = GetCnvLocale());
// Back to km/h.
double StrToSpeed(std::string_view text, const CnvLocaleT &loc = GetCnvLocale());

// Degrees Celsius as a whole number in degrees C or F.
std::string TempToStr(int celsius, bool withUnit, bool showZero, const CnvLocaleT &loc = GetCnvLocale());

// An altitude correction: offset in m and drift in m per minute, as
// "12 m -0.50 m/min" or "39 ft +1.640 ft/min"; empty when both are 0.
std::string AltiCorrToStr(double offset, double drift, const CnvLocaleT &loc = GetCnvLocale());

// A glide ratio with one decimal; a blank for 0 and below.
std::string RatioToStr(double ratio, const CnvLocaleT &loc = GetCnvLocale());

// A number for SQL texts and settings: "%g" when `decimals` is below 0, else
// that many decimals; always with ".".
std::string FloatToDotStr(int decimals, double value);

// ---- Positions ------------------------------------------------------------------
// Texts of positions always use "." as decimal point. Hemisphere letters
// are language text 22 (north, south, east, west; "NSEW" when the module
// lacks it).

// The Swiss grid's area and middle.
constexpr double kGridEastMin = 480, kGridEastMax = 875, kGridNorthMin = 62, kGridNorthMax = 302;
constexpr double kGridMidEast = 677.5, kGridMidNorth = 182;
constexpr double kGridMidLon = 8.474250135, kGridMidLat = 46.75682165;

// One coordinate in the chosen format: a grid value "600.500" for the Swiss
// grid, else abs(value) in the degree format with its default decimals
// ("46.500000°", "46°30.0000'", "46°30'00.00\"", "#0.#°" for UTM) followed
// by the hemisphere letter. Empty for 0 unless `showZero`.
std::string CoordToStr(bool isLon, bool showZero, double value);
// The label of an axis or a grid line every `step` (degrees, kilometres
// for the grid) at `value`: the coordinate as CoordToStr writes it in
// `format` (0 the grid, 2 and 3 degrees and minutes (and seconds), any
// other decimal degrees), its last part to just the digits that tell the
// multiples of the step apart: "47°N" and "47.05°N", "47°05'N" and
// "47°05.5'N", "47°05'00\"N", "600" and "600.5". Zero too ("0.0°E").
std::string AxisCoordToStr(bool isLon, double value, int format, double step);
// CoordToStr with decimal degrees in place of the Swiss grid, zero empty.
std::string LonToStr(double lon);
std::string LatToStr(double lat);
// Axis labels: with the Swiss grid chosen, the easting of `lon` at the
// grid's middle latitude (the northing of `lat` at its middle longitude) as
// "#0.000"; else LonToStr / LatToStr.
std::string LonToGridStr(double lon, const CnvLocaleT &loc = GetCnvLocale());
std::string LatToGridStr(double lat, const CnvLocaleT &loc = GetCnvLocale());

// How StrToCoord read a coordinate: 0 a Swiss grid value, 1 decimal
// degrees, 2 degrees and minutes, 3 degrees, minutes and seconds.
// A text in any of the forms, whatever format is chosen: decimal degrees,
// or a grid value (form 0) for a plain number within the grid's range of
// its axis (east 480..875 km, north 62..302 km). South and west letters
// make it negative. "" gives 0 (form 0).
double StrToCoord(std::string_view text, bool isLon, int &form, const CnvLocaleT &loc = GetCnvLocale());
// Degrees; a grid value is converted at the grid's middle northing
// (easting), and stays as it is when that fails.
double StrToLon(std::string_view text, const CnvLocaleT &loc = GetCnvLocale());
double StrToLat(std::string_view text, const CnvLocaleT &loc = GetCnvLocale());

// StrToLon / StrToLat of a text that holds one coordinate and nothing
// else: an optional sign, up to three numbers ("." or the locale's
// separator), the first followed by "°" when a second follows, the second
// by "'" when a third follows, the third by an optional "\"", and at most
// one hemisphere letter of the axis (of text 22, or N S E W O in either
// case) after them ("7.651580°E", "7°39'05.69\"E", "600.000",
// "-8.5"). Empty for any other text (an empty one too) and for degrees
// outside -180..180 (longitude) or -90..90 (latitude).
std::optional<double> ReadLon(std::string_view text, const CnvLocaleT &loc = GetCnvLocale());
std::optional<double> ReadLat(std::string_view text, const CnvLocaleT &loc = GetCnvLocale());

// A UTM position as PositionToStr writes it, "32T 396810 5166644": zone
// and latitude band, easting and northing in metres, parted by blanks
// (decimals allowed). False for any other text, for a position the zone
// does not hold and for one outside the band's latitudes; lon and lat
// change only on success.
bool UtmStrToPosition(std::string_view text, double &lon, double &lat, const CnvLocaleT &loc = GetCnvLocale());

// A position in the chosen format: "600.000, 200.000" (Swiss grid),
// "32T 500000 5179000" (UTM), or longitude and latitude joined by ", ".
// Empty when both are 0 and not `showZero`.
std::string PositionToStr(bool showZero, double lon, double lat);
// A UTM position (UtmStrToPosition); else the words before and after the
// first "," as longitude and latitude, and when the latitude is a grid
// value both are converted from the grid. Always true.
bool StrToPosition(std::string_view text, double &lon, double &lat, const CnvLocaleT &loc = GetCnvLocale());

// A place: the name; with `detail` 1 or more ", " and the elevation, with
// `detail` 2 or more ", " and the position; each part cut to 40 characters,
// the separator only between non-empty parts.
std::string PlaceToStr(std::string_view name, int elevation, int detail, double lon, double lat);

// ---- Times and dates ------------------------------------------------------------

// A time of day: "" for 0 or less; "h:mm:ss"; without `full` a leading "0:"
// and then a leading "0" go ("5:30" for 330 s).
std::string DayTimeToStr(int secs, bool full);
// The same over midnight: "1:30:00+1" ("" for 0 only).
std::string DayTimeToStrDays(int secs, bool full);
// A duration: DayTimeToStr, with the whole days in front above 86399 s
// ("1+1:00:00" for 90000 s).
std::string DurationToStr(int secs, bool full);
// A typed time, leniently: blanks trimmed, "." "," and blank read as ":";
// a bare number is minutes ("90" -> 5400), "h:m" hours and minutes
// ("1.30" -> 5400), "h:m:s" in full; "" gives 0.
int TimeInputToSecs(std::string_view text, const CnvLocaleT &loc = GetCnvLocale());

// A stored date "yyyy.mm.dd" in the short date format; a missing or zero
// year, month or day is taken from today. "" for an empty text or a date
// that does not exist.
std::string FlDateToStr(std::string_view stored, const qbDateFormatT &format = GetDateFormat(),
                        const qbDateT &today = Today());
// A display date read in the order of the short date format (numbers
// separated by anything that is no digit; two numbers take today's year;
// two-digit years by kTwoDigitYearWindow) as "yyyy.mm.dd". "" for an empty
// or unreadable text or a date that does not exist.
std::string StrToFlDate(std::string_view text, const qbDateFormatT &format = GetDateFormat(),
                        const qbDateT &today = Today());

// ---- Value converters ---------------------------------------------------------

// A database value: null, integer, real number, Boolean or text.
using qbVariantT = std::variant<std::monostate, long long, double, bool, std::string>;

// A pair of conversions between a stored value and its display text.
class qbConverterT {
 public:
  using ToTextT = std::function<std::string(const qbVariantT &)>;
  using FromTextT = std::function<qbVariantT(const std::string &)>;

  qbConverterT() = default;
  qbConverterT(ToTextT toText, FromTextT fromText) : ToText(std::move(toText)), FromText(std::move(fromText)) {}
  virtual ~qbConverterT() = default;

  ToTextT ToText;      // may be empty
  FromTextT FromText;  // may be empty

  // The field's value (read by `fieldValue`) through VariantToText.
  virtual void FieldToText(const std::function<qbVariantT()> &fieldValue, std::string &text) const;
  // "" for null; else ToText, or the value's plain text without ToText.
  virtual void VariantToText(const qbVariantT &value, std::string &text) const;
  // FromText, or null without FromText.
  virtual void TextToVariant(const std::string &text, qbVariantT &value) const;
};

// The plain text of a value: integers in decimal, reals shortest with ".",
// Booleans "True"/"False", null "".
std::string VariantPlainText(const qbVariantT &value);

// The nine converters of the log book lists and filters.
extern const qbConverterT cnvInteger;   // integer <-> IntegerToStr / StrToInteger
extern const qbConverterT cnvBoolean;   // "true"/"false"; a text containing "true" (any case) is True
extern const qbConverterT cnvText;      // text <-> text
extern const qbConverterT cnvAlti;      // metres <-> AltiToStr / StrToAlti
extern const qbConverterT cnvVario;     // 0.1 m/s <-> VarioToStr / StrToVario
extern const qbConverterT cnvDist;      // metres <-> DistToStr / StrToDist
extern const qbConverterT cnvDate;      // "yyyy.mm.dd" <-> FlDateToStr / StrToFlDate
extern const qbConverterT cnvTime;      // "h:mm:ss" <-> DayTimeToStr(full) / typed time
extern const qbConverterT cnvDuration;  // seconds <-> DurationToStr(full) / TimeInputToSecs
