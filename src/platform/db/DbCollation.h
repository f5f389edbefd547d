// Orders of texts that the log book sorts other than byte by byte.
#pragma once

#include <optional>
#include <string_view>

namespace db {

// Name of the collation that orders "h:mm:ss" texts by time of day; the
// take-off and recording times of the flight table are declared with it, so
// "9:05:00" sorts before "14:00:00" while the stored text stays as written.
inline constexpr const char *kTimeOfDayCollation = "TIMEOFDAY";

// Seconds of a "h:mm:ss" or "h:mm" text (hours of any length, minutes and
// seconds of one or two digits, blanks around allowed); empty when the text
// has another form.
std::optional<long long> TimeOfDaySeconds(std::string_view text);

// <0, 0 or >0 as a sorts before, with or after b: texts of another form
// first (by bytes), then times by seconds, equal times by bytes; 0 only for
// equal bytes. A total order, as the engine needs for sorting.
int CompareTimeOfDay(std::string_view a, std::string_view b);

}  // namespace db
