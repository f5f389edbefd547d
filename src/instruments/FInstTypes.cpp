/*
 * Describes the instrument types 0 to 30 in one constant table, and every query about a type reads
 * its row; a number outside the table gets a fallback row with L000 routing. Families register
 * their routines and settings forms once, and registration copies them into 256 per-type slots
 * wherever the table's download, directory, decoder or settings-form column names that family;
 * InstSlots() then reads those slots, so lookups made before registration find empty routines. The
 * file also builds the per-type file names, keeps memory images in instMemRecT blocks with two
 * zero bytes past their size, and guesses a memory image's type from its content.
 */
#include "instruments/FInstTypes.h"

#include "flight/QBIgcClean.h"
#include "flight/QBIgcLib.h"

#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UFileReplace.h"
#include "util/UInputFile.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <stdexcept>
#include <system_error>

namespace {

using F = InstFamilyET;
using S = InstSetupEntryET;

// Columns: name, family, GPS, IGC text, settings extension, second brand,
// settings offered, settings form, and the families serving download,
// directory and decoder. A plain IGC file (12) downloads through the L000
// branch; the M000 family's images and IGC files are listed and decoded by
// the IGC reader, the N079 family's flights too once listed; the GPS types
// 26 to 30 take the L000 routines.
constexpr instTypeRowT kRows[kInstTypeCount] = {
    {"", F::ifL000EC, false, false, "qbv", false, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
    {"K060", F::ifK060EC, false, false, "qbv", false, false, S::iseVarioL0EC, F::ifK060EC, F::ifK060EC, F::ifK060EC},
    {"L070", F::ifL000EC, false, false, "qbv", false, true, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
    {"L040", F::ifL000EC, false, false, "qbv", false, true, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
    {"L060", F::ifL000EC, false, false, "qbv", false, true, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
    {"L040/73", F::ifL000EC, false, false, "qbv", false, true, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
    {"L009", F::ifL000EC, false, false, "qbv", false, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
    {"L060 SPRINT", F::ifL000EC, false, false, "qbv", false, true, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
    {"M060 GPS", F::ifM000EC, true, true, "qb5", false, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
    {"NV-VIREO", F::ifM000EC, true, true, "qb5", true, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
    {"NV-FALCONER", F::ifNvDumpEC, false, false, "qb5", true, false, S::iseVarioL0EC, F::ifNvDumpEC, F::ifNvDumpEC, F::ifNvDumpEC},
    {"NV-HERON", F::ifNvDumpEC, false, false, "qb5", true, false, S::iseVarioL0EC, F::ifNvDumpEC, F::ifNvDumpEC, F::ifNvDumpEC},
    {"IGC-FILE", F::ifIgcFileEC, true, true, "qb5", false, false, S::iseVarioL0EC, F::ifL000EC, F::ifIgcFileEC, F::ifIgcFileEC},
    {"M040 GPS", F::ifM000EC, true, true, "qb5", false, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
    {"LARKSPUR", F::ifM000EC, true, true, "qb5", true, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
    {"N009", F::ifN000EC, false, false, "qbv", false, false, S::iseVarioL0EC, F::ifN000EC, F::ifN000EC, F::ifN000EC},
    {"N070", F::ifN000EC, false, false, "qb6", false, true, S::iseVarioN0EC, F::ifN000EC, F::ifN000EC, F::ifN000EC},
    {"NV Solo+", F::ifN000EC, false, false, "qb6", true, true, S::iseVarioN0EC, F::ifN000EC, F::ifN000EC, F::ifN000EC},
    {"N040 GPS", F::ifM000EC, true, true, "qb6", false, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
    {"NV-LARKSPUR+", F::ifM000EC, true, true, "qb6", true, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
    {"N060 GPS", F::ifM000EC, true, true, "qb6", false, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
    {"NV-VIREO+", F::ifM000EC, true, true, "qb6", true, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
    {"N080 GPS", F::ifM000EC, true, true, "qb6", false, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
    {"N079 GPS", F::ifN079EC, true, true, "qbfg", false, true, S::iseInstSetupN079EC, F::ifN079EC, F::ifN079EC, F::ifIgcFileEC},
    {"NV Plain GPS", F::ifN079EC, true, true, "qbfg", true, true, S::iseInstSetupN079EC, F::ifN079EC, F::ifN079EC, F::ifIgcFileEC},
    {"NV Engine+", F::ifM000EC, true, true, "qb6", true, true, S::iseVarioM0EC, F::ifM000EC, F::ifIgcFileEC, F::ifIgcFileEC},
    {"PULSECUBE", F::ifL000EC, true, true, "qbv", false, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
    {"P040 GPS", F::ifL000EC, true, true, "qbv", false, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
    {"P060 GPS", F::ifL000EC, true, true, "qbv", false, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
    {"NV-ORBIS-40", F::ifL000EC, true, true, "qbv", true, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
    {"NV-ORBIS-60", F::ifL000EC, true, true, "qbv", true, false, S::iseVarioL0EC, F::ifL000EC, F::ifL000EC, F::ifL000EC},
};

// Every byte above 30, and any number outside a byte.
constexpr instTypeRowT kUnknownRow = {"", F::ifL000EC, false, false, "qbv", false, false, S::iseVarioL0EC,
                                      F::ifL000EC, F::ifL000EC, F::ifL000EC};

// Builds the name list at compile time from the table's first column, so InstTypeNames[t] always
// matches InstTypeName(t) for 0 to 30; entry 0 is "".
constexpr std::array<const char *, kInstTypeCount> NamesOfRows() {
  std::array<const char *, kInstTypeCount> names{};
  for (int t = 0; t < kInstTypeCount; ++t) names[static_cast<std::size_t>(t)] = kRows[t].name;
  return names;
}

constexpr int kSlotCount = 256;

// One slot for every byte value, so types above 30 have slots too and follow kUnknownRow's
// columns.
std::array<instSlotsT, kSlotCount> &Slots() {
  static std::array<instSlotsT, kSlotCount> slots;
  return slots;
}

}  // namespace

const std::array<const char *, kInstTypeCount> InstTypeNames = NamesOfRows();

// -1 or 300 both give kUnknownRow, so callers never index past the table.
const instTypeRowT &InstTypeRow(int instType) {
  return instType >= 0 && instType < kInstTypeCount ? kRows[instType] : kUnknownRow;
}

std::string InstTypeName(int instType) { return InstTypeRow(instType).name; }
InstFamilyET InstFamilyOf(int instType) { return InstTypeRow(instType).family; }
bool IsGpsInstType(int instType) { return InstTypeRow(instType).gps; }
bool InstTypeDeliversIgc(int instType) { return InstTypeRow(instType).deliversIgc; }
bool IsSecondBrandInstType(int instType) { return InstTypeRow(instType).secondBrand; }
// Only kNoInstType counts as not chosen; a number outside the table counts as chosen.
bool InstTypeChosen(int instType) { return instType != kNoInstType; }
bool InstTypeHasSettings(int instType) { return InstTypeRow(instType).hasSettings; }
InstSetupEntryET InstSetupEntryFor(int instType) { return InstTypeRow(instType).settingsForm; }

// Types 13 and 14 only, two of the M000-family rows.
bool InstListHidesStartAtMidnight(int instType) { return instType == 13 || instType == 14; }

bool InstStoresIgcFlights(int instType) {
  const instTypeRowT &row = InstTypeRow(instType);
  // Type 8 and type 23 give true; type 12 delivers IGC but belongs to its own family, so it gives
  // false.
  return row.deliversIgc && (row.family == F::ifM000EC || row.family == F::ifN079EC);
}

// Each slot's parts may come from different families: type 8 takes download, fetch and
// readDownloadDir from M000 but readDir and decode from the IgcFile family, and type 12 downloads
// through L000. Because slots 31 to 255 map to kUnknownRow, registering L000 fills them as well.
// Registering a family again overwrites its earlier routines.
void RegisterInstFamily(InstFamilyET family, const instRoutinesT &routines) {
  auto &slots = Slots();
  for (int t = 0; t < kSlotCount; ++t) {
    const instTypeRowT &row = InstTypeRow(t);
    instSlotsT &slot = slots[static_cast<std::size_t>(t)];
    if (row.download == family) {
      slot.download = routines.download;
      slot.fetch = routines.fetch;
      // The download family's directory reader is kept apart from readDir, which comes from the
      // directory column's family.
      slot.readDownloadDir = routines.readDir;
    }
    if (row.directory == family) slot.readDir = routines.readDir;
    if (row.decoder == family) slot.decode = routines.decode;
  }
}

// Follows the same column matching as RegisterInstFamily; kUnknownRow's form makes slots above 30
// take the VarioL0 form.
void RegisterInstSetupForm(InstSetupEntryET form, instSetupFormT run) {
  auto &slots = Slots();
  for (int t = 0; t < kSlotCount; ++t)
    if (InstTypeRow(t).settingsForm == form) slots[static_cast<std::size_t>(t)].settingsForm = run;
}

namespace {
instPolarTransferT &PolarTransfer() {
  static instPolarTransferT run;
  return run;
}
}  // namespace

// A single hook: a later registration replaces the earlier one.
void RegisterInstPolarTransfer(instPolarTransferT run) { PolarTransfer() = std::move(run); }

bool InstPolarTransferAvailable() { return static_cast<bool>(PolarTransfer()); }

bool TransferInstPolar(wxWindow *owner, std::int16_t polarNr, bool send, instPolarRecT &polar) {
  const instPolarTransferT &run = PolarTransfer();
  // With no hook registered the result is false and polar is left untouched.
  return run ? run(owner, polarNr, send, polar) : false;
}

const instSlotsT &InstSlots(int instType) {
  // Out-of-range types get a shared empty slot that lives for the whole program, so the returned
  // reference stays valid.
  static const instSlotsT kNone;
  return instType >= 0 && instType < kSlotCount ? Slots()[static_cast<std::size_t>(instType)] : kNone;
}

void FillInstrumentList(std::vector<InstListItemT> &items) {
  static const InstListItemT kModels[] = {
      {"Velmar Pulsecube", 26},         {"Velmar N080 GPS", 22},      {"Velmar N060 GPS", 20},
      {"Velmar N040 GPS", 18},          {"Velmar N079 GPS", 23},      {"Velmar N070", 16},
      {"Velmar M060 GPS", 8},           {"Velmar M040 GPS", 13},      {"Velmar L060 SPRINT", 7},
      {"Velmar L060 GPS Link", 4},      {"Velmar L040 Expert", 3},    {"Velmar L070 Live", 2},
      {"Velmar K060 Expert", 1},        {"Tormalind NV-Engine+", 25}, {"Tormalind NV-Vireo+", 21},
      {"Tormalind NV-Vireo", 9},        {"Tormalind NV-PLAIN / GPS", 24}, {"Tormalind Larkspur+", 19},
      {"Tormalind Larkspur", 14},       {"Tormalind NV Solo+", 17},   {"Tormalind NV-Falconer", 10},
      {"Tormalind NV-Heron", 11},
  };
  // Appends, so existing items stay; the first new item is text 1001 with type 0.
  items.push_back({GetLangStr(1001), 0});
  // The model list names 22 types in a fixed display order; types such as 0, 5, 6, 12 and 15 are
  // not offered.
  items.insert(items.end(), std::begin(kModels), std::end(kModels));
}

std::string GetInstFileExt(int instType) { return InstTypeRow(instType).settingsExt; }

std::string GetInstDefaultFileName(int instType) {
  // Type 5 gives "Default L040-73.qbv", the slash replaced so the name stays one path component;
  // type 0 gives "Default .qbv".
  std::string name = "Default " + InstTypeName(instType) + "." + GetInstFileExt(instType);
  for (auto &c : name)
    if (c == '/') c = '-';
  return name;
}

// Type 2 gives "CfgFileL070"; type 0 and unknown types give "CfgFile".
std::string GetInstCfgKey(int instType) { return "CfgFile" + InstTypeName(instType); }

std::string GetInstRawFileName(int instType) {
  std::string name = InstTypeName(instType);
  for (auto &c : name)
    if (c == ' ') c = '_';
  // Type 7 gives "qbL060_SPRINT.qbm".
  return "qb" + name + ".qbm";
}

std::string GetInstMemFileName(int instType, int year, int month, int day) {
  char buf[32];
  // Year 2019, month 3, day 9 gives "nv190309.qbm" for the NvDump family and "qb190309.qbm"
  // otherwise; the double modulo keeps negative years in 0 to 99, so -1 gives 99.
  std::snprintf(buf, sizeof buf, "%s%.2d%.2d%.2d.qbm", InstFamilyOf(instType) == InstFamilyET::ifNvDumpEC ? "nv" : "qb",
                ((year % 100) + 100) % 100, month, day);
  return buf;
}

// ---------------------------------------------------------------------------

namespace {
// Each block holds these zero bytes beyond size_, so a text image always ends in a NUL even when
// every counted byte is used.
constexpr uint32_t kGuardBytes = 2;
}

// Delegates to move assignment, which leaves the source empty with type and serial 0.
instMemRecT::instMemRecT(instMemRecT &&other) noexcept { *this = std::move(other); }

instMemRecT &instMemRecT::operator=(instMemRecT &&other) noexcept {
  if (this == &other) return *this;
  imType = other.imType;
  imSerial = other.imSerial;
  block_ = std::move(other.block_);
  size_ = other.size_;
  used_ = other.used_;
  other.Clear();
  return *this;
}

void instMemRecT::SetUsed(uint32_t used) {
  // used may equal size_; anything larger throws and leaves used_ as it was.
  if (used > size_)
    throw std::out_of_range("memory image: " + std::to_string(used) + " bytes used of " +
                            std::to_string(size_) + " allocated");
  used_ = used;
}

void instMemRecT::Allocate(uint32_t size) {
  // The new block is zero-filled, guard bytes included; swapping frees the old one when the local
  // goes out of scope. Size 0 still yields a two-byte block.
  std::vector<uint8_t> block(size_t(size) + kGuardBytes, 0);
  block_.swap(block);
  size_ = size;
  used_ = 0;
}

void instMemRecT::Free() {
  // Swapping with an empty vector releases the capacity, which clear() would keep.
  std::vector<uint8_t>().swap(block_);
  size_ = 0;
  used_ = 0;
}

void instMemRecT::Clear() {
  imType = 0;
  imSerial = 0;
  Free();
}

void instMemRecT::Shrink(uint32_t size) {
  // Does nothing without a block or when the new size is not smaller.
  if (!HasBlock() || size >= size_) return;
  block_.resize(size_t(size) + kGuardBytes);
  // A block of 1000 shrunk to 600 keeps 602 bytes, with bytes 600 and 601 rewritten as guard zeros
  // and used_ capped at 600.
  block_[size] = 0;
  block_[size + 1] = 0;
  block_.shrink_to_fit();
  size_ = size;
  if (used_ > size_) used_ = size_;
}

void instMemRecT::SetText(std::string_view text) {
  // The check comes before Allocate, so a text that is too long leaves the current block in place.
  if (text.size() >= kMaxMemImageFile) throw std::length_error("memory image text too long");
  // "abc" allocates 4 bytes plus guards and sets used_ to 3, so a NUL follows the text inside the
  // counted size.
  Allocate(static_cast<uint32_t>(text.size() + 1));
  std::copy(text.begin(), text.end(), block_.begin());
  used_ = static_cast<uint32_t>(text.size());
}

void ClearFlightDir(flDirListT &dir) { dir.fill(flDirRecT{}); }

// ---------------------------------------------------------------------------

namespace {

bool BeginsWith(std::span<const uint8_t> image, std::string_view prefix) {
  // An image shorter than the prefix never matches.
  return image.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), image.begin());
}

}  // namespace

bool MemImageIsMakersIgc(std::span<const uint8_t> image) {
  // The code stands at the image's start in some instruments' memory; in
  // IGC text it stands inside the A record ("AVOVU..."), which the IGC
  // reader's test finds.
  return BeginsWith(image, "VOVU") || BeginsWith(image, "ATRM") ||
         IsMakerIgcText(std::string_view(reinterpret_cast<const char *>(image.data()), image.size()));
}

// The tests run in a fixed order and the first match wins. An image starting "012345" gives 10
// before the first-byte test for 23 is reached; a log with a valid fix gives 12 before the L000
// and N000 size checks, while text with records but no valid fix gives 12 only after those checks
// fail. Anything else gives 0.
int RecognizeMemImage(std::span<const uint8_t> image) {
  if (MemImageIsMakersIgc(image)) return 12;
  if (MemImageIsNvDump(image)) return 10;
  if (MemImageIsK060Dump(image)) return 1;
  const IgcTextET igc = MemImageIgcText(image);
  if (igc == IgcTextET::itLogEC) return 12;
  if (MemImageIsL000(image)) return 4;
  if (MemImageIsN000(image)) return 16;
  if (igc != IgcTextET::itNoneEC) return 12;
  if (!image.empty() && image[0] == '0') return 23;
  return 0;
}

std::string_view IgcTextOfImage(std::span<const uint8_t> image) {
  std::string_view text(reinterpret_cast<const char *>(image.data()), image.size());
  for (;;) {
    // Repeats until none applies: the three-byte mark, then any byte up to a blank or 0xFF. The
    // result views the image's own bytes, and an image of only such bytes gives an empty view.
    if (text.starts_with("\xEF\xBB\xBF"))
      text.remove_prefix(3);
    else if (!text.empty() && (static_cast<unsigned char>(text.front()) <= ' ' || text.front() == '\xFF'))
      text.remove_prefix(1);
    else
      return text;
  }
}

namespace {

// "HFDTE090319", "HOSITSite:...", "HPPLTPILOT:...": a header of the
// recorder (F), the observer (O) or the pilot (P) and its three-letter
// code; "B101112...": a B record's time. Prose that begins with a record
// letter ("Best wishes", "Hello pilot") is neither.
bool IsIgcRecord(std::string_view line) {
  // Both lambdas index without checks; the size tests below keep every index inside the line.
  auto upper = [&](std::size_t at) { return line[at] >= 'A' && line[at] <= 'Z'; };
  auto digit = [&](std::size_t at) { return line[at] >= '0' && line[at] <= '9'; };
  if (line.size() >= 5 && line[0] == 'H')
    return std::string_view("FOP").find(line[1]) != std::string_view::npos && upper(2) && upper(3) && upper(4);
  if (line.size() >= 7 && line[0] == 'B') return digit(1) && digit(2) && digit(3) && digit(4) && digit(5) && digit(6);
  return false;
}

}  // namespace

// The first fix with validity 'A' decides: itLogEC when no earlier line began outside 'A' to 'L',
// itLogAfterTextEC when one did. Without such a fix the result is itRecordsEC when any line was a
// record, else itNoneEC; a stray control byte gives itNoneEC at once.
IgcTextET MemImageIgcText(std::span<const uint8_t> image) {
  std::string_view text = IgcTextOfImage(image);
  bool records = false, passedOver = false;
  while (!text.empty()) {
    // A last line without a line break runs to the end; "\r\n" leaves an empty line, which is
    // skipped after trimming.
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view raw = text.substr(0, end);
    // When no break was found, end equals the size, and the min keeps end + 1 from running past
    // the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    // Blanks and control bytes around a record do not count, as for the
    // IGC reader: a NUL or a Ctrl-Z between two lines, a tab before one.
    std::string_view line = raw;
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
    if (line.empty()) continue;
    // "B1123184135458N01257432EA0033200445": a fix the reader counts (it
    // passes over fixes without GPS before the first with it).
    if (line.front() == 'B')
      if (const std::optional<IgcFixT> fix = ReadIgcFix(line); fix && fix->valid == 'A')
        return passedOver ? IgcTextET::itLogAfterTextEC : IgcTextET::itLogEC;
    // Text has no control bytes but tabs, and at its ends the zero bytes and
    // Ctrl-Z of a download's block; the bytes of a memory image or of a
    // program have others.
    auto control = [](char c) { return static_cast<unsigned char>(c) < ' ' && c != '\t'; };
    // The trimmed line may hold only tabs among control bytes; the raw line may also hold NUL and
    // Ctrl-Z, and these trimming removed from its ends.
    if (std::any_of(line.begin(), line.end(), control) ||
        std::any_of(raw.begin(), raw.end(), [&](char c) { return control(c) && c != '\0' && c != '\x1A'; }))
      return IgcTextET::itNoneEC;
    records = records || IsIgcRecord(line);
    // "Pilot notes" sets passedOver, while a line starting with 'H' does not.
    if (line.front() < 'A' || line.front() > 'L') passedOver = true;
  }
  return records ? IgcTextET::itRecordsEC : IgcTextET::itNoneEC;
}

bool MemImageIsNvDump(std::span<const uint8_t> image) { return BeginsWith(image, "012345"); }

bool MemImageIsK060Dump(std::span<const uint8_t> image) {
  // Exactly 8198 bytes with 'N' at offsets 0 and 5; any other length fails.
  return image.size() == 8198 && image[0] == 'N' && image[5] == 'N';
}

uint32_t L000DataMemorySize(uint8_t memoryCode) {
  static const uint32_t kKb[] = {0, 8, 16, 24, 32, 40, 48, 60};
  // Only the low three bits count: code 3 and code 0x0B both give 24576, code 0 gives 0.
  return kKb[memoryCode & 7] * 1024;
}

uint32_t N000FlightMemorySize(uint8_t byte128) {
  // Only the high four bits count: 0x35 gives 15104; values not listed give 0.
  switch (byte128 >> 4) {
    case 0: return 2816;
    case 1: return 6912;
    case 3: return 15104;
    case 7: return 31488;
    case 15: return 64256;
    default: return 0;
  }
}

bool MemImageIsL000(std::span<const uint8_t> image) {
  // The image must be exactly 512 bytes plus the data size: code 2 at offset 404 needs 16896
  // bytes, code 0 exactly 512. The first test keeps offset 404 in range.
  return image.size() >= 512 && image.size() == 512 + L000DataMemorySize(image[404]);
}

bool MemImageIsN000(std::span<const uint8_t> image) {
  // Nibble 0 at offset 128 needs 4096 bytes and nibble 15 needs 65536; an unlisted nibble gives 0,
  // so only exactly 1280 bytes pass.
  return image.size() >= 1280 && image.size() == 1280 + N000FlightMemorySize(image[128]);
}

// ---------------------------------------------------------------------------

instMemRecT ReadMemImageFile(const std::string &path) {
  InputFileCT in(path);
  // The read is capped at kMaxMemImageFile; a failure throws runtime_error carrying
  // FileReadError's text.
  const std::optional<std::string> bytes = in.ReadAll(kMaxMemImageFile);
  if (!bytes) throw std::runtime_error(FileReadError(path, in.Error()));
  instMemRecT rec;
  rec.Allocate(static_cast<uint32_t>(in.Size()));
  // A file that changed size since the look is taken as far as it was read;
  // the caller compares Used() with Size().
  const auto used = static_cast<uint32_t>(std::min<std::size_t>(bytes->size(), rec.Size()));
  std::copy_n(bytes->data(), used, rec.Data());
  rec.SetUsed(used);
  return rec;
}

void WriteMemImageFile(const std::string &path, const instMemRecT &image) {
  auto bytes = image.UsedBytes();
  // Only the used bytes are written: neither the rest of the allocation nor the guard bytes.
  WriteFileReplacing(path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}
