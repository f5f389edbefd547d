/*
 * Talks to the receiver in its framed packet protocol. GarminFrame builds a checksummed,
 * DLE-stuffed packet, SendPacket writes it and reads the acknowledgement, and ReceivePacket reads
 * one packet through the port's ReadRecord, checks it and answers it. GetVersion opens the port,
 * runs one product request and reply, and closes the port again. ReadTrack sends the track-log
 * request on its first call (state_ -1), then returns the result of one packet per call until the
 * transfer-complete packet. Finish sends the closing command and closes the port.
 */
#include "garmingps.h"

#include <cstdint>
#include <cstring>

#include "geo.h"

namespace hm {

namespace {

constexpr unsigned char kDle = 16;
constexpr unsigned char kEtx = 3;
constexpr const char *kNotAvailable = "not available";
// Degrees per semicircle: 180 / 2^31.
constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;
// One limit serves both SendPacket (writes of one request) and ReceivePacket (reads of one
// packet).
constexpr int kMostTries = 4;
// Data offsets of a track point packet (packet = DLE, id, size, data, checksum).
constexpr std::size_t kDataStart = 3;
// Four bytes each, so a point whose size byte is below 12 throws 2203 in DecodeRecord.
constexpr std::size_t kPointFields = 12;  // latitude, longitude, time

struct ProductName {
  int id;
  const char *name;
};

// GarminProductName scans this linearly; several ids share one name.
constexpr ProductName kProducts[] = {
    {7, "GPS 50"}, {13, "GPS 75"}, {23, "GPS 75"}, {42, "GPS 75"}, {14, "GPS 55"}, {15, "GPS 55 AVD"},
    {18, "GPS 65"}, {20, "GPS 150"}, {22, "GPS 95 AVD"}, {24, "GPS 95"}, {35, "GPS 95"}, {25, "GPS 85"},
    {29, "GPSMAP 205, 210, 220"}, {31, "GPS 40, 45"}, {33, "GNC 300"}, {34, "GPS 155, 165"},
    {36, "GPS 95 AVD, 95 XL"}, {39, "GPS 89"}, {41, "GPS 40, 45, 45 XL"}, {44, "GPSMAP 205"}, {45, "GPS 90"},
    {47, "GPS 120"}, {48, "GPSMAP 195"}, {49, "GPSMAP 130, 135 Sounder, 175, 230, 235 Sounder"},
    {50, "GPSCOM 170"}, {52, "GNC 250"}, {53, "GPSCOM 190"}, {55, "GPS 120(ch)"},
    {56, "GPS 38(ch), 40(ch), 45(ch)"}, {59, "GPS II"}, {61, "GPS 125 Sounder"}, {62, "GPS 38(jp), 40(jp)"},
    {64, "GNC 250 XL, 150 XL"}, {71, "GPS III Pilot"}, {72, "GPS III"}, {73, "GPS II Plus"}, {97, "GPS II Plus"},
    {74, "GPS 120 XL"}, {76, "GPSMAP 130(ch), "}, {77, "GPS 12, 12 XL"}, {87, "GPS 12"}, {88, "GPSMAP 215, 225"},
    {95, "GPS 126, 128"}, {96, "GPS 12, 12 XL, 48"}, {98, "GNC 300 XL, 155 XL"}, {100, "GPS 128(ch)"},
    {105, "GPS 12(jp)"}, {106, "GPS 12(ch)"}, {112, "GPS 92"},
};

// Little-endian: the bytes 01 02 03 04 at `at` give 0x04030201. The caller keeps at + 3 inside
// `bytes`.
std::uint32_t U32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

int U16(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// memcpy reinterprets the four little-endian bytes as a float without a pointer cast.
float F32(std::string_view bytes, std::size_t at) {
  std::uint32_t bits = U32(bytes, at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The acknowledgement (6) or refusal (21) of packet `id`.
std::string Answer(unsigned char kind, unsigned char id) { return GarminFrame(kind, std::string{char(id), '\0'}); }

// True when the packet holds as many data bytes as its size byte says, and
// a checksum after them.
bool WholePacket(std::string_view packet) {
  // The packet here is leading DLE, id, size, data and checksum, so a size byte of 4 needs 3 + 4 +
  // 1 = 8 bytes; the minimum of four makes sure the size byte and the checksum exist.
  return packet.size() >= kDataStart + 1 && packet.size() == kDataStart + static_cast<unsigned char>(packet[2]) + 1;
}

}  // namespace

unsigned char GarminChecksum(std::string_view idSizeData) {
  unsigned sum = 0;
  for (unsigned char c : idSizeData) sum += c;
  // Example: id 10, size 2 and data 6 0 sum to 18, and -18 & 0xFF gives 238, so id, size, data and
  // checksum together sum to 0 modulo 256.
  return static_cast<unsigned char>(-sum & 0xFFu);
}

std::string GarminFrame(unsigned char id, std::string_view data) {
  std::string body;
  body += static_cast<char>(id);
  body += static_cast<char>(data.size());
  body += data;
  // The checksum is taken over the unstuffed id, size and data.
  body += static_cast<char>(GarminChecksum(body));
  std::string framed(1, static_cast<char>(kDle));
  for (char c : body) {
    framed += c;
    // Any DLE among id, size, data or checksum goes out twice, so it cannot be mistaken for the
    // frame's opening DLE or closing DLE ETX, which are added once.
    if (static_cast<unsigned char>(c) == kDle) framed += c;
  }
  framed += static_cast<char>(kDle);
  framed += static_cast<char>(kEtx);
  return framed;
}

const char *GarminProductName(int productId) {
  for (const auto &p : kProducts)
    if (p.id == productId) return p.name;
  return "unknown";
}

// Both rates stay at 9600, the only rate IsBaudSupported accepts.
Cpi_Garmin_Gps::Cpi_Garmin_Gps(Cpi_Port &port) : Cpi_GpsDevice(port) {
  port_.SetParameters(9600, kParityNone, 8, kOneStopBit, false);
  lowBaud_ = highBaud_ = 9600;
  segmentSwitch_ = false;
}

void Cpi_Garmin_Gps::SetDefaultPortParameters() { port_.SetParameters(9600, kParityNone, 8, kOneStopBit, false); }

bool Cpi_Garmin_Gps::GetBrand(std::string &text) {
  text = "Garmin";
  return true;
}

std::optional<std::string> Cpi_Garmin_Gps::GetInfo(std::string_view key) {
  // With loggerKeys false, only VERSION and MODEL get an answer.
  return InfoText(key, kNotAvailable, false);
}

std::string Cpi_Garmin_Gps::SendPacket(std::string_view framed, bool wait) {
  // WriteRequest drops unread input before each write, so the answer read belongs to this write. A
  // missing packet gives id -1 and throws like any unexpected id. The fourth refusal is returned
  // rather than thrown, so a caller may get a NAK packet back.
  for (int writes = 1;; ++writes) {
    WriteRequest(framed);
    if (!wait) return {};
    std::optional<std::string> answer = port_.ReadRecord();
    const int id = answer && answer->size() > 1 ? static_cast<unsigned char>((*answer)[1]) : -1;
    if (id == kGarminAck) return *answer;
    if (id != kGarminNak) {
      errorCode_ = kDeviceNoAck;
      throw pw_gps_exception(-2203, FormatText("Invalid data; ACK or NAK expected but '%d' received!", id));
    }
    if (writes == kMostTries) return *answer;
  }
}

std::string Cpi_Garmin_Gps::ReceivePacket() {
  for (int reads = 0; reads < kMostTries; ++reads) {
    std::optional<std::string> packet = port_.ReadRecord();
    // No packet at all ends the retries at once and throws just like a checksum that stays wrong.
    if (!packet) break;
    const unsigned char id = packet->size() > 1 ? static_cast<unsigned char>((*packet)[1]) : 0;
    // Acknowledgements and refusals are returned without a checksum test and are never answered.
    if (id == kGarminAck || id == kGarminNak) return *packet;
    const std::string_view p(*packet);
    // The checksum check skips the leading DLE and the checksum byte itself, covering id, size and
    // data.
    if (WholePacket(p) && GarminChecksum(p.substr(1, p.size() - 2)) == static_cast<unsigned char>(p.back())) {
      const std::string ack = Answer(kGarminAck, id);
      port_.Write(ack.data(), static_cast<int>(ack.size()));
      return *packet;
    }
    const std::string nak = Answer(kGarminNak, id);
    // The refusal carries the packet's id, so the receiver sends that packet again.
    port_.Write(nak.data(), static_cast<int>(nak.size()));
  }
  errorCode_ = kDeviceBadRecord;
  throw pw_gps_exception(-2204, FormatText("Data corrupted, check sum did not match (retried %d times)", kMostTries));
}

std::string Cpi_Garmin_Gps::GetVersion() {
  std::string result = kNotAvailable;
  try {
    // A port that cannot open gives "not available" and leaves the fields as they were.
    port_.Open();
  } catch (const pw_exception &e) {
    e.Print();
    return result;
  }
  try {
    port_.SetBaudRate(lowBaud_, 0);
    // The product data packet follows only after the request is acknowledged; Finish then ends the
    // session while the port is still open.
    SendPacket(GarminFrame(kGarminProductRequest, {}), true);
    const std::string reply = ReceivePacket();
    Finish();
    const std::string_view p(reply);
    // Product id and software version: four data bytes at least.
    if (p.size() >= kDataStart + 5 && static_cast<unsigned char>(p[1]) == kGarminProductData) {
      const std::size_t size = static_cast<unsigned char>(p[2]);
      const int product = U16(p, kDataStart);
      const int software = U16(p, kDataStart + 2);
      model_ = Field("Garmin " + std::string(GarminProductName(product)) + " (" + std::to_string(product) + ")");
      // The description starts after the four id bytes and ends at the first NUL within the data;
      // a non-empty one replaces the name from the table.
      if (p.size() > 10 && size > 4) {
        // The description: a zero-terminated text inside the packet's data.
        std::string_view text = p.substr(kDataStart + 4, size - 4);
        text = text.substr(0, text.find('\0'));
        if (!text.empty()) model_ = Field(text);
      }
      // A software value of 250 becomes "2.50".
      version_ = FormatText("%0.2f", software / 100.0);
      result = version_;
    }
  } catch (const pw_exception &e) {
    e.Print();
  }
  // Runs on every path, also after an exception in the exchange.
  port_.Close();
  return result;
}

int Cpi_Garmin_Gps::ReadTrack(GpsTrackPoint &point) {
  if (!OpenIfClosed()) return kTrackNoChannel;
  // Only the first call sends the track-log request (command data 6 0), without waiting for an
  // acknowledgement; later calls only read.
  if (state_ == -1) {
    state_ = 1;
    const std::string request = GarminFrame(kGarminCommand, std::string("\x06\x00", 2));
    SendPacket(request, false);
    if (port_.Status() != kPortOk) return kTrackStopped;
  }
  try {
    reply_ = ReceivePacket();
    const unsigned char id = static_cast<unsigned char>(reply_[1]);
    // The transfer-complete packet ends the track; any id other than a track point is skipped.
    if (id == kGarminTransferComplete) return kTrackEnd;
    if (id != kGarminTrackPoint) return kTrackSkipped;
    const int decoded = DecodeRecord(reply_, point);
    // A 4 from DecodeRecord marks a track header, which is skipped as well.
    return decoded == 0 ? kTrackPoint : decoded == 4 ? kTrackSkipped : kTrackBadRecord;
  } catch (const pw_exception &e) {
    // Every caught exception becomes a bad record, so the caller can keep reading; only those
    // flagged as errors are printed.
    if (e.IsError()) e.Print();
    return kTrackBadRecord;
  }
}

int Cpi_Garmin_Gps::DecodeRecord(std::string_view packet, GpsTrackPoint &point) {
  // A header packet leaves `point` untouched.
  if (packet.size() > 1 && static_cast<unsigned char>(packet[1]) == kGarminTrackHeader) return 4;
  const std::size_t size = packet.size() > 2 ? static_cast<unsigned char>(packet[2]) : 0;
  // The size byte must fit inside the packet and cover the twelve bytes of position and time.
  if (packet.size() < kDataStart + size || size < kPointFields)
    throw pw_gps_exception(2203, FormatText("Invalid data; Track record too short (%d)", static_cast<int>(size)));
  const std::string_view data = packet.substr(kDataStart, size);
  point.flags = 0;
  // Raw values are signed semicircles: 2^30 gives 2^30 * 180 / 2^31 = 90 degrees, and -2^30 gives
  // -90.
  point.latitude = static_cast<std::int32_t>(U32(data, 0)) * kDegreesPerSemicircle;
  point.longitude = static_cast<std::int32_t>(U32(data, 4)) * kDegreesPerSemicircle;
  const std::uint32_t time = U32(data, 8);
  DateTime t;
  // Both all-ones patterns mark a point without a time, which keeps t's default fields.
  if (time != 0x7FFFFFFFu && time != 0xFFFFFFFFu) {
    // Seconds since 1989-12-31 00:00:00.
    constexpr std::uint32_t kDay = 86400;
    // Below one day the time is split here: 3661 gives 01:01:01 on 1989-12-31. From one day on,
    // the count less one day goes to SplitSeconds1990.
    if (time >= kDay) {
      t = SplitSeconds1990(time - kDay);
    } else {
      t = {1989, 12, 31, static_cast<int>(time / 3600), static_cast<int>(time / 60 % 60), static_cast<int>(time % 60)};
    }
  }
  point.year = t.year;
  point.month = t.month;
  point.day = t.day;
  point.hour = t.hour;
  point.minute = t.minute;
  point.second = t.second;
  point.newSegment = false;
  point.gpsAltitude = kNoGpsAltitude;
  // The size byte tells the layout: 13 bytes hold only a new-segment byte at 12, while 24 and 28
  // bytes hold a float altitude at 12, the new-segment byte at 20 or 24, and set flag bit 1. Any
  // other size keeps no segment and no altitude.
  if (size == 13) {
    point.newSegment = data[12] != 0;
  } else if (size == 24 || size == 28) {
    point.newSegment = data[size == 24 ? 20 : 24] != 0;
    const float altitude = F32(data, 12);
    // An altitude of 1.0e25 marks an unknown altitude.
    point.gpsAltitude = altitude == 1.0e25f ? kNoGpsAltitude : altitude;
    point.flags |= 1;
  }
  point.baroAltitude = 0;
  point.satellites = -1;
  // A latitude outside ±90 or a longitude outside ±180 throws after the point is filled, with
  // satellites set to 0.
  if (point.latitude < -90 || point.latitude > 90 || point.longitude < -180 || point.longitude > 180) {
    point.satellites = 0;
    errorCode_ = kDeviceBadData;
    throw pw_gps_exception(2202, FormatText("Invalid data; Track record contains impossible values (%f/%f)",
                                            point.latitude, point.longitude));
  }
  return 0;
}

void Cpi_Garmin_Gps::Finish() {
  if (!OpenIfClosed()) return;
  // The command data 0 0 goes out without waiting for an answer; OpenIfClosed reopens a closed
  // port just to send it.
  SendPacket(GarminFrame(kGarminCommand, std::string("\x00\x00", 2)), false);
  port_.Close();
}

}  // namespace hm
