// The values of the flight window's data page as texts in the user's units,
// the window's caption, and the edited texts read back into the flight.
// Reading back never stores what does not read: a text that is no number,
// no date or no time leaves the flight's value as it was, and the caller
// shows the old text again.
#pragma once

#include <string>
#include <string_view>

#include "flight/QBGlobal.h"

// The texts of the page's value edits. Values with their unit, empty for 0.
struct flPageTextsT {
  std::string num;     // running number
  std::string date;    // short date format
  std::string sTime;   // take-off, "h:mm:ss"
  std::string lTime;   // landing, with the day mark past midnight; empty without start or duration
  std::string time;    // duration
  std::string vMax;    // largest climb of the stored and the computed value
  std::string vMin;    // largest sink likewise
  std::string aDiff;   // take-off minus landing altitude
  std::string aMax;    // highest altitude of the stored and the computed value
  std::string aRaise;  // highest altitude above the take-off, not below 0
  std::string aGain;   // altitude gain
  std::string dist;    // distance
  std::string speed;   // average speed over the duration; empty without one
  std::string aCorr;   // offset and drift per minute; empty without samples
  std::string factor;  // task factor, two decimals
  std::string points;  // distance in km times the factor, two decimals
};

flPageTextsT FlightPageTexts(const flDataT &flight);

// Text 4001 with the flight's number, date and recording start: the
// caption of a flight window. An empty part is left out with the text that
// joins it ("Flight 1 of 14.12.26" without a recording start).
std::string FlightCaption(const std::string &num, const std::string &date, const std::string &recordStart);
std::string FlightCaption(const flDataT &flight);

// The page's edits whose text is read back.
enum class flPageEditET { peNumEC, peDateEC, peSTimeEC, peTimeEC, peVMaxEC, peVMinEC, peAMaxEC, peFactorEC };

// Reads `text` into the flight's value of `edit`: the running number; the
// date in the short date format; the take-off time and the duration
// (leniently, "1.30" is 1:30:00; empty does not read; a duration does not
// read either when the landing would come at or before a waypoint between
// take-off and landing, the landing waypoint being the duration after the
// take-off waypoint); largest climb and
// sink in the user's climb unit (the sink stored negative); the highest
// altitude in the user's altitude unit (its absolute value); the factor as
// a decimal number (percent = x 100, rounded). False, with the flight
// unchanged, when the text does not read.
bool ReadPageEdit(flPageEditET edit, std::string_view text, flDataT &flight);

// A new take-off time: the whole recording moves with it (flRStart by the
// same difference).
void ShiftStartTime(flDataT &flight, std::int32_t startTime);
