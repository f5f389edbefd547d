// Resampling of irregular fixes, the flight list and decoder of GPS
// instruments whose memory holds IGC text, and the short IGC file name.
#include <gtest/gtest.h>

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
    if (i == 300) lines.push_back("E" + Fix(utc0 + times[i], 0, 0, 'A', 0, 0).substr(1, 6) + "PEV");
  }
  return Join(lines);
}

TEST(IgcResample, IrregularFixesGoOntoTheRecordingGrid) {
  // 400 fixes 1 and 2 s apart, then 400 fixes 8 and 9 s apart: 3998 s in
  // 800 fixes, a record interval of 5 s.
  std::vector<int> times = {0};
  for (int i = 1; i < 800; ++i) times.push_back(times.back() + (i < 400 ? (i % 2 ? 1 : 2) : (i % 2 ? 8 : 9)));
  ASSERT_EQ(times.back(), 3998);
  IgcDataCT igc(StandingClimb(times));
  EXPECT_EQ(igc.Header.drRecInt, 5);
  EXPECT_EQ(igc.Header.drRegular, 0);
  flDataT f;
  igc.FillFlData(f);

  ASSERT_EQ(f.ValCnt(), 3998 / 5);
  for (int i = 0; i < f.ValCnt(); ++i) {
    ASSERT_EQ(f.Track()[i].trTime, 5 * i) << i;
    ASSERT_EQ(f.Alti()[i], 1000 + 5 * i) << i;
    ASSERT_EQ(f.Vario()[i], i == 0 ? 0 : 10) << "climb over the record interval, sample " << i;
    ASSERT_EQ(f.Speed()[i], 0) << i;
  }
  EXPECT_EQ(f.ExtData(0).Values()[100], 1500 + 500) << "GPS altitude channel resampled too";
  EXPECT_EQ(f.ExtData(0).Length(), f.ValCnt());
  EXPECT_EQ(f.Temp().size(), static_cast<std::size_t>(f.ValCnt()));

  // The event after fix 300 (453 s) stays at its time: sample 91, not 302.
  ASSERT_EQ(f.mrkCnt(), 1);
  EXPECT_EQ(int{f.Mark()[0].mkIndex}, 91);
  EXPECT_EQ(f.LdIdx, f.ValCnt() - 1);
}

TEST(IgcResample, SampleCountIsTheRecordingTimeDividedByTheInterval) {
  // 720 fixes 4 and 6 s apart, the last 9 s: 3599 s at 5 s.
  std::vector<int> times = {0};
  for (int i = 1; i < 720; ++i) times.push_back(times.back() + (i == 719 ? 9 : i % 2 ? 4 : 6));
  ASSERT_EQ(times.back(), 3599);
  flDataT f;
  IgcDataCT(StandingClimb(times)).FillFlData(f);
  ASSERT_EQ(f.ValCnt(), 719);
  EXPECT_EQ(f.Track()[718].trTime, 3590);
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

// An IGC text as a GPS instrument delivers it: LF line ends, no time zone.
const std::string kInstrumentText =
    Join({"AVOVU 4711", "HFDTE010914", Fix(36000, 47, 8, 'A', 1000, 1100), Fix(36001, 47, 8, 'A', 1001, 1100),
          Fix(36002, 47, 8, 'A', 1002, 1100), Fix(36003, 47, 8, 'A', 1003, 1100), Fix(36004, 47, 8, 'A', 1004, 1100)},
         "\n");

instMemRecT Image(std::uint8_t type, const std::string &text) {
  instMemRecT rec;
  rec.imType = type;
  rec.SetText(text);
  return rec;
}

TEST(IgcFlightDir, ListsTheTypesThatHoldIgcText) {
  const std::vector<int> listed = {8, 9, 12, 13, 14, 18, 19, 20, 21, 22, 25};
  for (int type = 0; type <= 31; ++type) {
    instMemRecT rec = Image(static_cast<std::uint8_t>(type), kInstrumentText);
    flDirListT dir;
    for (auto &e : dir) e.drStart = 99;
    bool isListed = std::find(listed.begin(), listed.end(), type) != listed.end();
    EXPECT_EQ(ReadIgcFlightDir(rec, dir), isListed ? 1 : 0) << type;
    for (std::size_t i = 1; i < dir.size(); ++i) ASSERT_EQ(dir[i].drStart, 0) << "entries zero-filled, type " << type;
    if (!isListed) {
      EXPECT_EQ(dir[0].drStart, 0);
      EXPECT_EQ(rec.Used(), kInstrumentText.size()) << "image untouched, type " << type;
    }
  }
}

TEST(IgcFlightDir, NormalisesTheTextAndFillsTheFirstEntry) {
  instMemRecT rec = Image(8, kInstrumentText);
  flDirListT dir;
  ASSERT_EQ(ReadIgcFlightDir(rec, dir), 1);
  const std::string expected = Join({"AVOVU 4711", "HPTZNUTCOFFSET:0:00", "HFDTE010914", Fix(36000, 47, 8, 'A', 1000, 1100),
                                     Fix(36001, 47, 8, 'A', 1001, 1100), Fix(36002, 47, 8, 'A', 1002, 1100),
                                     Fix(36003, 47, 8, 'A', 1003, 1100), Fix(36004, 47, 8, 'A', 1004, 1100)});
  EXPECT_EQ(std::string(rec.UsedText()), expected);
  EXPECT_GT(rec.Used(), kInstrumentText.size());
  EXPECT_EQ(rec.Size(), expected.size() + 1);
  EXPECT_EQ(rec.Data()[rec.Used()], 0);
  EXPECT_EQ(dir[0].drDate, "2014.09.01");
  EXPECT_EQ(dir[0].drStart, 36000);
  EXPECT_EQ(dir[0].drDuration, 4);
  EXPECT_EQ(dir[0].drLast, 4);
  EXPECT_EQ(dir[0].drRecMode, rmAltiSpeedEC);

  flDataT f;
  DecodeIgcFlight(rec, f, "");
  EXPECT_EQ(f.ValCnt(), 5);
  EXPECT_EQ(f.flInst, 4711);
}

TEST(IgcFlightDir, DecoderTypesAndEmptyImages) {
  flDataT f;
  DecodeIgcFlight(Image(23, kInstrumentText), f, "");
  EXPECT_EQ(f.ValCnt(), 5) << "type 23 has no IGC flight list but its flights are IGC text";
  flDataT untouched;
  DecodeIgcFlight(Image(7, kInstrumentText), untouched, "");
  DecodeIgcFlight(Image(8, ""), untouched, "");
  EXPECT_EQ(untouched.ValCnt(), 0);
  EXPECT_TRUE(untouched.flDate.empty());

  instMemRecT empty;
  empty.imType = 12;
  flDirListT dir;
  EXPECT_EQ(ReadIgcFlightDir(empty, dir), 0);
}

TEST(IgcFlightDir, TextWithoutFixIsRefusedAndKept) {
  const std::string text = "AVOVU 1\r\nHFDTE010914\r\n";
  instMemRecT rec = Image(12, text);
  const std::string before(rec.UsedText());
  flDirListT dir;
  EXPECT_THROW(ReadIgcFlightDir(rec, dir), EIgcError);
  EXPECT_EQ(std::string(rec.UsedText()), before);
  EXPECT_EQ(rec.Used(), text.size());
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
