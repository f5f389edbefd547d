/*
 * Converts between stored values and the text users read and type. Altitudes, climb rates,
 * distances, speeds and temperatures follow the unit choices in the process-wide Units(), and
 * positions follow the coordinate format chosen there: plain grid numbers, degree forms or UTM.
 * Times, durations and flight dates are also converted. Date formats and month names come from the
 * user's locale through nl_langinfo_l and are kept in one process-wide qbDateFormatT; FlDateToStr
 * and StrToFlDate use it and store dates as "yyyy.mm.dd". Today() reads the clock unless SetToday
 * has fixed a date. The qbConverterT objects at the end pair a to-text and a from-text function
 * built from these converters, and VariantToText and TextToVariant call them.
 */
#include "app/QBCnvLib.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <ctime>
#include <vector>

#include "platform/geodesy/Geoframe.h"
#include "platform/langmod/ULangLib.h"
#include "util/UNumText.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"
#include "util/UUtf8.h"

namespace {

// ---- Date formats and today ------------------------------------------------

qbDateFormatT &ProcessDateFormat() {
  // One date format for the whole process, default-constructed until SetDateFormat replaces it.
  static qbDateFormatT format;
  return format;
}

// While this holds a date, Today returns it instead of reading the clock.
std::optional<qbDateT> &TodayOverride() {
  static std::optional<qbDateT> today;
  return today;
}

// "%d.%m.%Y" -> "dd.mm.yyyy"; empty when the pattern holds a field that a
// date text cannot show (times, week days).
std::string FromStrftime(const std::string &pattern) {
  // Example: "%d.%m.%Y" copies the dots and maps %d, %m and %Y to "dd", "mm" and "yyyy", giving
  // "dd.mm.yyyy".
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // A '%' at the very end names no field, so the whole pattern is rejected.
    if (++i >= pattern.size()) return {};
    char f = pattern[i];
    if (f == 'E' || f == 'O' || f == '-' || f == '_' || f == '0') {  // modifiers: "%Ey", "%-d"
      if (++i >= pattern.size()) return {};
      f = pattern[i];
    }
    switch (f) {
      case 'd':
      case 'e':
        out += "dd";
        break;
      case 'm':
        out += "mm";
        break;
      case 'b':
      case 'h':
        out += "mmm";
        break;
      case 'y':
        out += "yy";
        break;
      case 'Y':
        out += "yyyy";
        break;
      // %D stands for a complete month/day/year date, so it expands to three fields at once.
      case 'D':
        out += "mm/dd/yy";
        break;
      case 'F':
        out += "yyyy-mm-dd";
        break;
      case '%':
        out += '%';
        break;
      // Any other field, such as hours or a week day, rejects the whole pattern rather than
      // leaving it half converted.
      default:
        return {};
    }
  }
  return out;
}

// The long form of a short date format: the month by name, the year in full.
std::string LongDateFrom(std::string format) {
  // Only the first "mm" gets an extra "m", and an existing "mmm" is left alone. Example:
  // "dd.mm.yy" becomes "dd.mmm.yy" and then "dd.mmm.yyyy".
  if (std::size_t m = format.find("mm"); m != std::string::npos && format.compare(m, 3, "mmm") != 0)
    format.insert(m, "m");
  if (format.find("yyyy") == std::string::npos)
    if (std::size_t y = format.find("yy"); y != std::string::npos) format.insert(y, "yy");
  return format;
}

// The user's locale for the given categories, or none.
struct UserLocaleT {
  // An empty locale name makes newlocale take the categories from the environment; on failure it
  // returns a zero handle, which operator bool reports. Copying is deleted because the destructor
  // frees the handle, and two copies would free it twice.
  explicit UserLocaleT(int mask) : loc(newlocale(mask, "", static_cast<locale_t>(0))) {}
  ~UserLocaleT() {
    if (loc != static_cast<locale_t>(0)) freelocale(loc);
  }
  UserLocaleT(const UserLocaleT &) = delete;
  UserLocaleT &operator=(const UserLocaleT &) = delete;
  explicit operator bool() const { return loc != static_cast<locale_t>(0); }
  // The item as UTF-8, or empty when the locale's text is not UTF-8.
  std::string Item(nl_item item) const {
    // The text is copied into a std::string at once, because the buffer that nl_langinfo_l returns
    // may be reused by later calls.
    std::string s = nl_langinfo_l(item, loc);
    return FindInvalidUtf8(s) == std::string_view::npos ? s : std::string();
  }
  locale_t loc;
};

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int y, int m, int d) {
  // Valid years run from 1 to 9999. February gets a 29th day only in leap years: ValidDate(2023,
  // 2, 29) is false and ValidDate(2024, 2, 29) is true.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  return d <= kDays[m - 1] + (m == 2 && IsLeapYear(y) ? 1 : 0);
}

// The precision pads with zeros but never cuts: Pad(7, 2) gives "07", Pad(2024, 2) gives "2024".
std::string Pad(int v, int width) { return SafeFormat("%.*d", {width, v}); }

// The date in `pattern` (see qbDateFormatT).
std::string FormatDate(const std::string &pattern, int y, int m, int d, const qbDateFormatT &format) {
  // The pattern is read in runs of one letter, ignoring case. One d or m writes the bare number,
  // two write it zero-padded, three or more m write the short month name. Up to two y write the
  // last two year digits, more write four. Each '/' becomes DateSeparator, and any other run is
  // copied. Example: "dd.mmm.yyyy" for 2024-03-05 gives "05." + ShortMonthNames[2] + ".2024".
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
    std::size_t run = 1;
    while (i + run < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[i + run])) == c) ++run;
    if (c == 'd') {
      out += run == 1 ? std::to_string(d) : Pad(d, 2);
    } else if (c == 'm') {
      out += run == 1 ? std::to_string(m) : run == 2 ? Pad(m, 2) : format.ShortMonthNames[static_cast<std::size_t>(m - 1)];
    } else if (c == 'y') {
      out += run <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
    } else if (c == '/') {
      out.append(run, format.DateSeparator);
    } else {
      out.append(pattern, i, run);
    }
    i += run;
  }
  return out;
}

