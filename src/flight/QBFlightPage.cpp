/*
 * Turns a flight's fields into the flight page's texts and reads typed edits back into the flight.
 * FlightPageTexts formats every field, showing the larger of the stored and the computed extremes.
 * ReadPageEdit checks each field's text with FirstNumber or TimeReads before converting it, and it
 * changes nothing in the flight when it returns false. ShiftStartTime moves the take-off and the
 * record start by the same amount.
 */
#include "flight/QBFlightPage.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/QBCnvLib.h"
#include "flight/QBFlightTask.h"
#include "platform/langmod/ULangLib.h"
#include "util/UFormatParts.h"
#include "util/UStrLib.h"

namespace {

// The first blank-separated word when it is a decimal number ("2.5",
// "-3", "1,5" with a "," locale); nothing otherwise.
std::optional<double> FirstNumber(std::string_view text, bool whole) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  std::size_t end = at;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
  const std::string_view word = text.substr(at, end - at);
  std::size_t i = 0;
  // One leading sign is allowed.
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) ++i;
  std::size_t digits = 0, seps = 0;
  for (; i < word.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(word[i])))
      ++digits;
    else if (!whole && (word[i] == '.' || word[i] == GetCnvLocale().DecimalSeparator) && seps == 0)
      ++seps;
    else
      return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return StrToDouble(word);
}

// A typed time reads when it holds digits and nothing but the separators
// TimeInputToSecs accepts and the locale's morning and afternoon markers.
bool TimeReads(std::string_view text) {
  std::string t(text);
  const CnvLocaleT &loc = GetCnvLocale();
  for (const std::string &marker : {loc.TimeAMString, loc.TimePMString}) {
    if (marker.empty()) continue;
    // Every occurrence of each marker is removed without regard to case, so "2:30 pm" leaves "2:30
    // ".
    for (std::size_t p; (p = UpperAscii(t).find(UpperAscii(marker))) != std::string::npos;) t.erase(p, marker.size());
  }
  bool digit = false;
  for (char c : t) {
    if (std::isdigit(static_cast<unsigned char>(c)))
      digit = true;
    else if (c != ':' && c != '.' && c != ',' && c != ' ' && c != loc.TimeSeparator)
      return false;
  }
  return digit;
}

std::int32_t Rounded(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// The latest time of the waypoints between take-off and landing; 0 when
// none of them has a time.
std::int32_t LastWaypointTimeBeforeLanding(const flDataT &f) {
  const auto wp = f.WP();
  std::int32_t last = 0;
  // The first and the last entries are left out.
  for (std::size_t i = 1; i + 1 < wp.size(); ++i) last = std::max(last, wp[i].wpTime);
  return last;
}

}  // namespace

flPageTextsT FlightPageTexts(const flDataT &f) {
  flPageTextsT t;
  t.num = IntegerToStr(f.flNum);
  t.date = FlDateToStr(f.flDate);
  t.sTime = DayTimeToStr(f.flSTime, true);
  t.time = DurationToStr(f.flTime, true);
  // A landing time needs both a start time and a duration.
  if (f.flSTime >= 1 && f.flTime >= 1) t.lTime = DayTimeToStrDays(f.flSTime + f.flTime, true);
  // Each extreme shows the larger of the typed and the computed value.
  t.vMax = VarioToStr(std::max(f.flVMax, f.VarioMax), true, false);
  t.vMin = VarioToStr(std::min(f.flVMin, f.VarioMin), true, false);
  t.aDiff = AltiToStr(f.flADiff, true, false);
  t.aMax = AltiToStr(std::max(f.flAMax, f.AltMax), true, false);
  // An altitude below take-off shows as 0.
  t.aRaise = AltiToStr(std::max(f.AltMax - f.TOElev, 0), true, false);
  t.aGain = AltiToStr(f.flAGain, true, false);
  t.dist = DistToStr(f.flDist, true, false);
  // Metres per second become km/h. For example, 36000 m in 7200 s gives 18.
  if (f.flTime >= 1) t.speed = SpeedToStr(f.flDist / 1000.0 / (f.flTime / 3600.0), true, false);
  if (f.ValCnt() > 0 && f.RecInt > 0) t.aCorr = AltiCorrToStr(f.AltOffset, f.AltDrift * 60 / f.RecInt);
  // flTaFact holds hundredths, so 150 shows as 1.50.
  t.factor = FloatToLocalStr(2, f.flTaFact / 100.0);
  t.points = TaskPointsText(f.flDist, f.flTaFact);
  return t;
}

std::string FlightCaption(const std::string &num, const std::string &date, const std::string &recordStart) {
  // A flight without a recording has no start time: no comma after the date.
  return FormatWithoutEmptyParts(GetLangStr(4001), {num, date, recordStart});
}

std::string FlightCaption(const flDataT &f) {
  return FlightCaption(IntegerToStr(f.flNum), FlDateToStr(f.flDate), DayTimeToStr(f.flRStart, true));
}

bool ReadPageEdit(flPageEditET edit, std::string_view text, flDataT &f) {
  switch (edit) {
    case flPageEditET::peNumEC: {
      auto n = FirstNumber(text, true);
      // Values outside the int32 range are refused.
      if (!n || std::abs(*n) > 2147483647.0) return false;
      f.flNum = static_cast<std::int32_t>(*n);
      return true;
    }
    case flPageEditET::peDateEC: {
      std::string date = StrToFlDate(text);
      if (date.empty()) return false;
      f.flDate = date;
      return true;
    }
    case flPageEditET::peSTimeEC: {
      if (!TimeReads(text)) return false;
      f.flSTime = TimeInputToSecs(text);
      return true;
    }
    case flPageEditET::peTimeEC: {
      if (!TimeReads(text)) return false;
      const std::int32_t duration = TimeInputToSecs(text);
      // With intermediate waypoints, landing must come after the last one. For example, with
      // take-off at 0 and the latest waypoint at 3600, a duration of 3600 is refused and 3601 is
      // accepted.
      if (f.WPCnt() > 2 && f.WP().front().wpTime + duration <= LastWaypointTimeBeforeLanding(f)) return false;
      f.flTime = duration;
      return true;
    }
    case flPageEditET::peVMaxEC:
    case flPageEditET::peVMinEC: {
      if (!FirstNumber(text, false)) return false;
      // Only the first word is checked; StrToVario converts the whole text.
      const std::int32_t v = Rounded(StrToVario(text));
      if (edit == flPageEditET::peVMaxEC)
        f.flVMax = v;
      else
        f.flVMin = -std::abs(v);
      return true;
    }
    case flPageEditET::peAMaxEC: {
      if (!FirstNumber(text, true)) return false;
      f.flAMax = std::abs(StrToAlti(text));
      return true;
    }
    case flPageEditET::peFactorEC: {
      auto v = FirstNumber(text, false);
      // The factor in hundredths must fit a 16-bit signed value.
      if (!v || std::abs(*v * 100) > 32767) return false;
      f.flTaFact = TaskFactorPercent(*v);
      return true;
    }
  }
  return false;
}

void ShiftStartTime(flDataT &f, std::int32_t startTime) {
  // Moving both by the same amount keeps flRStart - flSTime, so waypoint times counted from
  // take-off map to the same samples.
  f.flRStart += startTime - f.flSTime;
  f.flSTime = startTime;
}
