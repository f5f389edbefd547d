/*
 * Downloads an L000 memory block over the vario port, lists its flights, decodes one flight's
 * samples, and reads or writes the polar tables of the L060 models. DownloadL0Memory fills an
 * instMemRecT with the system image and, for a full download, the data memory after it.
 * ReadL0FlightDir parses the directory in that image. DecodeL0Flight builds a memRingT over the
 * data memory and hands it to DecodeRingFlight. RegisterL0InstRoutines publishes download,
 * directory and decode as the family's routines, together with TransferL0Polar, which runs its own
 * connection dialog through an open, optional write, read-back, store and close sequence.
 */
#include "instruments/L000/QBL0Lib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/QBIdentity.h"
#include "instruments/FInstTimings.h"
#include "instruments/L000/FInstL000.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"

namespace {

// Bytes per directory entry, so entry 3 starts at image byte 57.
constexpr uint32_t kEntrySize = 19;
constexpr int kDirRoom = 19;  // entries that fit before 0xFF6A
constexpr uint8_t kActOpen = 0x90, kActBeforeWrites = 0x82, kActAfterWrites = 0x81, kActStore = 0x83,
                  kActClose = 0x91;

// Packed BCD to decimal: 0x59 gives 5*10+9 = 59. Nibbles above 9 are not rejected, so 0x1A gives
// 20.
int Bcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }

// Little-endian: bytes 0x34, 0x12 give 0x1234. The caller keeps at+1 inside the span.
uint16_t Word(std::span<const uint8_t> b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Only bits 0, 1 and 4 count. For example, flags 0x91 masks to 0x11 and gives 120. The codes 0x03
// and 0x13 give 0, an interval for which DecodeRingFlight yields no samples.
uint8_t IntervalOfCode(uint8_t flags) {
  switch (flags & 0x13) {
    case 0x00:
    case 0x10: return 1;
    case 0x01: return 5;
    case 0x02: return 15;
    case 0x11: return 120;
    case 0x12: return 240;
    default: return 0;
  }
}

std::string PortName() { return "COM" + std::to_string(GetVarioPort()); }

// Grows the count first and then writes the new last slot; the index is narrowed to 16 bits.
void AddMark(flDataT &flight, int32_t index, uint8_t flags) {
  const int32_t m = flight.mrkCnt();
  flight.SetmrkCnt(m + 1);
  flight.Mark()[static_cast<std::size_t>(m)] = {static_cast<uint16_t>(index), flags};
}

}  // namespace

// Clearing first means a failed Receive leaves the record empty. When full is false, memSize stays
// 0 and the record holds only the image.
int DownloadL0Memory(instMemRecT &memRec, bool full) {
  memRec.Clear();
  InstL0SysDataCT doc;
  if (!doc.Receive(PortName(), !full)) return -1;
  const uint32_t memSize = full ? doc.GetMemorySize() : 0;
  memRec.imType = static_cast<uint8_t>(doc.GetInstType());
  memRec.imSerial = doc.GetSerial();
  memRec.Allocate(kL0ImageSize + memSize);
  std::memcpy(memRec.Data(), doc.GetImage().data(), kL0ImageSize);
  if (memSize) std::memcpy(memRec.Data() + kL0ImageSize, doc.GetDataMemory().data(), memSize);
  memRec.SetUsed(kL0ImageSize + memSize);
  return 0;
}

