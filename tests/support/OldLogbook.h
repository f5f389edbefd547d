// Fixtures of the previous generation's log book: its eight dBase tables
// with the fields the converter copies, written by the test-side DbfWriter.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DbfWriter.h"

namespace qbtest {

// The old log book's tables in the order the converter creates them:
// QBFLIGHT, QBPOINT, QBCNTRY, QBPLACE, QBPILOT, QBGLIDER, QBGLTYPE, QBPOLAR.
const std::vector<std::string> &OldLogbookTables();

// The dBase fields of one of them (whole numbers N(11,0) or N(6,0), texts
// C(n), reals N/F with decimals, logicals L, memo texts M, binary values B).
// Throws std::invalid_argument for another name.
std::vector<DbfFieldSpec> OldLogbookFields(const std::string &table);

// An old log book: one writer per table, all eight present and empty at first.
class OldLogbook {
 public:
  OldLogbook();

  DbfWriter &Table(const std::string &name);
  const DbfWriter &Table(const std::string &name) const;

  // Writes "<TABLE>.DBF" (and ".DBT") for every table into folder; with
  // lowerCase the names are "<table>.dbf" and "<table>.dbt".
  void Write(const std::filesystem::path &folder, bool lowerCase = false) const;

 private:
  std::map<std::string, DbfWriter> tables_;
};

// A small log book with rows in every table: texts with accented letters,
// memo texts (one running over several blocks) and binary values holding
// 0x00 and 0x1A, deleted records in several tables, and two fields that
// cannot be copied: FLAMAX "1#3" of flight 3 and a PADATA pointer of polar 2
// past the end of the memo file.
OldLogbook SampleOldLogbook();

// Adds `count` flights numbered from 101 on (1 km, 1 minute longer each),
// each with a track of `trackBytes` bytes that do not compress: a log book
// whose conversion takes time and room.
void AddFlights(OldLogbook &book, int count, std::size_t trackBytes);

}  // namespace qbtest
