// Why a file the user named could not be read, in the program's language.
// The readers of the user's files (util/UInputFile.h) know the reason as an
// errno value; what the user reads comes from the language module, never
// from the system's English words ("No such file or directory").
//
//   FileReadReason(ENOENT)             "The file does not exist."
//   FileReadError("/x/a.qbv", ENOENT)  "Error loading the file '/x/a.qbv'.\nThe file does not exist."
#pragma once

#include <exception>
#include <filesystem>
#include <string>

#include "util/UParseError.h"

// The reason as one sentence of the language module: a missing file (also a
// missing folder on its way), no permission, a folder, no regular file
// (EINVAL: a device, FIFO or socket), more than the reader takes (EFBIG),
// a link that leads back to itself (ELOOP); any other error by its number.
std::string FileReadReason(int error);

// Text 1544 naming the file, a line feed, then FileReadReason.
std::string FileReadError(const std::string &fileName, int error);

// A file a reader could not take, as a box tells it: the program's
// sentence naming the file, then the reason (the reader's ShownReason,
// else its own words), then the line it refused with its number:
//   "Die Datei '/x/nofix.igc' kann nicht gelesen werden.\n<reason>\nZeile 3: B1200"
// (texts 30400 and 30401; the raw line as EParseError::Shown gives it).
std::string ParseErrorText(const EParseError &e);

// Why a file could not be written or a folder made (`error` an errno value),
// as the end of a sentence of the language module ("... cannot be written:
// the disk is full."): no permission or a read-only disk or file, a full
// disk, a file where a folder should be, a file larger than the file system
// takes, no regular file under the name (EINVAL: a device, FIFO or socket,
// which the replace routines of util/UFileReplace.h refuse), a folder under
// the name, a missing folder on its way (also where a link of that name
// leads), a name too long, a link that leads back to itself; any other
// error by its number ("system error 5"), never in the system's words.
// Without an error number (0), `words`: the writer's own reason.
std::string FileWriteReason(int error, const std::string &words = {});

// Why the folder `folder` could not be made (`error` from
// create_directories), as the end of a sentence as FileWriteReason gives it.
// A name on its way that is there but is no folder is named ("~/.config" a
// link that leads nowhere, "~/Documents/Quillbar" a file: the system says
// only EEXIST or ENOTDIR): a file (text 30441:0), or a link and where it
// leads (30441:1); any other reason as FileWriteReason tells it.
//   FolderMakeReason("/h/.config/Velmar", EEXIST)
//     "the name '/h/.config' is a link to '/h/gone', where nothing exists"
std::string FolderMakeReason(const std::filesystem::path &folder, int error);

// "The file '<fileName>' cannot be written: <FileWriteReason>." (text 30412).
std::string FileWriteError(const std::string &fileName, int error);

// A caught exception as the user reads it: a failed write of the replace
// routines (EFileWriteError) as FileWriteError of the name the writer was
// given, anything else as ErrorTextOf tells it (util/UUserDialogs.h).
std::string WriteErrorText(const std::exception &e);
