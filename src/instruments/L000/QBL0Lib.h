// L000 memory images into flights, and the polar tables of the L060 models.
//
// Memory block: the 512-byte system image, then (full download) the data
// memory, a ring of GetMemorySize() bytes. Directory entry i at 19 i:
//   0 alt max, 2 alt min (words), 4 climb max (v - 1 tenths), 5 climb min
//   (v - 256), 6..8 duration s m h (BCD), 9..11 date d m y (BCD), 12..13
//   start m h (BCD), 14 flags (bit 7 samples present, bit 6 +100 h, bits
//   2-3 mode - 1, bits 0,1,4 interval code), 15 first, 17 last (words).
// Samples by record mode: altitude word (bit 15 a marker); altitude word and
// speed; climb word + 1 and speed; altitude word and temperature.
#pragma once

#include <cstdint>
#include <span>

#include "flight/QBGlobal.h"
#include "instruments/FInstTypes.h"

// Downloads the configured instrument (full: with the data memory) into
// memRec. 0 on success, -1 on failure (memRec then holds nothing).
int DownloadL0Memory(instMemRecT &memRec, bool full);

// Lists the flights of an L000 block (at most 19, the directory's room);
// sets the record's serial and type. 0 for a block shorter than 512 bytes.
int ReadL0FlightDir(instMemRecT &memRec, flDirListT &dir);

// The ring of a memory image: the data memory of size bytes at block offset
// base. first is the offset in the ring of the flight's first byte.
struct memRingT {
  std::span<const uint8_t> block;
  uint32_t base = 0;
  uint32_t size = 0;
};

// Decodes a flight's samples from a ring: flight.flRTime / flight.RecInt
// samples in flight.RecMode(), from ring offset first. Samples that the
// ring could not hold any more are filled with the first one kept (and the
// mark mfDataStart there). signed15: altitudes are 15-bit signed (N000).
// No samples for an interval of 0, an empty or too short ring, or a first
// byte outside the ring.
void DecodeRingFlight(const memRingT &ring, uint32_t first, bool signed15, flDataT &flight);

// Decodes a listed flight of an L000 block (the hub has set flRTime, RecInt
// and the record mode from the entry).
void DecodeL0Flight(const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight);

// Reads (send false) or writes and reads back (send true) polar polarNr (1
// to 4) of the connected L060 (instPolarRecT, flight/QBGlobal.h); false when
// the unit is no L060 (texts 89 and 87), when the read-back differs (text
// 88; ipValid then false, the other values kept) or when cancelled.
bool TransferL0Polar(int polarNr, bool send, instPolarRecT &polar);

// Registers the L000 family's routines and its polar transfer.
void RegisterL0InstRoutines();
