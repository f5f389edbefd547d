#include "igcfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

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
constexpr std::int64_t kDaySeconds = 24 * 3600;
// The longest pause of a log's fixes across a date header of another date
// that still goes on from the log (the log book's reader takes the same): a
// logger that writes its local date at local midnight, or a wrong date in
// the middle of its fixes, goes on at its step; the next flight of another
// day begins later.
constexpr std::int64_t kDatePauseSeconds = 300;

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

// ---- Cleaning of the fixes ----------------------------------------------------

// The fix of the median time among the last three continued (the last one
// while fewer are): a single record out of sequence among them is never the
// one a time is taken from.
std::size_t MedianOfLastThree(const std::vector<std::int64_t> &times) {
  const std::size_t n = times.size();
  if (n < 3) return n - 1;
  std::size_t a = n - 3, b = n - 2, c = n - 1;
  if (times[a] > times[b]) std::swap(a, b);
  if (times[b] > times[c]) std::swap(b, c);
  if (times[a] > times[b]) std::swap(a, b);
  return b;
}

// The times of the fixes from `from` on, continued from the first: each
// record's time is taken the shorter way round the clock from a fix before
// it ("B235958" then "B000003" is 5 s on; a step of exactly 12 hours counts
// forward), unless the two lie on different dates (a date header between
// them). That fix is the one of the median time among the last three: a
// record whose clock jumped, even by some 12 hours, moves the times of none
// after it.
std::vector<std::int64_t> ContinuedTimes(const std::vector<RawFix> &fixes, std::size_t from) {
  std::vector<std::int64_t> times;
  times.reserve(fixes.size() - from);
  times.push_back(fixes[from].time);
  for (std::size_t i = from + 1; i < fixes.size(); ++i) {
    const std::size_t ref = MedianOfLastThree(times);
    const RawFix &before = fixes[from + ref];
    std::int64_t step = static_cast<std::int64_t>(fixes[i].time) - before.time;
    if (fixes[i].time / kDaySeconds == before.time / kDaySeconds) {
      if (step > kDaySeconds / 2) step -= kDaySeconds;
      if (step <= -kDaySeconds / 2) step += kDaySeconds;
    }
    times.push_back(times[ref] + step);
  }
  return times;
}

// The times ContinuedTimes gives the fixes of a log from its first valid
// one on, fix by fix: each fix's time taken the shorter way round the
// clock from the fix of the median time among the three before it (so past
// midnight), its date the log's.
class LogClock {
 public:
  // The time a fix stamped `stamp` gets next.
  std::int64_t At(std::int64_t stamp) const {
    if (times_.empty()) return stamp;
    const std::size_t from = MedianOfLastThree(times_);
    std::int64_t step = stamp - stamps_[from];
    if (step > kDaySeconds / 2) step -= kDaySeconds;
    if (step <= -kDaySeconds / 2) step += kDaySeconds;
    return times_[from] + step;
  }
  // How far on a fix stamped `stamp` lies from the fix the clock takes
  // times from.
  std::int64_t Step(std::int64_t stamp) const {
    return times_.empty() ? 0 : At(stamp) - times_[MedianOfLastThree(times_)];
  }
  void Add(std::int64_t stamp) {
    const std::int64_t time = At(stamp);
    if (times_.size() == 3) {
      times_.erase(times_.begin());
      stamps_.erase(stamps_.begin());
    }
    times_.push_back(time);
    stamps_.push_back(stamp);
  }
  // Every time moved by `seconds`: the fixes read so far moved to the day
  // the log's date header gave late.
  void Shift(std::int64_t seconds) {
    for (std::int64_t &t : times_) t += seconds;
    for (std::int64_t &t : stamps_) t += seconds;
  }

 private:
  std::vector<std::int64_t> times_, stamps_;  // of the last three fixes
};

// The positions of the largest set of times that rise from one to the
// next, of the earliest records among sets of that size.
std::vector<std::size_t> RisingTimes(const std::vector<std::int64_t> &times) {
  const std::size_t n = times.size();
  std::vector<std::size_t> kept;
  bool rising = true;
  for (std::size_t i = 1; i < n && rising; ++i) rising = times[i] > times[i - 1];
  if (rising) {
    for (std::size_t i = 0; i < n; ++i) kept.push_back(i);
    return kept;
  }
  // runFrom[i]: the most rising times that start with time i. Found from
  // the end: latest[k] is the latest time that starts a run of k + 1 rising
  // times among those seen, and those times fall with k.
  std::vector<std::size_t> runFrom(n);
  std::vector<std::int64_t> latest;
  for (std::size_t i = n; i-- > 0;) {
    auto at = std::lower_bound(latest.begin(), latest.end(), times[i], std::greater<>());
    runFrom[i] = static_cast<std::size_t>(at - latest.begin()) + 1;
    if (at == latest.end())
      latest.push_back(times[i]);
    else
      *at = times[i];
  }
  std::size_t need = latest.size();
  for (std::size_t i = 0; i < n && need > 0; ++i) {
    if (runFrom[i] != need || (!kept.empty() && times[i] <= times[kept.back()])) continue;
    kept.push_back(i);
    --need;
  }
  return kept;
}

// A fix in time order for the reach test.
struct Place {
  double latitude = 0, longitude = 0;
  std::int64_t time = 0;
};

bool SamePlace(const Place &a, const Place &b) { return a.latitude == b.latitude && a.longitude == b.longitude; }

// The degrees of a B record's position as the log book's reader takes them:
// whole degrees plus thousandths of a minute / 1000 / 60, from the
// thousandths the record wrote.
double RecordDegrees(double degrees) {
  const long long thousandths = std::llround(std::fabs(degrees) * 60000.0);
  const double v = static_cast<double>(thousandths / 60000) + static_cast<double>(thousandths % 60000) / 1000.0 / 60.0;
  return degrees < 0 ? -v : v;
}

