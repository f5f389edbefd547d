// Memory images of the L000 and N000 series for the simulator and the
// decoder tests: a system image with identity, settings and a flight
// directory, and a recording ring with the flights' samples in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qbsim {

// The identity of a model: kind or code byte, model letter, version word.
struct MemModelT {
  int type = 0;
  uint8_t kind = 0;      // L000 kind byte / N000 code byte (low nibble)
  uint8_t letter = 0;    // N000 byte 159
  uint16_t version = 0;  // software version word
};
// The models of both series (L000 types 2 to 7, N000 15 to 17).
MemModelT MemModel(int type);

// A flight to place: its directory bytes are made from these, its samples
// are copied into the ring from `first` on, wrapping at the ring's end.
struct MemFlightT {
  uint8_t flags = 0;             // the entry's flag byte as stored
  uint32_t first = 0;            // L000: ring offset; N000: block offset
  std::vector<uint8_t> samples;  // the bytes of the samples
  int durationS = 0;
  int day = 3, month = 12, year = 26;  // two-digit year
  int startH = 12, startM = 30;
  int16_t altMax = 1800, altMin = 600;
};

struct MemImageT {
  std::vector<uint8_t> image;  // L000: 512 bytes (0xFE00..); N000: 1280
  std::vector<uint8_t> ring;   // the data memory
  std::vector<uint8_t> Block() const;  // image then ring, as a download holds it
};

// An L000 image of a model with memory code `code`, serial 4660, pilot
// "TEST PILOT" and plausible settings, holding the flights.
MemImageT L0Image(int type, uint8_t code, const std::vector<MemFlightT> &flights);
// An N000 image with memory nibble `memNibble` (byte 128's high nibble),
// serial 66051.
MemImageT N0Image(int type, uint8_t memNibble, const std::vector<MemFlightT> &flights);

// `count` altitude samples from `start` metres, 2 bytes each (rmAltiEC).
std::vector<uint8_t> AltiSamples(int count, int start);

// An L060 (type 4, memory code 1) or N070 (type 16) image holding one
// flight of 300 altitude samples 1 s apart from 800 m (AltiSamples), long
// enough for a flight list to keep its samples.
MemImageT OneAltitudeFlightImage(int type);

}  // namespace qbsim
