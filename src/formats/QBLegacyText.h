// The previous generation's two text formats of a flight: the flight text
// (first line "VEL...", header lines, then samples as numbers or packed
// bytes) and the text flight list (sample lines, two "-1111" marker lines,
// a block of header lines). Lines end with CR LF; a byte 26 ends the file.
// Texts the old program converted from the OEM code page are decoded from
// code page 850 to UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "formats/QBLegacyImport.h"

// Reads a flight text into out (no waypoints, no blob). False when line 1
// does not begin with "VEL". The samples are read only when the byte count
// of line 1 matches the header lines. Raises ELegacyFileError naming the
// line when line 12 or 13 holds no number, and ECollectionError (214) for
// more than 16380 samples.
bool ImportLegacyFlightText(std::string_view bytes, const std::string &source, legacyFileT &out);
// The same on a file; false also when it cannot be read, is no regular
// file (a folder, FIFO or device is never opened) or holds more than
// kMaxLegacyFileBytes.
bool ImportLegacyFlightText(const std::string &fileName, legacyFileT &out);

// Reads a text flight list into out (record and, with an interval of at
// least 1 s and samples, an FLDATA blob of record mode 2). False when the
// file has no second marker line or no header line after it. Raises
// ELegacyRefused when the samples are more than a blob holds (65535), and,
// naming the line, for a value that does not fit where it goes: a sample's
// altitude above 32767 m or speed above 255 km/h, a start hour or minute
// outside 0-23 or 0-59, a distance whose metres pass 32 bits, a highest
// altitude beyond 32 bits, an interval outside -32768 to 32767 s. Lines that
// hold no number read as 0.
bool ImportLegacyFlightList(std::string_view bytes, const std::string &source, legacyFileT &out);
// The same on a file; false also as for ImportLegacyFlightText.
bool ImportLegacyFlightList(const std::string &fileName, legacyFileT &out);
