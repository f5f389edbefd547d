/*
 * Tests how FlightStoreDbT stores, reloads, replaces and deletes flights in a temporary log book
 * database. Dump and Count read the tables straight through SQL, so each test checks what the
 * database holds and not only what the store reports. The fixture writes flights 1, 2 and 4 and
 * one point row for flight 4 before opening the tables, which makes 3 the number a new flight must
 * take. GpsFlight builds a flight with every part the store writes, so a reload can be compared
 * field by field and blob by blob. Rollback, size refusal and damaged data are checked by
 * comparing whole dumps taken before and after.
 */
#include "logbook/QBFlightStoreDb.h"

#include <gtest/gtest.h>

#include "flight/QBFlightBlob.h"
#include "platform/db/DbQuery.h"
#include "support/LogBookFixture.h"
#include "support/TestSupport.h"

namespace {

using db::Value;

// Every column of every flight and point row, in key order, as text: two
// dumps are equal exactly when the tables hold the same rows.
std::string Dump(db::Database &d) {
  std::string out;
  // Point rows are ordered by key and then rowid, so rows that share a key still dump in a fixed
  // order.
  for (const char *sql : {"SELECT * FROM QBFLIGHT ORDER BY FLNR", "SELECT * FROM QBPOINT ORDER BY POKEY, rowid"}) {
    db::Query q(d);
    q.SetSQL(sql);
    q.Open();
    for (; !q.Eof(); q.Next()) {
      // Each field is followed by a separator and each row ends in a newline, which keeps a moved
      // value from matching by accident.
      for (int i = 0; i < q.FieldCount(); ++i) out += q.FieldAt(i).AsString() + "|";
      out += "\n";
    }
    q.Close();
  }
  return out;
}

long long Count(db::Database &d, const std::string &sql) {
  db::Query q(d);
  q.SetSQL(sql);
  q.Open();
  // Reads the first column of the first row, so it is used only with queries that give one value.
  return q.FieldAt(0).AsInteger();
}

// A GPS flight of 60 samples with marks, a track, an extra channel and
// four waypoints, two of them at the same time.
std::unique_ptr<flDataT> GpsFlight() {
  auto f = std::make_unique<flDataT>();
  f->flNum = 17;
  f->flDate = "2024.07.14";
  // 11:05:00 as seconds of the day is 39900, and the recording start of 11:00:00 is 39600.
  f->flSTime = 11 * 3600 + 5 * 60;
  f->flRStart = 11 * 3600;
  f->flRTime = 118;
  f->flTime = 100;
  f->flPiNr = 2;
  f->flGlNr = 3;
  f->flTaNr = 5;
  f->flTaFact = 150;
  f->flTaSucc = 2;
  f->SetSPlace(1);
  f->SetLPlace(2);
  f->flVMax = 42;
  f->flVMin = -31;
  f->flADiff = 1706;
  f->flAMax = 2900;
  f->flAGain = 800;
  f->flDist = 42000;
  f->flInst = 4711;
  f->SetRecMode(rmAltiSpeedEC);
  f->RecInt = 2;
  // 60 samples at an interval of 2 s put the last track time at 2 × 59 = 118, equal to flRTime.
  f->SetValCnt(60);
  for (int i = 0; i < 60; ++i) {
    // Altitude is 2300 + 10·i, so sample 5 holds 2350, the value the recorded-channel test expects
    // back.
    f->Alti()[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(2300 + 10 * i);
    f->Speed()[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    f->Track()[static_cast<std::size_t>(i)] = {2 * i, 7.65 + 0.001 * i, 46.64 + 0.0005 * i};
  }
  f->DataTypes.Include(dtTrackEC);
  f->SetmrkCnt(2);
  f->Mark()[0] = {5, mfEvent};
  f->Mark()[1] = {40, mfStart};
  // The extra channel has 60 values with only index 30 set, and the reload checks that value.
  auto &ext = f->AddExtData(std::make_unique<FlExtDataCT>("{4072,GPS altitude}", 1));
  ext.SetLength(60);
  ext.SetValue(30, 1234);
  f->SetWPCnt(4);
  f->WP()[0] = {1, wkTakeoffEC, 1, 0, 0, 0, 7.65, 46.64};
  f->WP()[1] = {14, wkTurnpointEC, 50, 0, 0, 0, 8.0, 46.57};
  f->WP()[2] = {0, wkTurnpointEC, 50, 0, 0, 0, 8.1, 46.5};
  f->WP()[3] = {2, wkLandingEC, 101, 0, 0, 0, 7.64, 46.68};
  return f;
}

class FlightStoreDb : public ::testing::Test {
 protected:
  void SetUp() override {
    file = (tmp / "Quillbar.qbdb").string();
    qbtest::MakeEmptyLogBook(file);
    book.OpenDatabase(file);
    // Flights 1, 2 and 4 leave 3 as the lowest free number. num is 10·nr, so flight 4 holds the
    // highest running number, 40, with pilot 4 and glider 5.
    for (int nr : {1, 2, 4}) {
      qbtest::FixtureFlightT f;
      f.nr = nr;
      f.num = 10 * nr;
      f.date = "2020.05.0" + std::to_string(nr);
      f.stime = "10:00:00";
      f.pilot = nr;
      f.glider = nr + 1;
      f.data = qbtest::FixtureFlightData(1, 4, 20, 1, false);
      qbtest::AddFlight(book.db, f);
    }
    // The key's leading digits carry the flight number, which the LIKE '00004%' counts rely on.
    // This gives flight 4 exactly one point row.
    book.db.Execute("INSERT INTO QBPOINT (POKEY, POPLNR, POTYPE, POLONGI, POLATI) VALUES ('000040000001', 1, 4, 7.1, 46.1)");
    book.OpenTables();
  }

  // Each reload fills a fresh flDataT, so nothing from an earlier load can leak in. A missing row
  // is recorded as a failure.
  std::unique_ptr<flDataT> Reload(std::int32_t nr, flLoadResultT *result = nullptr) {
    auto f = std::make_unique<flDataT>();
    flLoadResultT r = store.LoadFlight(nr, *f);
    EXPECT_TRUE(r.found);
    if (result) *result = r;
    return f;
  }

  qbtest::TempDir tmp;
  std::string file;
  LogBookDbT book;
  // store takes book in its initializer, so book must be declared before store to be constructed
  // first.
  FlightStoreDbT store{book};
};

TEST_F(FlightStoreDb, NewFlightTakesTheLowestFreeKeyAndAReopenGivesItBackWhole) {
  auto f = GpsFlight();
  // The memo's newline must survive the round trip unchanged.
  store.StoreFlight(*f, "Strong wind\nat the top", false);
  EXPECT_EQ(f->flNr, 3);

  flLoadResultT r;
  auto backp = Reload(3, &r);
  flDataT &back = *backp;
  EXPECT_EQ(r.memo, "Strong wind\nat the top");
  EXPECT_TRUE(r.dataError.empty());
  EXPECT_EQ(back.flNr, 3);
  EXPECT_EQ(back.flNum, 17);
  EXPECT_EQ(back.flDate, "2024.07.14");
  EXPECT_EQ(back.flSTime, f->flSTime);
  EXPECT_EQ(back.flRStart, f->flRStart);
  EXPECT_EQ(back.flRTime, 118);
  EXPECT_EQ(back.flTime, 100);
  EXPECT_EQ(std::make_tuple(back.flPiNr, back.flGlNr, back.flSPlace(), back.flLPlace()), std::make_tuple(2, 3, 1, 2));
  EXPECT_EQ(std::make_tuple(back.flTaNr, back.flTaFact, back.flTaSucc), std::make_tuple(5, 150, 2));
  EXPECT_EQ(std::make_tuple(back.flVMax, back.flVMin, back.flADiff, back.flAMax, back.flAGain, back.flDist, back.flInst),
            std::make_tuple(42, -31, 1706, 2900, 800, 42000, 4711));
  // Comparing the serialized blobs checks every sample channel at once.
  EXPECT_EQ(FlightDataToBlob(back), FlightDataToBlob(*f));
  ASSERT_EQ(back.ExtDataCount(), 1u);
  EXPECT_EQ(back.ExtData(0).Name, "{4072,GPS altitude}");
  EXPECT_EQ(back.ExtData(0).GetValue(30), 1234);
  ASSERT_EQ(back.WPCnt(), 4);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(back.WP()[i].wpPlNr, f->WP()[i].wpPlNr) << i;
    EXPECT_EQ(back.WP()[i].wpKind, f->WP()[i].wpKind) << i;
    EXPECT_EQ(back.WP()[i].wpTime, f->WP()[i].wpTime) << i;
    EXPECT_EQ(back.WP()[i].wpLon, f->WP()[i].wpLon) << i;
    EXPECT_EQ(back.WP()[i].wpLat, f->WP()[i].wpLat) << i;
  }
}

TEST_F(FlightStoreDb, SecondStoreUpdatesTheSameRowAndReplacesItsPoints) {
  auto f = GpsFlight();
  // After the first store, f->flNr is 3. The second store of the same object therefore updates
  // that row instead of adding one.
  store.StoreFlight(*f, "", false);
  f->flNum = 18;
  f->SetWPCnt(2);
  f->WP()[1] = {2, wkLandingEC, 101, 0, 0, 0, 7.64, 46.68};
  store.StoreFlight(*f, "second", false);
  EXPECT_EQ(f->flNr, 3);
  // Four rows means the three fixture flights plus this one, with no duplicate.
  EXPECT_EQ(Count(book.db, "SELECT COUNT(*) FROM QBFLIGHT"), 4);
  // The waypoint count was cut to 2, so only 2 point rows remain under flight 3's key.
  EXPECT_EQ(Count(book.db, "SELECT COUNT(*) FROM QBPOINT WHERE POKEY LIKE '00003%'"), 2);
  auto backp = Reload(3);
  flDataT &back = *backp;
  EXPECT_EQ(back.flNum, 18);
  EXPECT_EQ(back.WPCnt(), 2);
  // The other flights' points stay.
  EXPECT_EQ(Count(book.db, "SELECT COUNT(*) FROM QBPOINT WHERE POKEY LIKE '00004%'"), 1);
}

TEST_F(FlightStoreDb, StoreFailingHalfWayLeavesTheLogBookAsItWas) {
  auto stored = GpsFlight();
  store.StoreFlight(*stored, "kept", false);
  const std::string before = Dump(book.db);

  // A point time beyond what its key holds fails after the flight row and
  // the first points were written.
  for (std::int32_t nr : {3, 0}) {
    auto f = GpsFlight();
    f->flNr = nr;
    f->flNum = 99;
    f->WP()[2].wpTime = 10000000;
    EXPECT_THROW(store.StoreFlight(*f, "lost", false), db::EDatabaseError) << nr;
    EXPECT_EQ(f->flNr, nr);
    EXPECT_EQ(Dump(book.db), before) << nr;
  }
  // The tables work on after the rollback.
  auto backp = Reload(3);
  flDataT &back = *backp;
  EXPECT_EQ(back.flNum, 17);
  EXPECT_EQ(back.WPCnt(), 4);
}

TEST_F(FlightStoreDb, RecordedChannelsAreStoredInsteadOfTheSmoothedOnes) {
  auto f = GpsFlight();
  flDataT recorded;
  // The blob round trip copies the flight before its altitude is changed. recorded keeps 2350 at
  // sample 5 while f holds 9999.
  FlightDataFromBlob(FlightDataToBlob(*f), recorded);
  f->Alti()[5] = 9999;
  store.StoreFlight(*f, "", false, &recorded);
  auto backp = Reload(3);
  EXPECT_EQ(backp->Alti()[5], 2350);
  EXPECT_EQ(FlightDataToBlob(*backp), FlightDataToBlob(recorded));
  // The extra channel also survives when the recorded copy is passed.
  EXPECT_EQ(backp->ExtDataCount(), 1u);
}

TEST_F(FlightStoreDb, TooManySamplesAreRefusedBeforeAnythingIsWritten) {
  const std::string before = Dump(book.db);
  auto f = GpsFlight();
  // The check must come before any write: flNr stays 0 and the dump is unchanged.
  f->SetValCnt(kMaxBlobCount + 1);
  EXPECT_THROW(store.StoreFlight(*f, "", false), EFlDataError);
  EXPECT_EQ(f->flNr, 0);
  EXPECT_EQ(Dump(book.db), before);
}

TEST_F(FlightStoreDb, DeleteRemovesPointsAndRow) {
  // Flight 4 held the only point row, so QBPOINT empties and two flights remain.
  EXPECT_TRUE(store.DeleteFlight(4));
  EXPECT_EQ(Count(book.db, "SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR = 4"), 0);
  EXPECT_EQ(Count(book.db, "SELECT COUNT(*) FROM QBPOINT"), 0);
  EXPECT_EQ(Count(book.db, "SELECT COUNT(*) FROM QBFLIGHT"), 2);

  // Points without a flight row go too, and the answer is false.
  book.db.Execute("INSERT INTO QBPOINT (POKEY, POPLNR, POTYPE, POLONGI, POLATI) VALUES ('000070000001', 0, 4, 7, 46)");
  book.db.Execute("INSERT INTO QBPOINT (POKEY, POPLNR, POTYPE, POLONGI, POLATI) VALUES ('000080000001', 0, 4, 7, 46)");
  // Flight 7 has no row, so the answer is false. Its point row is removed while flight 8's stays,
  // which leaves a count of 1.
  EXPECT_FALSE(store.DeleteFlight(7));
  EXPECT_EQ(Count(book.db, "SELECT COUNT(*) FROM QBPOINT"), 1);
}

TEST_F(FlightStoreDb, FlightWithoutRecordingClearsItsDataButKeepsTheExtraChannels) {
  auto f = GpsFlight();
  store.StoreFlight(*f, "", false);
  // The length of the extra-data column is noted so it can be compared after the header-only
  // store.
  const long long extBefore = Count(book.db, "SELECT LENGTH(flExtData) FROM QBFLIGHT WHERE FLNR = 3");
  auto headerp = Reload(3);
  flDataT &header = *headerp;
  // Storing with no recording mode sets FLDATA to NULL but leaves flExtData as long as before.
  header.SetRecMode(rmNoneEC);
  store.StoreFlight(header, "", false);
  EXPECT_EQ(Count(book.db, "SELECT COUNT(*) FROM QBFLIGHT WHERE FLNR = 3 AND FLDATA IS NULL"), 1);
  EXPECT_EQ(Count(book.db, "SELECT LENGTH(flExtData) FROM QBFLIGHT WHERE FLNR = 3"), extBefore);
  auto backp = Reload(3);
  flDataT &back = *backp;
  EXPECT_EQ(back.RecMode(), rmNoneEC);
  EXPECT_EQ(back.ValCnt(), 0);
}

TEST_F(FlightStoreDb, DamagedDataLoadsTheHeaderAndIsKeptWhenStored) {
  auto f = GpsFlight();
  store.StoreFlight(*f, "", false);
  // The blob is cut to 100 bytes and written through the table directly, bypassing the store.
  std::string cut = FlightDataToBlob(*f);
  cut.resize(100);
  book.tbFlight.SetIndexName("IXNR");
  ASSERT_TRUE(book.tbFlight.FindKey({Value(3)}));
  book.tbFlight.Edit();
  book.tbFlight.FieldByName("FLDATA").SetBytes(cut);
  book.tbFlight.Post();
  const std::string before = Dump(book.db);

  flLoadResultT r;
  auto backp = Reload(3, &r);
  flDataT &back = *backp;
  // The load reports the damage, mentioning "cut". It still gives the header and waypoints, but no
  // samples and no extra channels.
  EXPECT_NE(r.dataError.find("cut"), std::string::npos) << r.dataError;
  EXPECT_EQ(back.flNum, 17);
  EXPECT_EQ(back.WPCnt(), 4);
  EXPECT_EQ(back.RecMode(), rmNoneEC);
  EXPECT_EQ(back.ValCnt(), 0);
  EXPECT_EQ(back.ExtDataCount(), 0u);

  // With the last argument true, the store leaves every column as it was, including the cut
  // FLDATA.
  store.StoreFlight(back, "", true);
  EXPECT_EQ(Dump(book.db), before);
}

TEST_F(FlightStoreDb, MissingRowLoadsNothingAndOldColumnsGetTheirDefaults) {
  flDataT none;
  // A missing row reports not found and leaves the target untouched, so flNum is still 0.
  EXPECT_FALSE(store.LoadFlight(9, none).found);
  EXPECT_EQ(none.flNum, 0);

  // A NULL FLTASUCC loads as 3, and a zero FLTAFACT loads as 100.
  book.db.Execute("UPDATE QBFLIGHT SET FLTASUCC = NULL, FLTAFACT = 0 WHERE FLNR = 1");
  auto fp = Reload(1);
  flDataT &f = *fp;
  EXPECT_EQ(f.flTaSucc, 3);
  EXPECT_EQ(f.flTaFact, 100);
  EXPECT_EQ(f.ValCnt(), 20);
  EXPECT_EQ(f.RecMode(), rmAltiEC);
  // No point rows: take-off and landing stay zero.
  EXPECT_EQ(f.WPCnt(), 2);
  // One point row: it stands for both.
  auto gp = Reload(4);
  flDataT &g = *gp;
  ASSERT_EQ(g.WPCnt(), 2);
  // Flight 4's single point row fills waypoint 1 as a take-off at longitude 7.1.
  EXPECT_EQ(g.WP()[1].wpKind, wkTakeoffEC);
  EXPECT_EQ(g.WP()[1].wpLon, 7.1);
}

TEST_F(FlightStoreDb, LastFlightIsTheHighestRunningNumber) {
  auto last = store.LastFlight();
  ASSERT_TRUE(last);
  EXPECT_EQ(std::make_tuple(last->num, last->pilot, last->glider), std::make_tuple(40, 4, 5));
  for (int nr : {1, 2, 4}) store.DeleteFlight(nr);
  // Once every flight is deleted, there is no last flight.
  EXPECT_FALSE(store.LastFlight());
}

}  // namespace
