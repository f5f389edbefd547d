// The download hub: the one way flights reach the program from an
// instrument or a memory-image file. ReceiveFlights downloads the
// configured instrument's memory (or reads a file and recognises its
// family) and hands the image to the one flight list; GetRecordedFlight
// turns the list's selected row into a flight for the flight window.
#pragma once

#include <functional>
#include <string>

#include "flight/QBGlobal.h"
#include "instruments/FInstFlightList.h"

// What the hub needs of the windows; the program installs it
// (instruments/gui/FFlRecDlg.h), tests a stand-in.
struct flightListUiT {
  // Makes the list window over the image and the file name, registers its
  // list (SetCurrentFlightList), brings it to the front and runs its
  // command update.
  std::function<void(instMemRecT memRec, const std::string &fileName)> open;
  // Brings the open list to the front and runs its command update.
  std::function<void()> raise;
  // The Ctrl key is held down now.
  std::function<bool()> ctrlDown;
};
void SetFlightListUi(flightListUiT ui);

// The one open list (null: none); the window registers it and clears it
// when it goes. While one is registered it is the flight window's source of
// recorded flights (flight/QBRecordedFlight.h: GetRecordedFlight fills a
// flight from the list's selected row, FlightListCT::FillFlight).
void SetCurrentFlightList(FlightListCT *list);
FlightListCT *CurrentFlightList();

// Receive (fromFile false, unless Ctrl is held) or Open file (fromFile
// true). With a list open, only brings it to the front. A download writes
// its raw copy ("qb<type name>.qbm") and opens the list as not stored;
// without a folder for it (no flight folder, as after a first start that
// could not make the data folder, and no file opened before) it is refused
// before the instrument is read, with the start's box (NoDataFolderText). A
// file is taken for what its content is (RecognizeMemImage), whichever
// filter the dialog showed; one of no family the program has (an empty
// file among them) is refused with its name and text 1525 (text 30400),
// one that cannot be read with its name and the reason. A cancelled dialog
// or download shows nothing here.
void ReceiveFlights(bool fromFile);

// Whether the receive command can run for the configured type: its family
// has a download in the program.
bool ReceiveAvailable();

// The folder and filter index of the last file opened (empty and 0 until
// one was); tests put them back.
struct hubLastFileT {
  std::string folder;
  int filterIndex = 0;
};
hubLastFileT &HubLastFile();

// The name of a download's raw copy: "qb" + the type name with blanks as
// "_" and "/" as "-" + ".qbm" ("qbL040-73.qbm").
std::string RawCopyName(int instType);
