// Claim files: the points a claim line carries, their matching along the
// track, and the task they make.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "flight/IgcFixture.h"
#include "flight/QBIgcLib.h"
#include "flight/QBOlcClaim.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/DisplaySettingsGuard.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A claimed point in decimal degrees; ClaimLine writes the sign as the hemisphere letter, S or W
// for a negative value.
struct ClaimPointT {
  double lat, lon;
};

// "&w<i>bh=N&w<i>bg=47&w<i>bm=30&w<i>bmd=500..." as the contest tool writes it.
std::string ClaimLine(const std::vector<ClaimPointT> &points) {
  // The line opens with an address and query fields that carry no point, so the reader has to pick
  // the point keys out from among others.
  std::string s = "https://contest.example/claim?fn=Anna+Berg&time=12%3A05%3A30";
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Splits the magnitude into whole degrees and thousandths of a minute: 8.25 gives degree 8 and
    // 15000 thousandths, written as minutes 15 and 000; 47.0005 gives 47 and 30 thousandths,
    // written as 00 and 030.
    auto coord = [&](char axis, double v) {
      const double a = std::fabs(v);
      const int deg = static_cast<int>(a);
      const long thousandths = std::lround((a - deg) * 60000);
      char buf[192];
      // Latitude keys use axis letter b with two-digit degrees, longitude keys use l with three,
      // and every key starts with w and the point's index.
      std::snprintf(buf, sizeof buf, "&w%zu%ch=%c&w%zu%cg=%0*d&w%zu%cm=%02ld&w%zu%cmd=%03ld", i, axis,
                    axis == 'b' ? (v < 0 ? 'S' : 'N') : (v < 0 ? 'W' : 'E'), i, axis, axis == 'b' ? 2 : 3, deg, i,
                    axis, thousandths / 1000, i, axis, thousandths % 1000);
      return std::string(buf);
    };
    s += coord('b', points[i].lat) + coord('l', points[i].lon);
  }
  // A further key and the CRLF after the last point, so the reader must stop at neither.
  return s + "&sent=1\r\n";
}

// A track of n one-second samples going east along 47°N from 8°E, one
// thousandth of a degree (about 76 m) per sample.
void MakeTrack(flDataT &f, int n) {
  // The record mode and the track data type make the samples carry positions; the flight without
  // them in MatchedInOrderAlongTheTrack meets no point.
  f.SetRecMode(rmAltiSpeedEC);
  f.DataTypes.Include(dtTrackEC);
  f.RecInt = 1;
  f.SetValCnt(n);
  // Sample i has time i, so a point's matched sample index is also its time in seconds.
  for (int i = 0; i < n; ++i) f.Track()[i] = {i, 8 + i * 0.001, 47};
  f.TOIdx = 0;
  f.LdIdx = n - 1;
}

class Claim : public ::testing::Test {
 protected:
  // Loads the English language module so GetLangStr gives the texts the tests compare, and swaps
  // in recording dialogs so message boxes are captured rather than shown.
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

TEST(ClaimPoints, ReadFromTheLine) {
  // Of three points, the first is read as the start, the last as the goal and the one between as a
  // turnpoint.
  const auto points = ReadClaimPoints(ClaimLine({{47.5, 8.25}, {-33.25, -70.5}, {47.0005, 8.1}}));
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].wpKind, wkStartEC);
  EXPECT_EQ(points[1].wpKind, wkTurnpointEC);
  EXPECT_EQ(points[2].wpKind, wkGoalEC);
  EXPECT_NEAR(points[0].wpLat, 47.5, 1e-9);
  EXPECT_NEAR(points[0].wpLon, 8.25, 1e-9);
  EXPECT_NEAR(points[1].wpLat, -33.25, 1e-9);
  EXPECT_NEAR(points[1].wpLon, -70.5, 1e-9);
  EXPECT_NEAR(points[2].wpLat, 47.0005, 1e-6);
}

TEST(ClaimPoints, RejectsAndPartialKeys) {
  struct Row {
    const char *what;
    std::string text;
    std::size_t count;
  };
  // One complete point 0, the base that the rows below spoil.
  const std::string good = "w0bh=N&w0bg=47&w0bm=30&w0bmd=000&w0lh=E&w0lg=008&w0lm=15&w0lmd=000";
  // The longer-key row drops the leading w0bh= from good, so its only hemisphere keys are w01bh
  // and xw0bh, neither of which may count as w0bh; the gap row adds point 2 without a point 1, so
  // only point 0 is read.
  const Row rows[] = {
      {"nothing claimed", "https://contest.example/claim?fn=x", 0},
      {"degrees that do not read", "?w0bh=N&w0bg=4x&w0bm=30&w0bmd=000&w0lh=E&w0lg=008&w0lm=15&w0lmd=000", 0},
      {"minutes beyond 59", "?w0bh=N&w0bg=47&w0bm=75&w0bmd=000&w0lh=E&w0lg=008&w0lm=15&w0lmd=000", 0},
      {"missing longitude", "?w0bh=N&w0bg=47&w0bm=30&w0bmd=000", 0},
      {"unknown hemisphere", "?w0bh=X&w0bg=47&w0bm=30&w0bmd=000&w0lh=E&w0lg=008&w0lm=15&w0lmd=000", 0},
      {"a longer key is not the point's", "?w01bh=N&xw0bh=N&" + good.substr(5), 0},
      {"one good point", "?" + good, 1},
      {"a gap ends the points", "?" + good + "&w2bh=N&w2bg=47&w2bm=0&w2bmd=0&w2lh=E&w2lg=8&w2lm=0&w2lmd=0", 1},
  };
  for (const Row &r : rows) EXPECT_EQ(ReadClaimPoints(r.text).size(), r.count) << r.what;
  // A point read on its own is the start.
  EXPECT_EQ(ReadClaimPoints("?" + good)[0].wpKind, wkStartEC);
}

