#include "sim/NVSim/NVDump.h"

#include "sim/DumpSim/DumpSim.h"

namespace qbsim {

std::string NVDumpT::Bytes() const {
  std::string b(53, '\0');
  b.replace(0, 6, "012345");
  b[6] = static_cast<char>(flightNr);
  PutWordBE(b, 9, serial);
  PutWordBE(b, 36, static_cast<uint16_t>(day * 100 + month));
  PutWordBE(b, 38, static_cast<uint16_t>(year));
  PutWordBE(b, 40, static_cast<uint16_t>(altMax));
  PutWordBE(b, 42, static_cast<uint16_t>(altMin));
  PutWordBE(b, 44, static_cast<uint16_t>(climb));
  b[48] = static_cast<char>(interval);
  PutWordBE(b, 49, static_cast<uint16_t>(startHour * 100 + startMinute));
  PutWordBE(b, 51, static_cast<uint16_t>(endHour * 100 + endMinute));
  for (const SampleT &s : samples) {
    b.push_back(static_cast<char>(s.word >> 8));
    b.push_back(static_cast<char>(s.word & 0xFF));
    b.push_back(static_cast<char>(s.speed));
  }
  b += tail;
  PutWordBE(b, 7, static_cast<uint16_t>(b.size() - 7));
  return b;
}

}  // namespace qbsim
