/*
 * Decodes the memory-size, version and model fields of the L000 system image and moves that image
 * between the document and the unit. TDlgInstL0Com owns one shown transfer and the memory engine
 * bound to it. Receive reads the system block and then the data memory. Send checks the unit's
 * model and firmware, writes a list of settings addresses between the open and close actions, and
 * reads the block back to compare.
 */
#include "instruments/L000/FInstL000.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "instruments/FInstTimings.h"
#include "instruments/FInstTypes.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"
#include "util/UUserDialogs.h"

namespace {

constexpr std::array<uint32_t, 8> kMemoryKb = {0, 8, 16, 24, 32, 40, 48, 60};
// Software versions of the L060 among the units with kind 0x11.
constexpr std::array<uint16_t, 16> kL060Versions = {10980, 12980, 12981, 14970, 18970, 19970, 29970, 33970,
                                                    39980, 39981, 41960, 42960, 43960, 44960, 45960, 46960};
constexpr uint16_t kSprintVersion = 47021;
constexpr uint8_t kActSystem = 0x85, kActMemory = 0x86;
constexpr uint8_t kActOpen = 0x90, kActBeforeWrites = 0x82, kActAfterWrites = 0x81, kActStore = 0x83,
                  kActClose = 0x91;

}  // namespace

// Only bits 0-2 select the size: code 0x0B picks index 3, so 24 x 1024 = 24576 bytes.
uint32_t MemoryCodeToSize(uint8_t code) { return 1024 * kMemoryKb[code & 7]; }

std::string VersionToStr(uint16_t version) {
  char digits[8];
  // %.5u pads the value to five digits, so every version splits the same way: 12981 gives week 12,
  // year 98 and build 1, which makes "1998.12.1".
  std::snprintf(digits, sizeof digits, "%.5u", static_cast<unsigned>(version));
  const int week = (digits[0] - '0') * 10 + (digits[1] - '0');
  const int yy = (digits[2] - '0') * 10 + (digits[3] - '0');
  const int build = digits[4] - '0';
  char text[24];
  // Two-digit years of 80 and above fall in the 1900s, the others in the 2000s.
  std::snprintf(text, sizeof text, "%.4d.%.2d.%d", yy >= 80 ? 1900 + yy : 2000 + yy, week, build);
  return text;
}

int InstTypeFromKind(uint8_t kind, uint16_t softVersion) {
  // The mask keeps bits 0, 1, 2 and 4, so kind 0x19 is handled as 0x11.
  switch (kind & 0x17) {
    case 0x00: return 6;
    case 0x10: return 2;
    case 0x11:
      return std::find(kL060Versions.begin(), kL060Versions.end(), softVersion) != kL060Versions.end() ? 4 : 3;
    case 0x13: return 5;
    case 0x15: return softVersion == kSprintVersion ? 7 : 4;
    default: return 0;
  }
}

bool AskWriteOtherModel(const std::string &imageModel, const std::string &unitModel) {
  return ShowMessage(SafeFormat(GetLangStr(1557), {imageModel, unitModel}), MsgIconET::miQuestionEC,
                     MsgButtonsET::mbYesNoEC) == MsgResultET::mrYesEC;
}

// ---- TDlgInstL0Com --------------------------------------------------------------

TDlgInstL0Com::TDlgInstL0Com(const std::string &portName, int captionText)
    : transfer_(MakeInstTransfer(portName)), com_(MemSeriesET::msL0EC, *transfer_) {
  // com_ is built on *transfer_ in the initializer list, which relies on transfer_ being declared
  // before com_.
  transfer_->SetCaption(GetLangStr(captionText) + " (" + portName + ")");
  transfer_->ShowTransfer();
}

TDlgInstL0Com::~TDlgInstL0Com() { Finish(); }

void TDlgInstL0Com::Finish() {
  // The flag makes Finish run only once, so an explicit call followed by the destructor does not
  // finish the transfer twice.
  if (finished_) return;
  finished_ = true;
  transfer_->Finish();
}

bool TDlgInstL0Com::ReadSystemBlock(uint8_t *buf) { return com_.ReadArea(1213, kActSystem, buf, kL0ImageSize); }

bool TDlgInstL0Com::ReadDataMemory(uint8_t *buf, uint32_t count) {
  return com_.ReadArea(1503, kActMemory, buf, count);
}

uint16_t TDlgInstL0Com::ReadSoftVersion() {
  const uint8_t low = ReadByte(kL0SoftVersionAddr);
  const uint8_t high = ReadByte(kL0SoftVersionAddr + 1);
  return static_cast<uint16_t>(low | (high << 8));
}

int TDlgInstL0Com::ReadInstType() {
  const uint8_t kind = ReadKindByte();
  return InstTypeFromKind(kind, ReadSoftVersion());
}

// ---- InstL0SysDataCT -------------------------------------------------------------

