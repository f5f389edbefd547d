// The line-oriented waypoint files: CompeGPS, SeeYou and SwissMap 50.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "app/QBCnvLib.h"
#include "formats/QBFormatText.h"
#include "formats/QBSwissMapText.h"
#include "formats/QBWaypointFormats.h"
#include "util/UCnvLib.h"
#include "util/UNumText.h"
#include "util/UParseError.h"
#include "util/UStrLib.h"

namespace {

const CnvLocaleT kDotLocale{};

// Trimmed, every run of blanks reduced to one.
std::string PrepareLine(std::string_view raw) {
  std::string t = TrimStr(raw), out;
  out.reserve(t.size());
  for (char c : t)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

std::string Key(std::string_view s) { return UpperAscii(s); }

// Where word n (from 0, words parted by single blanks) of a prepared line
// ends; the line's length when it has fewer words.
std::size_t WordEnd(std::string_view line, int n) {
  std::size_t at = 0;
  for (int w = 0; w <= n; ++w) {
    const std::size_t blank = line.find(' ', at);
    if (blank == std::string_view::npos) return line.size();
    if (w == n) return blank;
    at = blank + 1;
  }
  return line.size();
}

// ---- SeeYou ------------------------------------------------------------------------

// The fields of a line split at the commas outside double quotes, each as
// written (quotes kept).
std::vector<std::string_view> CsvFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t begin = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ',' && !quoted) {
      fields.push_back(line.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  fields.push_back(line.substr(begin));
  return fields;
}

// A field without its enclosing quotes, doubled quotes made single.
std::string Unquote(std::string_view field) {
  std::string f = TrimStr(field);
  if (f.size() < 2 || f.front() != '"' || f.back() != '"') return f;
  std::string out;
  for (std::size_t i = 1; i + 1 < f.size(); ++i) {
    out += f[i];
    if (f[i] == '"' && f[i + 1] == '"') ++i;
  }
  return out;
}

// A text as one field of a line: line breaks (CR LF, CR or LF) become one
// blank each, since a field cannot go on over the end of its line.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += ' ';
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A text field in double quotes, inner quotes doubled, on one line.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : OneLine(text)) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// A field that is written bare unless it would split the line or start a
// quoted field ("5\"" as "\"5\"\"\""), on one line.
std::string QuoteWhereNeeded(std::string_view text) {
  const std::string line = OneLine(text);
  return line.find_first_of(",\"") == std::string::npos ? line : Quote(line);
}

// "4612.345N" (latitude, 2 degree digits) or "00730.000W" (longitude, 3):
// degrees and decimal minutes, then the hemisphere letter.
std::optional<double> SeeYouCoord(std::string_view field, bool isLon) {
  const std::string t = TrimStr(field);
  const std::size_t degDigits = isLon ? 3 : 2;
  if (t.size() < degDigits + 2) return std::nullopt;
  const char hemi = static_cast<char>(std::toupper(static_cast<unsigned char>(t.back())));
  if (isLon ? (hemi != 'E' && hemi != 'W') : (hemi != 'N' && hemi != 'S')) return std::nullopt;
  const std::string_view deg = std::string_view(t).substr(0, degDigits);
  const std::string_view min = std::string_view(t).substr(degDigits, t.size() - degDigits - 1);
  if (!std::all_of(deg.begin(), deg.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  if (min.empty() || min[0] < '0' || min[0] > '9') return std::nullopt;
  const auto minutes = ParseFloatDot(min);
  if (!minutes || *minutes >= 60) return std::nullopt;
  const double value = std::stoi(std::string(deg)) + *minutes / 60.0;
  if (value > (isLon ? 180 : 90)) return std::nullopt;
  return hemi == 'S' || hemi == 'W' ? -value : value;
}

// "1234.0m", "873m", "1234.0ft", "1234f": metres, feet converted; empty or
// no number: 0.
int SeeYouElevation(std::string_view field) {
  std::string t = LowerAscii(TrimStr(field));
  const double value = StrToDouble(t, kDotLocale);
  const bool feet = t.ends_with("ft") || t.ends_with('f');
  return RoundToIntClamped(feet ? ConvertUnit(2, value) : value);
}

std::string SeeYouCoordToStr(double value, bool isLon) {
  double deg = std::fabs(value), min = 0, sec = 0;
  ConvertDegFormat(deg, min, sec, 1, 2, 3);
  std::string text = FormatFixedDot(deg * 100 + min, 3);
  const std::size_t width = isLon ? 9 : 8;
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text + (isLon ? (value >= 0 ? "E" : "W") : (value >= 0 ? "N" : "S"));
}

}  // namespace

// ---- CompeGPS -----------------------------------------------------------------------

bool ReadCompeGps(std::string_view bytes, const std::string &source, InstWaypointDataT &data) {
  (void)source;
  const std::string text = DecodeFileText(bytes);
  InstRoutePtr route;
  InstWaypointPtr last;
  bool found = false;
  for (const TextLineT &raw : SplitTextLines(text)) {
    const std::string line = PrepareLine(raw.text);
    if (line.empty()) continue;
    if (line[0] == 'R') {
      route = std::make_shared<InstRouteCT>();
      route->Name = TrimStr(ExtractWord(",", line, 1));
      data.Routes.push_back(route);
    } else if (line[0] == 'W') {
      // W  NIESEN A 46.645ºN 7.651ºE 27-MAR-62 00:00:00 2362.000000 Niesen Kulm
      const std::string id = ExtractWord(" ", line, 1);
      const std::string latWord = ExtractWord(" ", line, 3), lonWord = ExtractWord(" ", line, 4);
      if (id.empty() || latWord.empty() || lonWord.empty()) continue;  // no position: not a waypoint line
      auto wp = std::make_shared<InstWaypointCT>();
      wp->id = id;
      wp->lat = StrToLat(latWord, kDotLocale);
      wp->lon = StrToLon(lonWord, kDotLocale);
      const std::string altWord = ExtractWord(" ", line, 7);
      if (!altWord.empty()) {
        wp->altitude = RoundToIntClamped(StrToDouble(altWord, kDotLocale));
        // The name is what follows word 7 itself, not the first text equal
        // to it: "W 2362 A ... 2362.000000 Niesen" has the altitude's text
        // in its id too.
        wp->name = TrimStr(std::string_view(line).substr(WordEnd(line, 7)));
      }
      if (wp->name.empty()) wp->name = wp->id;
      if (!IsWgsPosition(wp->lon, wp->lat)) continue;  // no position a file can hold
      data.Waypoints.push_back(wp);
      last = wp;
      found = true;
      if (route) route->Points.push_back(InstWaypointCT::CreateCopy(*wp, false));
    } else if (line[0] == 'w' && last) {
      if (auto r = ParseFloatDot(TrimStr(ExtractWord(",", line, 8)))) last->radius = RoundToIntClamped(*r);
    }
  }
  return found;
}

// ---- SeeYou ---------------------------------------------------------------------------

bool ReadSeeYou(std::string_view bytes, const std::string &source, InstWaypointDataT &data) {
  const std::string text = DecodeFileText(bytes);
  const std::vector<TextLineT> lines = SplitTextLines(text);
  bool tasks = false, found = false;
  std::unordered_map<std::string, InstWaypointPtr> byName;
  for (const auto &wp : data.Waypoints) byName.emplace(Key(wp->name), wp);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string line = PrepareLine(lines[k].text);
    if (line.empty()) continue;
    if (line.find("-----Related Tasks-----") != std::string::npos) {
      tasks = true;
      continue;
    }
    const std::vector<std::string_view> f = CsvFields(line);
    if (tasks) {
      // Only task lines stand in quotes; "Options", "ObsZone=..." and
      // "STARTS=..." describe the task before them.
      if (line[0] != '"') continue;
      auto route = std::make_shared<InstRouteCT>();
      route->Name = Unquote(f[0]);
      for (std::size_t i = 1; i < f.size(); ++i) {
        // "???" and "" stand for an open take-off or landing.
        const std::string name = Unquote(f[i]);
        if (name.empty()) continue;
        auto it = byName.find(Key(name));
        if (it != byName.end()) route->Points.push_back(InstWaypointCT::CreateCopy(*it->second, false));
      }
      data.Routes.push_back(route);
      continue;
    }
    if (f.size() < 5) continue;  // no position: not a waypoint line
    auto wp = std::make_shared<InstWaypointCT>();
    wp->name = Unquote(f[0]);
    // A quoted code is read like any quoted field: "5""" is 5".
    wp->id = Unquote(f[1]);
    const auto lat = SeeYouCoord(f[3], false), lon = SeeYouCoord(f[4], true);
    if (!lat || !lon)
      throw EParseError(source, lines[k].number, lines[k].text,
                        "the latitude and longitude must read like 4612.345N and 00712.345E");
    wp->lat = *lat;
    wp->lon = *lon;
    if (f.size() > 5) wp->altitude = SeeYouElevation(f[5]);
    byName.emplace(Key(wp->name), wp);
    data.Waypoints.push_back(wp);
    found = true;
  }
  return found;
}

std::string SeeYouLatToStr(double latitude) { return SeeYouCoordToStr(latitude, false); }
std::string SeeYouLonToStr(double longitude) { return SeeYouCoordToStr(longitude, true); }

std::string WriteSeeYou(const InstWaypointDataT &data) {
  std::string out = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n";
  for (const auto &wp : data.Waypoints) {
    out += Quote(wp->name) + "," + QuoteWhereNeeded(wp->GetId()) + ",," +
           SeeYouLatToStr(wp->lat) + "," + SeeYouLonToStr(wp->lon) + "," + std::to_string(wp->altitude) +
           ".0m,1,,,,\r\n";
  }
  out += "-----Related Tasks-----\r\n";
  for (const auto &route : data.Routes) {
    out += Quote(route->Name) + ",\"???\"";
    for (const auto &wp : route->Points) out += "," + Quote(wp->name);
    out += ",\"???\"\r\n";
  }
  return Utf8ToCp1252(out);
}

// ---- SwissMap 50 -----------------------------------------------------------------------

bool ReadSwissMapWaypoints(std::string_view bytes, const std::string &source, InstWaypointDataT &data) {
  const std::string text = DecodeFileText(bytes);
  std::string routeKey, pointKey, noteKey;
  int r = 0;
  InstRoutePtr route;
  InstWaypointPtr last;
  double y = 0;
  std::string pendingName;
  int routesRead = 0, pointsRead = 0;
  for (const TextLineT &raw : SplitTextLines(text)) {
    const std::string line = TrimStr(raw.text);
    if (line.starts_with("Type")) {
      const SwissMapSymbolT symbol = SwissMapTypeLine(line);
      if (symbol.kind == "GPS") {
        routeKey = "GPS" + std::to_string(symbol.number) + "_Route";
        pointKey = "GPS" + std::to_string(symbol.number) + "_Point";
        noteKey = "GPS" + std::to_string(symbol.number) + "_NoteLine";
      } else {
        routeKey.clear();
        pointKey.clear();
        noteKey.clear();
        r = 0;
      }
      continue;
    }
    if (routeKey.empty()) continue;
    if (line.starts_with(routeKey)) {
      r = SwissMapValue(line);
      if (r > 0) {
        if (route && route->Name.empty()) route->Name = pendingName;
        route = std::make_shared<InstRouteCT>();
        pendingName = "RT" + std::to_string(++routesRead);
        data.Routes.push_back(route);
      }
    } else if (line.starts_with(pointKey)) {
      if (line.find("y=") != std::string::npos) {
        y = SwissMapValue(line) / 1000.0;
        continue;
      }
      const double x = SwissMapValue(line) / 1000.0;
      auto wp = std::make_shared<InstWaypointCT>();
      char id[32];
      std::snprintf(id, sizeof id, r > 0 ? "RPT%.3d" : "WPT%.3d", ++pointsRead);
      wp->id = id;
      wp->name = id;
      SwissGridToWgs(y, x, wp->lon, wp->lat, source, raw);
      data.Waypoints.push_back(wp);
      last = wp;
      if (r > 0 && route) route->Points.push_back(InstWaypointCT::CreateCopy(*wp, false));
    } else if (line.starts_with(noteKey)) {
      const std::size_t eq = line.find('=');
      const std::string note = eq == std::string::npos ? std::string() : line.substr(eq + 1);
      if (note.empty()) continue;
      if (r == 0 && last && last->name == last->id)
        last->name = note;
      else if (r > 0 && route && route->Name.empty())
        route->Name = note;
    }
  }
  if (route && route->Name.empty()) route->Name = pendingName;
  return pointsRead > 0;
}
