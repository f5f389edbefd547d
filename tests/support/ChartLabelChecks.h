// What a pilot reads off a chart's axes, checked from the drawn texts alone:
// the labels of a track chart's axes or a map's grid in the form the
// positions beside them are written in, to just the digits their step
// needs, evenly apart; the barogram's time labels at round times of day.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "app/QBCnvLib.h"
#include "util/UNumText.h"

namespace qbtest {

// The form of a position text: each run of digits as "9", each letter as
// "A", the rest as it stands ("118.114917°W" gives "9.9°A", "32T 496810"
// gives "9A 9").
inline std::string TextShape(const std::string &text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c)) {
      if (out.empty() || out.back() != '9') out += '9';
    } else {
      out += std::isalpha(c) ? 'A' : text[i];
    }
  }
  return out;
}

// The part of a position's text (PositionToStr) an axis's label writes:
// the longitude or latitude of "lon, lat", the zone, band and easting or
// the northing of a UTM position "32T 496810 5166644".
inline std::string AxisPartOf(const std::string &position, bool east) {
  if (const std::size_t comma = position.find(", "); comma != std::string::npos)
    return east ? position.substr(0, comma) : position.substr(comma + 2);
  const std::size_t last = position.rfind(' ');
  return east ? position.substr(0, last) : position.substr(last + 1);
}

// The value of an axis's label: degrees (read as the program reads a typed
// coordinate), or the plain number of a grid label, or the metres of a UTM
// label.
inline std::optional<double> AxisLabelValue(const std::string &label, bool east) {
  if (label.find("\xC2\xB0") != std::string::npos) return east ? ReadLon(label) : ReadLat(label);
  return ParseFloatDot(label.substr(label.rfind(' ') + 1));
}

// Faults of the labels of one axis as drawn (in order along the axis),
// beside marks whose positions read like `position`; one line each, empty
// when every label is written as the positions are (or with fewer
// decimals), no label stands twice, no label carries a last decimal that
// every label has as 0 (its step needs one digit fewer), and the labels
// stand evenly apart in value (a whole number of steps).
inline std::string AxisLabelFaults(const std::vector<std::string> &labels, bool east, const std::string &position) {
  std::string out;
  const std::string axis = east ? "top axis: " : "right axis: ";
  const std::string mark = TextShape(AxisPartOf(position, east));
  // The mark's form without the decimals of its last number.
  std::string shorter = mark;
  if (const std::size_t point = mark.rfind(".9"); point != std::string::npos) shorter.erase(point, 2);
  std::vector<double> values;
  bool lastDigitZero = true;
  int decimals = -1;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string &l = labels[i];
    const std::string shape = TextShape(l);
    if (shape != mark && shape != shorter)
      out += axis + "\"" + l + "\" is not written as the positions beside it (\"" + AxisPartOf(position, east) + "\")\n";
    if (std::find(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(i), l) != labels.begin() + static_cast<std::ptrdiff_t>(i))
      out += axis + "\"" + l + "\" stands twice\n";
    // The decimals of the last number.
    const std::size_t lastDigit = l.find_last_of("0123456789");
    std::size_t first = lastDigit;
    while (first > 0 && std::isdigit(static_cast<unsigned char>(l[first - 1]))) --first;
    const int d = first > 0 && l[first - 1] == '.' ? static_cast<int>(lastDigit - first + 1) : 0;
    decimals = std::max(decimals, d);
    lastDigitZero = lastDigitZero && d > 0 && l[lastDigit] == '0';
    if (const std::optional<double> v = AxisLabelValue(l, east))
      values.push_back(*v);
    else
      out += axis + "\"" + l + "\" reads as no coordinate\n";
  }
  if (labels.size() >= 2 && decimals > 0 && lastDigitZero)
    out += axis + "every label ends in a 0 (" + labels.front() + " ... " + labels.back() + "): a digit too many\n";
  // Evenly apart: every gap a whole number of the smallest (a label left
  // out where there is no room for it leaves a gap of two).
  double step = 0;
  for (std::size_t i = 1; i < values.size(); ++i)
    if (const double gap = std::fabs(values[i] - values[i - 1]); step == 0 || gap < step) step = gap;
  for (std::size_t i = 1; i < values.size(); ++i) {
    const double steps = std::fabs(values[i] - values[i - 1]) / step;
    if (!(std::fabs(steps - std::round(steps)) < 1e-6) || std::round(steps) < 1)
      out += axis + labels[i - 1] + " to " + labels[i] + " is no whole number of steps\n";
  }
  return out;
}

// Faults of the time labels of a barogram ("12h10"), in order: they stand
// at round times of day, every 1, 2, 5, 10, 15, 20 or 30 minutes or 1, 2,
// 3, 6 or 12 hours, each a whole number of those from midnight; one line
// each, empty when they do. Fewer than two labels tell nothing.
inline std::string TimeLabelFaults(const std::vector<std::string> &labels) {
  std::vector<int> minutes;
  for (const std::string &l : labels) {
    const std::size_t h = l.find('h');
    if (h == std::string::npos || h == 0 || l.size() != h + 3) return "\"" + l + "\" is no time of day\n";
    int m = std::stoi(l.substr(0, h)) * 60 + std::stoi(l.substr(h + 1));
    // Past midnight the times go on.
    while (!minutes.empty() && m <= minutes.back()) m += 24 * 60;
    minutes.push_back(m);
  }
  if (minutes.size() < 2) return {};
  int every = 0;
  for (std::size_t i = 1; i < minutes.size(); ++i) every = std::gcd(every, minutes[i] - minutes[i - 1]);
  static const int kRound[] = {1, 2, 5, 10, 15, 20, 30, 60, 120, 180, 360, 720, 1440};
  std::string out;
  if (std::find(std::begin(kRound), std::end(kRound), every) == std::end(kRound))
    out += "time labels every " + std::to_string(every) + " minutes\n";
  for (std::size_t i = 0; i < minutes.size(); ++i)
    if (every > 0 && minutes[i] % every != 0)
      out += "\"" + labels[i] + "\" is no round time of labels every " + std::to_string(every) + " minutes\n";
  return out;
}

}  // namespace qbtest
