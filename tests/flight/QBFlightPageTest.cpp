/*
 * Checks how a flight's recorded values become the page's texts and caption, how text typed into
 * one page edit is read back into the flight, and how moving the start time moves the recording
 * start. The fixture resets the units and loads the English language module before every test, so
 * the expected texts depend on that file. The parameterised read test then sets the altitude and
 * climb units of its row before calling ReadPageEdit.
 */
#include "flight/QBFlightPage.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/langmod/LangModule.h"
#include "support/DisplaySettingsGuard.h"
#include "support/TestSupport.h"

namespace {

class FlightPage : public ::testing::Test {
 protected:
  // Runs before each test of this fixture and of FlightPageRead, which derives from it. The
  // assertion stops the test with the loader's error text when the module file does not load.
  void SetUp() override {
    Units() = qbUnitsT{};
    LangLoadErrorT err;
    SetPrimaryLangModule(LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / "QBWResEN.lng", &err));
    ASSERT_NE(PrimaryLangModule(), nullptr) << err.text;
  }
  DisplaySettingsGuard settings_;
};

// Each pair of extremes is shown by the larger one: 42 over 30 gives 4.2 m/s, -50 below -31 gives
// -5.0 m/s, and 2100 over 2000 gives 2100 m.
TEST_F(FlightPage, ValueTextsTakeTheLargerExtremesAndHideZeros) {
  flDataT f;
  f.flNum = 12;
  f.flDate = "2024.07.14";
  f.flSTime = 23 * 3600 + 30 * 60;
  f.flTime = 3600;
  f.flVMax = 30;
  f.VarioMax = 42;
  f.flVMin = -50;
  f.VarioMin = -31;
  f.flAMax = 2100;
  f.AltMax = 2000;
  f.TOElev = 2336;
  f.flDist = 42000;
  f.flTaFact = 150;
  const flPageTextsT t = FlightPageTexts(f);
  EXPECT_EQ(t.num, "12");
  EXPECT_EQ(t.date, "14.07.24");
  EXPECT_EQ(t.sTime, "23:30:00");
  // A start at 23:30:00 plus a flight of one hour lands at 0:30:00 on the next day, which the
  // landing text marks with +1.
  EXPECT_EQ(t.lTime, "0:30:00+1");
  EXPECT_EQ(t.time, "1:00:00");
  EXPECT_EQ(t.vMax, "4.2 m/s");
  EXPECT_EQ(t.vMin, "-5.0 m/s");
  EXPECT_EQ(t.aMax, "2100 m");
  EXPECT_EQ(t.aRaise, "");  // highest point below the take-off
  EXPECT_EQ(t.aDiff, "");
  EXPECT_EQ(t.dist, "42.0 km");
  // 42000 m flown in 3600 s gives 42.0 km/h.
  EXPECT_EQ(t.speed, "42.0 km/h");
  EXPECT_EQ(t.aCorr, "");  // no samples
  // A factor of 150 reads 1.50, and 42.0 km times 1.50 gives the 63.00 points.
  EXPECT_EQ(t.factor, "1.50");
  EXPECT_EQ(t.points, "63.00");

  // With no flight time, the landing time and the speed turn empty. The altitude recording with
  // samples now makes the altitude correction show, formatted as AltiCorrToStr formats the offset
  // and drift.
  f.flTime = 0;
  f.SetRecMode(rmAltiEC);
  f.SetValCnt(10);
  f.RecInt = 2;
  f.AltOffset = -100;
  f.AltDrift = 0.086;
  const flPageTextsT u = FlightPageTexts(f);
  EXPECT_EQ(u.lTime, "");
  EXPECT_EQ(u.speed, "");
  EXPECT_EQ(u.aCorr, AltiCorrToStr(-100, 2.58));
}

