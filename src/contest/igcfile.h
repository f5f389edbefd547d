// IGC files as the contest tool reads and writes them: the B-record and
// header parsing, the track reading with its stationary-fix filter, and the
// tool's own G record (a digest of the file's lines, checked when reading a
// file that this tool wrote, produced by its line writer).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "contestapp.h"
#include "geo.h"
#include "toolui.h"

namespace hm {

// The flight date that time-stamps the fixes, and the running number of the
// parsed B records.
struct IgcRecordParser {
  int counter = 0;
  int year = 1990, month = 1, day = 1;

  // Back to counter 0 and the date 1990-01-01.
  void Reset();

  // The fix of a B record ("B1101355206343N00006198WA0058700558", positions
  // 0-34); the point gets the next sequence index. Empty (and no index used)
  // when the line is not a B record, is too short to hold all its fields, has
  // a time or coordinate that is not all digits, a hemisphere other than N/S
  // or E/W, a validity other than A/V, a time of day past 23:59:59, minutes
  // of 60 or more, or a latitude beyond 90 or a longitude beyond 180 degrees.
  std::optional<geopoint> ParseBRecord(std::string_view line);
};

// The text of `line` from `pos` on, skipping one ":" found at `pos`, up to the
// first CR, LF or the end of the line. Empty when `pos` lies past the end.
std::string HeaderValue(std::string_view line, std::size_t pos);

// CRC-32 of the bytes (IEEE 802.3 polynomial, reflected, initial value all
// ones, final complement): GRecordCrc("123456789") = 0xCBF43926.
std::uint32_t GRecordCrc(std::string_view text);

// The tool's substitution of hexadecimal digits, applied in place to every
// character but the first.
void GRecordSubstitute(std::string &text);

// The tool's G record ("G" + substituted text) over the digest input (every
// line that is not an L or G record, without line ends) for the flight date.
std::string GRecordLine(std::string_view digest, int day, int month, int year);

// Writes IGC lines and gathers the digest input for the tool's G record.
class IgcLineWriter {
 public:
  explicit IgcLineWriter(std::ostream &out) : out_(out) {}

  // Writes the line unchanged (the caller gives its CR LF); a line that is
  // not an L or G record enters the digest without its line end. Returns 0,
  // or 8 when the stream reports a write error.
  int WriteIgcLine(std::string_view line);

  // Writes the G record for the flight date, with CR LF. 0 or 8 as above.
  int WriteGRecord(int day, int month, int year);

  const std::string &Digest() const { return digest_; }

 private:
  std::ostream &out_;
  std::string digest_;
};

// One B record's fix as the cleaning of a log sees it.
struct RawFix {
  double latitude = 0, longitude = 0;  // degrees, as ParseBRecord reads them
  std::uint32_t time = 0;              // as ParseBRecord stamps it: the flight date known then, plus the record's time
  bool valid = true;                   // validity "A"
};

// The fixes of a log that its track keeps, in file order, and their times.
struct CleanFixes {
  std::vector<std::size_t> kept;     // indexes into the fixes given
  std::vector<std::int64_t> times;   // of each kept fix: seconds since 1990, rising
};

// Cleans the fixes of a log's B records, given in file order, of what
// loggers and receivers spoil in the field:
// - the fixes before the first valid one are dropped;
// - times run on past UTC midnight: each record's time is taken the
//   shorter way round the clock from the fix of the median time among the
//   three before it, unless a date header came between them; then the largest set
//   of fixes whose times rise from one to the next stays, of the earliest
//   records among sets of that size: a record whose time is out of sequence
//   with the fixes around it (jumped ahead or back, a repeat of the record
//   before) is one bad record, and the fixes after it keep their own times;
// - positions no aircraft could have reached go, and no other: the track is
//   split into runs at every jump beyond reach (kGlitchKmh from the fix before,
//   a held position counting from its first fix). A run, or a few neighbouring
//   runs, between two fixes that reach each other across them goes whole,
//   however long it lasts (a stray record, a receiver off 20 km for an hour),
//   when it weighs less than the stretches on both sides of it together: a run
//   weighs the positions it passes, fixes that repeat one position no more than
//   one. Such a join may lie a position or two inside the runs on either side;
//   the fixes between go with the departure. Of the ways through the runs, the
//   one with the fewest jumps left, then the most weight kept. A jump that the
//   track never comes back across is a step: both sides stay (the receiver's
//   solution moved for good, the gap the records of a clock that went back
//   leave). Of the parts between the jumps that stay, those the receiver wrote
//   go:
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
//   departures looks across stays unless its parts go so.
// Nothing is kept when no fix is valid.
CleanFixes CleanIgcFixes(const std::vector<RawFix> &fixes);

// The fastest a fix may be reached from the fix before it, km/h: no glider
// flies near it over the ground. In whole km/h of the great circle on a
// sphere of 6371 km, from the degrees and thousandths of a minute the record
// wrote (the log book's reader takes the same bound and distance).
inline constexpr double kGlitchKmh = 300;

// The most fixes a log may hold: a day at one fix a second is 86,400.
inline constexpr std::size_t kMostFixes = 1000000;
// The largest IGC file read: a million fixes with extensions still fit.
inline constexpr std::uint64_t kMostIgcBytes = std::uint64_t{128} << 20;

// Reads the IGC file at `path` into `track` (a new line replaces the old
// one). Lines may end with CR LF, LF or CR. A file holds one log, and a log
// ends only where another begins, run into the file (two logs joined into
// one, a logger that appends its next flight): after the first valid fix,
// at an A record, or at a date header ("HFDTE...") of another date whose
// fixes do not go on from the log's; nothing from there on is read, and the
// headers after such a date header are not the log's. A date header
// written late or again is part of the log: one of the log's date; the
// first of a log without one, which dates the log and its fixes before it
// wherever it stands; one, whatever its date, whose first fix after it goes
// on from the log's fixes within 5 minutes of their times ("B235000",
// "HFDTE" of the next day, "B235001"); one whose first fix after it, read
// on its date, lies where the log's times continued put it (the next day's
// after the flight crossed 00:00 UTC: "B235959", "HFDTE" of the next day,
// "B000000"). Such a header moves no fix to another day. The fixes are
// those CleanIgcFixes keeps, at its times; of them, fixes within half a
// metre of the next fix are dropped.
// Fills the flight header of `record` (date, fix time span, pilot, birthday,
// start place, has-altitude flag, G-record state) and `filePilotName`, and
// shows the tool's boxes through `messages`. Returns 0 (track read), 4 (fewer
// than 5 points) or 8 (file cannot be opened or read, is no regular file --
// a folder, FIFO or device is never opened --, holds more than kMostIgcBytes
// or more than kMostFixes fixes: no track then; the box says why). An empty
// path returns 0 and changes nothing.
int ReadIgcTrack(const std::string &path, IgcRecordParser &parser, ResultRecord &record,
                 std::string &filePilotName, std::unique_ptr<geoline> &track, ToolMessages &messages);

}  // namespace hm