int ReadL0FlightDir(instMemRecT &memRec, flDirListT &dir) {
  ClearFlightDir(dir);
  if (memRec.Used() < kL0ImageSize) return 0;
  std::span<const uint8_t> b = memRec.UsedBytes().first(kL0ImageSize);
  // The image addresses are instrument addresses, so each one is shifted by kL0ImageFirst to index
  // the span.
  const uint16_t kindAddr = kL0KindAddr - kL0ImageFirst;
  const uint16_t versionAddr = kL0SoftVersionAddr - kL0ImageFirst;
  memRec.imSerial = Word(b, kL0SerialAddr - kL0ImageFirst);
  memRec.imType = static_cast<uint8_t>(InstTypeFromKind(b[kindAddr], Word(b, versionAddr)));
  // The area holds 19 entries; a larger count byte is no reason to read on.
  const int count = std::min<int>({b[kL0DirCountAddr - kL0ImageFirst], kDirRoom, kFlDirCount});
  // The count is also capped by kFlDirCount, so dir is never indexed past its list.
  for (int i = 0; i < count; ++i) {
    const std::size_t e = kEntrySize * static_cast<std::size_t>(i);
    flDirRecT &d = dir[static_cast<std::size_t>(i)];
    d.drFlightNr = static_cast<uint8_t>(i + 1);
    d.drAltMax = static_cast<int16_t>(Word(b, e));
    d.drAltMin = static_cast<int16_t>(Word(b, e + 2));
    // A stored climb of 0 maps to 0 instead of -1; 25 gives 24.
    d.drVarioMax = static_cast<int16_t>(b[e + 4] > 0 ? b[e + 4] - 1 : 0);
    // For example, 200 gives -56.
    d.drVarioMin = static_cast<int16_t>(b[e + 5] - 256);
    const uint8_t flags = b[e + 14];
    // Seconds, minutes and hours are stored low byte first. Bytes 0x30, 0x15, 0x02 give
    // (2*60+15)*60+30 = 8130 s, and flag bit 6 adds 360000 s.
    d.drDuration = (Bcd(b[e + 8]) * 60 + Bcd(b[e + 7])) * 60 + Bcd(b[e + 6]) + ((flags & 0x40) ? 100 * 3600 : 0);
    const int yy = Bcd(b[e + 11]);
    // Two-digit years pivot at 90: 95 becomes 1995, 05 becomes 2005.
    d.drDate = SafeFormat("%.4d.%.2d.%.2d", {yy >= 90 ? 1900 + yy : 2000 + yy, Bcd(b[e + 10]), Bcd(b[e + 9])});
    // The start time is whole minutes only. Hour 0x10 and minute 0x30 give (10*60+30)*60 = 37800
    // s.
    d.drStart = (Bcd(b[e + 13]) * 60 + Bcd(b[e + 12])) * 60;
    // Without bit 7, the mode, interval and addresses keep what ClearFlightDir left.
    if (flags & 0x80) {
      // Bits 2 and 3 plus one, so flags 0x84 give mode 2.
      d.drRecMode = static_cast<uint8_t>(((flags >> 2) & 3) + 1);
      d.drRecInt = IntervalOfCode(flags);
      d.drFirst = Word(b, e + 15);
      d.drLast = Word(b, e + 17);
    }
  }
  return count;
}