InstL0SysDataCT::InstL0SysDataCT() : InstBaseDataCT(kL0ImageFirst, kL0ImageLast), dataMem_(kL0DataMemBuffer) {}

std::string InstL0SysDataCT::GetInstName() const { return InstTypeName(GetInstType()); }

bool InstL0SysDataCT::Receive(const std::string &portName, bool systemOnly) {
  TDlgInstL0Com dlg(portName, 81);
  std::array<uint8_t, kL0ImageSize> buf{};
  bool ok = dlg.Connect() && dlg.ReadSystemBlock(buf.data()) && !dlg.IsCancelled();
  if (ok) {
    // The image is set before the memory size is taken, because GetMemorySize reads the memory
    // code from the newly received image.
    SetImage(buf);
    SetModified(false);
    const uint32_t size = GetMemorySize();
    if (!systemOnly && size > 0) ok = dlg.ReadDataMemory(dataMem_.data(), size);
  }
  ok = ok && !dlg.IsCancelled();
  dlg.Finish();
  return ok;
}

std::vector<uint16_t> InstL0SysDataCT::SendAddresses() const {
  std::vector<uint16_t> list = {0xFFD5, 0xFFC8, 0xFFC9, 0xFFCA, 0xFFCB, 0xFFCC, 0xFFAC,
                                0xFFCD, 0xFFCE, 0xFFCF, 0xFFDB, 0xFFD1, 0xFFD3};
  // The loop stops when the 16-bit address wraps past 0xFFFF to 0, which adds the 21 pilot-name
  // addresses 0xFFEB to 0xFFFF.
  for (uint16_t a = 0xFFEB; a != 0; ++a) list.push_back(a);  // to 0xFFFF
  // Version strings compare as text, which orders them by year, then week, then build, because
  // each part has a fixed width.
  if (GetSoftVersionStr() >= "2000.49.0") list.insert(list.end(), {0xFFC7, 0xFFE1, 0xFFE2});
  const int type = GetInstType();
  if (type == 4 || type == 7) list.insert(list.end(), {0xFFD4, 0xFFD5, 0xFFE3, 0xFFE4, 0xFFE5});
  if (type == 7) list.push_back(0xFFE0);
  return list;
}

bool InstL0SysDataCT::Send(const std::string &portName) {
  const std::vector<uint16_t> list = SendAddresses();
  const InstTimingsT &t = InstTimings();
  TDlgInstL0Com dlg(portName, 82);
  bool ok = dlg.Connect() && !dlg.IsCancelled();
  if (ok) {
    // The unit must be the model and firmware the image was made for.
    const uint8_t kind = dlg.ReadKindByte();
    const uint16_t version = dlg.ReadSoftVersion();
    // A difference in either the model derived from the unit or its exact version word triggers
    // the question; No leaves ok false, and nothing is written.
    if (!dlg.IsCancelled() &&
        (InstTypeFromKind(kind, version) != GetInstType() || version != GetSoftVersion())) {
      const std::string unit = InstTypeName(InstTypeFromKind(kind, version)) + " " + VersionToStr(version);
      ok = AskWriteOtherModel(GetInstName() + " " + GetSoftVersionStr(), unit);
    }
    ok = ok && !dlg.IsCancelled();
  }
  if (ok) {
    InstTransferCT &tr = dlg.Transfer();
    tr.SetProgressMax(static_cast<int>(list.size()));
    // Bytes are written after the open and before-writes actions; the after-writes and store
    // actions follow only when the transfer was not cancelled.
    dlg.SendAction(kActOpen, t.memL0OpenActionMs);
    dlg.SendAction(kActBeforeWrites, t.memL0ActionMs);
    tr.SetMessage(GetLangStr(82) + "... ");
    int pos = 0;
    for (uint16_t addr : list) {
      if (dlg.IsCancelled()) break;
      char text[24];
      std::snprintf(text, sizeof text, "... %.4x=%.2x", addr, GetByte(addr));
      tr.SetMessage(GetLangStr(82) + text);
      tr.SetProgress(++pos);
      dlg.WriteByte(GetByte(addr), addr);
    }
    if (!dlg.IsCancelled()) {
      dlg.SendAction(kActAfterWrites, t.memL0ActionMs);
      dlg.SendAction(kActStore, t.memL0ActionMs);
    }
    // The sequence is closed even after a cancel (writes still go out on a
    // cancelled port), so the unit leaves its write mode.
    dlg.SendAction(kActClose, t.memL0ActionMs);
    ok = !dlg.IsCancelled();
    if (ok) {
      std::array<uint8_t, kL0ImageSize> back{};
      // The unit is connected again and the whole block is reread. Each written address is
      // compared at offset addr - 0xFE00, so 0xFFEB is at 491. The first difference shows the
      // error and ends the check.
      ok = dlg.Connect() && dlg.ReadSystemBlock(back.data());
      if (ok) {
        for (uint16_t addr : list) {
          if (back[addr - kL0ImageFirst] != GetByte(addr)) {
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