// ---- Units --------------------------------------------------------------------

struct UnitT {
  // Codes passed to ConvertUnit: display converts a stored value for showing, parse converts typed
  // text back to the stored unit.
  const char *label;
  std::uint8_t display;  // ConvertUnit code from the stored unit
  std::uint8_t parse;    // ... and back
};

// Each table is indexed by the matching choice in Units(), so the order of its rows must follow
// the choice numbers.
const UnitT kAlti[] = {{"m", 0, 0}, {"ft", 1, 2}};
const UnitT kVario[] = {{"m/s", 0, 0}, {"ft/m", 5, 6}};
const UnitT kDist[] = {{"km", 0, 0}, {"mi", 3, 4}};
const UnitT kSpeed[] = {{"km/h", 0, 0}, {"mph", 8, 9}, {"kts", 10, 11}};
const UnitT kTemp[] = {{"\xC2\xB0"
                        "C",
                        0, 0},
                       {"\xC2\xB0"
                        "F",
                        12, 0}};

// The unit of a choice; a choice beyond the table reads as the first unit.
template <std::size_t N>
const UnitT &Unit(const UnitT (&table)[N], int choice) {
  // A choice outside the table falls back to the first row, so a stray choice still converts with
  // the stored unit.
  return choice >= 0 && static_cast<std::size_t>(choice) < N ? table[choice] : table[0];
}

template <std::size_t N>
std::string Label(const UnitT (&table)[N], int unit, int current) {
  if (unit < 0) unit = current;
  return static_cast<std::size_t>(unit) < N ? table[unit].label : std::string();
}

std::string WithUnit(std::string text, bool withUnit, const UnitT &unit) {
  return withUnit ? text + " " + unit.label : text;
}

// The number of the first blank-separated word.
double ReadUserNumber(std::string_view text, const CnvLocaleT &loc) {
  // Leading blanks and tabs are skipped, and blank text gives 0. "12.5 m" reads only "12.5", so a
  // typed unit after the number is ignored.
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return 0;
  return StrToDouble(ExtractWord(" \t", text.substr(start), 0), loc);
}

// NaN and infinities give 0. nearbyint rounds in the current rounding mode, by default to the
// nearest even value (2.5 gives 2). The range is checked on the double before the cast, because
// casting an out-of-range double to int is undefined.
int RoundToInt(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::nearbyint(v);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// ---- Positions ------------------------------------------------------------------

const CnvLocaleT &DotLocale() {
  // One default CnvLocaleT shared by every call, so coordinate text does not follow the user's
  // locale.
  static const CnvLocaleT loc;
  return loc;
}

// Letters north, south, east, west of language text 22.
std::vector<std::string> Hemispheres() {
  // Utf8Chars splits by character, not byte, so the letters may be multi-byte. Fewer than four
  // letters, or a text beginning with "{", falls back to N, S, E, W.
  std::vector<std::string> letters = Utf8Chars(GetLangStr(22));
  if (letters.size() < 4 || letters[0] == "{") return {"N", "S", "E", "W"};
  return letters;
}

// `decimals` below 0: the format's own (three for the grid).
std::string CoordInFormat(bool isLon, bool showZero, double value, int format, int decimals = -1) {
  // Format 0 writes the signed decimal number with a dot and no letter. Other formats pass the
  // absolute value to DegToStr and add the hemisphere letter, where zero counts as north or east.
  // With showZero false, exactly 0 gives an empty text.
  if (value == 0 && !showZero) return {};
  if (format == 0) return FormatFixedDot(value, decimals < 0 ? 3 : decimals);
  std::vector<std::string> h = Hemispheres();
  const std::string &letter = isLon ? (value >= 0 ? h[2] : h[3]) : (value >= 0 ? h[0] : h[1]);
  std::string text = DegToStr(format, decimals, std::fabs(value), DotLocale());
  // Whole decimal degrees keep their sign: "47°N", not "47N".
  if (format == 1 && decimals == 0) text += "\xC2\xB0";
  return text + letter;
}

// A number at `pos`: blanks, an optional sign (when `sign`), digits with an
// optional "." and more digits. `end` is where it stops.
std::optional<double> NumberAt(const std::string &s, std::size_t pos, std::size_t &end, bool sign) {
  // Example: "  -12.5°" from pos 0 skips to the '-', counts the three digits of "12.5", sets end
  // to 7 and parses "-12.5". With no digits at all, as in "." or "-", it returns nullopt and
  // leaves end unchanged.
  std::size_t i = pos;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::size_t start = i;
  if (sign && i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  end = i;
  auto v = ParseFloatDot(std::string_view(s).substr(start, i - start));
  // "-0" keeps its sign: "-0°30'" lies west or south.
  if (v && *v == 0 && s[start] == '-') return -0.0;
  return v;
}

// The next number after `pos`, skipping what is no number ("°", "'").
std::optional<double> NextNumber(const std::string &s, std::size_t &pos) {
  // Skips to the next digit, or to a '.' followed by a digit, so in "47°30'" the two bytes of "°"
  // are passed over and 30 is read. A '-' is skipped too, because the number is read without a
  // sign. If no number is found, pos moves to the end, so later calls also find none.
  std::size_t i = pos;
  while (i < s.size() && !std::isdigit(static_cast<unsigned char>(s[i])) &&
         !(s[i] == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))))
    ++i;
  std::size_t end = i;
  auto v = NumberAt(s, i, end, false);
  pos = v ? end : s.size();
  return v;
}

