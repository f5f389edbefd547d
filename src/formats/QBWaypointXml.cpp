// The own waypoint file (INI form and GPX), GPX and KML.
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "app/QBIdentity.h"
#include "flight/QBGoogleEarth.h"
#include "formats/QBFormatText.h"
#include "formats/QBWaypointFormats.h"
#include "formats/QBXmlSource.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UNumText.h"
#include "util/UParseError.h"
#include "util/UStrLib.h"

namespace {

const CnvLocaleT kDotLocale{};

// ---- INI form ------------------------------------------------------------------

struct IniLineT {
  std::string key, value;
};

// The key=value lines of each section, sections by lower-case name.
std::unordered_map<std::string, std::vector<IniLineT>> ParseIni(std::string_view text) {
  std::unordered_map<std::string, std::vector<IniLineT>> sections;
  std::vector<IniLineT> *current = nullptr;
  for (const TextLineT &line : SplitTextLines(text)) {
    const std::string t = TrimStr(line.text);
    if (t.empty() || t[0] == ';') continue;
    if (t.front() == '[' && t.back() == ']') {
      current = &sections[LowerAscii(TrimStr(std::string_view(t).substr(1, t.size() - 2)))];
      continue;
    }
    const std::size_t eq = t.find('=');
    if (!current || eq == std::string::npos) continue;
    current->push_back({TrimStr(std::string_view(t).substr(0, eq)), TrimStr(std::string_view(t).substr(eq + 1))});
  }
  return sections;
}

// ---- XML helpers --------------------------------------------------------------------

std::string_view LocalName(pugi::xml_node node) {
  std::string_view n = node.name();
  const std::size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The first child element whose local name is `name`, ignoring case.
pugi::xml_node ChildByLocalName(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && SameTextAscii(LocalName(c), name)) return c;
  return {};
}

[[noreturn]] void RefuseRoot(std::string_view bytes, const std::string &source, const char *format,
                             pugi::xml_node root) {
  std::string_view line;
  const std::size_t at = bytes.find("<" + std::string(root.name()));
  const std::size_t number = LineAtOffset(bytes, at == std::string_view::npos ? 0 : at, line);
  throw EParseError(source, number, line,
                    std::string("no ") + format + " file: the root element is \"" + root.name() + "\"");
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
  if (el.attribute("lat") && XMLNodeCT::AttrAsFloat(el, "lat", lat) != xmlValueRead) return false;
  if (el.attribute("lon") && XMLNodeCT::AttrAsFloat(el, "lon", lon) != xmlValueRead) return false;
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 360) return false;
  wp.lat = lat;
  wp.lon = lon;
  const pugi::xml_node nameEl = ChildByLocalName(el, "name");
  wp.id = nameEl ? NodeText(nameEl) : std::string();
  const pugi::xml_node descEl = ChildByLocalName(el, "desc");
  wp.name = descEl ? NodeText(descEl) : wp.id;
  if (wp.name.empty()) wp.name = wp.GetId();
  double ele = 0;
  if (pugi::xml_node e = ChildByLocalName(el, "ele"); e && XMLNodeCT::NodeAsFloat(e, ele) == xmlValueRead && ele > 0)
    wp.altitude = RoundToIntClamped(ele);
  pugi::xml_node radiusEl = ChildByLocalName(el, "radius");
  if (!radiusEl)
    if (pugi::xml_node ext = ChildByLocalName(el, "extensions")) radiusEl = ChildByLocalName(ext, "radius");
  if (radiusEl) {
    double r = 0;
    if (XMLNodeCT::NodeAsFloat(radiusEl, r) != xmlValueRead) return false;
    wp.radius = RoundToIntClamped(r);
  }
  return true;
}

void WriteGpxPoint(XMLDocumentCT &doc, pugi::xml_node parent, const char *elementName, InstWaypointCT &wp) {
  pugi::xml_node el = doc.AddChild(parent, elementName);
  doc.AddAttribute(el, "lat", std::string_view(FloatToG15(wp.lat)));
  doc.AddAttribute(el, "lon", std::string_view(FloatToG15(wp.lon)));
  doc.AddChildValue(el, "ele", wp.altitude);
  doc.AddChildValue(el, "name", std::string_view(wp.GetId()));
  doc.AddChildValue(el, "desc", std::string_view(wp.name));
  pugi::xml_node ext = doc.AddChild(el, "extensions");
  doc.AddChildValue(ext, std::string(kGpxRadiusPrefix) + ":radius", wp.GetRadius());
}

// Upper-case key of a text for case-insensitive look-ups.
std::string Key(std::string_view s) { return UpperAscii(s); }