// Great-circle distance on a sphere of 6371 km (haversine). The log book
// tests reach with the same formula on the same degrees, so that both
// programs keep the same fixes.
double ReachKm(const Place &a, const Place &b) {
  constexpr double rad = 0.017453292519943295;
  const double lat1 = RecordDegrees(a.latitude), lon1 = RecordDegrees(a.longitude);
  const double lat2 = RecordDegrees(b.latitude), lon2 = RecordDegrees(b.longitude);
  const double s1 = std::sin((lat2 - lat1) * rad / 2), s2 = std::sin((lon2 - lon1) * rad / 2);
  const double h = s1 * s1 + std::cos(lat1 * rad) * std::cos(lat2 * rad) * s2 * s2;
  return 2 * 6371.0 * std::asin(std::sqrt(std::min(1.0, h)));
}

// True when `to` can be reached from `from`, held since `since`, at
// kGlitchKmh in whole km/h (below 300.5 km/h) on the sphere; the same
// position always can.
bool Reachable(const Place &from, std::int64_t since, const Place &to) {
  if (SamePlace(from, to)) return true;
  if (to.time <= since) return false;
  // A way along the meridian alone that is already too long needs no
  // trigonometry (the sphere's arc of the latitudes only; the margin keeps
  // the answer that of the whole distance below): a log of garbled
  // positions gets there.
  constexpr double kMeridianKm = 6371.0 * 0.017453292519943295;
  const double dLat = std::fabs(RecordDegrees(to.latitude) - RecordDegrees(from.latitude));
  if (kMeridianKm * dLat * (1 - 1e-9) / static_cast<double>(to.time - since) * 3600.0 >= kGlitchKmh + 0.5) return false;
  return ReachKm(from, to) / static_cast<double>(to.time - since) * 3600.0 < kGlitchKmh + 0.5;
}

// ---- Runs, departures and steps ------------------------------------------------
//
// The track is split at every jump beyond reach into runs: fixes each
// within reach of the one before it. A run, or a few neighbouring runs,
// between two fixes that reach each other across them is a departure of
// the receiver (a stray record, minutes or hours of positions 20 km off)
// and goes, however long it lasts, when it weighs less than the stretches
// on both sides of it together. A jump that no fix after it comes back
// from is a step:
// both sides stay (the receiver's solution moved for good, the records of
// a clock that went back left a gap). The log book's reader keeps the same
// fixes by the same rule.

// The runs a departure is looked for across: up to this many before the
// run that comes back, and the stretches the way to that run joined
// already (kStretchesBack). A departure split into more runs than that
// stays: where the search stops, the stretch is kept, never the log cut.
constexpr std::size_t kDepartureRuns = 6;
// How many earlier stretches between jumps the way looks back to: a
// departure whose own runs joined into one is crossed in one step.
constexpr std::size_t kStretchesBack = 3;
// How many positions a join may lie inside a run: the last fix before a
// jump may itself be the receiver's first wrong one ({12, -17, 10783,
// -110}: -17 reaches -110 at 310 km/h, 12 at 271 km/h).
constexpr std::size_t kJoinPositions = 3;
// A part of the log that no other part joins and that lasts less than
// this, s, is the receiver's stale, unsettled or garbled fixes (forty
// records at yesterday's position, ten at 0/0 before the first real fix,
// a stray record as the last, a minute at a wrong place) when it weighs
// less than the rest.
constexpr std::int64_t kLooseEndSeconds = 60;
constexpr std::uint8_t kStray = 1;
// The parts a short part is compared with, besides the nearest longer part
// before it: the parts just before it, and the last part of each of the
// heaviest groups of parts that join each other. Between two minutes of
// the track a receiver garbling its fixes writes a burst of records each at
// its own place, and the minute before is among the parts just before; an
// hour later a relaunch joins the flight's minute, which weighs more than
// the garbage between. Each part is compared with at most this many of
// each, so the search grows with the parts alone.
constexpr std::size_t kRecentParts = 16, kHeavyGroups = 16;
// A part of the receiver's at an end of the log or between two stretches
// lasts at most this, s (a cold start's first solutions, a minute of
// positions 500 km off): no fix of the stretches beside it reaches it
// within kReachSeconds, and it lasts less than a tenth of the rest of the
// log (at an end) or less than each of the two stretches (between them). A
// receiver's solution that steps by some kilometres is reached within that
// time, and both sides stay. A position held at one place at an end (the
// last position of the day before, stored while the receiver searched) is
// the receiver's however long it lasts: its reach counts from its first
// fix, so the longer it lasts, the farther away it must lie.
constexpr std::int64_t kReceiverSeconds = 300, kReachSeconds = 300;
constexpr std::int64_t kRestTimes = 10;
// The length of a degree of latitude on the sphere, km (a little less, so
// that the test of the arc never rules out a join).
constexpr double kMeridianDegreeKm = 6371.0 * 0.017453292519943295 * (1 - 1e-9);

// True when no position of latitudes lo1..hi1 (degrees as the records wrote
// them) reaches one of lo2..hi2 in `seconds`, by the meridian's arc between
// them alone: a subtraction rules out most positions a garbled log puts far
// apart.
bool OutOfReach(double lo1, double hi1, double lo2, double hi2, std::int64_t seconds) {
  const double apart = std::max({0.0, lo2 - hi1, lo1 - hi2});
  return apart > 0 && (seconds <= 0 || apart * kMeridianDegreeKm > (kGlitchKmh + 0.5) / 3600.0 * static_cast<double>(seconds));
}

// The best way through the runs up to one run: which runs it keeps and
// where, with the fewest jumps left on it and then the most weight.
struct Way {
  std::uint32_t jumps = 0;          // jumps beyond reach kept on it
  std::uint64_t weight = 0;         // of the fixes it keeps
  std::uint64_t stretch = 0;        // of its fixes since its last jump
  std::size_t from = 0;             // the first fix it keeps of this run
  std::size_t before = SIZE_MAX;    // the run it comes from; SIZE_MAX for the first run
  std::size_t to = 0;               // the last fix it keeps of that run
  bool jump = false;                // from that run across a jump
  std::size_t jumpFrom = SIZE_MAX;  // the run before the jump that began its last stretch
};

