// Writing the previous generation's flights into the log book: one flight
// read by an old-format reader (src/formats/QBLegacyImport.h,
// QBLegacyText.h) becomes a flight row with its pilot, glider, places,
// points and sample blob; and the readers of the import command's file
// types 1 to 4.
#pragma once

#include <string>

#include "formats/QBLegacyImport.h"
#include "logbook/QBDbImport.h"
#include "util/UOperation.h"

struct legacyWriteResultT {
  int flightNr = 0;        // the flight row's FLNR (new or found)
  bool duplicate = false;  // a stored flight with the same number, date and start was found
};

// The date text "yyyy.mm.dd" of an old "dd.mm.yy" date: 1900 + yy (a part
// that is no number counts 0).
std::string LegacyDateText(const std::string &date);

// Writes one flight in one transaction: the duplicate test on FLNUM, date
// text and start text (a match writes its points again under its FLNR and
// no flight row), the pilot, the glider by name (kind 0-3 gives glider type
// kind + 1, else 0), the take-off and landing places and each waypoint's
// place, the points (take-off at 1 s, waypoints until op is cancelled,
// landing at the recording duration) and, for a new flight, the flight row
// with its FLDATA blob: built from the samples (record mode 1, 15 s) when
// there are any, else the reader's blob. Every rounding halves to even.
// Raises ELegacyRefused, writing nothing, for a point time beyond the point
// key and for a place the log book cannot hold (an elevation beyond 32
// bits, a position outside -180..180 / -90..90); db::EDatabaseError and
// EFlDataError from the store. On any error the
// file's rows are rolled back.
legacyWriteResultT WriteLegacyFlight(const legacyFileT &file, dbImportContextT &ctx, OperationIntf &op);

// The FLDATA blob of a sample list: record mode 1, flags 0, 15 s, the
// altitudes rounded, the marked samples as marks. Empty for no samples.
std::string LegacySamplesBlob(const std::vector<legacySampleT> &samples);

// Reads fileName with the reader of import file type `fileType` (1 and 2
// object-stream files, 3 flight texts, 4 text flight lists; other types
// read nothing) and writes what it read. A file that is no flight file of
// the type is passed over; a refused file, and one that cannot be read, is
// no regular file (a folder, FIFO or device is never opened) or holds more
// than kMaxLegacyFileBytes, is named with the reason (and the line, when a
// reader refused a value of one) in a warning box and passed over. Returns false when op was cancelled. Errors of reading
// (ELegacyFileError) and of the store end the import: they propagate.
bool ImportLegacyFile(int fileType, const std::string &fileName, dbImportContextT &ctx, OperationIntf &op);

// Registers ImportLegacyFile for the file types 1 to 4 of the import
// command, and fills the object-stream type registry.
void RegisterLegacyImports();
