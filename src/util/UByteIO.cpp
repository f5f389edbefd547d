#include "util/UByteIO.h"

#include <bit>

void LeWriter::U16(std::uint16_t v) {
  U8(static_cast<std::uint8_t>(v));
  U8(static_cast<std::uint8_t>(v >> 8));
}

void LeWriter::U32(std::uint32_t v) {
  U16(static_cast<std::uint16_t>(v));
  U16(static_cast<std::uint16_t>(v >> 16));
}

void LeWriter::U64(std::uint64_t v) {
  U32(static_cast<std::uint32_t>(v));
  U32(static_cast<std::uint32_t>(v >> 32));
}

void LeWriter::F64(double v) { U64(std::bit_cast<std::uint64_t>(v)); }

void LeReader::Need(std::size_t n, std::string_view what) const {
  if (n > Remaining())
    throw EByteRead("data ends at byte " + std::to_string(data_.size()) + " where " +
                    std::string(what) + " at byte " + std::to_string(pos_) + " needs " +
                    std::to_string(n) + " bytes");
}

std::uint8_t LeReader::U8(std::string_view what) {
  Need(1, what);
  return static_cast<std::uint8_t>(data_[pos_++]);
}

std::uint16_t LeReader::U16(std::string_view what) {
  Need(2, what);
  std::uint16_t v = static_cast<std::uint8_t>(data_[pos_]) |
                    static_cast<std::uint16_t>(static_cast<std::uint8_t>(data_[pos_ + 1]) << 8);
  pos_ += 2;
  return v;
}

std::uint32_t LeReader::U32(std::string_view what) {
  Need(4, what);
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(data_[pos_ + i]);
  pos_ += 4;
  return v;
}

std::uint64_t LeReader::U64(std::string_view what) {
  Need(8, what);
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(data_[pos_ + i]);
  pos_ += 8;
  return v;
}

double LeReader::F64(std::string_view what) { return std::bit_cast<double>(U64(what)); }

std::string_view LeReader::Bytes(std::size_t n, std::string_view what) {
  Need(n, what);
  std::string_view v = data_.substr(pos_, n);
  pos_ += n;
  return v;
}