// Only spaces are skipped here, not tabs.
bool DigitAfter(const std::string &s, std::size_t pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
  return pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]));
}

// ---- Value converters ----------------------------------------------------------

long long VarToInt(const qbVariantT &v) {
  if (const auto *i = std::get_if<long long>(&v)) return *i;
  if (const auto *d = std::get_if<double>(&v)) return RoundToInt(*d);
  if (const auto *b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const auto *s = std::get_if<std::string>(&v)) return StrToInteger(*s);
  return 0;
}

// A string is read by StrToDouble, and an empty variant gives 0.
double VarToFloat(const qbVariantT &v) {
  if (const auto *d = std::get_if<double>(&v)) return *d;
  if (const auto *i = std::get_if<long long>(&v)) return static_cast<double>(*i);
  if (const auto *b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const auto *s = std::get_if<std::string>(&v)) return StrToDouble(*s);
  return 0;
}

// True whenever "true" appears anywhere, ignoring case: "TRUE" and "is true" both count.
bool TextSaysTrue(const std::string &text) {
  std::string lower = text;
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("true") != std::string::npos;
}

int ClampInt(long long v) { return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v))); }

}  // namespace

// ---- Choices, dates, locale ------------------------------------------------------

qbUnitsT &Units() {
  // Process-wide unit and coordinate choices that every converter below reads at each call, so
  // changing them changes all later text.
  static qbUnitsT units;
  return units;
}

const qbDateFormatT &GetDateFormat() { return ProcessDateFormat(); }
void SetDateFormat(const qbDateFormatT &format) { ProcessDateFormat() = format; }

// Starts from dd.mm.yyyy with '.' and keeps that unless the locale's D_FMT converts to a pattern
// with a 'd', "mm" and "yy". Example: "%m/%d/%Y" gives short "mm/dd/yyyy", long "mmm/dd/yyyy" and
// separator '/'.
qbDateFormatT SystemDateFormat() {
  qbDateFormatT format;
  format.ShortDateFormat = "dd.mm.yyyy";
  format.LongDateFormat = "dd.mmm.yyyy";
  format.DateSeparator = '.';
  UserLocaleT loc(LC_TIME_MASK);
  if (!loc) return format;
  std::string shortForm = FromStrftime(loc.Item(D_FMT));
  if (shortForm.find('d') == std::string::npos || shortForm.find("mm") == std::string::npos ||
      shortForm.find("yy") == std::string::npos)
    return format;
  format.ShortDateFormat = shortForm;
  format.LongDateFormat = LongDateFrom(shortForm);
  // The separator is the first character that is not a date letter: '-' for "yyyy-mm-dd".
  for (char c : shortForm)
    if (c != 'd' && c != 'm' && c != 'y') {
      format.DateSeparator = c;
      break;
    }
  // ABMON_1 to ABMON_12 are the abbreviated month names. A name that is empty, because it is
  // missing or not UTF-8, keeps the default.
  for (int i = 0; i < 12; ++i)
    if (std::string name = loc.Item(static_cast<nl_item>(ABMON_1 + i)); !name.empty())
      format.ShortMonthNames[static_cast<std::size_t>(i)] = name;
  return format;
}

CnvLocaleT UserLocaleFromEnvironment() {
  CnvLocaleT result;
  UserLocaleT loc(LC_NUMERIC_MASK | LC_TIME_MASK);
  if (!loc) return result;
  // Only a one-byte radix character is taken; a longer one leaves the default decimal separator.
  if (std::string radix = loc.Item(RADIXCHAR); radix.size() == 1) result.DecimalSeparator = radix[0];
  // The time separator: the first character between the fields of "%H:%M:%S".
  std::string timeFormat = loc.Item(T_FMT);
  // Looks for a '%' field followed by a non-letter, non-'%' character. "%H:%M:%S" gives ':'. "%T"
  // is too short to hold one, so the default stays.
  for (std::size_t i = 0; i + 1 < timeFormat.size(); ++i)
    if (timeFormat[i] == '%' && i + 2 < timeFormat.size() && timeFormat[i + 2] != '%' &&
        !std::isalpha(static_cast<unsigned char>(timeFormat[i + 2]))) {
      result.TimeSeparator = timeFormat[i + 2];
      break;
    }
  // These become empty when the locale has no such text or its text is not UTF-8.
  result.TimeAMString = loc.Item(AM_STR);
  result.TimePMString = loc.Item(PM_STR);
  return result;
}

