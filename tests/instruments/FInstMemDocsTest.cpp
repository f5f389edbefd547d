// The documents of the memory instruments without a line: identity from
// kind and code bytes, versions, memory sizes, the send lists and the
// packed values of the N000.
#include "instruments/L000/FInstL000.h"
#include "instruments/N000/FInstN000.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Only bits 0-2 of the code count, and sizes step by 8192 bytes except for code 7, which gives
// 61440 instead of 7 × 8192 = 57344.
TEST(L0Identity, MemoryCodes) {
  EXPECT_EQ(MemoryCodeToSize(0), 0u);
  EXPECT_EQ(MemoryCodeToSize(1), 8192u);
  EXPECT_EQ(MemoryCodeToSize(6), 49152u);
  EXPECT_EQ(MemoryCodeToSize(7), 61440u);  // 60 KB, not 56
  EXPECT_EQ(MemoryCodeToSize(0xF9), 8192u);  // only bits 0-2 count
}

struct KindCaseT {
  uint8_t kind;
  uint16_t version;
  int type;
};

// Bit 5 of the kind is ignored. For kind 0x11 the gate does not follow the raw number: 46960
// ("1996.46.0") still gives 4 while 12982 ("1998.12.2") gives 3, which matches an ordering by the
// version text. Kinds 0x12, 0x17 and 0x01 give 0.
TEST(L0Identity, KindAndVersionGiveTheType) {
  const KindCaseT cases[] = {
      {0x15, 47021, 7}, {0x35, 47021, 7},  // bit 5 does not count
      {0x15, 47020, 4}, {0x35, 0, 4},     {0x11, 12981, 4}, {0x11, 10980, 4}, {0x11, 46960, 4},
      {0x11, 12982, 3}, {0x11, 47021, 3}, {0x10, 0, 2},     {0x18, 0, 2},     {0x13, 5, 5},
      {0x00, 0, 6},     {0x08, 0, 6},     {0x12, 0, 0},     {0x17, 0, 0},     {0x01, 0, 0},
  };
  for (const KindCaseT &c : cases)
    EXPECT_EQ(InstTypeFromKind(c.kind, c.version), c.type) << std::hex << int(c.kind) << std::dec << " " << c.version;
}

// The number splits into leading digits, a two-digit year and a last digit: 47021 is 47 | 02 | 1
// and 10980 is 10 | 98 | 0. A year of 53 reads as 2053 and 98 as 1998.
TEST(L0Identity, VersionTexts) {
  EXPECT_EQ(VersionToStr(0), "2000.00.0");
  EXPECT_EQ(VersionToStr(10980), "1998.10.0");
  EXPECT_EQ(VersionToStr(47021), "2002.47.1");
  EXPECT_EQ(VersionToStr(48009), "2000.48.9");
  EXPECT_EQ(VersionToStr(65535), "2053.65.5");
}

// Builds a document from nothing but the kind byte and the version word, and returns the addresses
// its Send would write.
std::vector<uint16_t> L0SendList(uint8_t kind, uint16_t version) {
  InstL0SysDataCT doc;
  doc.SetByte(kL0KindAddr, kind);
  doc.SetWord(kL0SoftVersionAddr, version);
  return doc.SendAddresses();
}

int CountOf(const std::vector<uint16_t> &list, uint16_t addr) {
  return static_cast<int>(std::count(list.begin(), list.end(), addr));
}

// Every list starts with 13 + 21 = 34 addresses. From "2000.49.0" on, three gate addresses follow;
// type 4 adds five more (0xFFD5 a second time), and the version that gives type 7 adds 0xFFE0
// last: 34 + 3 + 5 + 1 = 43.
TEST(L0SendList, VersionGateAndModelExtras) {
  // 2000.48.9 is below the gate "2000.49.0": no 0xFFC7, 0xFFE1, 0xFFE2.
  const auto below = L0SendList(0x11, 48009);
  EXPECT_EQ(below.size(), 13u + 21u);
  EXPECT_EQ(CountOf(below, 0xFFC7), 0);
  EXPECT_EQ(below.front(), 0xFFD5);
  EXPECT_EQ(below.back(), 0xFFFF);

  const auto at = L0SendList(0x11, 49000);  // "2000.49.0", type 3
  EXPECT_EQ(std::vector<uint16_t>(at.end() - 3, at.end()), (std::vector<uint16_t>{0xFFC7, 0xFFE1, 0xFFE2}));

  const auto l060 = L0SendList(0x15, 10021);  // type 4, 2002.10.1
  EXPECT_EQ(CountOf(l060, 0xFFD5), 2);
  EXPECT_EQ(std::vector<uint16_t>(l060.end() - 5, l060.end()),
            (std::vector<uint16_t>{0xFFD4, 0xFFD5, 0xFFE3, 0xFFE4, 0xFFE5}));
  EXPECT_EQ(CountOf(l060, 0xFFE0), 0);

  const auto sprint = L0SendList(0x15, 47021);
  EXPECT_EQ(sprint.size(), 13u + 21u + 3u + 5u + 1u);
  EXPECT_EQ(sprint.back(), 0xFFE0);
}

