// What the flight analysis and the flight window need of the log book
// without knowing it: the places (nearest place to a position, position and
// elevation, the place text) and the texts of pilots and gliders. The log
// book supplies them over its open file (logbook/QBFlightLinks.h); tests
// hand in their own.
#pragma once

#include <optional>
#include <string>

// Position and elevation of a log book place.
struct flPlaceInfoT {
  double lon = 0;      // degrees, east positive
  double lat = 0;      // degrees, north positive
  int elevation = 0;   // metres; 0 = unknown
};

class flPlacesIntf {
 public:
  virtual ~flPlacesIntf() = default;
  // The number of the place nearest to (lon, lat) closer than radiusKm;
  // 0 when none lies that close or the log book cannot answer.
  virtual int FindNearestPlace(double lon, double lat, double radiusKm) = 0;
  // Position and elevation of place placeNr; none when placeNr < 1 or there
  // is no such place.
  virtual std::optional<flPlaceInfoT> PlaceInfo(int placeNr) = 0;
  // The text of place placeNr: its name, with detail >= 1 its elevation
  // (altitude when the place has none), with detail >= 2 its position.
  // Without such a place the altitude text of `altitude` (empty below 1 m).
  virtual std::string GetPlaceText(int placeNr, int altitude, int detail) = 0;
};

class flPeopleIntf {
 public:
  virtual ~flPeopleIntf() = default;
  // "First Last (licence)" of the pilot, the licence left out when nameOnly;
  // empty when there is no such pilot.
  virtual std::string GetPilotText(int pilotNr, bool nameOnly) = 0;
  // The glider's name with " (type abbreviation)" unless nameOnly; empty
  // when there is no such glider.
  virtual std::string GetGliderText(int gliderNr, bool nameOnly) = 0;
};
