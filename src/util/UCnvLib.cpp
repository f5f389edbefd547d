#include "util/UCnvLib.h"

#include "util/UNumText.h"
#include "util/UStrLib.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

CnvLocaleT &ProcessLocale() {
  static CnvLocaleT loc;
  return loc;
}

constexpr std::string_view kDegreeSign = "\xC2\xB0";  // U+00B0 in UTF-8
constexpr std::int64_t kDaySecs = 86400;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string WithSeparator(std::string s, char DecimalSeparator) {
  if (DecimalSeparator != '.') std::replace(s.begin(), s.end(), '.', DecimalSeparator);
  return s;
}

// Cuts a UTF-8 text to at most MaxChars characters without splitting one.
std::string CutChars(std::string s, std::size_t MaxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (++chars > MaxChars) {
      s.resize(i);
      break;
    }
  }
  return s;
}

// The integer part padded with zeros to at least two digits ("5.50" -> "05.50").
std::string PadTwoDigits(std::string s) {
  std::size_t intDigits = std::min(s.find('.'), s.size());
  if (intDigits < 2) s.insert(0, 2 - intDigits, '0');
  return s;
}

// Rounds Value to Decimals and moves whole multiples of 60 into Next
// (59.99999 at 4 decimals becomes 0 with Next + 1; 75 becomes 15, Next + 1).
void RoundAndCarry(double &Value, double &Next, int Decimals) {
  Value = RoundToDecimals(Decimals, Value);
  if (Value >= 60) {
    double carry = std::floor(Value / 60);
    Value = RoundToDecimals(Decimals, Value - carry * 60);
    Next += carry;
  }
}

void RoundParts(double &Deg, double &Min, double &Sec, int SecDecimals, int MinDecimals) {
  RoundAndCarry(Sec, Min, SecDecimals);
  RoundAndCarry(Min, Deg, MinDecimals);
}

// Cuts the next part off the front of Rest: the text before Mark (or before
// Alt when Mark does not occur and Alt is given). A mark that is missing or
// stands first leaves the whole rest as the part.
std::string_view TakePart(std::string_view &Rest, std::string_view Mark, std::string_view Alt = {}) {
  std::size_t pos = Rest.find(Mark);
  std::size_t len = Mark.size();
  if (pos == std::string_view::npos && !Alt.empty()) {
    pos = Rest.find(Alt);
    len = Alt.size();
  }
  std::string_view part;
  if (pos == std::string_view::npos || pos == 0) {
    part = Rest;
    Rest = {};
  } else {
    part = Rest.substr(0, pos);
    Rest.remove_prefix(pos + len);
  }
  return part;
}

std::string TwoDigits(std::int64_t v) {
  std::string s = IntToStrDot(v);
  return s.size() < 2 ? "0" + s : s;
}

// "h:mm:ss" of a non-negative second count.
std::string HourMinSec(std::int64_t secs) {
  return IntToStrDot(secs / 3600) + ":" + TwoDigits(secs / 60 % 60) + ":" + TwoDigits(secs % 60);
}

}  // namespace

const CnvLocaleT &GetCnvLocale() { return ProcessLocale(); }
void SetCnvLocale(const CnvLocaleT &Loc) { ProcessLocale() = Loc; }

// ---- Number texts ----------------------------------------------------------

std::string IntToHexStr(std::int32_t Value, int Digits) {
  Digits = std::clamp(Digits, 1, 8);
  std::uint32_t u = static_cast<std::uint32_t>(Value);
  std::string s;
  do {
    s.insert(s.begin(), "0123456789ABCDEF"[u & 0xF]);
    u >>= 4;
  } while (u != 0);
  if (s.size() < static_cast<std::size_t>(Digits)) s.insert(0, static_cast<std::size_t>(Digits) - s.size(), '0');
  return s;
}

std::string IntegerToStr(std::int32_t Value) { return IntToStrDot(Value); }

