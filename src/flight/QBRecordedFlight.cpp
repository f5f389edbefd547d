/*
 * Keeps one process-wide flight source in a function-local static and forwards each call to it;
 * without a registered source, GetRecordedFlight leaves the flight untouched.
 */
#include "flight/QBRecordedFlight.h"

#include <utility>

namespace {

RecordedFlightSourceT &Source() {
  static RecordedFlightSourceT source;
  return source;
}

}  // namespace

RecordedFlightSourceT SetRecordedFlightSource(RecordedFlightSourceT source) {
  return std::exchange(Source(), std::move(source));
}

bool RecordedFlightAvailable() { return static_cast<bool>(Source()); }

void GetRecordedFlight(flDataT &flight, bool headerOnly) {
  if (Source()) Source()(flight, headerOnly);
}
