// The flight list and decoder of GPS instruments whose memory holds IGC text.
#include <gtest/gtest.h>

#include "flight/IgcFixture.h"
#include "instruments/FInstIgc.h"

namespace {

using igctest::Fix;
using igctest::Join;

// An IGC text as a GPS instrument delivers it: LF line ends, no time zone.
const std::string kInstrumentText =
    Join({"AVOVU 4711", "HFDTE010914", Fix(36000, 47, 8, 'A', 1000, 1100), Fix(36001, 47, 8, 'A', 1001, 1100),
          Fix(36002, 47, 8, 'A', 1002, 1100), Fix(36003, 47, 8, 'A', 1003, 1100), Fix(36004, 47, 8, 'A', 1004, 1100)},
         "\n");

// Builds a memory record of the given type whose contents are the text, set through SetText.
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
    // Every entry starts at 99, so a drStart of 0 afterwards can only come from the reader
    // zero-filling the list.
    for (auto &e : dir) e.drStart = 99;
    bool isListed = std::find(listed.begin(), listed.end(), type) != listed.end();
    EXPECT_EQ(ReadIgcFlightDir(rec, dir), isListed ? 1 : 0) << type;
    for (std::size_t i = 1; i < dir.size(); ++i) ASSERT_EQ(dir[i].drStart, 0) << "entries zero-filled, type " << type;
    if (!isListed) {
      EXPECT_EQ(dir[0].drStart, 0);
      // For a type that is not listed, the reader must leave the text at its delivered length.
      EXPECT_EQ(rec.Used(), kInstrumentText.size()) << "image untouched, type " << type;
    }
  }
}

TEST(IgcFlightDir, NormalisesTheTextAndFillsTheFirstEntry) {
  instMemRecT rec = Image(8, kInstrumentText);
  flDirListT dir;
  ASSERT_EQ(ReadIgcFlightDir(rec, dir), 1);
  // The reader puts a time-zone header of offset 0:00 right after the A record, because the
  // instrument text carries none.
  const std::string expected = Join({"AVOVU 4711", "HPTZNUTCOFFSET:0:00", "HFDTE010914", Fix(36000, 47, 8, 'A', 1000, 1100),
                                     Fix(36001, 47, 8, 'A', 1001, 1100), Fix(36002, 47, 8, 'A', 1002, 1100),
                                     Fix(36003, 47, 8, 'A', 1003, 1100), Fix(36004, 47, 8, 'A', 1004, 1100)});
  EXPECT_EQ(std::string(rec.UsedText()), expected);
  EXPECT_GT(rec.Used(), kInstrumentText.size());
  // The record is one byte longer than the normalised text; the extra byte is the zero checked on
  // the next line.
  EXPECT_EQ(rec.Size(), expected.size() + 1);
  EXPECT_EQ(rec.Data()[rec.Used()], 0);
  EXPECT_EQ(dir[0].drDate, "2014.09.01");
  EXPECT_EQ(dir[0].drStart, 36000);
  // Duration and last index both come from the five fixes at 36000 to 36004 s: 36004 - 36000 = 4.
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
  // Type 23 has no IGC flight list, yet the decoder reads its text; type 7 and an empty text leave
  // the flight as it was.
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
  // A text with no B record throws, and the image keeps its bytes and length.
  EXPECT_THROW(ReadIgcFlightDir(rec, dir), EIgcError);
  EXPECT_EQ(std::string(rec.UsedText()), before);
  EXPECT_EQ(rec.Used(), text.size());
}

}  // namespace
