// A ZIP archive of one entry, written as it streams: the entry's data is
// deflated (zlib's default level) piece by piece, never held whole. The
// local header carries no flags and no data descriptor: its CRC-32 and
// sizes are written in place when the entry ends. Entries of 4 GiB and
// more need ZIP64 records (version needed 45, the ZIP64 extra field, the
// ZIP64 end records); below that the headers hold version 20 and no extra
// field. The archive is written into a working file beside it
// (FileReplacerCT), which takes the archive's place only when it is
// complete: an archive that fails or is dropped half way leaves the file
// of that name as it was.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/UFileReplace.h"

// An archive that cannot be written; ErrorNumber is the system's errno of
// a failed write (a full disk: ENOSPC), 0 for a failure of the writer.
class EZipError : public std::runtime_error {
 public:
  explicit EZipError(const std::string &message, int errorNumber = 0)
      : std::runtime_error(message), errorNumber_(errorNumber) {}
  int ErrorNumber() const { return errorNumber_; }

 private:
  int errorNumber_;
};

// MS-DOS date and time of a local time: (date << 16) | time, with years
// before 1980 given as 1980-01-01 00:00:00 and seconds halved.
std::uint32_t DosDateTime(const std::tm &local);

// True when an entry of `size` bytes may not fit the 32-bit fields once
// deflated (deflate adds at most 5 bytes per 16 KiB stored block).
bool ZipNeedsZip64(std::uint64_t size);

class zipWriterCT {
 public:
  // Starts the archive that replaces `file` (or the file a link of that
  // name points to) in a working file beside it, named as FileReplacerCT
  // names it (after `workingPrefix` when given). Throws EZipError with the
  // system's error when no working file can be made there or `file` may
  // not be replaced.
  explicit zipWriterCT(const std::filesystem::path &file, const std::string &workingPrefix = {});
  // A writer dropped before Finish removes its working file and the files
  // named after it; `file` stays as it was.
  ~zipWriterCT();
  zipWriterCT(const zipWriterCT &) = delete;
  zipWriterCT &operator=(const zipWriterCT &) = delete;

  // Starts the one entry: its name (as stored, "/" between folders), its
  // MS-DOS time stamp, and whether it is written with ZIP64 records.
  void BeginEntry(const std::string &name, std::uint32_t dosDateTime, bool zip64);
  // Deflates and writes the next piece of the entry's data.
  void Write(std::string_view data);
  // Ends the entry, writes the central directory and puts the archive in
  // the place of `file`. Throws EZipError on a write error or when a 32-bit
  // size overflows in an entry begun without ZIP64; `file` is then as it was.
  void Finish();

  // The working file; files named after it ("<working file>.qbdb") are
  // removed with it.
  const std::string &WorkingPath() const { return out_.WorkingPath(); }

  std::uint64_t UncompressedSize() const { return usize_; }
  std::uint64_t CompressedSize() const { return csize_; }
  std::uint32_t Crc() const { return crc_; }

 private:
  // Appends `bytes`, or writes them at `offset` (>= 0) over what stands there.
  void Put(std::string_view bytes, std::int64_t offset = -1);
  void Deflate(std::string_view data, int flush);
  [[noreturn]] void Fail(const std::string &what, int errorNumber = 0) const;

  std::filesystem::path file_;
  FileReplacerCT out_;
  bool finished_ = false;
  struct Stream;
  std::unique_ptr<Stream> z_;
  std::string name_;
  std::uint32_t dosTime_ = 0;
  bool zip64_ = false;
  bool begun_ = false;
  std::uint32_t crc_ = 0;
  std::uint64_t usize_ = 0, csize_ = 0;
};
