/*
 * Tests a store that loads, stores, renumbers and deletes glider polars in the QBPOLAR table of a
 * log book. Each test starts from a fresh log book holding polars 1 and 3, with polar 3 given a
 * stored PASTAT of 2. Load insists that a number is found, and WithPoints builds a polar with
 * coefficients, a working Bézier and three points. Dump turns every row into text, so a store that
 * must change nothing, or a refused store, is checked against the whole table. The rows go in
 * before OpenTables, and the store is built on the book it is handed.
 */
#include "logbook/QBPolarStoreDb.h"

#include <gtest/gtest.h>

#include "flight/QBPolarModel.h"
#include "platform/db/DbCompress.h"
#include "platform/db/DbQuery.h"
#include "support/LogBookFixture.h"
#include "support/TestSupport.h"

namespace {

// Every column of every polar row, in key order, as text.
std::string Dump(db::Database &d) {
  std::string out;
  db::Query q(d);
  // Ordering by the key keeps two dumps of the same rows equal whatever order the database returns
  // them in.
  q.SetSQL("SELECT * FROM QBPOLAR ORDER BY PANR");
  q.Open();
  for (; !q.Eof(); q.Next()) {
    // The separator after each value makes a value that moves between columns change the text, not
    // only a changed value.
    for (int i = 0; i < q.FieldCount(); ++i) out += q.FieldAt(i).AsString() + "|";
    out += "\n";
  }
  q.Close();
  return out;
}

class PolarStoreDb : public ::testing::Test {
 protected:
  void SetUp() override {
    file = (tmp / "Quillbar.qbdb").string();
    qbtest::MakeEmptyLogBook(file);
    book.OpenDatabase(file);
    qbtest::AddPolar(book.db, 1, "Ridge", 7, 9, 14, -1.1, 8);
    qbtest::AddPolar(book.db, 3, "Dune", 6, 8, 12, -1.0, 7);
    // The status is set by SQL after the insert, so polar 3 carries a stored status of 2 that the
    // load must translate.
    book.db.Execute("UPDATE QBPOLAR SET PASTAT = 2 WHERE PANR = 3");
    book.OpenTables();
  }

  // EXPECT rather than ASSERT lets a test go on after a missing polar, and the number is streamed
  // into the failure message.
  paDataT Load(std::int32_t nr, paLoadResultT *result = nullptr) {
    paDataT d;
    paLoadResultT r = store.LoadPolar(nr, d);
    EXPECT_TRUE(r.found) << nr;
    if (result) *result = r;
    return d;
  }

  static paDataT WithPoints(std::int32_t nr) {
    paDataT d;
    d.Nr = nr;
    d.Name = "Swift";
    d.VMin = 6.5;
    d.VMax = 15;
    d.Stat = 0;
    d.Coef = {0.001, -0.05, 0.6, -3.2};
    d.WorkBezier = {11, 6, -1, 9, -0.5, 15, -2.5};
    d.Points = {{true, 8, -1.1}, {false, 9, -1.0}, {true, 12, -1.6}};
    return d;
  }

