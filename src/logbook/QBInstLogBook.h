// The log book as the instrument windows see it (instruments/FInstLogBook.h):
// the stored-flight test and the place look-up run on the log book that
// `logBook` returns (none: no log book open), the place dialog for a
// waypoint through `selectPlace` (the window part supplies it).
#pragma once

#include <functional>

#include "instruments/FInstLogBook.h"
#include "logbook/LogBookDb.h"

class qbInstLogBookT : public InstLogBookIntf {
 public:
  using LogBookFn = std::function<LogBookDbT *()>;
  using SelectPlaceFn = std::function<bool(int &placeNr, int mode, InstWaypointIntf &waypoint)>;

  qbInstLogBookT(LogBookFn logBook, SelectPlaceFn selectPlace)
      : logBook_(std::move(logBook)), selectPlace_(std::move(selectPlace)) {}

  bool FlightStored(const std::string &date, const std::string &recordStart, int instrument) override;
  int PlaceByNamePrefix(const std::string &name) override;
  bool SelectWaypointPlace(int &placeNr, int mode, InstWaypointIntf &waypoint) override;

 private:
  LogBookFn logBook_;
  SelectPlaceFn selectPlace_;
};