void DecodeRingFlight(const memRingT &ring, uint32_t first, bool signed15, flDataT &flight) {
  const recModeET mode = flight.RecMode();
  const int32_t interval = flight.RecInt;
  // The ring must lie inside the block, and first must be inside the ring. Otherwise n becomes 0
  // and no bytes are read.
  const bool fits = ring.size > 0 && ring.base + ring.size <= ring.block.size() && first < ring.size;
  // For example, flRTime 3600 at interval 5 gives 720 samples.
  const int32_t n = interval > 0 && fits && mode != rmNoneEC && flight.flRTime > 0 ? flight.flRTime / interval : 0;
  flight.SetValCnt(n);
  if (n <= 0) return;
  // Altitude-only samples take 2 bytes; each other mode takes 3.
  const int32_t width = mode == rmAltiEC ? 2 : 3;
  // Only the samples the ring can hold are decoded; the oldest ones are skipped. For example, a
  // 1000-byte ring at width 3 holds 333 samples, so 720 samples give skip 387.
  const int32_t room = static_cast<int32_t>((ring.size - 1) / static_cast<uint32_t>(width));
  const int32_t skip = n > room ? n - room : 0;
  if (skip >= n) return;  // a ring of one byte holds no sample

  std::span<int16_t> alti = flight.Alti(), vario = flight.Vario(), speed = flight.Speed(), temp = flight.Temp();
  uint32_t pos = first;  // ring offset of the next byte
  // Reads the byte at pos and wraps to offset 0 at ring.size.
  auto next = [&]() {
    const uint8_t v = ring.block[ring.base + pos];
    pos = pos + 1 >= ring.size ? 0 : pos + 1;
    return v;
  };
  // Two statements fix the low byte as the first one read, which a single expression with two
  // next() calls would not guarantee.
  auto word = [&]() {
    const uint8_t lo = next();
    return static_cast<uint16_t>(lo | (next() << 8));
  };
  // Sample skip, the first one kept, is read from offset first. The skipped indices are filled
  // afterwards.
  for (int32_t i = skip; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    uint16_t alt = 0;
    switch (mode) {
      case rmAltiEC: alt = word(); break;
      case rmAltiSpeedEC:
        alt = word();
        speed[k] = next();
        break;
      case rmVarioSpeedEC:
        // The climb word is stored plus one.
        vario[k] = static_cast<int16_t>(word() - 1);
        speed[k] = next();
        break;
      case rmAltiTempEC:
        alt = word();
        temp[k] = static_cast<int8_t>(next());
        break;
      default: break;
    }
    // The first kept sample after a skip is forced to carry the marker bit, so it gets mfDataStart
    // instead of mfEvent.
    const bool dataStart = skip > 0 && i == skip;
    if (dataStart) alt |= 0x8000;
    // Bit 15 marks an event. A raw 0xFFFF is stripped to 0x7FFF but adds no mark.
    if (alt & 0x8000) {
      alt &= 0x7FFF;
      if (alt != 0x7FFF) AddMark(flight, i, dataStart ? mfDataStart : mfEvent);
    }
    // Bit 14 is the sign of a 15-bit value: 0x7FF0 becomes 0xFFF0, which is -16.
    if (signed15 && (alt & 0x4000)) alt |= 0x8000;
    alti[k] = static_cast<int16_t>(alt);
  }
  // Each skipped sample copies the first kept altitude, speed and temperature, with climb 0.
  if (skip > 0) {
    const auto s = static_cast<std::size_t>(skip);
    for (int32_t j = skip - 1; j >= 0; --j) {
      const auto k = static_cast<std::size_t>(j);
      alti[k] = alti[s];
      vario[k] = 0;
      speed[k] = speed[s];
      temp[k] = temp[s];
    }
    // The filler starts with a small step, so it shows as filler.
    if (mode == rmVarioSpeedEC) {
      // For example, interval 15 gives -lround(6.67) = -7.
      if (n > 1) vario[1] = static_cast<int16_t>(-std::lround(100.0 / interval));
    } else {
      // The filler's altitude starts 10 below the first kept value.
      alti[0] = static_cast<int16_t>(alti[0] - 10);
    }
  }
  // The last two samples copy their predecessor and get speed 0. With n = 2 only sample 1 does;
  // with n = 1 the loop does not run.
  for (int32_t i = std::max(1, n - 2); i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    alti[k] = alti[k - 1];
    vario[k] = vario[k - 1];
    temp[k] = temp[k - 1];
    speed[k] = 0;
  }
  if (n == 1) speed[0] = 0;
}

// A block shorter than the image yields no samples. The ring starts right after the image, and its
// size comes from the image's memory code byte.
void DecodeL0Flight(const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight) {
  const std::span<const uint8_t> block = memRec.UsedBytes();
  if (block.size() < kL0ImageSize) {
    flight.SetValCnt(0);
    return;
  }
  const memRingT ring{block, kL0ImageSize, MemoryCodeToSize(block[kL0MemoryCodeAddr - kL0ImageFirst])};
  DecodeRingFlight(ring, entry.drFirst, false, flight);
}

