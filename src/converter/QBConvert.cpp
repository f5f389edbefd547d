#include "converter/QBConvert.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <optional>
#include <system_error>
#include <type_traits>
#include <variant>

#include "app/QBCnvLib.h"
#include "converter/UDbConv.h"
#include "converter/UDbTables.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "platform/dbase/DbfError.h"
#include "platform/dbase/DbfTable.h"
#include "util/UCnvLib.h"
#include "util/UFileReplace.h"
#include "util/UInputFile.h"
#include "util/UNumText.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"
#include "util/UUtf8.h"

namespace fs = std::filesystem;

namespace {

// The engine the new log book is written with, as the log names it.
constexpr const char *kDbmsName = "SQLite";
// Characters of a field's text in a record's log line.
constexpr int kFieldTextLength = 30;

std::string DateText(const qbdbase::DbfDate &d) { return SafeFormat("%.4d.%.2d.%.2d", {d.year, d.month, d.day}); }

// A field's value as the database takes it: a date as the log book's
// "yyyy.mm.dd", bytes as a blob, an empty field as null.
db::Value FieldValue(const qbdbase::DbfValue &value) {
  return std::visit(
      [](const auto &v) -> db::Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return db::Value();
        else if constexpr (std::is_same_v<T, qbdbase::DbfDate>)
          return db::Value(DateText(v));
        else if constexpr (std::is_same_v<T, qbdbase::DbfBytes>)
          return db::Value::Blob(v.bytes);
        else
          return db::Value(v);
      },
      value);
}

// A field's value as a record's log line shows it. Memo texts run over
// lines ("Start West\r\nWindsack"); the log keeps one line per record, so
// control characters become blanks. Binary values are no text at all.
std::string FieldText(const qbdbase::DbfValue &value) {
  return std::visit(
      [](const auto &v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, std::string>) {
          std::string text = v;
          for (char &c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
          return text;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return IntToStrDot(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return FloatToStrDot(v);
        } else if constexpr (std::is_same_v<T, qbdbase::DbfDate>) {
          return DateText(v);
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "True" : "False";
        } else {
          return "(BLOB)";
        }
      },
      value);
}

// ShortenStr counted in characters. ShortenStr itself runs on one mark per
// character, so head and tail follow its rule exactly.
std::string ShortFieldText(std::string_view text) {
  std::vector<std::string> chars = Utf8Chars(text);
  if (chars.size() <= static_cast<size_t>(kFieldTextLength)) return std::string(text);
  std::string cut = ShortenStr(std::string(chars.size(), 'x'), kFieldTextLength);
  size_t head = cut.find("...");
  size_t tail = cut.size() - head - 3;
  std::string r;
  for (size_t i = 0; i < head; ++i) r += chars[i];
  r += "...";
  for (size_t i = chars.size() - tail; i < chars.size(); ++i) r += chars[i];
  return r;
}

constexpr const char *kCancelledText = "The conversion was cancelled.";

// The old log book's flight table; a folder without it holds no log book.
constexpr const char *kFlightTable = "QBFLIGHT";

// The tables of ConvCopyOrder() whose file "<name>.dbf" (any case) the
// folder `source` holds, whatever stands under the name: a file that cannot
// be read is still the folder's table. Throws std::runtime_error naming the
// folder when it cannot be listed.
std::vector<std::string> TablesInFolder(const fs::path &source, const std::vector<std::string> &names) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(LowerAscii(it->path().filename().string()));
  if (ec)
    throw std::runtime_error(
        SafeFormat("The source folder '%s' cannot be read: %s.", {source.string(), ec.message()}));
  std::vector<std::string> held;
  for (const std::string &name : names)
    if (std::find(entries.begin(), entries.end(), LowerAscii(name + ".dbf")) != entries.end()) held.push_back(name);
  return held;
}

