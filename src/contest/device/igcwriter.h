// IGC files that the contest tool writes and can verify itself: a downloaded
// track as a complete file with the tool's headers, L record and G record,
// and a variometer's barogram merged into the pressure altitudes of an
// existing file, whose G record is then renewed.
#pragma once
#include <string>
#include <vector>

#include "device/gpsdevice.h"
#include "geo.h"
#include "toolui.h"

namespace hm {

// The pilot, glider and flight texts of the written header.
struct IgcHeaderTexts {
  std::string model, version;       // from the device
  std::string surname, firstName;
  std::string glider;               // the glider model
  std::string callsign;
  std::string classText;
  std::string site;
  std::string timeZone;
  std::string region;               // country name; empty writes no region line
};

// The lines of the file for points[first..last] (inclusive), each ending
// with CR LF, the G record last. Empty when the range does not lie inside
// the points.
std::string IgcFileText(const std::vector<GpsTrackPoint> &points, std::size_t first, std::size_t last,
                        const IgcHeaderTexts &texts);

// Writes IgcFileText to `path`. 0, or 8 after the box saying that the file
// cannot be written (a failed write leaves an existing file as it was).
int WriteIgcFile(const std::string &path, const std::vector<GpsTrackPoint> &points, std::size_t first,
                 std::size_t last, const IgcHeaderTexts &texts, ToolMessages &messages);

// Automatic alignment for MergeBarograph.
inline constexpr long long kAutomaticOffset = -999999;

// Copies the barogram's second altitudes (interpolated at each fix's time
// of day, shifted by `offsetSeconds` or aligned on the last points with
// kAutomaticOffset) into the pressure-altitude field of the B records of the
// IGC file at `path`; a fix that had a pressure altitude and no GNSS
// altitude keeps its value as GNSS altitude. Marks the file with an L record
// before its first L record and renews the G record. The file is replaced
// only once the new one is complete, through a link of that name where it
// points. 0 on success; 8 after its box when the file cannot be read or
// written (the box says why) or the barogram is empty.
int MergeBarograph(const std::string &path, long long offsetSeconds, const geoline &barogram, ToolMessages &messages);

}  // namespace hm
