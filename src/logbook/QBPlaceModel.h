// Places outside the database window's list: the text that describes a
// place, the place nearest to a position, the place whose name a waypoint's
// name begins, the model of the place dialog (five coordinate formats,
// metres or feet, notes), the choice the dialog returns to its caller, and
// the delete of a place with its references.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flight/QBGlobal.h"
#include "instruments/FInstLogBook.h"
#include "logbook/QBRecordLib.h"

// One place as the dialog edits it and as callers hand it in.
struct placeRecT {
  std::int32_t number = 0;     // PLNR; 0 none
  std::int32_t elevation = 0;  // PLELEV, m
  std::int32_t country = 0;    // PLCNNR
  std::string name;            // PLNAME, at most 50 characters
  double longitude = 0;        // PLLONGI, east positive
  double latitude = 0;         // PLLATI, north positive
  bool start = false;          // PLSTART
  bool land = false;           // PLLAND
};

constexpr int kPlaceNameChars = 50;

// The fingerprint the dialog compares: number, name, elevation, longitude,
// latitude (both at the stored precision of 8 decimals), country and flags.
std::string PlaceFingerprint(const placeRecT &r);

// The text of place `placeNr` for headers, prints and lists: the place's
// name, with detail >= 1 its elevation (`altitude` when the place has none),
// with detail >= 2 its position. Without such a place, the altitude text of
// `altitude` (empty below 1 m). Moves the place table's cursor.
std::string GetPlaceText(LogBookDbT &logBook, int placeNr, int altitude, int detail);

// The box FindNearestPlace searches: latitudes lat -/+ radius/111 km in
// degrees, longitudes lon -/+ that / cos(lat). `allLongitudes` when that
// box would span the whole circle (near the poles); west > east when it
// crosses the 180th meridian (west and east then given in -180..180).
struct qbSearchBoxT {
  double west = 0, east = 0, south = 0, north = 0;
  bool allLongitudes = false;
};
qbSearchBoxT NearestPlaceBox(double lon, double lat, double radiusKm);

// The number of the place nearest to (lon, lat) closer than radiusKm (a
// place exactly at the radius is not taken; of equal distances the lower
// number wins); 0 when none, also on any error.
int FindNearestPlace(LogBookDbT &logBook, double lon, double lat, double radiusKm);

// The number of the first place (by number) whose trimmed name begins with
// `name` (ASCII letters in either case; "%", "_" and "\" match only
// themselves); 0 when none or on any error.
int FindPlaceByNamePrefix(LogBookDbT &logBook, const std::string &name);

// True when a flight of that date, recording start and instrument is stored.
bool FindStoredFlight(LogBookDbT &logBook, const std::string &date, const std::string &recordStart, int instrument);

// The place the dialog opens on: `placeNr`, or the default take-off place
// (mode -1) or landing place (mode -2) when no place is given.
int PlaceToOpen(int placeNr, int mode, int defaultStart, int defaultLanding);

// What the caller's record takes from the place chosen with OK: name (cut
// to 50 characters), position and elevation of place `nr`; number, country
// and flags stay.
void TakeChosenPlace(LogBookDbT &logBook, int nr, placeRecT &caller);

// The record of a new place from a flight point: its position, the
// altitude as elevation, the take-off mark for a take-off point (kind 4) and
// the landing mark for a landing point (kind 5).
placeRecT PlaceFromFlightPoint(const flWPRecT &point, int altitude);

// The record of a new place from a waypoint: its name (cut to 50
// characters), altitude and position.
placeRecT PlaceFromWaypoint(const InstWaypointIntf &waypoint);
// Writes a record's name, elevation and position into the waypoint when any
// of them differs, and then makes its id anew; false (the waypoint
// untouched) when all are equal.
bool PlaceToWaypoint(const placeRecT &rec, InstWaypointIntf &waypoint);

// Deletes place `placeNr` after the question for its references: the
// flight points naming it and the flights whose take-off or landing place
// it is without a point for it. One transaction re-points (or clears) all
// of them and deletes the place.
bool DeletePlace(LogBookDbT &logBook, int placeNr, qbListSourceT &source);

// The UTM zone items "%d : %d .. %d°" (1..60) and band items "%s : %d .. %d°"
// (C..X without I and O).
std::vector<std::string> UtmZoneItems();
std::vector<std::string> UtmBandItems();
// The band letters in item order.
extern const char kUtmBands[21];

// The model of the place dialog.
class qbPlaceModelT : public qbRecordOfT<placeRecT> {
 public:
  enum EditET { eNr, eName, eElev, eLon, eLat, eCountry, eStart, eLand, kEditCount };

  qbPlaceModelT(LogBookDbT &logBook, qbDbListT &placeList);

  // The caller's record that a new place starts from (null: an empty place).
  const placeRecT *CallerRec = nullptr;
  // The country of a new place.
  int DefaultCountry = 0;

  // The elevation unit (feet when true) and the coordinate format 0..4;
  // changing either reads the edits first (as a click does) and shows the
  // record in the new one.
  bool ElevInFeet() const { return elevInFeet_; }
  void SetElevInFeet(bool feet);
  int CoordFormat() const { return coordFormat_; }
  void SetCoordFormat(int format);
  // The UTM zone (1..60) and band letter shown with format 4; a change by
  // the user marks both coordinates changed.
  int UtmZone() const { return utmZone_; }
  char UtmBand() const { return utmBand_; }
  void SetUtm(int zone, char band);

  // The notes: the stream of the loaded place (text and a zero byte).
  const std::optional<std::string> &Memo() const { return memo_; }
  bool HasStoredMemo() const { return storedMemo_; }
  // The notes after the editor: with a change the dialog goes to edit state.
  void MemoEdited(std::optional<std::string> stream);
  bool MemoChanged() const { return memoChanged_; }

  // The preferred coordinate format (Units\Coord) and elevation unit
  // (Units\Alti) that a load shows.
  int PreferredFormat = 1;
  bool PreferFeet = false;

 protected:
  std::string Print(const placeRecT &r) const override { return PlaceFingerprint(r); }
  void MakeNewRecord() override;
  void ReadRow() override;
  void ShowRecord() override;
  void ReadEdits() override;
  // A new place also takes the default country.
  void SetEditNumber(int nr) override {
    EditRec.number = nr;
    EditRec.country = DefaultCountry;
  }
  void CheckRecord() override;
  std::vector<DupRowT> DuplicateRows() override;
  std::string DupPrint() const override;
  [[noreturn]] void RaiseDuplicate(const DupRowT &row) override;
  void WriteRow() override;
  bool DeleteNumber(int nr) override { return DeletePlace(logBook_, nr, source_); }
  bool ExtraModified() const override { return memoChanged_; }
  void ClearExtraModified() override { memoChanged_ = false; }

 private:
  void ShowElevation();
  void ShowCoordinates();

  bool elevInFeet_ = false;
  int coordFormat_ = 1;
  int utmZone_ = 32;
  char utmBand_ = 'T';
  std::optional<std::string> memo_;
  bool storedMemo_ = false;
  bool memoChanged_ = false;
};
