#include "instruments/FInstTypes.h"

#include "flight/QBIgcLib.h"

#include "platform/langmod/ULangLib.h"
#include "util/UFileReplace.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

const char *const InstTypeNames[kInstTypeCount] = {
    "",           "K060",        "L070",          "L040",        "L060",       "L040/73",
    "L009",       "L060 SPRINT", "M060 GPS",      "NV-VIREO",    "NV-FALCONER", "NV-HERON",
    "IGC-FILE",   "M040 GPS",    "LARKSPUR",      "N009",        "N070",       "NV Solo+",
    "N040 GPS",   "NV-LARKSPUR+", "N060 GPS",     "NV-VIREO+",   "N080 GPS",   "N079 GPS",
    "NV Plain GPS", "NV Engine+", "PULSECUBE",    "P040 GPS",    "P060 GPS",   "NV-ORBIS-40",
    "NV-ORBIS-60",
};

std::string InstTypeName(int instType) {
  return instType >= 0 && instType < kInstTypeCount ? InstTypeNames[instType] : "";
}

InstFamilyET InstFamilyOf(int instType) {
  switch (instType) {
    case 1: return InstFamilyET::ifK060EC;
    case 10:
    case 11: return InstFamilyET::ifNvDumpEC;
    case 15:
    case 16:
    case 17: return InstFamilyET::ifN000EC;
    case 23:
    case 24: return InstFamilyET::ifN079EC;
    case 8:
    case 9:
    case 13:
    case 14:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 25: return InstFamilyET::ifM000EC;
    case 12: return InstFamilyET::ifIgcFileEC;
    default: return InstFamilyET::ifL000EC;
  }
}

bool IsGpsInstType(int instType) {
  return instType == 8 || instType == 9 || (instType >= 12 && instType <= 14) ||
         (instType >= 18 && instType <= 30);
}

bool IsSecondBrandInstType(int instType) {
  switch (instType) {
    case 9: case 10: case 11: case 14: case 17: case 19: case 21: case 24: case 25: case 29: case 30:
      return true;
    default:
      return false;
  }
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
  items.push_back({GetLangStr(1001), 0});
  items.insert(items.end(), std::begin(kModels), std::end(kModels));
}

std::string GetInstFileExt(int instType) {
  if (instType >= 8 && instType <= 14) return "qb5";
  if ((instType >= 16 && instType <= 22) || instType == 25) return "qb6";
  if (instType == 23 || instType == 24) return "qbfg";
  return "qbv";
}

std::string GetInstDefaultFileName(int instType) {
  std::string name = "Default " + InstTypeName(instType) + "." + GetInstFileExt(instType);
  for (auto &c : name)
    if (c == '/') c = '-';
  return name;
}

std::string GetInstCfgKey(int instType) { return "CfgFile" + InstTypeName(instType); }

std::string GetInstRawFileName(int instType) {
  std::string name = InstTypeName(instType);
  for (auto &c : name)
    if (c == ' ') c = '_';
  return "qb" + name + ".qbm";
}

std::string GetInstMemFileName(int instType, int year, int month, int day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%.2d%.2d%.2d.qbm", (instType == 10 || instType == 11) ? "nv" : "qb",
                ((year % 100) + 100) % 100, month, day);
  return buf;
}

// ---------------------------------------------------------------------------

namespace {
constexpr uint32_t kGuardBytes = 2;
}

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
  if (used > size_)
    throw std::out_of_range("memory image: " + std::to_string(used) + " bytes used of " +
                            std::to_string(size_) + " allocated");
  used_ = used;
}

void instMemRecT::Allocate(uint32_t size) {
  std::vector<uint8_t> block(size_t(size) + kGuardBytes, 0);
  block_.swap(block);
  size_ = size;
  used_ = 0;
}

void instMemRecT::Free() {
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
  if (!HasBlock() || size >= size_) return;
  block_.resize(size_t(size) + kGuardBytes);
  block_[size] = 0;
  block_[size + 1] = 0;
  block_.shrink_to_fit();
  size_ = size;
  if (used_ > size_) used_ = size_;
}

void instMemRecT::SetText(std::string_view text) {
  if (text.size() >= kMaxMemImageFile) throw std::length_error("memory image text too long");
  Allocate(static_cast<uint32_t>(text.size() + 1));
  std::copy(text.begin(), text.end(), block_.begin());
  used_ = static_cast<uint32_t>(text.size());
}

void ClearFlightDir(flDirListT &dir) { dir.fill(flDirRecT{}); }

// ---------------------------------------------------------------------------

namespace {

bool BeginsWith(std::span<const uint8_t> image, std::string_view prefix) {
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

bool MemImageIsNvDump(std::span<const uint8_t> image) { return BeginsWith(image, "012345"); }

bool MemImageIsK060Dump(std::span<const uint8_t> image) {
  return image.size() == 8198 && image[0] == 'N' && image[5] == 'N';
}

uint32_t L000DataMemorySize(uint8_t memoryCode) {
  static const uint32_t kKb[] = {0, 8, 16, 24, 32, 40, 48, 60};
  return kKb[memoryCode & 7] * 1024;
}

uint32_t N000FlightMemorySize(uint8_t byte128) {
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
  return image.size() >= 512 && image.size() == 512 + L000DataMemorySize(image[404]);
}

bool MemImageIsN000(std::span<const uint8_t> image) {
  return image.size() >= 1280 && image.size() == 1280 + N000FlightMemorySize(image[128]);
}

// ---------------------------------------------------------------------------

instMemRecT ReadMemImageFile(const std::string &path) {
  auto fail = [&](const std::string &why) -> std::runtime_error {
    return std::runtime_error("cannot read " + path + ": " + why);
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw fail(std::generic_category().message(errno));
  if (!S_ISREG(st.st_mode)) throw fail("not a file");
  if (st.st_size > static_cast<off_t>(kMaxMemImageFile)) throw fail("file too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw fail(std::generic_category().message(errno));
  instMemRecT rec;
  rec.Allocate(static_cast<uint32_t>(st.st_size));
  in.read(reinterpret_cast<char *>(rec.Data()), st.st_size);
  // A file that changed size since the look is taken as far as it was read;
  // the caller compares Used() with Size().
  rec.SetUsed(static_cast<uint32_t>(in.gcount()));
  return rec;
}

void WriteMemImageFile(const std::string &path, const instMemRecT &image) {
  auto bytes = image.UsedBytes();
  WriteFileReplacing(path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}
