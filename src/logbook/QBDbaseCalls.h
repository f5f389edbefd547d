// The calls the database window makes into the windows and dialogs that own
// each kind of record: open, add and delete a flight, a place, a country, a
// pilot, a glider or a polar, and the test of a flight's recorded data for a
// GPS track. Their units register them here when they start; until then a
// call is not there, and the database window keeps the command disabled.
#pragma once

#include <functional>
#include <string_view>

// The kinds of record the database window lists.
enum class dbRecordKindET { rkFlightEC, rkPlaceEC, rkCountryEC, rkPilotEC, rkGliderEC, rkPolarEC };
constexpr int kRecordKindCount = 6;

// One kind's routines.
//  open:   (number, mode) with mode 0 = open the record `number`, 1 = add a
//          new one (number may then be changed to the new record's);
//          true when the log book changed. The flight and polar windows
//          open as windows of their own and store later: they give false.
//  remove: (number) deletes the record after asking the user; true when
//          the log book changed.
struct dbRecordCallsT {
  std::function<bool(int &number, int mode)> open;
  std::function<bool(int number)> remove;
};

// Registers (or, with empty routines, withdraws) the routines of a kind.
void SetRecordCalls(dbRecordKindET kind, dbRecordCallsT calls);
// The routines of a kind; empty functions when none are registered.
const dbRecordCallsT &RecordCalls(dbRecordKindET kind);

// The flight window's routines as the database window and the download
// list call them: a new flight window for flight `flightNr` (mode 0), a
// new flight (mode 1) or the flight selected in the download list (mode
// 2); result 0. Nothing happens, and the result is -1, while no flight window
// is registered.
int OpenFlightWindow(int &flightNr, int mode);
// Deletes flight `flightNr` after asking; false while none is registered.
bool DeleteFlight(int flightNr);
// The polar window's routines, likewise.
int OpenPolarWindow(int &polarNr, int mode);
bool DeletePolar(int polarNr);

// True when the first bytes of a flight's recorded data (at least 12) say
// that GPS track records follow its samples and marks. Registered by the
// flight window's unit; false while none is registered.
bool HasTrackData(std::string_view head);
void SetHasTrackData(std::function<bool(std::string_view head)> test);
