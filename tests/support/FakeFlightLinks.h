// Places, pilots and gliders for tests of the flight analysis without a log
// book: a table of places searched by geodesic distance, and fixed texts.
#pragma once

#include <map>
#include <string>

#include "flight/QBFlightLinks.h"
#include "platform/geodesy/Geoframe.h"

namespace qbtest {

struct FakePlaceT {
  flPlaceInfoT info;
  std::string name;
};

class FakeFlightLinks : public flPlacesIntf, public flPeopleIntf {
 public:
  std::map<int, FakePlaceT> places;
  std::map<int, std::string> pilots, gliders;
  int nearestCalls = 0;

  void AddPlace(int nr, std::string name, double lon, double lat, int elevation) {
    places[nr] = {{lon, lat, elevation}, std::move(name)};
  }

  // Strictly closer than the radius; of equal distances the lower number.
  int FindNearestPlace(double lon, double lat, double radiusKm) override {
    ++nearestCalls;
    int best = 0;
    double bestDist = radiusKm;
    for (const auto &[nr, p] : places) {
      double d = 0, c1 = 0, c2 = 0;
      if (nr > 0 && WGSDist(lon, lat, p.info.lon, p.info.lat, d, c1, c2) && d < bestDist) {
        bestDist = d;
        best = nr;
      }
    }
    return best;
  }
  std::optional<flPlaceInfoT> PlaceInfo(int placeNr) override {
    auto it = places.find(placeNr);
    if (placeNr < 1 || it == places.end()) return std::nullopt;
    return it->second.info;
  }
  std::string GetPlaceText(int placeNr, int altitude, int detail) override {
    auto it = places.find(placeNr);
    if (placeNr < 1 || it == places.end()) return altitude >= 1 ? std::to_string(altitude) + " m" : std::string();
    std::string text = it->second.name;
    if (detail >= 1) text += " " + std::to_string(it->second.info.elevation < 1 ? altitude : it->second.info.elevation) + " m";
    return text;
  }
  std::string GetPilotText(int pilotNr, bool) override {
    auto it = pilots.find(pilotNr);
    return it == pilots.end() ? std::string() : it->second;
  }
  std::string GetGliderText(int gliderNr, bool) override {
    auto it = gliders.find(gliderNr);
    return it == gliders.end() ? std::string() : it->second;
  }
};

}  // namespace qbtest
