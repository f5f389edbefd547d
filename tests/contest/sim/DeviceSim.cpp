#include "contest/sim/DeviceSim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "geo.h"

namespace hmsim {

namespace {

constexpr char kXon = 17;
constexpr char kXoff = 19;
constexpr unsigned char kDle = 16;
constexpr unsigned char kEtx = 3;
// The longest real wait for a simulator that is still working.
constexpr auto kRealCap = std::chrono::seconds(30);

void MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) throw std::runtime_error("tcgetattr");
  cfmakeraw(&t);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) throw std::runtime_error("tcsetattr");
}

int BaudOf(speed_t speed) {
  switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

// Counts an RAII busy mark on the simulator.
class BusyMark {
 public:
  explicit BusyMark(std::atomic<int> &busy) : busy_(busy) { ++busy_; }
  ~BusyMark() { --busy_; }

 private:
  std::atomic<int> &busy_;
};

std::string Checksum(std::string_view body) {
  unsigned char sum = 0;
  for (std::size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
  char text[3];
  std::snprintf(text, sizeof text, "%02X", sum);
  return text;
}

void PutLe(std::string &out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutBe(std::string &out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutFloat(std::string &out, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutLe(out, bits, 4);
}

// The sim's own Garmin framing (not the tool's).
std::string Frame(unsigned char id, std::string_view data, bool corrupt = false) {
  std::string body;
  body += static_cast<char>(id);
  body += static_cast<char>(data.size());
  body += data;
  unsigned sum = 0;
  for (unsigned char c : body) sum += c;
  unsigned char checksum = static_cast<unsigned char>(256 - (sum & 0xFF));
  if (corrupt) checksum = static_cast<unsigned char>(checksum ^ 0x5A);
  body += static_cast<char>(checksum);
  std::string out(1, static_cast<char>(kDle));
  for (char c : body) {
    out += c;
    if (static_cast<unsigned char>(c) == kDle) out += c;
  }
  out += static_cast<char>(kDle);
  out += static_cast<char>(kEtx);
  return out;
}

}  // namespace

DeviceSim::DeviceSim() {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  slavePath_ = name;
  MakeRaw(slave_);
  MakeRaw(master_);
  (void)fcntl(master_, F_SETFD, FD_CLOEXEC);
  (void)fcntl(slave_, F_SETFD, FD_CLOEXEC);
  (void)fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

DeviceSim::~DeviceSim() {
  Stop();
  ::close(wake_);
  ::close(slave_);
  ::close(master_);
}

void DeviceSim::Start() {
  if (running_.exchange(true)) return;
  thread_ = std::thread([this] { Run(); });
}

void DeviceSim::Stop() {
  if (!running_.exchange(false)) return;
  std::uint64_t one = 1;
  (void)::write(wake_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

int DeviceSim::SlaveBaud() const {
  termios t{};
  if (tcgetattr(slave_, &t) != 0) return 0;
  return BaudOf(cfgetospeed(&t));
}

bool DeviceSim::SlaveXonXoff() const {
  termios t{};
  if (tcgetattr(slave_, &t) != 0) return false;
  return (t.c_iflag & IXON) && (t.c_iflag & IXOFF) && t.c_cc[VSTART] == kXon && t.c_cc[VSTOP] == kXoff;
}

bool DeviceSim::WaitForSlaveBaud(int baud) const {
  const auto end = std::chrono::steady_clock::now() + kRealCap;
  while (SlaveBaud() != baud) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string DeviceSim::Received() const {
  std::lock_guard lock(mutex_);
  return log_;
}

bool DeviceSim::WaitReceived(std::size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kRealCap, [&] { return log_.size() >= count; });
}

bool DeviceSim::WaitReceivedText(std::string_view text) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kRealCap, [&] { return log_.find(text) != std::string::npos; });
}

void DeviceSim::WriteAll(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{master_, POLLOUT, 0};
      (void)poll(&p, 1, 100);
      if (!running_ && thread_.get_id() == std::this_thread::get_id()) return;
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

void DeviceSim::Send(std::string_view bytes) {
  BusyMark busy(busy_);
  const int pace = pace_;
  if (pace <= 0) {
    sent_ += bytes.size();
    WriteAll(bytes);
    return;
  }
  // Paced: one slice every 10 ms, so the line runs at `pace` bytes a second.
  // The schedule runs on across calls, so the simulator's own delays are
  // caught up; after a pause (waiting for a request) it starts afresh.
  const std::size_t slice = std::max<std::size_t>(1, static_cast<std::size_t>(pace) / 100);
  const auto now = std::chrono::steady_clock::now();
  if (paceDue_ < now - std::chrono::milliseconds(50)) paceDue_ = now;
  for (std::size_t at = 0; at < bytes.size(); at += slice) {
    std::string_view part = bytes.substr(at, slice);
    sent_ += part.size();
    WriteAll(part);
    paceDue_ += std::chrono::microseconds(static_cast<long long>(part.size()) * 1000000 / pace);
    std::this_thread::sleep_until(paceDue_);
  }
}

void DeviceSim::SendControl(char byte) {
  BusyMark busy(busy_);
  WriteAll(std::string_view(&byte, 1));
}

void DeviceSim::Run() {
  char buffer[4096];
  while (running_) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (poll(fds, 2, 200) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) break;
    if (!(fds[0].revents & POLLIN)) continue;
    BusyMark busy(busy_);
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) continue;
    std::string chunk(buffer, static_cast<std::size_t>(n));
    // With software flow on, the tool's end sends XON/XOFF of its own
    // accord; they are no part of what the tool wrote.
    std::string counted;
    const bool flow = SlaveXonXoff();
    for (char c : chunk)
      if (!flow || (c != kXon && c != kXoff)) counted += c;
    {
      std::lock_guard lock(mutex_);
      log_ += counted;
    }
    received_ += counted.size();
    changed_.notify_all();
    OnBytes(counted);
  }
}

// ---------------------------------------------------------------------------

bool SimPortClock::Quiet() const {
  const std::uint64_t received = sim_.BytesReceived();
  const bool idle = sim_.Idle();
  const std::uint64_t sent = sim_.BytesSent();
  return idle && received == port_.BytesWritten() && sent == port_.BytesRead();
}

void SimPortClock::WaitReady(int fd, short events, int maxMs) {
  const auto end = std::chrono::steady_clock::now() + kRealCap;
  for (;;) {
    pollfd p{fd, events, 0};
    if (fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & events)) {
      nowMs_ += 1;
      return;
    }
    if (Quiet() || std::chrono::steady_clock::now() > end) {
      nowMs_ += static_cast<std::uint64_t>(maxMs);
      return;
    }
    if (fd >= 0)
      (void)poll(&p, 1, 2);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// ---------------------------------------------------------------------------

SentenceSim::SentenceSim(Setup setup) : setup_(std::move(setup)) { Start(); }
SentenceSim::~SentenceSim() { Stop(); }

void SentenceSim::OnBytes(std::string_view bytes) {
  pending_ += bytes;
  for (;;) {
    std::size_t end = pending_.find("\r\n");
    if (end == std::string::npos) return;
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 2);
    std::size_t star = line.find('*');
    if (star == std::string::npos || line.substr(star + 1) != Checksum(line.substr(0, star))) continue;
    const std::string body = line.substr(0, star);
    if (body == "$PTLSNP," && setup_.answerIdentity) {
      if (setup_.xoffFirst) SendControl(kXoff);
      std::string reply = "$PTLSNP," + setup_.model + "," + setup_.name + "," + setup_.serial + "," + setup_.version;
      Send(reply + "*" + Checksum(reply) + "\r\n");
      if (setup_.xoffFirst) SendControl(kXon);
    } else if (body == "$PTLIGC,") {
      std::size_t at = 0;
      while (at < setup_.igcText.size()) {
        std::size_t lineEnd = setup_.igcText.find("\r\n", at);
        lineEnd = lineEnd == std::string::npos ? setup_.igcText.size() : lineEnd + 2;
        if (setup_.noiseBetweenLines) Send(std::string("\x00\xFF", 2));
        Send(std::string_view(setup_.igcText).substr(at, lineEnd - at));
        at = lineEnd;
      }
    }
  }
}

// ---------------------------------------------------------------------------

GarminSim::GarminSim(Setup setup) : setup_(std::move(setup)), corruptLeft_(setup_.corruptCopies) {
  refusalsLeft_ = setup_.refuseRequests;
  Start();
}

GarminSim::~GarminSim() { Stop(); }

std::string GarminSim::PointData(int size, double lat, double lon, std::uint32_t time, float altitude, bool newTrack) {
  std::string data;
  auto semicircles = [](double degrees) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(degrees * 2147483648.0 / 180.0)));
  };
  PutLe(data, semicircles(lat), 4);
  PutLe(data, semicircles(lon), 4);
  PutLe(data, time, 4);
  if (size == 13) {
    data += static_cast<char>(newTrack);
  } else {
    PutFloat(data, altitude);
    PutFloat(data, 1.0e25f);  // depth
    if (size == 28) PutFloat(data, 20.0f);
    data += static_cast<char>(newTrack);
    data.append(3, '\0');
  }
  return data;
}

