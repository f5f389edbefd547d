/*
 * Turns an N000 instrument's memory into the program's flight records. DownloadN0Memory copies the
 * received image into one block and, for a full download, the flight memory behind it.
 * ReadN0FlightDir reads the flight directory from the image part of that block. DecodeN0Flight
 * hands a listed flight's ring offset to the shared ring decoder. RegisterN0InstRoutines publishes
 * all three for the N000 family, and its download is always full.
 */
#include "instruments/N000/QBN0Lib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/QBIdentity.h"
#include "instruments/L000/QBL0Lib.h"
#include "instruments/N000/FInstN000.h"
#include "util/USafeFormat.h"

namespace {

constexpr uint32_t kEntrySize = 21;
// 256 + 48 × 21 = 1264 bytes, which lies within the 1280-byte image; a 49th entry would end at
// 1285.
constexpr int kDirRoom = 48;  // entries that fit from 256 to the image's end

// Packed BCD, one decimal digit per nibble: 0x59 gives 5 × 10 + 9 = 59.
int Bcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }

// Little-endian: the bytes 0x34, 0x12 give 0x1234.
uint16_t Word(std::span<const uint8_t> b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

constexpr uint8_t kIntervals[4] = {0, 1, 5, 15};
constexpr uint8_t kModes[4] = {rmAltiEC, rmAltiSpeedEC, rmAltiTempEC, rmNoneEC};

}  // namespace

int DownloadN0Memory(instMemRecT &memRec, bool full) {
  memRec.Clear();
  InstN0SysDataCT doc;
  if (!doc.Receive("COM" + std::to_string(GetVarioPort()), !full)) return -1;
  // Without a full download the block holds only the image.
  const uint32_t memSize = full ? doc.GetMemorySize() : 0;
  memRec.imType = static_cast<uint8_t>(doc.GetInstType());
  memRec.imSerial = static_cast<uint16_t>(doc.GetSerial() & 0xFFFF);
  memRec.Allocate(kN0ImageSize + memSize);
  std::memcpy(memRec.Data(), doc.GetImage().data(), kN0ImageSize);
  if (memSize) std::memcpy(memRec.Data() + kN0ImageSize, doc.GetFlightMemory().data(), memSize);
  memRec.SetUsed(kN0ImageSize + memSize);
  return 0;
}

int ReadN0FlightDir(instMemRecT &memRec, flDirListT &dir) {
  ClearFlightDir(dir);
  if (memRec.Used() < kN0ImageSize) return 0;
  std::span<const uint8_t> b = memRec.UsedBytes().first(kN0ImageSize);
  // The serial is stored little-endian at 123..124, the same byte order as Word.
  memRec.imSerial = static_cast<uint16_t>(b[124] << 8 | b[123]);
  memRec.imType = static_cast<uint8_t>(N0InstTypeFromCode(b[kN0CodeAddr], b[kN0ModelLetterAddr]));
  // The count byte is clipped both to the directory's room and to the list's length.
  const int count = std::min<int>({b[kN0DirCountAddr], kDirRoom, kFlDirCount});
  for (int i = 0; i < count; ++i) {
    const std::size_t e = kN0DirAddr + kEntrySize * static_cast<std::size_t>(i);
    flDirRecT &d = dir[static_cast<std::size_t>(i)];
    d.drFlightNr = static_cast<uint8_t>(i + 1);
    d.drAltMax = static_cast<int16_t>(Word(b, e));
    d.drAltMin = static_cast<int16_t>(Word(b, e + 2));
    // Raw 1/256 m/s is scaled to tenths of m/s: raw 640 gives 6400 / 256 = 25, that is 2.5 m/s.
    d.drVarioMax = static_cast<int16_t>(std::lround(static_cast<int16_t>(Word(b, e + 4)) * 10 / 256.0));
    d.drVarioMin = static_cast<int16_t>(std::lround(static_cast<int16_t>(Word(b, e + 6)) * 10 / 256.0));
    // Hours, minutes and seconds become seconds: 01 30 15 gives (1 × 60 + 30) × 60 + 15 = 5415.
    d.drDuration = (Bcd(b[e + 10]) * 60 + Bcd(b[e + 9])) * 60 + Bcd(b[e + 8]);
    // A two-digit year of 90..99 falls in the 1990s and 00..89 in the 2000s, so 95 gives 1995 and
    // 12 gives 2012.
    const int yy = Bcd(b[e + 13]);
    d.drDate = SafeFormat("%.4d.%.2d.%.2d", {yy >= 90 ? 1900 + yy : 2000 + yy, Bcd(b[e + 12]), Bcd(b[e + 11])});
    // The start time is kept to the minute, as seconds since midnight.
    d.drStart = (Bcd(b[e + 15]) * 60 + Bcd(b[e + 14])) * 60;
    const uint8_t flags = b[e + 16];
    // Interval code 0 leaves interval, mode and pointers as ClearFlightDir left them. With flags
    // 0x85, interval code 1 gives 1 and mode code 1 gives kModes[1]. Bit 7 is set and bit 5 clear,
    // so the pointers are kept as well.
    if ((flags & 3) != 0) {
      d.drRecInt = kIntervals[flags & 3];
      d.drRecMode = kModes[(flags >> 2) & 3];
      if ((flags & 0x80) && !(flags & 0x20) && d.drRecInt > 0 && d.drRecMode > 0) {
        d.drFirst = Word(b, e + 17);
        d.drLast = Word(b, e + 19);
      }
    }
  }
  return count;
}

void DecodeN0Flight(const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight) {
  const std::span<const uint8_t> block = memRec.UsedBytes();
  if ((entry.drFirst == 0 && entry.drLast == 0) || block.size() < kN0ImageSize) {
    flight.SetRecMode(rmNoneEC);
    flight.RecInt = 0;
    flight.SetValCnt(0);
    return;
  }
  const memRingT ring{block, kN0ImageSize, N000FlightMemorySize(block[kN0CodeAddr])};
  // drFirst is a block offset: inside the ring or nothing.
  const uint32_t first = entry.drFirst >= kN0ImageSize ? entry.drFirst - kN0ImageSize : ring.size;
  DecodeRingFlight(ring, first, true, flight);
}

void RegisterN0InstRoutines() {
  instRoutinesT routines;
  routines.download = [](instMemRecT &memRec) { return DownloadN0Memory(memRec, true); };
  routines.readDir = ReadN0FlightDir;
  // This family's decoder does not use the string argument.
  routines.decode = [](const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight, const std::string &) {
    DecodeN0Flight(entry, memRec, flight);
  };
  RegisterInstFamily(InstFamilyET::ifN000EC, routines);
}
