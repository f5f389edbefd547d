// The flights of the N079 family: the flight list and one flight's IGC
// text, both fetched as text into a memory-image record, and the flight
// directory read from the list. A list line:
//
//   0;26.07.14;10:31:05;2;01:12:40;x;2411;1502;4.6;-1.26
//   index; yy.mm.dd; start; UTC offset; duration; -; highest and lowest
//   altitude (m); highest and lowest climb (m/s)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/QBCnvLib.h"
#include "instruments/FInstTypes.h"

// The list (flightNr below 1) or flight flightNr (the instrument's index
// flightNr - 1) as text into memRec, every line ended by CR LF; a flight
// gets the product and version lines in front of its closing G records and
// is also written to "qbN079.igc" in the data folder. 0 success, -1
// failure, -2 cancelled; memRec holds no block unless 0.
int DownloadN079Memory(instMemRecT &memRec, int flightNr);

// The directory of a list text in memRec (at most kFlDirCount entries);
// returns the number of list lines, those whose date did not read
// included. Two-digit years are placed by the window around `today`.
int ReadN079FlightDir(const instMemRecT &memRec, flDirListT &dir, const qbDateT &today = Today());

// Field index (from 0) of a list line split at every ";", without leading
// and trailing blanks and control characters.
std::string GetListField(std::string_view line, int index);

// The IGC lines with "L   <product>" and "L   <version>" in front of the
// final run of G lines; unchanged when there is none or the text is only
// G lines.
void InsertN079ProgramLines(std::vector<std::string> &lines, const std::string &product, const std::string &version);

// Registers the family's download, directory reader and flight fetcher.
void RegisterN079InstRoutines();
