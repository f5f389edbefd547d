// The log books without one of their tables that the first-start tests put
// in place of the seed's empty log book, or name as the user's log book.
#pragma once

#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"
#include "support/TestSupport.h"

namespace qbtest {

// Every table of a log book of the program, written out here rather than
// taken from the program's list: a table the program stops checking fails
// its row.
inline const std::vector<std::string> &EveryLogBookTable() {
  static const std::vector<std::string> tables{"QBPOINT",  "QBPLACE",  "QBCNTRY",  "QBPILOT",
                                               "QBGLIDER", "QBGLTYPE", "QBFLIGHT", "QBPOLAR"};
  return tables;
}

// The log book `bytes` with the tables `tables` dropped (their indexes
// with them), as a file holds it.
inline std::string LogBookWithout(const std::string &bytes, const std::vector<std::string> &tables) {
  TempDir dir;
  const std::filesystem::path file = dir / "book.qbdb";
  WriteFileBytes(file, bytes);
  {
    db::Database d;
    d.SetFileName(file);
    d.Connect();
    for (const std::string &table : tables) d.Execute("DROP TABLE " + table);
  }
  return ReadFileBytes(file);
}

// Why the first start does not copy a seed's log book without `table`, as
// the German or the English box ends its sentence.
inline std::string SeedWithoutTableReason(const std::string &table, bool english) {
  if (table == "QBFLIGHT")
    return english ? "the file is a database, but no log book of Quillbar (it holds no flight table)"
                   : "die Datei ist eine Datenbank, aber kein Flugbuch von Quillbar (sie enthält keine Flugtabelle)";
  return english ? "the file is a log book of Quillbar, but its table " + table + " is missing"
                 : "die Datei ist ein Flugbuch von Quillbar, aber ihm fehlt die Tabelle " + table;
}

}  // namespace qbtest
