#include "logbook/LogBookDb.h"

#include <cerrno>
#include <vector>

#include "app/QBLogBookTables.h"
#include "logbook/UDbLib.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UNumText.h"
#include "util/USafeFormat.h"
#include "util/UUserDialogs.h"

namespace {

std::string ZeroPadded(long long v, int digits) {
  std::string s = IntToStrDot(v);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  return s;
}

void CheckFlightNr(long long flightNr) {
  if (flightNr < 0 || flightNr > 99999)
    throw db::EDatabaseError("The flight number " + IntToStrDot(flightNr) +
                             " does not fit the key of its points (0 to 99999).");
}

// The sentence `withReason` with the system's reason `error` (an errno
// value) as its clause, or `without` when the system gave none.
std::string WithSystemReason(const char *withReason, const char *without, int error) {
  if (!error) return TranslateStr(without);
  return SafeFormat(TranslateStr(withReason), {FileWriteReason(error)});
}

}  // namespace

std::string FlightPointKey(long long flightNr, long long time) {
  CheckFlightNr(flightNr);
  if (time < 0 || time > 9999999)
    throw db::EDatabaseError("The point time " + IntToStrDot(time) + " s of flight " + IntToStrDot(flightNr) +
                             " does not fit the key of its points (0 to 9999999 s).");
  return ZeroPadded(flightNr, 5) + ZeroPadded(time, 7);
}

std::pair<std::string, std::string> FlightPointKeyRange(long long flightNr) {
  CheckFlightNr(flightNr);
  std::string nr = ZeroPadded(flightNr, 5);
  return {nr + "0000000", nr + "9999999"};
}

std::string LogBookFailureReason(const db::EDatabaseError &e) {
  using F = db::OpenFailure;
  std::string reason;
  // What the user can do with a damaged file, after what is wrong with it.
  auto damaged = [](const std::string &what) { return what + "\n" + GetLangStr(30204); };
  switch (e.Failure()) {
    case F::None: return e.what();
    case F::Missing: reason = FileReadReason(ENOENT); break;
    case F::Folder: reason = FileReadReason(EISDIR); break;
    case F::NotAFile: reason = FileReadReason(EINVAL); break;
    case F::Unreadable: reason = FileReadReason(e.ErrorNumber()); break;
    case F::Empty: reason = GetLangStr(1876); break;
    case F::NotADatabase: reason = GetLangStr(1877); break;
    case F::Cut: reason = damaged(FormatLangStr(1878, {e.Detail()})); break;
    case F::BadPageSize: reason = damaged(GetLangStr(1879)); break;
    // The engine's words on the damage (its check's findings, page numbers)
    // tell the user nothing they could act on.
    case F::Damaged: reason = damaged(GetLangStr(30203)); break;
    case F::InUse: reason = GetLangStr(1881); break;
    case F::ReadOnly: reason = GetLangStr(1882); break;
    // A database without the flight table is none of the program's; one
    // with it that lacks another of the log book's tables (Detail: their
    // names) is a log book the program cannot work with.
    case F::NotALogBook:
      if (e.Detail().empty()) {
        reason = GetLangStr(1883);
        break;
      }
      reason = damaged(SafeFormat(TranslateStr(e.Detail().find(", ") == std::string::npos ? "{30444:0}" : "{30444:1}"),
                                  {e.Detail()}));
      break;
    case F::DiskFull: reason = GetLangStr(30205); break;
    case F::DiskError: reason = WithSystemReason("{30206:0}", "{30206:1}", e.ErrorNumber()); break;
    case F::CannotOpen: reason = WithSystemReason("{30207:0}", "{30207:1}", e.ErrorNumber()); break;
    // A refusal the program has no sentence for: its code, for whoever
    // helps the user, never the engine's English words.
    case F::Engine: reason = FormatLangStr(30208, {e.EngineCode()}); break;
  }
  return reason;
}

std::string LogBookOpenErrorText(const std::string &file, const db::EDatabaseError &e) {
  if (e.Failure() == db::OpenFailure::None) return e.what();
  return FormatLangStr(1875, {file}) + "\n" + LogBookFailureReason(e);
}

std::string LogBookErrorText(const std::string &file, const std::exception &e) {
  const auto *d = dynamic_cast<const db::EDatabaseError *>(&e);
  if (!d || d->Failure() == db::OpenFailure::None) return ErrorTextOf(e);
  return FormatLangStr(30321, {file}) + "\n" + LogBookFailureReason(*d);
}

LogBookDbT::LogBookDbT() = default;

LogBookDbT::~LogBookDbT() { Close(); }