qbDateT Today() {
  // Without an override, this is the local calendar date from localtime_r, with the month counted
  // from 1.
  if (TodayOverride()) return *TodayOverride();
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

void SetToday(std::optional<qbDateT> today) { TodayOverride() = today; }

// The year is placed in the hundred years that begin kTwoDigitYearWindow years before currentYear.
// Were the window 80 and currentYear 2024, start would be 1944: yy 50 gives 1950, and yy 30 gives
// 1930, which is before start, so it becomes 2030.
int ExpandTwoDigitYear(int yy, int currentYear) {
  int start = currentYear - kTwoDigitYearWindow;
  int year = start / 100 * 100 + yy;
  return year < start ? year + 100 : year;
}

// ---- Unit labels and values ---------------------------------------------------------

std::string AltiUnitStr(int unit) { return Label(kAlti, unit, Units().AltiUnit); }
std::string VarioUnitStr(int unit) { return Label(kVario, unit, Units().VarioUnit); }
std::string DistUnitStr(int unit) { return Label(kDist, unit, Units().DistUnit); }
std::string SpeedUnitStr(int unit) { return Label(kSpeed, unit, Units().SpeedUnit); }
std::string TempUnitStr(int unit) { return Label(kTemp, unit, Units().TempUnit); }

// The stored value is metres and is shown with no decimals in the chosen unit. 0 is hidden unless
// showZero is set.
std::string AltiToStr(int metres, bool withUnit, bool showZero, const CnvLocaleT &loc) {
  if (metres == 0 && !showZero) return {};
  const UnitT &u = Unit(kAlti, Units().AltiUnit);
  return WithUnit(FloatToLocalStr(0, ConvertUnit(u.display, metres), loc), withUnit, u);
}

// Converts back to metres with the parse code and rounds. Blank text gives 0, and anything after
// the first word is ignored.
int StrToAlti(std::string_view text, const CnvLocaleT &loc) {
  return RoundToInt(ConvertUnit(Unit(kAlti, Units().AltiUnit).parse, ReadUserNumber(text, loc)));
}

// Stricter than StrToAlti: the first word may hold only digits, at most one decimal mark ('.' or
// the locale's, turned into '.') and a sign as its first character. "1,5" with ',' as separator
// reads as 1.5; "12a", "-" and "1.2.3" give nullopt. A leading '+' is dropped before parsing, and
// the rounded metres must fit in an int.
std::optional<int> ReadAlti(std::string_view text, const CnvLocaleT &loc) {
  std::string word = ExtractWord(" \t", TrimStr(text), 0);
  std::size_t digits = 0, points = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char &c = word[i];
    if (std::isdigit(static_cast<unsigned char>(c)))
      ++digits;
    else if (c == '.' || c == loc.DecimalSeparator)
      c = '.', ++points;
    else if (!(i == 0 && (c == '-' || c == '+')))
      return std::nullopt;
  }
  if (digits == 0 || points > 1) return std::nullopt;
  const auto v = ParseFloatDot(word[0] == '+' ? std::string_view(word).substr(1) : std::string_view(word));
  if (!v) return std::nullopt;
  const double metres = std::nearbyint(ConvertUnit(Unit(kAlti, Units().AltiUnit).parse, *v));
  if (!(metres >= INT_MIN && metres <= INT_MAX)) return std::nullopt;
  return static_cast<int>(metres);
}

std::string VarioToStrDec(double tenths, int decimals, bool withUnit, bool showZero, const CnvLocaleT &loc) {
  if (tenths == 0 && !showZero) return {};
  const UnitT &u = Unit(kVario, Units().VarioUnit);
  return WithUnit(FloatToLocalStr(std::max(decimals, 0), ConvertUnit(u.display, tenths / 10), loc), withUnit, u);
}

// One decimal when the first vario unit is chosen, none otherwise.
std::string VarioToStr(double tenths, bool withUnit, bool showZero, const CnvLocaleT &loc) {
  return VarioToStrDec(tenths, Units().VarioUnit == 0 ? 1 : 0, withUnit, showZero, loc);
}

// Multiplied by 10 to give the stored tenths: "1.5" m/s gives 15.
double StrToVario(std::string_view text, const CnvLocaleT &loc) {
  return ConvertUnit(Unit(kVario, Units().VarioUnit).parse, ReadUserNumber(text, loc)) * 10;
}

// Metres are turned into kilometres before conversion and shown with one decimal: 12,500 m gives
// 12.5 in km.
std::string DistToStr(int metres, bool withUnit, bool showZero, const CnvLocaleT &loc) {
  if (metres == 0 && !showZero) return {};
  const UnitT &u = Unit(kDist, Units().DistUnit);
  return WithUnit(FloatToLocalStr(1, ConvertUnit(u.display, metres / 1000.0), loc), withUnit, u);
}

// The typed kilometres or miles are converted and multiplied by 1000 to give rounded metres.
int StrToDist(std::string_view text, const CnvLocaleT &loc) {
  return RoundToInt(ConvertUnit(Unit(kDist, Units().DistUnit).parse, ReadUserNumber(text, loc)) * 1000);
}

std::string SpeedToStrDec(double kmh, int decimals, bool withUnit, bool showZero, const CnvLocaleT &loc) {
  if (kmh == 0 && !showZero) return {};
  const UnitT &u = Unit(kSpeed, Units().SpeedUnit);
  return WithUnit(FloatToLocalStr(std::max(decimals, 0), ConvertUnit(u.display, kmh), loc), withUnit, u);
}

std::string SpeedToStr(double kmh, bool withUnit, bool showZero, const CnvLocaleT &loc) {
  return SpeedToStrDec(kmh, 1, withUnit, showZero, loc);
}

double StrToSpeed(std::string_view text, const CnvLocaleT &loc) {
  return ConvertUnit(Unit(kSpeed, Units().SpeedUnit).parse, ReadUserNumber(text, loc));
}

std::string TempToStr(int celsius, bool withUnit, bool showZero, const CnvLocaleT &loc) {
  if (celsius == 0 && !showZero) return {};
  const UnitT &u = Unit(kTemp, Units().TempUnit);
  return WithUnit(FloatToLocalStr(0, ConvertUnit(u.display, celsius), loc), withUnit, u);
}

