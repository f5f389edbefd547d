// A ZIP archive of one entry, written as it streams: the entry's data is
// deflated (zlib's default level) piece by piece, never held whole. The
// local header carries no flags and no data descriptor: its CRC-32 and
// sizes are written in place when the entry ends. Entries of 4 GiB and
// more need ZIP64 records (version needed 45, the ZIP64 extra field, the
// ZIP64 end records); below that the headers hold version 20 and no extra
// field.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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
  // Creates (replaces) `file`. Throws EZipError when it cannot be created.
  explicit zipWriterCT(const std::filesystem::path &file);
  // A writer dropped before Finish closes its file; the caller removes it.
  ~zipWriterCT();
  zipWriterCT(const zipWriterCT &) = delete;
  zipWriterCT &operator=(const zipWriterCT &) = delete;

  // Starts the one entry: its name (as stored, "/" between folders), its
  // MS-DOS time stamp, and whether it is written with ZIP64 records.
  void BeginEntry(const std::string &name, std::uint32_t dosDateTime, bool zip64);
  // Deflates and writes the next piece of the entry's data.
  void Write(std::string_view data);
  // Ends the entry, writes the central directory and closes the file.
  // Throws EZipError on a write error or when a 32-bit size overflows in an
  // entry begun without ZIP64.
  void Finish();

  std::uint64_t UncompressedSize() const { return usize_; }
  std::uint64_t CompressedSize() const { return csize_; }
  std::uint32_t Crc() const { return crc_; }

 private:
  void Put(const std::string &bytes);
  void Deflate(std::string_view data, int flush);
  [[noreturn]] void Fail(const std::string &what, int errorNumber = 0) const;
  // The system's failure of the last call, as errno tells it.
  [[noreturn]] void FailWithErrno() const;

  std::filesystem::path file_;
  std::FILE *f_ = nullptr;
  struct Stream;
  std::unique_ptr<Stream> z_;
  std::string name_;
  std::uint32_t dosTime_ = 0;
  bool zip64_ = false;
  bool begun_ = false;
  std::uint32_t crc_ = 0;
  std::uint64_t usize_ = 0, csize_ = 0;
};
