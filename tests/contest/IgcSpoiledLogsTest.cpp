// The tool's reader on the shared logs spoiled as loggers spoil them in the
// field (tests/support/IgcSpoil.h), the same table Quillbar's reader is
// tested with: the cleaning keeps every fix but the spoiled records, and the
// track and its free distance are those of the log without them.
#include <gtest/gtest.h>

#include <algorithm>

#include "ContestTestSupport.h"
#include "igcfile.h"
#include "support/IgcSpoil.h"
#include "trackdata.h"

namespace {

TEST(IgcSpoiledLogs, OnlyTheSpoiledRecordsGo) {
  QB_REQUIRE_SHARED_DATA("igc");
  const auto logs = qbtest::SpoiledIgcLogs(qbtest::SharedData("igc"));
  if (logs.empty()) GTEST_SKIP() << "a shared log is missing";
  for (const qbtest::SpoiledIgcT &log : logs) {
    SCOPED_TRACE(log.name);
    hm::IgcRecordParser parser;
    std::vector<hm::RawFix> fixes;
    std::vector<std::size_t> want;
    const std::vector<std::string_view> lines = qbtest::IgcLines(log.spoiled);
    // The records of a second log in the file are none of the cleaning's.
    for (std::size_t li = 0; li < std::min(lines.size(), log.nextLog); ++li) {
      const std::optional<hm::geopoint> fix = parser.ParseBRecord(lines[li]);
      if (!fix) continue;
      if (std::find(log.badLines.begin(), log.badLines.end(), li) == log.badLines.end()) want.push_back(fixes.size());
      fixes.push_back({fix->latitude, fix->longitude, fix->time, fix->valid == 1});
    }
    const hm::CleanFixes clean = hm::CleanIgcFixes(fixes);
    EXPECT_EQ(clean.kept.size(), want.size());
    EXPECT_TRUE(clean.kept == want) << "the first kept fix that differs: "
                                    << *std::mismatch(clean.kept.begin(), clean.kept.end(), want.begin(), want.end()).first;
  }
}

// The lines of a text but those given, each ended by CR LF.
std::string WithoutLines(const std::string &text, const std::vector<std::size_t> &drop) {
  std::string out;
  const std::vector<std::string_view> lines = qbtest::IgcLines(text);
  for (std::size_t li = 0; li < lines.size(); ++li)
    if (std::find(drop.begin(), drop.end(), li) == drop.end()) (out += lines[li]) += "\r\n";
  return out;
}

// The points of `got` are those of `want`, each at the same time and place.
::testing::AssertionResult SamePoints(const hm::geoline &want, const hm::geoline &got) {
  const auto &a = want.Points(), &b = got.Points();
  if (b.size() != a.size()) return ::testing::AssertionFailure() << b.size() << " points instead of " << a.size();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (b[i]->time != a[i]->time || b[i]->latitude != a[i]->latitude || b[i]->longitude != a[i]->longitude)
      return ::testing::AssertionFailure() << "point " << i << " at " << b[i]->time << " " << b[i]->latitude << " "
                                           << b[i]->longitude << " instead of " << a[i]->time << " " << a[i]->latitude
                                           << " " << a[i]->longitude;
  return ::testing::AssertionSuccess();
}

// Read and optimised as the tool does it, a log with spoiled records gives
// the track, the free distance and the best result's points of the log
// without them.
TEST(IgcSpoiledLogs, TheTrackAndItsDistanceAreTheWholeLogs) {
  QB_REQUIRE_SHARED_DATA("igc");
  const auto logs = qbtest::SpoiledIgcLogs(qbtest::SharedData("igc"));
  if (logs.empty()) GTEST_SKIP() << "a shared log is missing";
  qbtest::TempDir dir;
  for (const qbtest::SpoiledIgcT &log : logs) {
    if (log.badLines.empty()) continue;
    SCOPED_TRACE(log.name);
    // A departure of 500 fixes and more, and a log that reads as it was
    // written (its receiver jumped for good): their tracks point by point.
    // The optimisation of such a track takes up to minutes; their claims go
    // through the program on thinned copies (tests/contest/gui/ProgramTest.cpp).
    const bool trackOnly =
        log.whole == log.spoiled || (log.nextLog == static_cast<std::size_t>(-1) && log.badLines.size() >= 500);
    struct Read {
      hm::TrackData data;
      double freeKm = 0, points = 0;
    } clean, spoiled;
    const std::string cleanText = WithoutLines(log.spoiled, log.badLines);
    for (auto [read, text] : {std::pair{&clean, &cleanText}, std::pair{&spoiled, &log.spoiled}}) {
      hm::ContestApp app;
      hm::SilentMessages messages;
      read->data.fileName = hmtest::WriteText(dir, "log.igc", *text);
      ASSERT_EQ(read->data.ReadIgcFile(app, app.result, messages), 0);
      if (trackOnly) continue;
      hm::ContestProgress progress;
      ASSERT_EQ(read->data.RunOptimisation(app, progress, messages), hm::OptimiseStatus::Done);
      read->freeKm = read->data.result->courseLength[hm::kFreeDistance];
      const int best = hm::BestResultType(*read->data.result);
      ASSERT_GE(best, 0);
      read->points = read->data.result->points[static_cast<std::size_t>(best)];
    }
    ASSERT_TRUE(SamePoints(*clean.data.track, *spoiled.data.track));
    if (trackOnly) continue;
    EXPECT_NEAR(spoiled.freeKm, clean.freeKm, 1e-9);
    EXPECT_NEAR(spoiled.points, clean.points, 1e-9) << "the best result's points, as the claim gives them";
    std::printf("| %s | free distance %.2f km, best %.2f points / without the spoiled records %.2f km, %.2f points |\n",
                log.name.c_str(), spoiled.freeKm, spoiled.points, clean.freeKm, clean.points);
  }
}

// A date record written after the first fixes, again, or the next day's
// after the flight crossed midnight is part of the log: the track the tool
// reads is the whole log's, fix by fix, with its date and its times.
TEST(IgcSpoiledLogs, ADateRecordLateAgainOrAtMidnightLeavesTheWholeTrack) {
  QB_REQUIRE_SHARED_DATA("igc");
  const auto logs = qbtest::SpoiledIgcLogs(qbtest::SharedData("igc"));
  if (logs.empty()) GTEST_SKIP() << "a shared log is missing";
  qbtest::TempDir dir;
  int read = 0;
  for (const qbtest::SpoiledIgcT &log : logs) {
    if (log.name.find("date record") == std::string::npos || log.nextLog != static_cast<std::size_t>(-1)) continue;
    SCOPED_TRACE(log.name);
    ++read;
    struct Read {
      hm::ContestApp app;
      hm::SilentMessages messages;
      hm::TrackData data;
    } whole, spoiled;
    for (auto [read, text] : {std::pair{&whole, &log.whole}, std::pair{&spoiled, &log.spoiled}}) {
      read->data.fileName = hmtest::WriteText(dir, "log.igc", *text);
      ASSERT_EQ(read->data.ReadIgcFile(read->app, read->app.result, read->messages), 0);
    }
    EXPECT_EQ(spoiled.app.result.dateText, whole.app.result.dateText);
    EXPECT_EQ(spoiled.app.result.timeText, whole.app.result.timeText);
    EXPECT_TRUE(SamePoints(*whole.data.track, *spoiled.data.track));
    std::printf("| %s | %zu points, %s %s |\n", log.name.c_str(), spoiled.data.track->size(), spoiled.app.result.dateText.c_str(),
                spoiled.app.result.timeText.c_str());
  }
  EXPECT_GE(read, 6);
}

// The records the tool's cleaning keeps of a log, as the lines hold them.
std::vector<std::string> KeptRecords(const std::string &text) {
  hm::IgcRecordParser parser;
  std::vector<hm::RawFix> fixes;
  std::vector<std::string> lines;
  for (std::string_view line : qbtest::IgcLines(text))
    if (const std::optional<hm::geopoint> fix = parser.ParseBRecord(line)) {
      fixes.push_back({fix->latitude, fix->longitude, fix->time, fix->valid == 1});
      lines.emplace_back(line);
    }
  std::vector<std::string> kept;
  for (std::size_t at : hm::CleanIgcFixes(fixes).kept) kept.push_back(lines[at]);
  return kept;
}

// The shared garbled log, relaunched an hour later or between an hour of
// standing before and after: the minutes at wrong places go, and nothing
// else, the relaunch and the two hours included (as in the log book's
// reader).
TEST(IgcGarbledLogs, TheGarbledMinutesGoAndNothingElse) {
  QB_REQUIRE_SHARED_DATA("igc");
  const std::vector<qbtest::SpoiledIgcT> logs = qbtest::GarbledIgcLogs(qbtest::SharedData("igc"));
  ASSERT_EQ(logs.size(), 2u);
  for (const qbtest::SpoiledIgcT &log : logs)
    EXPECT_EQ(qbtest::GarbledMinutesGoAndNothingElse(log, KeptRecords), "") << log.name;
}

}  // namespace
