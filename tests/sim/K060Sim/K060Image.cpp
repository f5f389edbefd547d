/*
 * Fills a zeroed image of kSize bytes in the K060 layout. The constructor writes the header and
 * marks all twenty slots unused. SetFlight then overwrites one slot, and WriteRing stores barogram
 * bytes. SlotAt turns a slot index into its byte offset, and WriteRing turns a ring address into
 * an offset counted from 374.
 */
#include "sim/K060Sim/K060Image.h"

#include "sim/DumpSim/DumpSim.h"

namespace qbsim {

namespace {
constexpr size_t kSlotSize = 18;
// Slot 0 starts at 6 and slot 19 at 6 + 18 * 19 = 348; the slot's last byte is at 365.
constexpr size_t SlotAt(int slot) { return 6 + kSlotSize * static_cast<size_t>(slot); }
}  // namespace

K060ImageT::K060ImageT(const std::string &serialDigits) : bytes_(kSize, '\0') {
  bytes_[0] = 'N';
  bytes_.replace(1, 4, serialDigits.substr(0, 4));
  bytes_[5] = 'N';
  for (int slot = 0; slot < 20; ++slot) PutWordBE(bytes_, SlotAt(slot) + 2, 0x8000);
}

void K060ImageT::SetFlight(int slot, const FlightT &f) {
  const size_t at = SlotAt(slot);
  bytes_[at] = static_cast<char>(f.climb);
  bytes_[at + 1] = f.barogram ? '*' : ' ';
  PutWordBE(bytes_, at + 2, static_cast<uint16_t>(f.altMax));
  PutWordBE(bytes_, at + 4, static_cast<uint16_t>(f.altMin));
  PutWordBE(bytes_, at + 6, f.duration);
  // The time is packed in decimal, so 14:05 gives the word 1405; the date works the same way, so 3
  // July gives 307.
  PutWordBE(bytes_, at + 8, static_cast<uint16_t>(f.hour * 100 + f.minute));
  PutWordBE(bytes_, at + 10, static_cast<uint16_t>(f.day * 100 + f.month));
  PutWordBE(bytes_, at + 12, static_cast<uint16_t>(f.year));
  PutWordBE(bytes_, at + 14, f.first);
  PutWordBE(bytes_, at + 16, f.last);
}

uint16_t K060ImageT::WriteRing(uint16_t first, const std::vector<uint8_t> &values) {
  uint16_t address = first;
  for (size_t i = 0; i < values.size(); ++i) {
    // The first value goes to `first` itself, and each later value goes one address further. For
    // example, first 40958 with three values writes to 40958, 40959 and 33136, and returns 33136.
    if (i > 0) address = address == kRingLast ? kRingFirst : static_cast<uint16_t>(address + 1);
    // Ring address 33136 maps to offset 374 and 40959 to 8197, the last byte of kSize.
    bytes_[374 + (address - kRingFirst)] = static_cast<char>(values[i]);
  }
  return address;
}

}  // namespace qbsim
