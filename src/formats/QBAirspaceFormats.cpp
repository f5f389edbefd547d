/*
 * Reads airspaces from OpenAir text, from the program's own XML file and from SwissMap symbol
 * text, and writes the XML file; the format classes at the end check a file's head and wrap the
 * readers, throwing EParseError when a reader added nothing. Each reader builds one InstAirspaceCT
 * item by item, then runs RemoveDuplicates and KeepOwnFileText before appending it, so what is
 * read can be saved in the own file and opened again. Radii are refused outside IsCircleRadius in
 * all three readers. While reading OpenAir, state that spans lines (the airspace being built, the
 * arc centre set by "V X", the direction set by "V D") lives in one OpenAirStateT.
 */
#include "formats/QBAirspaceFormats.h"

#include <cmath>
#include <string>

#include "app/QBIdentity.h"
#include "formats/QBFormatText.h"
#include "formats/QBSwissMapText.h"
#include "formats/QBXmlSource.h"
#include "platform/xml/UXmlLib.h"
#include "platform/xml/UXmlWriter.h"
#include "util/UCnvLib.h"
#include "util/UNumText.h"
#include "util/UParseError.h"
#include "util/UStrLib.h"

namespace {

// ---- OpenAir -----------------------------------------------------------------------

bool IsHemisphere(char c) {
  // Upper-cased first, so "n" or "w" count as hemisphere letters too.
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c == 'N' || c == 'S' || c == 'E' || c == 'W';
}

// Numbers and hemisphere letters of a coordinate text, in order;
// false for any other character.
bool CoordTokens(std::string_view text, std::vector<std::string_view> &tokens) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    // Blanks, colons and line ends only separate tokens: "46:12:34 N 007:12:34 E" gives 46, 12,
    // 34, N, 007, 12, 34, E.
    if (c == ' ' || c == ':' || c == '\t' || c == '\r' || c == '\n') {
      ++at;
    } else if (IsHemisphere(c)) {
      // Each hemisphere letter is a token of its own, so "34N" splits into "34" and "N".
      tokens.push_back(text.substr(at, 1));
      ++at;
    } else if ((c >= '0' && c <= '9') || c == '.') {
      // A run of digits and dots is one token, so "12.5" stays whole; a sign such as "-" is no
      // accepted character and fails the whole text.
      std::size_t end = at;
      while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
      tokens.push_back(text.substr(at, end - at));
      at = end;
    } else {
      // Any other character, such as a letter that is no hemisphere or a ",", makes the caller's
      // parse fail.
      return false;
    }
  }
  return true;
}

// Degrees, minutes and seconds (the later parts optional) up to a
// hemisphere letter from tokens[at]; the signed degrees, or nothing. Minutes
// and seconds of 60 or more are no such part ("45:75:00 N" is no 46.25
// degrees), and only the last part has decimals ("45.9:59 N" is neither
// 45.9 degrees nor 45 degrees 59 minutes): `why` then tells which.
std::optional<double> CoordPart(const std::vector<std::string_view> &tokens, std::size_t &at, char positive,
                                char negative, std::string &why) {
  double parts[3] = {0, 0, 0};
  std::size_t n = 0;
  const std::size_t from = at;
  // Numbers are gathered until a hemisphere letter is reached.
  while (at < tokens.size() && !IsHemisphere(tokens[at][0])) {
    // A fourth number before the letter is more than degrees, minutes and seconds can hold.
    if (n == 3) return std::nullopt;
    const auto v = ParseFloatDot(tokens[at]);
    if (!v) return std::nullopt;
    parts[n++] = *v;
    ++at;
  }
  // Nothing before the letter, or no letter left, gives nothing; `why` stays empty then, and the
  // caller gives its general message.
  if (n == 0 || at >= tokens.size()) return std::nullopt;
  const char hemi = static_cast<char>(std::toupper(static_cast<unsigned char>(tokens[at][0])));
  ++at;
  // A letter of the other axis, such as "E" where the latitude is expected, gives nothing.
  if (hemi != positive && hemi != negative) return std::nullopt;
  static constexpr const char *kPartNames[] = {"degrees", "minutes", "seconds"};
  // Only the parts before the last are checked for a dot: "45:59.5 N" is allowed, "45.9:59 N" is
  // not.
  for (std::size_t k = 0; k + 1 < n; ++k)
    if (tokens[from + k].find('.') != std::string_view::npos) {
      why = std::string(positive == 'N' ? "the latitude" : "the longitude") + " has " + std::string(tokens[from + k]) +
            " " + kPartNames[k] + " before its " + kPartNames[k + 1] + ": only the last part of a coordinate has decimals";
      return std::nullopt;
    }
  // Starts at the minutes, so degrees of 60 or more are left to the range check of the caller.
  for (std::size_t k = 1; k < n; ++k)
    if (!(parts[k] < 60)) {
      why = std::string(positive == 'N' ? "the latitude" : "the longitude") + " has " + std::string(tokens[from + k]) +
            (k == 1 ? " minutes" : " seconds") + ": minutes and seconds lie below 60";
      return std::nullopt;
    }
  // "46:12:34 N" gives 46 + 12/60 + 34/3600 = 46.2094 degrees; parts not given add 0.
  const double value = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
  // "S" and "W" make the value negative.
  return hemi == negative ? -value : value;
}

