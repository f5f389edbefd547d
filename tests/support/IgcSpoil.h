// Shared IGC logs spoiled the way loggers and receivers spoil their files in
// the field, made from the real logs of the shared samples, for the table
// tests of both programs' readers: each log as the logger wrote it, the log
// as it should read, and which records were spoiled. Header only and plain
// C++: the contest tool's tests link nothing of Quillbar's.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "support/IgcLines.h"

namespace qbtest {

struct SpoiledIgcT {
  std::string name;                  // the log and what was done to it
  std::string whole;                 // the log as it should read
  std::string spoiled;               // the log as the logger wrote it
  std::vector<std::size_t> badLines;  // lines of `spoiled` (0-based) that hold the spoiled records
  int interval = 0;                   // s: the step of the logger, or what the sample maximum needs
  long hidden = 0;                    // s the spoiled records hid of the take-off or landing (times may be off by it)
  // A lasting step of the altitude, which no log without it reads as: `whole`
  // is the spoiled log itself, and the flight's lowest and highest altitude
  // are those its fixes hold between take-off and landing.
  bool altitudeStep = false;
  // The flight is the whole log's in every filter mode (0, 1, 2), not only
  // in the flight window's default.
  bool everyMode = false;
  // The line of `spoiled` (0-based) where another log run into the file
  // begins: neither reader reads from there on. None: one log.
  std::size_t nextLog = static_cast<std::size_t>(-1);
};

namespace spoildetail {

inline std::vector<std::string> Lines(const std::string &text) {
  const std::vector<std::string_view> views = IgcLines(text);
  return std::vector<std::string>(views.begin(), views.end());
}

inline std::string Join(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines) text += l + "\r\n";
  return text;
}

inline bool IsFix(const std::string &line) { return line.size() >= 35 && line[0] == 'B'; }

inline int Two(const std::string &line, std::size_t at) { return (line[at] - '0') * 10 + (line[at + 1] - '0'); }

// UTC seconds of a B record's columns 2-7.
inline long Utc(const std::string &line) { return Two(line, 1) * 3600L + Two(line, 3) * 60 + Two(line, 5); }

// The record with its time set to `utc` (taken modulo one day).
inline std::string AtTime(std::string line, long utc) {
  utc = (utc % 86400 + 86400) % 86400;
  char hhmmss[8];
  std::snprintf(hhmmss, sizeof hhmmss, "%02ld%02ld%02ld", utc / 3600, utc / 60 % 60, utc % 60);
  return line.replace(1, 6, hhmmss);
}

// The record with its latitude moved by `thousandths` of a minute (northern
// latitudes only, as the logs used are).
inline std::string MovedNorth(std::string line, long thousandths) {
  long lat = std::stol(line.substr(7, 2)) * 60000 + std::stol(line.substr(9, 5)) + thousandths;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld%05ld", lat / 60000, lat % 60000);
  return line.replace(7, 7, text);
}

// Thousandths of a minute of a B record's latitude and longitude (northern
// latitudes, eastern or western longitudes, as the logs used are).
inline long LatOf(const std::string &line) { return std::stol(line.substr(7, 2)) * 60000 + std::stol(line.substr(9, 5)); }
inline long LonOf(const std::string &line) { return std::stol(line.substr(15, 3)) * 60000 + std::stol(line.substr(18, 5)); }

// The record put at `lat` and `lon` thousandths of a minute, its
// hemispheres kept.
inline std::string AtPlace(std::string line, long lat, long lon) {
  char text[32];
  std::snprintf(text, sizeof text, "%02ld%05ld", lat / 60000, lat % 60000);
  line.replace(7, 7, text);
  std::snprintf(text, sizeof text, "%03ld%05ld", lon / 60000, lon % 60000);
  return line.replace(15, 8, text);
}

// km/h from one position to the other in one second on a sphere of 6371 km
// (the haversine of the degrees and minutes as written), eastern longitudes.
inline double SphereKmh(long lat1, long lon1, long lat2, long lon2) {
  constexpr double rad = 0.017453292519943295;
  auto deg = [](long t) { return static_cast<double>(t) / 60000.0; };
  const double s1 = std::sin((deg(lat2) - deg(lat1)) * rad / 2), s2 = std::sin((deg(lon2) - deg(lon1)) * rad / 2);
  const double h = s1 * s1 + std::cos(deg(lat1) * rad) * std::cos(deg(lat2) * rad) * s2 * s2;
  return 2 * 6371.0 * std::asin(std::sqrt(std::min(1.0, h))) * 3600;
}

// The fix at lines[at] moved to a position where the way from the fix
// before it and the way on to the fix after it (each one second) both lie
// between `low` and `high` km/h on the sphere; false when none lies within
// 80 thousandths of latitude and 120 of longitude.
inline bool StrayAtSpeed(std::vector<std::string> &lines, std::size_t before, std::size_t at, std::size_t after,
                         double low, double high) {
  const long lat0 = LatOf(lines[before]), lon0 = LonOf(lines[before]);
  const long lat2 = LatOf(lines[after]), lon2 = LonOf(lines[after]);
  for (long dLat = -80; dLat <= 80; ++dLat)
    for (long dLon = -120; dLon <= 120; ++dLon) {
      const long lat = LatOf(lines[at]) + dLat, lon = LonOf(lines[at]) + dLon;
      const double out = SphereKmh(lat0, lon0, lat, lon), back = SphereKmh(lat, lon, lat2, lon2);
      if (out >= low && out <= high && back >= low && back <= high) {
        lines[at] = AtPlace(lines[at], lat, lon);
        return true;
      }
    }
  return false;
}

// The record with its pressure altitude (columns 26-30) or GPS altitude
// (columns 31-35) set to `metres`.
inline std::string WithAltitude(std::string line, bool pressure, long metres) {
  char text[8];
  std::snprintf(text, sizeof text, "%05ld", metres);
  return line.replace(pressure ? 25 : 30, 5, text);
}

// The record moved `km` on the bearing `degrees` (0 north, 90 east),
// thousandths of a minute rounded, in either hemisphere.
inline std::string MovedBy(std::string line, double km, double degrees) {
  constexpr double rad = 0.017453292519943295;
  const long lat = (line[14] == 'S' ? -1 : 1) * LatOf(line), lon = (line[23] == 'W' ? -1 : 1) * LonOf(line);
  const double north = km * std::cos(degrees * rad) / 0.001852;
  const double east = km * std::sin(degrees * rad) / 0.001852 / std::cos(static_cast<double>(lat) / 60000.0 * rad);
  const long newLat = lat + std::lround(north), newLon = lon + std::lround(east);
  line = AtPlace(line, std::labs(newLat), std::labs(newLon));
  line[14] = newLat < 0 ? 'S' : 'N';
  line[23] = newLon < 0 ? 'W' : 'E';
  return line;
}

inline std::vector<std::size_t> FixLines(const std::vector<std::string> &lines) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (IsFix(lines[i])) at.push_back(i);
  return at;
}

