// The key=value lines of SwissMap 50 overlay files, shared by the waypoint
// and the airspace reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/QBFormatText.h"

// A "Type<n>=<kind>" line: the symbol's number and kind ("GPS", "Polygon").
struct SwissMapSymbolT {
  int number = 0;
  std::string kind;
};
SwissMapSymbolT SwissMapTypeLine(std::string_view line);

// The integer after the first "=" (0 when there is none).
int SwissMapValue(std::string_view line);
// The text after the first "=" as a whole number ("600000"); empty when
// there is no "=" or the text is no whole number that an int holds
// ("600000.5", "6e5", "600000 m").
std::optional<int> SwissMapWholeValue(std::string_view line);

// WGS84 of a Swiss grid point in km. Raises EParseError naming the source
// and the line when the point lies outside the grid's area (a point whose
// easting line is missing, for instance).
void SwissGridToWgs(double east, double north, double &lon, double &lat, const std::string &source,
                    const TextLineT &line);