bool Fewer(const Way &a, const Way &b) { return a.jumps != b.jumps ? a.jumps < b.jumps : a.weight > b.weight; }

// A piece of a run that the way keeps: fixes from..to.
struct Piece {
  std::size_t from = 0, to = 0;
  bool jump = false;  // the way comes to it across a jump (or it is the first)
};

// The first and last positions of a run or a part (as Ends gives them),
// with the bounds of their latitudes.
struct EndFixes {
  std::vector<std::size_t> heads, tails;
  double headLo = 0, headHi = 0, tailLo = 0, tailHi = 0;
};

// What the search for the receiver's parts knows of one part.
struct Part {
  std::size_t firstPiece = 0, endPiece = 0;  // its pieces
  std::int64_t start = 0, end = 0;  // the times of its first and last fix
  std::int64_t held = 0;            // of the first fix of its last piece
  std::int64_t headEnd = 0;         // of the last fix of its first piece
  EndFixes ends;                    // its last positions (of its last piece) and its first (of its first)
  std::uint64_t weight = 0;         // of its fixes as the track
  bool isShort = false;             // lasts less than kLooseEndSeconds
  std::int64_t Lasts() const { return end - start; }
};

// Runs, ways and the stretches of a track.
class TrackRuns {
 public:
  explicit TrackRuns(const std::vector<Place> &places) : places_(places) {}

  // The positions of the fixes that stay.
  std::vector<std::size_t> Keep();

 private:
  // What fixes a..b weigh as the track: the positions they pass, fixes that
  // repeat one position (a receiver's stale position, fixes at 0/0)
  // confirming no more than one.
  std::uint64_t Weight(std::size_t a, std::size_t b) const { return a > b ? 0 : 1 + moves_[b] - moves_[a]; }
  std::size_t First(std::size_t run) const { return runs_[run]; }
  std::size_t Last(std::size_t run) const { return runs_[run + 1] - 1; }
  bool Reaches(std::size_t from, std::size_t held, std::size_t to) const {
    return Reachable(places_[from], std::max(since_[from], places_[held].time), places_[to]);
  }
  // Up to kJoinPositions fixes of a..b: the first fix of each position from
  // a on (`forward`), or the last one from b back.
  std::vector<std::size_t> Ends(std::size_t a, std::size_t b, bool forward) const;
  // The first positions of a..b and the last of c..d, with their latitudes.
  EndFixes EndsOf(std::size_t a, std::size_t b, std::size_t c, std::size_t d) const;
  void Runs();
  void ToRun(std::size_t run);
  std::vector<Piece> Pieces() const;
  // True when a fix among the last positions of `a` reaches one among the
  // first of `b`, a later piece.
  bool Joins(const Piece &a, const Piece &b) const;
  std::vector<Part> PartsOf(const std::vector<Piece> &pieces) const;
  // The same as Joins of the last piece of part a and the first of part b.
  bool PartsJoin(const std::vector<Piece> &pieces, const Part &a, const Part &b) const;
  std::vector<std::uint8_t> Strays(const std::vector<Piece> &pieces, const std::vector<Part> &parts) const;
  std::size_t FixFrom(const std::vector<Piece> &pieces, const Part &p, std::int64_t time, std::size_t *from) const;
  std::size_t FixUntil(const std::vector<Piece> &pieces, const Part &p, std::int64_t time) const;
  bool ComesFrom(const std::vector<Piece> &pieces, const Part &p, const Part &k) const;
  bool GoesOnTo(const std::vector<Piece> &pieces, const Part &k, const Part &n) const;
  void Unreached(const std::vector<Piece> &pieces, const std::vector<Part> &parts, std::vector<std::uint8_t> &keep) const;
  std::vector<std::size_t> WithoutLooseEnds(const std::vector<Piece> &pieces) const;

  const std::vector<Place> &places_;
  std::vector<std::int64_t> since_;   // when the run came to the position of each fix
  std::vector<std::uint64_t> moves_;  // changes of position up to each fix
  std::vector<std::size_t> runs_;     // the first fix of each run, and the number of fixes
  std::vector<std::uint64_t> runWeight_;  // of the runs before each run
  std::vector<EndFixes> runEnds_;     // of each run
  std::vector<Way> ways_;
};

std::vector<std::size_t> TrackRuns::Ends(std::size_t a, std::size_t b, bool forward) const {
  std::vector<std::size_t> out;
  if (forward) {
    for (std::size_t i = a; i <= b && out.size() < kJoinPositions; ++i)
      if (i == a || !SamePlace(places_[i - 1], places_[i])) out.push_back(i);
  } else {
    for (std::size_t i = b + 1; i-- > a && out.size() < kJoinPositions;)
      if (i == b || !SamePlace(places_[i + 1], places_[i])) out.push_back(i);
  }
  return out;
}

EndFixes TrackRuns::EndsOf(std::size_t a, std::size_t b, std::size_t c, std::size_t d) const {
  EndFixes e{Ends(a, b, true), Ends(c, d, false), 1000, -1000, 1000, -1000};
  for (std::size_t i : e.heads) {
    e.headLo = std::min(e.headLo, RecordDegrees(places_[i].latitude));
    e.headHi = std::max(e.headHi, RecordDegrees(places_[i].latitude));
  }
  for (std::size_t i : e.tails) {
    e.tailLo = std::min(e.tailLo, RecordDegrees(places_[i].latitude));
    e.tailHi = std::max(e.tailHi, RecordDegrees(places_[i].latitude));
  }
  return e;
}

void TrackRuns::Runs() {
  const std::size_t n = places_.size();
  since_.assign(n, places_[0].time);
  moves_.assign(n, 0);
  runs_ = {0};
  for (std::size_t i = 1; i < n; ++i) {
    const bool same = SamePlace(places_[i - 1], places_[i]);
    moves_[i] = moves_[i - 1] + (same ? 0 : 1);
    if (!Reachable(places_[i - 1], since_[i - 1], places_[i])) {
      runs_.push_back(i);
      since_[i] = places_[i].time;
    } else {
      since_[i] = same ? since_[i - 1] : places_[i].time;
    }
  }
  runs_.push_back(n);
  runWeight_.assign(runs_.size(), 0);
  runEnds_.clear();
  for (std::size_t r = 0; r + 1 < runs_.size(); ++r) {
    runWeight_[r + 1] = runWeight_[r] + Weight(First(r), Last(r));
    runEnds_.push_back(EndsOf(First(r), Last(r), First(r), Last(r)));
  }
}

