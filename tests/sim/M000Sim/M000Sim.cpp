/*
 * Simulates an M000-family instrument on the pseudo-terminal. The port's bytes arrive in OnBytes,
 * which checks each line's framing and passes good bodies to Handle. Handle dispatches on the
 * sentence, reads or changes the 64 KiB memory or the waypoint, route and airspace lists, and
 * answers through Answer, AnswerLines and Emit. Faults that the tests add are matched to a request
 * and line by FaultFor, and they alter, delay or withhold answers. Unpaced answers wait in out_
 * until PortIdle releases them on the port's idle looks. All state is guarded by mutex_, which
 * OnBytes holds while Handle runs.
 */
#include "sim/M000Sim/M000Sim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qbsim {

namespace {

// Each framed answer goes out as XOFF, the sentence, then XON; acknowledgements are the bare pair.
constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
constexpr int kImageSize = 453;

// Gives the frame checksum, the XOR of every byte; an empty string gives 0.
uint8_t Xor(const std::string &s) {
  uint8_t x = 0;
  for (unsigned char c : s) x ^= c;
  return x;
}

// Only the low byte is printed, so 256 becomes "00".
std::string Hex2(int v, bool upper) {
  char buf[8];
  std::snprintf(buf, sizeof buf, upper ? "%02X" : "%02x", v & 0xFF);
  return buf;
}

// Fields of a body split at ",", the name being field 0.
std::vector<std::string> Split(const std::string &body) {
  // "PTLSNP," splits into {"PTLSNP", ""}. A body with no comma, even an empty one, yields one
  // field, so f[0] always exists.
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    size_t comma = body.find(',', start);
    f.push_back(body.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return f;
}

// An empty prefix matches every string, so a fault whose `on` is empty applies to all requests.
bool StartsWith(const std::string &s, const std::string &prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

// For example, body "A" has XOR 0x41 and frames as "$A*41\r\n".
std::string M0SimFrame(const std::string &body, bool upperCase) {
  return "$" + body + "*" + Hex2(Xor(body), upperCase) + "\r\n";
}

M0ProfileT M0Profile(int type, const std::string &firmware) {
  M0ProfileT p;
  p.type = type;
  p.firmware = firmware;
  // Type 20, for example, gets serial 1020.
  p.serial = 1000 + type;
  switch (type) {
    case 8: p.modelWord = "M060"; break;
    case 9: p.modelWord = "VIREO"; break;
    case 13: p.modelWord = "M040"; break;
    case 14: p.modelWord = "LARKSPUR"; break;
    case 18: p.modelWord = "N040"; break;
    case 19: p.modelWord = "LARKSPUR+"; break;
    case 20: p.modelWord = "N060"; break;
    case 21: p.modelWord = "VIREO+"; break;
    case 22: p.modelWord = "N080"; break;
    case 25: p.modelWord = "ENGINE+"; break;
    default: p.modelWord = "UNKNOWN"; break;
  }
  return p;
}

std::array<uint8_t, 453> M0ProfileImage(const M0ProfileT &profile) {
  std::array<uint8_t, 453> image{};
  // The filler pattern makes the bytes that are not set below predictable and mostly nonzero: byte
  // 0 is 3 and byte 1 is 10.
  for (int i = 0; i < kImageSize; ++i) image[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
  const char *text = "";
  uint8_t brand = 1;
  switch (profile.type) {
    case 8: text = "Kestrix"; break;
    case 9: text = "Kestrix"; brand = 0; break;
    case 13: text = "Larkspu"; break;
    case 14: text = "Larkspu"; brand = 0; break;
    case 18: text = "N040"; break;
    case 19: text = "Larksp+"; brand = 0; break;
    case 20: text = "N060"; break;
    case 21: text = "Vireo+"; brand = 0; break;
    case 22: text = "N080"; break;
    case 25: text = "ENGINE+"; break;
    default: text = "Unknown"; break;
  }
  std::string model(text);
  // The model is padded with spaces or cut to 7 characters, so "N040" is stored as "N040   " at
  // 129..135.
  model.resize(7, ' ');
  for (int i = 0; i < 7; ++i) image[129 + i] = static_cast<uint8_t>(model[i]);
  image[186] = brand;
  // The firmware string is read as a decimal number and scaled by 100, so "1.25" gives 125 and
  // text that is not a number gives 0.
  const int version = static_cast<int>(std::lround(std::atof(profile.firmware.c_str()) * 100));
  // These types keep the version as a big-endian word at 159..160; the others keep only its low
  // byte at 159.
  const bool wordFirmware = (profile.type >= 18 && profile.type <= 22) || profile.type == 25;
  if (wordFirmware) {
    image[159] = static_cast<uint8_t>(version >> 8);
    image[160] = static_cast<uint8_t>(version & 0xFF);
  } else {
    image[159] = static_cast<uint8_t>(version);
  }
  image[98] = static_cast<uint8_t>(profile.serial >> 8);
  image[99] = static_cast<uint8_t>(profile.serial & 0xFF);
  image[92] = 2;  // UTC offset, hours
  return image;
}

// The profile image is in memory before Start is called; the rest of the 65536 bytes stay zero.
M000Sim::M000Sim(M0ProfileT profile) : memory_(65536, 0) {
  SetProfile(profile);
  Start();
}

M000Sim::~M000Sim() { Stop(); }

void M000Sim::SetProfile(const M0ProfileT &profile) {
  std::lock_guard lock(mutex_);
  profile_ = profile;
  const auto image = M0ProfileImage(profile);
  // Only the first 453 bytes are replaced, so bytes put beyond them with SetMemory survive a later
  // SetProfile.
  std::copy(image.begin(), image.end(), memory_.begin());
}

void M000Sim::SetMemory(uint32_t address, const std::vector<uint8_t> &bytes) {
  std::lock_guard lock(mutex_);
  // Addresses wrap at 16 bits, so writing 2 bytes at 0xFFFF fills 0xFFFF and then 0x0000.
  for (size_t i = 0; i < bytes.size(); ++i) memory_[(address + i) & 0xFFFF] = bytes[i];
}

void M000Sim::AddFault(const M0FaultT &fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(fault);
}

void M000Sim::SetUnknownModelTries(int k) {
  std::lock_guard lock(mutex_);
  unknownModelTries_ = k;
}

std::vector<uint8_t> M000Sim::Memory(uint32_t address, uint32_t count) const {
  std::lock_guard lock(mutex_);
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < count; ++i) bytes.push_back(memory_[(address + i) & 0xFFFF]);
  return bytes;
}

std::vector<std::string> M000Sim::Bodies() const {
  std::lock_guard lock(mutex_);
  return bodies_;
}
std::vector<std::string> M000Sim::FramingErrors() const {
  std::lock_guard lock(mutex_);
  return framingErrors_;
}
std::vector<M0WaypointT> M000Sim::Waypoints() const {
  std::lock_guard lock(mutex_);
  return waypoints_;
}
std::vector<M0RouteT> M000Sim::Routes() const {
  std::lock_guard lock(mutex_);
  return routes_;
}
std::vector<M0AirspaceT> M000Sim::Airspaces() const {
  std::lock_guard lock(mutex_);
  return airspaces_;
}
int M000Sim::ConfCount() const {
  std::lock_guard lock(mutex_);
  return confs_;
}
// Gives the first recorded answer whose request starts with the prefix; only the paced path of
// Emit records these.
std::optional<std::chrono::steady_clock::time_point> M000Sim::AnswerStart(const std::string &prefix) const {
  std::lock_guard lock(mutex_);
  for (const auto &[request, time] : answerStarts_)
    if (StartsWith(request, prefix)) return time;
  return std::nullopt;
}

int M000Sim::IdentifyCount() const {
  std::lock_guard lock(mutex_);
  return identifies_;
}

void M000Sim::OnBytes(std::string_view bytes) {
  std::unique_lock lock(mutex_);
  // A line can arrive split over several calls, so pending_ keeps the unfinished tail until its LF
  // arrives.
  pending_.append(bytes);
  size_t lf;
  while ((lf = pending_.find('\n')) != std::string::npos) {
    std::string line = pending_.substr(0, lf);
    pending_.erase(0, lf + 1);
    // Our own check of the port's framing: "$", body, "*", two lower-case
    // hex digits of the body's XOR, CR LF.
    bool ok = line.size() >= 5 && line[0] == '$' && line.back() == '\r';
    std::string body;
    if (ok) {
      const size_t star = line.rfind('*');
      // The star must be followed by exactly two digits and the CR. For example, "$A*41\r" has
      // size 6 and its star at 2.
      ok = star != std::string::npos && star + 4 == line.size();
      if (ok) {
        body = line.substr(1, star - 1);
        // Only lower-case digits pass, so a port sending upper-case hex shows up in
        // framingErrors_.
        ok = line.substr(star + 1, 2) == Hex2(Xor(body), false);
      }
    }
    if (ok) {
      bodies_.push_back(body);
      Handle(body);
    } else {
      framingErrors_.push_back(line);
    }
    // Every line is counted, good or bad, because PortIdle compares this count with the port's
    // writes.
    ++linesIn_;
  }
  // Wakes PortIdle, which may be waiting for linesIn_ to reach the port's write count.
  changed_.notify_all();
}

// Every call whose request and line match increments that fault's use count, even when skip or
// times then pass it over, and the first fault in order that qualifies wins. A negative line
// matches any line. With skip 1 and times 2, the uses numbered 0 and 3 onward are passed over, and
// uses 1 and 2 return the fault.
M0FaultT *M000Sim::FaultFor(const std::string &request, int line) {
  for (size_t i = 0; i < faults_.size(); ++i) {
    M0FaultT &f = faults_[i];
    if (!StartsWith(request, f.on)) continue;
    if (f.line >= 0 && f.line != line) continue;
    const int uses = faultUses_[i]++;
    if (uses < f.skip) continue;
    if (f.times >= 0 && uses - f.skip >= f.times) continue;
    return &f;
  }
  return nullptr;
}

void M000Sim::Emit(std::string bytes, int looks) {
  // An empty answer queues nothing, so PortIdle never meets an empty entry.
  if (bytes.empty()) return;
  if (!paced_) {
    out_.push_back({std::move(bytes), looks});
    return;
  }
  // 57,600 baud, 8N1: 5760 bytes a second; the line stays busy from one
  // answer to the next.
  const auto now = std::chrono::steady_clock::now();
  // Each chunk is sent at its due time, and 64 bytes advance `due` by 11111 µs. paceNext_ keeps
  // the end time, so the next answer cannot start before this one has finished.
  auto due = std::max(now, paceNext_);
  answerStarts_.emplace_back(request_, due);
  constexpr size_t kChunk = 64;
  for (size_t done = 0; done < bytes.size(); done += kChunk) {
    std::this_thread::sleep_until(due);
    const std::string_view chunk = std::string_view(bytes).substr(done, kChunk);
    Send(chunk);
    due += std::chrono::microseconds(static_cast<long long>(chunk.size()) * 1000000 / 5760);
  }
  paceNext_ = due;
}

void M000Sim::Answer(const std::string &request, const std::string &body, int line, bool ackOnly) {
  M0FaultT *f = FaultFor(request, line);
  using K = M0FaultT::KindET;
  // Only the XOFF/XON pair goes out: silence and drop withhold it, and late holds it back for the
  // fault's looks.
  if (ackOnly) {
    if (f && (f->kind == K::silenceEC || f->kind == K::dropEC)) return;
    Emit(std::string{kXoff, kXon}, f && f->kind == K::lateEC ? f->looks : 0);
    return;
  }
  const uint8_t sum = Xor(body);
  std::string shown = body;
  std::string digits = Hex2(sum, false);
  int looks = 0;
  if (f) {
    // Faults that damage the body act at its middle, so a 10-character body is changed at index 5.
    const size_t mid = shown.size() / 2;
    switch (f->kind) {
      // A sum of 0xFF becomes 256 here, which Hex2 prints as "00".
      case K::wrongChecksumEC: digits = Hex2(sum + 1, false); break;
      case K::upperChecksumEC: digits = Hex2(sum, true); break;
      case K::garbleEC: shown[mid] = static_cast<char>(shown[mid] ^ 0x04); break;
      case K::nulEC: shown.insert(mid, 1, '\0'); break;
      case K::xonEC: shown.insert(mid, 1, kXon); break;
      case K::xoffEC: shown.insert(mid, 1, kXoff); break;
      case K::lateEC: looks = f->looks; break;
      case K::dropEC:
      case K::silenceEC: return;
      default: break;
    }
  }
  std::string bytes = std::string(1, kXoff) + "$" + shown + "*" + digits + "\r\n";
  if (f && f->kind == K::cutEC) {
    // Cut keeps the first half of the whole answer, XOFF included, and no XON follows.
    bytes.resize(bytes.size() / 2);
  } else if (!(f && f->kind == K::noXonEC)) {
    bytes.push_back(kXon);
  }
  Emit(std::move(bytes), looks);
}

// Framed lines go through Answer with their index as the line, so a fault can target line i.
// Unframed lines are sent as raw text with CRLF and no checksum, XOFF or XON; only drop, silence,
// cut and late act on them.
void M000Sim::AnswerLines(const std::string &request, const std::vector<std::string> &lines, bool framed) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (framed) {
      Answer(request, lines[i], static_cast<int>(i));
      continue;
    }
    M0FaultT *f = FaultFor(request, static_cast<int>(i));
    using K = M0FaultT::KindET;
    std::string text = lines[i];
    if (f && (f->kind == K::dropEC || f->kind == K::silenceEC)) continue;
    if (f && f->kind == K::cutEC) text.resize(text.size() / 2);
    Emit(text + "\r\n", f && f->kind == K::lateEC ? f->looks : 0);
  }
}

void M000Sim::Handle(const std::string &body) {
  // Kept so that paced Emit can record which request each answer started for.
  request_ = body;
  const std::vector<std::string> f = Split(body);
  const std::string &name = f[0];
  auto field = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
  if (body == "PTLSNP,") {
    ++identifies_;
    std::string word = profile_.modelWord;
    // With unknown-model tries set to 2, the first two identifies answer "ZEPHYR" and later ones
    // the profile's model word.
    if (unknownModelTries_ > 0) {
      --unknownModelTries_;
      word = "ZEPHYR";
    }
    Answer(body, "PTLSNP," + word + ",GPS," + std::to_string(profile_.serial) + "," + profile_.firmware);
  } else if (name == "PTLMEMR" && f.size() == 2) {
    const uint32_t addr = static_cast<uint32_t>(std::strtoul(f[1].c_str(), nullptr, 16));
    std::string reply = "PTLMEMR," + f[1];
    // Eight bytes follow, as upper-case hex, wrapping at 0xFFFF, and the address field is echoed
    // as it was sent.
    for (uint32_t i = 0; i < 8; ++i) reply += "," + Hex2(memory_[(addr + i) & 0xFFFF], true);
    Answer(body, reply);
  } else if (name == "PTLMEMW" && f.size() >= 4) {
    const uint32_t addr = static_cast<uint32_t>(std::strtoul(f[1].c_str(), nullptr, 16));
    const int n = std::atoi(f[2].c_str());
    // The count must be 1..8 and match the data fields: "PTLMEMW,10,2,AA,BB" has 5 fields, which
    // is 2 + 3.
    if (n < 1 || n > 8 || static_cast<int>(f.size()) != n + 3) {
      framingErrors_.push_back("bad PTLMEMW: " + body);
      return;
    }
    // A refused write (a fault on this request) leaves the memory as it was.
    M0FaultT *peek = nullptr;
    // Checks the silence faults without taking a use, because count() avoids creating an entry.
    // Answer's FaultFor below is the call that counts the use. Faults of other kinds do not stop
    // the write.
    for (size_t i = 0; i < faults_.size(); ++i) {
      const M0FaultT &fault = faults_[i];
      const int uses = faultUses_.count(i) ? faultUses_[i] : 0;
      if (StartsWith(body, fault.on) && fault.kind == M0FaultT::KindET::silenceEC && uses >= fault.skip &&
          (fault.times < 0 || uses - fault.skip < fault.times))
        peek = &faults_[i];
    }
    if (!peek)
      for (int i = 0; i < n; ++i)
        memory_[(addr + i) & 0xFFFF] = static_cast<uint8_t>(std::strtoul(f[3 + i].c_str(), nullptr, 16));
    Answer(body, "PTLMEMW," + f[1] + "," + f[2]);
  } else if (body == "PTLCONF,") {
    ++confs_;
    Answer(body, "PTLCONF,1");
  } else if (body == "PTLTL,") {
    AnswerLines(body, flightList, true);
  } else if (name == "PTLTR" && f.size() == 2) {
    // A non-numeric index reads as 0, and an index past the stored flights gets no answer at all.
    const size_t index = static_cast<size_t>(std::atoi(f[1].c_str()));
    if (index < flights.size()) AnswerLines(body, flights[index], false);
  } else if (body == "PTLWPS,") {
    AnswerLines(body, waypointLines, true);
  } else if (body == "PTLRTS,") {
    AnswerLines(body, routeLines, true);
  } else if (body == "PTLCTR,") {
    AnswerLines(body, airspaceLines, true);
  } else if (body == "PTLRTX,,") {
    // The delete-all requests empty their list and reply only with the XOFF/XON pair.
    routes_.clear();
    Answer(body, "", -1, true);
  } else if (body == "PTLWPX,,") {
    waypoints_.clear();
    Answer(body, "", -1, true);
  } else if (name == "PTLWPR") {
    if (f.size() != 8) {
      framingErrors_.push_back("bad PTLWPR: " + body);
      return;
    }
    // Needs exactly 8 fields. Fields 1-2 and 3-4 are joined back with their comma, field 6 and the
    // number in field 7 are kept, and field 5 is dropped.
    waypoints_.push_back({f[1] + "," + f[2], f[3] + "," + f[4], f[6], std::atoi(f[7].c_str())});
    Answer(body, "PTLWPR,1");
  } else if (name == "PTLRTR") {
    // Entry 0 with 5 fields opens a route named by field 4 and numbered by field 2. A later entry
    // with 6 fields appends field 5 to the last route, and a point sent before any route is a
    // framing error.
    const int entry = std::atoi(field(3).c_str());
    if (entry == 0 && f.size() == 5) {
      routes_.push_back({f[4], std::atoi(f[2].c_str()), {}});
    } else if (entry > 0 && f.size() == 6 && !routes_.empty()) {
      routes_.back().points.push_back(f[5]);
    } else {
      framingErrors_.push_back("bad PTLRTR: " + body);
      return;
    }
    Answer(body, "PTLRTR,1");
  } else if (body == "PTLCTRI") {
    Answer(body, "PTLCTRI," + std::to_string(airspaces_.size()) + "," + std::to_string(airspaceCapacity) + "," +
                     std::to_string(freeRecords));
  } else if (body == "PTLCTRD,,") {
    airspaces_.clear();
    Answer(body, "", -1, true);
  } else if (name == "PTLCTRW" && f.size() >= 4) {
    const int n = std::atoi(f[1].c_str());
    const int r = std::atoi(f[2].c_str());
    // Record 0 starts a new airspace, and so does any record when none is stored yet. Every record
    // uses one free record. With n = 3, records 0 and 1 get the bare pair and record 2 gets PTLANS
    // with answerCode.
    if (r == 0 || airspaces_.empty()) airspaces_.push_back({n, {}});
    airspaces_.back().bodies.push_back(body);
    --freeRecords;
    if (r == n - 1)
      Answer(body, "PTLANS," + std::to_string(answerCode));
    else
      Answer(body, "", -1, true);
  }
}

void M000Sim::PortIdle(int portWrites) {
  std::unique_lock lock(mutex_);
  // Every sentence the port wrote is in before the instrument "answers".
  changed_.wait_for(lock, std::chrono::seconds(10), [&] { return linesIn_ >= portWrites; });
  // At most what the pseudo-terminal surely holds goes out per look; the
  // rest follows at the next looks.
  constexpr size_t kLookBytes = 2048;
  std::string due;
  // A late entry counts down one look at a time and holds back everything after it. With looks 2,
  // two looks send nothing from it and the third sends it. A 3000-byte answer goes out as 2048
  // bytes now and 952 at the next look.
  for (auto it = out_.begin(); it != out_.end() && due.size() < kLookBytes;) {
    if (it->looks > 0) {
      --it->looks;
      break;  // answers keep their order: a late one holds back the rest
    }
    const size_t take = std::min(kLookBytes - due.size(), it->bytes.size());
    due += it->bytes.substr(0, take);
    it->bytes.erase(0, take);
    if (it->bytes.empty())
      it = out_.erase(it);
    else
      break;
  }
  // Released before sending, so OnBytes can take the mutex while these bytes are written and
  // waited for.
  lock.unlock();
  if (due.empty()) return;
  const size_t before = Pty().SlaveQueued();
  Send(due);
  // Waits, up to ten seconds, for the slave's queued count to reach its value before the send plus
  // the bytes just sent.
  Pty().WaitSlaveQueued(before + due.size(), std::chrono::seconds(10));
}

}  // namespace qbsim
