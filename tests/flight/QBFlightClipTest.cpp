// The flight on the clipboard: range copies, the text of the samples and
// the joining of barograms.
#include "flight/QBFlightClip.h"

#include <gtest/gtest.h>

#include "FlightDrawFixture.h"
#include "app/QBCnvLib.h"
#include "platform/langmod/ULangLib.h"

namespace {

// The range is given as two sample indexes in either order: samples 50 to 200 at 2 s are 150 × 2 =
// 300 s long and start 50 × 2 = 100 s into the recording.
TEST(FlightClip, RangeCopy) {
  auto f = MakeFlight(400, 2);
  auto c = RangeCopy(*f, true, 200, 50);
  EXPECT_EQ(c->flSTime, f->flRStart + 100);
  EXPECT_EQ(c->flTime, 300);
  // The copy points at the same altitude buffer as the source, so writing through either changes
  // both.
  EXPECT_EQ(c->Alti().data(), f->Alti().data());  // shares the samples
  // With the range flag off, or with both ends on the same sample, the copy spans the whole
  // recording: start time flRStart and length flRTime.
  for (auto [has, a, b] : {std::tuple{false, 10, 20}, std::tuple{true, 30, 30}}) {
    auto whole = RangeCopy(*f, has, a, b);
    EXPECT_EQ(whole->flSTime, f->flRStart);
    EXPECT_EQ(whole->flTime, f->flRTime);
  }
}

// The second part of a recording: `count` samples starting `gap` s after
// the end of `first`.
std::unique_ptr<flDataT> Continuation(const flDataT &first, std::int32_t count, std::int32_t gap) {
  // Interval and record mode are copied from `first` because JoinFlight refuses a part whose
  // interval differs (see the `what == 1` case below).
  auto p = MakeFlight(count, first.RecInt, first.RecMode());
  // flRStart + flRTime is where `first` ends, so `gap` is the pause between the parts; a negative
  // gap makes them overlap.
  p->flRStart = first.flRStart + first.flRTime + gap;
  // The header number must match as well, or JoinFlight reports jrNotContinued.
  p->flHdrNr = first.flHdrNr;
  return p;
}

// A part joins only when the pause or the overlap is under 300 s: 299 and -299 join, 300 and -300
// do not, and 0 joins.
TEST(FlightClip, JoinWithinFiveMinutes) {
  struct Case {
    std::int32_t gap;
    bool joins;
  } const cases[] = {{299, true}, {300, false}, {-299, true}, {-300, false}, {0, true}};
  for (const Case &c : cases) {
    auto shown = MakeFlight(500, 1);
    auto pasted = Continuation(*shown, 300, c.gap);
    EXPECT_EQ(JoinFlight(*shown, *pasted) == jrJoined, c.joins) << c.gap;
    // A join appends all 300 pasted samples to the 500 shown ones (800); a refused join leaves the
    // count at 500.
    EXPECT_EQ(shown->ValCnt(), c.joins ? 800 : 500) << c.gap;
  }
  // Another header, interval or date never joins.
  auto shown = MakeFlight(500, 1);
  for (int what = 0; what < 3; ++what) {
    auto pasted = Continuation(*shown, 300, 10);
    if (what == 0) pasted->flHdrNr = 7;
    if (what == 1) pasted->RecInt = 2;
    // Only the date differs here; header, interval and timing still match.
    if (what == 2) pasted->flDate = "2026.07.15";
    EXPECT_EQ(JoinFlight(*shown, *pasted), jrNotContinued) << what;
  }
  EXPECT_EQ(shown->ValCnt(), 500);
}

TEST(FlightClip, JoinAppendsSamplesMarksAndChannels) {
  auto shown = MakeFlight(500, 1);
  // The pasted values below are chosen so that each statistic shows how it merges: the higher
  // altitude maximum, the higher vario maximum and the lower vario minimum.
  shown->flAMax = 2000, shown->flVMin = -30, shown->flVMax = 40, shown->flAGain = 500;
  shown->SetmrkCnt(1);
  shown->Mark()[0] = {100, mfEvent};
  shown->AddExtData(std::make_unique<FlExtDataCT>("gps", 1));
  auto pasted = Continuation(*shown, 300, 5);
  pasted->flAMax = 2100, pasted->flVMin = -50, pasted->flVMax = 20, pasted->flAGain = 300;
  // flTime is set below the pasted recording's 300 s so that the flight time (+250) and the
  // recording time (+300) can be told apart after the join.
  pasted->flTime = 250;
  for (std::size_t i = 0; i < 300; ++i) pasted->Alti()[i] = static_cast<std::int16_t>(2000 + i);
  pasted->SetmrkCnt(2);
  pasted->Mark()[0] = {0, mfEvent};
  pasted->Mark()[1] = {10, mfNoFixBegin};
  auto &g = pasted->AddExtData(std::make_unique<FlExtDataCT>("gps", 1));
  g.SetLength(300);
  g.SetValue(0, 1234);
  pasted->AddExtData(std::make_unique<FlExtDataCT>("no counterpart", 2));
  // Taken before the join, because the join grows both totals in place.
  const std::int32_t time = shown->flTime, rtime = shown->flRTime;

  ASSERT_EQ(JoinFlight(*shown, *pasted), jrJoined);
  EXPECT_EQ(shown->ValCnt(), 800);
  EXPECT_EQ(shown->flTime, time + 250);
  EXPECT_EQ(shown->flRTime, rtime + 300);
  EXPECT_EQ(shown->flAMax, 2100);
  // The shown flight's gain of 500 is the one kept.
  EXPECT_EQ(shown->flAGain, 500);
  EXPECT_EQ(shown->flVMax, 40);
  EXPECT_EQ(shown->flVMin, -50);
  // The shown samples keep the values MakeFlight gave them; the pasted ones follow from index 500
  // on.
  EXPECT_EQ(shown->Alti()[499], 1000);
  EXPECT_EQ(shown->Alti()[500], 2000);
  EXPECT_EQ(shown->Alti()[799], 2299);
  // The "gps" channel has a match in the shown flight, so its pasted value 1234 at index 0 lands
  // at 500; the channel with no counterpart is dropped, leaving one channel.
  EXPECT_EQ(shown->ExtData(0).GetValue(500), 1234);
  EXPECT_EQ(shown->ExtDataCount(), 1u);
  // 1 old mark + 1 join mark + 2 pasted marks = 4.
  ASSERT_EQ(shown->mrkCnt(), 4);
  EXPECT_EQ(shown->Mark()[0].mkIndex, 100);
  // The join mark sits on the last shown sample, 499.
  EXPECT_EQ(shown->Mark()[1].mkIndex, 499);
  EXPECT_EQ(shown->Mark()[1].mkFlags, mfJoin);
  // Each pasted mark stays on its own sample, now n later.
  EXPECT_EQ(shown->Mark()[2].mkIndex, 500);
  EXPECT_EQ(shown->Mark()[2].mkFlags, mfEvent);
  EXPECT_EQ(shown->Mark()[3].mkIndex, 510);
}

// 65000 + 600 = 65600 samples are refused without any change, and no join mark is added.
TEST(FlightClip, JoinBeyondTheCountsChangesNothing) {
  auto shown = MakeFlight(65000, 1);
  auto pasted = Continuation(*shown, 600, 1);
  EXPECT_EQ(JoinFlight(*shown, *pasted), jrTooLarge);
  EXPECT_EQ(shown->ValCnt(), 65000);
  EXPECT_EQ(shown->mrkCnt(), 0);
  auto small = MakeFlight(10, 1);
  // 65000 + 535 pasted marks + 1 join mark would make 65536 marks, so the mark count alone causes
  // the refusal.
  small->SetmrkCnt(65000);
  auto marked = Continuation(*small, 10, 1);
  marked->SetmrkCnt(535);
  EXPECT_EQ(JoinFlight(*small, *marked), jrTooLarge);
  // The sample count of 10 + 10 would fit, yet nothing is appended when the marks overflow.
  EXPECT_EQ(small->ValCnt(), 10);
}

// Builds a three-sample flight with altitude, vario, speed, temperature, a track and two extra
// channels, under a small language module that supplies the column titles; TearDown restores the
// global units and releases the language.
class TextFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Units();
    // The column titles come from these numbered strings; the "&" in "&Altitude" does not appear
    // in the header the goldens expect.
    SetPrimaryLangModule(LangModuleCT::Parse("@LanguageName=Test\n@LanguageId=1033\n22=NSEW\n1172=&Altitude\n"
                                             "1173=Vario\n1174=Speed\n1175=Temperature\n1176=Time\n"
                                             "2114=Longitude\n2115=Latitude\n",
                                             "test.lng"));
    // Three samples 10 s apart; the goldens show them at 12:00:00, 12:00:10 and 12:00:20.
    f_ = MakeFlight(3, 10);
    const std::int16_t alti[] = {1000, 1010, 995}, vario[] = {0, 10, -15}, speed[] = {0, 36, 40};
    const std::int16_t temp[] = {20, 19, 18}, gps[] = {1005, 1015, 990};
    auto &g = f_->AddExtData(std::make_unique<FlExtDataCT>("GPS altitude", 1));
    g.SetLength(3);
    // Only the kind-1 channel gets a column, the last one, "GPS altitude".
    f_->AddExtData(std::make_unique<FlExtDataCT>("pressure", 0));  // kind 0: not in the text
    // The track steps 0.001° in longitude per sample at a fixed latitude, giving 8.500000,
    // 8.501000 and 8.502000 in the text.
    AddTrack(*f_, 8.5, 46.75, 0.001, 0.0);
    for (std::size_t i = 0; i < 3; ++i) {
      f_->Alti()[i] = alti[i], f_->Vario()[i] = vario[i], f_->Speed()[i] = speed[i], f_->Temp()[i] = temp[i];
      g.SetValue(static_cast<std::int32_t>(i), gps[i]);
    }
  }
  void TearDown() override {
    Units() = saved_;
    ReleaseLanguage();
  }
  qbUnitsT saved_;
  std::unique_ptr<flDataT> f_;
};

