// An IGC track merged into a flight recorded without GPS: the IGC file is
// converted at the flight's interval, the pilot aligns the two clocks, and
// positions, speeds and task points go onto the flight's own samples. The
// flight keeps its altitudes, climbs, recording start and sample count.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "flight/QBGlobal.h"

// The three rows of the clock alignment list: recording start, flight
// start, recording end; each with caption (texts 1427 to 1429), the
// flight's time, the IGC flight's time and the difference flight minus IGC.
struct igcTimeRowT {
  std::array<std::string, 4> Texts;
  std::int32_t Diff = 0;  // seconds, flight minus IGC
};
std::array<igcTimeRowT, 3> IgcImportRows(const flDataT &flight, const flDataT &igcFlight);

// A difference as the list and the correction field show it: "+" or "-"
// and "h:mm:ss" of its absolute value modulo one day ("+0:00:00" for 0).
std::string SignedTimeText(std::int32_t seconds);

// Reads a correction as typed: blanks trimmed, an optional leading "+" or
// "-", then "h:mm:ss" (or "h:mm", or minutes). None when the text does not
// read as a time.
std::optional<std::int32_t> ReadCorrection(std::string_view text);

// Why an IGC file is refused: empty when it may be merged, else the reason
// (its date is not the flight's, or it spans less than one second, or the
// flight has no recording interval).
std::string IgcMergeRefusal(const flDataT &flight, const flDirRecT &igcHeader);

// Merges the converted IGC flight into flight with the pilot's clock
// correction (seconds added to the IGC's times). Every sample takes the
// IGC fix at or before its time, the first fix before the IGC begins and
// the last one after it ends. A flight recorded with altitudes only gains
// the IGC's speeds and becomes an altitude-and-speed recording. When the
// IGC flight has task points, the flight's task becomes them, keeping its
// own take-off and landing and their times within them: a point the IGC
// passed t s after its own take-off lies t s + (IGC take-off + correction -
// the flight's take-off) after the flight's.
void MergeIgcFlight(flDataT &flight, const flDataT &igcFlight, std::int32_t correction);

// The pilot's answer to the alignment question: the correction in seconds,
// or none when the dialog was cancelled.
using AskCorrectionT = std::function<std::optional<std::int32_t>(const flDataT &flight, const flDataT &igcFlight)>;

// An IGC file ready to go into a flight: the IGC flight converted at the
// flight's interval, and the pilot's clock correction.
struct igcMergeT {
  std::unique_ptr<flDataT> Igc;
  std::int32_t Correction = 0;
};

// The first half of a merge: reads the text (named fileName, so a claim
// file beside it is read), refuses a file of another day or without a
// track with error box 1431 under caption 1405, converts it at the
// flight's interval and asks the correction. None when refused or
// cancelled. A text that holds no usable fix raises EIgcError, before
// any box.
std::optional<igcMergeT> PrepareIgcMerge(const flDataT &flight, std::string_view igcText,
                                         const std::string &fileName, const AskCorrectionT &askCorrection);

// The whole merge of an IGC text into flight: PrepareIgcMerge, then
// MergeIgcFlight. Returns true when the merge was done; the flight is
// unchanged otherwise.
bool MergeIgcTrack(flDataT &flight, std::string_view igcText, const std::string &fileName,
                   const AskCorrectionT &askCorrection);