TEST(ClaimPoints, MatchedInOrderAlongTheTrack) {
  flDataT f;
  MakeTrack(f, 200);
  // A turnpoint at the position of sample i; a fractional i lies between two samples, as 10.5
  // does.
  auto at = [](double i) { return flWPRecT{0, wkTurnpointEC, 0, 0, 0, 0, 8 + i * 0.001, 47}; };
  struct Row {
    const char *what;
    std::vector<flWPRecT> points;
    std::size_t met;
  };
  // Counts are the points met in order before the first miss: with 120 before 50, the track meets
  // 10 and 120, then 50 lies behind, so the count stops at 2. Two points nearest one fix both
  // count, and a point 0.0027° north of the track is not met.
  const Row rows[] = {
      {"in order", {at(10), at(50), at(120), at(150), at(190)}, 5},
      {"third point only before the second", {at(10), at(120), at(50), at(150), at(190)}, 2},
      {"two points at one fix", {at(10), at(10.5), at(100)}, 3},
      {"a point 300 m off the track", {at(10), flWPRecT{0, 1, 0, 0, 0, 0, 8.05, 47.0027}}, 1},
  };
  for (const Row &r : rows) EXPECT_EQ(MatchClaimPoints(f, r.points), r.met) << r.what;
  // Samples without a position meet nothing, not even a point at 0/0.
  flDataT empty;
  empty.SetValCnt(5);
  // The flight has five samples but no positions, so a point beside 0/0 must still not be met.
  EXPECT_EQ(MatchClaimPoints(empty, {flWPRecT{0, 1, 0, 0, 0, 0, 0.0001, 0.0001}}), 0u);
}

TEST_F(Claim, FiveClaimedPointsBetweenTakeoffAndLanding) {
  qbtest::TempDir dir;
  flDataT f;
  MakeTrack(f, 200);
  f.SetWPCnt(2);
  // Take-off and landing carry place numbers 3 and 4, which stay with the first and last waypoints
  // after the claim is read.
  f.WP()[0] = {3, wkTakeoffEC, 0, 0, 0, 0, 7.9, 46.9};
  f.WP()[1] = {4, wkLandingEC, 199, 0, 0, 0, 8.3, 47.1};
  qbtest::WriteFileBytes(dir / "a.olc",
                         ClaimLine({{47, 8.010}, {47, 8.050}, {47, 8.100}, {47, 8.150}, {47, 8.190}}));
  ASSERT_TRUE(ReadClaimFile(f, dir / "a.olc"));
  EXPECT_TRUE(dialogs_->boxes.empty());
  ASSERT_EQ(f.WPCnt(), 7);
  const int kinds[] = {wkTakeoffEC, wkStartEC, wkTurnpointEC, wkTurnpointEC, wkTurnpointEC, wkGoalEC, wkLandingEC};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(f.WP()[i].wpKind, kinds[i]) << i;
  EXPECT_EQ(f.WP()[0].wpPlNr, 3);
  EXPECT_EQ(f.WP()[6].wpPlNr, 4);
  EXPECT_NEAR(f.WP()[3].wpLon, 8.1, 1e-6);
  EXPECT_EQ(f.flTaNr, ttOlcEC);
  // Point 8.050 lies on sample 50, whose time in MakeTrack is 50.
  EXPECT_EQ(f.WP()[2].wpTime, 50) << "point time at its nearest fix";
}

TEST_F(Claim, TakeoffAndLandingWithoutPlaceBecomeTheEnds) {
  qbtest::TempDir dir;
  flDataT f;
  MakeTrack(f, 200);
  f.SetWPCnt(2);
  f.WP()[0].wpKind = wkTakeoffEC;
  f.WP()[1].wpKind = wkLandingEC;
  qbtest::WriteFileBytes(dir / "a.olc", ClaimLine({{47, 8.010}, {47, 8.050}, {47, 8.190}}));
  ASSERT_TRUE(ReadClaimFile(f, dir / "a.olc"));
  ASSERT_EQ(f.WPCnt(), 5);
  // Without places the ends take the claimed start and goal; their
  // positions then follow the take-off and landing fixes.
  EXPECT_EQ(f.WP()[0].wpKind, wkTakeoffEC);
  EXPECT_EQ(f.WP()[0].wpLon, f.Track()[f.TOIdx].trLon);
  EXPECT_EQ(f.WP()[4].wpKind, wkLandingEC);
  EXPECT_EQ(f.WP()[4].wpLon, f.Track()[f.LdIdx].trLon);
  EXPECT_NEAR(f.WP()[1].wpLon, 8.010, 1e-6);
  EXPECT_NEAR(f.WP()[3].wpLon, 8.190, 1e-6);
}

