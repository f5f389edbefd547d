/*
 * Reads and shows number fields. A typed text is trimmed, its locale separator is mapped to '.',
 * and its leading number is found, parsed and rounded to the field's decimals. The value is then
 * converted to the base unit, checked against limits compared in the shown unit, and clamped and
 * put on the grid. FormatNumField goes the other way and also writes the range named by a refusal.
 */
#include "util/UNumBind.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "util/USafeFormat.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Limits hold when min <= max; equal limits allow only that one value.
bool HasLimits(const NumFieldT &field) { return field.min <= field.max; }

// Length of the number at the start of t ("-12.5e3"); 0 when t does not
// begin with one. Only "." is a decimal point here: the caller has mapped
// the locale's separator.
std::size_t NumberPrefix(std::string_view t) {
  std::size_t j = 0, digits = 0;
  if (j < t.size() && (t[j] == '-' || t[j] == '+')) ++j;
  while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j, ++digits;
  if (j < t.size() && t[j] == '.') {
    ++j;
    while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j, ++digits;
  }
  // Digits before or after the point both count, so ".5" and "5." are numbers, but "." and "-" are
  // not.
  if (digits == 0) return 0;
  if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    // An exponent is taken only with a digit after it: "12e" and "12e+" read as 12, with the "e"
    // left over.
    if (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) {
      while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k;
      j = k;
    }
  }
  return j;
}

double RoundTo(double v, int decimals) {
  // A negative decimals count leaves the value unrounded.
  if (decimals < 0) return v;
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

std::string Trimmed(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

}  // namespace

double NumFieldShown(const NumFieldT &field, double base) {
  return field.toShown ? ConvertUnit(field.toShown, base) : base;
}

double NumFieldBase(const NumFieldT &field, double shown) {
  return field.toBase ? ConvertUnit(field.toBase, shown) : shown;
}

std::string FormatNumField(const NumFieldT &field, double base, const CnvLocaleT &loc) {
  const double shown = NumFieldShown(field, base);
  // Decimals -1 is passed on as -6, other negative counts as they are, and the value goes
  // unrounded.
  if (field.decimals < 0) return FloatToLocalStr(field.decimals == -1 ? -6 : field.decimals, shown, loc);
  std::string s = FloatToLocalStr(field.decimals, RoundTo(shown, field.decimals), loc);
  // "-0" and "-0.00" are shown without their sign.
  if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.,", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

double LimitNumField(const NumFieldT &field, double base) {
  double v = base;
  if (HasLimits(field)) v = std::clamp(v, field.min, field.max);
  if (field.grid > 0) {
    const double q = v / field.grid;
    // A value a hair below a multiple (1e-9 of a step) counts as on it.
    v = (field.gridDown ? std::floor(q + 1e-9) : std::round(q)) * field.grid;
    // Flooring can land one step below min: with gridDown, min 0.3 and grid 0.5, 0.3 floors to 0
    // and is lifted to 0.5.
    if (HasLimits(field) && v < field.min - 1e-9) v += field.grid;
  }
  return v;
}

double StepNumField(const NumFieldT &field, double base, int steps) {
  // A spin step is not put on the grid; only the limits apply.
  double v = base + steps * field.increment;
  if (HasLimits(field)) v = std::clamp(v, field.min, field.max);
  return v;
}

NumReadT ParseNumField(const NumFieldT &field, std::string_view text, const CnvLocaleT &loc) {
  NumReadT r;
  r.field = field.name;
  std::string t = Trimmed(text);
  if (t.empty()) {
    if (field.allowEmpty) {
      r.value = field.emptyValue;
    } else {
      r.error = NumErrorET::neEmptyEC;
    }
    return r;
  }
  // The locale's separator becomes '.', since NumberPrefix and from_chars read only '.'.
  if (loc.DecimalSeparator != '.') std::replace(t.begin(), t.end(), loc.DecimalSeparator, '.');
  const std::size_t len = NumberPrefix(t);
  // ntLeadingEC ignores what follows the number; ntWholeEC refuses any trailing character, since
  // blanks are already trimmed.
  if (len == 0 || (field.text == NumTextET::ntWholeEC && len != t.size())) {
    r.error = NumErrorET::neInvalidEC;
    return r;
  }
  double shown = 0;
  // from_chars does not take a leading '+', so it is skipped here, though NumberPrefix counted it
  // in len.
  const std::size_t start = t[0] == '+' ? 1 : 0;
  auto res = std::from_chars(t.data() + start, t.data() + len, shown, std::chars_format::general);
  // An exponent too large for a double ("1e999") is refused here as invalid, not as out of range.
  if (res.ec != std::errc() || !std::isfinite(shown)) {
    r.error = NumErrorET::neInvalidEC;
    return r;
  }
  shown = RoundTo(shown, field.decimals);
  const double base = NumFieldBase(field, shown);
  // The limits are compared as shown: a limit shown in another unit and
  // typed back ("29528" ft for 9000 m) passes and is then moved onto it.
  const bool outside = HasLimits(field) && (shown < RoundTo(NumFieldShown(field, field.min), field.decimals) ||
                                            shown > RoundTo(NumFieldShown(field, field.max), field.decimals));
  if (outside && field.limit == NumLimitET::nlRefuseEC) {
    r.error = NumErrorET::neRangeEC;
    // The range comes from the base limits through FormatNumField, so it shows in the shown unit
    // and the locale.
    r.range = FormatNumField(field, field.min, loc) + ".." + FormatNumField(field, field.max, loc);
    return r;
  }
  r.value = LimitNumField(field, base);
  // The tolerance is relative (1e-9 of the value, at least 1e-9), so round-off from unit
  // conversion alone does not mark a value as moved.
  r.clamped = std::abs(r.value - base) > 1e-9 * std::max(1.0, std::abs(base));
  return r;
}

std::string NumReadMessage(const NumReadT &read, const std::function<std::string(int)> &text) {
  switch (read.error) {
    case NumErrorET::neNoneEC: return {};
    // Text 3007 takes the range first and the field second; 3002 and 3003 take only the field.
    case NumErrorET::neInvalidEC: return SafeFormat(text(3002), {read.field});
    case NumErrorET::neEmptyEC: return SafeFormat(text(3003), {read.field});
    case NumErrorET::neRangeEC: return SafeFormat(text(3007), {read.range, read.field});
  }
  return {};
}