std::string JoinNames(const std::vector<std::string> &names) {
  std::string text;
  for (const std::string &name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

const std::vector<std::string> &ConvCreateOrder() {
  static const std::vector<std::string> order = [] {
    std::vector<std::string> names;
    for (const auto &def : LogBookTableDefs()) names.push_back(def.name);
    return names;
  }();
  return order;
}

const std::vector<std::string> &ConvCopyOrder() {
  static const std::vector<std::string> order{"QBGLTYPE", "QBGLIDER", "QBPILOT", "QBCNTRY",
                                              "QBPLACE",  "QBPOINT",  "QBFLIGHT", "QBPOLAR"};
  return order;
}

fs::path ConvReportFile(const std::string &destination) { return fs::path(destination + ".txt"); }

namespace {

// Why a file of the run cannot be written, in the converter's words: what
// stands under a name that holds no regular file ("it is a device, not a
// regular file"), a full disk, a file size limit (the file cannot grow, as
// on a full disk), or the system's words.
std::string WriteReason(const std::string &path, int error) {
  if (std::string kind = NoRegularFileReason(path); !kind.empty()) return kind;
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EFBIG: return "the file would be larger than the file system allows";
    default: return std::generic_category().message(error);
  }
}

// Why `what` ("The report") was not written, naming it (and where its link
// points): "The report '/d/Quillbar.qbdb.txt' (a link to '/dev/null')
// cannot be written: it is a device, not a regular file."
std::string CannotWrite(const char *what, const std::string &path, int error) {
  std::string named = "'" + path + "'";
  try {
    if (const std::string behind = ReplacedFileOf(path); behind != path) named += " (a link to '" + behind + "')";
  } catch (const std::system_error &) {
    // Links in a circle: the error of the write says so.
  }
  return SafeFormat("%s %s cannot be written: %s.", {std::string(what), named, WriteReason(path, error)});
}

// The system's error of a write of the new log book that found no room: a
// full disk (ENOSPC, EDQUOT) or the file size limit (EFBIG); 0 for any
// other failure.
int NoRoomError(const std::exception &e) {
  const auto *failed = dynamic_cast<const db::EDatabaseError *>(&e);
  if (!failed) return 0;
  if (failed->Failure() == db::OpenFailure::DiskFull) return ENOSPC;
  const int error = failed->ErrorNumber();
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? error : 0;
}

// A failure as the log tells it; a write that found no room in the words
// of a full disk (the engine's own words name the hidden working file).
std::string FailureText(const std::exception &e) {
  if (const int error = NoRoomError(e))
    return SafeFormat("The new log book cannot be written: %s.", {WriteReason({}, error)});
  return e.what();
}

// The destination of a run. The new log book is made in a working file
// beside the file it replaces (util/UFileReplace.h) and takes the name only
// when it is whole (Commit): a failure, a cancel or a killed run leaves
// what stood there as it was, and the next run removes what a killed one
// left behind. The log book that stands there is held (the engine's
// exclusive lock) until it is replaced, so that Quillbar does not write
// into it meanwhile.
class NewLogBookT {
 public:
  // Refuses, with the user's message and before anything is written: a
  // file that is no log book, a name that cannot be written as the replace
  // routine refuses it (a file nobody may write, a folder, a device), and a
  // log book that another program holds open.
  explicit NewLogBookT(const fs::path &file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    // An empty file holds nothing to keep: it is replaced as a new one.
    const bool empty = fs::is_regular_file(st) && fs::file_size(file, ec) == 0 && !ec;
    if (fs::exists(st) && !empty) {
      standing_.SetFileName(file);
      // Only looks: an existing database file is kept as it is.
      standing_.CreateDatabaseFile();
    }
    try {
      work_.emplace(file.string());
    } catch (const std::system_error &e) {
      throw std::runtime_error(CannotWrite("The log book", file.string(), e.code().value()));
    }
    if (Replaces()) {
      try {
        standing_.Connect();
      } catch (const db::EDatabaseInUse &) {
        throw std::runtime_error(SafeFormat(
            "The log book '%s' is open in another program, probably Quillbar: close it there (or choose "
            "another destination) and start again. Nothing in it was changed.",
            {file.string()}));
      }
    }
    made_.SetFileName(work_->WorkingPath());
    made_.CreateDatabaseFile();
    made_.Connect();
  }

  // The new log book, connected.
  db::Database &Made() { return made_; }
  // Whether a log book stood under the name.
  bool Replaces() const { return !standing_.FileName().empty(); }

  // Closes the new log book and puts it in the name's place; then lets the
  // one it replaced go. Throws std::runtime_error naming the file.
  void Commit(const fs::path &file) {
    // The engine's lock on the new file ends before the replace routine's
    // descriptor does (see FileReplacerCT::Commit).
    made_.Disconnect();
    try {
      work_->Commit();
    } catch (const std::system_error &e) {
      throw std::runtime_error(CannotWrite("The log book", file.string(), e.code().value()));
    }
    standing_.Disconnect();
  }

 private:
  TMyDatabase standing_;
  // Goes after the new log book has closed: with it go the working file and
  // the engine's journal beside it, unless Commit put the file in place.
  std::optional<FileReplacerCT> work_;
  TMyDatabase made_;
};

}  // namespace

void DbConverterCT::Log(std::string_view text) {
  size_t start = 0;
  while (true) {
    size_t end = text.find_first_of("\r\n", start);
    std::string line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    log_.push_back(line);
    if (onLine) onLine(line);
    if (end == std::string_view::npos) break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
}

std::string DbConverterCT::DateTimeText() const {
  std::time_t t = std::chrono::system_clock::to_time_t(clock());
  std::tm tm{};
  localtime_r(&t, &tm);
  qbDateT today{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
  std::string date = FlDateToStr(SafeFormat("%.4d.%.2d.%.2d", {today.Year, today.Month, today.Day}),
                                 GetDateFormat(), today);
  std::string sep(1, GetCnvLocale().TimeSeparator);
  std::string time = SafeFormat("%d%s%.2d%s%.2d", {tm.tm_hour, sep, tm.tm_min, sep, tm.tm_sec});
  return date + ", " + time;
}

bool DbConverterCT::ConvertDatabase(const std::string &sourceFolder, const std::string &destination) {
  NullOperationCT op;
  return ConvertDatabase(sourceFolder, destination, op);
}

bool DbConverterCT::ConvertDatabase(const std::string &sourceFolder, const std::string &destination,
                                    OperationIntf &op) {
  // The operation serves the tables of this run only.
  struct Using {
    OperationIntf *&current;
    OperationIntf *before;
    ~Using() { current = before; }
  } using_{op_, op_};
  op_ = &op;
  records_ = 0;
  errors_ = 0;
  wholeInPlace_ = false;
  const auto started = std::chrono::steady_clock::now();
  bool ok = false;
  std::optional<NewLogBookT> target;
  // The log book's file, once the new one is begun.
  fs::path begun;
  try {
    Log("Converting Quillbar Database");
    Log(SafeFormat(" from : %s", {sourceFolder}));
    Log(SafeFormat(" to   : %s", {destination}));
    Log(SafeFormat(" dbms : %s", {kDbmsName}));
    Log("");
    Log(SafeFormat("begin %s", {DateTimeText()}));
    Log("");

    // The source: the folder of the dBase tables, read only. (The old
    // engine's temporary files "_*.db?" are not deleted: this reader leaves
    // none, and deleting by a pattern in the user's folder could hit his own
    // files.)
    std::error_code ec;
    if (sourceFolder.empty() || !fs::is_directory(sourceFolder, ec))
      throw std::runtime_error(SafeFormat("The source folder '%s' does not exist.", {sourceFolder}));
    // A folder without the flight table is no old log book (the old files
    // removed, or another folder): converting it would put an empty log
    // book in the place of the user's.
    const std::vector<std::string> held = TablesInFolder(sourceFolder, ConvCopyOrder());
    if (std::find(held.begin(), held.end(), kFlightTable) == held.end())
      throw std::runtime_error(SafeFormat(
          "The folder '%s' holds no old log book: its flight table %s.DBF is missing. Nothing was converted.",
          {sourceFolder, std::string(kFlightTable)}));
    // A flight table that cannot be opened (a folder, a FIFO, a link to
    // nothing, a file nobody may read, garbage, cut short) holds no log book
    // either: refused alike, naming the file and why.
    try {
      qbdbase::DbfTable::Open(sourceFolder, kFlightTable);
    } catch (const qbdbase::EDbfError &e) {
      throw std::runtime_error(SafeFormat(
          "The folder '%s' holds no old log book that can be read: its flight table '%s' cannot be read: %s. Nothing "
          "was converted.",
          {sourceFolder, e.File().string(), e.Reason()}));
    }

    fs::path dest(destination);
    if (dest.filename().empty())
      throw std::runtime_error(SafeFormat("'%s' names no destination file.", {destination}));
    fs::path folder = dest.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
      fs::create_directory(folder, ec);
      if (ec)
        throw std::runtime_error(
            SafeFormat("The folder '%s' cannot be created: %s.", {folder.string(), ec.message()}));
    }

    const fs::path file = MyDatabaseFile(folder.string(), dest.filename().string());
    target.emplace(file);
    begun = file;
    CreateLogBookTables(target->Made());
    Log("database created");

    std::vector<std::string> failed;
    bool failedHeld = false;
    for (const std::string &name : ConvCopyOrder()) {
      if (op.IsCancelled()) throw std::runtime_error(kCancelledText);
      if (!CopyTable(sourceFolder, target->Made(), name)) {
        failed.push_back(name);
        failedHeld = failedHeld || std::find(held.begin(), held.end(), name) != held.end();
      }
    }
    // A cancel that came after the last record of the last table, or while
    // an empty table was begun.
    if (op.IsCancelled()) throw std::runtime_error(kCancelledText);
    // A table of the folder that could not be read: the log book there
    // stays, since the new one would lack that table's rows. Where none
    // stands, the new one is made with what could be read. A table the
    // folder does not hold lacks nothing.
    if (failedHeld && target->Replaces())
      throw std::runtime_error(SafeFormat("%d of %d tables could not be copied (%s): a log book without them does not "
                                          "replace the one there.",
                                          {failed.size(), ConvCopyOrder().size(), JoinNames(failed)}));
    target->Commit(file);

    Log("");
    if (!failed.empty()) {
      Log(SafeFormat("*** database copied, %d of %d tables FAILED (%s), total %d records recovered, %d ERRORS "
                     "repaired ***",
                     {failed.size(), ConvCopyOrder().size(), JoinNames(failed), records_, errors_}));
      Log("*** the tables that FAILED are missing or incomplete in the new log book! ***");
    } else if (errors_ > 0) {
      Log(SafeFormat("*** database copied, total %d records recovered, %d ERRORS repaired ***", {records_, errors_}));
      Log("*** some data my be lost! ***");
    } else {
      Log(SafeFormat("--- database successfully copied, %d records recovered, no errors detected ---", {records_}));
    }
    ok = failed.empty();
    wholeInPlace_ = ok;
  } catch (const std::exception &e) {
    const std::string failure = FailureText(e);
    Log(SafeFormat("*** database copy FAILED! ***\rERROR: %s", {failure}));
    if (!begun.empty())
      Log(target->Replaces() ? SafeFormat("The log book '%s' was left as it was.", {begun.string()})
                             : SafeFormat("No log book was made at '%s'.", {begun.string()}));
    if (!op.IsCancelled()) op.ShowError(failure);
  }

  target.reset();
  long long elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  fs::path report = ConvReportFile(destination);
  Log("");
  Log(SafeFormat("end %s (%dms)", {DateTimeText(), elapsed}));
  Log("");
  Log(SafeFormat("Report stored as '%s'", {report.string()}));

  std::string text;
  for (const std::string &line : log_) text += line + '\n';
  try {
    WriteFileReplacing(report.string(), text);
  } catch (const std::system_error &e) {
    throw EConvReportError(CannotWrite("The report", report.string(), e.code().value()));
  }
  return ok;
}

bool DbConverterCT::CopyTable(const fs::path &sourceFolder, db::Database &destination, const std::string &name) {
  Log("");
  Log(SafeFormat("copying table '%s'...", {name}));
  op_->SetText(SafeFormat("copying table '%s'...", {name}));
  long records = 0;
  long errors = 0;
  std::optional<db::Transaction> transaction;
  try {
    qbdbase::DbfTable source = qbdbase::DbfTable::Open(sourceFolder, name);
    db::Table target(destination);
    target.SetTableName(name);
    target.Open();
    // The column of each source field, found once; none when the new table
    // lacks it (every record then counts that field as not copied).
    std::vector<db::Field *> columns;
    for (const auto &field : source.Fields()) columns.push_back(target.FindField(field.name));
    op_->SetProgressMax(static_cast<int>(std::min<std::uint32_t>(source.RecordCount(), INT_MAX)));
    op_->SetProgress(0);

    transaction.emplace(destination);
    while (source.Next()) {
      std::string recordText;
      std::string errorFields;
      target.Insert();
      for (size_t i = 0; i < columns.size(); ++i) {
        try {
          qbdbase::DbfValue value = source.Value(i);
          recordText += ShortFieldText(FieldText(value));
          if (!columns[i]) throw db::EDatabaseError("no column " + source.Fields()[i].name);
          columns[i]->SetValue(FieldValue(value));
        } catch (const std::exception &) {
          ++errors;
          ++errors_;
          recordText += "<ERROR>";
          errorFields += (errorFields.empty() ? "" : ", ") + source.Fields()[i].name;
        }
        recordText += ", ";
      }
      target.Post();
      if (!errorFields.empty())
        Log(SafeFormat(" error on field(s) '%s' of record '%s'", {errorFields, recordText}));
      ++records;
      ++records_;
      op_->SetProgress(static_cast<int>(std::min<long>(records, INT_MAX)));
      if (op_->IsCancelled()) throw std::runtime_error(kCancelledText);
    }
    transaction->Commit();
    transaction.reset();
    // A memo file that could not be read as a whole (missing, a folder,
    // cut short, damaged inside): the rows are there, but not every value
    // they had.
    if (const qbdbase::EDbfError *memo = source.MemoFileError()) {
      const std::uint32_t lost = source.MemoValuesLost();
      throw qbdbase::EDbfError(memo->File(), SafeFormat("%s; %d memo %s could not be read",
                                                        {memo->Reason(), lost, lost == 1 ? "value" : "values"}));
    }

    if (errors > 0) {
      Log(SafeFormat("*** %d records copied, %d ERRORS repaired! ***", {records, errors}));
      Log("*** some data my be lost! ***");
    } else {
      Log(SafeFormat("--- %d records copied, no errors detected! ---", {records}));
    }
    return true;
  } catch (const std::exception &e) {
    // The rows posted before the failure stay: the totals count them.
    if (transaction) {
      try {
        transaction->Commit();
      } catch (const std::exception &) {
        // Rolled back when the object goes; the FAILED line below says enough.
      }
    }
    const std::string failure = FailureText(e);
    Log(SafeFormat("*** table copy FAILED! ***\rERROR: %s", {failure}));
    // A cancel ends the run here, in the last table too.
    if (op_->IsCancelled()) throw std::runtime_error(kCancelledText);
    op_->ShowError(SafeFormat("Table '%s': %s", {name, failure}));
    // No room for this table is no room for the next ones: the run ends.
    if (NoRoomError(e)) throw std::runtime_error(failure);
    return false;
  }
}
