/*
 * Builds the table that ties each control of the N079 settings pages to an FA parameter or a bit
 * field inside one, and converts values between the raw parameter integers and the number fields'
 * base units. Callers read a row with N079ReadBinding, show it through the field from N079NumField
 * in the units N079DisplayFor picks from the "units" word, and store edits back with
 * N079WriteBinding. The last helpers format the information page, the recording time and the GPS
 * page's local hour.
 */
#include "instruments/N079/QBN079Bind.h"

#include <algorithm>
#include <cmath>

#include "instruments/FInstTypes.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"

namespace {

using K = n079CtlKindET;
using C = n079ConvET;

// Both words are packed bit fields; a row with bits > 0 names one field inside them by its lowest
// bit and width.
constexpr int kUnits = 3;  // FA "units"
constexpr int kFlags = 4;  // FA "flags"

// The points the instrument's memory holds; the recording time is this
// many intervals.
constexpr double kRecPoints = 18724;
// cm/s per km/h.
constexpr double kCmsPerKmh = 100000.0 / 3600.0;

// With bits 0 the whole integer is the item index; readOnly rows are filled but N079WriteBinding
// refuses them.
N079BindT Choice(const char *control, int fa, int shift = 0, int bits = 0, bool readOnly = false) {
  N079BindT row{control, K::ckChoiceEC, fa, shift, bits};
  row.readOnly = readOnly;
  return row;
}

// One step serves metric and imperial because plain numbers are never unit-converted; decimals
// stay 0.
N079BindT Number(const char *control, int fa, double min, double max, double step = 1, bool typing = true) {
  N079BindT row{control, K::ckNumberEC, fa};
  row.min = min;
  row.max = max;
  row.stepMetric = row.stepImperial = step;
  row.typing = typing;
  return row;
}

// A vario value: limits in m/s, decimals and steps in m/s and in ft/min.
N079BindT Vario(const char *control, int fa, double min, double max, int decimals, double step, double stepFpm) {
  // Positional order is control, kind, fa, shift, bits, conv, min, max, decimalsMetric,
  // decimalsImperial (0), stepMetric, stepImperial; edVarioTherm thus keeps 0.1..3 m/s, one
  // decimal, spinning by 0.1 m/s or 20 ft/min.
  N079BindT row{control, K::ckNumberEC, fa, 0, 0, C::ncVarioEC, min, max, decimals, 0, step, stepFpm};
  return row;
}

// FindN079Binding returns the first row with a name, so each control name must appear once.
std::vector<N079BindT> MakeBindings() {
  std::vector<N079BindT> rows = {
      // Altimeter page; ALT 2 shows the unit of ALT 1, the pressure unit is
      // fixed.
      Choice("cbAlti1Unit", kUnits, 0, 1),
      Choice("cbAlti1QNH", kUnits, 2, 1, true),
      Choice("cbAlti2Unit", kUnits, 0, 1, true),
      Choice("cbAlti2Mode", kFlags, 6, 2),
      Choice("cbAlti3Mode", kFlags, 9, 1),
      // Vario page.
      Choice("cbVarioUnit", kUnits, 5, 1),
      Choice("cbVarioFilter", 5),
      Number("edVarioDigital", 7, 1, 30),
      Vario("edVarioTherm", 21, 0.1, 3, 1, 0.1, 20),
      // Sound page.
      Choice("cbVarioVolume", 18),
      Vario("edVarioRaiseOn", 10, 0, 0.2, 2, 0.01, 1),
      Choice("cbVarioRaiseOn", kFlags, 8, 1),
      Number("edVarioRaiseFreq", 8, 600, 1400, 50),
      Choice("cbVarioRaisePitch", kFlags, 1, 1),
      {"trbVarioMod", K::ckSliderEC, 13},
      {"trbVarioPitch", K::ckSliderEC, 14},
      Number("edVarioSinkFreq", 9, 300, 1400, 50),
      Vario("edVarioSinkOn", 11, -20, -0.1, 1, 0.1, 1),
      Vario("edVarioSinkAlarm", 12, -99.9, -0.1, 1, 0.1, 1),
      Choice("cbVarioSinkAlarmOn", kFlags, 2, 1),
      // Speed page.
      Choice("cbSpeedUnit", kUnits, 6, 2),
      Choice("cbSpeedFormat", kFlags, 12, 1),
      Number("edSpeedCompWheel", 28, 50, 150),
      Number("edStallSpeed", 26, 15, 100),
      Choice("cbStallAlarm", kFlags, 11, 1),
      Choice("cbDistUnit", kUnits, 11, 1),
      // Temperature page.
      Choice("cbTempUnit", kUnits, 3, 1),
      // GPS page.
      Choice("cbGpsFormat", kUnits, 9, 2),
      Choice("cbTimeUnit", kUnits, 8, 1),
      Number("edGpsTimeOffset", 19, -13, 13, 1, false),
      Number("edPowerOffTime", 22, 10, 240, 5, false),
      Choice("cbPowerOff", kFlags, 0, 1),
      // Information page.
      {"edPilotName", K::ckTextEC, 0},
      {"edGliderType", K::ckTextEC, 1},
      {"edGliderId", K::ckTextEC, 2},
      // Memory page.
      Number("edRecInt", 17, 1, 60, 1, false),
      Choice("cbRecMode", kFlags, 10, 1),
      Number("edRecDelay", 15, 0, 3600, 20),
      Number("edRecIntegrator", 16, 1, 30, 1, false),
  };
  // Number() always leaves the conversion plain, so the wheel and stall rows get theirs here.
  for (N079BindT &row : rows) {
    if (std::string_view(row.control) == "edSpeedCompWheel") row.conv = C::ncWheelEC;
    if (std::string_view(row.control) == "edStallSpeed") row.conv = C::ncStallEC;
  }
  return rows;
}

// Width 2 gives 3, width 1 gives 1; used only for rows with bits > 0.
int FieldMask(const N079BindT &row) { return (1 << row.bits) - 1; }

}  // namespace

