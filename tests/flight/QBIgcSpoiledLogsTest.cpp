// Shared logs spoiled as loggers spoil them in the field (tests/support/
// IgcSpoil.h): the cleaning keeps every fix but the spoiled records, and the
// flight comes out as the whole log's: take-off, landing, duration, sample
// interval and track length, against the whole log read on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "flight/QBFlightAnalysis.h"
#include "flight/QBFlightBlob.h"
#include "flight/QBFlightSmooth.h"
#include "flight/QBIgcClean.h"
#include "flight/QBIgcLib.h"
#include "support/IgcReference.h"
#include "support/IgcSpoil.h"
#include "support/TestSupport.h"

namespace {

std::string Clock(long s) {
  s = (s % 86400 + 86400) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

class IgcSpoiledLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    QB_REQUIRE_SHARED_DATA("igc");
    logs_ = qbtest::SpoiledIgcLogs(qbtest::SharedData("igc"));
    if (logs_.empty()) GTEST_SKIP() << "a shared log is missing";
  }
  std::vector<qbtest::SpoiledIgcT> logs_;
};

// The cleaning drops the spoiled records and no other, and puts the rest on
// the interval of the logger's step (or the coarser one the sample maximum
// needs). A B record that holds no fix is a spoiled one; the records of a
// second log in the file are none of the cleaning's.
TEST_F(IgcSpoiledLogs, OnlyTheSpoiledRecordsGo) {
  for (const qbtest::SpoiledIgcT &log : logs_) {
    SCOPED_TRACE(log.name);
    const std::vector<std::string_view> lines = qbtest::IgcLines(log.spoiled);
    std::vector<IgcFixT> fixes;
    std::vector<std::size_t> lineOf, want;
    for (std::size_t li = 0; li < std::min(lines.size(), log.nextLog); ++li) {
      if (!lines[li].starts_with('B')) continue;
      const bool bad = std::find(log.badLines.begin(), log.badLines.end(), li) != log.badLines.end();
      const std::optional<IgcFixT> fix = ReadIgcFix(lines[li]);
      if (!fix) {
        EXPECT_TRUE(bad) << "line " << li + 1 << " holds no fix";
        continue;
      }
      if (!bad) want.push_back(li);
      fixes.push_back(*fix);
      lineOf.push_back(li);
    }
    const IgcCleanFixesT clean = CleanIgcFixes(fixes);
    std::vector<std::size_t> kept;
    for (std::size_t at : clean.kept) kept.push_back(lineOf[at]);
    EXPECT_EQ(kept.size(), want.size());
    EXPECT_TRUE(kept == want) << "the first kept line that differs: "
                              << *std::mismatch(kept.begin(), kept.end(), want.begin(), want.end()).first + 1;
    EXPECT_EQ(clean.interval, log.interval);
  }
}

// The flight as the flight window makes it in `filterMode`: smoothing,
// take-off and landing, statistics.
void Analyse(const std::string &text, flDataT &f, int filterMode) {
  IgcDataCT(text).FillFlData(f);
  SmoothChannels(f, filterMode);
  DetectTakeoffLanding(f, filterMode);
  CalcStatistics(f, 0);
}