std::uint32_t GarminSim::GarminTime(int year, int month, int day, int hour, int minute, int second) {
  return hm::SecondsSince1990(year, month, day, hour, minute, second) + 86400;
}

void GarminSim::SendCurrent() {
  if (next_ >= queue_.size()) return;
  const int number = static_cast<int>(next_);
  bool corrupt = false;
  if (auto it = corruptLeft_.find(number); it != corruptLeft_.end() && it->second > 0) {
    --it->second;
    corrupt = true;
  }
  Send(Frame(queue_[next_].first, queue_[next_].second, corrupt));
}

void GarminSim::HandlePacket(const std::string &packet) {
  if (packet.size() < 3) return;
  const unsigned char id = static_cast<unsigned char>(packet[0]);
  const std::string data = packet.substr(2, packet.size() - 3);
  if (id == 6) {
    // The tool took the packet: on to the next one.
    if (next_ < queue_.size()) {
      ++next_;
      SendCurrent();
    }
  } else if (id == 21) {
    SendCurrent();
  } else if (id == 254) {
    if (refusalsLeft_ > 0) {
      --refusalsLeft_;
      Send(Frame(21, std::string{char(254), '\0'}));
      return;
    }
    Send(Frame(6, std::string{char(254), '\0'}));
    std::string product;
    PutLe(product, static_cast<std::uint32_t>(setup_.productId), 2);
    PutLe(product, static_cast<std::uint32_t>(setup_.software), 2);
    if (!setup_.description.empty()) product += setup_.description + std::string(1, '\0');
    queue_ = {{255, product}};
    next_ = 0;
    SendCurrent();
  } else if (id == 10 && data.size() >= 1 && data[0] == 6) {
    Send(Frame(6, std::string{char(10), '\0'}));
    queue_.clear();
    if (setup_.sendHeader) queue_.push_back({99, std::string("\x01TRACK\0", 7)});
    for (const std::string &point : setup_.trackData) queue_.push_back({34, point});
    if (setup_.sendComplete) {
      std::string count;
      PutLe(count, static_cast<std::uint32_t>(setup_.trackData.size()), 2);
      queue_.push_back({12, count});
    }
    next_ = 0;
    SendCurrent();
  } else if (id == 10) {
    queue_.clear();
    next_ = 0;
  }
}

