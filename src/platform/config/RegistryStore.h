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
// A settings file is read like every file the user may have put there:
// only a regular file of at most kMaxFileBytes is read. One that is
// refused (a FIFO, a folder, a device, a file too large) or cannot be read
// reads as empty, is never written over, and UserFileProblem or
// MachineFileProblem says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Raised when a settings file cannot be written; the text names the file.
class ERegStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// $XDG_CONFIG_HOME when set and absolute, else $HOME/.config.
std::filesystem::path ConfigHome();

struct RegKeyFilesT {
  std::filesystem::path userFile;
  std::filesystem::path machineFile;
  std::string group;  // "/Vario/Waypoints", or "" for the program key itself
};

// Why a settings file that is there was not read.
struct RegFileProblemT {
  std::filesystem::path file;
  int error = 0;       // as InputFileCT::Error: EISDIR, EINVAL, EFBIG or the system's
  std::string reason;  // as InputFileCT::Reason: "it is a folder, not a file"
  std::uint64_t size = 0;  // the file's size, for EFBIG
};

// Where a key path lives. Throws std::invalid_argument when the path does
// not start with "Software\<Company>\<Product>" or holds "." or "..".
RegKeyFilesT RegKeyFiles(std::string_view keyPath);

class RegStoreCT {
 public:
  // A store on `keyPath` (see RegKeyFiles; throws std::invalid_argument).
  explicit RegStoreCT(std::string_view keyPath);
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
  // (see UserFileProblem), or the value is longer than kMaxValueBytes
  // (nothing is written then), and std::invalid_argument for names that are
  // no valid key names (a value name may not begin with "!" nor end in a
  // blank: the file could not hold it).
  //
  // A value that the file marks unchangeable ("!DataDir=..." holds
  // DataDir) is not written either: outside an update scope Write throws
  // ERegStoreError naming it and the file is left as it is; inside one,
  // the other values are written at the end of the scope and Commit then
  // throws ERegStoreError naming every value that was not written.
  void Write(std::string_view section, std::string_view name, std::string_view value);
  void DeleteValue(std::string_view section, std::string_view name);
  void DeleteSection(std::string_view section);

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

  RegKeyFilesT files_;
  std::shared_ptr<FileStateT> user_;
  std::shared_ptr<FileStateT> machine_;
};
