// The maker's own instruments (and the second brand's): the identity and the
// flight as IGC text through two checksummed sentences. The device keeps the
// whole text it received, so the dialog can save it unchanged, and hands
// each valid B record out as a point.
#pragma once
#include <string>

#include "gpsdevice.h"

namespace hm {

// "$PTLSNP,*<checksum>\r\n": the sentence with its NMEA checksum (the
// exclusive-or of the characters between "$" and "*", two hex digits).
std::string NmeaSentence(std::string_view body);

class Cpi_Velmar_Gps : public Cpi_GpsDevice {
 public:
  // Software flow on, 57600 baud 8N1, both rates 57600, segment switch off.
  explicit Cpi_Velmar_Gps(Cpi_Port &port);

  // Model, name, serial number and version from the identity reply; the
  // version, or "Nicht verfügbar".
  std::string GetVersion() override;
  std::optional<std::string> GetInfo(std::string_view key) override;
  // The first call sends the flight request; each call then reads lines
  // until a B record with a valid fix (0), the end of the flight at the idle
  // time-out (100, error code 0), or a failure (-1, -2).
  int ReadTrack(GpsTrackPoint &point) override;
  void Finish() override;
  bool GetTitle(std::string &text) override;
  bool GetBrand(std::string &text) override;
  std::string_view GetHeaderText() const override { return header_; }
  bool IsBaudSupported(bool fast, int baud) const override { return baud == 57600; }
  std::string_view GetRawData() const override { return raw_; }
  void SetDefaultPortParameters() override;

  // A B record ("B1101355206343N00006198WA0058700558", line end allowed)
  // into `point` with the stored flight date: 0 filled, 1 too short, 100 no
  // valid fix ("V" at position 24).
  int DecodeRecord(std::string_view line, GpsTrackPoint &point) const;

  const std::string &PilotName() const { return pilot_; }
  const std::string &GliderType() const { return glider_; }

 private:
  void TakeLine(const std::string &line);

  std::string raw_;     // every line received, with its line end
  std::string header_;  // the lines that are neither B nor G records
  std::string pilot_, glider_;
  int year_ = 0, month_ = 0, day_ = 0;
};

}  // namespace hm