void GarminSim::OnBytes(std::string_view bytes) {
  pending_ += bytes;
  for (;;) {
    std::size_t start = pending_.find(static_cast<char>(kDle));
    if (start == std::string::npos) {
      pending_.clear();
      return;
    }
    std::string packet;
    std::size_t i = start + 1;
    bool done = false;
    while (i < pending_.size()) {
      const unsigned char c = static_cast<unsigned char>(pending_[i]);
      if (c == kDle) {
        if (i + 1 >= pending_.size()) break;
        const unsigned char d = static_cast<unsigned char>(pending_[i + 1]);
        if (d == kEtx) {
          done = true;
          i += 2;
          break;
        }
        packet += static_cast<char>(kDle);
        i += 2;
        continue;
      }
      packet += static_cast<char>(c);
      ++i;
    }
    if (!done) return;
    pending_.erase(0, i);
    HandlePacket(packet);
  }
}

// ---------------------------------------------------------------------------

PmlrSim::PmlrSim(Setup setup) : setup_(std::move(setup)) { Start(); }
PmlrSim::~PmlrSim() { Stop(); }

std::string PmlrSim::IdentityLine(const std::string &model1, const std::string &name, const std::string &serial,
                                  const std::string &version, const std::string &options, const std::string &revision,
                                  const std::string &model2) {
  auto pad = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  // Columns: 15 model, 22 name, 32 serial, 43 version, 47 options, 54 revision, 63 model.
  return "$PMLR,IDGPS,01," + pad(model1, 6) + "," + pad(name, 9) + "," + pad(serial, 10) + "," + pad(version, 4) +
         pad(options, 7) + pad(revision, 8) + "," + pad(model2, 11) + "*00\r\n";
}

