/*
 * Holds the M000 settings image and moves it to and from the instrument. Model type, firmware text
 * and serial number are decoded from fixed addresses. ModelType drives most other lookups, so the
 * group, the field-flag and page addresses and the firmware width all follow the loaded image.
 * Receiving reads into a separate buffer and replaces the image only on a complete read. Sending
 * requires the instrument's group to equal the image's, then writes address by address with the
 * widths M0WriteWidth gives, and ends with "PTLCONF,".
 */
#include "instruments/M000/FInstM0SysData.h"

#include "app/QBSetup.h"
#include "formats/QBFormatText.h"
#include "instruments/FInstTypes.h"
#include "instruments/FInstTimings.h"
#include "instruments/M000/FInstM0Com.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"

#include <array>
#include <initializer_list>

namespace {

constexpr uint32_t kModelTextAddr = 129;
constexpr uint32_t kBrandAddr = 186;
constexpr uint32_t kFirmwareAddr = 159;
constexpr uint32_t kSerialAddr = 98;

bool In(uint32_t address, std::initializer_list<uint32_t> list) {
  for (uint32_t a : list)
    if (a == address) return true;
  return false;
}

bool InGroups(char group, const char *groups) {
  for (const char *g = groups; *g; ++g)
    if (*g == group) return true;
  return false;
}

// Types 18 to 22 and 25 store the firmware as a big-endian word at 159 and 160; the others use the
// single byte at 159.
bool WordFirmware(int type) { return (type >= 18 && type <= 22) || type == 25; }

}  // namespace

// Types come in pairs sharing a group; any other type gives 0, for which M0WriteWidth writes
// nothing.
char M0GroupOf(int instType) {
  switch (instType) {
    case 13: case 14: return 'A';
    case 8: case 9: return 'B';
    case 18: case 19: return 'C';
    case 20: case 21: return 'D';
    case 22: return 'E';
    case 25: return 'F';
    default: return 0;
  }
}

// Gives the length of the block written from address a for group g, or 0 when a is skipped, either
// because it lies inside a block or because the group lacks it. For example, a=95 on group C gives
// 2, so 95 and 96 go as one write and 96 itself gives 0. Firmware texts compare ordinally, and
// bothOld and bothNew need the image and the instrument to agree, so mixed firmware skips 73 and
// 79 on D, and 452 on D.
int M0WriteWidth(char g, uint32_t a, const std::string &imageFirmware, const std::string &instFirmware) {
  if (!g) return 0;
  const bool bothOld = imageFirmware < "3.23" && instFirmware < "3.23";
  const bool bothNew = imageFirmware >= "3.23" && instFirmware >= "3.23";
  if (In(a, {0, 192, 224})) return 17;
  if (a == 38) return g == 'F' ? 16 : 0;
  if (In(a, {72, 75, 85, 86, 87, 88, 91, 122, 123, 124, 125, 126, 127, 182, 183})) return InGroups(g, "BD") ? 1 : 0;
  if (In(a, {73, 79})) return InGroups(g, "AB") || (g == 'D' && bothOld) ? 1 : 0;
  if (In(a, {74, 77, 89, 92, 97, 100, 110, 121, 128, 141, 142})) return 1;
  if (In(a, {76, 90, 94, 119, 158, 185})) return InGroups(g, "ABCDF") ? 1 : 0;
  if (a == 95) return InGroups(g, "ABCDF") ? 2 : 0;
  if (In(a, {102, 104})) return 2;
  if (a == 120) return InGroups(g, "ABD") ? 1 : 0;
  if (In(a, {138, 161, 162})) return g == 'E' ? 1 : 0;
  if (In(a, {143, 145, 147, 154})) return g == 'E' ? 2 : 0;
  if (a == 149) return InGroups(g, "BD") ? 1 : g == 'F' ? 3 : 0;
  if (a == 151) return InGroups(g, "CD") ? 1 : 0;
  if (a == 152) return g == 'E' ? 2 : g == 'F' ? 3 : 0;
  if (a == 156) return InGroups(g, "ABCDE") ? 1 : 0;
  if (a == 157) return InGroups(g, "ABCEF") ? 1 : 0;
  if (a == 187) return InGroups(g, "BCDEF") ? 1 : 0;
  if (a == 188) return InGroups(g, "BDF") ? 1 : 0;
  if (a == 189) return InGroups(g, "BDEF") ? 1 : 0;
  if (In(a, {190, 191})) return InGroups(g, "BDE") ? 1 : 0;
  if (a == 256) return g == 'E' ? 60 : 0;
  // On group F, 320 fails this test and takes the next one, a 16-byte block.
  if (In(a, {320, 330, 340}) && InGroups(g, "ABC")) return g == 'B' ? 7 : 6;
  if (In(a, {320, 337}) && g == 'F') return 16;
  if (In(a, {350, 351})) return InGroups(g, "AC") ? 1 : 0;
  if (a == 353) return InGroups(g, "CDEF") ? 28 : 0;
  if (In(a, {385, 399, 413})) return g == 'D' ? 7 : g == 'E' ? 14 : 0;
  if (a == 452) return g == 'E' || (g == 'D' && bothNew) ? 1 : 0;
  return 0;
}