// Empty only when both offset and drift are 0. A '+' is added only for a non-negative drift, since
// a negative one already prints its '-'. Feet use the same ConvertUnit code 1 as kAlti's display.
// Example, metres: offset 12, drift 0.5 gives "12 m +0.50 m/min" with the locale's decimal mark.
std::string AltiCorrToStr(double offset, double drift, const CnvLocaleT &loc) {
  if (offset == 0 && drift == 0) return {};
  const char *sign = drift >= 0 ? "+" : "";
  if (Units().AltiUnit == 1)
    return SafeFormat("%.0f ft %s%.3f ft/min", {ConvertUnit(1, offset), sign, ConvertUnit(1, drift)},
                      loc.DecimalSeparator);
  return SafeFormat("%.0f m %s%.2f m/min", {offset, sign, drift}, loc.DecimalSeparator);
}

std::string RatioToStr(double ratio, const CnvLocaleT &loc) {
  // A ratio of zero or below gives one blank, not an empty text.
  return ratio > 0 ? FloatToLocalStr(1, ratio, loc) : std::string(" ");
}

std::string FloatToDotStr(int decimals, double value) {
  // Negative decimals use %g, the shortest general form.
  return decimals < 0 ? SafeFormat("%g", {value}) : FormatFixedDot(value, decimals);
}

// ---- Positions ----------------------------------------------------------------------

std::string CoordToStr(bool isLon, bool showZero, double value) {
  return CoordInFormat(isLon, showZero, value, Units().CoordFormat);
}

std::string AxisCoordToStr(bool isLon, double value, int format, double step) {
  // Formats other than 0, 2 and 3 count as 1. The relative tolerance absorbs float error in steps
  // like 0.1. A step of 0 never satisfies the test and ends at the limit of 9 decimals; a NaN step
  // breaks at once with 0.
  if (format != 0 && format != 2 && format != 3) format = 1;
  // The last part's decimals that write every multiple of the step: 0.05
  // degrees give 2, 5 or 30 give 0; in minutes (seconds) for degrees and
  // minutes (and seconds).
  const double last = std::fabs(step) * (format == 2 ? 60 : format == 3 ? 3600 : 1);
  int decimals = 0;
  while (decimals < 9) {
    const double scaled = last * std::pow(10.0, decimals);
    if (!(std::fabs(scaled - std::round(scaled)) >= 1e-6 * scaled)) break;
    ++decimals;
  }
  return CoordInFormat(isLon, true, value, format, decimals);
}

std::string LonToStr(double lon) {
  // The grid format 0 becomes decimal degrees with a letter here, and a zero longitude is hidden.
  int format = Units().CoordFormat;
  return CoordInFormat(true, false, lon, format == 0 ? 1 : format);
}

std::string LatToStr(double lat) {
  int format = Units().CoordFormat;
  return CoordInFormat(false, false, lat, format == 0 ? 1 : format);
}

std::string LonToGridStr(double lon, const CnvLocaleT &loc) {
  double east = 0, north = 0;
  // The easting is computed at the grid's middle latitude. Another coordinate format, or a failed
  // conversion, falls back to degree text.
  if (Units().CoordFormat == 0 && WGStoCH(lon, kGridMidLat, east, north)) return FloatToLocalStr(3, east, loc);
  return LonToStr(lon);
}

std::string LatToGridStr(double lat, const CnvLocaleT &loc) {
  double east = 0, north = 0;
  if (Units().CoordFormat == 0 && WGStoCH(kGridMidLon, lat, east, north)) return FloatToLocalStr(3, north, loc);
  return LatToStr(lat);
}

double StrToCoord(std::string_view text, bool isLon, int &form, const CnvLocaleT &loc) {
  std::string s(text);
  // The locale's decimal mark is turned into '.' so that NumberAt, which reads only dots, can
  // parse the text.
  if (loc.DecimalSeparator != '.')
    for (char &c : s)
      if (c == loc.DecimalSeparator) c = '.';
  form = 0;
  // Blank text gives 0 with form 0.
  if (s.find_first_not_of(" \t") == std::string::npos) return 0;

  std::size_t end = 0;
  double lead = NumberAt(s, 0, end, true).value_or(0);
  std::size_t deg = s.find("\xC2\xB0");
  std::size_t min = s.find('\'');
  std::size_t sec = s.find('"');
  // "47°30'15"" is form 3, as is "47°30'15" (a digit after the minute mark). "47°30'" and "47° 30"
  // are form 2. Text without "°", or with "°" and nothing numeric after it, is form 1. deg + 2
  // steps past the two UTF-8 bytes of "°".
  if (deg != std::string::npos && min != std::string::npos && (sec != std::string::npos || DigitAfter(s, min + 1)))
    form = 3;
  else if (deg == std::string::npos || (min == std::string::npos && !DigitAfter(s, deg + 2)))
    form = 1;
  else
    form = 2;

  double value = lead;
  if (deg == std::string::npos) {
    // A number without a degree sign that lies in the grid range of its axis is taken as a grid
    // value (form 0) and returned as it is.
    bool inGrid = isLon ? lead >= kGridEastMin && lead <= kGridEastMax : lead >= kGridNorthMin && lead <= kGridNorthMax;
    if (inGrid) form = 0;
  } else if (form >= 2) {
    double d = lead, m = 0, sc = 0;
    std::size_t pos = end;
    m = NextNumber(s, pos).value_or(0);
    if (form == 3) sc = NextNumber(s, pos).value_or(0);
    ConvertDegFormat(d, m, sc, form, 1, -1);
    value = d;
  }

  std::vector<std::string> h = Hemispheres();
  // A west or south letter anywhere in the text, in any case, makes the value negative, whatever
  // its sign.
  if (UpperAscii(s).find(UpperAscii(isLon ? h[3] : h[1])) != std::string::npos) value = -std::fabs(value);
  return value;
}

