// Locale-free numbers: every number in a file, SQL text, XML, IGC record,
// protocol or setting is written and read with "." as the decimal point,
// whatever the process locale says. Display texts in the user's format are
// made elsewhere from an explicit locale record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Shortest text that reads back to exactly v ("1.5", "0.1", "-3", "1e+300").
// NaN gives "nan", infinities "inf" and "-inf".
std::string FloatToStrDot(double v);

// v with exactly `decimals` digits after the point (clamped to 0..17; 0
// gives no point), rounded to nearest from the exact binary value, ties to
// even ("-1.2" for -1.25 with 1 decimal); a negative value that rounds to
// zero is written without its sign.
std::string FormatFixedDot(double v, int decimals);

// Decimal text of an integer.
std::string IntToStrDot(long long v);

// Reads a decimal number ("12", "-1.5", "+3.", ".25", "1e-3"); leading and
// trailing blanks and tabs are allowed, anything else makes the text invalid.
// Empty result: not a number, out of range, or empty.
std::optional<double> ParseFloatDot(std::string_view text);
std::optional<long long> ParseIntDot(std::string_view text);

// The same, with a default for invalid texts.
double StrToFloatDotDef(std::string_view text, double def);
long long StrToIntDotDef(std::string_view text, long long def);