// The best way to `run` from the ways to the runs before it: on from the
// run before, across the jump or past a few fixes of the receiver that
// went off at the jump and held a position (its way back beyond reach of
// the fix before it); or across a departure from one of the last
// kDepartureRuns runs or from the runs before the last kStretchesBack
// jumps of the way to the run before.
void TrackRuns::ToRun(std::size_t run) {
  const std::size_t first = First(run), last = Last(run);
  const std::uint64_t whole = Weight(first, last);
  if (run == 0) {
    ways_[0] = {0, whole, whole, first, SIZE_MAX, 0, false, SIZE_MAX};
    return;
  }
  const Way &on = ways_[run - 1];
  Way best{on.jumps + 1, on.weight + whole, whole, first, run - 1, Last(run - 1), true, run - 1};
  const EndFixes &ends = runEnds_[run];
  const std::vector<std::size_t> &heads = ends.heads;
  for (std::size_t h = 1; h < heads.size(); ++h) {
    const std::size_t q = heads[h], p = Last(run - 1);
    if (!Reaches(p, on.from, q) || Reachable(places_[q - 1], places_[q - 1].time, places_[q])) continue;
    const std::uint64_t right = Weight(q, last);
    if (Weight(first, q - 1) < on.stretch + right)
      best = {on.jumps, on.weight + right, on.stretch + right, q, run - 1, p, false, on.jumpFrom};
    break;
  }
  auto across = [&](std::size_t from) {
    const Way &left = ways_[from];
    // The last positions of the run from where the way keeps it on: none
    // of them reaches this run's first when the meridian's arc between
    // their latitudes is already too long (most garbled runs).
    const EndFixes &back = runEnds_[from];
    if (OutOfReach(back.tailLo, back.tailHi, ends.headLo, ends.headHi, places_[heads.back()].time - places_[left.from].time))
      return;
    for (std::size_t q : heads)
      for (std::size_t t = 0; t < back.tails.size() && back.tails[t] >= left.from; ++t) {
        const std::size_t p = back.tails[t];
        if (!Reaches(p, left.from, q)) continue;
        const std::uint64_t cutLeft = moves_[Last(from)] - moves_[p];
        const std::uint64_t away =
            runWeight_[run] - runWeight_[from + 1] + Weight(p + 1, Last(from)) + (q > first ? Weight(first, q - 1) : 0);
        const std::uint64_t right = Weight(q, last), stretch = left.stretch - cutLeft + right;
        const Way way{left.jumps, left.weight - cutLeft + right, stretch, q, from, p, false, left.jumpFrom};
        if (away < stretch && Fewer(way, best)) best = way;
        return;
      }
  };
  const std::size_t nearest = run >= kDepartureRuns + 1 ? run - kDepartureRuns - 1 : 0;
  for (std::size_t from = run - 1; from-- > nearest;) across(from);
  std::size_t back = on.jumpFrom;
  for (std::size_t k = 0; k < kStretchesBack && back != SIZE_MAX; ++k, back = ways_[back].jumpFrom)
    if (back < nearest) across(back);
  ways_[run] = best;
}

// The fixes of the best way to the last run, as pieces of runs.
std::vector<Piece> TrackRuns::Pieces() const {
  std::vector<std::size_t> way;
  for (std::size_t r = ways_.size() - 1; r != SIZE_MAX; r = ways_[r].before) way.push_back(r);
  std::reverse(way.begin(), way.end());
  std::vector<Piece> pieces;
  for (std::size_t k = 0; k < way.size(); ++k) {
    const std::size_t to = k + 1 < way.size() ? ways_[way[k + 1]].to : Last(way[k]);
    pieces.push_back({ways_[way[k]].from, to, k == 0 || ways_[way[k]].jump});
  }
  return pieces;
}

// The fixes of the pieces without the parts of the receiver's that no other
// part joins and that last less than kLooseEndSeconds (see Strays), then
// without the parts of the receiver's that last up to kReceiverSeconds (see
// Unreached). Two stretches are one part where a fix among the last
// positions before the jump reaches one among the first after it: the
// receiver stepped.
std::vector<std::size_t> TrackRuns::WithoutLooseEnds(const std::vector<Piece> &pieces) const {
  const std::vector<Part> parts = PartsOf(pieces);
  const std::size_t count = parts.size();
  const std::vector<std::uint8_t> stray = Strays(pieces, parts);
  std::uint64_t total = 0;
  for (const Part &p : parts) total += p.weight;
  std::size_t begin = 0, end = count;
  while (end - begin > 1 && stray[end - 1] == kStray && 2 * parts[end - 1].weight < total) total -= parts[--end].weight;
  while (end - begin > 1 && stray[begin] == kStray && 2 * parts[begin].weight <= total) total -= parts[begin++].weight;
  std::vector<std::uint8_t> keep(count, 0);
  for (std::size_t k = begin; k < end; ++k)
    keep[k] = !(k > begin && k + 1 < end && stray[k] == kStray && 2 * parts[k].weight < total);
  Unreached(pieces, parts, keep);
  std::vector<std::size_t> kept;
  for (std::size_t k = 0; k < count; ++k) {
    if (!keep[k]) continue;
    for (std::size_t piece = parts[k].firstPiece; piece < parts[k].endPiece; ++piece)
      for (std::size_t i = pieces[piece].from; i <= pieces[piece].to; ++i) kept.push_back(i);
  }
  return kept;
}

bool TrackRuns::Joins(const Piece &a, const Piece &b) const {
  for (std::size_t p : Ends(a.from, a.to, false))
    for (std::size_t q : Ends(b.from, b.to, true))
      if (Reaches(p, a.from, q)) return true;
  return false;
}

