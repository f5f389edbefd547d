#include "platform/db/DbDatabase.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/db/DbCollation.h"
#include "platform/db/DbField.h"
#include "util/UFileReplace.h"
#include "util/UNumText.h"

namespace db {

namespace {

constexpr size_t kMaxCachedStatements = 64;

int TimeOfDayCollation(void *, int lenA, const void *a, int lenB, const void *b) {
  return CompareTimeOfDay(std::string_view(static_cast<const char *>(a), static_cast<size_t>(lenA)),
                          std::string_view(static_cast<const char *>(b), static_cast<size_t>(lenB)));
}

std::string PathText(const std::filesystem::path &p) { return p.string(); }

// Why a file is no database file: the reason as a clause of the layer's
// message, and for the program's own words its kind and detail.
struct NoDatabaseT {
  OpenFailure failure;
  std::string text;
  std::string detail;
  int errorNumber = 0;
};

// Why `file` cannot be a database file of the engine, judged only by
// reading its type, its size and the header of its first page; empty when
// it may be one. An empty file is a valid but blank database to the engine,
// which writes its first page at the first lock: to a program that only
// opens a file, it is no database. A file cut to its first 50 bytes gives
// "it is damaged: it ends after 50 bytes, inside its first page".
std::optional<NoDatabaseT> WhyNoDatabaseFile(const std::filesystem::path &file) {
  namespace fs = std::filesystem;
  using F = OpenFailure;
  std::error_code ec;
  fs::file_status st = fs::status(file, ec);
  // A name the system cannot follow is no missing file: a link that leads
  // back to itself (ELOOP), a folder on the way that may not be searched.
  if (st.type() == fs::file_type::none) {
    const int error = ec ? ec.value() : EIO;
    if (error == ELOOP)
      return NoDatabaseT{F::Unreadable, "it is a link that leads back to itself (a link loop)", {}, error};
    return NoDatabaseT{F::Unreadable, "it cannot be read (" + ec.message() + ")", {}, error};
  }
  if (!fs::exists(st)) return NoDatabaseT{F::Missing, "it does not exist"};
  if (fs::is_directory(st)) return NoDatabaseT{F::Folder, "it is a folder, not a file"};
  if (!fs::is_regular_file(st)) return NoDatabaseT{F::NotAFile, "it is not a file"};
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return NoDatabaseT{F::Unreadable, "it cannot be read (" + ec.message() + ")", {}, ec.value()};
  if (size == 0) return NoDatabaseT{F::Empty, "it is empty, not a database file"};
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int error = errno;
    return NoDatabaseT{F::Unreadable, std::string("it cannot be read (") + std::strerror(error) + ")", {}, error};
  }
  unsigned char header[100] = {};
  in.read(reinterpret_cast<char *>(header), sizeof header);
  const auto got = static_cast<std::size_t>(in.gcount());
  static constexpr char kMagic[16] = "SQLite format 3";  // with its closing NUL
  if (got < sizeof kMagic || std::memcmp(header, kMagic, sizeof kMagic) != 0)
    return NoDatabaseT{F::NotADatabase, "it is not a database file"};
  const std::string bytes = std::to_string(size);
  const NoDatabaseT cut{F::Cut, "it is damaged: it ends after " + bytes + " bytes, inside its first page", bytes};
  if (got < sizeof header) return cut;
  // Bytes 16-17: the page size, big-endian, a power of two from 512 to
  // 32768, or 1 for 65536.
  std::uint32_t pageSize = (std::uint32_t{header[16]} << 8) | header[17];
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
    return NoDatabaseT{F::BadPageSize, "it is damaged: its header gives no valid page size"};
  if (size < pageSize) return cut;
  return std::nullopt;
}

// Opens that the file's replacement by another program may cost Connect
// before it gives up.
constexpr int kMaxOpenAttempts = 100;

FileStepHook &TheFileStepHook() {
  static FileStepHook hook;
  return hook;
}

void RunFileStepHook(FileStep step, const std::filesystem::path &file) {
  if (const FileStepHook &hook = TheFileStepHook()) hook(step, file);
}

// Whether the file that `h` has locked is the one at `file`, and the one
// that was there before the engine opened it (`before`). The engine
// compares the i-node it holds with the one at the name; the same device
// and i-node at the name before the open and now show that the name did
// not change in between, so the engine opened that file (two files that
// both still exist in one folder have different i-nodes).
bool HoldsNamedFile(sqlite3 *h, const std::filesystem::path &file, const struct stat &before) {
  int moved = 0;
  if (sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) return false;
  struct stat now {};
  return ::stat(PathText(file).c_str(), &now) == 0 && now.st_dev == before.st_dev && now.st_ino == before.st_ino;
}

}  // namespace

