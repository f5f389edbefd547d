// The converter's own database and file helpers: the destination log book
// object, the SQL name of a table, and deleting files by a wildcard mask.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/db/DbDatabase.h"

// The destination log book of a conversion; a database object with no
// behaviour of its own.
class TMyDatabase : public db::Database {
 public:
  using db::Database::Database;
};

// The file of the destination database named `fileName` in `folder`:
// folder/fileName, with ".abs" appended when the name has no extension
// ("Logbook" gives "<folder>/Logbook.abs").
std::filesystem::path MyDatabaseFile(const std::string &folder, const std::string &fileName);

// Makes the destination database object named `fileName`, for the file
// MyDatabaseFile(folder, fileName), and creates that file (an existing log book is kept; see
// db::Database::CreateDatabaseFile). The caller connects it. Throws
// db::EDatabaseError when the file cannot be created.
std::unique_ptr<TMyDatabase> CreateMyDatabase(const std::string &folder, const std::string &fileName);

// The name a statement uses for a table: the name itself.
std::string SqlTableName(const std::string &name);

// Deletes the files that match `mask` ("<folder>/_*.db?": "*" any run of
// characters, "?" one character, letters without regard to case) and
// returns how many were deleted. Folders, and files that are write-protected
// or cannot be deleted, are not deleted and not counted; a mask that matches
// nothing gives 0.
int DeleteFiles(const std::string &mask);