// Code 0x3B gives type 17 with letter B and 16 with A; 0x3A gives 15 and 0xF9 gives 0. Each
// nonzero size equals a power of two less the 1280-byte image: 16384 - 1280 = 15104 and 65536 -
// 1280 = 64256.
TEST(N0Identity, CodeByteAndModelLetter) {
  InstN0SysDataCT doc;
  doc.SetByte(kN0CodeAddr, 0x3B);
  doc.SetByte(kN0ModelLetterAddr, 'B');
  EXPECT_EQ(doc.GetInstType(), 17);
  EXPECT_EQ(doc.GetMemorySize(), 15104u);
  doc.SetByte(kN0ModelLetterAddr, 'A');
  EXPECT_EQ(doc.GetInstType(), 16);
  doc.SetByte(kN0CodeAddr, 0x3A);
  EXPECT_EQ(doc.GetInstType(), 15);
  doc.SetByte(kN0CodeAddr, 0x2A);
  EXPECT_EQ(doc.GetMemorySize(), 0u);
  doc.SetByte(kN0CodeAddr, 0xF9);
  EXPECT_EQ(doc.GetInstType(), 0);
  EXPECT_EQ(doc.GetMemorySize(), 64256u);
}

// The serial bytes 134, 124 and 123 run high to low: 0x010203 = 66051. The 24-bit counter at 125
// reads as hours divided by 60: 90 / 60 = 1.5.
TEST(N0Identity, SerialVersionAndCounter) {
  InstN0SysDataCT doc;
  doc.SetByte(134, 0x01);
  doc.SetByte(124, 0x02);
  doc.SetByte(123, 0x03);
  EXPECT_EQ(doc.GetSerial(), 66051u);
  doc.SetWord(kN0VersionAddr, 47021);
  EXPECT_EQ(doc.GetSoftVersionStr(), "2002.47.1");
  doc.SetInt24(125, 90);
  EXPECT_DOUBLE_EQ(doc.GetCounterHours(), 1.5);
}

// Odd index 1 is bits 4-19 of the 24-bit little-endian value at 193 (0xEFCDAB gives 0xFCDA). Even
// index 2 is bits 8-23 of the value at 195, and with 197 at zero that is 0x0012. After
// SetModified(false), index 1 reads as unmodified.
TEST(N0Packed, OddAndEvenIndexesKeepTheirNeighbours) {
  InstN0SysDataCT doc;
  // 193..195 = 0xAB 0xCD 0xEF: 24-bit 0xEFCDAB.
  doc.SetByte(193, 0xAB);
  doc.SetByte(194, 0xCD);
  doc.SetByte(195, 0xEF);
  doc.SetByte(196, 0x12);
  doc.SetModified(false);
  EXPECT_EQ(doc.GetPacked(1), 0xFCDA);
  EXPECT_EQ(doc.GetPacked(2), 0x0012);  // bits 8-23 of 195..197
  EXPECT_FALSE(doc.IsPackedModified(1));

  // Writing index 1 keeps the high nibble of byte 195 (bits 20-23) and clears the low nibble of
  // byte 193. Only index 1 is then flagged as modified.
  doc.SetPacked(1, 1500);  // 0x05DC
  EXPECT_EQ(doc.GetPacked(1), 1500);
  EXPECT_EQ(doc.GetInt24(193) & 0xF00000u, 0xE00000u);  // bits 20-23 kept
  EXPECT_EQ(doc.GetByte(193) & 0x0F, 0);                // low nibble cleared
  EXPECT_TRUE(doc.IsPackedModified(1));
  EXPECT_FALSE(doc.IsPackedModified(2));

  // Index 1 ends in the low nibble of 195, index 2 starts in 196: writing
  // index 2 keeps 195's low nibble and clears its high one.
  doc.SetPacked(1, 0xA5DC);
  doc.SetPacked(2, 0xBEEF);
  EXPECT_EQ(doc.GetPacked(2), 0xBEEF);
  EXPECT_EQ(doc.GetByte(195), 0x0A);
  EXPECT_EQ(doc.GetPacked(1), 0xA5DC);
}

// Indexes run from 1 to 5; any other index throws std::out_of_range, on both get and set.
TEST(N0Packed, IndexOutsideOneToFiveIsRefused) {
  InstN0SysDataCT doc;
  EXPECT_THROW(doc.GetPacked(0), std::out_of_range);
  EXPECT_THROW(doc.SetPacked(6, 1), std::out_of_range);
}

// Mode 0 sends 19 + 13 + 21 = 53 addresses, with 189 three times; the first group ends at 206 and
// the second starts at 193. Mode 3 sends 1280 addresses, the last being 1279.
TEST(N0SendList, ModeZeroAndThree) {
  const auto m0 = InstN0SysDataCT::SendAddresses(0);
  EXPECT_EQ(m0.size(), 19u + 13u + 21u);
  EXPECT_EQ(CountOf(m0, 189), 3);
  EXPECT_EQ(m0[18], 206);
  EXPECT_EQ(m0[19], 193);
  EXPECT_EQ(m0.back(), 228);
  const auto m3 = InstN0SysDataCT::SendAddresses(3);
  EXPECT_EQ(m3.size(), 1280u);
  EXPECT_EQ(m3.back(), 1279);
}

}  // namespace
