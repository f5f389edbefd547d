/*
 * Describes the display pages of the M000 model groups 'A' to 'F' for the setup dialog. It gives
 * the names a data field can show, the memory address of each field box, which boxes are visible,
 * where they sit on the panel picture and which picture of a strip to show. Every answer depends
 * on the model's group letter and on its firmware text, which is compared as text against gate
 * versions. M0FieldAddrInImage combines the image's fields flag with M0DisplayFieldAddr, so
 * callers get the address for the layout stored in the image. The per-language tables are indexed
 * by the enum value of M0DispLangET.
 */
#include "instruments/M000/FInstM0Display.h"

#include <algorithm>

#include "instruments/M000/FInstM0SysData.h"
#include "platform/langmod/ULangLib.h"
#include "util/UMulDiv.h"
#include "util/UStrLib.h"

namespace {

// Newest lists; an older firmware offers the beginning of its model's list.
constexpr const char *kA0 =
    "Wind spd|Time|Fl.Time|Gnd spd|Spd-Diff|Dist WP|Bearing|Track|Temp|Alt 2|Alt 3|QNH hPa|L/D gnd|L/D air|L/D "
    "req|Dist to^|<off>|Alt a.BG|FL (ft)|Dist CTR|Airspeed|Alt a.Gl|Dist Gl";
constexpr const char *kA1 =
    "Wind spd|Time|Fl Time|Gnd spd|Spd Diff|Dist WP|Bearing|Track|Temp|Alt 2|Alt 3|QNH hPa|L/D Gnd|L/D Air|L/D "
    "Req|Dist to^|<off>|Alt a.BG|FL (ft)|Air Spd|Alt a.Gl|Dist Gl|Vario|A1|SMS p/s|Dst Toff|Dist Cyl|L/D r.Gl";
constexpr const char *kB =
    "WindSpeed|Time|Flighttime|Gnd speed|Spd-Diff|Alt a.WP|Dist to WP|Bearing|Track|Temp|Alt 2|Alt 3|QNH "
    "(hPa)|L/D gnd|L/D air|L/D req.|Dist to ^|<off>|Alt a.BG|FL (ft)|Dist t Ctr|Alt a.Goal|Dis t "
    "Goal|CalcAirspd|Dist Tkoff|Dist.T.Cyl|L/D r.goal|XT error";

// C, D, E by language: English, German, French, Spanish, Italian.
constexpr const char *kC[5] = {
    "Time|Flt Time|Vario|Alt 1|Alt 1 (ft)|Alt 2|Alt 3|FL (ft)|QNH hPa|Gnd Spd|Air Spd|Wind Spd|Wind "
    "Comp|Track|Bearing|Dist WP|Dist goal|Dist Toff|Dist Cyl|Dist therm|L/D gnd|L/D air|L/D req|Alt a BG|Alt a "
    "goal|Temp|SMS p/t|<empty>|Start Race|Alt GPS|L/D goal|Dist CTR|FLARM|Dist op WP|XT Error",
    "Uhrzeit|Flugzeit|Vario|Hoehe 1|Hoehe 1 ft|Hoehe 2|Hoehe 3|FL ft|QNH hPa|GND "
    "Geschw|Luftgeschw|Windgeschw|Diffgeschw|Kurs|Peilung WP|Dist WP|Dist Ziel|Dist Start|Dist Zylin|Dist "
    "Therm|GLZ Grund|GLZ Luft|GLZ Soll|Abw BGWegp|Abw BGZiel|Temperatur|SMS p/t|<leer>|Zeit Start|Hoehe GPS|GLZ "
    "Ziel|Dist Luftr|FLARM|Dist op WP|XT Error",
    "Heure|Fl Heure|Vario|Alt 1|Alt 1 ft|Alt 2|Alt 3|FL (ft)|QNH hPa|Vit sol|Vit air|Vit vent|Vit "
    "diff|Trace|Cap|Dist WP|Dist Gl|Dist Toff|Dist Cyl|Dist therm|fin sol|fin air|fin necess|Alt a BG|Alt a "
    "Gl|Temp|SMS p/t|<vide>|HeureStart|Alt GPS|fin term|Dist Ctr|FLARM|Dist op WP|XT Error",
    "Hora|Duracion|Vario|Altura 1 m|Altura1 ft|Altura 2|Suma Alt|FL (ft)|QNH hPa|Vel Suelo|Vel Aire|Vel "
    "Viento|Diff Vel|Trac|Bearing|Dist WP|Dist Gol|Dis Salida|Dist Cil|Dis Termic|L/D Suelo|L/D Aire|L/D req "
    "WP|Alt s BG|Alt s Gol|Temp|SMS p/t|<empty>|Ora salida|Altura GPS|L/D gol|Dist Ctr|FLARM|Dist op WP|XT Error",
    "Ora|Dur.Volo|Vario|Alt 1|Alt 1 (ft)|Alt 2|Somma Al|FL (ft)|QNH hPa|Vel Soulo|Vel Aira|Vit Vento|Diff "
    "Vel|Traccia|Bearing|Dist WP|Dist Goal|Dist Decol|Dist Cilin|Dist da^|Eff suolo|Eff aria|Eff ric|Alt max "
    "ef|Alt sul gl|Temperatur|SMS p/t|<empty>|Ora start|Alt GPS|Eff ric gl|Dist Ctr|FLARM|Dist op WP|XT Error",
};
constexpr const char *kD[5] = {
    "Time|Flt Time|Vario|Alt 1|Alt 1 (ft)|Alt 2|Alt 3|FL (ft)|QNH hPa|Gnd Spd|Air Spd|Wind Spd|Wind "
    "Comp|Track|Bearing|XT Error|Dist WP|Dist goal|Dist Toff|Dist Cyl|Dist therm|Dist CTR|L/D gnd|L/D air|L/D "
    "req|L/D goal|Alt a BG|Alt a WP|Alt a goal|Temp|SMS p/t|<empty>|Start Race|Dist StCyl|Alt GPS|CylArrival|QNH "
    "inHg|Skywave|FLARM|Spd StCyl|Dist opt WP",
    "Uhrzeit|Flugzeit|Vario|Hoehe 1|Hoehe 1 ft|Hoehe 2|Hoehe 3|FL ft|QNH hPa|GND "
    "Geschw|Luftgeschw|Windgeschw|Diffgeschw|Kurs|Peilung WP|Abw SpurWP|Dist WP|Dist Ziel|Dist Start|Dist "
    "Zylin|Dist Therm|Dist Luftr|GLZ Grund|GLZ Luft|GLZ Soll|GLZ Ziel|Abw BGWegp|Ankunft WP|Abw "
    "BGZiel|Temperatur|SMS p/t|<leer>|Start Race|Dist StZyl|Hoehe GPS|CylAnkunft|QNH inHg|Skywave|FLARM|Spd "
    "StCyl|Dist opt WP",
    "Heure|Fl Heure|Vario|Alt 1|Alt 1 ft|Alt 2|Alt 3|FL (ft)|QNH hPa|Vit sol|Vit air|Vit vent|Vit "
    "diff|Trace|Cap|XT Error|Dist WP|Dist Gl|Dist Toff|Dist Cyl|Dist therm|Dist t Ct|fin sol|fin air|fin "
    "necess|fin term|Alt a BG|Alt a WP|Alt a Gl|Temp|SMS p/t|<vide>|HeureStart|Dist StCyl|Alt GPS|CylArrival|QNH "
    "inHg|Skywave|FLARM|Spd StCyl|Dist opt WP",
    "Hora|Duracion|Vario|Altura 1 m|Altura1 ft|Altura 2|Suma Alt|FL (ft)|QNH hPa|Vel Suelo|Vel Aire|Vel "
    "Viento|Diff Vel|Trac|Bearing|XT Error|Dist WP|Dist Gol|Dis Salida|Dis Cilind|Dis Termic|Dist a CTR|L/D "
    "Suelo|L/D Aire|L/D req WP|L/D Gol|Alt s MPln|Alt s WP|Alt s gol|Temperatur|SMS p/t|<empty>|Ora "
    "salida|Dist StCyl|Altura GPS|CylArrival|QNH inHg|Skywave|FLARM|Spd StCyl|Dist opt WP",
    "Ora|Dur. Volo|Vario|Alt 1|Alt 1 (ft)|Alt 2|Somma Alt|FL (ft)|QNH hPa|Vel Suolo|Vel Aria|Vel Vento|Diff "
    "Vel|Traccia|Bearing|XT Error|Dist WP|Dist Goal|Dist Decol|Dist Cilin|Dist da^|Dist CTR|Eff suolo|Eff "
    "aria|Eff ric|Eff ric gl|Alt max ef|Alt su WP|Alt sul gl|Temperatur|SMS p/t|<empty>|Ora start|Dist StCyl|Alt "
    "GPS|CylArrival|QNH inHg|Skywave|FLARM|Spd StCyl|Dist opt WP",
};
constexpr const char *kE[5] = {
    "Time|Flt Time|Vario|Alt 1|Alt 1 (ft)|Alt 2|Total Alt|FL (ft)|QNH hPa|Gnd Spd|Wind "
    "Spd|Track|Bearing|XT Error|Dist WP|Dist goal|Dist Toff|Dist Cyl|Dist CTR|Upper Alt|Lower "
    "Alt|MaxEnvTemp|Amb.Temp|SMS p/t|Env Temp|Alt GPS|<empty>|QNH inHg",
    "Uhrzeit|Flugzeit|Vario|Hoehe 1|Hoehe 1 ft|Hoehe 2|Total Hoehe|FL ft|QNH hPa|GND Geschw|Windgeschw|Kurs|Peilung "
    "WP|Abw SpurWP|Dist WP|Dist Ziel|Dist Start|Dist Zylin|Dist Luftr|Upper Alt|Lower Alt|MaxEnvTemp|Amb.Temp|SMS "
    "p/t|Env Temp|Hoehe GPS|<leer>|QNH inHg",
    "Heure|Fl Heure|Vario|Alt 1|Alt 1 ft|Alt 2|Total Alt|FL (ft)|QNH hPa|Vit sol|Vit vent|Trace|Cap|XT Error|Dist "
    "WP|Dist Gl|Dist Toff|Dist Cyl|Dist t Ct|Upper Alt|Lower Alt|MaxEnvTemp|Amb.Temp|SMS p/t|Env Temp|Alt "
    "GPS|<vide>|QNH inHg",
    "Hora|Duracion|Vario|Altura 1 m|Altura1 ft|Altura 2|Suma Alt|FL (ft)|QNH hPa|Vel Suelo|Vel "
    "Viento|Trac|Bearing|XT Error|Dist WP|Dist Gol|Dis Salida|Dist Cil|Dist a CTR|Upper Alt|Lower "
    "Alt|MaxEnvTemp|Amb.Temp|SMS p/t|Env Temp|Alt GPS|<empty>|QNH inHg",
    "Ora|Dr. Volo|Vario|Alt 1|Alt 1 (ft)|Alt 2|Somma Alt|FL (ft)|QNH hPa|Vel Suolo|Vel "
    "Vento|Traccia|Bearing|XT Error|Dist WP|Dist Goal|Dist Decol|Dist Cilin|Dist CTR|Upper Alt|Lower "
    "Alt|MaxEnvTemp|Amb.Temp|SMS p/t|Env Temp|Alt GPS|<empty>|QNH inHg",
};

// Empty pieces are kept: "a||b" with count 2 gives {"a",""}. A list shorter than count is returned
// whole, without padding.
std::vector<std::string> Split(const char *list, size_t count) {
  std::vector<std::string> out;
  std::string cur;
  for (const char *p = list;; ++p) {
    if (*p == '|' || *p == 0) {
      out.push_back(cur);
      cur.clear();
      if (*p == 0) break;
    } else {
      cur += *p;
    }
  }
  if (out.size() > count) out.resize(count);
  return out;
}

// The number of names a firmware offers: counts[i] from gates[i] on,
// base below the first gate.
size_t CountFor(const std::string &fw, size_t base, std::initializer_list<std::pair<const char *, size_t>> gates) {
  size_t n = base;
  // Gates must rise, because a later matching gate overrides an earlier one. For group C, "3.05"
  // gives 28, "3.07" gives 30, and "3.10" gives 35 because it is at least "3.08" as text.
  for (const auto &[gate, count] : gates)
    if (fw >= gate) n = count;
  return n;
}

}  // namespace

