// The own waypoint file (INI form and GPX), GPX and KML.
#include <climits>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "app/QBIdentity.h"
#include "flight/QBGoogleEarth.h"
#include "formats/QBFormatText.h"
#include "formats/QBWaypointFormats.h"
#include "formats/QBXmlSource.h"
#include "platform/langmod/ULangLib.h"
#include "platform/xml/UXmlWriter.h"
#include "util/UCnvLib.h"
#include "util/UNumText.h"
#include "util/UParseError.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"

namespace {

// Numbers are parsed with "." as the decimal sign, whatever the process locale says.
const CnvLocaleT kDotLocale{};

// ---- INI form ------------------------------------------------------------------

struct IniLineT {
  // Both parts are trimmed, and the key is split off at the first "=", so a value may hold further
  // "=" signs.
  std::string key, value;
};

// The key=value lines of each section, sections by lower-case name.
std::unordered_map<std::string, std::vector<IniLineT>> ParseIni(std::string_view text) {
  std::unordered_map<std::string, std::vector<IniLineT>> sections;
  // Stays null until the first section header, so key=value lines before any header are dropped.
  std::vector<IniLineT> *current = nullptr;
  for (const TextLineT &line : SplitTextLines(text)) {
    const std::string t = TrimStr(line.text);
    if (t.empty() || t[0] == ';') continue;
    if (t.front() == '[' && t.back() == ']') {
      // "[ Waypoints ]" lands in "waypoints". A repeated header appends to the same list, because
      // operator[] returns the existing entry. The pointer stays valid when later headers insert,
      // since unordered_map keeps element references across rehashing.
      current = &sections[LowerAscii(TrimStr(std::string_view(t).substr(1, t.size() - 2)))];
      continue;
    }
    const std::size_t eq = t.find('=');
    // A line that is neither a comment, a header nor a key=value pair is skipped without error.
    if (!current || eq == std::string::npos) continue;
    current->push_back({TrimStr(std::string_view(t).substr(0, eq)), TrimStr(std::string_view(t).substr(eq + 1))});
  }
  return sections;
}

// ---- XML helpers --------------------------------------------------------------------

std::string_view LocalName(pugi::xml_node node) {
  std::string_view n = node.name();
  const std::size_t colon = n.find(':');
  // Only the part after the first colon counts, so "gpx:wpt" and "wpt" match alike.
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The first child element whose local name is `name`, ignoring case.
pugi::xml_node ChildByLocalName(pugi::xml_node node, std::string_view name) {
  // Text, comment and other non-element nodes are passed over.
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && SameTextAscii(LocalName(c), name)) return c;
  return {};
}

[[noreturn]] void RefuseRoot(std::string_view bytes, const std::string &source, const char *format,
                             pugi::xml_node root) {
  std::string_view line;
  // The line for the message is found by searching the raw bytes for "<" and the root's name.
  // Offset 0 is used when that text cannot be found.
  const std::size_t at = bytes.find("<" + std::string(root.name()));
  const std::size_t number = LineAtOffset(bytes, at == std::string_view::npos ? 0 : at, line);
  throw EParseError(source, number, line,
                    std::string("no ") + format + " file: the root element is \"" + root.name() + "\"");
}

// Loads bytes into doc and returns the root, which must be `rootName`
// (any prefix and case); a file of another root is refused.
pugi::xml_node LoadRoot(pugi::xml_document &doc, std::string_view bytes, const std::string &source,
                        const char *rootName, const char *format) {
  LoadXmlSource(doc, bytes, source);
  const pugi::xml_node root = doc.document_element();
  // The root is compared by local name and ignoring case, so "<GPX>" and "<g:gpx>" are both
  // accepted for "gpx".
  if (!SameTextAscii(LocalName(root), rootName)) RefuseRoot(bytes, source, format, root);
  return root;
}

std::string NodeText(pugi::xml_node node) {
  std::string text;
  XMLNodeCT::NodeAsString(node, text);
  return text;
}

// ---- GPX ----------------------------------------------------------------------------

// A "wpt" or "rtept" element; false when a value is there but unreadable.
bool ReadGpxPoint(pugi::xml_node el, InstWaypointCT &wp) {
  double lat = 0, lon = 0;
  // A missing attribute leaves 0. Only an attribute that is present but unreadable rejects the
  // point.
  if (el.attribute("lat") && XMLNodeCT::AttrAsFloat(el, "lat", lat) != xmlValueRead) return false;
  if (el.attribute("lon") && XMLNodeCT::AttrAsFloat(el, "lon", lon) != xmlValueRead) return false;
  // Positions are checked before anything else is taken, so an element with a bad position leaves
  // wp untouched.
  if (!IsWgsPosition(lon, lat)) return false;
  wp.lat = lat;
  wp.lon = lon;
  const pugi::xml_node nameEl = ChildByLocalName(el, "name");
  // The GPX "name" holds the waypoint id and "desc" holds its name, the mirror of WriteGpxPoint.
  wp.id = nameEl ? NodeText(nameEl) : std::string();
  const pugi::xml_node descEl = ChildByLocalName(el, "desc");
  wp.name = descEl ? NodeText(descEl) : wp.id;
  // With neither "name" nor "desc", the name falls back to GetId().
  if (wp.name.empty()) wp.name = wp.GetId();
  double ele = 0;
  // Only a readable elevation above 0 is taken. Zero, negative or unreadable values keep the
  // default altitude.
  if (pugi::xml_node e = ChildByLocalName(el, "ele"); e && XMLNodeCT::NodeAsFloat(e, ele) == xmlValueRead && ele > 0)
    wp.altitude = RoundToIntClamped(ele);
  // The unprefixed direct child of the older form is tried first, then the one inside
  // "extensions". Because local names are compared, "qbw:radius" matches too.
  pugi::xml_node radiusEl = ChildByLocalName(el, "radius");
  if (!radiusEl)
    if (pugi::xml_node ext = ChildByLocalName(el, "extensions")) radiusEl = ChildByLocalName(ext, "radius");
  if (radiusEl) {
    double r = 0;
    // An unreadable radius rejects the whole point, not only its radius.
    if (XMLNodeCT::NodeAsFloat(radiusEl, r) != xmlValueRead) return false;
    wp.radius = RoundToIntClamped(r);
  }
  return true;
}

void WriteGpxPoint(XmlWriterCT &out, const char *elementName, InstWaypointCT &wp) {
  out.Open(elementName).Attr("lat", FloatToG15(wp.lat)).Attr("lon", FloatToG15(wp.lon));
  // GPX 1.1 orders ele before name and desc, with extensions last. The id goes into "name" and the
  // name into "desc", so ReadGpxPoint gives both back.
  out.Leaf("ele", std::to_string(wp.altitude)).Leaf("name", wp.GetId()).Leaf("desc", wp.name);
  // The prefix is bound to kGpxRadiusNamespace on the root by WriteGpxWaypoints, so this element
  // only resolves inside that document.
  out.Open("extensions").Leaf(std::string(kGpxRadiusPrefix) + ":radius", std::to_string(wp.GetRadius())).Close();
  out.Close();
}

// Upper-case key of a text for case-insensitive look-ups.
std::string Key(std::string_view s) { return UpperAscii(s); }

// ---- KML -----------------------------------------------------------------------------

bool IsIdChar(char c, bool first) {
  // Only ASCII letters and "_" may start an id. Digits, "-" and "." are allowed after the first
  // character. Any other byte forces the escaped form.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
  return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

bool IsPlainXmlId(std::string_view id) {
  // An id that already starts with "id." is not plain. It gets escaped too, so WaypointIdFromKmlId
  // cannot mistake it for an escaped one.
  if (id.empty() || id.starts_with("id.")) return false;
  for (std::size_t i = 0; i < id.size(); ++i)
    if (!IsIdChar(id[i], i == 0)) return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a character that is not a hex digit, which makes WaypointIdFromKmlId keep the text
  // unchanged.
  return -1;
}

// The elements of KML 2.2 as the reader sees a file: unprefixed elements
// (the default namespace is taken as KML 2.2 whatever the file declares,
// so files of older KML versions read too) and elements whose prefix the
// root binds to KML 2.2 or which is "kml".
class KmlNamesT {
 public:
  explicit KmlNamesT(pugi::xml_node root) {
    // "kml" is always accepted as a prefix, bound or not.
    prefixes_.push_back("kml");
    for (pugi::xml_attribute a : root.attributes()) {
      const std::string_view n = a.name();
      // Only prefixes declared on the root itself are collected. A KML prefix declared on a deeper
      // element is not recognised.
      if (n.starts_with("xmlns:") && std::string_view(a.value()) == kKml22Namespace) prefixes_.emplace_back(n.substr(6));
    }
  }
  // Whether the element is the KML element `local`.
  bool Is(pugi::xml_node node, std::string_view local) const {
    const std::string_view n = node.name();
    const std::size_t colon = n.find(':');
    // Unprefixed names are compared exactly and case-sensitively, unlike the GPX lookups.
    if (colon == std::string_view::npos) return n == local;
    if (n.substr(colon + 1) != local) return false;
    for (const std::string &p : prefixes_)
      if (n.substr(0, colon) == p) return true;
    return false;
  }
  // The first child that is the KML element `local`.
  pugi::xml_node Child(pugi::xml_node node, std::string_view local) const {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element && Is(c, local)) return c;
    return {};
  }

 private:
  // The prefixes taken to stand for KML 2.2: "kml" first, then those bound on the root.
  std::vector<std::string> prefixes_;
};

// The placemarks of the features named `folder`, in document order: every
// KML Placemark whose parent has a KML name of exactly that text.
std::vector<pugi::xml_node> FolderPlacemarks(const KmlNamesT &kml, pugi::xml_node root, std::string_view folder) {
  std::vector<pugi::xml_node> result;
  struct Walker : pugi::xml_tree_walker {
    const KmlNamesT &kml;
    std::string_view folder;
    std::vector<pugi::xml_node> &result;
    Walker(const KmlNamesT &k, std::string_view f, std::vector<pugi::xml_node> &r) : kml(k), folder(f), result(r) {}
    bool for_each(pugi::xml_node &node) override {
      // Every element of the whole tree is visited. Returning true keeps the walk going past
      // non-placemarks and past placemarks that do not match.
      if (node.type() != pugi::node_element || !kml.Is(node, "Placemark")) return true;
      // Only the immediate parent's name counts. A placemark in a subfolder of "Waypoints" is not
      // found. The parent may be any feature, such as a Folder or a Document.
      const pugi::xml_node name = kml.Child(node.parent(), "name");
      std::string text;
      // The folder name must equal the text exactly, including case and blanks.
      if (name && XMLNodeCT::NodeAsString(name, text) == xmlValueRead && text == folder) result.push_back(node);
      return true;
    }
  } walker(kml, folder, result);
  root.traverse(walker);
  return result;
}

// A waypoint placemark; false without a name or point coordinates.
bool ReadKmlPoint(const KmlNamesT &kml, pugi::xml_node placemark, InstWaypointCT &wp) {
  const pugi::xml_node nameEl = kml.Child(placemark, "name");
  // Child of a null node yields a null node in pugixml, so a placemark without a Point simply
  // gives no coordinates element.
  const pugi::xml_node coordEl = kml.Child(kml.Child(placemark, "Point"), "coordinates");
  if (!nameEl || !coordEl) return false;
  wp.name = NodeText(nameEl);
  const std::string coords = TrimStr(NodeText(coordEl));
  // Coordinates read as "lon,lat,alt": "7.651,46.645,2362" gives lon 7.651, lat 46.645 and
  // altitude 2362.
  wp.lon = StrToDouble(TrimStr(ExtractWord(",", coords, 0)), kDotLocale);
  wp.lat = StrToDouble(TrimStr(ExtractWord(",", coords, 1)), kDotLocale);
  wp.altitude = RoundToIntClamped(StrToDouble(TrimStr(ExtractWord(",", coords, 2)), kDotLocale));
  if (!IsWgsPosition(wp.lon, wp.lat)) return false;
  // The placemark id is unescaped back into a waypoint id. Without an id attribute, wp.id stays
  // empty.
  if (pugi::xml_attribute idAttr = placemark.attribute("id")) wp.id = WaypointIdFromKmlId(idAttr.value());
  const pugi::xml_node ext = kml.Child(placemark, "ExtendedData");
  // With no ExtendedData the loop does not run. Only the first Data named "radius" is looked at,
  // and an unreadable value there keeps the default radius.
  for (pugi::xml_node data = ext.first_child(); data; data = data.next_sibling())
    if (kml.Is(data, "Data") && std::string_view(data.attribute("name").value()) == "radius") {
      double r = 0;
      if (XMLNodeCT::NodeAsFloat(kml.Child(data, "value"), r) == xmlValueRead) wp.radius = RoundToIntClamped(r);
      break;
    }
  return true;
}

// Splits a coordinates text at every run of white space.
std::vector<std::string_view> Tuples(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (at < text.size()) {
    while (at < text.size() && blank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !blank(text[end])) ++end;
    // "7,46,0  8,47,0\n" gives the two tuples "7,46,0" and "8,47,0". Runs of blanks yield no empty
    // tuples.
    if (end > at) parts.push_back(text.substr(at, end - at));
    at = end;
  }
  return parts;
}

// The same 15-digit form as the GPX writer, so both formats carry the same precision.
std::string KmlNumber(double v) { return FloatToG15(v); }

}  // namespace

