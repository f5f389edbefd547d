#include "util/USafeFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct ConversionT {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  char conv = 0;
};

// Widths and precisions beyond this are a broken text, not a layout.
constexpr int kMaxWidth = 1024;

std::string Pad(std::string body, const ConversionT &cv, bool numeric) {
  if (static_cast<int>(body.size()) >= cv.width) return body;
  std::size_t fill = static_cast<std::size_t>(cv.width) - body.size();
  if (cv.left) return body + std::string(fill, ' ');
  if (cv.zero && numeric) {
    // Zeros go after the sign and after a "0x" prefix: "-0042", "0x002a".
    std::size_t at = 0;
    if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) at = 1;
    if (body.size() >= at + 2 && body[at] == '0' && (body[at + 1] == 'x' || body[at + 1] == 'X')) at += 2;
    return body.insert(at, fill, '0');
  }
  return std::string(fill, ' ') + body;
}

std::string FormatInteger(long long v, const ConversionT &cv) {
  bool isSigned = cv.conv == 'd' || cv.conv == 'i';
  int base = 10;
  if (cv.conv == 'o') base = 8;
  if (cv.conv == 'x' || cv.conv == 'X') base = 16;
  unsigned long long magnitude;
  bool negative = false;
  if (isSigned) {
    negative = v < 0;
    magnitude = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  } else {
    magnitude = static_cast<unsigned long long>(v);
  }
  char buf[72];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, base);
  std::string digits(buf, res.ptr);
  if (cv.conv == 'X')
    for (char &c : digits)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  if (cv.precision >= 0) {
    if (cv.precision == 0 && magnitude == 0) digits.clear();
    if (static_cast<int>(digits.size()) < cv.precision)
      digits.insert(0, static_cast<std::size_t>(cv.precision) - digits.size(), '0');
  }
  if (cv.alt && cv.conv == 'o' && (digits.empty() || digits[0] != '0')) digits.insert(0, "0");
  std::string prefix;
  if (negative)
    prefix = "-";
  else if (isSigned && cv.plus)
    prefix = "+";
  else if (isSigned && cv.space)
    prefix = " ";
  if (cv.alt && magnitude != 0 && cv.conv == 'x') prefix += "0x";
  if (cv.alt && magnitude != 0 && cv.conv == 'X') prefix += "0X";
  ConversionT padCv = cv;
  if (cv.precision >= 0) padCv.zero = false;  // as printf: a precision turns off zero padding
  return Pad(prefix + digits, padCv, true);
}

std::string FormatFloat(double v, const ConversionT &cv, char decimalSep) {
  bool upper = cv.conv == 'F' || cv.conv == 'E' || cv.conv == 'G';
  std::string body;
  bool negative = std::signbit(v);
  double magnitude = std::fabs(v);
  if (std::isnan(v)) {
    body = upper ? "NAN" : "nan";
  } else if (std::isinf(v)) {
    body = upper ? "INF" : "inf";
  } else {
    int precision = cv.precision < 0 ? 6 : cv.precision;
    if (precision > 350) precision = 350;
    std::chars_format fmt = std::chars_format::fixed;
    char lc = static_cast<char>(cv.conv | 0x20);
    if (lc == 'e') fmt = std::chars_format::scientific;
    if (lc == 'g') {
      fmt = std::chars_format::general;
      if (precision == 0) precision = 1;
    }
    std::vector<char> buf(static_cast<std::size_t>(precision) + 400);
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, fmt, precision);
    body.assign(buf.data(), res.ptr);
    if (lc == 'g' && cv.alt && body.find('.') == std::string::npos) {
      std::size_t e = body.find('e');
      body.insert(e == std::string::npos ? body.size() : e, ".");
    }
    if (cv.alt && precision == 0 && lc != 'g' && body.find('.') == std::string::npos) {
      std::size_t e = body.find('e');
      body.insert(e == std::string::npos ? body.size() : e, ".");
    }
    if (upper)
      for (char &c : body)
        if (c == 'e') c = 'E';
    if (decimalSep != '.')
      for (char &c : body)
        if (c == '.') c = decimalSep;
  }
  std::string prefix = negative ? "-" : (cv.plus ? "+" : (cv.space ? " " : ""));
  ConversionT padCv = cv;
  if (!std::isfinite(v)) padCv.zero = false;
  return Pad(prefix + body, padCv, true);
}

}  // namespace

