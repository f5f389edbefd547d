// The import of tab-separated text into the place, country, pilot and
// glider tables, and the find-or-create routines for places and pilots
// that every import of the log book uses (the tab import and the import of
// the previous generation's flights).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "logbook/LogBookDb.h"
#include "logbook/QBDbaseModel.h"
#include "logbook/UDbLib.h"
#include "util/UOperation.h"
#include "util/UParseError.h"

// A record of an import that holds a value the log book cannot keep: a
// text with a NUL byte, a position outside -180..180 / -90..90 or in no
// form the import reads, an elevation beyond the 32-bit field, a record
// number outside 1 to 2147483647. what() names the value. The tab import
// refuses the file at that line (EParseError), the flight import passes
// the file over.
class EImportRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A line of a tab-separated file that the import refuses (EImportRefused):
// Source, Line, RawLine and Reason as EParseError keeps them; what() is the
// message to the user in the loaded language, with the line as a user reads
// it (EParseError::Shown).
class ETabImportRefused : public EParseError {
 public:
  ETabImportRefused(const std::string &file, std::size_t line, std::string_view rawLine, const std::string &reason);
  const char *what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// What one import command shares between its files and rows.
struct dbImportContextT {
  explicit dbImportContextT(LogBookDbT &lb) : logBook(lb) {}
  LogBookDbT &logBook;
  // Set by every row inserted or changed.
  bool changed = false;
  // The running place number of the place rows.
  int placeNr = 0;
  // While the tab import's transaction runs (places are only added): new
  // places take their numbers from one reading of the place numbers, made
  // when a new place first needs one, rather than from a walk each.
  bool keepPlaceNumbers = false;
  std::optional<freeNumbersT> placeNumbers;
  // The previous place row's country abbreviation and its number.
  std::optional<std::string> prevCntryAbbr;
  int prevCntryNr = 0;
  // Switzerland's number in the log book (SwissCountryNr), once looked up.
  std::optional<int> swissCountryNr;
};

// The first column of every row of `sql` on the look-up query `q`, with
// `params` bound to its places; the query is closed again.
std::vector<long long> LookupNumbers(db::Query &q, const char *sql, std::vector<db::Value> params);

// The place of `name` (exact name), made or completed:
// - an empty name gives 0 and changes nothing;
// - a stored place of that name is the same place when the two positions
//   lie within 0.0004 degrees of each other (a stored 0 taken as the given
//   value), or, for a position not given (both 0), when the elevations
//   differ by at most 25 m: its empty or different values take the given
//   ones (elevation > 0, longitude and latitude other than 0), a given start
//   or landing flag is added, a place without country in the Swiss grid's
//   area gets Switzerland (SwissCountryNr: the log book's country "CH");
// - a stored place of that name elsewhere: the search is repeated with "$"
//   after the name (a second place "Name$", a third "Name$$"), while the
//   name is shorter than 49 characters; then that place is the result;
// - none: a new place numbered `placeNr` when that number is free and not 0,
//   else the lowest free number; its country is `countryNr` when at least 1,
//   else Switzerland (SwissCountryNr) in the Swiss grid's area, else the
//   default country (DefaultCountryNr).
// `placeNr` becomes the number of a new place. Positions are stored rounded
// to 8 decimals. Returns the place's number. Throws EImportRefused, storing
// nothing, for a position that is no position (outside -180..180 or
// -90..90, not a number) or a negative `placeNr`; db::EDatabaseError.
int FindOrCreatePlace(int &placeNr, const std::string &name, int elevation, double longitude, double latitude,
                      bool start, bool land, int countryNr, const std::string &memo, dbImportContextT &ctx);

// The pilot of last name `lastName` and first name `firstName` (the two the
// other way round when exactly one pilot has them so), else a new pilot
// with the lowest free number and `licenceNr`. 0 when both names are empty.
// Names are compared exactly and bound as values. Throws db::EDatabaseError.
int FindOrCreatePilot(const std::string &firstName, const std::string &lastName, const std::string &licenceNr,
                      dbImportContextT &ctx);

// A whole name split as the imports read it: the first blank-separated word
// is the first name and the rest the last name ("Jan van Dijk" -> "Jan",
// "van Dijk"); a single word is the last name, with an empty first name.
struct pilotNameT {
  std::string first, last;
};
pilotNameT SplitPilotName(const std::string &name);

// FindOrCreatePilot of a whole name (trimmed, split by SplitPilotName).
int FindOrCreatePilot(const std::string &name, const std::string &licenceNr, dbImportContextT &ctx);

// The longest piece of a line the import reads as one row, in characters.
constexpr size_t kTabLineChars = 2047;

// One row of a tab-separated file and the 1-based line it comes from.
struct tabTextRowT {
  std::string text;
  std::size_t line = 0;
};

// The rows of a file's bytes as the import reads them: cut at LF, CR
// removed, each line read as UTF-8 or, when it is not valid UTF-8, as code
// page 1252, and cut into pieces of at most kTabLineChars characters (never
// inside a character), each piece a row of its own with the line's number.
// A UTF-8 byte order mark at the start goes. Takes time in proportion to
// the bytes.
std::vector<tabTextRowT> TabTextRows(const std::string &bytes);

struct tabImportResultT {
  int rows = 0;             // data rows read (the header not counted)
  bool aborted = false;     // stopped by the user or refused
  bool missingColumns = false;
};

// The largest tab-separated file imported: a list of 100,000 places takes
// about 20 MB.
constexpr std::uint64_t kMaxTabTextBytes = std::uint64_t{64} << 20;

// Reads the tab-separated file into the table of `list` (places,
// countries, pilots or gliders; the header line names the columns by the
// fields' stored names, without regard to case). When a required column is
// missing, box 1407 shows under caption 1405 and nothing is imported. A
// value equal to its field's label counts as empty, so the labels line of
// an export imports nothing. The file is one transaction: an error rolls
// the whole file back; a cancelled `op` keeps the rows read so far.
// A row with a value the log book cannot hold (EImportRefused: a text with
// a NUL byte, a place number, country or glider number outside 1 to
// 2147483647, an elevation beyond 32 bits, a position the import cannot
// read or outside -180..180 / -90..90) stops the import with ETabImportRefused
// naming the file, the line and the value, and nothing of the file stays.
// The position is read in every form the export writes: UTM ("32T 396810
// 5166644"), Swiss grid kilometres, the three degree forms. Throws
// std::runtime_error naming the file and the reason when it cannot be read,
// is no regular file (a folder, FIFO or device is never opened) or holds
// more than kMaxTabTextBytes, and db::EDatabaseError from the engine. New
// places are numbered in n log n over the file.
tabImportResultT ImportTabText(const std::string &file, qbDbListT &list, dbImportContextT &ctx, OperationIntf &op);

// The readers of the previous generation's flight files by the file type
// of the import dialog (1 and 2 object-stream files, 3 flight texts, 4 text
// flight lists): a reader imports one file and returns false when the user
// aborted. Unregistered types import nothing and say so.
using legacyImportFnT = std::function<bool(const std::string &file, dbImportContextT &ctx, OperationIntf &op)>;
void SetLegacyImportReader(int fileType, legacyImportFnT reader);
const legacyImportFnT &LegacyImportReader(int fileType);
