// Small hand-made flights for the drawing and command tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "flight/QBGlobal.h"

// A flight of `count` samples every `recInt` s from 12:00:00 recorded in
// `mode`; altitude, climb, speed and temperature from `fill` (index ->
// value; altitude 1000 m, others 0 without it).
inline std::unique_ptr<flDataT> MakeFlight(std::int32_t count, std::int32_t recInt = 1, recModeET mode = rmAltiSpeedEC) {
  auto f = std::make_unique<flDataT>();
  f->SetRecMode(mode);
  f->RecInt = recInt;
  f->flRStart = 12 * 3600;
  f->flRTime = count * recInt;
  f->flSTime = f->flRStart;
  f->flTime = f->flRTime;
  f->flDate = "2026.07.14";
  f->SetValCnt(count);
  for (std::int32_t i = 0; i < count; ++i) f->Alti()[static_cast<std::size_t>(i)] = 1000;
  f->TOIdx = 0;
  f->LdIdx = count > 0 ? count - 1 : 0;
  f->AltMin = f->AltMax = 1000;
  return f;
}

// Gives the flight a track: fix i at (lon0 + i * dLon, lat0 + i * dLat).
inline void AddTrack(flDataT &f, double lon0, double lat0, double dLon, double dLat) {
  f.DataTypes.Include(dtTrackEC);
  for (std::int32_t i = 0; i < f.ValCnt(); ++i) {
    auto &t = f.Track()[static_cast<std::size_t>(i)];
    t.trTime = i * f.RecInt;
    t.trLon = lon0 + i * dLon;
    t.trLat = lat0 + i * dLat;
  }
}

inline flWPRecT Waypoint(std::int32_t kind, std::int32_t time, double lon = 0, double lat = 0, std::int32_t place = 0) {
  flWPRecT w;
  w.wpKind = kind;
  w.wpTime = time;
  w.wpLon = lon;
  w.wpLat = lat;
  w.wpPlNr = place;
  return w;
}
