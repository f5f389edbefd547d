// The log book connection: the database object "QBDB" with the table
// objects of the eight tables and the scratch look-up query, the open
// (which adds the flight table's extra-data column to files made by the
// converter), the reserved rows, and the store of a flight's point rows.
// The database window owns one of these for the whole run.
#pragma once

#include <exception>
#include <map>
#include <string>
#include <utility>

#include "app/QBLogBookTables.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"

// The key of a flight's point row: "%.5d%.7d" of the flight's record number
// and the point's time in seconds since the start of the recording
// ("000120003600" for flight 12 at 3600 s). Throws db::EDatabaseError for a
// flight number outside 0..99999 or a time outside 0..9999999 s, which the
// 12 characters cannot hold without colliding with another flight's keys.
std::string FlightPointKey(long long flightNr, long long time);

// The first and last key of all points of a flight (both included; the
// point at time 0 lies inside). Throws like FlightPointKey.
std::pair<std::string, std::string> FlightPointKeyRange(long long flightNr);

// The message of a failed open of the log book `file` in the program's
// language: text 1875 naming the file, and on the next line the reason
// (e.Failure()) as a sentence of the language module, with the system's
// reason where it has one; a damaged file is followed by what the user can
// do about it. The engine's own words are never part of it: a refusal the
// program has no sentence for is told with the engine's code. An error that
// is no failure of an open (OpenFailure::None) keeps its own message.
//   "The log book '/d/Quillbar.qbdb' cannot be opened.\nAnother program is using the file."
std::string LogBookOpenErrorText(const std::string &file, const db::EDatabaseError &e);

// The reason of LogBookOpenErrorText alone (its lines after the first), for
// a sentence of the caller's that names the log book and what failed
// ("The log book '…' was not packed."); the error's own message when it
// tells no reason (OpenFailure::None).
std::string LogBookFailureReason(const db::EDatabaseError &e);

// The message of a read or write of the open log book `file` that failed
// while the program works with it (a flight opened, stored or deleted, a
// list read), in the program's language: text 30321 naming the file, and
// on the next lines the reason as LogBookFailureReason tells it. Any other
// error keeps its message (ErrorTextOf).
//   "The log book '/d/Quillbar.qbdb' cannot be read or written.\nThe file is damaged; ..."
std::string LogBookErrorText(const std::string &file, const std::exception &e);

class LogBookDbT {
 public:
  LogBookDbT();
  ~LogBookDbT();
  LogBookDbT(const LogBookDbT &) = delete;
  LogBookDbT &operator=(const LogBookDbT &) = delete;

  // Opens `fileName` exclusively as "QBDB" (closing an open connection
  // first) and adds the column flExtData to the flight table when it is
  // missing, after a check of the whole file. Nothing is written to a file
  // that is no log book (no database, no flight table), that lacks another
  // of the tables OpenTables opens (kLogBookTables; NotALogBook with their
  // names as the Detail) or that the check finds damaged. Throws
  // db::EDatabaseError naming the file and the reason when it cannot be
  // opened, is no log book or is damaged, or when the column cannot be
  // added; the database is then not connected.
  void OpenDatabase(const std::string &fileName);

  // After OpenDatabase: opens the table objects of kLogBookTables
  // (app/QBLogBookTables.h) on their capital names with their indexes
  // (QBPOINT on IXNAME, the others on IXNR) and the filter "number > 0"
  // (on for every table but the point table), and makes sure the reserved
  // row 0 exists in places, countries, pilots, gliders, glider types and
  // polars. Throws db::EDatabaseError.
  void OpenTables();

  // Makes sure `table` holds the reserved row whose `numberField` is 0: a
  // key search for 0 on the current index with the filter off, a new row
  // when there is none. The filter flag is put back.
  void EnsureNullRow(db::Table &table, const std::string &numberField);

  // Stores one point row of a flight: the key (FlightPointKey of flightNr and
  // time; refused beyond its limits), POPLNR, POTYPE, POLONGI, POLATI.
  // A key search on IXNAME finds the row to change, else a row is added.
  // Inside one transaction the calls for a flight are counted per key: the
  // second call with the same time changes the second row of that key (or
  // adds one), so two waypoints at the same time stay two rows, in call
  // order, and storing the same points again changes them instead of adding
  // more. Outside a transaction each call changes the first row of its key.
  void StoreFlightPoint(int flightNr, int placeNr, int time, int kind, double longitude, double latitude);

  // Closes the tables, the query and the file.
  void Close();

  db::Database db{"QBDB"};
  db::Table tbFlight{db};
  db::Table tbPoint{db};
  db::Table tbPlace{db};
  db::Table tbCntry{db};
  db::Table tbPilot{db};
  db::Table tbGlider{db};
  db::Table tbGlType{db};
  db::Table tbPolar{db};
  // The scratch query other parts fill with their own statement.
  db::Query qrLookup{db};

 private:
  // The table object of `table`.
  db::Table &TableOf(logBookTableET table);

  // Calls of StoreFlightPoint per key in the current store.
  std::map<std::string, int> pointCalls_;
  int pointFlight_ = -1;
  unsigned long long pointSerial_ = 0;
};
