// The cleaning of a log's fixes on small made-up logs: which records keep
// their fixes (time order, glitches) and the interval the fixes are put on.
#include "flight/QBIgcClean.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "support/IgcCleanCases.h"

namespace {

// A fix at UTC second `utc` (taken modulo one day), `north` thousandths of
// a minute north of 47°N 8°E.
IgcFixT At(long utc, long north = 0, char valid = 'A') {
  IgcFixT fix;
  fix.utc = static_cast<std::int32_t>((utc % 86400 + 86400) % 86400);
  fix.lat = static_cast<std::uint32_t>(47 * 60000 + north);
  fix.lon = 8 * 60000;
  fix.valid = valid;
  return fix;
}

// Fixes 1 s apart from 10:00:00 UTC, each 10 m north of the one before.
std::vector<IgcFixT> Flying(int n, long from = 36000) {
  std::vector<IgcFixT> fixes;
  for (int i = 0; i < n; ++i) fixes.push_back(At(from + i, 6L * i));
  return fixes;
}

// from, from + 1, ..., to - 1.
std::vector<std::size_t> Range(std::size_t from, std::size_t to) {
  std::vector<std::size_t> v;
  for (std::size_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

std::vector<std::size_t> Without(std::vector<std::size_t> v, std::size_t drop) {
  std::erase(v, drop);
  return v;
}

// A record whose time is out of sequence with the fixes around it is one
// bad record: dropped, and the fixes after it keep their own times, also
// when it stands first. Times run on across UTC midnight.
TEST(IgcCleanTime, ARecordOutOfSequenceIsDroppedAlone) {
  const struct Row {
    const char *what;
    std::vector<long> utc;                // of each record, s
    std::vector<std::size_t> kept;
    std::vector<std::int32_t> times;      // of the kept fixes
  } rows[] = {
      {"rising", {36000, 36001, 36002, 36003}, {0, 1, 2, 3}, {0, 1, 2, 3}},
      {"4 h ahead", {36000, 36001, 36002 + 4 * 3600, 36003, 36004}, {0, 1, 3, 4}, {0, 1, 3, 4}},
      {"11 h back", {36000, 36001, 36002 - 11 * 3600, 36003, 36004}, {0, 1, 3, 4}, {0, 1, 3, 4}},
      {"12 h ahead", {36000, 36001, 36002 + 12 * 3600, 36003, 36004}, {0, 1, 3, 4}, {0, 1, 3, 4}},
      {"13 h ahead, 11 h back on the clock", {36000, 36001, 36002 + 13 * 3600, 36003, 36004}, {0, 1, 3, 4}, {0, 1, 3, 4}},
      {"at 0:00:00", {36000, 36001, 0, 36003, 36004}, {0, 1, 3, 4}, {0, 1, 3, 4}},
      {"the first record ahead", {36000 + 4 * 3600, 36001, 36002, 36003}, {1, 2, 3}, {0, 1, 2}},
      {"a repeated record", {36000, 36001, 36001, 36002}, {0, 1, 3}, {0, 1, 2}},
      {"a late record", {36000, 36002, 36001, 36003, 36004}, {0, 1, 3, 4}, {0, 2, 3, 4}},
      {"across UTC midnight", {86398, 86399, 0, 1, 30}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 32}},
      {"a late record past midnight", {86395, 0, 86397, 5, 6}, {0, 1, 3, 4}, {0, 5, 10, 11}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<IgcFixT> fixes;
    // Standing still, so only the times decide.
    for (long utc : r.utc) fixes.push_back(At(utc));
    const IgcCleanFixesT clean = CleanIgcFixes(fixes);
    EXPECT_EQ(clean.kept, r.kept);
    EXPECT_EQ(clean.times, r.times);
  }
  std::vector<IgcFixT> longLog;
  for (long h = 0; h <= 36; ++h) longLog.push_back(At(h * 3600));
  EXPECT_EQ(CleanIgcFixes(longLog).times.back(), 36 * 3600) << "a log longer than a day";
}

// Fixes without GPS before the first one with it are no fixes; later ones
// are. A log without any fix with GPS keeps none.
TEST(IgcCleanTime, LeadingFixesWithoutGpsGo) {
  std::vector<IgcFixT> fixes = Flying(6);
  fixes[0].valid = fixes[1].valid = fixes[4].valid = 'V';
  const IgcCleanFixesT clean = CleanIgcFixes(fixes);
  EXPECT_EQ(clean.kept, (std::vector<std::size_t>{2, 3, 4, 5}));
  EXPECT_EQ(clean.times, (std::vector<std::int32_t>{0, 1, 2, 3}));
  for (IgcFixT &fix : fixes) fix.valid = 'V';
  EXPECT_TRUE(CleanIgcFixes(fixes).kept.empty());
  EXPECT_TRUE(CleanIgcFixes({}).kept.empty());
}

// Fixes out of reach of the track go: a stray record between fixes that
// reach each other across it, and a loose end of less than a minute that
// weighs less than the rest (fixes repeating one position weigh one). A
// relaunch within reach of the landing, and a position held and caught up
// within reach, are track.
TEST(IgcCleanGlitches, TheLargestRunWithinReachStays) {
  struct Row {
    const char *what;
    std::vector<IgcFixT> fixes;
    std::vector<std::size_t> kept;
  };
  std::vector<Row> rows;
  {
    // Ten records at 0/0 marked valid before the receiver has a position.
    Row r{"ten at 0/0 first", {}, Range(10, 30)};
    for (long k = 10; k >= 1; --k) {
      IgcFixT zero = At(36000 - k);
      zero.lat = zero.lon = 0;
      r.fixes.push_back(zero);
    }
    for (const IgcFixT &f : Flying(20)) r.fixes.push_back(f);
    rows.push_back(r);
  }
  {
    // The receiver's last position of another day, 111 km north, ten times;
    // and the same with a position that wanders.
    for (const bool wandering : {false, true}) {
      Row r{wandering ? "ten wandering 111 km away first" : "ten stale 111 km away first", {}, Range(10, 30)};
      for (long k = 10; k >= 1; --k) r.fixes.push_back(At(36000 - k, 60000 + (wandering ? 6 * k : 0)));
      for (const IgcFixT &f : Flying(20)) r.fixes.push_back(f);
      rows.push_back(r);
    }
  }
  {
    // A run that holds one position many times outnumbers the flight's
    // fixes, yet confirms one position only.
    Row r{"forty stale ones first, then eight", {}, Range(40, 48)};
    for (long k = 40; k >= 1; --k) r.fixes.push_back(At(36000 - k, 60000));
    for (const IgcFixT &f : Flying(8)) r.fixes.push_back(f);
    rows.push_back(r);
  }
  {
    Row r{"a stray record 50 km off", Flying(20), Without(Range(0, 20), 9)};
    r.fixes[9].lat += 27000;
    rows.push_back(r);
  }
  {
    Row r{"three stray records at the end", Flying(20), Range(0, 17)};
    for (std::size_t i = 17; i < 20; ++i) r.fixes[i].lon += 40000;
    rows.push_back(r);
  }
  {
    // Held 60 s, then 1 km on: 59 km/h from the first fix at that place.
    Row r{"a position held for a minute", Flying(10), Range(0, 72)};
    for (long k = 1; k <= 60; ++k) r.fixes.push_back(At(36009 + k, 54));
    for (long k = 0; k < 2; ++k) r.fixes.push_back(At(36070 + k, 54 + 540 + 6 * k));
    rows.push_back(r);
  }
  {
    // Landed, and relaunched 20 km away an hour later.
    Row r{"a relaunch after an hour", Flying(10), Range(0, 20)};
    for (const IgcFixT &f : Flying(10, 36009 + 3600)) {
      r.fixes.push_back(f);
      r.fixes.back().lat += 10800;
    }
    rows.push_back(r);
  }
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(CleanIgcFixes(r.fixes).kept, r.kept);
  }
}

// The cases the contest tool's reader is tested with (tests/contest/
// IgcFileTest.cpp): both keep the same fixes.
TEST(IgcCleanGlitches, TheCasesOfBothReaders) {
  for (const qbtest::CleanCaseT &c : qbtest::CleanCases()) {
    SCOPED_TRACE(c.name);
    std::vector<IgcFixT> fixes;
    for (const qbtest::CleanFixT &f : c.fixes) {
      IgcFixT fix = At(f.utc, f.north, f.valid);
      fix.lon = static_cast<std::uint32_t>(8 * 60000 + f.east);
      fixes.push_back(fix);
    }
    EXPECT_EQ(CleanIgcFixes(fixes).kept, c.kept);
  }
  // The stray record kept at 300.2 km/h is one the WGS84 geodesic puts
  // beyond 300.5 km/h: the bound is the sphere's.
  double metres = 0;
  GeographicLib::Geodesic::WGS84().Inverse(47, 8, 47, 8 + 3959 / 60000.0, metres);
  EXPECT_GT(metres / 60 * 3.6, 300.5);
}

// `n` garbled records 1 s apart from UTC second `from` on, thousands of
// kilometres apart from one to the next, after `fixes`.
void AddJunk(std::vector<IgcFixT> &fixes, int n, long from) {
  for (int i = 0; i < n; ++i) {
    IgcFixT junk = At(from + i);
    junk.lat = static_cast<std::uint32_t>((i * 7919L) % (90 * 60000));
    junk.south = true;
    junk.lon = static_cast<std::uint32_t>((i * 104729L) % (180 * 60000));
    fixes.push_back(junk);
  }
}

// A log of garbled positions, thousands of kilometres apart from one
// second to the next, keeps the few fixes an aircraft could have flown.
TEST(IgcCleanGlitches, GarbledPositionsLeaveTheFlyableOnes) {
  std::vector<IgcFixT> fixes = Flying(12);
  AddJunk(fixes, 3000, 36012);
  EXPECT_EQ(CleanIgcFixes(fixes).kept, Range(0, 12));
}

// A log garbled into thousands of parts: a minute of flight, 12,000 records
// at places thousands of km apart, and an hour later a minute from the
// first one's place. The search for the receiver's parts settles it: no fix
// of either real minute goes, and every garbled record does.
TEST(IgcCleanGlitches, AGarbledLogIsSettledAndNoRealFixGoes) {
  std::vector<IgcFixT> fixes = Flying(60);
  AddJunk(fixes, 12000, 36060);
  const std::vector<IgcFixT> relaunch = Flying(60, 36060 + 12000 + 3600);
  fixes.insert(fixes.end(), relaunch.begin(), relaunch.end());
  const std::vector<std::size_t> kept = CleanIgcFixes(fixes).kept;
  std::size_t real = 0;
  for (std::size_t at : kept) real += at < 60 || at >= 12060;
  EXPECT_EQ(real, 120u);
  EXPECT_EQ(kept.size(), 120u) << "garbled records kept";
}

// The interval is a step the logger used: the greatest common divisor of
// the steps, gaps left out, as long as the samples fit; else the most
// common step, raised as far as the sample maximum needs.
TEST(IgcCleanInterval, AStepTheLoggerUsed) {
  struct Row {
    const char *what;
    std::vector<std::int32_t> steps;
    std::int32_t interval;
    bool onGrid;
  };
  auto repeat = [](std::vector<std::int32_t> pattern, int times) {
    std::vector<std::int32_t> steps;
    for (int k = 0; k < times; ++k) steps.insert(steps.end(), pattern.begin(), pattern.end());
    return steps;
  };
  auto with = [](std::vector<std::int32_t> steps, std::size_t at, std::int32_t step) {
    steps[at] = step;
    return steps;
  };
  const Row rows[] = {
      {"1 s", repeat({1}, 100), 1, true},
      {"20 s", repeat({20}, 100), 20, true},
      {"10 and 20 s, 20 s the most common", repeat({20, 20, 10, 20}, 50), 10, false},
      {"20 s, one fix missing", with(repeat({20}, 100), 50, 40), 20, false},
      {"drifting 5, 4 and 3 s", repeat({5, 5, 5, 4, 4, 4, 3, 3, 3}, 5), 1, false},
      {"5 s with a step of 6", with(repeat({5}, 100), 30, 6), 1, false},
      {"1 s, a gap of an hour", with(repeat({1}, 1000), 500, 3600), 1, false},
      {"20 s, a gap of an hour and 3 s", with(repeat({20}, 100), 50, 3603), 20, false},
      {"1 s, a gap of 10 hours", with(repeat({1}, 1000), 500, 36000), 1, false},
      {"1 s for 65,534 s", repeat({1}, 65534), 1, true},
      {"1 s for 65,535 s", repeat({1}, 65535), 2, false},
      {"1 s for 20 hours", repeat({1}, 72000), 2, false},
      {"1 s for 40 hours", repeat({1}, 144000), 3, false},
      {"1 and 5 s equally often for 20 hours", repeat({1, 5}, 12000), 2, false},
      {"1 and 2 s, 2 s the most common, for 25 hours", repeat({2, 2, 1, 2}, 12858), 2, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<IgcFixT> fixes = {At(36000)};
    long t = 36000;
    for (std::int32_t step : r.steps) fixes.push_back(At(t += step));
    const IgcCleanFixesT clean = CleanIgcFixes(fixes);
    ASSERT_EQ(clean.kept.size(), fixes.size());
    EXPECT_EQ(clean.interval, r.interval);
    EXPECT_EQ(clean.onGrid, r.onGrid);
    EXPECT_LE(clean.times.back() / clean.interval + 1, kMaxBlobCount);
  }
  EXPECT_EQ(CleanIgcFixes({At(36000)}).interval, 1) << "one fix";
}

}  // namespace
