// The flight store over the log book's tables: the flight row, its point
// rows (keys of LogBookDb.h) and its two blobs, FLDATA (flight/QBFlightBlob.h)
// and flExtData.
#pragma once

#include "flight/QBFlightStore.h"
#include "logbook/LogBookDb.h"

class FlightStoreDbT : public FlightStoreIntf {
 public:
  // Works on `logBook`'s flight and point tables, which must be open.
  explicit FlightStoreDbT(LogBookDbT &logBook) : logBook_(logBook) {}

  flLoadResultT LoadFlight(std::int32_t flightNr, flDataT &flight) override;
  // Engine errors throw db::EDatabaseError, a point time or flight key
  // outside the point keys' range too (LogBookDb.h).
  void StoreFlight(flDataT &flight, const std::string &memo, bool keepRecordedData,
                   const flDataT *recorded = nullptr) override;
  bool DeleteFlight(std::int32_t flightNr) override;
  std::optional<flLastFlightT> LastFlight() override;

 private:
  void LoadPoints(std::int32_t flightNr, flDataT &flight);
  void DeletePoints(std::int32_t flightNr);

  LogBookDbT &logBook_;
};
