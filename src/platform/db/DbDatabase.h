// The database object of the log book: one file of the embedded engine,
// opened exclusively, with SQL execution, schema look-ups, transactions,
// repair (integrity check and compaction) and copy. Tables and queries
// (DbTable.h, DbQuery.h) work through it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbDialect.h"
#include "platform/db/DbValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Database;
class DataSet;

// A column of a table as the file declares it.
struct ColumnInfo {
  std::string name;      // as stored ("FLNR")
  std::string declared;  // the declared type ("CHAR(12)", "BLOB ZLIB1")
  ColumnType type;
};

// An index of a table: its name as the program knows it ("IXNR"), the
// name stored in the file and its columns in order.
struct IndexInfo {
  std::string name;
  std::string storedName;
  std::vector<std::string> columns;
};

// What Repair found: intact when the integrity check reported nothing;
// `problems` are its findings before the repair, `remaining` those of a
// second check after it (empty when the repair mended everything).
struct RepairReport {
  bool intact = true;
  std::vector<std::string> problems;
  std::vector<std::string> remaining;
};

// A prepared engine statement of the layer (engine dialect, values bound by
// position from 1). Handed back to its database's cache when it goes.
class Statement {
 public:
  Statement(Statement &&other) noexcept;
  Statement &operator=(Statement &&) = delete;
  Statement(const Statement &) = delete;
  ~Statement();

  void Bind(int index, const Value &v);
  void BindAll(const std::vector<Value> &values);
  // True when a row is ready; false at the end. Throws EDatabaseError.
  bool Step();
  int ColumnCount() const;
  Value Column(int i) const;
  std::string ColumnName(int i) const;
  // The declared type of a result column taken straight from a table; empty
  // for expressions.
  std::string ColumnDeclType(int i) const;
  // Places for values: their count, and the name of place i (from 1) with
  // its ":" or "?", empty for a bare "?".
  int ParameterCount() const;
  std::string ParameterName(int i) const;
  // True when the statement changes nothing in the file.
  bool IsReadOnly() const;

 private:
  friend class Database;
  Statement(Database *db, sqlite3_stmt *stmt, std::string sql);
  Database *db_;
  sqlite3_stmt *stmt_;
  std::string sql_;
};

