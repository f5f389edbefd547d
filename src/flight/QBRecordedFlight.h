// The flight selected in the download list, as the flight window takes it:
// a routine that fills a flight from the selected row, the header only or
// with its samples, track, marks and task points. The download list
// registers it while it exists; tests register their own.
#pragma once

#include <functional>

#include "flight/QBGlobal.h"

// Fills `flight` from the selected row (headerOnly: date, times, extremes,
// instrument, record mode and interval only). Raises the reader's error
// (EIgcError, EFlDataError, ...) when the row's data cannot be decoded.
using RecordedFlightSourceT = std::function<void(flDataT &flight, bool headerOnly)>;

// Registers the source (empty: none); returns the one registered before.
RecordedFlightSourceT SetRecordedFlightSource(RecordedFlightSourceT source);

// True while a source is registered.
bool RecordedFlightAvailable();

// Fills `flight` through the registered source; does nothing without one.
void GetRecordedFlight(flDataT &flight, bool headerOnly);
