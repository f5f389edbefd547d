// The IGC reader on small texts, one behaviour per test: line ends, fix
// times, headers, extensions, declared tasks, events, instrument serials,
// ground speed and stretches without a fix, and refusal of texts without fixes.
#include "flight/QBIgcLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "IgcFixture.h"
#include "flight/QBFlightBlob.h"
#include "flight/QBIgcClean.h"
#include "platform/langmod/FileReadText.h"
#include "support/IgcLogEnds.h"
#include "support/ShippedLanguage.h"
#include "support/TestSupport.h"
#include "util/UUtf8.h"

namespace {

using igctest::Fix;
using igctest::Join;
using igctest::ScopedHooks;

// Five fixes at 1 s climbing 1 m/s, 12:00:00 UTC, with a time zone header.
std::vector<std::string> Climb(int n = 5, int utc = 43200) {
  std::vector<std::string> lines = {"AXYZ001", "HFDTE010914", "HFTZNTIMEZONE:0"};
  for (int i = 0; i < n; ++i) lines.push_back(Fix(utc + i, 47.0, 8.0, 'A', 1000 + i, 1100 + i));
  return lines;
}

TEST(IgcLines, EveryLineEndReadsAlike) {
  const auto lines = Climb();
  const std::string texts[] = {
      Join(lines, "\r\n"), Join(lines, "\n"), Join(lines, "\r"),
      Join(lines, "\r\n").substr(0, Join(lines, "\r\n").size() - 2),  // last line without line end
      Join(lines, "\r\n") + std::string(7, '\0'),                      // zero bytes after the text
  };
  for (const auto &text : texts) {
    IgcDataCT igc(text);
    EXPECT_EQ(igc.FixCount(), 5);
    EXPECT_EQ(igc.Header.drDate, "2014.09.01");
    EXPECT_EQ(igc.Header.drDuration, 4);
    EXPECT_EQ(igc.Lines[3], lines[3]);
  }
}

// Line ends mixed in one text: every CR LF, lone CR and lone LF ends one
// line, so empty lines stay where they are.
TEST(IgcLines, MixedLineEndsSplitWhereTheyStand) {
  const struct {
    std::string text;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"a\r\nb\rc\n\nd\r\re", {"a", "b", "c", "", "d", "", "e"}},
      {"a\r\r\nb\n\r", {"a", "", "b", ""}},
      {"\n\r\n\r", {"", "", ""}},
      {"abc", {"abc"}},
      {"", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(IgcDataCT(c.text).Lines, c.lines) << c.text.size() << " bytes";
}

TEST(IgcTime, MidnightContinuesAndALateRecordGoes) {
  std::vector<std::string> lines = {"HFDTE010914", "HFTZNTIMEZONE:0"};
  // The last record, 31 s before the one ahead of it, is out of sequence:
  // no fix (not one at 00:00:31 nor at 00:00:00 of the next day).
  for (int utc : {86398, 86399, 0, 30, 31, 0}) lines.push_back(Fix(utc, 47, 8, 'A', 0, 500));
  IgcDataCT igc(Join(lines));
  EXPECT_EQ(igc.Header.drStart, 86398);
  EXPECT_EQ(igc.Header.drDuration, 33);
  EXPECT_EQ(igc.Header.drDate, "2014.09.01");
  EXPECT_EQ(igc.FixCount(), 5);
  flDataT f;
  igc.FillFlData(f);
  EXPECT_EQ(f.flRTime, 33);
  for (std::size_t i = 1; i < f.Track().size(); ++i) EXPECT_GT(f.Track()[i].trTime, f.Track()[i - 1].trTime) << i;
}

// With a positive offset local midnight falls inside the UTC day: offset
// +2:00 and fixes 21:58-22:06 UTC run from 23:58 to 00:06 local time, and
// every step, short or long, must carry the time on past 86400.
TEST(IgcTime, FlightAcrossLocalMidnightKeepsRunning) {
  for (int step : {1, 30, 60, 120}) {
    std::vector<std::string> lines = {"HFDTE010914", "HFTZNTIMEZONE:2:00"};
    const int from = 21 * 3600 + 58 * 60, to = 22 * 3600 + 6 * 60;
    for (int utc = from; utc <= to; utc += step) lines.push_back(Fix(utc, 47, 8, 'A', 1000 + (utc - from) / step % 7, 1100));
    IgcDataCT igc(Join(lines));
    EXPECT_EQ(igc.Header.drStart, 86400 - 120) << step;
    EXPECT_EQ(igc.Header.drDuration, 480) << step;
    EXPECT_EQ(igc.Header.drDate, "2014.09.01") << step;
    flDataT f;
    igc.FillFlData(f);
    EXPECT_EQ(f.flRTime, 480) << step;
    ASSERT_EQ(f.ValCnt(), 480 / step + 1) << step;
    for (std::size_t i = 0; i < f.Track().size(); ++i)
      ASSERT_EQ(f.Track()[i].trTime, static_cast<int>(i) * step) << step << " s steps, fix " << i;
  }
}

struct DateShiftCase {
  const char *dte, *tz;
  int firstUtc;
  const char *date;
  int start;
};

TEST(IgcTime, FirstFixMovesTheDateAcrossLocalMidnight) {
  const DateShiftCase cases[] = {
      {"HFDTE010914", "2:00", 23 * 3600 + 1800, "2014.09.02", 5400},
      {"HFDTE010914", "-2:00", 1800, "2014.08.31", 81000},
      {"HFDTE311214", "2", 23 * 3600 + 1800, "2015.01.01", 5400},
      {"HFDTE010314", "-1", 1800, "2014.02.28", 84600},
      {"HFDTE010914", "0:00", 1800, "2014.09.01", 1800},
      {"HFDTEXXYYZZ", "2:00", 23 * 3600 + 1800, "2000.00.00", 5400},  // no calendar date: left as it is
  };
  for (const auto &c : cases) {
    std::vector<std::string> lines = {c.dte, std::string("HFTZNTIMEZONE:") + c.tz};
    for (int i = 0; i < 3; ++i) lines.push_back(Fix(c.firstUtc + i, 47, 8, 'A', 0, 500));
    IgcDataCT igc(Join(lines));
    EXPECT_EQ(igc.Header.drDate, c.date) << c.dte << " " << c.tz;
    EXPECT_EQ(igc.Header.drStart, c.start) << c.dte << " " << c.tz;
  }
}

TEST(IgcHeader, DateInShortAndLongForm) {
  for (const char *dte : {"HFDTE050624", "HFDTEDATE:050624,01", "HPDTE050624"})
    EXPECT_EQ(IgcDataCT(Join({dte})).Header.drDate, "2024.06.05") << dte;
}

struct ZoneCase {
  const char *line;
  int offset;
};

TEST(IgcHeader, TimeZoneForms) {
  const ZoneCase cases[] = {
      {"HFTZNTIMEZONE:-3:30", -12600}, {"HFTZNTIMEZONE:+5.50", 19800}, {"HFTZOTimezone:2", 7200},
      {"HFTZNTIMEZONE:11", 39600},     {"HPTZNUTCOFFSET:1:30", 5400},  {"HFTZNTIMEZONE:-0:30", -1800},
      {"HFTZNTIMEZONE:-4", -14400},    {"HFTZNTIMEZONE:abc", 0},
  };
  int asked = 0;
  ScopedHooks hooks(igctest::AskHook([&](const std::string &) {
    ++asked;
    return std::optional<std::string>("9:00");
  }));
  for (const auto &c : cases) {
    IgcDataCT igc(Join({"HFDTE010914", c.line, Fix(43200, 47, 8, 'A', 0, 500)}));
    EXPECT_EQ(igc.Header.drUtcOffset, c.offset) << c.line;
  }
  EXPECT_EQ(asked, 0);
  // A colon at column 5 is no time zone value: the pilot is asked.
  IgcDataCT igc(Join({"HTZN:3", Fix(43200, 47, 8, 'A', 0, 500)}));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(igc.Header.drUtcOffset, 9 * 3600);
}

TEST(IgcHeader, AskedOffsetIsWrittenIntoTheText) {
  std::string proposal;
  int asked = 0;
  ScopedHooks hooks(igctest::AskHook([&](const std::string &p) {
    proposal = p;
    ++asked;
    return std::optional<std::string>("-3:30");
  }));
  const std::vector<std::string> lines = {"AXYZ001", "HFDTE010914", "HFPLTPILOT:Ann", Fix(43200, 47, 8, 'A', 0, 500),
                                          Fix(43201, 47, 8, 'A', 0, 500)};
  IgcDataCT igc(Join(lines));
  EXPECT_EQ(asked, 1) << "asked once, at the first fix";
  EXPECT_TRUE(std::regex_match(proposal, std::regex("-?[0-9]+:[0-9][0-9]"))) << proposal;
  EXPECT_EQ(igc.Header.drUtcOffset, -12600);
  EXPECT_EQ(igc.Header.drStart, 43200 - 12600);
  ASSERT_EQ(igc.Lines.size(), lines.size() + 1);
  EXPECT_EQ(igc.Lines[2], "HPTZNUTCOFFSET:-3:30") << "before the last H line";
  EXPECT_EQ(igc.Lines[3], "HFPLTPILOT:Ann");

  IgcDataCT again(igc.Text());
  EXPECT_EQ(asked, 1) << "the stored text needs no second question";
  EXPECT_EQ(again.Header.drUtcOffset, -12600);
  EXPECT_EQ(again.Lines.size(), igc.Lines.size());
}

// While the pilot is asked for the offset of one log (a modal question:
// the windows go on), another log may be read; each keeps its own fixes.
TEST(IgcHeader, ALogReadWhileTheOffsetIsAskedKeepsTheFixesOfEach) {
  std::vector<std::string> other = {"HFDTE010914", "HFTZNTIMEZONE:0"};
  for (int i = 0; i < 30; ++i) other.push_back(Fix(50000 + 2 * i, 46, 7, 'A', 900 + i, 900));
  std::unique_ptr<IgcDataCT> inner;
  ScopedHooks hooks(igctest::AskHook([&](const std::string &) {
    inner = std::make_unique<IgcDataCT>(Join(other));
    return std::optional<std::string>("0:00");
  }));
  std::vector<std::string> lines = {"HFDTE010914"};
  for (int i = 0; i < 12; ++i) lines.push_back(Fix(43200 + i, 47, 8, 'A', 1000 + i, 1000));
  IgcDataCT outer(Join(lines));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(outer.FixCount(), 12);
  EXPECT_EQ(outer.Header.drDuration, 11);
  EXPECT_EQ(inner->FixCount(), 30);
  EXPECT_EQ(inner->Header.drDuration, 58);
  flDataT f;
  outer.FillFlData(f);
  ASSERT_EQ(f.ValCnt(), 12);
  EXPECT_EQ(f.Alti()[11], 1011);
  EXPECT_NEAR(f.Track()[11].trLat, 47, 1e-9);
}

TEST(IgcHeader, CancelledOrUnansweredQuestionGivesUtc) {
  const std::vector<std::string> lines = {"AXYZ001", Fix(43200, 47, 8, 'A', 0, 500)};
  {
    ScopedHooks hooks(igctest::AskHook([](const std::string &) { return std::optional<std::string>(); }));
    IgcDataCT igc(Join(lines));
    EXPECT_EQ(igc.Header.drUtcOffset, 0);
    // No H record: the line goes before the first fix.
    EXPECT_EQ(igc.Lines, (std::vector<std::string_view>{"AXYZ001", "HPTZNUTCOFFSET:0:00", lines[1]}));
  }
  IgcDataCT unanswered(Join(lines));
  EXPECT_EQ(unanswered.Lines[1], "HPTZNUTCOFFSET:0:00");
}

TEST(IgcHeader, ExtremesClimbAndRegularity) {
  std::vector<std::string> lines = {"HFDTE010914", "HFTZNTIMEZONE:0"};
  const int utc[] = {0, 2, 4, 6, 8, 12};  // the last step of 4 s breaks the regular 2 s
  const int baro[] = {1000, 1004, 1010, 1008, 1003, 1000};
  for (int i = 0; i < 6; ++i) lines.push_back(Fix(36000 + utc[i], 47, 8, 'A', baro[i], 1200 - i));
  IgcDataCT igc(Join(lines));
  EXPECT_EQ(igc.Header.drAltMax, 1010);
  EXPECT_EQ(igc.Header.drAltMin, 1000) << "the lowest barometric altitude, not a GPS one";
  EXPECT_EQ(igc.Header.drVarioMax, 30);   // +6 m in 2 s
  EXPECT_EQ(igc.Header.drVarioMin, -25);  // -5 m in 2 s
  EXPECT_EQ(igc.Header.drRecMode, rmAltiSpeedEC);
  EXPECT_EQ(igc.Header.drRecInt, 2);
  EXPECT_EQ(igc.Header.drRegular, 0);
  EXPECT_EQ(igc.Header.drLast, 5);
  EXPECT_EQ(igc.Sources & 4, 4);
}

TEST(IgcHeader, WithoutPressureAltitudeTheGpsAltitudeCounts) {
  std::vector<std::string> lines = {"HFDTE010914", "HFTZNTIMEZONE:0"};
  const int utc[] = {0, 1, 5, 6, 20, 21};
  const int gps[] = {500, 505, 520, 510, 560, 555};
  for (int i = 0; i < 6; ++i) lines.push_back(Fix(36000 + utc[i], 47, 8, 'A', 0, gps[i]));
  IgcDataCT igc(Join(lines));
  EXPECT_EQ(igc.Header.drAltMax, 560);
  EXPECT_EQ(igc.Header.drAltMin, 500);
  EXPECT_EQ(igc.Header.drVarioMax, 38);  // 15 m in 4 s
  EXPECT_EQ(igc.Header.drVarioMin, -100);
  EXPECT_EQ(igc.Sources & 4, 0);
  // Fixes 1 to 14 s apart leave seconds without a fix: they are put onto
  // the grid of 1 s like those of a barometric log, each at its second.
  EXPECT_EQ(igc.Header.drRecInt, 1);
  EXPECT_EQ(igc.Header.drRegular, 0);
  flDataT f;
  igc.FillFlData(f);
  ASSERT_EQ(f.ValCnt(), 22);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(f.Track()[static_cast<std::size_t>(i)].trTime, i);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.Alti()[static_cast<std::size_t>(utc[i])], gps[i]) << "the fix at " << utc[i] << " s";

  // The same altitudes 2 s apart are on the grid: the fixes are the samples.
  std::vector<std::string> even = {"HFDTE010914", "HFTZNTIMEZONE:0"};
  for (int i = 0; i < 6; ++i) even.push_back(Fix(36000 + 2 * i, 47, 8, 'A', 0, gps[i]));
  IgcDataCT regular(Join(even));
  EXPECT_EQ(regular.Header.drRegular, 1);
  flDataT g;
  regular.FillFlData(g);
  EXPECT_EQ(std::vector<std::int16_t>(g.Alti().begin(), g.Alti().end()),
            (std::vector<std::int16_t>{500, 505, 520, 510, 560, 555}));

  std::vector<std::string> flat = {"HFTZNTIMEZONE:0"};
  for (int i = 0; i < 6; ++i) flat.push_back(Fix(36000 + i, 47, 8, 'A', 0, 0));
  EXPECT_EQ(IgcDataCT(Join(flat)).Header.drRecMode, rmNoneEC) << "no altitude at all";
}

// The altitude column is the one most fixes fill: one stray pressure value
// in a log without them, below or above the flight, leaves the flight to the
// GPS altitude; a pressure sensor without a value for a while, or a log
// without GPS altitudes, keeps the pressure altitude.
TEST(IgcHeader, TheAltitudeColumnIsTheOneMostFixesFill) {
  struct Row {
    const char *name;
    std::vector<int> baro, gps;
    bool pressure;
  };
  const std::vector<int> gps = {500, 505, 520, 510, 560, 555};
  const Row rows[] = {
      {"one pressure altitude of -300 m at the first fix", {-300, 0, 0, 0, 0, 0}, gps, false},
      {"one pressure altitude of 3000 m at the first fix", {3000, 0, 0, 0, 0, 0}, gps, false},
      {"pressure altitudes in half of the fixes", {1000, 1004, 1010, 0, 0, 0}, gps, false},
      {"pressure altitude 0 in two fixes of six", {1000, 0, 0, 1008, 1003, 1000}, gps, true},
      {"pressure altitudes in two fixes of six, no GPS altitude", {0, 0, 0, 0, 1003, 1000}, {0, 0, 0, 0, 0, 0}, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> lines = {"HFDTE010914", "HFTZNTIMEZONE:0"};
    for (std::size_t i = 0; i < 6; ++i)
      lines.push_back(Fix(36000 + static_cast<int>(i), 47, 8, 'A', r.baro[i], r.gps[i]));
    IgcDataCT igc(Join(lines));
    EXPECT_EQ((igc.Sources & 4) != 0, r.pressure);
    const std::vector<int> &want = r.pressure ? r.baro : r.gps;
    EXPECT_EQ(igc.Header.drAltMax, *std::max_element(want.begin(), want.end()));
    EXPECT_EQ(igc.Header.drAltMin, *std::min_element(want.begin(), want.end()));
    flDataT f;
    igc.FillFlData(f);
    EXPECT_EQ(std::vector<int>(f.Alti().begin(), f.Alti().end()), want);
  }
}

TEST(IgcConvert, HeaderSamplesTrackAndChannels) {
  std::vector<std::string> lines = {"AXYZ001", "HFDTE010914", "HFTZNTIMEZONE:2",
                                    "I033638FXA3941OAT4245XYZ"};
  // Leading fixes without GPS are dropped; 10 s steps 0.1' north (185.3 m).
  lines.push_back(Fix(36000 - 20, 47, 8, 'V', 990, 0, "00"));
  lines.push_back("B1000");  // too short: skipped
  for (int i = 0; i < 6; ++i)
    lines.push_back(Fix(36000 + 10 * i, 47 + i * 0.1 / 60, -8.5, 'A', 1000 + 10 * i, 1100 + i, "123" + std::string("0") +
                                                                                                    std::to_string(15 + i) + "077"));
  IgcDataCT igc(Join(lines));
  ASSERT_EQ(igc.Channels.size(), 5u);
  EXPECT_EQ(igc.Channels[2]->Code, "FXA");
  EXPECT_EQ(igc.Channels[3]->Kind, 3);
  EXPECT_EQ(igc.Channels[4]->Kind, 0);
  flDataT f;
  igc.FillFlData(f);
  EXPECT_EQ(f.flDate, "2014.09.01");
  EXPECT_EQ(f.flRStart, 36000 + 7200);
  EXPECT_EQ(f.flRTime, 50);
  EXPECT_EQ(f.RecInt, 10) << "50 s in the 5 steps of 6 fixes";
  EXPECT_EQ(f.RecMode(), rmAltiSpeedEC);
  EXPECT_TRUE(f.DataTypes.Has(dtTrackEC));
  ASSERT_EQ(f.ValCnt(), 6);
  EXPECT_EQ(f.Alti()[5], 1050);
  EXPECT_EQ(f.Vario()[5], 10);
  EXPECT_EQ(f.Track()[5].trTime, 50);
  EXPECT_NEAR(f.Track()[5].trLat, 47 + 0.5 / 60, 1e-9);
  EXPECT_NEAR(f.Track()[5].trLon, -8.5, 1e-9);
  EXPECT_EQ(f.Speed()[0], 0);
  EXPECT_EQ(f.Speed()[1], 67) << "185.3 m in 10 s";
  // Sample 1 moves the take-off to the previous fix, which is the start
  // itself, so sample 2 moves it once more.
  EXPECT_EQ(f.TOIdx, 1);
  EXPECT_EQ(f.flSTime, 43210);
  EXPECT_EQ(f.LdIdx, 5);
  EXPECT_EQ(f.flInst, DecodeIgcSerial("001"));

  // Computed GPS altitude and ground speed first, then the temperature; the
  // two unknown extensions are read but not added.
  ASSERT_EQ(f.ExtDataCount(), 3u);
  EXPECT_EQ(f.ExtData(0).Name, "{4072,GPS altitude} (GPA)");
  EXPECT_EQ(f.ExtData(0).Values()[5], 1105);
  EXPECT_EQ(f.ExtData(1).Name, "{4073,ground speed} (GSP)");
  EXPECT_EQ(f.ExtData(1).Values()[1], 67);
  EXPECT_EQ(f.ExtData(2).Name, "{4075,outside/envelope temperature} (OAT)");
  EXPECT_EQ(f.ExtData(2).Values()[3], 18);
  EXPECT_EQ(igc.Channels[2]->Values[0], 123);
  EXPECT_EQ(igc.Channels[4]->Values[0], 77);
}

TEST(IgcConvert, ARepeatedIRecordDeclaresNoSecondSetOfChannels) {
  std::vector<std::string> lines = {"HFTZNTIMEZONE:0", "I023638OAT3941TAS"};
  for (int i = 0; i < 6; ++i) {
    if (i == 3) lines.insert(lines.end(), 3, "I023638OAT3941TAS");
    lines.push_back(Fix(36000 + i, 47 + i * 0.01 / 60, 8, 'A', 1000 + i, 1000, "0" + std::to_string(10 + i) + "02" + std::to_string(i)));
  }
  IgcDataCT igc(Join(lines));
  ASSERT_EQ(igc.Channels.size(), 4u);
  EXPECT_EQ(igc.Channels[2]->Code, "OAT");
  EXPECT_EQ(igc.Channels[3]->Code, "TAS");
  flDataT f;
  igc.FillFlData(f);
  ASSERT_EQ(f.ExtDataCount(), 4u) << "GPS altitude, ground speed, air speed, temperature";
  EXPECT_EQ(f.ExtData(3).Values()[5], 15) << "fixes after the repeated record read the same columns";
  EXPECT_EQ(f.ExtData(2).Values()[4], 24);
}

TEST(IgcConvert, TakeOffBySpeed) {
  std::vector<std::string> lines = {"HFTZNTIMEZONE:0"};
  // Standing for 3 s, then 0.01' per second north (67 km/h).
  double lat = 47;
  for (int i = 0; i < 8; ++i) {
    if (i >= 3) lat += 0.01 / 60;
    lines.push_back(Fix(36000 + i, lat, 8, 'A', 1000 + i, 1000));
  }
  flDataT f;
  IgcDataCT(Join(lines)).FillFlData(f);
  EXPECT_EQ(f.TOIdx, 2);
  EXPECT_EQ(f.flSTime, 36002);
}

// A receiver that held its position for a minute and then gave the true
// one, 1 km on: the ground speed at the jump counts from the first fix at
// the held position (59 km/h), not from the fix a second before it.
TEST(IgcConvert, HeldPositionThenAJumpKeepsTheSpeedUnderTheGlitchBound) {
  std::vector<std::string> lines = {"HFDTE010914", "HFTZNTIMEZONE:0"};
  constexpr double kMinute = 1.0 / 60;  // a minute of latitude, 1852 m
  double lat = 47;
  int t = 36000;
  for (int i = 0; i < 10; ++i) lines.push_back(Fix(t++, lat += 0.005 * kMinute, 8, 'A', 1000 + i, 1000));
  for (int i = 0; i < 60; ++i) lines.push_back(Fix(t++, lat, 8, 'A', 1010 + i, 1000));
  const std::size_t jump = lines.size() - 2;  // the index of the fix after the held ones
  lines.push_back(Fix(t++, lat += 0.54 * kMinute, 8, 'A', 1070, 1000));
  for (int i = 0; i < 10; ++i) lines.push_back(Fix(t++, lat += 0.005 * kMinute, 8, 'A', 1071 + i, 1000));
  IgcDataCT igc(Join(lines));
  ASSERT_EQ(igc.Header.drRegular, 1) << "fixes every second: the samples";
  flDataT f;
  igc.FillFlData(f);
  ASSERT_EQ(f.ValCnt(), 81);
  const auto gsp = f.ExtData(1).Values();
  EXPECT_NEAR(gsp[jump], 1000.08 / 61 * 3.6, 1) << f.ExtData(1).Name;
  EXPECT_NEAR(f.Speed()[jump], gsp[jump], 0);
  for (std::size_t i = 0; i < gsp.size(); ++i) EXPECT_LE(gsp[i], kIgcGlitchKmh) << i;
}

// A receiver that repeats one position in flight: for a minute that is
// where the pilot was and the samples stay there; a second longer it had
// stopped updating, and the samples run straight from the first fix at the
// held position to the fix after the repeats. (One second without a fix
// near the end puts the log onto the grid.)
TEST(IgcConvert, APositionHeldAMinuteStaysOneHeldLongerIsDrawnStraight) {
  for (const int held : {60, 61}) {
    SCOPED_TRACE(testing::Message() << "held " << held << " s");
    std::vector<std::string> lines = {"HFDTE010914", "HFTZNTIMEZONE:0"};
    constexpr double kStep = 0.005 / 60;  // 9 m north a second, 33 km/h
    double lat = 47;
    int t = 36000;
    for (int i = 0; i < 10; ++i) lines.push_back(Fix(t++, lat += kStep, 8, 'A', 1000 + i, 1000));
    const int first = t - 1 - 36000;  // the sample of the first fix at the held position
    for (int i = 0; i < held; ++i) lines.push_back(Fix(t++, lat, 8, 'A', 1010, 1000));
    lat += held * kStep;
    for (int i = 0; i < 10; ++i) lines.push_back(Fix(t++ + (i > 5), lat += kStep, 8, 'A', 1010 - i, 1000));
    flDataT f;
    IgcDataCT(Join(lines)).FillFlData(f);
    ASSERT_EQ(f.RecInt, 1);
    const auto track = f.Track();
    const double from = track[first].trLat, to = track[first + held + 1].trLat;
    ASSERT_GT(to, from + held * kStep * 0.9);
    for (int k = 1; k <= held; ++k) {
      const double latAt = track[first + k].trLat;
      if (held == 60)
        EXPECT_EQ(latAt, from) << "sample " << first + k;
      else
        EXPECT_NEAR(latAt, from + (to - from) * k / (held + 1), 1e-9) << "sample " << first + k;
    }
  }
}

TEST(IgcConvert, AirSpeedReplacesGroundSpeedFromItsFirstChange) {
  std::vector<std::string> lines = {"HFTZNTIMEZONE:0", "I013638TAS"};
  const int tas[] = {0, 0, 30, 30, 32, 35};
  for (int i = 0; i < 6; ++i) {
    char ext[8];
    std::snprintf(ext, sizeof ext, "%03d", tas[i]);
    lines.push_back(Fix(36000 + i, 47 + i * 0.01 / 60, 8, 'A', 1000 + i, 1000, ext));
  }
  flDataT f;
  IgcDataCT(Join(lines)).FillFlData(f);
  EXPECT_EQ(std::vector<std::int16_t>(f.Speed().begin(), f.Speed().end()), (std::vector<std::int16_t>{0, 0, 30, 30, 32, 35}));
  ASSERT_EQ(f.ExtDataCount(), 3u);
  EXPECT_EQ(f.ExtData(2).Name, "{4074,air speed} (TAS)");
}

TEST(IgcConvert, StretchWithoutFixGetsMarksAndSpeed) {
  std::vector<std::string> lines = {"HFTZNTIMEZONE:0"};
  const char valid[] = "AAAVVAA";
  for (int i = 0; i < 7; ++i) lines.push_back(Fix(36000 + i, 47 + i * 0.01 / 60, 8, valid[i], 1000 + i, 1000 + i));
  flDataT f;
  IgcDataCT(Join(lines)).FillFlData(f);
  ASSERT_EQ(f.mrkCnt(), 2);
  // Mark and track fields are compared as copies: the packed records leave them unaligned.
  EXPECT_EQ(int{f.Mark()[0].mkIndex}, 3);
  EXPECT_EQ(f.Mark()[0].mkFlags, mfNoFixBegin);
  EXPECT_EQ(int{f.Mark()[1].mkIndex}, 5);
  EXPECT_EQ(f.Mark()[1].mkFlags, mfNoFixEnd);
  EXPECT_EQ(std::vector<std::int16_t>(f.Speed().begin(), f.Speed().end()), (std::vector<std::int16_t>{0, 67, 67, 67, 67, 67, 67}));
  EXPECT_EQ(f.ExtData(1).Values()[4], 67);
  EXPECT_EQ(f.ExtData(0).Values()[4], 1002) << "GPS altitude held through the stretch";
}

struct TaskCase {
  const char *what;
  std::vector<std::string> cLines;
  std::vector<int> kinds;
  double goalLat;
};

TEST(IgcRecords, DeclaredTask) {
  const TaskCase cases[] = {
      {"declaration with 3 points",
       {"C010914100000000000000003", "C4700000N00800000E", "C4710000N00810000E", "C4720000N00820000E"},
       {wkTakeoffEC, wkStartEC, wkTurnpointEC, wkGoalEC, wkLandingEC},
       47 + 20.0 / 60},
      {"a fourth point moves goal and landing",
       {"C010914100000000000000003", "C4700000N00800000E", "C4710000N00810000E", "C4720000N00820000E",
        "C4730500S00812250W"},
       {wkTakeoffEC, wkStartEC, wkTurnpointEC, wkGoalEC, wkLandingEC},
       -(47 + 30.5 / 60)},
      {"points without declaration", {"C4700000N00800000E", "C4710000N00810000E", "C4720000N00820000E"},
       {wkTakeoffEC, wkStartEC, wkTurnpointEC, wkGoalEC, wkLandingEC},
       47 + 20.0 / 60},
      // A point at 0/0 is a line the declaration leaves open: no task point.
      {"a landing line at 0/0 after the finish",
       {"C010914100000000000000003", "C4700000N00800000E", "C4710000N00810000E", "C4720000N00820000EFINISH",
        "C0000000N00000000ELANDING"},
       {wkTakeoffEC, wkStartEC, wkTurnpointEC, wkGoalEC, wkLandingEC},
       47 + 20.0 / 60},
      {"take-off and landing lines at 0/0",
       {"C010914100000000000000003", "C0000000N00000000ETAKEOFF", "C4700000N00800000E", "C4710000N00810000E",
        "C4720000N00820000E", "C0000000N00000000ELANDING"},
       {wkTakeoffEC, wkStartEC, wkTurnpointEC, wkGoalEC, wkLandingEC},
       47 + 20.0 / 60},
      {"points without declaration between lines at 0/0",
       {"C0000000N00000000E", "C4700000N00800000E", "C4710000N00810000E", "C4720000N00820000E", "C0000000S00000000W"},
       {wkTakeoffEC, wkStartEC, wkTurnpointEC, wkGoalEC, wkLandingEC},
       47 + 20.0 / 60},
  };
  for (const auto &c : cases) {
    std::vector<std::string> lines = {"HFTZNTIMEZONE:0"};
    lines.insert(lines.end(), c.cLines.begin(), c.cLines.end());
    lines.push_back("LXXX comment");
    for (int i = 0; i < 6; ++i) lines.push_back(Fix(36000 + i, 47.2, 8.2, 'A', 1000 + i, 1000));
    flDataT f;
    IgcDataCT(Join(lines)).FillFlData(f);
    ASSERT_EQ(f.WPCnt(), c.kinds.size()) << c.what;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(f.WP()[i].wpKind, c.kinds[i]) << c.what << " " << i;
    EXPECT_NEAR(f.WP()[3].wpLat, c.goalLat, 1e-9) << c.what;
    EXPECT_NEAR(f.WP()[2].wpLat, 47 + 10.0 / 60, 1e-9) << c.what << ": the turnpoint";
    EXPECT_EQ(f.flTaNr, ttOlcEC) << c.what;
    EXPECT_EQ(f.WP()[0].wpLat, 47.2) << "take-off at the take-off sample";
    EXPECT_EQ(f.WP()[4].wpTime, 5) << "landing at the last sample";
  }
}

// Only 0/0 is no position: a point on the prime meridian or on the equator
// is a task point, declared or not.
TEST(IgcRecords, PointsOnTheMeridianOrTheEquatorAreTaskPoints) {
  const struct {
    const char *what;
    std::vector<std::string> cLines;
  } cases[] = {
      {"declared", {"C010914100000000000000003", "C5130000N00000000E", "C0000000N03000000E", "C4720000N00820000E",
                    "C0000000N00000000ELANDING"}},
      {"without declaration", {"C5130000N00000000E", "C0000000N03000000E", "C4720000N00820000E", "C0000000N00000000E"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = {"HFTZNTIMEZONE:0"};
    lines.insert(lines.end(), c.cLines.begin(), c.cLines.end());
    for (int i = 0; i < 6; ++i) lines.push_back(Fix(36000 + i, 47.2, 8.2, 'A', 1000 + i, 1000));
    flDataT f;
    IgcDataCT(Join(lines)).FillFlData(f);
    ASSERT_EQ(f.WPCnt(), 5);
    EXPECT_EQ(f.WP()[1].wpKind, wkStartEC);
    EXPECT_NEAR(f.WP()[1].wpLat, 51.5, 1e-9);
    EXPECT_EQ(f.WP()[1].wpLon, 0);
    EXPECT_EQ(f.WP()[2].wpKind, wkTurnpointEC);
    EXPECT_EQ(f.WP()[2].wpLat, 0);
    EXPECT_NEAR(f.WP()[2].wpLon, 30, 1e-9);
    EXPECT_EQ(f.WP()[3].wpKind, wkGoalEC);
    EXPECT_NEAR(f.WP()[3].wpLat, 47 + 20.0 / 60, 1e-9);
  }
}

TEST(IgcRecords, TaskTypesByPointCount) {
  const std::pair<int, int> cases[] = {{2, ttNoneEC}, {3, ttOutReturnEC}, {4, ttFaiTriangleEC}, {5, ttOlcEC}, {9, ttOlcEC}};
  for (auto [count, type] : cases) {
    flDataT f;
    f.SetValCnt(3);
    f.SetWPCnt(static_cast<std::uint16_t>(count));
    EXPECT_TRUE(SetTaskTimes(f));
    EXPECT_EQ(f.flTaNr, type) << count;
  }
  flDataT none;
  none.flTaNr = 99;
  SetTaskTimes(none);
  EXPECT_EQ(none.flTaNr, 99) << "nothing without waypoints";
}

TEST(IgcRecords, NearestFixGivesTheTurnpointTime) {
  flDataT f;
  f.SetValCnt(5);
  f.flRStart = 100;
  f.flSTime = 110;
  const double lats[] = {0, 1, 2, 1, 0};
  for (int i = 0; i < 5; ++i) f.Track()[i] = {i * 10, 0, lats[i]};
  f.SetWPCnt(4);
  f.WP()[1].wpLat = 0.9;  // nearest: fix 1 (searched from fix 0)
  f.WP()[2].wpLat = 0.1;  // nearest from fix 1 on: fix 4
  f.LdIdx = 4;
  SetTaskTimes(f);
  EXPECT_EQ(f.WP()[1].wpTime, 10 - 10);
  EXPECT_EQ(f.WP()[2].wpTime, 40 - 10);
  EXPECT_EQ(f.WP()[3].wpTime, 40);
}

TEST(IgcRecords, StartEventAndPilotEvents) {
  std::vector<std::string> lines = {"HFTZNTIMEZONE:0"};
  for (int i = 0; i < 8; ++i) {
    lines.push_back(Fix(36000 + 2 * i, 47, 8, 'A', 1000 + i, 1000));
    if (i == 2) lines.push_back("E100005STA");
    if (i == 4) lines.push_back("E100009PEVpilot event");
  }
  lines.push_back("E100030PEVafter the last fix");
  lines.push_back("E100010XYZignored");
  flDataT f;
  IgcDataCT(Join(lines)).FillFlData(f);
  EXPECT_EQ(f.flSTime, 36005);
  EXPECT_EQ(f.TOIdx, 3);
  EXPECT_EQ(f.flFlags & 1, 1);
  EXPECT_EQ(f.flRStart, 36005 - 3 * 2);
  ASSERT_EQ(f.mrkCnt(), 3);
  EXPECT_EQ(int{f.Mark()[0].mkIndex}, 4);
  EXPECT_EQ(f.Mark()[0].mkFlags, mfStart);
  EXPECT_EQ(int{f.Mark()[1].mkIndex}, 6);
  EXPECT_EQ(f.Mark()[1].mkFlags, mfEvent);
  EXPECT_EQ(int{f.Mark()[2].mkIndex}, 7) << "an event after the last fix marks the last sample";
}

TEST(IgcRecords, InstrumentSerialFromTheARecord) {
  const std::pair<const char *, int> cases[] = {
      {"AVOVU 4711 FLIGHT", 4711}, {"ATRM12345", 12345},  {"AXVLabcdefg12345", 12345},
      {"AXXXDORvex 815", 815},     {"AXCT1Z9", 1 * 1225 + 35 * 35 + 9}, {"AXCTab8", 8},
  };
  for (auto [a, serial] : cases) {
    std::vector<std::string> lines = Climb();
    lines[0] = a;
    flDataT f;
    IgcDataCT(Join(lines)).FillFlData(f);
    EXPECT_EQ(f.flInst, serial) << a;
  }
  std::vector<std::string> lines = Climb();
  lines.push_back("HFPRSPRESSUREALTSENSOR: Velmar L060 S/N 01234");
  flDataT f;
  IgcDataCT(Join(lines)).FillFlData(f);
  EXPECT_EQ(f.flInst, 1234);
}

// A file holds one log: an A record or a date record after a fix begins a
// second log (two files joined, a logger that appends its next flight),
// and the flight is the first log's: its fixes, instrument, task and
// events, none of the second's, whose earlier time of day would otherwise
// be read as the next day's. Other records after the fixes do not end it.
TEST(IgcRecords, AFileHoldsOneLog) {
  const std::vector<std::string> first = Climb(8);
  std::vector<std::string> second = {"AXYZ777", "HFDTE020914", "HFTZNTIMEZONE:0", "C02091410000000000000000002",
                                     "C4600000N00700000E", "C4610000N00710000E", "E110002STA"};
  for (int i = 0; i < 30; ++i) second.push_back(Fix(39600 + i, 46.0 + i * 0.001, 7.0, 'A', 2000 + 5 * i, 2100));
  auto from = [&](std::size_t line) { return std::vector<std::string>(second.begin() + static_cast<std::ptrdiff_t>(line), second.end()); };
  const struct {
    const char *what;
    std::vector<std::string> after;  // the lines after the first log's fixes
    int fixes;
  } rows[] = {
      {"a second log", second, 8},
      {"a second log whose A record is lost", from(1), 8},
      {"a second log from its date record in the long form", [&] { auto v = from(1); v[0] = "HFDTEDATE:020914,01"; return v; }(), 8},
      {"a second log from an old date record", [&] { auto v = from(1); v[0] = "HPDTE020914"; return v; }(), 8},
      {"an A record alone", {"AXYZ777", Fix(43300, 47.0, 8.0, 'A', 1500, 1600)}, 8},
      // Not the start of a log: the fixes after them are the first log's.
      {"a pilot header", {"HFPLTPILOT:Anna Muster", Fix(43208, 47.0, 8.0, 'A', 1008, 1108)}, 9},
      {"a site whose name holds DTE", {"HOSITSite:STADTENDE", Fix(43208, 47.0, 8.0, 'A', 1008, 1108)}, 9},
  };
  IgcDataCT alone(Join(first));
  flDataT want;
  alone.FillFlData(want);
  ASSERT_EQ(want.flInst, 1);
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<std::string> lines = first;
    lines.insert(lines.end(), r.after.begin(), r.after.end());
    IgcDataCT igc(Join(lines));
    EXPECT_EQ(igc.FixCount(), r.fixes);
    EXPECT_EQ(igc.Lines.size(), lines.size()) << "the text keeps every line";
    if (r.fixes != 8) continue;
    EXPECT_EQ(igc.Header.drDate, alone.Header.drDate);
    EXPECT_EQ(igc.Header.drDuration, 7);
    EXPECT_EQ(igc.Header.drAltMax, alone.Header.drAltMax);
    flDataT f;
    igc.FillFlData(f);
    EXPECT_EQ(f.flInst, 1);
    EXPECT_EQ(f.flSTime, want.flSTime);
    EXPECT_EQ(f.WPCnt(), 0);
    EXPECT_EQ(f.mrkCnt(), 0);
    EXPECT_TRUE(std::ranges::equal(f.Alti(), want.Alti()));
    ASSERT_EQ(f.Track().size(), want.Track().size());
    EXPECT_EQ(f.Track().back().trLat, want.Track().back().trLat);
  }
}

// A log ends only where another begins (the cases the contest tool's
// reader is tested with): date records written late, again or at midnight
// are part of the log and date it no other day; an A record, or a date
// record of another date whose fixes do not go on from the log's, ends it.
// The text keeps every line.
TEST(IgcRecords, ALogEndsOnlyWhereAnotherBegins) {
  for (const qbtest::LogEndCaseT &c : qbtest::LogEndCases()) {
    SCOPED_TRACE(c.name);
    IgcDataCT igc(Join(c.lines));
    EXPECT_EQ(igc.FixCount(), c.fixes);
    char date[16];
    std::snprintf(date, sizeof date, "%04d.%02d.%02d", c.year, c.month, c.day);
    EXPECT_EQ(igc.Header.drDate, date);
    EXPECT_EQ(igc.Header.drStart, 86395);
    EXPECT_EQ(igc.Header.drDuration, c.duration);
    EXPECT_EQ(igc.Lines.size(), c.lines.size());
  }
}

// A text without a fix the reader counts is refused naming the first B
// record it refused and why, with its line; without one, the text as a
// whole. A box tells it in the program's language: the file, why, and the
// line with its number.
TEST(IgcConvert, ARefusalNamesTheFirstRecordRefused) {
  const qbtest::ScopedShippedLanguage german("QBWResGE.lng");
  const std::string fix = Fix(43200, 47.0, 8.0, 'A', 1000, 1100);
  const struct {
    const char *what;
    std::vector<std::string> lines;
    std::size_t line;  // 1-based; 0: the whole text
    const char *reason;
    const char *shown;      // the reason in German
    std::string shownLine;  // the line in the box; empty: the line as written
  } rows[] = {
      {"headers alone", {"AXYZ001", "HFDTE010914"}, 0, "the text holds no fix (B record)",
       "Die Datei enthält keinen Fix (B-Datensatz)."},
      {"a fix without GPS", {"HFDTE010914", std::string(fix).replace(24, 1, "V")}, 2,
       "no usable fix: the fix has no GPS position (validity \"V\")",
       "Kein B-Datensatz enthält einen brauchbaren Fix: der erste hat keine GPS-Position (Gültigkeit \"V\")."},
      {"a validity X", {"HFDTE010914", "HFPLTPILOT:A", std::string(fix).replace(24, 1, "X")}, 3,
       "no usable fix: the validity of the B record (column 25) is neither \"A\" nor \"V\"",
       "Kein B-Datensatz enthält einen brauchbaren Fix: die Gültigkeit des ersten (Spalte 25) ist weder \"A\" noch "
       "\"V\"."},
      {"a hemisphere X", {"HFDTE010914", std::string(fix).replace(14, 1, "X")}, 2,
       "no usable fix: the time or position of the B record is no valid one",
       "Kein B-Datensatz enthält einen brauchbaren Fix: Zeit oder Position des ersten sind ungültig."},
      {"a cut record", {"HFDTE010914", fix.substr(0, 30)}, 2,
       "no usable fix: the B record ends after 30 of the 35 characters of a fix",
       "Kein B-Datensatz enthält einen brauchbaren Fix: der erste endet nach 30 der 35 Zeichen eines Fixes."},
      {"a cut record with blanks after it", {"HFDTE010914", fix.substr(0, 12) + "   "}, 2,
       "no usable fix: the B record ends after 12 of the 35 characters of a fix",
       "Kein B-Datensatz enthält einen brauchbaren Fix: der erste endet nach 12 der 35 Zeichen eines Fixes."},
      // Bytes of a file that is no text: read as Latin-1 as every IGC line,
      // the control characters among them replaced. Read as UTF-8, the
      // first three after the "`" would make one Chinese character.
      {"a record of binary bytes", {"HFDTE010914", std::string("B`\xE4\xB3\x8B\x85\0\xFF" "1", 9)}, 2,
       "no usable fix: the B record ends after 9 of the 35 characters of a fix",
       "Kein B-Datensatz enthält einen brauchbaren Fix: der erste endet nach 9 der 35 Zeichen eines Fixes.",
       "B`\u00E4\u00B3\uFFFD\uFFFD\u2400\u00FF" "1"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    IgcDataCT igc(Join(r.lines));
    igc.FileName = "log.igc";
    try {
      igc.RequireFix();
      ADD_FAILURE() << "not refused";
    } catch (const EIgcError &e) {
      EXPECT_EQ(e.Source(), "log.igc");
      EXPECT_EQ(e.Line(), r.line);
      EXPECT_EQ(e.Reason(), r.reason);
      const std::string shownLine =
          !r.shownLine.empty() ? r.shownLine : r.line > 0 ? r.lines[r.line - 1] : std::string();
      if (r.line > 0 && r.shownLine.empty()) {
        EXPECT_EQ(e.RawLine(), r.lines[r.line - 1]);
      }
      EXPECT_EQ(FindInvalidUtf8(e.RawLine()), std::string_view::npos) << "the line is held as UTF-8";
      EXPECT_EQ(ParseErrorText(e), std::string("Die Datei 'log.igc' kann nicht gelesen werden.\n") + r.shown +
                                       (r.line > 0 ? "\nZeile " + std::to_string(r.line) + ": " + shownLine
                                                   : std::string()));
    }
    flDataT f;
    EXPECT_THROW(igc.FillFlData(f), EIgcError);
  }
  IgcDataCT read(Join(Climb()));
  EXPECT_NO_THROW(read.RequireFix());
}

TEST(IgcRecords, BacktrackDeclarationLosesTwoColumns) {
  std::vector<std::string> lines = {"AVOVU 1 Backtrack", "HFTZNTIMEZONE:0", "C01091410000000000000000002",
                                    "C4700000N00800000E", "C4710000N00810000E"};
  for (int i = 0; i < 5; ++i) lines.push_back(Fix(36000 + i, 47, 8, 'A', 1000 + i, 1000));
  flDataT f;
  IgcDataCT(Join(lines)).FillFlData(f);
  EXPECT_EQ(f.WPCnt(), 4);
}

TEST(IgcConvert, TextWithoutFixIsRefused) {
  for (const std::string &text : {std::string(), Join({"AXYZ", "HFDTE010914"}), Join({Fix(36000, 47, 8, 'V', 0, 0)}),
                                 std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)}) {
    IgcDataCT igc(text);
    flDataT f;
    f.flDate = "kept";
    EXPECT_THROW(igc.FillFlData(f), EIgcError);
    EXPECT_EQ(f.flDate, "kept");
  }
}

TEST(IgcConvert, FewerThanFiveFixesGiveNoRecordMode) {
  flDataT f;
  IgcDataCT(Join(Climb(4))).FillFlData(f);
  EXPECT_EQ(f.RecMode(), rmNoneEC);
  EXPECT_EQ(f.flRTime, 3);
}

TEST(IgcConvert, GarbageFixesAreReadWithoutOverrun) {
  std::vector<std::string> lines = Climb(6);
  lines.push_back("B123456789012345678901234567890123456789");
  lines.push_back("Bxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
  lines.push_back("B1200104700000N00800000EA-9999999999");
  lines.push_back("I99");  // an extension list that ends early
  lines.push_back("C");
  lines.push_back("E1");
  flDataT f;
  IgcDataCT igc(Join(lines));
  EXPECT_EQ(igc.FixCount(), 7) << "the two records whose position is no number are no fixes";
  igc.FillFlData(f);
  ASSERT_GT(f.ValCnt(), 0);
  for (std::size_t i = 1; i < f.Track().size(); ++i) EXPECT_GE(f.Track()[i].trTime, f.Track()[i - 1].trTime);
}

// A B record whose time or position is not all digits, or out of range, or
// whose validity is neither "A" nor "V", is no fix: dropped like a record
// the log never had, never read as 0:00:00 or 0/0 (which made a 12-hour
// recording of a 20-minute one), taken at 95 degrees north nor at altitude
// 0. Put between two fixes of a clean log it changes nothing; in place of
// one fix the log keeps its interval, duration and track.
TEST(IgcConvert, GarbledRecordIsNoFix) {
  std::vector<std::string> clean = {"AXYZ001", "HFDTE010914", "HFTZNTIMEZONE:0"};
  for (int i = 0; i < 600; ++i)
    clean.push_back(Fix(36000 + 2 * i, 47 + i * 0.01 / 60, 8 + i * 0.005 / 60, 'A', 1000 + i % 37, 1100 + i % 41));
  constexpr std::size_t kAt = 3 + 300;  // the line of fix 300
  auto edited = [&](std::size_t pos, const std::string &with) {
    return std::string(clean[kAt]).replace(pos, with.size(), with);
  };
  const struct {
    const char *what;
    std::string record;
  } rows[] = {
      {"every character unreadable", "B" + std::string(34, '?')},
      {"a letter in the time", edited(3, "a")},
      {"a letter in the latitude", edited(9, "x")},
      {"a NUL byte in the longitude", edited(18, std::string(1, '\0'))},
      {"latitude 95", edited(7, "9500000")},
      {"longitude 200", edited(15, "20000000")},
      {"longitude with a sign", edited(15, "-9360000")},
      {"minutes 60 in the time", edited(3, "60")},
      {"hours 24", edited(1, "24")},
      {"minutes 60 in the latitude", edited(9, "60000")},
      {"minutes 60 in the longitude", edited(18, "60000")},
      {"hemisphere letter X", edited(14, "X")},
      {"validity X", edited(24, "X")},
      {"validity 0 of a field that slipped", edited(24, "0")},
      {"validity a in lower case", edited(24, "a")},
  };
  IgcDataCT reference(Join(clean));
  flDataT want;
  reference.FillFlData(want);
  ASSERT_EQ(reference.Header.drRecInt, 2);
  ASSERT_EQ(reference.Header.drDuration, 1198);
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(r.record.size(), clean[kAt].size());
    std::vector<std::string> extra = clean, instead = clean;
    extra.insert(extra.begin() + kAt + 1, r.record);
    instead[kAt] = r.record;

    IgcDataCT withExtra(Join(extra));
    EXPECT_EQ(withExtra.FixCount(), 600);
    flDataT f;
    withExtra.FillFlData(f);
    ASSERT_EQ(f.ValCnt(), want.ValCnt());
    for (int i = 0; i < f.ValCnt(); ++i) {
      ASSERT_EQ(f.Track()[i].trTime, want.Track()[i].trTime) << i;
      ASSERT_EQ(f.Track()[i].trLat, want.Track()[i].trLat) << i;
      ASSERT_EQ(f.Track()[i].trLon, want.Track()[i].trLon) << i;
      ASSERT_EQ(f.Alti()[i], want.Alti()[i]) << i;
      ASSERT_EQ(f.Speed()[i], want.Speed()[i]) << i;
    }

    IgcDataCT withoutFix(Join(instead));
    EXPECT_EQ(withoutFix.FixCount(), 599);
    EXPECT_EQ(withoutFix.Header.drRecInt, 2);
    EXPECT_EQ(withoutFix.Header.drDuration, 1198);
    flDataT g;
    withoutFix.FillFlData(g);
    EXPECT_EQ(g.flRTime, 1198);
    ASSERT_EQ(g.ValCnt(), want.ValCnt());
    for (int i = 0; i < g.ValCnt(); ++i) {
      // Within some 50 m: the samples before the take-off (sample 1 here)
      // stand at its place.
      ASSERT_EQ(g.Track()[i].trTime, 2 * i) << i;
      ASSERT_NEAR(g.Track()[i].trLat, want.Track()[i].trLat, 5e-4) << i;
      ASSERT_NEAR(g.Track()[i].trLon, want.Track()[i].trLon, 5e-4) << i;
    }
  }
}

// Altitude columns that are not five plain digits read as any number does:
// a sign, leading blanks, and the digits before anything else.
TEST(IgcConvert, AltitudeColumnsReadAsNumbers) {
  const struct {
    const char *columns;
    std::int16_t altitude;
  } cases[] = {{"01234", 1234}, {"-0012", -12}, {"+0077", 77}, {" 0123", 123},
               {"  -45", -45},  {"12x45", 12},  {"x1234", 0}};
  for (const auto &c : cases) {
    std::vector<std::string> lines = {"AXYZ001", "HFDTE010914", "HFTZNTIMEZONE:0"};
    for (int i = 0; i < 5; ++i) lines.push_back(Fix(43200 + i, 47.0, 8.0, 'A', 1000, 1100));
    lines.back().replace(25, 5, c.columns);  // pressure altitude, columns 26-30
    lines.back().replace(30, 5, c.columns);  // GPS altitude, columns 31-35
    IgcDataCT igc(Join(lines));
    flDataT f;
    igc.FillFlData(f);
    ASSERT_EQ(f.ValCnt(), 5) << c.columns;
    EXPECT_EQ(f.Alti()[4], c.altitude) << c.columns;
    EXPECT_EQ(f.ExtData(0).Values()[4], c.altitude) << c.columns << ": GPS altitude";
  }
}

// Every prefix of a text with every record kind is read or refused, never
// read past its end.
TEST(IgcConvert, EveryTruncatedTextIsReadOrRefused) {
  std::vector<std::string> lines = {"AVOVU 12 Backtrack", "HFDTE010914", "HFTZNTIMEZONE:-3:30", "I023638OAT3941TAS",
                                    "C01091410000000000000000002", "C4700000N00800000E", "C4710000S00810000W"};
  const char valid[] = "AAVVAAAA";
  for (int i = 0; i < 8; ++i) {
    lines.push_back(Fix(36000 + 3 * i + i % 2, 47 + i * 0.01 / 60, 8, valid[i], 1000 + 2 * i, 1100, "021" + std::to_string(100 + i)));
    if (i == 3) lines.push_back("E100010STA");
  }
  lines.push_back("E100030PEV");
  const std::string text = Join(lines);
  int read = 0;
  for (std::size_t len = 0; len <= text.size(); ++len) {
    IgcDataCT igc(std::string_view(text).substr(0, len));
    flDataT f;
    try {
      igc.FillFlData(f);
      ++read;
      ASSERT_EQ(f.Track().size(), static_cast<std::size_t>(f.ValCnt())) << len;
      for (const auto &m : f.Mark()) ASSERT_LE(int{m.mkIndex}, std::max(f.ValCnt() - 1, 0)) << len;
    } catch (const EIgcError &) {
      ASSERT_EQ(igc.FixCount(), 0) << len;
    }
  }
  EXPECT_GT(read, 0);
}

// A download that ends inside the last B record: the cut record is no fix,
// neither in the flight list nor in the flight (no sample at 0/0 with
// altitude 0, no second too many).
TEST(IgcConvert, CutLastFixIsNoSample) {
  const std::vector<std::string> complete = Climb(5);
  const std::string last = Fix(43205, 47.0001, 8.0001, 'A', 1005, 1105, "123");
  const std::string tails[] = {"", std::string(5, '\0'), "\r\n", std::string(7, ' ')};
  for (std::size_t cut : {1, 7, 24, 25, 30, 34}) {
    for (const std::string &tail : tails) {
      const std::string text = Join(complete) + last.substr(0, cut) + tail;
      IgcDataCT igc(text);
      EXPECT_EQ(igc.FixCount(), 5) << cut;
      EXPECT_EQ(igc.Header.drDuration, 4) << cut;
      flDataT f;
      igc.FillFlData(f);
      ASSERT_EQ(f.ValCnt(), 5) << cut;
      EXPECT_EQ(f.flRTime, 4) << cut;
      for (const auto &fix : f.Track()) {
        const double lat = fix.trLat, lon = fix.trLon;
        EXPECT_FALSE(lat == 0 && lon == 0) << cut;
      }
      for (std::int16_t alt : f.Alti()) EXPECT_GE(alt, 1000) << cut;
    }
  }
  // Cut at the GPS altitude or later, the fix is there.
  IgcDataCT whole(Join(complete) + last.substr(0, 35));
  EXPECT_EQ(whole.FixCount(), 6);
}

// A logger left running for 19.4 hours at 1 s: stored on the finest grid
// that holds it, 2 s, with a pilot event near the end at its time.
TEST(IgcConvert, MoreThan65535Fixes) {
  std::string text = "HFDTE010914\r\nHFTZNTIMEZONE:0\r\n";
  const int n = 70000;
  for (int i = 0; i < n; ++i) {
    text += Fix(i, 47, 8, 'A', 1000 + i % 100, 1000) + "\r\n";
    if (i == 67998) text += "E" + Fix(67999, 0, 0, 'A', 0, 0).substr(1, 6) + "PEV\r\n";
  }
  IgcDataCT igc(text);
  EXPECT_EQ(igc.FixCount(), n);
  EXPECT_EQ(igc.Header.drLast, 65535);
  EXPECT_EQ(igc.Header.drRecInt, 2);
  flDataT f;
  igc.FillFlData(f);
  ASSERT_EQ(f.ValCnt(), n / 2);
  EXPECT_EQ(f.Track()[n / 2 - 1].trTime, n - 2);
  EXPECT_EQ(f.LdIdx, n / 2 - 1);
  ASSERT_EQ(f.mrkCnt(), 1);
  EXPECT_EQ(f.Mark()[0].mkIndex, 34000) << "the event after fix 67998 marks the sample of fix 68000";
  EXPECT_NO_THROW(FlightDataToBlob(f));
}

TEST(IgcBusy, IndicatorRunsThroughTheStagesAndEnds) {
  igctest::StageRecorder op;
  std::vector<int> &stages = op.stages;
  flDataT f;
  IgcDataCT(Join(Climb())).FillFlData(f, op);
  EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(op.ProgressMax(), 5);
  EXPECT_EQ(op.Text().back(), '5') << op.Text();
  stages.clear();
  IgcDataCT(Join(Climb(3))).FillFlData(f, op);
  EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 0}));

