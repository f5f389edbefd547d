/*
 * Describes the eight log book tables as data and turns them into SQL. LogBookTableDefs holds each
 * table's columns and indexes. CreateTableFromDef writes one CREATE TABLE from a definition, then
 * one CREATE INDEX per index, and the per-table creators find their definition by name through
 * Def. CreateLogBookTables drops and recreates every table in definition order. CreateEmptyLogBook
 * builds a whole file at a working path in this order: tables on a bare connection, one open
 * through LogBookDbT, then the optional fill, and only then Commit puts the file in place.
 */
#include "converter/UDbTables.h"

#include "converter/UDbConv.h"
#include "logbook/LogBookDb.h"
#include "platform/db/DbCollation.h"
#include "util/UFileReplace.h"

#include <stdexcept>
#include <system_error>

namespace {

// Memo and blob columns differ only in the leading type word; both end with kCompressedClause, so
// a memo column's type reads "MEMO BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1".
const std::string kMemo = std::string("MEMO ") + kCompressedClause;
const std::string kBlob = std::string("BLOB ") + kCompressedClause;
// Take-off and recording times are texts "h:mm:ss" without a leading zero;
// they sort by time of day ("9:05:00" before "14:00:00").
const std::string kTime = std::string("CHAR(8) COLLATE ") + db::kTimeOfDayCollation;

// Looks the definition up by exact name. A name missing from the list throws std::logic_error,
// which the EDatabaseError handlers in this file do not catch.
const TableDefT &Def(const char *name) {
  for (const auto &d : LogBookTableDefs())
    if (d.name == name) return d;
  throw std::logic_error(std::string("no table definition ") + name);
}

}  // namespace