FileStepHook SetFileStepHook(FileStepHook hook) { return std::exchange(TheFileStepHook(), std::move(hook)); }

// ---------------------------------------------------------------- Statement

Statement::Statement(Database *db, sqlite3_stmt *stmt, std::string sql)
    : db_(db), stmt_(stmt), sql_(std::move(sql)) {}

Statement::Statement(Statement &&other) noexcept
    : db_(other.db_), stmt_(other.stmt_), sql_(std::move(other.sql_)) {
  other.stmt_ = nullptr;
}

Statement::~Statement() {
  if (stmt_) db_->Recycle(std::move(sql_), stmt_);
}

void Statement::Bind(int index, const Value &v) {
  int rc = SQLITE_OK;
  switch (v.kind()) {
    case Value::Kind::Null: rc = sqlite3_bind_null(stmt_, index); break;
    case Value::Kind::Integer: rc = sqlite3_bind_int64(stmt_, index, v.AsInteger()); break;
    case Value::Kind::Float: rc = sqlite3_bind_double(stmt_, index, v.AsFloat()); break;
    case Value::Kind::Text:
      rc = sqlite3_bind_text64(stmt_, index, v.Data().data(), v.Data().size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
      break;
    case Value::Kind::Bytes:
      rc = sqlite3_bind_blob64(stmt_, index, v.Data().data(), v.Data().size(), SQLITE_TRANSIENT);
      break;
  }
  if (rc != SQLITE_OK) db_->Fail(rc, "A value could not be passed to the database");
}

void Statement::BindAll(const std::vector<Value> &values) {
  int n = sqlite3_bind_parameter_count(stmt_);
  if (static_cast<int>(values.size()) != n)
    throw EDatabaseError("The statement expects " + std::to_string(n) + " values, " +
                         std::to_string(values.size()) + " were given.");
  for (int i = 0; i < n; ++i) Bind(i + 1, values[static_cast<size_t>(i)]);
}

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_->Fail(rc, "The database refused a statement");
}

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }

Value Statement::Column(int i) const {
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER: return Value(static_cast<long long>(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT: {
      auto p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, i));
      return Value(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, i))));
    }
    case SQLITE_BLOB: {
      auto p = static_cast<const char *>(sqlite3_column_blob(stmt_, i));
      return Value::Blob(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, i))));
    }
    default: return Value();
  }
}

std::string Statement::ColumnName(int i) const {
  const char *n = sqlite3_column_name(stmt_, i);
  return n ? n : "";
}

std::string Statement::ColumnDeclType(int i) const {
  const char *t = sqlite3_column_decltype(stmt_, i);
  return t ? t : "";
}

int Statement::ParameterCount() const { return sqlite3_bind_parameter_count(stmt_); }

std::string Statement::ParameterName(int i) const {
  const char *n = sqlite3_bind_parameter_name(stmt_, i);
  return n ? n : "";
}

bool Statement::IsReadOnly() const { return sqlite3_stmt_readonly(stmt_) != 0; }

// ----------------------------------------------------------------- Database

Database::Database(std::string databaseName) : name_(std::move(databaseName)) {}

Database::~Database() {
  Disconnect();
  for (DataSet *ds : dataSets_) ds->DatabaseGone();
}

void Database::SetFileName(std::filesystem::path file) {
  if (file == file_) return;
  Disconnect();
  file_ = std::move(file);
}

namespace {

// The system's error behind a failure `rc` of the engine on `h` (an errno
// value; 0 when the system reported none): a full disk, or the error of the
// call that failed.
int SystemErrorOf(sqlite3 *h, int rc) {
  if ((rc & 0xFF) == SQLITE_FULL) return ENOSPC;
  if ((rc & 0xFF) != SQLITE_IOERR && (rc & 0xFF) != SQLITE_CANTOPEN) return 0;
  if (!h) return 0;
  if (const int error = sqlite3_system_errno(h)) return error;
  // A write refused at COMMIT (a file size limit: EFBIG) reaches the engine's
  // error after its clean-up has reset errno; the file keeps its own.
  int fileError = 0;
  if (sqlite3_file_control(h, "main", SQLITE_FCNTL_LAST_ERRNO, &fileError) != SQLITE_OK) return 0;
  return fileError;
}

// A refusal of the engine as the layer tells it: the clause of its English
// message and, for a program's own words, the kind of failure.
struct engineFailureT {
  OpenFailure failure;
  std::string reason;
};

// The failure behind the engine's result code `rc` on `file`; `words` are
// the engine's own ("database disk image is malformed"), which the layer's
// message keeps only where it has no clause of its own.
engineFailureT EngineFailureOf(int rc, const std::string &words, const std::filesystem::path &file) {
  // Damage is told with the file's name: the message may be shown far
  // from the open that named it.
  const std::string theFile = "the file '" + PathText(file) + "'";
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return {OpenFailure::InUse, "the file is in use by another program"};
    case SQLITE_NOTADB: return {OpenFailure::NotADatabase, theFile + " is not a database file"};
    case SQLITE_CORRUPT: return {OpenFailure::Damaged, theFile + " is damaged (" + words + ")"};
    case SQLITE_FULL: return {OpenFailure::DiskFull, "the disk is full"};
    case SQLITE_READONLY: return {OpenFailure::ReadOnly, "the file cannot be written"};
    case SQLITE_IOERR:
      return {OpenFailure::DiskError, "the system failed to read or write " + theFile + " (" + words + ")"};
    case SQLITE_CANTOPEN:
      return {OpenFailure::CannotOpen, theFile + " or its journal cannot be opened (" + words + ")"};
    default: return {OpenFailure::Engine, words};
  }
}

}  // namespace