namespace {

// A coordinate of one axis in degrees; a grid value is converted at the
// grid's middle of the other axis and stays as it is when that fails.
double StrToAxis(std::string_view text, bool isLon, const CnvLocaleT &loc) {
  int form = 0;
  double v = StrToCoord(text, isLon, form, loc);
  double lon = 0, lat = 0;
  // A grid value is converted with the other axis set to the grid's middle; if conversion fails,
  // the grid number itself is returned.
  if (form == 0 && CHtoWGS(isLon ? v : kGridMidEast, isLon ? kGridMidNorth : v, lon, lat)) return isLon ? lon : lat;
  return v;
}

}  // namespace

double StrToLon(std::string_view text, const CnvLocaleT &loc) { return StrToAxis(text, true, loc); }
double StrToLat(std::string_view text, const CnvLocaleT &loc) { return StrToAxis(text, false, loc); }

namespace {

bool IsDecimalMark(char c, const CnvLocaleT &loc) { return c == '.' || c == loc.DecimalSeparator; }

// Whether text is one coordinate in the forms ReadLon and ReadLat take.
bool IsCoordText(std::string_view text, bool isLon, const CnvLocaleT &loc) {
  // One trailing hemisphere letter is removed, but only when something comes before it. Example:
  // "47°30'N" leaves "47°30'". 47 is read and closed by "°", then 30 is read and closed by "'",
  // and the text is accepted. "47 30" fails because a second number follows an unmarked one.
  std::string s = TrimStr(text);
  // One hemisphere letter of the axis at the end.
  std::vector<std::string> letters = {isLon ? "E" : "N", isLon ? "W" : "S"};
  if (isLon) letters.push_back("O");
  const std::vector<std::string> h = Hemispheres();
  letters.push_back(UpperAscii(h[isLon ? 2 : 0]));
  letters.push_back(UpperAscii(h[isLon ? 3 : 1]));
  const std::string upper = UpperAscii(s);
  for (const std::string &l : letters) {
    if (l.empty()) continue;
    if (upper.size() > l.size() && upper.ends_with(l)) {
      s = TrimStr(std::string_view(s).substr(0, s.size() - l.size()));
      break;
    }
  }
  std::size_t at = 0;
  if (at < s.size() && (s[at] == '-' || s[at] == '+')) ++at;
  // Up to three numbers, each but the last closed by its own mark.
  static const char *const marks[] = {"\xC2\xB0", "'", "\""};
  int numbers = 0;
  bool open = false;  // the last number has no mark
  while (at < s.size()) {
    if (s[at] == ' ') {
      ++at;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(s[at])) || IsDecimalMark(s[at], loc)) {
      if (open || numbers == 3) return false;
      std::size_t digits = 0, points = 0;
      for (; at < s.size() && (std::isdigit(static_cast<unsigned char>(s[at])) || IsDecimalMark(s[at], loc)); ++at)
        std::isdigit(static_cast<unsigned char>(s[at])) ? ++digits : ++points;
      if (digits == 0 || points > 1) return false;
      ++numbers;
      open = true;
      continue;
    }
    // The mark expected after number k is marks[k - 1]. A stray letter before any number is
    // checked against "°" with no number open, so it fails.
    const std::string_view mark = marks[numbers == 0 ? 0 : numbers - 1];
    if (!open || std::string_view(s).substr(at, mark.size()) != mark) return false;
    at += mark.size();
    open = false;
  }
  return numbers > 0;
}

std::optional<double> ReadAxis(std::string_view text, bool isLon, const CnvLocaleT &loc) {
  // The syntax is checked first, then the degrees must lie within ±180 or ±90. NaN fails, because
  // the range test is negated.
  if (!IsCoordText(text, isLon, loc)) return std::nullopt;
  const double v = StrToAxis(text, isLon, loc);
  const double most = isLon ? 180 : 90;
  if (!(v >= -most && v <= most)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<double> ReadLon(std::string_view text, const CnvLocaleT &loc) { return ReadAxis(text, true, loc); }
std::optional<double> ReadLat(std::string_view text, const CnvLocaleT &loc) { return ReadAxis(text, false, loc); }

bool UtmStrToPosition(std::string_view text, double &lon, double &lat, const CnvLocaleT &loc) {
  const std::string s = TrimStr(text);
  // Expects "zone+band east north", such as "32T 500000 5300000": a zone of one or two digits
  // followed by a band letter.
  if (WordCount(" ", s) != 3) return false;
  const std::string zoneBand = ExtractWord(" ", s, 0);
  if (zoneBand.size() < 2 || zoneBand.size() > 3) return false;
  const std::string zoneText = zoneBand.substr(0, zoneBand.size() - 1);
  if (zoneText.find_first_not_of("0123456789") != std::string::npos) return false;
  const char band = zoneBand.back();
  auto metres = [&](int word) -> std::optional<double> {
    std::string t = ExtractWord(" ", s, word);
    for (char &c : t)
      if (c == loc.DecimalSeparator) c = '.';
    // A metre value must begin with a digit, so a signed value such as "-5" is rejected.
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return std::nullopt;
    return ParseFloatDot(t);
  };
  const auto east = metres(1), north = metres(2);
  if (!east || !north) return false;
  double wLon = 0, wLat = 0;
  if (!UTMtoWGS(*east, *north, static_cast<std::int32_t>(std::stoi(zoneText)), band, wLon, wLat)) return false;
  // The band letter names the latitude too: "32T 1 2" (T is 40 to 48 north)
  // lies at the equator and is no position of that text. A little slack
  // keeps a place on a band's edge, whose metres were rounded.
  static const std::string kBandLetters = "CDEFGHJKLMNPQRSTUVWX";
  const std::size_t index = kBandLetters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(band))));
  // Bands are 8 degrees from -80; T, at index 15, gives 40 to 48. The last letter, X, spans 12
  // degrees up to 84. A letter outside the list returns false.
  const double south = -80.0 + 8.0 * static_cast<double>(index), north8 = index == 19 ? 84.0 : south + 8.0;
  if (index == std::string::npos || wLat < south - 0.01 || wLat > north8 + 0.01) return false;
  lon = wLon;
  lat = wLat;
  return true;
}