// The default extension follows the configured type, falling back to type 8 when none is
// configured; both dialogs filter on the type 8 and type 20 extensions.
InstM0SysDataCT::InstM0SysDataCT(std::function<int()> configuredType)
    : InstBaseDataCT(0, kM0ImageSize - 1), configuredType_(std::move(configuredType)) {
  const int type = ConfiguredType();
  const std::string ext = GetInstFileExt(type != 0 ? type : 8);
  const std::string e8 = GetInstFileExt(8), e20 = GetInstFileExt(20);
  for (InstFileDialogT *d : {&OpenDialog(), &SaveDialog()}) {
    d->defaultExt = ext;
    d->filter = GetLangStr(1212) + SafeFormat(" (*.%s,*.%s)|*.%s;*.%s;", {e8, e20, e8, e20});
    d->filterIndex = 1;
  }
}

// An injected callback takes precedence over the global VarioType.
int InstM0SysDataCT::ConfiguredType() const {
  return configuredType_ ? configuredType_() : static_cast<int>(Globals().VarioType);
}

// The seven characters at 129, trimmed, pick the type, and for the paired models the brand byte at
// 186 picks which of the pair. "N080", "N060", "N040" and "ENGINE+" ignore the brand byte. Unknown
// text gives 0.
uint8_t InstM0SysDataCT::ModelType() const {
  const std::string text = GetText(kModelTextAddr, 7);
  const bool brand = GetByte(kBrandAddr) != 0;
  if (text == "Kestrix") return brand ? 8 : 9;
  if (text == "Larkspu") return brand ? 13 : 14;
  if (text == "Vireo+") return brand ? 20 : 21;
  if (text == "Larksp+") return brand ? 18 : 19;
  if (text == "N080") return 22;
  if (text == "N060") return 20;
  if (text == "N040") return 18;
  if (text == "ENGINE+") return 25;
  return 0;
}

// The stored number is divided by 100 and printed with two decimals, so a word of 323 gives
// "3.23", the form the ordinal comparisons such as "3.24" expect.
std::string InstM0SysDataCT::FirmwareText() const {
  const int value = WordFirmware(ModelType()) ? (GetByte(kFirmwareAddr) << 8 | GetByte(kFirmwareAddr + 1))
                                              : GetByte(kFirmwareAddr);
  return SafeFormat("%.2f", {value / 100.0});
}

uint16_t InstM0SysDataCT::SerialNumber() const {
  return static_cast<uint16_t>(GetByte(kSerialAddr) << 8 | GetByte(kSerialAddr + 1));
}

