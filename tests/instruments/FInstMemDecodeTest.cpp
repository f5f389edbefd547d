// Flight directories and samples of L000 and N000 memory images, on small
// hand-made blocks.
#include "instruments/L000/FInstL000.h"
#include "instruments/L000/QBL0Lib.h"
#include "instruments/N000/FInstN000.h"
#include "instruments/N000/QBN0Lib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Wraps the bytes as a memory record whose allocated and used sizes both equal the vector's
// length; an empty vector skips the copy and leaves 0 bytes used.
instMemRecT Block(const std::vector<uint8_t> &bytes) {
  instMemRecT mem;
  mem.Allocate(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(mem.Data(), bytes.data(), bytes.size());
  mem.SetUsed(static_cast<uint32_t>(bytes.size()));
  return mem;
}

// An L000 block: image with memory code `code`, the ring zeroed.
std::vector<uint8_t> L0Block(uint8_t code) {
  // Lays out the 512-byte image, mapped at 0xFE00 so that address A sits at offset A - 0xFE00,
  // followed by the data ring whose size the code selects (code 1 gives 8192 bytes). It stores the
  // code at 0xFF94 and 0x15 at 0xFF82; the entry test expects type 4 from this block.
  std::vector<uint8_t> b(512 + MemoryCodeToSize(code), 0);
  b[0xFF94 - 0xFE00] = code;
  b[0xFF82 - 0xFE00] = 0x15;
  return b;
}

// Copies an entry into the block at a byte offset with no bounds check, so the caller must make
// sure the entry fits.
void PutEntry(std::vector<uint8_t> &b, size_t at, const std::vector<uint8_t> &entry) {
  std::memcpy(b.data() + at, entry.data(), entry.size());
}

// ---- L000 directory

struct L0EntryCaseT {
  const char *name;
  // Flags byte, stored at offset 14 of the 19-byte entry.
  uint8_t flags;
  // BCD year byte, at offset 11 of the entry.
  uint8_t year;
  // Mode and interval the directory is expected to report for these flags.
  int mode, interval;
  // Whether the first and last pointers (0x10 and 0x20) are expected to survive the flags.
  bool pointers;
  // Expected duration in seconds.
  int duration;
  const char *date;
};
void PrintTo(const L0EntryCaseT &c, std::ostream *os) { *os << c.name; }

class L0Entry : public ::testing::TestWithParam<L0EntryCaseT> {};

// The entry goes at offset 19, the second 19-byte slot, with a count of 2 at 0xFF6A and the serial
// 0x1234 low byte first at 0xFF80. Time fields are BCD: 05 30 01 is 1:30:05 = 5405 s, and 30 12 is
// 12:30 = 45000 s. The climb bytes 0x1A and 0xEC are expected to come out as 25 and -20.
TEST_P(L0Entry, FieldsOfOneEntry) {
  const L0EntryCaseT &c = GetParam();
  std::vector<uint8_t> b = L0Block(1);
  b[0xFF6A - 0xFE00] = 2;
  b[0xFF80 - 0xFE00] = 0x34;
  b[0xFF81 - 0xFE00] = 0x12;
  // alt 1800 / 600, climb 26 / 236, 1:30:05, 3.12.yy, 12:30, flags, 0x10, 0x20
  PutEntry(b, 19, {0x08, 0x07, 0x58, 0x02, 0x1A, 0xEC, 0x05, 0x30, 0x01, 0x03, 0x12, c.year, 0x30, 0x12, c.flags,
                   0x10, 0x00, 0x20, 0x00});
  instMemRecT mem = Block(b);
  flDirListT dir;
  // Entry 0 of the block is left zero, yet the reader still gives it flight number 1, so flight
  // numbers follow the slot order.
  ASSERT_EQ(ReadL0FlightDir(mem, dir), 2);
  EXPECT_EQ(mem.imSerial, 0x1234);
  EXPECT_EQ(mem.imType, 4);
  const flDirRecT &d = dir[1];
  EXPECT_EQ(d.drFlightNr, 2);
  EXPECT_EQ(d.drAltMax, 1800);
  EXPECT_EQ(d.drAltMin, 600);
  EXPECT_EQ(d.drVarioMax, 25);
  EXPECT_EQ(d.drVarioMin, -20);
  EXPECT_EQ(d.drDuration, c.duration);
  EXPECT_EQ(d.drDate, c.date);
  EXPECT_EQ(d.drStart, 45000);
  EXPECT_EQ(d.drRecMode, c.mode);
  EXPECT_EQ(d.drRecInt, c.interval);
  EXPECT_EQ(d.drFirst, c.pointers ? 0x10 : 0);
  EXPECT_EQ(d.drLast, c.pointers ? 0x20 : 0);
  EXPECT_EQ(d.drUtcOffset, 0);
  EXPECT_EQ(dir[0].drFlightNr, 1);
}

// Read across the rows: bit 7 clear gives a mode, interval and pointers of 0; bits 2-3 hold the
// mode less one (0x85 gives 2, 0x9C gives 4); bit 6 adds 100 hours, 360000 s. BCD years below 90
// fall in the 2000s: 0x89 is 2089, 0x90 is 1990.
INSTANTIATE_TEST_SUITE_P(
    Cases, L0Entry,
    ::testing::Values(L0EntryCaseT{"NoRecording", 0x05, 0x26, 0, 0, false, 5405, "2026.12.03"},
                      L0EntryCaseT{"Year89", 0x80, 0x89, 1, 1, true, 5405, "2089.12.03"},
                      L0EntryCaseT{"Year90", 0x80, 0x90, 1, 1, true, 5405, "1990.12.03"},
                      L0EntryCaseT{"AltiSpeed5s", 0x85, 0x26, 2, 5, true, 5405, "2026.12.03"},
                      L0EntryCaseT{"IntervalZero", 0x83, 0x26, 1, 0, true, 5405, "2026.12.03"},
                      L0EntryCaseT{"Vario15s", 0x8A, 0x26, 3, 15, true, 5405, "2026.12.03"},
                      L0EntryCaseT{"Temp1s", 0x9C, 0x26, 4, 1, true, 5405, "2026.12.03"},
                      L0EntryCaseT{"Interval120", 0x91, 0x26, 1, 120, true, 5405, "2026.12.03"},
                      L0EntryCaseT{"Interval240", 0x92, 0x26, 1, 240, true, 5405, "2026.12.03"},
                      L0EntryCaseT{"Plus100Hours", 0xC0, 0x26, 1, 1, true, 5405 + 360000, "2026.12.03"}),
    [](const auto &info) { return std::string(info.param.name); });

// With code 0 there is no ring. 19 entries of 19 bytes fill offsets 0 to 360 and end just below
// the count byte at offset 0x16A, so a count of 255 lists 19 and the slot after them keeps flight
// number 0.
TEST(L0Directory, CountIsClampedToTheArea) {
  std::vector<uint8_t> b = L0Block(0);
  b[0xFF6A - 0xFE00] = 255;
  instMemRecT mem = Block(b);
  flDirListT dir;
  EXPECT_EQ(ReadL0FlightDir(mem, dir), 19);
  EXPECT_EQ(dir[19].drFlightNr, 0);
}

// One byte short of the 512-byte image, the reader lists nothing, whatever the count says.
TEST(L0Directory, ShortBlockListsNothing) {
  std::vector<uint8_t> b = L0Block(0);
  b[0xFF6A - 0xFE00] = 3;
  b.resize(511);
  instMemRecT mem = Block(b);
  flDirListT dir;
  EXPECT_EQ(ReadL0FlightDir(mem, dir), 0);
}

// ---- ring decoder

// A flight's header as the hub sets it before decoding.
struct Flight : flDataT {
  Flight(recModeET mode, int interval, int duration) {
    SetRecMode(mode);
    RecInt = interval;
    flRTime = duration;
  }
};

// Here drFirst is an offset into the ring, not into the block: Entry(100) reads from block offset
// 612.
flDirRecT Entry(uint16_t first) {
  flDirRecT e;
  e.drFirst = first;
  return e;
}

// Stores a 16-bit word low byte first, the byte order both decoders read.
void PutWord(std::vector<uint8_t> &b, size_t at, uint16_t w) {
  b[at] = static_cast<uint8_t>(w & 0xFF);
  b[at + 1] = static_cast<uint8_t>(w >> 8);
}

// Bit 15 marks a sample: 0x8000 | 510 decodes as 510 with an event mark at index 1, while 0xFFFF
// becomes 0x7FFF and adds no mark. A duration of 12 at interval 2 gives 6 samples.
TEST(L0Decode, AltitudesMarksAndTheLastTwoSamples) {
  std::vector<uint8_t> b = L0Block(1);
  // 6 samples from ring offset 100: 500, marker at 510, 0xFFFF, 520, 530, 540
  const uint16_t words[] = {500, 0x8000 | 510, 0xFFFF, 520, 530, 540};
  for (size_t i = 0; i < 6; ++i) PutWord(b, 512 + 100 + 2 * i, words[i]);
  instMemRecT mem = Block(b);
  Flight f(rmAltiEC, 2, 12);
  DecodeL0Flight(Entry(100), mem, f);
  ASSERT_EQ(f.ValCnt(), 6);
  const std::vector<int16_t> alt(f.Alti().begin(), f.Alti().end());
  // the last two copy their predecessor
  EXPECT_EQ(alt, (std::vector<int16_t>{500, 510, 0x7FFF, 520, 520, 520}));
  ASSERT_EQ(f.mrkCnt(), 1);  // 0xFFFF adds none
  EXPECT_EQ(f.Mark()[0].mkIndex, 1);
  EXPECT_EQ(f.Mark()[0].mkFlags, mfEvent);
}

// A first offset of 8190 leaves only one word before the ring's end at block offset 8704, so
// sample 1 is read from ring offset 0, which is block offset 512.
TEST(L0Decode, RingWrapsAtItsEnd) {
  std::vector<uint8_t> b = L0Block(1);
  const size_t end = 512 + 8192;
  // sample 0 in the last two bytes, sample 1 at the ring's start
  PutWord(b, end - 2, 700);
  PutWord(b, 512, 710);
  PutWord(b, 514, 720);
  PutWord(b, 516, 730);
  instMemRecT mem = Block(b);
  Flight f(rmAltiEC, 1, 4);
  DecodeL0Flight(Entry(8190), mem, f);
  ASSERT_EQ(f.ValCnt(), 4);
  EXPECT_EQ(f.Alti()[0], 700);
  EXPECT_EQ(f.Alti()[1], 710);
}

// In vario-speed mode each sample is 3 bytes: a word read one lower (11 gives 10, 0 gives -1),
// then a speed byte. In altitude-temperature mode it is an altitude word and a signed temperature
// byte: 0xE8 0x03 is 1000, 0xF6 is -10 and 0x14 is 20.
TEST(L0Decode, ThreeByteModes) {
  std::vector<uint8_t> b = L0Block(1);
  // vario 1.0 m/s stored as 11, speed 40; temperature 0xF6 = -10
  const uint8_t vario[] = {11, 0, 40, 0, 0, 44, 21, 0, 50, 0, 0, 0};
  std::memcpy(b.data() + 512, vario, sizeof vario);
  const uint8_t temp[] = {0xE8, 0x03, 0xF6, 0xF2, 0x03, 0x14, 0, 0, 0, 0, 0, 0};
  std::memcpy(b.data() + 612, temp, sizeof temp);
  instMemRecT mem = Block(b);

  Flight v(rmVarioSpeedEC, 1, 4);
  DecodeL0Flight(Entry(0), mem, v);
  ASSERT_EQ(v.ValCnt(), 4);
  EXPECT_EQ(v.Vario()[0], 10);
  EXPECT_EQ(v.Speed()[0], 40);
  EXPECT_EQ(v.Vario()[1], -1);  // word 0 stored one above
  EXPECT_EQ(v.Speed()[1], 44);
  EXPECT_EQ(v.Speed()[3], 0);   // the last two lose their speed

  Flight t(rmAltiTempEC, 1, 4);
  DecodeL0Flight(Entry(100), mem, t);
  EXPECT_EQ(t.Alti()[0], 1000);
  EXPECT_EQ(t.Temp()[0], -10);
  EXPECT_EQ(t.Alti()[1], 1010);
  EXPECT_EQ(t.Temp()[1], 20);
}

// The ring holds the words 1000, 1001 and so on, so 4095 samples fit and 4100 - 4095 = 5 were
// lost. The decoder keeps the flight's length: indexes 1 to 4 repeat the first kept value 1000,
// index 0 sits 10 below it at 990, and a data-start mark falls on index 5.
TEST(L0Decode, OverwrittenStartIsFilledWithTheFirstSampleKept) {
  std::vector<uint8_t> b = L0Block(1);
  // 8 KB hold (8192 - 1) / 2 = 4095 altitude samples; 4100 were recorded.
  for (size_t i = 0; i + 1 < 8192; i += 2) PutWord(b, 512 + i, static_cast<uint16_t>(1000 + i / 2));
  instMemRecT mem = Block(b);
  Flight f(rmAltiEC, 1, 4100);
  DecodeL0Flight(Entry(0), mem, f);
  ASSERT_EQ(f.ValCnt(), 4100);
  const auto alt = f.Alti();
  EXPECT_EQ(alt[5], 1000);  // the first sample kept
  for (int j = 1; j < 5; ++j) EXPECT_EQ(alt[j], 1000) << j;
  EXPECT_EQ(alt[0], 990);  // the 10 m step
  ASSERT_GE(f.mrkCnt(), 1);
  EXPECT_EQ(f.Mark()[0].mkIndex, 5);
  EXPECT_EQ(f.Mark()[0].mkFlags, mfDataStart);

  // (8192 - 1) / 3 = 2730 three-byte samples fit, so 10 of the 2740 are padded at the start.
  Flight v(rmVarioSpeedEC, 4, 4 * 2740);  // room 2730 of 3 bytes
  DecodeL0Flight(Entry(0), mem, v);
  ASSERT_EQ(v.ValCnt(), 2740);
  EXPECT_EQ(v.Vario()[0], 0);
  EXPECT_EQ(v.Vario()[1], -25);  // 100 / 4
}

// Memory code for L0Block, the header's interval and duration, the ring offset of the first
// sample, and the sample count expected.
struct NoSampleCaseT {
  const char *name;
  uint8_t code;
  int interval, duration;
  uint16_t first;
  int count;
};
void PrintTo(const NoSampleCaseT &c, std::ostream *os) { *os << c.name; }

class L0DecodeEdges : public ::testing::TestWithParam<NoSampleCaseT> {};

// Each ring byte takes the low byte of its own offset instead of zero, so the count is checked
// against a ring full of data.
TEST_P(L0DecodeEdges, NeverReadsOrWritesOutside) {
  const NoSampleCaseT &c = GetParam();
  std::vector<uint8_t> b = L0Block(c.code);
  for (size_t i = 512; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i);
  instMemRecT mem = Block(b);
  Flight f(rmAltiEC, c.interval, c.duration);
  DecodeL0Flight(Entry(c.first), mem, f);
  EXPECT_EQ(f.ValCnt(), c.count);
}

// Interval 0, code 0 (no ring) and a first offset equal to the ring size give no samples. A first
// offset of 8191, the ring's last byte, still yields the 3 samples the duration asks for, and the
// one- and two-sample cases exercise the copying of the last two.
INSTANTIATE_TEST_SUITE_P(Cases, L0DecodeEdges,
                         ::testing::Values(NoSampleCaseT{"IntervalZero", 1, 0, 100, 0, 0},
                                           NoSampleCaseT{"NoDataMemory", 0, 1, 100, 0, 0},
                                           NoSampleCaseT{"FirstPastTheRing", 1, 1, 100, 8192, 0},
                                           NoSampleCaseT{"FirstAtTheRingsEnd", 1, 1, 3, 8191, 3},
                                           NoSampleCaseT{"OneSample", 1, 1, 1, 0, 1},
                                           NoSampleCaseT{"TwoSamples", 1, 1, 2, 0, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// With only two samples, index 1 takes index 0's 800 rather than its own stored 900, and index 0
// keeps its stored value.
TEST(L0Decode, AShortFlightCopiesOnlyInsideTheChannel) {
  std::vector<uint8_t> b = L0Block(1);
  PutWord(b, 512, 800);
  PutWord(b, 514, 900);
  instMemRecT mem = Block(b);
  Flight f(rmAltiSpeedEC, 1, 2);
  DecodeL0Flight(Entry(0), mem, f);
  ASSERT_EQ(f.ValCnt(), 2);
  EXPECT_EQ(f.Alti()[0], 800);
  EXPECT_EQ(f.Alti()[1], 800);
}

// ---- N000

std::vector<uint8_t> N0Block(uint8_t code) {
  // The N000 block is a 1280-byte image with the code byte at offset 128, followed by the flight
  // memory whose size the code selects. With code 0x0B the memory ends at 1280 + 2816, as the
  // decode tests assume.
  std::vector<uint8_t> b(1280 + N000FlightMemorySize(code), 0);
  b[128] = code;
  return b;
}

// Flags byte at offset 16 of the 21-byte entry, with the interval, mode and pointer survival it
// should produce.
struct N0EntryCaseT {
  const char *name;
  uint8_t flags;
  int interval, mode;
  bool pointers;
};
void PrintTo(const N0EntryCaseT &c, std::ostream *os) { *os << c.name; }

class N0Entry : public ::testing::TestWithParam<N0EntryCaseT> {};

// Count 1 at offset 241. The serial bytes sit at 134, 124 and 123, high to low, and imSerial keeps
// the low 16 bits: 70000 - 65536 = 4464. The 21-byte entry at 256 holds signed words (0xFFEC is
// -20), BCD 0:10:05 = 605 s and 9:05 = 32700 s, and the pointers 0x0514 = 1300 and 0x0578 = 1400.
TEST_P(N0Entry, FieldsOfOneEntry) {
  const N0EntryCaseT &c = GetParam();
  std::vector<uint8_t> b = N0Block(0x0B);
  b[241] = 1;
  b[134] = 0x01;  // serial 70000 = 0x011170
  b[124] = 0x11;
  b[123] = 0x70;
  // alt 1800 / -20, climb 640 / -512, 0:10:05, 3.12.26, 9:05, flags, 1300, 1400
  PutEntry(b, 256, {0x08, 0x07, 0xEC, 0xFF, 0x80, 0x02, 0x00, 0xFE, 0x05, 0x10, 0x00, 0x03, 0x12, 0x26, 0x05, 0x09,
                    c.flags, 0x14, 0x05, 0x78, 0x05});
  instMemRecT mem = Block(b);
  flDirListT dir;
  ASSERT_EQ(ReadN0FlightDir(mem, dir), 1);
  EXPECT_EQ(mem.imSerial, 4464);
  EXPECT_EQ(mem.imType, 16);
  const flDirRecT &d = dir[0];
  EXPECT_EQ(d.drAltMax, 1800);
  EXPECT_EQ(d.drAltMin, -20);
  EXPECT_EQ(d.drVarioMax, 25);
  EXPECT_EQ(d.drVarioMin, -20);
  EXPECT_EQ(d.drDuration, 605);
  EXPECT_EQ(d.drDate, "2026.12.03");
  EXPECT_EQ(d.drStart, 32700);
  EXPECT_EQ(d.drRecInt, c.interval);
  EXPECT_EQ(d.drRecMode, c.mode);
  EXPECT_EQ(d.drFirst, c.pointers ? 1300 : 0);
  EXPECT_EQ(d.drLast, c.pointers ? 1400 : 0);
}

// In these rows the pointers survive only with bit 7 set, bit 5 clear and a nonzero mode. Unlike
// on the L000, a clear bit 7 keeps the mode and interval: 0x05 still gives 1 s and mode 2.
INSTANTIATE_TEST_SUITE_P(Cases, N0Entry,
                         ::testing::Values(N0EntryCaseT{"AltiSpeed5s", 0x86, 5, 2, true},
                                           N0EntryCaseT{"Bit5NoPointers", 0xA6, 5, 2, false},
                                           N0EntryCaseT{"IntervalCodeZero", 0x0C, 0, 0, false},
                                           N0EntryCaseT{"Bit7Clear", 0x05, 1, 2, false},
                                           N0EntryCaseT{"ModeNone", 0x8D, 1, 0, false},
                                           N0EntryCaseT{"Temp15s", 0x8B, 15, 4, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Entries of 21 bytes start at offset 256; 48 of them end at 1264, and a 49th would run past the
// image's end at 1280, so a count of 255 is clamped to 48.
TEST(N0Directory, CountIsClampedToTheArea) {
  std::vector<uint8_t> b = N0Block(0x0B);
  b[241] = 255;
  instMemRecT mem = Block(b);
  flDirListT dir;
  EXPECT_EQ(ReadN0FlightDir(mem, dir), 48);
}

// Altitudes are 15-bit signed: 0x7FF6 and 0xFFF6 both decode as -10, the second with a mark from
// bit 15. Unlike on the L000, 0xFFFF adds no mark and decodes as -1. Here drFirst and drLast are
// block offsets, not ring offsets.
TEST(N0Decode, FifteenBitSignedAltitudes) {
  std::vector<uint8_t> b = N0Block(0x0B);
  const uint16_t words[] = {0x7FF6, 0xFFF6, 100, 0xFFFF, 200, 300};
  for (size_t i = 0; i < 6; ++i) PutWord(b, 1300 + 2 * i, words[i]);
  instMemRecT mem = Block(b);
  flDirRecT e;
  e.drFirst = 1300;
  e.drLast = 1312;
  Flight f(rmAltiEC, 1, 6);
  DecodeN0Flight(e, mem, f);
  ASSERT_EQ(f.ValCnt(), 6);
  EXPECT_EQ(f.Alti()[0], -10);
  EXPECT_EQ(f.Alti()[1], -10);
  EXPECT_EQ(f.Alti()[2], 100);
  EXPECT_EQ(f.Alti()[3], -1);  // 0x7FFF: no mark, sign-extended
  ASSERT_EQ(f.mrkCnt(), 1);
  EXPECT_EQ(f.Mark()[0].mkIndex, 1);
}

// An entry with no pointers gives no samples and also clears the flight's mode and interval. After
// that, a first offset inside the image (1279) or just past the flight memory (1280 + 2816)
// decodes nothing, even with a last pointer set.
TEST(N0Decode, NoPointersOrFirstOutsideTheRingDecodeNothing) {
  std::vector<uint8_t> b = N0Block(0x0B);
  instMemRecT mem = Block(b);
  Flight f(rmAltiSpeedEC, 5, 100);
  DecodeN0Flight(flDirRecT{}, mem, f);
  EXPECT_EQ(f.ValCnt(), 0);
  EXPECT_EQ(f.RecMode(), rmNoneEC);
  EXPECT_EQ(f.RecInt, 0);

  for (uint16_t first : {uint16_t{1279}, uint16_t{1280 + 2816}}) {
    flDirRecT e;
    e.drFirst = first;
    e.drLast = 1;
    Flight g(rmAltiEC, 1, 10);
    DecodeN0Flight(e, mem, g);
    EXPECT_EQ(g.ValCnt(), 0) << first;
  }
}

}  // namespace
