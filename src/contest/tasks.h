// Work spread over threads for the contest search: numbered tasks taken in
// turn by a few threads, with what each finished task means for the window
// (progress, cancel) handled on the calling thread.
#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace hm {

// The threads to use for `requested`: every core when it is 0.
inline unsigned ThreadsFor(unsigned requested) {
  if (requested > 0) return requested;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

// Raises `value` to at least `candidate`.
inline void RaiseTo(std::atomic<double> &value, double candidate) {
  double seen = value.load(std::memory_order_relaxed);
  while (candidate > seen && !value.compare_exchange_weak(seen, candidate, std::memory_order_relaxed)) {
  }
}

// Runs task(t) for t = 0 .. count - 1 on `threads` threads (on the calling
// thread alone when that is 1). done(t) runs on the calling thread after task
// t has finished, in the order the tasks finish, and returns whether to go on:
// after false no further task starts and done is not called again. A task's
// exception ends the run and is raised again on the calling thread once every
// thread has stopped. Returns false when done stopped the run.
template <class Task, class Done>
bool RunTasks(std::size_t count, unsigned threads, const Task &task, const Done &done) {
  std::atomic<std::size_t> next{0};
  bool stopped = false;
  const unsigned wanted = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  if (wanted > 1) {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::size_t> finished;
    std::exception_ptr failure;
    unsigned running = wanted;
    auto work = [&] {
      while (!stop.load()) {
        const std::size_t t = next.fetch_add(1);
        if (t >= count) break;
        try {
          task(t);
        } catch (...) {
          std::lock_guard<std::mutex> lock(mutex);
          if (!failure) failure = std::current_exception();
          stop = true;
          break;
        }
        std::lock_guard<std::mutex> lock(mutex);
        finished.push_back(t);
        wake.notify_one();
      }
      std::lock_guard<std::mutex> lock(mutex);
      --running;
      wake.notify_one();
    };
    std::vector<std::thread> workers;
    workers.reserve(wanted);
    for (unsigned w = 0; w < wanted; ++w) {
      try {
        workers.emplace_back(work);
      } catch (const std::system_error &) {
        // No more threads to be had: those started do the work (the calling
        // thread finishes what is left when none started).
        std::lock_guard<std::mutex> lock(mutex);
        running -= wanted - w;
        break;
      }
    }
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return !finished.empty() || running == 0; });
      std::vector<std::size_t> batch;
      batch.swap(finished);
      const bool last = running == 0;
      lock.unlock();
      for (std::size_t t : batch) {
        if (stopped) break;
        if (!done(t)) {
          stopped = true;
          stop = true;
        }
      }
      lock.lock();
      if (last && finished.empty()) break;
    }
    lock.unlock();
    for (auto &w : workers) w.join();
    if (failure) std::rethrow_exception(failure);
    if (stopped) return false;
  }
  for (std::size_t t = next.fetch_add(1); t < count; t = next.fetch_add(1)) {
    task(t);
    if (!done(t)) return false;
  }
  return true;
}

}  // namespace hm
