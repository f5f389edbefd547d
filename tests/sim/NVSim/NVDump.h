// Builds the dumps of the second brand's older varios as the instrument
// sends them: "012345", flight number, length word (dump length - 7),
// serial, the header fields at their offsets, then 3 bytes a sample
// (altitude word, speed byte). Words high byte first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qbsim {

struct NVDumpT {
  uint8_t flightNr = 1;  // 0: no flight recorded
  uint16_t serial = 0;
  int day = 1, month = 1, year = 2000;
  int16_t altMax = 0, altMin = 0, climb = 0;
  uint8_t interval = 2;  // s
  int startHour = 0, startMinute = 0, endHour = 0, endMinute = 0;
  struct SampleT {
    uint16_t word = 0;  // altitude, + 20000 for an event
    uint8_t speed = 0;
  };
  std::vector<SampleT> samples;
  // Extra bytes after the samples (0 to 2 make an incomplete sample).
  std::string tail;

  // The dump; its length word names exactly these bytes.
  std::string Bytes() const;
};

}  // namespace qbsim
