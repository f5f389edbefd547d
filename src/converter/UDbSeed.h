// The rows a new log book ships with: the glider types a pilot picks from
// and the countries. Their names (and the glider types' abbreviations) are
// language placeholders, so that they read in the program's language; the
// countries' abbreviations are their ISO 3166 codes.
#pragma once

#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"

// One seeded row: its number, its name and its abbreviation as stored.
struct seedRowT {
  int number;
  const char *name;
  const char *abbr;
};

// The glider types (hang glider, rigid wing, paraglider, tandem
// paraglider) and the countries, numbered from 1 in this order.
const std::vector<seedRowT> &SeedGliderTypes();
const std::vector<seedRowT> &SeedCountries();

// Inserts the seeded glider types and countries into the tables of
// `database` in one transaction, with the version mark 2. Throws
// db::EDatabaseError (nothing is then inserted).
void AddSeedRows(db::Database &database);

// CreateEmptyLogBook (converter/UDbTables.h) with the seeded rows: the log
// book that a first start copies into the user's data folder. Written as
// CreateEmptyLogBook writes: a failure leaves no half-made file. Throws
// db::EDatabaseError.
void CreateSeedLogBook(const std::string &file);
