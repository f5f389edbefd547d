// Opening a file that the user named, for reading: only a regular file is
// opened. A FIFO, a device, a socket or a folder is refused before it is
// opened (a FIFO would wait for a writer, /dev/zero never ends), and a file
// larger than its reader's bound is refused before it is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <sys/types.h>

namespace hm {

// Why what stands under a name of this mode (st_mode) is no file to read
// or write, in the tool's language ("Sie ist eine FIFO (benannte Pipe),
// keine gewöhnliche Datei."); empty for a regular file.
std::string NotAFileReason(mode_t mode);

class InputFile {
 public:
  // Looks at `path` first and opens it only when it is a regular file of at
  // most maxBytes; the open does not wait, so a file swapped for a FIFO in
  // between is refused too. Never throws: see Reason().
  InputFile(const std::string &path, std::uint64_t maxBytes);
  ~InputFile();
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Why the file is not open or could not be read, translated ("Sie ist ein
  // Ordner, keine Datei.", or the system's text); empty when all went well.
  const std::string &Reason() const { return reason_; }

  // Reads up to `count` bytes; 0 at the end. -1 after a read error or once
  // more than maxBytes were read (a file that grew), with Reason() set.
  long long Read(char *buffer, std::size_t count);
  // The rest of the file; empty after a failure, with Reason() set.
  std::optional<std::string> ReadAll();

 private:
  void Fail(std::string reason);

  int fd_ = -1;
  std::uint64_t maxBytes_;
  std::uint64_t read_ = 0;
  std::string reason_;
};

}  // namespace hm
