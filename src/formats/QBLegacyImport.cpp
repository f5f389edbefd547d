#include "formats/QBLegacyImport.h"

#include <algorithm>
#include <cmath>

#include "platform/dbase/DbfCodePage.h"
#include "util/UStrLib.h"

namespace {


// Markers that the instruments wrote in place of an altitude.
constexpr double kMarkEvent = 6325;
constexpr double kMarkRange = 6350;
constexpr double kMarkEventRange = 6375;
constexpr double kLargestJump = 500;

// ---------------------------------------------------------------- report

// Columns from..to (1-based, inclusive) of a line, trimmed of blanks and
// control characters at both ends; empty where the line is shorter.
std::string Cut(const std::string &line, std::size_t from, std::size_t to) {
  if (from > line.size()) return {};
  return TrimStr(std::string_view(line).substr(from - 1, to - from + 1));
}

// The decimal number at the start of text ("1234 m" gives 1234, "-2.5x"
// gives -2.5); 0 when it starts with none.
double LeadingNumber(const std::string &text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double v = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) v = v * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10, digits = true)
      v += (text[i] - '0') * scale;
  }
  if (!digits) return 0;
  return negative ? -v : v;
}

std::string Fixed(std::string text) {
  if (text.size() > 8) text.resize(8);
  return text;
}

// A line's bytes (a bit-image line) or, with text, its text up to the
// first NUL byte. Raises ECollectionError -1 for an index outside the lines.
std::string LineAt(const ObjCollectionCT &lines, int index, bool text = true) {
  auto *line = LegacyAs<LegacyTextLineCT>(lines.At(index));
  if (!line) return {};
  return text ? line->text.substr(0, line->text.find('\0')) : line->text;
}

// The fields and the barogram of a printed report. Raises ECollectionError
// when the report has fewer lines than its fields need or its barogram
// more samples than a collection holds.
void ReadReport(const ObjCollectionCT &lines, LegacyFlightCT &flight, ObjCollectionCT &samples) {
  const int count = lines.Count();
  const std::string l7 = LineAt(lines, 7);
  const double number = LeadingNumber(Cut(l7, 1, 3));
  flight.flightNumber = static_cast<std::uint16_t>(std::clamp(number, 0.0, 65535.0));
  flight.date = Fixed(Cut(l7, 4, 11));
  flight.altMaxStored = LeadingNumber(Cut(l7, 12, 17));
  flight.alt2 = LeadingNumber(Cut(l7, 18, 23));
  flight.climbMaxStored = LeadingNumber(Cut(l7, 24, 28));
  flight.recDuration = Fixed(Cut(l7, 29, 38));
  std::string instrument = Cut(LineAt(lines, 10), 18, 40);
  if (instrument.size() > 30) instrument.resize(30);
  flight.instrument = instrument;
  flight.recStart = Fixed(Cut(LineAt(lines, 11), 20, 40));
  const std::string l12 = LineAt(lines, 12);
  flight.date2 = Fixed(Cut(l12, 20, 28));
  flight.furtherText = Fixed(Cut(l12, 28, 40));
  flight.recEnd = Fixed(Cut(LineAt(lines, count - 8), 22, 40));
  if (LineAt(lines, 16).find("[m]") == std::string::npos) {
    flight.altMaxStored *= 0.3048;
    flight.alt2 *= 0.3048;
    flight.climbMaxStored *= 0.00508;
  }

  samples.source = lines.source;
  double previous = 0, time = 0;
  bool first = true;
  for (int i = 18; i <= count - 11; ++i) {
    double rows[8];
    DecodeBitImageLine(LineAt(lines, i, false), rows);
    for (double v : rows) {
      if (v >= 5975) v = kMarkEvent;
      if (v <= 0) v = previous;
      auto p = std::make_unique<LegacyPointCT>();
      p->time = first ? 0 : time + 0.25;
      p->altitude = v;
      time = p->time;
      previous = v;
      first = false;
      samples.Insert(std::move(p));
    }
  }
  if (!first) flight.recLength = 10 * (std::trunc(time / 10) + 1);
}