// ---- KML -----------------------------------------------------------------------------

bool IsIdChar(char c, bool first) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
  return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

bool IsPlainXmlId(std::string_view id) {
  if (id.empty() || id.starts_with("id.")) return false;
  for (std::size_t i = 0; i < id.size(); ++i)
    if (!IsIdChar(id[i], i == 0)) return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The search-copy child of that prefixed name.
pugi::xml_node KmlChild(pugi::xml_node node, const char *name) { return node ? node.child(name) : pugi::xml_node(); }

// A waypoint placemark; false without a name or point coordinates.
bool ReadKmlPoint(pugi::xml_node placemark, InstWaypointCT &wp) {
  const pugi::xml_node nameEl = KmlChild(placemark, "kml:name");
  const pugi::xml_node coordEl = KmlChild(KmlChild(placemark, "kml:Point"), "kml:coordinates");
  if (!nameEl || !coordEl) return false;
  wp.name = NodeText(nameEl);
  const std::string coords = TrimStr(NodeText(coordEl));
  wp.lon = StrToDouble(TrimStr(ExtractWord(",", coords, 0)), kDotLocale);
  wp.lat = StrToDouble(TrimStr(ExtractWord(",", coords, 1)), kDotLocale);
  wp.altitude = RoundToIntClamped(StrToDouble(TrimStr(ExtractWord(",", coords, 2)), kDotLocale));
  if (pugi::xml_attribute idAttr = placemark.attribute("id")) wp.id = WaypointIdFromKmlId(idAttr.value());
  for (pugi::xml_node data : KmlChild(placemark, "kml:ExtendedData").children("kml:Data"))
    if (std::string_view(data.attribute("name").value()) == "radius") {
      double r = 0;
      if (XMLNodeCT::NodeAsFloat(KmlChild(data, "kml:value"), r) == xmlValueRead) wp.radius = RoundToIntClamped(r);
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
    if (end > at) parts.push_back(text.substr(at, end - at));
    at = end;
  }
  return parts;
}

std::string KmlNumber(double v) { return FloatToG15(v); }

}  // namespace

// ---- INI form ---------------------------------------------------------------------

bool ReadWaypointIni(std::string_view text, InstWaypointDataT &data) {
  try {
    auto sections = ParseIni(DecodeFileText(text));
    const std::vector<IniLineT> &wpLines = sections["waypoints"];
    const std::vector<IniLineT> &rtLines = sections["routes"];
    // Every line reads the value of the first line of its key.
    std::unordered_map<std::string, std::string> firstValue;
    for (const IniLineT &l : wpLines) firstValue.emplace(Key(l.key), l.value);
    for (const IniLineT &l : wpLines) {
      if (SameTextAscii(l.key, "<WPID>")) continue;
      const std::string &value = firstValue[Key(l.key)];
      auto wp = std::make_shared<InstWaypointCT>();
      wp->id = l.key;
      wp->name = TrimStr(ExtractWord(",", value, 0));
      wp->lon = StrToDouble(TrimStr(ExtractWord(",", value, 1)), kDotLocale);
      wp->lat = StrToDouble(TrimStr(ExtractWord(",", value, 2)), kDotLocale);
      wp->altitude = StrToInteger(TrimStr(ExtractWord(",", value, 3)));
      if (auto r = ParseIntDot(TrimStr(ExtractWord(",", value, 4))); r && *r >= INT32_MIN && *r <= INT32_MAX)
        wp->radius = static_cast<int>(*r);
      data.Waypoints.push_back(wp);
    }
    std::unordered_map<std::string, std::string> firstRoute;
    for (const IniLineT &l : rtLines) firstRoute.emplace(Key(l.key), l.value);
    for (const IniLineT &l : rtLines) {
      if (SameTextAscii(l.key, "<RTID>")) continue;
      const std::string &value = firstRoute[Key(l.key)];
      auto route = std::make_shared<InstRouteCT>();
      route->Name = l.key;
      for (int i = 0;; ++i) {
        const std::string field = TrimStr(ExtractWord(",", value, i));
        if (field.empty()) break;
        auto point = std::make_shared<InstWaypointCT>();
        point->id = field;
        point->name = field;
        route->Points.push_back(point);
        if (!data.Waypoints.FindByName(field) && !data.Waypoints.FindById(field))
          data.Waypoints.push_back(InstWaypointCT::CreateCopy(*point, false));
      }
      data.Routes.push_back(route);
    }
    return !wpLines.empty() || !rtLines.empty();
  } catch (const std::exception &) {
    return false;
  }
}

// ---- GPX ---------------------------------------------------------------------------

