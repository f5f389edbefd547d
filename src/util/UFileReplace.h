// Writing a file so that a failure never destroys what was there: the bytes
// go to a hidden working file in the same folder, which then replaces the
// target in one rename. The replaced file keeps its permissions and, where
// the system lets it, its owner and group. A target that is a symbolic link
// is followed: the file it points to is replaced (its working file made
// beside it), and the link stays as it is. Only a regular file is replaced
// (or a new one made): a folder, a named pipe, a device or a socket under
// the name, or where its link points, stays as it is and the write fails.
//
// A working file bears a name no file of the user's has: the target's name
// and a marker of ours before six random letters or digits
// (".Quillbar.conf.~qbsave-AbC123" beside "Quillbar.conf"; for a name too
// long for that, a cut of it and a hash of the whole stand in its place,
// WorkingFilePrefix, so that every name the system takes can be written).
// It stays locked (flock) for as long as its writer has it open. A writer killed in the
// middle (kill -9, a crash, power loss) leaves an unlocked working file
// behind; the next replacement of the same target finds it by that exact
// name and removes it, together with the files named after it (its
// companions: the working file's name followed by "." or "-" and anything,
// as "<working file>.part" or the database engine's
// "<working file>-journal"). Nothing else is taken: ".Quillbar.conf.backup"
// and ".Quillbar.conf.Notes1" are the user's. The contest tool names and
// locks its working files alike (src/contest/filesave.h), and this program
// writes its settings file too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

// A write of the replace routines that failed: code() the system's error
// (EISDIR, EINVAL for no regular file, ENOSPC, ...), Path() the name the
// writer was given (not the file a link of it points to), what() the
// routine's own words for logs ("cannot write /d/w.vw5: a named pipe
// (FIFO), no regular file: Invalid argument"); what the user reads is built
// from the code (platform/langmod/FileReadText.h, WriteErrorText).
class EFileWriteError : public std::system_error {
 public:
  EFileWriteError(int code, std::string path, const std::string &what)
      : std::system_error(code, std::generic_category(), what), path_(std::move(path)) {}
  const std::string &Path() const { return path_; }

 private:
  std::string path_;
};

// What follows the replaced file's name in the name of its working file
// (before the six random characters), and in no name a user gives a file.
inline constexpr std::string_view kWorkingFileMarker = ".~qbsave-";

// The beginning of the names of the working files of the file `name` in
// `folder`: "." + name + marker (".Quillbar.conf.~qbsave-"). Where a working
// file of that name (with its six characters, and room after them for the
// longest companion, "-journal") would be longer than the folder's file
// system takes a name (NAME_MAX, 255 bytes on most), the name is cut where
// a character of UTF-8 ends and followed by "~" and eight hexadecimal digits
// of a hash of the whole name, which keep the working files of two names
// cut alike apart: a name of 250 "a" gives "." + 222 "a" + "~" + the hash +
// ".~qbsave-". The contest tool shortens its working names alike.
std::string WorkingFilePrefix(const std::string &folder, std::string_view name, std::string_view marker);

// The file that a replacement of `path` writes: `path` itself, or, when it
// is a symbolic link, the file the link points to, through any further
// links; a relative link is read from the link's folder
// ("/c/Quillbar.conf" -> "../mine/q.conf" gives "/c/../mine/q.conf"). The
// file need not exist (a link into a folder whose file is still to be
// made). Throws EFileWriteError naming `path` for links that go round in
// a circle or deeper than the system's limit.
std::string ReplacedFileOf(const std::string &path);

class FileReplacerCT {
 public:
  // Removes the working files that interrupted replacements of this kind
  // left in the folder of the replaced file (ReplacedFileOf), then makes a
  // new one there, locked and empty: folder + prefix + six random letters
  // or digits. The prefix defaults to "." + the replaced file's name +
  // kWorkingFileMarker ("/data/Config/Default N070.qbv" is written as
  // "/data/Config/.Default N070.qbv.~qbsave-AbC123"), shortened as
  // WorkingFilePrefix says; a prefix of the caller's must carry a marker of
  // its own, and one that begins with "." and the replaced file's name
  // (".Quillbar.qbdb-pack-") is shortened alike. With `orphanCompanions`, also
  // for a prefix that no file of the user bears, the clean-up takes
  // companions whose working file is gone (see RemoveStaleWorkingFiles).
  // Throws EFileWriteError naming `path` (and the file a link of that
  // name points to) when none can be made, when the replaced file exists
  // but this user may not write it, or nobody may (a read-only file stays
  // as it is, also for root: EACCES), when it is a folder (EISDIR), and
  // when it is no regular file (EINVAL; the message says what it is: a
  // named pipe, a device, a socket).
  explicit FileReplacerCT(const std::string &path, const std::string &prefix = {}, bool orphanCompanions = false);
  // Removes the working file and the files named after it, unless Commit
  // succeeded; after it, closes the file that took the target's place.
  ~FileReplacerCT();
  FileReplacerCT(const FileReplacerCT &) = delete;
  FileReplacerCT &operator=(const FileReplacerCT &) = delete;

  // The working file; other writers may open it by this name, and files
  // named after it ("<working file>.part") go with it.
  const std::string &WorkingPath() const { return working_; }
  // The file that Commit replaces: the target, or the file its link points to.
  const std::string &ReplacedPath() const { return target_; }
  // Appends bytes to the working file. Throws EFileWriteError.
  void Write(std::string_view bytes);
  // Writes bytes at `offset` of the working file, over what stands there
  // (a header whose sizes are known only at the end); the next Write still
  // appends. Throws EFileWriteError.
  void WriteAt(std::uint64_t offset, std::string_view bytes);
  // Writes the working file to the disk, gives it the permissions of the
  // file it replaces (a new file: 0666 less the umask) and, as far as the
  // system lets this user, its owner and group, and renames it over the
  // replaced file. Throws EFileWriteError naming the target; the old file
  // is then as it was, and the working file goes when the object does.
  // The object keeps the new file open until it goes: closing a file
  // descriptor gives up every record lock this process holds on that file,
  // so a caller that locked the new file through another descriptor (the
  // database engine) ends that lock first.
  void Commit();

 private:
  // "cannot write <target>", the file a link points to, and `what` stands
  // there when that is said ("a named pipe (FIFO), no regular file").
  [[noreturn]] void Fail(int code, const std::string &what = {}) const;

  std::string path_;
  std::string target_;
  std::string working_;
  int fd_ = -1;
};

// Removes from `folder` the unlocked working files named prefix + six
// letters or digits, and the unlocked files named after one of them
// (prefix + six + "." or "-" + anything). A working file whose writer still
// runs is locked and stays. With `orphanCompanions`, such a companion whose
// working file is gone goes too (a writer of an earlier version that failed
// removed its working file only); without, it stays, since a file of the
// user may bear such a name (".a.qbv.backup.txt" beside "a.qbv").
void RemoveStaleWorkingFiles(const std::string &folder, const std::string &prefix, bool orphanCompanions = false);

// Writes `bytes` to `path`, replacing the regular file of that name (or the
// one a link of that name points to), through a FileReplacerCT. Throws
// EFileWriteError (with the path in its message) when the file cannot be
// written; the old file, if any, is then left as it was and no working file
// stays behind.
void WriteFileReplacing(const std::string &path, std::string_view bytes);

// Lets a write past the process's file size limit (ulimit -f) fail with
// EFBIG, which the writers tell as they tell a full disk, instead of ending
// the program by the signal the system sends then (SIGXFSZ). Each program
// calls it first thing.
void IgnoreFileSizeSignal();
