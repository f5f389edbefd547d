// The log book as the flight window sees it: load a stored flight, store a
// flight (its row, its point rows and its recorded data), delete one, and
// the flight with the highest running number, whose pilot and glider a new
// flight takes over. The log book implements it (logbook/QBFlightStoreDb.h);
// tests use their own.
#pragma once

#include <optional>
#include <string>

#include "flight/QBGlobal.h"

// What loading a stored flight gave besides the flight itself.
struct flLoadResultT {
  bool found = false;  // the flight row exists
  std::string memo;    // the comment
  // Not empty when the stored recorded data (samples or extra channels)
  // could not be read: why. The flight then holds its header and
  // waypoints only, and storing it must keep the stored data as it is.
  std::string dataError;
};

// The running number, pilot and glider of the flight with the highest
// running number.
struct flLastFlightT {
  std::int32_t num = 0;
  std::int32_t pilot = 0;
  std::int32_t glider = 0;
};

class FlightStoreIntf {
 public:
  virtual ~FlightStoreIntf() = default;

  // Loads flight `flightNr` into `flight` (a new flight object): its header
  // columns, waypoints (at least two; missing ones repeat the last point
  // row) and recorded data. found is false, and `flight` untouched, when
  // there is no such row. Throws the store's error when it cannot be read.
  virtual flLoadResultT LoadFlight(std::int32_t flightNr, flDataT &flight) = 0;

  // Stores `flight` with `memo` in one transaction: its own row when flNr
  // names a stored row (its point rows replaced), else a new row under the
  // lowest free key, which becomes flNr. The recorded data (samples, marks,
  // track) is that of `recorded` when given (the channels as recorded,
  // before the window smoothed them), else the flight's own; the extra
  // channels are the flight's. With keepRecordedData the stored recorded
  // data stays as it is. Throws, with the log book and flNr as they were,
  // when anything fails (EFlDataError before anything is written for a
  // flight whose recorded data cannot be stored).
  virtual void StoreFlight(flDataT &flight, const std::string &memo, bool keepRecordedData,
                           const flDataT *recorded = nullptr) = 0;

  // Deletes the point rows of flight `flightNr`, then its row, in one
  // transaction. False when there was no flight row (its point rows are
  // still deleted). Throws, with the log book as it was, on an error.
  virtual bool DeleteFlight(std::int32_t flightNr) = 0;

  // The flight with the highest running number; empty without flights.
  virtual std::optional<flLastFlightT> LastFlight() = 0;
};
