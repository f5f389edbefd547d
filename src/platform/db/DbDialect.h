// The one place where the log book's SQL texts meet the engine. The
// program writes its statements in its historical dialect:
//   "select top 1,1 flExtData from qbFlight"
//   "ALTER TABLE qbFlight ADD (flExtData BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1)"
//   "CREATE INDEX IXNR ON QBPLACE (PLNR)"
// and TranslateSql turns them into what the engine runs. Column types are
// stored as declared ("CHAR(12)", "BLOB ZLIB1") and read back with
// ParseColumnType, which is how the layer knows which columns it compresses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace db {

// The kinds of column the log book uses; Variant is any other declared type,
// whose values pass unchanged.
enum class FieldType { Integer, SmallInt, String, Float, Boolean, Memo, Blob, Variant };

struct ColumnType {
  FieldType type = FieldType::Variant;
  int size = 0;             // characters of CHAR(n); 0: no limit
  bool compressed = false;  // stored with CompressValue
  int level = 1;            // zlib level used when writing
};

// Reads a stored declared type: "INTEGER", "SMALLINT", "CHAR(8) ...",
// "FLOAT", "BOOLEAN", "MEMO TEXT ZLIB1", "BLOB ZLIB1", "BLOB". Words the
// layer does not know give Variant.
ColumnType ParseColumnType(std::string_view declared);

// True for a name of letters, digits and "_" that starts with a letter or
// "_" and is at most 128 characters long: the only names the layer puts into
// a statement.
bool IsPlainIdentifier(std::string_view name);

// The name in double quotes for a statement. Throws EDatabaseError for a name
// that is not plain, so no outside text can change a statement.
std::string QuoteIdentifier(std::string_view name);

// Names compared as the engine compares them: ASCII letters without regard
// to case.
bool SameName(std::string_view a, std::string_view b);

// The stored name of index `index` of table `table` ("QBPLACE_IXNR"): the
// engine's index names are global, the log book's are per table.
std::string StoredIndexName(std::string_view table, std::string_view index);

// One statement of the historical dialect as the engine's statements (an
// ALTER TABLE that adds several columns gives one statement per column).
// Translated: "SELECT TOP n[,first]" (first counts from 1) to LIMIT/OFFSET;
// "ALTER TABLE t ADD (defs)" to ADD COLUMN; the compression clause
// "BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE d" to the type word
// "ZLIBd" (and "BLOBCOMPRESSIONALGORITHM NONE" to nothing); the type MEMO to
// "MEMO TEXT" (so a memo keeps its text); "CREATE INDEX name ON table" to the
// stored index name. Texts inside quotes and comments are never touched;
// everything else passes unchanged.
std::vector<std::string> TranslateSql(std::string_view sql);

}  // namespace db
