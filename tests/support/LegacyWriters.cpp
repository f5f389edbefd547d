/*
 * Builds the byte images of the previous generation's flight files from plain values, low byte
 * first throughout. U16, Real48, ShortText and FixedText encode single fields. PlaceObj, PointObj
 * and FlightObj join those fields behind their two-byte ids, Collection wraps finished items in a
 * counted block, and Header opens each object stream. ObjectFile and ReportFile put these pieces
 * together for the two stream kinds, while FlightText and FlightList write the text variants with
 * CR LF line ends. The version passed down decides which optional fields are written.
 */
#include "support/LegacyWriters.h"

#include <cmath>
#include <cstring>

namespace qbtest::legacy {

// Scales |v| into [1, 2) by halving or doubling and counts the exponent from 129. Byte 0 holds the
// exponent, bytes 1 to 4 the low 32 of 39 fraction bits, and byte 5 the top 7 bits with the sign
// in bit 7; zero is six NUL bytes. Example: -3 gives x 1.5, e 130 and fraction 2^38, so the bytes
// are 130, 0, 0, 0, 0, 0xC0.
std::string Real48(double v) {
  std::string out(6, '\0');
  if (v == 0) return out;
  const bool negative = v < 0;
  double x = std::fabs(v);
  int e = 129;
  while (x >= 2) {
    x /= 2;
    ++e;
  }
  while (x < 1) {
    x *= 2;
    --e;
  }
  auto f = static_cast<unsigned long long>(std::round((x - 1) * 549755813888.0));  // 2^39
  out[0] = static_cast<char>(e);
  for (int i = 1; i <= 4; ++i, f >>= 8) out[static_cast<std::size_t>(i)] = static_cast<char>(f & 0xFF);
  // After four 8-bit shifts f keeps only the fraction's top 7 bits.
  out[5] = static_cast<char>((f & 0x7F) | (negative ? 0x80 : 0));
  return out;
}

// Low byte first: 258 becomes the bytes 0x02, 0x01.
std::string U16(std::uint16_t v) {
  std::string s;
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
  return s;
}

// Always 31 bytes: a length byte and 30 character bytes. Longer texts are cut to 30, and shorter
// ones are padded with NUL.
std::string ShortText(const std::string &s) {
  std::string out(31, '\0');
  const std::size_t n = std::min<std::size_t>(s.size(), 30);
  out[0] = static_cast<char>(n);
  std::memcpy(out.data() + 1, s.data(), n);
  return out;
}

// Nine bytes holding up to 8 characters, so the ninth byte is always NUL.
std::string FixedText(const std::string &s) {
  std::string out(9, '\0');
  std::memcpy(out.data(), s.data(), std::min<std::size_t>(s.size(), 8));
  return out;
}

// Twelve bytes: id 1002, the signature cut or NUL-padded to 7 bytes, the kind byte and the
// version.
std::string Header(std::uint16_t version, std::uint8_t kind, const std::string &signature) {
  std::string out = U16(1002) + signature.substr(0, 7);
  out.resize(2 + 7, '\0');
  out += static_cast<char>(kind);
  return out + U16(version);
}

// An absent place is written as a zero id where the object would stand, 2 bytes instead of 51.
std::string PlaceObj(const std::optional<PlaceW> &p) {
  if (!p) return U16(0);
  return U16(1005) + ShortText(p->name) + Real48(p->elevation) + Real48(p->north) + Real48(p->east);
}

// 20 bytes, or 21 from version 2 on, when the mark byte follows.
std::string PointObj(const PointW &p, std::uint16_t version) {
  std::string out = U16(1006) + Real48(p.time) + Real48(p.altitude) + Real48(p.climb);
  if (version >= 2) out += static_cast<char>(p.mark);
  return out;
}

// The order of appends is the stream's layout: number, two short texts, five fixed texts, two
// short texts, ten reals, the memo, both places, then the glider or a zero id, and finally the
// version-dependent tail.
std::string FlightObj(const FlightW &f, std::uint16_t version) {
  std::string out = U16(1007) + U16(f.number) + ShortText(f.pilot) + ShortText(f.licence);
  for (const std::string *t : {&f.date, &f.date2, &f.recStart, &f.recEnd, &f.recDuration}) out += FixedText(*t);
  out += ShortText(f.furtherName) + ShortText(f.instrument);
  for (double v : {f.climbMaxStored, f.altMaxStored, f.alt2, f.recLength, f.climbMin, f.climbMax, f.altMin, f.altMax,
                   f.altOffset, f.altDrift})
    out += Real48(v);
  // A fixed 1025-byte block holding at most 1024 characters, so it always ends in NUL.
  std::string memo(1025, '\0');
  std::memcpy(memo.data(), f.memo.data(), std::min<std::size_t>(f.memo.size(), 1024));
  out += memo;
  out += PlaceObj(f.start) + PlaceObj(f.land);
  out += f.glider ? U16(1004) + ShortText(f.glider->name) + U16(f.glider->kind) : U16(0);
  if (version >= 3) out += Real48(f.distance);
  if (version >= 6) {
    out += static_cast<char>(f.trailing[0]);
    out += static_cast<char>(f.trailing[1]);
  }
  return out;
}

// An 8-byte head of id, count, limit and delta, where a negative limit writes the count. The items
// follow unchanged, and only id 1009 appends one zero byte.
std::string Collection(const std::vector<std::string> &items, std::int16_t limit, std::int16_t delta,
                       std::uint16_t id) {
  const auto count = static_cast<std::int16_t>(items.size());
  std::string out = U16(id) + U16(static_cast<std::uint16_t>(count)) +
                    U16(static_cast<std::uint16_t>(limit < 0 ? count : limit)) + U16(static_cast<std::uint16_t>(delta));
  for (const std::string &i : items) out += i;
  if (id == 1009) out += '\0';
  return out;
}

std::string ObjectFile(std::uint16_t version, const FlightW &f, const std::vector<PointW> &points,
                       const std::vector<TimedPlaceW> &waypoints) {
  std::string out = Header(version, 0) + FlightObj(f, version);
  std::vector<std::string> items;
  for (const PointW &p : points) items.push_back(PointObj(p, version));
  out += Collection(items);
  if (version >= 3) {
    std::vector<std::string> wps;
    // Each waypoint item is id 1008, its time, and its place object or a zero id.
    for (const TimedPlaceW &w : waypoints) wps.push_back(U16(1008) + Real48(w.time) + PlaceObj(w.place));
    out += Collection(wps, -1, 10, 1009);
  }
  return out;
}

// ---------------------------------------------------------------- report

namespace {

// Right-aligns s in width characters, or keeps its first width characters: Pad("7", 3) is "  7"
// and Pad("12345", 3) is "123".
std::string Pad(const std::string &s, std::size_t width) {
  return s.size() >= width ? s.substr(0, width) : std::string(width - s.size(), ' ') + s;
}

}  // namespace

// The column count comes from every row, though only the first 8 rows are drawn, and it leaves
// room for the column after each dot. Row r sets bit 7 - r. Example: rows 25, 0, 12.5 give n 4 and
// columns 0, 0x20, 0xA0, 0x80, with the first written as 0x81.
std::string BitImageLine(const std::vector<double> &rows) {
  std::size_t n = 2;
  for (double a : rows)
    if (a > 0) n = std::max(n, static_cast<std::size_t>(a / 12.5) + 2);
  if ((n & 0xFF) == 0) ++n;  // the count's low byte must not be a NUL
  std::vector<unsigned char> col(n, 0);
  for (std::size_t r = 0; r < rows.size() && r < 8; ++r) {
    if (rows[r] <= 0) continue;
    const auto c = static_cast<std::size_t>(rows[r] / 12.5);
    const auto bit = static_cast<unsigned char>(1u << (7 - r));
    col[c] |= bit;
    col[c + 1] |= bit;
  }
  std::string out = "\x1B*" + U16(static_cast<std::uint16_t>(n));
  for (unsigned char c : col) out += static_cast<char>(c == 0 ? 0x81 : c);
  return out;
}

std::vector<std::string> ReportLines(const ReportW &r) {
  std::vector<std::string> lines(18, "");
  lines[0] = "Flight report";
  // Fields 3, 8, 6, 6, 5 and 10 wide make a 38-character line, and longer values are cut.
  lines[7] = Pad(std::to_string(r.number), 3) + Pad(r.date, 8) + Pad(r.altMax, 6) + Pad(r.alt2, 6) +
             Pad(r.climbMax, 5) + Pad(r.duration, 10);
  lines[10] = std::string(17, ' ') + r.instrument;
  lines[11] = std::string(19, ' ') + r.recStart;
  lines[12] = std::string(19, ' ') + r.date2 + " " + r.further;
  lines[16] = r.metres ? "Altitude [m]" : "Altitude [ft]";
  for (std::size_t k = 0; k < r.altitudes.size(); k += 8) {
    std::vector<double> rows(r.altitudes.begin() + static_cast<long>(k),
                             r.altitudes.begin() + static_cast<long>(std::min(k + 8, r.altitudes.size())));
    lines.push_back(BitImageLine(rows));
  }
  // count - 11 is the last bit-image line, count - 8 the recording end.
  for (int i = 0; i < 10; ++i) lines.push_back(i == 2 ? std::string(21, ' ') + r.recEnd : "");
  return lines;
}

std::string ReportFile(std::uint16_t version, const std::vector<std::string> &lines) {
  std::vector<std::string> items;
  std::uint16_t tag = 0;
  // Each line becomes item id 1003 with its index as tag, its length and its bytes.
  for (const std::string &l : lines) items.push_back(U16(1003) + U16(tag++) + U16(static_cast<std::uint16_t>(l.size())) + l);
  return Header(version, 1) + Collection(items);
}

// ---------------------------------------------------------------- texts

std::vector<std::string> FlightTextHeader() {
  return {"12.06.95", "Hans M\x81ller", "4711 K060", "10:15:00", "Fiesch", "11:17:05", "Brig", "Thermik gut",
          "12.5",     "1:02:05",        "2400",      "3.2",      "",       ""};
}

std::string FlightText(const FlightTextW &t) {
  std::string body;
  std::size_t headerBytes = 0;
  for (int i = 0; i < t.headerLines; ++i) {
    const std::string line = i < static_cast<int>(t.lines.size()) ? t.lines[static_cast<std::size_t>(i)] : "";
    body += line + "\r\n";
    headerBytes += line.size() + 2;
  }
  if (t.packed)
    body += t.packedSamples;
  else
    for (const std::string &s : t.plainSamples) body += s + "\r\n";
  const std::string start = "VEL " + Pad(std::to_string(t.headerLines), 4) + (t.packed ? "P" : " ");
  // The count includes line 1 itself: find the number of its digits.
  std::string line1;
  for (std::size_t digits = 1; digits < 12; ++digits) {
    const long long count = static_cast<long long>(start.size() + digits + 2 + headerBytes);
    if (std::to_string(count).size() == digits) {
      line1 = start + std::to_string(count + t.byteCountDelta);
      break;
    }
  }
  return line1 + "\r\n" + body;
}

std::vector<std::string> FlightListHeader(const std::string &day, const std::string &month, const std::string &year,
                                          int interval) {
  // Fifteen entries: day, month and year first, the interval last.
  return {day,  month, year, "10", "30", "Erika Muster", "Fiesch", "Brig", "25", "Erster Teil", "Zweiter Teil", "x",
          "2400", "3.5", std::to_string(interval)};
}

std::string FlightList(const FlightListW &l) {
  std::string out;
  for (const auto &[alt, speed] : l.samples) out += std::to_string(alt) + " " + std::to_string(speed) + "\r\n";
  out += "-1111 -1111\r\nskipped line\r\n-1111\r\n";
  for (const std::string &h : l.header) out += h + "\r\n";
  return out;
}

}  // namespace qbtest::legacy
