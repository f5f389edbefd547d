// The pseudo-terminal harness of the instrument simulators.
//
// A simulator holds the master end of a pseudo-terminal pair and runs on its
// own thread; the program under test opens the slave end by its path, through
// a COM number that the harness points at it in the port table. Both ends are
// raw. The harness holds the slave end open itself, so the port may close and
// reopen it without the simulator seeing a hang-up.
#pragma once

#include "platform/serial/UComPort.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qbsim {

// A raw pseudo-terminal pair. Throws std::runtime_error when none can be made.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair &) = delete;
  PtyPair &operator=(const PtyPair &) = delete;

  int MasterFd() const { return master_; }
  int SlaveFd() const { return slave_; }
  const std::string &SlavePath() const { return slavePath_; }

  // Bytes waiting on the slave side for the port to read.
  size_t SlaveQueued() const;
  // Waits until at least n bytes wait on the slave side; false after the
  // time-out.
  bool WaitSlaveQueued(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// Points a COM number at a device for the lifetime of the object and puts
// the port table's previous overrides back afterwards.
class ScopedComPort {
 public:
  ScopedComPort(int number, const std::string &device);
  ~ScopedComPort();
  ScopedComPort(const ScopedComPort &) = delete;
  ScopedComPort &operator=(const ScopedComPort &) = delete;

 private:
  std::vector<std::pair<int, std::string>> saved_;
};

// Base of the instrument simulators: the pty pair, the simulator thread and
// a record of every byte the simulator received. Derived simulators answer
// in OnBytes, which runs on the simulator thread.
class SimInstrument {
 public:
  SimInstrument();
  virtual ~SimInstrument();
  SimInstrument(const SimInstrument &) = delete;
  SimInstrument &operator=(const SimInstrument &) = delete;

  // Starts the simulator thread; derived constructors call it last, or the
  // test does after setting up a script.
  void Start();
  // Stops and joins the thread (also done by the destructor; derived
  // destructors call it first so OnBytes never runs on a half-destroyed
  // object).
  void Stop();

  PtyPair &Pty() { return pty_; }
  const std::string &Device() const { return pty_.SlavePath(); }

  // Sends bytes to the port as the instrument would (any thread).
  void Send(std::string_view bytes);

  // Everything the simulator received so far.
  std::string Received() const;
  // Waits until at least n bytes were received; false after the time-out.
  bool WaitReceived(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

 protected:
  // Called on the simulator thread with each chunk that came in.
  virtual void OnBytes(std::string_view bytes) = 0;

 private:
  void Run();

  PtyPair pty_;
  int wakeFd_ = -1;
  std::thread thread_;
  std::atomic<bool> running_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string received_;
};

// Sends back every byte it receives.
class EchoSim : public SimInstrument {
 public:
  EchoSim() { Start(); }
  ~EchoSim() override { Stop(); }

 protected:
  void OnBytes(std::string_view bytes) override { Send(bytes); }
};

// Answers scripted requests: when the bytes received since the last answer
// end with a request of the script, its reply goes out, chunk by chunk (each
// chunk one write, with an optional pause before it). Requests the script
// does not know get no answer.
class ScriptSim : public SimInstrument {
 public:
  struct Chunk {
    std::string bytes;
    std::chrono::milliseconds pause{0};
  };
  struct Rule {
    std::string request;
    std::vector<Chunk> reply;
    int times = -1;  // how often the rule may answer; -1 without limit
  };

  ScriptSim() { Start(); }
  ~ScriptSim() override { Stop(); }

  // Adds a rule (any thread); rules are tried in the order they were added.
  void On(std::string request, std::vector<Chunk> reply, int times = -1);
  void On(std::string request, std::string reply, int times = -1) {
    On(std::move(request), std::vector<Chunk>{{std::move(reply), {}}}, times);
  }
  // How many replies went out.
  int Answers() const { return answers_; }

 protected:
  void OnBytes(std::string_view bytes) override;

 private:
  std::mutex rulesMutex_;
  std::vector<Rule> rules_;
  std::string pending_;
  std::atomic<int> answers_{0};
};

// A clock for port tests that runs on virtual time: every wait advances it
// by the time asked for, or by 1 ms when the device became ready earlier.
// The real wait for the device is kept short, so bytes in flight still
// arrive. Single thread: the port's.
class VirtualClock : public TComClock {
 public:
  uint64_t NowMs() override { return now_; }
  void Wait(int fd, short events, unsigned maxMs) override;
  void Advance(uint64_t ms) { now_ += ms; }

 private:
  uint64_t now_ = 1000;
};

// An event pump for port tests: counts its calls and runs a hook on each
// event poll (with the pump's call count), which may send bytes or cancel.
class HookPump : public TComEventPump {
 public:
  void RaiseOwner(void *) override { ++raised; }
  void ProcessEvents() override {
    ++polls;
    if (onPoll) onPoll(polls);
  }
  int raised = 0;
  int polls = 0;
  std::function<void(int)> onPoll;
};

}  // namespace qbsim
