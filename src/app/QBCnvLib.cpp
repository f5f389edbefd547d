#include "app/QBCnvLib.h"

#include <langinfo.h>
#include <locale.h>

namespace {

qbDateFormatT &ProcessDateFormat() {
  static qbDateFormatT format;
  return format;
}

// "%d.%m.%Y" -> "dd.mm.yyyy"; empty when the pattern holds a field that a
// date text cannot show (times, week days).
std::string FromStrftime(const std::string &pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (++i >= pattern.size()) return {};
    char f = pattern[i];
    if (f == 'E' || f == 'O' || f == '-' || f == '_' || f == '0') {  // modifiers: "%Ey", "%-d"
      if (++i >= pattern.size()) return {};
      f = pattern[i];
    }
    switch (f) {
      case 'd':
      case 'e':
        out += "dd";
        break;
      case 'm':
        out += "mm";
        break;
      case 'b':
      case 'h':
        out += "mmm";
        break;
      case 'y':
        out += "yy";
        break;
      case 'Y':
        out += "yyyy";
        break;
      case 'D':
        out += "mm/dd/yy";
        break;
      case 'F':
        out += "yyyy-mm-dd";
        break;
      case '%':
        out += '%';
        break;
      default:
        return {};
    }
  }
  return out;
}

// The long form of a short date format: the month by name, the year in full.
std::string LongDateFrom(std::string format) {
  if (std::size_t m = format.find("mm"); m != std::string::npos && format.compare(m, 3, "mmm") != 0)
    format.insert(m, "m");
  if (format.find("yyyy") == std::string::npos)
    if (std::size_t y = format.find("yy"); y != std::string::npos) format.insert(y, "yy");
  return format;
}

}  // namespace

qbUnitsT &Units() {
  static qbUnitsT units;
  return units;
}

const qbDateFormatT &GetDateFormat() { return ProcessDateFormat(); }
void SetDateFormat(const qbDateFormatT &format) { ProcessDateFormat() = format; }

qbDateFormatT SystemDateFormat() {
  qbDateFormatT format{"dd.mm.yyyy", "dd.mmm.yyyy", '.'};
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return format;
  std::string pattern = nl_langinfo_l(D_FMT, loc);
  freelocale(loc);
  std::string shortForm = FromStrftime(pattern);
  if (shortForm.find("dd") == std::string::npos || shortForm.find("mm") == std::string::npos ||
      shortForm.find("yy") == std::string::npos)
    return format;
  format.ShortDateFormat = shortForm;
  format.LongDateFormat = LongDateFrom(shortForm);
  // The separator: the first character between the fields.
  for (char c : shortForm)
    if (c != 'd' && c != 'm' && c != 'y') {
      format.DateSeparator = c;
      break;
    }
  return format;
}
