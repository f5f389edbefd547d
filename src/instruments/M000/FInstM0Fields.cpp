/*
 * Maps each control of the settings form onto bytes of the instrument's system-data image. Each
 * row of kFields gives a control's page, kind, address rule, mask or width, scale and offset,
 * stored and shown ranges, and model predicates for shown, enabled and fixed item. M0Show reads a
 * row into a view: a list item, or a number converted to the shown unit with its limits, tinted
 * when modified. M0Store and M0StoreText run the other way: they convert back, clamp to the stored
 * range, write, and report whether any byte changed. Both rebuild the model from the image on each
 * call, so a new unit bit or polar choice affects later calls.
 */
#include "instruments/M000/FInstM0Fields.h"

#include <algorithm>
#include <cmath>

#include "instruments/FInstTypes.h"
#include "instruments/M000/FInstM0Com.h"
#include "instruments/M000/FInstM0SysData.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"

namespace {

using M = M0ModelT;
using PageE = M0PageET;
using KindE = M0KindET;
using QtyE = M0QuantityET;

// The address is fixed at compile time and depends on neither the model nor the image.
template <uint32_t A>
uint32_t At(const M &, const InstM0SysDataCT &) {
  return A;
}

// The fields of the active polar: the first polar's address or the second's.
template <uint32_t First, uint32_t Second>
uint32_t ByPolar(const M &m, const InstM0SysDataCT &) {
  // m.polar is 1 only when byte 127 of the image is 1; any other byte selects the first polar's
  // address.
  return m.polar == 1 ? Second : First;
}

bool OnE(const M &m) { return m.Is('E'); }
bool NotE(const M &m) { return !m.Is('E'); }
bool OnLarge(const M &m) { return m.Large(); }
bool NotLarge(const M &m) { return !m.Large(); }
bool Never(const M &) { return false; }
bool OnCDE(const M &m) { return m.Is('C') || m.Is('D') || m.Is('E'); }
bool OnLargeOrE(const M &m) { return m.Large() || m.Is('E'); }
// The response delay: A and B, and D below firmware 3.23.
bool DelayShown(const M &m) { return m.Is('A') || m.Is('B') || (m.Is('D') && m.Below("3.23")); }
bool FilterShown(const M &m) { return m.Is('A') || m.Large() || m.Is('E'); }
// The pre-filter byte 79 (index + 1) below firmware 3.23, else the filter
// list index at 452; E always has the latter.
bool OldFilter(const M &m) { return m.Below("3.23") && !m.Is('E'); }
// The climb threshold of the firmware 3.23 of D is not settable.
bool RaiseOnShown(const M &m) { return !(m.Is('D') && m.firmware == "3.23"); }

// -1 lets the list follow the image; 0 pins item 0, and M0Show then shows that row disabled while
// M0Store refuses to write it.
int ItemZeroUnlessLarge(const M &m) { return m.Large() ? -1 : 0; }
int AlwaysItem0(const M &) { return 0; }
int AlwaysItem1(const M &) { return 1; }

// Used as a count in kListCounts to say that the item count is the line count of the row's text.
constexpr int kListFromText = -1;  // the items are the lines of a text

// Items of the lists kept by the form (the count, for "no selection").
struct ListCountT {
  const char *control;
  int count;  // kListFromText: the lines of `text`
  int text;
};
// ListCount consults these counts only when M0ListItems builds no items for the control; a stored
// item outside the count is shown as no selection.
constexpr ListCountT kListCounts[] = {
    {"cbAlti1Unit", 2, 0},      {"cbAlti2Unit", 2, 0},     {"cbAlti3Unit", 2, 0},
    {"cbAlti1QNH", 1, 0},       {"cbAlti2Mode", 2, 0},     {"cbVarioUnit", 2, 0},
    {"cbVarioMode", 3, 0},      {"cbVarioVolume", 5, 0},   {"cbVarioSinkMode", 2, 0},
    {"cbSpeedUnit", 3, 0},      {"cbSpeedMode", 2, 0},     {"cbSpeedSensPress", 2, 0},
    {"cbSpeedSensWheel", 1, 0}, {"cbTempUnit", 2, 0},      {"cbTempSensorType", 1, 0},
    {"cbGpsFormat", 5, 0},      {"cbRecMode", 2, 0},       {"cbPolar", 2, 0},
    {"cbInstLang", kListFromText, LangId(1307)},           {"cbSmsFormat", kListFromText, LangId(1682)},
    {"cbSmsEmergency", kListFromText, LangId(1684)},
};

// clang-format off
const M0FieldT kFields[] = {
    // Altimeter: the unit bit and the boxes that mirror it; the alarm of E.
    {.control = "cbAlti1Unit", .page = PageE::mpAltiEC, .kind = KindE::mkListEC, .address = At<141>, .mask = 0x01, .storedMax = 1},
    {.control = "cbAlti1QNH", .page = PageE::mpAltiEC, .kind = KindE::mkListEC, .address = At<141>, .fixedItem = AlwaysItem0},
    {.control = "cbAlti2Unit", .page = PageE::mpAltiEC, .kind = KindE::mkListEC, .address = At<141>, .mask = 0x01, .storedMax = 1, .enabled = Never},
    {.control = "cbAlti3Unit", .page = PageE::mpAltiEC, .kind = KindE::mkListEC, .address = At<141>, .mask = 0x01, .storedMax = 1, .enabled = Never},
    {.control = "cbAlti2Mode", .page = PageE::mpAltiEC, .kind = KindE::mkListEC, .address = At<141>, .fixedItem = AlwaysItem1},
    {.control = "edAltiAlarmUpper", .page = PageE::mpAltiEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqAltiEC, .address = At<152>, .width = 2, .storedMax = 11000, .max = 11000, .shown = OnE},
    {.control = "edAltiAlarmLower", .page = PageE::mpAltiEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqAltiEC, .address = At<154>, .width = 2, .storedMax = 11000, .max = 11000, .shown = OnE},

    // Variometer.
    {.control = "cbVarioUnit", .page = PageE::mpVarioEC, .kind = KindE::mkListEC, .address = At<141>, .mask = 0x02, .storedMax = 1},
    {.control = "cbVarioDelay", .page = PageE::mpVarioEC, .kind = KindE::mkListEC, .address = At<73>, .offset = -6, .storedMin = 6, .storedMax = 40, .shown = DelayShown},
    {.control = "cbVarioFilter", .page = PageE::mpVarioEC, .kind = KindE::mkListEC, .address = nullptr, .storedMax = 10, .shown = FilterShown},
    {.control = "edVarioDigital", .page = PageE::mpVarioEC, .kind = KindE::mkNumberEC, .address = At<121>, .storedMin = 1, .storedMax = 30, .min = 1, .max = 30, .shown = NotE},
    {.control = "edVarioTec", .page = PageE::mpVarioEC, .kind = KindE::mkNumberEC, .address = At<75>, .storedMax = 99, .max = 99, .shown = OnLarge},
    {.control = "cbVarioMode", .page = PageE::mpVarioEC, .kind = KindE::mkListEC, .address = At<120>, .storedMax = 2, .shown = NotE, .enabled = OnLarge, .fixedItem = ItemZeroUnlessLarge},
    {.control = "edVarioTherm", .page = PageE::mpVarioEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqVarioEC, .address = At<185>, .scale = 0.1, .storedMin = 5, .storedMax = 30, .decimals = 1, .step = 0.1, .imperialStep = 10, .min = 0.5, .max = 3, .shown = NotE},

    // Sound.
    {.control = "cbVarioVolume", .page = PageE::mpSoundEC, .kind = KindE::mkListEC, .address = At<74>, .scale = 1.0 / 25, .truncate = true, .storedMax = 100},
    {.control = "edVarioRaiseOn", .page = PageE::mpSoundEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqVarioEC, .address = At<76>, .scale = 0.01, .storedMax = 20, .decimals = 2, .step = 0.01, .imperialStep = 1, .max = 0.2, .shown = RaiseOnShown, .enabled = NotE},
    {.control = "edVarioRaiseFreq", .page = PageE::mpSoundEC, .kind = KindE::mkNumberEC, .address = At<102>, .width = 2, .storedMin = 600, .storedMax = 1400, .step = 50, .imperialStep = 50, .min = 600, .max = 1400, .enabled = NotE},
    {.control = "trbVarioMod", .page = PageE::mpSoundEC, .kind = KindE::mkTrackEC, .address = At<110>, .storedMin = 1, .storedMax = 9, .enabled = NotE},
    {.control = "trbVarioInt", .page = PageE::mpSoundEC, .kind = KindE::mkTrackEC, .address = At<100>, .storedMin = 1, .storedMax = 35, .enabled = NotE},
    {.control = "cbVarioPitch", .page = PageE::mpSoundEC, .kind = KindE::mkListEC, .address = At<158>, .scale = -1, .offset = 7, .storedMin = 1, .storedMax = 7, .enabled = NotE},
    {.control = "cbVarioSinkMode", .page = PageE::mpSoundEC, .kind = KindE::mkListEC, .address = At<119>, .storedMax = 1, .shown = NotE},
    // Capped at the climb base frequency (word 102), shown and stored.
    {.control = "edVarioSinkFreq", .page = PageE::mpSoundEC, .kind = KindE::mkNumberEC, .address = At<104>, .width = 2, .storedMin = 300, .storedMax = 1400, .step = 50, .imperialStep = 50, .min = 300, .max = 1400},
    {.control = "edVarioSinkOn", .page = PageE::mpSoundEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqVarioEC, .address = nullptr, .isSigned = true, .scale = 0.1, .storedMin = -99, .storedMax = -1, .decimals = 1, .step = 0.1, .imperialStep = 10, .min = -9.9, .max = -0.1, .shownLimits = true, .imperialMin = -2000, .imperialMax = -10},
    {.control = "edVarioSinkAlarm", .page = PageE::mpSoundEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqVarioEC, .address = At<77>, .isSigned = true, .scale = 0.1, .storedMin = -99, .storedMax = -1, .decimals = 1, .step = 0.1, .imperialStep = 10, .min = -9.9, .max = -0.1, .shownLimits = true, .imperialMin = -2000, .imperialMax = -10, .shown = OnE},

    // Speed.
    {.control = "cbSpeedUnit", .page = PageE::mpSpeedEC, .kind = KindE::mkListEC, .address = At<141>, .mask = 0x0C, .storedMax = 2},
    {.control = "cbSpeedScale", .page = PageE::mpSpeedEC, .kind = KindE::mkListEC, .address = At<188>, .storedMax = 1, .shown = OnLargeOrE},
    {.control = "cbSpeedMode", .page = PageE::mpSpeedEC, .kind = KindE::mkListEC, .address = At<90>, .storedMax = 1, .shown = NotE, .enabled = OnLarge, .fixedItem = ItemZeroUnlessLarge},
    {.control = "cbSpeedSensPress", .page = PageE::mpSpeedEC, .kind = KindE::mkListEC, .address = At<149>, .storedMax = 1, .shown = OnLarge},
    {.control = "cbSpeedSensWheel", .page = PageE::mpSpeedEC, .kind = KindE::mkListEC, .address = At<128>, .fixedItem = AlwaysItem0},
    {.control = "edSpeedCompPress", .page = PageE::mpSpeedEC, .kind = KindE::mkNumberEC, .address = At<72>, .storedMin = 90, .storedMax = 150, .min = 90, .max = 150, .shown = OnLarge},
    {.control = "edSpeedCompWheel", .page = PageE::mpSpeedEC, .kind = KindE::mkNumberEC, .address = At<128>, .storedMin = 70, .storedMax = 150, .min = 70, .max = 150},
    {.control = "edStallSpeed", .page = PageE::mpSpeedEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqSpeedEC, .address = At<94>, .storedMax = 99, .max = 99, .shown = NotE},
    {.control = "edStallAlti", .page = PageE::mpSpeedEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqAltiEC, .address = At<95>, .width = 2, .storedMax = 8000, .max = 8000, .shown = NotE},

    // Temperature: the unit bit; the envelope sensor of E.
    {.control = "cbTempUnit", .page = PageE::mpTempEC, .kind = KindE::mkListEC, .address = At<141>, .mask = 0x10, .storedMax = 1},
    {.control = "cbTempSensorType", .page = PageE::mpTempEC, .kind = KindE::mkListEC, .address = At<143>, .shown = OnE, .enabled = Never, .fixedItem = AlwaysItem0},
    {.control = "edTempSensorId", .page = PageE::mpTempEC, .kind = KindE::mkNumberEC, .address = At<143>, .width = 2, .storedMax = 20000, .max = 20000, .shown = OnE},
    // Its maximum is the byte at 162.
    {.control = "edTempAlarm", .page = PageE::mpTempEC, .kind = KindE::mkNumberEC, .address = At<161>, .storedMin = 70, .storedMax = 255, .min = 70, .max = 255, .shown = OnE},

    // GPS and SMS.
    {.control = "cbGpsFormat", .page = PageE::mpGpsEC, .kind = KindE::mkListEC, .address = At<142>, .storedMax = 4},
    {.control = "edGpsTimeOffset", .page = PageE::mpGpsEC, .kind = KindE::mkNumberEC, .address = At<92>, .isSigned = true, .storedMin = -13, .storedMax = 13, .min = -13, .max = 13},
    {.control = "edSmsReceiver", .page = PageE::mpGpsEC, .kind = KindE::mkTextEC, .address = At<353>, .width = 25, .shown = OnCDE},
    {.control = "edSmsInterval", .page = PageE::mpGpsEC, .kind = KindE::mkNumberEC, .address = At<379>, .storedMax = 60, .max = 60, .shown = OnCDE},
    {.control = "cbSmsFormat", .page = PageE::mpGpsEC, .kind = KindE::mkListEC, .address = At<378>, .shown = OnCDE},
    {.control = "cbSmsEmergency", .page = PageE::mpGpsEC, .kind = KindE::mkListEC, .address = At<380>, .shown = OnCDE},

    // Flight computer (large models).
    {.control = "edMccDelay", .page = PageE::mpCompEC, .kind = KindE::mkNumberEC, .address = At<182>, .storedMax = 30, .max = 30, .shown = OnLarge},
    {.control = "edMccInterval", .page = PageE::mpCompEC, .kind = KindE::mkNumberEC, .address = nullptr, .scale = 0.5, .storedMin = 1, .storedMax = 20, .decimals = 1, .imperialDecimals = 1, .step = 0.5, .imperialStep = 0.5, .min = 0.5, .max = 10, .shown = OnLarge},
    {.control = "edMccGap", .page = PageE::mpCompEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqVarioEC, .address = At<183>, .scale = 0.01, .storedMax = 100, .decimals = 1, .step = 0.1, .imperialStep = 10, .max = 1, .shownLimits = true, .imperialMin = 0, .imperialMax = 200, .shown = OnLarge},

    // Information.
    {.control = "edInstNum", .page = PageE::mpInfoEC, .kind = KindE::mkInfoEC, .address = At<98>, .width = 2},
    {.control = "edInstType", .page = PageE::mpInfoEC, .kind = KindE::mkInfoEC, .address = At<129>, .width = 7},
    {.control = "edInstVerSW", .page = PageE::mpInfoEC, .kind = KindE::mkInfoEC, .address = At<159>, .width = 1},
    {.control = "edInstVerHW", .page = PageE::mpInfoEC, .kind = KindE::mkInfoEC, .address = At<159>, .width = 0},
    {.control = "edPilotName", .page = PageE::mpInfoEC, .kind = KindE::mkTextEC, .address = At<0>, .width = 17},
    {.control = "edGliderType", .page = PageE::mpInfoEC, .kind = KindE::mkTextEC, .address = At<192>, .width = 17},
    {.control = "edGliderId", .page = PageE::mpInfoEC, .kind = KindE::mkTextEC, .address = At<224>, .width = 17},
    {.control = "cbInstLang", .page = PageE::mpInfoEC, .kind = KindE::mkListEC, .address = At<187>, .shown = OnCDE},

    // Memory.
    {.control = "edRecInt", .page = PageE::mpMemoryEC, .kind = KindE::mkNumberEC, .address = At<97>, .storedMin = 2, .storedMax = 60, .min = 2, .max = 60},
    {.control = "cbRecMode", .page = PageE::mpMemoryEC, .kind = KindE::mkListEC, .address = At<89>, .storedMax = 1},

    // Polar: the active one of two on the large models, the best glide on
    // the others.
    {.control = "cbPolar", .page = PageE::mpPolarEC, .kind = KindE::mkListEC, .address = At<127>, .storedMax = 1, .shown = OnLarge, .fixedItem = ItemZeroUnlessLarge},
    {.control = "edPolarAlti", .page = PageE::mpPolarEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqAltiEC, .address = ByPolar<126, 91>, .scale = 100, .storedMax = 30, .max = 3000, .shown = OnLarge},
    {.control = "edPolarVarioLo", .page = PageE::mpPolarEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqVarioEC, .address = ByPolar<122, 85>, .scale = -0.1, .storedMin = 1, .storedMax = 200, .decimals = 2, .step = 0.1, .imperialStep = 0.1, .min = -20, .max = -0.1, .shown = OnLarge},
    {.control = "edPolarVarioHi", .page = PageE::mpPolarEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqVarioEC, .address = ByPolar<123, 86>, .scale = -0.1, .storedMin = 1, .storedMax = 200, .decimals = 2, .step = 0.1, .imperialStep = 0.1, .min = -20, .max = -0.1, .shown = OnLarge},
    {.control = "edPolarSpeedLo", .page = PageE::mpPolarEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqSpeedEC, .address = ByPolar<124, 87>, .storedMin = 20, .storedMax = 120, .min = 20, .max = 120, .shown = OnLarge},
    {.control = "edPolarSpeedHi", .page = PageE::mpPolarEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqSpeedEC, .address = ByPolar<125, 88>, .storedMin = 20, .storedMax = 120, .min = 20, .max = 120, .shown = OnLarge},
    {.control = "edPolarBestLD", .page = PageE::mpPolarEC, .kind = KindE::mkNumberEC, .address = nullptr, .scale = 0.1, .storedMin = 20, .storedMax = 150, .decimals = 1, .imperialDecimals = 1, .step = 0.1, .imperialStep = 0.1, .min = 2, .max = 15, .shown = NotLarge},
    {.control = "edPolarBestSpeed", .page = PageE::mpPolarEC, .kind = KindE::mkNumberEC, .quantity = QtyE::mqSpeedEC, .address = nullptr, .storedMin = 20, .storedMax = 80, .min = 20, .max = 80, .shown = NotLarge},
};
// clang-format on

bool Named(const M0FieldT &row, const char *name) { return std::string_view(row.control) == name; }

// The address of a row for the model; the rows without a fixed address
// depend on the model or the image.
uint32_t AddressOf(const M0FieldT &row, const M &m, const InstM0SysDataCT &image) {
  // Rows with a null address are resolved by name below. Example: a non-E model below firmware
  // 3.23 reads the filter at byte 79, any other model at 452.
  if (row.address) return row.address(m, image);
  if (Named(row, "cbVarioFilter")) return OldFilter(m) ? 79 : 452;
  if (Named(row, "edVarioSinkOn")) return m.Is('E') ? 138 : 77;
  if (Named(row, "edMccInterval")) return m.Is('D') ? 151 : 157;
  // The best-glide addresses are supplied by the image itself.
  if (Named(row, "edPolarBestLD")) return image.BestLDAddr();
  if (Named(row, "edPolarBestSpeed")) return image.BestLDSpeedAddr();
  return 0;
}

// The offset of a list index: the pre-filter byte holds the index + 1.
double OffsetOf(const M0FieldT &row, const M &m) {
  // The old pre-filter byte holds index + 1, so a stored 3 gives item 3 x 1 - 1 = 2.
  if (Named(row, "cbVarioFilter")) return OldFilter(m) ? -1 : 0;
  return row.offset;
}

// The image's numbers are big-endian: 0x03 0xE8 is 1000.
int BigEndianWord(const InstM0SysDataCT &image, uint32_t addr) {
  // The result is unsigned, 0..65535.
  return image.GetByte(addr) << 8 | image.GetByte(addr + 1);
}

int StoredMaxOf(const M0FieldT &row, const InstM0SysDataCT &image) {
  // The sink frequency may not exceed the climb base frequency word at 102, and neither limit may
  // fall below the row's storedMin. Example: word 102 = 1000 gives a maximum of 1000, while 200
  // gives 300. The temperature alarm's maximum is the byte at 162, but at least 70.
  if (Named(row, "edVarioSinkFreq")) return std::max<int>(row.storedMin, BigEndianWord(image, 102));
  if (Named(row, "edTempAlarm")) return std::max<int>(row.storedMin, image.GetByte(162));
  return row.storedMax;
}

int ShiftOf(uint8_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

int ReadStored(const M0FieldT &row, const InstM0SysDataCT &image, uint32_t addr) {
  // The checks run in this order: two-byte words first, then signed bytes, then masked bits
  // shifted down. Example: byte 0x0B with mask 0x0C gives (0x08) >> 2 = 2.
  if (row.width == 2) return BigEndianWord(image, addr);
  if (row.isSigned) return image.GetShortInt(addr);
  const uint8_t b = image.GetByte(addr);
  return row.mask ? (b & row.mask) >> ShiftOf(row.mask) : b;
}

bool WriteStored(const M0FieldT &row, InstM0SysDataCT &image, uint32_t addr, int value) {
  // A snapshot of the whole image, so that the result tells whether writing the same value changed
  // nothing.
  const auto before = std::vector<uint8_t>(image.GetImage().begin(), image.GetImage().end());
  if (row.width == 2) {
    image.SetByte(addr, static_cast<uint8_t>(value >> 8));
    image.SetByte(addr + 1, static_cast<uint8_t>(value & 0xFF));
  } else if (row.isSigned) {
    // Stored signed values (-99..-1, -13..13) fit one signed byte.
    image.SetShortInt(addr, static_cast<int8_t>(value));
  } else if (row.mask) {
    const uint8_t b = image.GetByte(addr);
    // Bits outside the mask are kept. Example: byte 0x13, mask 0x0C and value 2 give 0x13 | 0x08 =
    // 0x1B.
    image.SetByte(addr, static_cast<uint8_t>((b & ~row.mask) | ((value << ShiftOf(row.mask)) & row.mask)));
  } else {
    image.SetByte(addr, static_cast<uint8_t>(value));
  }
  return !std::equal(before.begin(), before.end(), image.GetImage().begin());
}

double RoundDecimals(double v, int decimals) {
  // Ties round to even: 0.25 at one decimal is 2.5 tenths, which becomes 2, giving 0.2.
  const double f = std::pow(10.0, decimals);
  return M0RoundHalfEven(v * f) / f;
}

std::string Fixed(double v, int decimals, char sep) {
  // A decimals value above 1 formats with two places.
  return SafeFormat(decimals == 0 ? "%.0f" : decimals == 1 ? "%.1f" : "%.2f", {v}, sep);
}

// "%.1f s   [%d]" for the values first to last (value / 10 seconds).
std::vector<std::string> TenthsItems(int first, int last, char sep) {
  std::vector<std::string> items;
  // Example: 6..40 gives 35 items, "0.6 s   [6]" to "4.0 s   [40]"; the delay row's offset of -6
  // turns stored 6 into item 0.
  for (int v = first; v <= last; ++v) items.push_back(SafeFormat("%.1f s   [%d]", {v / 10.0, v}, sep));
  return items;
}

int ListCount(const M0FieldT &row, const InstM0SysDataCT &image) {
  // Computed items come first, so the filter, delay, pitch and speed scale lists count what
  // M0ListItems builds; an unknown control gives 0, which makes every item invalid.
  const auto computed = M0ListItems(row.control, image);
  if (!computed.empty()) return static_cast<int>(computed.size());
  for (const ListCountT &c : kListCounts) {
    if (std::string_view(c.control) != row.control) continue;
    if (c.count != kListFromText) return c.count;
    return static_cast<int>(M0SplitLines(GetLangStr(c.text)).size());
  }
  return 0;
}

}  // namespace

M0ModelT M0ModelOf(const InstM0SysDataCT &image) {
  M0ModelT m;
  // The model is taken from the image each time: group from the model type, the unit bits from
  // byte 141 and the active polar from byte 127.
  m.group = M0GroupOf(image.ModelType());
  m.firmware = image.FirmwareText();
  m.units = image.GetByte(141);
  m.polar = image.GetByte(127) == 1 ? 1 : 0;
  return m;
}

M0UnitT M0UnitOf(M0QuantityET quantity, uint8_t units) {
  switch (quantity) {
    // Units byte 141: bit 0 is altitude, bit 1 is vario, and bits 2-3 are speed, where 1 is mph, 2
    // is kts, and 0 or 3 is km/h. The metric entries carry conversion codes 0, meaning no
    // conversion.
    case QtyE::mqAltiEC: return units & 0x01 ? M0UnitT{1, 2, "ft"} : M0UnitT{0, 0, "m"};
    case QtyE::mqVarioEC: return units & 0x02 ? M0UnitT{5, 6, "fpm"} : M0UnitT{0, 0, "m/s"};
    case QtyE::mqSpeedEC:
      switch ((units >> 2) & 0x03) {
        case 1: return {8, 9, "mph"};
        case 2: return {10, 11, "kts"};
        default: return {0, 0, "km/h"};
      }
    case QtyE::mqNoneEC: break;
  }
  // A row without a quantity gets codes 0 and is shown unconverted.
  return {};
}

double M0RoundHalfEven(double v) {
  // A value a hair off a half (0.1 / 0.00508 * 100 and the like) is that half.
  const double f = std::floor(v);
  const double d = v - f;
  // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2; any other
  // value uses std::round.
  if (std::abs(d - 0.5) < 1e-9) return std::fmod(f, 2.0) == 0 ? f : f + 1;
  return std::round(v);
}

std::span<const M0FieldT> M0Fields() { return kFields; }

const M0FieldT *M0FieldOf(const std::string &control) {
  // A linear search by control name; an unknown name gives null.
  for (const M0FieldT &row : kFields)
    if (control == row.control) return &row;
  return nullptr;
}

M0ViewT M0Show(const M0FieldT &row, const InstM0SysDataCT &image) {
  M0ViewT v;
  const M0ModelT m = M0ModelOf(image);
  // A row without a predicate is shown and enabled, and a hidden row is never enabled.
  v.visible = row.shown ? row.shown(m) : true;
  v.enabled = v.visible && (row.enabled ? row.enabled(m) : true);
  const uint32_t addr = AddressOf(row, m, image);

  // Info rows are always read-only; edInstVerHW gets no text here.
  if (row.kind == KindE::mkInfoEC) {
    v.enabled = false;
    if (Named(row, "edInstNum")) v.text = std::to_string(image.SerialNumber());
    if (Named(row, "edInstType")) v.text = image.ModelType() ? InstTypeName(image.ModelType()) : "";
    if (Named(row, "edInstVerSW")) v.text = image.FirmwareText();
    return v;
  }
  if (row.kind == KindE::mkTextEC) {
    v.text = image.GetText(addr, static_cast<uint32_t>(row.width));
    v.tinted = image.IsRangeModified(addr, static_cast<uint32_t>(row.width));
    return v;
  }
  const int fixed = row.fixedItem ? row.fixedItem(m) : -1;
  // A pinned item is shown without reading the image, and its control is disabled.
  if (fixed >= 0) {
    v.item = fixed;
    v.enabled = false;
    return v;
  }
  const int stored = ReadStored(row, image, addr);
  // Masked rows are tinted only when their own bits were modified, so changing the speed unit does
  // not tint the altitude unit, although both live in byte 141.
  v.tinted = row.mask ? image.IsBitModified(addr, row.mask) : image.IsRangeModified(addr, static_cast<uint32_t>(row.width));

  if (row.kind == KindE::mkTrackEC) {
    v.item = stored;
    return v;
  }
  if (row.kind == KindE::mkListEC) {
    int item;
    if (Named(row, "cbSpeedSensPress")) {
      item = stored == 1 ? 1 : 0;  // any value but 1 is off
    } else {
      // Example: volume stored 60 x 1/25 = 2.4 is truncated to item 2, and the 1e-9 keeps 75/25 at
      // 3. Pitch stored 5 x -1 + 7 gives item 2.
      const double x = stored * row.scale + OffsetOf(row, m);
      item = static_cast<int>(row.truncate ? std::floor(x + 1e-9) : M0RoundHalfEven(x));
    }
    // An item outside the list becomes -1, which means no selection.
    v.item = item >= 0 && item < ListCount(row, image) ? item : -1;
    return v;
  }

  // A number: the base value in the quantity's stored unit, then shown.
  const M0UnitT unit = M0UnitOf(row.quantity, m.units);
  const bool imperial = unit.toShown != 0;
  // Example: climb threshold stored 15 x 0.1 gives 1.5 in the base unit.
  double base = stored * row.scale + row.offset;
  const int storedMax = StoredMaxOf(row, image);
  // The shown sink frequency is capped at the same maximum that storing clamps to.
  if (Named(row, "edVarioSinkFreq")) base = std::min<double>(base, storedMax);
  const int decimals = imperial ? row.imperialDecimals : row.decimals;
  // The value is converted to the shown unit first and then rounded half to even at the unit's
  // decimals.
  const auto shown = [&](double b) { return RoundDecimals(unit.toShown ? ConvertUnit(unit.toShown, b) : b, decimals); };
  v.value = shown(base);
  v.unit = unit.text;

  double lo = row.min, hi = row.max;
  if (Named(row, "edVarioSinkFreq") || Named(row, "edTempAlarm")) hi = storedMax;
  // Rows with imperial limits of their own use them as they stand; for example, the sink threshold
  // in fpm runs from -2000 to -10. All other limits are converted like the value.
  if (row.shownLimits && imperial) {
    lo = row.imperialMin;
    hi = row.imperialMax;
  } else {
    lo = shown(lo);
    hi = shown(hi);
  }
  NumFieldT &f = v.field;
  f.name = row.control;
  // Ordered after conversion, so a conversion that swaps the ends still gives min <= max.
  f.min = std::min(lo, hi);
  f.max = std::max(lo, hi);
  f.decimals = decimals;
  f.limit = NumLimitET::nlClampEC;
  // The polar vario rows convert their 0.1 step with the unit code and take its absolute value;
  // other imperial rows use imperialStep as it is.
  f.increment = imperial ? (Named(row, "edPolarVarioLo") || Named(row, "edPolarVarioHi")
                                ? std::abs(ConvertUnit(unit.toShown, row.imperialStep))
                                : row.imperialStep)
                         : row.step;
  return v;
}

bool M0Store(const M0FieldT &row, InstM0SysDataCT &image, double shown) {
  const M0ModelT m = M0ModelOf(image);
  // Nothing is written for info or text rows, a pinned item, or a disabled or hidden row.
  if (row.kind == KindE::mkInfoEC || row.kind == KindE::mkTextEC) return false;
  if (row.fixedItem && row.fixedItem(m) >= 0) return false;
  if ((row.enabled && !row.enabled(m)) || (row.shown && !row.shown(m))) return false;
  const uint32_t addr = AddressOf(row, m, image);
  double stored;
  if (row.kind == KindE::mkListEC) {
    // A negative item (no selection) leaves the image unchanged.
    if (shown < 0) return false;
    // Example: pitch item 2 gives (2 - 7) / -1 = 5, and volume item 2 gives 2 / (1/25) = 50.
    stored = Named(row, "cbSpeedSensPress") ? shown : (shown - OffsetOf(row, m)) / row.scale;
  } else if (row.kind == KindE::mkTrackEC) {
    stored = shown;
  } else {
    const M0UnitT unit = M0UnitOf(row.quantity, m.units);
    // The shown value goes back to the base unit first: a climb threshold of 1.5 m/s becomes (1.5
    // - 0) / 0.1 = 15.
    const double base = unit.toBase ? ConvertUnit(unit.toBase, shown) : shown;
    stored = (base - row.offset) / row.scale;
  }
  const int value = static_cast<int>(
      std::clamp(M0RoundHalfEven(stored), double(row.storedMin), double(StoredMaxOf(row, image))));
  return WriteStored(row, image, addr, value);
}

bool M0StoreText(const M0FieldT &row, InstM0SysDataCT &image, const std::string &text) {
  if (row.kind != KindE::mkTextEC) return false;
  const M0ModelT m = M0ModelOf(image);
  if (row.shown && !row.shown(m)) return false;
  // Blanks and tabs are trimmed at both ends, and text made only of blanks becomes empty.
  const std::size_t b = text.find_first_not_of(" \t");
  const std::size_t e = text.find_last_not_of(" \t");
  const std::string trimmed = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  const uint32_t addr = AddressOf(row, m, image);
  const auto before = std::vector<uint8_t>(image.GetImage().begin(), image.GetImage().end());
  image.SetText(addr, static_cast<uint32_t>(row.width), trimmed);
  // True only when some byte of the image changed.
  return !std::equal(before.begin(), before.end(), image.GetImage().begin());
}

std::vector<std::string> M0ListItems(const std::string &control, const InstM0SysDataCT &image, char decimalSep) {
  const M0ModelT m = M0ModelOf(image);
  if (control == "cbVarioDelay") return TenthsItems(6, 40, decimalSep);
  if (control == "cbVarioFilter") {
    if (OldFilter(m)) return TenthsItems(1, 10, decimalSep);
    return M0SplitLines(GetLangStr(1676));
  }
  if (control == "cbVarioPitch") {
    const M0UnitT u = M0UnitOf(QtyE::mqVarioEC, m.units);
    std::vector<std::string> items;
    // Seven pitch items in m/s, or converted to fpm, with no decimals.
    for (double ms : {5.0, 6.0, 7.0, 8.0, 11.0, 15.0, 25.0})
      items.push_back(Fixed(u.toShown ? ConvertUnit(u.toShown, ms) : ms, 0, decimalSep) + " " + u.text);
    return items;
  }
  if (control == "cbSpeedScale") {
    const M0UnitT u = M0UnitOf(QtyE::mqSpeedEC, m.units);
    const auto conv = [&](double kmh) { return u.toShown ? ConvertUnit(u.toShown, kmh) : kmh; };
    const auto item = [&](double lo, double hi) {
      return Fixed(conv(lo), 0, decimalSep) + ".." + Fixed(conv(hi), 0, decimalSep) + " " + u.text;
    };
    const bool e = m.Is('E');
    // Two items in km/h or the speed unit: on E 0..40 and 0..60, on D 20..60 and 30..90, otherwise
    // 20..60 and 30..70.
    return {e ? item(0, 40) : item(20, 60), e ? item(0, 60) : m.Is('D') ? item(30, 90) : item(30, 70)};
  }
  // Other controls get no items, and ListCount then falls back to kListCounts.
  return {};
}

int M0RecordingHours(char group, int interval) {
  // A negative interval counts as 0. Example: D at 20 s gives 20 x 17500 / 3600 = 97 h in integer
  // division.
  if (interval < 0) interval = 0;
  // Whole numbers, so that 20 s gives 111 h and not 110.99...
  return group == 'D' ? interval * 17500 / 3600 : interval * 555 / 100;
}

std::string M0RecordingText(char group, int interval, const std::function<std::string(int)> &text, char decimalSep) {
  const int hours = M0RecordingHours(group, interval);
  // Text 1298 takes the hours; from 48 h on, the days are added with one decimal, so 97 h adds 97
  // / 24, shown as "4.0".
  std::string s = SafeFormat(text(LangId(1298)), {Fixed(hours, 0, decimalSep)}, decimalSep);
  if (hours >= 48)
    s += " (" + SafeFormat(text(LangId(1309)), {Fixed(hours / 24.0, 1, decimalSep)}, decimalSep) + ")";
  return s;
}
