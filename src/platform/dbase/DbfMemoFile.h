// The memo file (.dbt) beside a dBase table: the texts and binary values of
// its memo (M), binary (B) and OLE (G) fields, addressed by block number.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/dbase/DbfRawFile.h"

namespace qbdbase {

// How memo blocks are laid out.
enum class DbfMemoLayout {
  // 512-byte blocks; a value runs from its first block to the first 0x1A.
  DBase3,
  // Blocks of the size in the header (bytes 20-21); a value's first block
  // starts with FF FF 08 00 and the value's length plus 8 (little endian).
  DBase4,
  // Per value: DBase4 when its block starts with FF FF 08 00, else DBase3
  // (for tables whose version byte does not say which memo file they have).
  Detect,
};

class DbfMemoFile {
 public:
  // Opens the memo file and checks its header. Throws EDbfError naming the
  // file when it cannot be opened or is shorter than its 512-byte header.
  DbfMemoFile(const std::filesystem::path &path, DbfMemoLayout layout);

  const std::filesystem::path &Path() const { return file_.Path(); }
  // Bytes per block (512 for dBase III memo files).
  std::uint32_t BlockSize() const { return blockSize_; }

  // The raw bytes of the value that starts at the block. Throws EDbfError
  // naming the file when the block is 0 (the header), lies beyond the end of
  // the file, does not start a value, or the value's length or end mark
  // passes the end of the file.
  std::string Read(std::uint32_t block) const;

 private:
  std::string ReadDBase3(std::uint32_t block) const;
  std::string ReadDBase4(std::uint32_t block) const;

  DbfRawFile file_;
  DbfMemoLayout layout_;
  std::uint32_t blockSize_ = 512;
};

}  // namespace qbdbase
