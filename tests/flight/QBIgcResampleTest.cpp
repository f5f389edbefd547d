// Resampling of irregular fixes and the short IGC file name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <thread>

#include "IgcFixture.h"
#include "flight/QBIgcLib.h"

namespace {

using igctest::Fix;
using igctest::Join;

// Fixes standing at one place, climbing 1 m/s: fix i at utc0 + times[i].
std::string StandingClimb(const std::vector<int> &times, int utc0 = 36000) {
  std::vector<std::string> lines = {"AXYZ001", "HFDTE010914", "HFTZNTIMEZONE:0"};
  for (std::size_t i = 0; i < times.size(); ++i) {
    lines.push_back(Fix(utc0 + times[i], 47, 8, 'A', 1000 + times[i], 1500 + times[i]));
    if (i == 500) lines.push_back("E" + Fix(utc0 + times[i], 0, 0, 'A', 0, 0).substr(1, 6) + "PEV");
  }
  return Join(lines);
}

TEST(IgcResample, IrregularFixesGoOntoTheRecordingGrid) {
  // 400 fixes 5 s apart, a gap of 53 s, 400 more 5 s apart: the fixes
  // after the gap lie 3 s off the grid of 5 s, 4043 s in all.
  std::vector<int> times = {0};
  for (int i = 1; i < 800; ++i) times.push_back(times.back() + (i == 400 ? 53 : 5));
  ASSERT_EQ(times.back(), 4043);
  IgcDataCT igc(StandingClimb(times));
  EXPECT_EQ(igc.Header.drRecInt, 5);
  EXPECT_EQ(igc.Header.drRegular, 0);
  flDataT f;
  igc.FillFlData(f);

  ASSERT_EQ(f.ValCnt(), 4043 / 5 + 1) << "0, 5, ..., 4040 s";
  for (int i = 0; i < f.ValCnt(); ++i) {
    ASSERT_EQ(f.Track()[i].trTime, 5 * i) << i;
    ASSERT_EQ(f.Alti()[i], 1000 + 5 * i) << i;
    ASSERT_EQ(f.Vario()[i], i == 0 ? 0 : 10) << "climb over the record interval, sample " << i;
    ASSERT_EQ(f.Speed()[i], 0) << i;
  }
  EXPECT_EQ(f.ExtData(0).Values()[100], 1500 + 500) << "GPS altitude channel resampled too";
  EXPECT_EQ(f.ExtData(0).Length(), f.ValCnt());
  EXPECT_EQ(f.Temp().size(), static_cast<std::size_t>(f.ValCnt()));

  // The event after fix 500 marks fix 502 (2558 s), which stays at its
  // time: sample 512, not 502.
  ASSERT_EQ(f.mrkCnt(), 1);
  EXPECT_EQ(int{f.Mark()[0].mkIndex}, 512);
  EXPECT_EQ(f.LdIdx, f.ValCnt() - 1);
}

// Fixes that drift off a grid by less than one step but more than half of
// one (5, 5, 5, 4, 4, 4, 3, 3, 3 s apart) are put onto the grid of the step
// they share, each at its second.
TEST(IgcResample, DriftingFixesGoOntoTheGrid) {
  const std::vector<int> times = {0, 5, 10, 15, 19, 23, 27, 30, 33, 36};
  IgcDataCT igc(StandingClimb(times));
  EXPECT_EQ(igc.Header.drRegular, 0);
  EXPECT_EQ(igc.Header.drRecInt, 1);
  flDataT f;
  igc.FillFlData(f);
  ASSERT_EQ(f.ValCnt(), 37);
  for (int i = 0; i < 37; ++i) {
    ASSERT_EQ(f.Track()[static_cast<std::size_t>(i)].trTime, i);
    ASSERT_EQ(f.Alti()[static_cast<std::size_t>(i)], 1000 + i) << "climbing 1 m/s, sample " << i;
  }
}

TEST(IgcResample, SamplesReachTheLastFix) {
  // 181 fixes 20 s apart, the last one 209 s after the one before (a gap,
  // which leaves the interval at 20 s): 3789 s, samples at 0, 20, ..., 3780
  // s. The last fix's interval is not cut off.
  std::vector<int> times = {0};
  for (int i = 1; i < 181; ++i) times.push_back(times.back() + (i == 180 ? 209 : 20));
  ASSERT_EQ(times.back(), 3789);
  flDataT f;
  IgcDataCT(StandingClimb(times)).FillFlData(f);
  EXPECT_EQ(f.RecInt, 20);
  ASSERT_EQ(f.ValCnt(), 190);
  EXPECT_EQ(f.Track()[189].trTime, 3780);
}

// A GPS-only log at 5 s that circles, loses its fixes for 143 s while the
// pilot glides 3 km and 150 m down, and circles again: its fixes after the
// gap are off the grid, so it is resampled, and the samples inside the gap
// lie along the straight line between the two fixes around it (the curve
// through the fixes leaves the turns before and after it within 1 % of the
// gap's length), the altitude on the straight descent.
TEST(IgcResample, AcrossAGapSamplesFollowTheStraightLine) {
  std::vector<std::string> lines = {"AXYZ001", "HFDTE010914", "HFTZNTIMEZONE:0"};
  constexpr double kPi = 3.141592653589793, kDegM = 111195.0;  // m a degree of latitude
  const double cosLat = std::cos(47 * kPi / 180);
  // At t s, turn after turn of 150 m radius in 30 s around a centre northM
  // north of the start; the phase goes on from `phase` s.
  auto circling = [&](int t, int phase, double northM, int alt) {
    const double a = 2 * kPi * phase / 30.0;
    lines.push_back(Fix(36000 + t, 47 + (northM + 150 * std::sin(a)) / kDegM,
                        8 + 150 * std::cos(a) / (kDegM * cosLat), 'A', 0, alt));
  };
  constexpr int kGap = 1000, kGapEnd = kGap + 143;  // 2143 s in 400 steps: 5 s
  for (int t = 0; t <= kGap; t += 5) circling(t, t, 0, 1500 + t / 10);
  for (int t = kGapEnd; t <= kGapEnd + 1000; t += 5) circling(t, t - kGapEnd + kGap, 3000, 1450 + (t - kGapEnd) / 10);
  IgcDataCT igc(Join(lines));
  ASSERT_EQ(igc.Header.drRecInt, 5);
  ASSERT_EQ(igc.Header.drRegular, 0) << "the fixes after the gap are 3 s off the grid";
  flDataT f;
  igc.FillFlData(f);

  // The fixes at 1000 s (1600 m) and at 1143 s (the same place on the
  // turn 3 km north, 1450 m).
  const double a = 2 * kPi * kGap / 30.0;
  const double lat0 = 47 + 150 * std::sin(a) / kDegM, lon0 = 8 + 150 * std::cos(a) / (kDegM * cosLat);
  const double lat1 = lat0 + 3000 / kDegM;
  int inside = 0;
  for (int i = 0; i < f.ValCnt(); ++i) {
    const flTrackRecT s = f.Track()[static_cast<std::size_t>(i)];
    if (s.trTime <= kGap + 5 || s.trTime >= kGapEnd - 5) continue;
    const double w = (s.trTime - kGap) / 143.0;
    const double northM = (s.trLat - (lat0 + w * (lat1 - lat0))) * kDegM;
    const double eastM = (s.trLon - lon0) * kDegM * cosLat;
    EXPECT_LT(std::hypot(northM, eastM), 30) << "at " << s.trTime << " s";
    EXPECT_NEAR(f.Alti()[static_cast<std::size_t>(i)], 1600 - w * 150, 3) << "at " << s.trTime << " s";
    ++inside;
  }
  EXPECT_EQ(inside, 26);
}

// Long logs fit their curves on helper threads that every conversion
// shares. Conversions running at once on several threads (a download beside
// an opened file) give each the flight one conversion alone gives.
TEST(IgcResample, ConversionsAtOnceGiveTheFlightOfOneAlone) {
  std::vector<std::string> lines = {"AXYZ001", "HFDTE010914", "HFTZNTIMEZONE:0", "I013638OAT"};
  int t = 0;
  for (int i = 0; i < 6000; ++i) {
    t += i == 3000 ? 21 : 2;  // off the grid of 2 s after the gap: the flight is resampled
    const double turn = i / 40.0;
    char oat[8];
    std::snprintf(oat, sizeof oat, "%03d", 20 - i / 500);
    lines.push_back(Fix(36000 + t, 47 + 0.01 * std::sin(turn) + i * 1e-5, 8 + 0.01 * std::cos(turn), 'A',
                        1000 + static_cast<int>(300 * std::sin(i / 700.0)), 1100 + i % 50, oat));
  }
  const std::string text = Join(lines);
  flDataT alone;
  IgcDataCT(text).FillFlData(alone);
  ASSERT_EQ(alone.ValCnt(), t / 2) << "one sample every 2 s from the first fix to the last";

  constexpr int kAtOnce = 4;
  std::vector<flDataT> flights(kAtOnce);
  std::vector<std::thread> threads;
  for (int k = 0; k < kAtOnce; ++k) threads.emplace_back([&, k] { IgcDataCT(text).FillFlData(flights[k]); });
  for (auto &thread : threads) thread.join();
  for (int k = 0; k < kAtOnce; ++k) {
    const flDataT &f = flights[k];
    ASSERT_EQ(f.ValCnt(), alone.ValCnt()) << k;
    for (int i = 0; i < f.ValCnt(); ++i) {
      ASSERT_EQ(f.Track()[i].trTime, alone.Track()[i].trTime) << k << ", sample " << i;
      ASSERT_EQ(f.Track()[i].trLat, alone.Track()[i].trLat) << k << ", sample " << i;
      ASSERT_EQ(f.Track()[i].trLon, alone.Track()[i].trLon) << k << ", sample " << i;
      ASSERT_EQ(f.Alti()[i], alone.Alti()[i]) << k << ", sample " << i;
      ASSERT_EQ(f.Speed()[i], alone.Speed()[i]) << k << ", sample " << i;
    }
    ASSERT_EQ(f.ExtDataCount(), alone.ExtDataCount());
    for (std::size_t c = 0; c < f.ExtDataCount(); ++c)
      EXPECT_EQ(f.ExtData(c).Values(), alone.ExtData(c).Values()) << k << ", channel " << f.ExtData(c).Name;
  }
}

TEST(IgcResample, NothingWithoutAnInterval) {
  IgcDataCT igc;
  flDataT f;
  f.SetValCnt(10);
  f.flRTime = 100;
  f.RecInt = 0;
  igc.Resample(f);
  EXPECT_EQ(f.ValCnt(), 10);
}

TEST(IgcMaker, RecognisedByTheARecord) {
  const std::pair<const char *, bool> cases[] = {
      {"AVOVU123 FLIGHT:1\r\nHFDTE010914\r\n", true}, {"ATRM0042\n", true}, {"AXCT053\r\nHVOVU\r\n", false},
      {"VOVU123\r\n", false},  // not an A record
      {"HFDTE010914\r\nAVOVU1\r\n", false}, {"", false},
  };
  for (auto [text, maker] : cases) EXPECT_EQ(IsMakerIgcText(text), maker) << text;
}

struct NameCase {
  int serial, flight;
  int y, m, d;
  const char *code;
  const char *name;
};

TEST(IgcShortName, DateCodeSerialAndFlightOfDay) {
  const NameCase cases[] = {
      {1234, 1, 2014, 9, 1, "", "491A1091"},      {1234, 1, 2014, 9, 1, "ABCD", "491ABCD1"},
      {1234, 1, 2014, 9, 1, "ABC", "491A1091"},   {1234, 1, 2014, 9, 1, " ABCD ", "491ABCD1"},
      {1234, 36, 2014, 9, 1, "", "491A1090"},     {1234, 0, 2014, 9, 1, "", "491A1090"},
      {1234, 10, 2014, 9, 1, "", "491A109A"},     {1234, 35, 2014, 9, 1, "", "491A109Z"},
      {0, 2, 2020, 10, 31, "", "0AVA0002"},       {42875, 2, 2020, 10, 31, "", "0AVA0002"},
      {42874, 3, 2019, 12, 9, "", "9C9AYYY3"},    {65535, 1, 2021, 1, 1, "", "111AIHF1"},
  };
  for (const auto &c : cases) {
    using namespace std::chrono;
    year_month_day date{year{c.y}, month{static_cast<unsigned>(c.m)}, day{static_cast<unsigned>(c.d)}};
    EXPECT_EQ(MakeIgcFileName(c.serial, c.flight, date, c.code), c.name) << c.serial << " " << c.flight << " " << c.code;
  }
  EXPECT_EQ(IgcDateCode(31, 10, 2014), "4AV");
}

TEST(IgcShortName, SerialDecodesBack) {
  for (int serial : {0, 1, 34, 35, 1224, 1225, 1234, 42874})
    EXPECT_EQ(DecodeIgcSerial(EncodeIgcSerial(serial)), serial) << serial;
  EXPECT_EQ(EncodeIgcSerial(42875), "000");
  EXPECT_EQ(DecodeIgcSerial("ZZZ"), static_cast<std::uint16_t>((35 * 35 + 35) * 35 + 35));
  EXPECT_EQ(DecodeIgcSerial("a-?"), 0) << "other characters are 0";
}

}  // namespace