  // A step that fails ends the indicator too.
  stages.clear();
  ScopedHooks hooks(igctest::ClaimHook([](flDataT &, const std::filesystem::path &) -> bool {
    throw std::runtime_error("claim file broken");
  }));
  qbtest::TempDir dir;
  std::ofstream(dir / "flight.olc") << "claim";
  IgcDataCT igc(Join(Climb()));
  igc.FileName = (dir / "flight.igc").string();
  flDataT g;
  EXPECT_THROW(igc.FillFlData(g, op), std::runtime_error);
  EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 0}));
}

TEST(IgcClaim, ClaimFileReplacesTheTaskTimes) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "qb_igc_claim_test";
  std::filesystem::create_directories(dir);
  std::vector<std::string> lines = Climb();
  lines.insert(lines.begin() + 3, {"C4700000N00800000E", "C4710000N00810000E"});
  int claims = 0;
  ScopedHooks hooks(igctest::ClaimHook([&](flDataT &f, const std::filesystem::path &p) {
    ++claims;
    EXPECT_EQ(p, dir / "flight.olc");
    return true;
  }));
  auto read = [&] {
    flDataT f;
    IgcDataCT igc(Join(lines));
    igc.FileName = (dir / "flight.igc").string();
    igc.FillFlData(f);
    return f.flTaNr;
  };
  EXPECT_EQ(read(), ttFaiTriangleEC) << "no claim file: the declared task";
  EXPECT_EQ(claims, 0);
  { std::ofstream(dir / "flight.olc") << "http://example.invalid/claim?w0bh=N\n"; }
  EXPECT_EQ(read(), ttNoneEC);
  EXPECT_EQ(claims, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// An operation that passes everything on to a recorder the test keeps.
class ForwardingOperation : public OperationIntf {
 public:
  explicit ForwardingOperation(std::shared_ptr<igctest::StageRecorder> to) : to_(std::move(to)) {}
  void SetText(const std::string &text) override { to_->SetText(text); }
  void SetProgressMax(int max) override { to_->SetProgressMax(max); }
  void SetProgress(int value) override { to_->SetProgress(value); }
  bool IsCancelled() const override { return false; }
  void ShowError(const std::string &text) override { to_->ShowError(text); }

 private:
  std::shared_ptr<igctest::StageRecorder> to_;
};

// A conversion whose caller gives no operation shows its steps through the
// busy hook (the main window's busy indicator in the program).
TEST(IgcHooks, ConversionWithoutOperationShowsItsStepsThroughTheBusyHook) {
  std::vector<std::string> lines = {"HFDTE010914", "HFTZNTIMEZONE:0"};
  for (int utc = 36000; utc < 36010; ++utc) lines.push_back(Fix(utc, 47, 8, 'A', 1000, 1100));
  auto recorder = std::make_shared<igctest::StageRecorder>();
  int made = 0;
  IgcHooksT hooks;
  hooks.Busy = [&] {
    ++made;
    return std::unique_ptr<OperationIntf>(new ForwardingOperation(recorder));
  };
  ScopedHooks scope(hooks);
  IgcDataCT igc(Join(lines));
  flDataT f;
  igc.FillFlData(f);
  EXPECT_EQ(f.ValCnt(), 10);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(recorder->stages, (std::vector<int>{1, 2, 3, 4, 5, 0}));
}

}  // namespace
