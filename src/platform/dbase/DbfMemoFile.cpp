#include "platform/dbase/DbfMemoFile.h"

#include <algorithm>

#include "platform/dbase/DbfError.h"

namespace qbdbase {

namespace {

constexpr std::uint32_t kHeaderSize = 512;
constexpr std::uint32_t kDBase3BlockSize = 512;
// Start of a dBase IV value block: FF FF 08 00, then the length.
constexpr unsigned char kDBase4Mark[4] = {0xFF, 0xFF, 0x08, 0x00};

std::uint32_t ReadLe32(const unsigned char *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string BlockText(std::uint32_t block) { return "memo block " + std::to_string(block); }

std::string PluralBlocks(std::uint32_t count) { return std::to_string(count) + (count == 1 ? " block" : " blocks"); }

}  // namespace

DbfMemoFile::DbfMemoFile(const std::filesystem::path &path, DbfMemoLayout layout)
    : file_(path, "the memo file"), layout_(layout) {
  unsigned char header[kHeaderSize];
  file_.ReadAt(0, header, sizeof header, "the memo file header");
  // Bytes 0-3: the next free block, where the next value would go.
  nextFree_ = ReadLe32(header);
  blockSize_ = kDBase3BlockSize;
  if (layout_ != DbfMemoLayout::DBase3) {
    // dBase IV/V: bytes 20-21 hold the block size; dBase III files and some
    // writers leave them 0, which means the classic 512.
    std::uint32_t size = static_cast<std::uint32_t>(header[20]) | static_cast<std::uint32_t>(header[21]) << 8;
    if (size != 0) blockSize_ = size;
    if (layout_ == DbfMemoLayout::DBase4 && blockSize_ < sizeof kDBase4Mark + 4)
      throw EDbfError(path, "the memo file's block size " + std::to_string(blockSize_) + " is too small");
  }
  // The last value may end anywhere in the last block the header counts
  // (dBase III does not fill it up), but the file reaches into it.
  if (nextFree_ == 0)
    damage_ = "the memo file's header counts no blocks: it is garbled";
  else if (file_.Size() <= static_cast<std::uint64_t>(nextFree_ - 1) * blockSize_)
    damage_ = CutReason();
}

std::string DbfMemoFile::CutReason() const {
  return "the memo file ends at " + std::to_string(file_.Size()) + " bytes, but its header counts " +
         std::to_string(nextFree_) + " blocks of " + std::to_string(blockSize_) +
         " bytes: it was cut short or is garbled";
}

bool DbfMemoFile::Counted(std::uint32_t block) const { return block > 0 && block < nextFree_; }

std::string DbfMemoFile::DamagedReason(std::uint32_t block, const std::string &what) const {
  return "the memo file is damaged inside: " + BlockText(block) + ", one of the " + PluralBlocks(nextFree_) +
         " its header counts, " + what;
}

std::string DbfMemoFile::Read(std::uint32_t block) const {
  try {
    return ReadValue(block);
  } catch (const EDbfMemoFileError &) {
    throw;
  } catch (const EDbfError &e) {
    // In a damaged file no failed value can be told from the damage.
    if (!damage_.empty()) throw EDbfMemoFileError(Path(), e.Reason(), damage_);
    throw;
  }
}

std::string DbfMemoFile::Bytes(std::uint32_t block, std::uint64_t offset, std::size_t count,
                               const std::string &what) const {
  if (!file_.Holds(offset, count)) {
    try {
      file_.CheckRange(offset, count, what);
    } catch (const EDbfError &e) {
      // The header counts a value there: the file that ends before it was
      // cut short; a value of a counted block whose length runs past the
      // file's end does not end where its length says: the file is damaged
      // inside. A pointer at or past the next free block (a record's
      // "    999999") is the value's own fault.
      const std::uint64_t counted = static_cast<std::uint64_t>(nextFree_) * blockSize_;
      if (block < nextFree_ && offset + count <= counted) throw EDbfMemoFileError(Path(), e.Reason(), CutReason());
      if (Counted(block))
        throw EDbfMemoFileError(Path(), e.Reason(),
                                DamagedReason(block, "holds a value that runs past the end of the file at " +
                                                         std::to_string(file_.Size()) + " bytes"));
      throw;
    }
  }
  try {
    return file_.ReadAt(offset, count, what);
  } catch (const EDbfError &e) {
    // The range lies inside the file: the system's read failed.
    throw EDbfMemoFileError(Path(), e.Reason(), e.Reason());
  }
}

std::string DbfMemoFile::ReadValue(std::uint32_t block) const {
  if (block == 0) throw EDbfError(Path(), "memo block 0 is the file header, not a value");
  switch (layout_) {
    case DbfMemoLayout::DBase3: return ReadDBase3(block);
    case DbfMemoLayout::DBase4: return ReadDBase4(block);
    case DbfMemoLayout::Detect: {
      std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
      const std::string mark = Bytes(block, offset, sizeof kDBase4Mark, BlockText(block));
      if (std::equal(mark.begin(), mark.end(), reinterpret_cast<const char *>(kDBase4Mark)) && blockSize_ >= 8)
        return ReadDBase4(block);
      return ReadDBase3(block);
    }
  }
  return {};
}

std::string DbfMemoFile::ReadDBase3(std::uint32_t block) const {
  // "Text of the memo\x1A\x1A" padded to the block end; a long value runs on
  // through the following blocks.
  std::uint64_t start = static_cast<std::uint64_t>(block) * kDBase3BlockSize;
  if (start >= file_.Size()) Bytes(block, start, 1, BlockText(block));
  std::string value;
  std::uint64_t offset = start;
  while (offset < file_.Size()) {
    std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kDBase3BlockSize, file_.Size() - offset));
    std::string chunk = Bytes(block, offset, count, BlockText(block));
    std::size_t end = chunk.find('\x1A');
    if (end != std::string::npos) {
      value.append(chunk, 0, end);
      return value;
    }
    value += chunk;
    offset += count;
  }
  const std::string reason = BlockText(block) + ": the value has no end mark (0x1A) before the end of the file at " +
                             std::to_string(file_.Size()) + " bytes";
  // The end mark of a value the header counts may be in what was cut off;
  // in a file that holds every block its header counts, a counted value
  // has its end mark in it: without one the file is damaged inside (zeroed
  // blocks, as a crash leaves them).
  if (block < nextFree_ && file_.Size() < static_cast<std::uint64_t>(nextFree_) * blockSize_)
    throw EDbfMemoFileError(Path(), reason, CutReason());
  if (Counted(block))
    throw EDbfMemoFileError(Path(), reason,
                            DamagedReason(block, "holds a value without an end mark (0x1A) before the end of the "
                                                 "file at " + std::to_string(file_.Size()) + " bytes"));
  throw EDbfError(Path(), reason);
}

