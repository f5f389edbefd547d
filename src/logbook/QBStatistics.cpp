/*
 * Walks a flight dataset to get the count and the totals, averages and maxima of four measures,
 * then turns them into grid texts and a filter label. ComputeFlightStatistics sums in 64 bits and
 * checks each total against the 32-bit range. It uses DivRoundEven for the averages, and WalkScope
 * keeps the walk from disturbing the list's position and its controls. StatisticsGridTexts only
 * formats a finished flStatisticsT.
 */
#include "logbook/QBStatistics.h"

#include <cstdio>
#include <limits>
#include <optional>

#include "app/QBCnvLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"

std::int64_t DivRoundEven(std::int64_t sum, std::int64_t count) {
  if (count <= 0) return 0;
  std::int64_t q = sum / count;
  std::int64_t r = sum % count;  // same sign as sum
  // Twice the remainder's magnitude is compared with count, and an exact half moves away from zero
  // only when q is odd. For -7/2, q=-3 and r=-1, twice equals count and q is odd, so the result is
  // -4. For 5/3, twice=4 > 3 gives 2.
  const std::int64_t twice = 2 * (r < 0 ? -r : r);
  if (twice > count || (twice == count && q % 2 != 0)) q += sum < 0 ? -1 : 1;
  return q;
}

namespace {

struct MeasureSumT {
  const char *field;
  std::int64_t total = 0;
  std::int64_t maximum = 0;
};

// Throws EStatOverflow naming the field when v does not fit in 32 bits.
std::int32_t Checked(std::int64_t v, const char *field) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    throw EStatOverflow(std::string("Arithmetic overflow in the sum of ") + field + ".");
  return static_cast<std::int32_t>(v);
}

// Restores the list's position and its attached lists however the walk ends.
class WalkScope {
 public:
  // Member order matters: quiet_ is built before the bookmark is taken, and the destructor body
  // jumps back before quiet_ is destroyed, so the controls stay disabled during the return.
  explicit WalkScope(db::DataSet &ds) : ds_(ds), quiet_(ds), saved_(ds.GetBookmark()) {}
  ~WalkScope() {
    try {
      if (saved_) ds_.GotoBookmark(*saved_);
    } catch (...) {
      // The position is only a convenience; the walk's own error counts.
    }
  }
  WalkScope(const WalkScope &) = delete;
  WalkScope &operator=(const WalkScope &) = delete;

 private:
  db::DataSet &ds_;
  db::ControlsDisabledScope quiet_;
  std::optional<db::DataSet::Bookmark> saved_;
};

}  // namespace

flStatisticsT ComputeFlightStatistics(db::DataSet &flights) {
  // The field names also serve as labels in the overflow messages, and the fields are looked up
  // once before the walk.
  MeasureSumT sums[4] = {{"FLTIME"}, {"FLDIST"}, {"FLADIFF"}, {"FLAGAIN"}};
  db::Field *fields[4];
  for (int i = 0; i < 4; ++i) fields[i] = &flights.FieldByName(sums[i].field);
  flStatisticsT out;
  std::int64_t count = 0;
  {
    WalkScope walk(flights);
    for (flights.First(); !flights.Eof(); flights.Next()) {
      ++count;
      for (int i = 0; i < 4; ++i) {
        // A null value adds 0 but still counts the row toward the averages.
        const std::int64_t v = fields[i]->IsNull() ? 0 : fields[i]->AsInteger();
        sums[i].total += v;
        // Checked per row: a long walk cannot wrap the 64-bit sum either.
        Checked(sums[i].total, sums[i].field);
        // Maxima start at 0, so a negative value never becomes a maximum.
        if (v > sums[i].maximum) sums[i].maximum = v;
      }
    }
  }
  out.count = static_cast<int>(count);
  flStatMeasureT *measures[4] = {&out.time, &out.dist, &out.adiff, &out.again};
  for (int i = 0; i < 4; ++i) {
    measures[i]->total = Checked(sums[i].total, sums[i].field);
    measures[i]->maximum = Checked(sums[i].maximum, sums[i].field);
    // Averages divide by every row, and a count of 0 gives averages of 0.
    measures[i]->average = static_cast<std::int32_t>(DivRoundEven(sums[i].total, count));
  }
  return out;
}

std::vector<std::vector<std::string>> StatisticsGridTexts(const flStatisticsT &s) {
  auto label = [](int id) { return RemoveChars(GetLangStr(id), "&"); };
  std::vector<std::vector<std::string>> g(4, std::vector<std::string>(6));
  g[0] = {"", label(2180), label(2184), label(2189), label(2190), label(2186)};
  g[1][0] = label(2031);
  g[2][0] = label(2032);
  g[3][0] = label(2033);
  g[1][1] = std::to_string(s.count);
  char hours[48];
  // 5400 seconds give "1.5", and the '.' is then replaced by the locale's decimal separator.
  std::snprintf(hours, sizeof hours, "%.1f", s.time.total / 3600.0);
  std::string h = hours;
  for (char &c : h)
    if (c == '.') c = GetCnvLocale().DecimalSeparator;
  g[1][2] = h + " h";
  auto fill = [&](int row, std::int32_t flStatMeasureT::*member) {
    // Row 1's time cell already holds the hours, so fill writes times only for the averages and
    // the maxima.
    if (row > 1) g[static_cast<size_t>(row)][2] = DayTimeToStr(s.time.*member, true);
    g[static_cast<size_t>(row)][3] = DistToStr(s.dist.*member, true, false);
    g[static_cast<size_t>(row)][4] = AltiToStr(s.adiff.*member, true, false);
    g[static_cast<size_t>(row)][5] = AltiToStr(s.again.*member, true, false);
  };
  // The pointer to member picks totals, averages or maxima for rows 1 to 3.
  fill(1, &flStatMeasureT::total);
  fill(2, &flStatMeasureT::average);
  fill(3, &flStatMeasureT::maximum);
  return g;
}

std::string FlightFilterLabel(const std::string &filterDisplayText) {
  return RemoveChars(GetLangStr(2008), "&") + ": " +
         (filterDisplayText.empty() ? RemoveChars(GetLangStr(2004), "&") : filterDisplayText);
}
