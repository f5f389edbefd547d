/*
 * Reads and writes the page-layout settings, converts between font and margin units, keeps the
 * confirmed layout, and lays out the flight-print preview. LoadPageLayout starts from the given
 * defaults and repairs values that are out of range; StorePageLayout writes the same keys inside
 * one update scope. FlightPreview picks one or two preview sheets from the flags and asks
 * CalcFlightPrintLayout for each sheet's seven rects, which come from a registered calculator or a
 * built-in fallback.
 */
#include "app/QBPgLaytModel.h"

#include <algorithm>

#include "app/QBRegKeys.h"

std::uint16_t qbFlightPrintFlags = 31;

namespace {

pageLayoutT gConfirmed;
flightPrintLayoutFnT gLayoutCalc;

// Packs list options into a rect: Left holds the line count, Top the stretch flag, Right the grid
// flag, and Bottom stays 0.
qbRectT ListRect(const listPrintOptionsT &o) { return {o.Lines, o.Stretch ? 1 : 0, o.Grid ? 1 : 0, 0}; }

listPrintOptionsT ReadList(const qbIniFileT &ini, const char *name, const listPrintOptionsT &def) {
  qbRectT r = ListRect(def);
  ini.ReadRect(qbreg::kSecPageLayout, name, r);
  // The line count is clamped to 1..5 and any non-zero flag counts as true: a stored 9,1,0,0 gives
  // 5 lines, stretched, no grid.
  return {std::clamp(r.Left, 1, 5), r.Top != 0, r.Right != 0};
}

// Until the flight print registers its layout: the text blocks in the
// upper third (first page), the channels below, the map at the right.
std::array<previewRectT, 7> StandInLayout(std::uint16_t flags, bool firstPage, previewRectT a) {
  // Slots 0-2 hold the text blocks, 3-5 the barogram, vario and aux channels, and 6 the map; a
  // slot left zero means the item is not shown.
  std::array<previewRectT, 7> r{};
  const int w = a.Right - a.Left, h = a.Bottom - a.Top;
  int top = a.Top;
  if (firstPage) {
    // Take area 0,0,120,180 with the map, single page, barogram and vario: the texts are 40 wide
    // and 45 high, the map covers 45..105, and each channel gets (180-105)/2 = 37.
    const int textH = h / 4;
    const int third = w / 3;
    for (int i = 0; i < 3; ++i) r[i] = {a.Left + i * third, a.Top, a.Left + (i + 1) * third, a.Top + textH};
    top += textH;
    if (flags & fpTaskMap) {
      r[6] = {a.Left, top, a.Right, top + h / 3};
      top += h / 3;
    }
  }
  // The channels go on the first page only in single-page mode and on the second page otherwise.
  const bool baroHere = (flags & fpBarogram) && (firstPage == ((flags & fpSinglePage) != 0));
  if (baroHere) {
    const int n = 1 + ((flags & fpVario) ? 1 : 0) + ((flags & fpAux) ? 1 : 0);
    const int each = (a.Bottom - top) / n;
    int y = top;
    r[3] = {a.Left, y, a.Right, y + each};
    y += each;
    if (flags & fpVario) r[4] = {a.Left, y, a.Right, y + each}, y += each;
    if (flags & fpAux) r[5] = {a.Left, y, a.Right, y + each};
  }
  if (!firstPage) {
    // The second page in portrait repeats the channels in its upper half.
    const int half = (a.Bottom - a.Top) / 2;
    // A channel rect whose Right is 0 counts as absent, so its text slot stays empty.
    for (int i = 0; i < 3; ++i) r[i] = r[3 + i].Right > 0 ? previewRectT{r[3 + i].Left, a.Top + (r[3 + i].Top - a.Top) / 2, r[3 + i].Right, a.Top + (r[3 + i].Bottom - a.Top) / 2} : previewRectT{};
    for (int i = 3; i < 6; ++i)
      if (r[i].Right > 0) r[i] = {r[i].Left, a.Top + half + (r[i].Top - a.Top) / 2, r[i].Right, a.Top + half + (r[i].Bottom - a.Top) / 2};
  }
  return r;
}

}  // namespace

