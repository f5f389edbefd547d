// MLR GPS loggers and the RUAG Log-It logger: "$PMLR" command sentences at
// a low rate, then the track as binary blocks at a higher rate, each block
// ended by CR LF (which may also stand inside its point data).
#pragma once
#include <string>
#include <string_view>

#include "gpsdevice.h"

namespace hm {

// The command sentences.
namespace pmlr {
inline constexpr std::string_view kIdentityRequest = "$PMLR,26,01,01,0339\r\n";
inline constexpr std::string_view kEndSentence = "$PMLR,06,00,02A9\r\n";
inline constexpr std::string_view kStart19200 = "$PMLR,24,02,0100,0398\r\n";
inline constexpr std::string_view kStart38400 = "$PMLR,24,02,0101,0399\r\n";
inline constexpr std::string_view kStart57600 = "$PMLR,24,02,0102,039A\r\n";
inline constexpr std::string_view kStartOther = "$PMLR,24,02,0110,0388\r\n";
inline constexpr std::string_view kCommand99 = "$PMLR,99,00,02B5\r\n";
inline constexpr std::string_view kIdentityPrefix = "$PMLR,IDGPS,";
// How many lines the MLR identification reads at most before it gives up:
// a logger answers within a few lines even while it streams its position
// sentences, and 64 lines take about 5 s at 9600 baud.
inline constexpr int kMostLinesBeforeIdentity = 64;
}  // namespace pmlr

// The date and time of a logger's time value: the value plus 345600 seconds
// counted from 1980-01-01 00:00:00, with February 1980 taken as 28 days (the
// calendar date of GPS time for every date after February 1980).
struct PmlrTime {
  int year, month, day, hour, minute, second;
};
PmlrTime PmlrDate(std::uint32_t value);

// The identity texts of an "$PMLR,IDGPS," line, read by fixed positions;
// fields beyond the end of the line are empty or cut.
struct PmlrIdentity {
  std::string name, serial, version, options, revision, modelPart1, modelPart2;
};
PmlrIdentity ParsePmlrIdentity(std::string_view line);

// What the MLR and RUAG classes share.
class Cpi_Pmlr_Gps : public Cpi_GpsDevice {
 public:
  void SetInfo(std::string_view key, std::string_view value) override;
  bool WriteInfo() override;
  std::optional<std::string> GetInfo(std::string_view key) override;
  void SendCommand99() override;
  void Finish() override;
  bool GetBrand(std::string &text) override;
  void SetDefaultPortParameters() override;

  // Decodes point `k` (1 to N) of a track block into `point`; 0 when the
  // point is valid. Throws pw_gps_exception with a positive code for an
  // impossible point or a point that lies past the end of the block.
  virtual int DecodeRecord(std::string_view block, std::size_t k, GpsTrackPoint &point) = 0;

 protected:
  explicit Cpi_Pmlr_Gps(Cpi_Port &port);
  void WriteSentence(std::string_view sentence);
  // Fills the texts from an identity line.
  void TakeIdentity(std::string_view line);
  // The first call of a transfer: with `drainFirst` back to the low rate
  // and the line drained, then the start sentence, the logger's pause, and
  // the switch to the high rate when `fast`. False after printing a failure.
  bool StartTransfer(std::string_view sentence, bool fast, bool drainFirst);
  // Reading a track after its start; `failure` is the result of a channel
  // failure (MLR 8, RUAG -2), `blockCode` the code of a block that is no
  // track block (MLR 2303, RUAG 2203).
  int ReadBlockPoint(GpsTrackPoint &point, bool search, int failure, int blockCode);
  // The first line of a track block, searched through up to 50 lines with
  // noise cut off its front (MLR).
  std::string SearchBlock();
  // The fields of point `k` of a block; throws pw_gps_exception 2203 (a
  // positive code) when the point does not lie inside the block.
  static void PointFields(std::string_view block, std::size_t k, std::uint32_t &time, double &lat, double &lon,
                          double &altitude, unsigned char &status);
};

class Cpi_MLR_Gps : public Cpi_Pmlr_Gps {
 public:
  // 4800 baud 8N1, low rate 4800, high rate 38400, segment switch on.
  explicit Cpi_MLR_Gps(Cpi_Port &port);
  std::string GetVersion() override;
  int ReadTrack(GpsTrackPoint &point) override;
  bool IsBaudSupported(bool fast, int baud) const override;
  int DecodeRecord(std::string_view block, std::size_t k, GpsTrackPoint &point) override;
};

class Cpi_RUAG_Gps : public Cpi_Pmlr_Gps {
 public:
  // 4800 baud 8N1, low rate 4800, high rate 57600, segment switch off.
  explicit Cpi_RUAG_Gps(Cpi_Port &port);
  std::string GetVersion() override;
  int ReadTrack(GpsTrackPoint &point) override;
  bool IsBaudSupported(bool fast, int baud) const override;
  int DecodeRecord(std::string_view block, std::size_t k, GpsTrackPoint &point) override;
};

}  // namespace hm
