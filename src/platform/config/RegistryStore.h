// The registry stand-in: settings kept in files with the layout of a
// Windows registry key.
//
// A program key "Software\<Company>\<Product>" lives in
//   the user's file     $XDG_CONFIG_HOME/<Company>/<Product>.conf
//                       ($XDG_CONFIG_HOME defaults to $HOME/.config)
//   the machine's file  <program folder>/<Product>.conf, read only
// Deeper keys ("Software\Velmar\Quillbar\Vario\Waypoints") and sections
// ("Desktop", "Database\dgFlight\Col0") are groups inside that file; "\" and
// "/" both separate key names. Values are texts.
//
// The two files do not combine: the values of the key are those of the
// user's file (Read), and the machine's are read on their own
// (ReadMachine), as the registry keeps the user's and the machine's keys
// apart.
//
// One state per file is shared by every store on that file in the process.
// A write outside an update scope reads the file again first (another
// process, the converter, may have written it), changes the value and
// writes the whole file at once (to a temporary file that then replaces
// the old one). Inside an update scope (a save of many values) the writes
// change only the memory; the end of the scope reads the file once, makes
// the scope's changes on it and writes it once, so values that another
// process wrote meanwhile stay. Reads see changes that another process
// wrote since.
//
// A write holds the file from its read to the rename of the new file, so
// that two writers at once keep each other's values: it locks the file it
// reads (flock), or, while there is no file yet, the folder the file goes
// into. The rename puts a new file in place of the locked one, so a writer
// that was given the lock of a file that no longer stands under the name
// tries again on the file that does. The contest tool locks its file alike.
// A writer that cannot take the lock within kLockWaitLimit changes nothing
// and raises seLockedEC. A file system without locks is written as it was
// before there were any.
//
// A settings file is read like every file the user may have put there:
// only a regular file of at most kMaxFileBytes is read. One that is
// refused (a FIFO, a folder, a device, a file too large) or cannot be read
// reads as empty, is never written over, and UserFileProblem or
// MachineFileProblem says why. Nor is a file ever written larger than its
// readers read: such a save is refused and the file stays as it was.
//
// The file is read line by line (RegTextCT): a line that is valid UTF-8 is
// UTF-8, any other line Latin-1, and a byte order mark is skipped. A save
// changes only the lines of the values it changes: every other line (a
// comment, a line the reader does not understand) and a byte order mark go
// back to the file byte for byte.
//
// The user may mark a value unchangeable by putting "!" before its name in
// the user's file ("!DataDir=/data/"). The program then neither writes nor
// deletes that value, and the mark stays in the file. Of a name that
// stands more than once in a section the last line counts, but a marked
// line counts against all others (the first one, when several are
// marked). A mark in the machine's file holds nothing: nothing writes that
// file, and its values are not the user's.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Why a change of the settings did not reach the file.
enum class RegStoreErrorET {
  seWriteFailedEC,    // the system refused the write (error)
  seNotReadEC,        // the file is there but was not read (problem)
  seReadOnlyEC,       // the machine's file, which is never written
  seValueTooLongEC,   // a value above kMaxValueBytes (settings: its name)
  seUnchangeableEC,   // values that the file marks unchangeable (settings)
  seFileTooLargeEC,   // the file would grow past its readers' bound (size, bound)
  seLockedEC,         // another writer held the file longer than a write waits
};

// Why a settings file that is there was not read.
struct RegFileProblemT {
  std::filesystem::path file;
  int error = 0;       // as InputFileCT::Error: EISDIR, EINVAL, EFBIG or the system's
  std::string reason;  // as InputFileCT::Reason: "it is a folder, not a file"
  std::uint64_t size = 0;  // the file's size, for EFBIG
};

// What a failed change of the settings leaves for the message to the user.
struct RegStoreFailureT {
  RegStoreErrorET kind = RegStoreErrorET::seWriteFailedEC;
  std::filesystem::path file;
  int error = 0;                       // seWriteFailedEC: the system's error number
  std::string reason;                  // seWriteFailedEC: the system's words
  std::filesystem::path folder;        // seWriteFailedEC: the file's folder that could not be made; empty: the write failed
  std::optional<RegFileProblemT> problem;  // seNotReadEC
  std::vector<std::string> settings;   // "Desktop\Window", as the file names them
  std::uint64_t size = 0, bound = 0;   // seFileTooLargeEC: bytes the file would hold, the most it may
};

// Raised when a change of the settings does not reach the file; what()
// names the file, Failure() says why in parts.
class ERegStoreError : public std::runtime_error {
 public:
  ERegStoreError(RegStoreFailureT failure, const std::string &what)
      : std::runtime_error(what), failure_(std::move(failure)) {}
  const RegStoreFailureT &Failure() const { return failure_; }

 private:
  RegStoreFailureT failure_;
};

// $XDG_CONFIG_HOME when set and absolute, else $HOME/.config.
std::filesystem::path ConfigHome();

struct RegKeyFilesT {
  std::filesystem::path userFile;
  std::filesystem::path machineFile;
  std::string group;  // "/Vario/Waypoints", or "" for the program key itself
};

// Where a key path lives. Throws std::invalid_argument when the path does
// not start with "Software\<Company>\<Product>" or holds "." or "..".
RegKeyFilesT RegKeyFiles(std::string_view keyPath);

