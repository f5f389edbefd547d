#include "logbook/QBDbBackup.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "logbook/LogBookDb.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UFileReplace.h"
#include "util/USafeFormat.h"
#include "util/UZipWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kCopyChunk = 1 << 20;

// The names of a backup's working files in the archive's folder, whatever
// the archive's name: ".qbbackup.~qbsave-AbC123" the archive,
// ".qbbackup.~qbsave-AbC123.qbdb" the copy. They bear the marker of the
// program's working files, which no file of the user bears: what a backup
// killed in the middle left goes at the next backup into that folder, and
// ".qbbackup-weekly" stays.
const std::string kBackupWorkingPrefix = ".qbbackup" + std::string(kWorkingFileMarker);

// A file (and the engine's "<file>.part" of it) removed when the scope
// ends, whatever happened.
class TempFile {
 public:
  explicit TempFile(fs::path p) : path_(std::move(p)) {}
  ~TempFile() { Remove(); }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  const fs::path &Path() const { return path_; }
  void Remove() {
    std::error_code ec;
    fs::remove(path_, ec);
    fs::path part = path_;
    part += ".part";
    fs::remove(part, ec);
  }

 private:
  fs::path path_;
};

std::string LogOf(const db::RepairReport &r) {
  std::string log;
  for (const std::string &p : r.problems) log += p + "\n";
  if (!r.intact) {
    if (r.remaining.empty()) log += TranslateStr("{1888:0}") + "\n";
    for (const std::string &p : r.remaining) log += TranslateStr("{1888:1}") + " " + p + "\n";
  }
  return log;
}

// Why a pack of `file` failed, in the loaded language, on the line after
// the sentence that names the log book: the step of the pack that failed,
// or what is wrong with the log book itself as its open tells it.
std::string PackFailureText(const fs::path &file, const db::EDatabaseError &e) {
  const std::string head = SafeFormat(TranslateStr("{30181:0}"), {file.string()}) + "\n";
  const std::string reason = FileWriteReason(e.ErrorNumber(), e.Detail().empty() ? std::string(e.what()) : e.Detail());
  switch (e.WhatCopyFailed()) {
    case db::CopyFailure::WorkingFile:
      return head + SafeFormat(TranslateStr("{30181:1}"), {file.parent_path().string(), reason});
    case db::CopyFailure::Write: return head + SafeFormat(TranslateStr("{30181:2}"), {reason});
    case db::CopyFailure::Unreadable: return head + SafeFormat(TranslateStr("{30181:4}"), {reason});
    case db::CopyFailure::Damaged: return head + TranslateStr("{30181:5}");
    case db::CopyFailure::Replace: return head + SafeFormat(TranslateStr("{30181:3}"), {reason});
    case db::CopyFailure::None: break;
  }
  // The log book itself: damaged, in use by another program, on a full disk.
  return head + LogBookFailureReason(e);
}

// Why a backup into `archive` failed, in the loaded language. The copy of
// the log book is written beside the archive, on the same disk: what stops
// it is told of the archive, which the user named.
std::string BackupFailureReason(const fs::path &archive, const std::string &logBook, const std::exception &e) {
  auto notWritten = [&archive](int error, const std::string &words) {
    return SafeFormat(TranslateStr("{1864:3}"), {archive.string(), FileWriteReason(error, words)});
  };
  if (const auto *system = dynamic_cast<const std::system_error *>(&e)) return notWritten(system->code().value(), {});
  if (const auto *zip = dynamic_cast<const EZipError *>(&e); zip && zip->ErrorNumber()) return notWritten(zip->ErrorNumber(), {});
  if (const auto *d = dynamic_cast<const db::EDatabaseError *>(&e)) {
    if (d->WhatCopyFailed() != db::CopyFailure::None)
      return notWritten(d->ErrorNumber(), d->Detail().empty() ? std::string(d->what()) : d->Detail());
    if (d->Failure() != db::OpenFailure::None) return LogBookOpenErrorText(logBook, *d);
  }
  return e.what();
}