// The parts of the pieces: a piece after a jump begins one unless it joins
// the piece before it.
std::vector<Part> TrackRuns::PartsOf(const std::vector<Piece> &pieces) const {
  std::vector<std::size_t> firsts;  // the first piece of each part, then the number of pieces
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (k > 0 && pieces[k].jump && Joins(pieces[k - 1], pieces[k])) continue;
    if (k == 0 || pieces[k].jump) firsts.push_back(k);
  }
  firsts.push_back(pieces.size());
  std::vector<Part> parts(firsts.size() - 1);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const Piece &first = pieces[firsts[k]], &last = pieces[firsts[k + 1] - 1];
    Part &p = parts[k];
    p.firstPiece = firsts[k];
    p.endPiece = firsts[k + 1];
    p.start = places_[first.from].time;
    p.held = places_[last.from].time;
    p.end = places_[last.to].time;
    p.headEnd = places_[first.to].time;
    p.isShort = p.end - p.start < kLooseEndSeconds;
    for (std::size_t piece = p.firstPiece; piece < p.endPiece; ++piece) p.weight += Weight(pieces[piece].from, pieces[piece].to);
    p.ends = EndsOf(first.from, first.to, last.from, last.to);
  }
  return parts;
}

bool TrackRuns::PartsJoin(const std::vector<Piece> &pieces, const Part &a, const Part &b) const {
  const std::size_t held = pieces[a.endPiece - 1].from;
  for (std::size_t p : a.ends.tails)
    for (std::size_t q : b.ends.heads)
      if (Reaches(p, held, q)) return true;
  return false;
}

// Which of the parts are the receiver's (kStray): a part that lasts less
// than kLooseEndSeconds and that joins no part of the track. No aircraft
// was there: the receiver put the fixes of a minute at a place it can
// neither have come from nor gone on from to the track (ten fixes at 0/0
// before the first real fix, a stray last record, a log whose positions
// land at a new wrong place every minute, bursts of records each at its own
// place). The track is the parts that last longer and the short parts that
// join them; in a log of short parts only, the group of the heaviest part:
// after an hour on the ground a relaunch from the landing place joins the
// flight's minute before it, across the garbled minutes between. Short
// parts that reach each other across a longer part (fixes at 0/0 before and
// after the flight), or only each other, are not the track.
//
// The parts are taken in time order, and each is compared with the parts a
// join may come from, back to the nearest part before it that lasts longer:
// the kRecentParts before it and the last part of each of the kHeavyGroups
// heaviest groups of parts that join each other. A part that lasts longer
// is compared so with the short parts before it, and those after it with
// it; two parts that last longer are track either way.
std::vector<std::uint8_t> TrackRuns::Strays(const std::vector<Piece> &pieces, const std::vector<Part> &parts) const {
  const std::size_t count = parts.size();
  struct Group {
    std::size_t root = 0;
    std::uint64_t weight = 0;  // of its parts
    std::size_t latest = 0;    // its last part
  };
  std::vector<Group> group(count);
  for (std::size_t k = 0; k < count; ++k) group[k] = {k, parts[k].weight, k};
  auto root = [&](std::size_t k) {
    while (group[k].root != k) k = group[k].root = group[group[k].root].root;
    return k;
  };
  // Whether a fix of part a's last positions can reach one of part b's
  // first, b later: first the meridian's arc between their latitudes, which
  // rules out most garbled parts at the cost of a subtraction.
  auto joins = [&](std::size_t a, std::size_t b) {
    const Part &pa = parts[a], &pb = parts[b];
    return !OutOfReach(pa.ends.tailLo, pa.ends.tailHi, pb.ends.headLo, pb.ends.headHi, pb.headEnd - pa.held) &&
           PartsJoin(pieces, pa, pb);
  };
  // The part b joins the group of part a: one group, which b ends.
  auto join = [&](std::size_t a, std::size_t b) {
    const std::size_t ra = root(a), rb = root(b);
    if (ra == rb) return;
    group[rb].root = ra;
    group[ra].weight += group[rb].weight;
    group[ra].latest = b;
  };
  // The heaviest groups (their roots, heaviest first; of equal ones the one
  // found first) since the nearest part that lasts longer, and the first of
  // the parts before the one compared.
  std::vector<std::size_t> heavy;
  std::size_t recent = 0;
  for (std::size_t k = 0; k < count; ++k) {
    for (std::size_t other = recent; other < k; ++other)
      if (parts[k].isShort || parts[other].isShort)
        if (joins(other, k)) join(other, k);
    for (std::size_t r : heavy) {
      const std::size_t other = group[root(r)].latest;
      if (other < recent && (parts[k].isShort || parts[other].isShort) && joins(other, k)) join(other, k);
    }
    const std::size_t rk = root(k);
    if (!parts[k].isShort) {
      recent = k;
      heavy.assign(1, rk);
      continue;
    }
    if (k + 1 - recent > kRecentParts) recent = k + 1 - kRecentParts;
    // The groups as they are now joined, each once, heaviest first; of
    // equal groups the one found first stays: the minute of the track
    // before a hundred garbled minutes that weigh as much. A group that
    // holds one position is none of them: a record at its own place, a
    // receiver's stale position, which hours later lie within reach of the
    // track by chance.
    std::size_t groups = 0;
    for (std::size_t r : heavy)
      if (root(r) != rk) heavy[groups++] = root(r);
    heavy.resize(groups);
    if (group[rk].weight > 1) {
      auto at = heavy.begin();
      while (at != heavy.end() && group[*at].weight >= group[rk].weight) ++at;
      heavy.insert(at, rk);
    }
    if (heavy.size() > kHeavyGroups) heavy.resize(kHeavyGroups);
  }
  std::vector<std::uint8_t> track(count, 0);
  bool anyLong = false;
  for (std::size_t k = 0; k < count; ++k)
    if (!parts[k].isShort) {
      track[root(k)] = 1;
      anyLong = true;
    }
  if (!anyLong) {
    // A log of short parts only: the track is the group of the heaviest
    // part; of equal parts the one of the heavier group, then the last (the
    // receiver settles: two fixes, then two 20 km away). The weight of a
    // single part decides first: a few of thousands of garbled records join
    // each other by chance into long chains.
    std::size_t heaviest = 0;
    for (std::size_t k = 0; k < count; ++k)
      if (std::pair{parts[k].weight, group[root(k)].weight} >=
          std::pair{parts[heaviest].weight, group[root(heaviest)].weight})
        heaviest = k;
    track[root(heaviest)] = 1;
  }
  std::vector<std::uint8_t> stray(count, 0);
  for (std::size_t k = 0; k < count; ++k)
    if (parts[k].isShort && !track[root(k)]) stray[k] = kStray;
  return stray;
}