// The text of a record: the line from its fourth character on, trimmed.
std::string RecordText(std::string_view line) { return TrimStr(line.size() > 3 ? line.substr(3) : std::string_view()); }

// The text before a "*" comment.
std::string_view BeforeComment(std::string_view text) { return text.substr(0, text.find('*')); }

// Holds references to the source name and the caller's list, so it must not outlive ReadOpenAir's
// locals; centre and direction stay set across records until a record changes them.
struct OpenAirStateT {
  const std::string &source;
  InstAirspaceListCT &airspaces;
  std::unique_ptr<InstAirspaceCT> current = std::make_unique<InstAirspaceCT>();
  double centreLon = 0, centreLat = 0;
  std::uint8_t direction = 0;

  void Finish() {
    // An airspace with no items is not kept; the same object stays current, and the caller then
    // overwrites its name and clears its description.
    if (current->Bounds.empty()) return;
    current->RemoveDuplicates();
    KeepOwnFileText(*current);
    airspaces.push_back(std::move(current));
    current = std::make_unique<InstAirspaceCT>();
  }

  void Coord(std::string_view text, const TextLineT &line, double &lon, double &lat) const {
    // Coord throws EParseError with the line's number and text; when CoordPart named a fault it is
    // the reason, otherwise the general example is.
    std::string why;
    if (!ParseOpenAirCoord(BeforeComment(text), lon, lat, &why))
      throw EParseError(source, line.number, line.text,
                        why.empty() ? "no coordinate like 46:12:34 N 007:12:34 E" : why);
  }
};

// ---- XML file -----------------------------------------------------------------------

[[noreturn]] void XmlFault(std::string_view bytes, const std::string &source, pugi::xml_node node,
                           const std::string &reason) {
  std::string_view line;
  // NodeLine finds the number and text of the node's line in the raw bytes, so the error points
  // into the file.
  const std::size_t number = NodeLine(bytes, node, line);
  throw EParseError(source, number, line, reason);
}

double NeedFloat(std::string_view bytes, const std::string &source, pugi::xml_node node, const char *name) {
  double v = 0;
  // A value that is present but not finite, such as "inf" or "nan", is refused like a missing one.
  if (XMLNodeCT::AttrAsFloat(node, name, v) != xmlValueRead || !std::isfinite(v))
    XmlFault(bytes, source, node,
             std::string("the element \"") + node.name() + "\" lacks a number in \"" + name + "\"");
  return v;
}

// The longitude and latitude of a point, a circle's centre or an arc's
// centre, start or end: decimal degrees within -180..180 and -90..90, as the
// writer's numbers of at most 15 digits read back ("longitude=\"1e308\""
// would be written as a number beyond any double).
void NeedPosition(std::string_view bytes, const std::string &source, pugi::xml_node node, double &lon,
                  double &lat) {
  lon = NeedFloat(bytes, source, node, "longitude");
  lat = NeedFloat(bytes, source, node, "latitude");
  // Checked after both numbers are read, so a missing latitude is reported before a longitude out
  // of range.
  if (std::fabs(lon) > 180)
    XmlFault(bytes, source, node, "the longitude " + FloatToG15(lon) + " lies outside -180 to 180 degrees");
  if (std::fabs(lat) > 90)
    XmlFault(bytes, source, node, "the latitude " + FloatToG15(lat) + " lies outside -90 to 90 degrees");
}

