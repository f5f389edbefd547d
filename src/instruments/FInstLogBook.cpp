#include "instruments/FInstLogBook.h"

#include <utility>

namespace {

std::shared_ptr<InstLogBookIntf> &Current() {
  static std::shared_ptr<InstLogBookIntf> logBook;
  return logBook;
}

}  // namespace

InstLogBookIntf *InstLogBook() { return Current().get(); }

std::shared_ptr<InstLogBookIntf> SetInstLogBook(std::shared_ptr<InstLogBookIntf> logBook) {
  return std::exchange(Current(), std::move(logBook));
}

bool InstFlightStored(const std::string &date, const std::string &recordStart, int instrument) {
  InstLogBookIntf *lb = InstLogBook();
  return lb && lb->FlightStored(date, recordStart, instrument);
}

int InstPlaceByNamePrefix(const std::string &name) {
  InstLogBookIntf *lb = InstLogBook();
  return lb ? lb->PlaceByNamePrefix(name) : 0;
}

bool InstSelectWaypointPlace(int &placeNr, int mode, InstWaypointIntf &waypoint) {
  InstLogBookIntf *lb = InstLogBook();
  return lb && lb->SelectWaypointPlace(placeNr, mode, waypoint);
}