// Vario 10 and -15 are printed as 1.0 and -1.5 (tenths), speed 36 as 36.0, and every row ends in
// CR LF.
TEST_F(TextFixture, MetricGolden) {
  Units() = {};
  // CoordFormat 1 writes decimal degrees with six places and a hemisphere letter.
  Units().CoordFormat = 1;
  EXPECT_EQ(FlightText(*f_),
            "Time\tAltitude\tVario\tSpeed\tTemperature\tLongitude\tLatitude\tGPS altitude\r\n"
            "12:00:00\t1000\t0.0\t0.0\t20\t8.500000°E\t46.750000°N\t1005\r\n"
            "12:00:10\t1010\t1.0\t36.0\t19\t8.501000°E\t46.750000°N\t1015\r\n"
            "12:00:20\t995\t-1.5\t40.0\t18\t8.502000°E\t46.750000°N\t990\r\n");
}

// The converted values match m→ft (1000 → 3281, 1005 → 3297), m/s→ft/min (1.0 → 197, -1.5 → -295),
// km/h→mph (36 → 22.4, 40 → 24.9) and °C→°F (20 → 68, 19 → 66, 18 → 64).
TEST_F(TextFixture, ImperialGolden) {
  Units() = {};
  Units().AltiUnit = 1, Units().VarioUnit = 1, Units().SpeedUnit = 1, Units().TempUnit = 1;
  Units().CoordFormat = 1;
  EXPECT_EQ(FlightText(*f_),
            "Time\tAltitude\tVario\tSpeed\tTemperature\tLongitude\tLatitude\tGPS altitude\r\n"
            "12:00:00\t3281\t0\t0.0\t68\t8.500000°E\t46.750000°N\t3297\r\n"
            "12:00:10\t3314\t197\t22.4\t66\t8.501000°E\t46.750000°N\t3330\r\n"
            "12:00:20\t3264\t-295\t24.9\t64\t8.502000°E\t46.750000°N\t3248\r\n");
}

// The columns follow the flight's own data: a bare flight with no samples gets just three titles
// and no rows.
TEST_F(TextFixture, WithoutSamplesOnlyTheHeader) {
  auto empty = MakeFlight(0, 1);
  EXPECT_EQ(FlightText(*empty), "Time\tAltitude\tVario\r\n");
}

}  // namespace