// The reason given for a circle's radius that the model cannot keep.
std::string RadiusRange(const char *unit, double most) {
  // Floored to one decimal so the stated limit never exceeds the true one: 285 / 1.852 = 153.89
  // nautical miles is reported as 153.8.
  return std::string("a circle's radius lies from 0 to ") + FloatToG15(std::floor(most * 10) / 10) + " " + unit;
}

XmlWriterCT &AddPosition(XmlWriterCT &out, double lon, double lat) {
  // Returns the writer so the caller can add attributes or close the element it opened.
  return out.Attr("longitude", FloatToG15(lon)).Attr("latitude", FloatToG15(lat));
}

}  // namespace

void KeepOwnFileText(InstAirspaceCT &space) {
  // Removes every character below a blank except tab, line feed and carriage return from name and
  // description, as XML 1.0 allows no other control characters, so the text can be written to the
  // own file and read back.
  for (std::string *text : {&space.Name, &space.Description})
    std::erase_if(*text, [](char c) {
      return static_cast<unsigned char>(c) < ' ' && c != '\t' && c != '\n' && c != '\r';
    });
}

bool ParseOpenAirCoord(std::string_view text, double &lon, double &lat, std::string *why) {
  std::vector<std::string_view> tokens;  // views into text
  // On any failure lon and lat keep their old values.
  if (!CoordTokens(text, tokens)) return false;
  std::size_t at = 0;
  std::string fault;
  const auto la = CoordPart(tokens, at, 'N', 'S', fault);
  // The latitude must come first; the longitude is read only after a latitude was found.
  const auto lo = la ? CoordPart(tokens, at, 'E', 'W', fault) : std::nullopt;
  // Set before the range check, so "91:00 N 007:00 E" fails with an empty reason.
  if (why) *why = fault;
  // Leftover tokens after the longitude make the text no coordinate.
  if (!la || !lo || at != tokens.size() || std::fabs(*la) > 90 || std::fabs(*lo) > 180) return false;
  lat = *la;
  lon = *lo;
  return true;
}