// ---- INI form ---------------------------------------------------------------------

bool ReadWaypointIni(std::string_view text, InstWaypointDataT &data) {
  // Any exception, whether from decoding, parsing or number reading, turns into a false answer. By
  // then data may already hold waypoints read before the failure.
  try {
    auto sections = ParseIni(DecodeFileText(text));
    // operator[] inserts empty lists for missing sections. The two references stay valid because
    // unordered_map keeps element references when it grows.
    const std::vector<IniLineT> &wpLines = sections["waypoints"];
    const std::vector<IniLineT> &rtLines = sections["routes"];
    // Every line reads the value of the first line of its key.
    std::unordered_map<std::string, std::string> firstValue;
    // emplace keeps the first value of a key, compared in upper case. Two lines "A=..." therefore
    // both become waypoints carrying the first line's value.
    for (const IniLineT &l : wpLines) firstValue.emplace(Key(l.key), l.value);
    for (const IniLineT &l : wpLines) {
      if (SameTextAscii(l.key, "<WPID>")) continue;
      const std::string &value = firstValue[Key(l.key)];
      auto wp = std::make_shared<InstWaypointCT>();
      wp->id = l.key;
      // Fields in order: name, lon, lat, altitude and an optional radius.
      // "NIE236=Niesen,7.651,46.645,2362,400" gives id NIE236, name "Niesen" and radius 400.
      wp->name = TrimStr(ExtractWord(",", value, 0));
      wp->lon = StrToDouble(TrimStr(ExtractWord(",", value, 1)), kDotLocale);
      wp->lat = StrToDouble(TrimStr(ExtractWord(",", value, 2)), kDotLocale);
      wp->altitude = StrToInteger(TrimStr(ExtractWord(",", value, 3)));
      // A fifth field that is no whole number keeps the default radius.
      const long long r = StrToIntDotDef(TrimStr(ExtractWord(",", value, 4)), LLONG_MIN);
      if (r >= INT32_MIN && r <= INT32_MAX) wp->radius = static_cast<int>(r);
      // The position is checked after all fields are read, so a waypoint with an impossible
      // position is dropped as a whole.
      if (!IsWgsPosition(wp->lon, wp->lat)) continue;  // no position a file can hold
      data.Waypoints.push_back(wp);
    }
    std::unordered_map<std::string, std::string> firstRoute;
    for (const IniLineT &l : rtLines) firstRoute.emplace(Key(l.key), l.value);
    for (const IniLineT &l : rtLines) {
      if (SameTextAscii(l.key, "<RTID>")) continue;
      // Route lines of the same key, ignoring case, likewise all read the first line's list.
      const std::string &value = firstRoute[Key(l.key)];
      auto route = std::make_shared<InstRouteCT>();
      route->Name = l.key;
      // Task=NIE236,FIE105: each point is the waypoint of that id (or, in
      // hand-written files, of that name) read above; an id the file does
      // not hold has no position, so the route goes without it.
      for (int i = 0;; ++i) {
        // An empty field ends the list, so in "A,,B" the point B is never read.
        const std::string field = TrimStr(ExtractWord(",", value, i));
        if (field.empty()) break;
        // The route shares the waypoint object found, rather than a copy as in the other readers.
        // The id is looked up first, the name only when no id matches.
        InstWaypointPtr point = data.Waypoints.FindById(field);
        if (!point) point = data.Waypoints.FindByName(field);
        if (point)
          route->Points.push_back(point);
        else
          data.Notes.push_back(SafeFormat(GetLangStr(6300), {l.key, field}));
      }
      data.Routes.push_back(route);
    }
    // A file of section headers only, with no lines beneath them, answers false, which sends the
    // own format on to GPX.
    return !wpLines.empty() || !rtLines.empty();
  } catch (const std::exception &) {
    return false;
  }
}

