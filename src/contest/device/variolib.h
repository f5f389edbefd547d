// The maker's vario library "VL000DLL.so", loaded at run time from the
// program folder, behind a C interface of ours: the memory of the vario is
// read once, its flight list taken from that memory, and one flight's
// samples fetched. The library keeps the sample arrays it hands out until
// its next call or until it is unloaded; the caller copies them at once.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geo.h"
#include "toolui.h"

extern "C" {

// The vario's memory record as the library reads it.
struct VL000Memory {
  unsigned char bytes[15];
};

// One flight entry: at 1 the date "2007.05.01" (10 characters), at 11 the
// start (seconds since midnight), at 23 the duration (seconds), at 27 the
// start altitude (metres; 0 marks an empty entry); 32-bit little-endian.
struct VL000FlightEntry {
  unsigned char bytes[37];
};

// One flight's data: in `record` at 9 the date text, at 19 the start, at 35
// the start altitude, at 101 the recording mode (3: altitudes computed from
// the vario samples), at 105 the sample interval (seconds), all 32-bit, at
// 109 the number of samples (16-bit unsigned); then the two sample arrays
// with their lengths (altitudes in metres, vario in tenths of m/s).
struct VL000FlightData {
  unsigned char record[119];
  const std::int16_t *altitudes;
  std::uint32_t altitudeCount;
  const std::int16_t *varios;
  std::uint32_t varioCount;
};

// 0 when the memory of the vario on `devicePath` was read into `memory`.
typedef int (*VL000ReceiveFunction)(const char *devicePath, VL000Memory *memory);
// Writes up to `capacity` entries and returns how many it wrote.
typedef int (*VL000FlightListFunction)(const VL000Memory *memory, VL000FlightEntry *entries, int capacity);
// Fills `data` for the entry of the vario on `devicePath`; 0 on success.
typedef int (*VL000FlightDataFunction)(const char *devicePath, const VL000FlightEntry *entry,
                                       const VL000Memory *memory, VL000FlightData *data);
}

static_assert(sizeof(VL000Memory) == 15);
static_assert(sizeof(VL000FlightEntry) == 37);

namespace hm {

// Room for flight entries in the vario.
inline constexpr int kMostVarioFlights = 20;

// The library's file name and its place beside the running program.
inline constexpr const char *kVarioLibraryName = "VL000DLL.so";
std::string DefaultVarioLibraryPath();

// A loaded library; unloaded with the object.
class VarioLibrary {
 public:
  // Loads the library at `path`; IsLoaded() tells whether that worked.
  explicit VarioLibrary(const std::string &path);
  ~VarioLibrary();
  VarioLibrary(const VarioLibrary &) = delete;
  VarioLibrary &operator=(const VarioLibrary &) = delete;

  bool IsLoaded() const { return handle_ != nullptr; }
  // The functions; null when the library lacks them.
  VL000ReceiveFunction Receive() const;
  VL000FlightListFunction FlightList() const;
  VL000FlightDataFunction FlightData() const;

 private:
  void *handle_ = nullptr;
};

// A flight entry decoded.
struct VarioFlight {
  int index = 0;  // position in the library's entry array
  std::string date;  // "2007.05.01"
  long start = 0, duration = 0, startAltitude = 0;
};

// The list as it is shown: the entries from the last to the first, without
// empty ones.
std::vector<VarioFlight> ListedFlights(const std::vector<VL000FlightEntry> &entries);

// "3:07:05": hours without padding, minutes and seconds with two digits.
std::string FormatHms(long seconds);

// The vario's memory and its flight entries.
struct VarioMemory {
  std::string devicePath;
  VL000Memory memory{};
  std::vector<VL000FlightEntry> entries;
};

// Reads the memory and the flight list of the vario on `devicePath` through
// the library at `libraryPath`. Empty after the box saying what failed (the
// library or one of its functions is missing); no entries when the vario's
// memory could not be read.
std::optional<VarioMemory> ReadVarioFlights(const std::string &libraryPath, const std::string &devicePath,
                                            ToolMessages &messages);

// One flight's barogram and what the merge needs of it.
struct VarioBarogram {
  std::unique_ptr<geoline> line;
  long start = 0;           // seconds since midnight
  long startAltitude = 0;   // metres
  int mode = 0;
  int largestComputed = 0;  // highest altitude computed from vario samples (mode 3)
};

// Recording mode whose altitudes are computed from the vario samples.
inline constexpr int kVarioComputedMode = 3;

// Fetches the entry's samples through the library and builds the barogram.
// Empty after the box saying what failed, also when the library gives fewer
// samples than its count says.
std::optional<VarioBarogram> ReadVarioBarogram(const std::string &libraryPath, const VarioMemory &memory,
                                               const VL000FlightEntry &entry, ToolMessages &messages);

// Builds the barogram from a flight's data: one point per sample, its second
// altitude in metres (negative values made positive), its time from the
// date text, the start and the interval. Empty when the sample array that
// the mode needs is shorter than the sample count.
std::optional<VarioBarogram> BuildBarogram(const VL000FlightData &data);

}  // namespace hm
