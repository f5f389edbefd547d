/*
 * Base of the receiver drivers. It holds the port they share and gives default answers that a
 * driver overrides: no version or info, no title or brand, every baud accepted, time zone +00:00.
 * It also offers the helpers the drivers build on. OpenIfClosed turns an open failure into false,
 * WriteRequest clears stale input before each request, Field bounds texts, and InfoText answers
 * the info keys from the fields GetVersion fills, calling GetVersion when those fields are still
 * empty.
 */
#include "gpsdevice.h"

namespace hm {

namespace {
constexpr std::size_t kMostFieldChars = 49;
}  // namespace

Cpi_GpsDevice::Cpi_GpsDevice(Cpi_Port &port) : port_(port) {
  // 9600 baud, no parity, 8 data bits, one stop bit, no hardware flow; the port applies them at
  // its next OpenDevice.
  port_.SetParameters(9600, kParityNone, 8, kOneStopBit, false);
}

Cpi_GpsDevice::~Cpi_GpsDevice() = default;

std::string Cpi_GpsDevice::GetVersion() { return "not available"; }
void Cpi_GpsDevice::SetInfo(std::string_view, std::string_view) {}
bool Cpi_GpsDevice::WriteInfo() { return true; }
std::optional<std::string> Cpi_GpsDevice::GetInfo(std::string_view) { return std::nullopt; }

void Cpi_GpsDevice::SetPortParameters(int baud, int parity, int dataBits, int stopBits, bool hardwareFlow) {
  port_.SetParameters(baud, parity, dataBits, stopBits, hardwareFlow);
}

void Cpi_GpsDevice::SendCommand99() {}
int Cpi_GpsDevice::ReadTrack(GpsTrackPoint &) { return kTrackPoint; }
void Cpi_GpsDevice::Finish() {}

bool Cpi_GpsDevice::GetTimeZone(std::string &text) {
  text = "+00:00";
  return true;
}

bool Cpi_GpsDevice::GetTitle(std::string &) { return false; }
bool Cpi_GpsDevice::GetBrand(std::string &) { return false; }
std::string_view Cpi_GpsDevice::GetHeaderText() const { return {}; }
bool Cpi_GpsDevice::IsBaudSupported(bool, int) const { return true; }
std::string_view Cpi_GpsDevice::GetRawData() const { return {}; }

void Cpi_GpsDevice::SetDefaultPortParameters() { port_.SetParameters(9600, kParityNone, 8, kOneStopBit, false); }

bool Cpi_GpsDevice::OpenIfClosed() {
  if (port_.IsOpen()) return true;
  try {
    // An open port is reused as it is; an exception from Open is printed and gives false, so
    // drivers test one result.
    return port_.Open();
  } catch (const pw_exception &e) {
    e.Print();
    return false;
  }
}

int Cpi_GpsDevice::WriteRequest(std::string_view request) {
  // Clearing the input first means the next reply read is the answer to this request.
  port_.DiscardInput();
  return port_.Write(request.data(), static_cast<int>(request.size()));
}

std::string Cpi_GpsDevice::Field(std::string_view text) {
  // A text of 60 characters keeps its first 49; shorter texts stay whole.
  return std::string(text.substr(0, std::min(text.size(), kMostFieldChars)));
}

std::optional<std::string> Cpi_GpsDevice::InfoText(std::string_view key, std::string_view notAvailable,
                                                   bool loggerKeys) {
  const std::string *text = nullptr;
  // The serial number is the last text an identification fills, so an empty
  // one means "not identified yet" for the model.
  const std::string *probe = nullptr;
  // VERSION and MODEL always count as keys; NAME, OPTIONS and SERIAL count only with loggerKeys,
  // and any other key gives nullopt.
  if (key == "VERSION") {
    text = &version_;
    probe = &version_;
  } else if (key == "MODEL") {
    text = &model_;
    probe = &serial_;
  } else if (loggerKeys && key == "NAME") {
    text = &name_;
    probe = &name_;
  } else if (loggerKeys && key == "OPTIONS") {
    text = &options_;
    probe = &options_;
  } else if (loggerKeys && key == "SERIAL") {
    text = &serial_;
    probe = &serial_;
  }
  if (!text) return std::nullopt;
  // The virtual GetVersion may fill the fields through an exchange with the device; the text is
  // returned afterwards unless GetVersion answers `notAvailable`.
  if (probe->empty() && GetVersion() == notAvailable) return std::nullopt;
  return *text;
}

}  // namespace hm