// ---- GPX ---------------------------------------------------------------------------

bool ReadGpxWaypoints(std::string_view bytes, const std::string &source, InstWaypointDataT &data) {
  pugi::xml_document doc;
  // Raises when the root is not gpx, so a call for another XML file never returns false.
  const pugi::xml_node root = LoadRoot(doc, bytes, source, "gpx", "GPX");
  // Route points are matched to the waypoints by their display text.
  std::unordered_map<std::string, bool> shown;
  // Display texts already in data are registered first, so a route point matching one of them adds
  // no further waypoint.
  for (const auto &wp : data.Waypoints) shown.emplace(Key(wp->GetDisplayText()), true);
  int routeCount = 0;
  for (pugi::xml_node el = root.first_child(); el; el = el.next_sibling()) {
    if (el.type() != pugi::node_element) continue;
    if (SameTextAscii(LocalName(el), "wpt")) {
      auto wp = std::make_shared<InstWaypointCT>();
      if (!ReadGpxPoint(el, *wp)) continue;
      // Every readable wpt is added, even one whose display text is already known. Only its
      // registration is skipped then.
      shown.emplace(Key(wp->GetDisplayText()), true);
      data.Waypoints.push_back(wp);
    } else if (SameTextAscii(LocalName(el), "rte")) {
      auto route = std::make_shared<InstRouteCT>();
      if (pugi::xml_node n = ChildByLocalName(el, "name")) route->Name = NodeText(n);
      for (pugi::xml_node pt = el.first_child(); pt; pt = pt.next_sibling()) {
        if (pt.type() != pugi::node_element || !SameTextAscii(LocalName(pt), "rtept")) continue;
        auto wp = std::make_shared<InstWaypointCT>();
        if (!ReadGpxPoint(pt, *wp)) continue;
        route->Points.push_back(wp);
        // The second member of the emplace result is true only the first time a display text is
        // seen. The copy keeps the waypoint list and the route from sharing one object.
        if (shown.emplace(Key(wp->GetDisplayText()), true).second)
          data.Waypoints.push_back(InstWaypointCT::CreateCopy(*wp, true));
      }
      // Every rte is counted, named or not, so a generated name follows the route's place in the
      // document.
      ++routeCount;
      if (route->Name.empty()) {
        char name[32];
        // The third route of the file holding 5 points is named "R0305".
        std::snprintf(name, sizeof name, "R%.2d%.2d", routeCount, static_cast<int>(route->Points.size()));
        route->Name = name;
      }
      data.Routes.push_back(route);
    }
  }
  return true;
}