bool ReadOpenAir(std::string_view bytes, const std::string &source, InstAirspaceListCT &airspaces) {
  const std::string text = DecodeFileText(bytes);
  const std::vector<TextLineT> lines = SplitTextLines(text);
  // Appends to what the list already holds; the result only says whether this file added any
  // airspace.
  const std::size_t before = airspaces.size();
  OpenAirStateT s{source, airspaces};
  std::string previous;  // the line before, trimmed
  for (const TextLineT &raw : lines) {
    const std::string line = TrimStr(raw.text);
    // Taken before lines are skipped, so a "*##" comment line counts as the line before the next
    // class line.
    const std::string prior = std::move(previous);
    previous = line;
    // Only records starting with A, D or V matter; comments, blanks and other records are passed
    // over.
    if (line.empty() || (line[0] != 'A' && line[0] != 'D' && line[0] != 'V')) continue;
    const std::string rec = line.substr(0, 3);
    // Takes the first three characters, so "AC C" matches "AC " and a bare "AC" line matches too.
    const bool isAC = rec == "AC " || line == "AC", isAN = rec == "AN " || line == "AN";
    // An "AN" after items have been read starts a new airspace; an "AN" before any items only adds
    // to the current name.
    if (isAC || (isAN && !s.current->Bounds.empty())) {
      // The direction goes back to clockwise for every new airspace; the centre does not change.
      s.direction = 0;
      s.Finish();
      s.current->Name = RecordText(line);
      s.current->Description.clear();
      // "*## Zurich TMA 1" right before the class line names the airspace too.
      if (raw.number > 1 && prior.starts_with("*##")) {
        // "*## Zurich TMA 1" loses its "#" signs to "* Zurich TMA 1", the "*" becomes a blank, and
        // trimming leaves "Zurich TMA 1"; the class "C" then becomes "C Zurich TMA 1".
        std::string extra = RemoveChars(prior, "#");
        extra[0] = ' ';
        extra = TrimStr(extra);
        if (!extra.empty()) s.current->Name += (s.current->Name.empty() ? "" : " ") + extra;
      }
    } else if (isAN) {
      const std::string name = RecordText(line);
      // With the name "C", "AN Zurich" gives "Zurich: C".
      s.current->Name = s.current->Name.empty() ? name : name + ": " + s.current->Name;
    } else if (rec == "AL " || rec == "AH ") {
      const std::string limit = RecordText(line);
      // Floor and ceiling in file order, joined by "; ": "AL GND" and "AH FL100" give "GND;
      // FL100".
      if (!s.current->Description.empty()) s.current->Description += "; ";
      s.current->Description += limit;
    } else if (line.starts_with("V D")) {
      std::string t = line;
      // Only the first "=" is removed: "V D=-" becomes "V D-", whose text from the fourth
      // character is "-", giving 1; anything else gives 0.
      if (const std::size_t eq = t.find('='); eq != std::string::npos) t.erase(eq, 1);
      s.direction = RecordText(t).starts_with('-') ? 1 : 0;
    } else if (line.starts_with("V X")) {
      std::string t = line;
      if (const std::size_t eq = t.find('='); eq != std::string::npos) t.erase(eq, 1);
      // The centre is read here and used by every later arc, circle and "DA" record.
      s.Coord(RecordText(t), raw, s.centreLon, s.centreLat);
    } else if (rec == "DA ") {
      // "DA" lines are kept unchanged as user items at the current centre; they add no points to
      // GetPolygon.
      s.current->Bounds.push_back(InstBoundItemCT::CreateText(line, s.centreLon, s.centreLat));
    } else if (rec == "DB ") {
      const std::string t = std::string(BeforeComment(RecordText(line)));
      // Split at the first comma: start before it, end after it.
      const std::size_t comma = t.find(',');
      if (comma == std::string::npos)
        throw EParseError(source, raw.number, raw.text, "an arc needs a start and an end, separated by \",\"");
      double sLon = 0, sLat = 0, eLon = 0, eLat = 0;
      s.Coord(std::string_view(t).substr(0, comma), raw, sLon, sLat);
      s.Coord(std::string_view(t).substr(comma + 1), raw, eLon, eLat);
      // The arc takes the direction and centre current at this line.
      s.current->Bounds.push_back(
          std::make_unique<InstBoundArcCT>(s.direction, s.centreLon, s.centreLat, sLon, sLat, eLon, eLat));
    } else if (rec == "DC ") {
      // The whole text is the number: "12,5", "0x10" or "1e999" read only
      // in part (or as 0) would give another circle without a word.
      const std::string t = TrimStr(BeforeComment(RecordText(line)));
      if (t.empty()) throw EParseError(source, raw.number, raw.text, "a circle needs its radius in nautical miles");
      // The whole text must be the number: "12,5", "0x10" or "1e999" read only in part, or as 0,
      // would give a different circle without any warning.
      const std::optional<double> miles = ParseFloatDot(t);
      if (!miles)
        throw EParseError(source, raw.number, raw.text,
                          "the circle's radius \"" + t + "\" is no number of nautical miles (like 12.5)");
      // The kilometres the model keeps; the range check below is in kilometres.
      const double radiusKm = ConvertUnit(18, *miles);
      if (!IsCircleRadius(radiusKm))
        throw EParseError(source, raw.number, raw.text, RadiusRange("nautical miles", kMaxCircleRadiusKm / 1.852));
      s.current->Bounds.push_back(std::make_unique<InstBoundCircleCT>(s.centreLon, s.centreLat, radiusKm));
    } else if (rec == "DP ") {
      double lon = 0, lat = 0;
      s.Coord(RecordText(line), raw, lon, lat);
      s.current->Bounds.push_back(std::make_unique<InstBoundPointCT>(lon, lat));
    }
  }
  // The last airspace has no following "AC" line to close it.
  s.Finish();
  return airspaces.size() > before;
}

