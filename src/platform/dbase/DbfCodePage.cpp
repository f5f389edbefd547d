#include "platform/dbase/DbfCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace qbdbase {

namespace {

struct DriverMark {
  std::uint8_t mark;
  int codePage;
};

// Language driver marks of dBase tables and the code pages they stand for.
constexpr DriverMark kDriverMarks[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},  {0x0A, 850},
    {0x0B, 437},  {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},  {0x11, 437},  {0x12, 850},
    {0x13, 932},  {0x14, 850},  {0x15, 437},  {0x16, 850},   {0x17, 865},  {0x18, 437},  {0x19, 437},
    {0x1A, 850},  {0x1B, 437},  {0x1C, 863},  {0x1D, 850},   {0x1F, 852},  {0x22, 852},  {0x23, 852},
    {0x24, 860},  {0x25, 850},  {0x26, 866},  {0x37, 850},   {0x40, 852},  {0x4D, 936},  {0x4E, 949},
    {0x4F, 950},  {0x50, 874},  {0x57, 1252}, {0x58, 1252},  {0x59, 1252}, {0x64, 852},  {0x65, 866},
    {0x66, 865},  {0x67, 861},  {0x6A, 737},  {0x6B, 857},   {0x6C, 863},  {0x78, 950},  {0x79, 949},
    {0x7A, 936},  {0x7B, 932},  {0x7C, 874},  {0x86, 737},   {0x87, 852},  {0x88, 857},  {0x7D, 1255},
    {0x7E, 1256}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},  {0xCB, 1253}, {0xCC, 1257},
};

const char *IconvName(int codePage) {
  switch (codePage) {
    case 437: return "CP437";
    case 737: return "CP737";
    case 850: return "CP850";
    case 852: return "CP852";
    case 857: return "CP857";
    case 860: return "CP860";
    case 861: return "CP861";
    case 863: return "CP863";
    case 865: return "CP865";
    case 866: return "CP866";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 10000: return "MACINTOSH";
    default: return nullptr;
  }
}

bool IsDoubleByte(int codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

void AppendUtf8(std::string &out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

int CodePageOfLanguageDriver(std::uint8_t mark) {
  for (const auto &m : kDriverMarks)
    if (m.mark == mark) return m.codePage;
  return 1252;
}

bool IsKnownCodePage(int codePage) { return IconvName(codePage) != nullptr; }

struct DbfTextDecoder::Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

DbfTextDecoder::DbfTextDecoder(int codePage)
    : codePage_(IsKnownCodePage(codePage) ? codePage : 1252),
      singleByte_(!IsDoubleByte(codePage_)),
      converter_(std::make_unique<Converter>()) {
  converter_->cd = iconv_open("UTF-8", IconvName(codePage_));
  if (converter_->cd == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("the text conversion from ") + IconvName(codePage_) +
                             " is not installed");
}

DbfTextDecoder::~DbfTextDecoder() = default;
DbfTextDecoder::DbfTextDecoder(DbfTextDecoder &&) noexcept = default;
DbfTextDecoder &DbfTextDecoder::operator=(DbfTextDecoder &&) noexcept = default;

std::string DbfTextDecoder::Decode(std::string_view bytes) const {
  bool ascii = true;
  for (unsigned char c : bytes)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return std::string(bytes);

  std::string out;
  out.reserve(bytes.size() * 2);
  iconv(converter_->cd, nullptr, nullptr, nullptr, nullptr);  // fresh shift state
  char *in = const_cast<char *>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[256];
  while (inLeft > 0) {
    char *dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    std::size_t rc = iconv(converter_->cd, &in, &inLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: a byte the code page leaves unassigned, or a lead
    // byte without its trail byte at the end of the text.
    auto bad = static_cast<unsigned char>(*in);
    AppendUtf8(out, singleByte_ ? bad : 0xFFFDu);
    ++in;
    --inLeft;
  }
  return out;
}

}  // namespace qbdbase
