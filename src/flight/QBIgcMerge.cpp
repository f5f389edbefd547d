/*
 * Merges an IGC track into a flight in two halves. PrepareIgcMerge parses the IGC text, refuses it
 * through IgcMergeRefusal, converts it at the flight's interval and asks the pilot for a clock
 * correction. IgcImportRows fills the rows that question shows, and ReadCorrection reads the typed
 * answer. MergeIgcFlight then rewrites the flight's positions, speeds and task points.
 * MergeIgcTrack chains the two halves, and only the second one writes to the flight, after every
 * refusal or cancel has passed. All times are seconds, and TimeText shows them modulo one day.
 */
#include "flight/QBIgcMerge.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/QBCnvLib.h"
#include "flight/QBIgcLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"

namespace {

// Wraps any value into 0..86399 first, so a negative time still prints as a time of day: -60 gives
// 86340, which prints as "23:59:00".
std::string TimeText(std::int64_t secs) {
  secs %= 86400;
  if (secs < 0) secs += 86400;
  const int s = static_cast<int>(secs);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d", s / 3600, s % 3600 / 60, s % 60);
  return buf;
}

}  // namespace

// Widens to 64 bits before negating, so INT32_MIN does not overflow; -3725 gives "-1:02:05".
std::string SignedTimeText(std::int32_t seconds) {
  const std::int64_t v = seconds;
  return (v < 0 ? "-" : "+") + TimeText(v < 0 ? -v : v);
}

// The rows are recording start, flight start and recording end; for example, a flight start of
// 36000 against an IGC start of 35880 gives Diff 120, shown as "+0:02:00".
std::array<igcTimeRowT, 3> IgcImportRows(const flDataT &flight, const flDataT &igc) {
  const std::int32_t fl[3] = {flight.flRStart, flight.flSTime, flight.flRStart + flight.flRTime};
  const std::int32_t ig[3] = {igc.flRStart, igc.flSTime, igc.flRStart + igc.flRTime};
  std::array<igcTimeRowT, 3> rows;
  for (int r = 0; r < 3; ++r) {
    rows[r].Diff = fl[r] - ig[r];
    rows[r].Texts = {GetLangStr(1427 + r), TimeText(fl[r]), TimeText(ig[r]), SignedTimeText(rows[r].Diff)};
  }
  return rows;
}

std::optional<std::int32_t> ReadCorrection(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  int sign = 1;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  // An empty text, or a sign alone, is refused rather than read as 0.
  if (text.empty()) return std::nullopt;
  // Only digits and the separators "h:mm:ss" uses; anything else is a typo
  // that must not silently become 0.
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != ':') return std::nullopt;
  // A lone number counts as minutes, two parts as h:mm and three as h:mm:ss: "90" and "1:30" both
  // give 5400.
  int parts[3] = {0, 0, 0};
  int n = 0;
  std::size_t pos = 0;
  while (true) {
    const std::size_t colon = text.find(':', pos);
    const std::string_view part = text.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
    // Refuses empty parts ("1::2", ":5", "5:"), a fourth part before it could overrun parts, and
    // parts over six digits, which keeps atoi well inside int.
    if (part.empty() || part.size() > 6 || n == 3) return std::nullopt;
    parts[n++] = std::atoi(std::string(part).c_str());
    if (colon == std::string_view::npos) break;
    pos = colon + 1;
  }
  std::int64_t secs = 0;
  if (n == 1) secs = parts[0] * 60LL;
  if (n == 2) secs = parts[0] * 3600LL + parts[1] * 60LL;
  if (n == 3) secs = parts[0] * 3600LL + parts[1] * 60LL + parts[2];
  // The last part must be at most 59, and with three parts the minutes too; the hours are limited
  // only by the seven-day cap below, which also keeps the int32 cast exact.
  if (n >= 2 && (parts[n - 1] > 59 || (n == 3 && parts[1] > 59))) return std::nullopt;
  if (secs > 7 * 86400) return std::nullopt;
  return static_cast<std::int32_t>(sign * secs);
}