// ---------------------------------------------------------------- analysis

LegacyPointCT &PointAt(ObjCollectionCT &samples, int i) {
  auto *p = LegacyAs<LegacyPointCT>(samples.At(i));
  if (!p) throw ECollectionError(-1, samples.source);
  return *p;
}

}  // namespace

void DecodeBitImageLine(std::string_view line, double (&rows)[8]) {
  std::fill(std::begin(rows), std::end(rows), 0.0);
  if (line.size() < 4) return;
  const std::size_t n = static_cast<std::uint8_t>(line[2]) | static_cast<std::size_t>(static_cast<std::uint8_t>(line[3])) << 8;
  // The columns end at the first NUL byte; those the line does not hold
  // are empty.
  if (const std::size_t nul = line.find('\0', 4); nul != std::string_view::npos) line = line.substr(0, nul);
  std::vector<std::uint8_t> col(n, 0);
  for (std::size_t c = 0; c < n && 4 + c < line.size(); ++c) {
    const auto b = static_cast<std::uint8_t>(line[4 + c]);
    col[c] = b == 0x81 ? 0 : b;
  }
  for (std::size_t c = 0; c + 1 < n; ++c) {
    for (int b = 0; b < 8; ++b) {
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << b);
      // Horizontal rules and grid lines shrink to their last dot.
      if (c + 4 < n && (col[c] & bit) && (col[c + 1] & bit) && (col[c + 2] & bit) && (col[c + 3] & bit)) {
        col[c] &= static_cast<std::uint8_t>(~bit);
        col[c + 1] &= static_cast<std::uint8_t>(~bit);
        col[c + 2] &= static_cast<std::uint8_t>(~bit);
      }
      if ((col[c] & bit) && (col[c + 1] & bit)) rows[7 - b] = static_cast<double>(c) * 12.5;
    }
  }
}

void AnalyseLegacySamples(LegacyFlightCT &flight, ObjCollectionCT &samples, double interval) {
  const std::string &src = samples.source;
  flight.corrAltMin = 50000;
  flight.corrAltMax = flight.altGain = flight.climbMin = flight.climbMax = 0;
  flight.beginOffset = flight.endOffset = -0.001;
  const int n = samples.Count();
  if (n == 0) {
    flight.beginOffset = flight.endOffset = 0;
    return;
  }
  const double d = 120 * interval;
  bool range = false, changed = false;
  int firstIdx = 0, lastIdx = n - 1;
  // The marker rule on one sample: its mark bits, the range state, and the
  // altitude of a marker replaced by `recorded`.
  auto markers = [&range](LegacyPointCT &p, double recorded) {
    if (p.altitude == kMarkEventRange)
      p.mark |= 1 | 2;
    else if (p.altitude == kMarkRange)
      range = !range;
    else if (p.altitude == kMarkEvent)
      p.mark |= 1;
    if (p.altitude >= kMarkEvent) p.altitude = recorded;
    if (range) p.mark |= 2;
  };
  // The loop reads the markers on the sample after the current one: the
  // first sample goes through the rule here. Having no sample before it, it
  // takes the first altitude recorded after it, so that the jump rule does
  // not carry a marker over the whole barogram.
  double firstRecorded = 0;
  for (int k = 1; k < n; ++k)
    if (PointAt(samples, k).altitude < kMarkEvent) {
      firstRecorded = PointAt(samples, k).altitude;
      break;
    }
  markers(PointAt(samples, 0), firstRecorded);
  for (int k = 0; k < n; ++k) {
    LegacyPointCT &sk = PointAt(samples, k);
    LegacyPointCT &sp = PointAt(samples, k > 0 ? k - 1 : 0);
    LegacyPointCT &sq = PointAt(samples, k < n - 1 ? k + 1 : n - 1);
    markers(sq, sk.altitude);
    if (std::fabs(sq.altitude - sk.altitude) > kLargestJump)
      sq.altitude = RoundToReal48(2 * sk.altitude - sp.altitude, src);
    sk.climb = RoundToReal48((sq.altitude - sp.altitude) / d, src);
    const double ck = sk.altitude + flight.altOffset + flight.altDrift * sk.time;
    const double cp = sp.altitude + flight.altOffset + flight.altDrift * sp.time;
    flight.corrAltMax = std::max(flight.corrAltMax, ck);
    flight.corrAltMin = std::min(flight.corrAltMin, ck);
    if (ck > cp) flight.altGain += ck - cp;
    flight.climbMax = std::max(flight.climbMax, sk.climb);
    flight.climbMin = std::min(flight.climbMin, sk.climb);
    if (sk.altitude != sp.altitude) {
      if (!changed) {
        flight.beginOffset = sp.time;
        firstIdx = k > 0 ? k - 1 : 0;
        changed = true;
      }
      flight.endOffset = sq.time;
      lastIdx = k < n - 1 ? k + 1 : n - 1;
    }
  }
  if (!changed) {
    firstIdx = 0;
    lastIdx = n - 1;
    flight.beginOffset = PointAt(samples, 0).time;
    flight.endOffset = PointAt(samples, n - 1).time;
  }
  PointAt(samples, firstIdx).mark |= 4;
  PointAt(samples, lastIdx).mark |= 8;
  if (flight.beginOffset < 0) flight.beginOffset = 0;
  // The flight keeps its values as 6-byte reals.
  for (double *v : {&flight.corrAltMin, &flight.corrAltMax, &flight.altGain, &flight.climbMin, &flight.climbMax,
                    &flight.beginOffset, &flight.endOffset})
    *v = RoundToReal48(*v, src);
}