pageLayoutT LoadPageLayout(const qbIniFileT &ini, const pageLayoutT &d) {
  using namespace qbreg;
  pageLayoutT out = d;
  out.ListFont.Name = ini.ReadString(kSecPageLayout, kValDBFont, d.ListFont.Name);
  out.ListFont.LineHeight = ini.ReadInteger(kSecPageLayout, kValDBFontSize, d.ListFont.LineHeight);
  out.FlightFont.Name = ini.ReadString(kSecPageLayout, kValFLFont, d.FlightFont.Name);
  out.FlightFont.LineHeight = ini.ReadInteger(kSecPageLayout, kValFLFontSize, d.FlightFont.LineHeight);
  // A line height of 0 or less would print nothing: the default stays.
  if (out.ListFont.LineHeight <= 0) out.ListFont.LineHeight = d.ListFont.LineHeight;
  if (out.FlightFont.LineHeight <= 0) out.FlightFont.LineHeight = d.FlightFont.LineHeight;
  ini.ReadRect(kSecPageLayout, kValMargins, out.Margins);
  for (int *m : {&out.Margins.Left, &out.Margins.Top, &out.Margins.Right, &out.Margins.Bottom}) *m = std::max(0, *m);
  // List options fall back to fixed defaults rather than to those in d.
  out.List(listGroupET::lgDefaultEC) = ReadList(ini, kValDBDefault, listPrintOptionsT{1, false, false});
  out.List(listGroupET::lgFlightsEC) = ReadList(ini, kValDBFlight, listPrintOptionsT{3, true, false});
  out.List(listGroupET::lgPlacesEC) = ReadList(ini, kValDBPlace, listPrintOptionsT{1, false, false});
  // The masking keeps only the low 16 bits of a stored value before the narrowing cast.
  out.FlightFlags = static_cast<std::uint16_t>(ini.ReadInteger(kSecPageLayout, kValFLPrint, d.FlightFlags) & 0xFFFF);
  return out;
}

void StorePageLayout(qbIniFileT &ini, const pageLayoutT &l) {
  using namespace qbreg;
  // One save: a value the file keeps unchangeable stops none of the others.
  RegStoreCT::UpdateScope scope(ini);
  ini.WriteString(kSecPageLayout, kValDBFont, l.ListFont.Name);
  ini.WriteInteger(kSecPageLayout, kValDBFontSize, l.ListFont.LineHeight);
  ini.WriteString(kSecPageLayout, kValFLFont, l.FlightFont.Name);
  ini.WriteInteger(kSecPageLayout, kValFLFontSize, l.FlightFont.LineHeight);
  ini.WriteRect(kSecPageLayout, kValMargins, l.Margins);
  ini.WriteRect(kSecPageLayout, kValDBDefault, ListRect(l.List(listGroupET::lgDefaultEC)));
  ini.WriteRect(kSecPageLayout, kValDBFlight, ListRect(l.List(listGroupET::lgFlightsEC)));
  ini.WriteRect(kSecPageLayout, kValDBPlace, ListRect(l.List(listGroupET::lgPlacesEC)));
  ini.WriteInteger(kSecPageLayout, kValFLPrint, l.FlightFlags);
  scope.Commit();
}

// The line height is in tenths of a millimetre: 10 points gives 2540/72 = 35, truncated.
int PointsToLineHeight(int points) { return points * 254 / 72; }
// The + 127 rounds to the nearest point: 35 gives 2647/254 = 10.
int LineHeightToPoints(int lineHeight) { return (lineHeight * 72 + 127) / 254; }
// Integer division truncates at each step: a side of 2100 gives 210, then 52.
int MarginLimitMm(int side) { return side / 10 / 4; }

const pageLayoutT &ConfirmedPageLayout() { return gConfirmed; }
void SetConfirmedPageLayout(const pageLayoutT &layout) { gConfirmed = layout; }

void SetFlightPrintLayoutCalc(flightPrintLayoutFnT calc) { gLayoutCalc = std::move(calc); }

std::array<previewRectT, 7> CalcFlightPrintLayout(std::uint16_t flags, bool firstPage, previewRectT area) {
  // Until a calculator is registered, the fallback layout is used.
  return gLayoutCalc ? gLayoutCalc(flags, firstPage, area) : StandInLayout(flags, firstPage, area);
}

flightPreviewT FlightPreview(std::uint16_t flags, bool portrait) {
  flightPreviewT p;
  const bool baro = (flags & fpBarogram) != 0;
  // Two sheets are used only when the barogram is printed on its own page.
  p.TwoSheets = baro && !(flags & fpSinglePage);
  p.Map = (flags & fpTaskMap) != 0;
  p.Baro = baro;
  p.Vario = baro && (flags & fpVario);
  p.Aux = baro && (flags & fpAux);
  // Vario and aux can be chosen only while the barogram is on.
  p.VarioEnabled = p.AuxEnabled = baro;
  p.SecondCopies = p.TwoSheets && portrait;
  if (p.TwoSheets) {
    p.Sheet1 = portrait ? previewRectT{6, 36, 94, 164} : previewRectT{36, 6, 164, 94};
    p.Sheet2 = portrait ? previewRectT{106, 36, 194, 164} : previewRectT{36, 106, 164, 194};
  } else {
    p.Sheet1 = portrait ? previewRectT{36, 12, 124, 140} : previewRectT{12, 36, 140, 124};
    p.Scale = 176.0 / 128.0;
  }
  // Each sheet's layout area is its own size inset by 4 on every side: portrait sheet 1 of
  // 6,36,94,164 gives 4,4,84,124.
  auto area = [](const previewRectT &s) { return previewRectT{4, 4, s.Right - s.Left - 4, s.Bottom - s.Top - 4}; };
  p.Page1 = CalcFlightPrintLayout(flags, true, area(p.Sheet1));
  // Page2 is filled only for two sheets and otherwise keeps its default value.
  if (p.TwoSheets) p.Page2 = CalcFlightPrintLayout(flags, false, area(p.Sheet2));
  return p;
}
