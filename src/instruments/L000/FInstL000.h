// The L000 series (types 2 to 7): the transfer that reads and writes the
// instrument's memory (TDlgInstL0Com) and the document of its 512-byte
// system image 0xFE00..0xFFFF with the data memory beside it
// (InstL0SysDataCT).
//
// System image outside the settings:
//   0xFE00 + 19 i   flight directory entry i (i < 19)
//   0xFF6A          number of directory entries
//   0xFF80          serial number (word)
//   0xFF82          kind byte (bits 0, 1, 2, 4 name the model)
//   0xFF83          hardware version word
//   0xFF88          software version word
//   0xFF8A          a counter shown on the information page
//   0xFF94          memory code (bits 0-2: data-memory size)
//   0xFFEB..0xFFFF  pilot name, 21 bytes blank-padded
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "instruments/FInstBase.h"
#include "instruments/L000/FInstMemCom.h"

constexpr uint16_t kL0ImageFirst = 0xFE00;
constexpr uint16_t kL0ImageLast = 0xFFFF;
constexpr uint32_t kL0ImageSize = 512;
constexpr uint32_t kL0DataMemBuffer = 65536;
constexpr uint16_t kL0DirCountAddr = 0xFF6A;
constexpr uint16_t kL0SerialAddr = 0xFF80;
constexpr uint16_t kL0KindAddr = 0xFF82;
constexpr uint16_t kL0HardVersionAddr = 0xFF83;
constexpr uint16_t kL0SoftVersionAddr = 0xFF88;
constexpr uint16_t kL0InfoNumberAddr = 0xFF8A;
constexpr uint16_t kL0MemoryCodeAddr = 0xFF94;
constexpr uint16_t kL0PolarBase = 0xF800;

// The data-memory size of a memory code: 1024 x (0, 8, 16, 24, 32, 40, 48,
// 60)[bits 0-2].
uint32_t MemoryCodeToSize(uint8_t code);
// A version word as "yyyy.ww.b": the word's five digits read as WWYYB
// (10980 gives "1998.10.0", 47021 "2002.47.1", 0 "2000.00.0").
std::string VersionToStr(uint16_t version);
// The type of a kind byte and software version (0 when the kind names no
// model): 6 L009, 2 L070, 3 L040 or 4 L060 (0x11, by a list of versions),
// 5 L040/73, 7 L060 SPRINT (0x15 with 47021) or 4.
int InstTypeFromKind(uint8_t kind, uint16_t softVersion);

// The transfer of one L000 operation: made on a port through the
// transfer factory, shown at once with the caption "<text> (<port>)".
class TDlgInstL0Com {
 public:
  TDlgInstL0Com(const std::string &portName, int captionText);
  ~TDlgInstL0Com();
  TDlgInstL0Com(const TDlgInstL0Com &) = delete;
  TDlgInstL0Com &operator=(const TDlgInstL0Com &) = delete;

  InstTransferCT &Transfer() { return *transfer_; }
  bool IsCancelled() const { return transfer_->IsCancelled(); }

  bool Connect() { return com_.Connect(); }
  uint8_t ReadByte(uint16_t addr) { return com_.ReadByte(addr); }
  void WriteByte(uint8_t value, uint16_t addr) { com_.WriteByte(value, addr); }
  // delayMs unscaled (a value of InstTimings()).
  bool SendAction(uint8_t code, uint32_t delayMs) { return com_.SendAction(code, 0, delayMs); }
  bool ReadBlock(uint8_t *buf, uint32_t count) { return com_.ReadBlock(buf, count); }
  // The 512-byte system image (action 0x85).
  bool ReadSystemBlock(uint8_t *buf);
  // The data memory of count bytes (action 0x86).
  bool ReadDataMemory(uint8_t *buf, uint32_t count);
  uint8_t ReadKindByte() { return ReadByte(kL0KindAddr); }
  uint16_t ReadSoftVersion();
  int ReadInstType();
  // Ends the operation (waits while an error is shown) and closes the port.
  void Finish();

  InstMemComCT &Engine() { return com_; }

 private:
  std::unique_ptr<InstTransferCT> transfer_;
  InstMemComCT com_;
  bool finished_ = false;
};

class InstL0SysDataCT : public InstBaseDataCT {
 public:
  InstL0SysDataCT();

  // Reads the system image (it becomes the reference copy) and, unless
  // systemOnly or the memory size is 0, the data memory. False when
  // cancelled or a read failed; the image then stays as it was.
  bool Receive(const std::string &portName, bool systemOnly);
  // Writes the settings bytes and reads them back. Before writing it reads
  // the connected unit's kind byte and software version; when they name
  // another model or firmware than the image, it asks (text 1557), and No
  // writes nothing. False when refused, cancelled or the read-back differs
  // (text 88 in the error line). The reference copy stays.
  bool Send(const std::string &portName);
  // The addresses Send writes, in order.
  std::vector<uint16_t> SendAddresses() const;

  uint32_t GetMemorySize() const { return MemoryCodeToSize(GetByte(kL0MemoryCodeAddr)); }
  uint16_t GetSerial() const { return static_cast<uint16_t>(GetWord(kL0SerialAddr)); }
  uint8_t GetKindByte() const { return GetByte(kL0KindAddr); }
  uint16_t GetSoftVersion() const { return static_cast<uint16_t>(GetWord(kL0SoftVersionAddr)); }
  uint16_t GetHardVersion() const { return static_cast<uint16_t>(GetWord(kL0HardVersionAddr)); }
  uint16_t GetInfoNumber() const { return static_cast<uint16_t>(GetWord(kL0InfoNumberAddr)); }
  std::string GetSoftVersionStr() const { return VersionToStr(GetSoftVersion()); }
  std::string GetHardVersionStr() const { return VersionToStr(GetHardVersion()); }
  int GetInstType() const { return InstTypeFromKind(GetKindByte(), GetSoftVersion()); }
  std::string GetInstName() const;

  std::vector<uint8_t> &GetDataMemory() { return dataMem_; }
  const std::vector<uint8_t> &GetDataMemory() const { return dataMem_; }

 private:
  std::vector<uint8_t> dataMem_;
};

// Asks whether to write to a unit whose model or firmware differs from the
// document's (text 1557 with both names); true for Yes.
bool AskWriteOtherModel(const std::string &imageModel, const std::string &unitModel);
