/*
 * Reads the key=value lines of SwissMap 50 overlay files and converts Swiss grid points to WGS84.
 * Each value is taken from the text after the first "=". Integers come out either leniently or
 * checked against the range of int. A point outside the grid's area raises an EParseError that
 * names the source and the text line it came from.
 */
#include "formats/QBSwissMapText.h"

#include <climits>

#include "platform/geodesy/Geoframe.h"
#include "util/UCnvLib.h"
#include "util/UNumText.h"
#include "util/UParseError.h"

SwissMapSymbolT SwissMapTypeLine(std::string_view line) {
  SwissMapSymbolT symbol;
  const std::size_t eq = line.find('=');
  // Without "=" the symbol keeps number 0 and an empty kind. The reader treats that as a symbol
  // that is not GPS. Callers pass only lines that start with "Type", since the number is read from
  // offset 4.
  if (eq == std::string_view::npos) return symbol;
  // "Type3=GPS": the number between "Type" and "=".
  symbol.number = StrToInteger(line.substr(4, eq - 4));
  symbol.kind = std::string(line.substr(eq + 1));
  return symbol;
}

int SwissMapValue(std::string_view line) {
  const std::size_t eq = line.find('=');
  return eq == std::string_view::npos ? 0 : StrToInteger(line.substr(eq + 1));
}

std::optional<int> SwissMapWholeValue(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::optional<long long> v = ParseIntDot(line.substr(eq + 1));
  // The range is checked on the long long before narrowing, so "3000000000" gives an empty result
  // instead of a wrapped int.
  if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

void SwissGridToWgs(double east, double north, double &lon, double &lat, const std::string &source,
                    const TextLineT &line) {
  // CHtoWGS answers false for a point outside the grid's area. lon and lat are then not to be
  // used.
  if (!CHtoWGS(east, north, lon, lat))
    throw EParseError(source, line.number, line.text, "the point lies outside the Swiss grid");
}
