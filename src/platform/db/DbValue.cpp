#include "platform/db/DbValue.h"

#include <cmath>

#include "util/UNumText.h"

namespace db {

Value Value::Blob(std::string bytes) {
  Value v;
  v.kind_ = Kind::Bytes;
  v.data_ = std::move(bytes);
  return v;
}

namespace {

// 2^63 as a double: the first value beyond the 64-bit range.
constexpr double kTwo63 = 9223372036854775808.0;

long long RoundHalfEven(double v) {
  if (!std::isfinite(v) || v >= kTwo63 || v < -kTwo63)
    throw EDatabaseError("The number " + FloatToStrDot(v) + " does not fit an integer.");
  // nearbyint rounds in the default mode: to nearest, halves to even.
  return static_cast<long long>(std::nearbyint(v));
}

}  // namespace

long long Value::AsInteger() const {
  switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Integer: return int_;
    case Kind::Float: return RoundHalfEven(float_);
    case Kind::Text: {
      if (auto i = ParseIntDot(data_)) return *i;
      if (auto f = ParseFloatDot(data_)) return RoundHalfEven(*f);
      throw EDatabaseError("'" + data_ + "' is not a valid integer value.");
    }
    case Kind::Bytes: break;
  }
  throw EDatabaseError("Binary data cannot be read as a number.");
}

double Value::AsFloat() const {
  switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Integer: return static_cast<double>(int_);
    case Kind::Float: return float_;
    case Kind::Text: {
      if (auto f = ParseFloatDot(data_)) return *f;
      throw EDatabaseError("'" + data_ + "' is not a valid floating point value.");
    }
    case Kind::Bytes: break;
  }
  throw EDatabaseError("Binary data cannot be read as a number.");
}

std::string Value::AsText() const {
  switch (kind_) {
    case Kind::Null: return {};
    case Kind::Integer: return IntToStrDot(int_);
    case Kind::Float: return FloatToStrDot(float_);
    case Kind::Text:
    case Kind::Bytes: return data_;
  }
  return {};
}

bool Value::operator==(const Value &other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Null: return true;
    case Kind::Integer: return int_ == other.int_;
    case Kind::Float: return float_ == other.float_;
    case Kind::Text:
    case Kind::Bytes: return data_ == other.data_;
  }
  return false;
}

}  // namespace db
