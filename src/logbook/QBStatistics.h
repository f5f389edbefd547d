// The statistics of the flight list without the window: count, totals,
// averages and maxima of flight time, distance, altitude difference and
// altitude gain over the rows of the current filter, and the texts of the
// statistics grid under the list.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/DbField.h"

// A total of the statistics left the 32-bit range the log book's numbers
// are held in.
class EStatOverflow : public std::overflow_error {
 public:
  using std::overflow_error::overflow_error;
};

// One measure of the flights (seconds or metres): total, average, maximum.
struct flStatMeasureT {
  std::int32_t total = 0;
  std::int32_t average = 0;
  std::int32_t maximum = 0;
};

struct flStatisticsT {
  int count = 0;
  flStatMeasureT time;   // FLTIME, seconds
  flStatMeasureT dist;   // FLDIST, metres
  flStatMeasureT adiff;  // FLADIFF, metres
  flStatMeasureT again;  // FLAGAIN, metres
};

// sum / count rounded to the nearest integer, halves to even; 0 for a
// count of 0 or less. 5/2 -> 2, 7/2 -> 4, -5/2 -> -2.
std::int64_t DivRoundEven(std::int64_t sum, std::int64_t count);

// Walks every row of `flights` (a list holding FLTIME, FLDIST, FLADIFF and
// FLAGAIN; a null value counts 0) and sums them up; maxima start at 0. The
// list's position is put back and attached lists do not follow the walk.
// Throws EStatOverflow when a total leaves the 32-bit range, and
// db::EDatabaseError when a field is missing.
flStatisticsT ComputeFlightStatistics(db::DataSet &flights);

// The texts of the grid: 4 rows of 6 cells. Row 0 holds the labels (texts
// 2180, 2184, 2189, 2190, 2186 without "&"), rows 1 to 3 start with texts
// 2031, 2032, 2033: the count and the totals (time as "%.1f h"), the
// averages and the maxima (times as "h:mm:ss", distances and altitudes in
// the user's units with their labels; 0 gives an empty cell).
std::vector<std::vector<std::string>> StatisticsGridTexts(const flStatisticsT &s);

// The flight list's filter label, on the statistics and on the printed
// list: text 2008 without "&", ": " and the filter's display text, or text
// 2004 without "&" when the filter is empty ("Filter: all").
std::string FlightFilterLabel(const std::string &filterDisplayText);
