// The number binder of the dialogs, without display: how a number field of a
// form is shown and read back. Every number a user types goes through
// ParseNumField, which reads the text in the user's locale, converts it
// from the unit shown to the unit the model keeps, checks it against the
// field's limits and, when it refuses, names the field in its error.
//
// Values in and out are in the model's unit (the "base" unit: m/s, km/h, m,
// ...); the field converts them for display with a ConvertUnit code
// (util/UCnvLib.h) and back with the opposite code. Limits are in the base
// unit as well; an error shows them in the displayed unit.
//
// The window side (util/gui/UNumBinder.h) fills controls with FormatNumField
// and reads them with ParseNumField.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/UCnvLib.h"

// What a value outside the limits becomes.
enum class NumLimitET {
  nlRefuseEC,  // an error naming the field and the allowed range
  nlClampEC,   // the nearest limit
};

// How much of the text is read.
enum class NumTextET {
  ntWholeEC,    // the whole text must be the number (blanks around allowed)
  ntLeadingEC,  // the number at the start; what follows is dropped ("1G5" reads 1)
};

// One number field of a form.
struct NumFieldT {
  std::string name;        // the field's caption, named in errors
  double min = 0, max = 0;  // limits in the base unit; min > max: none
  int decimals = 0;        // decimals shown; < 0: as many, trailing zeros dropped
  std::uint8_t toShown = 0;  // ConvertUnit code base -> shown (0: none)
  std::uint8_t toBase = 0;   // ConvertUnit code shown -> base (0: none)
  NumLimitET limit = NumLimitET::nlRefuseEC;
  NumTextET text = NumTextET::ntWholeEC;
  bool allowEmpty = false;  // an empty text reads as emptyValue
  double emptyValue = 0;
  // After reading and limiting, the value is put on this grid (base unit;
  // 0 none): rounded to the nearest multiple, or down with gridDown.
  double grid = 0;
  bool gridDown = false;
  double increment = 1;     // step of a spin button, base unit
};

// Why a text was refused.
enum class NumErrorET { neNoneEC, neInvalidEC, neEmptyEC, neRangeEC };

// The outcome of reading a field.
struct NumReadT {
  NumErrorET error = NumErrorET::neNoneEC;
  double value = 0;      // the value in the base unit (valid without error)
  std::string field;     // the field's name
  std::string range;     // for neRangeEC: "min..max" in the shown unit
  bool clamped = false;  // the value was moved onto a limit or the grid
  bool ok() const { return error == NumErrorET::neNoneEC; }
};

// The value of a base value in the shown unit.
double NumFieldShown(const NumFieldT &field, double base);
// The base value of a shown value.
double NumFieldBase(const NumFieldT &field, double shown);

// The text of a base value as the field shows it: converted, rounded to the
// field's decimals, with the locale's decimal separator.
std::string FormatNumField(const NumFieldT &field, double base, const CnvLocaleT &loc = GetCnvLocale());

// Reads a text typed into the field (the locale's decimal separator or
// "."), converts, limits and puts it on the grid. The shown value is first
// rounded to the field's decimals, so that a value shown and read again is
// the value shown. An error leaves value 0.
NumReadT ParseNumField(const NumFieldT &field, std::string_view text, const CnvLocaleT &loc = GetCnvLocale());

// A base value limited to the field's range and put on its grid (what the
// field would store).
double LimitNumField(const NumFieldT &field, double base);

// The value after `steps` spin clicks (negative: down) from base, limited
// to the field's range.
double StepNumField(const NumFieldT &field, double base, int steps);

// The user's message for a refused read; `text` gives a language text by
// number (3002 invalid value, 3003 empty field, 3007 out of range, each with
// the field's name). Empty for a read without error.
std::string NumReadMessage(const NumReadT &read, const std::function<std::string(int)> &text);
