// The waypoint and route files: the program's own file (written as GPX, its
// older INI form still read), GPX, KML, SeeYou, CompeGPS and SwissMap 50.
//
// Every reader takes the file's bytes and a source name, appends what it
// reads to the lists it is given, and answers whether the file held
// something (a waypoint, for most formats). A file it cannot take raises
// EParseError naming the source, the 1-based line and the raw line; the
// lists are then unspecified, so callers read into fresh lists.
//
// Numbers are read and written with "." whatever the process locale says.
// Text files are read as UTF-8 when they are well-formed UTF-8, otherwise as
// code page 1252.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "formats/FInstWaypoints.h"
#include "formats/QBFileFormat.h"

// Where the radius of a waypoint goes in a GPX file we write.
inline constexpr std::string_view kGpxNamespace = "http://www.topografix.com/GPX/1/1";
inline constexpr std::string_view kGpxRadiusNamespace = "urn:quillbar:waypoint:1";
inline constexpr std::string_view kGpxRadiusPrefix = "qbw";

// ---- The own file, GPX and KML -----------------------------------------------------

// The older INI form of the own file: sections "waypoints" (id = name, lon,
// lat, altitude[, radius]) and "routes" (name = ids). Of two lines with one
// key both read the first line's value; "<WPID>" and "<RTID>" lines are
// headers. A route's points are the file's waypoints of those ids (any
// case; else of that name); an id the file does not hold is left out of
// the route, with a line in data.Notes naming it. True when either section
// has a line. Never raises: a text that is no such file answers false.
bool ReadWaypointIni(std::string_view text, InstWaypointDataT &data);

// GPX 1.1 (and the older "/"-ended namespace, version 1.0, an unprefixed
// "radius"): "wpt" elements become waypoints, "rte" elements routes; a
// route point whose display text no waypoint has is added to the waypoints
// too. Elements that cannot be read are skipped. True for any GPX document.
bool ReadGpxWaypoints(std::string_view bytes, const std::string &source, InstWaypointDataT &data);
// The GPX 1.1 document of the lists: "wpt" per waypoint, then "rte" per
// route; ids are made where missing.
std::string WriteGpxWaypoints(const InstWaypointDataT &data);

// KML: the placemarks of the folder named "Waypoints" as waypoints, those
// of "Routes" as routes whose tuples become waypoints "RP<i><j>" named
// "RP<i><j>_<route>". True for any KML document.
bool ReadKmlWaypoints(std::string_view bytes, const std::string &source, InstWaypointDataT &data);
// The KML 2.2 document of the lists (folders "Waypoints" and "Routes").
std::string WriteKmlWaypoints(const InstWaypointDataT &data);

// The placemark id of a waypoint id: the id itself when it is a valid XML
// id not taken yet and not of the escaped form; else "id." and the hex
// bytes of the id (and "." and a count when that is taken too). The
// inverse gives back the waypoint id.
std::string KmlIdFromWaypointId(std::string_view id, const std::function<bool(const std::string &)> &taken);
std::string WaypointIdFromKmlId(std::string_view kmlId);

// ---- Text formats --------------------------------------------------------------

// CompeGPS: "R" route headers, "W" waypoints, "w" radius lines. True when a
// waypoint was read.
bool ReadCompeGps(std::string_view bytes, const std::string &source, InstWaypointDataT &data);

// SeeYou ".cup": the waypoint lines after the header, then the task lines
// after "-----Related Tasks-----", each a route of the waypoints it names.
// Quoted fields (the code too) are read without their quotes. True when a
// waypoint was read.
bool ReadSeeYou(std::string_view bytes, const std::string &source, InstWaypointDataT &data);
// The ".cup" file of the lists, CR LF line ends, code page 1252. Names are
// quoted, codes where they hold a comma or a quote (inner quotes doubled);
// line breaks in a text become blanks, so each waypoint is one line.
std::string WriteSeeYou(const InstWaypointDataT &data);
// "DDMM.mmmN" (8 digits and point) and "DDDMM.mmmE" (9): 5.123 gives
// "0507.380N", -7.5 gives "00730.000W".
std::string SeeYouLatToStr(double latitude);
std::string SeeYouLonToStr(double longitude);

// SwissMap 50 overlay: the "GPS" symbols, as waypoints or, with a route
// value above 0, as a route. True when a waypoint was read.
bool ReadSwissMapWaypoints(std::string_view bytes, const std::string &source, InstWaypointDataT &data);

// ---- The formats of the registry ---------------------------------------------------

class WaypointFormatCT : public ModelFormatIntf<InstWaypointDataT> {
 public:
  FormatDataET Data() const override { return FormatDataET::fdWaypointsEC; }
};

// Each Read raises EParseError when the reader finds nothing of its kind.
class OwnWaypointFormatCT : public WaypointFormatCT {
 public:
  unsigned Caps() const override { return fcReadEC | fcWriteEC; }
  SniffET Sniff(std::string_view head) const override;
  // The INI form, and GPX when the INI reading finds no line.
  void Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
            OperationIntf &op) const override;
  // GPX.
  std::string Write(const InstWaypointDataT &data, OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<OwnWaypointFormatCT>(); }
};

class CompeGpsFormatCT : public WaypointFormatCT {
 public:
  unsigned Caps() const override { return fcReadEC; }
  SniffET Sniff(std::string_view head) const override;
  void Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
            OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<CompeGpsFormatCT>(); }
};

class SeeYouFormatCT : public WaypointFormatCT {
 public:
  unsigned Caps() const override { return fcReadEC | fcWriteEC; }
  SniffET Sniff(std::string_view head) const override;
  void Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
            OperationIntf &op) const override;
  std::string Write(const InstWaypointDataT &data, OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<SeeYouFormatCT>(); }
};

class GpxFormatCT : public WaypointFormatCT {
 public:
  unsigned Caps() const override { return fcReadEC | fcWriteEC; }
  SniffET Sniff(std::string_view head) const override;
  void Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
            OperationIntf &op) const override;
  std::string Write(const InstWaypointDataT &data, OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<GpxFormatCT>(); }
};

class SwissMapWaypointFormatCT : public WaypointFormatCT {
 public:
  unsigned Caps() const override { return fcReadEC; }
  SniffET Sniff(std::string_view head) const override;
  void Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
            OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<SwissMapWaypointFormatCT>(); }
};

class KmlFormatCT : public WaypointFormatCT {
 public:
  unsigned Caps() const override { return fcReadEC | fcWriteEC; }
  SniffET Sniff(std::string_view head) const override;
  void Read(std::string_view bytes, const std::string &source, InstWaypointDataT &data,
            OperationIntf &op) const override;
  std::string Write(const InstWaypointDataT &data, OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<KmlFormatCT>(); }
};
