// Simulators of the instruments that send their memory on their own: the
// K060 and the second brand's older varios. The test presses the
// instrument's transfer button (Press) once the port is open; the sender
// thread then puts the image on the line, at full speed or paced like a
// 9600 baud line (8N1: 960 bytes a second, byte k due at k / 960 s), with
// pauses after given bytes and an optional early end.
//
// Pauses are counted in idle looks of the waiting port, not in time: the
// port's event pump calls PortIdle on each look. While the instrument is
// sending, a look waits until the next bytes are on the line, so a slow
// sender thread never looks like a pause; during a pause each look counts,
// and after the asked number the next bytes go out before the look returns.
// With a virtual port clock the outcome therefore does not depend on how
// the threads are scheduled.
#pragma once

#include "sim/SimPty.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qbsim {

struct DumpPlanT {
  std::string bytes;                // the image as the instrument sends it
  size_t stopAfter = std::string::npos;  // early end: only this many bytes go out
  struct GapT {
    size_t after = 0;  // bytes sent before the pause
    int looks = 0;     // idle looks of the port that the pause lasts
  };
  std::vector<GapT> gaps;  // in ascending order of `after`
  bool paced = false;      // 960 bytes a second
};

class DumpSim : public SimInstrument {
 public:
  DumpSim() { Start(); }
  ~DumpSim() override;

  // The pilot starts the transfer: the plan goes out on the sender thread.
  void Press(DumpPlanT plan);
  // One idle look of the waiting port (its event pump calls it).
  void PortIdle();
  // Waits until the whole plan went out; false after the time-out.
  bool WaitSent(std::chrono::milliseconds timeout = std::chrono::seconds(120));
  // Bytes that went out so far.
  size_t Sent() const;
  // When the first byte went out; empty before.
  std::optional<std::chrono::steady_clock::time_point> FirstByteTime() const;

 protected:
  void OnBytes(std::string_view) override {}

 private:
  enum class StateET { idleEC, sendingEC, pausedEC, doneEC };
  void SendPlan(DumpPlanT plan);
  void Put(std::string_view bytes);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  StateET state_ = StateET::idleEC;
  int looks_ = 0;
  bool abort_ = false;
  int pauseEnd_ = 0;
  size_t sent_ = 0;
  std::optional<std::chrono::steady_clock::time_point> firstByte_;
  std::thread sender_;
};

// Writes a 16-bit word high byte first.
inline void PutWordBE(std::string &bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value >> 8);
  bytes[offset + 1] = static_cast<char>(value & 0xFF);
}

}  // namespace qbsim
