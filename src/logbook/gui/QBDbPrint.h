// Printing the database window's focused list: a page header, on the flight
// list's first page the statistics and the filter line, then the header row
// and one block of lines per record with the grid's column layout scaled to
// the paper; the options (lines per record, stretch, grid lines) are those
// last confirmed in the page layout dialog.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/QBPgLaytModel.h"
#include "util/gui/UPrtHelp.h"
#include "logbook/QBDbPrintModel.h"
#include "logbook/gui/QBDbase.h"

// Registers the list printing at the window's print seam (wcPrintEC).
void RegisterListPrinting();

// The statistics grid printed on the flight list's first page; until the
// statistics register theirs, page 1 holds only the filter line.
using flightStatisticsFnT = std::function<std::optional<printGridT>(TMDIDbase &)>;
void SetFlightStatisticsSource(flightStatisticsFnT source);

// The print call of the list (phase 1 prepare, 2 render CurPage).
void PrintDbaseList(TMDIDbase &window, int phase, printerT &printer);

// The print group of a list and its title text number ("Flights" 2180, ...).
listGroupET PrintGroupOf(dbListET kind);
int PrintTitleOf(dbListET kind, int placeChoice);

// What the last prepare decided, for tests: the layout of the columns (no
// stretch) and the pages.
struct dbPrintStateT {
  dbListET Kind = dbListET::dlFlightEC;
  listLayoutT Layout;
  listPagesT Pages;
  std::vector<std::optional<int>> PageStarts;  // first record of each page, as rendered
  int StatisticsRows = 0;
};
const dbPrintStateT &LastListPrint();