M0DispLangET M0DisplayLanguage(const std::string &languageModule) {
  // Matches a marker anywhere in the upper-cased module name, so "langGE.dll" selects German; a
  // name with no marker falls back to English.
  const std::string up = UpperAscii(languageModule);
  if (up.find("GE.DLL") != std::string::npos) return M0DispLangET::dlGermanEC;
  if (up.find("FR.DLL") != std::string::npos) return M0DispLangET::dlFrenchEC;
  if (up.find("SP.DLL") != std::string::npos) return M0DispLangET::dlSpanishEC;
  if (up.find("IT.DLL") != std::string::npos) return M0DispLangET::dlItalianEC;
  return M0DispLangET::dlEnglishEC;
}

std::vector<std::string> M0FieldNames(const M0ModelT &m, M0DispLangET lang) {
  const auto L = static_cast<size_t>(lang);
  const std::string &fw = m.firmware;
  switch (m.group) {
    case 'A':
      // Below "1.16" the older list of 23 names is used; 1.16 offers 27 names of the newer list
      // and 1.17 or later offers 28.
      if (fw < "1.16") return Split(kA0, 23);
      return Split(kA1, fw >= "1.17" ? 28 : 27);
    case 'B': return Split(kB, fw >= "2.23" ? 28 : 25);
    case 'C': return Split(kC[L], CountFor(fw, 28, {{"3.06", 29}, {"3.07", 30}, {"3.08", 35}}));
    case 'D':
      return Split(kD[L], CountFor(fw, 32, {{"3.27", 34}, {"3.28", 38}, {"3.30", 39}, {"3.32", 40}, {"3.33", 41}}));
    case 'E': return Split(kE[L], 28);
    case 'F': {
      // F shares C's list, cut to its first 33 names, and adds two motor names for 35 in all. E
      // does not depend on the firmware.
      auto names = Split(kC[L], 33);
      names.push_back("Mot Temp");
      names.push_back("Mot RPM");
      return names;
    }
    default: return {};
  }
}

