// The places, pilots and gliders of an open log book as the flight analysis
// and the flight window reach them (flight/QBFlightLinks.h).
#pragma once

#include "flight/QBFlightLinks.h"
#include "logbook/LogBookDb.h"

class qbLogBookLinksT : public flPlacesIntf, public flPeopleIntf {
 public:
  // logBook must stay open while this object is used.
  explicit qbLogBookLinksT(LogBookDbT &logBook) : logBook_(logBook) {}

  int FindNearestPlace(double lon, double lat, double radiusKm) override;
  // Moves the place table's cursor.
  std::optional<flPlaceInfoT> PlaceInfo(int placeNr) override;
  std::string GetPlaceText(int placeNr, int altitude, int detail) override;
  std::string GetPilotText(int pilotNr, bool nameOnly) override;
  std::string GetGliderText(int gliderNr, bool nameOnly) override;

 private:
  LogBookDbT &logBook_;
};
