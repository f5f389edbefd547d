// Small helpers shared by the waypoint and airspace file formats: the
// decoding of single-byte texts, the split of a text into numbered lines,
// and locale-free numbers in the forms these files use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text of a file as UTF-8: without a UTF-8 byte order mark; kept as it
// is when it is well-formed UTF-8, else read as code page 1252.
std::string DecodeFileText(std::string_view bytes);

// Code page 1252 bytes as UTF-8 (the five unassigned bytes as the
// characters of their value).
std::string Cp1252ToUtf8(std::string_view s);
// UTF-8 as code page 1252; a character the code page lacks becomes "?".
std::string Utf8ToCp1252(std::string_view s);

// FoldAccents (at most maxLen characters) of a UTF-8 text, done on its code
// page 1252 form: "Zürich" gives "Zurich".
std::string FoldAccentsUtf8(std::string_view s, int maxLen);

// One line of a text: its 1-based number and its bytes without the line end.
struct TextLineT {
  std::size_t number;
  std::string_view text;
};
// The lines of text, split at CR LF, LF or a lone CR; a last line without
// line end counts, an empty text has no line.
std::vector<TextLineT> SplitTextLines(std::string_view text);

// "%g" with up to 15 significant digits and "." as decimal point:
// 7.5 gives "7.5", 47.0140000000001 gives "47.014", 1e-05 gives "1e-05".
std::string FloatToG15(double v);

// v rounded half away from zero to an int, clamped to the int range (NaN
// gives 0).
int RoundToIntClamped(double v);

// Whether lon and lat are finite and within -180..180 and -90..90.
bool IsWgsPosition(double lon, double lat);

// ASCII case-insensitive comparison.
bool SameTextAscii(std::string_view a, std::string_view b);
