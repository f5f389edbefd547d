// Builds K060 memory images the way the instrument lays them out, for the
// dump simulator and the tests: "N", four serial digits, "N", twenty
// directory slots of 18 bytes (unused slots hold -32768 as their highest
// altitude), then the barogram ring at offset 374 for ring addresses 33136
// to 40959. Words high byte first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qbsim {

class K060ImageT {
 public:
  static constexpr size_t kSize = 8198;
  static constexpr uint16_t kRingFirst = 33136, kRingLast = 40959;

  struct FlightT {
    uint8_t climb = 0;       // 0.1 m/s
    bool barogram = false;   // "*" in the slot
    int16_t altMax = 0, altMin = 0;
    uint16_t duration = 0;   // s
    int hour = 0, minute = 0;
    int day = 1, month = 1, year = 2000;
    uint16_t first = 0, last = 0;  // ring addresses
  };

  explicit K060ImageT(const std::string &serialDigits = "0417");

  // Puts a flight into directory slot 0..19.
  void SetFlight(int slot, const FlightT &flight);
  // Writes barogram bytes from ring address `first` on, wrapping from 40959
  // to 33136; returns the address of the last byte.
  uint16_t WriteRing(uint16_t first, const std::vector<uint8_t> &values);
  // Raw access for broken images.
  std::string &Bytes() { return bytes_; }
  const std::string &Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace qbsim
