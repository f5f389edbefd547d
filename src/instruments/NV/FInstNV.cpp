/*
 * Receives the NV dump, lists its single flight and decodes its samples, registering these three
 * steps for the dump family. DownloadNVMemory fills an instMemRecT that ReadNVFlightDir reads from
 * its header, and DecodeNVFlight walks the 3-byte samples between the entry's drFirst and drLast.
 * All multi-byte values are read with DumpWord at fixed header offsets.
 */
#include "instruments/NV/FInstNV.h"

#include "instruments/FInstDump.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kStartSize = 9;  // "012345", flight number, length word
constexpr int kEventBase = 20000;

bool BeginsAsDump(std::span<const uint8_t> bytes) {
  return bytes.size() >= 6 && std::memcmp(bytes.data(), "012345", 6) == 0;
}

// 1435 gives (14 x 60 + 35) x 60 = 52500 seconds.
int SecondsOfDay(uint16_t hoursMinutes) { return (hoursMinutes / 100 * 60 + hoursMinutes % 100) * 60; }

}  // namespace

int DownloadNVMemory(instMemRecT &memRec) {
  memRec.Clear();
  memRec.imType = 10;
  memRec.Allocate(kNVBlockSize);
  std::unique_ptr<InstTransferCT> transfer = OpenDumpTransfer(kNVBlockSize, rtsHandshake, dtrEnable);
  std::span<uint8_t> block = memRec.Block();
  // At least kStartSize bytes are needed before the length word at offset 7 can be read.
  uint32_t used = WaitForDumpStart(*transfer, block, kStartSize);
  transfer->SetMessage(GetLangStr(1503) + "...");
  uint32_t size = kNVBlockSize;
  bool ok = false;
  if (!transfer->IsCancelled() && used >= kStartSize) {
    // The length word counts from offset 7: a word of 1000 gives a dump of 1007 bytes.
    size = DumpWord(block, 7) + 7u;
    // A length below what came already or past the block is no dump of
    // ours: reading on would run past the block.
    if (!BeginsAsDump(block) || size < used || size > kNVBlockSize) {
      ShowDumpStartError(*transfer);
    } else {
      transfer->SetProgressMax(static_cast<int>(size));
      transfer->SetProgress(static_cast<int>(used));
      used += transfer->Port().Read(block.data() + used, size - used);
      ok = used == size && !transfer->IsCancelled();
    }
  }
  // Records what arrived, never more than the block holds.
  memRec.SetUsed(std::min(used, memRec.Size()));
  transfer->Finish();
  if (ok) {
    // The serial is read only after a complete dump, before the block is shrunk.
    memRec.imSerial = DumpWord(block, 9);
    memRec.Shrink(size);
  } else {
    memRec.Free();
  }
  return ok ? 0 : -1;
}

int ReadNVFlightDir(instMemRecT &memRec, flDirListT &dir) {
  ClearFlightDir(dir);
  const uint32_t used = memRec.Used();
  if (used < kNVHeaderSize) return 0;
  std::span<const uint8_t> dump = memRec.UsedBytes();
  // A flight number of 0 means the dump holds no flight.
  if (dump[6] == 0) return 0;
  flDirRecT &d = dir[0];
  const uint16_t date = DumpWord(dump, 36);
  // The date word is day x 100 + month, so 1507 gives year.07.15.
  d.drDate = SafeFormat("%.4d.%.2d.%.2d", {DumpWord(dump, 38), date % 100, date / 100});
  d.drStart = SecondsOfDay(DumpWord(dump, 49));
  // A start of 2330 (84600 s) and an end of 0015 (900 s) give -83700 here, which becomes 2700 s
  // below.
  d.drDuration = SecondsOfDay(DumpWord(dump, 51)) - d.drStart;
  if (d.drDuration < 0) d.drDuration += 86400;  // landed after midnight
  d.drAltMax = static_cast<int16_t>(DumpWord(dump, 40));
  d.drAltMin = static_cast<int16_t>(DumpWord(dump, 42));
  d.drVarioMax = static_cast<int16_t>(DumpWord(dump, 44));
  d.drVarioMin = 0;
  // Only a dump with at least one byte past the header is marked as recording altitude and speed.
  d.drRecMode = used >= kNVHeaderSize + 1 ? rmAltiSpeedEC : rmNoneEC;
  d.drRecInt = dump[48];
  d.drFlightNr = dump[6];
  d.drFirst = kNVHeaderSize;
  d.drLast = static_cast<uint16_t>(used - 1);
  memRec.imSerial = DumpWord(dump, 9);
  return 1;
}

void DecodeNVFlight(const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight) {
  const bool readable =
      entry.drFirst >= kNVHeaderSize && entry.drLast >= entry.drFirst && entry.drLast < memRec.Used();
  // Trailing bytes that do not make a whole sample are dropped: drFirst 53 and drLast 112 give 60
  // bytes, which is 20 samples.
  const int32_t count = readable ? (entry.drLast - entry.drFirst + 1) / 3 : 0;
  flight.SetValCnt(count);
  if (count <= 0) return;
  std::span<const uint8_t> dump = memRec.UsedBytes();
  std::span<int16_t> alti = flight.Alti();
  std::span<int16_t> speed = flight.Speed();
  bool anySpeed = false;
  for (int32_t i = 0; i < count; ++i) {
    const std::size_t at = entry.drFirst + 3u * static_cast<uint32_t>(i);
    // Read as signed 16 bits, so only words from 20000 to 32767 count as events: 20250 is an event
    // mark at 250 m.
    int altitude = static_cast<int16_t>(DumpWord(dump, at));
    if (altitude >= kEventBase) {
      altitude -= kEventBase;
      const int32_t m = flight.mrkCnt();
      flight.SetmrkCnt(m + 1);
      flight.Mark()[static_cast<std::size_t>(m)] = {static_cast<uint16_t>(i), mfEvent};
    }
    alti[static_cast<std::size_t>(i)] = static_cast<int16_t>(altitude);
    speed[static_cast<std::size_t>(i)] = dump[at + 2];
    anySpeed = anySpeed || dump[at + 2] != 0;
  }
  // When every speed byte is 0, the speed channel is treated as not recorded.
  if (!anySpeed) flight.SetRecMode(rmAltiEC);
}

void RegisterNVInstRoutines() {
  instRoutinesT routines;
  routines.download = DownloadNVMemory;
  routines.readDir = ReadNVFlightDir;
  // The decode routine ignores its string argument.
  routines.decode = [](const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight, const std::string &) {
    DecodeNVFlight(entry, memRec, flight);
  };
  RegisterInstFamily(InstFamilyET::ifNvDumpEC, routines);
}
