// The flight's component stream and its "flExtData" blob, byte by byte
// against hand-written fixtures, and the refusal of damaged input.
#include <gtest/gtest.h>

#include "flight/QBGlobal.h"
#include "support/TestSupport.h"

namespace {

using qbtest::BytesToHex;
using qbtest::HexToBytes;

// A flight without samples and without a date: only the published
// properties, flDate left out, every integer in its 1-byte form.
const std::string kEmptyFlight = HexToBytes(R"(
  54 50 46 30                                      # TPF0
  07 66 6c 44 61 74 61 54                          # class flDataT
  00                                               # empty component name
  06 66 6c 54 69 6d 65                02 00        # flTime 0
  07 66 6c 52 54 69 6d 65             02 00        # flRTime
  07 66 6c 53 54 69 6d 65             02 00        # flSTime
  08 66 6c 52 53 74 61 72 74          02 00        # flRStart
  06 66 6c 41 4d 61 78                02 00        # flAMax
  07 66 6c 41 47 61 69 6e             02 00        # flAGain
  06 66 6c 56 4d 69 6e                02 00        # flVMin
  06 66 6c 56 4d 61 78                02 00        # flVMax
  07 66 6c 48 64 72 4e 72             02 00        # flHdrNr
  06 52 65 63 49 6e 74                02 00        # RecInt
  07 52 65 63 4d 6f 64 65   07 08 72 6d 4e 6f 6e 65 45 43   # RecMode rmNoneEC
  06 56 61 6c 43 6e 74                02 00        # ValCnt
  09 44 61 74 61 54 79 70 65 73       0b 00        # DataTypes []
  06 6d 72 6b 43 6e 74                02 00        # mrkCnt
  00 00                                            # end of properties, of children
)");

// Two samples with a track, one mark and one extra channel; the integers take
// their 1-, 2- and 4-byte forms.
const std::string kTwoSampleFlight = HexToBytes(R"(
  54 50 46 30  07 66 6c 44 61 74 61 54  00
  06 66 6c 44 61 74 65   06 0a 32 30 31 34 2e 30 39 2e 30 31   # flDate "2014.09.01"
  06 66 6c 54 69 6d 65                03 10 0e                # flTime 3600
  07 66 6c 52 54 69 6d 65             04 70 11 01 00          # flRTime 70000
  07 66 6c 53 54 69 6d 65             04 a0 8c 00 00          # flSTime 36000
  08 66 6c 52 53 74 61 72 74          04 96 8c 00 00          # flRStart 35990
  06 66 6c 41 4d 61 78                03 c4 09                # flAMax 2500
  07 66 6c 41 47 61 69 6e             03 b0 04                # flAGain 1200
  06 66 6c 56 4d 69 6e                02 dd                   # flVMin -35
  06 66 6c 56 4d 61 78                02 30                   # flVMax 48
  07 66 6c 48 64 72 4e 72             02 07                   # flHdrNr 7
  06 52 65 63 49 6e 74                02 01                   # RecInt 1
  07 52 65 63 4d 6f 64 65   07 0d 72 6d 41 6c 74 69 53 70 65 65 64 45 43  # rmAltiSpeedEC
  06 56 61 6c 43 6e 74                02 02                   # ValCnt 2
  09 44 61 74 61 54 79 70 65 73       0b                      # DataTypes [
     08 64 74 41 6c 74 69 45 43                               #   dtAltiEC
     09 64 74 56 61 72 69 6f 45 43                            #   dtVarioEC
     09 64 74 53 70 65 65 64 45 43                            #   dtSpeedEC
     09 64 74 54 72 61 63 6b 45 43                            #   dtTrackEC
     00                                                       # ]
  06 6d 72 6b 43 6e 74                02 01                   # mrkCnt 1
  04 41 6c 74 69        02 02   e8 03  ff ff                  # Alti 1000, -1
  05 56 61 72 69 6f     02 02   00 00  0c 00                  # Vario 0, 12
  05 53 70 65 65 64     02 02   00 00  20 00                  # Speed 0, 32
  04 54 65 6d 70        02 02   00 00  00 00                  # Temp
  05 54 72 61 63 6b     02 02                                 # Track, 2 fixes
     00 00 00 00  00 00 00 00 00 00 21 40  00 00 00 00 00 a0 47 40   # 0 s, 8.5, 47.25
     01 00 00 00  00 00 00 00 00 00 e0 bf  00 00 00 00 00 c0 47 40   # 1 s, -0.5, 47.5
  04 4d 61 72 6b        02 01   01 00 04                      # Mark: sample 1, task start
  07 45 78 74 44 61 74 61   02 01                             # ExtData, 1 channel
     06 13 7b 34 30 37 32 2c 47 50 53 20 61 6c 74 69 74 75 64 65 7d  # "{4072,GPS altitude}"
     02 01                                                    # kind 1
     02 02  de 03  e3 03                                      # 990, 995
  00 00
)");

// Two channels: "OAT" (temperature, visible, 21 and -10) and an unnamed,
// hidden channel of kind 0 without samples.
const std::string kExtBlob = HexToBytes(R"(
  02 00 00 00
  03 00 00 00  4f 41 54  03  01  02 00 00 00  15 00  f6 ff
  00 00 00 00            00  00  00 00 00 00
)");

// Builds in code the same flight that kTwoSampleFlight encodes. Samples not set (Vario[0],
// Speed[0], every Temp) stay 0, as in the fixture.
void FillTwoSampleFlight(flDataT &f) {
  f.flDate = "2014.09.01";
  f.flTime = 3600;
  f.flRTime = 70000;
  f.flSTime = 36000;
  f.flRStart = 35990;
  f.flAMax = 2500;
  f.flAGain = 1200;
  f.flVMin = -35;
  f.flVMax = 48;
  f.flHdrNr = 7;
  f.RecInt = 1;
  // SetRecMode replaces DataTypes (see RecModeSetsDataTypes), so dtTrackEC is added after it.
  f.SetRecMode(rmAltiSpeedEC);
  f.DataTypes.Include(dtTrackEC);
  // The count comes first: it sizes Alti, Vario, Speed, Temp and Track, and the writes below index
  // into them.
  f.SetValCnt(2);
  f.Alti()[0] = 1000;
  f.Alti()[1] = -1;
  f.Vario()[1] = 12;
  f.Speed()[1] = 32;
  f.Track()[0] = {0, 8.5, 47.25};
  f.Track()[1] = {1, -0.5, 47.5};
  f.SetmrkCnt(1);
  f.Mark()[0] = {1, mfStart};
  // SetLength must come before SetValue, which writes into the existing samples.
  auto &ch = f.AddExtData(std::make_unique<FlExtDataCT>("{4072,GPS altitude}", 1));
  ch.SetLength(2);
  ch.SetValue(0, 990);
  ch.SetValue(1, 995);
}

// Marks and channels of a flight without samples are left out of the stream; mrkCnt is still
// written.
TEST(FlDataStream, EmptyFlightMatchesFixture) {
  flDataT f;
  f.SetmrkCnt(2);  // marks and channels of a flight without samples are not streamed
  f.AddExtData(std::make_unique<FlExtDataCT>("x", 1));
  std::string expected = kEmptyFlight;
  // The third byte from the end is the mrkCnt value, just before the two closing zero bytes.
  expected[expected.size() - 3] = 2;  // mrkCnt 2
  EXPECT_EQ(BytesToHex(WriteComponent(f)), BytesToHex(expected));

  auto back = ReadComponent(kEmptyFlight);
  EXPECT_TRUE(back->flDate.empty());
  EXPECT_EQ(back->ValCnt(), 0);
  EXPECT_EQ(back->ExtDataCount(), 0u);
  EXPECT_EQ(WriteComponent(*back), kEmptyFlight);

  // Reading the count back sizes Mark() with zeroed records even though no mark bytes follow.
  auto withMarks = ReadComponent(expected);
  EXPECT_EQ(withMarks->mrkCnt(), 2);
  EXPECT_EQ(withMarks->Mark().size(), 2u) << "the mark count keeps its zeroed records";
}

TEST(FlDataStream, FlightRoundTripsByteExactly) {
  flDataT f;
  FillTwoSampleFlight(f);
  // flNr, the waypoint count and flFlags are not in the stream; they read back as 0 below, yet the
  // bytes must still match.
  f.flNr = 99;  // not part of the stream
  f.SetWPCnt(2);
  f.flFlags = 1;
  ASSERT_EQ(BytesToHex(WriteComponent(f)), BytesToHex(kTwoSampleFlight));

  auto back = ReadComponent(kTwoSampleFlight);
  EXPECT_EQ(back->flDate, "2014.09.01");
  EXPECT_EQ(back->flTime, 3600);
  EXPECT_EQ(back->flRTime, 70000);
  EXPECT_EQ(back->flSTime, 36000);
  EXPECT_EQ(back->flRStart, 35990);
  EXPECT_EQ(back->flVMin, -35);
  EXPECT_EQ(back->flHdrNr, 7);
  EXPECT_EQ(back->RecMode(), rmAltiSpeedEC);
  EXPECT_EQ(back->DataTypes, (flDataTypeSetT{dtAltiEC, dtVarioEC, dtSpeedEC, dtTrackEC}));
  ASSERT_EQ(back->ValCnt(), 2);
  EXPECT_EQ(back->Alti()[1], -1);
  EXPECT_EQ(back->Speed()[1], 32);
  EXPECT_EQ(back->Track()[1].trTime, 1);
  EXPECT_EQ(back->Track()[1].trLon, -0.5);
  EXPECT_EQ(double{back->Track()[0].trLat}, 47.25);
  ASSERT_EQ(back->mrkCnt(), 1);
  EXPECT_EQ(int{back->Mark()[0].mkIndex}, 1);
  EXPECT_EQ(back->Mark()[0].mkFlags, mfStart);
  ASSERT_EQ(back->ExtDataCount(), 1u);
  EXPECT_EQ(back->ExtData(0).Name, "{4072,GPS altitude}");
  EXPECT_EQ(back->ExtData(0).Kind, 1);
  // The extremes of a loaded channel start out stale. GetMaxValue still returns 995, the larger of
  // the two samples.
  EXPECT_TRUE(back->ExtData(0).MinMaxStale());
  EXPECT_EQ(back->ExtData(0).GetMaxValue(), 995);
  EXPECT_EQ(back->flNr, 0);
  EXPECT_EQ(back->WPCnt(), 0);
  EXPECT_EQ(back->flFlags, 0);
  EXPECT_EQ(WriteComponent(*back), kTwoSampleFlight);
}

TEST(FlDataStream, TextsTakeTheirLongAndUtf8Forms) {
  flDataT f;
  f.SetValCnt(1);
  f.AddExtData(std::make_unique<FlExtDataCT>(std::string(300, 'a'), 0)).SetLength(1);
  f.AddExtData(std::make_unique<FlExtDataCT>("Höhe", 1)).SetLength(1);
  f.SetRecMode(static_cast<recModeET>(9));  // a mode without a name keeps its number
  // A 300-character name needs a 4-byte length, and a non-ASCII name is written in its UTF-8 form.
  // Both must round-trip unchanged.
  std::string bytes = WriteComponent(f);
  EXPECT_NE(bytes.find(HexToBytes("0c 2c 01 00 00 61 61")), std::string::npos);           // tag 12, length 300
  EXPECT_NE(bytes.find(HexToBytes("14 05 00 00 00 48 c3 b6 68 65")), std::string::npos);  // tag 20, UTF-8
  auto back = ReadComponent(bytes);
  EXPECT_EQ(back->ExtData(0).Name.size(), 300u);
  EXPECT_EQ(back->ExtData(1).Name, "Höhe");
  EXPECT_EQ(back->RecMode(), 9);
  EXPECT_EQ(WriteComponent(*back), bytes);
}

// Each proper prefix of either fixture must throw EFlDataError, including the empty string.
TEST(FlDataStream, EveryTruncationIsRefused) {
  for (const std::string *fixture : {&kEmptyFlight, &kTwoSampleFlight})
    for (std::size_t len = 0; len < fixture->size(); ++len)
      EXPECT_THROW(ReadComponent(std::string_view(*fixture).substr(0, len)), EFlDataError) << "length " << len;
}

// Replaces the first occurrence of `from` in the fixture by `to`.
std::string Patched(const std::string &fixture, const std::string &fromHex, const std::string &toHex) {
  std::string bytes = fixture;
  std::string from = HexToBytes(fromHex);
  auto pos = bytes.find(from);
  EXPECT_NE(pos, std::string::npos) << fromHex;
  return bytes.replace(pos, from.size(), HexToBytes(toHex));
}

struct DamagedCase {
  const char *what;
  std::string bytes;
  const char *message;  // part of the error text
};

// Each case damages one spot of a valid fixture. The error text must contain the given part, so a
// different reason would fail.
TEST(FlDataStream, DamagedStreamsAreRefusedWithTheirReason) {
  const DamagedCase cases[] = {
      {"signature", Patched(kEmptyFlight, "54 50 46 30", "54 50 46 31"), "signature"},
      {"class", Patched(kEmptyFlight, "07 66 6c 44 61 74 61 54", "07 66 6c 44 61 74 61 58"), "unknown class"},
      {"property", Patched(kEmptyFlight, "06 66 6c 41 4d 61 78", "06 66 6c 41 4d 61 79"), "unknown property \"flAMay\""},
      {"record mode", Patched(kEmptyFlight, "72 6d 4e 6f 6e 65 45 43", "72 6d 4e 6f 6e 65 45 44"), "unknown record mode"},
      {"integer tag", Patched(kEmptyFlight, "06 52 65 63 49 6e 74 02", "06 52 65 63 49 6e 74 06"), "expects an integer"},
      {"Alti count beyond the bytes", Patched(kTwoSampleFlight, "04 41 6c 74 69 02 02", "04 41 6c 74 69 04 ff ff ff 7f"),
       "\"Alti\" count 2147483647 needs"},
      {"negative Track count", Patched(kTwoSampleFlight, "05 54 72 61 63 6b 02 02", "05 54 72 61 63 6b 02 fe"),
       "negative count"},
      {"ExtData count beyond the bytes", Patched(kTwoSampleFlight, "07 45 78 74 44 61 74 61 02 01", "07 45 78 74 44 61 74 61 04 00 00 00 10"),
       "\"ExtData\" count 268435456"},
      {"ValCnt above the arrays", Patched(kTwoSampleFlight, "06 56 61 6c 43 6e 74 02 02", "06 56 61 6c 43 6e 74 02 03"),
       "holds 2 elements where ValCnt is 3"},
      {"mrkCnt above the marks", Patched(kTwoSampleFlight, "06 6d 72 6b 43 6e 74 02 01", "06 6d 72 6b 43 6e 74 02 02"),
       "where mrkCnt is 2"},
      {"huge mark count without marks", Patched(kEmptyFlight, "06 6d 72 6b 43 6e 74 02 00", "06 6d 72 6b 43 6e 74 04 ff ff ff 7f"),
       "too large"},
      {"trailing bytes", kEmptyFlight + std::string(1, '\0'), "unexpected bytes"},
      {"a child", Patched(kEmptyFlight + "x", "00 00 78", "00 01 78"), "child"},
  };
  // Acceptance records a failure. Any exception other than EFlDataError escapes and fails the test
  // as well.
  for (const auto &c : cases) {
    try {
      ReadComponent(c.bytes);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const EFlDataError &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

// A flight without channels writes no bytes, and an empty blob loads as no channels.
TEST(FlExtDataBlob, RoundTripsByteExactly) {
  flDataT f;
  EXPECT_EQ([&] { std::string s; f.SaveExtData(s); return s; }(), "") << "no channel, no bytes";
  f.LoadExtData("");
  EXPECT_EQ(f.ExtDataCount(), 0u);

  f.LoadExtData(kExtBlob);
  ASSERT_EQ(f.ExtDataCount(), 2u);
  const FlExtDataCT &oat = f.ExtData(0);
  EXPECT_EQ(oat.Name, "OAT");
  EXPECT_EQ(oat.Kind, 3);
  EXPECT_TRUE(oat.Visible);
  // No colour is expected from the blob; a loaded channel comes back clGray.
  EXPECT_EQ(oat.Color, clGray);
  EXPECT_EQ(oat.Values(), (flIntArrayT{21, -10}));
  EXPECT_TRUE(f.ExtData(1).Name.empty());
  EXPECT_FALSE(f.ExtData(1).Visible);
  EXPECT_EQ(f.ExtData(1).Length(), 0);

  std::string out;
  f.SaveExtData(out);
  EXPECT_EQ(BytesToHex(out), BytesToHex(kExtBlob));
}

// A failed load must leave the flight's channels as they were.
TEST(FlExtDataBlob, DamagedBlobIsRefusedAndKeepsTheChannels) {
  flDataT f;
  f.AddExtData(std::make_unique<FlExtDataCT>("kept", 2));
  // Length 0 is skipped because an empty blob is valid and would load zero channels, replacing
  // "kept".
  for (std::size_t len = 1; len < kExtBlob.size(); ++len) {
    EXPECT_THROW(f.LoadExtData(std::string_view(kExtBlob).substr(0, len)), EFlDataError) << "length " << len;
    ASSERT_EQ(f.ExtDataCount(), 1u);
    EXPECT_EQ(f.ExtData(0).Name, "kept");
  }
  const std::pair<const char *, std::string> damaged[] = {
      {"channel count", Patched(kExtBlob, "02 00 00 00 03", "ff ff ff 7f 03")},
      {"negative channel count", Patched(kExtBlob, "02 00 00 00 03", "fe ff ff ff 03")},
      {"name length", Patched(kExtBlob, "03 00 00 00 4f", "00 00 00 40 4f")},
      {"sample count", Patched(kExtBlob, "02 00 00 00 15", "00 00 01 00 15")},
      {"negative sample count", Patched(kExtBlob, "02 00 00 00 15", "ff ff ff ff 15")},
      {"trailing byte", kExtBlob + std::string(1, '\0')},
  };
  // The counts that are too large, the negative counts and the trailing byte are each refused
  // without touching the channel.
  for (const auto &[what, bytes] : damaged) {
    EXPECT_THROW(f.LoadExtData(bytes), EFlDataError) << what;
    EXPECT_EQ(f.ExtDataCount(), 1u) << what;
  }
}

}  // namespace