std::string WriteGpxWaypoints(const InstWaypointDataT &data) {
  XmlWriterCT out;
  // The default namespace is GPX 1.1, and the radius prefix is bound on the root so each point's
  // radius element resolves.
  out.Open("gpx")
      .Attr("xmlns", kGpxNamespace)
      .Attr("version", "1.1")
      .Attr("creator", "Quillbar, " + qbIdentity.VersionText + " - " + qbIdentity.CompanyWeb)
      .Attr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance")
      .Attr("xmlns:" + std::string(kGpxRadiusPrefix), kGpxRadiusNamespace)
      .Attr("xsi:schemaLocation", std::string(kGpxNamespace) + " " + std::string(kGpxNamespace) + "/gpx.xsd");
  // All waypoints come before any route, as GPX 1.1 orders wpt before rte.
  for (const auto &wp : data.Waypoints) WriteGpxPoint(out, "wpt", *wp);
  for (const auto &route : data.Routes) {
    // The route's name precedes its points, and each point is written in full as an rtept.
    out.Open("rte").Leaf("name", route->Name);
    for (const auto &wp : route->Points) WriteGpxPoint(out, "rtept", *wp);
    out.Close();
  }
  return out.Finish();
}

// ---- KML ---------------------------------------------------------------------------

std::string KmlIdFromWaypointId(std::string_view id, const std::function<bool(const std::string &)> &taken) {
  std::string result(id);
  // A plain id is used as it is only while no earlier placemark of this document has taken it.
  if (IsPlainXmlId(id) && !taken(result)) return result;
  static const char kHex[] = "0123456789abcdef";
  std::string escaped = "id.";
  // Each byte becomes two lower-case hex digits, high half first: "A B" gives "id.412042".
  for (unsigned char c : id) {
    escaped += kHex[c >> 4];
    escaped += kHex[c & 15];
  }
  result = escaped;
  // Counts start at 2. A third "A" after "A" and "id.41" becomes "id.41.2".
  for (int n = 2; taken(result); ++n) result = escaped + "." + std::to_string(n);
  return result;
}

