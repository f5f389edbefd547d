// What the instrument windows ask of the log book, without depending on it:
// whether a downloaded flight is stored already, which place a waypoint's
// name begins, and the place dialog for a waypoint. The log book registers
// its implementation when it starts; until then the calls answer "no".
#pragma once

#include <memory>
#include <string>

#include "formats/InstWaypointIntf.h"

class InstLogBookIntf {
 public:
  virtual ~InstLogBookIntf() = default;
  // True when the log book holds a flight of that date ("yyyy.mm.dd"),
  // recording start ("h:mm:ss", as the flight table stores it) and
  // instrument type number. False also when the log book cannot be read.
  virtual bool FlightStored(const std::string &date, const std::string &recordStart, int instrument) = 0;
  // The number of the first place (lowest number) whose name without
  // leading and trailing blanks begins with `name` (letters A-Z in either
  // case); 0 when there is none or the log book cannot be read.
  virtual int PlaceByNamePrefix(const std::string &name) = 0;
  // The place dialog for a waypoint: mode 0 browses and picks starting on
  // place `placeNr`, mode 1 starts with a new place made from the waypoint.
  // With OK, placeNr is the chosen place and a name, altitude or position
  // that differs is written into the waypoint (its id made anew). True when
  // the dialog changed the log book's places.
  virtual bool SelectWaypointPlace(int &placeNr, int mode, InstWaypointIntf &waypoint) = 0;
};

// The registered log book (null: none); SetInstLogBook returns the one before.
InstLogBookIntf *InstLogBook();
std::shared_ptr<InstLogBookIntf> SetInstLogBook(std::shared_ptr<InstLogBookIntf> logBook);

// The calls through the registered log book; false and 0 without one.
bool InstFlightStored(const std::string &date, const std::string &recordStart, int instrument);
int InstPlaceByNamePrefix(const std::string &name);
bool InstSelectWaypointPlace(int &placeNr, int mode, InstWaypointIntf &waypoint);
