/*
 * Drives the Velmar instrument over a 57600-baud channel with XON/XOFF, using checksummed NMEA
 * requests. GetVersion sends $PTLSNP and takes model, name, serial and version from the comma
 * fields of the reply. ReadTrack sends $PTLIGC on its first call of a transfer (state_ -1), then
 * returns one decoded B record per call. Lines that are no B record go to TakeLine, which keeps
 * the raw text, the header, and the pilot, glider and HFDTE date; DecodeRecord stamps that date
 * onto each point. A timeout exception while reading ends the track.
 */
#include "velmargps.h"

#include <vector>

#include "numtext.h"

namespace hm {

namespace {

constexpr const char *kNotAvailable = "Nicht verf\xC3\xBCgbar";
constexpr std::size_t kMostNameChars = 99;
constexpr std::string_view kCrLf = "\r\n";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The text after the colon up to the first control character.
std::string ValueAfterColon(std::string_view line) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  std::string out;
  for (std::size_t i = colon + 1; i < line.size() && static_cast<unsigned char>(line[i]) >= 32; ++i)
    out += line[i];
  if (out.size() > kMostNameChars) out.resize(kMostNameChars);
  return out;
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

}  // namespace

// The checksum XORs every byte after the leading '$' and is appended as two upper-case hex digits
// after '*', then CR LF.
std::string NmeaSentence(std::string_view body) {
  unsigned char sum = 0;
  for (std::size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out(body);
  out += '*';
  out += kDigits[sum >> 4];
  out += kDigits[sum & 15];
  out += "\r\n";
  return out;
}

// Low and high rate are both 57600, so a transfer runs at the opening rate.
Cpi_Velmar_Gps::Cpi_Velmar_Gps(Cpi_Port &port) : Cpi_GpsDevice(port) {
  port_.SetXonXoff(true);
  port_.SetParameters(57600, kParityNone, 8, kOneStopBit, false);
  lowBaud_ = highBaud_ = 57600;
  segmentSwitch_ = false;
  raw_.reserve(256);
}

void Cpi_Velmar_Gps::SetDefaultPortParameters() { port_.SetParameters(57600, kParityNone, 8, kOneStopBit, false); }

bool Cpi_Velmar_Gps::GetBrand(std::string &text) {
  text = "Velmar";
  return true;
}

// The pilot name comes from the HFPLTPILOT line of the track read so far.
bool Cpi_Velmar_Gps::GetTitle(std::string &text) {
  text = "Flug von " + pilot_ + " vom ";
  return true;
}

std::string Cpi_Velmar_Gps::GetVersion() {
  std::string result = kNotAvailable;
  // If the port fails to open, the failure is printed and the not-available text returned without
  // a Close.
  try {
    port_.Open();
  } catch (const pw_exception &e) {
    e.Print();
    return result;
  }
  try {
    port_.SetBaudRate(lowBaud_, 0);
    const std::string request = NmeaSentence("$PTLSNP,");
    WriteRequest(request);
    std::optional<std::string> reply = port_.ReadTerminated(kCrLf);
    if (reply) {
      // "$PTLSNP,<model>,<name>,<serial>,<version>*<checksum>"
      std::string_view line = WithoutLineEnd(*reply);
      // The checksum after '*' is cut off, not checked.
      if (std::size_t star = line.find('*'); star != std::string_view::npos) line = line.substr(0, star);
      std::vector<std::string_view> fields;
      for (std::size_t start = 0;;) {
        std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
      // Missing fields become empty texts, so a short reply leaves the later fields empty instead
      // of failing.
      auto field = [&](std::size_t i) { return i < fields.size() ? Field(fields[i]) : std::string(); };
      model_ = field(1);
      name_ = field(2);
      serial_ = field(3);
      version_ = field(4);
      options_.clear();
      if (StartsWith(model_, "VIREO")) model_ = "Tormalind NV-VIREO";
      // Without a reply the result stays the not-available text and the fields keep their earlier
      // values.
      result = version_;
    }
  } catch (const pw_exception &e) {
    e.Print();
  }
  port_.Close();
  return result;
}

std::optional<std::string> Cpi_Velmar_Gps::GetInfo(std::string_view key) {
  return InfoText(key, kNotAvailable, false);
}

void Cpi_Velmar_Gps::TakeLine(const std::string &line) {
  raw_ += line;
  // Example: "HFPLTPILOT:X\r\n" yields "X": the text after the colon up to CR, cut to 99
  // characters.
  if (StartsWith(line, "HFPLTPILOT:")) {
    pilot_ = ValueAfterColon(line);
  } else if (StartsWith(line, "HFGTYGLIDERTYPE:")) {
    glider_ = ValueAfterColon(line);
  } else if (StartsWith(line, "HFDTE") && line.size() > 10) {
    // "HFDTE150607\r\n": day, month, two-digit year.
    day_ = static_cast<int>(FieldInt(std::string_view(line).substr(5, 2)));
    month_ = static_cast<int>(FieldInt(std::string_view(line).substr(7, 2)));
    year_ = 2000 + static_cast<int>(FieldInt(std::string_view(line).substr(9, 2)));
  }
  // Every line but G records joins the header; B records are handled by ReadTrack and never arrive
  // here.
  if (!StartsWith(line, "G")) header_ += line;
}

int Cpi_Velmar_Gps::ReadTrack(GpsTrackPoint &point) {
  if (!OpenIfClosed()) return kTrackNoChannel;
  point.newSegment = false;
  // Only the first call sends the request; the first reply line is stored in the raw text but
  // never decoded.
  if (state_ == -1) {
    state_ = 1;
    try {
      const std::string request = NmeaSentence("$PTLIGC,");
      WriteRequest(request);
      std::optional<std::string> first = port_.ReadTerminated(kCrLf);
      if (!first) {
        // A missing first line keeps the port's status as the error code, yet the read loop below
        // still runs.
        errorCode_ = port_.Status();
      } else {
        // The channel drops XOFF and every other control byte, so the
        // first line is stored as the instrument sent its text.
        raw_ += *first;
      }
      point.newSegment = true;
    } catch (const pw_exception &e) {
      e.Print();
      return kTrackStopped;
    }
  }
  try {
    for (;;) {
      std::optional<std::string> line = port_.ReadTerminated(kCrLf);
      if (!line) return kTrackStopped;
      if (StartsWith(*line, "B")) {
        raw_ += *line;
        const int decoded = DecodeRecord(*line, point);
        if (decoded == 0) return kTrackPoint;
        if (decoded == 4) return kTrackSkipped;
        // A line that fails to decode (1 for a short line, 100 for a 'V' fix) is passed over and
        // the next line is read.
        continue;
      }
      TakeLine(*line);
    }
  } catch (const pw_exception &e) {
    // A timeout is the normal end and clears the error code; any other exception is printed and
    // stops the track.
    if (port_.Status() == kPortTimeout) {
      // The instrument has sent everything: it falls silent at the end.
      errorCode_ = kDeviceOk;
      return kTrackEnd;
    }
    e.Print();
    return kTrackStopped;
  }
}

int Cpi_Velmar_Gps::DecodeRecord(std::string_view line, GpsTrackPoint &point) const {
  line = WithoutLineEnd(line);
  // Position 29 is the last digit of the pressure altitude, so 30 characters are needed; the GNSS
  // altitude is taken only when 35 are present.
  if (line.size() < 30) return 1;
  if (line[24] == 'V') return 100;
  auto number = [&](std::size_t pos, std::size_t len) { return FieldInt(line.substr(pos, len)); };
  point.year = year_;
  point.month = month_;
  point.day = day_;
  point.hour = static_cast<int>(number(1, 2));
  point.minute = static_cast<int>(number(3, 2));
  point.second = static_cast<int>(number(5, 2));
  point.flags = 1;
  point.newSegment = false;
  point.satellites = -1;
  // Latitude is DDMMmmm: for example "4712345" gives 47 + (12 + 345/1000)/60 = 47.20575 degrees.
  // Longitude follows the same rule with three degree digits.
  point.latitude = static_cast<double>(number(7, 2)) + (number(9, 2) + number(11, 3) / 1000.0) / 60.0;
  if (line[14] == 'S') point.latitude = -point.latitude;
  point.longitude = static_cast<double>(number(15, 3)) + (number(18, 2) + number(20, 3) / 1000.0) / 60.0;
  if (line[23] == 'W') point.longitude = -point.longitude;
  // Positions 25-29 hold the pressure altitude, 30-34 the GNSS altitude.
  point.baroAltitude = static_cast<double>(number(25, 5));
  point.gpsAltitude = line.size() >= 35 ? static_cast<double>(number(30, 5)) : kNoGpsAltitude;
  return 0;
}

void Cpi_Velmar_Gps::Finish() {
  // Close runs only when OpenIfClosed succeeds.
  if (!OpenIfClosed()) return;
  port_.Close();
}

}  // namespace hm