namespace {

legacyPlaceRecT PlaceRec(const LegacyPlaceCT *p, const qbdbase::DbfTextDecoder &text) {
  legacyPlaceRecT r;
  if (!p) return r;
  r.name = text.Decode(p->name);
  r.elevation = p->elevation;
  r.latitude = p->north;
  r.longitude = p->east;
  return r;
}

}  // namespace

void MakeLegacyFlightRecord(const LegacyFlightCT &f, legacyFileT &out, const ObjCollectionCT &samples,
                            const ObjCollectionCT *waypoints, int codePage) {
  // The old program took the texts of its object streams as they were: the
  // Windows code page of its machines; its flight texts were OEM texts.
  const qbdbase::DbfTextDecoder text(codePage);
  auto FromAnsi = [&](std::string_view bytes) { return text.Decode(bytes); };
  legacyFlightRecT &r = out.rec;
  r = legacyFlightRecT{};
  r.date = FromAnsi(f.date);
  r.date2 = FromAnsi(f.date2);
  r.recStart = FromAnsi(f.recStart);
  r.recEnd = FromAnsi(f.recEnd);
  r.recDuration = FromAnsi(f.recDuration);
  r.furtherText = FromAnsi(f.furtherText);
  r.climbMaxStored = f.climbMaxStored;
  r.altMaxStored = f.altMaxStored;
  r.alt2 = f.alt2;
  r.recLength = f.recLength;
  r.beginOffset = f.beginOffset;
  r.endOffset = f.endOffset;
  r.corrAltMin = f.corrAltMin;
  r.corrAltMax = f.corrAltMax;
  r.altGain = f.altGain;
  r.climbMin = f.climbMin;
  r.climbMax = f.climbMax;
  r.altOffset = f.altOffset;
  r.altDrift = f.altDrift;
  r.distance = f.distance;
  r.furtherName = FromAnsi(f.furtherName);
  r.instrument = FromAnsi(f.instrument);
  r.pilotName = FromAnsi(f.pilotName);
  r.licence = FromAnsi(f.licence);
  r.flightNumber = f.flightNumber;
  r.startPlace = PlaceRec(f.startPlace.get(), text);
  r.landPlace = PlaceRec(f.landPlace.get(), text);
  if (f.glider) {
    r.gliderName = FromAnsi(f.glider->name);
    r.gliderKind = f.glider->kind;
  }
  r.memo = FromAnsi(f.memo);
  r.trailing[0] = f.trailing[0];
  r.trailing[1] = f.trailing[1];

  out.samples.clear();
  samples.ForEach([&](LegacyObjectCT *o) {
    if (auto *p = LegacyAs<LegacyPointCT>(o)) out.samples.push_back({p->mark, p->time, p->altitude, p->climb});
  });
  out.waypoints.clear();
  if (waypoints)
    waypoints->ForEach([&](LegacyObjectCT *o) {
      if (auto *t = LegacyAs<LegacyTimedPlaceCT>(o)) out.waypoints.push_back({PlaceRec(t->place.get(), text), t->time});
    });
}