class RegStoreCT {
 public:
  // A store on `keyPath` (see RegKeyFiles; throws std::invalid_argument).
  // The user's file is never written larger than `maxFileBytes`: a file
  // that another program reads with a lower bound than ours is given that
  // program's bound.
  explicit RegStoreCT(std::string_view keyPath, std::uint64_t maxFileBytes = kMaxFileBytes);
  virtual ~RegStoreCT();
  RegStoreCT(const RegStoreCT &) = delete;
  RegStoreCT &operator=(const RegStoreCT &) = delete;

  const RegKeyFilesT &Files() const { return files_; }

  // Value `name` of subkey `section` ("" = the key itself) in the user's
  // file; empty when the value or the section is missing. Section and
  // value names that are not valid key names read as missing.
  std::optional<std::string> Read(std::string_view section, std::string_view name) const;
  // The same in the machine-wide file.
  std::optional<std::string> ReadMachine(std::string_view section, std::string_view name) const;

  bool ValueExists(std::string_view section, std::string_view name) const;
  bool SectionExists(std::string_view section) const;
  // Names of the values, or of the subkeys, of a section, in file order.
  std::vector<std::string> ValueNames(std::string_view section) const;
  std::vector<std::string> SubKeys(std::string_view section) const;

  // Why the user's file, or the machine's, is there but was not read; empty
  // when it was read or is missing.
  std::optional<RegFileProblemT> UserFileProblem() const;
  std::optional<RegFileProblemT> MachineFileProblem() const;
  // For a program that told the user that its file was not read and that
  // the settings of this run are not saved: from now on the writes to the
  // user's file change only the settings in memory, and the file stays as
  // it is. Nothing when the file was read.
  void KeepUnreadUserFile();

  // The longest value a setting holds (64 KiB); the file is read and
  // written whole, so one huge value would slow every save.
  static constexpr std::size_t kMaxValueBytes = 64 * 1024;
  // The largest settings file that is read (4 MiB): far above what the
  // program writes, and a file larger than this is no settings file.
  static constexpr std::uint64_t kMaxFileBytes = 4 * 1024 * 1024;

  // Writes, deletes a value, deletes a section with everything below it.
  // Throws ERegStoreError when the file cannot be written, was not read
  // (see UserFileProblem), would grow larger than its readers read (the
  // file stays as it was), is held by another writer for longer than
  // kLockWaitLimit (the file stays as that writer leaves it), or the value
  // is longer than kMaxValueBytes
  // (nothing is written then), and std::invalid_argument for names that are
  // no valid key names (a value name may not begin with "!" nor end in a
  // blank: the file could not hold it).
  //
  // A value that the file marks unchangeable is neither written nor
  // deleted; DeleteSection deletes the rest and keeps such values with the
  // subkeys that hold them. Outside an update scope the change throws
  // ERegStoreError naming them, after what it could change was written;
  // inside one, the other changes are written at the end of the scope and
  // Commit then throws ERegStoreError naming every value that was kept.
  void Write(std::string_view section, std::string_view name, std::string_view value);
  void DeleteValue(std::string_view section, std::string_view name);
  void DeleteSection(std::string_view section);
  // Writes the value only where the file still holds `held` (nothing: no
  // such value) when the write reaches it, inside an update scope at its
  // end: a value that another program wrote since `held` was read stays.
  // Throws as Write.
  void WriteIfUnchanged(std::string_view section, std::string_view name, const std::optional<std::string> &held,
                        std::string_view value);

  // How long a write waits for the lock of a writer that holds the file:
  // far longer than any write of a settings file takes.
  static constexpr std::chrono::milliseconds kLockWaitLimit{5000};
  // The wait of a write for the lock another writer holds: called after
  // each try that found the file held, with the number of tries so far;
  // true to try again, false to give up. An empty function restores the
  // default, which sleeps 10 ms at a time up to kLockWaitLimit in all.
  using LockWaitT = std::function<bool(int tries)>;
  static void SetLockWait(LockWaitT wait);

  // Groups many writes into one save: the writes change the memory, and
  // when the outermost scope is committed the file is read again, the
  // scope's changes are made on it and it is written once. A scope that
  // ends without Commit writes what it has and drops a failure.
  class UpdateScope {
   public:
    explicit UpdateScope(RegStoreCT &store);
    ~UpdateScope();
    UpdateScope(const UpdateScope &) = delete;
    UpdateScope &operator=(const UpdateScope &) = delete;
    // Writes now when this is the outermost scope; throws ERegStoreError.
    void Commit();

   private:
    RegStoreCT &store_;
    bool done_ = false;
  };

  struct FileStateT;

 private:
  // Names of the values, or of the subkeys, of a section.
  std::vector<std::string> ListNames(std::string_view section, bool subKeys) const;
  // Write, or WriteIfUnchanged with `held`.
  void WriteValue(std::string_view section, std::string_view name, std::string_view value,
                  const std::optional<std::string> *held);

  RegKeyFilesT files_;
  std::vector<std::string> group_;  // the names of files_.group
  std::shared_ptr<FileStateT> user_;
  std::shared_ptr<FileStateT> machine_;
};
