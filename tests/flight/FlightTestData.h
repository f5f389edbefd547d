// Small flights for the analysis tests, built sample by sample.
#pragma once

#include <vector>

#include "flight/QBGlobal.h"

namespace qbtest {

// A flight of record mode `mode` at `recInt` seconds with the altitudes
// (or, for a climb-only recording, the climbs) `first`, and `second` as
// speed or temperature when given.
inline void FillFlight(flDataT &f, recModeET mode, int recInt, const std::vector<int> &first,
                       const std::vector<int> &second = {}) {
  f.SetRecMode(mode);
  f.RecInt = recInt;
  f.SetValCnt(static_cast<std::int32_t>(first.size()));
  auto main = mode == rmVarioSpeedEC ? f.Vario() : f.Alti();
  for (std::size_t i = 0; i < first.size(); ++i) main[i] = static_cast<std::int16_t>(first[i]);
  auto aux = mode == rmAltiTempEC ? f.Temp() : f.Speed();
  for (std::size_t i = 0; i < second.size() && i < aux.size(); ++i) aux[i] = static_cast<std::int16_t>(second[i]);
}

inline std::vector<int> Channel(std::span<const std::int16_t> s) { return std::vector<int>(s.begin(), s.end()); }

// n samples of value v.
inline std::vector<int> Flat(int n, int v) { return std::vector<int>(static_cast<std::size_t>(n), v); }

}  // namespace qbtest