bool ReadGpxWaypoints(std::string_view bytes, const std::string &source, InstWaypointDataT &data) {
  pugi::xml_document doc;
  LoadXmlSource(doc, bytes, source);
  const pugi::xml_node root = doc.document_element();
  if (!SameTextAscii(LocalName(root), "gpx")) RefuseRoot(bytes, source, "GPX", root);
  // Route points are matched to the waypoints by their display text.
  std::unordered_map<std::string, bool> shown;
  for (const auto &wp : data.Waypoints) shown.emplace(Key(wp->GetDisplayText()), true);
  int routeCount = 0;
  for (pugi::xml_node el = root.first_child(); el; el = el.next_sibling()) {
    if (el.type() != pugi::node_element) continue;
    if (SameTextAscii(LocalName(el), "wpt")) {
      auto wp = std::make_shared<InstWaypointCT>();
      if (!ReadGpxPoint(el, *wp)) continue;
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
        if (shown.emplace(Key(wp->GetDisplayText()), true).second)
          data.Waypoints.push_back(InstWaypointCT::CreateCopy(*wp, true));
      }
      ++routeCount;
      if (route->Name.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "R%.2d%.2d", routeCount, static_cast<int>(route->Points.size()));
        route->Name = name;
      }
      data.Routes.push_back(route);
    }
  }
  return true;
}

