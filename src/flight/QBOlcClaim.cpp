/*
 * Turns a claim file's one-line form address into task points. ClaimValues splits it into
 * key/value pairs, and ClaimDegrees reads each degree, minute and decimal triple. ReadClaimPoints
 * builds up to five points from keys w0 to w4. MatchClaimPoints checks that the track passes them
 * in order within kClaimMatchKm, and ApplyClaimPoints places them between take-off and landing
 * before SetTaskTimes runs. ReadClaimFile drives these steps, staying quiet when the file is
 * missing and throwing when it cannot be read.
 */
#include "flight/QBOlcClaim.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <charconv>
#include <cerrno>
#include <map>
#include <optional>

#include "flight/QBFlightAnalysis.h"
#include "flight/QBIgcLib.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UInputFile.h"
#include "util/UUserDialogs.h"

namespace {

// "key=value" pairs of the claim line: "&" and "?" part them, "%3A" is ":"
// and "+" a blank, as the form's address encodes them. Only whole keys are
// kept, so "w1bh" never answers for "w11bh".
std::map<std::string, std::string> ClaimValues(std::string_view text) {
  // Only "%3A" is decoded; other percent escapes stay as written. Treating '\r' as a separator
  // keeps a CRLF ending off the last value.
  std::string s;
  s.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&' || c == '?' || c == '\r') {
      s += '\n';
    } else if (c == '+') {
      s += ' ';
    } else if (c == '%' && i + 2 < text.size() && text[i + 1] == '3' && (text[i + 2] == 'A' || text[i + 2] == 'a')) {
      s += ':';
      i += 2;
    } else {
      s += c;
    }
  }
  std::map<std::string, std::string> values;
  std::size_t pos = 0;
  // Segments without '=' are dropped; the value keeps everything after the first '='; emplace
  // keeps the first of duplicate keys.
  while (pos <= s.size()) {
    std::size_t end = s.find('\n', pos);
    if (end == std::string::npos) end = s.size();
    const std::string line = s.substr(pos, end - pos);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) values.emplace(line.substr(0, eq), line.substr(eq + 1));
    pos = end + 1;
  }
  return values;
}

// An empty string fails, so a missing required part refuses the coordinate.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Degrees, whole minutes and their decimals ("47", "18", "227") as decimal
// degrees; none when a part is not a number or lies outside its range.
std::optional<double> ClaimDegrees(const std::string &deg, const std::string &min, const std::string &dec,
                                   int maxDeg) {
  // The decimals are optional, but degrees and minutes are required. For example, "47", "18",
  // "227" read as 18.227 minutes, giving 47 + 18.227/60 ≈ 47.3038.
  if (!AllDigits(deg) || !AllDigits(min) || (!dec.empty() && !AllDigits(dec))) return std::nullopt;
  int d = 0;
  if (std::from_chars(deg.data(), deg.data() + deg.size(), d).ec != std::errc()) return std::nullopt;
  double m = 0;
  const std::string minutes = min + "." + (dec.empty() ? "0" : dec);
  if (std::from_chars(minutes.data(), minutes.data() + minutes.size(), m).ec != std::errc()) return std::nullopt;
  // Minutes of 60 or more are refused, and so is a total over maxDeg: for latitude "90","00"
  // passes but "90","01" fails.
  if (m >= 60) return std::nullopt;
  const double v = d + m / 60;
  if (v > maxDeg) return std::nullopt;
  return v;
}

}  // namespace

std::vector<flWPRecT> ReadClaimPoints(std::string_view text) {
  const auto values = ClaimValues(text);
  // A missing key yields an empty string, which the checks below refuse.
  auto value = [&](int i, const char *suffix) {
    auto it = values.find("w" + std::to_string(i) + suffix);
    return it == values.end() ? std::string() : it->second;
  };
  std::vector<flWPRecT> points;
  // Reads at most w0 to w4 and stops at the first point without a latitude hemisphere; any bad
  // coordinate empties the whole list.
  for (int i = 0; i <= 4; ++i) {
    const std::string bh = value(i, "bh");
    if (bh.empty()) break;
    const std::string lh = value(i, "lh");
    const auto lat = ClaimDegrees(value(i, "bg"), value(i, "bm"), value(i, "bmd"), 90);
    const auto lon = ClaimDegrees(value(i, "lg"), value(i, "lm"), value(i, "lmd"), 180);
    // Only the first character of each hemisphere value is checked.
    const bool hemispheres = (bh[0] == 'N' || bh[0] == 'S') && !lh.empty() && (lh[0] == 'E' || lh[0] == 'W');
    if (!lat || !lon || !hemispheres) return {};
    flWPRecT p{};
    p.wpKind = wkTurnpointEC;
    p.wpLat = bh[0] == 'N' ? *lat : -*lat;
    p.wpLon = lh[0] == 'E' ? *lon : -*lon;
    points.push_back(p);
  }
  // A single claimed point stays a start; a goal exists only when there are two or more.
  if (!points.empty()) {
    points.front().wpKind = wkStartEC;
    if (points.size() > 1) points.back().wpKind = wkGoalEC;
  }
  return points;
}