const std::vector<N079BindT> &N079Bindings() {
  // Built once on the first call; every later call returns the same rows.
  static const std::vector<N079BindT> rows = MakeBindings();
  return rows;
}

const N079BindT *FindN079Binding(std::string_view control) {
  for (const N079BindT &row : N079Bindings())
    if (control == row.control) return &row;
  return nullptr;
}

// Bit 5 picks the vario unit and bits 6-7 the speed unit; speed value 3 and a missing word keep
// the metric defaults. Example: 0x60 sets bit 5 (fpm) and (0x60 >> 6) & 3 = 1 (kts).
N079DisplayT N079DisplayFor(const InstN079ConfigCT &config) {
  N079DisplayT d;
  const TInstN079Param *units = config.GetParam(kUnits);
  if (!units || !units->HasValue()) return d;
  const uint16_t u = units->AsWord();
  if ((u >> 5) & 1) {
    d.varioToShown = 5;
    d.varioToBase = 6;
    d.varioLabel = "fpm";
  }
  switch ((u >> 6) & 3) {
    case 1:
      d.speedToShown = 10;
      d.speedToBase = 11;
      d.speedLabel = "kts";
      break;
    case 2:
      d.speedToShown = 8;
      d.speedToBase = 9;
      d.speedLabel = "mph";
      break;
    default: break;
  }
  return d;
}

// Plain and wheel rows keep both conversion codes 0; the stall row takes the speed conversion but
// always the metric decimals and step.
NumFieldT N079NumField(const N079BindT &row, const N079DisplayT &display) {
  NumFieldT f;
  f.name = row.control;
  f.min = row.min;
  f.max = row.max;
  f.limit = NumLimitET::nlClampEC;
  f.decimals = row.decimalsMetric;
  double step = row.stepMetric;
  switch (row.conv) {
    case C::ncVarioEC:
      f.toShown = display.varioToShown;
      f.toBase = display.varioToBase;
      if (display.imperialVario()) {
        f.decimals = row.decimalsImperial;
        step = row.stepImperial;
      }
      break;
    case C::ncStallEC:
      f.toShown = display.speedToShown;
      f.toBase = display.speedToBase;
      break;
    default: break;
  }
  // The spin step is given in the shown unit; the field keeps it in its
  // base unit.
  f.increment = f.toBase ? ConvertUnit(f.toBase, step) : step;
  return f;
}

