// Plain conversions without state: number texts, physical units by code,
// the degree formats of angles, and time texts.
//
// Texts are UTF-8 (the degree sign is U+00B0). The routines that the user's
// locale shapes take a CnvLocaleT; by default the process-wide record that
// start-up fills (SetCnvLocale), so tests can pass their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The parts of the user's locale that number, angle and time texts use.
struct CnvLocaleT {
  char DecimalSeparator = '.';
  char TimeSeparator = ':';
  std::string TimeAMString = "AM";  // morning marker; may be empty
  std::string TimePMString = "PM";  // afternoon marker; may be empty
};

// The process-wide locale record (".", ":", "AM", "PM" until set).
const CnvLocaleT &GetCnvLocale();
void SetCnvLocale(const CnvLocaleT &Loc);

// ---- Number texts ----------------------------------------------------------

// Upper-case hexadecimal text of the 32-bit pattern of Value with at least
// Digits digits (Digits clamped to 1..8): (255, 4) gives "00FF", -1 "FFFFFFFF".
std::string IntToHexStr(std::int32_t Value, int Digits);

// Decimal text.
std::string IntegerToStr(std::int32_t Value);

// Fixed-point text with abs(Decimals) decimals and the locale's decimal
// separator; for Decimals < 0 trailing zeros are dropped down to one
// decimal: (-3, 2.5) gives "2.5", (-3, 2) gives "2.0".
std::string FloatToLocalStr(int Decimals, double X, const CnvLocaleT &Loc = GetCnvLocale());

// The hexadecimal digits 0-9, A-F (either case) of Text read base 16, every
// other character skipped ("3F\r\n" gives 63, "" gives 0); wraps at 32 bits.
std::int32_t HexStrToInt(std::string_view Text);

// The decimal integer at the start of Text after blanks and an optional
// sign ("12", " -7", "30 PM" gives 30). 0 when there is none or it does not
// fit in 32 bits.
std::int32_t StrToInteger(std::string_view Text);

// The number at the start of Text, written with the locale's decimal
// separator or "." (" 2,5" with a "," locale gives 2.5, "1.5e3m" 1500).
// 0 when Text does not begin with a number.
double StrToDouble(std::string_view Text, const CnvLocaleT &Loc = GetCnvLocale());

// "1.2.3": Third 1, Second 2, First 3. Each part is read with StrToInteger;
// a missing part is 0, and a text without "." gives 0 for all three.
void ParseDottedTriple(std::string_view Text, std::int32_t &Third, std::int32_t &Second, std::int32_t &First);

// ---- Physical units --------------------------------------------------------

// Value converted by Code: 1 m->ft, 2 ft->m, 3/8 km->mi (km/h->mph), 4/9
// back, 5 m/s->ft/min, 6 back, 7 hPa->mmHg, 10/17 km->NM (km/h->kts), 11/18
// back, 12 C->F, 13 F->C, 14 mmHg->hPa, 15 hPa->inHg, 16 inHg->hPa. Any other
// code returns Value unchanged.
double ConvertUnit(std::uint8_t Code, double Value);

// ---- Angles ----------------------------------------------------------------
// Degree formats: 0 a plain number, 1 decimal degrees, 2 degrees and decimal
// minutes, 3 degrees, minutes and decimal seconds.

// Default decimals of a degree format: 6, 6, 4, 2 for 0..3 (6 for others).
int DefaultDegDecimals(int Format);

// Converts the angle (Deg, Min, Sec) from SrcFmt to DstFmt in place. The
// last part is rounded to Decimals (the source format's default when < 0),
// and a part that reaches 60 carries into the next (46.9999999 to format 2
// with 4 decimals gives 47, 0). The sign stays on Deg (-0.0 for angles
// between -1 and 0); Min and Sec stay positive.
void ConvertDegFormat(double &Deg, double &Min, double &Sec, int SrcFmt, int DstFmt, int Decimals);

// Value (decimal degrees) as text in Format with Decimals (the format's
// default when < 0), at most 30 characters: format 1 "46.508333°" (no sign
// or point at 0 decimals: "47"), format 2 "-8°30.00'", format 3
// "46°30'30.00\"", other formats "46.5°". Negative angles keep their "-"
// even when the whole degrees are 0 ("-0°30.00'").
std::string DegToStr(int Format, int Decimals, double Value, const CnvLocaleT &Loc = GetCnvLocale());

// Decimal degrees of an angle text in Format ("46°30.5'" in format 2 gives
// 46.508333). Format 1 reads the number before "°"; formats 2 and 3 the
// degrees before "°" (or the first "." when there is none), the minutes
// before "'" (format 3 also before "."), the seconds before the double
// quote; a part whose mark is missing or first takes the rest of the text.
// Other formats read the whole text. Unreadable parts count 0.
double StrToDeg(std::string_view Text, int Format, const CnvLocaleT &Loc = GetCnvLocale());

// ---- Time texts (seconds are whole; a day is 86400 s) -------------------

// Secs modulo one day (sign kept) as "h:mm:ss", or without seconds as
// hours, "h" and two-digit minutes ("1h01"), the minutes rounded to the nearest minute
// (halves to the even minute) and carried into the hours (3599 s gives
// "1h00", never "0h60"). A negative value gets a leading "-".
std::string SecToTimeStr(std::int32_t Secs, bool WithSeconds);

// SecToTimeStr without seconds, with ":" for the "h" ("1:01").
std::string SecToHourMinStr(std::int32_t Secs);

// SecToTimeStr followed, when abs(Secs) >= 86400, by the whole days with
// their sign: 90061 gives "1:01:01+1", -90061 "-1:01:01-1".
std::string SecToTimeStrDays(std::int32_t Secs, bool WithSeconds);

// Minutes (a float) as "h:mm:ss" (seconds = round(abs(Minutes) x 60)) or
// as "1h01" (the seconds dropped), "-" in front of a negative
// value, written into Buf of BufSize bytes (cut to fit). Returns Buf.
char *MinToTimeStrP(bool WithSeconds, char *Buf, std::size_t BufSize, double Minutes);

// Seconds of a time text "h:mm:ss", "h:mm" (upper-cased; the locale's time
// separator reads as ":"): hours before the first ":" (none without ":"),
// minutes up to the second ":", seconds the two characters behind it;
// unreadable parts count 0. With the locale's afternoon marker in the text
// 1 to 11 o'clock become 13 to 23 ("12 PM" is noon); with the morning
// marker 12 o'clock becomes 0 ("12 AM" is midnight). An empty marker never
// matches. "1:02:03" gives 3723, "2:00:00 PM" 50400, "12" 0.
std::int32_t TimeStrToSec(std::string_view Text, const CnvLocaleT &Loc = GetCnvLocale());

// TimeStrToSec / 60.
double TimeStrToMin(std::string_view Text, const CnvLocaleT &Loc = GetCnvLocale());
