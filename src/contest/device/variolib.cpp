/*
 * Reads a vario through its maker's library. Each read builds a VarioLibrary, which loads the
 * library and looks up its functions with dlsym, and the library is unloaded when that object
 * leaves scope. ReadVarioFlights reads the vario's memory and its flight entries, and
 * ListedFlights decodes those entries for display. ReadVarioBarogram passes the same device path
 * and memory back to fetch one entry's samples, then BuildBarogram turns them into a geoline. A
 * missing library or function shows a message box and yields an empty result. Entry and record
 * fields are taken from fixed byte offsets.
 */
#include "variolib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "numtext.h"

namespace hm {

namespace {

constexpr const char *kMissingLibrary = TrLater(
    "Das DLL 'VL000DLL.dll' kann nicht eingebunden werden!\nEntweder es existiert nicht oder ist nicht im "
    "Verzeichnispfad eingebunden!");
constexpr std::size_t kDateChars = 10;

// Reads a signed 32-bit little-endian value: bytes FF FF FF FF give -1, not 4294967295.
long Le32(const unsigned char *bytes, std::size_t at) {
  const std::uint32_t v = static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
                          static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
                          static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  return static_cast<long>(static_cast<std::int32_t>(v));
}

// The 10 date bytes need not end in a NUL; the text is cut at the first NUL when there is one.
std::string DateText(const unsigned char *bytes, std::size_t at) {
  std::string text(reinterpret_cast<const char *>(bytes + at), kDateChars);
  return text.substr(0, text.find('\0'));
}

void Show(ToolMessages &messages, const char *text, MessageIcon icon) {
  MessageBox box;
  box.text = Tr(text);
  box.caption = Tr("Fehler !");
  box.icon = icon;
  messages.Show(box);
}

}  // namespace

// If read_symlink fails, the path is empty and the result is the bare library name. The
// VarioLibrary constructor then refuses it, because it holds no slash.
std::string DefaultVarioLibraryPath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path() / kVarioLibraryName).string();
}