// The checks run in order and return the first reason; dates are compared exactly as stored.
std::string IgcMergeRefusal(const flDataT &flight, const flDirRecT &header) {
  if (header.drDate != flight.flDate) return "the IGC file is of " + header.drDate + ", the flight of " + flight.flDate;
  if (header.drDuration < 1) return "the IGC file holds no track";
  if (flight.RecInt <= 0) return "the flight has no recording interval";
  return {};
}

void MergeIgcFlight(flDataT &flight, const flDataT &igc, std::int32_t correction) {
  // Moves an IGC fix time onto the flight's sample clock: with an IGC start of 35000, a flight
  // start of 35100 and correction 0, offset is -100, so a fix at 160 lands at t = 60.
  const std::int64_t offset = static_cast<std::int64_t>(igc.flRStart) + correction - flight.flRStart;
  // Flights that already record speed keep their own speeds; only their positions are replaced.
  const bool ownSpeed = flight.RecMode() == rmAltiSpeedEC || flight.RecMode() == rmVarioSpeedEC;
  const auto igcTrack = igc.Track();
  const auto igcSpeed = igc.Speed();
  auto track = flight.Track();
  auto speed = flight.Speed();
  const std::int64_t count = igc.ValCnt();
  // j only moves forward because t grows with i, so the walk is linear in both sample counts.
  std::int64_t j = 0;
  for (std::int32_t i = 0; i < flight.ValCnt(); ++i) {
    const std::int64_t t = static_cast<std::int64_t>(flight.RecInt) * i;
    // The last fix at or before t; the first one before the IGC begins.
    while (j + 1 < count && igcTrack[static_cast<std::size_t>(j + 1)].trTime + offset <= t) ++j;
    flTrackRecT rec{};
    std::int16_t v = 0;
    // With an empty IGC, every sample gets a zeroed record and speed 0.
    if (count > 0) {
      const auto &fix = igcTrack[static_cast<std::size_t>(j)];
      // The whole fix is copied; its time is then replaced by the sample time, so the track stays
      // on the flight's grid.
      rec = fix;
      // Held positions before and after the IGC have no speed.
      const bool inside = igcTrack[0].trTime + offset <= t &&
                          t <= igcTrack[static_cast<std::size_t>(count - 1)].trTime + offset;
      if (inside) v = igcSpeed[static_cast<std::size_t>(j)];
    }
    rec.trTime = static_cast<std::int32_t>(t);
    track[static_cast<std::size_t>(i)] = rec;
    if (!ownSpeed) speed[static_cast<std::size_t>(i)] = v;
  }
  // An altitude-only flight now carries speeds, so its record mode and data types must say so.
  if (flight.RecMode() == rmAltiEC) flight.SetRecMode(rmAltiSpeedEC);
  flight.DataTypes.Include(dtTrackEC);

  // Without IGC task points, the task is left as it was; the track merge above still stands.
  if (igc.WPCnt() == 0) return;
  const auto igcWp = igc.WP();
  // The task needs at least a take-off and a landing; igcPoint yields a zeroed point past the end
  // of the IGC list.
  const std::size_t n = std::max<std::size_t>(2, igcWp.size());
  auto igcPoint = [&](std::size_t k) { return k < igcWp.size() ? igcWp[k] : flWPRecT{}; };
  // A flight with fewer than two points is padded: a take-off only when it had none, and a landing
  // at flTime.
  if (flight.WPCnt() < 2) {
    const std::uint16_t had = flight.WPCnt();
    flight.SetWPCnt(2);
    if (had < 1) flight.WP()[0].wpKind = wkTakeoffEC;
    flight.WP()[1].wpKind = wkLandingEC;
    flight.WP()[1].wpTime = flight.flTime;
  }
  {
    flWPRecT &first = flight.WP()[0];
    // A take-off without a place (0/0) takes the first IGC point's position and keeps its own
    // time.
    if (first.wpLon == 0 && first.wpLat == 0) {
      first.wpLon = igcPoint(0).wpLon;
      first.wpLat = igcPoint(0).wpLat;
    }
  }
  // The landing is saved before the count changes, because the last index moves from WPCnt-1 to
  // n-1.
  const flWPRecT landing = flight.WP()[flight.WPCnt() - 1];
  flight.SetWPCnt(static_cast<std::uint16_t>(n));
  auto wp = flight.WP();
  wp[n - 1] = landing;
  if (wp[n - 1].wpLon == 0 && wp[n - 1].wpLat == 0) {
    wp[n - 1].wpLon = igcPoint(n - 1).wpLon;
    wp[n - 1].wpLat = igcPoint(n - 1).wpLat;
  }
  // The IGC counts its task times from its own take-off, the flight from
  // its own start time. They stay between the take-off and the landing and
  // in order, as the stored task needs.
  const std::int64_t takeoffs = static_cast<std::int64_t>(igc.flSTime) + correction - flight.flSTime;
  // Worked example: an IGC take-off of 36000, a correction of 60 and a flight take-off of 36100
  // give takeoffs = -40, so an IGC point at 900 becomes 860, then is clamped between the previous
  // point and the landing.
  const std::int64_t lo = std::max(0, wp[0].wpTime);
  const std::int64_t hi = std::max<std::int64_t>(lo, wp[n - 1].wpTime);
  std::int64_t prev = lo;
  for (std::size_t k = 1; k + 1 < n; ++k) {
    wp[k] = igcPoint(k);
    std::int64_t t = static_cast<std::int64_t>(wp[k].wpTime) + takeoffs;
    t = std::clamp(t, prev, hi);
    wp[k].wpTime = static_cast<std::int32_t>(t);
    prev = t;
  }
  // The task number follows the IGC, since the inner points now are its points.
  flight.flTaNr = igc.flTaNr;
}

