// Places outside the list: texts, the nearest place, the name look-up of
// the instrument pages, the stored-flight test, the place dialog's model
// (formats, units, checks, duplicates, stores) and the delete with its
// references.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordTestEnv.h"
#include "app/QBCnvLib.h"
#include "logbook/QBInstLogBook.h"
#include "logbook/QBPlaceModel.h"
#include "platform/geodesy/Geoframe.h"
#include "logbook/UDbLib.h"

namespace {

using P = qbPlaceModelT;

class Places : public RecordBook {
 protected:
  void SetUp() override {
    RecordBook::SetUp();
    list_ = OpenList(dbListET::dlPlaceEC);
    model_ = std::make_unique<qbPlaceModelT>(lb_, *list_);
    model_->DefaultCountry = 41;
  }
  // The dialog on place `nr`, as moving the list to it loads it.
  void Show(int nr) {
    ASSERT_TRUE(list_->Query().Locate("PLNR", {db::Value(nr)}));
    model_->ListDataChanged();
  }
  void AddPoint(int flight, int place, int time) { lb_.StoreFlightPoint(flight, place, time, 4, 7.6, 46.6); }
  // The field a store refused, -1 when it stored.
  int StoreField() {
    try {
      model_->StoreRecord();
      return -1;
    } catch (const EFieldError &e) {
      message_ = e.what();
      return e.Field();
    }
  }