std::string PositionToStr(bool showZero, double lon, double lat) {
  if (lon == 0 && lat == 0 && !showZero) return {};
  int format = Units().CoordFormat;
  // Format 0 writes both grid numbers. If the position lies outside the grid, it falls back to
  // decimal degrees (format 1).
  if (format == 0) {
    double east = 0, north = 0;
    if (WGStoCH(lon, lat, east, north))
      return CoordInFormat(true, showZero, east, 0) + ", " + CoordInFormat(false, showZero, north, 0);
    format = 1;
  } else if (format == 4) {
    double east = 0, north = 0;
    std::int32_t zone = 0;
    char band = 0;
    // UTM is written as zone, band and metres rounded to whole numbers, for example "32T 500000
    // 5300000".
    if (WGStoUTM(lon, lat, east, north, zone, band))
      return SafeFormat("%d%s %d %d", {zone, std::string(1, band), RoundToInt(east), RoundToInt(north)});
  }
  return CoordInFormat(true, showZero, lon, format) + ", " + CoordInFormat(false, showZero, lat, format);
}

bool StrToPosition(std::string_view text, double &lon, double &lat, const CnvLocaleT &loc) {
  // UTM text is tried first. Otherwise the text is split at its first comma, longitude before and
  // latitude after. The result is always true.
  if (UtmStrToPosition(text, lon, lat, loc)) return true;
  std::size_t comma = text.find(',');
  std::string_view first = text.substr(0, comma);
  std::string_view second = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  int lonForm = 0, latForm = 0;
  lon = StrToCoord(first, true, lonForm, loc);
  lat = StrToCoord(second, false, latForm, loc);
  // When the latitude part reads as a grid value, both numbers are converted together as one grid
  // position; if that fails, they stay grid numbers.
  if (latForm == 0) {
    double wLon = 0, wLat = 0;
    if (CHtoWGS(lon, lat, wLon, wLat)) {
      lon = wLon;
      lat = wLat;
    }
  }
  return true;
}

std::string PlaceToStr(std::string_view name, int elevation, int detail, double lon, double lat) {
  // The name, elevation (detail 1 or more) and position (detail 2 or more) are each cut to 40
  // characters. Empty parts, including a hidden zero elevation, are skipped, so no ", ," appears.
  std::string parts[3] = {Utf8Prefix(name, 40)};
  if (detail >= 1) parts[1] = Utf8Prefix(AltiToStr(elevation, false, false), 40);
  if (detail >= 2) parts[2] = Utf8Prefix(PositionToStr(false, lon, lat), 40);
  std::string out;
  for (const std::string &part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

// ---- Times and dates ----------------------------------------------------------------

namespace {

std::string ShortenTime(std::string s, bool full) {
  if (full) return s;
  // When not full, a leading "0:" and then one leading '0' are dropped: "0:05:30" becomes "5:30",
  // and "01:20:00" becomes "1:20:00".
  if (s.compare(0, 2, "0:") == 0) s.erase(0, 2);
  if (s.compare(0, 1, "0") == 0) s.erase(0, 1);
  return s;
}

}  // namespace

std::string DayTimeToStr(int secs, bool full) {
  // Zero and negative times give an empty text.
  if (secs <= 0) return {};
  return ShortenTime(SecToTimeStr(secs, true), full);
}

std::string DayTimeToStrDays(int secs, bool full) {
  // Only 0 gives an empty text here; negative values are passed on.
  if (secs == 0) return {};
  return ShortenTime(SecToTimeStrDays(secs, true), full);
}

std::string DurationToStr(int secs, bool full) {
  std::string time = DayTimeToStr(secs, full);
  // Durations of a day or more are prefixed with their whole days, as in "1+".
  if (secs > 86399) return SafeFormat("%d+%s", {secs / 86400, time});
  return time;
}

int TimeInputToSecs(std::string_view text, const CnvLocaleT &loc) {
  std::string t = TrimStr(text);
  if (t.empty()) return 0;
  // '.', ',' and blanks all become ':'. One number counts as minutes, so "5" becomes "0:5:00"; two
  // numbers are hours and minutes, so "1.30" becomes "1:30:00". Empty text gives 0.
  t = ReplaceChars(t, "., ", ':');
  auto colons = std::count(t.begin(), t.end(), ':');
  if (colons == 0)
    t = "0:" + t + ":00";
  else if (colons == 1)
    t += ":00";
  return TimeStrToSec(t, loc);
}

std::string FlDateToStr(std::string_view stored, const qbDateFormatT &format, const qbDateT &today) {
  if (stored.empty()) return {};
  // The stored text is "yyyy.mm.dd". A missing part, or one outside 1 to 9999, is taken from
  // today: "2024.3" gets today's day. A combination that is not a real date gives an empty text.
  int parts[3] = {today.Year, today.Month, today.Day};
  for (int i = 0; i < 3; ++i) {
    std::string piece = ExtractWord(".", stored, i);
    if (auto v = ParseIntDot(piece); v && *v > 0 && *v <= 9999) parts[i] = static_cast<int>(*v);
  }
  if (!ValidDate(parts[0], parts[1], parts[2])) return {};
  return FormatDate(format.ShortDateFormat, parts[0], parts[1], parts[2], format);
}

std::string StrToFlDate(std::string_view text, const qbDateFormatT &format, const qbDateT &today) {
  // The numbers of the text, with the count of their digits.
  std::vector<std::pair<int, std::size_t>> numbers;
  for (std::size_t i = 0; i < text.size();) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    // More than three numbers, or one longer than four digits, cannot be a date, so the text is
    // rejected. Any non-digit acts as a separator.
    if (i - start > 4 || numbers.size() == 3) return {};
    numbers.push_back({static_cast<int>(*ParseIntDot(text.substr(start, i - start))), i - start});
  }
  if (numbers.size() < 2) return {};
  // The order of day, month and year in the short date format.
  std::string order;
  for (char c : format.ShortDateFormat) {
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
  }
  // The order comes from the first d, m and y of the short format; a format that lacks one of them
  // falls back to day, month, year.
  if (order.size() != 3) order = "dmy";
  // With two numbers they are day and month in the format's order, and the year is today's.
  if (numbers.size() == 2) order.erase(order.find('y'), 1);
  int y = today.Year, m = 0, d = 0;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    auto [value, digits] = numbers[k];
    if (order[k] == 'd') d = value;
    if (order[k] == 'm') m = value;
    // A year of one or two digits is expanded by ExpandTwoDigitYear. Example with "dd.mm.yyyy":
    // "5/3/24" gives day 5, month 3 and year 24 expanded, stored as "yyyy.03.05".
    if (order[k] == 'y') y = digits <= 2 ? ExpandTwoDigitYear(value, today.Year) : value;
  }
  if (!ValidDate(y, m, d)) return {};
  return SafeFormat("%.4d.%.2d.%.2d", {y, m, d});
}

