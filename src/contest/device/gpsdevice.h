// The common base of the devices through which the GPS download dialog reads
// a track: each device talks over one channel (not owned) and hands the
// track out point by point.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "cpiport.h"

namespace hm {

// GPS altitude of a point without one, and the barometric altitude of a
// device that has no barometer.
inline constexpr double kNoGpsAltitude = -9999;
inline constexpr double kNoBaroAltitude = -9999.99;

// One track point as a device delivers it.
struct GpsTrackPoint {
  // 1 from the sentence decoder; Garmin 0 with bit 0 set when the record
  // carried an altitude; 17 from the MLR and RUAG decoders.
  int flags = 0;
  bool newSegment = false;  // first point of a new track or track segment
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive
  double gpsAltitude = 0;   // metres; kNoGpsAltitude when unknown
  double baroAltitude = 0;  // metres; kNoBaroAltitude when the device has none
  // Satellites: the RUAG status byte's high nibble; -1 when unknown; 0
  // after an impossible position.
  int satellites = -1;
};

// Results of ReadTrack.
enum TrackResult : int {
  kTrackPoint = 0,      // a point was delivered (MLR, RUAG: a point slot was consumed)
  kTrackSkipped = 4,    // a record that carries no point
  kTrackBadRecord = 8,  // a point that failed to decode, or a read error
  kTrackEnd = 100,      // end of data
  kTrackNoChannel = -1, // the channel could not be opened
  kTrackStopped = -2,   // the start or an end exchange failed, or the end block came
};

// Error codes of a device besides the channel's status codes.
enum DeviceError : int {
  kDeviceOk = 0,
  kDeviceNoAck = -1000,       // neither acknowledgement nor refusal
  kDeviceBadData = -1001,     // impossible values, no track block, invalid RUAG date
  kDeviceBadRecord = -1002,   // invalid MLR date, a Garmin checksum that stays wrong
};

class Cpi_GpsDevice {
 public:
  // Sets the channel to 9600 baud, no parity, 8 data bits, 1 stop bit, no
  // flow. The channel must outlive the device.
  explicit Cpi_GpsDevice(Cpi_Port &port);
  virtual ~Cpi_GpsDevice();
  Cpi_GpsDevice(const Cpi_GpsDevice &) = delete;
  Cpi_GpsDevice &operator=(const Cpi_GpsDevice &) = delete;

  // Identifies the device, fills its texts and returns the version text, or
  // the device's not-available text when that failed.
  virtual std::string GetVersion();
  // Sets a text that WriteInfo sends ("NAME", "OPTIONS").
  virtual void SetInfo(std::string_view key, std::string_view value);
  // Sends name and options to the device; false when that failed.
  virtual bool WriteInfo();
  // The text of `key` ("VERSION", "MODEL", and for the loggers "NAME",
  // "OPTIONS", "SERIAL"). Identifies the device first while the text asked
  // for is empty; empty when the key is unknown or the identification failed.
  virtual std::optional<std::string> GetInfo(std::string_view key);
  virtual void SetPortParameters(int baud, int parity, int dataBits, int stopBits, bool hardwareFlow);
  virtual void SendCommand99();
  // The next point of the track into `point`; see TrackResult. ErrorCode()
  // then tells whether the caller may go on.
  virtual int ReadTrack(GpsTrackPoint &point);
  // Ends the transfer.
  virtual void Finish();
  virtual bool GetTimeZone(std::string &text);
  virtual bool GetTitle(std::string &text);
  virtual bool GetBrand(std::string &text);
  // The header lines the device received (sentence protocol); empty otherwise.
  virtual std::string_view GetHeaderText() const;
  virtual bool IsBaudSupported(bool fast, int baud) const;
  // The whole text the device received (sentence protocol); empty otherwise.
  virtual std::string_view GetRawData() const;
  virtual void SetDefaultPortParameters();

  int ErrorCode() const { return errorCode_; }
  void SetSegmentSwitch(bool on) { segmentSwitch_ = on; }
  bool SegmentSwitch() const { return segmentSwitch_; }
  int LowBaud() const { return lowBaud_; }
  int HighBaud() const { return highBaud_; }
  void SetHighBaud(int baud) { highBaud_ = baud; }

 protected:
  // True when the channel is open, opened now when it was closed; false
  // after printing why it could not be opened.
  bool OpenIfClosed();
  // Writes a request after dropping what the device sent before, so that
  // the reply read next answers this request and not an earlier one that
  // was given up. Returns the number of bytes written.
  int WriteRequest(std::string_view request);
  // The text's first 49 characters at most.
  static std::string Field(std::string_view text);
  // The text for `key` when the key is known, else null.
  std::optional<std::string> InfoText(std::string_view key, std::string_view notAvailable,
                                      bool loggerKeys);

  Cpi_Port &port_;
  std::string serial_, version_, model_, name_, options_;
  int state_ = -1;
  int lowBaud_ = 4800;
  int highBaud_ = 9600;
  bool segmentSwitch_ = true;
  int errorCode_ = kDeviceOk;
  std::string reply_;
  int pointCounter_ = 0;
};

}  // namespace hm