  std::unique_ptr<qbDbListT> list_;
  std::unique_ptr<qbPlaceModelT> model_;
  std::string message_;
};

// ---------------------------------------------------------------- texts and look-ups

TEST_F(Places, PlaceTextsByNumberAltitudeAndDetail) {
  struct Row {
    int nr, altitude, detail;
    const char *text;
  } rows[] = {
      {99, 1200, 1, "1200"},     // no such place: the altitude alone
      {0, 0, 1, ""},             // none and no altitude
      {-3, 500, 2, "500"},       // numbers below 1 never find the reserved row
      {7, 1200, 1, "Alpha, 1200"},  // a place without elevation takes the altitude
      {7, 0, 1, "Alpha"},
      {1, 900, 1, "Niesen, 2336"},  // the place's own elevation wins
      {1, 0, 0, "Niesen"},
  };
  for (const Row &r : rows) EXPECT_EQ(GetPlaceText(lb_, r.nr, r.altitude, r.detail), r.text) << r.nr;
  const std::string full = GetPlaceText(lb_, 1, 0, 2);
  EXPECT_EQ(full.rfind("Niesen, 2336, ", 0), 0u) << full;
  EXPECT_NE(full.find("46.645300"), std::string::npos) << full;
}

TEST_F(Places, SearchBoxOfTheNearestPlace) {
  const qbSearchBoxT b = NearestPlaceBox(7.0, 46.0, 0.4);
  EXPECT_NEAR(b.north - 46.0, 0.0036036, 1e-7);
  EXPECT_NEAR(46.0 - b.south, 0.0036036, 1e-7);
  EXPECT_NEAR(b.east - 7.0, 0.0051876, 1e-7);
  EXPECT_NEAR(7.0 - b.west, 0.0051876, 1e-7);
  EXPECT_FALSE(b.allLongitudes);
  // At the pole every longitude is in reach; next to the 180th meridian the
  // box wraps round instead of leaving the globe.
  EXPECT_TRUE(NearestPlaceBox(0, 90, 0.4).allLongitudes);
  EXPECT_TRUE(NearestPlaceBox(0, -89.99999, 0.4).allLongitudes);
  const qbSearchBoxT wrap = NearestPlaceBox(179.999, 46.0, 0.4);
  EXPECT_GT(wrap.west, wrap.east);
  EXPECT_LT(wrap.east, -179.99);
}

TEST_F(Places, NearestPlaceTakesTheCloserOneStrictlyInsideTheRadius) {
  // Two places at the same spot: the lower number (the first row) wins.
  qbtest::AddPlace(lb_.db, {21, "Twin B", 41, 500, 9.5, 47.0, false, false, ""});
  qbtest::AddPlace(lb_.db, {20, "Twin A", 41, 500, 9.5, 47.0, false, false, ""});
  EXPECT_EQ(FindNearestPlace(lb_, 9.5001, 47.0001, 0.4), 20);
  // Niesen versus Wimmis: the closer one.
  EXPECT_EQ(FindNearestPlace(lb_, 7.6510, 46.6450, 0.4), 1);
  EXPECT_EQ(FindNearestPlace(lb_, 7.6390, 46.6755, 0.4), 2);
  // A place exactly at the radius is not taken.
  double d = 0, c1 = 0, c2 = 0;
  ASSERT_TRUE(WGSDist(7.6530, 46.6460, 7.6514, 46.6453, d, c1, c2));
  EXPECT_EQ(FindNearestPlace(lb_, 7.6530, 46.6460, d), 0);
  EXPECT_EQ(FindNearestPlace(lb_, 7.6530, 46.6460, d * 1.000001), 1);
  // Nothing in the box, and a position that is none.
  EXPECT_EQ(FindNearestPlace(lb_, 20.0, 10.0, 0.4), 0);
  EXPECT_EQ(FindNearestPlace(lb_, 7.6514, NAN, 0.4), 0);
}

TEST_F(Places, NearestPlaceNearThePoleAndAcrossTheDateLine) {
  qbtest::AddPlace(lb_.db, {30, "Pole camp", 0, 2800, 120.0, 89.9995, false, false, ""});
  qbtest::AddPlace(lb_.db, {31, "Date line", 0, 10, -179.9999, 65.0, false, false, ""});
  // 55 m from the pole, at a longitude far from the searcher's.
  EXPECT_EQ(FindNearestPlace(lb_, 0.0, 90.0, 0.4), 30);
  EXPECT_EQ(FindNearestPlace(lb_, -60.0, 89.9996, 0.4), 30);
  // 9 m east across the 180th meridian.
  EXPECT_EQ(FindNearestPlace(lb_, 179.9999, 65.0, 0.4), 31);
}

TEST_F(Places, NameLookUpOfTheInstrumentPages) {
  qbtest::AddPlace(lb_.db, {40, "axb%c", 0, 0, 1, 1, false, false, ""});
  qbtest::AddPlace(lb_.db, {41, "a_b%c", 0, 0, 1, 1, false, false, ""});
  qbtest::AddPlace(lb_.db, {42, "a_bxc", 0, 0, 1, 1, false, false, ""});
  qbtest::AddPlace(lb_.db, {43, "  Trimmed \\dir", 0, 0, 1, 1, false, false, ""});
  struct Row {
    const char *name;
    int nr;
  } rows[] = {
      {"Zermatt", 0},  {"Nie", 1},       {"nIESEN", 1},         {"Col d'I", 3},
      {"a_b%", 41},    {"a_b", 41},      {"a%", 0},             {"ax", 40},
      {"Trimmed \\d", 43},
      {"Trimmed \\x", 0},
  };
  for (const Row &r : rows) EXPECT_EQ(FindPlaceByNamePrefix(lb_, r.name), r.nr) << r.name;
  // Through the instrument subsystem's interface; errors give 0.
  qbInstLogBookT inst([this] { return &lb_; }, nullptr);
  EXPECT_EQ(inst.PlaceByNamePrefix("Wim"), 2);
  lb_.tbPlace.Close();
  lb_.db.Execute("ALTER TABLE QBPLACE RENAME TO QBPLACE_GONE");
  EXPECT_EQ(inst.PlaceByNamePrefix("Wim"), 0);
  qbInstLogBookT none([] { return nullptr; }, nullptr);
  EXPECT_EQ(none.PlaceByNamePrefix("Wim"), 0);
}

TEST_F(Places, StoredFlightIsFoundByDateRecordingStartAndInstrument) {
  lb_.db.Execute("UPDATE QBFLIGHT SET FLINST = 7, FLRSTART = '9:05:00' WHERE FLNR = 2");
  qbInstLogBookT inst([this] { return &lb_; }, nullptr);
  struct Row {
    const char *date, *start;
    int inst;
    bool stored;
  } rows[] = {
      {"2024.06.02", "9:05:00", 7, true},  {"2024.06.02", "9:05:01", 7, false},
      {"2024.06.02", "9:05:00", 8, false}, {"2024.06.03", "9:05:00", 7, false},
      {"2024.06.02'--", "9:05:00", 7, false},
  };
  for (const Row &r : rows) EXPECT_EQ(inst.FlightStored(r.date, r.start, r.inst), r.stored) << r.date << r.start;
  lb_.tbFlight.Close();
  lb_.db.Execute("ALTER TABLE QBFLIGHT RENAME TO QBFLIGHT_GONE");
  EXPECT_FALSE(inst.FlightStored("2024.06.02", "9:05:00", 7));
}

TEST_F(Places, PlaceTheDialogOpensOnAndWhatTheCallerGetsBack) {
  struct Row {
    int nr, mode, opens;
  } rows[] = {{5, 0, 5}, {0, 0, 0}, {0, -1, 11}, {5, -1, 5}, {0, -2, 12}, {5, -2, 5}, {-1, -2, 12}};
  for (const Row &r : rows) EXPECT_EQ(PlaceToOpen(r.nr, r.mode, 11, 12), r.opens) << r.nr << " " << r.mode;
  placeRecT caller;
  caller.number = 99;
  caller.country = 5;
  caller.start = true;
  TakeChosenPlace(lb_, 2, caller);
  EXPECT_EQ(caller.name, "Wimmis");
  EXPECT_EQ(caller.elevation, 630);
  EXPECT_DOUBLE_EQ(caller.longitude, 7.6389);
  EXPECT_EQ(caller.number, 99);
  EXPECT_EQ(caller.country, 5);
  EXPECT_TRUE(caller.start);
}

// A waypoint of an instrument's list, as the place dialog sees it.
struct WaypointStandIn : InstWaypointIntf {
  std::string name = "NIESEN";
  int alt = 2336;
  double lon = 7.6514, lat = 46.6453;
  std::string id = "NIE";
  int ids = 0;
  std::string Name() const override { return name; }
  int Altitude() const override { return alt; }
  double Longitude() const override { return lon; }
  double Latitude() const override { return lat; }
  void SetName(const std::string &n) override { name = n; }
  void SetAltitude(int m) override { alt = m; }
  void SetLongitude(double v) override { lon = v; }
  void SetLatitude(double v) override { lat = v; }
  void MakeId() override {
    ++ids;
    id = name.substr(0, 3);
  }
};

TEST_F(Places, AWaypointKeepsItsIdUnlessThePlaceChangedIt) {
  WaypointStandIn wp;
  placeRecT rec = PlaceFromWaypoint(wp);
  EXPECT_FALSE(PlaceToWaypoint(rec, wp));
  EXPECT_EQ(wp.id, "NIE");
  EXPECT_EQ(wp.ids, 0);
  TakeChosenPlace(lb_, 1, rec);  // the log book's "Niesen"
  EXPECT_TRUE(PlaceToWaypoint(rec, wp));
  EXPECT_EQ(wp.name, "Niesen");
  EXPECT_EQ(wp.id, "Nie");
  EXPECT_EQ(wp.ids, 1);
  // A long name is cut to the place's 50 characters.
  wp.name = std::string(60, 'x');
  EXPECT_EQ(PlaceFromWaypoint(wp).name.size(), 50u);
}

// ---------------------------------------------------------------- the dialog's model

TEST_F(Places, BrowseEditAndStoreAnExistingPlace) {
  Show(1);
  EXPECT_FALSE(model_->Modified());
  EXPECT_FALSE(model_->IsNew());
  EXPECT_TRUE(model_->HasStoredMemo());
  EXPECT_EQ(model_->Edit(P::eName).text, "Niesen");
  model_->SetEditText(P::eName, " Niesen ");  // the same after trimming
  EXPECT_FALSE(model_->Modified());
  model_->SetEditText(P::eName, "Niesen Kulm");
  EXPECT_TRUE(model_->Modified());
  model_->SetEditText(P::eName, "Niesen");
  EXPECT_FALSE(model_->Modified());
  model_->SetEditText(P::eName, "Niesen Kulm");
  model_->StoreRecord();
  EXPECT_FALSE(model_->Modified());
  EXPECT_TRUE(model_->Changed);
  EXPECT_EQ(Text("SELECT PLNAME FROM QBPLACE WHERE PLNR = 1"), "Niesen Kulm");
  EXPECT_EQ(Int("SELECT PLVERS FROM QBPLACE WHERE PLNR = 1"), 2);
  EXPECT_EQ(MemoText(model_->Memo()), "North-west take-off");
  EXPECT_EQ(list_->CurrentNumber(), 1);
  // Edit-cancel brings the stored place back.
  model_->SetEditText(P::eElev, "2400");
  EXPECT_TRUE(model_->Modified());
  model_->CancelEdits();
  EXPECT_FALSE(model_->Modified());
  EXPECT_EQ(model_->Edit(P::eElev).text, "2336");
}

TEST_F(Places, AMoveOfFiveMetresIsAnEditAndIsStored) {
  // 0.000045 degrees of latitude are 5 m; "%g" would show both as 46.6453.
  Show(1);
  EXPECT_EQ(model_->Edit(P::eLat).text, "46.645300°N");
  model_->SetEditText(P::eLat, "46.645345°N");
  EXPECT_TRUE(model_->Modified());
  EXPECT_TRUE(model_->CanClose(true) == false);  // OK stores and stays open
  db::Query q(lb_.db);
  q.SetSQL("SELECT PLLATI FROM QBPLACE WHERE PLNR = 1");
  q.Open();
  EXPECT_DOUBLE_EQ(q.FieldAt(0).AsFloat(), 46.645345);
  EXPECT_FALSE(model_->Modified());
  EXPECT_TRUE(model_->CanClose(true));
}

TEST_F(Places, StoreWritesTheLoadedRowWhereverTheTableCursorStands) {
  Show(1);
  model_->SetEditText(P::eName, "Niesen Kulm");
  // The flight window asks for another place's text meanwhile.
  EXPECT_EQ(GetPlaceText(lb_, 2, 0, 0), "Wimmis");
  model_->StoreRecord();
  EXPECT_EQ(Text("SELECT PLNAME FROM QBPLACE WHERE PLNR = 1"), "Niesen Kulm");
  EXPECT_EQ(Text("SELECT PLNAME FROM QBPLACE WHERE PLNR = 2"), "Wimmis");
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPLACE WHERE PLNR > 0"), 4);
}

TEST_F(Places, ChecksRefuseTheFirstBadFieldInOrder) {
  struct Row {
    int edit;
    const char *text;
    int field;
    const char *message;
  } rows[] = {
      {P::eNr, "0", P::eNr, "No."},
      {P::eName, "   ", P::eName, "Name"},
      {P::eElev, "-5", P::eElev, "Elevation"},
      {P::eLon, "180.000001", P::eLon, "-180°..+180°"},
      {P::eLat, "-90.5", P::eLat, "-90°..+90°"},
      {P::eName, "Wimmis", P::eName, "Wimmis"},  // another place's name
  };
  for (const Row &r : rows) {
    Show(1);
    model_->SetEditText(r.edit, r.text);
    EXPECT_EQ(StoreField(), r.field) << r.text;
    EXPECT_NE(message_.find(r.message), std::string::npos) << message_;
    EXPECT_TRUE(model_->Modified());
    EXPECT_EQ(Text("SELECT PLNAME FROM QBPLACE WHERE PLNR = 1"), "Niesen");
  }
  // The edges of the globe are places.
  Show(7);
  model_->SetEditText(P::eLon, "180");
  model_->SetEditText(P::eLat, "-90");
  EXPECT_EQ(StoreField(), -1) << message_;
  EXPECT_EQ(Int("SELECT PLLONGI FROM QBPLACE WHERE PLNR = 7"), 180);
  EXPECT_EQ(Int("SELECT PLLATI FROM QBPLACE WHERE PLNR = 7"), -90);
}

TEST_F(Places, NewPlacesTakeTheFirstFreeNumberAndRefuseAUsedOne) {
  placeRecT caller;
  caller.longitude = 7.7;
  caller.latitude = 46.7;
  caller.elevation = 1500;
  caller.start = true;
  model_->CallerRec = &caller;
  model_->LoadRecord(true);
  EXPECT_TRUE(model_->IsNew());
  EXPECT_TRUE(model_->Modified());  // a new place is an edit from the start
  EXPECT_EQ(model_->EditRec.number, 4);
  EXPECT_EQ(model_->EditRec.country, 41);
  EXPECT_TRUE(model_->EditRec.start);
  EXPECT_EQ(StoreField(), P::eName);  // no name yet
  model_->SetEditText(P::eNr, "7");
  model_->SetEditText(P::eName, "Bäregg O'Hara");
  EXPECT_EQ(StoreField(), P::eNr);
  EXPECT_NE(message_.find("'7'"), std::string::npos) << message_;
  model_->SetEditText(P::eNr, "4");
  EXPECT_EQ(StoreField(), -1) << message_;
  EXPECT_EQ(Text("SELECT PLNAME FROM QBPLACE WHERE PLNR = 4"), "Bäregg O'Hara");
  EXPECT_EQ(Int("SELECT PLELEV FROM QBPLACE WHERE PLNR = 4"), 1500);
  EXPECT_EQ(list_->CurrentNumber(), 4);
  EXPECT_FALSE(model_->IsNew());
  // Stored unchanged once more.
  model_->SetEditText(P::eElev, "1501");
  EXPECT_EQ(StoreField(), -1) << message_;
  EXPECT_EQ(FindPlaceByNamePrefix(lb_, "Bäregg O'"), 4);
}

TEST_F(Places, FeetShowAndAClearedFeetEditKeepsTheElevation) {
  model_->PreferFeet = true;
  Show(1);
  EXPECT_EQ(model_->Edit(P::eElev).text, "7664");
  model_->SetEditText(P::eElev, "");
  model_->SetEditText(P::eName, "Niesen Kulm");
  EXPECT_EQ(StoreField(), -1) << message_;
  EXPECT_EQ(Int("SELECT PLELEV FROM QBPLACE WHERE PLNR = 1"), 2336);
  Show(1);
  model_->SetEditText(P::eElev, "8000");
  EXPECT_EQ(model_->EditRec.elevation, 2438);
  model_->SetElevInFeet(false);
  EXPECT_EQ(model_->Edit(P::eElev).text, "2438");
}

TEST_F(Places, UtmShowsZoneAndBandAndRoundTrips) {
  qbtest::AddPlace(lb_.db, {50, "Tromsø", 0, 0, 18.9553, 69.6489, false, false, ""});
  qbtest::AddPlace(lb_.db, {51, "Polar circle", 0, 0, 10.0, 66.0, false, false, ""});
  qbtest::AddPlace(lb_.db, {52, "Sixty", 0, 0, 10.0, 60.0, false, false, ""});
  list_->Refresh();
  struct Row {
    int nr;
    int zone;
    char band;
  } rows[] = {{50, 34, 'W'}, {51, 32, 'W'}, {52, 32, 'V'}, {1, 32, 'T'}};
  for (const Row &r : rows) {
    Show(r.nr);
    model_->SetCoordFormat(4);
    EXPECT_EQ(model_->CoordFormat(), 4);
    EXPECT_EQ(model_->UtmZone(), r.zone) << r.nr;
    EXPECT_EQ(model_->UtmBand(), r.band) << r.nr;
    const placeRecT before = model_->EditRec;
    // Typing the shown easting again reads both back through UTM.
    model_->SetEditText(P::eLon, model_->Edit(P::eLon).text);
    EXPECT_NEAR(model_->EditRec.longitude, before.longitude, 2e-5) << r.nr;
    EXPECT_NEAR(model_->EditRec.latitude, before.latitude, 1e-5) << r.nr;
  }
  // A zone chosen by the user moves the place into that zone.
  Show(1);
  model_->SetCoordFormat(4);
  model_->SetUtm(31, 'T');
  EXPECT_TRUE(model_->Modified());
  EXPECT_NEAR(model_->EditRec.longitude, 7.6514 - 6, 0.2);
}

TEST_F(Places, SwissGridRoundTripsAndFallsBackOutsideItsArea) {
  model_->PreferredFormat = 0;
  Show(1);
  EXPECT_EQ(model_->CoordFormat(), 0);
  const std::string east = model_->Edit(P::eLon).text;
  EXPECT_EQ(east.substr(0, 2), "61") << east;  // about 617 km east
  model_->SetEditText(P::eLon, east);
  EXPECT_NEAR(model_->EditRec.longitude, 7.6514, 2e-5);
  EXPECT_NEAR(model_->EditRec.latitude, 46.6453, 2e-5);
  model_->SetEditText(P::eLat, "170.000");  // about 4 km further north
  EXPECT_NEAR(model_->EditRec.latitude, 46.681, 0.002);
  // Col d'Izoard lies outside the grid: decimal degrees instead.
  Show(3);
  EXPECT_EQ(model_->CoordFormat(), 1);
  model_->SetCoordFormat(0);
  EXPECT_EQ(model_->CoordFormat(), 1);
  EXPECT_EQ(model_->Edit(P::eLat).text, "44.820300°N");
  // Degrees and minutes with the west and south letters.
  model_->SetCoordFormat(2);
  model_->SetEditText(P::eLon, "6°30.0000'W");
  model_->SetEditText(P::eLat, "12°15.0000'S");
  EXPECT_DOUBLE_EQ(model_->EditRec.longitude, -6.5);
  EXPECT_DOUBLE_EQ(model_->EditRec.latitude, -12.25);
}

// A position typed in any of the formats, stored and opened again, shows
// as it was typed: the round trip is exact to the unit the edit shows (a
// metre of the grids, a hundredth of a second of arc).
TEST_F(Places, APositionTypedShowsAsTypedOnceStored) {
  const struct {
    int format;
    const char *lon, *lat;
  } rows[] = {
      {0, "596.900", "230.000"},  // came back as 596.901
      {0, "616.987", "170.123"},
      {0, "480.000", "302.000"},  // corners of the range a grid value may have
      {0, "875.000", "62.000"},
      {1, "7.651400°E", "46.645300°N"},
      {2, "7°39.0840'E", "46°38.7180'N"},
      {3, "7°39'05.04\"E", "46°38'43.08\"N"},
      {4, "396151", "5167107"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string(r.lon) + " " + r.lat);
    Show(1);
    model_->SetCoordFormat(r.format);
    ASSERT_EQ(model_->CoordFormat(), r.format);
    model_->SetEditText(P::eLon, r.lon);
    model_->SetEditText(P::eLat, r.lat);
    ASSERT_EQ(StoreField(), -1) << message_;
    Show(2);
    Show(1);
    model_->SetCoordFormat(r.format);
    EXPECT_EQ(model_->Edit(P::eLon).text, r.lon);
    EXPECT_EQ(model_->Edit(P::eLat).text, r.lat);
  }
}

// With the grid shown, a plain number outside the grid's range (typed in
// metres) is refused with the grid's range in km; a text in degrees keeps
// the range of degrees.
TEST_F(Places, TheGridsRangeNamesANumberTypedOutsideIt) {
  const struct {
    const char *lon, *lat;
    int field;
    const char *range;
  } rows[] = {
      {"596900", "200.000", P::eLon, "480.000..875.000 km"},
      {"596900", "200000", P::eLon, "480.000..875.000 km"},
      {"596.900", "200000", P::eLat, "62.000..302.000 km"},
      {"200°", "46.6°", P::eLon, "-180°..+180°"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string(r.lon) + " " + r.lat);
    Show(1);
    model_->SetCoordFormat(0);
    model_->SetEditText(P::eLon, r.lon);
    model_->SetEditText(P::eLat, r.lat);
    EXPECT_EQ(StoreField(), r.field);
    EXPECT_NE(message_.find(r.range), std::string::npos) << message_;
    EXPECT_EQ(Int("SELECT abs(PLLONGI - 7.6514) < 1e-9 FROM QBPLACE WHERE PLNR = 1"), 1) << "nothing stored";
    model_->CancelEdits();
  }
}

TEST_F(Places, NotesChangedInTheEditorAreAnEdit) {
  Show(2);
  EXPECT_FALSE(model_->HasStoredMemo());
  model_->MemoEdited(MemoStream("\nSecond line after an empty one"));
  EXPECT_TRUE(model_->Modified());
  model_->StoreRecord();
  EXPECT_EQ(Text("SELECT PLDATA FROM QBPLACE WHERE PLNR = 2").find("\nSecond line"), 0u);
  Show(2);
  EXPECT_TRUE(model_->HasStoredMemo());
  model_->MemoEdited(MemoStream(""));
  model_->StoreRecord();
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPLACE WHERE PLNR = 2 AND PLDATA IS NULL"), 1);
}

// ---------------------------------------------------------------- delete

TEST_F(Places, DeleteRepointsPointsAndFlightsWithoutPointsInOneStep) {
  // Wimmis is the landing place of all three flights; only flight 1 has a
  // point for it.
  AddPoint(1, 2, 3600);
  DelRefStandIn answer;
  answer.pick = 7;
  Show(2);
  ASSERT_TRUE(DeletePlace(lb_, 2, model_->Source()));
  EXPECT_EQ(answer.shown, 1);
  EXPECT_NE(answer.message.find("3 references"), std::string::npos) << answer.message;
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPLACE WHERE PLNR = 2"), 0);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPOINT WHERE POPLNR = 7"), 1);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLLPLNR = 7"), 3);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLSPLNR = 1"), 3);
  EXPECT_EQ(Int("SELECT MAX(FLVERS) FROM QBFLIGHT"), 1);  // the flights' version stays
  // A new place takes the freed number; no old flight shows it.
  model_->LoadRecord(true);
  EXPECT_EQ(model_->EditRec.number, 2);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLSPLNR = 2 OR FLLPLNR = 2"), 0);
}

