// The statistics of the flight list over real log books: rounding of the
// averages, totals, maxima and the grid's texts, the empty filter, and a
// total beyond the 32-bit range.
#include <gtest/gtest.h>

#include <limits>

#include "LogBookTestEnv.h"
#include "logbook/QBDbaseModel.h"
#include "logbook/QBFltDlgModel.h"
#include "logbook/QBStatistics.h"
#include "support/LogBookFixture.h"

namespace {

struct RoundRow {
  long long sum, count, expected;
};

TEST(FlightStatistics, AveragesRoundHalvesToEven) {
  // A count of 0 gives 0; 5/2 = 2.5 rounds to 2 and 7/2 = 3.5 to 4, and negatives mirror this;
  // 10/4 = 2.5 gives 2. 4294967295/2 = 2147483647.5 rounds to 2147483648, which lies above the
  // 32-bit range.
  const RoundRow rows[] = {{0, 0, 0},  {7, 0, 0},   {5, 2, 2},   {7, 2, 4},  {-5, 2, -2}, {-7, 2, -4}, {10, 4, 2},
                           {14, 4, 4}, {1, 3, 0},   {2, 3, 1},   {-2, 3, -1}, {9, 3, 3},  {4294967295LL, 2, 2147483648LL}};
  for (const RoundRow &r : rows) EXPECT_EQ(DivRoundEven(r.sum, r.count), r.expected) << r.sum << "/" << r.count;
}

class FlightStatisticsDb : public LogBookDisplayTest {
 protected:
  // Flights are added before the first call to Flights(), because that call opens the tables and
  // the list.
  void SetUp() override {
    LogBookDisplayTest::SetUp();
    file_ = (dir_.path() / "log.qbdb").string();
    qbtest::MakeEmptyLogBook(file_);
    lb_.OpenDatabase(file_);
  }
  void Flight(int nr, int time, int dist, int adiff, int again, const char *date = "2024.06.01") {
    qbtest::FixtureFlightT f;
    f.nr = nr;
    f.num = nr;
    f.date = date;
    f.stime = "10:00:00";
    f.time = time;
    f.dist = dist;
    f.adiff = adiff;
    f.again = again;
    qbtest::AddFlight(lb_.db, f);
  }
  // The list is opened once and reused; after a change made by SQL it needs a Refresh.
  qbDbListT &Flights() {
    if (!list_) {
      lb_.OpenTables();
      list_ = std::make_unique<qbDbListT>(dbListET::dlFlightEC, lb_.db);
      list_->Open();
    }
    return *list_;
  }

  qbtest::TempDir dir_;
  std::string file_;
  LogBookDbT lb_;
  std::unique_ptr<qbDbListT> list_;
};

TEST_F(FlightStatisticsDb, TotalsAveragesMaximaAndTheirTexts) {
  Flight(1, 3600, 10000, 1200, 800);
  Flight(2, 5400, 25500, 1700, 0);
  Flight(3, 1801, 0, 900, 2400);
  qbDbListT &list = Flights();
  // Moving to flight 2 first lets the test check that the walk over the rows restores the
  // position.
  ASSERT_TRUE(list.Query().Locate("FLNR", {db::Value(2)}));
  const flStatisticsT s = ComputeFlightStatistics(list.Query());
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.time.total, 10801);
  // 3600 + 5400 + 1801 = 10801 s, and 10801 / 3 = 3600.33 rounds to 3600.
  EXPECT_EQ(s.time.average, 3600);  // 3600.33
  EXPECT_EQ(s.time.maximum, 5400);
  EXPECT_EQ(s.dist.total, 35500);
  EXPECT_EQ(s.dist.average, 11833);  // 11833.33
  // 1200 + 1700 + 900 = 3800 m, and 3800 / 3 = 1266.67 rounds to 1267.
  EXPECT_EQ(s.adiff.average, 1267);  // 1266.67
  EXPECT_EQ(s.again.maximum, 2400);
  // The walk leaves the list where it was.
  EXPECT_EQ(list.CurrentNumber(), 2);

  const auto g = StatisticsGridTexts(s);
  ASSERT_EQ(g.size(), 4u);
  const std::vector<std::vector<std::string>> expected = {
      {"", "Flights", "Duration", "Distance", "Alt. diff.", "Alt. gain"},
      {"Total", "3", "3.0 h", "35.5 km", "3800 m", "3200 m"},
      {"Average", "", "1:00:00", "11.8 km", "1267 m", "1067 m"},
      {"Maximum", "", "1:30:00", "25.5 km", "1700 m", "2400 m"},
  };
  EXPECT_EQ(g, expected);
}

TEST_F(FlightStatisticsDb, AnEmptyFilterGivesZerosAndEmptyCells) {
  Flight(1, 3600, 10000, 1200, 800, "2020.01.01");
  qbDbListT &list = Flights();
  // A condition no flight meets.
  list.SetCondition(dbSqlT{"(FLNR > 1000)", {}});
  list.Refresh();
  ASSERT_TRUE(list.Query().IsEmpty());
  const flStatisticsT s = ComputeFlightStatistics(list.Query());
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.time.average, 0);
  EXPECT_EQ(s.dist.average, 0);
  const auto g = StatisticsGridTexts(s);
  // With no flights the total cells show zero, while the average and maximum cells stay empty.
  EXPECT_EQ(g[1][1], "0");
  EXPECT_EQ(g[1][2], "0.0 h");
  for (int row = 2; row <= 3; ++row)
    for (int col = 2; col <= 5; ++col) EXPECT_EQ(g[static_cast<size_t>(row)][static_cast<size_t>(col)], "") << row << "," << col;
  EXPECT_EQ(FlightFilterLabel(""), "Filter: all");
  EXPECT_EQ(FlightFilterLabel("Date > 1.1.24"), "Filter: Date > 1.1.24");
}

TEST_F(FlightStatisticsDb, ATotalBeyondThe32BitRangeIsAnOverflow) {
  // INT32_MAX - 5 plus 6 is one above the 32-bit maximum, so the sum throws EStatOverflow.
  Flight(1, std::numeric_limits<std::int32_t>::max() - 5, 1, 1, 1);
  Flight(2, 6, 1, 1, 1);
  EXPECT_THROW(ComputeFlightStatistics(Flights().Query()), EStatOverflow);
  // One below the limit still sums.
  lb_.db.Execute("UPDATE QBFLIGHT SET FLTIME = 5 WHERE FLNR = 2");
  Flights().Refresh();
  // With 5 the total reaches exactly INT32_MAX and is still returned.
  EXPECT_EQ(ComputeFlightStatistics(Flights().Query()).time.total, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
