// The airspace files: OpenAir text (read), the program's own XML file
// ".va5" (read and write) and SwissMap 50 overlays (read).
//
// Every reader takes the file's bytes and a source name, appends the
// airspaces it reads (each with its duplicate boundary items removed) to
// the list it is given and answers whether it read at least one. A file it
// cannot take raises EParseError naming the source, the 1-based line and
// the raw line. Every reader keeps to the bounds of the own file (a
// circle's radius from 0 to kMaxCircleRadiusKm, no control character but
// tab, LF and CR in a name or description), so that what it read is saved
// and opened again as it was read.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "formats/FInstWaypoints.h"
#include "formats/QBFileFormat.h"

// An OpenAir coordinate: latitude then longitude, each as degrees, minutes
// and seconds ("46:12:34 N 007:12:34 E") or degrees and decimal minutes
// ("46:12.345 N 007:12.345 E"); the hemisphere letter may stand glued to
// the number ("45:37:56N") and in either case. Minutes and seconds lie
// below 60, and only the last part of each has decimals ("45.9:59 N" is no
// coordinate). False, with lon and lat unchanged, for a text that is no such
// coordinate; `why` (when given) then says which minutes or seconds reach
// 60 or which part has decimals before another, and is empty for any other
// fault.
bool ParseOpenAirCoord(std::string_view text, double &lon, double &lat, std::string *why = nullptr);

// OpenAir: AC, AN, AL, AH, V D, V X, DP, DC, DB and DA records; other
// records and comments are skipped. A coordinate that cannot be read is an
// error of its line.
bool ReadOpenAir(std::string_view bytes, const std::string &source, InstAirspaceListCT &airspaces);

// The own XML airspace file.
bool ReadAirspaceXml(std::string_view bytes, const std::string &source, InstAirspaceListCT &airspaces);
// The own XML file of the selected airspaces (their duplicates removed
// first); user items are left out, their ids skipped.
std::string WriteAirspaceXml(const InstAirspaceListCT &airspaces);

// Name and description as the own file keeps them: without the control
// characters that XML 1.0 cannot hold (all below a blank but tab, LF and
// CR), which its writer leaves out. Every reader of airspaces applies it,
// so an airspace saved and opened again reads as it was read.
void KeepOwnFileText(InstAirspaceCT &space);

// SwissMap 50: the "PolyLine", "Polygon" and "Circle" symbols.
bool ReadSwissMapAirspaces(std::string_view bytes, const std::string &source, InstAirspaceListCT &airspaces);

class AirspaceFormatCT : public ModelFormatIntf<InstAirspaceListCT> {
 public:
  FormatDataET Data() const override { return FormatDataET::fdAirspaceEC; }
};

// Each Read raises EParseError when the file holds no airspace.
class OpenAirFormatCT : public AirspaceFormatCT {
 public:
  unsigned Caps() const override { return fcReadEC; }
  SniffET Sniff(std::string_view head) const override;
  void Read(std::string_view bytes, const std::string &source, InstAirspaceListCT &airspaces,
            OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<OpenAirFormatCT>(); }
};

class OwnAirspaceFormatCT : public AirspaceFormatCT {
 public:
  unsigned Caps() const override { return fcReadEC | fcWriteEC; }
  SniffET Sniff(std::string_view head) const override;
  void Read(std::string_view bytes, const std::string &source, InstAirspaceListCT &airspaces,
            OperationIntf &op) const override;
  std::string Write(const InstAirspaceListCT &airspaces, OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<OwnAirspaceFormatCT>(); }
};

class SwissMapAirspaceFormatCT : public AirspaceFormatCT {
 public:
  unsigned Caps() const override { return fcReadEC; }
  SniffET Sniff(std::string_view head) const override;
  void Read(std::string_view bytes, const std::string &source, InstAirspaceListCT &airspaces,
            OperationIntf &op) const override;
  static std::unique_ptr<FileFormatIntf> Create() { return std::make_unique<SwissMapAirspaceFormatCT>(); }
};
