// The second brand's older varios NV-FALCONER and NV-HERON (types 10 and
// 11): when the pilot starts the transfer they send the recording of their
// last flight on their own, a dump that carries its own length. This unit
// receives it, lists its one flight and decodes its altitude and speed.
//
// The dump (words high byte first):
//   0   "012345"          6   flight number (0: none)   7   length - 7
//   9   serial            36  date (day x 100 + month)  38  year
//   40  highest altitude  42  lowest altitude           44  best climb
//   48  interval (s)      49  start (h x 100 + min)     51  end
//   53  samples of 3 bytes: altitude word (20000 and more: an event, the
//       altitude 20000 less), speed byte
#pragma once

#include <cstdint>

#include "flight/QBGlobal.h"
#include "instruments/FInstTypes.h"

constexpr uint32_t kNVBlockSize = 65536;
constexpr uint32_t kNVHeaderSize = 53;

// Receives the dump on the configured port into memRec (type 10 for both
// models; the block shrunk to the dump's length). 0 when the whole dump
// came, -1 otherwise (cancelled, a start that is no dump or a length that
// does not fit the block, a dump that stopped early); memRec then holds no
// block.
int DownloadNVMemory(instMemRecT &memRec);

// Lists the dump's flight as entry 1 and sets the serial; 1 when the dump
// holds a flight, 0 for none or a dump shorter than its 53-byte header. A
// flight whose end lies before its start went past midnight.
int ReadNVFlightDir(instMemRecT &memRec, flDirListT &dir);

// Fills the altitude and speed channels and the event marks of the listed
// flight; when every speed is 0 the flight becomes altitude only. Sample
// positions outside the dump give no samples.
void DecodeNVFlight(const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight);

// Registers the three routines for the second brand's dump family.
void RegisterNVInstRoutines();