TEST_F(Places, DeleteChangesNothingWithoutTheQuestionsYes) {
  AddPoint(1, 1, 0);
  {
    DelRefStandIn answer;
    answer.ctrl = false;
    EXPECT_FALSE(DeletePlace(lb_, 1, model_->Source()));
    EXPECT_EQ(answer.shown, 0);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_NE(boxes_->boxes[0].text.find("Ctrl"), std::string::npos) << boxes_->boxes[0].text;
    EXPECT_EQ(boxes_->boxes[0].icon, MsgIconET::miErrorEC);
    answer.ctrl = true;
    answer.pick = 1;  // the place itself
    EXPECT_FALSE(DeletePlace(lb_, 1, model_->Source()));
    answer.pick = 2;
    answer.result = 2;  // Cancel
    EXPECT_FALSE(DeletePlace(lb_, 1, model_->Source()));
  }
  // Without references the Yes/No question decides.
  boxes_->answers.push_back(MsgResultET::mrNoEC);
  EXPECT_FALSE(DeletePlace(lb_, 7, model_->Source()));
  EXPECT_EQ(boxes_->boxes.back().buttons, MsgButtonsET::mbYesNoEC);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPLACE WHERE PLNR IN (1, 7)"), 2);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLSPLNR = 1"), 3);
  EXPECT_TRUE(DeletePlace(lb_, 7, model_->Source()));  // Yes
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPLACE WHERE PLNR = 7"), 0);
}