std::optional<uint32_t> M0DisplayFieldAddr(const M0ModelT &m, int set, int page, int field, bool sixFields) {
  // Checking field against kM0FieldBoxes keeps the lookup in `at` within the offset lists.
  if (page < 0 || page > 2 || field < 0 || field >= kM0FieldBoxes || set < 0 || set > 1) return std::nullopt;
  // Byte offset of each field from its page base; -1: no such field.
  auto at = [](std::initializer_list<int> offsets, int f) -> int { return std::data(offsets)[f]; };
  int base = 0, offset = -1;
  switch (m.group) {
    case 'A':
    case 'C':
      // A and C use only boxes 0 to 2. Example: page 1, set 1, field 2 gives 320 + 10 + 3 + 2 =
      // 335.
      base = 320 + 10 * page + (set == 1 ? 3 : 0);
      offset = field <= 2 ? field : -1;
      break;
    case 'B':
      if (set != 0) return std::nullopt;
      base = 320 + 10 * page;
      // B has only set 0, and the fields flag picks the mapping. With six fields, page 2 field 0
      // is 340 + 6 = 346; with four fields, boxes 3, 4 and 7 have no byte.
      offset = sixFields ? at({6, 0, 1, 2, 3, 4, 5, -1}, field) : at({4, 0, 1, -1, -1, 2, 3, -1}, field);
      break;
    case 'D':
    case 'E':
      if (m.group == 'D' && set != 0) return std::nullopt;
      // Set 1 is E only and always uses the six-field mapping. Example: E, set 1, page 0, field 3
      // gives 385 + 7 + 3 = 395.
      base = 385 + 14 * page + (set == 1 ? 7 : 0);
      if (set == 1) sixFields = true;
      offset = sixFields ? at({0, 1, 2, 3, 4, 5, 6, -1}, field) : at({0, 1, 2, -1, -1, 3, 4, -1}, field);
      break;
    case 'F': {
      static constexpr int kBase[3] = {38, 320, 337};
      // F pages are not evenly spaced, and the offsets swap neighbours in pairs. Example: page 0,
      // set 1, field 0 gives 38 + 8 + 1 = 47.
      base = kBase[page] + (set == 1 ? 8 : 0);
      offset = at({1, 0, 3, 2, 5, 4, 7, 6}, field);
      break;
    }
    default: return std::nullopt;
  }
  if (offset < 0) return std::nullopt;
  return static_cast<uint32_t>(base + offset);
}

