#include "formats/QBLegacyText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "app/QBCnvLib.h"
#include "flight/QBFlightBlob.h"
#include "flight/QBGlobal.h"
#include "platform/dbase/DbfCodePage.h"
#include "util/UInputFile.h"
#include "util/UNumText.h"
#include "util/UStrLib.h"

namespace {

constexpr char kCtrlZ = 26;
// What the old program read of a converted line.
constexpr std::size_t kConvertedLine = 255;
constexpr std::size_t kShortText = 30;

// The lines of a text file: cut at LF, one CR before it removed, the file
// ending at its first byte 26. `next` is where the line after it begins.
class LinesT {
 public:
  explicit LinesT(std::string_view bytes) : text_(bytes.substr(0, bytes.find(kCtrlZ))) {}
  bool AtEnd() const { return at_ >= text_.size(); }
  // The next line, or none at the end of the file.
  std::optional<std::string_view> Next() {
    if (AtEnd()) return std::nullopt;
    std::size_t end = text_.find('\n', at_);
    const std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(at_, end - at_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at_ = next;
    ++number_;
    return line;
  }
  // 1-based number of the line Next gave last.
  std::size_t Number() const { return number_; }
  // The bytes after the last line read.
  std::string_view Rest() const { return text_.substr(std::min(at_, text_.size())); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t number_ = 0;
};

std::string Head(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

// A converted line: at most 255 bytes, decoded from the OEM code page 850.
// The limits of the fields (30 characters) apply to the old bytes.
std::string Oem(std::string_view line, std::size_t limit = kConvertedLine) {
  static const qbdbase::DbfTextDecoder cp850(850);
  return cp850.Decode(Head(line, std::min(limit, kConvertedLine)));
}

// A converted line as the old bytes, for a flight whose record decodes them.
std::string OemBytes(std::string_view line, std::size_t limit = kConvertedLine) {
  return Head(line, std::min(limit, kConvertedLine));
}

// A real number with a decimal point or comma; none when the text is no
// number, 0 for an empty text.
std::optional<double> RealOf(std::string_view line) {
  std::string t = TrimStr(line);
  if (t.empty()) return 0.0;
  std::replace(t.begin(), t.end(), ',', '.');
  return ParseFloatDot(t);
}

long long IntOf(std::string_view line) {
  const auto v = ParseIntDot(TrimStr(line));
  return v ? *v : 0;
}

std::string PadTwo(std::string s) { return s.size() < 2 ? "0" + s : s; }
std::string PadEight(std::string s) { return s.size() < 8 ? "0" + s : s; }

// The whole file; none when it cannot be read, is no regular file (a
// folder, FIFO or device is never opened) or is larger than an old file.
std::optional<std::string> ReadFile(const std::string &fileName) {
  inputFileT in = ReadInputFile(fileName, kMaxLegacyFileBytes);
  if (!in.ok()) return std::nullopt;
  return std::move(in.bytes);
}

}  // namespace

// ---------------------------------------------------------------- flight text

bool ImportLegacyFlightText(std::string_view bytes, const std::string &source, legacyFileT &out) {
  LegacyFlightCT flight;
  LinesT lines(bytes);
  const std::string line1(lines.Next().value_or(std::string_view()));
  if (OemBytes(line1).rfind("VEL", 0) != 0) return false;

  // Lines 2 to 15; a file that ends early leaves the rest empty.
  std::string l[16];
  for (int i = 2; i <= 15; ++i) {
    auto line = lines.Next();
    if (!line) break;
    l[i] = std::string(*line);
  }
  flight.date = flight.date2 = Head(l[2], 8);
  flight.pilotName = OemBytes(l[3], kShortText);
  flight.instrument = OemBytes(l[4], kShortText);
  flight.recStart = Head(l[5], 8);
  auto place = [](const std::string &line) {
    auto p = std::make_unique<LegacyPlaceCT>();
    p->name = TrimStr(OemBytes(line, kShortText));
    return p;
  };
  flight.startPlace = place(l[6]);
  flight.recEnd = Head(l[7], 8);
  flight.landPlace = place(l[8]);
  flight.memo = OemBytes(l[9]);
  flight.distance = RealOf(l[10]).value_or(0);
  flight.recDuration = Head(l[11], 8);
  for (int i : {12, 13}) {
    const auto v = RealOf(l[i]);
    if (!v) throw ELegacyFileError(source, static_cast<std::size_t>(i), l[i], "a number is expected here");
    (i == 12 ? flight.altMaxStored : flight.climbMaxStored) = *v;
  }
  for (int i : {14, 15}) {
    const std::string more = OemBytes(l[i]);
    if (more.empty()) continue;
    flight.memo = flight.memo.empty() ? more : flight.memo + " - " + more;
  }

  // Samples, when line 1's byte count matches: "VEL  14 P1234" is 14 header
  // lines after line 1, packed samples, 1234 bytes of lines 1 to 15.
  ObjCollectionCT samples;
  samples.source = source;
  const long long n = IntOf(Head(line1.size() > 4 ? line1.substr(4) : std::string(), 4));
  const bool packed = line1.size() > 8 && line1[8] == 'P';
  const std::optional<long long> expected = line1.size() > 9 ? ParseIntDot(TrimStr(line1.substr(9))) : std::nullopt;
  LinesT again(bytes);
  long long sum = static_cast<long long>(again.Next()->size()) + 2;
  bool complete = n >= 0;
  for (long long i = 0; complete && i < n; ++i) {
    auto line = again.Next();
    if (!line) complete = false;
    else sum += static_cast<long long>(line->size()) + 2;
  }
  if (complete && expected && sum == *expected) {
    double time = 0;
    auto add = [&](double v) {
      if (!(v > 0)) return;
      auto p = std::make_unique<LegacyPointCT>();
      p->time = time;
      p->altitude = RoundToReal48(25 * v, source);
      samples.Insert(std::move(p));
      time += 0.25;
    };
    if (packed) {
      for (char c : again.Rest()) add(static_cast<std::uint8_t>(c));
    } else {
      while (auto line = again.Next()) add(RealOf(*line).value_or(0));
    }
  }
  AnalyseLegacySamples(flight, samples, 0.25);
  MakeLegacyFlightRecord(flight, out, samples, nullptr, 850);
  return true;
}

bool ImportLegacyFlightText(const std::string &fileName, legacyFileT &out) {
  const auto bytes = ReadFile(fileName);
  return bytes && ImportLegacyFlightText(*bytes, fileName, out);
}

// ---------------------------------------------------------------- text flight list

namespace {

// A line of the text flight list: its 1-based number and its text, for the
// error that refuses a value of it.
struct listLineT {
  std::size_t line = 0;
  std::string_view raw;
};

[[noreturn]] void RefuseListLine(const std::string &source, const listLineT &n, const std::string &what, long long lo,
                                 long long hi, const std::string &unit) {
  throw ELegacyRefused(source, n.line, n.raw,
                       what + " lies outside " + std::to_string(lo) + " to " + std::to_string(hi) + unit);
}

// TrimStr as a view: without leading and trailing bytes 0 to 32.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

// The leading digits of a word ("850m" gives "850", "abc" "").
std::string_view DigitsOf(std::string_view word) {
  std::size_t n = 0;
  while (n < word.size() && word[n] >= '0' && word[n] <= '9') ++n;
  return word.substr(0, n);
}

// The value of leading digits, or none beyond hi (which is below 10^17).
std::optional<long long> DigitsValue(std::string_view digits, long long hi) {
  long long v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > hi) return std::nullopt;
  }
  return v;
}

// A sample value of a sample line: its leading digits, at most hi.
long long SampleValue(std::string_view word, long long hi, const char *what, const std::string &source,
                      const listLineT &at) {
  const std::string_view digits = DigitsOf(word);
  const auto v = DigitsValue(digits, hi);
  if (!v) RefuseListLine(source, at, std::string("the ") + what + " " + std::string(digits), 0, hi, "");
  return *v;
}

// An integer line of the header block: an empty line or a text that is no
// whole number gives 0; a whole number outside lo..hi (also one beyond 64
// bits) refuses the file at its line.
long long HeaderInteger(const listLineT &line, long long lo, long long hi, const char *what, const char *unit,
                        const std::string &source) {
  const std::string t = TrimStr(line.raw);
  const std::size_t first = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (first >= t.size() || t.find_first_not_of("0123456789", first) != std::string::npos) return 0;
  const auto v = ParseIntDot(t);
  if (!v || *v < lo || *v > hi) RefuseListLine(source, line, std::string("the ") + what + " " + t, lo, hi, unit);
  return *v;
}

// The hour or minute of the recording start as the time is read from it:
// a sign and the leading digits ("9", "09h"), 0 without digits. A value
// outside 0..hi refuses the file at its line.
void CheckTimePart(const listLineT &line, long long hi, const char *what, const std::string &source) {
  std::string_view t = Trimmed(line.raw);
  const bool negative = !t.empty() && t.front() == '-';
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  const std::string_view digits = DigitsOf(t);
  const auto v = DigitsValue(digits, hi);
  if (!v || (negative && *v > 0))
    RefuseListLine(source, line, std::string("the ") + what + " " + (negative ? "-" : "") + std::string(digits), 0, hi,
                   "");
}

}  // namespace

bool ImportLegacyFlightList(std::string_view bytes, const std::string &source, legacyFileT &out) {
  auto isMarker = [](std::string_view line) { return line.find("-1111") != std::string_view::npos; };
  LinesT lines(bytes);
  // Altitude and speed words of each sample line (views of bytes), read
  // once the file shows to be a flight list.
  struct sampleLineT {
    listLineT at;
    std::string_view alt, speed;
  };
  std::vector<sampleLineT> sampleLines;
  bool marker = false;
  while (auto line = lines.Next()) {
    if (isMarker(*line)) {
      marker = true;
      break;
    }
    const std::string_view l = Trimmed(*line);
    const std::size_t blank = l.find_first_of(" \t");
    sampleLineT s;
    s.at = {lines.Number(), *line};
    s.alt = l.substr(0, blank);
    if (blank != std::string_view::npos) s.speed = Trimmed(l.substr(blank));
    sampleLines.push_back(s);
  }
  if (!marker) return false;
  marker = false;
  while (auto line = lines.Next())
    if (isMarker(*line)) {
      marker = true;
      break;
    }
  if (!marker) return false;

  // Header blocks of 15 lines; a non-marker line after one starts the next.
  listLineT h[16];
  bool header = false;
  for (;;) {
    auto first = lines.Next();
    while (first && header && isMarker(*first)) first = lines.Next();
    if (!first) break;
    header = true;
    std::fill(std::begin(h), std::end(h), listLineT{});
    h[1] = {lines.Number(), *first};
    for (int i = 2; i <= 15; ++i) {
      auto line = lines.Next();
      if (!line) break;
      h[i] = {lines.Number(), *line};
    }
  }
  if (!header) return false;
  if (sampleLines.size() > static_cast<std::size_t>(kMaxBlobCount))
    throw ELegacyRefused(source, "the flight has " + std::to_string(sampleLines.size()) + " samples; at most " +
                                     std::to_string(kMaxBlobCount) + " can be stored");

  // Every value must fit where it goes before anything is built: a sample's
  // altitude its 16 bits and its speed its byte, the distance the metres of
  // the flight row, the interval the blob's 16 bits (below 1: no samples).
  struct sampleT {
    long long alt, speed;
  };
  std::vector<sampleT> samples;
  samples.reserve(sampleLines.size());
  for (const sampleLineT &s : sampleLines)
    samples.push_back({SampleValue(s.alt, INT16_MAX, "altitude", source, s.at),
                       SampleValue(s.speed, UINT8_MAX, "speed", source, s.at)});
  CheckTimePart(h[4], 23, "hour", source);
  CheckTimePart(h[5], 59, "minute", source);
  const long long distance = HeaderInteger(h[9], -(INT32_MAX / 1000), INT32_MAX / 1000, "distance", " km", source);
  const long long altMax = HeaderInteger(h[13], INT32_MIN, INT32_MAX, "highest altitude", " m", source);
  const long long interval = HeaderInteger(h[15], INT16_MIN, INT16_MAX, "interval", " s", source);

  legacyFlightRecT &r = out.rec;
  r = legacyFlightRecT{};
  out.samples.clear();
  out.waypoints.clear();
  out.blob.clear();
  std::string year = TrimStr(h[3].raw);
  if (year.size() > 2) year = year.substr(2, 3);
  r.date = PadTwo(TrimStr(h[1].raw)) + "." + PadTwo(TrimStr(h[2].raw)) + "." + year;
  r.recStart = PadTwo(TrimStr(h[4].raw)) + ":" + PadTwo(TrimStr(h[5].raw)) + ":00";
  r.pilotName = Oem(h[6].raw, kShortText);
  r.startPlace.name = Oem(h[7].raw, kShortText);
  r.landPlace.name = Oem(h[8].raw, kShortText);
  r.distance = static_cast<double>(distance);
  r.memo = Oem(h[10].raw) + "\r" + Oem(h[11].raw);
  r.altMaxStored = static_cast<double>(altMax);
  r.climbMax = RealOf(h[14].raw).value_or(0);

  // At most 65535 samples of at most 32767 s: the duration fits 32 bits.
  const long long n = static_cast<long long>(samples.size());
  const bool withSamples = interval >= 1 && n > 0;
  const long long duration = withSamples ? n * interval : 0;
  r.recDuration = withSamples ? PadEight(DayTimeToStr(static_cast<int>(duration), true)) : "0";
  // The times of day in 64 bits: a start text that the time reading takes
  // apart oddly ("23.99" is 23:99) still adds up.
  const long long start = TimeInputToSecs(r.recStart);
  const long long end = (start + TimeInputToSecs(r.recDuration)) % 86400;
  r.recEnd = PadEight(DayTimeToStr(static_cast<int>(end), true));
  r.beginOffset = 0;
  // A flight over midnight ends on the next day.
  long long secs = TimeInputToSecs(r.recEnd) - start;
  if (secs < 0) secs += 86400;
  r.endOffset = static_cast<double>(secs) / 60.0;

  if (withSamples) {
    flDataT flight;
    flight.SetRecMode(rmAltiSpeedEC);
    flight.RecInt = static_cast<std::int32_t>(interval);
    flight.SetValCnt(static_cast<std::int32_t>(n));
    auto alti = flight.Alti();
    auto speed = flight.Speed();
    for (std::size_t i = 0; i < samples.size(); ++i) {
      alti[i] = static_cast<std::int16_t>(samples[i].alt);
      speed[i] = static_cast<std::int16_t>(samples[i].speed);
    }
    out.blob = FlightDataToBlob(flight);
    r.startPlace.elevation = alti.front();
    r.landPlace.elevation = alti.back();
  }
  return true;
}

bool ImportLegacyFlightList(const std::string &fileName, legacyFileT &out) {
  const auto bytes = ReadFile(fileName);
  return bytes && ImportLegacyFlightList(*bytes, fileName, out);
}