TEST_F(Places, AFailedDeleteLeavesReferencesAndPlaceAsTheyWere) {
  AddPoint(1, 1, 0);
  lb_.db.Execute("CREATE TRIGGER keep_places BEFORE DELETE ON QBPLACE BEGIN SELECT RAISE(ABORT, 'locked'); END");
  DelRefStandIn answer;
  answer.pick = 2;
  EXPECT_THROW(DeletePlace(lb_, 1, model_->Source()), db::EDatabaseError);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPLACE WHERE PLNR = 1"), 1);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPOINT WHERE POPLNR = 1"), 1);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLSPLNR = 1 AND FLLPLNR = 2"), 3);
}

TEST_F(Places, TheDialogsDeleteShowsTheFollowingPlaceAndCancelsAnEditFirst) {
  // The list is sorted by name: Alpha, Col d'Izoard, Niesen, Wimmis.
  Show(3);
  model_->SetEditText(P::eName, "Izoard");
  EXPECT_FALSE(model_->DeleteRecord());  // cancels the edit
  EXPECT_FALSE(model_->Modified());
  EXPECT_EQ(model_->Edit(P::eName).text, "Col d'Izoard");
  EXPECT_TRUE(model_->DeleteRecord());  // no references: Yes
  EXPECT_EQ(list_->CurrentNumber(), 1);
  EXPECT_EQ(model_->EditRec.name, "Niesen");
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBPLACE WHERE PLNAME = 'Col d''Izoard'"), 0);
  // The last row: the one before it follows.
  Show(2);
  DelRefStandIn answer;
  answer.rename = false;
  EXPECT_TRUE(model_->DeleteRecord());
  EXPECT_EQ(list_->CurrentNumber(), 1);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLLPLNR = 0"), 3);
}