// Whether the copy `file` of a log book, made for `archive`, is damaged:
// the engine's check of its pages and rows finds something, or it does not
// open as a database. Throws std::runtime_error (text 1864) when it cannot
// be read for another reason.
bool IsDamagedCopy(const fs::path &file, const fs::path &archive) {
  using F = db::OpenFailure;
  db::Database copy;
  copy.SetFileName(file);
  try {
    copy.Connect();
    return !copy.QuickCheckProblems().empty();
  } catch (const db::EDatabaseError &e) {
    if (e.Failure() == F::Damaged || e.Failure() == F::Cut || e.Failure() == F::BadPageSize ||
        e.Failure() == F::NotADatabase)
      return true;
    throw std::runtime_error(SafeFormat(TranslateStr("{1864:2}"), {archive.string()}));
  }
}

bool SamePath(const fs::path &a, const fs::path &b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

std::string ProposedBackupName(const std::string &databaseFile, const std::tm &now) {
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "_%04d_%02d_%02d_%02d_%02d.zip", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                now.tm_hour, now.tm_min);
  fs::path p(databaseFile);
  p.replace_extension();
  return p.string() + stamp;
}

std::string BackupEntryName(const fs::path &archive) {
  fs::path name = archive.filename();
  name.replace_extension(".qbdb");
  return name.string();
}

dbMaintResultT PackLogBook(db::Database &database, OperationIntf &op) {
  dbMaintResultT result;
  op.SetProgressMax(100);
  op.SetProgress(0);
  bool stopped = false;
  db::RepairReport report;
  try {
    report = database.Compact(
        [&op](int percent) {
          op.SetProgress(percent);
          return !op.IsCancelled();
        },
        stopped);
  } catch (const db::EDatabaseError &e) {
    throw db::EDatabaseError(PackFailureText(database.FileName(), e));
  }
  result.aborted = stopped;
  result.log = LogOf(report);
  return result;
}

dbMaintResultT BackupLogBook(db::Database &database, const fs::path &archive, const std::tm &now, OperationIntf &op) {
  dbMaintResultT result;
  try {
    if (SamePath(archive, database.FileName()))
      throw std::runtime_error(SafeFormat(TranslateStr("{1864:1}"), {archive.string()}));
    op.SetProgressMax(100);
    op.SetProgress(0);
    // The archive is written into a working file beside it, the copy of the
    // log book is named after that (".qbbackup.~qbsave-AbC123.qbdb").
    zipWriterCT zip(archive, kBackupWorkingPrefix);
    // The copy: the first 80 of the bar; the archive the rest.
    TempFile copy(zip.WorkingPath() + ".qbdb");
    const bool copied = database.CopyTo(copy.Path(), [&op](int percent) {
      op.SetProgress(percent * 8 / 10);
      return !op.IsCancelled();
    });
    database.Disconnect();
    if (!copied) {
      result.aborted = true;
      return result;
    }
    // A damaged log book is still backed up: the copy may be all that is
    // left of the flights its readable pages hold. It never takes the place
    // of an archive, though, which may hold the last sound copy.
    const bool damaged = IsDamagedCopy(copy.Path(), archive);
    std::error_code ec;
    if (damaged && fs::exists(archive, ec))
      throw std::runtime_error(SafeFormat(TranslateStr("{30320:2}"), {archive.string()}));
    {
      std::ifstream in(copy.Path(), std::ios::binary);
      if (!in) throw std::runtime_error(SafeFormat(TranslateStr("{1864:2}"), {archive.string()}));
      const std::uintmax_t size = fs::file_size(copy.Path(), ec);
      zip.BeginEntry(BackupEntryName(archive), DosDateTime(now), ZipNeedsZip64(size));
      std::vector<char> buf(kCopyChunk);
      std::uintmax_t done = 0;
      while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        zip.Write(std::string_view(buf.data(), got));
        done += got;
        op.SetProgress(80 + static_cast<int>(size ? 20 * done / size : 20));
        if (op.IsCancelled()) {
          result.aborted = true;
          return result;
        }
      }
      if (in.bad()) throw std::runtime_error(SafeFormat(TranslateStr("{1864:2}"), {archive.string()}));
    }
    copy.Remove();
    zip.Finish();
    if (damaged)
      result.log = SafeFormat(TranslateStr("{30320:0}"), {archive.string()}) + "\n" + TranslateStr("{30320:1}");
  } catch (const std::exception &e) {
    database.Disconnect();
    // What failed in the loaded language; the engine's words where it has
    // no sentence for it.
    throw std::runtime_error(TranslateStr("{1864:0}") + "\n" +
                             BackupFailureReason(archive, database.FileName().string(), e));
  }
  return result;
}
