/*
 * Provides look-ups on the log book's places and the model behind the place dialog. The look-up
 * functions use either the QBPLACE table (positioned with index IXNR) or the shared qrLookup
 * query, which QueryCloser leaves closed afterwards; look-up errors give 0 or false. qbPlaceModelT
 * moves one row through EditRec: ReadRow fills it, ShowRecord, ShowElevation and ShowCoordinates
 * put it into the edits in the chosen unit and coordinate format, ReadEdits parses the edits back,
 * CheckRecord and the duplicate methods test it, and WriteRow stores it. The coordinate formats
 * are 0 for the Swiss grid, 1 to 3 for degree styles and 4 for UTM. The flag loading_ marks the
 * time while edits are being filled, so that the changes made by filling them are not taken for
 * user input.
 */
#include "logbook/QBPlaceModel.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/QBCnvLib.h"
#include "platform/geodesy/Geoframe.h"
#include "util/UCnvLib.h"
#include "logbook/UDbLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"
#include "util/UUtf8.h"

namespace {

constexpr int kTxtHemispheres = 22;
constexpr int kMsgInvalid = 3002, kMsgEmpty = 3003, kMsgUsed = 3004, kMsgRange = 3007;
constexpr int kLblNr = 2111, kLblName = 2112, kLblElev = 2113, kLblLon = 2114, kLblLat = 2115;

// Closes a query when the scope ends, also on errors.
struct QueryCloser {
  // Closes and clears the shared query even when a look-up throws, so the next user of qrLookup
  // finds it free and without old parameters.
  db::Query &q;
  ~QueryCloser() {
    q.Close();
    q.ClearParams();
  }
};

// Fixed eight decimals give equal coordinates the same text, e.g. 7.5 gives "7.50000000".
std::string Dec8(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.8f", v);
  return buf;
}

std::string Name50(std::string_view s) { return Utf8Prefix(TrimStr(s), kPlaceNameChars); }

// A name as the lists show it: language placeholders resolved.
std::string ShownName(const db::Field &f) { return TranslateStr(f.AsString()); }

long long CountOf(db::Database &d, const std::string &sql, const std::vector<db::Value> &params) {
  db::Query q(d);
  q.SetSQL(sql);
  q.SetParams(params);
  q.Open();
  // An empty result counts as 0.
  const long long n = q.IsEmpty() ? 0 : q.FieldAt(0).AsInteger();
  q.Close();
  return n;
}

// The position that WGStoCH gives back as (east, north) km, so that a
// place typed in the Swiss grid shows as typed once stored: the published
// formulas of the two directions are not exact inverses of each other
// (596.900 km east through CHtoWGS and back gives 596.901). Starting from
// CHtoWGS, each step moves the position by what CHtoWGS makes of the
// remaining difference; a few steps leave far less than a millimetre.
// False when the point lies outside the grid's area.
bool GridToWgs(double east, double north, double &lon, double &lat) {
  if (!CHtoWGS(east, north, lon, lat)) return false;
  // The target of every round trip is the first CHtoWGS position; the loop searches for a position
  // whose trip back to the grid lands on east and north.
  const double wantLon = lon, wantLat = lat;
  double lo = lon, la = lat, best = HUGE_VAL;
  for (int step = 0; step < 10; ++step) {
    double e = 0, n = 0, backLon = 0, backLat = 0;
    // At the very edge of the area a step may leave it: the best position
    // so far stays.
    if (!WGStoCH(lo, la, e, n) || !CHtoWGS(e, n, backLon, backLat)) break;
    // The miss is measured in grid kilometres. Only the best step is kept, so a step that does
    // worse cannot replace a better position.
    const double miss = std::hypot(e - east, n - north);
    if (miss < best) {
      best = miss;
      lon = lo;
      lat = la;
    }
    if (miss < 1e-9) break;  // km: a micrometre
    // Each step shifts the position by how far its round trip fell from the target: landing
    // 0.00001° west of it moves the position 0.00001° east.
    lo += wantLon - backLon;
    la += wantLat - backLat;
  }
  return true;
}

constexpr std::string_view kDegreeSign = "\xC2\xB0";

}  // namespace

