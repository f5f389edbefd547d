// The field binding of the M000 settings pages: one row per page control,
// telling where its value lives in the settings image (address, width,
// encoding), how the stored value becomes the shown one (scale, quantity and
// unit, limits, step, decimals), on which models and firmware the control is
// shown, and which bytes or bits tint it when they differ from the image's
// reference copy.
//
// Filling and storing run over the rows and never touch a window: the pages
// put M0Show's view on their controls and hand typed values to M0Store.
// Every rounding is to the nearest whole number, a half going to the even
// one; every stored value is first clamped to its field's range, so nothing
// wraps in its byte. A list value outside the list's items shows no
// selection (index -1) and stays as it is in the image.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "util/UNumBind.h"

class InstM0SysDataCT;

// The settings pages, in the order of the page tree.
enum class M0PageET : int {
  mpAltiEC,
  mpVarioEC,
  mpSoundEC,
  mpSpeedEC,
  mpTempEC,
  mpGpsEC,
  mpCompEC,
  mpInfoEC,
  mpMemoryEC,
  mpPolarEC,
};
constexpr int kM0PageCount = 10;

// What a control shows.
enum class M0KindET {
  mkListEC,    // a list box: an item index
  mkNumberEC,  // a typed number edit
  mkTrackEC,   // a track bar: a thumb position
  mkTextEC,    // a text edit
  mkInfoEC,    // read-only text
};

// The quantity of a converted field; its unit follows the unit byte 141.
enum class M0QuantityET { mqNoneEC, mqAltiEC, mqVarioEC, mqSpeedEC };

// The model an image describes, as the pages need it.
struct M0ModelT {
  char group = 0;        // 'A' to 'F'; 0 for no model of the family
  std::string firmware;  // "3.23"
  uint8_t units = 0;     // byte 141
  int polar = 0;         // the active polar (byte 127: 0 first, else second)
  bool Large() const { return group == 'B' || group == 'D'; }
  bool Small() const { return group == 'A' || group == 'C'; }
  bool Is(char g) const { return group == g; }
  // Firmware texts compare as strings, ordinally ("3.22" < "3.23").
  bool Below(const char *version) const { return firmware < version; }
};
M0ModelT M0ModelOf(const InstM0SysDataCT &image);

// The display unit of a quantity: ConvertUnit codes to the display and
// back, and the unit's text ("m", "ft", "m/s", "fpm", "km/h", "mph",
// "kts"; empty for mqNoneEC).
struct M0UnitT {
  uint8_t toShown = 0, toBase = 0;
  std::string text;
};
M0UnitT M0UnitOf(M0QuantityET quantity, uint8_t units);

// Nearest whole number, a half to the even one (2.5 gives 2, -1.5 gives -2).
double M0RoundHalfEven(double v);

// One control of the pages.
struct M0FieldT {
  const char *control;  // the form's control name
  M0PageET page;
  M0KindET kind;
  M0QuantityET quantity = M0QuantityET::mqNoneEC;
  // The address of the stored value for a model (most rows: a constant).
  uint32_t (*address)(const M0ModelT &, const InstM0SysDataCT &) = nullptr;
  // Texts: the field's length; numbers: 1 (byte) or 2 (big-endian word).
  int width = 1;
  bool isSigned = false;
  // Bits of the byte that hold the value (0: the whole byte); the value is
  // the masked byte shifted down.
  uint8_t mask = 0;
  // The value as the page shows it (before the unit conversion) is
  // stored * scale + offset; `truncate` cuts instead of rounding the
  // division of a list index (volume: value div 25).
  double scale = 1, offset = 0;
  bool truncate = false;
  // The range of the stored value, clamped to before storing.
  int storedMin = 0, storedMax = 255;
  // Decimals, step and limits as shown, for the metric and the other
  // (imperial) unit of the quantity; limits as base values that are
  // converted (and, with no decimals, rounded) unless `shownLimits`.
  int decimals = 0, imperialDecimals = 0;
  double step = 1, imperialStep = 1;
  double min = 0, max = 0;
  bool shownLimits = false;
  double imperialMin = 0, imperialMax = 0;
  // Whether the control is shown (and enabled) for a model; null: always.
  bool (*shown)(const M0ModelT &) = nullptr;
  // Whether a shown control takes edits; null: when shown.
  bool (*enabled)(const M0ModelT &) = nullptr;
  // A list that shows a fixed item for a model and stores nothing then
  // (returns the item, or -1 to show the stored value).
  int (*fixedItem)(const M0ModelT &) = nullptr;
};

// The rows of the pages: every control of the ten pages that shows a field.
std::span<const M0FieldT> M0Fields();
// The row of a control name; nullptr when no row has it.
const M0FieldT *M0FieldOf(const std::string &control);

// What a control shows for an image.
struct M0ViewT {
  bool visible = true;
  bool enabled = true;
  bool tinted = false;  // the field's bytes (bits) differ from the reference copy
  int item = -1;        // lists: the item shown, -1 none; track bars: the position
  double value = 0;     // numbers: the shown value, rounded to `field.decimals`
  std::string text;     // texts and read-only fields
  std::string unit;     // the unit text of a converted or plain number
  NumFieldT field;      // numbers: the binder's field (shown unit, clamping)
};

// The view of `row` for `image`.
M0ViewT M0Show(const M0FieldT &row, const InstM0SysDataCT &image);

// Stores a shown value (a list index, a track position or a typed number in
// the shown unit) into the image: converted back, rounded half to even,
// clamped to the stored range. A list index outside the items (below 0)
// and rows that store nothing (fixed items, read-only) change nothing.
// Returns whether the image changed.
bool M0Store(const M0FieldT &row, InstM0SysDataCT &image, double shown);
// Stores a text field (trimmed, cut and blank-padded to its length).
bool M0StoreText(const M0FieldT &row, InstM0SysDataCT &image, const std::string &text);

// Items of the lists whose items the model computes (empty for the others):
// "cbVarioDelay" and "cbVarioFilter" below firmware 3.23 ("%.1f s   [%d]"),
// "cbVarioPitch" (maximum pitch in the vario unit), "cbSpeedScale" (speed
// ranges in the speed unit). `decimalSep` is the locale's separator.
std::vector<std::string> M0ListItems(const std::string &control, const InstM0SysDataCT &image, char decimalSep = '.');

// Whole hours of recording at `interval` seconds: interval x 17500 / 3600
// on group D, interval x 5.55 on the others.
int M0RecordingHours(char group, int interval);
// The recording capacity label: text 1298 with the hours (no decimals) and,
// from 48 hours on, " (" + text 1309 with the days (1 decimal) + ")".
std::string M0RecordingText(char group, int interval, const std::function<std::string(int)> &text,
                            char decimalSep = '.');
