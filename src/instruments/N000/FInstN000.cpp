/*
 * Reads and writes an N000 instrument over a port and holds its 1280-byte settings image and
 * flight memory as a document. Receive and Send each open a TDlgInstN0Com, which pairs a transfer
 * window with a memory engine bound to it. Each connects, moves the data, then calls Finish.
 * Receive replaces the image, then reads as many flight-memory bytes as the new code byte gives.
 * Send checks the unit's model and version, writes a list of addresses between two actions, then
 * reads the image back and compares it.
 */
#include "instruments/N000/FInstN000.h"

#include <array>
#include <stdexcept>

#include "instruments/FInstTimings.h"
#include "instruments/FInstTypes.h"
#include "instruments/L000/FInstL000.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"

namespace {

// The five values are read as 24 bits from these addresses; the 16-bit value sits at bit 4 for odd
// indexes and at bit 8 for even ones.
constexpr std::array<uint16_t, 5> kPackedAddr = {193, 195, 198, 200, 203};
constexpr uint8_t kActImage = 0x85, kActMemory = 0x86, kActBeforeWrites = 0x82, kActAfterWrites = 0x81;

uint16_t PackedAddr(int index) {
  if (index < 1 || index > 5) throw std::out_of_range("packed value index");
  return kPackedAddr[static_cast<std::size_t>(index - 1)];
}

uint16_t Unpack(uint32_t bits, int index) {
  // Example: bits 0x123456 give 0x2345 for index 1 and 0x1234 for index 2.
  return static_cast<uint16_t>(index % 2 ? (bits >> 4) & 0xFFFF : (bits >> 8) & 0xFFFF);
}

}  // namespace

int N0InstTypeFromCode(uint8_t code, uint8_t letter) {
  // Only the low nibble decides the type, so code bytes 0x3A and 0x0A both give 15.
  switch (code & 0x0F) {
    case 0xA: return 15;
    case 0xB: return letter == 'B' ? 17 : 16;
    default: return 0;
  }
}

// ---- TDlgInstN0Com --------------------------------------------------------------

TDlgInstN0Com::TDlgInstN0Com(const std::string &portName, int captionText)
    : transfer_(MakeInstTransfer(portName)), com_(MemSeriesET::msN0EC, *transfer_) {
  // com_ keeps a reference to *transfer_; this works because transfer_ is declared first and so is
  // built first.
  transfer_->SetCaption(GetLangStr(captionText) + " (" + portName + ")");
  transfer_->ShowTransfer();
}

TDlgInstN0Com::~TDlgInstN0Com() { Finish(); }

void TDlgInstN0Com::Finish() {
  // Receive and Send call Finish and the destructor calls it again, so the flag ends the transfer
  // only once.
  if (finished_) return;
  finished_ = true;
  transfer_->Finish();
}

bool TDlgInstN0Com::ReadImage(uint8_t *buf) { return com_.ReadArea(1213, kActImage, buf, kN0ImageSize); }

bool TDlgInstN0Com::ReadMemory(uint8_t *buf, uint32_t count) { return com_.ReadArea(1503, kActMemory, buf, count); }

// ---- InstN0SysDataCT -------------------------------------------------------------

InstN0SysDataCT::InstN0SysDataCT() : InstBaseDataCT(0, kN0ImageSize - 1), flightMem_(kN0FlightMemBuffer) {}

uint32_t InstN0SysDataCT::GetMemorySize() const { return N000FlightMemorySize(GetByte(kN0CodeAddr)); }

std::string InstN0SysDataCT::GetInstName() const { return InstTypeName(GetInstType()); }

uint32_t InstN0SysDataCT::GetSerial() const {
  // Byte 134 is the high byte: 134=1, 124=2 and 123=3 give 0x010203, which is 66051.
  return static_cast<uint32_t>(GetByte(134)) << 16 | static_cast<uint32_t>(GetByte(124)) << 8 | GetByte(123);
}

std::string InstN0SysDataCT::GetSoftVersionStr() const { return VersionToStr(GetSoftVersion()); }

uint16_t InstN0SysDataCT::GetPacked(int index) const { return Unpack(GetInt24(PackedAddr(index)), index); }

void InstN0SysDataCT::SetPacked(int index, uint16_t value) {
  const uint16_t addr = PackedAddr(index);
  uint32_t bits = GetInt24(addr);
  if (index % 2)
    bits = (bits & 0xF00000u) | (static_cast<uint32_t>(value) << 4);  // bits 0-3 become 0
  else
    bits = (bits & 0x00000Fu) | (static_cast<uint32_t>(value) << 8);  // bits 4-7 become 0
  SetInt24(addr, bits);
}

