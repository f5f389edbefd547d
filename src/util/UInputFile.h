// Opening a file that the user named, for reading: only a regular file is
// opened. A FIFO, a device, a socket or a folder is refused before it is
// opened (a FIFO would wait for a writer, /dev/zero never ends, opening a
// serial device raises its lines), and a file larger than its reader's
// bound is refused before a byte is read. Every reader of the user's files
// goes through here and turns the reason into its own error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One file opened for reading, or the reason it was not.
class InputFileCT {
 public:
  // Looks at `path` first and opens it only when it is a regular file; the
  // open does not wait, so a file swapped for a FIFO in between is refused
  // too. Never throws for a file that cannot be opened: see Reason().
  explicit InputFileCT(const std::string &path);
  ~InputFileCT();
  InputFileCT(const InputFileCT &) = delete;
  InputFileCT &operator=(const InputFileCT &) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // 0 while open or after a complete ReadAll; else an errno value: the
  // system's, EISDIR for a folder, EINVAL for a FIFO, device or socket,
  // EFBIG for a file above the bound.
  int Error() const { return error_; }
  // Why the file is not open or not read, as a clause that follows the file
  // name: "it is a FIFO (named pipe), not a regular file", "it is a folder,
  // not a file", "it holds 300 bytes, more than the 200 that such a file
  // may hold", "No such file or directory". Empty when all went well.
  const std::string &Reason() const { return reason_; }
  // The descriptor (-1 when not open) and the size when it was opened.
  int Fd() const { return fd_; }
  std::uint64_t Size() const { return size_; }
  // Hands the descriptor over to the caller, who then closes it.
  int Release();

  // True when the file is open and holds at most maxBytes; else Error and
  // Reason say why.
  bool CheckSize(std::uint64_t maxBytes);
  // The whole file, when it holds at most maxBytes (checked before reading
  // and again while reading, for a file that grows); nullopt otherwise, and
  // after a read error, with Error and Reason set.
  std::optional<std::string> ReadAll(std::uint64_t maxBytes);

 private:
  void Fail(int error, std::string reason);

  int fd_ = -1;
  std::uint64_t size_ = 0;
  int error_ = 0;
  std::string reason_;
};

// A whole file read through InputFileCT.
struct inputFileT {
  std::string bytes;   // the file's content when read
  int error = 0;       // 0 when read, else as InputFileCT::Error
  std::string reason;  // empty when read, else as InputFileCT::Reason
  bool ok() const { return error == 0; }
};

// Reads the whole of `path` when it is a regular file of at most maxBytes.
inputFileT ReadInputFile(const std::string &path, std::uint64_t maxBytes);

// What stands under `path` (through its links) when it is no regular file,
// as a reader's Reason says it: "it is a FIFO (named pipe), not a regular
// file", "it is a device, not a regular file", "it is a folder, not a
// file". Empty for a regular file and for a name that holds nothing. For
// the message of a writer that refused the name.
std::string NoRegularFileReason(const std::string &path);
