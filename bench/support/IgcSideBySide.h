// The shared IGC logs and copies of them spoiled the ways loggers and
// receivers spoil them in the field, each kind at three places of the
// flight, and the spoiled logs of the tests' shared table (tests/support/
// IgcSpoil.h), for the programs that print what each reader makes of them
// (bench/igc_side_by_side.cpp for the log book, bench/contest_igc_side_by_
// side.cpp for the contest tool). Run on two builds, their lines show every
// difference the readers of the two builds make. Plain C++ and header only,
// on the text alone: both programs place the spoils alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/IgcSpoil.h"

namespace qbbench::sbs {

struct LogT {
  std::string name;  // the file name
  std::string text;
};

// The IGC logs of `folder` (.igc and .IGC), by name.
inline std::vector<LogT> Logs(const std::filesystem::path &folder) {
  std::vector<LogT> logs;
  if (!std::filesystem::is_directory(folder)) return logs;
  for (const auto &e : std::filesystem::directory_iterator(folder)) {
    const std::string ext = e.path().extension().string();
    if (ext != ".igc" && ext != ".IGC") continue;
    std::ifstream in(e.path(), std::ios::binary);
    logs.push_back({e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  std::sort(logs.begin(), logs.end(), [](const LogT &a, const LogT &b) { return a.name < b.name; });
  return logs;
}

namespace detail {

// The lines of a text without their ends (CR LF, LF or CR).
inline std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

inline std::string Join(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines) text += l + "\r\n";
  return text;
}

inline bool Digits(const std::string &s, std::size_t from, std::size_t count) {
  if (s.size() < from + count) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// A B record whose time, position and altitudes are digits.
inline bool IsFix(const std::string &l) {
  return l.size() >= 35 && l[0] == 'B' && Digits(l, 1, 13) && Digits(l, 15, 8) && (l[14] == 'N' || l[14] == 'S') &&
         (l[23] == 'E' || l[23] == 'W') && Digits(l, 25, 10);
}

inline long Number(const std::string &l, std::size_t from, std::size_t count) { return std::stol(l.substr(from, count)); }
inline long Utc(const std::string &l) { return Number(l, 1, 2) * 3600 + Number(l, 3, 2) * 60 + Number(l, 5, 2); }
// Thousandths of a minute, negative south and west.
inline long Lat(const std::string &l) { return (l[14] == 'S' ? -1 : 1) * (Number(l, 7, 2) * 60000 + Number(l, 9, 5)); }
inline long Lon(const std::string &l) { return (l[23] == 'W' ? -1 : 1) * (Number(l, 15, 3) * 60000 + Number(l, 18, 5)); }

inline std::string AtTime(std::string l, long utc) {
  utc = (utc % 86400 + 86400) % 86400;
  char text[8];
  std::snprintf(text, sizeof text, "%02ld%02ld%02ld", utc / 3600, utc / 60 % 60, utc % 60);
  return l.replace(1, 6, text);
}

inline std::string AtPlace(std::string l, long lat, long lon) {
  lat = std::clamp(lat, -90L * 60000, 90L * 60000);
  lon = std::clamp(lon, -180L * 60000, 180L * 60000);
  char text[16];
  std::snprintf(text, sizeof text, "%02ld%05ld%c", std::labs(lat) / 60000, std::labs(lat) % 60000, lat < 0 ? 'S' : 'N');
  l.replace(7, 8, text);
  std::snprintf(text, sizeof text, "%03ld%05ld%c", std::labs(lon) / 60000, std::labs(lon) % 60000, lon < 0 ? 'W' : 'E');
  return l.replace(15, 9, text);
}

constexpr double kRad = 0.017453292519943295;

// The record moved `km` on the bearing `degrees`.
inline std::string MovedBy(const std::string &l, double km, double degrees) {
  const double north = km * std::cos(degrees * kRad) / 0.001852;
  const double east = km * std::sin(degrees * kRad) / 0.001852 / std::cos(Lat(l) / 60000.0 * kRad);
  return AtPlace(l, Lat(l) + std::lround(north), Lon(l) + std::lround(east));
}

inline double Km(long lat1, long lon1, long lat2, long lon2) {
  const double p1 = lat1 / 60000.0 * kRad, p2 = lat2 / 60000.0 * kRad;
  const double s1 = std::sin((p2 - p1) / 2), s2 = std::sin((lon2 - lon1) / 60000.0 * kRad / 2);
  return 2 * 6371.0 * std::asin(std::sqrt(std::min(1.0, s1 * s1 + std::cos(p1) * std::cos(p2) * s2 * s2)));
}

inline std::string WithAltitude(std::string l, bool pressure, long metres) {
  char text[8];
  std::snprintf(text, sizeof text, "%05ld", metres);
  return l.replace(pressure ? 25 : 30, 5, text);
}

// The fixes of a log: line, time continued past midnight.
struct FixT {
  std::size_t line = 0;
  long t = 0;
};

struct ReadT {
  std::vector<std::string> lines;
  std::vector<FixT> fixes;
  bool pressure = false;  // the pressure altitude varies
  std::size_t takeoff = 0, landing = 0;  // fixes: the first and the last that move faster than 15 km/h
};

inline ReadT Read(const std::string &text) {
  ReadT r;
  r.lines = Lines(text);
  long day = 0, before = -1;
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    if (!IsFix(r.lines[i])) continue;
    const long utc = Utc(r.lines[i]);
    if (before >= 0 && before - utc > 12 * 3600) day += 86400;
    before = utc;
    r.fixes.push_back({i, utc + day});
    if (Number(r.lines[i], 25, 5) != Number(r.lines[r.fixes.front().line], 25, 5)) r.pressure = true;
  }
  r.landing = r.fixes.empty() ? 0 : r.fixes.size() - 1;
  bool found = false;
  for (std::size_t k = 1; k < r.fixes.size(); ++k) {
    const std::string &a = r.lines[r.fixes[k - 1].line], &b = r.lines[r.fixes[k].line];
    const long dt = r.fixes[k].t - r.fixes[k - 1].t;
    if (dt <= 0 || Km(Lat(a), Lon(a), Lat(b), Lon(b)) / dt * 3600 <= 15) continue;
    if (!found) r.takeoff = k - 1;
    found = true;
    r.landing = k;
  }
  return r;
}

// The first fix at or after `t`.
inline std::size_t FixAt(const ReadT &r, long t) {
  std::size_t k = 0;
  while (k + 1 < r.fixes.size() && r.fixes[k].t < t) ++k;
  return k;
}

// How many fixes from `from` on span `seconds` (at least one).
inline std::size_t FixesFor(const ReadT &r, std::size_t from, long seconds) {
  std::size_t k = from;
  while (k < r.fixes.size() && r.fixes[k].t < r.fixes[from].t + seconds) ++k;
  return std::max<std::size_t>(1, k - from);
}

// The fix at lines[at] moved to where the way from the fix before and on to
// the fix after both lie between `low` and `high` km/h; the line unchanged
// when none lies near.
inline void StrayAtSpeed(ReadT &r, std::size_t k, double low, double high) {
  if (k == 0 || k + 1 >= r.fixes.size()) return;
  const std::string &a = r.lines[r.fixes[k - 1].line], &c = r.lines[r.fixes[k + 1].line];
  std::string &b = r.lines[r.fixes[k].line];
  const double t1 = static_cast<double>(r.fixes[k].t - r.fixes[k - 1].t), t2 = static_cast<double>(r.fixes[k + 1].t - r.fixes[k].t);
  if (t1 <= 0 || t2 <= 0) return;
  const long lat0 = Lat(b), lon0 = Lon(b);
  for (long d = 1; d <= 400; ++d)
    for (long dLat = -d; dLat <= d; ++dLat)
      for (long dLon : {-d, d}) {
        const long lat = lat0 + dLat, lon = lon0 + dLon;
        const double out = Km(Lat(a), Lon(a), lat, lon) / t1 * 3600, back = Km(lat, lon, Lat(c), Lon(c)) / t2 * 3600;
        if (out >= low && out <= high && back >= low && back <= high) {
          b = AtPlace(b, lat, lon);
          return;
        }
      }
}

}  // namespace detail

struct SpoilT {
  std::string kind;
  std::string place;  // "middle", "2 min after take-off", "last 5 min", or "-" for a spoil of its own place
  std::string text;
};

// The log itself ("none") and every spoil of it.
inline std::vector<SpoilT> Spoils(const std::string &text) {
  using namespace detail;
  std::vector<SpoilT> out{{"none", "-", text}};
  const ReadT whole = Read(text);
  if (whole.fixes.size() < 10) return out;
  const std::size_t n = whole.fixes.size();
  const long start = whole.fixes[whole.takeoff].t, end = whole.fixes[whole.landing].t;
  auto add = [&](const std::string &kind, const std::string &place, const ReadT &r) { out.push_back({kind, place, Join(r.lines)}); };
  auto fix = [&](ReadT &r, std::size_t k) -> std::string & { return r.lines[r.fixes[std::min(k, n - 1)].line]; };

  using Spoil = std::function<void(ReadT &, std::size_t)>;
  const std::vector<std::pair<std::string, Spoil>> placed = {
      {"one record 4 h ahead", [&](ReadT &r, std::size_t k) { fix(r, k) = AtTime(fix(r, k), Utc(fix(r, k)) + 4 * 3600); }},
      {"one record 20 km north", [&](ReadT &r, std::size_t k) { fix(r, k) = MovedBy(fix(r, k), 20, 0); }},
      {"every fix from here 83 m south",
       [&](ReadT &r, std::size_t k) { for (; k < n; ++k) fix(r, k) = AtPlace(fix(r, k), Lat(fix(r, k)) - 45, Lon(fix(r, k))); }},
      {"every fix from here 157 m south",
       [&](ReadT &r, std::size_t k) { for (; k < n; ++k) fix(r, k) = AtPlace(fix(r, k), Lat(fix(r, k)) - 85, Lon(fix(r, k))); }},
      {"clock 60 s back from here", [&](ReadT &r, std::size_t k) { for (; k < n; ++k) fix(r, k) = AtTime(fix(r, k), Utc(fix(r, k)) - 60); }},
      {"one record off and back at 300-300.5 km/h", [&](ReadT &r, std::size_t k) { StrayAtSpeed(r, k, 300.05, 300.45); }},
      {"one record off and back at 300.5-301 km/h", [&](ReadT &r, std::size_t k) { StrayAtSpeed(r, k, 300.55, 300.95); }},
      {"one record missing", [&](ReadT &r, std::size_t k) { fix(r, k) = "LXXX record missing"; }},
      {"altitude 0 for 12 s",
       [&](ReadT &r, std::size_t k) { for (std::size_t m = FixesFor(r, k, 12); m-- > 0;) fix(r, k + m) = WithAltitude(fix(r, k + m), r.pressure, 0); }},
      {"altitude 0 for 60 s",
       [&](ReadT &r, std::size_t k) { for (std::size_t m = FixesFor(r, k, 60); m-- > 0;) fix(r, k + m) = WithAltitude(fix(r, k + m), r.pressure, 0); }},
      {"altitude 0 for 300 s",
       [&](ReadT &r, std::size_t k) { for (std::size_t m = FixesFor(r, k, 300); m-- > 0;) fix(r, k + m) = WithAltitude(fix(r, k + m), r.pressure, 0); }},
      {"240 s moved 20 km on bearing 150",
       [&](ReadT &r, std::size_t k) { for (std::size_t m = FixesFor(r, k, 240); m-- > 0;) fix(r, k + m) = MovedBy(fix(r, k + m), 20, 150); }},
      {"30 s moved 2 km east",
       [&](ReadT &r, std::size_t k) { for (std::size_t m = FixesFor(r, k, 30); m-- > 0;) fix(r, k + m) = MovedBy(fix(r, k + m), 2, 90); }},
  };
  // Departures as a logger under GPS spoofing writes them, for minutes to
  // an hour (longer than 600 fixes of a 1-s log among them), the rest of
  // the log moved for good, and ten minutes of the log's own track from a
  // fifth of it on written again.
  std::vector<std::pair<std::string, Spoil>> longer;
  for (const auto &[seconds, km] : {std::pair{500L, 20.0}, std::pair{599L, 20.0}, std::pair{600L, 20.0},
                                    std::pair{1200L, 50.0}, std::pair{3600L, 50.0}, std::pair{3600L, 100.0}}) {
    const long s = seconds;
    const double by = km;
    longer.push_back({std::to_string(s) + " s moved " + std::to_string(static_cast<int>(by)) + " km on bearing 150",
                      [&fix, s, by](ReadT &r, std::size_t k) {
                        for (std::size_t m = FixesFor(r, k, s); m-- > 0;) fix(r, k + m) = MovedBy(fix(r, k + m), by, 150);
                      }});
  }
  for (const double km : {10.0, 50.0, 100.0})
    longer.push_back({"every fix from here moved " + std::to_string(static_cast<int>(km)) + " km on bearing 150",
                      [&fix, n, km](ReadT &r, std::size_t k) { for (; k < n; ++k) fix(r, k) = MovedBy(fix(r, k), km, 150); }});
  longer.push_back({"600 s of the track from a fifth on written again here", [&](ReadT &r, std::size_t k) {
                      const std::size_t from = FixAt(whole, whole.fixes.front().t + (whole.fixes.back().t - whole.fixes.front().t) / 5);
                      const std::size_t count = FixesFor(whole, k, 600);
                      for (std::size_t m = 0; m < count && from + m < n && k + m < n; ++m)
                        fix(r, k + m) = AtTime(whole.lines[whole.fixes[from + m].line], Utc(fix(r, k + m)));
                    }});
  const std::vector<std::pair<std::string, std::size_t>> places = {
      {"middle", FixAt(whole, (start + end) / 2)},
      {"2 min after take-off", FixAt(whole, start + 120)},
      {"last 5 min", FixAt(whole, std::max(start, end - 300))},
  };
  const std::vector<std::pair<std::string, Spoil>> *lists[] = {&placed, &longer};
  for (const auto *list : lists)
    for (const auto &[kind, spoil] : *list)
      for (const auto &[place, k] : places) {
        ReadT r = whole;
        spoil(r, k);
        add(kind, place, r);
      }

  const std::size_t firstLine = whole.fixes.front().line;
  auto beforeFirst = [&](const std::string &kind, const std::function<std::string(long)> &make) {
    ReadT r = whole;
    std::vector<std::string> extra;
    for (long s = 10; s >= 1; --s) extra.push_back(make(s));
    r.lines.insert(r.lines.begin() + static_cast<std::ptrdiff_t>(firstLine), extra.begin(), extra.end());
    add(kind, "-", r);
  };
  const std::string &first = whole.lines[firstLine];
  beforeFirst("ten fixes at 0/0 first", [&](long s) { return AtPlace(AtTime(first, Utc(first) - s), 0, 0); });
  beforeFirst("ten stale fixes 111 km north first", [&](long s) { return MovedBy(AtTime(first, Utc(first) - s), 111.12, 0); });
  {
    ReadT r = whole;
    const std::size_t from = FixAt(whole, end + 120);
    for (std::size_t m = FixesFor(r, from, 20); m-- > 0;) fix(r, from + m) = WithAltitude(fix(r, from + m), r.pressure, 0);
    add("altitude 0 for 20 s two minutes after the landing", "-", r);
  }
  {
    ReadT r = whole;
    const std::size_t from = FixAt(whole, whole.fixes.back().t - 39);
    for (std::size_t k = from; k < n; ++k) fix(r, k) = WithAltitude(fix(r, k), r.pressure, 0);
    add("altitude 0 for the last 40 s of the log", "-", r);
  }
  {
    ReadT r = whole;
    const std::size_t from = FixAt(whole, start - 15);
    for (std::size_t m = FixesFor(r, from, 12); m-- > 0;) fix(r, from + m) = WithAltitude(fix(r, from + m), r.pressure, 0);
    add("altitude 0 for 12 s before the take-off", "-", r);
  }
  {
    ReadT r = whole;
    fix(r, n - 1) = MovedBy(fix(r, n - 1), 0.02, 90);
    add("last fix 20 m east", "-", r);
  }
  {
    // The last 40 minutes to the landing, and an hour later the relaunch
    // and its first 40 minutes.
    ReadT r = whole;
    std::vector<std::string> lines(whole.lines.begin(), whole.lines.begin() + static_cast<std::ptrdiff_t>(firstLine));
    const std::size_t part = FixesFor(whole, FixAt(whole, whole.fixes.back().t - 2400), 2400);
    for (std::size_t k = n - std::min(part, n); k < n; ++k) lines.push_back(whole.lines[whole.fixes[k].line]);
    const long shift = whole.fixes.back().t + 3600 - whole.fixes.front().t;
    for (std::size_t k = 0; k < std::min(part, n); ++k)
      lines.push_back(AtTime(whole.lines[whole.fixes[k].line], Utc(whole.lines[whole.fixes[k].line]) + shift));
    r.lines = lines;
    add("landed, relaunched an hour later", "-", r);
  }
  {
    // Standing at the take-off two hours before the flight and at the
    // landing two hours after it, wandering a thousandth of a minute once a
    // minute (wandering every second makes thousands of points a metre
    // apart, on which the contest tool's search takes minutes).
    ReadT r = whole;
    const long step = std::max(1L, whole.fixes[1].t - whole.fixes[0].t);
    std::vector<std::string> lines(whole.lines.begin(), whole.lines.begin() + static_cast<std::ptrdiff_t>(firstLine));
    const std::string &last = whole.lines[whole.fixes.back().line];
    for (long s = 7200; s > 0; s -= step)
      lines.push_back(AtPlace(AtTime(first, Utc(first) - s), Lat(first) + s / 60 % 2, Lon(first)));
    for (const FixT &f : whole.fixes) lines.push_back(whole.lines[f.line]);
    for (long s = step; s <= 7200; s += step)
      lines.push_back(AtPlace(AtTime(last, Utc(last) + s), Lat(last) + s / 60 % 2, Lon(last)));
    r.lines = lines;
    add("standing two hours before and after", "-", r);
  }
  // The altitude of every fix from a time of the log on 150 to 300 m higher
  // or lower (a pressure sensor set again in flight), and a first or last
  // fix 25 m higher (a receiver on the ground when the logger is switched
  // on or off).
  const long logStart = whole.fixes.front().t, span = whole.fixes.back().t - logStart;
  for (const auto &[percent, metres] : {std::pair{20L, -300L}, std::pair{25L, 300L}, std::pair{30L, 200L},
                                        std::pair{80L, -150L}, std::pair{90L, 150L}}) {
    ReadT r = whole;
    for (std::size_t k = FixAt(whole, logStart + span * percent / 100); k < n; ++k)
      fix(r, k) = WithAltitude(fix(r, k), r.pressure, Number(fix(r, k), r.pressure ? 25 : 30, 5) + metres);
    add("altitude " + std::string(metres > 0 ? "+" : "") + std::to_string(metres) + " m from " + std::to_string(percent) +
            " % of the time on",
        "-", r);
  }
  for (const bool last : {false, true}) {
    ReadT r = whole;
    std::string &l = fix(r, last ? n - 1 : 0);
    if (Number(l, 25, 5) != 0) l = WithAltitude(l, true, Number(l, 25, 5) + 25);
    l = WithAltitude(l, false, Number(l, 30, 5) + 25);
    add(std::string(last ? "last" : "first") + " fix 25 m higher", "-", r);
  }
  // The receiver's minutes at an end of the log, 500 km off or held at one
  // place 3,000 km off; a departure of 500 km into a step of 10 or 30 km;
  // bursts of records each at its own place on the globe. Each within and
  // beyond the lengths and counts the cleaning looks across (5 minutes,
  // 16 parts).
  std::uint32_t seed = 20240605;
  auto somewhere = [&seed](const std::string &l) {
    auto next = [&seed](std::uint32_t below) {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<long>(seed % below);
    };
    const long lat = next(2 * 89 * 60000) - 89 * 60000;
    return AtPlace(l, lat, next(2 * 180 * 60000) - 180 * 60000);
  };
  // Lasting `seconds` from the first fix to the last.
  for (const long seconds : {45L, 89L, 299L, 300L, 301L, 600L})
    for (const bool last : {false, true}) {
      ReadT r = whole;
      const std::size_t count = last ? n - FixAt(whole, whole.fixes.back().t - seconds) : FixesFor(whole, 0, seconds + 1);
      for (std::size_t m = 0; m < count; ++m) {
        std::string &l = fix(r, last ? n - 1 - m : m);
        l = MovedBy(l, 500, 70);
      }
      add((last ? "last " : "first ") + std::to_string(seconds) + " s moved 500 km", "-", r);
    }
  for (const std::size_t count : {std::size_t{90}, std::size_t{400}})
    for (const bool last : {false, true}) {
      ReadT r = whole;
      const std::string away = MovedBy(fix(r, last ? n - 1 : 0), 3000, 250);
      for (std::size_t m = 0; m < std::min(count, n / 2); ++m) {
        std::string &l = fix(r, last ? n - 1 - m : m);
        l.replace(7, 17, away.substr(7, 17));
      }
      add((last ? "last " : "first ") + std::to_string(count) + " fixes held 3,000 km off", "-", r);
    }
  for (const auto &[seconds, km] : {std::pair{60L, 10.0}, std::pair{60L, 30.0}, std::pair{300L, 10.0}, std::pair{301L, 10.0}})
    for (const auto &[place, k] : {std::pair{std::string("middle"), FixAt(whole, (start + end) / 2)},
                                   std::pair{std::string("2 min after take-off"), FixAt(whole, start + 120)}}) {
      ReadT r = whole;
      const std::size_t count = FixesFor(r, k, seconds + 1);
      for (std::size_t m = 0; m < count && k + m < n; ++m) fix(r, k + m) = MovedBy(fix(r, k + m), 500, 70);
      for (std::size_t m = k + count; m < n; ++m) fix(r, m) = MovedBy(fix(r, m), km, 200);
      add(std::to_string(seconds) + " s moved 500 km, the rest " + std::to_string(static_cast<int>(km)) + " km on", place, r);
    }
  for (const auto &[records, every] : {std::pair{8L, 60L}, std::pair{8L, 30L}, std::pair{20L, 60L}, std::pair{40L, 120L},
                                       std::pair{1L, 2L}}) {
    ReadT r = whole;
    for (std::size_t k = 0; k < n; ++k) {
      const long at = records == 1 ? static_cast<long>(k) : whole.fixes[k].t - whole.fixes.front().t;
      if (at % every >= every / 2 - (records + 1) / 2 && at % every < every / 2 - (records + 1) / 2 + records)
        fix(r, k) = somewhere(fix(r, k));
    }
    add(records == 1 ? std::string("every other record at its own place")
                     : "a burst of " + std::to_string(records) + " records each at its own place every " +
                           std::to_string(every) + " s",
        "-", r);
  }
  return out;
}

// Prints one line for every log of `folder` and every spoil of it: log |
// spoil | place | what `figures` makes of the text; then two for every
// spoiled log of the tests' shared table (tests/support/IgcSpoil.h): "table"
// | its name | "spoiled" or "whole" | the figures of the log as the logger
// wrote it and as it should read. With `which`, only the lines whose first
// three columns ("log | spoil | place") it takes. 1 when the folder holds
// no log.
inline int PrintEach(const std::filesystem::path &folder, const std::function<std::string(const std::string &)> &figures,
                     const std::function<bool(const std::string &)> &which = {}) {
  const std::vector<LogT> logs = Logs(folder);
  if (logs.empty()) {
    std::fprintf(stderr, "no IGC logs in %s\n", folder.string().c_str());
    return 1;
  }
  auto print = [&](const std::string &log, const std::string &kind, const std::string &place, const std::string &text) {
    const std::string key = log + " | " + kind + " | " + place;
    if (which && !which(key)) return;
    std::printf("%s | %s\n", key.c_str(), figures(text).c_str());
    std::fflush(stdout);
  };
  for (const LogT &log : logs)
    for (const SpoilT &spoil : Spoils(log.text)) print(log.name, spoil.kind, spoil.place, spoil.text);
  for (const qbtest::SpoiledIgcT &spoil : qbtest::SpoiledIgcLogs(folder)) {
    print("table", spoil.name, "spoiled", spoil.spoiled);
    print("table", spoil.name, "whole", spoil.whole);
  }
  return 0;
}

}  // namespace qbbench::sbs
