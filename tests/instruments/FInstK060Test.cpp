// The K060 memory dump: receiving it from the simulator, its flight
// directory and the barogram decoder.
#include "instruments/FInstTimings.h"
#include "instruments/K060/FInstK060.h"
#include "sim/DumpSim/DumpRig.h"
#include "sim/K060Sim/K060Image.h"

#include <gtest/gtest.h>

#include <cstring>

using qbsim::DumpPlanT;
using qbsim::DumpRig;
using qbsim::K060ImageT;

namespace {

// FullImage builds the dump every download case sends: serial "2051", one barogram flight in slot
// 0 whose 40 ring bytes start at 33136, and filler bytes every seventh offset from 400 up to the
// end of the image.
std::string FullImage() {
  K060ImageT image("2051");
  K060ImageT::FlightT f;
  f.altMax = 1800;
  f.barogram = true;
  f.duration = 600;
  f.first = 33136;
  // WriteRing returns the last ring address it wrote, and that address becomes the flight's end.
  f.last = image.WriteRing(33136, std::vector<uint8_t>(40, 60));
  image.SetFlight(0, f);
  // Something in every part of the image, so a byte out of place shows.
  for (size_t i = 400; i < K060ImageT::kSize; i += 7) image.Bytes()[i] = static_cast<char>(i % 251);
  return image.Bytes();
}

using DownloadCaseT = qbsim::DumpCaseT;

// Each row is run by RunDumpCase, which feeds its bytes through the simulated port into
// DownloadK060Memory and compares the result code.
class K060Download : public ::testing::TestWithParam<DownloadCaseT> {};

TEST_P(K060Download, ReceivesTheWholeDumpOrNothing) {
  const DownloadCaseT &c = GetParam();
  instMemRecT mem = qbsim::RunDumpCase(c, DownloadK060Memory);
  // imType is checked in every row, including the failed ones, so it is set whether or not the
  // dump arrives whole.
  EXPECT_EQ(mem.imType, 1);
  if (c.result == 0) {
    // A whole dump keeps all 8198 bytes, and the serial is read from the header text as a number:
    // "2051" gives 2051.
    EXPECT_EQ(mem.Used(), 8198u);
    EXPECT_EQ(mem.imSerial, 2051);
  }
}

// Changing byte 5 gives an image whose start no longer passes the download's check; the row
// expects -1.
std::string WrongStart() {
  std::string b = FullImage();
  b[5] = 'M';
  return b;
}

// Offsets 1 to 4 hold the serial text. The rows built with "0000" and "20a1" both expect -1, so a
// zero serial fails the download and so does a serial with a non-digit.
std::string SerialOf(const char *digits) {
  std::string b = FullImage();
  std::memcpy(&b[1], digits, 4);
  return b;
}

// The port gives up after 300 ms without a byte: about 30 idle looks.
INSTANTIATE_TEST_SUITE_P(
    Cases, K060Download,
    ::testing::Values(DownloadCaseT{"WrongStart", WrongStart(), std::string::npos, {}, -1, true},
                      DownloadCaseT{"SerialZero", SerialOf("0000"), std::string::npos, {}, -1, false},
                      DownloadCaseT{"SerialNoNumber", SerialOf("20a1"), std::string::npos, {}, -1, false},
                      DownloadCaseT{"EndsEarly", FullImage(), 5000, {}, -1, false},
                      DownloadCaseT{"LongGapEndsIt", FullImage(), std::string::npos, {{4000, 45}}, -1, false},
                      DownloadCaseT{"Whole", FullImage(), std::string::npos, {}, 0, false},
                      DownloadCaseT{"ShortGaps", FullImage(), std::string::npos,
                                    {{3, 10}, {6, 20}, {4000, 25}, {8197, 25}}, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A whole dump must be received with RTS off, DTR on and a 300 ms idle limit, and the progress
// maximum must equal the 8198-byte dump size.
TEST(K060DownloadPort, ListensWithDtrRaisedAndTheDumpTimeOut) {
  qbsim::ScopedLangTexts texts(qbsim::kDumpTexts);
  DumpRig rig;
  rig.plan.bytes = FullImage();
  instMemRecT mem;
  ASSERT_EQ(DownloadK060Memory(mem), 0);
  EXPECT_EQ(rig.seen.rts, rtsDisable);
  EXPECT_EQ(rig.seen.dtr, dtrEnable);
  EXPECT_EQ(rig.seen.idleMs, 300u);
  EXPECT_EQ(rig.seen.progressMax, 8198);
}

// With no key press the instrument never sends. A cancel at look 100 must end with -1, no memory
// block, no error text and no waits.
TEST(K060DownloadPort, CancelWhileWaitingEndsWithoutMessage) {
  qbsim::ScopedLangTexts texts(qbsim::kDumpTexts);
  DumpRig rig;
  rig.press = false;
  rig.cancelAtLook = 100;  // a few idle reads later
  instMemRecT mem;
  EXPECT_EQ(DownloadK060Memory(mem), -1);
  EXPECT_FALSE(mem.HasBlock());
  EXPECT_TRUE(rig.seen.errors.empty());
  EXPECT_EQ(rig.seen.waits, 0);
  // Looking at least 100 times shows the loop kept polling until the cancel arrived.
  EXPECT_GE(rig.looks, 100);
}

// ---- directory

// Slot bytes as the instrument writes them: climb, "*", highest and lowest
// altitude, duration, start hhmm, date ddmm, year, first and last address.
const char kSlotFlight[] = "\x19*\x07\xD0\x01\x2C\x0E\x10\x05\x1E\x05\x1B\x07\xDB\x81\x70\x81\x80";
const char kSlotUnused[] = "\x00 \xFC\x18\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00";  // -1000 m
const char kSlotNoBaro[] = "\x05 \xFC\x19\xFC\x00\x00\x3C\x00\x00\x00\x65\x07\xDC\x00\x00\x00\x00";  // -999 m

// ImageWith wraps raw bytes as a type-1 memory record whose used size equals the byte count, so
// the directory and decoder tests need no download.
instMemRecT ImageWith(const std::string &bytes) {
  instMemRecT mem;
  mem.imType = 1;
  mem.Allocate(static_cast<uint32_t>(bytes.size()));
  std::memcpy(mem.Data(), bytes.data(), bytes.size());
  mem.SetUsed(static_cast<uint32_t>(bytes.size()));
  return mem;
}

TEST(K060Directory, ListsTheSlotsInUseNumberedFromOne) {
  K060ImageT image("0417");
  // Slots are 18 bytes each and start at offset 6, so slot n lies at 6 + 18·n. Here slots 0 and 2
  // hold flights and slot 1 is unused.
  image.Bytes().replace(6, 18, kSlotFlight, 18);
  image.Bytes().replace(24, 18, kSlotUnused, 18);
  image.Bytes().replace(42, 18, kSlotNoBaro, 18);
  instMemRecT mem = ImageWith(image.Bytes());
  flDirListT dir;
  // Filling entry 5 in advance shows that ReadK060FlightDir clears the entries it does not fill.
  dir[5].drDate = "stale";
  // The result is the number of slots in use: two here, because the unused slot is skipped.
  ASSERT_EQ(ReadK060FlightDir(mem, dir), 2);
  EXPECT_EQ(mem.imSerial, 417);
  const flDirRecT &a = dir[0];
  EXPECT_EQ(a.drFlightNr, 1);
  EXPECT_EQ(a.drDate, "2011.07.13");
  // The start is counted in seconds since midnight: 13:10 gives 47400.
  EXPECT_EQ(a.drStart, 13 * 3600 + 10 * 60);
  EXPECT_EQ(a.drAltMax, 2000);
  EXPECT_EQ(a.drAltMin, 300);
  EXPECT_EQ(a.drVarioMax, 25);
  EXPECT_EQ(a.drVarioMin, 0);
  EXPECT_EQ(a.drDuration, 3600);
  EXPECT_EQ(a.drRecMode, rmAltiEC);
  EXPECT_EQ(a.drRecInt, 15);
  EXPECT_EQ(a.drFirst, 33136);
  EXPECT_EQ(a.drLast, 33152);
  const flDirRecT &b = dir[1];  // the unused slot between takes no number
  EXPECT_EQ(b.drFlightNr, 2);
  // A slot without a barogram is still listed, with recording mode none, interval 0 and first
  // address 0.
  EXPECT_EQ(b.drAltMax, -999);
  EXPECT_EQ(b.drAltMin, -1024);
  EXPECT_EQ(b.drDate, "2012.01.01");
  EXPECT_EQ(b.drDuration, 60);
  EXPECT_EQ(b.drRecMode, rmNoneEC);
  EXPECT_EQ(b.drRecInt, 0);
  EXPECT_EQ(b.drFirst, 0);
  EXPECT_TRUE(dir[5].drDate.empty());
}

// A serial containing a non-digit reads as 0 and the flight is still listed. An image one byte
// short of 8198 lists nothing and still clears the list.
TEST(K060Directory, SerialOfDigitsOnlyAndShortImagesListNothing) {
  K060ImageT image("04x7");
  image.Bytes().replace(6, 18, kSlotFlight, 18);
  instMemRecT mem = ImageWith(image.Bytes());
  flDirListT dir;
  EXPECT_EQ(ReadK060FlightDir(mem, dir), 1);
  EXPECT_EQ(mem.imSerial, 0);

  instMemRecT shortMem = ImageWith(image.Bytes().substr(0, 8197));
  EXPECT_EQ(ReadK060FlightDir(shortMem, dir), 0);
  EXPECT_TRUE(dir[0].drDate.empty());
}

// ---- barogram

struct BaroCaseT {
  // Each case has a ring start, the bytes written from it, an optional end address, a duration in
  // seconds, and the expected altitudes and marks given as sample index and flags.
  const char *name;
  uint16_t first;
  std::vector<uint8_t> ring;
  uint16_t lastOverride = 0;  // 0: the last byte written
  int duration;
  std::vector<int16_t> alti;
  std::vector<std::pair<uint16_t, uint8_t>> marks;
};

// PrintTo makes gtest print a case by its name instead of dumping its vectors.
void PrintTo(const BaroCaseT &c, std::ostream *os) { *os << c.name; }

class K060Barogram : public ::testing::TestWithParam<BaroCaseT> {};

// The entry's 15 s interval and duration set the number of samples: 60 s gives 4 and 30 s gives 2,
// whatever the ring holds.
TEST_P(K060Barogram, DecodesTheRing) {
  const BaroCaseT &c = GetParam();
  K060ImageT image;
  const uint16_t last = image.WriteRing(c.first, c.ring);
  instMemRecT mem = ImageWith(image.Bytes());
  flDirRecT entry;
  entry.drRecMode = rmAltiEC;
  entry.drRecInt = 15;
  entry.drDuration = c.duration;
  entry.drFirst = c.first;
  // A case with lastOverride set stops the decoder before the bytes written run out.
  entry.drLast = c.lastOverride ? c.lastOverride : last;
  flDataT flight;
  DecodeK060Flight(entry, mem, flight);
  ASSERT_EQ(flight.ValCnt(), static_cast<int>(c.alti.size()));
  for (size_t i = 0; i < c.alti.size(); ++i) EXPECT_EQ(flight.Alti()[i], c.alti[i]) << "sample " << i;
  ASSERT_EQ(flight.mrkCnt(), static_cast<int>(c.marks.size()));
  for (size_t i = 0; i < c.marks.size(); ++i) {
    EXPECT_EQ(flight.Mark()[i].mkIndex, c.marks[i].first);
    EXPECT_EQ(flight.Mark()[i].mkFlags, c.marks[i].second);
  }
}

// Traced from the rows: 40 decodes as 1000 m and each step of 1 adds 25 m. 253, 254 and 255 set
// mark flags and repeat the previous altitude; a marker before any altitude gives 6350, which is
// 254 × 25. A jump of 21 steps (525 m) is flattened, while one of 20 steps (500 m) is kept. Past
// the last address the remaining samples stay 0. A first or last address outside the ring decodes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, K060Barogram,
    ::testing::Values(
        BaroCaseT{"WrapsFrom40959To33136", 40958, {40, 41, 42, 43}, 0, 60, {1000, 1025, 1050, 1075}, {}},
        BaroCaseT{"EventKeepsTheAltitudeBefore", 33200, {40, 253, 44}, 0, 45, {1000, 1000, 1100}, {{1, mfEvent}}},
        BaroCaseT{"RangeAndBoth", 33200, {40, 254, 255, 41}, 0, 60, {1000, 1000, 1000, 1025},
                  {{1, mfRange}, {2, mfEvent | mfRange}}},
        BaroCaseT{"MarkerFirst", 33200, {254, 255, 40}, 0, 45, {6350, 6350, 6350}, {{0, mfRange}, {1, 3}}},
        BaroCaseT{"Jump525Flattened", 33200, {40, 61, 62}, 0, 45, {1000, 1000, 1000}, {}},
        BaroCaseT{"Jump500Kept", 33200, {40, 60, 40}, 0, 45, {1000, 1500, 1000}, {}},
        BaroCaseT{"EndsAtTheLastAddress", 33200, {40, 41, 42, 43}, 33201, 60, {1000, 1025, 0, 0}, {}},
        BaroCaseT{"EndsAtTheSampleCount", 33200, {40, 41, 42, 43}, 0, 30, {1000, 1025}, {}},
        BaroCaseT{"FirstOutsideTheRing", 33000, {}, 33010, 60, {}, {}},
        BaroCaseT{"LastOutsideTheRing", 40950, {40}, 41000, 60, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
