#include "sim/DumpSim/DumpSim.h"

#include <algorithm>

#include <poll.h>
#include <unistd.h>

namespace qbsim {

DumpSim::~DumpSim() {
  {
    std::lock_guard lock(mutex_);
    // A test that ended early (cancel, failure) must not leave the sender
    // waiting for looks or for a reader: it stops at its next chunk, and
    // what it still writes is drained here.
    abort_ = true;
  }
  changed_.notify_all();
  while (sender_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      if (state_ != StateET::sendingEC && state_ != StateET::pausedEC) break;
    }
    pollfd p{Pty().SlaveFd(), POLLIN, 0};
    char buf[4096];
    if (poll(&p, 1, 10) > 0) (void)!read(Pty().SlaveFd(), buf, sizeof buf);
  }
  if (sender_.joinable()) sender_.join();
  Stop();
}

void DumpSim::Press(DumpPlanT plan) {
  if (sender_.joinable()) sender_.join();
  {
    std::lock_guard lock(mutex_);
    state_ = StateET::sendingEC;
    sent_ = 0;
  }
  sender_ = std::thread([this, p = std::move(plan)]() mutable { SendPlan(std::move(p)); });
}

void DumpSim::Put(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    if (!firstByte_) firstByte_ = std::chrono::steady_clock::now();
  }
  Send(bytes);
  std::lock_guard lock(mutex_);
  sent_ += bytes.size();
  changed_.notify_all();
}

void DumpSim::SendPlan(DumpPlanT plan) {
  const size_t end = std::min(plan.stopAfter, plan.bytes.size());
  const auto t0 = std::chrono::steady_clock::now();
  size_t pos = 0;
  size_t gap = 0;
  while (pos < end) {
    {
      std::lock_guard lock(mutex_);
      if (abort_) break;
    }
    size_t stop = end;
    if (gap < plan.gaps.size()) stop = std::min(stop, plan.gaps[gap].after);
    if (pos == stop && gap < plan.gaps.size()) {
      std::unique_lock lock(mutex_);
      state_ = StateET::pausedEC;
      pauseEnd_ = looks_ + plan.gaps[gap].looks;
      changed_.notify_all();
      changed_.wait(lock, [&] { return looks_ >= pauseEnd_ || abort_; });
      state_ = StateET::sendingEC;
      ++gap;
      continue;  // the next bytes go out while the look that ended the pause waits
    }
    size_t chunk = std::min<size_t>(stop - pos, 1024);
    if (plan.paced) {
      // Byte k is due at k / 960 s after the first.
      std::this_thread::sleep_until(t0 + std::chrono::microseconds(pos * 1000000 / 960));
      const auto now = std::chrono::steady_clock::now();
      const size_t due = static_cast<size_t>((now - t0) / std::chrono::microseconds(1) * 960 / 1000000) + 1;
      chunk = std::clamp<size_t>(due > pos ? due - pos : 1, 1, chunk);
    }
    Put(std::string_view(plan.bytes).substr(pos, chunk));
    pos += chunk;
  }
  std::lock_guard lock(mutex_);
  state_ = StateET::doneEC;
  changed_.notify_all();
}

void DumpSim::PortIdle() {
  std::unique_lock lock(mutex_);
  // While the instrument sends, a look waits for its next bytes and does not
  // count; a write may be blocked on a full line, so look at the line too.
  auto bytesOnLine = [&](size_t before) { return sent_ != before || Pty().SlaveQueued() > 0; };
  if (state_ == StateET::sendingEC) {
    const size_t before = sent_;
    while (state_ == StateET::sendingEC && !bytesOnLine(before)) changed_.wait_for(lock, std::chrono::milliseconds(1));
    if (state_ == StateET::sendingEC) return;
  }
  if (state_ == StateET::pausedEC) {
    ++looks_;
    changed_.notify_all();
    if (looks_ >= pauseEnd_) {
      const size_t before = sent_;
      while (state_ != StateET::doneEC && !bytesOnLine(before)) changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
  }
}

bool DumpSim::WaitSent(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return state_ == StateET::doneEC; });
}

size_t DumpSim::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::optional<std::chrono::steady_clock::time_point> DumpSim::FirstByteTime() const {
  std::lock_guard lock(mutex_);
  return firstByte_;
}

}  // namespace qbsim