std::string DbfMemoFile::ReadDBase4(std::uint32_t block) const {
  // FF FF 08 00 | length incl. these 8 bytes (LE) | value bytes ...
  std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
  const std::string headText = Bytes(block, offset, 8, BlockText(block));
  const auto *head = reinterpret_cast<const unsigned char *>(headText.data());
  // A block the header counts that starts no value, or whose value is
  // shorter than its own head, is damage inside the file (zeroed or
  // overwritten blocks); a pointer past the counted blocks is the value's.
  if (!std::equal(head, head + 4, kDBase4Mark)) {
    const std::string reason = BlockText(block) + " does not start a memo value";
    if (Counted(block)) throw EDbfMemoFileError(Path(), reason, DamagedReason(block, "does not start a memo value"));
    throw EDbfError(Path(), reason);
  }
  std::uint32_t length = ReadLe32(head + 4);
  if (length < 8) {
    const std::string reason = BlockText(block) + " has the impossible length " + std::to_string(length);
    if (Counted(block))
      throw EDbfMemoFileError(Path(), reason,
                              DamagedReason(block, "has the impossible length " + std::to_string(length)));
    throw EDbfError(Path(), reason);
  }
  return Bytes(block, offset + 8, length - 8, BlockText(block) + "'s value");
}

}  // namespace qbdbase