std::uint32_t PmlrSim::LoggerTime(int year, int month, int day, int hour, int minute, int second) {
  // 1980-01-06 lies 3648 days before 1990-01-01.
  return hm::SecondsSince1990(year, month, day, hour, minute, second) + 3648u * 86400u;
}

std::string PmlrSim::Block(const std::vector<Point> &points) {
  std::string block;
  block += static_cast<char>(0x8B);
  block += '\x01';
  block += 'T';
  block += '\0';
  block += '\0';
  block += static_cast<char>(points.size());
  auto raw = [](double degrees) {
    double value = degrees < 0 ? degrees + 360.0 : degrees;
    return static_cast<std::uint32_t>(std::llround(value * 2147483648.0 / 180.0));
  };
  for (const Point &p : points) {
    block += std::string(2, '\0');
    PutBe(block, p.time, 4);
    PutBe(block, raw(p.lat), 4);
    PutBe(block, raw(p.lon), 4);
    PutBe(block, p.decimetres, 3);
    block += static_cast<char>(p.status);
  }
  unsigned char sum = 0;
  for (char c : block) sum ^= static_cast<unsigned char>(c);
  block += static_cast<char>(sum);
  block += "\r\n";
  return block;
}

std::string PmlrSim::StartSentence() const {
  std::lock_guard lock(mutex_);
  return start_;
}

void PmlrSim::OnBytes(std::string_view bytes) {
  pending_ += bytes;
  for (;;) {
    std::size_t end = pending_.find("\r\n");
    if (end == std::string::npos) return;
    const std::string line = pending_.substr(0, end + 2);
    pending_.erase(0, end + 2);
    if (line == "$PMLR,26,01,01,0339\r\n") {
      for (const std::string &extra : setup_.linesBeforeIdentity) Send(extra);
      if (setup_.identityAfterEnd)
        identityOwed_ = true;
      else
        Send(setup_.identity);
    } else if (line == "$PMLR,06,00,02A9\r\n") {
      if (identityOwed_) Send(setup_.identity);
      identityOwed_ = false;
    } else if (line.rfind("$PMLR,24,02,", 0) == 0) {
      {
        std::lock_guard lock(mutex_);
        start_ = line;
      }
      if (setup_.expectedBaud) WaitForSlaveBaud(setup_.expectedBaud);
      baudAtBlocks_ = SlaveBaud();
      Send(setup_.noiseBeforeFirstBlock);
      if (setup_.sendDebut) Send(std::string("\x8B\x00T\x00" "DEBUT\r\n", 11));
      const std::size_t per = static_cast<std::size_t>(std::max(1, setup_.pointsPerBlock));
      for (std::size_t at = 0; at < setup_.points.size(); at += per) {
        std::vector<Point> part(setup_.points.begin() + static_cast<long>(at),
                                setup_.points.begin() + static_cast<long>(std::min(at + per, setup_.points.size())));
        Send(Block(part));
      }
      if (setup_.sendFin) Send(std::string("\x8B\x00T\x00" "FIN\r\n", 9));
    }
  }
}

}  // namespace hmsim
