// A flight as a KML 2.2 file: its waypoints and event marks as placemarks,
// the track as one line or as lines coloured by climb, and an animation of
// placemarks in time, in the frame every KML file of the program shares
// (flight/QBGoogleEarth.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "flight/QBFlightLinks.h"
#include "flight/QBGlobal.h"

// The settings that shape the file: GoogleEarth\track (0 one line, 1 one
// line in the air and one on the ground, 2 coloured line and animation,
// 3 and others coloured lines in the air and on the ground and animation)
// and Scales\Vario (1: colours reach full strength at +-5 m/s, 2: at
// +-10 m/s, others: at the flight's own extremes).
struct kmlOptionsT {
  int Track = 3;
  int VarioScale = 0;
};

// The options as the program's settings hold them.
kmlOptionsT KmlOptionsFromSettings();

// Colour of climb k (0.1 m/s) as "aabbggrr": rising climbs towards red,
// sinking towards blue, 0 gives "ffc0c0ff". Limits as kmlOptionsT says;
// a flight limit of 0 (no statistics computed) gives the full colour.
std::string KmlClimbColor(int k, int varioScale, int varioMax, int varioMin);

// Local time of day `secs` after midnight of `flDate` ("yyyy.mm.dd") as
// "yyyy-mm-ddThh:mm:ss", the date moved on by the whole days in secs.
// Empty when the date does not read.
std::string KmlTime(const std::string &flDate, std::int64_t secs);

// The climb class a sample of climb v (0.1 m/s) belongs to: whole m/s above
// 0.6 m/s either way, 0.2 m/s steps below.
int KmlClimbClass(int v);

class TFlight {
 public:
  // flight is not owned. people and places may be null: the description
  // then leaves pilot and glider out, place names are not looked up.
  TFlight(const flDataT &flight, flPeopleIntf *people = nullptr, flPlacesIntf *places = nullptr)
      : flight_(flight), people_(people), places_(places) {}

  // The KML text of the flight.
  std::string KmlText(const kmlOptionsT &options) const;

  // Writes KmlText to fileName through a temporary file that replaces it.
  // Returns true when the file was written; otherwise false, and `error`
  // names the file and the reason, in the loaded language for a failed write.
  bool SaveKml(const std::filesystem::path &fileName, const kmlOptionsT &options, std::string &error) const;

  // Opens the file with the program the desktop associates with it,
  // through the opener the windows install (tests install their own); it
  // returns 0 once the desktop opens it, or a system error code when
  // nothing can. On failure NotOpened tells the pilot.
  using ShellOpenerT = std::function<int(const std::string &fileName)>;
  static void SetShellOpener(ShellOpenerT opener);
  static bool ShellOpen(const std::filesystem::path &fileName);
  // Nothing on this computer opens the KML file: an information box (text
  // 6200 under caption 1524) says so and where the file lies, so that the
  // pilot can open it by hand. Openers that learn of a failure later call
  // it then.
  static void NotOpened(const std::string &fileName);

 private:
  const flDataT &flight_;
  flPeopleIntf *people_;
  flPlacesIntf *places_;
};
