#include "platform/serial/UComPortTable.h"

#include "platform/config/RegistryStore.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Device kinds that get COM numbers, each a block of numbers: device
// firstIndex + k is COM first + k for k below count.
struct DeviceBlock {
  std::string_view prefix;
  int firstIndex;
  int first;
  int count;
};
constexpr DeviceBlock kBlocks[] = {
    {"ttyS", 0, 1, 8},     {"ttyUSB", 0, 9, 20},   {"ttyACM", 0, 29, 10}, {"rfcomm", 0, 39, 8},
    {"ttyS", 8, 47, 24},   {"ttyUSB", 20, 71, 40}, {"ttyACM", 10, 111, 20},
};

// Reads the first line of a small sysfs file; empty when unreadable.
std::string ReadLine(const fs::path &path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// "pl2303" for a device whose driver link points at .../drivers/pl2303.
std::string DriverName(const fs::path &deviceLink) {
  std::error_code ec;
  fs::path driver = fs::read_symlink(deviceLink / "driver", ec);
  if (ec) return {};
  return driver.filename().string();
}

// Manufacturer and product of the USB device above a tty's device node, found
// by walking up at most four folders ("Prolific Technology Inc. USB-Serial
// Controller"); empty for devices that are not on USB.
std::string UsbName(const fs::path &deviceLink) {
  std::error_code ec;
  fs::path dir = fs::canonical(deviceLink, ec);
  if (ec) return {};
  for (int up = 0; up < 4 && dir.has_relative_path(); ++up, dir = dir.parent_path()) {
    std::string product = ReadLine(dir / "product");
    std::string maker = ReadLine(dir / "manufacturer");
    if (product.empty() && maker.empty()) continue;
    if (maker.empty()) return product;
    if (product.empty()) return maker;
    return maker + " " + product;
  }
  return {};
}

std::string FriendlyName(const std::string &ttyName, const fs::path &deviceLink) {
  const std::string name = UsbName(deviceLink);
  if (!name.empty()) return name + " (" + ttyName + ")";
  if (ttyName.rfind("ttyS", 0) == 0) return PortKindName(portKindET::pkCommunicationsEC, ttyName);
  if (ttyName.rfind("rfcomm", 0) == 0) return PortKindName(portKindET::pkBluetoothEC, ttyName);
  return PortKindName(portKindET::pkUsbEC, ttyName);
}

// "COM12" (any case) gives 12; 0 for anything else.
int ComNumber(std::string_view name) {
  if (name.size() < 4) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  int n = 0;
  for (char c : name.substr(3)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    if (n > 255) return 0;
  }
  return n;
}

}  // namespace

std::string PortKindName(portKindET kind, const std::string &device) {
  // Without a language module (a tool that loads none) the English names.
  static const char *const kEnglish[] = {"Serial port (%s)", "Communications Port (%s)", "USB Serial Port (%s)",
                                         "Bluetooth Serial Port (%s)", "<serial port>"};
  static const char *const kText[] = {"{30182:0}", "{30182:1}", "{30182:2}", "{30182:3}", "{30182:4}"};
  const int part = static_cast<int>(kind);
  const std::string format = PrimaryLangModule() ? TranslateStr(kText[part]) : std::string(kEnglish[part]);
  return SafeFormat(format, {device});
}

ComPortTableT::ComPortTableT() : classFolder_("/sys/class/tty"), deviceFolder_("/dev") {}

ComPortTableT &ComPortTableT::Instance() {
  static ComPortTableT table;
  return table;
}

int ComPortTableT::NumberOfDeviceName(std::string_view name) {
  for (const auto &b : kBlocks) {
    if (name.size() <= b.prefix.size() || name.substr(0, b.prefix.size()) != b.prefix) continue;
    // "ttyUSB12": the index without leading zeros, at most two digits.
    std::string_view digits = name.substr(b.prefix.size());
    if (digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return 0;
    int index = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return 0;
      index = index * 10 + (c - '0');
    }
    if (index >= b.firstIndex && index < b.firstIndex + b.count) return b.first + index - b.firstIndex;
  }
  return 0;
}

std::string ComPortTableT::DeviceNameOfNumber(int number) {
  for (const auto &b : kBlocks)
    if (number >= b.first && number < b.first + b.count)
      return std::string(b.prefix) + std::to_string(b.firstIndex + number - b.first);
  return {};
}

std::string ComPortTableT::DeviceOf(int number) const {
  if (auto it = overrides_.find(number); it != overrides_.end()) return it->second;
  std::string name = DeviceNameOfNumber(number);
  if (name.empty()) return {};
  return (fs::path(deviceFolder_) / name).string();
}

std::string ComPortTableT::DeviceOfPortName(std::string_view portName) const {
  if (!portName.empty() && portName.front() == '/') return std::string(portName);
  int n = ComNumber(portName);
  return n > 0 ? DeviceOf(n) : std::string();
}

std::vector<ComDeviceT> ComPortTableT::ListDevices() const {
  std::vector<ComDeviceT> result;
  std::error_code ec;
  for (fs::directory_iterator it(classFolder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    int number = NumberOfDeviceName(name);
    if (number == 0 || overrides_.count(number)) continue;
    fs::path deviceLink = it->path() / "device";
    std::error_code linkError;
    // Only terminals bound to hardware have a device link; virtual
    // consoles and pseudo-terminals have none.
    if (!fs::exists(deviceLink, linkError)) continue;
    // The 8250 driver registers placeholder ports without a chip; their
    // type reads 0 ("unknown").
    if (name.rfind("ttyS", 0) == 0 && ReadLine(it->path() / "type") == "0") continue;
    result.push_back({number, (fs::path(deviceFolder_) / name).string(), FriendlyName(name, deviceLink),
                      DriverName(deviceLink)});
  }
  for (const auto &[number, device] : overrides_)
    result.push_back({number, device, PortKindName(portKindET::pkSerialEC, device), {}});
  std::sort(result.begin(), result.end(),
            [](const ComDeviceT &a, const ComDeviceT &b) { return a.number < b.number; });
  return result;
}

void ComPortTableT::SetOverride(int number, const std::string &device) { overrides_[number] = device; }

void ComPortTableT::ClearOverrides() { overrides_.clear(); }

void ComPortTableT::SetSystemFolders(const std::string &classFolder, const std::string &deviceFolder) {
  classFolder_ = classFolder;
  deviceFolder_ = deviceFolder;
}

int LoadComPortOverrides(const RegStoreCT &settings, std::string_view section) {
  auto &table = ComPortTableT::Instance();
  table.ClearOverrides();
  int taken = 0;
  for (const auto &name : settings.ValueNames(section)) {
    int n = ComNumber(name);
    auto device = settings.Read(section, name);
    if (n <= 0 || !device || device->empty() || device->front() != '/') continue;
    table.SetOverride(n, *device);
    ++taken;
  }
  return taken;
}
