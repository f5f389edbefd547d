// The printed flight: the data block, the task map (track chart or task
// graphic) and the barogram channels on pages laid out by the page layout
// flags, through the main window's printer object.
#pragma once

class TMDIFlight;
class printerT;

// Phase 1 sets the printer's title (the window's caption) and page count;
// phase 2 draws page CurPage. Nothing of the window changes: the time axes
// of the pages are computed apart from the screen's.
void PrintFlight(TMDIFlight &window, int phase, printerT &printer);
