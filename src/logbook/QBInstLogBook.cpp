/*
 * Answers the instrument windows' log book questions: each call asks the getter for the open log
 * book, giving false or 0 without getter or log book.
 */
#include "logbook/QBInstLogBook.h"

#include "logbook/QBPlaceModel.h"

bool qbInstLogBookT::FlightStored(const std::string &date, const std::string &recordStart, int instrument) {
  LogBookDbT *lb = logBook_ ? logBook_() : nullptr;
  return lb && FindStoredFlight(*lb, date, recordStart, instrument);
}

int qbInstLogBookT::PlaceByNamePrefix(const std::string &name) {
  LogBookDbT *lb = logBook_ ? logBook_() : nullptr;
  return lb ? FindPlaceByNamePrefix(*lb, name) : 0;
}

bool qbInstLogBookT::SelectWaypointPlace(int &placeNr, int mode, InstWaypointIntf &waypoint) {
  // False when no place dialog function was given.
  return selectPlace_ && selectPlace_(placeNr, mode, waypoint);
}
