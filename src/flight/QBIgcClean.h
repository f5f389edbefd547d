// The fixes of an IGC log cleaned of what loggers and receivers spoil in
// the field, and the recording interval they are put on: B records that
// hold no fix, the fixes before the receiver had a position, records whose
// time is out of sequence, positions no aircraft could have reached (fixes
// at 0/0 or at a stale position before the first real one, a stray record).
// The IGC reader (QBIgcLib.h) reads the records and converts the fixes
// kept here into a flight.
//
// Columns are 1-based and count on the trimmed line:
// "B" HHMMSS DDMMmmm N DDDMMmmm E V PPPPP GGGGG [extensions].
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "flight/QBFlightBlob.h"

// A B record holds a fix up to its GPS altitude (columns 31-35); one cut
// before that (a download that ended mid-line) holds none.
inline constexpr std::size_t kIgcFixLength = 35;


// The fastest a fix may be reached from the fix before it, km/h, in whole
// km/h of the great circle on a sphere of 6371 km (the contest tool's
// reader takes the same bound and distance). Hang gliders fly at most some
// 130 km/h through the air and paragliders some 70 km/h; even a strong
// tailwind keeps them far below 300 km/h over the ground, which the logs at
// hand never come near (their fastest second is below 100 km/h). A
// position farther than that is no place the aircraft was: a receiver's
// glitch or a record whose fields slipped.
inline constexpr long long kIgcGlitchKmh = 300;

// Time and position of one B record.
struct IgcFixT {
  std::int32_t utc = 0;            // s after UTC midnight, columns 2-7
  std::uint32_t lat = 0, lon = 0;  // thousandths of a minute from the equator and the meridian
  bool south = false, west = false;
  char valid = 'A';  // column 25: "A" with GPS, "V" without
};

// Why a B record holds no fix.
enum class IgcFixFaultET {
  Cut,       // shorter than kIgcFixLength
  Garbled,   // time or position not all digits, or out of range
  Validity,  // column 25 neither "A" nor "V"
};

