// Pack and backup of the log book file without the window: the file
// rebuilt compacted in place, and a consistent copy of it written into a
// ZIP archive of one entry. Both work on a database that the caller has
// closed for every list, and leave it disconnected.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "platform/db/DbDatabase.h"
#include "util/UOperation.h"

// The archive name proposed for a log book at local time `now`: its path
// with the extension replaced by "_yyyy_mm_dd_hh_nn.zip"
// ("/data/Quillbar.qbdb" at 2026-12-13 14:05 -> "/data/Quillbar_2026_12_13_14_05.zip").
std::string ProposedBackupName(const std::string &databaseFile, const std::tm &now);

// The name of the archive's one entry: the archive's file name with the
// extension ".qbdb", without folders ("/b/Quillbar_2026_12_13_14_05.zip"
// -> "Quillbar_2026_12_13_14_05.qbdb").
std::string BackupEntryName(const std::filesystem::path &archive);

struct dbMaintResultT {
  bool aborted = false;  // the user stopped it; nothing changed
  std::string log;       // what the check found and what remains; empty for a sound file
};

// Checks and compacts the file of `database` in place (db::Database::Compact:
// no other program writes into the old file meanwhile, and a link to the
// log book stays a link) with the progress on `op` (0..100) and its cancel
// request. Throws db::EDatabaseError whose message says in the loaded
// language that the log book was not packed, and why on the next line: the
// step of the pack that failed (its copy not made, written, read or put in
// place), or what is wrong with the log book itself (damaged, in use).
dbMaintResultT PackLogBook(db::Database &database, OperationIntf &op);

// Writes a consistent copy of the file of `database` into the ZIP archive
// `archive`, stamped with local time `now`. The archive is written into a
// working file beside it (zipWriterCT), which replaces `archive` (or the
// file a link of that name points to; the link stays) only when it is
// complete, so a failed or stopped backup leaves an older archive as it
// was; the copy of the log book is a working file named after it, removed
// on every path. A replaced archive keeps its permissions, a new one gets
// the usual ones. What a backup killed in the middle left in that folder
// is removed first; files of the user that only look alike stay. An
// archive path that names the log book itself is refused. The copy is
// checked: a damaged log book is backed up all the same, with the result's
// `log` saying so in the loaded language, but never in the place of an
// existing archive, which may hold its last sound copy (an error). Errors
// throw std::runtime_error whose message says in the loaded language that
// the log book was not backed up, and why on the next line.
dbMaintResultT BackupLogBook(db::Database &database, const std::filesystem::path &archive, const std::tm &now,
                             OperationIntf &op);
