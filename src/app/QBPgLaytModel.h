// The page layout of printed lists and flights without a window: the
// settings of the section "PageLayout", the conversions between the
// dialog's fields and stored values, the margin limits, the rectangles of
// the flight-page preview, and the list options that the list printing
// reads (the last ones confirmed with OK).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/QBIdentity.h"
#include "app/QBSetup.h"

// How one kind of list prints: print lines per record (1..5), columns
// widened to the full width, cell lines.
struct listPrintOptionsT {
  int Lines = 1;
  bool Stretch = false;
  bool Grid = false;
  bool operator==(const listPrintOptionsT &) const = default;
};

enum class listGroupET { lgDefaultEC, lgFlightsEC, lgPlacesEC };

// Bits of the flight print flags.
enum : std::uint16_t {
  fpSinglePage = 1, fpBarogram = 2, fpVario = 4, fpAux = 8, fpTaskMap = 16,
};

struct pageLayoutT {
  printFontT ListFont{"Arial", 35};
  printFontT FlightFont{"Arial", 35};
  qbRectT Margins{200, 200, 200, 200};  // left, top, right, bottom in 0.1 mm
  std::array<listPrintOptionsT, 3> Lists{listPrintOptionsT{1, false, false}, listPrintOptionsT{3, true, false},
                                         listPrintOptionsT{1, false, false}};
  std::uint16_t FlightFlags = 31;
  const listPrintOptionsT &List(listGroupET g) const { return Lists[static_cast<size_t>(g)]; }
  listPrintOptionsT &List(listGroupET g) { return Lists[static_cast<size_t>(g)]; }
};

// Reads the section; `defaults` stands for every missing or unreadable
// piece (fonts and margins: the current ones). Line counts are clamped to
// 1..5.
pageLayoutT LoadPageLayout(const qbIniFileT &ini, const pageLayoutT &defaults);
// Writes the whole section (lists as "lines,stretch,grid,0") in one save;
// throws ERegStoreError naming the values the file kept unchangeable, after
// the others were written.
void StorePageLayout(qbIniFileT &ini, const pageLayoutT &layout);

// Point size <-> line height in 0.1 mm: 10 pt <-> 35.
int PointsToLineHeight(int points);
int LineHeightToPoints(int lineHeight);
// The largest margin in mm for a page side of `side` (0.1 mm): a quarter.
int MarginLimitMm(int side);

// The print options the list printing uses: those last confirmed (OK in
// the page layout dialog, or loaded at its creation).
const pageLayoutT &ConfirmedPageLayout();
void SetConfirmedPageLayout(const pageLayoutT &layout);
// The flight print flags global (initially 31).
extern std::uint16_t qbFlightPrintFlags;

// A rectangle of the preview (left, top, right, bottom) in its pixels.
struct previewRectT {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const previewRectT &) const = default;
};

// The seven rectangles of a flight page (3 text blocks, barogram, vario,
// speed/temperature, task map) inside `area` for `flags`; the first page
// holds the texts. Filled by the flight print; until then a stand-in.
using flightPrintLayoutFnT = std::function<std::array<previewRectT, 7>(std::uint16_t flags, bool firstPage, previewRectT area)>;
void SetFlightPrintLayoutCalc(flightPrintLayoutFnT calc);
std::array<previewRectT, 7> CalcFlightPrintLayout(std::uint16_t flags, bool firstPage, previewRectT area);

// The preview of the flight pages for `flags` and the orientation.
struct flightPreviewT {
  bool TwoSheets = false;
  previewRectT Sheet1, Sheet2;          // inside the preview panel
  std::array<previewRectT, 7> Page1{};  // drawing-area rectangles of sheet 1
  std::array<previewRectT, 7> Page2{};  // of sheet 2 (0..2 used in portrait)
  bool Map = false, Baro = false, Vario = false, Aux = false;  // first-sheet images shown
  bool SecondCopies = false;            // piBaro2/piVario2/piAux2 (portrait only)
  bool VarioEnabled = false, AuxEnabled = false;  // the check boxes
  double Scale = 1.0;                   // 176/128 with one sheet
};
flightPreviewT FlightPreview(std::uint16_t flags, bool portrait);