void LogBookDbT::OpenDatabase(const std::string &fileName) {
  if (db.Connected()) db.Disconnect();
  db.SetDatabaseName("QBDB");
  db.SetFileName(fileName);
  db.Connect();
  try {
    // Everything up to the column add only reads: a file that is no log
    // book, or a damaged one, is left exactly as it was.
    if (!db.StoredTableName(kLogBookFlightTable))
      throw db::EDatabaseError("The file '" + fileName + "' is not a log book: it holds no flight table.",
                               db::OpenFailure::NotALogBook);
    // Every other table that OpenTables opens, before anything is written.
    std::vector<std::string> missing;
    for (const logBookTableT &t : kLogBookTables)
      if (!db.StoredTableName(t.name)) missing.emplace_back(t.name);
    if (!missing.empty())
      throw db::EDatabaseError("The log book '" + fileName + "' lacks the tables " + JoinedTableNames(missing) + ".",
                               db::OpenFailure::NotALogBook, JoinedTableNames(missing));
    // A file made by the converter lacks this column; it gets it on its
    // first open, once the whole file has been checked (the column add and
    // the reserved rows are the first writes to it).
    if (!ColumnExists(db, kLogBookFlightTable, "flExtData")) {
      std::vector<std::string> problems = db.QuickCheckProblems();
      if (!problems.empty())
        throw db::EDatabaseError("The log book '" + fileName + "' is damaged (" + problems.front() +
                                     "); it was left as it is.",
                                 db::OpenFailure::Damaged, problems.front());
      AddColumn(db, kLogBookFlightTable, "flExtData", "BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1");
    }
  } catch (...) {
    db.Disconnect();
    throw;
  }
}

db::Table &LogBookDbT::TableOf(logBookTableET table) {
  switch (table) {
    case logBookTableET::ltPointEC: return tbPoint;
    case logBookTableET::ltPlaceEC: return tbPlace;
    case logBookTableET::ltCntryEC: return tbCntry;
    case logBookTableET::ltPilotEC: return tbPilot;
    case logBookTableET::ltGliderEC: return tbGlider;
    case logBookTableET::ltGlTypeEC: return tbGlType;
    case logBookTableET::ltFlightEC: return tbFlight;
    case logBookTableET::ltPolarEC: return tbPolar;
  }
  throw db::EDatabaseError("No table object of the log book for this table.");
}

void LogBookDbT::OpenTables() {
  for (const logBookTableT &t : kLogBookTables) {
    db::Table &table = TableOf(t.table);
    table.Close();
    table.SetTableName(t.name);
    table.SetIndexName(t.index);
    if (t.numberField) {
      table.SetFilterAbove(t.numberField, 0);
      table.SetFiltered(true);
    }
    table.Open();
    if (t.reservedRow) EnsureNullRow(table, t.numberField);
  }
}

void LogBookDbT::EnsureNullRow(db::Table &table, const std::string &numberField) {
  bool filtered = table.Filtered();
  table.SetFiltered(false);
  try {
    if (!table.FindKey({db::Value(0)})) {
      table.Insert();
      table.FieldByName(numberField).SetInteger(0);
      table.Post();
    }
  } catch (...) {
    table.Cancel();
    table.SetFiltered(filtered);
    throw;
  }
  table.SetFiltered(filtered);
}

void LogBookDbT::StoreFlightPoint(int flightNr, int placeNr, int time, int kind, double longitude,
                                  double latitude) {
  const std::string key = FlightPointKey(flightNr, time);
  // A new store begins with another flight or another transaction.
  if (!db.InTransaction() || flightNr != pointFlight_ || db.TransactionSerial() != pointSerial_) {
    pointCalls_.clear();
    pointFlight_ = flightNr;
    pointSerial_ = db.TransactionSerial();
  }
  int nth = db.InTransaction() ? ++pointCalls_[key] : 1;

  tbPoint.SetIndexName("IXNAME");
  bool found = tbPoint.FindKey({db::Value(key)});
  // The n-th row of this key: the rows of one key follow each other in the index.
  for (int i = 1; found && i < nth; ++i) {
    tbPoint.Next();
    found = !tbPoint.Eof() && tbPoint.FieldByName("POKEY").AsString() == key;
  }
  if (found)
    tbPoint.Edit();
  else
    tbPoint.Insert();
  try {
    tbPoint.FieldByName("POKEY").SetString(key);
    tbPoint.FieldByName("POPLNR").SetInteger(placeNr);
    tbPoint.FieldByName("POTYPE").SetInteger(kind);
    tbPoint.FieldByName("POLONGI").SetFloat(longitude);
    tbPoint.FieldByName("POLATI").SetFloat(latitude);
    tbPoint.Post();
  } catch (...) {
    tbPoint.Cancel();
    throw;
  }
}

void LogBookDbT::Close() { db.Disconnect(); }