// The fix of a trimmed B record ("B101112" "4712345N" "00812345E" "A"...):
// every time and position column a digit and inside its range (hours below
// 24, minutes and seconds below 60, latitude up to 90 degrees "N" or "S",
// longitude up to 180 degrees "E" or "W"), the validity "A" or "V". Nothing
// for a record cut before its GPS altitude, garbled ("B??????...", a NUL
// byte in it, latitude 95, minutes 60) or of another validity ("X", a
// digit of a field that slipped), with the reason in *fault when given:
// such a record is no fix, never one at 0:00:00, at 0/0 or at altitude 0.
inline std::optional<IgcFixT> ReadIgcFix(std::string_view line, IgcFixFaultET *fault = nullptr) {
  auto refuse = [&](IgcFixFaultET why) {
    if (fault) *fault = why;
    return std::nullopt;
  };
  if (line.size() < kIgcFixLength) return refuse(IgcFixFaultET::Cut);
  // Straight through the 21 digit columns, each checked on the way: this
  // runs once per fix of every log.
  unsigned notDigit = 0;
  auto d = [&](int col) {
    const unsigned v = static_cast<unsigned char>(line[static_cast<std::size_t>(col - 1)]) - unsigned{'0'};
    notDigit |= v > 9 ? 1u : 0u;
    return static_cast<std::int32_t>(v);
  };
  const std::int32_t hh = d(2) * 10 + d(3), mm = d(4) * 10 + d(5), ss = d(6) * 10 + d(7);
  const std::int32_t latDeg = d(8) * 10 + d(9);
  const std::int32_t latMin = (((d(10) * 10 + d(11)) * 10 + d(12)) * 10 + d(13)) * 10 + d(14);
  const std::int32_t lonDeg = (d(16) * 10 + d(17)) * 10 + d(18);
  const std::int32_t lonMin = (((d(19) * 10 + d(20)) * 10 + d(21)) * 10 + d(22)) * 10 + d(23);
  const char ns = line[14], ew = line[23];
  if (notDigit || hh > 23 || mm > 59 || ss > 59 || latMin >= 60000 || latDeg * 60000 + latMin > 90 * 60000 ||
      lonMin >= 60000 || lonDeg * 60000 + lonMin > 180 * 60000 || (ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W'))
    return refuse(IgcFixFaultET::Garbled);
  const char valid = line[24];
  if (valid != 'A' && valid != 'V') return refuse(IgcFixFaultET::Validity);
  return IgcFixT{hh * 3600 + mm * 60 + ss,
                 static_cast<std::uint32_t>(latDeg * 60000 + latMin),
                 static_cast<std::uint32_t>(lonDeg * 60000 + lonMin),
                 ns == 'S',
                 ew == 'W',
                 valid};
}

// Degrees of thousandths of a minute, negative south or west (the same bits
// as degrees + minutes / 1000 / 60 of the record's columns).
inline double IgcDegrees(std::uint32_t thousandths, bool negative) {
  const double v = static_cast<std::int32_t>(thousandths / 60000) +
                   static_cast<std::int32_t>(thousandths % 60000) / 1000.0 / 60.0;
  return negative ? -v : v;
}

// The fixes that stay, with their times and the interval.
struct IgcCleanFixesT {
  // Indexes into the fixes given, in line order (which is also time order).
  std::vector<std::size_t> kept;
  // For each kept fix: s after the first kept fix, rising.
  std::vector<std::int32_t> times;
  // The recording interval, s (1 to 255).
  std::int32_t interval = 1;
  // Kept fix k lies at k x interval: the fixes are the samples. Otherwise
  // the fixes are put onto that grid, times[last] div interval + 1 samples.
  bool onGrid = true;
};

// Cleans the fixes of a log's B records, given in line order:
// - the fixes before the first one with GPS ("V" ahead of the first "A")
//   are dropped;
// - times run on past UTC midnight: each record's time is taken the
//   shorter way round the clock from the record of the median time among
//   the three before it; then the largest set of fixes whose times rise
//   from one to the next stays: a record whose time is out of sequence with the
//   fixes around it (jumped ahead or back, a repeat of the record before)
//   is one bad record, and the fixes after it keep their own times; among
//   sets of equal size the one of the earliest records;
// - positions no aircraft could have reached go, and no other: the track is
//   split into runs at every jump beyond reach (kIgcGlitchKmh from the fix
//   before, a held position counting from its first fix). A run, or a few
//   neighbouring runs, between two fixes that reach each other across them goes
//   whole, however long it lasts (a stray record, a receiver off 20 km for an
//   hour), when it weighs less than the stretches on both sides of it together:
//   a run weighs the positions it passes, fixes that repeat one position no
//   more than one. Such a join may lie a position or two inside the runs on
//   either side; the fixes between go with the departure. Of the ways through
//   the runs, the one with the fewest jumps left, then the most weight kept. A
//   jump that the track never comes back across is a step: both sides stay (the
//   receiver's solution moved for good, the gap the records of a clock that
//   went back leave). Of the parts between the jumps that stay, those the
//   receiver wrote go:
//   - a part that lasts less than a minute, that joins neither a longer part
//     nor, in a log of short parts only, the heaviest part's group, and that
//     weighs less than the rest (at the start of the log: no more): fixes at
//     0/0 or at a stale position before the first real fix, a stray last
//     record, a minute of positions at a wrong place between jumps, a burst
//     of records each at its own place. A relaunch after an hour on the
//     ground joins the flight before it across such minutes;
//   - a part of up to five minutes that no fix of the parts beside it reaches
//     within five minutes: at either end of the log when it lasts less than a
//     tenth of the rest (a cold start's first solutions, moving or held at
//     one place), between two parts when it lasts less than each of them (the
//     jump between those two is a step, and both stay). At either end, a
//     position held at one place (the last position of the day before)
//     goes so however long it lasts; its reach counts from its first fix.
//   Each part is compared with a bounded number of others (the parts just
//   before it and the heaviest groups of parts that join each other, back to
//   the nearest longer part), so every log is settled at a cost that grows
//   with its fixes. A departure split into more runs than the search for
//   departures looks across stays unless its parts go so;
// - the interval is the largest step that puts every fix on its grid (the
//   greatest common divisor of the steps between fixes, gaps of more than
//   ten times the most common step left out), as long as the samples on it
//   stay within kMaxBlobCount, the most a stored flight holds; else the most
//   common step, raised only as far as kMaxBlobCount needs.
// Empty `kept` when no fix has GPS.
IgcCleanFixesT CleanIgcFixes(const std::vector<IgcFixT> &fixes);
// The same into `clean`, whose memory is used again.
void CleanIgcFixes(const std::vector<IgcFixT> &fixes, IgcCleanFixesT &clean);