// A missing parameter or one without an integer leaves present false. For a vario row the raw 150
// reads 1.5 m/s; for the stall row 1000 cm/s reads 1000 / 27.78 = 36 km/h.
N079ValueT N079ReadBinding(const InstN079ConfigCT &config, const N079BindT &row) {
  N079ValueT v;
  const TInstN079Param *p = config.GetParam(row.fa);
  if (!p || !p->HasValue()) return v;
  if (row.kind == K::ckTextEC) {
    v.present = true;
    v.text = p->GetValueText();
    return v;
  }
  const std::optional<int> raw = p->GetInt();
  if (!raw) return v;
  v.present = true;
  int value = *raw;
  // Example: cbSpeedUnit (shift 6, width 2) on 0xC0 gives (0xC0 >> 6) & 3 = 3.
  if (row.bits > 0) value = (value >> row.shift) & FieldMask(row);
  v.index = value;
  switch (row.conv) {
    case C::ncVarioEC: v.base = value / 100.0; break;
    case C::ncStallEC: v.base = value / kCmsPerKmh; break;
    case C::ncWheelEC: v.base = value == 255 ? 100 : value; break;
    default: v.base = value; break;
  }
  return v;
}

// A bit field clears its own bits and ORs the index in: shift 6, mask 3, raw 0x25 and index 2 give
// (0x25 & ~0xC0) | 0x80 = 0xA5. An index outside 0..mask is refused. Numbers are clamped to the
// row, scaled back (1.234 m/s gives 123.4, stored 123) and rounded; a non-finite value writes
// nothing.
bool N079WriteBinding(InstN079ConfigCT &config, const N079BindT &row, const N079ValueT &value) {
  if (row.readOnly) return false;
  TInstN079Param *p = config.GetParam(row.fa);
  if (!p || !p->HasValue()) return false;
  switch (row.kind) {
    case K::ckTextEC:
      if (!p->IsText()) return false;
      p->SetValueText(TrimStr(value.text));
      return true;
    case K::ckChoiceEC:
    case K::ckSliderEC: {
      const std::optional<int> raw = p->GetInt();
      if (!raw) return false;
      if (row.bits > 0) {
        const int mask = FieldMask(row);
        if (value.index < 0 || value.index > mask) return false;
        p->SetInt((*raw & ~(mask << row.shift)) | (value.index << row.shift));
      } else {
        if (value.index < 0) return false;
        p->SetInt(value.index);
      }
      return true;
    }
    case K::ckNumberEC: {
      if (!p->GetInt() || !std::isfinite(value.base)) return false;
      const double base = std::clamp(value.base, row.min, row.max);
      double stored = base;
      if (row.conv == C::ncVarioEC) stored = base * 100;
      if (row.conv == C::ncStallEC) stored = base * kCmsPerKmh;
      p->SetInt(static_cast<int>(std::lround(stored)));
      return true;
    }
  }
  // Reached only for a kind outside the four handled.
  return false;
}

// The serial needs at least two bytes in PA 0 and the type name a non-empty PA 1; the firmware is
// taken whatever it holds.
N079InfoT N079InfoFor(const InstN079ConfigCT &config) {
  N079InfoT info;
  if (const TInstN079Param *p = config.Params.FindPA(0); p && p->Data.size() >= 2)
    info.serial = std::to_string(config.GetSerial());
  if (const TInstN079Param *p = config.Params.FindPA(1); p && !p->Data.empty())
    info.typeName = InstTypeName(config.GetInstType());
  info.firmware = config.GetFirmware();
  return info;
}

// Hours are seconds * 18724 / 3600: 10 s gives 52 hours, which passes 48, so 52 / 24 = 2.2 days is
// appended.
std::string N079RecTimeText(int seconds) {
  const double hours = seconds * kRecPoints / 3600.0;
  std::string text = SafeFormat(GetLangStr(1298), {FloatToLocalStr(0, hours)});
  if (hours >= 48) text += " (" + SafeFormat(GetLangStr(1309), {FloatToLocalStr(1, hours / 24)}) + ")";
  return text;
}

// Adding 24 before a negative offset keeps the sum non-negative, and one subtraction is enough for
// offsets of -13..13: 1 and -2 give 25 - 2 = 23, 22 and 5 give 27 - 24 = 3.
int N079LocalHour(int utcHour, int offset) {
  int hour = utcHour;
  if (offset < 0) hour += 24;
  hour += offset;
  if (hour > 23) hour -= 24;
  return hour;
}
