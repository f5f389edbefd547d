// The previous generation's object-stream flight files (one flight per
// file, signature "VTK060"): the reader of both variants (the printed
// report with its bit-image barogram, and the flight object with its
// samples and waypoints), the analysis pass that every old format shares,
// and the one flight record that the log book writer takes from every
// old-format reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/QBLegacyStream.h"

// A place of an old flight: name (UTF-8), elevation in metres, degrees.
struct legacyPlaceRecT {
  std::string name;
  double elevation = 0, latitude = 0, longitude = 0;
};

// One old flight, handed from a reader to the log book writer. Texts are
// UTF-8; times of day "hh:mm:ss", durations "h:mm:ss", the date "dd.mm.yy".
struct legacyFlightRecT {
  std::string date, date2, recStart, recEnd, recDuration, furtherText;
  double climbMaxStored = 0;  // m/s, source of FLVMAX
  double altMaxStored = 0, alt2 = 0, recLength = 0;
  double beginOffset = 0, endOffset = 0;  // minutes after the recording start
  double corrAltMin = 0, corrAltMax = 0;  // m
  double altGain = 0;                     // m
  double climbMin = 0, climbMax = 0;      // m/s
  double altOffset = 0, altDrift = 0;
  double distance = 0;  // km
  std::string furtherName, instrument, pilotName, licence;
  std::uint16_t flightNumber = 0;
  legacyPlaceRecT startPlace, landPlace;
  std::string gliderName;
  std::int32_t gliderKind = 0;
  std::string memo;
  std::uint8_t trailing[2] = {0, 0};
};

// One sample: mark bits (1 event, 2 inside a marked range, 4 first and 8
// last sample of the flight), time in minutes, altitude in metres, climb.
struct legacySampleT {
  std::uint8_t mark = 0;
  double time = 0, altitude = 0, climb = 0;
};

// A waypoint reached: its place (empty name and 0 when it has none) and
// the time in minutes since the recording began.
struct legacyWaypointT {
  legacyPlaceRecT place;
  double time = 0;
};

// What a reader hands to the writer: the record, the samples and
// waypoints, and (from a text flight list only) a finished FLDATA blob.
struct legacyFileT {
  legacyFlightRecT rec;
  std::vector<legacySampleT> samples;
  std::vector<legacyWaypointT> waypoints;
  std::string blob;
};

// The analysis pass over samples (LegacyPointCT items) with interval in
// minutes (0.25 for every old format): replaces the markers 6325, 6350 and
// 6375 and jumps of more than 500 m, computes the climbs, the corrected
// altitude extremes, the gain, the climb extremes and the begin and end
// offsets of flight, and marks the first (4) and last (8) sample of the
// flight. Raises ECollectionError when an item is no point.
void AnalyseLegacySamples(LegacyFlightCT &flight, ObjCollectionCT &samples, double interval);

// The record of flight (texts decoded from code page 1252), the sample list
// of samples and the waypoint list of waypoints (LegacyTimedPlaceCT items;
// null: none). The flight's texts are decoded from codePage (1252 for the
// object streams, 850 for the flight texts).
void MakeLegacyFlightRecord(const LegacyFlightCT &flight, legacyFileT &out, const ObjCollectionCT &samples,
                            const ObjCollectionCT *waypoints, int codePage = 1252);

// Reads an object-stream flight file from its bytes into out (source names
// it in errors). False when it is no flight file of this format: another
// signature, a missing object, an object of another type where the header,
// the flight, a collection, a place or a point is expected, a forbidden
// count. Raises ELegacyFileError (ECollectionError) when the file ends
// inside an object, a report has fewer lines than its fields need, a value
// overflows its 6-byte real, or a report's barogram passes 16380 samples.
bool ImportLegacyObjectFile(std::string_view bytes, const std::string &source, legacyFileT &out);
// The same on a file; false also when it cannot be read, is no regular
// file (a folder, FIFO or device is never opened) or holds more than
// kMaxLegacyFileBytes.
bool ImportLegacyObjectFile(const std::string &fileName, legacyFileT &out);

// The 8 altitudes of one bit-image line of a report (0 for a row without a
// line), before the marker and repeat rules.
void DecodeBitImageLine(std::string_view line, double (&rows)[8]);
