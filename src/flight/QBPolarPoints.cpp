/*
 * Writes and reads the tab-separated point text, takes polar points from a flight's samples, and
 * carries out the point editor's row operations. Both readers first collect every candidate point
 * and only then let ChooseSequencePoints pick indices by the filter's sequence rule, so the rule
 * always sees the whole sequence before anything is appended to `points`. The editor works on its
 * own copy with rows counted from 1. Its row methods clamp or ignore rows outside 1..size, and
 * DiffersFrom compares the copy with the original to tell whether anything changed.
 */
#include "flight/QBPolarPoints.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/QBCnvLib.h"
#include "flight/QBPolarFilter.h"
#include "flight/QBPolarModel.h"

std::string WritePolarPointsText(const paValListT &points) {
  std::string out = "Vair\tVsink\tOff\t\r\n";
  for (const paValT &p : points)
    out += PolarSpeedText(p) + "\t" + PolarSinkText(p) + "\t" + (p.Active ? "0" : "1") + "\r\n";
  return out;
}

namespace {

// Every tab starts a new field: "a\t\tb" gives three fields with an empty middle one, and the
// header's trailing tab gives an empty last field.
std::vector<std::string> SplitTabs(const std::string &line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A decimal number with "." or the locale's separator: "-1.25", "36,00".
bool IsNumber(std::string_view s, bool integer) {
  // The sign is optional and at most one separator is allowed (none when `integer`), so "1.2.3"
  // and "1.5" for an integer are rejected.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool digits = false, sep = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9')
      digits = true;
    else if (!integer && !sep && (c == '.' || c == GetCnvLocale().DecimalSeparator))
      sep = true;
    else
      return false;
  }
  // At least one digit is required, so a lone "-" or "." fails while "5." and ".5" pass.
  return digits;
}

}  // namespace

polarImportT ReadPolarPointsText(std::string_view text, const std::string &fileName, const polarFilterT &filter,
                                 paValListT &points, const std::function<bool()> &confirm) {
  // The first non-empty line is always taken as the header; only the lines after it are read as
  // data.
  polarImportT result;
  int colV = -1, colS = -1, colOff = -1;
  bool header = false;
  paValListT candidates;
  std::vector<int> marks;
  std::size_t pos = 0;
  int lineNr = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    // A line is cut at 2047 characters before anything else, and `raw` is kept unchanged for the
    // error message.
    std::string_view raw = text.substr(pos, std::min<std::size_t>(end - pos, 2047));
    pos = end + 1;
    ++lineNr;
    std::string line;
    for (char c : raw)
      if (c != ' ' && c != '\r' && c != '\n') line.push_back(c);
    if (line.empty()) continue;
    const std::vector<std::string> fields = SplitTabs(line);
    if (!header) {
      // Only the first three fields are searched, so a "Vair" in the fourth column gives
      // piNoHeaderEC.
      for (int i = 0; i < 3 && i < static_cast<int>(fields.size()); ++i) {
        if (colV < 0 && EqualNoCase(fields[i], "Vair")) colV = i;
        if (colS < 0 && EqualNoCase(fields[i], "Vsink")) colS = i;
        if (colOff < 0 && EqualNoCase(fields[i], "Off")) colOff = i;
      }
      if (colV < 0 || colS < 0) {
        result.Status = polarImportT::piNoHeaderEC;
        return result;
      }
      if (confirm && !confirm()) {
        result.Status = polarImportT::piStoppedEC;
        return result;
      }
      header = true;
      continue;
    }
    // A column the line lacks yields an empty string, which IsNumber rejects, so a short line is a
    // bad line.
    auto field = [&](int col) { return col >= 0 && col < static_cast<int>(fields.size()) ? fields[col] : std::string(); };
    // Without an Off column the field is "0", making every point active.
    const std::string fv = field(colV), fs = field(colS), fo = colOff >= 0 ? field(colOff) : "0";
    // Off must be an integer: "1.0" ends the import as a bad line.
    if (!IsNumber(fv, false) || !IsNumber(fs, false) || !IsNumber(fo, true)) {
      result.Status = polarImportT::piBadLineEC;
      std::string shown(raw);
      while (!shown.empty() && (shown.back() == '\r' || shown.back() == '\n')) shown.pop_back();
      result.Message = fileName + ", line " + std::to_string(lineNr) + ": \"" + shown + "\"";
      // The loop is left with break rather than return, so the lines read before still pass
      // through the filter below.
      break;
    }
    ++result.DataLines;
    candidates.emplace_back(true, StrToSpeed(fv) / 3.6, StrToVario(fs) * 0.1);
    // `marks` runs parallel to `candidates`, so each index the filter returns finds its own Off
    // value; any non-zero value, such as 2 or -1, switches the point off.
    marks.push_back(std::atoi(fo.c_str()));
  }
  for (std::size_t i : ChooseSequencePoints(candidates, filter)) {
    paValT p = candidates[i];
    p.Active = marks[i] == 0;
    points.push_back(p);
  }
  return result;
}

