// A virtual clock for the tone code: sleeping moves the time on at once, so
// tone rhythms are checked without waiting.
#pragma once

#include "platform/sound/UToneSink.h"

#include <atomic>
#include <thread>

namespace qbtest {

class StepToneClock : public ToneClockIntf {
 public:
  std::atomic<int64_t> now{0};
  int64_t NowMs() override { return now; }
  void SleepMs(int64_t ms) override {
    if (ms > 0) now += ms;
    // Lets the other threads run while a tone thread loops on this clock.
    std::this_thread::yield();
  }
};

}  // namespace qbtest
