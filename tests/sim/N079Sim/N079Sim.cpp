#include "sim/N079Sim/N079Sim.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qbsim {

namespace {

int HexValue(const std::string &text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 16)); }

std::string Bytes(const std::string &hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(HexValue(hex.substr(i, 2)));
  return out;
}

}  // namespace

std::string SimHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string SimLE(uint32_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

N079Sim::N079Sim(int model) : identity_(model == 24 ? "NV-Plain GPS" : "Velmar N079") {}

void N079Sim::SetIdentity(uint32_t serial, uint8_t modelByte, uint16_t firmware) {
  pa[0] = {4, SimLE(serial, 4)};
  pa[1] = {1, std::string(1, static_cast<char>(modelByte))};
  pa[2] = {2, SimLE(firmware, 2)};
}

std::vector<std::string> N079Sim::Waypoints() const {
  std::lock_guard lock(mutex_);
  return waypoints_;
}
std::vector<std::string> N079Sim::Route() const {
  std::lock_guard lock(mutex_);
  return route_;
}
void N079Sim::SetWaypoints(std::vector<std::string> lines) {
  std::lock_guard lock(mutex_);
  waypoints_ = std::move(lines);
}
void N079Sim::SetRoute(std::vector<std::string> lines) {
  std::lock_guard lock(mutex_);
  route_ = std::move(lines);
}
std::map<int, N079Sim::ParamT> N079Sim::FA() const {
  std::lock_guard lock(mutex_);
  return fa;
}
std::vector<std::string> N079Sim::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::optional<std::chrono::steady_clock::time_point> N079Sim::FlightAnswerStart() const {
  std::lock_guard lock(mutex_);
  return flightStart_;
}

std::size_t N079Sim::LinesReceived() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void N079Sim::SendFollowed(std::string_view bytes) {
  const uint64_t reads = portReads ? portReads->load() : 0;
  Send(bytes);
  if (!portReads) return;
  // The bytes are in the pty; wait until the port's side shows them or the
  // port has read some (a generous cap only against a hang).
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Pty().SlaveQueued() == 0 && portReads->load() == reads && std::chrono::steady_clock::now() < cap)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

bool N079Sim::Idle() const {
  if (busy_) return false;
  int n = 0;
  if (ioctl(const_cast<N079Sim *>(this)->Pty().MasterFd(), FIONREAD, &n) == 0 && n > 0) return false;
  std::lock_guard lock(mutex_);
  return pending_.empty() || pending_.find('\n') == std::string::npos;
}

void N079Sim::AdvanceTo(uint64_t nowMs) {
  std::vector<std::string> due;
  {
    std::lock_guard lock(mutex_);
    now_ = nowMs;
    for (auto it = held_.begin(); it != held_.end();) {
      if (it->due <= nowMs) {
        due.push_back(std::move(it->bytes));
        it = held_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const std::string &bytes : due) {
    ++activity_;
    SendFollowed(bytes);
  }
}

void N079Sim::OnBytes(std::string_view bytes) {
  busy_ = true;
  ++activity_;
  std::vector<std::string> lines;
  {
    std::lock_guard lock(mutex_);
    pending_.append(bytes);
    for (std::size_t lf; (lf = pending_.find('\n')) != std::string::npos;) {
      std::string line = pending_.substr(0, lf);
      pending_.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      requests_.push_back(line);
      lines.push_back(std::move(line));
    }
  }
  for (const std::string &line : lines) Line(line);
  busy_ = false;
}

void N079Sim::Answer(std::string bytes) {
  if (faults.silent || bytes.empty()) return;
  ++activity_;
  {
    std::lock_guard lock(mutex_);
    const uint64_t late = std::max<uint64_t>(lateMs, lateNow_);
    if (late > 0 || !held_.empty()) {
      // Due when it is late enough, and never before the answers held ahead of it.
      const uint64_t due = std::max(now_ + late, held_.empty() ? 0 : held_.back().due);
      held_.push_back({due, std::move(bytes)});
      return;
    }
  }
  if (bytesPerSecond == 0) {
    SendFollowed(bytes);
    return;
  }
  // Byte k goes out k / bytesPerSecond after the first.
  const auto start = std::chrono::steady_clock::now();
  constexpr std::size_t kChunk = 32;
  for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(at * 1000000ull / bytesPerSecond));
    Send(std::string_view(bytes).substr(at, kChunk));
  }
  std::this_thread::sleep_until(start + std::chrono::microseconds(bytes.size() * 1000000ull / bytesPerSecond));
}

void N079Sim::ListAnswer(const std::vector<std::string> &lines, const char *endLine) {
  std::string out;
  for (const std::string &l : lines) out += l + "\r\n";
  if (!faults.cutAnswers) out += std::string(endLine) + "\r\n";
  Answer(std::move(out));
}

void N079Sim::Line(const std::string &line) {
  const auto late = lateAnswers.find(line);
  lateNow_ = late == lateAnswers.end() ? 0 : late->second;
  if (auto raw = rawAnswers.find(line); raw != rawAnswers.end()) {
    dataLineFor_ = 0;
    Answer(raw->second);
    return;
  }
  if (dataLineFor_ != 0) {
    const bool route = dataLineFor_ == 0x42;
    dataLineFor_ = 0;
    if (pointLines_++ == faults.refusePoint) {
      Answer("Error: point refused\r\n");
      return;
    }
    {
      std::lock_guard lock(mutex_);
      (route ? route_ : waypoints_).push_back(line);
    }
    Answer("Done\r\n");
    return;
  }
  // ACT_21_03
  if (line.size() == 9 && line.compare(0, 4, "ACT_") == 0 && line[6] == '_') {
    const int action = HexValue(line.substr(4, 2));
    const int param = HexValue(line.substr(7, 2));
    switch (action) {
      case 0xBD:
        if (faults.identLfOnly)
          Answer(identity_ + "\n");
        else if (faults.identPadded)
          Answer(" " + identity_ + " \r\n");
        else
          Answer(identity_ + "\r\n");
        break;
      case 0x10:
      case 0x11: {
        std::vector<std::string> lines;
        for (const auto &[nr, p] : action == 0x11 ? pa : fa) lines.push_back(std::to_string(nr) + ";" + std::to_string(p.listedLen));
        ListAnswer(lines, "Done");
        break;
      }
      case 0x82:
        if (faults.noWriteEnable) break;
        writeEnabled_ = true;
        Answer("OK\r\n");
        break;
      case 0x20: {
        std::vector<std::string> lines{"Flight;Date;Time;UTC;Duration;Res;AltMax;AltMin;VarioMax;VarioMin"};
        lines.insert(lines.end(), flightList.begin(), flightList.end());
        ListAnswer(lines, "Done");
        break;
      }
      case 0x21:
        {
          std::lock_guard lock(mutex_);
          flightStart_ = std::chrono::steady_clock::now();
        }
        Answer(param < static_cast<int>(flights.size()) ? flights[static_cast<std::size_t>(param)] : "No Data\r\n");
        break;
      case 0x31:
      case 0x41: {
        const std::vector<std::string> points = action == 0x31 ? Waypoints() : Route();
        ListAnswer(points, points.empty() ? "No Data" : "Done");
        break;
      }
      case 0x30:
      case 0x40: {
        {
          std::lock_guard lock(mutex_);
          (action == 0x30 ? waypoints_ : route_).clear();
        }
        Answer("Done\r\n");
        break;
      }
      case 0x32:
      case 0x42:
        dataLineFor_ = action;
        break;
      default:
        break;
    }
    return;
  }
  // RPA_01, RFA_1C
  if (line.size() == 6 && line[0] == 'R' && line[3] == '_') {
    const std::string table = line.substr(1, 2);
    const int nr = HexValue(line.substr(4, 2));
    const auto &params = table == "PA" ? pa : fa;
    std::string value;
    bool found = false;
    {
      std::lock_guard lock(mutex_);
      if (auto it = params.find(nr); it != params.end() && (table == "PA" || table == "FA")) {
        found = true;
        value = it->second.bytes;
      }
    }
    if (!found) {
      Answer("No Par\r\n");
      return;
    }
    if (table == "PA" && faults.shortPaValues) value = value.substr(0, 1);
    Answer(line + "_" + SimHex(value) + "\r\n");
    return;
  }
  // WFA_08_5802
  if (line.size() >= 7 && line.compare(0, 4, "WFA_") == 0 && line[6] == '_') {
    const int nr = HexValue(line.substr(4, 2));
    bool stored = false;
    {
      std::lock_guard lock(mutex_);
      if (auto it = fa.find(nr); writeEnabled_ && it != fa.end()) {
        it->second.bytes = Bytes(line.substr(7));
        stored = true;
      }
    }
    if (!stored) {
      Answer("Error\r\n");
      return;
    }
    if (faults.noEcho) return;
    std::string echo = line;
    if (faults.alteredEcho) echo.back() = echo.back() == '0' ? '1' : '0';
    Answer(echo + "\r\n");
  }
}

}  // namespace qbsim