bool ReadAirspaceXml(std::string_view bytes, const std::string &source, InstAirspaceListCT &airspaces) {
  pugi::xml_document doc;
  // The XML is parsed from the raw bytes; problems found while parsing are reported against
  // source.
  LoadXmlSource(doc, bytes, source);
  const pugi::xml_node root = doc.document_element();
  // The name is compared ignoring ASCII case, so "data" is accepted as well.
  if (!SameTextAscii(root.name(), "DATA")) XmlFault(bytes, source, root, "no airspace file: the root element is not DATA");
  for (pugi::xml_node el = root.first_child(); el; el = el.next_sibling()) {
    // Other children of DATA, such as "producer", and non-element nodes are passed over.
    if (el.type() != pugi::node_element || !SameTextAscii(el.name(), "airspace")) continue;
    auto space = std::make_unique<InstAirspaceCT>();
    std::string text;
    // The class becomes the name only when the name attribute could not be read.
    if (XMLNodeCT::AttrAsString(el, "name", text) == xmlValueRead || XMLNodeCT::AttrAsString(el, "class", text) == xmlValueRead)
      space->Name = text;
    std::string floor, ceiling;
    XMLNodeCT::AttrAsString(el, "floor", floor);
    XMLNodeCT::AttrAsString(el, "ceiling", ceiling);
    // Floor and ceiling are joined as the OpenAir reader joins them; a "descr" attribute is then
    // read into the same text.
    space->Description = floor;
    if (!ceiling.empty()) space->Description += (space->Description.empty() ? "" : "; ") + ceiling;
    XMLNodeCT::AttrAsString(el, "descr", space->Description);
    // Without a "warndist" attribute the distance is 0, not kDefaultWarnDist; the writer leaves
    // out 0, so the value survives a round trip.
    space->WarnDist = 0;
    if (el.attribute("warndist") && XMLNodeCT::AttrAsInteger(el, "warndist", space->WarnDist) != xmlValueRead)
      XmlFault(bytes, source, el, "the warning distance is no whole number");
    for (pugi::xml_node item = el.first_child(); item; item = item.next_sibling()) {
      if (item.type() != pugi::node_element) continue;
      const std::string_view kind = item.name();
      if (SameTextAscii(kind, "point")) {
        double lon = 0, lat = 0;
        NeedPosition(bytes, source, item, lon, lat);
        space->Bounds.push_back(std::make_unique<InstBoundPointCT>(lon, lat));
      } else if (SameTextAscii(kind, "circle")) {
        double lon = 0, lat = 0;
        NeedPosition(bytes, source, item, lon, lat);
        const double radius = NeedFloat(bytes, source, item, "radius");
        if (!IsCircleRadius(radius)) XmlFault(bytes, source, item, RadiusRange("km", kMaxCircleRadiusKm));
        space->Bounds.push_back(std::make_unique<InstBoundCircleCT>(lon, lat, radius));
      } else if (SameTextAscii(kind, "arc")) {
        int direction = 0;
        // A missing direction stays 0; only a value that is no number is refused.
        if (XMLNodeCT::AttrAsInteger(item, "direction", direction) == xmlNoNumber)
          XmlFault(bytes, source, item, "the direction of an arc is no whole number");
        pugi::xml_node parts[3];
        int n = 0;
        // The first three child elements are taken as centre, start and end in that order,
        // whatever their names; the writer writes them in that order.
        for (pugi::xml_node c = item.first_child(); c && n < 3; c = c.next_sibling())
          if (c.type() == pugi::node_element) parts[n++] = c;
        if (n < 3) XmlFault(bytes, source, item, "an arc needs its centre, start and end");
        double v[6];
        for (int k = 0; k < 3; ++k) NeedPosition(bytes, source, parts[k], v[2 * k], v[2 * k + 1]);
        // Any direction other than 1 becomes clockwise.
        space->Bounds.push_back(std::make_unique<InstBoundArcCT>(direction == 1 ? 1 : 0, v[0], v[1], v[2], v[3],
                                                                 v[4], v[5]));
      }
    }
    space->RemoveDuplicates();
    KeepOwnFileText(*space);
    airspaces.push_back(std::move(space));
  }
  // True when the list holds any airspace, including airspaces it held before this call.
  return !airspaces.empty();
}

