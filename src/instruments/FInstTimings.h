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

  // The memory protocols of the L000 and N000 series.
  uint32_t memCmdPauseMs = 200;      // L000: between a command letter and its line
  uint32_t memL0WritePauseMs = 200;  // L000: after "W", pumping events
  uint32_t memN0WritePauseMs = 40;   // N000: after a byte write
  uint32_t memL0ProbeIdleMs = 1000;  // L000: idle time-out while connecting and after
  uint32_t memN0WakeIdleMs = 2000;   // N000: idle time-out while waking and after
  uint32_t memL0ActionMs = 200;      // L000: the delay of most actions
  uint32_t memL0OpenActionMs = 400;  // L000: the action that opens a write sequence
  uint32_t memN0ActionMs = 40;       // N000: the delay of most actions
  uint32_t memN0ClearActionMs = 250;    // N000: clearing the flights
  uint32_t memN0ByteActionMs = 1100;    // N000: after one byte written alone
  uint32_t memPumpStepMs = 10;       // step of a wait that keeps the window alive
  // M000 sentence protocol: the pause after every sentence written, the
  // delays before the reply of a memory sentence and of the identification,
  // the pause before an acknowledgement is awaited, the idle time-out of a
  // read, the silences that end a list (waypoints and routes; airspaces),
  // and the waits for an airspace's answer and for an acknowledgement.
  uint32_t m0SendPauseMs = 20;
  uint32_t m0MemDelayMs = 10;
  uint32_t m0IdentifyDelayMs = 20;
  uint32_t m0AckPauseMs = 150;
  uint32_t m0IdleMs = 500;
  uint32_t m0ListSilenceMs = 1000;
  uint32_t m0AirspaceSilenceMs = 5000;
  uint32_t m0AnswerWaitMs = 10000;
  uint32_t m0AckWaitMs = 15000;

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
