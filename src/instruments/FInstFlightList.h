// The list of the flights of one downloaded or opened memory image, without
// its window: what the flight-list window shows (caption, cells, hidden
// columns, the error panel), which commands it offers, and what its
// commands do (open a flight, save the image or a GPS flight's IGC file,
// the question on closing). The window (instruments/gui/FFlRecDlg.h) shows
// it; the download hub (FInstHub.h) makes it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flight/QBGlobal.h"
#include "instruments/FInstTypes.h"

// Columns of the list: number, date, start, highest and lowest altitude,
// best climb and worst sink, duration, record mode, interval, UTC offset.
constexpr int kFlListColumns = 11;

// What the list calls outside the instrument subsystem; the program
// installs them (FInstHub.h: SetFlightListServices).
struct flightListServicesT {
  // Opens a flight window for the selected row (mode 2: from the list); the
  // window reads the flight through GetRecordedFlight.
  std::function<void(int &flightNr, int mode)> openFlightWindow;
  // Runs an outside program with these arguments and waits for it; its
  // exit code.
  std::function<int(const std::vector<std::string> &argv)> runProgram;
  // Starts the contest tool on an IGC file and waits for it; empty while
  // the program has none.
  std::function<bool(const std::string &igcFile)> runOlcTool;
};

// Puts a listed flight's header into flight (date, start, duration, the
// altitude and climb extremes, the instrument's serial, record mode and
// interval), as the list does before the family decodes the samples.
void FillFlightHeader(const flDirRecT &entry, uint16_t serial, flDataT &flight);

class FlightListCT {
 public:
  // Takes the image (and its block) and the file it came from or was saved
  // to; an empty name marks a fresh download.
  FlightListCT(instMemRecT memRec, std::string fileName);

  // Lists the image anew: directory, newest first, cells, hidden columns,
  // error panel, not-stored flag. Errors of a directory reader propagate
  // (the list is then empty).
  void Refresh();

  // "Velmar <type name>: " + text 1509 ("Tormalind " for the second brand,
  // no brand for a plain IGC file).
  const std::string &Caption() const { return caption_; }
  // Flights listed (at most 100).
  int Count() const { return count_; }
  // Entry of row 1..Count().
  const flDirRecT &Entry(int row) const { return dir_[static_cast<std::size_t>(row - 1)]; }
  // The texts of the grid: row 0 the headers, row n entry n (a list without
  // flights: text 1527 in cell (1, 1)).
  const std::vector<std::array<std::string, kFlListColumns>> &Cells() const { return cells_; }
  bool ColumnHidden(int col) const { return hidden_[static_cast<std::size_t>(col)]; }
  // The error panel of a list without flights: shown and its text.
  bool ErrorShown() const { return !errorText_.empty(); }
  const std::string &ErrorText() const { return errorText_; }

  const std::string &FileName() const { return fileName_; }
  const instMemRecT &MemRec() const { return memRec_; }
  // A fresh download with flights that was not saved yet.
  bool NotStored() const { return notStored_; }
  // The commands the window offers: Save, and Preview and Print.
  bool CanSave() const { return notStored_ && count_ > 0; }
  bool CanPrint() const { return count_ > 0; }

  // The selected row (1..Count()); GetRecordedFlight reads it.
  int CurrentRow() const { return currentRow_; }
  void SetCurrentRow(int row) { currentRow_ = row; }

  // Fills flight from the selected row: the header from its entry, and
  // unless headerOnly or the entry has no samples, the samples through the
  // decoder of the image's type. Nothing without a row.
  void FillFlight(flDataT &flight, bool headerOnly) const;

  // Opens the flight of the selected row: for a fresh download a GPS
  // family first fetches it from the instrument (a failure ends here) and
  // the data is saved (StoreData); then the flight window opens.
  void OpenSelected();

  // Saves through the save dialog what the list holds for `row`: the
  // memory image, or a GPS flight's IGC text, which the signer then signs
  // (and the contest tool takes, in automatic contest mode). False when
  // cancelled. A failed write propagates and changes nothing.
  bool StoreData(int row);

  // Whether the list may close: asks whether to save a not-stored download
  // (Yes saves row 1 and closes only when that worked).
  bool CloseQuery();

 private:
  const instMemRecT &ImageOf(int row) const;
  std::string ProposedName(int row, int &filterIndex) const;
  void SignAndScore(const std::string &file);

  instMemRecT memRec_;
  std::string fileName_;
  bool notStored_ = false;
  int count_ = 0;
  int currentRow_ = 1;
  flDirListT dir_{};
  std::string caption_;
  std::vector<std::array<std::string, kFlListColumns>> cells_;
  std::array<bool, kFlListColumns> hidden_{};
  std::string errorText_;
  // A GPS flight fetched from the instrument for one row: its own record,
  // so that the list keeps its image.
  std::optional<std::pair<int, instMemRecT>> fetched_;
};

// The services in use (empty functions until installed).
flightListServicesT &FlightListServices();