std::string FloatToLocalStr(int Decimals, double X, const CnvLocaleT &Loc) {
  std::string s = FormatFixedDot(X, std::abs(Decimals));
  if (Decimals < 0) {
    std::size_t dot = s.find('.');
    if (dot != std::string::npos) {
      std::size_t last = s.find_last_not_of('0');
      s.resize(std::max(last, dot + 1) + 1);  // keep at least one decimal
    }
  }
  return WithSeparator(std::move(s), Loc.DecimalSeparator);
}

std::int32_t HexStrToInt(std::string_view Text) {
  std::uint32_t v = 0;
  for (char c : Text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else continue;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return static_cast<std::int32_t>(v);
}

std::int32_t StrToInteger(std::string_view Text) {
  std::size_t i = 0;
  while (i < Text.size() && IsBlank(Text[i])) ++i;
  bool neg = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) neg = Text[i++] == '-';
  std::size_t start = i;
  std::int64_t v = 0;
  while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') {
    v = v * 10 + (Text[i++] - '0');
    if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return 0;  // does not fit
  }
  if (i == start) return 0;
  if (neg) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(v);
}

double StrToDouble(std::string_view Text, const CnvLocaleT &Loc) {
  std::string t(Text);
  if (Loc.DecimalSeparator != '.') std::replace(t.begin(), t.end(), Loc.DecimalSeparator, '.');
  std::size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) ++i;
  if (i < t.size() && t[i] == '+') ++i;  // from_chars takes "-" but not "+"
  // The longest prefix of the form -ddd.ddde-dd; "inf", "nan" and hex
  // numbers are no numbers here.
  std::size_t start = i, j = i;
  if (j < t.size() && t[j] == '-') ++j;
  std::size_t digits = 0;
  while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j, ++digits;
  if (j < t.size() && t[j] == '.') {
    ++j;
    while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j, ++digits;
  }
  if (digits == 0) return 0;
  if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    if (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) {
      while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k;
      j = k;
    }
  }
  double v = 0;
  auto res = std::from_chars(t.data() + start, t.data() + j, v, std::chars_format::general);
  if (res.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

void ParseDottedTriple(std::string_view Text, std::int32_t &Third, std::int32_t &Second, std::int32_t &First) {
  Third = Second = First = 0;
  std::size_t p1 = Text.find('.');
  if (p1 == std::string_view::npos) return;
  std::size_t p2 = Text.find('.', p1 + 1);
  Third = StrToInteger(Text.substr(0, p1));
  Second = StrToInteger(Text.substr(p1 + 1, p2 == std::string_view::npos ? std::string_view::npos : p2 - p1 - 1));
  if (p2 != std::string_view::npos) First = StrToInteger(Text.substr(p2 + 1));
}

// ---- Physical units --------------------------------------------------------

double ConvertUnit(std::uint8_t Code, double Value) {
  switch (Code) {
    case 1: return Value / 0.3048;
    case 2: return Value * 0.3048;
    case 3:
    case 8: return Value / 1.609344;
    case 4:
    case 9: return Value * 1.609344;
    case 5: return Value / 0.00508;
    case 6: return Value * 0.00508;
    case 7: return Value / 1.333224;
    case 10:
    case 17: return Value / 1.852;
    case 11:
    case 18: return Value * 1.852;
    case 12: return Value * 1.8 + 32;
    case 13: return (Value - 32) / 1.8;
    case 14: return Value * 1.333224;
    case 15: return Value / 1.333224 / 25.4;
    case 16: return Value * 1.333224 * 25.4;
    default: return Value;
  }
}

// ---- Angles ----------------------------------------------------------------

int DefaultDegDecimals(int Format) {
  switch (Format) {
    case 2: return 4;
    case 3: return 2;
    default: return 6;
  }
}

void ConvertDegFormat(double &Deg, double &Min, double &Sec, int SrcFmt, int DstFmt, int Decimals) {
  if (Decimals < 0) Decimals = DefaultDegDecimals(SrcFmt);
  // The sign of -0.0 counts too, so "-0°30'" stays west or south.
  const double sign = std::signbit(Deg) ? -1.0 : 1.0;
  Deg = std::fabs(Deg);

  double e;
  switch (SrcFmt) {
    case 1: e = Deg; break;
    case 2:
      Sec = 0;
      RoundParts(Deg, Min, Sec, 0, Decimals);
      e = Deg + Min / 60;
      break;
    case 3:
      RoundParts(Deg, Min, Sec, Decimals, 0);
      e = Deg + Min / 60 + Sec / 3600;
      break;
    default: e = Deg; break;
  }

  switch (DstFmt) {
    case 1:
      Deg = e;
      Min = Sec = 0;
      break;
    case 2:
      Deg = std::trunc(e);
      Min = (e - Deg) * 60;
      Sec = 0;
      RoundParts(Deg, Min, Sec, 0, Decimals);
      break;
    case 3: {
      Deg = std::trunc(e);
      double m = (e - Deg) * 60;
      Min = std::trunc(m);
      Sec = (m - Min) * 60;
      RoundParts(Deg, Min, Sec, Decimals, 0);
      break;
    }
    default: break;
  }
  Deg *= sign;
}

std::string DegToStr(int Format, int Decimals, double Value, const CnvLocaleT &Loc) {
  if (Decimals < 0) Decimals = DefaultDegDecimals(Format);
  double deg = Value, min = 0, sec = 0;
  ConvertDegFormat(deg, min, sec, 1, Format, Decimals);
  const char sep = Loc.DecimalSeparator;
  // Whole degrees with the sign of the angle: -0.5 in format 2 is "-0°30'".
  auto degreeText = [&] {
    bool negative = std::signbit(deg) && (deg != 0 || min != 0 || sec != 0);
    return (negative ? "-" : "") + FormatFixedDot(std::fabs(deg), 0) + std::string(kDegreeSign);
  };
  std::string s;
  switch (Format) {
    case 1:
      // At 0 decimals the text is the bare whole number ("47").
      s = WithSeparator(FormatFixedDot(deg, Decimals), sep);
      if (Decimals > 0) s += kDegreeSign;
      break;
    case 2: s = degreeText() + WithSeparator(PadTwoDigits(FormatFixedDot(min, Decimals)), sep) + "'"; break;
    case 3:
      s = degreeText() + PadTwoDigits(FormatFixedDot(min, 0)) + "'" +
          WithSeparator(PadTwoDigits(FormatFixedDot(sec, Decimals)), sep) + "\"";
      break;
    default: {
      // One optional decimal: "46.5°", "47°".
      std::string v = FormatFixedDot(deg, 1);
      if (v.size() >= 2 && v.compare(v.size() - 2, 2, ".0") == 0) v.resize(v.size() - 2);
      s = WithSeparator(v, sep) + std::string(kDegreeSign);
      break;
    }
  }
  return CutChars(std::move(s), 30);
}

double StrToDeg(std::string_view Text, int Format, const CnvLocaleT &Loc) {
  double deg = 0, min = 0, sec = 0;
  std::string_view rest = Text;
  switch (Format) {
    case 1: deg = StrToDouble(TakePart(rest, kDegreeSign), Loc); break;
    case 2:
    case 3: {
      // Without a degree sign the degrees end at the first ".".
      deg = StrToDouble(rest.find(kDegreeSign) != std::string_view::npos ? TakePart(rest, kDegreeSign)
                                                                          : TakePart(rest, "."),
                        Loc);
      if (Format == 2) {
        min = StrToDouble(TakePart(rest, "'"), Loc);
      } else {
        min = StrToDouble(TakePart(rest, "'", "."), Loc);
        sec = StrToDouble(TakePart(rest, "\""), Loc);
      }
      break;
    }
    default: return StrToDouble(Text, Loc);
  }
  ConvertDegFormat(deg, min, sec, Format, 1, -1);
  return deg;
}

// ---- Time texts ------------------------------------------------------------

std::string SecToTimeStr(std::int32_t Secs, bool WithSeconds) {
  std::int64_t s = Secs % kDaySecs;
  std::string r = s < 0 ? "-" : "";
  s = s < 0 ? -s : s;
  if (WithSeconds) return r + HourMinSec(s);
  // Round to whole minutes, a half to the even minute, before splitting into
  // hours and minutes, so 3599 s is "1h00" and never "0h60".
  std::int64_t mins = s / 60, rem = s % 60;
  if (rem > 30 || (rem == 30 && mins % 2 != 0)) ++mins;
  return r + IntToStrDot(mins / 60) + "h" + TwoDigits(mins % 60);
}

std::string SecToHourMinStr(std::int32_t Secs) {
  std::string s = SecToTimeStr(Secs, false);
  std::replace(s.begin(), s.end(), 'h', ':');
  return s;
}

std::string SecToTimeStrDays(std::int32_t Secs, bool WithSeconds) {
  std::string s = SecToTimeStr(Secs, WithSeconds);
  std::int64_t secs = Secs;
  if (std::llabs(secs) >= kDaySecs) {
    std::int64_t days = secs / kDaySecs;  // truncated toward 0
    s += (days > 0 ? "+" : "") + IntToStrDot(days);
  }
  return s;
}

char *MinToTimeStrP(bool WithSeconds, char *Buf, std::size_t BufSize, double Minutes) {
  if (!Buf || BufSize == 0) return Buf;
  double a = std::fabs(Minutes) * 60;
  // Seconds beyond what 64 bits hold are no time a flight has; write 0.
  std::int64_t secs = std::isfinite(a) && a < 9.0e15 ? static_cast<std::int64_t>(std::nearbyint(a)) : 0;
  std::string s = Minutes < 0 ? "-" : "";
  if (WithSeconds) s += HourMinSec(secs);
  else s += IntToStrDot(secs / 3600) + "h" + TwoDigits(secs / 60 % 60);
  std::size_t n = std::min(s.size(), BufSize - 1);
  std::memcpy(Buf, s.data(), n);
  Buf[n] = '\0';
  return Buf;
}

std::int32_t TimeStrToSec(std::string_view Text, const CnvLocaleT &Loc) {
  std::string t = UpperAscii(Text);
  if (Loc.TimeSeparator != '\0' && Loc.TimeSeparator != ':') std::replace(t.begin(), t.end(), Loc.TimeSeparator, ':');
  std::size_t c1 = t.find(':');
  if (c1 == std::string::npos) return 0;  // no hours, no minutes: "12" is 0
  std::string_view v(t);
  std::int64_t hours = StrToInteger(TrimStr(v.substr(0, c1)));
  std::size_t c2 = v.find(':', c1 + 1);
  std::int64_t mins = StrToInteger(v.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1));
  std::int64_t secs = c2 == std::string_view::npos ? 0 : StrToInteger(v.substr(c2 + 1, 2));

  // 12-hour texts: "2:00 PM" is 14:00, "12:30 PM" stays 12:30, "12:30 AM" is
  // 0:30. An empty marker (24-hour locales) never matches.
  auto contains = [&](const std::string &marker) {
    return !marker.empty() && t.find(UpperAscii(marker)) != std::string::npos;
  };
  if (contains(Loc.TimePMString)) {
    if (hours < 12) hours += 12;
  } else if (contains(Loc.TimeAMString)) {
    if (hours == 12) hours = 0;
  }
  std::int64_t total = (hours * 60 + mins) * 60 + secs;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

double TimeStrToMin(std::string_view Text, const CnvLocaleT &Loc) { return TimeStrToSec(Text, Loc) / 60.0; }