const std::vector<TableDefT> &LogBookTableDefs() {
  // Built on the first call and returned by reference afterwards. Its order is the order
  // CreateLogBookTables creates the tables in.
  static const std::vector<TableDefT> defs = {
      {"QBFLIGHT",
       {{"FLNR", "INTEGER"},     {"FLNUM", "INTEGER"},    {"FLDATE", "CHAR(10)"},  {"FLSTIME", kTime},
        {"FLTIME", "INTEGER"},   {"FLRSTART", kTime},     {"FLRTIME", kTime},      {"FLAMAX", "SMALLINT"},
        {"FLAGAIN", "SMALLINT"}, {"FLADIFF", "SMALLINT"}, {"FLVMIN", "SMALLINT"},  {"FLVMAX", "SMALLINT"},
        {"FLDIST", "INTEGER"},   {"FLINST", "INTEGER"},   {"FLPINR", "INTEGER"},   {"FLGLNR", "INTEGER"},
        {"FLSPLNR", "INTEGER"},  {"FLLPLNR", "INTEGER"},  {"FLTANR", "INTEGER"},   {"FLTAFACT", "SMALLINT"},
        {"FLMEMO", kMemo},       {"FLDATA", kBlob},       {"FLVERS", "SMALLINT"},  {"FLTASUCC", "SMALLINT"}},
       {{"IXNR", "FLNR"}, {"IXNR2", "FLNUM"}, {"IXDATE", "FLDATE"}, {"IXTIME", "FLTIME"}, {"IXDIST", "FLDIST"},
        {"IXALTI", "FLAGAIN"}}},
      {"QBPOINT",
       {{"POKEY", "CHAR(12)"}, {"POPLNR", "INTEGER"}, {"POTYPE", "SMALLINT"}, {"POLONGI", "FLOAT"},
        {"POLATI", "FLOAT"}},
       {{"IXNAME", "POKEY"}}},
      {"QBCNTRY",
       {{"CNNR", "INTEGER"}, {"CNNAME", "CHAR(50)"}, {"CNABBR", "CHAR(5)"}, {"CNVERS", "SMALLINT"}},
       {{"IXNR", "CNNR"}, {"IXNAME", "CNNAME"}}},
      {"QBPLACE",
       {{"PLNR", "INTEGER"}, {"PLNAME", "CHAR(50)"}, {"PLCNNR", "INTEGER"}, {"PLELEV", "INTEGER"},
        {"PLLONGI", "FLOAT"}, {"PLLATI", "FLOAT"}, {"PLSTART", "BOOLEAN"}, {"PLLAND", "BOOLEAN"},
        {"PLDATA", kMemo}, {"PLVERS", "SMALLINT"}},
       {{"IXNR", "PLNR"}, {"IXNAME", "PLNAME"}, {"IXNR2", "PLCNNR"}, {"IXALTI", "PLELEV"},
        {"IXLONGI", "PLLONGI"}, {"IXLATI", "PLLATI"}}},
      {"QBPILOT",
       {{"PINR", "INTEGER"}, {"PILNAME", "CHAR(25)"}, {"PIFNAME", "CHAR(25)"}, {"PILICNR", "CHAR(25)"},
        {"PIVERS", "SMALLINT"}},
       {{"IXNR", "PINR"}, {"IXNAME", "PILNAME"}, {"IXNAME2", "PIFNAME"}}},
      {"QBGLIDER",
       {{"GLNR", "INTEGER"}, {"GLNAME", "CHAR(50)"}, {"GLGTNR", "INTEGER"}, {"GLVERS", "SMALLINT"}},
       {{"IXNR", "GLNR"}, {"IXNAME", "GLNAME"}, {"IXNR2", "GLGTNR"}}},
      {"QBGLTYPE",
       {{"GTNR", "INTEGER"}, {"GTNAME", "CHAR(50)"}, {"GTABBR", "CHAR(10)"}, {"GTVERS", "SMALLINT"}},
       {{"IXNR", "GTNR"}, {"IXNAME", "GTNAME"}}},
      {"QBPOLAR",
       {{"PANR", "INTEGER"},   {"PANAME", "CHAR(50)"}, {"PAMEMO", kMemo},      {"PASTAT", "INTEGER"},
        {"PADATA", kBlob},     {"PAVMIN", "FLOAT"},    {"PAVMAX", "FLOAT"},    {"PAVTRIM", "FLOAT"},
        {"PASMIN", "FLOAT"},   {"PAVOPT1", "FLOAT"},   {"PAVOPT2", "FLOAT"},   {"PASOPT1", "FLOAT"},
        {"PASOPT2", "FLOAT"},  {"PAROPT1", "FLOAT"},   {"PAROPT2", "FLOAT"},   {"PAVERS", "SMALLINT"}},
       {{"IXNR", "PANR"}, {"IXNAME", "PANAME"}}},
  };
  return defs;
}

bool DropTable(db::Database &database, const std::string &tableName) {
  // A name rejected by IsPlainIdentifier is never sent, and the result is false as for a refused
  // drop; the name goes into the statement unquoted.
  if (!db::IsPlainIdentifier(tableName)) return false;
  try {
    database.Execute("DROP TABLE " + tableName);
    return true;
  } catch (const db::EDatabaseError &) {
    return false;
  }
}

void CreateIndex(db::Database &database, const std::string &tableName, const std::string &indexName,
                 const std::string &columns) {
  try {
    // Every name goes through the identifier check before it reaches the text.
    std::string cols;
    size_t start = 0;
    // Splits on commas and trims spaces from each piece. "FLNR, FLNUM" gives the quoted FLNR and
    // FLNUM joined by ", ". After the last piece, start passes the size and the loop stops.
    while (start <= columns.size()) {
      size_t end = columns.find(',', start);
      if (end == std::string::npos) end = columns.size();
      std::string one = columns.substr(start, end - start);
      one.erase(0, one.find_first_not_of(' '));
      one.erase(one.find_last_not_of(' ') + 1);
      cols += (cols.empty() ? "" : ", ") + db::QuoteIdentifier(one);
      start = end + 1;
    }
    // Any db::EDatabaseError, from quoting a name or from the statement, ends up in the handler
    // below, and no index is made.
    database.Execute("CREATE INDEX " + db::QuoteIdentifier(indexName) + " ON " +
                     db::QuoteIdentifier(SqlTableName(tableName)) + " (" + cols + ")");
  } catch (const db::EDatabaseError &) {
    // An index that exists already or names a missing column is left as it is.
  }
}

