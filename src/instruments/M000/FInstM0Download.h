// Flights of the M000 GPS instruments: the flight list and, one at a time,
// a flight's IGC text, fetched through the sentence protocol; and the
// flight directory read from a fetched list.
//
// A list line as the instrument sends it (positions from 1):
//   $PTLTL,03,01,16,07,09,11:00:00,00:30:00*hh
//   11-12 number in the list, 14-15 day, 17-18 month, 20-21 year - 2000,
//   23-30 start (a short line: the duration), 32-39 duration.
// The M040 GPS and the LARKSPUR (types 13, 14) send short lines without a
// start time.
#pragma once

#include <string>

#include "instruments/FInstTypes.h"

// The copy of the last fetched flight in the data folder.
inline constexpr const char *kM0FlightCopyName = "qbM000.igc";

// flightNr <= 0: fetches the flight list into memRec; flightNr >= 1: that
// flight of the list, its IGC text (also written to the data folder as
// kM0FlightCopyName). 0 on success; -1 on failure; -2 when the user ended
// the transfer dialog (cancel, or closing it after an error). A list that
// cannot be read shows an error line and gives 0 with no block.
int DownloadM0Memory(instMemRecT &memRec, int flightNr);

// Fills the directory from a fetched list: one entry per readable line,
// at most kFlDirCount; lines whose positions hold no number are skipped.
// Returns the number of entries filled.
int ReadM0FlightDir(instMemRecT &memRec, flDirListT &dir);

// Registers the download, the flight fetcher and the list reader of the
// family.
void RegisterM0InstRoutines();