std::string WaypointIdFromKmlId(std::string_view kmlId) {
  if (!kmlId.starts_with("id.")) return std::string(kmlId);
  std::string_view hex = kmlId.substr(3);
  // Any count suffix after the next "." is dropped, so "id.41" and "id.41.2" both give back "A".
  hex = hex.substr(0, hex.find('.'));
  // An odd number of digits, or below a character that is not hex, means the text was no escaped
  // id, and it is kept whole.
  if (hex.size() % 2 != 0) return std::string(kmlId);
  std::string id;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::string(kmlId);
    id += static_cast<char>(hi * 16 + lo);
  }
  return id;
}

bool ReadKmlWaypoints(std::string_view bytes, const std::string &source, InstWaypointDataT &data) {
  pugi::xml_document doc;
  const pugi::xml_node root = LoadRoot(doc, bytes, source, "kml", "KML");
  const KmlNamesT kml(root);
  std::unordered_map<std::string, InstWaypointPtr> byName;
  // Existing waypoints are keyed by name in upper case. The first of a name wins, since emplace
  // does not replace.
  for (const auto &wp : data.Waypoints) byName.emplace(Key(wp->name), wp);

  for (pugi::xml_node placemark : FolderPlacemarks(kml, root, "Waypoints")) {
    auto wp = std::make_shared<InstWaypointCT>();
    if (!ReadKmlPoint(kml, placemark, *wp)) continue;
    // A later waypoint of a name already known is still added to the list, but route points keep
    // matching the first one.
    byName.emplace(Key(wp->name), wp);
    data.Waypoints.push_back(wp);
  }

  int i = 0;
  // i counts every placemark of the folder, including those skipped below, so numbering follows
  // position.
  for (pugi::xml_node placemark : FolderPlacemarks(kml, root, "Routes")) {
    ++i;
    const pugi::xml_node nameEl = kml.Child(placemark, "name");
    const pugi::xml_node coordEl = kml.Child(kml.Child(placemark, "LineString"), "coordinates");
    if (!nameEl || !coordEl) continue;
    auto route = std::make_shared<InstRouteCT>();
    route->Name = NodeText(nameEl);
    const std::string coords = NodeText(coordEl);
    int j = 0;
    for (std::string_view tuple : Tuples(coords)) {
      ++j;
      auto wp = std::make_shared<InstWaypointCT>();
      // Route 2, tuple 3 of a route named "Alps" gives id "RP23" and name "RP23_Alps".
      wp->id = "RP" + std::to_string(i) + std::to_string(j);
      wp->name = wp->id + "_" + route->Name;
      wp->lon = StrToDouble(TrimStr(ExtractWord(",", tuple, 0)), kDotLocale);
      wp->lat = StrToDouble(TrimStr(ExtractWord(",", tuple, 1)), kDotLocale);
      wp->altitude = RoundToIntClamped(StrToDouble(TrimStr(ExtractWord(",", tuple, 2)), kDotLocale));
      // j was already raised, so the tuples after a skipped one keep their own numbers.
      if (!IsWgsPosition(wp->lon, wp->lat)) continue;  // no position: the tuple keeps its number only
      route->Points.push_back(wp);
      // A new name adds a copy to the waypoints. A known name only has its longitude and latitude
      // updated, while its altitude stays.
      auto [it, added] = byName.emplace(Key(wp->name), nullptr);
      if (added) {
        it->second = InstWaypointCT::CreateCopy(*wp, true);
        data.Waypoints.push_back(it->second);
      } else {
        it->second->lon = wp->lon;
        it->second->lat = wp->lat;
      }
    }
    // A route whose tuples all fail is still added, with no points.
    data.Routes.push_back(route);
  }
  return true;
}

