// A stand-in of the vario library for the tests. The "device path" names a
// text file that describes the vario's flights, one line each:
//
//   <date> <start> <duration> <start altitude> <mode> <interval> <count> <sample>...
//   2007.06.15 36000 600 500 0 10 3 500 520 540
//
// where <count> is the sample count the library reports (it may claim more
// than the samples listed). A file holding "unreadable" makes the memory
// read fail. The library is unloaded between the calls, so the flight data
// call reads the description again. Built without FAKE_WITH_FLIGHT_DATA it lacks VL000FlightData.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/variolib.h"

namespace {

struct Flight {
  std::string date;
  std::int32_t start = 0, duration = 0, startAltitude = 0, mode = 0, interval = 0;
  std::uint16_t count = 0;
  std::vector<std::int16_t> samples;
};

std::vector<Flight> g_flights;

void Put32(unsigned char *bytes, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

extern "C" {

// Reads the description; false when it cannot be read or says "unreadable".
static bool ReadFlights(const char *devicePath) {
  std::ifstream in(devicePath);
  if (!in) return false;
  g_flights.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (line == "unreadable") return false;
    std::istringstream fields(line);
    Flight f;
    int count = 0;
    if (!(fields >> f.date >> f.start >> f.duration >> f.startAltitude >> f.mode >> f.interval >> count)) continue;
    f.count = static_cast<std::uint16_t>(count);
    int sample;
    while (fields >> sample) f.samples.push_back(static_cast<std::int16_t>(sample));
    g_flights.push_back(f);
  }
  return true;
}

__attribute__((visibility("default"))) int VL000Receive(const char *devicePath, VL000Memory *memory) {
  if (!ReadFlights(devicePath)) return 1;
  std::memset(memory->bytes, 0, sizeof memory->bytes);
  memory->bytes[0] = static_cast<unsigned char>(g_flights.size());
  return 0;
}

__attribute__((visibility("default"))) int VL000FlightList(const VL000Memory *, VL000FlightEntry *entries,
                                                           int capacity) {
  int written = 0;
  for (const Flight &f : g_flights) {
    if (written == capacity) break;
    VL000FlightEntry &e = entries[written++];
    std::memset(e.bytes, 0, sizeof e.bytes);
    std::memcpy(e.bytes + 1, f.date.data(), std::min<std::size_t>(f.date.size(), 10));
    Put32(e.bytes, 11, f.start);
    Put32(e.bytes, 23, f.duration);
    Put32(e.bytes, 27, f.startAltitude);
  }
  return written;
}

#ifdef FAKE_WITH_FLIGHT_DATA
__attribute__((visibility("default"))) int VL000FlightData(const char *devicePath, const VL000FlightEntry *entry,
                                                           const VL000Memory *, VL000FlightData *data) {
  // The samples stay here until the next call; a fresh load has none yet.
  if (!ReadFlights(devicePath)) return 1;
  for (const Flight &f : g_flights) {
    if (std::memcmp(entry->bytes + 1, f.date.data(), std::min<std::size_t>(f.date.size(), 10)) != 0) continue;
    std::int32_t start;
    std::memcpy(&start, entry->bytes + 11, 4);
    if (start != f.start) continue;
    std::memset(data->record, 0, sizeof data->record);
    std::memcpy(data->record + 9, f.date.data(), std::min<std::size_t>(f.date.size(), 10));
    Put32(data->record, 19, f.start);
    Put32(data->record, 35, f.startAltitude);
    Put32(data->record, 101, f.mode);
    Put32(data->record, 105, f.interval);
    data->record[109] = static_cast<unsigned char>(f.count & 0xFF);
    data->record[110] = static_cast<unsigned char>(f.count >> 8);
    const bool varios = f.mode == 3;
    data->altitudes = varios ? nullptr : f.samples.data();
    data->altitudeCount = varios ? 0 : static_cast<std::uint32_t>(f.samples.size());
    data->varios = varios ? f.samples.data() : nullptr;
    data->varioCount = varios ? static_cast<std::uint32_t>(f.samples.size()) : 0;
    return 0;
  }
  return 1;
}
#endif
}