const char kUtmBands[21] = "CDEFGHJKLMNPQRSTUVWX";

// Joins every stored field in a fixed order, e.g. number 3, name "A", 500 m, 7.5, 46, country 1,
// take-off and no landing give "3,A,500,7.50000000,46.00000000,1,1,0".
std::string PlaceFingerprint(const placeRecT &r) {
  return std::to_string(r.number) + "," + r.name + "," + std::to_string(r.elevation) + "," + Dec8(r.longitude) +
         "," + Dec8(r.latitude) + "," + std::to_string(r.country) + "," + (r.start ? "1" : "0") + "," +
         (r.land ? "1" : "0");
}

// ---------------------------------------------------------------- look-ups

std::string GetPlaceText(LogBookDbT &logBook, int placeNr, int altitude, int detail) {
  // An altitude below 1 gives an empty text, which is returned alone when the place is not found.
  std::string text = altitude >= 1 ? AltiToStr(altitude, false, false) : std::string();
  db::Table &t = logBook.tbPlace;
  if (placeNr < 1 || !t.Active()) return text;
  // FindKey searches by the current index, so the index is switched to IXNR only when another one
  // is set.
  if (t.IndexName() != "IXNR") t.SetIndexName("IXNR");
  if (!t.FindKey({db::Value(placeNr)})) return text;
  const int elev = static_cast<int>(t.FieldByName("PLELEV").AsInteger());
  const bool pos = detail >= 2;
  // The stored elevation wins; a stored value below 1 falls back to the given altitude. The
  // position is looked up only for a detail of 2 or more.
  return PlaceToStr(ShownName(t.FieldByName("PLNAME")), elev < 1 ? altitude : elev, detail,
                    pos ? t.FieldByName("PLLONGI").AsFloat() : 0.0, pos ? t.FieldByName("PLLATI").AsFloat() : 0.0);
}

qbSearchBoxT NearestPlaceBox(double lon, double lat, double radiusKm) {
  qbSearchBoxT b;
  // Uses 111 km per degree of latitude: 10 km gives about 0.0901°.
  const double dLat = radiusKm * 1000.0 / 111000.0;
  b.south = lat - dLat;
  b.north = lat + dLat;
  const double c = std::cos(std::fabs(lat) * std::numbers::pi / 180.0);
  // Near the poles a degree of longitude shrinks to nothing: every
  // longitude is in reach.
  if (!(c > 0) || dLat >= 180.0 * c) {
    b.allLongitudes = true;
    b.west = -180;
    b.east = 180;
    return b;
  }
  const double dLon = dLat / c;
  b.west = lon - dLon;
  b.east = lon + dLon;
  // Across the antimeridian west ends up greater than east: lon 179.95 with dLon 0.1 gives west
  // 179.85 and east -179.95. FindNearestPlace then joins the two bounds with OR.
  if (b.west < -180) b.west += 360;
  if (b.east > 180) b.east -= 360;
  return b;
}

int FindNearestPlace(LogBookDbT &logBook, double lon, double lat, double radiusKm) {
  db::Query &q = logBook.qrLookup;
  try {
    QueryCloser closer{q};
    // The shared query may still be open from an earlier use, and it is closed before its
    // statement is replaced.
    q.Close();
    const qbSearchBoxT b = NearestPlaceBox(lon, lat, radiusKm);
    std::vector<db::Value> params{b.south, b.north};
    std::string where = "WHERE (PLNR > 0) AND (PLLATI >= ?) AND (PLLATI <= ?)";
    if (!b.allLongitudes) {
      where += b.west <= b.east ? " AND (PLLONGI >= ?) AND (PLLONGI <= ?)" : " AND ((PLLONGI >= ?) OR (PLLONGI <= ?))";
      params.push_back(b.west);
      params.push_back(b.east);
    }
    q.SQL() = {"SELECT PLNR, PLLONGI, PLLATI FROM QBPLACE", where, "ORDER BY PLNR"};
    q.SetParams(std::move(params));
    q.Open();
    // Starting at the radius, only places strictly closer than it count. Because rows come in PLNR
    // order and the test is strict, a tie keeps the lower number.
    double best = radiusKm;
    int result = 0;
    db::Field &nr = q.FieldByName("PLNR");
    db::Field &plon = q.FieldByName("PLLONGI");
    db::Field &plat = q.FieldByName("PLLATI");
    for (q.First(); !q.Eof(); q.Next()) {
      double d = 0, c1 = 0, c2 = 0;
      // Rows whose distance WGSDist cannot compute are passed over.
      if (WGSDist(lon, lat, plon.AsFloat(), plat.AsFloat(), d, c1, c2) && d < best) {
        best = d;
        result = static_cast<int>(nr.AsInteger());
      }
    }
    return result;
  } catch (...) {
    return 0;
  }
}

