// The second brand's memory dump: receiving it from the simulator, its
// one-flight directory and the decoder.
#include "instruments/NV/FInstNV.h"
#include "sim/DumpSim/DumpRig.h"
#include "sim/NVSim/NVDump.h"

#include <gtest/gtest.h>

#include <cstring>

using qbsim::DumpPlanT;
using qbsim::DumpRig;
using qbsim::NVDumpT;

namespace {

// Builds flight 3 of serial 0x1234 on 9 Aug 2003, 14:05 to 15:35, with `samples` readings. Each
// reading's altitude is 600 + (i*37) % 1800, so it stays within 600..2399, and its speed is i %
// 90. For example, i = 50 gives 600 + 1850 % 1800 = 650 and speed 50.
NVDumpT Flight(int samples) {
  NVDumpT d;
  d.flightNr = 3;
  d.serial = 0x1234;
  d.day = 9;
  d.month = 8;
  d.year = 2003;
  d.altMax = 2450;
  d.altMin = 610;
  d.climb = 41;
  d.interval = 2;
  d.startHour = 14;
  d.startMinute = 5;
  d.endHour = 15;
  d.endMinute = 35;
  for (int i = 0; i < samples; ++i)
    d.samples.push_back({static_cast<uint16_t>(600 + (i * 37) % 1800), static_cast<uint8_t>(i % 90)});
  return d;
}

// Overwrites bytes 7 and 8 with the length word, high byte first, so a case can claim a length the
// bytes do not back. For example, 65530 writes 0xFF then 0xFA.
std::string WithLength(std::string bytes, uint16_t lengthWord) {
  bytes[7] = static_cast<char>(lengthWord >> 8);
  bytes[8] = static_cast<char>(lengthWord & 0xFF);
  return bytes;
}

using DownloadCaseT = qbsim::DumpCaseT;

// Each case runs once through RunDumpCase with DownloadNVMemory, so the same checks cover refused,
// broken and whole dumps.
class NVDownload : public ::testing::TestWithParam<DownloadCaseT> {};

TEST_P(NVDownload, ReceivesTheWholeDumpOrNothing) {
  const DownloadCaseT &c = GetParam();
  instMemRecT mem = qbsim::RunDumpCase(c, DownloadNVMemory);
  // The image is typed 10 whatever the result, failures included.
  EXPECT_EQ(mem.imType, 10);
  if (c.result == 0) {
    EXPECT_EQ(mem.Size(), c.bytes.size());  // shrunk to the dump
    EXPECT_EQ(mem.imSerial, 0x1234);
  }
}

// Changes byte 5 so the dump no longer begins with "012345", the start MemImageIsNvDump looks for.
std::string NotADump() {
  std::string b = Flight(20).Bytes();
  b[5] = '6';
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NVDownload,
    ::testing::Values(
        DownloadCaseT{"WrongStart", NotADump(), std::string::npos, {}, -1, true},
        // Length 8 (word 1): less than the 9 bytes already in.
        DownloadCaseT{"LengthBelowWhatCame", WithLength(Flight(20).Bytes(), 1), std::string::npos, {}, -1, true},
        // 65530 + 7 bytes do not fit the 65536-byte block.
        DownloadCaseT{"LengthPastTheBlock", WithLength(Flight(20).Bytes(), 65530), std::string::npos, {}, -1, true},
        DownloadCaseT{"EndsEarly", Flight(400).Bytes(), 700, {}, -1, false},
        DownloadCaseT{"HeaderOnly", Flight(0).Bytes(), std::string::npos, {}, 0, false},
        DownloadCaseT{"Whole", Flight(400).Bytes(), std::string::npos, {}, 0, false},
        DownloadCaseT{"ShortGaps", Flight(400).Bytes(), std::string::npos, {{4, 12}, {9, 25}, {600, 25}}, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The rig sends a 10-sample flight, and the test checks the port settings and progress limit the
// download used.
TEST(NVDownloadPort, ListensWithRtsHandshakeAndTheDumpTimeOut) {
  qbsim::ScopedLangTexts texts(qbsim::kDumpTexts);
  DumpRig rig;
  rig.plan.bytes = Flight(10).Bytes();
  instMemRecT mem;
  ASSERT_EQ(DownloadNVMemory(mem), 0);
  EXPECT_EQ(rig.seen.rts, rtsHandshake);
  EXPECT_EQ(rig.seen.dtr, dtrEnable);
  EXPECT_EQ(rig.seen.idleMs, 300u);
  // The 53-byte header plus 10 samples of 3 bytes each (two altitude bytes and one speed byte)
  // gives 53 + 30.
  EXPECT_EQ(rig.seen.progressMax, 53 + 30);  // the dump's own length
}

TEST(NVDownloadPort, CancelWhileWaitingEndsWithoutMessage) {
  qbsim::ScopedLangTexts texts(qbsim::kDumpTexts);
  DumpRig rig;
  // With no press and a cancel at the 80th look, the wait ends before any byte arrives, so the
  // download returns -1 with no block and no error line.
  rig.press = false;
  rig.cancelAtLook = 80;
  instMemRecT mem;
  EXPECT_EQ(DownloadNVMemory(mem), -1);
  EXPECT_FALSE(mem.HasBlock());
  EXPECT_TRUE(rig.seen.errors.empty());
}

// ---- directory and decoder

instMemRecT DumpOf(const std::string &bytes) {
  // Gives the decoder an image shaped as a successful download leaves it: type 10, with Used equal
  // to the block size.
  instMemRecT mem;
  mem.imType = 10;
  mem.Allocate(static_cast<uint32_t>(bytes.size()));
  std::memcpy(mem.Data(), bytes.data(), bytes.size());
  mem.SetUsed(static_cast<uint32_t>(bytes.size()));
  return mem;
}

TEST(NVDirectory, HeaderBecomesEntryOne) {
  // The 53-byte header of flight 3 of serial 4660, 9 Aug 2003, 14:05 to
  // 15:35, 2450/610 m, 4.1 m/s, 2 s, and one sample.
  const char kDump[] =
      "012345\x03\x00\x31\x12\x34"
      "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
      "\x03\x8C\x07\xD3\x09\x92\x02\x62\x00\x29\x00\x00\x02\x05\x7D\x05\xFF"
      "\x02\x58\x21";
  instMemRecT mem = DumpOf(std::string(kDump, sizeof kDump - 1));
  flDirListT dir;
  ASSERT_EQ(ReadNVFlightDir(mem, dir), 1);
  EXPECT_EQ(mem.imSerial, 4660);
  const flDirRecT &d = dir[0];
  EXPECT_EQ(d.drDate, "2003.08.09");
  // A start of 14:05 is 14*3600 + 5*60 = 50700 seconds, and 14:05 to 15:35 makes the 90 minutes
  // checked next.
  EXPECT_EQ(d.drStart, 14 * 3600 + 5 * 60);
  EXPECT_EQ(d.drDuration, 90 * 60);
  EXPECT_EQ(d.drAltMax, 2450);
  EXPECT_EQ(d.drAltMin, 610);
  EXPECT_EQ(d.drVarioMax, 41);
  EXPECT_EQ(d.drRecMode, rmAltiSpeedEC);
  EXPECT_EQ(d.drRecInt, 2);
  EXPECT_EQ(d.drFlightNr, 3);
  // Samples start right after the 53-byte header; drLast is the last byte of the single 3-byte
  // sample, 53 + 2.
  EXPECT_EQ(d.drFirst, 53);
  EXPECT_EQ(d.drLast, 55);
}

TEST(NVDirectory, EdgeCases) {
  flDirListT dir;
  {  // the header alone: one flight without samples
    instMemRecT mem = DumpOf(Flight(0).Bytes());
    ASSERT_EQ(ReadNVFlightDir(mem, dir), 1);
    // A header with no samples still gives one entry, with no recording mode.
    EXPECT_EQ(dir[0].drRecMode, rmNoneEC);
  }
  {  // flight number 0: nothing recorded
    NVDumpT d = Flight(5);
    d.flightNr = 0;
    instMemRecT mem = DumpOf(d.Bytes());
    // A flight number of 0 marks an empty memory, so no entry is listed.
    EXPECT_EQ(ReadNVFlightDir(mem, dir), 0);
  }
  {  // shorter than the header
    // With 52 bytes, one short of the header, there is no entry.
    instMemRecT mem = DumpOf(Flight(0).Bytes().substr(0, 52));
    EXPECT_EQ(ReadNVFlightDir(mem, dir), 0);
  }
  {  // 23:50 to 0:20 went past midnight: 30 minutes
    NVDumpT d = Flight(5);
    d.startHour = 23;
    d.startMinute = 50;
    d.endHour = 0;
    d.endMinute = 20;
    instMemRecT mem = DumpOf(d.Bytes());
    ASSERT_EQ(ReadNVFlightDir(mem, dir), 1);
    // An end before the start adds a day: 20 - (23*60 + 50) = -1410, plus 1440, is 30 minutes, or
    // 1800 s.
    EXPECT_EQ(dir[0].drDuration, 1800);
  }
}

TEST(NVDecoder, SamplesEventsAndSpeed) {
  NVDumpT d = Flight(0);
  // Altitudes of 20000 and above carry an event: 20150 becomes 150 with a mark at index 1, and
  // 20000 becomes 0 with a mark at index 3. 19999 stays as it is.
  d.samples = {{19999, 12}, {20150, 13}, {700, 0}, {20000, 14}};
  d.tail = "\x02\x58";  // an incomplete sample
  instMemRecT mem = DumpOf(d.Bytes());
  flDirListT dir;
  ASSERT_EQ(ReadNVFlightDir(mem, dir), 1);
  flDataT flight;
  flight.SetRecMode(rmAltiSpeedEC);
  DecodeNVFlight(dir[0], mem, flight);
  // The two-byte tail is not a whole sample, so only the four full ones count.
  ASSERT_EQ(flight.ValCnt(), 4);
  EXPECT_EQ(std::vector<int16_t>(flight.Alti().begin(), flight.Alti().end()),
            (std::vector<int16_t>{19999, 150, 700, 0}));
  EXPECT_EQ(std::vector<int16_t>(flight.Speed().begin(), flight.Speed().end()),
            (std::vector<int16_t>{12, 13, 0, 14}));
  ASSERT_EQ(flight.mrkCnt(), 2);
  EXPECT_EQ(flight.Mark()[0].mkIndex, 1);
  EXPECT_EQ(flight.Mark()[0].mkFlags, mfEvent);
  EXPECT_EQ(flight.Mark()[1].mkIndex, 3);
  // Some samples have a nonzero speed, so the requested altitude-and-speed mode stays.
  EXPECT_EQ(flight.RecMode(), rmAltiSpeedEC);
}

TEST(NVDecoder, NoSpeedMeansAltitudeOnlyAndBadEntriesNoSamples) {
  NVDumpT d = Flight(0);
  d.samples = {{800, 0}, {810, 0}};
  instMemRecT mem = DumpOf(d.Bytes());
  flDirListT dir;
  ASSERT_EQ(ReadNVFlightDir(mem, dir), 1);
  flDataT flight;
  flight.SetRecMode(rmAltiSpeedEC);
  DecodeNVFlight(dir[0], mem, flight);
  EXPECT_EQ(flight.ValCnt(), 2);
  // Every speed is 0, so the decoder drops the requested speed channel and keeps altitude only.
  EXPECT_EQ(flight.RecMode(), rmAltiEC);

  flDirRecT past = dir[0];
  past.drLast = 2000;  // past the dump, as a forged entry might say
  flDataT other;
  DecodeNVFlight(past, mem, other);
  // An entry whose last byte lies beyond the image decodes to no samples at all.
  EXPECT_EQ(other.ValCnt(), 0);
}

}  // namespace