std::string WriteAirspaceXml(const InstAirspaceListCT &airspaces) {
  XmlWriterCT out;
  out.Open("DATA");
  // The version attribute is the word ExtractWord returns from the version text.
  out.Open("producer").Attr("program", "Quillbar").Attr("version", ExtractWord(" ,", qbIdentity.VersionText, 1)).Close();
  // The carriage returns break the comment into lines that explain the units and the direction
  // code.
  out.Comment("\r" + qbIdentity.ProductName + ", " + qbIdentity.VersionText +
              "\r\rlongitude/latitude: decimal degrees (WGS84)\r"
              "radius: kilometer; warndist: meter\r"
              "direction: 0=clock wise, 1=counter clock wise\r");
  for (const auto &space : airspaces) {
    // Airspaces that are not selected are left out of the file entirely.
    if (!space->Selected) continue;
    // This changes the airspaces being written: the pointers are const, not the airspaces they
    // point to.
    space->RemoveDuplicates();
    out.Open("airspace").Attr("name", space->Name);
    if (!space->Description.empty()) out.Attr("descr", space->Description);
    // 0 is left out; the reader reads a missing attribute as 0.
    if (space->WarnDist != 0) out.Attr("warndist", std::to_string(space->WarnDist));
    int id = 0;
    for (const auto &item : space->Bounds) {
      // Counted for every item, user items included.
      ++id;
      switch (item->Kind) {
        case boundKindET::bkPointEC:
          AddPosition(out.Open("point").Attr("id", std::to_string(id)), item->Lon, item->Lat);
          out.Close();
          break;
        case boundKindET::bkCircleEC: {
          // The reference dynamic_cast throws std::bad_cast unless an item of this Kind really is
          // a circle, so Kind and class must match.
          const auto &c = dynamic_cast<const InstBoundCircleCT &>(*item);
          AddPosition(out.Open("circle").Attr("id", std::to_string(id)), c.Lon, c.Lat);
          out.Attr("radius", FloatToG15(c.RadiusKm)).Close();
          break;
        }
        case boundKindET::bkArcEC: {
          const auto &a = dynamic_cast<const InstBoundArcCT &>(*item);
          // The direction is written as "0" or "1", the only two values the reader tells apart.
          out.Open("arc").Attr("id", std::to_string(id)).Attr("direction", std::to_string(a.Direction));
          AddPosition(out.Open("center"), a.Lon, a.Lat).Close();
          AddPosition(out.Open("start"), a.StartPoint.Lon, a.StartPoint.Lat).Close();
          AddPosition(out.Open("end"), a.EndPoint.Lon, a.EndPoint.Lat).Close();
          out.Close();
          break;
        }
        case boundKindET::bkUserEC:
          break;  // not kept in this file; its id stays unused
      }
    }
    out.Close();
  }
  // Finish returns the whole document as text.
  return out.Finish();
}

bool ReadSwissMapAirspaces(std::string_view bytes, const std::string &source, InstAirspaceListCT &airspaces) {
  const std::string text = DecodeFileText(bytes);
  const std::size_t before = airspaces.size();
  auto current = std::make_unique<InstAirspaceCT>();
  // kind is empty while the current symbol is no airspace; the key texts select the lines that
  // belong to the current symbol.
  std::string kind, pointKey, noteKey, pendingName;
  // y holds the last easting read, in km; x1 and y1 hold a circle's first corner.
  double y = 0, x1 = 0, y1 = 0;
  auto finish = [&] {
    if (current->Bounds.empty()) return;
    current->RemoveDuplicates();
    if (current->Name.empty()) current->Name = pendingName;
    KeepOwnFileText(*current);
    airspaces.push_back(std::move(current));
    current = std::make_unique<InstAirspaceCT>();
  };
  for (const TextLineT &raw : SplitTextLines(text)) {
    const std::string line = TrimStr(raw.text);
    if (line.starts_with("Type")) {
      // Only "PolyLine", "Polygon" and "Circle" symbols become airspaces.
      const SwissMapSymbolT symbol = SwissMapTypeLine(line);
      if (symbol.kind == "PolyLine" || symbol.kind == "Polygon" || symbol.kind == "Circle") {
        kind = symbol.kind;
        // For "Polygon" number 7 the keys become "Polygon7_Point" and "Polygon7_NoteLine".
        pointKey = kind + std::to_string(symbol.number) + "_Point";
        noteKey = kind + std::to_string(symbol.number) + "_NoteLine";
        // Must run before the name fields are reset below, as finish uses the previous symbol's
        // pendingName.
        finish();
        char name[32];
        // The name used when no note line gives one: number 7 gives "ASP007".
        std::snprintf(name, sizeof name, "ASP%.3d", symbol.number);
        pendingName = name;
        current->Name.clear();
        current->Description.clear();
      } else {
        // After a symbol of another type, all of its lines are ignored until the next accepted
        // Type line.
        kind.clear();
        pointKey.clear();
        noteKey.clear();
      }
      continue;
    }
    if (kind.empty()) continue;
    if (line.starts_with(noteKey)) {
      const std::size_t eq = line.find('=');
      const std::string note = eq == std::string::npos ? std::string() : line.substr(eq + 1);
      // The first note names the airspace, the second describes it; later notes are dropped.
      if (current->Name.empty())
        current->Name = note;
      else if (current->Description.empty())
        current->Description = note;
    } else if (line.starts_with(pointKey)) {
      const std::optional<int> metres = SwissMapWholeValue(line);
      // A value that is not whole metres stops the read with its line.
      if (!metres)
        throw EParseError(source, raw.number, raw.text, "a point of the Swiss grid needs whole metres (like 600000)");
      if (line.find("y=") != std::string::npos) {
        // Metres to km: 600000 becomes 600.
        y = *metres / 1000.0;
        // An easting only waits for the northing that follows it.
        continue;
      }
      const double x = *metres / 1000.0;
      // For polygons and polylines each northing, together with the last easting, makes one point.
      if (kind != "Circle") {
        double lon = 0, lat = 0;
        SwissGridToWgs(y, x, lon, lat, source, raw);
        current->Bounds.push_back(std::make_unique<InstBoundPointCT>(lon, lat));
      } else if (line.find("1x=") != std::string::npos) {
        // A circle is given by two corners of its square; the first is held until the second
        // arrives.
        x1 = x;
        y1 = y;
      } else {
        double lon = 0, lat = 0;
        SwissGridToWgs((y1 + y) / 2, (x1 + x) / 2, lon, lat, source, raw);
        // Corners (y 600, x 200) and (y 610, x 206) give the centre (605, 203) and a radius of
        // max(3, 5) = 5 km.
        const double radius = std::max(std::fabs(x1 - x) / 2, std::fabs(y1 - y) / 2);
        // Refused as the own file refuses it, so that what is read here can
        // be saved and opened again.
        if (!IsCircleRadius(radius))
          throw EParseError(source, raw.number, raw.text, RadiusRange("km", kMaxCircleRadiusKm));
        current->Bounds.push_back(std::make_unique<InstBoundCircleCT>(lon, lat, radius));
      }
    }
  }
  // The last symbol has no following Type line to close it.
  finish();
  return airspaces.size() > before;
}

