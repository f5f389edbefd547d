// A stand-in for the log book's place look-up and place dialog: the dialog
// answers from a queue of places (number, name, altitude, position; a
// number of 0 is Cancel) and every call is recorded. Registered for the
// lifetime of the object.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "instruments/FInstLogBook.h"

namespace qbtest {

class ScriptedPlaces : public InstLogBookIntf {
 public:
  struct Place {
    int nr = 0;
    std::string name;
    int altitude = 0;
    double lon = 0, lat = 0;
  };
  struct DialogCall {
    int placeNr, mode;
    std::string waypointName;
  };
  std::deque<Place> answers;       // the dialog's answers, in order
  std::vector<Place> places;       // what the prefix look-up searches
  std::vector<std::string> lookups;
  std::vector<DialogCall> dialogs;

  bool FlightStored(const std::string &, const std::string &, int) override { return false; }
  // Plain prefix comparison: the look-up must treat every character as it is.
  int PlaceByNamePrefix(const std::string &name) override {
    lookups.push_back(name);
    for (const auto &p : places)
      if (p.name.compare(0, name.size(), name) == 0) return p.nr;
    return 0;
  }
  bool SelectWaypointPlace(int &placeNr, int mode, InstWaypointIntf &waypoint) override {
    dialogs.push_back({placeNr, mode, waypoint.Name()});
    if (answers.empty()) return false;
    const Place p = answers.front();
    answers.pop_front();
    placeNr = p.nr;
    if (p.nr <= 0) return false;
    waypoint.SetName(p.name);
    waypoint.SetAltitude(p.altitude);
    waypoint.SetLongitude(p.lon);
    waypoint.SetLatitude(p.lat);
    waypoint.MakeId();
    return false;
  }
};

// Registers a ScriptedPlaces as the log book while it lives.
class ScopedPlaces {
 public:
  ScopedPlaces() : places_(std::make_shared<ScriptedPlaces>()), before_(SetInstLogBook(places_)) {}
  ~ScopedPlaces() { SetInstLogBook(before_); }
  ScopedPlaces(const ScopedPlaces &) = delete;
  ScopedPlaces &operator=(const ScopedPlaces &) = delete;
  ScriptedPlaces *operator->() { return places_.get(); }
  ScriptedPlaces &operator*() { return *places_; }

 private:
  std::shared_ptr<ScriptedPlaces> places_;
  std::shared_ptr<InstLogBookIntf> before_;
};

}  // namespace qbtest
