// Shared IGC logs spoiled the way loggers and receivers spoil their files in
// the field, made from the real logs of the shared samples, for the table
// tests of both programs' readers: each log as the logger wrote it, the log
// as it should read, and which records were spoiled. Header only and plain
// C++: the contest tool's tests link nothing of Quillbar's.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/IgcLines.h"

namespace qbtest {

struct SpoiledIgcT {
  std::string name;                  // the log and what was done to it
  std::string whole;                 // the log as it should read
  std::string spoiled;               // the log as the logger wrote it
  std::vector<std::size_t> badLines;  // lines of `spoiled` (0-based) that hold the spoiled records
  int interval = 0;                   // s: the step of the logger, or what the sample maximum needs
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
  const std::filesystem::path baroPath = folder / "2003-05-31-0261-0.igc";
  const std::filesystem::path cgpPath = folder / "2008-05-12-CGP-XDFE-01.igc";
  for (const auto &p : {rclPath, baroPath, cgpPath})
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
  return logs;
}

}  // namespace qbtest