// Only the pieces are searched, not their order: the number 7, the date in day.month.year form and
// the recording start 9:00:05. No '%' may remain in the caption.
TEST_F(FlightPage, CaptionNamesNumberDateAndRecordingStart) {
  flDataT f;
  f.flNum = 7;
  f.flDate = "2024.07.14";
  f.flRStart = 9 * 3600 + 5;
  const std::string caption = FlightCaption(f);
  EXPECT_NE(caption.find("7"), std::string::npos) << caption;
  EXPECT_NE(caption.find("14.07.24"), std::string::npos) << caption;
  EXPECT_NE(caption.find("9:00:05"), std::string::npos) << caption;
  EXPECT_EQ(caption.find('%'), std::string::npos) << caption;
}

// One typed text into one edit: the value afterwards, or the old value
// when the text does not read.
struct ReadRowT {
  const char *name;
  flPageEditET edit;
  const char *text;
  bool reads;
  // The expected values of the flight after the read, in the order the test compares them.
  std::int32_t num, sTime, time, vMax, vMin, aMax, factor;
  const char *date;
  // Written into Units() before the read, so the row's text is read in that unit: altitude unit 1
  // turns 3281 ft into 1000 m, and climb unit 1 turns 492 into 25.
  std::uint8_t altiUnit = 0, varioUnit = 0;
  // The time of a waypoint between take-off (time 1) and landing; 0: the
  // flight has none.
  std::int32_t turnpointTime = 0;
};
// Prints only the row's name, so a failing row is named in gtest's messages.
std::ostream &operator<<(std::ostream &os, const ReadRowT &r) { return os << r.name; }

class FlightPageRead : public FlightPage, public ::testing::WithParamInterface<ReadRowT> {};

// Each row starts from the same flight: number 5, start 12:00:00 (43200), duration 600 s, climb
// 20, sink -20, altitude 1500 and factor 100. Only the edited field may change, and only when the
// text reads.
TEST_P(FlightPageRead, StoresWhatReadsAndKeepsTheRest) {
  const ReadRowT &r = GetParam();
  Units().AltiUnit = r.altiUnit;
  Units().VarioUnit = r.varioUnit;
  flDataT f;
  f.flNum = 5;
  f.flDate = "2024.07.14";
  f.flSTime = 43200;
  f.flTime = 600;
  f.flVMax = 20;
  f.flVMin = -20;
  f.flAMax = 1500;
  f.flTaFact = 100;
  // Waypoints at time 1 (take-off) and 601 bracket the turnpoint, and the new duration counts from
  // time 1. So 0:20 (1200 s) lands at 1201, the turnpoint's own time, and is refused, while
  // 0:20:01 lands after it.
  if (r.turnpointTime > 0) {
    f.SetWPCnt(3);
    f.WP()[0].wpTime = 1;
    f.WP()[1].wpTime = r.turnpointTime;
    f.WP()[2].wpTime = 601;
  }
  EXPECT_EQ(ReadPageEdit(r.edit, r.text, f), r.reads);
  EXPECT_EQ(f.flNum, r.num);
  EXPECT_EQ(f.flDate, r.date);
  EXPECT_EQ(f.flSTime, r.sTime);
  EXPECT_EQ(f.flTime, r.time);
  EXPECT_EQ(f.flVMax, r.vMax);
  EXPECT_EQ(f.flVMin, r.vMin);
  EXPECT_EQ(f.flAMax, r.aMax);
  EXPECT_EQ(f.flTaFact, r.factor);
}

