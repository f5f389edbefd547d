#include "util/UZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50, kLocator64Sig = 0x07064b50;
constexpr std::uint16_t kVersion = 20, kVersion64 = 45;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr size_t kOutChunk = 1 << 16;

void Le(std::string &b, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The working file of the archive `file`; a failure as the writer tells it.
FileReplacerCT WorkingFileOf(const std::filesystem::path &file, const std::string &prefix) {
  try {
    return FileReplacerCT(file.string(), prefix);
  } catch (const std::system_error &e) {
    const int error = e.code().value();
    throw EZipError("The archive '" + file.string() + "' cannot be created: " + std::strerror(error) + ".", error);
  }
}

}  // namespace

struct zipWriterCT::Stream {
  z_stream s{};
  bool open = false;
  ~Stream() {
    if (open) deflateEnd(&s);
  }
};

std::uint32_t DosDateTime(const std::tm &t) {
  const int year = t.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;
  const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  const std::uint32_t time = static_cast<std::uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  return date << 16 | time;
}

bool ZipNeedsZip64(std::uint64_t size) { return size + size / 16384 * 5 + 1024 >= kMax32; }

zipWriterCT::zipWriterCT(const std::filesystem::path &file, const std::string &workingPrefix)
    : file_(file), out_(WorkingFileOf(file, workingPrefix)), z_(std::make_unique<Stream>()) {}

zipWriterCT::~zipWriterCT() = default;

void zipWriterCT::Fail(const std::string &what, int errorNumber) const {
  throw EZipError("The archive '" + file_.string() + "' cannot be written: " + what + ".", errorNumber);
}

void zipWriterCT::Put(std::string_view bytes, std::int64_t offset) {
  if (finished_) Fail("it is closed");
  try {
    if (offset < 0)
      out_.Write(bytes);
    else
      out_.WriteAt(static_cast<std::uint64_t>(offset), bytes);
  } catch (const std::system_error &e) {
    Fail(std::strerror(e.code().value()), e.code().value());
  }
}