std::string WriteGpxWaypoints(const InstWaypointDataT &data) {
  XMLDocumentCT doc;
  doc.SetXmlDeclaration("1.0", "UTF-8");
  pugi::xml_node root = doc.SetDocumentElement("gpx");
  doc.AddAttribute(root, "xmlns", kGpxNamespace);
  doc.AddAttribute(root, "version", "1.1");
  doc.AddAttribute(root, "creator", "Quillbar, " + qbIdentity.VersionText + " - " + qbIdentity.CompanyWeb);
  doc.AddAttribute(root, "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  doc.AddAttribute(root, "xmlns:" + std::string(kGpxRadiusPrefix), kGpxRadiusNamespace);
  doc.AddAttribute(root, "xsi:schemaLocation", std::string(kGpxNamespace) + " " + std::string(kGpxNamespace) + "/gpx.xsd");
  for (const auto &wp : data.Waypoints) WriteGpxPoint(doc, root, "wpt", *wp);
  for (const auto &route : data.Routes) {
    pugi::xml_node rte = doc.AddChild(root, "rte");
    doc.AddChildValue(rte, "name", std::string_view(route->Name));
    for (const auto &wp : route->Points) WriteGpxPoint(doc, rte, "rtept", *wp);
  }
  return doc.SaveToXML();
}

// ---- KML ---------------------------------------------------------------------------

std::string KmlIdFromWaypointId(std::string_view id, const std::function<bool(const std::string &)> &taken) {
  std::string result(id);
  if (IsPlainXmlId(id) && !taken(result)) return result;
  static const char kHex[] = "0123456789abcdef";
  std::string escaped = "id.";
  for (unsigned char c : id) {
    escaped += kHex[c >> 4];
    escaped += kHex[c & 15];
  }
  result = escaped;
  for (int n = 2; taken(result); ++n) result = escaped + "." + std::to_string(n);
  return result;
}

std::string WaypointIdFromKmlId(std::string_view kmlId) {
  if (!kmlId.starts_with("id.")) return std::string(kmlId);
  std::string_view hex = kmlId.substr(3);
  hex = hex.substr(0, hex.find('.'));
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
  XMLDocumentCT doc;
  LoadXmlSource(doc, bytes, source);
  if (!SameTextAscii(LocalName(doc.DocumentElement()), "kml")) RefuseRoot(bytes, source, "KML", doc.DocumentElement());
  TGoogleEarthHelper::DeclareNamespaces(doc);
  std::unordered_map<std::string, InstWaypointPtr> byName;
  for (const auto &wp : data.Waypoints) byName.emplace(Key(wp->name), wp);

  XMLNodeListT nodes;
  doc.SelectNodes("//*[kml:name=\"Waypoints\"]/kml:Placemark", nodes);
  for (const pugi::xpath_node &n : nodes) {
    auto wp = std::make_shared<InstWaypointCT>();
    if (!ReadKmlPoint(n.node(), *wp)) continue;
    byName.emplace(Key(wp->name), wp);
    data.Waypoints.push_back(wp);
  }

  doc.SelectNodes("//*[kml:name=\"Routes\"]/kml:Placemark", nodes);
  int i = 0;
  for (const pugi::xpath_node &n : nodes) {
    ++i;
    const pugi::xml_node placemark = n.node();
    const pugi::xml_node nameEl = KmlChild(placemark, "kml:name");
    const pugi::xml_node coordEl = KmlChild(KmlChild(placemark, "kml:LineString"), "kml:coordinates");
    if (!nameEl || !coordEl) continue;
    auto route = std::make_shared<InstRouteCT>();
    route->Name = NodeText(nameEl);
    const std::string coords = NodeText(coordEl);
    int j = 0;
    for (std::string_view tuple : Tuples(coords)) {
      ++j;
      auto wp = std::make_shared<InstWaypointCT>();
      wp->id = "RP" + std::to_string(i) + std::to_string(j);
      wp->name = wp->id + "_" + route->Name;
      wp->lon = StrToDouble(TrimStr(ExtractWord(",", tuple, 0)), kDotLocale);
      wp->lat = StrToDouble(TrimStr(ExtractWord(",", tuple, 1)), kDotLocale);
      wp->altitude = RoundToIntClamped(StrToDouble(TrimStr(ExtractWord(",", tuple, 2)), kDotLocale));
      route->Points.push_back(wp);
      auto [it, added] = byName.emplace(Key(wp->name), nullptr);
      if (added) {
        it->second = InstWaypointCT::CreateCopy(*wp, true);
        data.Waypoints.push_back(it->second);
      } else {
        it->second->lon = wp->lon;
        it->second->lat = wp->lat;
      }
    }
    data.Routes.push_back(route);
  }
  return true;
}

std::string WriteKmlWaypoints(const InstWaypointDataT &data) {
  XMLDocumentCT doc;
  pugi::xml_node document = TGoogleEarthHelper::NewDocument(doc, GetLangStr(1620), "", qbIdentity.Producer);

  pugi::xml_node wpFolder = doc.AddChild(document, "Folder");
  doc.AddChildValue(wpFolder, "name", "Waypoints");
  doc.AddChildValue(wpFolder, "open", 0);
  std::unordered_set<std::string> usedIds;
  auto taken = [&usedIds](const std::string &id) { return usedIds.count(id) != 0; };
  for (const auto &wp : data.Waypoints) {
    pugi::xml_node pm = doc.AddChild(wpFolder, "Placemark");
    const std::string kmlId = KmlIdFromWaypointId(wp->GetId(), taken);
    usedIds.insert(kmlId);
    doc.AddAttribute(pm, "id", std::string_view(kmlId));
    doc.AddChildValue(pm, "name", std::string_view(wp->name));
    doc.AddChildValue(pm, "description", std::string_view(wp->GetDisplayText()));
    TGoogleEarthHelper::AddData(doc, doc.AddChild(pm, "ExtendedData"), "radius", std::to_string(wp->GetRadius()));
    pugi::xml_node point = doc.AddChild(pm, "Point");
    doc.AddChildValue(point, "extrude", 1);
    doc.AddChildValue(point, "altitudeMode", wp->altitude != 0 ? "absolute" : "relativeToGround");
    doc.AddChildValue(point, "coordinates",
                      std::string_view(KmlNumber(wp->lon) + "," + KmlNumber(wp->lat) + "," + std::to_string(wp->altitude)));
  }

  pugi::xml_node rtFolder = doc.AddChild(document, "Folder");
  doc.AddChildValue(rtFolder, "name", "Routes");
  doc.AddChildValue(rtFolder, "open", 1);
  pugi::xml_node style = doc.AddChild(rtFolder, "Style");
  doc.AddAttribute(style, "id", "lsRoute");
  pugi::xml_node lineStyle = doc.AddChild(style, "LineStyle");
  // The label flag extends the colour style, so it comes before the width.
  doc.AddChildValue(lineStyle, "color", "ff0000ff");
  doc.AddChildValue(lineStyle, "gx:labelVisibility", 1);
  doc.AddChildValue(lineStyle, "width", 4);
  for (const auto &route : data.Routes) {
    pugi::xml_node pm = doc.AddChild(rtFolder, "Placemark");
    doc.AddChildValue(pm, "name", std::string_view(route->Name));
    doc.AddChildValue(pm, "styleUrl", "#lsRoute");
    pugi::xml_node line = doc.AddChild(pm, "LineString");
    doc.AddChildValue(line, "tessellate", 1);
    std::string coords;
    for (const auto &wp : route->Points) {
      if (!coords.empty()) coords += ' ';
      coords += KmlNumber(wp->lon) + "," + KmlNumber(wp->lat) + "," + std::to_string(wp->altitude);
    }
    doc.AddChildValue(line, "coordinates", std::string_view(coords));
  }
  return doc.SaveToXML();
}