std::string InstM0SysDataCT::GetText(uint32_t address, uint32_t length) const {
  std::string raw(length, '\0');
  ReadBlock(address, length, raw.data());
  // Text ends at the first NUL, then is trimmed and converted from CP1252.
  const size_t nul = raw.find('\0');
  if (nul != std::string::npos) raw.resize(nul);
  return Cp1252ToUtf8(TrimStr(raw));
}

void InstM0SysDataCT::SetText(uint32_t address, uint32_t length, const std::string &text) {
  // Converted before it is cut, so no UTF-8 sequence is split.
  std::string bytes = Utf8ToCp1252(text);
  // Longer text is cut and shorter text is blank-padded, so exactly `length` bytes are written.
  bytes.resize(length, ' ');
  for (uint32_t i = 0; i < length; ++i) SetByte(address + i, static_cast<uint8_t>(bytes[i]));
}

uint32_t InstM0SysDataCT::BestLDAddr() const { return M0GroupOf(ModelType()) == 'F' ? 188 : 350; }
uint32_t InstM0SysDataCT::BestLDSpeedAddr() const { return M0GroupOf(ModelType()) == 'F' ? 189 : 351; }

// Group F has two flag ranges, 149+page for set 0 and 152+page for set 1. Every other group uses
// 189+page for both sets.
uint32_t InstM0SysDataCT::FieldsFlagAddr(int set, int page) const {
  if (M0GroupOf(ModelType()) == 'F') return static_cast<uint32_t>((set == 0 ? 149 : 152) + page);
  return static_cast<uint32_t>(189 + page);
}

int InstM0SysDataCT::GetFieldsFlag(int set, int page) const {
  const char g = M0GroupOf(ModelType());
  const uint8_t byte = GetByte(FieldsFlagAddr(set, page));
  if (g == 'F') return byte;
  // D below 3.24 and E's set 1 always report 1, matching SetFieldsFlag, which never writes them.
  if ((g == 'D' && FirmwareText() < "3.24") || (g == 'E' && set == 1)) return 1;
  return byte != 0 ? 1 : 0;
}

void InstM0SysDataCT::SetFieldsFlag(int set, int page, int value) {
  const char g = M0GroupOf(ModelType());
  // Any other group or set leaves the byte unchanged.
  const bool writable = g == 'B' || g == 'F' || (g == 'D' && FirmwareText() >= "3.24") || (g == 'E' && set == 0);
  if (writable) SetByte(FieldsFlagAddr(set, page), value != 0 ? 1 : 0);
}

bool InstM0SysDataCT::FieldsFlagChanged(int set, int page) const {
  const uint32_t a = FieldsFlagAddr(set, page);
  return GetByte(a) != GetOrigByte(a);
}

// Set 0 is always at 156. Set 1 has its own byte at 157 only for types 8, 9, 20, 21, 22 and 25;
// the others share 156 with set 0.
uint32_t InstM0SysDataCT::PageAddr(int set) const {
  if (set == 0) return 156;
  switch (ModelType()) {
    case 8: case 9: case 20: case 21: case 22: case 25: return 157;
    default: return 156;
  }
}

int InstM0SysDataCT::GetPage(int set) const { return GetByte(PageAddr(set)); }
void InstM0SysDataCT::SetPage(int set, int page) { SetByte(PageAddr(set), static_cast<uint8_t>(page)); }
bool InstM0SysDataCT::PageChanged(int set) const { return GetByte(PageAddr(set)) != GetOrigByte(PageAddr(set)); }

bool InstM0SysDataCT::LoadFromFile(const std::string &fileName) {
  InstBaseDataCT::LoadFromFile(fileName);
  // The result is true only when the loaded model text is recognized.
  return ModelType() != 0;
}

// The full image size is always accepted; shorter files are accepted by configured type: 353 or
// 347 bytes for 8, 9, 13 and 14, and 420 for 18 to 22 and 25.
bool InstM0SysDataCT::IsValidSize(int64_t size) const {
  if (size == kM0ImageSize) return true;
  switch (ConfiguredType()) {
    case 8: case 9: case 13: case 14: return size == 353 || size == 347;
    case 18: case 19: case 20: case 21: case 22: case 25: return size == 420;
    default: return false;
  }
}