std::optional<igcMergeT> PrepareIgcMerge(const flDataT &flight, std::string_view igcText,
                                         const std::string &fileName, const AskCorrectionT &askCorrection) {
  // RequireFix runs before the refusal check, so a text without a usable fix throws before any box
  // is shown.
  IgcDataCT igc(igcText);
  igc.FileName = fileName;
  igc.RequireFix();
  if (!IgcMergeRefusal(flight, igc.Header).empty()) {
    UserDialogs().MessageBox(GetLangStr(1431), GetLangStr(1405), MsgIconET::miErrorEC, MsgButtonsET::mbOkEC);
    return std::nullopt;
  }
  // Forces the converted IGC to an altitude-and-speed record at the flight's interval, clamped to
  // 1..255 to fit the byte field, so FillFlData produces speeds on the flight's sample spacing.
  igc.Header.drRecMode = rmAltiSpeedEC;
  igc.Header.drRecInt = static_cast<std::uint8_t>(std::clamp(flight.RecInt, 1, 255));
  igcMergeT merge;
  merge.Igc = std::make_unique<flDataT>();
  igc.FillFlData(*merge.Igc);
  // Without a callback, nothing is asked and no merge follows.
  if (!askCorrection) return std::nullopt;
  const std::optional<std::int32_t> correction = askCorrection(flight, *merge.Igc);
  if (!correction) return std::nullopt;
  merge.Correction = *correction;
  return merge;
}

bool MergeIgcTrack(flDataT &flight, std::string_view igcText, const std::string &fileName,
                   const AskCorrectionT &askCorrection) {
  // Parse errors thrown by PrepareIgcMerge propagate; false means refused or cancelled.
  const std::optional<igcMergeT> merge = PrepareIgcMerge(flight, igcText, fileName, askCorrection);
  if (!merge) return false;
  MergeIgcFlight(flight, *merge->Igc, merge->Correction);
  return true;
}
