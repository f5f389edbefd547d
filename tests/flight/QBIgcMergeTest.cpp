// An IGC track merged into a barograph flight: positions at each sample's
// time whatever the IGC's interval, the alignment rows and the typed
// correction, refusals, and the task points of the IGC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "flight/QBIgcMerge.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "IgcFixture.h"

namespace {

using igctest::Fix;
using igctest::Join;

constexpr int kStart = 36000;  // 10:00 UTC

// The IGC's longitude at UTC second t: one thousandth of a minute per
// second, which the B record holds exactly.
double LonAt(int t) { return 8 + (t - kStart) / 60000.0; }

// A barograph flight of 60 samples at 10 s from 10:00, altitudes only,
// take-off and landing without positions.
void MakeBarograph(flDataT &f, recModeET mode = rmAltiEC) {
  f.SetRecMode(mode);
  f.RecInt = 10;
  f.flDate = "2014.09.01";
  f.flRStart = kStart;
  f.flSTime = kStart + 50;
  f.flRTime = 590;
  f.flTime = 500;
  f.SetValCnt(60);
  for (int i = 0; i < 60; ++i) {
    f.Alti()[i] = static_cast<std::int16_t>(800 + i);
    f.Speed()[i] = static_cast<std::int16_t>(mode == rmAltiSpeedEC ? 33 : 0);
  }
  f.SetWPCnt(2);
  f.WP()[0].wpKind = wkTakeoffEC;
  f.WP()[1].wpKind = wkLandingEC;
  f.WP()[1].wpTime = 500;
}

std::string IgcText(int from, int to, int step, const std::string &date = "HFDTE010914",
                    const std::vector<std::string> &task = {}) {
  std::vector<std::string> lines = {"AXYZ001", date, "HFTZNTIMEZONE:0"};
  lines.insert(lines.end(), task.begin(), task.end());
  for (int t = from; t <= to; t += step) lines.push_back(Fix(t, 47, LonAt(t), 'A', 1000, 1000));
  return Join(lines);
}

class IgcMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramDir(qbtest::SourceDir() / "data");
    ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
    old_ = SetUserDialogs(dialogs_);
  }
  void TearDown() override {
    SetUserDialogs(old_);
    ReleaseLanguage();
    SetProgramDir({});
  }
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
  std::shared_ptr<UserDialogsIntf> old_;
};

AskCorrectionT Keep(std::int32_t correction) {
  return [correction](const flDataT &, const flDataT &) { return std::optional<std::int32_t>(correction); };
}