VarioLibrary::VarioLibrary(const std::string &path) {
  // A path, never a name for the loader to search: only the library beside
  // the program is taken.
  if (!path.empty() && path.find('/') != std::string::npos) handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

VarioLibrary::~VarioLibrary() {
  if (handle_) dlclose(handle_);
}

VL000ReceiveFunction VarioLibrary::Receive() const {
  return handle_ ? reinterpret_cast<VL000ReceiveFunction>(dlsym(handle_, "VL000Receive")) : nullptr;
}

VL000FlightListFunction VarioLibrary::FlightList() const {
  return handle_ ? reinterpret_cast<VL000FlightListFunction>(dlsym(handle_, "VL000FlightList")) : nullptr;
}

VL000FlightDataFunction VarioLibrary::FlightData() const {
  return handle_ ? reinterpret_cast<VL000FlightDataFunction>(dlsym(handle_, "VL000FlightData")) : nullptr;
}

std::vector<VarioFlight> ListedFlights(const std::vector<VL000FlightEntry> &entries) {
  std::vector<VarioFlight> flights;
  // Walks backwards so the last entry is listed first; `index` keeps the entry's original position
  // in the array.
  for (std::size_t i = entries.size(); i-- > 0;) {
    const unsigned char *e = entries[i].bytes;
    VarioFlight f;
    f.index = static_cast<int>(i);
    f.date = DateText(e, 1);
    f.start = Le32(e, 11);
    f.duration = Le32(e, 23);
    f.startAltitude = Le32(e, 27);
    // A start altitude of 0 marks an empty entry, which is dropped.
    if (f.startAltitude != 0) flights.push_back(std::move(f));
  }
  return flights;
}

// Example: 11225 s gives 11225/3600 = 3 hours, 11225/60 = 187 and 187 % 60 = 7 minutes, 11225 % 60
// = 5 seconds, so "3:07:05".
std::string FormatHms(long seconds) {
  return IntText(seconds / 3600) + ":" + PadInt(seconds / 60 % 60, 2) + ":" + PadInt(seconds % 60, 2);
}

std::optional<VarioMemory> ReadVarioFlights(const std::string &libraryPath, const std::string &devicePath,
                                            ToolMessages &messages) {
  VarioLibrary library(libraryPath);
  if (!library.IsLoaded()) {
    Show(messages, kMissingLibrary, MessageIcon::Information);
    return std::nullopt;
  }
  VL000ReceiveFunction receive = library.Receive();
  VL000FlightListFunction list = library.FlightList();
  if (!receive || !list) {
    Show(messages, "Function not supported", MessageIcon::None);
    return std::nullopt;
  }
  VarioMemory memory;
  memory.devicePath = devicePath;
  // A failed receive returns the memory with no entries instead of an empty result, so no box is
  // shown.
  if (receive(devicePath.c_str(), &memory.memory) != 0) return memory;
  std::vector<VL000FlightEntry> entries(kMostVarioFlights);
  const int count = list(&memory.memory, entries.data(), kMostVarioFlights);
  // A count beyond the room given is the library's fault: only the room is read.
  entries.resize(static_cast<std::size_t>(std::clamp(count, 0, kMostVarioFlights)));
  memory.entries = std::move(entries);
  return memory;
}

std::optional<VarioBarogram> BuildBarogram(const VL000FlightData &data) {
  const unsigned char *r = data.record;
  const std::string date = DateText(r, 9);
  VarioBarogram out;
  out.start = Le32(r, 19);
  out.startAltitude = Le32(r, 35);
  out.mode = static_cast<int>(Le32(r, 101));
  const long interval = Le32(r, 105);
  // The 16-bit sample count is built from two bytes, low byte first.
  const std::uint32_t count = static_cast<std::uint32_t>(r[109] | r[110] << 8);
  const bool computed = out.mode == kVarioComputedMode;
  const std::int16_t *samples = computed ? data.varios : data.altitudes;
  const std::uint32_t available = computed ? data.varioCount : data.altitudeCount;
  // This is checked before any sample is read. A null or short array for the mode in use gives an
  // empty result, and the other array is never looked at.
  if (count > 0 && (!samples || available < count)) return std::nullopt;
  // "2007.05.01": the numbers at characters 0, 5 and 8.
  const int year = date.size() >= 10 ? static_cast<int>(FieldInt(std::string_view(date).substr(0, 4))) : 1990;
  const int month = date.size() >= 10 ? static_cast<int>(FieldInt(std::string_view(date).substr(5, 2))) : 1;
  const int day = date.size() >= 10 ? static_cast<int>(FieldInt(std::string_view(date).substr(8, 2))) : 1;
  const std::uint32_t midnight = SecondsSince1990(year, month, day, 0, 0, 0);

  out.line = std::make_unique<geoline>(false);
  out.line->reserve(count);
  double total = static_cast<double>(out.startAltitude);
  out.largestComputed = computed ? static_cast<int>(out.startAltitude) : 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    long altitude;
    if (computed) {
      // In mode 3 the first sample is ignored and each later one adds its tenths of m/s times the
      // interval, truncated per step. Example: start 1000, interval 4, samples 0, 25, -12 give
      // 1000, then 1000 + trunc(10.0) = 1010, then 1010 + trunc(-4.8) = 1006.
      if (i > 0) total += std::trunc(samples[i] / 10.0 * static_cast<double>(interval));
      altitude = static_cast<long>(total);
      out.largestComputed = std::max(out.largestComputed, static_cast<int>(altitude));
    } else {
      altitude = samples[i];
    }
    auto p = std::make_shared<geopoint>(0.0, 0.0);
    p->name = geopoint::TypeName();
    // Only the magnitude is stored, so a negative altitude is kept as positive.
    p->SetAltitudes(kNoSecondAltitude, kUnitMetres, static_cast<double>(std::labs(altitude)));
    p->valid = 1;
    // Sample i lies start + i × interval seconds after midnight of the flight date.
    p->time = midnight + static_cast<std::uint32_t>(out.start + interval * static_cast<long>(i));
    out.line->AddPoint(p);
  }
  return out;
}

std::optional<VarioBarogram> ReadVarioBarogram(const std::string &libraryPath, const VarioMemory &memory,
                                               const VL000FlightEntry &entry, ToolMessages &messages) {
  VarioLibrary library(libraryPath);
  if (!library.IsLoaded()) {
    Show(messages, kMissingLibrary, MessageIcon::Information);
    return std::nullopt;
  }
  VL000FlightDataFunction fetch = library.FlightData();
  if (!fetch) {
    Show(messages, "Function not supported", MessageIcon::None);
    return std::nullopt;
  }
  VL000FlightData data{};
  std::optional<VarioBarogram> barogram;
  // BuildBarogram runs while `library` is still loaded, so the sample arrays the library handed
  // out are still valid as they are copied into points.
  if (fetch(memory.devicePath.c_str(), &entry, &memory.memory, &data) == 0) barogram = BuildBarogram(data);
  if (!barogram) Show(messages, "Die Daten des Variometers sind unvollst\xC3\xA4ndig!", MessageIcon::Error);
  return barogram;
}

}  // namespace hm
