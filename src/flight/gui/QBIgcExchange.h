// The window side of the IGC exchange: the clock alignment dialog and the
// import of an IGC track into a flight window, the flight window's Google
// Earth and waypoint import commands, the main window's Google Earth and
// contest tool commands, and the start of the contest tool.
#pragma once

#include <cstdint>
#include <string>

#include "flight/QBGlobal.h"
#include "forms/TdlgIgcImport.h"
#include "util/gui/ULangForms.h"

class TMDIFlight;
class wxWindow;

// The alignment of a barogram and an IGC track. The list shows recording
// start, flight start and recording end of both and their differences;
// a click on a row takes its difference, a double click also closes with
// OK. After OK, Correction() is the typed correction in seconds.
class TdlgIgcImport : public llFormT<TdlgIgcImportBase> {
 public:
  TdlgIgcImport(wxWindow *parent, const flDataT &flight, const flDataT &igcFlight);

  // Seconds; 0 unless the dialog was closed with a readable correction.
  std::int32_t Correction() const { return correction_; }

  wxListCtrl *Times() const { return lvwTimes; }
  wxTextCtrl *CorrectionEdit() const { return edCorr; }
  wxButton *OkButton() const { return bnOk; }

  void DoOnTimesClick(long row);
  void DoOnTimesDblClick(long row);
  // OK: reads the correction; a text that does not read is shown as an
  // error and the dialog stays open.
  void DoOnOk();

 private:
  std::int32_t correction_ = 0;
};

// The flight window's import (the main window's Import while it is
// active): replaces the flight's track by the one of an IGC file of the
// same day. True when the flight changed. A file that holds no flight is
// told in a box of the program's language (ParseErrorText).
bool ImportIgcTrack(TMDIFlight &window);

// The flight window's Google Earth command: the flight as KML in a private
// temporary folder, opened with the desktop's program. Nothing without a
// track.
void FlightGoogleEarth(TMDIFlight &window);

// The flight window's waypoint import: a claim file's points become the
// task.
void FlightWaypointImport(TMDIFlight &window);

// The main window's Google Earth command: a chosen IGC file's KML written
// beside it and opened. A file that holds no flight is told in a box of the
// program's language (ParseErrorText).
void IgcFileGoogleEarth();

// The main window's contest tool command: the tool on a chosen IGC file.
void IgcFileOlcTool(wxWindow *parent);

// Starts the contest tool on igcFile and waits for it, parent disabled,
// its windows placed over parent's client area when the tool has run
// before. True when it ended with 0; failures are shown.
bool RunOlcTool(wxWindow *parent, const std::string &igcFile);

// Reads the claim beside every IGC file that is converted from now on.
void RegisterIgcExchange();
