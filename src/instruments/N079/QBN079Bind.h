// How the settings pages of the N079 family show and write the parameters
// of an InstN079ConfigCT, without display: one table row per control names
// the FA parameter (or the bit field of "units", FA 3, or "flags", FA 4)
// behind it, how the control shows it and how a value typed or picked
// there goes back. The settings frame fills its controls from
// N079ReadBinding and writes them through N079WriteBinding.
//
// Values shown in a number field are in the field's base unit (util/
// UNumBind.h): vario values in m/s (the parameter holds cm/s), the stall
// speed in km/h (the parameter holds cm/s), everything else as the
// parameter's integer. A control whose parameter is missing shows nothing,
// is disabled and writes nothing.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instruments/N079/QBN079Params.h"
#include "util/UNumBind.h"

// What kind of control a row binds.
enum class n079CtlKindET : uint8_t {
  ckTextEC,    // text edit: the parameter's text
  ckChoiceEC,  // drop-down list: item index = value (or bit field)
  ckSliderEC,  // track bar: position = value
  ckNumberEC,  // number edit through the unit-aware binder
};

// How a number is converted between parameter and field.
enum class n079ConvET : uint8_t {
  ncPlainEC,  // the integer as it stands
  ncVarioEC,  // cm/s in the parameter, m/s in the field, shown in the vario unit
  ncStallEC,  // cm/s in the parameter, km/h in the field, shown in the speed unit
  ncWheelEC,  // percent; the byte 255 (never set) reads 100
};

// One control of the N079 pages.
struct N079BindT {
  const char *control;  // the control's name on its page ("cbAlti1Unit")
  n079CtlKindET kind;
  int fa;               // the FA parameter
  int shift = 0;        // bit field of FA 3 or FA 4: lowest bit
  int bits = 0;         //   and width; 0: the whole value
  n079ConvET conv = n079ConvET::ncPlainEC;
  double min = 0, max = 0;   // number: limits in the field's base unit
  int decimalsMetric = 0;    // number: decimals in m/s (vario) / the plain unit
  int decimalsImperial = 0;  // number: decimals in ft/min (vario only)
  double stepMetric = 1;     // number: spin step in the shown unit
  double stepImperial = 1;
  bool typing = true;   // number: the text can be typed (else spin only)
  bool readOnly = false;  // filled, never written (a mirror or a locked box)
};

// Every control of the eight pages.
const std::vector<N079BindT> &N079Bindings();
// The row of a control; null for a name without one.
const N079BindT *FindN079Binding(std::string_view control);

// The display units the parameters choose: the vario conversion (codes 0/0
// "m/s" for the vario unit 0, 5/6 "fpm" for 1) and the speed conversion
// (0/0 "km/h", 10/11 "kts", 8/9 "mph" for the speed unit 0, 1, 2). A
// missing "units" parameter gives the metric units.
struct N079DisplayT {
  uint8_t varioToShown = 0, varioToBase = 0;
  std::string varioLabel = "m/s";
  uint8_t speedToShown = 0, speedToBase = 0;
  std::string speedLabel = "km/h";
  bool imperialVario() const { return varioToShown != 0; }
};
N079DisplayT N079DisplayFor(const InstN079ConfigCT &config);

// The number field of a number row in the current display units; the name
// is the control's name. Typed values are clamped to the limits.
NumFieldT N079NumField(const N079BindT &row, const N079DisplayT &display);

// What a control shows. `present` is false when the parameter is missing
// (the control is then disabled and empty).
struct N079ValueT {
  bool present = false;
  int index = 0;      // choice and slider
  double base = 0;    // number, in the field's base unit
  std::string text;   // text
};
N079ValueT N079ReadBinding(const InstN079ConfigCT &config, const N079BindT &row);

// Writes a control's value into its parameter: a bit field changes only its
// own bits, a number is limited to the row's range (then to the parameter's)
// and rounded, a text is trimmed. The parameter is marked modified only when
// its value changes. False (nothing written) for a read-only row or a
// missing parameter.
bool N079WriteBinding(InstN079ConfigCT &config, const N079BindT &row, const N079ValueT &value);

// The identity on the information page: serial number (decimal), type name
// and firmware; each empty when its PA parameter is missing.
struct N079InfoT {
  std::string serial, typeName, firmware;
};
N079InfoT N079InfoFor(const InstN079ConfigCT &config);

// The recording time of an interval of `seconds` (the memory holds 18724
// points): text 1298 with the hours without decimals, and from 48 hours
// on " (" text 1309 with the days to one decimal ")".
std::string N079RecTimeText(int seconds);

// The local hour of the GPS page's clock: the UTC hour moved by the offset
// within the day (the date stays the UTC date): 1 and -2 give 23.
int N079LocalHour(int utcHour, int offset);
