#include "instruments/FInstTimings.h"

#include <cmath>

uint32_t InstTimingsT::Ms(uint32_t ms) const {
  if (ms == 0) return 0;
  double scaled = std::round(ms * scale);
  if (scaled < 1) return 1;
  if (scaled > 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(scaled);
}

InstTimingsT &InstTimings() {
  static InstTimingsT timings;
  return timings;
}