bool InstN0SysDataCT::IsPackedModified(int index) const {
  const uint16_t addr = PackedAddr(index);
  // Only the unpacked 16 bits are compared with the reference copy, so changes to the nibbles
  // beside them don't count.
  return Unpack(GetInt24(addr), index) != Unpack(GetOrigInt24(addr), index);
}

bool InstN0SysDataCT::Receive(const std::string &portName, bool systemOnly) {
  TDlgInstN0Com dlg(portName, 81);
  std::array<uint8_t, kN0ImageSize> buf{};
  // A failed connect skips the read, and a cancel fails the receive before the document is
  // touched.
  bool ok = dlg.Connect() && dlg.ReadImage(buf.data()) && !dlg.IsCancelled();
  if (ok) {
    SetImage(buf);
    SetModified(false);
    // Must follow SetImage, because the size comes from the code byte just received.
    const uint32_t size = GetMemorySize();
    if (!systemOnly && size > 0) ok = dlg.ReadMemory(flightMem_.data(), size);
  }
  ok = ok && !dlg.IsCancelled();
  dlg.Finish();
  return ok;
}

std::vector<uint16_t> InstN0SysDataCT::SendAddresses(uint8_t mode) {
  std::vector<uint16_t> list;
  if (mode == 3) {
    for (uint16_t a = 0; a < kN0ImageSize; ++a) list.push_back(a);
    return list;
  }
  // In any other mode, 189 appears three times and is written each time, and every entry counts
  // toward the progress maximum.
  list = {189, 190, 207, 176, 177, 178, 179, 180, 181, 182, 183, 185, 187, 186, 189, 158, 184, 189, 206};
  for (uint16_t a = 193; a <= 205; ++a) list.push_back(a);
  for (uint16_t a = 208; a <= 228; ++a) list.push_back(a);
  return list;
}

bool InstN0SysDataCT::Send(const std::string &portName, uint8_t mode) {
  // The whole image holds serial, model, memory code and directory: writing
  // it is asked first.
  if (mode == 3 && ShowMessage(GetLangStr(1558), MsgIconET::miWarningEC, MsgButtonsET::mbYesNoEC) !=
                       MsgResultET::mrYesEC)
    return false;
  const std::vector<uint16_t> list = SendAddresses(mode);
  const InstTimingsT &t = InstTimings();
  TDlgInstN0Com dlg(portName, 82);
  bool ok = dlg.Connect() && !dlg.IsCancelled();
  if (ok) {
    const uint8_t code = dlg.ReadByte(kN0CodeAddr);
    const uint8_t letter = dlg.ReadByte(kN0ModelLetterAddr);
    const uint8_t low = dlg.ReadByte(kN0VersionAddr);
    const uint16_t version = static_cast<uint16_t>(low | dlg.ReadByte(kN0VersionAddr + 1) << 8);
    // Asks only when the unit's type or version differs from the image's.
    if (!dlg.IsCancelled() && (N0InstTypeFromCode(code, letter) != GetInstType() || version != GetSoftVersion())) {
      const std::string unit = InstTypeName(N0InstTypeFromCode(code, letter)) + " " + VersionToStr(version);
      ok = AskWriteOtherModel(GetInstName() + " " + GetSoftVersionStr(), unit);
    }
    ok = ok && !dlg.IsCancelled();
  }
  if (ok) {
    InstTransferCT &tr = dlg.Transfer();
    tr.SetProgressMax(static_cast<int>(list.size()));
    dlg.SendAction(kActBeforeWrites, 0, t.memN0ActionMs);
    tr.SetMessage(GetLangStr(82) + "... ");
    int pos = 0;
    for (uint16_t addr : list) {
      if (dlg.IsCancelled()) break;
      tr.SetProgress(++pos);
      dlg.WriteByte(GetByte(addr), addr);
    }
    // Sent even when the loop stopped on cancel.
    dlg.SendAction(kActAfterWrites, 0, t.memN0ActionMs);
    ok = !dlg.IsCancelled();
    if (ok) {
      std::array<uint8_t, kN0ImageSize> back{};
      // Connects again and reads the whole image back; only the listed addresses are compared, and
      // the first difference shows text 88.
      ok = dlg.Connect() && dlg.ReadImage(back.data());
      if (ok) {
        for (uint16_t addr : list) {
          if (back[addr] != GetByte(addr)) {
            ok = false;
            tr.ShowError(GetLangStr(88));
            break;
          }
        }
      }
    }
  }
  dlg.Finish();
  return ok;
}
