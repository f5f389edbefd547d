#include "converter/QBConvert.h"

#include <algorithm>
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

// Why the report was not written, naming it (and where its link points):
// "The report '/d/Quillbar.qbdb.txt' (a link to '/dev/null') cannot be
// written: it is a device, not a regular file." A name that holds no
// regular file is said as such, any other reason in the system's words.
std::string ReportWriteError(const std::string &report, const std::error_code &error) {
  std::string named = "'" + report + "'";
  std::string reason;
  try {
    if (const std::string behind = ReplacedFileOf(report); behind != report) named += " (a link to '" + behind + "')";
    reason = NoRegularFileReason(report);
  } catch (const std::system_error &) {
    // Links in a circle: the error of the write says so.
  }
  if (reason.empty()) reason = error.message();
  return SafeFormat("The report %s cannot be written: %s.", {named, reason});
}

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
  const auto started = std::chrono::steady_clock::now();
  bool ok = false;
  std::unique_ptr<TMyDatabase> target;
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

    target = CreateMyDatabase(folder.string(), dest.filename().string());
    try {
      target->Connect();
    } catch (const db::EDatabaseInUse &) {
      // Quillbar holds its open log book exclusively; dropping its tables
      // under it is refused by the engine's lock before anything changes.
      throw std::runtime_error(SafeFormat(
          "The log book '%s' is open in another program, probably Quillbar: close it there (or choose "
          "another destination) and start again. Nothing in it was changed.",
          {target->FileName().string()}));
    }

    CreateLogBookTables(*target);
    Log("database created");

    bool allCopied = true;
    for (const std::string &name : ConvCopyOrder()) {
      if (op.IsCancelled()) throw std::runtime_error(kCancelledText);
      allCopied = CopyTable(sourceFolder, *target, name) && allCopied;
    }

    Log("");
    if (errors_ > 0) {
      Log(SafeFormat("*** database copied, total %d records recovered, %d ERRORS repaired ***", {records_, errors_}));
      Log("*** some data my be lost! ***");
    } else {
      Log(SafeFormat("--- database successfully copied, %d records recovered, no errors detected ---", {records_}));
    }
    ok = allCopied;
  } catch (const std::exception &e) {
    Log(SafeFormat("*** database copy FAILED! ***\rERROR: %s", {std::string(e.what())}));
    if (!op.IsCancelled()) op.ShowError(e.what());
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
    throw EConvReportError(ReportWriteError(report.string(), e.code()));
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
    Log(SafeFormat("*** table copy FAILED! ***\rERROR: %s", {std::string(e.what())}));
    if (!op_->IsCancelled()) op_->ShowError(SafeFormat("Table '%s': %s", {name, std::string(e.what())}));
    return false;
  }
}