// ---- Formats of the registry ------------------------------------------------------------

SniffET OpenAirFormatCT::Sniff(std::string_view head) const {
  // Any line of the head starting with "AC " or "DP " makes OpenAir possible, though not certain.
  for (const TextLineT &line : SplitTextLines(head)) {
    const std::string t = TrimStr(line.text);
    if (t.starts_with("AC ") || t.starts_with("DP ")) return SniffET::snMaybeEC;
  }
  return SniffET::snNoEC;
}

void OpenAirFormatCT::Read(std::string_view bytes, const std::string &source, InstAirspaceListCT &airspaces,
                           OperationIntf &) const {
  // No airspace added is an error, so an empty or foreign file is never read as an empty success.
  if (!ReadOpenAir(bytes, source, airspaces)) throw EParseError(source, "the file holds no OpenAir airspace");
}

SniffET OwnAirspaceFormatCT::Sniff(std::string_view head) const {
  // Both tags must appear in the head, with exactly this case, although the reader itself ignores
  // case in names.
  return head.find("<DATA") != std::string_view::npos && head.find("<airspace") != std::string_view::npos
             ? SniffET::snYesEC
             : SniffET::snNoEC;
}

void OwnAirspaceFormatCT::Read(std::string_view bytes, const std::string &source, InstAirspaceListCT &airspaces,
                               OperationIntf &) const {
  if (!ReadAirspaceXml(bytes, source, airspaces)) throw EParseError(source, "the file holds no airspace");
}

std::string OwnAirspaceFormatCT::Write(const InstAirspaceListCT &airspaces, OperationIntf &) const {
  // Only selected airspaces are written, and RemoveDuplicates runs on each of them first.
  return WriteAirspaceXml(airspaces);
}

SniffET SwissMapAirspaceFormatCT::Sniff(std::string_view head) const {
  // "Type" together with one of the three airspace symbol kinds makes the file possibly SwissMap
  // text.
  return head.find("Type") != std::string_view::npos &&
                 (head.find("=Polygon") != std::string_view::npos || head.find("=PolyLine") != std::string_view::npos ||
                  head.find("=Circle") != std::string_view::npos)
             ? SniffET::snMaybeEC
             : SniffET::snNoEC;
}

void SwissMapAirspaceFormatCT::Read(std::string_view bytes, const std::string &source,
                                    InstAirspaceListCT &airspaces, OperationIntf &) const {
  // Symbols of other kinds are ignored, so a file holding only such symbols ends up here.
  if (!ReadSwissMapAirspaces(bytes, source, airspaces))
    throw EParseError(source, "the file holds no SwissMap 50 airspace (PolyLine, Polygon or Circle)");
}
