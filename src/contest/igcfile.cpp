#include "igcfile.h"

#include <array>

#include "charset.h"
#include "inputfile.h"
#include "numtext.h"

namespace hm {

namespace {

// The tool's fixed seed of the G-record digest and its substitution tables
// (for the digits "0" to "9", "A" to "F"): golden files in the tests pin them,
// because files signed by earlier versions must keep verifying.
constexpr std::string_view kGRecordSeed = "HmPw2007";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kOddPositionTable = "KQWRZTJPMXHNVYSL";
constexpr std::string_view kEvenPositionTable = "7G5U2C9E4B0F1D8A";

// Every field of a B record up to the GPS altitude (positions 0-34).
constexpr std::size_t kBRecordLength = 35;
// Fixes closer than this to the next fix are stationary (km).
constexpr double kStationaryKm = 0.0005;
// A fix more than this before the fix kept last was taken after the UTC day
// rolled over (seconds): "B235959..." followed by "B000001..." is two seconds on.
constexpr std::int64_t kDayRolloverStep = 12 * 3600;
constexpr std::int64_t kDaySeconds = 24 * 3600;

std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// The CRC-32 register after `text`, from the register `crc` (all ones at the
// start; the CRC is the final register complemented).
std::uint32_t CrcUpdate(std::uint32_t crc, std::string_view text) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  for (unsigned char c : text) crc = table[(crc ^ c) & 0xFFu] ^ (crc >> 8);
  return crc;
}

constexpr std::uint32_t kCrcStart = 0xFFFFFFFFu;

// The tool's G record for the CRC of the digest input.
std::string GRecordLineOfCrc(std::uint32_t digestCrc, int day, int month, int year) {
  std::string date = PadInt(day, 2) + PadInt(month, 2) + PadInt(year, 2);
  std::string text = HexUpper(digestCrc) + HexUpper(GRecordCrc(kGRecordSeed)) + HexUpper(GRecordCrc(date));
  GRecordSubstitute(text);
  return "G" + text;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool AllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Calls `handle` with each line of the file, without its line end: a line
// ends at CR LF, LF or a lone CR (some loggers end every line with CR only).
// False when reading fails; true at the end or when `handle` asks to stop by
// returning false.
template <class Handle>
bool ForEachLine(InputFile &in, Handle handle) {
  std::string line, block(1 << 20, '\0');
  bool afterCr = false;
  for (;;) {
    const long long got = in.Read(block.data(), block.size());
    if (got < 0) return false;
    if (got == 0) break;
    for (std::size_t pos = 0; pos < static_cast<std::size_t>(got); ++pos) {
      const char c = block[pos];
      if (c == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = c == '\r';
      if (c == '\r' || c == '\n') {
        if (!handle(std::string_view(line))) return true;
        line.clear();
      } else {
        line += c;
      }
    }
  }
  if (!line.empty()) handle(std::string_view(line));
  return true;
}

// Removes one or two trailing CR/LF characters ("B...\r\n" -> "B...").
std::string_view WithoutLineEnd(std::string_view line) {
  for (int n = 0; n < 2 && !line.empty() && (line.back() == '\r' || line.back() == '\n'); ++n)
    line.remove_suffix(1);
  return line;
}

// A box with the translated text and caption; `value` fills the text's
// "%s" or "%d" when given.
MessageBox Box(const char *text, const char *caption, MessageIcon icon, bool centred,
               std::optional<std::string_view> value = std::nullopt) {
  MessageBox box;
  box.text = value ? FillPlaceholder(Tr(text), *value) : Tr(text);
  box.caption = Tr(caption);
  box.icon = icon;
  box.centred = centred;
  return box;
}

// The state of one ReadIgcTrack run.
class IgcTrackReader {
 public:
  IgcTrackReader(IgcRecordParser &parser, ResultRecord &record, std::string &filePilotName,
                 geoline &track, ToolMessages &messages)
      : parser_(parser), record_(record), filePilotName_(filePilotName), track_(track),
        messages_(messages) {}

  // One line of the file, its line end removed or not. False once the file
  // has turned out to hold more fixes than the tool takes.
  bool HandleLine(std::string_view rawLine) {
    std::string_view line = WithoutLineEnd(rawLine);
    char kind = line.empty() ? '\0' : line[0];
    if (kind == 'L') return true;
    if (kind == 'G') {
      CheckGRecord(line);
      return true;
    }
    digestCrc_ = CrcUpdate(digestCrc_, line);
    if (kind == 'A' && line.find("Hollowmap") != std::string_view::npos) writtenByTool_ = true;
    if (kind == 'B') HandleFix(line);
    if (kind == 'H') HandleHeader(line);
    return parsedFixes_ <= kMostFixes;
  }

  bool TooManyFixes() const { return parsedFixes_ > kMostFixes; }

  void Finish() {
    if (pending_) track_.AddPoint(std::make_shared<geopoint>(*pending_));
    pending_.reset();
    if (altitudeCount_ > static_cast<long>(track_.size() / 4)) record_.hasAltitude = 1;
    record_.timeText = firstFix_ + " - " + lastFix_;
  }

  int GState() const { return gState_; }

 private:
  void HandleFix(std::string_view line) {
    std::optional<geopoint> fix = parser_.ParseBRecord(line);
    if (!fix) return;
    ++parsedFixes_;
    if (!TakeTime(*fix)) return;
    if (pending_) {
      // A run of fixes within half a metre of each other keeps only its last fix.
      if (DistanceKm(*pending_, *fix) > kStationaryKm) track_.AddPoint(std::make_shared<geopoint>(*pending_));
    }
    DateTime t = SplitSeconds1990(fix->time);
    std::string hhmm = PadInt(t.hour, 2) + ":" + PadInt(t.minute, 2);
    if (!seenFix_) {
      firstFix_ = hhmm;
      seenFix_ = true;
    } else {
      lastFix_ = hhmm;
    }
    if (fix->altitude > -500 && fix->altitude < 10000 && fix->altitude != 0) ++altitudeCount_;
    pending_ = std::move(fix);
  }

  // Moves the fix to the day the UTC clock has reached and tells whether it
  // comes after the fix kept last: a fix of the same second or earlier (a
  // logger that repeats or reorders its records) is dropped, as it would make
  // speeds of 0 km/h or a course that runs back in time.
  bool TakeTime(geopoint &fix) {
    std::int64_t time = static_cast<std::int64_t>(fix.time) + dayShift_;
    if (lastTime_) {
      const std::int64_t last = *lastTime_;
      if (time < last - kDayRolloverStep) {
        dayShift_ += kDaySeconds;
        time += kDaySeconds;
      } else if (dayShift_ > 0 && time - kDaySeconds >= last - kDayRolloverStep && time - kDaySeconds <= last) {
        // "B000000..." then "B235955...": a late fix of the day before.
        return false;
      }
      if (time <= last || time > 0xFFFFFFFFLL) return false;
    }
    fix.time = static_cast<std::uint32_t>(time);
    lastTime_ = time;
    return true;
  }

  // "HFDTE310503", "HFDTEDATE:050624,01", "HFPLTPILOT:Philippe Barnier", "HOSITSite:Nove Sady (CZ)"
  void HandleHeader(std::string_view line) {
    std::string upper = AsciiUpper(line.substr(0, std::min<std::size_t>(line.size(), 249)));
    if (upper.size() < 2) return;
    std::string_view kind = std::string_view(upper).substr(2);
    std::size_t colon = upper.find(':', 5);
    if (StartsWith(kind, "SITSITE")) {
      if (colon != std::string::npos) record_.startPlace = SingleByteToUtf8(HeaderValue(line, colon));
    } else if (StartsWith(kind, "DTE")) {
      HandleDate(HeaderValue(line, colon != std::string::npos ? colon : 5));
    } else if (StartsWith(kind, "PLT")) {
      if (colon != std::string::npos) HandlePilot(SingleByteToUtf8(HeaderValue(line, colon)));
    } else if (StartsWith(kind, "DOB")) {
      if (colon != std::string::npos) record_.birthday = SingleByteToUtf8(HeaderValue(line, colon));
    }
  }

  // "310503" or "050624,01": day, month, two-digit year.
  void HandleDate(std::string_view value) {
    // A date that is not six digits of a real day would stamp every fix
    // with a nonsense time; such a header is left out.
    if (value.size() < 6 || !AllDigits(value.substr(0, 6))) return;
    int day = static_cast<int>(FieldInt(value.substr(0, 2)));
    int month = static_cast<int>(FieldInt(value.substr(2, 2)));
    if (day < 1 || day > 31 || month < 1 || month > 12) return;
    // Numeric two-digit years are taken as 20YY.
    int year = 2000 + static_cast<int>(FieldInt(value.substr(4, 2)));
    record_.dateText = std::string(value.substr(0, 2)) + "." + std::string(value.substr(2, 2)) + ".20" +
                       std::string(value.substr(4, 2));
    record_.flightYear = parser_.year = year;
    record_.flightMonth = parser_.month = month;
    record_.flightDay = parser_.day = day;
  }

  void HandlePilot(const std::string &value) {
    record_.name = value;
    filePilotName_ = value;
    std::size_t blank = value.rfind(' ');
    if (blank != std::string::npos) {
      record_.firstName = value.substr(0, blank);
      record_.name = value.substr(blank + 1);
    }
  }

  void CheckGRecord(std::string_view line) {
    gState_ = kForeignGRecord;
    if (!writtenByTool_) return;
    gState_ = kGoodGRecord;
    std::string expected = GRecordLineOfCrc(digestCrc_ ^ kCrcStart, parser_.day, parser_.month, parser_.year);
    if (!StartsWith(line, expected)) {
      messages_.Show(Box("ACHTUNG!\nDiese IGC Datei wurde verändert\nund hat keinen gültigen G-Record!",
                         "Message", MessageIcon::None, true));
      gState_ = kBadGRecord;
    }
  }

  IgcRecordParser &parser_;
  ResultRecord &record_;
  std::string &filePilotName_;
  geoline &track_;
  ToolMessages &messages_;
  std::uint32_t digestCrc_ = kCrcStart;  // CRC register over the digest input read so far
  bool writtenByTool_ = false;
  int gState_ = kNoGRecord;
  std::optional<geopoint> pending_;
  std::optional<std::int64_t> lastTime_;  // time of the fix kept last
  std::int64_t dayShift_ = 0;             // days the UTC clock rolled over, in seconds
  std::size_t parsedFixes_ = 0;
  long altitudeCount_ = 0;
  bool seenFix_ = false;
  std::string firstFix_, lastFix_;
};

}  // namespace

void IgcRecordParser::Reset() {
  counter = 0;
  year = 1990;
  month = 1;
  day = 1;
}

std::optional<geopoint> IgcRecordParser::ParseBRecord(std::string_view line) {
  line = WithoutLineEnd(line);
  if (line.size() < kBRecordLength || line[0] != 'B') return std::nullopt;
  // Time and position are digits throughout, with a hemisphere letter after each coordinate.
  if (!AllDigits(line.substr(1, 13)) || !AllDigits(line.substr(15, 8))) return std::nullopt;
  if ((line[14] != 'N' && line[14] != 'S') || (line[23] != 'E' && line[23] != 'W')) return std::nullopt;
  auto field = [&](std::size_t pos, std::size_t len) { return FieldInt(line.substr(pos, len)); };
  int hour = static_cast<int>(field(1, 2));
  int minute = static_cast<int>(field(3, 2));
  int second = static_cast<int>(field(5, 2));
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // "4799999N" or "18060000E" is no place on earth: a garbled record.
  if (field(9, 2) >= 60 || field(18, 2) >= 60) return std::nullopt;
  double lat = field(7, 2) + (field(9, 2) + field(11, 3) / 1000.0) / 60.0;
  double lon = field(15, 3) + (field(18, 2) + field(20, 3) / 1000.0) / 60.0;
  if (lat > 90 || lon > 180) return std::nullopt;
  if (line[14] == 'S') lat = -lat;
  if (line[23] == 'W') lon = -lon;
  geopoint p(lat, lon);
  p.valid = line[24] == 'A' ? 1 : 0;
  p.SetAltitudes(static_cast<double>(field(30, 5)), kUnitMetres, static_cast<double>(field(25, 5)));
  p.time = SecondsSince1990(year, month, day, hour, minute, second);
  p.index = counter++;
  return p;
}

std::string HeaderValue(std::string_view line, std::size_t pos) {
  if (pos >= line.size()) return {};
  if (line[pos] == ':') ++pos;
  std::string_view rest = line.substr(pos);
  std::size_t end = rest.find_first_of("\r\n");
  return std::string(end == std::string_view::npos ? rest : rest.substr(0, end));
}

std::uint32_t GRecordCrc(std::string_view text) { return CrcUpdate(kCrcStart, text) ^ kCrcStart; }

void GRecordSubstitute(std::string &text) {
  for (std::size_t pos = 1; pos < text.size(); ++pos) {
    std::string_view table = pos % 2 ? kOddPositionTable : kEvenPositionTable;
    // The tests run in digit order, so a replacement can be replaced again
    // by a later test.
    for (std::size_t d = 0; d < kHexDigits.size(); ++d)
      if (text[pos] == kHexDigits[d]) text[pos] = table[d];
  }
}

std::string GRecordLine(std::string_view digest, int day, int month, int year) {
  return GRecordLineOfCrc(GRecordCrc(digest), day, month, year);
}

int IgcLineWriter::WriteIgcLine(std::string_view line) {
  if (line.empty() || (line[0] != 'L' && line[0] != 'G')) digest_.append(WithoutLineEnd(line));
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  return out_ ? 0 : 8;
}

int IgcLineWriter::WriteGRecord(int day, int month, int year) {
  std::string line = GRecordLine(digest_, day, month, year) + "\r\n";
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  return out_ ? 0 : 8;
}

int ReadIgcTrack(const std::string &path, IgcRecordParser &parser, ResultRecord &record,
                 std::string &filePilotName, std::unique_ptr<geoline> &track, ToolMessages &messages) {
  if (path.empty()) return 0;
  // Only a regular file of at most kMostIgcBytes is opened: a FIFO or a
  // device would never end.
  InputFile in(path, kMostIgcBytes);
  if (!in.IsOpen()) {
    MessageBox box = Box("IGC Datei %s kann nicht geöffnet werden!", "Error !", MessageIcon::Error, false, path);
    box.text += "\n" + in.Reason();
    messages.Show(box);
    return 8;
  }
  track = std::make_unique<geoline>();
  track->reserve(2000);
  track->hasPoints = true;
  parser.Reset();
  IgcTrackReader reader(parser, record, filePilotName, *track, messages);

  const bool read = ForEachLine(in, [&reader](std::string_view line) { return reader.HandleLine(line); });
  if (!read) {
    track.reset();
    MessageBox box = Box("Fehler beim Lesen der IGC Datei '%s'!", "Fehler !", MessageIcon::Error, false, path);
    box.text += "\n" + in.Reason();
    messages.Show(box);
    return 8;
  }
  if (reader.TooManyFixes()) {
    // Refused before any work: the optimisation of such a log would run for minutes.
    track.reset();
    messages.Show(Box("Die IGC Datei %s hat mehr als 1000000 Fixe und wird nicht berechnet!", "Fehler !",
                      MessageIcon::Error, false, path));
    return 8;
  }
  reader.Finish();
  record.gRecordState = reader.GState();
  if (record.gRecordState == kNoGRecord)
    messages.Show(Box("ACHTUNG!\nDiese IGC Datei enthält keinen G-Record!", "Message", MessageIcon::None, true));
  if (record.gRecordState == kBadGRecord)
    messages.Show(Box("ACHTUNG!\nDiese IGC Datei wurde manipuliert!\n", "Message", MessageIcon::None, true));
  if (track->size() >= 5) return 0;
  messages.Show(Box("Nicht genügend Trackpunkte (%d)!\n(Achtung: stationäre Punkte wurde wegoptimiert)",
                    "Fehler !", MessageIcon::Error, false, IntText(static_cast<long long>(track->size()))));
  return 4;
}

}  // namespace hm