std::size_t MatchClaimPoints(const flDataT &flight, const std::vector<flWPRecT> &points) {
  std::size_t p = 0;
  const auto track = flight.Track();
  // The longitude difference uses remainder, so points across ±180 compare correctly: 179.9
  // against -179.9 gives 359.8, read as 0.2 degrees.
  auto near = [&](const flTrackRecT &fix, const flWPRecT &pt) {
    // A degree of latitude is at least 110.5 km, one of longitude at least
    // 111.3 km x cos(latitude) less 1 %: a fix that is farther on either
    // axis alone skips the geodesic.
    const double dLat = std::fabs(fix.trLat - pt.wpLat) * 110.5;
    const double dLon = std::fabs(std::remainder(fix.trLon - pt.wpLon, 360.0)) * 110.0 *
                        std::cos(std::max(std::fabs(fix.trLat), std::fabs(pt.wpLat)) * M_PI / 180);
    if (dLat > kClaimMatchKm * 1.01 || dLon > kClaimMatchKm * 1.01) return false;
    return PointDistance(fix.trLon, fix.trLat, pt.wpLon, pt.wpLat) <= kClaimMatchKm;
  };
  // Greedy and in order: each fix may advance past several points, positionless fixes are skipped,
  // and the walk stops once all points are met.
  for (const flTrackRecT &fix : track) {
    if (p >= points.size()) break;
    if (fix.trLon == 0 && fix.trLat == 0) continue;
    while (p < points.size() && near(fix, points[p])) ++p;
  }
  return p;
}

claimResultET ApplyClaimPoints(flDataT &flight, const std::vector<flWPRecT> &points) {
  // Both checks come before any write, so a refused claim leaves the flight as it was.
  const std::size_t n = points.size();
  if (n == 0) return claimResultET::crNoPointsEC;
  if (MatchClaimPoints(flight, points) < n) return claimResultET::crNotFoundEC;
  const std::uint16_t had = flight.WPCnt();
  const flWPRecT landing = had > 0 ? flight.WP()[had - 1] : flWPRecT{};
  // The task becomes take-off, the n claimed points and landing: three claimed points give five
  // task points.
  flight.SetWPCnt(static_cast<std::uint16_t>(n + 2));
  auto wp = flight.WP();
  if (had > 0) wp[n + 1] = landing;
  // A take-off or landing with wpPlNr below 1 takes the first or last claimed point's data, with
  // its kind reset to take-off or landing.
  if (wp[0].wpPlNr < 1) {
    wp[0] = points.front();
    wp[0].wpKind = wkTakeoffEC;
  }
  if (wp[n + 1].wpPlNr < 1) {
    wp[n + 1] = points.back();
    wp[n + 1].wpKind = wkLandingEC;
  }
  for (std::size_t i = 0; i < n; ++i) wp[i + 1] = points[i];
  SetTaskTimes(flight);
  return claimResultET::crReplacedEC;
}

bool ReadClaimFile(flDataT &flight, const std::filesystem::path &claimFile) {
  InputFileCT in(claimFile.string());
  // A missing file is a quiet false; any other failure to read the text within kMaxClaimFileBytes
  // throws, naming the file and the reason.
  if (!in.IsOpen() && in.Error() == ENOENT) return false;
  const std::optional<std::string> text = in.ReadAll(kMaxClaimFileBytes);
  if (!text) {
    EIgcError e(claimFile.string(), FileReadReason(in.Error()));
    e.SetShownReason(e.Reason());
    throw e;
  }
  // Only crNotFoundEC warns; a claim with no readable points returns false silently.
  const claimResultET r = ApplyClaimPoints(flight, ReadClaimPoints(*text));
  if (r == claimResultET::crNotFoundEC)
    UserDialogs().MessageBox(GetLangStr(4068), GetLangStr(4062), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC);
  return r == claimResultET::crReplacedEC;
}