void Database::Fail(int rc, const std::string &what) const {
  const std::string words = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(rc);
  const engineFailureT f = EngineFailureOf(rc, words, file_);
  if (f.failure == OpenFailure::InUse) throw EDatabaseInUse(what + ": " + f.reason + ".", f.failure, words, 0, rc);
  throw EDatabaseError(what + ": " + f.reason + ".", f.failure, words, SystemErrorOf(handle_, rc), rc);
}

void Database::ExecPlain(const char *sql) {
  char *err = nullptr;
  int rc = sqlite3_exec(handle_, sql, nullptr, nullptr, &err);
  if (err) sqlite3_free(err);
  if (rc != SQLITE_OK) Fail(rc, "The database file '" + PathText(file_) + "' cannot be opened");
}

void Database::CreateDatabaseFile() {
  if (file_.empty()) throw EDatabaseError("No database file name is set.");
  std::error_code ec;
  const bool exists = std::filesystem::exists(file_, ec);
  // An empty file holds nothing to lose: it is made a database like a new one.
  const bool empty =
      exists && std::filesystem::is_regular_file(file_, ec) && std::filesystem::file_size(file_, ec) == 0 && !ec;
  if (exists && !empty) {
    // Keep an existing log book; refuse to take over any other file.
    if (auto why = WhyNoDatabaseFile(file_))
      throw EDatabaseError("The file '" + PathText(file_) + "' exists and cannot be made a database file: " +
                           why->text + "; it was left as it is.");
    sqlite3 *h = nullptr;
    int rc = sqlite3_open_v2(PathText(file_).c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) return;  // in use: it is a database
    if (rc != SQLITE_OK)
      throw EDatabaseError("The file '" + PathText(file_) +
                           "' exists and is not a database file; it was left as it is.");
    return;
  }
  sqlite3 *h = nullptr;
  int rc = sqlite3_open_v2(PathText(file_).c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  // An empty file is a valid database; writing the schema version makes the
  // header real, so the file is recognised by its first bytes from now on.
  if (rc == SQLITE_OK) rc = sqlite3_exec(h, "PRAGMA user_version=0; VACUUM", nullptr, nullptr, nullptr);
  std::string msg = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
  // What the system said (a full disk, a file size limit), before the handle goes.
  const int systemError = rc == SQLITE_OK ? 0 : SystemErrorOf(h, rc);
  sqlite3_close(h);
  if (rc != SQLITE_OK)
    throw EDatabaseError("The database file '" + PathText(file_) + "' cannot be created: " + msg + ".",
                         EngineFailureOf(rc, msg, file_).failure, msg, systemError, rc);
}

void Database::Connect() {
  if (handle_) return;
  if (file_.empty()) throw EDatabaseError("No database file name is set.");
  // A pack puts its copy in the file's place while it holds the lock: a
  // program that opened the old file meanwhile gets the lock once the pack
  // lets it go, and would write into a file that is no longer the log book.
  // It lets that file go and opens the one at the name; a file replaced
  // again at every attempt ends it.
  for (int attempt = 1; !OpenLocked(); ++attempt)
    if (attempt == kMaxOpenAttempts)
      throw EDatabaseInUse("The database file '" + PathText(file_) +
                               "' cannot be opened: another program replaced it each time it was opened.",
                           OpenFailure::InUse);
  depth_ = 0;
}

bool Database::OpenLocked() {
  // Nothing is written before the file is known as a database: the engine
  // would turn an empty or cut file into a new database at the first lock.
  if (auto why = WhyNoDatabaseFile(file_))
    throw EDatabaseError("The database file '" + PathText(file_) + "' cannot be opened: " + why->text + ".",
                         why->failure, why->detail, why->errorNumber);
  struct stat named {};
  const bool wasNamed = ::stat(PathText(file_).c_str(), &named) == 0;
  int rc = sqlite3_open_v2(PathText(file_).c_str(), &handle_, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    const std::string words = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(rc);
    const int systemError = SystemErrorOf(handle_, rc);
    CloseHandle();
    const engineFailureT f = EngineFailureOf(rc, words, file_);
    throw EDatabaseError("The database file '" + PathText(file_) + "' cannot be opened: " + f.reason + ".", f.failure,
                         words, systemError, rc);
  }
  try {
    sqlite3_extended_result_codes(handle_, 1);
    // A name in double quotes is always a name: a misspelt column must not
    // silently turn into a text constant.
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_busy_timeout(handle_, 0);
    if (sqlite3_db_readonly(handle_, "main") == 1)
      throw EDatabaseError("The database file '" + PathText(file_) + "' cannot be opened: it cannot be written.",
                           OpenFailure::ReadOnly);
    sqlite3_create_collation_v2(handle_, kTimeOfDayCollation, SQLITE_UTF8, nullptr, TimeOfDayCollation,
                                nullptr);
    RunFileStepHook(FileStep::Opened, file_);
    if (exclusive_) {
      // Take the write lock now and hold it until Disconnect: a second
      // program gets "in use" instead of sharing the file.
      ExecPlain("PRAGMA locking_mode=EXCLUSIVE");
      ExecPlain("BEGIN EXCLUSIVE");
      ExecPlain("COMMIT");
      if (!wasNamed || !HoldsNamedFile(handle_, file_, named)) {
        CloseHandle();
        return false;
      }
    }
    ExecPlain("SELECT count(*) FROM sqlite_master");
  } catch (...) {
    CloseHandle();
    throw;
  }
  return true;
}

void Database::CloseDataSets() {
  // Closing may not change the set while we walk it: take a copy.
  std::vector<DataSet *> open(dataSets_.begin(), dataSets_.end());
  for (DataSet *ds : open) ds->Close();
}

void Database::Disconnect() {
  if (!handle_) return;
  CloseDataSets();
  if (depth_ > 0) sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
  depth_ = 0;
  CloseHandle();
}

void Database::CloseHandle() {
  for (auto &[sql, stmt] : cache_) sqlite3_finalize(stmt);
  cache_.clear();
  sqlite3_close_v2(handle_);
  handle_ = nullptr;
}

Statement Database::Prepare(const std::string &sql) {
  if (!handle_) throw EDatabaseError("The database is not open.");
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    sqlite3_stmt *stmt = it->second;
    cache_.erase(it);
    return Statement(this, stmt, sql);
  }
  sqlite3_stmt *stmt = nullptr;
  int rc = sqlite3_prepare_v3(handle_, sql.c_str(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) Fail(rc, "The database refused a statement");
  if (!stmt) throw EDatabaseError("The statement is empty.");
  return Statement(this, stmt, sql);
}

void Database::Recycle(std::string sql, sqlite3_stmt *stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (handle_ && cache_.size() < kMaxCachedStatements)
    cache_.emplace(std::move(sql), stmt);
  else
    sqlite3_finalize(stmt);
}

long long Database::Execute(std::string_view sql, const std::vector<Value> &params) {
  if (!handle_) throw EDatabaseError("The database is not open.");
  long long changed = 0;
  for (const std::string &stmtText : TranslateSql(sql)) {
    const char *tail = stmtText.c_str();
    const char *end = tail + stmtText.size();
    while (tail < end) {
      sqlite3_stmt *raw = nullptr;
      const char *next = nullptr;
      int rc = sqlite3_prepare_v2(handle_, tail, static_cast<int>(end - tail), &raw, &next);
      if (rc != SQLITE_OK) Fail(rc, "The database refused a statement");
      if (!raw) break;  // only blanks or comments were left
      // Keyed by its own text, so the cache hands it only to the same statement.
      Statement st(this, raw, std::string(tail, static_cast<size_t>(next - tail)));
      if (sqlite3_bind_parameter_count(raw) > 0 || !params.empty()) st.BindAll(params);
      while (st.Step()) {
      }
      changed = sqlite3_changes64(handle_);
      tail = next;
    }
  }
  return changed;
}

std::optional<std::string> Database::StoredTableName(std::string_view table) {
  auto st = Prepare("SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
  st.Bind(1, Value(table));
  if (st.Step()) return st.Column(0).AsText();
  return std::nullopt;
}

std::vector<ColumnInfo> Database::TableColumns(std::string_view table) {
  std::vector<ColumnInfo> cols;
  auto st = Prepare("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid");
  st.Bind(1, Value(table));
  while (st.Step()) {
    ColumnInfo c;
    c.name = st.Column(0).AsText();
    c.declared = st.Column(1).AsText();
    c.type = ParseColumnType(c.declared);
    cols.push_back(std::move(c));
  }
  return cols;
}

std::optional<IndexInfo> Database::FindIndex(std::string_view table, std::string_view index) {
  IndexInfo info;
  {
    auto st = Prepare(
        "SELECT name FROM sqlite_master WHERE type='index' AND name=?1 COLLATE NOCASE "
        "AND tbl_name=?2 COLLATE NOCASE");
    st.Bind(1, Value(StoredIndexName(table, index)));
    st.Bind(2, Value(table));
    if (!st.Step()) return std::nullopt;
    info.storedName = st.Column(0).AsText();
  }
  info.name = std::string(index);
  auto st = Prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
  st.Bind(1, Value(info.storedName));
  while (st.Step()) info.columns.push_back(st.Column(0).AsText());
  if (info.columns.empty()) return std::nullopt;  // an index over expressions: not one of ours
  return info;
}

std::vector<std::string> Database::IntegrityProblems(const char *pragma) {
  std::vector<std::string> problems;
  auto st = Prepare(pragma);
  while (st.Step()) {
    std::string line = st.Column(0).AsText();
    if (line != "ok") problems.push_back(line);
  }
  return problems;
}

std::vector<std::string> Database::QuickCheckProblems() { return IntegrityProblems("PRAGMA quick_check"); }

bool Database::PagesIntact() {
  try {
    return QuickCheckProblems().empty();
  } catch (const EDatabaseError &) {
    // The check itself stopped at the damage.
    return false;
  }
}

RepairReport Database::Repair() {
  ConnectedScope scope(*this);
  if (depth_ > 0) throw EDatabaseError("The database cannot be repaired inside a transaction.");
  CloseDataSets();
  RepairReport report;
  report.problems = IntegrityProblems();
  report.intact = report.problems.empty();
  if (!report.intact) Execute("REINDEX");
  Execute("VACUUM");
  if (!report.intact) report.remaining = IntegrityProblems();
  return report;
}

void Database::CopyTo(const std::filesystem::path &dest) { CopyTo(dest, ProgressFn()); }

bool Database::CopyTo(const std::filesystem::path &dest, const ProgressFn &progress) {
  ConnectedScope scope(*this);
  // A link of that name keeps pointing to the copy.
  std::filesystem::path copied;
  try {
    copied = ReplacedFileOf(PathText(dest));
  } catch (const std::system_error &e) {
    throw EDatabaseError("The database could not be copied to '" + PathText(dest) + "': " + e.code().message() + ".",
                         CopyFailure::Write, e.code().value());
  }
  std::filesystem::path part = copied;
  part += ".part";
  std::error_code ec;
  std::filesystem::remove(part, ec);
  sqlite3 *target = nullptr;
  int rc = sqlite3_open_v2(PathText(part).c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  std::string msg;
  bool stopped = false;
  if (rc == SQLITE_OK) {
    sqlite3_backup *b = sqlite3_backup_init(target, "main", handle_, "main");
    if (!b) {
      rc = sqlite3_errcode(target);
    } else {
      // Steps of 256 pages (1 MiB at the usual page size), so the caller
      // can show progress and stop between them.
      const int pagesPerStep = progress ? 256 : -1;
      do {
        rc = sqlite3_backup_step(b, pagesPerStep);
        if (progress && rc == SQLITE_OK) {
          const long long total = sqlite3_backup_pagecount(b);
          const long long done = total - sqlite3_backup_remaining(b);
          if (!progress(total > 0 ? static_cast<int>(100 * done / total) : 0)) stopped = true;
        }
      } while (rc == SQLITE_OK && !stopped);
      int frc = sqlite3_backup_finish(b);
      if (rc == SQLITE_DONE) rc = frc;
      if (stopped) rc = SQLITE_OK;
    }
  }
  int systemError = 0;
  if (rc != SQLITE_OK) {
    msg = target ? sqlite3_errmsg(target) : sqlite3_errstr(rc);
    systemError = SystemErrorOf(target, rc);
  }
  sqlite3_close(target);
  if (stopped) {
    std::filesystem::remove(part, ec);
    return false;
  }
  if (rc == SQLITE_OK) {
    std::filesystem::rename(part, copied, ec);
    if (ec) {
      msg = ec.message();
      systemError = ec.value();
    }
  }
  if (rc != SQLITE_OK || ec) {
    const CopyFailure failure = rc != SQLITE_OK ? CopyFailure::Write : CopyFailure::Replace;
    std::filesystem::remove(part, ec);
    throw EDatabaseError("The database could not be copied to '" + PathText(dest) + "': " + msg + ".", failure,
                         systemError, msg);
  }
  if (progress) progress(100);
  return true;
}

namespace {

// The engine's progress handler for the length of a scope: `tell` gives the
// percentage, and its false answer interrupts the running statement.
class ProgressHook {
 public:
  ProgressHook(sqlite3 *h, std::function<int()> percent, const Database::ProgressFn &tell)
      : h_(h), percent_(std::move(percent)), tell_(tell) {
    if (tell_) sqlite3_progress_handler(h_, kOpsPerCall, &ProgressHook::Call, this);
  }
  ~ProgressHook() {
    if (tell_) sqlite3_progress_handler(h_, 0, nullptr, nullptr);
  }
  ProgressHook(const ProgressHook &) = delete;
  ProgressHook &operator=(const ProgressHook &) = delete;
  bool Stopped() const { return stopped_; }

 private:
  static constexpr int kOpsPerCall = 1000;
  static int Call(void *self) {
    auto *p = static_cast<ProgressHook *>(self);
    if (!p->tell_(p->percent_())) p->stopped_ = true;
    return p->stopped_ ? 1 : 0;
  }
  sqlite3 *h_;
  std::function<int()> percent_;
  const Database::ProgressFn &tell_;
  bool stopped_ = false;
};

// Writes the entry of a renamed file in its folder to the disk. Only the
// folder is opened: closing a descriptor of the file itself would give up
// the locks this process holds on it.
void SyncFolderOf(const std::filesystem::path &file) {
  const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  const int fd = ::open(PathText(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A read-only engine connection to a packed copy that checks it and then
// keeps it locked for reading until the object goes: no other program can
// write into the copy before the pack has let the old file go.
class CheckedCopy {
 public:
  explicit CheckedCopy(const std::string &file) {
    rc_ = sqlite3_open_v2(file.c_str(), &h_, SQLITE_OPEN_READONLY, nullptr);
    if (rc_ == SQLITE_OK) rc_ = sqlite3_exec(h_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
  }
  ~CheckedCopy() { sqlite3_close(h_); }
  CheckedCopy(const CheckedCopy &) = delete;
  CheckedCopy &operator=(const CheckedCopy &) = delete;
  // The findings of the check (`pragma`), empty for a sound copy; the copy
  // stays locked after it. False when the copy could not be read.
  bool Check(const char *pragma, std::vector<std::string> &found) {
    sqlite3_stmt *st = nullptr;
    if (rc_ == SQLITE_OK) rc_ = sqlite3_prepare_v2(h_, pragma, -1, &st, nullptr);
    int step = SQLITE_ROW;
    while (rc_ == SQLITE_OK && (step = sqlite3_step(st)) == SQLITE_ROW) {
      const char *line = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
      if (line && std::strcmp(line, "ok") != 0) found.emplace_back(line);
    }
    if (rc_ == SQLITE_OK && step != SQLITE_DONE) rc_ = step;
    sqlite3_finalize(st);
    return rc_ == SQLITE_OK;
  }
  std::string Error() const { return h_ ? sqlite3_errmsg(h_) : sqlite3_errstr(rc_); }

 private:
  sqlite3 *h_ = nullptr;
  int rc_ = SQLITE_OK;
};

// Makes every index of the database file `copy` (the packed copy of
// `file`) anew from its tables, and compacts it again (the old indexes'
// pages are free now). Throws EDatabaseError (CopyFailure::Write).
void ReindexFile(const std::string &copy, const std::filesystem::path &file) {
  sqlite3 *h = nullptr;
  int rc = sqlite3_open_v2(copy.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_collation_v2(h, kTimeOfDayCollation, SQLITE_UTF8, nullptr, TimeOfDayCollation, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(h, "REINDEX; VACUUM", nullptr, nullptr, nullptr);
  const std::string words = rc == SQLITE_OK ? std::string() : h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
  const int systemError = rc == SQLITE_OK ? 0 : SystemErrorOf(h, rc);
  sqlite3_close(h);
  if (rc != SQLITE_OK)
    throw EDatabaseError("The packed copy of '" + PathText(file) + "' cannot be written: " + words + ".",
                         CopyFailure::Write, systemError, words);
}

long long PragmaNumber(Database &d, const char *pragma) {
  auto st = d.Prepare(pragma);
  return st.Step() ? st.Column(0).AsInteger() : 0;
}

}  // namespace

RepairReport Database::Compact(const ProgressFn &progress, bool &stopped) {
  stopped = false;
  Connect();
  if (depth_ > 0) throw EDatabaseError("The database cannot be packed inside a transaction.");
  CloseDataSets();
  RepairReport report;
  const long long pageSize = PragmaNumber(*this, "PRAGMA page_size");
  const long long used = PragmaNumber(*this, "PRAGMA page_count") - PragmaNumber(*this, "PRAGMA freelist_count");
  const double expected = static_cast<double>(std::max(1LL, used * pageSize));
  // The packed copy is written into the working file of a replacement of
  // the log book (".Quillbar.qbdb.~qbsave-AbC123"; beside the file a link
  // of that name points to), locked while this pack runs, which then takes
  // the log book's place with its mode and owner. What a pack killed or
  // stopped by a full disk left (the working file, the engine's "-journal"
  // beside it) goes at the next pack; files of the user that only look
  // alike (".Quillbar.qbdb-pack-before.qbdb") stay.
  std::optional<FileReplacerCT> work;
  // Declared after `work`, so it lets the copy go before the working
  // file's descriptor closes (see FileReplacerCT::Commit).
  std::optional<CheckedCopy> copyLock;
  try {
    {
      // The check: the first tenth of the bar.
      ProgressHook hook(handle_, [] { return 0; }, progress);
      try {
        report.problems = IntegrityProblems();
      } catch (const EDatabaseError &) {
        if (!hook.Stopped()) throw;
        stopped = true;
      }
    }
    if (!stopped) {
      report.intact = report.problems.empty();
      try {
        work.emplace(PathText(file_));
      } catch (const std::system_error &e) {
        throw EDatabaseError("No working file can be made beside '" + PathText(file_) + "': " + e.what() + ".",
                             CopyFailure::WorkingFile, e.code().value());
      }
      const std::filesystem::path copy = work->WorkingPath();
      std::optional<EDatabaseError> failed;
      {
        ProgressHook hook(
            handle_,
            [&copy, expected] {
              std::error_code e;
              const auto size = std::filesystem::file_size(copy, e);
              return 10 + static_cast<int>(std::min(1.0, e ? 0.0 : static_cast<double>(size) / expected) * 85);
            },
            progress);
        try {
          auto st = Prepare("VACUUM INTO ?1");
          st.Bind(1, Value(work->WorkingPath()));
          st.Step();
        } catch (const EDatabaseError &e) {
          if (hook.Stopped())
            stopped = true;
          else
            failed = e;
        }
      }
      if (failed) {
        // A page of the log book that cannot be read is no failure of the
        // copy: the file itself is damaged. The engine tells it so, or, when
        // the damaged page points far beyond the file, as a full disk: a
        // file the check found damaged whose pages the quick check still
        // finds broken is the reason then.
        if (failed->Failure() == OpenFailure::Damaged || (!report.intact && !PagesIntact()))
          throw EDatabaseError("The database '" + PathText(file_) + "' could not be packed: it is damaged.",
                               OpenFailure::Damaged, failed->Detail());
        // A full disk ends here.
        throw EDatabaseError("The database '" + PathText(file_) + "' could not be packed: " + failed->what(),
                             CopyFailure::Write, failed->ErrorNumber(), failed->Detail());
      }
    }
    if (stopped) {
      Disconnect();
      return report;
    }
    RunFileStepHook(FileStep::CopyMade, file_);
    // Compaction copies an index as it is: a damaged one is made anew in
    // the copy, from the copy's tables; the file itself is not written.
    if (!report.intact) ReindexFile(work->WorkingPath(), file_);
    // The copy must hold a sound database before it takes the file's place.
    std::vector<std::string> found;
    copyLock.emplace(work->WorkingPath());
    if (!copyLock->Check(report.intact ? "PRAGMA quick_check" : "PRAGMA integrity_check", found))
      throw EDatabaseError("The packed copy of '" + PathText(file_) + "' cannot be read: " + copyLock->Error() + ".",
                           CopyFailure::Unreadable, 0, copyLock->Error());
    if (!report.intact) report.remaining = found;
    else if (!found.empty())
      throw EDatabaseError("The packed copy of '" + PathText(file_) + "' is damaged; the file was left as it is.",
                           CopyFailure::Damaged, 0);
    RunFileStepHook(FileStep::BeforeRename, file_);
    try {
      work->Commit();
    } catch (const std::system_error &e) {
      throw EDatabaseError("The packed file cannot take the place of '" + PathText(file_) + "': " +
                               e.code().message() + ".",
                           CopyFailure::Replace, e.code().value());
    }
    SyncFolderOf(work->ReplacedPath());
    RunFileStepHook(FileStep::Renamed, file_);
    // The old file first: a program waiting for its lock finds it replaced
    // and turns to the copy, which it gets once the copy is let go.
    Disconnect();
    copyLock.reset();
    work.reset();
  } catch (...) {
    Disconnect();
    throw;
  }
  RunFileStepHook(FileStep::Replaced, file_);
  if (progress) progress(100);
  return report;
}

void Database::StartTransaction() {
  if (!handle_) throw EDatabaseError("The database is not open.");
  if (depth_ == 0) {
    Execute("BEGIN IMMEDIATE");
    ++serial_;
  } else {
    Execute("SAVEPOINT qb" + IntToStrDot(depth_));
  }
  ++depth_;
}

void Database::Commit() {
  if (depth_ == 0) throw EDatabaseError("No transaction is open.");
  if (depth_ == 1)
    Execute("COMMIT");
  else
    Execute("RELEASE qb" + IntToStrDot(depth_ - 1));
  --depth_;
}

void Database::Rollback() {
  if (depth_ == 0) throw EDatabaseError("No transaction is open.");
  --depth_;
  if (depth_ == 0) {
    // The engine may have ended the transaction itself after an error.
    if (!sqlite3_get_autocommit(handle_)) Execute("ROLLBACK");
  } else {
    std::string sp = "qb" + IntToStrDot(depth_);
    Execute("ROLLBACK TO " + sp);
    Execute("RELEASE " + sp);
  }
}

long long Database::TotalChanges() const { return handle_ ? sqlite3_total_changes64(handle_) : 0; }

long long Database::LastInsertRowId() const { return handle_ ? sqlite3_last_insert_rowid(handle_) : 0; }

// -------------------------------------------------------------- Transaction

Transaction::Transaction(Database &db) : db_(db) { db_.StartTransaction(); }

Transaction::~Transaction() {
  if (!open_) return;
  try {
    if (db_.Connected() && db_.InTransaction()) db_.Rollback();
  } catch (...) {
    // A destructor must not throw; the engine rolls back an unfinished
    // transaction when the file is next opened.
  }
}

void Transaction::Commit() {
  if (!open_) throw EDatabaseError("The transaction has already ended.");
  db_.Commit();
  open_ = false;
}

// ----------------------------------------------------------- ConnectedScope

ConnectedScope::ConnectedScope(Database &db) : db_(db), opened_(!db.Connected()) {
  if (opened_) db_.Connect();
}

ConnectedScope::~ConnectedScope() {
  if (opened_) db_.Disconnect();
}

std::optional<OpenFailure> WhyImageLacksTables(std::string_view image, const std::vector<std::string_view> &tables,
                                               std::vector<std::string> *missing) {
  if (image.empty()) return OpenFailure::Empty;
  static constexpr char kMagic[16] = "SQLite format 3";  // with its closing NUL
  if (image.size() < sizeof kMagic || std::memcmp(image.data(), kMagic, sizeof kMagic) != 0)
    return OpenFailure::NotADatabase;
  sqlite3 *h = nullptr;
  int rc = sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE, nullptr);
  // Read only: the engine reads the caller's bytes where they are and
  // neither writes nor frees them.
  if (rc == SQLITE_OK)
    rc = sqlite3_deserialize(h, "main", reinterpret_cast<unsigned char *>(const_cast<char *>(image.data())),
                             static_cast<sqlite3_int64>(image.size()), static_cast<sqlite3_int64>(image.size()),
                             SQLITE_DESERIALIZE_READONLY);
  // The indexes of a log book name the program's collation.
  if (rc == SQLITE_OK)
    rc = sqlite3_create_collation_v2(h, kTimeOfDayCollation, SQLITE_UTF8, nullptr, TimeOfDayCollation, nullptr);
  bool sound = true;
  if (rc == SQLITE_OK) {
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &st, nullptr);
    int step = SQLITE_ROW;
    while (rc == SQLITE_OK && (step = sqlite3_step(st)) == SQLITE_ROW) {
      const char *line = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
      if (!line || std::strcmp(line, "ok") != 0) sound = false;
    }
    if (rc == SQLITE_OK && step != SQLITE_DONE) rc = step;
    sqlite3_finalize(st);
  }
  std::vector<std::string> lacked;
  if (rc == SQLITE_OK && sound) {
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(h, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", -1,
                            &st, nullptr);
    for (std::size_t i = 0; rc == SQLITE_OK && i < tables.size(); ++i) {
      const std::string_view table = tables[i];
      rc = sqlite3_reset(st);
      if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(st, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
      if (rc != SQLITE_OK) break;
      const int step = sqlite3_step(st);
      if (step == SQLITE_DONE)
        lacked.emplace_back(table);
      else if (step != SQLITE_ROW)
        rc = step;
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  if (!sound) return OpenFailure::Damaged;
  switch (rc & 0xFF) {
    case SQLITE_OK:
      if (lacked.empty()) return std::nullopt;
      if (missing) *missing = std::move(lacked);
      return OpenFailure::NotALogBook;
    case SQLITE_NOTADB: return OpenFailure::NotADatabase;
    case SQLITE_CORRUPT: return OpenFailure::Damaged;
    default: return OpenFailure::Engine;
  }
}

}  // namespace db
