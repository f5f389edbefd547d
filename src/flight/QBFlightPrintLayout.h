// The layout of a printed flight: the seven rectangles of a page on a grid
// of the printable area, the layout flags that a flight can use, the page
// count and the time windows that each page's barograms show.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "flight/QBGlobal.h"
#include "flight/QBScaleAxis.h"

// Layout flags (value FLPrint of the section PageLayout).
enum : std::uint16_t {
  fpfSinglePage = 1,
  fpfBarogram = 2,
  fpfVario = 4,
  fpfAux = 8,
  fpfTaskMap = 16,
};

// Rectangles of a page: 0..2 text areas, 3 altitude, 4 climb, 5 speed or
// temperature, 6 the task map (empty without fpfTaskMap). Pages after the
// first hold graphs only; in portrait rects 0..2 then hold the second block
// of graphs below the first.
using flightPrintRectsT = std::array<flRectT, 7>;
flightPrintRectsT CalcFlightPrintLayout(std::uint16_t flags, bool firstPage, const flRectT &area, bool portrait);

// Puts CalcFlightPrintLayout in force for the page layout dialog's preview
// (app/QBPgLaytModel.h), which tells the orientation by the shape of the
// sheet: taller than wide is portrait.
void InstallFlightPrintLayout();

// The flags as a flight can use them: no graphs without samples, no
// auxiliary graph for a flight with altitude alone.
std::uint16_t FlightPrintFlags(std::uint16_t flags, const flDataT &f);

// The seconds of recording one page after the first covers: four hours in
// portrait (two blocks of two hours), three in landscape.
std::int32_t PrintPageSpan(bool portrait);
// Pages of the printout: 1 for a single page, a flight without samples or
// a recording of two hours at most; else 1 + the pages the rest needs.
int FlightPrintPages(std::uint16_t flags, const flDataT &f, bool portrait);

// A time window relative to the recording start, in seconds.
struct printWindowT {
  std::int32_t Start = 0, End = 0;
  bool operator==(const printWindowT &) const = default;
};
// The windows of page `page` (from 1): one per graph block. A single-page
// printout shows the whole recording, page 1 the first two hours.
std::vector<printWindowT> PageTimeWindows(std::uint16_t flags, const flDataT &f, int page, bool portrait);
