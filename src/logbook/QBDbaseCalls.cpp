#include "logbook/QBDbaseCalls.h"

#include <array>
#include <utility>

namespace {

std::array<dbRecordCallsT, kRecordKindCount> &Calls() {
  static std::array<dbRecordCallsT, kRecordKindCount> calls;
  return calls;
}

std::function<bool(std::string_view)> &TrackTest() {
  static std::function<bool(std::string_view)> test;
  return test;
}

int OpenWindow(dbRecordKindET kind, int &number, int mode) {
  const dbRecordCallsT &c = RecordCalls(kind);
  if (!c.open) return -1;
  c.open(number, mode);
  return 0;
}

bool Remove(dbRecordKindET kind, int number) {
  const dbRecordCallsT &c = RecordCalls(kind);
  return c.remove ? c.remove(number) : false;
}

}  // namespace

void SetRecordCalls(dbRecordKindET kind, dbRecordCallsT calls) {
  Calls()[static_cast<size_t>(kind)] = std::move(calls);
}

const dbRecordCallsT &RecordCalls(dbRecordKindET kind) { return Calls()[static_cast<size_t>(kind)]; }

int OpenFlightWindow(int &flightNr, int mode) { return OpenWindow(dbRecordKindET::rkFlightEC, flightNr, mode); }

bool DeleteFlight(int flightNr) { return Remove(dbRecordKindET::rkFlightEC, flightNr); }

int OpenPolarWindow(int &polarNr, int mode) { return OpenWindow(dbRecordKindET::rkPolarEC, polarNr, mode); }

bool DeletePolar(int polarNr) { return Remove(dbRecordKindET::rkPolarEC, polarNr); }

bool HasTrackData(std::string_view head) { return TrackTest() ? TrackTest()(head) : false; }

void SetHasTrackData(std::function<bool(std::string_view)> test) { TrackTest() = std::move(test); }
