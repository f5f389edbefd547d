// printf-style formatting that checks the format against its arguments.
//
// Language texts are edited outside the program and are used as format
// strings ("%d flights", "%s.LoadFromFile(%s).Error\r%s"). A text whose
// conversions do not match the arguments (a "%s" where a number is passed,
// more conversions than arguments) must not crash: it is shown as it stands.
//
// Conversions: d i u o x X c s f F e E g G and "%%", with the flags "-+ #0",
// a width, a precision ("*" takes an integer argument) and the length
// modifiers h hh l ll L q j z t (which change nothing). Numbers are written
// without the process locale; a float's decimal point is `decimalSep`.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// One argument: an integer, a real number or a text.
class FmtArgT {
 public:
  FmtArgT(int v) : value_(static_cast<long long>(v)) {}
  FmtArgT(long v) : value_(static_cast<long long>(v)) {}
  FmtArgT(long long v) : value_(v) {}
  FmtArgT(unsigned v) : value_(static_cast<long long>(v)) {}
  FmtArgT(unsigned long v) : value_(static_cast<long long>(v)) {}
  FmtArgT(double v) : value_(v) {}
  FmtArgT(const char *v) : value_(std::string(v ? v : "")) {}
  FmtArgT(std::string v) : value_(std::move(v)) {}
  FmtArgT(std::string_view v) : value_(std::string(v)) {}

  const std::variant<long long, double, std::string> &value() const { return value_; }

 private:
  std::variant<long long, double, std::string> value_;
};

// The formatted text, or empty when the format does not fit the arguments
// (unknown conversion, a conversion without argument, an integer conversion
// given a real number or a text, "%s" given a number). Extra arguments are
// ignored. A float conversion accepts an integer argument.
std::optional<std::string> TryFormat(std::string_view format, std::span<const FmtArgT> args, char decimalSep = '.');

// TryFormat, or the format itself, unchanged, when it does not fit.
std::string SafeFormat(std::string_view format, std::initializer_list<FmtArgT> args, char decimalSep = '.');
std::string SafeFormatSpan(std::string_view format, std::span<const FmtArgT> args, char decimalSep = '.');