// ---------------------------------------------------------------- the new-reference question

TEST_F(Places, TheListIsQuietAndBackOnItsRowAfterTheQuestion) {
  int loads = 0;
  qbListSourceT source{list_.get(), [&] { ++loads; }};
  ASSERT_TRUE(list_->Query().Locate("PLNR", {db::Value(1)}));
  DelRefStandIn answer;
  answer.pick = 7;
  int newRef = 1;
  EXPECT_EQ(DeleteWithNewReference("m", source, "PLNR", newRef), 1);
  EXPECT_EQ(newRef, 7);
  EXPECT_EQ(loads, 0);  // the moves in the dialog did not reach the owner
  EXPECT_EQ(list_->CurrentNumber(), 1);
  source.Changed();
  EXPECT_EQ(loads, 1);  // attached again
  answer.rename = false;
  EXPECT_EQ(DeleteWithNewReference("m", source, "PLNR", newRef), 1);
  EXPECT_EQ(newRef, 0);
  // Also when the dialog fails.
  SetDelRefDialog([](const std::string &, qbListSourceT &s, bool &) -> int {
    s.list->Query().Last();
    throw std::runtime_error("gone");
  });
  EXPECT_THROW(DeleteWithNewReference("m", source, "PLNR", newRef), std::runtime_error);
  EXPECT_EQ(list_->CurrentNumber(), 1);
  source.Changed();
  EXPECT_EQ(loads, 2);
}

TEST(MemoRules, TextUpToTheFirstZeroByteAndNoStreamForNoText) {
  EXPECT_EQ(MemoText(std::nullopt), "");
  EXPECT_EQ(MemoText(std::string("abc\0def", 7)), "abc");
  EXPECT_EQ(MemoText(std::string("no end")), "no end");
  EXPECT_EQ(MemoStream(""), std::nullopt);
  EXPECT_EQ(*MemoStream("\nsecond"), std::string("\nsecond\0", 8));
  std::optional<std::string> s = MemoStream("old");
  EXPECT_FALSE(ApplyMemoEdit(s, false, true, "new"));  // Cancel
  EXPECT_FALSE(ApplyMemoEdit(s, true, false, "new"));  // OK without a change
  EXPECT_EQ(MemoText(s), "old");
  EXPECT_TRUE(ApplyMemoEdit(s, true, true, ""));
  EXPECT_FALSE(s.has_value());
}

}  // namespace
