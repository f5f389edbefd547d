// The K060 (type 1): an altitude vario that answers no commands. When the
// pilot starts the transfer on the instrument it sends its whole memory of
// 8198 bytes once; this unit receives it, lists its up to 20 flights and
// decodes a flight's barogram from the memory's ring.
//
// The image (words high byte first):
//   0     "N", four ASCII digits of the serial, "N"
//   6     20 directory entries of 18 bytes
//   374   the barogram ring: ring addresses 33136 to 40959, address a at
//         offset a - 32762; one byte a sample (x 25 m), 253 to 255 markers
#pragma once

#include <cstdint>

#include "flight/QBGlobal.h"
#include "instruments/FInstTypes.h"

constexpr uint32_t kK060ImageSize = 8198;
constexpr uint16_t kK060RingFirst = 33136;
constexpr uint16_t kK060RingLast = 40959;

// Receives the dump on the configured port into memRec (type 1, 8198
// bytes). 0 when the whole dump came, -1 otherwise (cancelled, a start that
// is no dump, a dump that stopped early); memRec then holds no block.
int DownloadK060Memory(instMemRecT &memRec);

// Lists the flights of a K060 image: the entries in use (highest altitude
// above -1000 m) numbered from 1 in memory order; sets the serial. Returns
// the number listed; 0 for an image shorter than 8198 bytes.
int ReadK060FlightDir(instMemRecT &memRec, flDirListT &dir);

// Fills the altitude channel (drDuration / drRecInt samples) and the marks
// of a listed flight from the ring. Ring addresses outside the ring, or an
// image shorter than 8198 bytes, give no samples.
void DecodeK060Flight(const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight);

// Registers the three routines for the K060 family.
void RegisterK060InstRoutines();