void CreateTableFromDef(db::Database &database, const TableDefT &def, const std::string &tableName,
                        bool indexesOnly) {
  if (!indexesOnly) {
    // Only the table name is quoted. Column names and types go in as the definition spells them,
    // one per line with a comma after every column but the last.
    std::string sql = "CREATE TABLE " + db::QuoteIdentifier(SqlTableName(tableName)) + " (\n";
    for (size_t i = 0; i < def.columns.size(); ++i)
      sql += "  " + def.columns[i].name + " " + def.columns[i].type + (i + 1 < def.columns.size() ? ",\n" : "\n");
    sql += ")";
    database.Execute(sql);
  }
  // Indexes are made in both modes, so indexesOnly true adds just the indexes to a table that
  // already exists.
  for (const auto &ix : def.indexes) CreateIndex(database, tableName, ix.name, ix.columns);
}

// Each creator fixes the columns but takes the caller's table name, so the same layout can go into
// a table of another name.
void CreateFlightTable(db::Database &d, const std::string &t, bool i) { CreateTableFromDef(d, Def("QBFLIGHT"), t, i); }
void CreatePointTable(db::Database &d, const std::string &t, bool i) { CreateTableFromDef(d, Def("QBPOINT"), t, i); }
void CreatePlaceTable(db::Database &d, const std::string &t, bool i) { CreateTableFromDef(d, Def("QBPLACE"), t, i); }
void CreateCountryTable(db::Database &d, const std::string &t, bool i) { CreateTableFromDef(d, Def("QBCNTRY"), t, i); }
void CreatePilotTable(db::Database &d, const std::string &t, bool i) { CreateTableFromDef(d, Def("QBPILOT"), t, i); }
void CreateGliderTable(db::Database &d, const std::string &t, bool i) { CreateTableFromDef(d, Def("QBGLIDER"), t, i); }
void CreateGliderTypeTable(db::Database &d, const std::string &t, bool i) {
  CreateTableFromDef(d, Def("QBGLTYPE"), t, i);
}
void CreatePolarTable(db::Database &d, const std::string &t, bool i) { CreateTableFromDef(d, Def("QBPOLAR"), t, i); }

void CreateLogBookTables(db::Database &database) {
  for (const auto &def : LogBookTableDefs()) {
    // The result is ignored: on a new file there is nothing to drop, and a leftover table of the
    // same name is removed so that CREATE TABLE does not fail.
    DropTable(database, def.name);
    CreateTableFromDef(database, def, def.name, false);
  }
}

void CreateEmptyLogBook(const std::string &file, const std::function<void(db::Database &)> &fill) {
  try {
    // Every write goes to the working path. The target is replaced only by Commit.
    FileReplacerCT work(file);
    const std::string made = work.WorkingPath();
    {
      db::Database database;
      database.SetFileName(made);
      database.CreateDatabaseFile();
      database.Connect();
      CreateLogBookTables(database);
    }
    {
      // Opening through LogBookDbT adds what the main program adds on open, the extra-data column
      // and reserved rows, before any fill.
      LogBookDbT logBook;
      logBook.OpenDatabase(made);
      logBook.OpenTables();
    }
    // The fill gets a connection of its own on the finished tables.
    if (fill) {
      db::Database database;
      database.SetFileName(made);
      database.Connect();
      fill(database);
    }
    // Reached only when every step above returned; an exception skips it, so the target keeps its
    // old content.
    work.Commit();
  } catch (const std::system_error &e) {
    throw db::EDatabaseError("The log book '" + file + "' could not be written: " + e.what() + ".");
  }
}