// The first fix of part p at or after `time` (SIZE_MAX when it ended
// before), and the first fix of its piece, into *from.
std::size_t TrackRuns::FixFrom(const std::vector<Piece> &pieces, const Part &p, std::int64_t time, std::size_t *from) const {
  std::size_t found = SIZE_MAX;
  for (std::size_t piece = p.endPiece; piece-- > p.firstPiece;) {
    const Piece &c = pieces[piece];
    if (places_[c.to].time < time) break;
    std::size_t lo = c.from, hi = c.to;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (places_[mid].time < time)
        lo = mid + 1;
      else
        hi = mid;
    }
    found = lo;
    *from = c.from;
    if (lo > c.from) break;
  }
  return found;
}

// The last fix of part p at or before `time` (SIZE_MAX when it began after).
std::size_t TrackRuns::FixUntil(const std::vector<Piece> &pieces, const Part &p, std::int64_t time) const {
  std::size_t found = SIZE_MAX;
  for (std::size_t piece = p.firstPiece; piece < p.endPiece; ++piece) {
    const Piece &c = pieces[piece];
    if (places_[c.from].time > time) break;
    std::size_t lo = c.from, hi = c.to;
    while (lo < hi) {
      const std::size_t mid = hi - (hi - lo) / 2;
      if (places_[mid].time > time)
        hi = mid - 1;
      else
        lo = mid;
    }
    found = lo;
    if (lo < c.to) break;
  }
  return found;
}

// True when a fix of part p, before part k, reaches one of k's first
// positions: one of p's last positions, or its fix kReachSeconds before k
// (its first after that time). Along a stretch within reach from fix to
// fix, no later fix reaches what that one cannot.
bool TrackRuns::ComesFrom(const std::vector<Piece> &pieces, const Part &p, const Part &k) const {
  if (PartsJoin(pieces, p, k)) return true;
  std::size_t held = 0;
  const std::size_t from = FixFrom(pieces, p, k.start - kReachSeconds, &held);
  if (from != SIZE_MAX)
    for (std::size_t q : k.ends.heads)
      if (Reaches(from, held, q)) return true;
  return false;
}

// True when one of the last positions of part k reaches a fix of part n,
// after it: one of n's first positions, or its fix kReachSeconds after k
// (its last before that time).
bool TrackRuns::GoesOnTo(const std::vector<Piece> &pieces, const Part &k, const Part &n) const {
  if (PartsJoin(pieces, k, n)) return true;
  const std::size_t to = FixUntil(pieces, n, k.end + kReachSeconds);
  const std::size_t held = pieces[k.endPiece - 1].from;
  if (to != SIZE_MAX)
    for (std::size_t p : k.ends.tails)
      if (Reaches(p, held, to)) return true;
  return false;
}

// Takes out of `keep` the parts of the receiver's that last from
// kLooseEndSeconds up to kReceiverSeconds, or at an end that hold one place
// however long, and that no fix of the parts kept beside them reaches
// (ComesFrom, GoesOnTo): the receiver's last position of the day before or
// a cold start's first solutions for a minute or two, moving or held, at
// either end of the log when they last less than a tenth of the rest of it
// (from the next part kept on, or up to the one before); a minute or more
// of positions 500 km off between two stretches when they last less than
// each of them, the jump between the two a step that stays. The shortest go
// first, so that of two such parts side by side both go; a position held
// longer, at an end only, goes last. A step of the receiver's solution by
// some kilometres is reached within kReachSeconds, and both sides of it
// stay.
void TrackRuns::Unreached(const std::vector<Piece> &pieces, const std::vector<Part> &parts,
                          std::vector<std::uint8_t> &keep) const {
  const std::size_t count = parts.size();
  std::vector<std::size_t> before(count, SIZE_MAX), after(count, SIZE_MAX);
  std::size_t first = SIZE_MAX, last = SIZE_MAX;
  auto brief = [&](std::size_t k) { return parts[k].Lasts() >= kLooseEndSeconds && parts[k].Lasts() <= kReceiverSeconds; };
  // The parts kept that may be the receiver's, shortest first.
  std::vector<std::size_t> counts(kReceiverSeconds - kLooseEndSeconds + 2, 0);
  for (std::size_t k = 0; k < count; ++k) {
    if (!keep[k]) continue;
    before[k] = last;
    if (last != SIZE_MAX)
      after[last] = k;
    else
      first = k;
    last = k;
    if (brief(k)) ++counts[static_cast<std::size_t>(parts[k].Lasts() - kLooseEndSeconds) + 1];
  }
  if (first == last) return;
  for (std::size_t d = 1; d < counts.size(); ++d) counts[d] += counts[d - 1];
  std::vector<std::size_t> shortest(counts.back());
  for (std::size_t k = first; k != SIZE_MAX; k = after[k])
    if (brief(k)) shortest[counts[static_cast<std::size_t>(parts[k].Lasts() - kLooseEndSeconds)]++] = k;
  auto goes = [&](std::size_t k) {
    if (first == last || parts[k].Lasts() < kLooseEndSeconds) return false;
    if (!brief(k) && !((k == first || k == last) && parts[k].weight == 1)) return false;
    const std::size_t p = before[k], n = after[k];
    const std::int64_t lasts = parts[k].Lasts();
    if (p == SIZE_MAX) return kRestTimes * lasts < parts[last].end - parts[n].start && !GoesOnTo(pieces, parts[k], parts[n]);
    if (n == SIZE_MAX) return kRestTimes * lasts < parts[p].end - parts[first].start && !ComesFrom(pieces, parts[p], parts[k]);
    return lasts < parts[p].Lasts() && lasts < parts[n].Lasts() && !ComesFrom(pieces, parts[p], parts[k]) &&
           !GoesOnTo(pieces, parts[k], parts[n]);
  };
  auto drop = [&](std::size_t k) {
    keep[k] = 0;
    const std::size_t p = before[k], n = after[k];
    if (p != SIZE_MAX)
      after[p] = n;
    else
      first = n;
    if (n != SIZE_MAX)
      before[n] = p;
    else
      last = p;
  };
  for (std::size_t k : shortest)
    if (keep[k] && goes(k)) drop(k);
  // A part the shorter ones beside it left at an end.
  while (goes(first)) drop(first);
  while (goes(last)) drop(last);
}

