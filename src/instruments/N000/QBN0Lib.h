// N000 memory images into flights.
//
// Memory block: the 1280-byte image, then (full download) the flight
// memory, a ring of GetMemorySize() bytes at block offset 1280. Directory
// entry i at 256 + 21 i:
//   0 alt max, 2 alt min (signed words), 4 climb max, 6 climb min (1/256
//   m/s), 8..10 duration s m h, 11..13 date d m y, 14..15 start m h (BCD),
//   16 flags (bits 0-1 interval code, 2-3 mode code, bit 7 set and bit 5
//   clear: pointers valid), 17 first, 19 last (block offsets).
// Samples as in the L000 series; altitudes are 15-bit signed.
#pragma once

#include "flight/QBGlobal.h"
#include "instruments/FInstTypes.h"

// Downloads the configured instrument into memRec; 0 on success, -1 on
// failure (memRec then holds nothing).
int DownloadN0Memory(instMemRecT &memRec, bool full);
// Lists the flights of an N000 block (at most 48, the directory's room);
// sets serial (low 16 bits) and type. 0 for a block shorter than 1280 bytes.
int ReadN0FlightDir(instMemRecT &memRec, flDirListT &dir);
// Decodes a listed flight; an entry without pointers decodes nothing.
void DecodeN0Flight(const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight);
// Registers the N000 family's routines.
void RegisterN0InstRoutines();