TEST_F(IgcMerge, EverySampleTakesTheFixAtOrBeforeItsTime) {
  struct Row {
    const char *what;
    int from, to, step;
  };
  const Row rows[] = {
      {"1 s fixes", kStart, kStart + 700, 1},
      {"5 s fixes", kStart, kStart + 700, 5},
      {"20 s fixes, coarser than the barogram", kStart, kStart + 700, 20},
      {"IGC starting after the flight", kStart + 200, kStart + 700, 1},
      {"IGC ending before the flight", kStart - 100, kStart + 300, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    flDataT f;
    MakeBarograph(f);
    ASSERT_TRUE(MergeIgcTrack(f, IgcText(r.from, r.to, r.step), "/nowhere/a.igc", Keep(0)));
    EXPECT_EQ(f.RecMode(), rmAltiSpeedEC);
    EXPECT_TRUE(f.DataTypes.Has(dtTrackEC));
    ASSERT_EQ(f.ValCnt(), 60);
    for (int i = 0; i < 60; ++i) {
      const int t = kStart + 10 * i;
      // The last fix at or before t; the first or last fix outside the IGC.
      int fixTime = std::clamp(t, r.from, r.to);
      fixTime = r.from + (fixTime - r.from) / r.step * r.step;
      ASSERT_NEAR(f.Track()[i].trLon, LonAt(fixTime), 1e-7) << "sample " << i;
      ASSERT_NEAR(f.Track()[i].trLat, 47, 1e-7) << "sample " << i;
      ASSERT_EQ(f.Track()[i].trTime, 10 * i);
      ASSERT_EQ(f.Alti()[i], 800 + i) << "own altitudes stay";
    }
  }
}

TEST_F(IgcMerge, CorrectionShiftsTheClocks) {
  // The IGC's clock runs 100 s late: a correction of -100 s puts its fix of
  // 10:01:40 on the flight's 10:00:00.
  flDataT f;
  MakeBarograph(f);
  ASSERT_TRUE(MergeIgcTrack(f, IgcText(kStart, kStart + 800, 1), "a.igc", Keep(-100)));
  EXPECT_NEAR(f.Track()[0].trLon, LonAt(kStart + 100), 1e-7);
  EXPECT_NEAR(f.Track()[10].trLon, LonAt(kStart + 200), 1e-7);
  // The recording-start row aligns the two recording starts.
  flDataT g;
  MakeBarograph(g);
  std::int32_t chosen = 0;
  ASSERT_TRUE(MergeIgcTrack(g, IgcText(kStart + 300, kStart + 900, 1), "a.igc",
                            [&](const flDataT &fl, const flDataT &igc) {
                              chosen = IgcImportRows(fl, igc)[0].Diff;
                              return std::optional<std::int32_t>(chosen);
                            }));
  EXPECT_EQ(chosen, -300);
  EXPECT_NEAR(g.Track()[0].trLon, LonAt(kStart + 300), 1e-7);
}

TEST_F(IgcMerge, OwnSpeedsStayInASpeedRecording) {
  flDataT f;
  MakeBarograph(f, rmAltiSpeedEC);
  ASSERT_TRUE(MergeIgcTrack(f, IgcText(kStart, kStart + 700, 1), "a.igc", Keep(0)));
  for (int i = 0; i < 60; ++i) ASSERT_EQ(f.Speed()[i], 33);
  flDataT g;
  MakeBarograph(g);
  ASSERT_TRUE(MergeIgcTrack(g, IgcText(kStart, kStart + 700, 1), "a.igc", Keep(0)));
  // 1/1000 minute of longitude per second at 47°N is about 4.6 km/h.
  EXPECT_NEAR(g.Speed()[30], 5, 1);
}

TEST_F(IgcMerge, RefusalsAndCancelLeaveTheFlight) {
  struct Row {
    const char *what;
    std::string text;
    bool cancel;
    std::size_t boxes;
  };
  const Row rows[] = {
      {"another day", IgcText(kStart, kStart + 700, 1, "HFDTE020914"), false, 1},
      {"one fix only", IgcText(kStart, kStart, 1), false, 1},
      {"cancelled dialog", IgcText(kStart, kStart + 700, 1), true, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    dialogs_->boxes.clear();
    flDataT f;
    MakeBarograph(f);
    const AskCorrectionT ask = r.cancel ? AskCorrectionT([](const flDataT &, const flDataT &) {
      return std::optional<std::int32_t>();
    })
                                        : Keep(0);
    EXPECT_FALSE(MergeIgcTrack(f, r.text, "a.igc", ask));
    ASSERT_EQ(dialogs_->boxes.size(), r.boxes);
    if (r.boxes) {
      EXPECT_EQ(dialogs_->boxes[0].text, GetLangStr(1431));
      EXPECT_EQ(dialogs_->boxes[0].caption, GetLangStr(1405));
    }
    EXPECT_EQ(f.RecMode(), rmAltiEC);
    EXPECT_FALSE(f.DataTypes.Has(dtTrackEC));
    for (int i = 0; i < 60; ++i) ASSERT_EQ(f.Track()[i].trLon, 0);
  }
}

TEST_F(IgcMerge, TaskOfTheIgcKeepsOwnTakeoffAndLanding) {
  flDataT f;
  MakeBarograph(f);
  f.WP()[1].wpPlNr = 7;  // a landing with a place keeps its own position
  f.WP()[1].wpLon = 9.5;
  f.WP()[1].wpLat = 46.5;
  const std::vector<std::string> task = {"C010914100000000000000003", "C4700000N00800000E", "C4710000N00810000E",
                                         "C4720000N00820000E"};
  // The task points are met near 10:02, and 10:13 lies after the landing.
  ASSERT_TRUE(MergeIgcTrack(f, IgcText(kStart, kStart + 700, 1, "HFDTE010914", task), "a.igc", Keep(0)));
  ASSERT_EQ(f.WPCnt(), 5);
  const int kinds[] = {wkTakeoffEC, wkStartEC, wkTurnpointEC, wkGoalEC, wkLandingEC};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.WP()[i].wpKind, kinds[i]) << i;
  EXPECT_NEAR(f.WP()[0].wpLat, 47, 1e-9) << "take-off position from the IGC";
  EXPECT_EQ(f.WP()[4].wpPlNr, 7);
  EXPECT_EQ(f.WP()[4].wpLon, 9.5);
  EXPECT_NEAR(f.WP()[3].wpLat, 47 + 20.0 / 60, 1e-9);
  EXPECT_EQ(f.flTaNr, ttOlcEC);
  for (int i = 1; i < 5; ++i) {
    EXPECT_GE(f.WP()[i].wpTime, f.WP()[i - 1].wpTime) << i;
    EXPECT_GE(f.WP()[i].wpTime, 0) << i;
    EXPECT_LE(f.WP()[i].wpTime, 500) << i;
  }
}

// The IGC counts its task times from its own take-off, the flight from
// its own: an IGC that stands still 100 s and passes its three points at
// 10:03:20, 10:05:00 and 10:06:40 puts them 150, 250 and 350 s after the
// flight's take-off at 10:00:50, also with a correction.
TEST_F(IgcMerge, TaskTimesCountFromBothTakeoffs) {
  // Fixes at the flight's interval, so the IGC needs no resampling: still
  // until 10:01:40, then north at 0.1' per 10 s (about 67 km/h).
  std::vector<std::string> lines = {"AXYZ001", "HFDTE010914", "HFTZNTIMEZONE:0", "C010914100000000000000003",
                                    "C4701000N00800000E", "C4702000N00800000E", "C4703000N00800000E"};
  for (int t = kStart; t <= kStart + 600; t += 10)
    lines.push_back(Fix(t, 47 + std::max(0, t - kStart - 100) / 10 * 0.1 / 60, 8, 'A', 1000, 1000));
  struct Row {
    std::int32_t correction;
    int expected[3];
  };
  const Row rows[] = {{0, {150, 250, 350}}, {-60, {90, 190, 290}}, {40, {190, 290, 390}}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.correction);
    flDataT f;
    MakeBarograph(f);
    std::int32_t igcTakeoff = 0;
    ASSERT_TRUE(MergeIgcTrack(f, Join(lines), "a.igc", [&](const flDataT &, const flDataT &igc) {
      igcTakeoff = igc.flSTime;
      return std::optional<std::int32_t>(r.correction);
    }));
    ASSERT_EQ(igcTakeoff, kStart + 100) << "the IGC's own take-off";
    ASSERT_EQ(f.WPCnt(), 5);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f.WP()[k + 1].wpTime, r.expected[k]) << "point " << k + 1;
  }
}