int ChoosePolarPointsFromFlight(const flDataT &flight, const polarFilterT &filter, paValListT &points) {
  if (flight.RecMode() != rmAltiSpeedEC && flight.RecMode() != rmVarioSpeedEC) return 5007;
  const auto speed = flight.Speed();
  const auto vario = flight.Vario();
  const long long count =
      std::min<long long>({static_cast<long long>(flight.ValCnt()), static_cast<long long>(speed.size()),
                           static_cast<long long>(vario.size())});
  // A RecInt of zero or less would divide by zero in the sample arithmetic below.
  if (flight.RecInt <= 0 || count <= 0) return 5008;
  // Take-off and landing samples, kept inside the recorded samples.
  const long long first = std::clamp<long long>((flight.flSTime - flight.flRStart) / flight.RecInt, 0, count - 1);
  // The landing sample is the flight time in intervals after take-off, clamped the same way.
  const long long last = std::clamp<long long>(first + flight.flTime / flight.RecInt, 0, count - 1);
  paValListT candidates;
  for (long long i = first; i <= last; ++i) {
    const auto at = static_cast<std::size_t>(i);
    candidates.emplace_back(true, speed[at] / 3.6, vario[at] * 0.1);
  }
  paValListT taken;
  for (std::size_t i : ChooseSequencePoints(candidates, filter)) taken.push_back(candidates[i]);
  // With four or fewer points `points` stays unchanged.
  if (taken.size() <= 4) return 5008;
  points.insert(points.end(), taken.begin(), taken.end());
  return 0;
}

// ---- point editor list -------------------------------------------------------------------

polarPointEditT::polarPointEditT(const paValListT &points) {
  // Only Active, V and S are copied.
  for (const paValT &p : points) points_.emplace_back(p.Active, p.V, p.S);
}

void polarPointEditT::SetSpeedText(std::size_t row, std::string_view text) {
  if (row < 1 || row > points_.size()) return;
  paValT &p = points_[row - 1];
  // An unchanged display text is not parsed again, so the stored value keeps the precision the
  // two-decimal text lacks.
  if (text == PolarSpeedText(p)) return;
  SetPolarSpeedText(p, text);
  p.V = std::abs(p.V);
}

void polarPointEditT::SetSinkText(std::size_t row, std::string_view text) {
  if (row < 1 || row > points_.size()) return;
  paValT &p = points_[row - 1];
  if (text == PolarSinkText(p)) return;
  SetPolarSinkText(p, text);
  p.S = -std::abs(p.S);
}

void polarPointEditT::ToggleRows(std::size_t top, std::size_t bottom) {
  // Rows start at max(top, 1), and a bottom beyond the list is cut at the last row.
  for (std::size_t r = std::max<std::size_t>(top, 1); r <= bottom && r <= points_.size(); ++r)
    points_[r - 1].Active = !points_[r - 1].Active;
}

bool polarPointEditT::InsertBefore(std::size_t row) {
  if (row < 1) return false;
  // A row past the end, such as 10 in a list of 3, appends.
  const std::size_t at = std::min(row - 1, points_.size());
  points_.insert(points_.begin() + static_cast<std::ptrdiff_t>(at), paValT(true, 0, 0));
  return true;
}

void polarPointEditT::DeleteRows(std::size_t top, std::size_t bottom) {
  top = std::max<std::size_t>(top, 1);
  bottom = std::min(bottom, points_.size());
  // After clamping, an empty range such as top 3, bottom 2 deletes nothing.
  if (top > bottom) return;
  points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(top - 1), points_.begin() + static_cast<std::ptrdiff_t>(bottom));
}

void polarPointEditT::ResetFilter() {
  for (paValT &p : points_) p.Active = true;
}

bool polarPointEditT::DiffersFrom(const paValListT &o) const {
  if (o.size() != points_.size()) return true;
  for (std::size_t i = 0; i < o.size(); ++i)
    if (o[i].V != points_[i].V || o[i].S != points_[i].S || o[i].Active != points_[i].Active) return true;
  return false;
}

std::array<std::string, 6> polarPointEditT::RowTexts(std::size_t row) const {
  // A row outside 1..size gives six empty strings.
  if (row < 1 || row > points_.size()) return {};
  const paValT &p = points_[row - 1];
  return {std::to_string(row), PolarSpeedText(p), PolarSinkText(p), PolarHorizontalSpeedText(p), PolarRatioText(p),
          p.Active ? " " : "X"};
}
