/*
 * Checks the conversion of a flight's samples, marks and track to a byte blob and back. MakeFlight
 * builds flights with a distinct value in each channel. The round-trip rows compare the size field
 * and byte count with a layout of 16 head bytes plus, per sample, 2 bytes for altitude or vario
 * and 1 for speed or temperature, then 3 bytes per mark and 20 per fix. Each blob is then read
 * back and written again. Further rows check one-byte clamping and the track test on the head, and
 * check that damaged blobs throw EFlDataError while the target flight keeps its contents.
 */
#include "flight/QBFlightBlob.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "util/UByteIO.h"

namespace {

// A flight of `samples` samples in `mode` with distinct values per channel,
// `marks` marks and, with `track`, one fix per sample.
std::unique_ptr<flDataT> MakeFlight(recModeET mode, int samples, int marks, bool track) {
  auto f = std::make_unique<flDataT>();
  f->SetRecMode(mode);
  f->RecInt = 2;
  // A non-zero flag value lets the round trip show that flFlags comes back.
  f->flFlags = 1;
  f->SetValCnt(samples);
  for (int i = 0; i < samples; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Altitudes rise by 3 per sample so each differs. Speeds stay within 20..69 and temperatures
    // within -10..19, so they fit one byte and only the BlobByteValues rows reach the clamping.
    f->Alti()[k] = static_cast<std::int16_t>(1200 + 3 * i);
    f->Vario()[k] = static_cast<std::int16_t>(i % 40 - 20);
    f->Speed()[k] = static_cast<std::int16_t>(20 + i % 50);
    f->Temp()[k] = static_cast<std::int16_t>(i % 30 - 10);
  }
  f->SetmrkCnt(marks);
  // Mark indices 1, 11, 21, … with flags of a single bit among the low seven, so each mark is
  // distinct.
  for (int i = 0; i < marks; ++i)
    f->Mark()[static_cast<std::size_t>(i)] = {static_cast<std::uint16_t>(10 * i + 1), static_cast<std::uint8_t>(1 << (i % 7))};
  if (track) {
    f->DataTypes.Include(dtTrackEC);
    // Fix times 2*i follow RecInt 2, and coordinates step by 1e-4. The round trip expects these
    // doubles back exactly equal.
    for (int i = 0; i < samples; ++i)
      f->Track()[static_cast<std::size_t>(i)] = {2 * i, 7.5 + i * 1e-4, 46.25 - i * 1e-4};
  }
  return f;
}

// Reads the leading 32-bit size field, low byte first, as Put32 below writes it.
std::uint32_t SizeField(const std::string &blob) {
  LeReader r(blob);
  return r.U32();
}

struct RoundTripRowT {
  const char *name;
  recModeET mode;
  int samples, marks;
  bool track;
  std::size_t size;  // the size field
};
std::ostream &operator<<(std::ostream &os, const RoundTripRowT &r) { return os << r.name; }

class BlobRoundTrip : public ::testing::TestWithParam<RoundTripRowT> {};

TEST_P(BlobRoundTrip, SizeTrackTestAndEveryChannelComeBack) {
  const RoundTripRowT &row = GetParam();
  auto f = MakeFlight(row.mode, row.samples, row.marks, row.track);
  // The first sample's speed always reads as 0 (its own row below).
  if (row.samples > 0) f->Speed()[0] = 0;
  const std::string blob = FlightDataToBlob(*f);
  EXPECT_EQ(SizeField(blob), row.size);
  EXPECT_EQ(blob.size(), row.size);  // the counted tail is stored as zeros
  // Only the first 12 bytes are passed: they are enough to tell whether fixes follow.
  EXPECT_EQ(BlobHasTrackData(blob.substr(0, 12)), row.track);

  flDataT back;
  FlightDataFromBlob(blob, back);
  ASSERT_EQ(back.RecMode(), row.mode);
  EXPECT_EQ(back.flFlags, 1);
  EXPECT_EQ(back.RecInt, 2);
  ASSERT_EQ(back.ValCnt(), row.samples);
  ASSERT_EQ(back.mrkCnt(), row.marks);
  EXPECT_EQ(back.DataTypes.Has(dtTrackEC), row.track);
  // Altitude is stored in every mode but vario-speed, and vario only in vario-speed. Speed is
  // stored in the two speed modes and temperature only in alti-temp. Channels a mode does not
  // store read back as 0.
  const bool alti = row.mode != rmVarioSpeedEC;
  const bool speed = row.mode == rmAltiSpeedEC || row.mode == rmVarioSpeedEC;
  for (int i = 0; i < row.samples; ++i) {
    const auto k = static_cast<std::size_t>(i);
    EXPECT_EQ(back.Alti()[k], alti ? f->Alti()[k] : 0) << i;
    EXPECT_EQ(back.Vario()[k], row.mode == rmVarioSpeedEC ? f->Vario()[k] : 0) << i;
    EXPECT_EQ(back.Speed()[k], speed ? f->Speed()[k] : 0) << i;
    EXPECT_EQ(back.Temp()[k], row.mode == rmAltiTempEC ? f->Temp()[k] : 0) << i;
    if (row.track) {
      EXPECT_EQ(back.Track()[k].trTime, f->Track()[k].trTime);
      EXPECT_EQ(back.Track()[k].trLon, f->Track()[k].trLon);
      EXPECT_EQ(back.Track()[k].trLat, f->Track()[k].trLat);
    }
  }
  for (int i = 0; i < row.marks; ++i) {
    EXPECT_EQ(back.Mark()[static_cast<std::size_t>(i)].mkIndex, f->Mark()[static_cast<std::size_t>(i)].mkIndex);
    EXPECT_EQ(back.Mark()[static_cast<std::size_t>(i)].mkFlags, f->Mark()[static_cast<std::size_t>(i)].mkFlags);
  }
  // A blob written from what was read is the same blob.
  EXPECT_EQ(FlightDataToBlob(back), blob);
}

// Worked size: alti_100_samples_3_marks is 16 + 100*2 + 3*3 = 225. The track adds 100*20 = 2000,
// giving 2225. For alti_speed, 50 samples at 3 bytes give 150.
INSTANTIATE_TEST_SUITE_P(
    FourModesTrackMarks, BlobRoundTrip,
    ::testing::Values(RoundTripRowT{"alti_100_samples_3_marks", rmAltiEC, 100, 3, false, 225},
                      RoundTripRowT{"alti_100_samples_3_marks_track", rmAltiEC, 100, 3, true, 2225},
                      RoundTripRowT{"alti_speed", rmAltiSpeedEC, 50, 0, false, 16 + 150},
                      RoundTripRowT{"alti_speed_track", rmAltiSpeedEC, 50, 2, true, 16 + 150 + 6 + 1000},
                      RoundTripRowT{"vario_speed", rmVarioSpeedEC, 40, 1, false, 16 + 120 + 3},
                      RoundTripRowT{"vario_speed_track", rmVarioSpeedEC, 40, 0, true, 16 + 120 + 800},
                      RoundTripRowT{"alti_temp", rmAltiTempEC, 30, 4, false, 16 + 90 + 12},
                      RoundTripRowT{"alti_temp_track", rmAltiTempEC, 30, 4, true, 16 + 90 + 12 + 600},
                      RoundTripRowT{"no_samples", rmAltiEC, 0, 0, false, 16}),
    [](const auto &info) { return std::string(info.param.name); });

// Values outside what one byte holds, and the first sample's speed.
struct ByteValueRowT {
  const char *name;
  recModeET mode;
  int stored;  // the value at sample 1 (or 0)
  int index;
  int readBack;
};
std::ostream &operator<<(std::ostream &os, const ByteValueRowT &r) { return os << r.name; }

class BlobByteValues : public ::testing::TestWithParam<ByteValueRowT> {};

TEST_P(BlobByteValues, ComeBackClampedNotWrapped) {
  const ByteValueRowT &row = GetParam();
  auto f = MakeFlight(row.mode, 3, 0, false);
  const auto k = static_cast<std::size_t>(row.index);
  (row.mode == rmAltiTempEC ? f->Temp() : f->Speed())[k] = static_cast<std::int16_t>(row.stored);
  flDataT back;
  FlightDataFromBlob(FlightDataToBlob(*f), back);
  EXPECT_EQ((row.mode == rmAltiTempEC ? back.Temp() : back.Speed())[k], row.readBack);
}

// Speeds clamp to 0..255 and temperatures to -128..127. The first speed reads 0 whatever was
// stored, while the first temperature is kept.
INSTANTIATE_TEST_SUITE_P(
    SpeedAndTemperature, BlobByteValues,
    ::testing::Values(ByteValueRowT{"speed_300_is_255", rmAltiSpeedEC, 300, 1, 255},
                      ByteValueRowT{"speed_255", rmVarioSpeedEC, 255, 1, 255},
                      ByteValueRowT{"speed_minus_3_is_0", rmAltiSpeedEC, -3, 1, 0},
                      ByteValueRowT{"first_speed_reads_0", rmVarioSpeedEC, 80, 0, 0},
                      ByteValueRowT{"first_speed_reads_0_with_altitudes", rmAltiSpeedEC, 80, 0, 0},
                      ByteValueRowT{"first_temperature_stays", rmAltiTempEC, -5, 0, -5},
                      ByteValueRowT{"temperature_minus_5", rmAltiTempEC, -5, 1, -5},
                      ByteValueRowT{"temperature_200_is_127", rmAltiTempEC, 200, 1, 127},
                      ByteValueRowT{"temperature_minus_300_is_minus_128", rmAltiTempEC, -300, 2, -128}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BlobHasTrackData, FlagBitAndShortHeadsDoNotCount) {
  auto f = MakeFlight(rmAltiEC, 100, 3, false);
  // Every flag bit is set, yet the blob without DataTypes' track still reports none. The track
  // test follows DataTypes, not flFlags.
  f->flFlags = 0xFF;
  std::string plain = FlightDataToBlob(*f);
  f->DataTypes.Include(dtTrackEC);
  std::string tracked = FlightDataToBlob(*f);
  EXPECT_FALSE(BlobHasTrackData(plain));
  EXPECT_TRUE(BlobHasTrackData(tracked));
  // Eleven bytes are one short of what the track test needs, so the answer is false.
  EXPECT_FALSE(BlobHasTrackData(tracked.substr(0, 11)));
  EXPECT_FALSE(BlobHasTrackData({}));
}

// A blob as stored by older writers: the counted tail is not there.
TEST(FlightDataFromBlob, ReadsABlobWithoutItsCountedTail) {
  auto f = MakeFlight(rmAltiTempEC, 20, 2, true);
  std::string blob = FlightDataToBlob(*f);
  // Dropping the last four bytes still yields all 20 samples and the last fix.
  blob.resize(blob.size() - 4);
  flDataT back;
  FlightDataFromBlob(blob, back);
  EXPECT_EQ(back.ValCnt(), 20);
  EXPECT_EQ(back.Track()[19].trLat, f->Track()[19].trLat);
}

// Damaged blobs: each is refused and the flight read into keeps what it had.
struct DamageRowT {
  const char *name;
  std::function<void(std::string &)> damage;
  const char *message;  // part of the error text
};
std::ostream &operator<<(std::ostream &os, const DamageRowT &r) { return os << r.name; }

// Writes a 16-bit value low byte first at `at`. The rows use offset 6 for the interval, 8 for the
// sample count and 10 for the mark count; offset 4 holds the mode byte.
void Put16(std::string &b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
// Always writes offset 0, the 32-bit size field.
void Put32(std::string &b, unsigned v) {
  for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

class BlobRejects : public ::testing::TestWithParam<DamageRowT> {};

TEST_P(BlobRejects, RefusedWithoutTouchingTheFlight) {
  // Ten alti-speed samples with 2 marks and a track make 16 + 30 + 6 + 200 = 252 bytes.
  auto source = MakeFlight(rmAltiSpeedEC, 10, 2, true);
  std::string blob = FlightDataToBlob(*source);
  GetParam().damage(blob);
  // The damaged bytes live in a buffer of their own, so a read past their
  // end shows under the sanitizers.
  const std::string exact(blob);

  // The target differs from the source in mode, samples, marks and track. Its blob before and
  // after the failed read shows that nothing was written into it.
  auto target = MakeFlight(rmAltiEC, 5, 1, false);
  const std::string before = FlightDataToBlob(*target);
  try {
    FlightDataFromBlob(exact, *target);
    FAIL() << "accepted";
  } catch (const EFlDataError &e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
  EXPECT_EQ(FlightDataToBlob(*target), before);
}

// size_between sets 152, which lies between 52 (no track) and 252 (with track) and so fits neither
// layout. A sample count of 11 breaks the same check. Interval 0xFFFF is reported as -1, so the
// interval is read as a signed 16-bit value.
INSTANTIATE_TEST_SUITE_P(
    Damaged, BlobRejects,
    ::testing::Values(
        DamageRowT{"empty", [](std::string &b) { b.clear(); }, "less than its head"},
        DamageRowT{"head_cut", [](std::string &b) { b.resize(11); }, "less than its head"},
        DamageRowT{"cut_in_track", [](std::string &b) { b.resize(b.size() - 30); }, "cut"},
        DamageRowT{"cut_in_samples", [](std::string &b) { b.resize(20); }, "cut"},
        DamageRowT{"mode_0", [](std::string &b) { b[4] = 0; }, "record mode 0"},
        DamageRowT{"mode_5", [](std::string &b) { b[4] = 5; }, "record mode 5"},
        DamageRowT{"sample_count_too_high", [](std::string &b) { Put16(b, 8, 11); }, "fits neither"},
        DamageRowT{"mark_count_too_high", [](std::string &b) { Put16(b, 10, 60000); }, "fits neither"},
        DamageRowT{"size_between", [](std::string &b) { Put32(b, 16 + 30 + 6 + 100); }, "fits neither"},
        DamageRowT{"size_huge", [](std::string &b) { Put32(b, 0xFFFFFFF0u); }, "fits neither"},
        DamageRowT{"size_and_counts_beyond_bytes",
                   [](std::string &b) {
                     // The size matches 5000 samples, 2 marks and a track, so the counts agree.
                     // Only the actual byte length shows that the blob is cut.
                     Put16(b, 8, 5000);
                     Put32(b, 16 + 5000 * 3 + 6 + 5000 * 20);
                   },
                   "cut"},
        DamageRowT{"interval_0", [](std::string &b) { Put16(b, 6, 0); }, "interval 0"},
        DamageRowT{"interval_negative", [](std::string &b) { Put16(b, 6, 0xFFFF); }, "interval -1"}),
    [](const auto &info) { return std::string(info.param.name); });

// kMaxBlobCount altitude samples still fit, at 16 + 2*kMaxBlobCount bytes. One more sample, or one
// more mark, throws, as does a flight with no record mode.
TEST(FlightDataToBlob, RefusesCountsBeyondSixteenBitsAndFlightsWithoutRecording) {
  auto many = MakeFlight(rmAltiEC, kMaxBlobCount + 1, 0, false);
  EXPECT_THROW(FlightDataToBlob(*many), EFlDataError);
  auto fits = MakeFlight(rmAltiEC, kMaxBlobCount, 0, false);
  EXPECT_EQ(SizeField(FlightDataToBlob(*fits)), 16u + 2u * kMaxBlobCount);
  auto marks = MakeFlight(rmAltiEC, 10, kMaxBlobCount + 1, false);
  EXPECT_THROW(FlightDataToBlob(*marks), EFlDataError);
  flDataT none;
  EXPECT_THROW(FlightDataToBlob(none), EFlDataError);
}

}  // namespace
