// Garmin hand-held receivers: DLE-framed packets with checksum,
// acknowledgement and refusal; the product data and the track log.
#pragma once
#include <string>
#include <string_view>

#include "gpsdevice.h"

namespace hm {

// Packet ids.
enum GarminPacket : unsigned char {
  kGarminAck = 6,
  kGarminCommand = 10,
  kGarminTransferComplete = 12,
  kGarminNak = 21,
  kGarminTrackPoint = 34,
  kGarminTrackHeader = 99,
  kGarminProductRequest = 254,
  kGarminProductData = 255,
};

// The checksum of a packet: the two's complement of the sum of id, size and
// data bytes.
unsigned char GarminChecksum(std::string_view idSizeData);

// The packet as it goes on the line: DLE, id, size, data, checksum, DLE
// ETX, with every DLE inside doubled.
std::string GarminFrame(unsigned char id, std::string_view data);

// The product name of a product id; "unknown" for an id not in the table.
const char *GarminProductName(int productId);

class Cpi_Garmin_Gps : public Cpi_GpsDevice {
 public:
  // 9600 baud 8N1, both rates 9600, segment switch off.
  explicit Cpi_Garmin_Gps(Cpi_Port &port);

  std::string GetVersion() override;
  std::optional<std::string> GetInfo(std::string_view key) override;
  int ReadTrack(GpsTrackPoint &point) override;
  void Finish() override;
  bool GetBrand(std::string &text) override;
  bool IsBaudSupported(bool fast, int baud) const override { return baud == 9600; }
  void SetDefaultPortParameters() override;

  // Writes a framed packet; with `wait` reads the answer and writes the
  // packet again on a refusal (4 writes at most). Returns the answer
  // (acknowledgement or refusal), or empty without `wait`. Throws
  // pw_gps_exception -2203 on any other answer.
  std::string SendPacket(std::string_view framed, bool wait);
  // Reads one packet; acknowledges a good one, refuses a bad one and reads
  // again (4 reads). Throws pw_gps_exception -2204 when the checksum stays
  // wrong.
  std::string ReceivePacket();
  // A track header (4) or track point packet (0) into `point`; throws
  // pw_gps_exception 2201 (date) or 2202 (position), and 2203 for a packet
  // shorter than its size byte or a point too short for its fields.
  int DecodeRecord(std::string_view packet, GpsTrackPoint &point);
};

}  // namespace hm