std::array<bool, kM0FieldBoxes> M0VisibleFieldBoxes(const M0ModelT &m, int set, int layoutItem) {
  std::array<bool, kM0FieldBoxes> v{};
  const bool E = m.Is('E'), F = m.Is('F');
  v[0] = v[1] = v[2] = true;
  // Boxes 0 to 2 always show. Box 7 shows only for F, where boxes 6 and 7 follow the layout and
  // override the line above: F with layout 0 shows boxes 0 to 5.
  v[3] = v[4] = (m.Large() && layoutItem > 0) || F || (E && (layoutItem > 0 || set > 0));
  v[5] = v[6] = m.Large() || E || F;
  if (F) v[6] = v[7] = layoutItem > 0;
  return v;
}

std::vector<m0BoxPosT> M0FieldBoxPositions(const M0ModelT &m, int set, int layoutItem) {
  // Positions are {top, left} on a 200-wide reference that M0ScaleBoxPos scales. A and C have five
  // boxes, B, D and E have seven, and F has eight; F's layout 0 puts boxes 6 and 7 on 4 and 5,
  // which stay hidden then.
  switch (m.group) {
    case 'D': return {{190, 180}, {220, 90}, {220, 180}, {250, 90}, {250, 180}, {280, 90}, {280, 180}};
    case 'E':
      if (set == 0) return {{190, 180}, {220, 90}, {220, 180}, {250, 90}, {250, 180}, {280, 90}, {280, 180}};
      return {{100, 130}, {130, 130}, {160, 130}, {190, 130}, {220, 130}, {250, 130}, {280, 130}};
    case 'B': return {{165, 155}, {210, 60}, {210, 240}, {240, 60}, {240, 240}, {270, 60}, {270, 240}};
    case 'F':
      if (layoutItem <= 0)
        return {{75, 140}, {75, 230}, {240, 140}, {240, 230}, {270, 140}, {270, 230}, {270, 140}, {270, 230}};
      return {{75, 140}, {75, 230}, {105, 140}, {105, 230}, {240, 140}, {240, 230}, {270, 140}, {270, 230}};
    case 'A':
    case 'C': return {{65, 200}, {275, 95}, {275, 200}, {305, 95}, {305, 200}};
    default: return {};
  }
}

