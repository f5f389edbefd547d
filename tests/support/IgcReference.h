// An independent reading of an IGC log's B records, for tests that check
// the program's flight against where the pilot was: a few lines of its own
// that share nothing with the program's reader, the WGS84 geodesic of the
// geodesy library itself, and straight lines between fixes.
#pragma once

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/IgcLines.h"

namespace qbtest {

struct RefFixT {
  long t = 0;               // s after the first fix
  double lat = 0, lon = 0;  // degrees, negative south and west
  int baro = 0, gps = 0;    // pressure and GPS altitude, m (a fix without GPS: the GPS altitude before it)
};

struct RefLogT {
  long firstUtc = 0;    // UTC s of the first fix
  long utcOffset = 0;   // s, from the time zone header
  bool baro = false;    // the pressure altitude varies
  std::vector<RefFixT> fixes;
};

// WGS84 distance in km.
inline double RefDistKm(double lat1, double lon1, double lat2, double lon2) {
  double m = 0;
  GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, m);
  return m / 1000;
}

namespace refdetail {

// "2", "+5.50", "-3:30" as seconds.
inline long ZoneSeconds(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const bool west = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  double hours = 0, minutes = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') hours = hours * 10 + (text[i++] - '0');
  if (i < text.size() && text[i] == '.') {
    for (double scale = 0.1; ++i < text.size() && text[i] >= '0' && text[i] <= '9'; scale /= 10) hours += (text[i] - '0') * scale;
  } else if (i < text.size() && text[i] == ':') {
    while (++i < text.size() && text[i] >= '0' && text[i] <= '9') minutes = minutes * 10 + (text[i] - '0');
  }
  const long s = std::lround(hours * 3600 + minutes * 60);
  return west ? -s : s;
}

inline std::optional<long> Digits(std::string_view s, std::size_t pos, std::size_t len) {
  if (pos + len > s.size()) return std::nullopt;
  long v = 0;
  for (char c : s.substr(pos, len)) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace refdetail

// The fixes of a log as a careful reader takes them: B records of at least
// 35 characters whose time and position are all digits and in range, from
// the first one with GPS ("A") on; UTC times continued past midnight; a
// record whose time does not move on (a repeat, a late record) is left out.
inline RefLogT ReadRefLog(std::string_view bytes) {
  RefLogT log;
  long day = 0, prevRaw = -1, prevT = -1;
  for (std::string_view line : IgcLines(bytes)) {
    if (line.starts_with('H') && (line.find("TZN") != line.npos || line.find("TZO") != line.npos) &&
        line.find(':') != line.npos)
      log.utcOffset = refdetail::ZoneSeconds(line.substr(line.find(':') + 1));
    if (line.size() < 35 || line[0] != 'B') continue;
    using refdetail::Digits;
    auto hh = Digits(line, 1, 2), mm = Digits(line, 3, 2), ss = Digits(line, 5, 2);
    auto latD = Digits(line, 7, 2), latM = Digits(line, 9, 5), lonD = Digits(line, 15, 3), lonM = Digits(line, 18, 5);
    if (!hh || !mm || !ss || !latD || !latM || !lonD || !lonM) continue;
    if (*hh > 23 || *mm > 59 || *ss > 59 || *latM >= 60000 || *lonM >= 60000) continue;
    const char ns = line[14], ew = line[23];
    if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) continue;
    double lat = *latD + *latM / 60000.0, lon = *lonD + *lonM / 60000.0;
    if (lat > 90 || lon > 180) continue;
    if (ns == 'S') lat = -lat;
    if (ew == 'W') lon = -lon;
    const bool valid = line[24] == 'A';
    if (log.fixes.empty() && !valid) continue;
    const long raw = *hh * 3600 + *mm * 60 + *ss;
    if (prevRaw >= 0 && prevRaw - raw > 12 * 3600) day += 86400;
    prevRaw = raw;
    const long utc = raw + day;
    if (log.fixes.empty()) log.firstUtc = utc;
    const long t = utc - log.firstUtc;
    if (t <= prevT) continue;
    prevT = t;
    const auto baro = Digits(line, 25, 5), gps = Digits(line, 30, 5);
    const int gpsAlt = valid && gps ? static_cast<int>(*gps) : log.fixes.empty() ? 0 : log.fixes.back().gps;
    log.fixes.push_back({t, lat, lon, baro ? static_cast<int>(*baro) : 0, gpsAlt});
    if (log.fixes.size() > 1 && log.fixes.back().baro != log.fixes.front().baro) log.baro = true;
  }
  // A position that repeats for more than a minute is a receiver that
  // stopped updating, not a pilot who stood still in the air: only its first
  // fix says where he was.
  std::vector<RefFixT> kept;
  for (std::size_t i = 0; i < log.fixes.size();) {
    std::size_t j = i + 1;
    while (j < log.fixes.size() && log.fixes[j].lat == log.fixes[i].lat && log.fixes[j].lon == log.fixes[i].lon) ++j;
    const bool frozen = log.fixes[j - 1].t - log.fixes[i].t > 60;
    kept.insert(kept.end(), log.fixes.begin() + static_cast<std::ptrdiff_t>(i),
                log.fixes.begin() + static_cast<std::ptrdiff_t>(frozen ? i + 1 : j));
    i = j;
  }
  log.fixes.swap(kept);
  return log;
}

// Where the pilot was at t s after the first fix: on the straight line
// between the fixes before and after t (the last fix beyond it), and how far
// apart those two fixes lie.
struct RefPlaceT {
  double lat = 0, lon = 0;
  double spanKm = 0;
};

inline RefPlaceT RefPlaceAt(const RefLogT &log, double t) {
  const auto &f = log.fixes;
  if (f.empty()) return {};
  auto after = std::lower_bound(f.begin(), f.end(), t, [](const RefFixT &x, double v) { return x.t < v; });
  if (after == f.end()) return {f.back().lat, f.back().lon, 0};
  if (after == f.begin() || after->t == t) return {after->lat, after->lon, 0};
  const RefFixT &a = *(after - 1), &b = *after;
  const double w = (t - a.t) / static_cast<double>(b.t - a.t);
  return {a.lat + w * (b.lat - a.lat), a.lon + w * (b.lon - a.lon), RefDistKm(a.lat, a.lon, b.lat, b.lon)};
}

// The flight in a log as the fixes tell it: airborne from the fix before
// the first one that moves faster than 15 km/h from the fix before it or
// lies more than 5 m above or below the first fix (pressure altitude when it
// varies, else GPS), to the last fix that does so against the last fix; the
// length of the way from fix to fix between them.
struct RefFlightT {
  long takeoff = 0, landing = 0;  // s after the first fix
  double fixKm = 0;
};

inline RefFlightT RefFlight(const RefLogT &log) {
  const auto &f = log.fixes;
  RefFlightT r;
  if (f.empty()) return r;
  auto alt = [&](std::size_t i) { return log.baro ? f[i].baro : f[i].gps; };
  auto speed = [&](std::size_t i) {
    return i == 0 ? 0.0 : RefDistKm(f[i - 1].lat, f[i - 1].lon, f[i].lat, f[i].lon) / (f[i].t - f[i - 1].t) * 3600;
  };
  std::size_t to = 0, ld = f.size() - 1;
  for (std::size_t i = 0; i < f.size(); ++i)
    if (speed(i) > 15 || std::abs(alt(i) - alt(0)) > 5) {
      to = i > 0 ? i - 1 : 0;
      break;
    }
  for (std::size_t i = f.size(); i-- > 0;)
    if (speed(i) > 15 || std::abs(alt(i) - alt(f.size() - 1)) > 5) {
      ld = i;
      break;
    }
  r.takeoff = f[to].t;
  r.landing = f[ld].t;
  for (std::size_t i = to + 1; i <= ld; ++i) r.fixKm += RefDistKm(f[i - 1].lat, f[i - 1].lon, f[i].lat, f[i].lon);
  return r;
}

// The lowest and the highest altitude of the fixes from `from` to `to` (s
// after the first fix): the pressure altitude where it varies, else the
// GPS altitude; both 0 without a fix there.
struct RefAltitudesT {
  int lowest = 0, highest = 0;
};

inline RefAltitudesT RefAltitudes(const RefLogT &log, long from, long to) {
  RefAltitudesT r;
  bool any = false;
  for (const RefFixT &f : log.fixes) {
    if (f.t < from || f.t > to) continue;
    const int a = log.baro ? f.baro : f.gps;
    r.lowest = any ? std::min(r.lowest, a) : a;
    r.highest = any ? std::max(r.highest, a) : a;
    any = true;
  }
  return r;
}

// The way from `from` to `to` (s after the first fix) read at every
// `interval` s from the first fix, straight between fixes: what samples on
// that grid can show at the least where they cut the corners of the fixes.
inline double RefGridKm(const RefLogT &log, long from, long to, int interval) {
  double km = 0;
  std::optional<RefPlaceT> last;
  for (long t = (from + interval - 1) / interval * interval; t <= to; t += interval) {
    const RefPlaceT p = RefPlaceAt(log, static_cast<double>(t));
    if (last) km += RefDistKm(last->lat, last->lon, p.lat, p.lon);
    last = p;
  }
  return km;
}

// The length of the course a declared task of the C records sets for a task
// over three turnpoints: from its first point over the next three to its
// last, points at 0/0 (lines the declaration leaves open) left out; 0 for a
// log without one.
inline double RefDeclaredCourseKm(std::string_view bytes) {
  std::vector<std::pair<double, double>> points;
  for (std::size_t at = 0; (at = bytes.find("\nC", at)) != std::string_view::npos; ++at) {
    const std::string_view line = bytes.substr(at + 1, 18);
    using refdetail::Digits;
    auto latD = Digits(line, 1, 2), latM = Digits(line, 3, 5), lonD = Digits(line, 9, 3), lonM = Digits(line, 12, 5);
    if (line.size() < 18 || (line[8] != 'N' && line[8] != 'S') || !latD || !latM || !lonD || !lonM) continue;
    const double lat = *latD + *latM / 60000.0, lon = *lonD + *lonM / 60000.0;
    if (lat != 0 || lon != 0) points.emplace_back(line[8] == 'N' ? lat : -lat, line[17] == 'E' ? lon : -lon);
  }
  if (points.size() < 5) return 0;
  double km = 0;
  for (std::size_t i : {1u, 2u, 3u}) km += RefDistKm(points[i - 1].first, points[i - 1].second, points[i].first, points[i].second);
  return km + RefDistKm(points[3].first, points[3].second, points.back().first, points.back().second);
}

}  // namespace qbtest