// The flight as the flight window makes it (in filter mode 2, the window's
// default, or in every mode where the table says so) against the whole
// log's fixes: take-off, landing and duration within 5 s or one interval
// and 2 s; the track between them no shorter than the straight lines
// between the fixes read at the grid's times and no longer than the way
// from fix to fix, 0.5 km either side. Its lowest and highest altitude
// within 10 m of the whole log's flight (after a lasting altitude step,
// of what its fixes hold between take-off and landing), its highest climb
// and sink within 0.5 m/s, its gain within 2 % (what the spoiled records
// hid of the altitude). Prints the figures as a table row.
TEST_F(IgcSpoiledLogs, TheFlightIsTheWholeLogs) {
  for (const qbtest::SpoiledIgcT &log : logs_) {
    SCOPED_TRACE(log.name);
    const qbtest::RefLogT ref = qbtest::ReadRefLog(log.whole);
    const qbtest::RefFlightT want = qbtest::RefFlight(ref);

    {
      flDataT f;
      IgcDataCT(log.spoiled).FillFlData(f);
      EXPECT_EQ(f.RecInt, log.interval);
      EXPECT_NO_THROW(FlightDataToBlob(f)) << "a flight of " << f.ValCnt() << " samples cannot be stored";
    }
    for (const int mode : log.everyMode ? std::vector<int>{0, 1, 2} : std::vector<int>{2}) {
      SCOPED_TRACE("filter mode " + std::to_string(mode));
      flDataT f, whole;
      Analyse(log.spoiled, f, mode);
      Analyse(log.whole, whole, mode);
      const qbtest::RefAltitudesT fixes = qbtest::RefAltitudes(ref, want.takeoff, want.landing);
      EXPECT_NEAR(f.AltMin, log.altitudeStep ? fixes.lowest : whole.AltMin, 10) << "lowest altitude";
      EXPECT_NEAR(f.AltMax, log.altitudeStep ? fixes.highest : whole.AltMax, 10) << "highest altitude";
      EXPECT_NEAR(f.VarioMax, whole.VarioMax, 5) << "highest climb, 0.1 m/s";
      EXPECT_NEAR(f.VarioMin, whole.VarioMin, 5) << "highest sink, 0.1 m/s";
      EXPECT_NEAR(f.flAGain, whole.flAGain, whole.flAGain / 50.0) << "gain";

      const long start = ((ref.firstUtc + ref.utcOffset) % 86400 + 86400) % 86400;
      const long takeoff = f.flSTime - start, landing = takeoff + f.flTime;
      const long slack = std::max(5, f.RecInt + 2) + log.hidden;
      EXPECT_NEAR(takeoff, want.takeoff, slack) << "take-off " << Clock(f.flSTime);
      EXPECT_NEAR(landing, want.landing, slack) << "landing " << Clock(start + landing);
      EXPECT_NEAR(f.flTime, want.landing - want.takeoff, slack) << "duration";
      double km = 0;
      for (int i = f.TOIdx + 1; i <= f.LdIdx; ++i) {
        const flTrackRecT a = f.Track()[static_cast<std::size_t>(i - 1)], b = f.Track()[static_cast<std::size_t>(i)];
        km += qbtest::RefDistKm(a.trLat, a.trLon, b.trLat, b.trLon);
      }
      const double grid = qbtest::RefGridKm(ref, want.takeoff, want.landing, log.interval);
      EXPECT_GE(km, grid - 0.5) << "the straight lines at the grid's times";
      EXPECT_LE(km, want.fixKm + 0.5) << "the way from fix to fix";
      std::printf("| %s%s | %d s | %s / %s | %s / %s | %ld / %ld s | %.2f / %.2f .. %.2f km | %d / %d m | %d / %d m | %d / %d m |\n",
                  log.name.c_str(), log.everyMode ? (", mode " + std::to_string(mode)).c_str() : "", f.RecInt,
                  Clock(start + takeoff).c_str(), Clock(start + want.takeoff).c_str(), Clock(start + landing).c_str(),
                  Clock(start + want.landing).c_str(), static_cast<long>(f.flTime), want.landing - want.takeoff, km, grid,
                  want.fixKm, f.AltMin, log.altitudeStep ? fixes.lowest : whole.AltMin, f.AltMax,
                  log.altitudeStep ? fixes.highest : whole.AltMax, f.flAGain, whole.flAGain);
    }
  }
}

// The records a log's cleaning keeps, as the lines hold them.
std::vector<std::string> KeptRecords(const std::string &text) {
  std::vector<std::string> lines;
  std::vector<IgcFixT> fixes;
  for (std::string_view line : qbtest::IgcLines(text))
    if (line.starts_with('B'))
      if (const std::optional<IgcFixT> fix = ReadIgcFix(line)) {
        fixes.push_back(*fix);
        lines.emplace_back(line);
      }
  std::vector<std::string> kept;
  for (std::size_t at : CleanIgcFixes(fixes).kept) kept.push_back(lines[at]);
  return kept;
}

// The shared garbled log, relaunched an hour later or between an hour of
// standing before and after: the minutes at wrong places go, and nothing
// else, the relaunch and the two hours included.
TEST(IgcGarbledLogs, TheGarbledMinutesGoAndNothingElse) {
  QB_REQUIRE_SHARED_DATA("igc");
  const std::vector<qbtest::SpoiledIgcT> logs = qbtest::GarbledIgcLogs(qbtest::SharedData("igc"));
  ASSERT_EQ(logs.size(), 2u);
  for (const qbtest::SpoiledIgcT &log : logs)
    EXPECT_EQ(qbtest::GarbledMinutesGoAndNothingElse(log, KeptRecords), "") << log.name;
}

}  // namespace
