// The tables of the program's log book: the one list that the log book's
// open goes through (logbook/LogBookDb.h) and that the first start checks
// the empty log book it copies against (app/QBSetup.h). A file without one
// of them is no log book the program can work with.
#pragma once

#include <string>
#include <vector>

// Which table of the log book a row names.
enum class logBookTableET {
  ltPointEC,
  ltPlaceEC,
  ltCntryEC,
  ltPilotEC,
  ltGliderEC,
  ltGlTypeEC,
  ltFlightEC,
  ltPolarEC,
};

struct logBookTableT {
  logBookTableET table;
  const char *name;         // as the log book's open names it ("QBPLACE"); the file's case may differ
  const char *index;        // the index the table is opened on
  const char *numberField;  // the record number (the filter "number > 0"); nullptr: none
  bool reservedRow;         // the table holds the reserved row whose number is 0
};

// The flight table: a database without it is no log book at all.
inline constexpr const char kLogBookFlightTable[] = "QBFLIGHT";

// Every table of the log book, in the order its open opens them.
inline constexpr logBookTableT kLogBookTables[] = {
    {logBookTableET::ltPointEC, "QBPOINT", "IXNAME", nullptr, false},
    {logBookTableET::ltPlaceEC, "QBPLACE", "IXNR", "PLNR", true},
    {logBookTableET::ltCntryEC, "QBCNTRY", "IXNR", "CNNR", true},
    {logBookTableET::ltPilotEC, "QBPILOT", "IXNR", "PINR", true},
    {logBookTableET::ltGliderEC, "QBGLIDER", "IXNR", "GLNR", true},
    {logBookTableET::ltGlTypeEC, "QBGLTYPE", "IXNR", "GTNR", true},
    {logBookTableET::ltFlightEC, kLogBookFlightTable, "IXNR", "FLNR", false},
    {logBookTableET::ltPolarEC, "QBPOLAR", "IXNR", "PANR", true},
};

// The names of tables a file lacks as a message names them, in their order,
// joined by ", " ("QBPLACE, QBPOLAR").
inline std::string JoinedTableNames(const std::vector<std::string> &names) {
  std::string joined;
  for (const std::string &name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}