inline std::string Read(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace spoildetail

// The spoiled logs made from the shared logs in `folder`; empty when a log
// they are made from is missing.
inline std::vector<SpoiledIgcT> SpoiledIgcLogs(const std::filesystem::path &folder) {
  using namespace spoildetail;
  const std::filesystem::path rclPath = folder / "2024-06-16-XCT-RCL-01.igc";
  const std::filesystem::path rsuPath = folder / "2024-06-05-XCT-RSU-01.igc";
  const std::filesystem::path baroPath = folder / "2003-05-31-0261-0.igc";
  const std::filesystem::path cgpPath = folder / "2008-05-12-CGP-XDFE-01.igc";
  const std::filesystem::path tznPath = folder / "20241007TZN.igc";
  const std::filesystem::path xfhPath = folder / "2024-02-09-XFH-000-01.IGC";
  const std::filesystem::path kvePath = folder / "2008-07-28-XPG-KVE-02.igc";
  const std::filesystem::path ladPath = folder / "lad_lod_extensions.igc";
  for (const auto &p : {rclPath, rsuPath, baroPath, cgpPath, tznPath, xfhPath, kvePath, ladPath})
    if (!std::filesystem::exists(p)) return {};
  const std::string rclText = Read(rclPath);
  const std::vector<std::string> rcl = Lines(rclText);
  const std::vector<std::size_t> rclFixes = FixLines(rcl);
  const std::string &first = rcl[rclFixes.front()];
  const std::string &last = rcl[rclFixes.back()];
  std::vector<SpoiledIgcT> logs;

  // Ten records before the first fix, marked valid ("A"): at 0/0, as some
  // loggers and phone apps write them before their receiver has a
  // position; and at the receiver's last position from another day, 111 km
  // north.
  for (const bool stale : {false, true}) {
    std::vector<std::string> lines(rcl.begin(), rcl.begin() + static_cast<std::ptrdiff_t>(rclFixes.front()));
    SpoiledIgcT log;
    for (long k = 10; k >= 1; --k) {
      std::string fix = AtTime(first, Utc(first) - k);
      fix = stale ? MovedNorth(fix, 60000) : fix.replace(7, 17, "0000000N00000000E");
      log.badLines.push_back(lines.size());
      lines.push_back(fix);
    }
    lines.insert(lines.end(), rcl.begin() + static_cast<std::ptrdiff_t>(rclFixes.front()), rcl.end());
    log.name = stale ? "RCL after ten stale fixes 111 km away" : "RCL after ten fixes at 0/0";
    log.whole = rclText;
    log.spoiled = Join(lines);
    log.interval = 1;
    logs.push_back(std::move(log));
  }

  // One record in the middle whose time jumped 4 hours ahead.
  {
    std::vector<std::string> lines = rcl;
    const std::size_t at = rclFixes[rclFixes.size() / 2];
    lines[at] = AtTime(lines[at], Utc(lines[at]) + 4 * 3600);
    SpoiledIgcT log{"RCL with one record 4 h ahead", rclText, Join(lines), {at}, 1};
    logs.push_back(std::move(log));
  }

  // A stray record an hour into the flight, 20 km north of where the pilot
  // was.
  {
    std::vector<std::string> lines = rcl;
    const std::size_t at = rclFixes[3600];
    lines[at] = MovedNorth(lines[at], 10800);
    logs.push_back({"RCL with one record 20 km off an hour in", rclText, Join(lines), {at}, 1});
  }

  // Every fix from the middle one on moved south, as a receiver does that
  // changes its solution: the step is part of the track, and the landing
  // stays where the pilot landed. 83 m in one second lies just beyond the
  // fastest a fix may be reached, 157 m far beyond it.
  const std::string rsuText = Read(rsuPath);
  const std::vector<std::string> rsu = Lines(rsuText);
  for (const auto &[name, source, thousandths] :
       {std::tuple{"RCL", &rcl, 45L}, std::tuple{"RCL", &rcl, 85L}, std::tuple{"RSU", &rsu, 85L}}) {
    std::vector<std::string> lines = *source;
    const std::vector<std::size_t> fixes = FixLines(lines);
    for (std::size_t k = fixes.size() / 2; k < fixes.size(); ++k) lines[fixes[k]] = MovedNorth(lines[fixes[k]], -thousandths);
    const std::string text = Join(lines);
    logs.push_back({std::string(name) + ", every fix from the middle on " + (thousandths == 45 ? "83" : "157") +
                        " m south",
                    text, text, {}, 1});
  }

  // A clock that steps back 60 s in the middle and runs on: the 60 records
  // that go back in time go, the rest is the flight, with the pilot's
  // minute the clock lost.
  {
    std::vector<std::string> lines = rcl;
    std::vector<std::size_t> bad;
    for (std::size_t k = rclFixes.size() / 2; k < rclFixes.size(); ++k) {
      lines[rclFixes[k]] = AtTime(lines[rclFixes[k]], Utc(lines[rclFixes[k]]) - 60);
      if (k < rclFixes.size() / 2 + 60) bad.push_back(rclFixes[k]);
    }
    std::vector<std::string> whole;
    for (std::size_t li = 0; li < lines.size(); ++li)
      if (!std::binary_search(bad.begin(), bad.end(), li)) whole.push_back(lines[li]);
    logs.push_back({"RCL whose clock steps 60 s back in the middle", Join(whole), Join(lines), bad, 1});
  }

  // One record in the middle put off the track and back, each way a little
  // below and a little above the fastest a fix may be reached (300 km/h,
  // in whole km/h on a sphere of 6371 km): the one stays, the other goes.
  for (const bool beyond : {false, true}) {
    std::vector<std::string> lines = rcl;
    std::size_t k = rclFixes.size() / 2 + 3;
    while (!StrayAtSpeed(lines, rclFixes[k - 1], rclFixes[k], rclFixes[k + 1], beyond ? 300.55 : 300.05,
                         beyond ? 300.95 : 300.45))
      if (++k == rclFixes.size() / 2 + 100) return {};
    SpoiledIgcT log{beyond ? "RCL with one record off and back at 300.5 to 301 km/h"
                           : "RCL with one record off and back at 300 to 300.5 km/h",
                    Join(lines), Join(lines), {}, 1};
    if (beyond) {
      log.whole = rclText;
      log.badLines = {rclFixes[k]};
    }
    logs.push_back(std::move(log));
  }

  // The last 40 minutes of the flight to the landing, and an hour later a
  // relaunch and its first 40 minutes.
  {
    constexpr std::size_t kPart = 2400;
    std::vector<std::string> lines(rcl.begin(), rcl.begin() + static_cast<std::ptrdiff_t>(rclFixes.front()));
    for (std::size_t k = rclFixes.size() - kPart; k < rclFixes.size(); ++k) lines.push_back(rcl[rclFixes[k]]);
    const long shift = Utc(last) + 3600 - Utc(first);
    for (std::size_t k = 0; k < kPart; ++k) lines.push_back(AtTime(rcl[rclFixes[k]], Utc(rcl[rclFixes[k]]) + shift));
    lines.insert(lines.end(), rcl.begin() + static_cast<std::ptrdiff_t>(rclFixes.back()) + 1, rcl.end());
    const std::string text = Join(lines);
    logs.push_back({"RCL landed, relaunched an hour later", text, text, {}, 1});
  }

  // A logger left running from 05:00 to 01:00 UTC: 20 hours at 1 s,
  // standing at the take-off before the flight and at the landing after it
  // (a receiver on the ground wanders by a metre or two).
  {
    std::vector<std::string> lines(rcl.begin(), rcl.begin() + static_cast<std::ptrdiff_t>(rclFixes.front()));
    for (long t = 5 * 3600; t < Utc(first); ++t) lines.push_back(MovedNorth(AtTime(first, t), t % 2));
    for (std::size_t at : rclFixes) lines.push_back(rcl[at]);
    for (long t = Utc(last) + 1; t <= 25 * 3600; ++t) lines.push_back(MovedNorth(AtTime(last, t), t % 2));
    lines.insert(lines.end(), rcl.begin() + static_cast<std::ptrdiff_t>(rclFixes.back()) + 1, rcl.end());
    const std::string text = Join(lines);
    logs.push_back({"RCL in a 20-hour log", text, text, {}, 2});
  }

  // A barometric log at 20 s with one record missing in the flight.
  {
    const std::string baroText = Read(baroPath);
    std::vector<std::string> lines = Lines(baroText);
    const std::vector<std::size_t> fixes = FixLines(lines);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(fixes[fixes.size() / 2]));
    logs.push_back({"2003 at 20 s without one record", baroText, Join(lines), {}, 20});
  }

  // Unspoiled: fixes 10 and 20 s apart.
  {
    const std::string cgpText = Read(cgpPath);
    logs.push_back({"CGP at 10 and 20 s", cgpText, cgpText, {}, 10});
  }

  // ---- One log per file, the validity letter, lines before the log ----

  // Two logs in one file, as `cat` joins them or a logger appends its next
  // flight: the flight is the first log's, nothing of the second is read.
  // The second log begins with its A record, or, its A record and the
  // headers before its date lost, with its date record.
  {
    const std::string baroText = Read(baroPath), cgpText = Read(cgpPath), tznText = Read(tznPath);
    const struct {
      const char *name;
      const std::string *first, *second;
      std::size_t from;  // the first line of the second log that stays
      int interval;
    } pairs[] = {
        {"RSU then RCL in one file", &rsuText, &rclText, 0, 1},
        {"2003 then CGP in one file", &baroText, &cgpText, 0, 20},
        {"RCL then TZN in one file", &rclText, &tznText, 0, 1},
        {"RCL then TZN from its date record in one file", &rclText, &tznText, 7, 1},
    };
    for (const auto &pair : pairs) {
      std::vector<std::string> lines = Lines(*pair.first);
      const std::vector<std::string> second = Lines(*pair.second);
      SpoiledIgcT log{pair.name, *pair.first, {}, {}, pair.interval};
      log.nextLog = lines.size();
      for (std::size_t li = pair.from; li < second.size(); ++li) {
        log.badLines.push_back(lines.size());
        lines.push_back(second[li]);
      }
      log.spoiled = Join(lines);
      logs.push_back(std::move(log));
    }
  }

  // The first fix of CGP with the validity "X": no fix at altitude 0 ten
  // seconds before the first real one, but a broken record.
  {
    const std::string cgpText = Read(cgpPath);
    std::vector<std::string> lines = Lines(cgpText);
    const std::size_t at = FixLines(lines).front();
    std::vector<std::string> whole = lines;
    whole.erase(whole.begin() + static_cast<std::ptrdiff_t>(at));
    lines[at][24] = 'X';
    logs.push_back({"CGP whose first fix has the validity X", Join(whole), Join(lines), {at}, 10});
  }

  // What programs and memories put before a log's first record, and one H
  // record written in lower case: lines the readers pass over.
  for (const auto &[name, lead] :
       {std::pair{"a line of text", std::string("Saved by logger tool 2.1\r\n")},
        std::pair{"a comment line", std::string("# comment\r\n")},
        std::pair{"a date line", std::string("2024-06-16\r\n")},
        std::pair{"512 bytes of 0xFF", std::string(512, '\xFF')}}) {
    // 0xFF bytes end no line: they and the A record are line 0.
    logs.push_back({"RCL with " + std::string(name) + " before its first record", rclText, lead + rclText, {0}, 1});
  }
  {
    std::vector<std::string> lines = rcl;
    std::size_t at = 1;
    while (!lines[at].starts_with("HFPLT")) ++at;
    for (char &c : lines[at]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string text = Join(lines);
    logs.push_back({"RCL with an H record in lower case", text, text, {}, 1});
  }

  // Altitude dropouts, excursions of the receiver and a last fix moved.
  // The records of a stretch changed by `spoil`: from the fix at `from` on,
  // `count` fixes.
  auto spoiled = [](const std::vector<std::string> &source, std::size_t from, std::size_t count, auto spoil) {
    std::vector<std::string> lines = source;
    const std::vector<std::size_t> fixes = FixLines(lines);
    std::vector<std::size_t> at;
    for (std::size_t k = from; k < from + count && k < fixes.size(); ++k) {
      lines[fixes[k]] = spoil(lines[fixes[k]]);
      at.push_back(fixes[k]);
    }
    return std::pair{Join(lines), at};
  };
  // The fix of RCL at UTC `utc`.
  auto rclFix = [&](long utc) {
    std::size_t k = 0;
    while (k < rclFixes.size() && Utc(rcl[rclFixes[k]]) < utc) ++k;
    return k;
  };
  // Pressure altitude 00000 while the fix stays valid, as loggers write it
  // while the sensor has no value: after the landing, to the end of the log,
  // in the flight for 12 s to 5 minutes, from the start of the log to 2 s
  // before the take-off. A dropout is no change of the flight, however long
  // it lasts.
  const auto zero = [](bool pressure) { return [pressure](const std::string &l) { return WithAltitude(l, pressure, 0); }; };
  for (const auto &[what, from, count] :
       {std::tuple{"for 20 s two minutes after the landing", rclFix(15 * 3600 + 47 * 60 + 12), std::size_t{20}},
        std::tuple{"for the last 40 s of the log", rclFixes.size() - 40, std::size_t{40}},
        std::tuple{"for 12 s in the middle of the flight", rclFixes.size() / 2, std::size_t{12}},
        std::tuple{"for 60 s in the middle of the flight", rclFixes.size() / 2, std::size_t{60}},
        std::tuple{"for 300 s in the middle of the flight", rclFixes.size() / 2, std::size_t{300}},
        std::tuple{"for the first 12 s, before the take-off", std::size_t{0}, std::size_t{12}}}) {
    logs.push_back({std::string("RCL with pressure altitude 0 ") + what, rclText,
                    spoiled(rcl, from, count, zero(true)).first, {}, 1});
  }
  logs.push_back({"RSU with pressure altitude 0 for 60 s in the middle of the flight", rsuText,
                  spoiled(rsu, FixLines(rsu).size() / 2, 60, zero(true)).first, {}, 1});
  const std::string xfhText = Read(xfhPath);
  const std::vector<std::string> xfh = Lines(xfhText);
  logs.push_back({"XFH with pressure altitude 0 for 60 s in the middle of the flight", xfhText,
                  spoiled(xfh, FixLines(xfh).size() / 2, 60, zero(true)).first, {}, 1});
  {
    // Three fixes 20 s apart, put on a grid of 10 s: a ramp down and up.
    const std::string cgpText = Read(cgpPath);
    const std::vector<std::string> cgp = Lines(cgpText);
    logs.push_back({"CGP with GPS altitude 0 for three fixes in the middle of the flight", cgpText,
                    spoiled(cgp, FixLines(cgp).size() / 2, 3, zero(false)).first, {}, 10});
  }

  // The receiver off 20 km and back for minutes, 2 km for 30 s: the
  // excursion goes whole.
  for (const auto &[what, from, count, km, bearing] :
       {std::tuple{"12:56:00-12:59:59 moved 20 km on bearing 150", rclFix(12 * 3600 + 56 * 60), std::size_t{240}, 20.0, 150.0},
        std::tuple{"300 fixes from 12:10:24 moved 20 km south", rclFix(12 * 3600 + 10 * 60 + 24), std::size_t{300}, 20.0, 180.0},
        std::tuple{"30 s from 15:45:10 moved 2 km east", rclFix(15 * 3600 + 45 * 60 + 10), std::size_t{30}, 2.0, 90.0}}) {
    // Copies: clang 14 captures no structured binding in a lambda.
    const double by = km, towards = bearing;
    auto [text, at] = spoiled(rcl, from, count, [by, towards](const std::string &l) { return MovedBy(l, by, towards); });
    std::vector<std::string> whole;
    for (std::size_t li = 0; li < rcl.size(); ++li)
      if (!std::binary_search(at.begin(), at.end(), li)) whole.push_back(rcl[li]);
    // 15:45:10 is three seconds before the landing: where in the 30 s the
    // pilot came to rest, no record tells any more.
    logs.push_back({std::string("RCL with ") + what, Join(whole), text, at, 1, count == 30 ? 31L : 0L});
  }

  // The last fix 20 m off, as a receiver on the ground jitters when the
  // logger is switched off: the landing stays where the pilot landed.
  for (const auto &[name, source, text] :
       {std::tuple{"RCL", &rcl, &rclText}, std::tuple{"RSU", &rsu, &rsuText}, std::tuple{"XFH", &xfh, &xfhText}}) {
    const std::size_t last = FixLines(*source).size() - 1;
    logs.push_back({std::string(name) + " whose last fix lies 20 m off", *text,
                    spoiled(*source, last, 1, [](const std::string &l) { return MovedBy(l, 0.02, 90); }).first, {}, 1});
  }

  // ---- Departures of any length, a track pasted in, jumps for good ----

  // The fix at or after `seconds` after fixes[from] (the clock continued
  // past midnight), or the end.
  auto fixAfter = [](const std::vector<std::string> &lines, const std::vector<std::size_t> &fixes, std::size_t from,
                     long seconds) {
    std::size_t k = from;
    while (k < fixes.size() && (Utc(lines[fixes[k]]) - Utc(lines[fixes[from]]) + 86400) % 86400 < seconds) ++k;
    return k;
  };
  // The first fix that moves faster than 15 km/h from the fix before it
  // (the take-off), or the last that does (the landing).
  auto moving = [](const std::vector<std::string> &lines, const std::vector<std::size_t> &fixes, bool last) {
    std::size_t found = 0;
    for (std::size_t k = 1; k < fixes.size(); ++k) {
      const std::string &a = lines[fixes[k - 1]], &b = lines[fixes[k]];
      const long dt = (Utc(b) - Utc(a) + 86400) % 86400;
      if (dt == 0 || SphereKmh(LatOf(a), LonOf(a), LatOf(b), LonOf(b)) / static_cast<double>(dt) <= 15) continue;
      found = k;
      if (!last) break;
    }
    return found;
  };
  // The text of the lines but those given (ascending).
  auto without = [](const std::vector<std::string> &lines, const std::vector<std::size_t> &drop) {
    std::string text;
    std::size_t size = 0;
    for (const std::string &l : lines) size += l.size() + 2;
    text.reserve(size);
    for (std::size_t li = 0, d = 0; li < lines.size(); ++li) {
      if (d < drop.size() && drop[d] == li) {
        ++d;
        continue;
      }
      (text += lines[li]) += "\r\n";
    }
    return text;
  };

  // Every fix of `seconds` from the middle one on moved `km` on the bearing
  // 150, as a logger under GPS spoofing writes them for minutes to an hour:
  // the departure goes whole however long it lasts, the flight on both
  // sides of it stays.
  for (const auto &[name, source, seconds, km] :
       {std::tuple{"RSU", &rsu, 500L, 20.0}, std::tuple{"RSU", &rsu, 3600L, 100.0}, std::tuple{"RCL", &rcl, 1200L, 50.0},
        std::tuple{"RCL", &rcl, 3600L, 100.0}, std::tuple{"XFH", &xfh, 1200L, 50.0}, std::tuple{"XFH", &xfh, 3600L, 50.0}}) {
    std::vector<std::string> lines = *source;
    const std::vector<std::size_t> fixes = FixLines(lines);
    std::vector<std::size_t> bad;
    const std::size_t end = fixAfter(lines, fixes, fixes.size() / 2, seconds);
    for (std::size_t k = fixes.size() / 2; k < end; ++k) {
      lines[fixes[k]] = MovedBy(lines[fixes[k]], km, 150);
      bad.push_back(fixes[k]);
    }
    logs.push_back({std::string(name) + " off " + std::to_string(static_cast<int>(km)) + " km for " +
                        std::to_string(seconds) + " s from the middle",
                    without(*source, bad), without(lines, {}), bad, 1});
  }

  // Ten minutes of RSU's own track from a fifth of the log on written again
  // from the middle on, at the middle's times: a stretch pasted in.
  {
    std::vector<std::string> lines = rsu;
    const std::vector<std::size_t> fixes = FixLines(lines);
    std::vector<std::size_t> bad;
    for (std::size_t k = 0; k < 600; ++k) {
      const std::size_t at = fixes[fixes.size() / 2 + k];
      lines[at] = AtTime(rsu[fixes[fixes.size() / 5 + k]], Utc(rsu[at]));
      bad.push_back(at);
    }
    logs.push_back({"RSU with 600 s of its track from a fifth on written again in the middle", without(rsu, bad),
                    without(lines, {}), bad, 1});
  }

  // Every fix from one on moved for good, as a receiver's solution that
  // jumps and stays: the track never comes back across the jump, and both
  // sides are the flight.
  const std::filesystem::path fwmlPath = folder / "flight_with_middle_landing.igc";
  const std::vector<std::string> fwml = std::filesystem::exists(fwmlPath) ? Lines(Read(fwmlPath)) : std::vector<std::string>{};
  const std::vector<std::size_t> rclFixesOf = FixLines(rcl), xfhFixes = FixLines(xfh);
  const std::size_t rclTakeoff = moving(rcl, rclFixesOf, false), xfhLanding = moving(xfh, xfhFixes, true);
  std::size_t xfhLast5 = xfhLanding;
  while (xfhLast5 > 0 && (Utc(xfh[xfhFixes[xfhLanding]]) - Utc(xfh[xfhFixes[xfhLast5 - 1]]) + 86400) % 86400 <= 300)
    --xfhLast5;
  const std::vector<std::size_t> rsuFixes = FixLines(rsu), fwmlFixes = FixLines(fwml);
  for (const auto &[name, source, sourceFixes, from, km] :
       {std::tuple{"RCL 10 km off for good from the middle", &rcl, &rclFixesOf, rclFixesOf.size() / 2, 10.0},
        std::tuple{"RCL 10 km off for good from two minutes after the take-off", &rcl, &rclFixesOf,
                   fixAfter(rcl, rclFixesOf, rclTakeoff, 120), 10.0},
        std::tuple{"RCL 50 km off for good from a fifth of the log", &rcl, &rclFixesOf, rclFixesOf.size() / 5, 50.0},
        std::tuple{"RSU 50 km off for good from four fifths of the log", &rsu, &rsuFixes, rsuFixes.size() * 4 / 5, 50.0},
        std::tuple{"XFH 50 km off for good from four fifths of the log", &xfh, &xfhFixes, xfhFixes.size() * 4 / 5, 50.0},
        std::tuple{"XFH 50 km off for good for the last five minutes of the flight", &xfh, &xfhFixes, xfhLast5, 50.0},
        std::tuple{"flight_with_middle_landing 100 km off for good from nine tenths of the log", &fwml, &fwmlFixes,
                   fwmlFixes.size() * 9 / 10, 100.0}}) {
    if (source->empty()) continue;
    std::vector<std::string> lines = *source;
    // A record that repeats the time of the one before (flight_with_middle_
    // landing holds one) is no fix of the track.
    std::vector<std::size_t> repeated;
    for (std::size_t k = 1; k < sourceFixes->size(); ++k) {
      const std::size_t at = (*sourceFixes)[k];
      if (Utc(lines[at]) == Utc(lines[(*sourceFixes)[k - 1]])) repeated.push_back(at);
      if (k >= from) lines[at] = MovedBy(lines[at], km, 150);
    }
    if (from == 0) lines[sourceFixes->front()] = MovedBy(lines[sourceFixes->front()], km, 150);
    const std::string text = without(lines, {});
    logs.push_back({name, text, text, repeated, 1});
  }

  // ---- Date records late, again, at midnight; a second log of another day ----

  // The line of a log's date record ("HFDTEDATE:160624,01").
  auto dateLine = [](const std::vector<std::string> &lines) {
    std::size_t at = 0;
    while (at < lines.size() && !lines[at].starts_with("HFDTE")) ++at;
    return at;
  };
  // A logger that writes its date record once its receiver knows the date,
  // after the first fixes, or writes it again (a restart of the receiver):
  // the record is part of the log, which reads whole.
  for (const auto &[name, source, text] : {std::tuple{"RCL", &rcl, &rclText}, std::tuple{"RSU", &rsu, &rsuText}}) {
    std::vector<std::string> late = *source;
    const std::string date = late[dateLine(late)];
    late.erase(late.begin() + static_cast<std::ptrdiff_t>(dateLine(late)));
    late.insert(late.begin() + static_cast<std::ptrdiff_t>(FixLines(late)[4]) + 1, date);
    logs.push_back({std::string(name) + " with its date record after the 5th fix", *text, Join(late), {}, 1});
    std::vector<std::string> again = *source;
    again.insert(again.begin() + static_cast<std::ptrdiff_t>(FixLines(again)[999]) + 1, date);
    logs.push_back({std::string(name) + " with its date record again after 1,000 fixes", *text, Join(again), {}, 1});
  }

  // The date record of the next day after the flight crossed 00:00 UTC:
  // RCL moved to fly across midnight, the record between 23:59:59 and
  // 00:00:00; RSU, which crosses midnight, with the record a minute after
  // it. The times of the fixes go on from the log's: one log.
  {
    std::vector<std::string> lines = rcl;
    const long shift = 86400 - Utc(rcl[rclFixes[rclFixes.size() / 2]]);
    for (std::size_t at : rclFixes) lines[at] = AtTime(lines[at], Utc(lines[at]) + shift);
    const std::string whole = Join(lines);
    std::size_t at = 0;
    while (Utc(lines[rclFixes[at]]) != 0) ++at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(rclFixes[at]), "HFDTEDATE:170624,01");
    logs.push_back({"RCL across midnight with the next day's date record right after it", whole, Join(lines), {}, 1});
  }
  {
    std::vector<std::string> lines = rsu;
    const std::vector<std::size_t> fixes = FixLines(lines);
    std::size_t at = 1;
    while (Utc(lines[fixes[at]]) >= Utc(lines[fixes[at - 1]])) ++at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(fixes[at + 60]), "HFDTEDATE:060624,01");
    logs.push_back({"RSU with the next day's date record a minute after midnight", rsuText, Join(lines), {}, 1});
  }
  // RSU with the next day's date record 10 minutes before midnight UTC, as
  // a logger writes its local date at local midnight: read on that date,
  // the fixes after it would lie a day on, but they go on from the log's.
  {
    std::vector<std::string> lines = rsu;
    const std::vector<std::size_t> fixes = FixLines(lines);
    std::size_t at = 0;
    while (Utc(lines[fixes[at]]) < 23 * 3600 + 50 * 60) ++at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(fixes[at]), "HFDTEDATE:060624,01");
    logs.push_back({"RSU with the next day's date record 10 minutes before midnight", rsuText, Join(lines), {}, 1});
  }

  // Two logs in one file of which the second, a day later, begins with its
  // date record: the next day, but its fixes do not go on from the first
  // log's (11:10 the next day after 15:53), so the first log ends there.
  {
    std::vector<std::string> lines = rcl;
    SpoiledIgcT log{"RCL then RCL of the next day from its date record in one file", rclText, {}, {}, 1};
    log.nextLog = lines.size();
    for (std::size_t li = dateLine(rcl); li < rcl.size(); ++li) {
      log.badLines.push_back(lines.size());
      lines.push_back(li == dateLine(rcl) ? std::string("HFDTEDATE:170624,01") : rcl[li]);
    }
    log.spoiled = Join(lines);
    logs.push_back(std::move(log));
  }

  // Ten fixes without GPS of a log that has no fix yet, then another log:
  // the first log is none, and the file reads as the second.
  {
    const std::string tznText = Read(tznPath);
    const std::vector<std::string> tzn = Lines(tznText);
    const std::string &tznFirst = tzn[FixLines(tzn).front()];
    std::vector<std::string> lines = {"AXXX001 first", "HFDTE061024", "HFPLTPILOT:Otto Zweit"};
    SpoiledIgcT log{"TZN after ten fixes without GPS of a log before it", tznText, {}, {}, 1};
    for (long k = 600; k > 590; --k) {
      log.badLines.push_back(lines.size());
      lines.push_back(AtTime(tznFirst, Utc(tznFirst) - k).replace(24, 1, "V"));
    }
    lines.insert(lines.end(), tzn.begin(), tzn.end());
    log.spoiled = Join(lines);
    logs.push_back(std::move(log));
  }

  // ---- Lasting altitude steps, a first or last fix 25 m higher ----

  // The pressure altitude of every fix from a time of the log on 150 to
  // 300 m higher or lower, as a logger writes it whose pressure sensor was
  // set again in flight: the flight follows the step, though it later
  // climbs or glides back through the level the step left, and neither the
  // highest nor the lowest altitude of the fixes is lost.
  for (const auto &[name, source, percent, metres] :
       {std::tuple{"RSU", &rsu, 30L, 200L}, std::tuple{"RSU", &rsu, 80L, -150L}, std::tuple{"RCL", &rcl, 20L, -300L},
        std::tuple{"RCL", &rcl, 25L, 300L}, std::tuple{"XFH", &xfh, 20L, -300L}, std::tuple{"XFH", &xfh, 90L, 150L}}) {
    const std::vector<std::size_t> fixes = FixLines(*source);
    // UTC continued past midnight: RSU and XFH cross it.
    std::vector<long> times;
    long day = 0;
    for (std::size_t at : fixes) {
      const long utc = Utc((*source)[at]);
      if (!times.empty() && utc + day < times.back() - 12 * 3600) day += 86400;
      times.push_back(utc + day);
    }
    const long from = times.front() + (times.back() - times.front()) * percent / 100;
    const std::size_t k = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), from) - times.begin());
    const long by = metres;
    const std::string text =
        spoiled(*source, k, fixes.size() - k, [by](const std::string &l) {
          return WithAltitude(l, true, std::stol(l.substr(25, 5)) + by);
        }).first;
    SpoiledIgcT log{std::string(name) + " with pressure altitude " + std::to_string(std::labs(metres)) + " m " +
                        (metres > 0 ? "higher" : "lower") + " from " + std::to_string(percent) + " % of its time on",
                    text, text, {}, 1};
    log.altitudeStep = true;
    log.everyMode = true;
    logs.push_back(std::move(log));
  }

  // The first or the last fix 25 m higher, as a receiver on the ground
  // writes it when the logger is switched on or off (the GPS altitude, and
  // the pressure altitude where the logger has one): neither the take-off
  // nor the landing moves, in any filter mode, though the ground speed
  // jitters and the fixes lie farther apart than the samples (KVE: 5 s on a
  // grid of 1 s).
  const std::string tznText = Read(tznPath), kveText = Read(kvePath), ladText = Read(ladPath);
  const std::vector<std::string> tzn = Lines(tznText), kve = Lines(kveText), lad = Lines(ladText);
  const auto higher = [](const std::string &l) {
    const long pressure = std::stol(l.substr(25, 5));
    return WithAltitude(pressure != 0 ? WithAltitude(l, true, pressure + 25) : l, false, std::stol(l.substr(30, 5)) + 25);
  };
  for (const auto &[name, source, text, first] :
       {std::tuple{"TZN", &tzn, &tznText, true}, std::tuple{"TZN", &tzn, &tznText, false},
        std::tuple{"lad_lod_extensions", &lad, &ladText, true}, std::tuple{"lad_lod_extensions", &lad, &ladText, false},
        std::tuple{"KVE", &kve, &kveText, true}, std::tuple{"KVE", &kve, &kveText, false},
        std::tuple{"RCL", &rcl, &rclText, true}, std::tuple{"RCL", &rcl, &rclText, false},
        std::tuple{"RSU", &rsu, &rsuText, false}}) {
    const std::size_t at = first ? 0 : FixLines(*source).size() - 1;
    SpoiledIgcT log{std::string(name) + " whose " + (first ? "first" : "last") + " fix lies 25 m higher", *text,
                    spoiled(*source, at, 1, higher).first, {}, 1};
    log.everyMode = true;
    logs.push_back(std::move(log));
  }

  // ---- A step on the ground, a first fix at 20 s, a dropout before the landing ----

  // TZN's pressure altitude 150 m higher from 90 % of its time on, on the
  // ground after the landing: the flight is the whole log's, in every filter
  // mode.
  {
    const std::vector<std::size_t> fixes = FixLines(tzn);
    const long from = Utc(tzn[fixes.front()]) + (Utc(tzn[fixes.back()]) - Utc(tzn[fixes.front()])) * 90 / 100;
    std::size_t k = 0;
    while (k < fixes.size() && Utc(tzn[fixes[k]]) < from) ++k;
    const std::string text = spoiled(tzn, k, fixes.size() - k, [](const std::string &l) {
                               return WithAltitude(l, true, std::stol(l.substr(25, 5)) + 150);
                             }).first;
    SpoiledIgcT log{"TZN with pressure altitude 150 m higher from 90 % of its time on, after the landing", tznText,
                    text, {}, 1};
    log.everyMode = true;
    logs.push_back(std::move(log));
  }
  // The first fix of a logger at 20 s 25 m higher, before the receiver on
  // the ground wanders by 30 m on its own.
  {
    const std::string baroText = Read(baroPath);
    SpoiledIgcT log{"2003 whose first fix lies 25 m higher", baroText, spoiled(Lines(baroText), 0, 1, higher).first, {},
                    20};
    log.everyMode = true;
    logs.push_back(std::move(log));
  }
  // KVE's GPS altitude 0 for the 300 s before its landing (the last fix
  // faster than 15 km/h), fixes 5 s apart: a ramp of samples into the
  // dropout and one out of it to the ground.
  {
    const std::vector<std::size_t> fixes = FixLines(kve);
    std::size_t landing = 0;
    for (std::size_t k = 1; k < fixes.size(); ++k) {
      const std::string &a = kve[fixes[k - 1]], &b = kve[fixes[k]];
      const long dt = Utc(b) - Utc(a);
      if (dt > 0 && SphereKmh(LatOf(a), LonOf(a), LatOf(b), LonOf(b)) / static_cast<double>(dt) > 15) landing = k;
    }
    std::size_t from = landing;
    while (from > 0 && Utc(kve[fixes[from - 1]]) >= Utc(kve[fixes[landing]]) - 300) --from;
    SpoiledIgcT log{"KVE with GPS altitude 0 for the 300 s before the landing", kveText,
                    spoiled(kve, from, landing - from, zero(false)).first, {}, 1};
    logs.push_back(std::move(log));
  }

  // ---- The receiver's minutes at an end, a departure into a step, garbled bursts ----

  // The spoiled log of `source` whose fixes `at` (ascending positions among
  // its fixes) `spoil` changes, with the log without them as the one that
  // should read; read in every filter mode.
  const auto withoutSpoiled = [&without](const std::string &name, const std::vector<std::string> &source,
                                         const std::vector<std::size_t> &at, const auto &spoil) {
    std::vector<std::string> lines = source;
    const std::vector<std::size_t> fixes = FixLines(source);
    std::vector<std::size_t> bad;
    for (std::size_t k : at) {
      lines[fixes[k]] = spoil(lines[fixes[k]], k);
      bad.push_back(fixes[k]);
    }
    SpoiledIgcT log{name, without(lines, bad), without(lines, {}), bad, 1};
    log.everyMode = true;
    return log;
  };
  // The positions of the fixes of `source` from `from` on (count of them).
  const auto span = [](std::size_t from, std::size_t count) {
    std::vector<std::size_t> at(count);
    for (std::size_t k = 0; k < count; ++k) at[k] = from + k;
    return at;
  };
  // The first 90 s of the log, or its last, 500 km off: the last position
  // of the day before, or a cold start's first solutions, for a minute and
  // a half. The first 90 fixes or the last held at one place 3,000 km off.
  for (const auto &[name, source, last] : {std::tuple{"RCL", &rcl, false}, std::tuple{"RSU", &rsu, false},
                                           std::tuple{"XFH", &xfh, false}, std::tuple{"RCL", &rcl, true},
                                           std::tuple{"XFH", &xfh, true}}) {
    const std::vector<std::size_t> fixes = FixLines(*source);
    std::size_t count = 0;
    if (last)
      while (count < fixes.size() &&
             (Utc((*source)[fixes.back()]) - Utc((*source)[fixes[fixes.size() - 1 - count]]) + 86400) % 86400 < 90)
        ++count;
    else
      count = fixAfter(*source, fixes, 0, 90);
    logs.push_back(withoutSpoiled(std::string(name) + " with its " + (last ? "last" : "first") + " 90 s 500 km off",
                                  *source, span(last ? fixes.size() - count : 0, count),
                                  [](const std::string &l, std::size_t) { return MovedBy(l, 500, 70); }));
  }
  for (const auto &[name, source, last] :
       {std::tuple{"RCL", &rcl, false}, std::tuple{"RCL", &rcl, true}, std::tuple{"XFH", &xfh, false}}) {
    const std::vector<std::size_t> fixes = FixLines(*source);
    const std::string away = MovedBy((*source)[last ? fixes.back() : fixes.front()], 3000, 250);
    logs.push_back(withoutSpoiled(std::string(name) + " with its " + (last ? "last" : "first") +
                                      " 90 fixes held at one place 3,000 km off",
                                  *source, span(last ? fixes.size() - 90 : 0, 90), [&away](const std::string &l, std::size_t) {
                                    return std::string(l).replace(7, 17, away.substr(7, 17));
                                  }));
  }
  // The first 320 s held at one place 3,000 km east of the first fix (west
  // of XFH's, near 147° E): the receiver's stored position of another day,
  // written for longer than the five minutes a moving part of the
  // receiver's lasts at most.
  for (const auto &[name, source, bearing] :
       {std::tuple{"RCL", &rcl, 90.0}, std::tuple{"RSU", &rsu, 90.0}, std::tuple{"XFH", &xfh, 270.0}}) {
    const std::vector<std::size_t> fixes = FixLines(*source);
    const std::string away = MovedBy((*source)[fixes.front()], 3000, bearing);
    logs.push_back(withoutSpoiled(std::string(name) + " with its first 320 s held at one place 3,000 km off",
                                  *source, span(0, fixAfter(*source, fixes, 0, 320)),
                                  [&away](const std::string &l, std::size_t) {
                                    return std::string(l).replace(7, 17, away.substr(7, 17));
                                  }));
  }
  // 61 s of the flight 500 km off from the middle, the rest of the log 10 km
  // on from where it was: a departure that comes back beyond reach of where
  // it left, into a step of the receiver's solution.
  for (const auto &[name, source] : {std::pair{"RCL", &rcl}, std::pair{"RSU", &rsu}}) {
    std::vector<std::string> lines = *source;
    const std::vector<std::size_t> fixes = FixLines(lines);
    const std::size_t from = fixes.size() / 2, end = fixAfter(lines, fixes, from, 61);
    for (std::size_t k = end; k < fixes.size(); ++k) lines[fixes[k]] = MovedBy(lines[fixes[k]], 10, 200);
    logs.push_back(withoutSpoiled(std::string(name) + " with 61 s 500 km off from the middle, the rest 10 km on", lines,
                                  span(from, end - from),
                                  [](const std::string &l, std::size_t) { return MovedBy(l, 500, 70); }));
  }
  // Bursts of 8 records each at its own place on the globe (a fixed seed),
  // spread evenly over the log: 600 and 1,200 over RSU's ten hours (one a
  // minute, one every 30 s), 300 over RCL, one every 30 s over XFH.
  for (const auto &[name, source, bursts] : {std::tuple{"RSU", &rsu, std::size_t{600}}, std::tuple{"RSU", &rsu, std::size_t{1200}},
                                             std::tuple{"RCL", &rcl, std::size_t{300}}, std::tuple{"XFH", &xfh, std::size_t{0}}}) {
    const std::vector<std::size_t> fixes = FixLines(*source);
    const std::size_t count = bursts != 0 ? bursts : fixes.size() / 30;
    std::vector<std::size_t> at;
    for (std::size_t b = 0; b < count; ++b)
      for (std::size_t k = 0; k < 8; ++k) at.push_back((2 * b + 1) * fixes.size() / (2 * count) - 4 + k);
    std::mt19937 random(20240605);
    const auto somewhere = [&random](const std::string &l, std::size_t) {
      // Uniform on the sphere: the sine of the latitude uniform.
      const double u = static_cast<double>(random()) / 4294967296.0, v = static_cast<double>(random()) / 4294967296.0;
      const long lat = std::lround(std::asin(2 * u - 1) / 0.017453292519943295 * 60000);
      const long lon = std::lround(v * 360 * 60000) - 180 * 60000;
      std::string line = AtPlace(l, std::min(std::labs(lat), 90L * 60000 - 1), std::min(std::labs(lon), 180L * 60000 - 1));
      line[14] = lat < 0 ? 'S' : 'N';
      line[23] = lon < 0 ? 'W' : 'E';
      return line;
    };
    SpoiledIgcT log = withoutSpoiled(std::string(name) + " with " +
                                         (bursts != 0 ? std::to_string(count) + " bursts" : std::string("a burst every 30 s")) +
                                         " of 8 records each at its own place",
                                     *source, at, somewhere);
    // A burst hides up to 8 s of where the pilot took off or landed.
    log.hidden = 8;
    logs.push_back(std::move(log));
  }

  // ---- Fixes at uneven gaps, a sensor not yet awake, one stray pressure value ----

  // RCL and RSU with their fixes kept at gaps of 1 to 6 s drawn from a
  // generator of fixed seed (a logger that writes by distance, or whose
  // receiver misses fixes), the first fix 26 m north, as a receiver on the
  // ground jitters when the logger is switched on: neither the take-off nor
  // the landing moves, in any filter mode.
  {
    std::minstd_rand gaps(13);
    for (const auto &[name, source] : {std::pair{"RCL", &rcl}, std::pair{"RSU", &rsu}}) {
      const std::vector<std::size_t> fixes = FixLines(*source);
      std::vector<std::size_t> dropped;
      for (std::size_t k = 0, next = 0; k < fixes.size(); ++k) {
        if (k < next) {
          dropped.push_back(fixes[k]);
          continue;
        }
        next = k + 1 + gaps() % 6;
      }
      const std::string text = without(*source, dropped);
      const auto north = [](const std::string &l) { return MovedBy(l, 0.026, 0); };
      SpoiledIgcT log{std::string(name) + " at gaps of 1 to 6 s whose first fix lies 26 m north", text,
                      spoiled(Lines(text), 0, 1, north).first, {}, 1};
      log.everyMode = true;
      logs.push_back(std::move(log));
    }
  }
  // 0261, CGP and KVE from their last fix 15 s or more before the take-off
  // (the last fix at rest before the first faster than 15 km/h), both
  // altitudes 0 over the first 10 s, as a logger writes them whose sensors
  // are not yet awake: the zeros are neither the lowest altitude nor a
  // movement, in any filter mode.
  for (const auto &[name, path, interval] :
       {std::tuple{"2003", baroPath, 20}, std::tuple{"CGP", cgpPath, 10}, std::tuple{"KVE", kvePath, 1}}) {
    const std::vector<std::string> source = Lines(Read(path));
    const std::vector<std::size_t> fixes = FixLines(source);
    const std::size_t takeoff = moving(source, fixes, false);
    if (takeoff == 0) return {};
    std::size_t from = 0;
    while (from + 1 < takeoff && Utc(source[fixes[from + 1]]) <= Utc(source[fixes[takeoff - 1]]) - 15) ++from;
    std::vector<std::size_t> cut(fixes.begin(), fixes.begin() + static_cast<std::ptrdiff_t>(from));
    const std::vector<std::string> lines = Lines(without(source, cut));
    std::size_t asleep = 0;
    while (Utc(lines[FixLines(lines)[asleep]]) < Utc(source[fixes[from]]) + 10) ++asleep;
    SpoiledIgcT log{std::string(name) + " from 15 s before the take-off, both altitudes 0 for its first 10 s",
                    Join(lines), spoiled(lines, 0, asleep, [](const std::string &l) {
                      return WithAltitude(WithAltitude(l, true, 0), false, 0);
                    }).first,
                    {}, interval};
    log.everyMode = true;
    logs.push_back(std::move(log));
  }
  // CGP and KVE, which write no pressure altitude (00000 throughout), with
  // one at their first fix: the flight is read from the GPS altitude, which
  // every record fills.
  for (const auto &[name, path, interval] : {std::tuple{"CGP", cgpPath, 10}, std::tuple{"KVE", kvePath, 1}})
    for (const long metres : {-300L, 3000L}) {
      const std::string text = Read(path);
      const auto stray = [metres](const std::string &l) { return WithAltitude(l, true, metres); };
      SpoiledIgcT log{std::string(name) + " with one pressure altitude of " + std::to_string(metres) +
                          " m at its first fix",
                      text, spoiled(Lines(text), 0, 1, stray).first, {}, interval};
      log.everyMode = true;
      logs.push_back(std::move(log));
    }
  // TZN's first pressure altitude 1900 m instead of 2228 m, and 0 for 4 s
  // five seconds later: neither fault moves the flight level, alone or
  // together.
  {
    std::string text = spoiled(tzn, 0, 1, [](const std::string &l) { return WithAltitude(l, true, 1900); }).first;
    text = spoiled(Lines(text), 5, 4, zero(true)).first;
    SpoiledIgcT log{"TZN whose first pressure altitude is 1900 m, then 0 for 4 s five seconds later", tznText, text,
                    {}, 1};
    log.everyMode = true;
    logs.push_back(std::move(log));
  }
  return logs;
}