class Database {
 public:
  // `databaseName` is the alias tables and queries name ("QBDB"); it plays
  // no part in finding the file.
  explicit Database(std::string databaseName = {});
  ~Database();
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  const std::string &DatabaseName() const { return name_; }
  void SetDatabaseName(std::string name) { name_ = std::move(name); }
  const std::filesystem::path &FileName() const { return file_; }
  // Changing the file of a connected database disconnects it first.
  void SetFileName(std::filesystem::path file);
  // Exclusive (the default): the file is locked for this connection from
  // Connect to Disconnect; another connection or process cannot open it.
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool exclusive) { exclusive_ = exclusive; }

  // Creates an empty database file at FileName(). An existing database file
  // is kept as it is (its tables stay), an existing empty file becomes the
  // new database; any other existing file (a folder, a file that is no
  // database of the engine) is refused and left as it is. Throws
  // EDatabaseError.
  void CreateDatabaseFile();

  // Opens FileName(). Nothing is written before the file's type, size and
  // header show a database file. Throws EDatabaseError with a message for
  // the user naming the file and the reason when it is missing, is a folder,
  // is empty, cut or no database file, cannot be written, or is in use by
  // another program (EDatabaseInUse). Does nothing when already connected.
  // Exclusive: once it holds the lock, the file it holds must still be the
  // one at FileName() (device and i-node); a file that another program's
  // pack replaced while this one opened it is let go and the new one opened.
  void Connect();
  // Closes every open table and query of this database, rolls back an open
  // transaction and closes the file. Does nothing when not connected.
  void Disconnect();
  bool Connected() const { return handle_ != nullptr; }

  // Runs one statement of the program's dialect (see TranslateSql) with
  // `params` bound to its "?" places; returns the number of rows it changed.
  // Throws EDatabaseError (not connected, or the engine refused it).
  long long Execute(std::string_view sql, const std::vector<Value> &params = {});

  // The table's name as stored, found without regard to case; empty when
  // there is no such table.
  std::optional<std::string> StoredTableName(std::string_view table);
  // Columns of a table in their stored order; empty when there is no such table.
  std::vector<ColumnInfo> TableColumns(std::string_view table);
  // The index `index` of `table` (names without regard to case); empty when
  // the table has no such index.
  std::optional<IndexInfo> FindIndex(std::string_view table, std::string_view index);

  // The findings of the engine's quick check of the whole file (the pages
  // and rows, not whether indexes match their tables); empty when it found
  // nothing. Reads only. Throws EDatabaseError when not connected.
  std::vector<std::string> QuickCheckProblems();

  // Checks the whole file and compacts it; when the check finds damage, the
  // indexes are first made anew from the tables (compaction alone copies a
  // damaged index as it is) and the file is checked again. Open tables and
  // queries are closed first (compaction renumbers rows). Errors of the
  // repair throw EDatabaseError. Connects for the time of the call when not
  // connected.
  RepairReport Repair();

  // Writes a consistent copy of the file to `dest` (through a temporary
  // file beside it, so a failed copy leaves an old `dest` as it was; a
  // `dest` that is a symbolic link is followed, and the link stays).
  // Connects for the time of the call when not connected. Throws EDatabaseError.
  void CopyTo(const std::filesystem::path &dest);

  // Progress of a long engine task in percent (0..100); the answer false
  // asks the engine to stop.
  using ProgressFn = std::function<bool(int percent)>;

  // CopyTo in steps of pages, telling `progress` after each. False when
  // `progress` stopped it: `dest` is then as it was.
  bool CopyTo(const std::filesystem::path &dest, const ProgressFn &progress);

  // Checks the whole file and rebuilds it compacted: a compacted copy is
  // written beside the file, its indexes made anew from its tables when the
  // check found damage, checked, made durable and put in the file's place
  // (a rename), so a stop, an error or a killed process at any moment
  // leaves a file that opens with every row; until then nothing is written
  // into the file. The file stays locked from the start
  // until the copy has its place, and the copy is locked before it takes
  // it: no other program writes into the file that the copy replaces. A
  // file reached through a symbolic link is packed where the link points;
  // the link stays. Leaves the database disconnected. `stopped` is true
  // when `progress` stopped it (the file then is as it was). Throws
  // EDatabaseError: what the pack could not do (WhatCopyFailed), or the
  // failure of the file itself (a page that cannot be read:
  // OpenFailure::Damaged).
  RepairReport Compact(const ProgressFn &progress, bool &stopped);

  // Transactions nest: the outermost one is the engine's, inner ones are
  // save points. Throws EDatabaseError when not connected.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return depth_ > 0; }
  // Counts outermost transactions started on this object; a caller can tell
  // whether two calls ran in the same transaction.
  unsigned long long TransactionSerial() const { return serial_; }

  // Rows changed through this connection since Connect; tables use it to
  // notice changes made by other cursors or statements.
  long long TotalChanges() const;
  // The row number the engine gave the last inserted row.
  long long LastInsertRowId() const;

  // For the layer's tables and queries: a statement of the engine's own
  // dialect, reused from a cache when the same text ran before.
  Statement Prepare(const std::string &sql);

 private:
  friend class Statement;
  friend class DataSet;
  void Attach(DataSet *ds) { dataSets_.insert(ds); }
  void Detach(DataSet *ds) { dataSets_.erase(ds); }
  void CloseDataSets();
  // Connect's work: opens the file and takes its lock; false when the file
  // it locked is no longer the one at FileName(), the handle then closed.
  bool OpenLocked();
  void CloseHandle();
  std::vector<std::string> IntegrityProblems(const char *pragma = "PRAGMA integrity_check");
  // Whether the quick check finds every page and row sound (false also
  // when the check stops at a page it cannot read).
  bool PagesIntact();
  void Recycle(std::string sql, sqlite3_stmt *stmt);
  void ExecPlain(const char *sql);
  [[noreturn]] void Fail(int rc, const std::string &what) const;

  std::string name_;
  std::filesystem::path file_;
  bool exclusive_ = true;
  sqlite3 *handle_ = nullptr;
  int depth_ = 0;
  unsigned long long serial_ = 0;
  std::multimap<std::string, sqlite3_stmt *> cache_;
  std::set<DataSet *> dataSets_;
};

// Why `image`, the whole content of a database file as it was read, is no
// sound database file of the engine holding every table of `tables` (their
// names found without regard to case); empty when it is one. Only the copy
// in memory is read, never a file: Empty (no byte), NotADatabase (no header
// of the engine, or one the engine refuses), Damaged (the engine's quick
// check finds a fault, a file cut short among them), NotALogBook (a
// database without one of the tables: `missing`, when given, gets the
// names of those it lacks, in the order of `tables`), Engine (another
// refusal).
std::optional<OpenFailure> WhyImageLacksTables(std::string_view image, const std::vector<std::string_view> &tables,
                                               std::vector<std::string> *missing = nullptr);

// The moments of opening and of replacing a database file at which a test
// may hold this process, so that another program acts in between:
// `Opened`: Connect has the file open and takes its lock next;
// `CopyMade`: a pack has written its packed copy;
// `BeforeRename`: the copy is checked and takes the file's place next;
// `Renamed`: the copy has the file's place, the pack still holds both;
// `Replaced`: the pack has let both go.
enum class FileStep { Opened, CopyMade, BeforeRename, Renamed, Replaced };
using FileStepHook = std::function<void(FileStep step, const std::filesystem::path &file)>;
// Sets the hook of this process (none in the programs); returns the one
// set before, so a test can put it back.
FileStepHook SetFileStepHook(FileStepHook hook);

// One transaction for the lifetime of the object: committed by Commit(),
// rolled back when the object goes without it (an exception on the way).
class Transaction {
 public:
  explicit Transaction(Database &db);
  ~Transaction();
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  void Commit();

 private:
  Database &db_;
  bool open_ = true;
};

// Connects `db` for the lifetime of the object when it was not connected,
// and puts the state back afterwards.
class ConnectedScope {
 public:
  explicit ConnectedScope(Database &db);
  ~ConnectedScope();
  ConnectedScope(const ConnectedScope &) = delete;
  ConnectedScope &operator=(const ConnectedScope &) = delete;

 private:
  Database &db_;
  bool opened_;
};

}  // namespace db