m0BoxPosT M0ScaleBoxPos(m0BoxPosT pos, int panelWidth) {
  // Both coordinates scale by panelWidth/200: a left of 200 on a 400-wide panel becomes 400.
  return {MulDiv(pos.top, panelWidth, 200), MulDiv(pos.left, panelWidth, 200)};
}

bool M0FieldsFlagShown(const M0ModelT &m, int set) {
  // D shows the flag only above firmware "3.23" as text, and E only for set 0.
  return m.Is('B') || m.Is('F') || (m.Is('D') && m.firmware > "3.23") || (m.Is('E') && set == 0);
}

std::optional<m0PictureStripT> M0PictureStrip(const M0ModelT &m) {
  switch (m.group) {
    case 'A': return m0PictureStripT{"IML_SETUP_M040_DISPLAY", 300, 2, -25};
    case 'B': return m0PictureStripT{"IML_SETUP_M060_DISPLAY", 250, 4, 0};
    case 'C': return m0PictureStripT{"IML_SETUP_N040_DISPLAY", 300, 2, -25};
    case 'D': return m0PictureStripT{"IML_SETUP_N060_DISPLAY", 265, 1, -5};
    case 'E': return m0PictureStripT{"IML_SETUP_N080_DISPLAY", 264, 2, -5};
    case 'F': return m0PictureStripT{"IML_SETUP_N072_DISPLAY", 300, 2, -25};
    default: return std::nullopt;
  }
}

int M0PictureIndex(const M0ModelT &m, int set, int varioStyleItem, int layoutItem) {
  const auto strip = M0PictureStrip(m);
  if (!strip) return 0;
  int index = 0;
  // Example: B with vario style 1 and layout 1 gives 3, the last picture of its four.
  if (m.Is('D')) index = 0;
  else if (m.Is('B')) index = varioStyleItem * 2 + layoutItem;
  else index = set;
  // An image byte outside its list (a vario style of 5) shows the first
  // picture instead of reaching past the strip.
  return (index >= 0 && index < strip->count) ? index : 0;
}

m0DisplaySetupT M0DisplaySetup(const M0ModelT &m) {
  m0DisplaySetupT s{};
  // Large models hide the set choice. E and F get one item text shown per line, the others get
  // two.
  s.setShown = !m.Large();
  if (m.Is('E')) {
    s.setItemTexts = {LangId(1698)};
    s.setItemsPerLine = true;
  } else if (m.Is('F')) {
    s.setItemTexts = {LangId(1714)};
    s.setItemsPerLine = true;
  } else {
    s.setItemTexts = {LangId(1654), LangId(1655)};
    s.setItemsPerLine = false;
  }
  // No layout text (0) for E or for an unset group.
  s.layoutItemsText = m.Is('F') ? LangId(1715) : (m.Is('E') || m.group == 0) ? 0 : LangId(1716);
  s.varioStyleShown = m.Is('B');
  return s;
}

std::optional<uint32_t> M0FieldAddrInImage(const InstM0SysDataCT &image, const M0ModelT &m, int set, int page,
                                           int field) {
  // The bounds are checked before GetFieldsFlag, so the image is never asked for an out-of-range
  // set or page.
  if (page < 0 || page > 2 || set < 0 || set > 1) return std::nullopt;
  return M0DisplayFieldAddr(m, set, page, field, image.GetFieldsFlag(set, page) != 0);
}
