// A barograph flight that received an IGC track and task goes into the log
// book and comes back with the same samples, track and task points.
#include <gtest/gtest.h>

#include "flight/QBFlightBlob.h"
#include "flight/QBIgcMerge.h"
#include "logbook/QBFlightStoreDb.h"
#include "support/LogBookFixture.h"
#include "support/TestSupport.h"
#include "../flight/IgcFixture.h"

namespace {

TEST(MergedFlightStore, StoresAndReloadsUnchanged) {
  qbtest::TempDir tmp;
  const std::string file = (tmp / "Quillbar.qbdb").string();
  qbtest::MakeEmptyLogBook(file);
  LogBookDbT book;
  book.OpenDatabase(file);
  book.OpenTables();
  FlightStoreDbT store{book};

  flDataT f;
  f.SetRecMode(rmAltiEC);
  f.RecInt = 10;
  f.flDate = "2014.09.01";
  f.flRStart = 36000;
  f.flSTime = 36050;
  f.flRTime = 590;
  f.flTime = 500;
  f.flNum = 5;
  f.SetValCnt(60);
  for (int i = 0; i < 60; ++i) f.Alti()[i] = static_cast<std::int16_t>(800 + 5 * i);
  f.SetWPCnt(2);
  f.WP()[0].wpKind = wkTakeoffEC;
  f.WP()[1].wpKind = wkLandingEC;
  f.WP()[1].wpTime = 500;
  // Task points declared long before and after the flight: their times are
  // held within it, so the point rows store.
  std::vector<std::string> lines = {"AXYZ001", "HFDTE010914", "HFTZNTIMEZONE:0", "C010914100000000000000003",
                                    "C4700000N00800000E", "C4710000N00810000E", "C4720000N00820000E"};
  for (int t = 35000; t <= 37000; ++t) lines.push_back(igctest::Fix(t, 47 + (t - 35000) / 6000.0, 8, 'A', 900, 900));
  ASSERT_TRUE(MergeIgcTrack(f, igctest::Join(lines), "a.igc",
                            [](const flDataT &, const flDataT &) { return std::optional<std::int32_t>(-3000); }));
  ASSERT_EQ(f.WPCnt(), 5);

  store.StoreFlight(f, "", false);
  ASSERT_GT(f.flNr, 0);
  flDataT back;
  ASSERT_TRUE(store.LoadFlight(f.flNr, back).found);
  EXPECT_EQ(FlightDataToBlob(back), FlightDataToBlob(f));
  EXPECT_EQ(back.RecMode(), rmAltiSpeedEC);
  ASSERT_EQ(back.WPCnt(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(back.WP()[i].wpKind, f.WP()[i].wpKind) << i;
    EXPECT_EQ(back.WP()[i].wpTime, f.WP()[i].wpTime) << i;
    EXPECT_EQ(back.WP()[i].wpLat, f.WP()[i].wpLat) << i;
    EXPECT_GE(back.WP()[i].wpTime, 0) << i;
  }
}

}  // namespace
