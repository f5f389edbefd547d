// Every time the instrument protocols wait for, in one place, so that a test
// can shrink them all at once. The families add their own values here.
#pragma once

#include <cstdint>

struct InstTimingsT {
  // Factor applied by Ms(); tests set it below 1 to run protocols faster.
  double scale = 1.0;
  // Idle time-out of a read on a new transfer's port (no byte for longer
  // ends the read) and the write time-out per byte.
  uint32_t portIdleMs = 500;
  uint32_t portWriteByteMs = 500;
  // Step of the transfer dialog's running progress bar.
  uint32_t marqueeStepMs = 100;
  // Pause between two looks while an error waits for the user to close the
  // transfer dialog.
  uint32_t userWaitMs = 20;
  // Idle time-out of the memory dumps that instruments send on their own
  // (K060, the second brand's older varios): a pause this long ends the dump.
  uint32_t dumpIdleMs = 300;
  // The N079 line protocol: the pauses after a request (a short action or
  // a parameter read or write, a table list, a flight or its list, a
  // delete) and the idle time-out that ends every answer.
  uint32_t n079ShortMs = 40;
  uint32_t n079TableMs = 100;
  uint32_t n079FlightMs = 500;
  uint32_t n079DeleteMs = 1000;
  uint32_t n079IdleMs = 500;

  // `ms` times the scale, at least 1 for any non-zero time.
  uint32_t Ms(uint32_t ms) const;
};

// The timings in use (process-wide, GUI thread).
InstTimingsT &InstTimings();

// Sets the scale for the lifetime of the object (tests).
class ScopedInstTimingScale {
 public:
  explicit ScopedInstTimingScale(double scale) : old_(InstTimings().scale) { InstTimings().scale = scale; }
  ~ScopedInstTimingScale() { InstTimings().scale = old_; }
  ScopedInstTimingScale(const ScopedInstTimingScale &) = delete;
  ScopedInstTimingScale &operator=(const ScopedInstTimingScale &) = delete;

 private:
  double old_;
};
