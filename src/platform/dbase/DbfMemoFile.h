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
  // file when it cannot be opened ("the memo file cannot be opened: it is a
  // folder, not a file"), is shorter than its 512-byte header or has a
  // block size too small for a value.
  DbfMemoFile(const std::filesystem::path &path, DbfMemoLayout layout);

  const std::filesystem::path &Path() const { return file_.Path(); }
  // Bytes per block (512 for dBase III memo files).
  std::uint32_t BlockSize() const { return blockSize_; }

  // The raw bytes of the value that starts at the block. Throws EDbfError
  // naming the file when the block is 0 (the header), lies beyond the end of
  // the file, does not start a value, or the value's length or end mark
  // passes the end of the file. The error is an EDbfMemoFileError when the
  // file rather than the value's pointer is at fault:
  // - the file ends before a value its header counts, or before the last
  //   block it counts, or the header counts none (cut short or garbled:
  //   then every value that cannot be read is the file's fault);
  // - damaged inside: the block lies inside the blocks the header counts
  //   (below its next free block), and does not start a value (dBase IV: no
  //   FF FF 08 00, or a length below 8), or the value does not end where its
  //   length says (it runs past the file's end; dBase III: no end mark
  //   before it), as zeroed or overwritten blocks leave it;
  // - the system's read failed.
  // A pointer at or past the next free block is the value's own fault.
  std::string Read(std::uint32_t block) const;

 private:
  std::string ReadValue(std::uint32_t block) const;
  std::string ReadDBase3(std::uint32_t block) const;
  std::string ReadDBase4(std::uint32_t block) const;
  // count bytes from offset of the value at block, checked against the
  // file's end first.
  std::string Bytes(std::uint32_t block, std::uint64_t offset, std::size_t count, const std::string &what) const;
  // Why the file ends before what its header counts; the text of a file
  // cut short.
  std::string CutReason() const;
  // Whether the block is one of the value blocks the header counts.
  bool Counted(std::uint32_t block) const;
  // The text of a file damaged inside at a counted block: "the memo file
  // is damaged inside: memo block 3, one of the 9 blocks its header counts,
  // " + what.
  std::string DamagedReason(std::uint32_t block, const std::string &what) const;

  DbfRawFile file_;
  DbfMemoLayout layout_;
  std::uint32_t blockSize_ = 512;
  // The header's next free block: the blocks in use, header included.
  std::uint32_t nextFree_ = 0;
  // Set at the open when the file as a whole is damaged: it ends before
  // the last block its header counts, or the header counts none.
  std::string damage_;
};

}  // namespace qbdbase