TEST_F(Claim, MissedOrUnreadableClaimChangesNothing) {
  qbtest::TempDir dir;
  struct Row {
    const char *what;
    std::string text;
    std::size_t boxes;
  };
  // Only the claim that misses a point on the track shows a message box; the unreadable and the
  // empty file fail without one.
  const Row rows[] = {
      {"third point never met after the second",
       ClaimLine({{47, 8.010}, {47, 8.120}, {47, 8.050}, {47, 8.150}, {47, 8.190}}), 1},
      {"coordinates that do not read", "?w0bh=N&w0bg=ab&w0bm=0&w0bmd=0&w0lh=E&w0lg=0&w0lm=0&w0lmd=0", 0},
      {"empty file", "", 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    dialogs_->boxes.clear();
    flDataT f;
    MakeTrack(f, 200);
    f.SetWPCnt(2);
    f.WP()[0] = {3, wkTakeoffEC, 0, 0, 0, 0, 7.9, 46.9};
    f.WP()[1] = {4, wkLandingEC, 199, 0, 0, 0, 8.3, 47.1};
    f.flTaNr = ttNoneEC;
    qbtest::WriteFileBytes(dir / "a.olc", r.text);
    EXPECT_FALSE(ReadClaimFile(f, dir / "a.olc"));
    ASSERT_EQ(dialogs_->boxes.size(), r.boxes);
    if (r.boxes) {
      EXPECT_EQ(dialogs_->boxes[0].text, GetLangStr(4068));
      EXPECT_EQ(dialogs_->boxes[0].caption, GetLangStr(4062));
    }
    EXPECT_EQ(f.WPCnt(), 2);
    EXPECT_EQ(f.WP()[1].wpLon, 8.3);
    EXPECT_EQ(f.flTaNr, ttNoneEC);
  }
  flDataT f;
  EXPECT_FALSE(ReadClaimFile(f, dir / "missing.olc"));
}

// What stands beside an IGC file under its claim's name and is no file (a
// folder, a FIFO, a device) stops the flight with the reader's error naming
// it, rather than a library's or a wait for ever; no claim reads as none.
TEST(ClaimBesideIgc, ANameThatIsNoFileStopsTheFlightWithItsName) {
  // The reason comes from the language module.
  DisplaySettingsGuard settings;
  SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / "QBWResEN.lng"));
  qbtest::TempDir dir;
  std::string igc = "AXYZ001\r\nHFDTE010914\r\nHFTZNTIMEZONE:0\r\n";
  // A short log whose fixes step east, enough for FillFlData to make a flight.
  for (int i = 0; i < 20; ++i) igc += igctest::Fix(43200 + i, 47.0, 8.0 + i * 0.001, 'A', 1000 + i, 1100 + i) + "\r\n";
  qbtest::WriteFileBytes(dir / "x.igc", igc);
  // Makes the log reader look for a claim with ReadClaimFile for as long as hooks lives.
  igctest::ScopedHooks hooks(igctest::ClaimHook(ReadClaimFile));
  const fs::path claim = dir / "x.olc";
  // Each call reads the log into a fresh flight, so no case carries state into the next.
  auto fill = [&] {
    flDataT f;
    IgcDataCT::CreateFromFile(dir / "x.igc")->FillFlData(f);
  };
  EXPECT_NO_THROW(fill()) << "no claim";
  // A folder, then a symbolic link to /dev/null, which resolves to a device.
  const std::function<void()> makers[] = {
      [&] { fs::create_directory(claim); },
      [&] { fs::create_symlink("/dev/null", claim); },
  };
  const char *whys[] = {"folder", "device"};
  for (std::size_t k = 0; k < 2; ++k) {
    makers[k]();
    try {
      fill();
      ADD_FAILURE() << whys[k];
    } catch (const EIgcError &e) {
      EXPECT_EQ(e.Source(), claim.string());
      EXPECT_NE(e.Reason().find(whys[k]), std::string::npos) << e.what();
    }
    fs::remove(claim);
  }
  qbtest::GuardedFifo fifo(claim);
  try {
    fill();
    ADD_FAILURE() << "FIFO";
  } catch (const EIgcError &e) {
    EXPECT_EQ(e.Source(), claim.string());
    EXPECT_NE(e.Reason().find("FIFO"), std::string::npos) << e.what();
  }
  // Zero opens shows the FIFO was turned down before being opened; opening a FIFO for reading
  // waits until a writer opens it.
  EXPECT_EQ(fifo.Opens(), 0);
}

}  // namespace
