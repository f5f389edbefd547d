#include "igcwriter.h"

#include <cstdio>
#include <optional>
#include <sstream>

#include "charset.h"
#include "filesave.h"
#include "igcfile.h"
#include "inputfile.h"
#include "numtext.h"

namespace hm {

namespace {

constexpr const char *kProgram = "Hollowmap";
constexpr const char *kProgramVersion = "2007.1";
constexpr const char *kCannotOpen = TrLater(
    "IGC Datei %s kann nicht ge\xC3\xB6" "ffnet werden!\nM\xC3\xB6gliche Ursachen:\n   Das angegebene Verzeichnis "
    "existiert nicht.\n   Berechtigung zum Schreiben in dieses Verzeichnis fehlt");
constexpr std::string_view kCrLf = "\r\n";
// "LXHM Velmar Barograph hinzugefügt" in the file's single-byte text.
constexpr std::string_view kMergeMark = "LXHM Velmar Barograph hinzugef\xFCgt";
constexpr std::size_t kPressureField = 25;
constexpr std::size_t kGnssField = 30;
constexpr std::size_t kAltitudeWidth = 5;
constexpr std::uint32_t kDaySeconds = 86400;

// An altitude field: the whole metres when above 0 and below 10000, else 0.
std::string AltitudeField(double metres) {
  return PadInt(metres > 0 && metres < 10000 ? static_cast<long long>(metres) : 0, 5);
}

void ShowError(ToolMessages &messages, const std::string &text) {
  MessageBox box;
  box.text = text;
  box.caption = Tr("Fehler !");
  box.icon = MessageIcon::Error;
  messages.Show(box);
}

// Lines of a text without their ends (CR LF, LF or a lone CR).
std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool AllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// The flight date of an "HFDTE150607", "HPDTE150607" or "HFDTEDATE:150607,01"
// record, as the tool's reader takes it. False for any other line or a date
// that is no calendar day.
bool HeaderDate(std::string_view line, int &day, int &month, int &year) {
  if (line.size() < 5 || line[0] != 'H' || line.substr(2, 3) != "DTE") return false;
  std::size_t colon = line.find(':', 5);
  std::string_view value = line.substr(colon != std::string_view::npos ? colon + 1 : 5);
  if (value.size() < 6 || !AllDigits(value.substr(0, 6))) return false;
  const int d = static_cast<int>(FieldInt(value.substr(0, 2)));
  const int m = static_cast<int>(FieldInt(value.substr(2, 2)));
  if (d < 1 || d > 31 || m < 1 || m > 12) return false;
  day = d;
  month = m;
  year = 2000 + static_cast<int>(FieldInt(value.substr(4, 2)));
  return true;
}

bool IsFix(std::string_view line) {
  return line.size() >= kGnssField + kAltitudeWidth && line[0] == 'B' && AllDigits(line.substr(1, 6));
}

std::uint32_t FixSecondOfDay(std::string_view line) {
  return static_cast<std::uint32_t>(FieldInt(line.substr(1, 2)) * 3600 + FieldInt(line.substr(3, 2)) * 60 +
                                    FieldInt(line.substr(5, 2)));
}

// The barogram in the file's time: each point's second of the day minus the
// offset, with its pressure altitude in metres.
struct BaroSample {
  long long time;
  double metres;
};

// Walks the barogram along fixes in time order.
class BarogramWalk {
 public:
  explicit BarogramWalk(std::vector<BaroSample> samples) : samples_(std::move(samples)) {}

  // The altitude at `t` in whole metres (at least 0); empty before the first
  // point and after the last.
  std::optional<long long> At(long long t) {
    if (samples_.size() < 2) return std::nullopt;
    while (current_ < samples_.size() && samples_[current_].time < t) ++current_;
    if (current_ >= samples_.size()) return std::nullopt;
    const BaroSample &prev = samples_[current_ == 0 ? 0 : current_ - 1];
    const BaroSample &cur = samples_[current_];
    if (t < prev.time) return std::nullopt;
    double metres = cur.metres;
    if (cur.time != prev.time)
      metres = prev.metres + static_cast<double>(t - prev.time) * (cur.metres - prev.metres) /
                                 static_cast<double>(cur.time - prev.time);
    const long long whole = static_cast<long long>(metres);
    return whole < 0 ? 0 : whole;
  }

