// The log book's eight tables and their indexes, as the converter creates
// them in a new file (and as the build makes the seed log book). The main
// program never creates a table; it adds the flight table's extra-data
// column itself when it opens a file made here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"

// One column: its name and its type in the program's SQL dialect.
struct ColumnDefT {
  std::string name;
  std::string type;
};

// One index over one column; index names repeat from table to table.
struct IndexDefT {
  std::string name;
  std::string columns;
};

struct TableDefT {
  std::string name;  // "QBFLIGHT"
  std::vector<ColumnDefT> columns;
  std::vector<IndexDefT> indexes;
};

// The type clause of every memo and blob column: zlib at level 1.
inline constexpr const char *kCompressedClause = "BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1";

// The eight tables in the order the converter creates them: QBFLIGHT,
// QBPOINT, QBCNTRY, QBPLACE, QBPILOT, QBGLIDER, QBGLTYPE, QBPOLAR.
const std::vector<TableDefT> &LogBookTableDefs();

// Executes "DROP TABLE <name>"; false when the engine refuses it (no such
// table, or a name the engine cannot take).
bool DropTable(db::Database &database, const std::string &tableName);

// Executes "CREATE INDEX <index> ON <table> (<columns>)"; an engine error
// (the index exists already, no such column) is ignored.
void CreateIndex(db::Database &database, const std::string &tableName, const std::string &indexName,
                 const std::string &columns);

// The creators: unless indexesOnly, "CREATE TABLE <tableName> (...)" with
// the table's columns in order (an engine error propagates: the table
// exists, or the name is not a plain name); then each index through
// CreateIndex.
void CreateFlightTable(db::Database &database, const std::string &tableName, bool indexesOnly);
void CreatePointTable(db::Database &database, const std::string &tableName, bool indexesOnly);
void CreatePlaceTable(db::Database &database, const std::string &tableName, bool indexesOnly);
void CreateCountryTable(db::Database &database, const std::string &tableName, bool indexesOnly);
void CreatePilotTable(db::Database &database, const std::string &tableName, bool indexesOnly);
void CreateGliderTable(db::Database &database, const std::string &tableName, bool indexesOnly);
void CreateGliderTypeTable(db::Database &database, const std::string &tableName, bool indexesOnly);
void CreatePolarTable(db::Database &database, const std::string &tableName, bool indexesOnly);

// The same for any definition (the creators above call it with theirs).
void CreateTableFromDef(db::Database &database, const TableDefT &def, const std::string &tableName,
                        bool indexesOnly);

// Drops and creates all eight tables with their indexes, in the order above.
void CreateLogBookTables(db::Database &database);

// Makes a complete empty log book at `file`: all tables and indexes, opened
// once as the main program opens it (so the flight table has its extra-data
// column and the reserved rows exist), then handed to `fill`, when given,
// for rows of its own. Written into a working file beside `file` that then
// takes its place (util/UFileReplace.h): a failure leaves no half-made file
// and an existing `file` as it was; a named pipe, device or socket under
// the name is refused. Throws db::EDatabaseError.
void CreateEmptyLogBook(const std::string &file, const std::function<void(db::Database &)> &fill = {});
