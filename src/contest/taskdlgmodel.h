// The texts that the flight data dialog shows for a result record: pilot,
// flight, result kind, one row per leg with its running total, and the
// distance, factor and points of the shown result.
#pragma once
#include <string>
#include <vector>

#include "contestapp.h"

namespace hm {

// One row of the leg list: "1", "WP1 - WP2 (A)", "58.211", "58.211", "34.2", "12".
struct LegRow {
  std::string number;        // 1-based row number
  std::string label;         // the leg's place in the course, translated
  std::string distance;      // km, three decimals
  std::string total;         // running total after this leg, km, three decimals
  std::string share;         // per cent of the course length, one decimal
  std::string pointNumbers;  // B-record numbers of the leg's points
};

struct TaskDlgTexts {
  std::string pilot;       // first name, blank, name
  std::string date, time, startPlace, resultText;
  std::string distance;    // scored distance, three decimals
  std::string factor;      // two decimals
  std::string points;      // distance times factor, two decimals
  std::vector<LegRow> rows;
};

// The dialog's texts for `record`. Legs of a triangle (result types 0 and 1)
// are labelled "WP1 - WP2 (A)", "WP2 - WP3 (B)", "WP3 - WP1 (C)" and the
// closing gap "Offen (D)", which lowers the running total; any other type is
// a free distance: "Abflugpunkt - WP1", "WP1 - WP2", "WP2 - WP3",
// "WP3 - Endpunkt". The first, second-to-last and last leg are recognised in
// that order, so a result of one leg shows the first-leg label.
TaskDlgTexts TaskDlgTextsOf(const ResultRecord &record);

// The number with `decimals` digits after the point, padded with blanks on the
// left to `width` characters, whatever the process locale: FixedText(1.4, 2, 4)
// = "1.40".
std::string FixedText(double value, int decimals, int width = 0);

}  // namespace hm