// ---- Value converters -----------------------------------------------------------------

std::string VariantPlainText(const qbVariantT &value) {
  // Numbers are written with a dot whatever the locale, booleans as "True" or "False", and an
  // empty variant gives an empty text.
  if (const auto *i = std::get_if<long long>(&value)) return IntToStrDot(*i);
  if (const auto *d = std::get_if<double>(&value)) return FloatToStrDot(*d);
  if (const auto *b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  if (const auto *s = std::get_if<std::string>(&value)) return *s;
  return {};
}

void qbConverterT::FieldToText(const std::function<qbVariantT()> &fieldValue, std::string &text) const {
  // A missing fieldValue counts as an empty variant, so the text is cleared.
  VariantToText(fieldValue ? fieldValue() : qbVariantT(), text);
}

void qbConverterT::VariantToText(const qbVariantT &value, std::string &text) const {
  if (std::holds_alternative<std::monostate>(value))
    text.clear();
  else
    text = ToText ? ToText(value) : VariantPlainText(value);
}

void qbConverterT::TextToVariant(const std::string &text, qbVariantT &value) const {
  // Without FromText, the value becomes an empty variant.
  value = FromText ? FromText(text) : qbVariantT();
}

// The value is limited to the int range before it is written.
const qbConverterT cnvInteger([](const qbVariantT &v) { return IntegerToStr(ClampInt(VarToInt(v))); },
                              [](const std::string &t) { return qbVariantT(static_cast<long long>(StrToInteger(t))); });

// A string is judged by TextSaysTrue and any other value by being non-zero. The output is
// lowercase, unlike VariantPlainText's "True" and "False".
const qbConverterT cnvBoolean(
    [](const qbVariantT &v) {
      const auto *s = std::get_if<std::string>(&v);
      bool b = s ? TextSaysTrue(*s) : VarToInt(v) != 0;
      return std::string(b ? "true" : "false");
    },
    [](const std::string &t) { return qbVariantT(TextSaysTrue(t)); });

const qbConverterT cnvText([](const qbVariantT &v) { return VariantPlainText(v); },
                           [](const std::string &t) { return qbVariantT(t); });

// The altitude, vario and distance converters pass showZero as false, so a stored 0 shows as empty
// text.
const qbConverterT cnvAlti([](const qbVariantT &v) { return AltiToStr(ClampInt(VarToInt(v)), false, false); },
                           [](const std::string &t) { return qbVariantT(static_cast<long long>(StrToAlti(t))); });

const qbConverterT cnvVario([](const qbVariantT &v) { return VarioToStr(VarToFloat(v), false, false); },
                            [](const std::string &t) { return qbVariantT(StrToVario(t)); });

const qbConverterT cnvDist([](const qbVariantT &v) { return DistToStr(ClampInt(VarToInt(v)), false, false); },
                           [](const std::string &t) { return qbVariantT(static_cast<long long>(StrToDist(t))); });

const qbConverterT cnvDate([](const qbVariantT &v) { return FlDateToStr(VariantPlainText(v)); },
                           [](const std::string &t) { return qbVariantT(StrToFlDate(t)); });

// The stored time text is read by TimeStrToSec and shown in full. Typed input goes through
// TimeInputToSecs and is stored again as full time text.
const qbConverterT cnvTime([](const qbVariantT &v) { return DayTimeToStr(TimeStrToSec(VariantPlainText(v)), true); },
                           [](const std::string &t) { return qbVariantT(SecToTimeStr(TimeInputToSecs(t), true)); });

// The stored value is seconds, shown in full with a day prefix when it reaches a day.
const qbConverterT cnvDuration([](const qbVariantT &v) { return DurationToStr(ClampInt(VarToInt(v)), true); },
                               [](const std::string &t) {
                                 return qbVariantT(static_cast<long long>(TimeInputToSecs(t)));
                               });