void zipWriterCT::BeginEntry(const std::string &name, std::uint32_t dosDateTime, bool zip64) {
  if (begun_) Fail("it holds one entry only");
  if (name.empty() || name.size() > 0xFFFF) Fail("the entry name is empty or too long");
  begun_ = true;
  name_ = name;
  dosTime_ = dosDateTime;
  zip64_ = zip64;
  crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
  // Raw deflate (negative window bits): the archive carries its own CRC.
  if (deflateInit2(&z_->s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    Fail("the compressor cannot start");
  z_->open = true;
  // The local header; CRC and sizes follow when the entry ends.
  std::string h;
  Le(h, kLocalSig, 4);
  Le(h, zip64 ? kVersion64 : kVersion, 2);
  Le(h, 0, 2);  // flags
  Le(h, kMethodDeflate, 2);
  Le(h, dosTime_, 4);
  Le(h, 0, 4);                          // CRC-32
  Le(h, zip64 ? kMax32 : 0, 4);         // compressed size
  Le(h, zip64 ? kMax32 : 0, 4);         // uncompressed size
  Le(h, name.size(), 2);
  Le(h, zip64 ? 20 : 0, 2);             // extra field length
  h += name;
  if (zip64) {
    Le(h, 0x0001, 2);
    Le(h, 16, 2);
    Le(h, 0, 8);
    Le(h, 0, 8);
  }
  Put(h);
}

void zipWriterCT::Deflate(std::string_view data, int flush) {
  std::vector<unsigned char> out(kOutChunk);
  z_->s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  z_->s.avail_in = static_cast<uInt>(data.size());
  int rc;
  do {
    z_->s.next_out = out.data();
    z_->s.avail_out = static_cast<uInt>(out.size());
    rc = deflate(&z_->s, flush);
    if (rc == Z_STREAM_ERROR) Fail("the compressor failed");
    const size_t have = out.size() - z_->s.avail_out;
    if (have > 0) {
      Put(std::string_view(reinterpret_cast<const char *>(out.data()), have));
      csize_ += have;
    }
  } while (z_->s.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

void zipWriterCT::Write(std::string_view data) {
  if (!begun_ || !z_->open) Fail("no entry is open");
  // zlib counts in 32 bits: pieces of at most 1 GiB.
  while (!data.empty()) {
    const size_t n = std::min<size_t>(data.size(), size_t{1} << 30);
    crc_ = static_cast<std::uint32_t>(crc32(crc_, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(n)));
    usize_ += n;
    Deflate(data.substr(0, n), Z_NO_FLUSH);
    data.remove_prefix(n);
  }
}

void zipWriterCT::Finish() {
  if (!begun_ || !z_->open) Fail("no entry is open");
  Deflate({}, Z_FINISH);
  deflateEnd(&z_->s);
  z_->open = false;
  if (!zip64_ && (usize_ >= kMax32 || csize_ >= kMax32))
    Fail("the entry is too large for an archive without ZIP64 records");
  const std::uint64_t dataStart = 30 + name_.size() + (zip64_ ? 20 : 0);
  const std::uint64_t centralAt = dataStart + csize_;

  // CRC and sizes into the local header (offset 14), and the ZIP64 extra
  // field's sizes after the name.
  std::string fix;
  Le(fix, crc_, 4);
  Le(fix, zip64_ ? kMax32 : csize_, 4);
  Le(fix, zip64_ ? kMax32 : usize_, 4);
  Put(fix, 14);
  if (zip64_) {
    std::string sizes;
    Le(sizes, usize_, 8);
    Le(sizes, csize_, 8);
    Put(sizes, static_cast<std::int64_t>(30 + name_.size() + 4));
  }

  std::string c;
  Le(c, kCentralSig, 4);
  Le(c, zip64_ ? kVersion64 : kVersion, 2);  // made by (MS-DOS attributes)
  Le(c, zip64_ ? kVersion64 : kVersion, 2);  // needed
  Le(c, 0, 2);
  Le(c, kMethodDeflate, 2);
  Le(c, dosTime_, 4);
  Le(c, crc_, 4);
  Le(c, zip64_ ? kMax32 : csize_, 4);
  Le(c, zip64_ ? kMax32 : usize_, 4);
  Le(c, name_.size(), 2);
  Le(c, zip64_ ? 28 : 0, 2);  // extra
  Le(c, 0, 2);                // comment
  Le(c, 0, 2);                // disk
  Le(c, 0, 2);                // internal attributes
  Le(c, 0, 4);                // external attributes
  Le(c, 0, 4);                // local header at 0
  c += name_;
  if (zip64_) {
    Le(c, 0x0001, 2);
    Le(c, 24, 2);
    Le(c, usize_, 8);
    Le(c, csize_, 8);
    Le(c, 0, 8);
  }
  const std::uint64_t centralSize = c.size();
  if (zip64_) {
    const std::uint64_t end64At = centralAt + centralSize;
    Le(c, kEnd64Sig, 4);
    Le(c, 44, 8);
    Le(c, kVersion64, 2);
    Le(c, kVersion64, 2);
    Le(c, 0, 4);
    Le(c, 0, 4);
    Le(c, 1, 8);
    Le(c, 1, 8);
    Le(c, centralSize, 8);
    Le(c, centralAt, 8);
    Le(c, kLocator64Sig, 4);
    Le(c, 0, 4);
    Le(c, end64At, 8);
    Le(c, 1, 4);
  }
  Le(c, kEndSig, 4);
  Le(c, 0, 2);
  Le(c, 0, 2);
  Le(c, 1, 2);
  Le(c, 1, 2);
  Le(c, centralSize, 4);
  Le(c, zip64_ ? kMax32 : centralAt, 4);
  Le(c, 0, 2);  // comment
  // The central directory follows the data, where the appends stand.
  Put(c);
  try {
    out_.Commit();
  } catch (const std::system_error &e) {
    Fail(std::strerror(e.code().value()), e.code().value());
  }
  finished_ = true;
}
