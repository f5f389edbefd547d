// The N000 series (types 15 to 17): the transfer that reads and writes the
// instrument's memory (TDlgInstN0Com) and the document of its 1280-byte
// settings image at addresses 0..1279 with the flight memory beside it
// (InstN0SysDataCT).
//
// Image outside the settings:
//   123, 124, 134  serial number bits 0-7, 8-15, 16-23
//   125            a counter in minutes (24 bits)
//   128            code byte: high nibble memory size, low nibble model
//   129            software version word
//   159            model letter ("B" for type 17)
//   193..205       five 16-bit values packed at nibble positions
//   241            number of directory entries
//   256 + 21 i     directory entry i (i < 48)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "instruments/FInstBase.h"
#include "instruments/L000/FInstMemCom.h"

constexpr uint32_t kN0ImageSize = 1280;
constexpr uint32_t kN0FlightMemBuffer = 64256;
constexpr uint16_t kN0CodeAddr = 128;
constexpr uint16_t kN0VersionAddr = 129;
constexpr uint16_t kN0ModelLetterAddr = 159;
constexpr uint16_t kN0DirCountAddr = 241;
constexpr uint16_t kN0DirAddr = 256;

// The type of a code byte and model letter: low nibble 0xA 15, 0xB 17 with
// "B" else 16; 0 otherwise.
int N0InstTypeFromCode(uint8_t code, uint8_t letter);

class TDlgInstN0Com {
 public:
  TDlgInstN0Com(const std::string &portName, int captionText);
  ~TDlgInstN0Com();
  TDlgInstN0Com(const TDlgInstN0Com &) = delete;
  TDlgInstN0Com &operator=(const TDlgInstN0Com &) = delete;

  InstTransferCT &Transfer() { return *transfer_; }
  bool IsCancelled() const { return transfer_->IsCancelled(); }

  bool Connect() { return com_.Connect(); }
  uint8_t ReadByte(uint16_t addr) { return com_.ReadByte(addr); }
  void WriteByte(uint8_t value, uint16_t addr) { com_.WriteByte(value, addr); }
  // delayMs unscaled (a value of InstTimings()).
  bool SendAction(uint8_t code, uint8_t param, uint32_t delayMs) { return com_.SendAction(code, param, delayMs); }
  bool ReadBlock(uint8_t *buf, uint32_t count) { return com_.ReadBlock(buf, count); }
  // The 1280-byte image (action 0x85).
  bool ReadImage(uint8_t *buf);
  // The flight memory of count bytes (action 0x86); its check byte is not
  // compared.
  bool ReadMemory(uint8_t *buf, uint32_t count);
  void Finish();

  InstMemComCT &Engine() { return com_; }

 private:
  std::unique_ptr<InstTransferCT> transfer_;
  InstMemComCT com_;
  bool finished_ = false;
};

class InstN0SysDataCT : public InstBaseDataCT {
 public:
  InstN0SysDataCT();
  ~InstN0SysDataCT() override = default;

  // Reads the image (it becomes the reference copy) and, unless systemOnly
  // or the memory size is 0, the flight memory. False when cancelled or a
  // read failed; the image then stays as it was.
  virtual bool Receive(const std::string &portName, bool systemOnly);
  // Mode 0 writes the settings list, mode 3 every byte of the image (asked
  // first, text 1558). Before writing it reads the unit's code byte, model
  // letter and version; another model or firmware is asked about (text
  // 1557), and No writes nothing. Then reads back and compares (text 88).
  // The reference copy stays.
  virtual bool Send(const std::string &portName, uint8_t mode);
  // The addresses Send writes in a mode, in order.
  static std::vector<uint16_t> SendAddresses(uint8_t mode);

  uint32_t GetMemorySize() const;
  int GetInstType() const { return N0InstTypeFromCode(GetByte(kN0CodeAddr), GetByte(kN0ModelLetterAddr)); }
  std::string GetInstName() const;
  uint32_t GetSerial() const;
  uint8_t GetCodeByte() const { return GetByte(kN0CodeAddr); }
  uint16_t GetSoftVersion() const { return static_cast<uint16_t>(GetWord(kN0VersionAddr)); }
  std::string GetSoftVersionStr() const;
  double GetCounterHours() const { return GetInt24(125) / 60.0; }

  // Packed values (index 1 to 5; others: std::out_of_range).
  uint16_t GetPacked(int index) const;
  void SetPacked(int index, uint16_t value);
  bool IsPackedModified(int index) const;

  std::vector<uint8_t> &GetFlightMemory() { return flightMem_; }
  const std::vector<uint8_t> &GetFlightMemory() const { return flightMem_; }

 private:
  std::vector<uint8_t> flightMem_;
};