namespace {

// Opens an M000 transfer as every settings transfer does; true when an
// instrument was identified.
bool OpenSettingsTransfer(TDlgInstM0Com &com, const std::string &portName, int captionText, int stageText) {
  InstTransferCT &t = com.Transfer();
  t.SetCaption(SafeFormat("%s (%s)", {GetLangStr(captionText), portName}));
  t.SetMessage(SafeFormat("%s...\r\r%s", {GetLangStr(1528), GetLangStr(1532)}));
  t.ShowTransfer();
  if (!com.Identify()) return false;
  t.SetMessage(SafeFormat("%s: %s\r%s...", {GetLangStr(1530), com.ModelText(), GetLangStr(stageText)}));
  t.SetProgress(0);
  t.SetProgressMax(static_cast<int>(kM0ImageSize));
  return true;
}

}  // namespace

bool InstM0SysDataCT::ReceiveFromInstrument(const std::string &portName) {
  TDlgInstM0Com com(portName);
  InstTransferCT &t = com.Transfer();
  bool ok = false;
  if (OpenSettingsTransfer(com, portName, 81, 1533)) {
    // Read into a buffer: a broken read leaves the document as it was.
    std::array<uint8_t, kM0ImageSize> buffer{};
    // Any count short of the full image size keeps the old image.
    const int n = com.ReadMemory(0, buffer.data(), static_cast<int>(kM0ImageSize));
    if (n == static_cast<int>(kM0ImageSize)) {
      SetImage(buffer);
      SetModified(false);
      ok = true;
    } else if (!com.IsCancelled()) {
      // A cancel ends the read without an error message.
      t.SetError(GetLangStr(88) + "\r" + SafeFormat(TranslateStr("{1861:2}"), {static_cast<int>(com.FailedAddress)}));
    }
  }
  const bool cancelled = com.IsCancelled();
  t.Finish();
  // A cancel makes the result false even after a complete read has already replaced the image.
  return ok && !cancelled;
}

bool InstM0SysDataCT::SendToInstrument(const std::string &portName) {
  TDlgInstM0Com com(portName);
  InstTransferCT &t = com.Transfer();
  bool ok = false;
  if (OpenSettingsTransfer(com, portName, 82, 1534)) {
    const int model = ModelType();
    const char group = M0GroupOf(com.InstType);
    // Only groups are compared, so an image of type 20 can go to an instrument of type 21, both
    // being group D; an instrument of unknown group is refused.
    if (group == 0 || group != M0GroupOf(model)) {
      t.SetError(GetLangStr(1540) + "\r" +
                 SafeFormat(GetLangStr(1541), {InstTypeName(model), InstTypeName(com.InstType)}));
    } else {
      ok = true;
      const std::string imageFirmware = FirmwareText();
      std::span<const uint8_t> image = GetImage();
      for (uint32_t a = 0; a < kM0ImageSize && ok && !com.IsCancelled(); ++a) {
        const int width = M0WriteWidth(group, a, imageFirmware, com.Firmware);
        // A block that would run past the end of the image is skipped rather than written.
        if (width > 0 && a + static_cast<uint32_t>(width) <= kM0ImageSize &&
            com.WriteMemory(a, image.data() + a, width) < 0) {
          t.SetError(GetLangStr(88) + "\r" + SafeFormat(TranslateStr("{1861:0}"), {static_cast<int>(a)}));
          ok = false;
        }
        t.SetProgress(static_cast<int>(a) + 1);
      }
    }
    // Unless cancelled, "PTLCONF," is sent here also after a group mismatch or a failed write.
    if (!com.IsCancelled()) com.SendAndRead("PTLCONF,", kM0Xon, InstTimings().m0MemDelayMs);
  }
  const bool cancelled = com.IsCancelled();
  t.Finish();
  return ok && !cancelled;
}