std::vector<std::size_t> TrackRuns::Keep() {
  if (places_.empty()) return {};
  Runs();
  ways_.resize(runs_.size() - 1);
  for (std::size_t run = 0; run < ways_.size(); ++run) ToRun(run);
  return WithoutLooseEnds(Pieces());
}

// The state of one ReadIgcTrack run.
class IgcTrackReader {
 public:
  IgcTrackReader(IgcRecordParser &parser, ResultRecord &record, std::string &filePilotName,
                 geoline &track, ToolMessages &messages)
      : parser_(parser), record_(record), filePilotName_(filePilotName), track_(track),
        messages_(messages) {}

  // One line of the file, its line end removed or not. False once the file
  // has turned out to hold more fixes than the tool takes, or at the end of
  // its log.
  bool HandleLine(std::string_view rawLine) {
    std::string_view line = WithoutLineEnd(rawLine);
    char kind = line.empty() ? '\0' : line[0];
    // A log ends only where another begins, run into the file (two logs
    // joined into one, a logger that appends its next flight): after the
    // first valid fix, at an A record, or at a date record of another date
    // whose fixes do not go on from the log's (HandleLateDate, HandleFix).
    // While such a date record waits for the fix after it, a G record (the
    // end of a log's text) ends the log at it too. The track is the first
    // log's, and the next log's date never moves its fixes on by days.
    if (validFixRead_ && (kind == 'A' || (kind == 'G' && awaited_))) return EndLog();
    if (kind == 'L') return true;
    if (kind == 'G') {
      CheckGRecord(line);
      return true;
    }
    digestCrc_ = CrcUpdate(digestCrc_, line);
    if (kind == 'A' && line.find("Hollowmap") != std::string_view::npos) writtenByTool_ = true;
    if (kind == 'B' && !HandleFix(line)) return EndLog();
    if (kind == 'H') HandleHeader(line);
    return parsedFixes_ <= kMostFixes;
  }

  bool TooManyFixes() const { return !logEnded_ && parsedFixes_ > kMostFixes; }

