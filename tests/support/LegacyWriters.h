// Writers of the previous generation's flight files for the tests: object
// streams (flight objects and printed reports), flight texts and text flight
// lists, byte for byte as the old program wrote them. They share no code
// with the readers: the 6-byte real and every layout are built here on
// their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qbtest::legacy {

// A 6-byte real of v (rounded to nearest, halves away from zero; values
// used by the tests are exact).
std::string Real48(double v);

struct PlaceW {
  std::string name;
  double elevation = 0, north = 0, east = 0;
};
struct GliderW {
  std::string name;
  std::uint16_t kind = 0;
};
struct PointW {
  double time = 0, altitude = 0, climb = 0;
  std::uint8_t mark = 0;
};
struct TimedPlaceW {
  double time = 0;
  std::optional<PlaceW> place;
};
struct FlightW {
  std::uint16_t number = 0;
  std::string pilot, licence, date, date2, recStart, recEnd, recDuration, furtherName, instrument;
  double climbMaxStored = 0, altMaxStored = 0, alt2 = 0, recLength = 0;
  double climbMin = 0, climbMax = 0, altMin = 0, altMax = 0, altOffset = 0, altDrift = 0;
  std::string memo;
  std::optional<PlaceW> start, land;
  std::optional<GliderW> glider;
  double distance = 0;  // written from version 3 on
  std::uint8_t trailing[2] = {7, 9};  // written from version 6 on
};

// The pieces of a stream, for files that tests cut or garble.
std::string U16(std::uint16_t v);
std::string ShortText(const std::string &s);
std::string FixedText(const std::string &s);
std::string Header(std::uint16_t version, std::uint8_t kind, const std::string &signature = std::string("VTK060\0", 7));
std::string PlaceObj(const std::optional<PlaceW> &p);
std::string PointObj(const PointW &p, std::uint16_t version);
std::string FlightObj(const FlightW &f, std::uint16_t version);
// Id 50 (or 1009 with the duplicates byte) around already written items.
std::string Collection(const std::vector<std::string> &items, std::int16_t limit = -1, std::int16_t delta = 10,
                       std::uint16_t id = 50);

// A flight file of the object variant: header (kind 0), flight, points and,
// from version 3 on, the waypoints.
std::string ObjectFile(std::uint16_t version, const FlightW &f, const std::vector<PointW> &points,
                       const std::vector<TimedPlaceW> &waypoints = {});

// A printed report: its header fields and the altitudes of its barogram
// (multiples of 12.5 m above 0; a 0 leaves its row empty), 8 samples to a
// bit-image line.
struct ReportW {
  int number = 0;
  std::string date = "12.06.95", duration = "1:02:05", instrument = "4711 K060", recStart = "10:15:00",
              date2 = "13.06.95", further = "further", recEnd = "11:17:05";
  std::string altMax = "1500", alt2 = "800", climbMax = "2.5";
  bool metres = true;
  std::vector<double> altitudes;
};
// The report's lines (line k at index k).
std::vector<std::string> ReportLines(const ReportW &r);
// One bit-image line: for each of the 8 rows with an altitude A > 0 the
// columns A / 12.5 and the one after it carry the row's dot; empty columns
// are $81 (a NUL would end the line).
std::string BitImageLine(const std::vector<double> &rows);
// A flight file of the report variant (kind 1) holding these lines.
std::string ReportFile(std::uint16_t version, const std::vector<std::string> &lines);

// A flight text: lines 2 to 15 as given (missing ones empty), header lines
// up to n + 1, then the samples: decimal lines, or bytes when packed.
// byteCountDelta is added to the true byte count of line 1.
struct FlightTextW {
  std::vector<std::string> lines;  // lines 2, 3, ... 15
  int headerLines = 14;            // n
  bool packed = false;
  std::vector<std::string> plainSamples;
  std::string packedSamples;
  int byteCountDelta = 0;
};
std::string FlightText(const FlightTextW &t);
// Lines 2 to 15 of a typical flight text.
std::vector<std::string> FlightTextHeader();

// A text flight list: sample lines "alt speed", a marker line, skipped
// lines, a marker line and the header block.
struct FlightListW {
  std::vector<std::pair<int, int>> samples;
  std::vector<std::string> header;  // lines 1 to 15
};
std::string FlightList(const FlightListW &l);
std::vector<std::string> FlightListHeader(const std::string &day, const std::string &month, const std::string &year,
                                          int interval);

}  // namespace qbtest::legacy
