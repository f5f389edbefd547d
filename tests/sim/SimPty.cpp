#include "sim/SimPty.h"

#include "platform/serial/UComPortTable.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qbsim {

namespace {

void MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
  cfmakeraw(&t);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) throw std::runtime_error(std::string("tcsetattr: ") + std::strerror(errno));
}

void WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      (void)poll(&p, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      throw std::runtime_error(std::string("simulator write: ") + std::strerror(errno));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------

PtyPair::PtyPair() {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  slavePath_ = name;
  MakeRaw(slave_);
  MakeRaw(master_);
  (void)fcntl(master_, F_SETFD, FD_CLOEXEC);
  (void)fcntl(slave_, F_SETFD, FD_CLOEXEC);
  (void)fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

size_t PtyPair::SlaveQueued() const {
  int n = 0;
  if (ioctl(slave_, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<size_t>(n);
}

bool PtyPair::WaitSlaveQueued(size_t n, std::chrono::milliseconds timeout) const {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (SlaveQueued() < n) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// ---------------------------------------------------------------------------

ScopedComPort::ScopedComPort(int number, const std::string &device) {
  auto &table = ComPortTableT::Instance();
  for (const auto &entry : table.Overrides()) saved_.push_back(entry);
  table.SetOverride(number, device);
}

ScopedComPort::~ScopedComPort() {
  auto &table = ComPortTableT::Instance();
  table.ClearOverrides();
  for (const auto &[number, device] : saved_) table.SetOverride(number, device);
}

// ---------------------------------------------------------------------------

SimInstrument::SimInstrument() {
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
}

SimInstrument::~SimInstrument() {
  Stop();
  ::close(wakeFd_);
}

void SimInstrument::Start() {
  if (running_.exchange(true)) return;
  thread_ = std::thread([this] { Run(); });
}

void SimInstrument::Stop() {
  if (!running_.exchange(false)) return;
  uint64_t one = 1;
  (void)::write(wakeFd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

void SimInstrument::Send(std::string_view bytes) { WriteAll(pty_.MasterFd(), bytes); }

std::string SimInstrument::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool SimInstrument::WaitReceived(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return received_.size() >= n; });
}

void SimInstrument::Run() {
  char buf[4096];
  while (running_) {
    pollfd fds[2] = {{pty_.MasterFd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int r = poll(fds, 2, 200);
    if (r < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) break;
    if (!(fds[0].revents & POLLIN)) continue;
    ssize_t n = ::read(pty_.MasterFd(), buf, sizeof buf);
    if (n <= 0) continue;
    std::string_view chunk(buf, static_cast<size_t>(n));
    {
      std::lock_guard lock(mutex_);
      received_.append(chunk);
    }
    changed_.notify_all();
    OnBytes(chunk);
  }
}

// ---------------------------------------------------------------------------

void ScriptSim::On(std::string request, std::vector<Chunk> reply, int times) {
  std::lock_guard lock(rulesMutex_);
  rules_.push_back({std::move(request), std::move(reply), times});
}

void ScriptSim::OnBytes(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<Chunk> reply;
  {
    std::lock_guard lock(rulesMutex_);
    for (auto &rule : rules_) {
      if (rule.times == 0 || pending_.size() < rule.request.size()) continue;
      if (pending_.compare(pending_.size() - rule.request.size(), rule.request.size(), rule.request) != 0)
        continue;
      if (rule.times > 0) --rule.times;
      reply = rule.reply;
      pending_.clear();
      ++answers_;
      break;
    }
  }
  for (const auto &chunk : reply) {
    if (chunk.pause.count() > 0) std::this_thread::sleep_for(chunk.pause);
    Send(chunk.bytes);
  }
}

// ---------------------------------------------------------------------------

void VirtualClock::Wait(int fd, short events, unsigned maxMs) {
  pollfd p{fd, events, 0};
  int r = events ? poll(&p, 1, 5) : 0;
  now_ += (r > 0) ? 1 : maxMs;
}

}  // namespace qbsim
