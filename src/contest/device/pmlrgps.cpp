/*
 * Reads the binary track of two loggers that share one sentence protocol, Cpi_MLR_Gps and
 * Cpi_RUAG_Gps, through their common base Cpi_Pmlr_Gps. A transfer starts on the first ReadTrack:
 * the start sentence goes out and the channel may switch to the high rate. ReadBlockPoint then
 * reads one block at a time into reply_ and hands out one of its points per call. pointCounter_
 * holds the next point's number, and 0 means that a new block must be read. PointFields cuts a
 * point's fields out of the block, and each subclass's DecodeRecord checks them and fills the
 * point.
 */
#include "pmlrgps.h"

namespace hm {

namespace {

constexpr const char *kNotAvailable = "Nicht verf\xC3\xBCgbar";
constexpr std::string_view kCrLf = "\r\n";
constexpr int kMostSearchLines = 50;
constexpr int kStartPauseMs = 1000;
constexpr double kDegreesPerUnit = 180.0 / 2147483648.0;

// Bytes are taken most significant first, so 01 02 gives 258. The caller must keep at+count inside
// `bytes`; PointFields checks this before its calls.
std::uint32_t BigEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// "RUAG Log-It" fields are fixed columns of the identity line.
std::string Column(std::string_view line, std::size_t from, std::size_t count) {
  // A column that starts past the end is empty, and one that runs past it is cut short: on a
  // 50-character line, Column(line, 47, 7) gives 3 characters.
  if (from >= line.size()) return {};
  return std::string(line.substr(from, count));
}

bool ValidPosition(double lat, double lon) { return lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180; }

}  // namespace

PmlrTime PmlrDate(std::uint32_t value) {
  // The value plus 345600 is split into whole days and the second of the day.
  const std::uint64_t total = static_cast<std::uint64_t>(value) + 345600;
  std::uint64_t days = total / 86400;
  const int rest = static_cast<int>(total % 86400);
  int year = 1980;
  // February 1980 counts 28 days, every fourth year after it 29.
  auto leap = [](int y) { return y != 1980 && y % 4 == 0; };
  // Whole years are subtracted from the day count starting at 1980. Example: a total of 366 days
  // and 3661 s leaves day 1 of 1981, which is 2 January 1981, 01:01:01.
  for (;;) {
    const unsigned length = leap(year) ? 366 : 365;
    if (days < length) break;
    days -= length;
    ++year;
  }
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  // December takes whatever days remain. The year loop leaves fewer days than the year has, so
  // this never runs past December.
  for (; month < 11; ++month) {
    const unsigned length = static_cast<unsigned>(kMonthDays[month] + (month == 1 && leap(year) ? 1 : 0));
    if (days < length) break;
    days -= length;
  }
  return {year, month + 1, static_cast<int>(days) + 1, rest / 3600, rest / 60 % 60, rest % 60};
}

// The model is split over columns 15 and 63. Cpi_MLR_Gps joins both parts; a short line leaves the
// later fields empty.
PmlrIdentity ParsePmlrIdentity(std::string_view line) {
  PmlrIdentity id;
  id.name = Column(line, 22, 9);
  id.serial = Column(line, 32, 10);
  id.version = Column(line, 43, 4);
  id.options = Column(line, 47, 7);
  id.revision = Column(line, 54, 8);
  id.modelPart1 = Column(line, 15, 6);
  id.modelPart2 = Column(line, 63, 11);
  return id;
}

// ---------------------------------------------------------------------------

Cpi_Pmlr_Gps::Cpi_Pmlr_Gps(Cpi_Port &port) : Cpi_GpsDevice(port) {
  port_.SetParameters(4800, kParityNone, 8, kOneStopBit, false);
  lowBaud_ = 4800;
  errorCode_ = kDeviceOk;
}

void Cpi_Pmlr_Gps::SetDefaultPortParameters() { port_.SetParameters(4800, kParityNone, 8, kOneStopBit, false); }

bool Cpi_Pmlr_Gps::GetBrand(std::string &text) {
  text = "RUAG Log-It";
  return true;
}

// Other keys are ignored.
void Cpi_Pmlr_Gps::SetInfo(std::string_view key, std::string_view value) {
  if (key == "NAME") name_ = Field(value);
  if (key == "OPTIONS") options_ = Field(value);
}

std::optional<std::string> Cpi_Pmlr_Gps::GetInfo(std::string_view key) { return InfoText(key, kNotAvailable, true); }

void Cpi_Pmlr_Gps::WriteSentence(std::string_view sentence) { WriteRequest(sentence); }

bool Cpi_Pmlr_Gps::WriteInfo() {
  try {
    port_.Open();
    port_.SetBaudRate(lowBaud_, 0);
    // "$PMLR,IDGPS,01,<name, 9 padded>,<options, 7 padded>*00"
    std::string name = name_.substr(0, std::min<std::size_t>(name_.size(), 9));
    std::string options = options_.substr(0, std::min<std::size_t>(options_.size(), 7));
    name.resize(9, ' ');
    options.resize(7, ' ');
    WriteSentence(std::string(pmlr::kIdentityPrefix) + "01," + name + "," + options + "*00\r\n");
    port_.SetBaudRate(lowBaud_, 0);
    port_.Close();
    return true;
  } catch (const pw_exception &e) {
    e.Print();
    return false;
  }
}

// Failures are only printed; the caller learns nothing of them.
void Cpi_Pmlr_Gps::SendCommand99() {
  try {
    port_.Open();
    port_.SetBaudRate(lowBaud_, 0);
    WriteSentence(pmlr::kCommand99);
    port_.SetBaudRate(lowBaud_, 0);
    port_.Close();
  } catch (const pw_exception &e) {
    e.Print();
  }
}

void Cpi_Pmlr_Gps::Finish() {
  if (!OpenIfClosed()) return;
  // A failure to switch the rate goes to the caller.
  port_.SetBaudRate(lowBaud_, 0);
  WriteSentence(pmlr::kEndSentence);
}

void Cpi_Pmlr_Gps::TakeIdentity(std::string_view line) {
  const PmlrIdentity id = ParsePmlrIdentity(line);
  name_ = Field(id.name);
  serial_ = Field(id.serial);
  options_ = Field(id.options);
  // For example, version "1.02" and revision "A" give "1.02 rev.A". The model is left to each
  // subclass.
  version_ = Field(id.version + " rev." + id.revision);
}

// The steps run in this order: an optional drain at the low rate, the start sentence, a status
// check, the pause, then the switch to the high rate. pointCounter_ is reset so that the first
// ReadBlockPoint reads a fresh block.
bool Cpi_Pmlr_Gps::StartTransfer(std::string_view sentence, bool fast, bool drainFirst) {
  try {
    if (drainFirst) {
      port_.SetBaudRate(lowBaud_, 0);
      try {
        port_.WaitForTimeOut();
      } catch (const pw_exception &) {
        // Draining is a courtesy; whatever fails here shows again below.
      }
    }
    WriteSentence(sentence);
    // Any channel status other than kPortOk makes ReadTrack return kTrackStopped.
    if (port_.Status() != kPortOk) return false;
    port_.Clock().Pause(kStartPauseMs);
    if (fast) port_.SetBaudRate(highBaud_, 0);
    pointCounter_ = 0;
    return true;
  } catch (const pw_exception &e) {
    e.Print();
    return false;
  }
}

// Looks at most 50 lines for a track block. When none comes, or a read gives nothing, it sets
// kDeviceBadData and throws code 2303; ReadBlockPoint catches that.
std::string Cpi_Pmlr_Gps::SearchBlock() {
  for (int lines = 0; lines < kMostSearchLines; ++lines) {
    std::optional<std::string> line = port_.ReadTerminated(kCrLf);
    if (!line) break;
    // Noise before the block: start the line where 0x8B stands or where "T"
    // follows two places later.
    std::size_t start = 0;
    // Example: after two noise bytes, a zero byte is followed by any byte and then 'T'. The walk
    // stops at the zero byte because 'T' stands two places later, and the block is accepted.
    while (start < line->size() && static_cast<unsigned char>((*line)[start]) != kTrackBlockMark &&
           !(start + 2 < line->size() && (*line)[start + 2] == 'T'))
      ++start;
    std::string block = line->substr(std::min(start, line->size()));
    if (block.size() > 2 && (static_cast<unsigned char>(block[0]) == kTrackBlockMark || block[0] == 0) &&
        block[2] == 'T')
      return block;
  }
  errorCode_ = kDeviceBadData;
  throw pw_gps_exception(2303, "Ung\xC3\xBCltige Daten; Keine Trackdaten empfangen, Max. Wiederholungen \xC3\xBC"
                               "berschritten.");
}

// Any exception while reading, searching or checking the block is printed and returns `failure`:
// kTrackBadRecord for MLR, so the receive loop goes on, and kTrackStopped for RUAG, so it ends.
int Cpi_Pmlr_Gps::ReadBlockPoint(GpsTrackPoint &point, bool search, int failure, int blockCode) {
  bool debut = false;
  try {
    auto nextBlock = [&] {
      if (search) return SearchBlock();
      std::optional<std::string> line = port_.ReadTerminated(kCrLf);
      return line ? *line : std::string();
    };
    if (pointCounter_ == 0) {
      reply_ = nextBlock();
      pointCounter_ = 1;
    }
    for (;;) {
      if (!IsTrackBlock(reply_)) {
        errorCode_ = kDeviceBadData;
        const int b0 = reply_.empty() ? 0 : static_cast<unsigned char>(reply_[0]);
        const int b2 = reply_.size() > 2 ? static_cast<unsigned char>(reply_[2]) : 0;
        throw pw_gps_exception(blockCode,
                               FormatText("Ung\xC3\xBCltige Daten; Track Daten beginnen nicht mit 0xB8..'T' (%02x %02x)",
                                          b0, b2));
      }
      // A DEBUT block carries no point: the next block is read at once, and its first point opens
      // a segment unless DecodeRecord overrides newSegment.
      if (HasTextAt(reply_, 4, "DEBUT")) {
        debut = true;
        reply_ = nextBlock();
        continue;
      }
      // FIN leaves state_ as it is, so a later ReadTrack does not send the start sentence again.
      if (HasTextAt(reply_, 4, "FIN")) {
        // The end of the track: back to the low rate, say goodbye, close.
        port_.SetBaudRate(lowBaud_, 0);
        WriteSentence(pmlr::kEndSentence);
        port_.Close();
        reply_.clear();
        pointCounter_ = 0;
        point = GpsTrackPoint{};
        return kTrackStopped;
      }
      break;
    }
  } catch (const pw_exception &e) {
    e.Print();
    // The next call starts on a new block instead of the broken one.
    pointCounter_ = 0;
    return failure;
  }
  point = GpsTrackPoint{};
  // The point starts with 0 satellites, so a point that fails to decode keeps 0; a decoded one
  // gets -1 or the status nibble.
  point.satellites = 0;
  point.newSegment = debut;
  // Byte 5 is the block's point count. A block of 5 bytes or fewer counts as 0 and is reported as
  // skipped, and the next call reads a new block.
  const std::size_t points = reply_.size() > 5 ? static_cast<unsigned char>(reply_[5]) : 0;
  if (points == 0) {
    pointCounter_ = 0;
    return kTrackSkipped;
  }
  int result = kTrackPoint;
  try {
    DecodeRecord(reply_, static_cast<std::size_t>(pointCounter_), point);
  } catch (const pw_exception &e) {
    // Impossible points carry positive codes and are dropped by their date.
    if (e.IsError()) {
      e.Print("Reading track");
      result = kTrackBadRecord;
    }
  }
  // Points are numbered from 1. With a count of 3, points 1, 2 and 3 are decoded, then the counter
  // reaches 4 and falls to 0.
  if (static_cast<std::size_t>(++pointCounter_) > points) pointCounter_ = 0;
  return result;
}

// Point k, counted from 1, starts at TrackPointOffset(k). It holds the time at +2 (4 bytes),
// latitude at +6, longitude at +10 (4 bytes each), altitude in decimetres at +14 (3 bytes) and
// status at +17.
void Cpi_Pmlr_Gps::PointFields(std::string_view block, std::size_t k, std::uint32_t &time, double &lat,
                               double &lon, double &altitude, unsigned char &status) {
  const std::size_t at = TrackPointOffset(k);
  if (k == 0 || at + kTrackPointSize > block.size())
    throw pw_gps_exception(2203, FormatText("Ung\xC3\xBCltige Daten; Track Block zu kurz (%d Bytes, Punkt %d)",
                                            static_cast<int>(block.size()), static_cast<int>(k)));
  time = BigEndian(block, at + 2, 4);
  auto degrees = [](std::uint32_t raw) {
    // Raw units span 0 to 360 degrees, and values above 180 turn negative: a raw 3·2^30 gives 270,
    // which becomes -90.
    double value = raw * kDegreesPerUnit;
    return value > 180 ? value - 360 : value;
  };
  lat = degrees(BigEndian(block, at + 6, 4));
  lon = degrees(BigEndian(block, at + 10, 4));
  const std::uint32_t decimetres = BigEndian(block, at + 14, 3);
  // For example, 12345 decimetres gives 1234.5 m; 0 gives kNoGpsAltitude.
  altitude = decimetres == 0 ? kNoGpsAltitude : decimetres * 0.1;
  status = static_cast<unsigned char>(block[at + 17]);
}

namespace {

// The fields that both loggers fill alike for a valid point.
void TakeFix(std::uint32_t time, double lat, double lon, double altitude, GpsTrackPoint &point) {
  point.gpsAltitude = altitude;
  point.latitude = lat;
  point.longitude = lon;
  // Neither logger delivers a barometric altitude.
  point.baroAltitude = kNoBaroAltitude;
  point.flags = 17;
  const PmlrTime t = PmlrDate(time);
  point.year = t.year;
  point.month = t.month;
  point.day = t.day;
  point.hour = t.hour;
  point.minute = t.minute;
  point.second = t.second;
}

}  // namespace

// ---------------------------------------------------------------------------

Cpi_MLR_Gps::Cpi_MLR_Gps(Cpi_Port &port) : Cpi_Pmlr_Gps(port) {
  highBaud_ = 38400;
  segmentSwitch_ = true;
}

// Fast rates are 19200 or 38400; the slow rate is 4800 only.
bool Cpi_MLR_Gps::IsBaudSupported(bool fast, int baud) const {
  return fast ? baud == 19200 || baud == 38400 : baud == 4800;
}

std::string Cpi_MLR_Gps::GetVersion() {
  std::string result = kNotAvailable;
  try {
    port_.Open();
    port_.SetBaudRate(lowBaud_, 0);
    WriteSentence(pmlr::kIdentityRequest);
    // A logger that streams position sentences never falls silent, so the
    // idle time-out alone would keep this loop (and the window that waits
    // for it) busy for good: the reply is looked for in a bounded number of
    // lines.
    for (int lines = 0; lines < pmlr::kMostLinesBeforeIdentity; ++lines) {
      std::optional<std::string> line = port_.ReadTerminated(kCrLf);
      if (!line) break;
      // Lines without the identity prefix, such as position sentences, are skipped. When no
      // identity line comes within the bound, the result stays the not-available text.
      if (!HasTextAt(*line, 0, pmlr::kIdentityPrefix)) continue;
      TakeIdentity(*line);
      const PmlrIdentity id = ParsePmlrIdentity(*line);
      model_ = Field("MLR " + id.modelPart1 + id.modelPart2);
      result = version_;
      break;
    }
    WriteSentence(pmlr::kEndSentence);
  } catch (const pw_exception &e) {
    e.Print();
  }
  return result;
}

int Cpi_MLR_Gps::ReadTrack(GpsTrackPoint &point) {
  if (!OpenIfClosed()) return kTrackNoChannel;
  // The start runs only while state_ is -1, and state_ is set to 1 before it.
  if (state_ == -1) {
    state_ = 1;
    // Any high rate but 38400 sends the 19200 start sentence, and the channel switches only for
    // 19200 or 38400.
    const bool fast = highBaud_ == 19200 || highBaud_ == 38400;
    if (!StartTransfer(highBaud_ == 38400 ? pmlr::kStart38400 : pmlr::kStart19200, fast, false)) return kTrackStopped;
  }
  // MLR searches for a block through noise, and a failure counts as a bad record.
  return ReadBlockPoint(point, true, kTrackBadRecord, 2303);
}

int Cpi_MLR_Gps::DecodeRecord(std::string_view block, std::size_t k, GpsTrackPoint &point) {
  std::uint32_t time;
  double lat, lon, altitude;
  unsigned char status;
  PointFields(block, k, time, lat, lon, altitude, status);
  if (!ValidPosition(lat, lon)) {
    point.satellites = 0;
    errorCode_ = kDeviceBadData;
    throw pw_gps_exception(2302, FormatText("Ung\xC3\xBCltige Daten; Track enth\xC3\xA4lt unm\xC3\xB6gliche Werte "
                                            "(%f/%f, %d)",
                                            lat, lon, status));
  }
  TakeFix(time, lat, lon, altitude, point);
  // Status bit 0 opens a segment only while segmentSwitch_ is on; satellites stay unknown.
  if (segmentSwitch_) point.newSegment = (status & 1) != 0;
  point.satellites = -1;
  return 0;
}

// ---------------------------------------------------------------------------

Cpi_RUAG_Gps::Cpi_RUAG_Gps(Cpi_Port &port) : Cpi_Pmlr_Gps(port) {
  highBaud_ = 57600;
  segmentSwitch_ = false;
}

bool Cpi_RUAG_Gps::IsBaudSupported(bool fast, int baud) const {
  // Unlike MLR, 4800 also counts as a fast rate.
  return fast ? baud == 4800 || baud == 19200 || baud == 38400 || baud == 57600 : baud == 4800;
}

std::string Cpi_RUAG_Gps::GetVersion() {
  std::string result = kNotAvailable;
  try {
    port_.Open();
    port_.SetBaudRate(lowBaud_, 0);
    WriteSentence(pmlr::kIdentityRequest);
    // Only one line is read, and it is taken as the identity without a prefix check.
    std::optional<std::string> line = port_.ReadTerminated(kCrLf);
    if (line) {
      TakeIdentity(*line);
      model_ = "RUAG Log-It ";
      result = version_;
    }
    WriteSentence(pmlr::kEndSentence);
    port_.SetBaudRate(lowBaud_, 0);
  } catch (const pw_exception &e) {
    e.Print();
    result = kNotAvailable;
  }
  // The channel is closed on success and on failure alike.
  port_.Close();
  return result;
}

int Cpi_RUAG_Gps::ReadTrack(GpsTrackPoint &point) {
  if (!OpenIfClosed()) return kTrackNoChannel;
  if (state_ == -1) {
    state_ = 1;
    const bool fast = highBaud_ == 19200 || highBaud_ == 38400 || highBaud_ == 57600;
    const std::string_view start = highBaud_ == 19200   ? pmlr::kStart19200
                                   : highBaud_ == 38400 ? pmlr::kStart38400
                                   : highBaud_ == 57600 ? pmlr::kStart57600
                                                        : pmlr::kStartOther;
    if (!StartTransfer(start, fast, true)) return kTrackStopped;
  }
  return ReadBlockPoint(point, false, kTrackStopped, 2203);
}

int Cpi_RUAG_Gps::DecodeRecord(std::string_view block, std::size_t k, GpsTrackPoint &point) {
  std::uint32_t time;
  double lat, lon, altitude;
  unsigned char status;
  PointFields(block, k, time, lat, lon, altitude, status);
  const int low = status & 15;
  // The status must be at least 0x30, with a low nibble of 0, 1 or 15. Example: 0x51 passes with 5
  // satellites and low nibble 1. 0x2F and 0x52 fail and throw code 2202.
  if (status < 0x30 || !(low == 0 || low == 1 || low == 15) || !ValidPosition(lat, lon)) {
    point.satellites = 0;
    errorCode_ = kDeviceBadData;
    throw pw_gps_exception(2202, FormatText("Ung\xC3\xBCltige Daten; Track enth\xC3\xA4lt unm\xC3\xB6gliche Werte "
                                            "(%f/%f, %d)",
                                            lat, lon, low));
  }
  TakeFix(time, lat, lon, altitude, point);
  // A low nibble of 15 leaves newSegment as the DEBUT block set it.
  if (segmentSwitch_ && low != 15) point.newSegment = (status & 1) != 0;
  point.satellites = status >> 4;
  return 0;
}

}  // namespace hm
