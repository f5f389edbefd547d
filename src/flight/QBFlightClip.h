// What the flight window puts on and takes from the clipboard, without a
// window: the copy of a flight for a selected range, the flight as tab-
// separated text in the user's units, and the joining of a pasted barogram
// to the flight it continues.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "flight/QBGlobal.h"

// A copy of `f` (arrays shared) whose flSTime and flTime describe the range
// between samples a and b; without a range, or with both ends on one
// sample, the whole recording.
std::unique_ptr<flDataT> RangeCopy(const flDataT &f, bool hasRange, std::int32_t a, std::int32_t b);

// The flight as text: a header line, then one line per sample (time of day,
// altitude, climb, speed, temperature, longitude and latitude, the extra
// channels of kind 1 to 3), tab-separated, CR LF after each line, in the
// process-wide units and locale.
std::string FlightText(flDataT &f);

// Why a barogram cannot be joined.
enum joinResultET {
  jrJoined,
  jrNotContinued,  // another flight, recording or interval, or not within 300 s of the end
  jrTooLarge,      // the joined flight would pass 65,535 samples or marks
};
// Whether `pasted` continues `shown`: the same header number, record mode,
// interval and date, its recording starting less than 300 s before or after
// the end of the shown recording.
bool ContinuesFlight(const flDataT &shown, const flDataT &pasted);
// Appends `pasted` to `shown`: durations add, extremes combine, samples,
// track and extra channels (by list position) follow the shown ones, a join
// mark stands on the last shown sample and the pasted marks follow at their
// samples' new indexes. Anything but jrJoined leaves `shown` unchanged.
joinResultET JoinFlight(flDataT &shown, const flDataT &pasted);