int FindPlaceByNamePrefix(LogBookDbT &logBook, const std::string &name) {
  std::string pattern;
  for (char c : name) {
    // Escapes LIKE's wildcards and the escape character itself, so the name matches literally:
    // "50%" becomes the pattern "50\%%".
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  db::Query &q = logBook.qrLookup;
  try {
    QueryCloser closer{q};
    q.Close();
    // The stored name is trimmed before matching; with several matches the lowest PLNR is
    // returned.
    q.SQL() = {"SELECT PLNR FROM QBPLACE", "WHERE (PLNR > 0) AND (trim(PLNAME) LIKE ? ESCAPE '\\')",
               "ORDER BY PLNR"};
    q.SetParams({db::Value(pattern)});
    q.Open();
    return q.IsEmpty() ? 0 : static_cast<int>(q.FieldByName("PLNR").AsInteger());
  } catch (...) {
    return 0;
  }
}

bool FindStoredFlight(LogBookDbT &logBook, const std::string &date, const std::string &recordStart, int instrument) {
  try {
    // Matches on date, recording start and instrument together; any error counts as not found.
    return CountOf(logBook.db, "SELECT COUNT(*) FROM QBFLIGHT WHERE (FLDATE = ?) AND (FLRSTART = ?) AND (FLINST = ?)",
                   {date, recordStart, instrument}) > 0;
  } catch (...) {
    return false;
  }
}

// Mode -1 gives the default take-off place and -2 the default landing place; in any other case a
// number below 1 is returned unchanged.
int PlaceToOpen(int placeNr, int mode, int defaultStart, int defaultLanding) {
  if (placeNr >= 1) return placeNr;
  if (mode == -1) return defaultStart;
  if (mode == -2) return defaultLanding;
  return placeNr;
}

void TakeChosenPlace(LogBookDbT &logBook, int nr, placeRecT &caller) {
  // When the table is closed or the number not found, the caller's record stays unchanged. Its
  // number, country and flags are never touched.
  db::Table &t = logBook.tbPlace;
  if (!t.Active()) return;
  if (t.IndexName() != "IXNR") t.SetIndexName("IXNR");
  if (!t.FindKey({db::Value(nr)})) return;
  caller.name = Utf8Prefix(ShownName(t.FieldByName("PLNAME")), kPlaceNameChars);
  caller.longitude = t.FieldByName("PLLONGI").AsFloat();
  caller.latitude = t.FieldByName("PLLATI").AsFloat();
  caller.elevation = static_cast<int>(t.FieldByName("PLELEV").AsInteger());
}

// Number and name keep their defaults; only the point's kind sets the take-off and landing flags.
placeRecT PlaceFromFlightPoint(const flWPRecT &point, int altitude) {
  placeRecT r;
  r.elevation = altitude;
  r.longitude = point.wpLon;
  r.latitude = point.wpLat;
  r.start = point.wpKind == wkTakeoffEC;
  r.land = point.wpKind == wkLandingEC;
  return r;
}

placeRecT PlaceFromWaypoint(const InstWaypointIntf &waypoint) {
  placeRecT r;
  r.name = Utf8Prefix(waypoint.Name(), kPlaceNameChars);
  r.elevation = waypoint.Altitude();
  r.longitude = waypoint.Longitude();
  r.latitude = waypoint.Latitude();
  return r;
}

bool PlaceToWaypoint(const placeRecT &rec, InstWaypointIntf &waypoint) {
  // Compares every field written below; with no difference the waypoint stays untouched and MakeId
  // is not called.
  if (rec.name == waypoint.Name() && rec.elevation == waypoint.Altitude() && rec.longitude == waypoint.Longitude() &&
      rec.latitude == waypoint.Latitude())
    return false;
  waypoint.SetName(rec.name);
  waypoint.SetAltitude(rec.elevation);
  waypoint.SetLongitude(rec.longitude);
  waypoint.SetLatitude(rec.latitude);
  // Runs after all four setters, so it sees the new values.
  waypoint.MakeId();
  return true;
}

bool DeletePlace(LogBookDbT &logBook, int placeNr, qbListSourceT &source) {
  db::Database &d = logBook.db;
  // The flight points naming the place, and the flights whose take-off or
  // landing place it is without a point of their own for it: both would
  // name a place that a later new place could take the number of.
  const long long points = CountOf(d, "SELECT COUNT(*) FROM QBPOINT WHERE POPLNR = ?", {placeNr});
  const long long flights = CountOf(
      d,
      "SELECT COUNT(*) FROM QBFLIGHT AS f WHERE ((f.FLSPLNR = ?) OR (f.FLLPLNR = ?)) AND NOT EXISTS "
      "(SELECT 1 FROM QBPOINT AS p WHERE (p.POPLNR = ?) AND (substr(p.POKEY, 1, 5) = printf('%05d', f.FLNR)))",
      {placeNr, placeNr, placeNr});
  // Each UPDATE takes a replacement number and then the place number, one for each column that
  // refers to a place.
  return DeleteWithReferences(logBook, logBook.tbPlace, "PLNR", placeNr, static_cast<int>(points + flights),
                              {"UPDATE QBPOINT SET POPLNR = ? WHERE POPLNR = ?",
                               "UPDATE QBFLIGHT SET FLSPLNR = ? WHERE FLSPLNR = ?",
                               "UPDATE QBFLIGHT SET FLLPLNR = ? WHERE FLLPLNR = ?"},
                              source);
}

std::vector<std::string> UtmZoneItems() {
  std::vector<std::string> items;
  for (int z = 1; z <= 60; ++z)
    items.push_back(SafeFormat("%d : %d .. %d°", {z, -180 + 6 * (z - 1), -174 + 6 * (z - 1)}));
  return items;
}

std::vector<std::string> UtmBandItems() {
  std::vector<std::string> items;
  for (int i = 0; i < 20; ++i)
    items.push_back(SafeFormat("%s : %d .. %d°", {std::string(1, kUtmBands[i]), -80 + 8 * i, -72 + 8 * i}));
  return items;
}

// ---------------------------------------------------------------- the dialog's model

qbPlaceModelT::qbPlaceModelT(LogBookDbT &logBook, qbDbListT &placeList)
    : qbRecordOfT(logBook, logBook.tbPlace, placeList, kEditCount) {}

void qbPlaceModelT::MakeNewRecord() {
  // A new record starts as a copy of the caller's record when one is given, and OrigRec starts
  // equal to it. The memo starts empty and unchanged.
  EditRec = CallerRec ? *CallerRec : placeRecT{};
  OrigRec = EditRec;
  memo_.reset();
  storedMemo_ = false;
  memoChanged_ = false;
}

void qbPlaceModelT::ReadRow() {
  const db::Table &t = table_;
  placeRecT r;
  r.number = static_cast<int>(t.FieldByName("PLNR").AsInteger());
  r.name = Utf8Prefix(ShownName(t.FieldByName("PLNAME")), kPlaceNameChars);
  r.elevation = static_cast<int>(t.FieldByName("PLELEV").AsInteger());
  r.country = static_cast<int>(t.FieldByName("PLCNNR").AsInteger());
  r.longitude = t.FieldByName("PLLONGI").AsFloat();
  r.latitude = t.FieldByName("PLLATI").AsFloat();
  r.start = t.FieldByName("PLSTART").AsBoolean();
  r.land = t.FieldByName("PLLAND").AsBoolean();
  EditRec = r;
  const db::Field &notes = t.FieldByName("PLDATA");
  storedMemo_ = !notes.IsNull();
  // A stored memo is kept with a NUL character appended; a NULL field gives no memo at all.
  memo_ = storedMemo_ ? std::optional<std::string>(notes.AsString() + std::string(1, '\0')) : std::nullopt;
  memoChanged_ = false;
}

void qbPlaceModelT::ShowRecord() {
  SetShownText(eNr, std::to_string(EditRec.number));
  SetShownText(eName, EditRec.name);
  SetShownText(eCountry, std::to_string(EditRec.country));
  SetShownText(eStart, EditRec.start ? "1" : "0");
  SetShownText(eLand, EditRec.land ? "1" : "0");
  // The elevation unit goes back to the preference on every record shown.
  elevInFeet_ = PreferFeet;
  if (PreferredFormat != 0) {
    coordFormat_ = PreferredFormat;
  } else {
    double e = 0, n = 0;
    const bool origin = EditRec.longitude == 0 && EditRec.latitude == 0;
    // With no preferred format, the grid (0) is chosen when the point is 0,0 or inside the grid;
    // otherwise decimal degrees (1).
    coordFormat_ = origin || WGStoCH(EditRec.longitude, EditRec.latitude, e, n) ? 0 : 1;
  }
  ShowElevation();
  ShowCoordinates();
}

void qbPlaceModelT::ShowElevation() {
  // The modified flag is saved and restored around SetShownText, so that showing the value again
  // does not change whether the user edited it.
  const bool keep = Edit(eElev).modified;
  // ConvertUnit(1, …) gives the shown feet value, rounded to the nearest whole number, ties to
  // even.
  const std::string text = elevInFeet_ ? std::to_string(static_cast<long long>(std::nearbyint(
                                             ConvertUnit(1, static_cast<double>(EditRec.elevation)))))
                                       : std::to_string(EditRec.elevation);
  SetShownText(eElev, text);
  EditRef(eElev).modified = keep;
}

void qbPlaceModelT::ShowCoordinates() {
  const bool wasLoading = loading_;
  // Restoring the previous value rather than false keeps an outer caller's loading state when this
  // is called from within a load.
  loading_ = true;
  const bool lonMod = Edit(eLon).modified, latMod = Edit(eLat).modified;
  const double lon = EditRec.longitude, lat = EditRec.latitude;
  if (coordFormat_ == 0) {
    double e = 0, n = 0;
    // A point outside the grid falls back to the preferred format, or to 1 when the preference is
    // 0 (grid).
    if (!(lon == 0 && lat == 0) && !WGStoCH(lon, lat, e, n)) coordFormat_ = std::max(1, PreferredFormat);
  }
  if (coordFormat_ == 4) {
    double e = 0, n = 0;
    int32_t zone = 0;
    char band = 0;
    if (!(lon == 0 && lat == 0) && !WGStoUTM(lon, lat, e, n, zone, band)) {
      // Beyond the UTM bands (84 N, 80 S): decimal degrees.
      coordFormat_ = 1;
    } else if (!(lon == 0 && lat == 0)) {
      // Easting and northing are shown as whole metres; the zone and band are kept for ReadEdits.
      SetShownText(eLon, std::to_string(static_cast<long long>(std::nearbyint(e))));
      SetShownText(eLat, std::to_string(static_cast<long long>(std::nearbyint(n))));
      utmZone_ = zone;
      utmBand_ = band;
    }
  }
  // The point 0,0 shows as "0" in every format.
  if (lon == 0 && lat == 0) {
    SetShownText(eLon, "0");
    SetShownText(eLat, "0");
  } else if (coordFormat_ == 0) {
    double e = 0, n = 0;
    WGStoCH(lon, lat, e, n);
    SetShownText(eLon, FloatToDotStr(3, e));
    SetShownText(eLat, FloatToDotStr(3, n));
  } else if (coordFormat_ >= 1 && coordFormat_ <= 3) {
    std::string hemi = GetLangStr(kTxtHemispheres);
    // Expects four letters in the order north, south, east, west; a shorter language text falls
    // back to "NSEW".
    if (hemi.size() < 4) hemi = "NSEW";
    const int dec = DefaultDegDecimals(coordFormat_);
    // The value is shown without its sign, and the hemisphere letter carries the sign: a latitude
    // of -33.5 ends in 'S'.
    SetShownText(eLat, DegToStr(coordFormat_, dec, std::fabs(lat)) + hemi[lat >= 0 ? 0 : 1]);
    SetShownText(eLon, DegToStr(coordFormat_, dec, std::fabs(lon)) + hemi[lon >= 0 ? 2 : 3]);
  }
  EditRef(eLon).modified = lonMod;
  EditRef(eLat).modified = latMod;
  loading_ = wasLoading;
}

void qbPlaceModelT::SetElevInFeet(bool feet) {
  // Reads the edits first so that a value typed in the old unit is kept before it is shown in the
  // new one; this is skipped while loading.
  if (!loading_) ReadEdits();
  elevInFeet_ = feet;
  ShowElevation();
  if (onShow) onShow();
}

void qbPlaceModelT::SetCoordFormat(int format) {
  // A format outside 0..4 is ignored.
  if (format < 0 || format > 4) return;
  if (!loading_) ReadEdits();
  coordFormat_ = format;
  ShowCoordinates();
  if (onShow) onShow();
}

void qbPlaceModelT::SetUtm(int zone, char band) {
  utmZone_ = zone;
  utmBand_ = band;
  if (loading_) return;
  // Marking both edits modified makes ReadEdits convert the shown UTM numbers again with the new
  // zone and band.
  EditRef(eLon).modified = true;
  EditRef(eLat).modified = true;
  UpdateEditState(true);
}

void qbPlaceModelT::MemoEdited(std::optional<std::string> stream) {
  memo_ = std::move(stream);
  memoChanged_ = true;
  UpdateEditState(true);
}

void qbPlaceModelT::ReadEdits() {
  if (Edit(eNr).modified)
    if (auto v = WholeNumber(Edit(eNr).text)) EditRec.number = *v;
  if (Edit(eName).modified) EditRec.name = Name50(Edit(eName).text);
  if (auto v = WholeNumber(Edit(eCountry).text)) EditRec.country = *v;
  if (Edit(eElev).modified) {
    // A text that is no whole number (a cleared edit too) keeps the elevation.
    if (auto v = WholeNumber(Edit(eElev).text))
      EditRec.elevation = elevInFeet_ ? static_cast<int>(std::nearbyint(ConvertUnit(2, *v))) : *v;
  }
  bool lonMod = Edit(eLon).modified, latMod = Edit(eLat).modified;
  if (lonMod || latMod) {
    int fLon = 1, fLat = 1;
    double lon = StrToCoord(Edit(eLon).text, true, fLon);
    double lat = StrToCoord(Edit(eLat).text, false, fLat);
    // When either text reads as form 0, both texts are treated as a grid pair and converted. If
    // the point lies outside the grid, the parsed numbers stay and CheckRecord then judges them.
    if (fLon == 0 || fLat == 0) {
      lonMod = latMod = true;
      double wLon = 0, wLat = 0;
      if (GridToWgs(lon, lat, wLon, wLat)) {
        lon = wLon;
        lat = wLat;
      }
    } else if (coordFormat_ == 4) {
      double wLon = 0, wLat = 0;
      // Reads the texts as plain easting and northing with the stored zone and band; when the
      // conversion fails, the values StrToCoord parsed are kept for the edited axes.
      if (UTMtoWGS(StrToDouble(Edit(eLon).text), StrToDouble(Edit(eLat).text), utmZone_, utmBand_, wLon, wLat)) {
        lonMod = latMod = true;
        lon = wLon;
        lat = wLat;
      }
    }
    // Only an edited axis is stored, rounded to 8 decimals, unless a grid or UTM conversion marked
    // both.
    if (lonMod) EditRec.longitude = RoundTo8Decimals(lon);
    if (latMod) EditRec.latitude = RoundTo8Decimals(lat);
  }
  // Both flags are read from their edits on every call, whether or not they were changed.
  EditRec.start = Edit(eStart).text == "1";
  EditRec.land = Edit(eLand).text == "1";
}

void qbPlaceModelT::CheckRecord() {
  if (EditRec.number < 1) RaiseFieldError(eNr, kMsgInvalid, kLblNr);
  if (EditRec.name.empty()) RaiseFieldError(eName, kMsgEmpty, kLblName);
  if (EditRec.elevation < 0) RaiseFieldError(eElev, kMsgInvalid, kLblElev);
  const bool lonOk = EditRec.longitude >= -180 && EditRec.longitude <= 180;
  const bool latOk = EditRec.latitude >= -90 && EditRec.latitude <= 90;
  // The grid ranges are checked only while the edits show the grid; outside that format only the
  // degree ranges below apply.
  if ((!lonOk || !latOk) && coordFormat_ == 0) {
    // The edits show the Swiss grid: a plain number outside its axis's
    // range ("596900", typed in metres) is named with the grid's range in
    // km, not with the degrees that a plain number also may be.
    const auto outsideGrid = [&](EditET e, double least, double most) {
      const std::string &text = Edit(e).text;
      // A text holding a degree sign is a degree value, never a grid value.
      if (text.find(kDegreeSign) != std::string::npos) return false;
      int form = 0;
      const double v = StrToCoord(text, e == eLon, form);
      return form != 0 && !(v >= least && v <= most);
    };
    const auto range = [](double least, double most) {
      return FloatToDotStr(3, least) + ".." + FloatToDotStr(3, most) + " km";
    };
    if (outsideGrid(eLon, kGridEastMin, kGridEastMax))
      RaiseFieldError(eLon, kMsgRange, kLblLon, range(kGridEastMin, kGridEastMax));
    if (outsideGrid(eLat, kGridNorthMin, kGridNorthMax))
      RaiseFieldError(eLat, kMsgRange, kLblLat, range(kGridNorthMin, kGridNorthMax));
  }
  if (!lonOk) RaiseFieldError(eLon, kMsgRange, kLblLon, "-180°..+180°");
  if (!latOk) RaiseFieldError(eLat, kMsgRange, kLblLat, "-90°..+90°");
}

std::vector<qbRecordModelT::DupRowT> qbPlaceModelT::DuplicateRows() {
  db::Query q(logBook_.db);
  // Finds rows that share the number or the exact stored name; the name is translated only for
  // display.
  q.SetSQL("SELECT PLNR, PLNAME FROM QBPLACE WHERE (PLNR = ?) OR (PLNAME = ?) ORDER BY PLNR");
  q.SetParams({EditRec.number, EditRec.name});
  q.Open();
  std::vector<DupRowT> rows;
  for (q.First(); !q.Eof(); q.Next()) {
    const long long nr = q.FieldByName("PLNR").AsInteger();
    const std::string name = ShownName(q.FieldByName("PLNAME"));
    rows.push_back({nr, std::to_string(nr) + "," + name, {name}});
  }
  return rows;
}

std::string qbPlaceModelT::DupPrint() const { return std::to_string(OrigRec.number) + "," + OrigRec.name; }

void qbPlaceModelT::RaiseDuplicate(const DupRowT &row) {
  // A clash of numbers is raised against the number edit; any other row is raised against the
  // name.
  if (row.number == EditRec.number) RaiseFieldError(eNr, kMsgUsed, kLblNr, std::to_string(EditRec.number));
  RaiseFieldError(eName, kMsgUsed, kLblName, EditRec.name);
}

void qbPlaceModelT::WriteRow() {
  db::Table &t = table_;
  t.FieldByName("PLNR").SetInteger(EditRec.number);
  t.FieldByName("PLNAME").SetString(EditRec.name);
  t.FieldByName("PLELEV").SetInteger(EditRec.elevation);
  t.FieldByName("PLCNNR").SetInteger(EditRec.country);
  t.FieldByName("PLLONGI").SetFloat(EditRec.longitude);
  t.FieldByName("PLLATI").SetFloat(EditRec.latitude);
  t.FieldByName("PLSTART").SetBoolean(EditRec.start);
  t.FieldByName("PLLAND").SetBoolean(EditRec.land);
  const std::string notes = MemoText(memo_);
  // An empty memo text clears the field to NULL, so ReadRow later finds no memo.
  if (notes.empty())
    t.FieldByName("PLDATA").Clear();
  else
    t.FieldByName("PLDATA").SetString(notes);
  t.FieldByName("PLVERS").SetInteger(2);
}
