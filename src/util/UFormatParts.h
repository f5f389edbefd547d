// Texts joined from parts, some of which may be empty: a window's title
// from a flight's number, date and start time, a page footer from the
// product's name and version.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// `format` with its conversions filled from `parts` in order, where an empty
// part is left out together with the text that joins it to the kept part
// before it (before the first kept part, the text that joins it to the one
// after it), so that no separator dangles: "Flight %s of %s, %s" with "1",
// "14.12.26", "" gives "Flight 1 of 14.12.26"; "%s,%s" with "Quillbar", ""
// gives "Quillbar". Text before the first and after the last conversion
// stays. A format that does not fit its parts is shown as SafeFormat
// shows it.
std::string FormatWithoutEmptyParts(std::string_view format, std::initializer_list<std::string> parts);
