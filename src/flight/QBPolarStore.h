// The log book as the polar window sees it: load a polar, store it under
// its own row, delete one, and the lowest free polar number. The log book
// implements it (logbook/QBPolarStoreDb.h); tests use their own.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "flight/QBGlobal.h"

// A store that is refused before anything is written (the message says why).
class EPolarStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What loading a polar gave besides the record.
struct paLoadResultT {
  bool found = false;  // the polar row exists
  std::string memo;    // the comment
  // Not empty when the stored points could not be read: why. The polar then
  // has no points, and storing it must keep the stored points as they are.
  std::string dataError;
};

class PolarStoreIntf {
 public:
  virtual ~PolarStoreIntf() = default;

  // Loads polar `polarNr` into `data` (a zeroed record): its columns, Stat
  // (a stored 1 or 2 reads as 3; no stored points read as -1), the model
  // block and the points. found is false, and data untouched, when there is
  // no such row. Throws the store's error when it cannot be read.
  virtual paLoadResultT LoadPolar(std::int32_t polarNr, paDataT &data) = 0;

  // Stores `data` with `memo` in one transaction into the row `ownNr` (the
  // number the polar was loaded or last stored under; 0 for a polar never
  // stored, which gets a new row), renumbering it to data.Nr. A data.Nr
  // below 1 takes the lowest free number. Without points PASTAT is -1 and
  // PADATA null; with keepPoints the stored PASTAT and PADATA stay as they
  // are. Throws EPolarStoreError, with nothing written, when another polar
  // already has data.Nr; throws the store's error, with the log book as it
  // was, when anything else fails.
  virtual void StorePolar(paDataT &data, const std::string &memo, std::int32_t ownNr, bool keepPoints) = 0;

  // Deletes polar `polarNr` in one transaction; false when there was no row.
  virtual bool DeletePolar(std::int32_t polarNr) = 0;

  // The lowest free polar number (1 or above).
  virtual std::int32_t FreePolarNumber() = 0;
};
