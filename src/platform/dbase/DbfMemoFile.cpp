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

}  // namespace

DbfMemoFile::DbfMemoFile(const std::filesystem::path &path, DbfMemoLayout layout)
    : file_(path), layout_(layout) {
  unsigned char header[kHeaderSize];
  file_.ReadAt(0, header, sizeof header, "the memo file header");
  blockSize_ = kDBase3BlockSize;
  if (layout_ != DbfMemoLayout::DBase3) {
    // dBase IV/V: bytes 20-21 hold the block size; dBase III files and some
    // writers leave them 0, which means the classic 512.
    std::uint32_t size = static_cast<std::uint32_t>(header[20]) | static_cast<std::uint32_t>(header[21]) << 8;
    if (size != 0) blockSize_ = size;
    if (layout_ == DbfMemoLayout::DBase4 && blockSize_ < sizeof kDBase4Mark + 4)
      throw EDbfError(path, "the memo file's block size " + std::to_string(blockSize_) + " is too small");
  }
}

std::string DbfMemoFile::Read(std::uint32_t block) const {
  if (block == 0) throw EDbfError(Path(), "memo block 0 is the file header, not a value");
  switch (layout_) {
    case DbfMemoLayout::DBase3: return ReadDBase3(block);
    case DbfMemoLayout::DBase4: return ReadDBase4(block);
    case DbfMemoLayout::Detect: {
      std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
      unsigned char mark[4];
      file_.ReadAt(offset, mark, sizeof mark, BlockText(block));
      if (std::equal(mark, mark + 4, kDBase4Mark) && blockSize_ >= 8) return ReadDBase4(block);
      return ReadDBase3(block);
    }
  }
  return {};
}

std::string DbfMemoFile::ReadDBase3(std::uint32_t block) const {
  // "Text of the memo\x1A\x1A" padded to the block end; a long value runs on
  // through the following blocks.
  std::uint64_t start = static_cast<std::uint64_t>(block) * kDBase3BlockSize;
  if (start >= file_.Size()) file_.CheckRange(start, 1, BlockText(block));
  std::string value;
  std::uint64_t offset = start;
  while (offset < file_.Size()) {
    std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kDBase3BlockSize, file_.Size() - offset));
    std::string chunk = file_.ReadAt(offset, count, BlockText(block));
    std::size_t end = chunk.find('\x1A');
    if (end != std::string::npos) {
      value.append(chunk, 0, end);
      return value;
    }
    value += chunk;
    offset += count;
  }
  throw EDbfError(Path(), BlockText(block) +
                              ": the value has no end mark (0x1A) before the end of the file at " +
                              std::to_string(file_.Size()) + " bytes");
}

std::string DbfMemoFile::ReadDBase4(std::uint32_t block) const {
  // FF FF 08 00 | length incl. these 8 bytes (LE) | value bytes ...
  std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
  unsigned char head[8];
  file_.ReadAt(offset, head, sizeof head, BlockText(block));
  if (!std::equal(head, head + 4, kDBase4Mark))
    throw EDbfError(Path(), BlockText(block) + " does not start a memo value");
  std::uint32_t length = ReadLe32(head + 4);
  if (length < sizeof head)
    throw EDbfError(Path(), BlockText(block) + " has the impossible length " + std::to_string(length));
  return file_.ReadAt(offset + sizeof head, length - sizeof head, BlockText(block) + "'s value");
}

}  // namespace qbdbase
