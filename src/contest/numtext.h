// Locale-free number texts of the contest tool: what the tool writes into
// IGC lines, the claim URL and its settings never follows the process locale.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// The whole number as "%d" writes it ("-12", "0").
std::string IntText(long long value);

// The whole number as "%0<width>d" writes it: zero-padded to at least `width`
// characters, the sign counting as one of them (PadInt(-5, 3) = "-05").
std::string PadInt(long long value, int width);

// The number as "%X" writes it: upper-case hexadecimal, no leading zeros.
std::string HexUpper(std::uint32_t value);

// Reads a whole number the way "%d" does: leading blanks are skipped, then an
// optional sign and digits. Empty when no digit follows; `used` (when given)
// receives the number of characters consumed.
std::optional<long long> ParseLeadingInt(std::string_view text, std::size_t *used = nullptr);

// Reads exactly `count` whole numbers separated by blanks ("10 10 300 300").
// Empty when the text holds fewer numbers or anything but blanks between them.
std::optional<std::vector<int>> ParseIntList(std::string_view text, std::size_t count);

// The value of a fixed-width numeric field of a record ("00474", "-0012"): an
// optional sign and the digits that follow it; 0 when the field starts with
// neither a sign nor a digit. Never reads past the field.
long FieldInt(std::string_view field);

// `text` with its first "%s" or "%d" replaced by `value` (unchanged when it
// has neither). Used to fill the tool's message texts after translation.
std::string FillPlaceholder(std::string text, std::string_view value);

}  // namespace hm
