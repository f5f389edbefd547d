// The waypoint formats as rows of the registry (QBFormatRegistry.cpp).
#include "formats/QBWaypointFormats.h"

#include "formats/QBFormatText.h"
#include "util/UParseError.h"
#include "util/UStrLib.h"

namespace {

// The head of a text after a byte order mark and leading white space.
std::string_view SkipLead(std::string_view head) {
  // The mark is removed only at the very start, before any blanks are skipped, so a mark after
  // leading blanks stays in the head.
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  while (!head.empty() && (head[0] == ' ' || head[0] == '\t' || head[0] == '\r' || head[0] == '\n'))
    head.remove_prefix(1);
  return head;
}

// The name of the XML root element in the head ("gpx", "kml"); empty when
// the head is no XML.
std::string XmlRootName(std::string_view head) {
  head = SkipLead(head);
  std::size_t at = 0;
  // Skips the markup before the root: "<?xml ...?>" declarations and "<!...>" constructs. Each is
  // passed by jumping to its next ">". The first "<" followed by neither "?" nor "!" is taken as
  // the root tag.
  while (at < head.size()) {
    at = head.find('<', at);
    // A head with no further "<", or one that ends right after "<", gives no name, so a head cut
    // short inside the prolog answers empty.
    if (at == std::string_view::npos || at + 1 >= head.size()) return {};
    const char next = head[at + 1];
    if (next != '?' && next != '!') break;
    at = head.find('>', at);
    if (at == std::string_view::npos) return {};
  }
  // An empty head never enters the loop and is refused here.
  if (at == std::string_view::npos || at >= head.size()) return {};
  std::size_t end = at + 1;
  // The name ends at a blank, line break, tab, ">" or "/", so "<gpx version=..." and "<gpx/>" both
  // give "gpx". A head that stops mid-name gives the part read.
  while (end < head.size() && head[end] != ' ' && head[end] != '>' && head[end] != '/' && head[end] != '\r' &&
         head[end] != '\n' && head[end] != '\t')
    ++end;
  std::string name = LowerAscii(head.substr(at + 1, end - at - 1));
  // The namespace prefix is dropped after lowering: "<KML:kml>" gives "kml".
  if (const std::size_t colon = name.find(':'); colon != std::string::npos) name = name.substr(colon + 1);
  return name;
}

// Turns a reader's false answer into an EParseError whose message names what the file lacks.
void RequireFound(bool found, const std::string &source, const char *what) {
  if (!found) throw EParseError(source, std::string("the file holds no ") + what);
}

}  // namespace

SniffET OwnWaypointFormatCT::Sniff(std::string_view head) const {
  // The section markers are searched for anywhere in the head, ignoring case. Either one makes a
  // definite yes.
  const std::string lower = LowerAscii(head);
  if (lower.find("[waypoints]") != std::string::npos || lower.find("[routes]") != std::string::npos)
    return SniffET::snYesEC;
  // A GPX root is only a maybe here, since GpxFormatCT answers yes for the same head.
  return XmlRootName(head) == "gpx" ? SniffET::snMaybeEC : SniffET::snNoEC;
}

void OwnWaypointFormatCT::Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
                               OperationIntf &) const {
  // The INI reading never raises. It answers false only when neither section has a line.
  if (ReadWaypointIni(bytes, data)) return;
  // Files of this name have been GPX for long; the INI form found nothing.
  InstWaypointDataT fromGpx;
  ReadGpxWaypoints(bytes, source, fromGpx);
  // The GPX result replaces data as a whole instead of being appended to it. If ReadGpxWaypoints
  // raises, data keeps what it held before.
  data = std::move(fromGpx);
}

std::string OwnWaypointFormatCT::Write(const InstWaypointDataT &data, OperationIntf &) const {
  // The own file is always written as GPX, so the INI form is only ever read.
  return WriteGpxWaypoints(data);
}

SniffET CompeGpsFormatCT::Sniff(std::string_view head) const {
  head = SkipLead(head);
  // A first line "G " that names a WGS datum is a yes. A first line of a waypoint ("W ") or route
  // ("R ") is only a maybe.
  if (head.starts_with("G ") && head.find("WGS") != std::string_view::npos) return SniffET::snYesEC;
  return head.starts_with("W ") || head.starts_with("R ") ? SniffET::snMaybeEC : SniffET::snNoEC;
}

void CompeGpsFormatCT::Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
                            OperationIntf &) const {
  // ReadCompeGps answers false when no W line gave a waypoint with a usable position.
  RequireFound(ReadCompeGps(bytes, source, data), source, "CompeGPS waypoint (W line)");
}

SniffET SeeYouFormatCT::Sniff(std::string_view head) const {
  const std::string lower = LowerAscii(SkipLead(head));
  // The exact header that WriteSeeYou writes is a definite yes, compared without regard to case. A
  // quoted first field or a "title," header is only a maybe.
  if (lower.starts_with("name,code,country,lat,lon")) return SniffET::snYesEC;
  return lower.starts_with("\"") || lower.starts_with("title,") ? SniffET::snMaybeEC : SniffET::snNoEC;
}

void SeeYouFormatCT::Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
                          OperationIntf &) const {
  RequireFound(ReadSeeYou(bytes, source, data), source, "SeeYou waypoint");
}

std::string SeeYouFormatCT::Write(const InstWaypointDataT &data, OperationIntf &) const { return WriteSeeYou(data); }

SniffET GpxFormatCT::Sniff(std::string_view head) const {
  // Only the root element decides, so a GPX file with no waypoints is still claimed.
  return XmlRootName(head) == "gpx" ? SniffET::snYesEC : SniffET::snNoEC;
}

void GpxFormatCT::Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
                       OperationIntf &) const {
  ReadGpxWaypoints(bytes, source, data);
}

std::string GpxFormatCT::Write(const InstWaypointDataT &data, OperationIntf &) const {
  return WriteGpxWaypoints(data);
}

SniffET SwissMapWaypointFormatCT::Sniff(std::string_view head) const {
  // Both texts are searched case-sensitively and anywhere in the head, in either order. Because of
  // that, this can only be a maybe.
  return head.find("=GPS") != std::string_view::npos && head.find("Type") != std::string_view::npos
             ? SniffET::snMaybeEC
             : SniffET::snNoEC;
}

void SwissMapWaypointFormatCT::Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
                                    OperationIntf &) const {
  // ReadSwissMapWaypoints answers false when no point line of a GPS symbol was read.
  RequireFound(ReadSwissMapWaypoints(bytes, source, data), source, "SwissMap 50 GPS point");
}

SniffET KmlFormatCT::Sniff(std::string_view head) const {
  // As for GPX, the root element alone decides, with any prefix and any case.
  return XmlRootName(head) == "kml" ? SniffET::snYesEC : SniffET::snNoEC;
}

void KmlFormatCT::Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
                       OperationIntf &) const {
  // ReadKmlWaypoints answers true for any KML root, so an empty KML file raises nothing here.
  ReadKmlWaypoints(bytes, source, data);
}

std::string KmlFormatCT::Write(const InstWaypointDataT &data, OperationIntf &) const {
  return WriteKmlWaypoints(data);
}
