// Little-endian byte writing and bounds-checked reading for the binary
// layouts the system stores (blobs, streams, instrument images). Every value
// is written and read byte by byte in an explicit order, never by copying a
// struct, so the layout does not depend on the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised when a read needs more bytes than remain. what() names the offset
// and the number of bytes missing.
class EByteRead : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends little-endian values to a byte string owned by the caller.
class LeWriter {
 public:
  explicit LeWriter(std::string &out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void I8(std::int8_t v) { U8(static_cast<std::uint8_t>(v)); }
  void U16(std::uint16_t v);
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U64(std::uint64_t v);
  void F64(double v);
  void Bytes(std::string_view bytes) { out_.append(bytes); }

 private:
  std::string &out_;
};

// Reads little-endian values from bytes it does not own. Every read first
// checks that enough bytes remain and raises EByteRead otherwise, so a count
// or length taken from the input can never index past its end.
class LeReader {
 public:
  explicit LeReader(std::string_view data) : data_(data) {}

  std::size_t Pos() const { return pos_; }
  std::size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ == data_.size(); }

  // Raises EByteRead unless n more bytes remain; `what` names the value.
  void Need(std::size_t n, std::string_view what) const;

  std::uint8_t U8(std::string_view what = "byte");
  std::int8_t I8(std::string_view what = "byte") { return static_cast<std::int8_t>(U8(what)); }
  std::uint16_t U16(std::string_view what = "16-bit value");
  std::int16_t I16(std::string_view what = "16-bit value") { return static_cast<std::int16_t>(U16(what)); }
  std::uint32_t U32(std::string_view what = "32-bit value");
  std::int32_t I32(std::string_view what = "32-bit value") { return static_cast<std::int32_t>(U32(what)); }
  std::uint64_t U64(std::string_view what = "64-bit value");
  double F64(std::string_view what = "float");
  // The next n bytes as a view into the input.
  std::string_view Bytes(std::size_t n, std::string_view what = "bytes");

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};