bool TransferL0Polar(int polarNr, bool send, instPolarRecT &polar) {
  const InstTimingsT &t = InstTimings();
  TDlgInstL0Com dlg(PortName(), send ? 82 : 81);
  InstTransferCT &tr = dlg.Transfer();
  // The polar number is checked after the dialog is built, so Finish runs on every exit.
  if (polarNr < 1 || polarNr > 4 || !dlg.Connect() || dlg.IsCancelled()) {
    dlg.Finish();
    return false;
  }
  // Each polar takes 128 bytes: polar 3 starts at kL0PolarBase + 256.
  const uint16_t base = static_cast<uint16_t>(kL0PolarBase + 128 * (polarNr - 1));
  tr.SetProgressMax(send ? 102 : 51);
  const int type = dlg.ReadInstType();
  // Only instrument types 4 and 7 are accepted.
  if (type != 4 && type != 7) {
    tr.ShowError(GetLangStr(89) + "\r" + GetLangStr(87));
    dlg.Finish();
    return false;
  }
  dlg.SendAction(kActOpen, t.memL0OpenActionMs);
  if (send) {
    dlg.SendAction(kActBeforeWrites, t.memL0ActionMs);
    for (int i = 0; i < kInstPolarSinks && !dlg.IsCancelled(); ++i) {
      tr.SetProgress(i);
      // Only the low byte of each sink value is written.
      dlg.WriteByte(static_cast<uint8_t>(polar.ipSink[static_cast<std::size_t>(i)] & 0xFF), static_cast<uint16_t>(base + i));
    }
    dlg.SendAction(kActAfterWrites, t.memL0ActionMs);
  }
  bool ran = false, passed = false;
  if (!dlg.IsCancelled()) {
    instPolarRecT read;
    // ipMax starts at the lowest int16 so the first nonzero value replaces it; ipMin uses 0 as
    // "not set yet".
    read.ipMax = -32768;
    for (int i = 0; i < kInstPolarSinks && !dlg.IsCancelled(); ++i) {
      tr.SetProgress(send ? 51 + i : i);
      int v = dlg.ReadByte(static_cast<uint16_t>(base + i));
      if (i > 40 && v == 255) v = 0;  // the table's unused tail
      // The byte is signed: 0xF6 becomes -10.
      if (v & 0x80) v -= 256;
      read.ipSink[static_cast<std::size_t>(i)] = static_cast<int16_t>(v);
      if (v != 0) {
        read.ipMin = static_cast<int16_t>(read.ipMin == 0 ? v : std::min<int>(read.ipMin, v));
        read.ipMax = static_cast<int16_t>(std::max<int>(read.ipMax, v));
        // Index i stands for speed 20+2i, so index 10 gives 40. First and last speed mark the
        // nonzero span.
        read.ipLastSpeed = static_cast<int16_t>(20 + 2 * i);
        if (read.ipFirstSpeed == 0) read.ipFirstSpeed = static_cast<int16_t>(20 + 2 * i);
      }
    }
    if (!dlg.IsCancelled()) {
      ran = true;
      passed = true;
      if (send) {
        for (int i = 0; i < kInstPolarSinks; ++i) {
          // Each written low byte, read as signed, must equal the read-back. Past index 40, a
          // written 0xFF that reads back as 0 also passes.
          if (static_cast<int8_t>(polar.ipSink[static_cast<std::size_t>(i)] & 0xFF) != read.ipSink[static_cast<std::size_t>(i)] &&
              !(i > 40 && read.ipSink[static_cast<std::size_t>(i)] == 0 && (polar.ipSink[static_cast<std::size_t>(i)] & 0xFF) == 0xFF))
            passed = false;
        }
        // The store action is sent only after a matching read-back.
        if (passed) dlg.SendAction(kActStore, t.memL0ActionMs);
      }
      const bool any = std::any_of(std::begin(read.ipSink), std::end(read.ipSink), [](int16_t v) { return v != 0; });
      if (passed) {
        polar = read;
      } else {
        // On a mismatch, polar keeps its values except ipValid, which is set to false below.
        tr.ShowError(GetLangStr(88));
      }
      polar.ipValid = passed && any;
    }
  }
  // The close action is sent even after a cancel or a failed check.
  dlg.SendAction(kActClose, t.memL0ActionMs);
  bool result = passed;
  if (dlg.IsCancelled()) {
    tr.SetMessage(GetLangStr(87));
    result = ran && passed;
  }
  dlg.Finish();
  return result;
}

void RegisterL0InstRoutines() {
  instRoutinesT routines;
  // The registered download is always full, and the decode routine ignores its string argument.
  routines.download = [](instMemRecT &memRec) { return DownloadL0Memory(memRec, true); };
  routines.readDir = ReadL0FlightDir;
  routines.decode = [](const flDirRecT &entry, const instMemRecT &memRec, flDataT &flight, const std::string &) {
    DecodeL0Flight(entry, memRec, flight);
  };
  RegisterInstFamily(InstFamilyET::ifL000EC, routines);
  RegisterInstPolarTransfer([](wxWindow *, std::int16_t polarNr, bool send, instPolarRecT &polar) {
    return TransferL0Polar(polarNr, send, polar);
  });
}
