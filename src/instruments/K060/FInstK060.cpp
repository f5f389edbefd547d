/*
 * Receives the K060 memory dump, lists the flights in its directory and decodes one flight's
 * altitude samples from its ring. DownloadK060Memory fills an instMemRecT with the whole image.
 * ReadK060FlightDir turns the directory entries of that image into flDirRecT records, and
 * DecodeK060Flight follows one record's ring addresses back into the same image.
 */
#include "instruments/K060/FInstK060.h"

#include "instruments/FInstDump.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"

#include <cstdlib>

namespace {

constexpr uint32_t kDirOffset = 6;
constexpr uint32_t kEntrySize = 18;
constexpr int kEntries = 20;
// Ring address 33136 lands at offset 374, just after the directory (6 + 20 x 18), and 40959 lands
// at 8197, the last byte of the image.
constexpr uint32_t kRingOffset = 32762;  // image offset = ring address - this
constexpr int kMaxJump = 500;            // metres between neighbouring samples

// The four serial digits at offsets 1 to 4; 0 unless all four are digits.
uint16_t SerialOf(std::span<const uint8_t> image) {
  int serial = 0;
  for (int i = 1; i <= 4; ++i) {
    if (image[i] < '0' || image[i] > '9') return 0;
    serial = serial * 10 + (image[i] - '0');
  }
  return static_cast<uint16_t>(serial);
}

int16_t SignedWord(std::span<const uint8_t> image, std::size_t offset) {
  return static_cast<int16_t>(DumpWord(image, offset));
}

bool InRing(uint16_t address) { return address >= kK060RingFirst && address <= kK060RingLast; }

}  // namespace

int DownloadK060Memory(instMemRecT &memRec) {
  memRec.Clear();
  memRec.imType = 1;
  memRec.Allocate(kK060ImageSize);
  // The instrument wants DTR under handshake, which the terminal interface
  // cannot do; it sends as well with DTR simply raised.
  std::unique_ptr<InstTransferCT> transfer = OpenDumpTransfer(kK060ImageSize, rtsDisable, dtrEnable);
  std::span<uint8_t> block = memRec.Block();
  // Only the six-byte start (marker, serial, marker) is awaited here; the rest of the image is
  // read below only when a nonzero serial was taken from it.
  uint32_t used = WaitForDumpStart(*transfer, block, 6);
  transfer->SetMessage(GetLangStr(1503) + "...");
  if (!transfer->IsCancelled() && used >= 6) {
    if (block[0] == 'N' && block[5] == 'N')
      memRec.imSerial = SerialOf(block);
    else
      ShowDumpStartError(*transfer);
  }
  if (memRec.imSerial != 0) used += transfer->Port().Read(block.data() + used, kK060ImageSize - used);
  // Success needs all 8198 bytes. The used count is recorded before Free drops the block on
  // failure.
  const bool ok = used == kK060ImageSize && !transfer->IsCancelled();
  memRec.SetUsed(used);
  transfer->Finish();
  if (!ok) memRec.Free();
  return ok ? 0 : -1;
}

int ReadK060FlightDir(instMemRecT &memRec, flDirListT &dir) {
  ClearFlightDir(dir);
  if (memRec.Used() < kK060ImageSize) return 0;
  std::span<const uint8_t> image = memRec.UsedBytes();
  memRec.imSerial = SerialOf(image);
  int count = 0;
  for (int j = 0; j < kEntries; ++j) {
    const std::size_t e = kDirOffset + kEntrySize * j;
    const int16_t altMax = SignedWord(image, e + 2);
    // Entries whose highest altitude is -1000 m or lower are unused and skipped, so flight numbers
    // count only the listed entries.
    if (altMax <= -1000) continue;
    flDirRecT &d = dir[static_cast<std::size_t>(count)];
    ++count;
    d.drFlightNr = static_cast<uint8_t>(count);
    d.drAltMax = altMax;
    d.drAltMin = SignedWord(image, e + 4);
    d.drVarioMax = image[e];
    d.drVarioMin = 0;
    d.drDuration = DumpWord(image, e + 6);
    const uint16_t start = DumpWord(image, e + 8);
    // The start word holds hours and minutes as HHMM: 1430 gives (14 x 60 + 30) x 60 = 52200
    // seconds.
    d.drStart = (start / 100 * 60 + start % 100) * 60;
    const uint16_t date = DumpWord(image, e + 10);
    d.drDate = SafeFormat("%.4d.%.2d.%.2d", {DumpWord(image, e + 12), date % 100, date / 100});
    // Only entries flagged '*' get an interval and ring addresses here; DecodeK060Flight reads
    // duration / 15 samples, so 3600 gives 240.
    if (image[e + 1] == '*') {
      d.drRecMode = rmAltiEC;
      d.drRecInt = 15;
      d.drFirst = DumpWord(image, e + 14);
      d.drLast = DumpWord(image, e + 16);
    }
  }
  return count;
}

void DecodeK060Flight(const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight) {
  const bool readable = entry.drRecInt > 0 && memRec.Used() >= kK060ImageSize && InRing(entry.drFirst) &&
                        InRing(entry.drLast);
  const int32_t count = readable ? entry.drDuration / entry.drRecInt : 0;
  flight.SetValCnt(count);
  if (count <= 0) return;
  std::span<const uint8_t> image = memRec.UsedBytes();
  std::span<int16_t> alti = flight.Alti();
  // Starting one below drFirst lets the step at the top of the loop land on drFirst for the first
  // sample.
  uint16_t address = entry.drFirst - 1;
  int previous = 0;
  for (int32_t j = 0;; ++j) {
    // Past kK060RingLast the walk wraps to kK060RingFirst, so a flight may run across the end of
    // the ring.
    address = address >= kK060RingLast ? kK060RingFirst : static_cast<uint16_t>(address + 1);
    const uint8_t value = image[address - kRingOffset];
    int altitude = value * 25;
    if (j == 0) previous = altitude;
    // Marker bytes carry no altitude: each becomes a mark at sample j with code 1 to 3, and the
    // sample repeats the previous altitude.
    if (value >= 253) {
      // 253 event, 254 range toggle, 255 both
      const int32_t m = flight.mrkCnt();
      flight.SetmrkCnt(m + 1);
      flight.Mark()[static_cast<std::size_t>(m)] = {static_cast<uint16_t>(j),
                                                     static_cast<uint8_t>(value - 252)};
      altitude = previous;
    }
    // A step of more than 500 m from the previous sample is held at the previous value.
    if (std::abs(altitude - previous) > kMaxJump) altitude = previous;
    alti[static_cast<std::size_t>(j)] = static_cast<int16_t>(altitude);
    if (address == entry.drLast || j + 1 >= count) break;
    previous = altitude;
  }
}

void RegisterK060InstRoutines() {
  instRoutinesT routines;
  routines.download = DownloadK060Memory;
  routines.readDir = ReadK060FlightDir;
  routines.decode = [](const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight, const std::string &) {
    DecodeK060Flight(entry, memRec, flight);
  };
  RegisterInstFamily(InstFamilyET::ifK060EC, routines);
}
