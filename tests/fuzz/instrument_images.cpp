// The memory images of every instrument family on arbitrary bytes: the
// bytes go to each family's directory reader (the one a memory file opens
// with, or that of a fresh download for the family whose files are IGC
// text) under a type of that family, as the flight list does, and every
// listed flight with samples to the decoder of the type the reader settled
// on, with the entry's header put into the flight first as the list does.
// A directory holds at most its 100 entries; a decoded flight's component
// stream must read back. The IGC family's EIgcError is its documented
// refusal. What the type test takes for IGC text the IGC reader reads as it
// says: a log with a fix is listed, IGC records without one are refused.
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "flight/QBGlobal.h"
#include "flight/QBIgcLib.h"
#include "instruments/FInstFlightList.h"
#include "instruments/FInstIgc.h"
#include "instruments/FInstTypes.h"
#include "instruments/families/FInstFamilies.h"

namespace {

// One type per family and reader: the directory readers of K060, L000,
// the second brand's dump, a plain IGC file, N000 and N079 (the types the
// recognition of a memory file gives), and the M000 family's reader of a
// fresh download (full and short lists; its files are IGC text).
struct readerT {
  int type;
  bool download;
};
constexpr readerT kReaders[] = {{1, false},  {4, false}, {10, false}, {12, false},
                                {16, false}, {23, false}, {8, true},   {13, true}};

instMemRecT Image(std::string_view bytes, int type) {
  instMemRecT mem;
  mem.imType = static_cast<uint8_t>(type);
  mem.Allocate(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(mem.Data(), bytes.data(), bytes.size());
  mem.SetUsed(static_cast<uint32_t>(bytes.size()));
  return mem;
}

void DecodeListed(const instMemRecT &mem, const flDirListT &dir, int count) {
  const auto &decode = InstSlots(mem.imType).decode;
  if (!decode) return;
  for (int n = 0; n < count; ++n) {
    const flDirRecT &e = dir[static_cast<std::size_t>(n)];
    if (e.drRecMode == rmNoneEC) continue;
    flDataT flight;
    FillFlightHeader(e, mem.imSerial, flight);
    try {
      decode(e, mem, flight, "");
    } catch (const EIgcError &) {
      continue;
    }
    if (flight.ValCnt() < 0) std::abort();
    auto back = ReadComponent(WriteComponent(flight));
    if (!back || back->ValCnt() != flight.ValCnt()) std::abort();
  }
}

void ReadWith(const std::function<int(instMemRecT &, flDirListT &)> &reader, std::string_view bytes, int type) {
  if (!reader) return;
  instMemRecT mem = Image(bytes, type);
  flDirListT dir;
  int count = 0;
  try {
    count = reader(mem, dir);
  } catch (const EIgcError &) {
    return;
  }
  if (count < 0 || count > kFlDirCount) std::abort();
  DecodeListed(mem, dir, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool registered = [] {
    RegisterInstFamilyRoutines();
    return true;
  }();
  (void)registered;
  const std::string_view bytes = qbfuzz::AsText(data, size);
  const std::span<const uint8_t> image(data, size);
  // What the open command would make of the file.
  const int found = RecognizeMemImage(image);
  if (found < 0 || found >= kInstTypeCount) std::abort();
  if (const IgcTextET igc = MemImageIgcText(image); igc != IgcTextET::itNoneEC) {
    instMemRecT mem = Image(bytes, 12);
    flDirListT dir;
    bool listed = false;
    try {
      listed = ReadIgcFlightDir(mem, dir) == 1;
    } catch (const EIgcError &) {
    }
    if (listed != (igc != IgcTextET::itRecordsEC)) std::abort();
  }
  for (const readerT &r : kReaders) {
    const instSlotsT &slots = InstSlots(r.type);
    ReadWith(r.download ? slots.readDownloadDir : slots.readDir, bytes, r.type);
  }
  return 0;
}