TEST_F(IgcMerge, AlignmentRows) {
  flDataT f, igc;
  MakeBarograph(f);
  igc.flRStart = kStart + 3725;
  igc.flSTime = kStart + 10;
  igc.flRTime = 86400;  // ends a day later: shown modulo one day
  const auto rows = IgcImportRows(f, igc);
  EXPECT_EQ(rows[0].Texts, (std::array<std::string, 4>{GetLangStr(1427), "10:00:00", "11:02:05", "-1:02:05"}));
  EXPECT_EQ(rows[1].Texts, (std::array<std::string, 4>{GetLangStr(1428), "10:00:50", "10:00:10", "+0:00:40"}));
  EXPECT_EQ(rows[2].Texts[3], "-0:52:15");  // 10:09:50 - (11:02:05 + 1 day)
  EXPECT_EQ(rows[1].Diff, 40);
}

TEST(IgcCorrection, TypedText) {
  struct Row {
    const char *text;
    std::optional<std::int32_t> secs;
  };
  const Row rows[] = {
      {"abc", std::nullopt}, {"", std::nullopt},      {"+", std::nullopt},  {"1:2a:00", std::nullopt},
      {"0:61:00", std::nullopt}, {"1::00", std::nullopt}, {"1:00:00:00", std::nullopt},
      {"+0:00:00", 0},       {" -1:02:05 ", -3725}, {"+0:00:40", 40},     {"2:30", 9000}, {"15", 900},
  };
  for (const Row &r : rows) EXPECT_EQ(ReadCorrection(r.text), r.secs) << "'" << r.text << "'";
  for (int v : {0, 40, -3725, 7199}) EXPECT_EQ(ReadCorrection(SignedTimeText(v)), v) << v;
}

}  // namespace