std::string WriteKmlWaypoints(const InstWaypointDataT &data) {
  XmlWriterCT out;
  TGoogleEarthHelper::BeginDocument(out, GetLangStr(1620), "", qbIdentity.Producer);

  // The folder names are the ones ReadKmlWaypoints looks for, so a written file reads back.
  out.Open("Folder").Leaf("name", "Waypoints").Leaf("open", "0");
  std::unordered_set<std::string> usedIds;
  // taken only knows the ids written so far in this document.
  auto taken = [&usedIds](const std::string &id) { return usedIds.count(id) != 0; };
  for (const auto &wp : data.Waypoints) {
    const std::string kmlId = KmlIdFromWaypointId(wp->GetId(), taken);
    // The id is recorded before the next waypoint, so a second "A" is escaped with a count. The
    // reader turns both back into "A".
    usedIds.insert(kmlId);
    // The placemark's name is the waypoint's name, and its description the display text.
    out.Open("Placemark").Attr("id", kmlId).Leaf("name", wp->name).Leaf("description", wp->GetDisplayText());
    out.Open("ExtendedData").Open("Data").Attr("name", "radius").Leaf("value", std::to_string(wp->GetRadius()));
    out.Close().Close();
    // An altitude of 0 is taken as lying on the ground. Any other altitude is absolute.
    out.Open("Point").Leaf("extrude", "1").Leaf("altitudeMode", wp->altitude != 0 ? "absolute" : "relativeToGround");
    // KML orders a tuple as lon,lat,alt, the order ReadKmlPoint expects.
    out.Leaf("coordinates", KmlNumber(wp->lon) + "," + KmlNumber(wp->lat) + "," + std::to_string(wp->altitude));
    out.Close().Close();
  }
  out.Close();

  out.Open("Folder").Leaf("name", "Routes").Leaf("open", "1");
  // The label flag extends the colour style, so it comes before the width.
  out.Open("Style").Attr("id", "lsRoute").Open("LineStyle");
  out.Leaf("color", "ff0000ff").Leaf("gx:labelVisibility", "1").Leaf("width", "4").Close().Close();
  for (const auto &route : data.Routes) {
    // styleUrl points at the style defined just above by its id.
    out.Open("Placemark").Leaf("name", route->Name).Leaf("styleUrl", "#lsRoute");
    std::string coords;
    for (const auto &wp : route->Points) {
      // Tuples are parted by single blanks, which Tuples splits apart again on reading.
      if (!coords.empty()) coords += ' ';
      coords += KmlNumber(wp->lon) + "," + KmlNumber(wp->lat) + "," + std::to_string(wp->altitude);
    }
    out.Open("LineString").Leaf("tessellate", "1").Leaf("coordinates", coords).Close();
    out.Close();
  }
  out.Close();
  // Finish returns the whole document. Every element opened in this function is closed before that
  // call.
  return out.Finish();
}