namespace {

bool ReadObjectFile(ObjFileStream &s, legacyFileT &out) {
  const std::string &source = s.Source();
  // Shorter than a header: no flight file (a read would end the import).
  if (s.GetSize() < 12) return false;
  {
    std::unique_ptr<LegacyObjectCT> first = s.Get();
    auto *header = LegacyAs<LegacyHeaderCT>(first.get());
    if (!header || !header->SignatureOk()) return false;
    const bool report = header->kind == 1;
    first.reset();

    if (report) {
      auto lines = s.Get();
      auto *collection = LegacyAs<ObjCollectionCT>(lines.get());
      if (!collection || lines->TypeId() != kIdCollection) return false;
      LegacyFlightCT flight;
      ObjCollectionCT samples;
      ReadReport(*collection, flight, samples);
      lines.reset();
      AnalyseLegacySamples(flight, samples, 0.25);
      MakeLegacyFlightRecord(flight, out, samples, nullptr);
      return true;
    }

    auto flightObj = s.Get();
    auto *flight = LegacyAs<LegacyFlightCT>(flightObj.get());
    if (!flight) return false;
    auto pointsObj = s.Get();
    auto *points = LegacyAs<ObjCollectionCT>(pointsObj.get());
    if (!points || pointsObj->TypeId() != kIdCollection) return false;
    // The analysis needs a point in every slot.
    bool allPoints = true;
    points->ForEach([&](LegacyObjectCT *o) { allPoints = allPoints && LegacyAs<LegacyPointCT>(o); });
    if (!allPoints) return false;
    std::unique_ptr<LegacyObjectCT> waypointsObj;
    LegacyTimedPlaceListCT *waypoints = nullptr;
    if (s.FormatVersion >= 3) {
      waypointsObj = s.Get();
      waypoints = LegacyAs<LegacyTimedPlaceListCT>(waypointsObj.get());
      if (waypointsObj && !waypoints) return false;
      if (s.Status() != kStOk) return false;
      if (waypoints) {
        bool allTimed = true;
        waypoints->ForEach([&](LegacyObjectCT *o) { allTimed = allTimed && LegacyAs<LegacyTimedPlaceCT>(o); });
        if (!allTimed) return false;
        if (s.FormatVersion < 6)
          waypoints->ForEach([&](LegacyObjectCT *o) {
            if (auto &place = LegacyAs<LegacyTimedPlaceCT>(o)->place) ConvertSwissPlace(*place, source);
          });
      }
    }
    AnalyseLegacySamples(*flight, *points, 0.25);
    MakeLegacyFlightRecord(*flight, out, *points, waypoints);
    return true;
  }
}

}  // namespace

bool ImportLegacyObjectFile(std::string_view bytes, const std::string &source, legacyFileT &out) {
  ObjFileStream s{std::string(bytes), source};
  return ReadObjectFile(s, out);
}

bool ImportLegacyObjectFile(const std::string &fileName, legacyFileT &out) {
  ObjFileStream s(fileName, ObjFileStream::kOpenRead);
  if (s.Status() != kStOk) return false;
  return ReadObjectFile(s, out);
}