  qbtest::TempDir tmp;
  std::string file;
  LogBookDbT book;
  // Members are built in declaration order, so book exists before the store that takes it.
  PolarStoreDbT store{book};
};

TEST_F(PolarStoreDb, NewPolarTakesTheLowestFreeNumberAndReopensUnchanged) {
  // Polars 1 and 3 exist, so the lowest free number is 2.
  EXPECT_EQ(store.FreePolarNumber(), 2);
  paDataT d = WithPoints(0);
  store.StorePolar(d, "measured at the dune", 0, false);
  EXPECT_EQ(d.Nr, 2);
  // The store copies the working Bézier into the stored one.
  EXPECT_EQ(d.Bezier, d.WorkBezier);

  paLoadResultT r;
  paDataT back = Load(2, &r);
  EXPECT_EQ(r.memo, "measured at the dune");
  EXPECT_TRUE(r.dataError.empty());
  EXPECT_EQ(back.Name, "Swift");
  EXPECT_EQ(back.Stat, 0);
  EXPECT_DOUBLE_EQ(back.VMin, 6.5);
  EXPECT_EQ(back.Coef, d.Coef);
  EXPECT_EQ(back.Bezier, d.WorkBezier);
  ASSERT_EQ(back.Points.size(), 3u);
  EXPECT_FALSE(back.Points[1].Active);
  // Storing what was loaded changes nothing.
  const std::string before = Dump(book.db);
  // Storing writes the working curve, so it is set back to the loaded curve for the row to stay
  // byte for byte the same.
  back.WorkBezier = back.Bezier;
  store.StorePolar(back, r.memo, 2, false);
  EXPECT_EQ(Dump(book.db), before);
}

TEST_F(PolarStoreDb, StoredStatAndNullBlob) {
  // A stored 2 reads as a hand-set curve; no blob as no curve.
  EXPECT_EQ(Load(3).Stat, kPolarNoCurve);
  // A compressed blob holding points turns the stored 2 into a hand-set curve.
  book.db.Execute("UPDATE QBPOLAR SET PADATA = ? WHERE PANR = 3", {db::Value::Blob(db::CompressValue(WritePolarBlob(WithPoints(3)), 1))});
  EXPECT_EQ(Load(3).Stat, kPolarManual);

  // Without points: PASTAT -1 and a null blob.
  paDataT d = Load(1);
  // Polar 1 is loaded without points, so status 0 is stored as -1 with a null blob.
  d.Stat = 0;
  store.StorePolar(d, "", 1, false);
  db::Query q(book.db);
  q.SetSQL("SELECT PASTAT, PADATA IS NULL FROM QBPOLAR WHERE PANR = 1");
  q.Open();
  EXPECT_EQ(q.FieldAt(0).AsInteger(), -1);
  EXPECT_EQ(q.FieldAt(1).AsInteger(), 1);
}

TEST_F(PolarStoreDb, ANumberOfAnotherPolarIsRefusedAndNothingWritten) {
  const std::string before = Dump(book.db);
  paDataT d = Load(1);
  // Number 3 belongs to another row, so the store throws and leaves both d.Nr and the table as
  // they were.
  d.Nr = 3;
  try {
    store.StorePolar(d, "x", 1, false);
    ADD_FAILURE();
  } catch (const EPolarStoreError &) {
  }
  EXPECT_EQ(d.Nr, 3);
  EXPECT_EQ(Dump(book.db), before);
  paDataT n = WithPoints(1);
  // A new polar (old number 0) asking for the used number 1 is refused as well.
  EXPECT_THROW(store.StorePolar(n, "", 0, false), EPolarStoreError);
  EXPECT_EQ(Dump(book.db), before);

  // Its own row takes a free number: the row moves, no copy is left.
  d.Nr = 7;
  store.StorePolar(d, "", 1, false);
  paDataT moved;
  EXPECT_FALSE(store.LoadPolar(1, moved).found);
  EXPECT_EQ(Load(7).Name, "Ridge");
}

TEST_F(PolarStoreDb, ShortBlobLoadsWithoutPointsAndAStoreKeepsIt) {
  std::string blob = WritePolarBlob(WithPoints(1));
  // Dropping the last 4 bytes makes the blob too short to read, so the load reports an error
  // naming the polar and returns no points.
  blob.resize(blob.size() - 4);
  book.db.Execute("UPDATE QBPOLAR SET PADATA = ?, PASTAT = 0 WHERE PANR = 1", {db::Value::Blob(db::CompressValue(blob, 1))});
  paLoadResultT r;
  paDataT d = Load(1, &r);
  EXPECT_NE(r.dataError.find("Ridge"), std::string::npos) << r.dataError;
  EXPECT_TRUE(d.Points.empty());
  d.Name = "Ridge 2";
  // With the last argument true, only the name changes: PADATA keeps the short blob and PASTAT
  // keeps 0, although the load dropped the points.
  store.StorePolar(d, "", 1, true);
  db::Query q(book.db);
  q.SetSQL("SELECT PANAME, PADATA, PASTAT FROM QBPOLAR WHERE PANR = 1");
  q.Open();
  EXPECT_EQ(q.FieldAt(0).AsString(), "Ridge 2");
  EXPECT_EQ(q.FieldAt(1).AsString(), blob);
  EXPECT_EQ(q.FieldAt(2).AsInteger(), 0);
}

TEST_F(PolarStoreDb, DeleteRemovesOnlyThatRow) {
  // The first delete removes the row and returns true; the second delete and number 0 find no row
  // and return false.
  EXPECT_TRUE(store.DeletePolar(3));
  EXPECT_FALSE(store.DeletePolar(3));
  EXPECT_FALSE(store.DeletePolar(0));
  paDataT d;
  EXPECT_FALSE(store.LoadPolar(3, d).found);
  EXPECT_TRUE(store.LoadPolar(1, d).found);
}

}  // namespace