 private:
  std::vector<BaroSample> samples_;
  std::size_t current_ = 1;
};

}  // namespace

std::string IgcFileText(const std::vector<GpsTrackPoint> &points, std::size_t first, std::size_t last,
                        const IgcHeaderTexts &texts) {
  if (first > last || last >= points.size()) return {};
  std::ostringstream out;
  IgcLineWriter writer(out);
  auto line = [&](const std::string &text) { writer.WriteIgcLine(Utf8ToLatin1(text) + std::string(kCrLf)); };
  const GpsTrackPoint &start = points[first];
  const int shortYear = start.year >= 2000 ? start.year - 2000 : start.year - 1900;
  line("AXHM " + texts.model + ", " + texts.version + "," + kProgram + " " + kProgramVersion);
  line("HPDTE" + PadInt(start.day, 2) + PadInt(start.month, 2) + PadInt(shortYear, 2));
  line("HPPLTPilot:" + texts.firstName + " " + texts.surname);
  line("HPGIDGliderID:" + texts.callsign);
  line("HPCCLCompetitionclass:" + texts.classText);
  line("HPGTYGlidertype:" + texts.glider);
  line("HFGPSGPS:" + texts.model);
  line("HFRFWFirmwareversion:" + texts.version);
  line("HFDTM100GPSDatum:WGS-1984");
  line("HPTZNTimezone:" + texts.timeZone);
  line("HPSITSite:" + (texts.site.empty() ? std::string("None") : texts.site));
  if (!texts.region.empty()) line("HPSITRegion:" + texts.region);
  for (std::size_t i = first; i <= last; ++i) {
    const GpsTrackPoint &p = points[i];
    line("B" + PadInt(p.hour, 2) + PadInt(p.minute, 2) + PadInt(p.second, 2) + FormatIgcCoordinate(p.latitude, true) +
         FormatIgcCoordinate(p.longitude, false) + "A" + AltitudeField(p.baroAltitude) +
         AltitudeField(p.gpsAltitude));
  }
  line(std::string("LXHM ") + kProgram + " " + kProgramVersion);
  writer.WriteGRecord(start.day, start.month, start.year);
  return out.str();
}

int WriteIgcFile(const std::string &path, const std::vector<GpsTrackPoint> &points, std::size_t first,
                 std::size_t last, const IgcHeaderTexts &texts, ToolMessages &messages) {
  const std::string text = IgcFileText(points, first, last, texts);
  std::string why;
  if (text.empty() || !ReplaceFileContents(path, text, &why)) {
    ShowError(messages, FillPlaceholder(Tr(kCannotOpen), path) + (why.empty() ? std::string() : "\n" + why));
    return 8;
  }
  return 0;
}

int MergeBarograph(const std::string &path, long long offsetSeconds, const geoline &barogram,
                   ToolMessages &messages) {
  // Only a regular IGC file is read: a FIFO or a device would never end.
  InputFile in(path, kMostIgcBytes);
  const std::optional<std::string> original = in.ReadAll();
  if (!original || barogram.empty()) {
    ShowError(messages, FillPlaceholder(Tr(kCannotOpen), path) + (original ? std::string() : "\n" + in.Reason()));
    return 8;
  }
  const std::vector<std::string> lines = SplitLines(*original);

  int day = 1, month = 1, year = 1990;
  if (offsetSeconds == kAutomaticOffset) {
    // Align the last barogram point with the last fix. Both date records
    // count, so the file of any logger aligns.
    std::optional<std::uint32_t> lastFix;
    for (const std::string &line : lines) {
      HeaderDate(line, day, month, year);
      if (IsFix(line)) {
        const std::uint32_t s = FixSecondOfDay(line);
        lastFix = SecondsSince1990(year, month, day, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                                   static_cast<int>(s % 60));
      }
    }
    offsetSeconds = lastFix ? static_cast<long long>(barogram.Points().back()->time) - *lastFix : 0;
  }

  std::vector<BaroSample> samples;
  samples.reserve(barogram.size());
  for (const GeoPointRef &p : barogram.Points()) {
    double metres = p->secondAltitude;
    if (metres > kNoSecondAltitude + 0.001 && p->unit == kUnitFeet) metres *= 0.3048;
    samples.push_back({static_cast<long long>(p->time % kDaySeconds) - offsetSeconds, metres});
  }
  BarogramWalk walk(std::move(samples));

  std::ostringstream out;
  IgcLineWriter writer(out);
  day = 1;
  month = 1;
  year = 1990;
  bool marked = false;
  for (std::string line : lines) {
    const char kind = line.empty() ? '\0' : line[0];
    if (kind == 'G') continue;
    if (kind == 'L' && !marked) {
      writer.WriteIgcLine(std::string(kMergeMark) + std::string(kCrLf));
      marked = true;
    }
    if (kind == 'H') HeaderDate(line, day, month, year);
    if (IsFix(line)) {
      std::string pressure = line.substr(kPressureField, kAltitudeWidth);
      if (pressure != "00000" && line.compare(kGnssField, kAltitudeWidth, "00000") == 0)
        line.replace(kGnssField, kAltitudeWidth, pressure);
      const std::optional<long long> metres = walk.At(FixSecondOfDay(line));
      line.replace(kPressureField, kAltitudeWidth, PadInt(metres ? *metres : 0, 5).substr(0, kAltitudeWidth));
    }
    writer.WriteIgcLine(line + std::string(kCrLf));
  }
  writer.WriteGRecord(day, month, year);

  // The new file takes the old one's place in one step, once it is
  // complete; a link of that name is followed, and stays.
  std::string why;
  if (!ReplaceFileContents(path, out.str(), &why)) {
    ShowError(messages, FillPlaceholder(Tr(kCannotOpen), path) + "\n" + why);
    return 8;
  }
  return 0;
}

}  // namespace hm