using E = flPageEditET;
// The rows that read show the conversions: " 123 " is trimmed to 123, "3.8.25" becomes 2025.08.03,
// "1:05 PM" becomes 13:05:00, and "1.30" is 1 h 30 min = 5400 s. A sink of 4.1 is stored as -41
// whichever sign is typed, and an altitude of "-1200" is stored as 1200. The lambda names each
// instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Edits, FlightPageRead,
    ::testing::Values(
        // rejects first: the old value stays
        ReadRowT{"num_abc", E::peNumEC, "abc", false, 5, 43200, 600, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"num_empty", E::peNumEC, "", false, 5, 43200, 600, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"date_unreadable", E::peDateEC, "31.02.24", false, 5, 43200, 600, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"date_empty", E::peDateEC, "", false, 5, 43200, 600, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"start_letters", E::peSTimeEC, "noon", false, 5, 43200, 600, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"duration_empty", E::peTimeEC, " ", false, 5, 43200, 600, 20, -20, 1500, 100, "2024.07.14"},
        // the landing at a waypoint's time, or before it (12:20:00)
        ReadRowT{"duration_landing_at_a_waypoint", E::peTimeEC, "0:20", false, 5, 43200, 600, 20, -20, 1500, 100,
                 "2024.07.14", 0, 0, 1201},
        ReadRowT{"duration_landing_before_a_waypoint", E::peTimeEC, "0:15", false, 5, 43200, 600, 20, -20, 1500, 100,
                 "2024.07.14", 0, 0, 1201},
        ReadRowT{"climb_word", E::peVMaxEC, "fast", false, 5, 43200, 600, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"altitude_decimal", E::peAMaxEC, "12.5", false, 5, 43200, 600, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"factor_word", E::peFactorEC, "x", false, 5, 43200, 600, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"factor_beyond_column", E::peFactorEC, "400", false, 5, 43200, 600, 20, -20, 1500, 100, "2024.07.14"},
        // values that read
        ReadRowT{"num", E::peNumEC, " 123 ", true, 123, 43200, 600, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"date", E::peDateEC, "3.8.25", true, 5, 43200, 600, 20, -20, 1500, 100, "2025.08.03"},
        ReadRowT{"start", E::peSTimeEC, "12:10:00", true, 5, 43800, 600, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"start_pm", E::peSTimeEC, "1:05 PM", true, 5, 13 * 3600 + 300, 600, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"duration_hours_minutes", E::peTimeEC, "1.30", true, 5, 43200, 5400, 20, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"duration_landing_after_a_waypoint", E::peTimeEC, "0:20:01", true, 5, 43200, 1201, 20, -20, 1500,
                 100, "2024.07.14", 0, 0, 1201},
        ReadRowT{"climb_3_5", E::peVMaxEC, "3.5 m/s", true, 5, 43200, 600, 35, -20, 1500, 100, "2024.07.14"},
        ReadRowT{"climb_ft_per_min", E::peVMaxEC, "492", true, 5, 43200, 600, 25, -20, 1500, 100, "2024.07.14", 0, 1},
        ReadRowT{"sink_positive", E::peVMinEC, "4.1", true, 5, 43200, 600, 20, -41, 1500, 100, "2024.07.14"},
        ReadRowT{"sink_negative", E::peVMinEC, "-4.1", true, 5, 43200, 600, 20, -41, 1500, 100, "2024.07.14"},
        ReadRowT{"altitude_minus_1200", E::peAMaxEC, "-1200", true, 5, 43200, 600, 20, -20, 1200, 100, "2024.07.14"},
        ReadRowT{"altitude_feet", E::peAMaxEC, "3281 ft", true, 5, 43200, 600, 20, -20, 1000, 100, "2024.07.14", 1},
        ReadRowT{"factor", E::peFactorEC, "1.5", true, 5, 43200, 600, 20, -20, 1500, 150, "2024.07.14"}),
    [](const auto &info) { return std::string(info.param.name); });

// Moving the start from 43200 to 43800 adds the same 600 s to the recording start: 42000 becomes
// 42600.
TEST(FlightPageShift, RecordingStartMovesWithTheStartTime) {
  flDataT f;
  f.flSTime = 43200;
  f.flRStart = 42000;
  ShiftStartTime(f, 43800);
  EXPECT_EQ(f.flSTime, 43800);
  EXPECT_EQ(f.flRStart, 42600);
}

}  // namespace
