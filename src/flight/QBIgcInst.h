// The instrument records that the IGC flight list and decoder exchange with
// the instrument download: a downloaded memory image and one entry of a
// flight directory. Only the fields these routines read and write are here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A downloaded or loaded memory image with its owned bytes.
struct instMemRecT {
  std::uint8_t imType = 0;          // instrument type number (12: a plain IGC file)
  std::uint16_t imSerial = 0;       // instrument serial, 0 when unknown
  std::vector<std::uint8_t> imMem;  // the image; empty when there is none
  std::uint32_t imUsed = 0;         // bytes of imMem that hold data
  std::uint32_t imSize = 0;         // bytes allocated
};

// One entry of a flight directory.
struct flDirRecT {
  std::string drDate;            // "yyyy.mm.dd", at most 10 characters
  std::int32_t drStart = 0;      // start of the recording, s after midnight
  std::int32_t drUtcOffset = 0;  // offset of the clock to UTC, s
  std::int16_t drAltMax = 0;     // m
  std::int16_t drAltMin = 0;     // m
  std::int16_t drVarioMax = 0;   // 0.1 m/s
  std::int16_t drVarioMin = 0;   // 0.1 m/s
  std::int32_t drDuration = 0;   // s
  std::uint8_t drRecMode = 0;    // recModeET
  std::uint8_t drRecInt = 0;     // s
  std::uint8_t drRegular = 0;    // IGC text: 1 when the fixes come at a regular interval
  std::uint8_t drFlightNr = 0;   // number of the flight in the instrument
  std::uint16_t drFirst = 0;     // first sample
  std::uint16_t drLast = 0;      // last sample
};

// The flight list of a download: 100 entries.
using flDirArrayT = std::array<flDirRecT, 100>;