// The shared garbled log (igc-PkwnUq.igc: its first minute on the track,
// then every minute at a new place thousands of km away) in two longer
// logs, each with the log as it should read, without the garbled minutes:
// - landed, and an hour later relaunched from the first minute's place,
//   the garbled minutes following again;
// - standing an hour before it at the first minute's place, and an hour
//   after it 2,200 km north, where the receiver's position moved for good:
//   the track never comes back to the first minute across the garbled ones.
// `badLines` are the lines of the garbled minutes. Empty when the shared
// log is missing.
inline std::vector<SpoiledIgcT> GarbledIgcLogs(const std::filesystem::path &folder) {
  using namespace spoildetail;
  const std::filesystem::path path = folder / "igc-PkwnUq.igc";
  if (!std::filesystem::exists(path)) return {};
  const std::vector<std::string> log = Lines(Read(path));
  const std::vector<std::size_t> fixes = FixLines(log);
  const std::string &first = log[fixes.front()];
  const std::vector<std::string> header(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(fixes.front()));
  // The first minute's records, then the garbled ones.
  std::size_t minute = 0;
  while (minute < fixes.size() && Utc(log[fixes[minute]]) < Utc(first) + 60) ++minute;
  struct Text {
    std::vector<std::string> spoiled, whole;
    std::vector<std::size_t> bad;
    void Add(const std::string &line, bool garbled) {
      if (garbled) bad.push_back(spoiled.size());
      spoiled.push_back(line);
      if (!garbled) whole.push_back(line);
    }
  };
  auto copyOfLog = [&](Text &t, long shift) {
    for (std::size_t k = 0; k < fixes.size(); ++k)
      t.Add(shift == 0 ? log[fixes[k]] : AtTime(log[fixes[k]], Utc(log[fixes[k]]) + shift), k >= minute);
  };
  std::vector<SpoiledIgcT> logs;
  {
    Text t{header, header, {}};
    copyOfLog(t, 0);
    copyOfLog(t, Utc(log[fixes.back()]) + 3600 - Utc(first));
    logs.push_back({"igc-PkwnUq landed, relaunched an hour later", Join(t.whole), Join(t.spoiled), t.bad, 1});
  }
  {
    Text t{header, header, {}};
    for (long s = 3600; s > 0; --s) t.Add(AtPlace(AtTime(first, Utc(first) - s), LatOf(first) + s / 60 % 2, LonOf(first)), false);
    copyOfLog(t, 0);
    const std::string away = MovedNorth(first, 20 * 60000);
    const long end = Utc(log[fixes.back()]);
    for (long s = 1; s <= 3600; ++s) t.Add(AtPlace(AtTime(away, end + s), LatOf(away) + s / 60 % 2, LonOf(away)), false);
    logs.push_back({"igc-PkwnUq standing an hour before and, 2,200 km north, after", Join(t.whole), Join(t.spoiled), t.bad, 1});
  }
  return logs;
}

// What a reader's cleaning (`keptRecords`: the B records it keeps of a
// text, as the lines hold them) gets wrong on a garbled log: "" when it
// keeps the records it keeps of the log as it should read, which are its
// two real parts, an hour and more apart.
inline std::string GarbledMinutesGoAndNothingElse(
    const SpoiledIgcT &log, const std::function<std::vector<std::string>(const std::string &)> &keptRecords) {
  const std::vector<std::string> kept = keptRecords(log.spoiled), want = keptRecords(log.whole);
  if (want.size() < 2 || (spoildetail::Utc(want.back()) - spoildetail::Utc(want.front()) + 86400) % 86400 < 3600)
    return "the log as it should read keeps no two parts an hour apart";
  if (kept == want) return "";
  const auto differs = std::mismatch(kept.begin(), kept.end(), want.begin(), want.end()).first;
  return std::to_string(kept.size()) + " records kept instead of " + std::to_string(want.size()) + "; kept record " +
         std::to_string(differs - kept.begin()) + " is the first that differs";
}

}  // namespace qbtest