  // Cleans the fixes read and puts those kept into the track, a run of
  // fixes within half a metre of each other with only its last fix.
  void Finish() {
    // A date record of another date that no fix followed: the headers after
    // it are no part of the log.
    if (awaited_) EndLog();
    const CleanFixes clean = CleanIgcFixes(raw_);
    std::optional<geopoint> pending;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < clean.kept.size(); ++k) {
      const std::int64_t time = clean.times[k];
      if (time < 0 || time > 0xFFFFFFFFLL) continue;
      const std::size_t at = clean.kept[k];
      geopoint fix(raw_[at].latitude, raw_[at].longitude);
      fix.valid = raw_[at].valid ? 1 : 0;
      fix.SetAltitudes(altitudes_[at].first, kUnitMetres, altitudes_[at].second);
      fix.time = static_cast<std::uint32_t>(time);
      fix.index = static_cast<int>(at);
      if (pending && DistanceKm(*pending, fix) > kStationaryKm) track_.AddPoint(std::make_shared<geopoint>(*pending));
      const DateTime t = SplitSeconds1990(fix.time);
      const std::string hhmm = PadInt(t.hour, 2) + ":" + PadInt(t.minute, 2);
      if (kept++ == 0)
        firstFix_ = hhmm;
      else
        lastFix_ = hhmm;
      if (fix.altitude > -500 && fix.altitude < 10000 && fix.altitude != 0) ++altitudeCount_;
      pending = std::move(fix);
    }
    if (pending) track_.AddPoint(std::make_shared<geopoint>(*pending));
    if (altitudeCount_ > static_cast<long>(track_.size() / 4)) record_.hasAltitude = 1;
    record_.timeText = firstFix_ + " - " + lastFix_;
  }

  int GState() const { return gState_; }

 private:
  // A fix is kept for the cleaning at the end: which fixes belong to the
  // flight shows only with the fixes around them. False when the fix shows
  // that the date header of another date before it began another log: it
  // does not go on from the log's fixes within kDatePauseSeconds of the
  // log's clock, and, read on that date, it does not lie where that clock
  // puts it ("B235959" on the log's day, "HFDTE" of the next, "B000000":
  // one second on, where the clock puts it; a log of the next day from
  // 10:00 after one that ended at 15:00: a day later than the clock's
  // 10:00, and 5 hours before the log's last fix).
  bool HandleFix(std::string_view line) {
    std::optional<geopoint> fix = parser_.ParseBRecord(line);
    if (!fix) return true;
    if (awaited_) {
      const FlightDate day = awaited_->date;
      const std::int64_t onDay = static_cast<std::int64_t>(fix->time) + day.Seconds() - LogDate().Seconds();
      const std::int64_t step = clock_.Step(fix->time);
      const bool goesOn = step > 0 && step <= kDatePauseSeconds;
      if (day != LogDate() && !goesOn && onDay != clock_.At(fix->time)) return false;
      awaited_.reset();
    }
    ++parsedFixes_;
    if (validFixRead_ || fix->valid == 1) clock_.Add(fix->time);
    validFixRead_ = validFixRead_ || fix->valid == 1;
    raw_.push_back({fix->latitude, fix->longitude, fix->time, fix->valid == 1});
    altitudes_.emplace_back(fix->altitude, fix->secondAltitude);
    return true;
  }

  // A flight date as a date header writes it.
  struct FlightDate {
    int day = 1, month = 1, year = 1990;
    bool operator==(const FlightDate &) const = default;
    // Seconds since 1990 of its midnight.
    std::int64_t Seconds() const { return SecondsSince1990(year, month, day, 0, 0, 0); }
  };

  FlightDate LogDate() const { return {parser_.day, parser_.month, parser_.year}; }

  // "310503" or "050624,01": day, month, two-digit year (20YY). Nothing for
  // a value that is not six digits of a real day: such a header would stamp
  // every fix with a nonsense time.
  static std::optional<FlightDate> ReadDate(std::string_view value) {
    if (value.size() < 6 || !AllDigits(value.substr(0, 6))) return std::nullopt;
    const FlightDate date{static_cast<int>(FieldInt(value.substr(0, 2))), static_cast<int>(FieldInt(value.substr(2, 2))),
                          2000 + static_cast<int>(FieldInt(value.substr(4, 2)))};
    if (date.day < 1 || date.day > 31 || date.month < 1 || date.month > 12) return std::nullopt;
    return date;
  }

  // A date header after the first valid fix. The first of a log without
  // one dates the log wherever it stands, and the fixes before it move to
  // that day. One of the log's date is part of the log. One of another date
  // waits for the fix after it (HandleFix): until then the headers read are
  // kept apart, and of several such headers the last gives the date that
  // fix is read on.
  void HandleLateDate(std::string_view value) {
    const std::optional<FlightDate> date = ReadDate(value);
    if (!date) return;
    if (!dated_) {
      const std::int64_t shift = date->Seconds() - LogDate().Seconds();
      for (RawFix &fix : raw_) fix.time = static_cast<std::uint32_t>(fix.time + shift);
      clock_.Shift(shift);
      SetDate(*date, value);
      return;
    }
    if (awaited_)
      awaited_->date = *date;
    else if (*date != LogDate())
      awaited_ = AwaitedDate{*date, {record_.startPlace, record_.birthday, record_.name, record_.firstName, filePilotName_}};
  }

  // The end of the log: nothing after the line read now is read, and the
  // headers read since a date record of another date are not the log's.
  bool EndLog() {
    if (awaited_) {
      const HeaderFields &kept = awaited_->header;
      record_.startPlace = kept.startPlace;
      record_.birthday = kept.birthday;
      record_.name = kept.name;
      record_.firstName = kept.firstName;
      filePilotName_ = kept.pilot;
      awaited_.reset();
    }
    logEnded_ = true;
    return false;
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
      const std::string value = HeaderValue(line, colon != std::string::npos ? colon : 5);
      if (validFixRead_) {
        HandleLateDate(value);
      } else if (const std::optional<FlightDate> date = ReadDate(value)) {
        SetDate(*date, value);
      }
    } else if (StartsWith(kind, "PLT")) {
      if (colon != std::string::npos) HandlePilot(SingleByteToUtf8(HeaderValue(line, colon)));
    } else if (StartsWith(kind, "DOB")) {
      if (colon != std::string::npos) record_.birthday = SingleByteToUtf8(HeaderValue(line, colon));
    }
  }

  // The flight date the fixes are stamped with from now on, and the
  // record's, as `value` writes it.
  void SetDate(const FlightDate &date, std::string_view value) {
    record_.dateText = std::string(value.substr(0, 2)) + "." + std::string(value.substr(2, 2)) + ".20" +
                       std::string(value.substr(4, 2));
    record_.flightYear = parser_.year = date.year;
    record_.flightMonth = parser_.month = date.month;
    record_.flightDay = parser_.day = date.day;
    dated_ = true;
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
  std::vector<RawFix> raw_;                             // every fix of the B records, in file order
  std::vector<std::pair<double, double>> altitudes_;    // their GPS and pressure altitudes
  std::size_t parsedFixes_ = 0;
  bool validFixRead_ = false;  // the fixes before the first valid one are no part of the track
  bool logEnded_ = false;      // the lines from another log's first on are not read
  bool dated_ = false;         // a date header gave the flight date
  LogClock clock_;  // the times of the fixes, seconds since 1990
  // The header fields a second log's headers would change.
  struct HeaderFields {
    std::string startPlace, birthday, name, firstName, pilot;
  };
  // A date header of another date after the first valid fix, waiting for
  // the fix after it, and the header fields as they were at it.
  struct AwaitedDate {
    FlightDate date;
    HeaderFields header;
  };
  std::optional<AwaitedDate> awaited_;
  long altitudeCount_ = 0;
  std::string firstFix_, lastFix_;
};

}  // namespace

CleanFixes CleanIgcFixes(const std::vector<RawFix> &fixes) {
  CleanFixes clean;
  std::size_t first = 0;
  while (first < fixes.size() && !fixes[first].valid) ++first;
  if (first == fixes.size()) return clean;
  const std::vector<std::int64_t> continued = ContinuedTimes(fixes, first);
  const std::vector<std::size_t> rising = RisingTimes(continued);
  std::vector<Place> places;
  places.reserve(rising.size());
  for (std::size_t at : rising) places.push_back({fixes[first + at].latitude, fixes[first + at].longitude, continued[at]});
  for (std::size_t at : TrackRuns(places).Keep()) {
    clean.kept.push_back(first + rising[at]);
    clean.times.push_back(places[at].time);
  }
  return clean;
}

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
  // The validity: "A" with GPS, "V" without; any other letter is a record
  // whose fields slipped or were garbled, and no fix.
  if (line[24] != 'A' && line[24] != 'V') return std::nullopt;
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
    MessageBox box = Box("IGC Datei %s kann nicht geöffnet werden!", "Fehler !", MessageIcon::Error, false, path);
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