std::optional<std::string> TryFormat(std::string_view format, std::span<const FmtArgT> args, char decimalSep) {
  std::string out;
  std::size_t next = 0;
  auto takeInt = [&](int &into) -> bool {
    if (next >= args.size()) return false;
    const auto *p = std::get_if<long long>(&args[next++].value());
    if (!p) return false;
    into = static_cast<int>(std::max<long long>(-kMaxWidth, std::min<long long>(*p, kMaxWidth)));
    return true;
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (++i >= format.size()) return std::nullopt;
    if (format[i] == '%') {
      out += '%';
      continue;
    }
    ConversionT cv;
    for (; i < format.size(); ++i) {
      char f = format[i];
      if (f == '-')
        cv.left = true;
      else if (f == '+')
        cv.plus = true;
      else if (f == ' ')
        cv.space = true;
      else if (f == '#')
        cv.alt = true;
      else if (f == '0')
        cv.zero = true;
      else
        break;
    }
    if (i < format.size() && format[i] == '*') {
      if (!takeInt(cv.width)) return std::nullopt;
      if (cv.width < 0) {
        cv.left = true;
        cv.width = -cv.width;
      }
      ++i;
    } else {
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        cv.width = cv.width * 10 + (format[i++] - '0');
        if (cv.width > kMaxWidth) return std::nullopt;
      }
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      cv.precision = 0;
      if (i < format.size() && format[i] == '*') {
        if (!takeInt(cv.precision)) return std::nullopt;
        ++i;
      } else {
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
          cv.precision = cv.precision * 10 + (format[i++] - '0');
          if (cv.precision > kMaxWidth) return std::nullopt;
        }
      }
    }
    while (i < format.size() && std::string_view("hlLqjzt").find(format[i]) != std::string_view::npos) ++i;
    if (i >= format.size()) return std::nullopt;
    cv.conv = format[i];
    if (next >= args.size()) return std::nullopt;
    const auto &arg = args[next++].value();
    switch (cv.conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const auto *p = std::get_if<long long>(&arg);
        if (!p) return std::nullopt;
        out += FormatInteger(*p, cv);
        break;
      }
      case 'c': {
        const auto *p = std::get_if<long long>(&arg);
        if (!p || *p < 1 || *p > 127) return std::nullopt;
        out += Pad(std::string(1, static_cast<char>(*p)), cv, false);
        break;
      }
      case 's': {
        const auto *p = std::get_if<std::string>(&arg);
        if (!p) return std::nullopt;
        std::string s = cv.precision >= 0 ? p->substr(0, static_cast<std::size_t>(cv.precision)) : *p;
        out += Pad(std::move(s), cv, false);
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        double v;
        if (const auto *d = std::get_if<double>(&arg))
          v = *d;
        else if (const auto *n = std::get_if<long long>(&arg))
          v = static_cast<double>(*n);
        else
          return std::nullopt;
        out += FormatFloat(v, cv, decimalSep);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::string SafeFormatSpan(std::string_view format, std::span<const FmtArgT> args, char decimalSep) {
  if (auto text = TryFormat(format, args, decimalSep)) return *text;
  return std::string(format);
}

std::string SafeFormat(std::string_view format, std::initializer_list<FmtArgT> args, char decimalSep) {
  return SafeFormatSpan(format, std::span<const FmtArgT>(args.begin(), args.size()), decimalSep);
}
