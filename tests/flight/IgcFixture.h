// Small IGC texts for the reader's tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "flight/QBIgcLib.h"

namespace igctest {

// "B" record of a fix: UTC seconds of the day, latitude and longitude in
// degrees (sign gives the hemisphere), validity, pressure and GPS altitude,
// then extension columns as given.
inline std::string Fix(int utc, double lat, double lon, char valid, int baro, int gps, const std::string &ext = "") {
  auto dm = [](double deg, int degDigits, char pos, char neg) {
    char hemi = deg < 0 ? neg : pos;
    if (deg < 0) deg = -deg;
    int d = static_cast<int>(deg);
    int m = static_cast<int>((deg - d) * 60000.0 + 0.5);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d%05d%c", degDigits, d, m, hemi);
    return std::string(buf);
  };
  char head[16];
  utc %= 86400;
  std::snprintf(head, sizeof head, "B%02d%02d%02d", utc / 3600, utc / 60 % 60, utc % 60);
  char alts[16];
  std::snprintf(alts, sizeof alts, "%c%05d%05d", valid, baro, gps);
  return head + dm(lat, 2, 'N', 'S') + dm(lon, 3, 'E', 'W') + alts + ext;
}

inline std::string Join(const std::vector<std::string> &lines, const std::string &eol = "\r\n") {
  std::string s;
  for (const auto &l : lines) s += l + eol;
  return s;
}

// Sets the reader's hooks for one test and clears them afterwards.
class ScopedHooks {
 public:
  explicit ScopedHooks(IgcHooksT hooks) { SetIgcHooks(std::move(hooks)); }
  ~ScopedHooks() { SetIgcHooks({}); }
};

inline IgcHooksT AskHook(decltype(IgcHooksT::AskUtcOffset) ask) {
  IgcHooksT h;
  h.AskUtcOffset = std::move(ask);
  return h;
}

// An operation that keeps every progress value it is given.
class StageRecorder : public NullOperationCT {
 public:
  void SetProgress(int value) override {
    NullOperationCT::SetProgress(value);
    stages.push_back(value);
  }
  std::vector<int> stages;
};


inline IgcHooksT ClaimHook(decltype(IgcHooksT::ReadClaim) claim) {
  IgcHooksT h;
  h.ReadClaim = std::move(claim);
  return h;
}

}  // namespace igctest
