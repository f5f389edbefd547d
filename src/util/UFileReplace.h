// Writing a file so that a failure never destroys what was there: the bytes
// go to a hidden working file in the same folder, which then replaces the
// target in one rename. The replaced file keeps its permissions and, where
// the system lets it, its owner and group.
//
// A working file stays locked (flock) for as long as its writer has it
// open. A writer killed in the middle (kill -9, a crash, power loss) leaves
// an unlocked working file behind; the next replacement of the same target
// finds it by name and removes it, together with the files named after it
// (its companions: the working file's name followed by "." or "-" and
// anything, as "<working file>.part" or the database engine's
// "<working file>-journal").
#pragma once

#include <string>
#include <string_view>

class FileReplacerCT {
 public:
  // Removes the working files that interrupted replacements of this kind
  // left in the target's folder, then makes a new one, locked and empty:
  // folder + prefix + six random letters or digits. The prefix defaults to
  // "." + the target's name + "." ("/data/Config/Default N070.qbv" is
  // written as "/data/Config/.Default N070.qbv.AbC123"). With
  // `orphanCompanions`, also for a prefix that no file of the user bears,
  // the clean-up takes companions whose working file is gone (see
  // RemoveStaleWorkingFiles). Throws std::system_error naming the target
  // when none can be made.
  explicit FileReplacerCT(const std::string &path, const std::string &prefix = {}, bool orphanCompanions = false);
  // Removes the working file and the files named after it, unless Commit
  // succeeded.
  ~FileReplacerCT();
  FileReplacerCT(const FileReplacerCT &) = delete;
  FileReplacerCT &operator=(const FileReplacerCT &) = delete;

  // The working file; other writers may open it by this name, and files
  // named after it ("<working file>.part") go with it.
  const std::string &WorkingPath() const { return working_; }
  // Appends bytes to the working file. Throws std::system_error.
  void Write(std::string_view bytes);
  // Writes the working file to the disk, gives it the permissions of the
  // file it replaces (a new file: 0666 less the umask) and, as far as the
  // system lets this user, its owner and group, and renames it over the
  // target. Throws std::system_error naming the target; the old file is
  // then as it was, and the working file goes when the object does.
  void Commit();

 private:
  std::string path_;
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

// Writes `bytes` to `path`, replacing any file of that name, through a
// FileReplacerCT. Throws std::system_error (with the path in its message)
// when the file cannot be written; the old file, if any, is then left as
// it was and no working file stays behind.
void WriteFileReplacing(const std::string &path, std::string_view bytes);
